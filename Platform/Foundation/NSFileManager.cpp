/*
 * Carries out file and folder operations with POSIX calls and std::filesystem, and turns a failed
 * call's errno into a Cocoa-domain NSError that keeps the POSIX error beneath it. The URL forms
 * check for file URLs, then hand over to the path forms. Replacing a file goes through a hidden
 * sibling that is created, filled, and then renamed or linked into place, or else removed. Two
 * process-wide tables, each behind its own lock, support this: the hidden files to delete at exit,
 * and the places whose contents must stay closed to group and others.
 */
#include "Foundation/NSFileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/NSData.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSError.h"
#include "Foundation/NSValue.h"

namespace fs = std::filesystem;

// The names down to NSFileGroupOwnerAccountID are keys of the dictionary attributesOfItemAtPath
// builds; those from NSFileTypeDirectory on are the values typeOf picks for the NSFileType key.
NSString* const NSFileType = "NSFileType"_ns;
NSString* const NSFileSize = "NSFileSize"_ns;
NSString* const NSFileModificationDate = "NSFileModificationDate"_ns;
NSString* const NSFileCreationDate = "NSFileCreationDate"_ns;
NSString* const NSFilePosixPermissions = "NSFilePosixPermissions"_ns;
NSString* const NSFileReferenceCount = "NSFileReferenceCount"_ns;
NSString* const NSFileSystemNumber = "NSFileSystemNumber"_ns;
NSString* const NSFileSystemFileNumber = "NSFileSystemFileNumber"_ns;
NSString* const NSFileOwnerAccountID = "NSFileOwnerAccountID"_ns;
NSString* const NSFileGroupOwnerAccountID = "NSFileGroupOwnerAccountID"_ns;
NSString* const NSFileTypeDirectory = "NSFileTypeDirectory"_ns;
NSString* const NSFileTypeRegular = "NSFileTypeRegular"_ns;
NSString* const NSFileTypeSymbolicLink = "NSFileTypeSymbolicLink"_ns;
NSString* const NSFileTypeSocket = "NSFileTypeSocket"_ns;
NSString* const NSFileTypeCharacterSpecial = "NSFileTypeCharacterSpecial"_ns;
NSString* const NSFileTypeBlockSpecial = "NSFileTypeBlockSpecial"_ns;
NSString* const NSFileTypeUnknown = "NSFileTypeUnknown"_ns;

// Errors -----------------------------------------------------------------------------------------

namespace objc {

namespace {

// An empty path gives a pair of quotes with nothing between them, so the messages built from it
// still read as sentences.
std::string quotedName(std::string_view path) {
    std::string name = path.empty() ? std::string() : NSStr(path)->lastPathComponent()->utf8();
    return "“" + name + "”";
}

// The same errno maps to a different code by operation: EACCES is NSFileReadNoPermissionError for
// Read and List but NSFileWriteNoPermissionError for the rest.
long codeFor(FileOp op, int err) {
    switch (op) {
        case FileOp::Read:
        case FileOp::List:
            if (err == ENOENT || err == ENOTDIR) return NSFileReadNoSuchFileError;
            if (err == EACCES || err == EPERM) return NSFileReadNoPermissionError;
            if (err == ENAMETOOLONG) return NSFileReadInvalidFileNameError;
            if (err == EFBIG) return NSFileReadTooLargeError;
            return NSFileReadUnknownError;
        case FileOp::Copy:
            // A copy can fail on its source or its destination. ENOENT is taken as a read failure
            // here, and the other values fall into the write table, so ENOTDIR on a copy gives
            // NSFileNoSuchFileError.
            if (err == ENOENT) return NSFileReadNoSuchFileError;
            [[fallthrough]];
        case FileOp::Write:
        case FileOp::CreateDirectory:
        case FileOp::Move:
        case FileOp::Remove:
            if (err == ENOENT || err == ENOTDIR) return NSFileNoSuchFileError;
            if (err == EACCES || err == EPERM) return NSFileWriteNoPermissionError;
            if (err == EEXIST || err == ENOTEMPTY) return NSFileWriteFileExistsError;
            if (err == ENOSPC || err == EDQUOT) return NSFileWriteOutOfSpaceError;
            if (err == EROFS) return NSFileWriteVolumeReadOnlyError;
            if (err == ENAMETOOLONG) return NSFileWriteInvalidFileNameError;
            return NSFileWriteUnknownError;
    }
    // Reached just for a value that matches no case above, so that a code is still returned.
    return NSFileWriteUnknownError;
}

// The operation matters for two codes alone, where a removal needs its own wording;
// NSFileWriteUnknownError takes the default text.
std::string descriptionFor(long code, FileOp op, std::string_view path) {
    std::string n = quotedName(path);
    switch (code) {
        case NSFileNoSuchFileError:
            if (op == FileOp::Remove) return n + " couldn’t be removed.";
            return "The file " + n + " doesn’t exist.";
        case NSFileReadNoSuchFileError: return "The file " + n + " couldn’t be opened because there is no such file.";
        case NSFileReadNoPermissionError:
            return "The file " + n + " couldn’t be opened because you don’t have permission to view it.";
        case NSFileReadInvalidFileNameError: return "The file name " + n + " is invalid.";
        case NSFileReadTooLargeError: return "The file " + n + " couldn’t be opened because it is too large.";
        case NSFileReadUnknownError: return "The file " + n + " couldn’t be opened.";
        case NSFileWriteNoPermissionError:
            if (op == FileOp::Remove) return n + " couldn’t be removed because you don’t have permission to access it.";
            return "You don’t have permission to save the file " + n + ".";
        case NSFileWriteFileExistsError:
            return "The file " + n + " couldn’t be saved because a file with the same name already exists.";
        case NSFileWriteOutOfSpaceError: return "The file " + n + " couldn’t be saved because there isn’t enough space.";
        case NSFileWriteVolumeReadOnlyError:
            return "The file " + n + " couldn’t be saved because the volume is read only.";
        case NSFileWriteInvalidFileNameError: return "The file name " + n + " is invalid.";
        default: return "The file " + n + " couldn’t be saved.";
    }
}

}  // namespace

// An empty path or description is left out of the info dictionary rather than stored as an empty
// string.
Ref<NSError> cocoaError(long code, std::string_view path, std::string_view description) {
    auto info = NSMutableDictionary::dictionary();
    if (!path.empty()) info->setObject(NSStr(path), NSFilePathErrorKey);
    if (!description.empty()) info->setObject(NSStr(description), NSLocalizedDescriptionKey);
    return NSError::errorWithDomain(NSCocoaErrorDomain, code, info);
}

// The Cocoa code is a coarse grouping, so the exact errno is kept as the underlying error. Unlike
// cocoaError, this stores the path key even when the path is empty.
Ref<NSError> fileError(FileOp op, std::string_view path, int err) {
    long code = codeFor(op, err);
    auto info = NSMutableDictionary::dictionary();
    info->setObject(NSStr(path), NSFilePathErrorKey);
    info->setObject(NSStr(descriptionFor(code, op, path)), NSLocalizedDescriptionKey);
    auto underlying = NSError::errorWithDescription(NSPOSIXErrorDomain, err, std::strerror(err));
    info->setObject(underlying, NSUnderlyingErrorKey);
    return NSError::errorWithDomain(NSCocoaErrorDomain, code, info);
}

}  // namespace objc

// Helpers ----------------------------------------------------------------------------------------

namespace {

using objc::FileOp;

// Null becomes an empty string, which lets callers treat a null and an empty path alike, mostly as
// ENOENT.
std::string pathOf(NSString* s) { return s ? s->utf8() : std::string(); }

// Returns false in every case so that a caller can report and leave in one statement; error may be
// null when the caller wants no details. Pass errno directly, before another call can change it.
bool fail(Ref<NSError>* error, FileOp op, const std::string& path, int err) {
    if (error) *error = objc::fileError(op, path, err);
    return false;
}

bool failNotFileURL(Ref<NSError>* error, NSURL* url) {
    if (error)
        *error = objc::cocoaError(NSFileWriteUnknownError, url ? url->absoluteString()->utf8() : std::string(),
                                  "The operation needs file URLs.");
    return false;
}

// Only the generic and system categories are taken to hold errno values; a number from another
// category would mean something else to codeFor and strerror, so EIO stands in for it.
int errOf(const std::error_code& ec) {
    return ec.category() == std::generic_category() || ec.category() == std::system_category() ? ec.value() : EIO;
}

// Uses lstat, so a symbolic link counts as existing even when its target is gone. Copy and move
// rely on this to refuse a destination held by a dangling link.
bool exists(const std::string& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0;
}

// An empty result can mean an empty folder or one that could not be opened, so callers must look
// at err: 0 after a listing, otherwise the errno of opendir.
std::vector<std::string> sortedNames(const std::string& dir, int* err) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        if (err) *err = errno;
        return names;
    }
    while (dirent* e = ::readdir(d)) {
        // These two entries lead back to the folder itself and its parent; walk would never end if
        // they were listed.
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(d);
    // readdir gives no fixed order. Sorting by bytes makes listings repeatable, and
    // contentsEqualAtPath needs that because it compares two listings position by position.
    std::sort(names.begin(), names.end());
    if (err) *err = 0;
    return names;
}

// Pre-order walk: each folder's names sorted, a folder before what it holds. Returns errno of the
// top folder, 0 on success; unreadable sub-folders are listed but not entered.
int walk(const std::string& root, const std::string& rel,
         const std::function<bool(const std::string&, bool, bool*)>& visit, bool* stopped) {
    int err = 0;
    // Names passed to visit are relative to root: with root "/a" and rel "b", an entry "c" is
    // reported as "b/c" and examined at "/a/b/c".
    std::string dir = rel.empty() ? root : root + "/" + rel;
    auto names = sortedNames(dir, &err);
    if (err) return err;
    for (auto& name : names) {
        // A nested walk also returns 0 when it was stopped, so the shared flag is what keeps the
        // outer levels from going on to their next names.
        if (*stopped) return 0;
        std::string sub = rel.empty() ? name : rel + "/" + name;
        struct stat st{};
        // lstat makes a link to a folder count as a non-folder, so it is reported but not entered,
        // and a link pointing back up the tree cannot cause endless recursion.
        bool isDir = ::lstat((root + "/" + sub).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        bool skip = false;
        if (!visit(sub, isDir, &skip)) {
            *stopped = true;
            return 0;
        }
        // The nested result is dropped on purpose: an unreadable sub-folder must not turn the
        // whole walk into a failure.
        if (isDir && !skip) walk(root, sub, visit, stopped);
    }
    return 0;
}

// Follows symbolic links, unlike the folder test in walk, so a link to a folder passes.
bool isDirectoryPath(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

NSString* typeOf(mode_t m) {
    if (S_ISDIR(m)) return NSFileTypeDirectory;
    if (S_ISREG(m)) return NSFileTypeRegular;
    if (S_ISLNK(m)) return NSFileTypeSymbolicLink;
    if (S_ISSOCK(m)) return NSFileTypeSocket;
    if (S_ISCHR(m)) return NSFileTypeCharacterSpecial;
    if (S_ISBLK(m)) return NSFileTypeBlockSpecial;
    // A FIFO, for one, matches none of the tests and ends up here.
    return NSFileTypeUnknown;
}

// 5 s and 500000000 ns give 5.5. A double near present-day times has steps of about a quarter of a
// microsecond, so single nanoseconds are not kept.
Ref<NSDate> dateOf(const timespec& t) {
    return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9);
}

}  // namespace

// Files being written (foundation::PendingFile) ----------------------------------------------------

namespace {

// The hidden files being written now, which the process's end removes. Their creation and the end's
// removal take the same lock, so no hidden file is made once the end has cleared the list.
struct PendingFiles {
    std::mutex lock;
    std::set<std::string> paths;
    // Set once by the end's removal and not cleared again; from then on a new PendingFile gives up
    // with ECANCELED.
    bool ending = false;
    pid_t owner = 0;  // the process that listed them: a forked child's end leaves its parent's files
};
PendingFiles& pendingFiles() {
    static auto* files = new PendingFiles();  // lives as long as the process: the end reads it
    return *files;
}

// Runs on exit and quick_exit, but not when a signal kills the process or it calls _exit; files
// left that way are for removeAbandonedPendingFiles. A forked child inherits both the list and
// this handler, and the owner test makes it return without touching its parent's files.
void removePendingFilesAtEnd() {
    PendingFiles& p = pendingFiles();
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.owner != getpid()) return;
    p.ending = true;
    for (const std::string& path : p.paths) ::unlink(path.c_str());
    p.paths.clear();
}

// The PendingFile constructor calls this before it lists a path. The owner is recorded before the
// handlers are registered, and both registrations are needed because exit and quick_exit keep
// separate handler lists.
void removePendingFilesAtEndOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        pendingFiles().owner = getpid();
        std::atexit(removePendingFilesAtEnd);
        std::at_quick_exit(removePendingFilesAtEnd);
    });
}

// Goes into each hidden name, so two threads writing the same destination at once ask for
// different names.
std::atomic<unsigned> pendingCounter{0};

// The id of the process that named a hidden file being written (".<name>.<pid>.<n>.<8 hex>.tmp"),
// or 0 when the name is not one.
pid_t pendingFileOwner(std::string_view name) {
    // Pieces are peeled off from the right, since the file's own name may contain dots.
    // ".notes.txt.4321.7.0a1b2c3d.tmp" loses ".tmp", then "0a1b2c3d", "7" and "4321", which leaves
    // ".notes.txt" and returns 4321.
    if (name.size() < 2 || name[0] != '.' || !name.ends_with(".tmp")) return 0;
    name.remove_suffix(4);
    // Takes the piece after the last dot and shortens name only if the piece fits; an empty view
    // means no match. A dot at position 0 is refused because it is the one that hides the file,
    // not a separator.
    auto lastPiece = [&name](auto isDigit, size_t minimum, size_t maximum) {
        size_t dot = name.rfind('.');
        if (dot == std::string_view::npos || dot == 0) return std::string_view();
        std::string_view piece = name.substr(dot + 1);
        if (piece.size() < minimum || piece.size() > maximum) return std::string_view();
        for (char c : piece)
            if (!isDigit(c)) return std::string_view();
        name = name.substr(0, dot);
        return piece;
    };
    auto decimal = [](char c) { return c >= '0' && c <= '9'; };
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    // The order of the two calls matters, as each one shortens name for the next: the random hex
    // is last in the name and the counter comes before it.
    if (lastPiece(hex, 8, 8).empty() || lastPiece(decimal, 1, 10).empty()) return 0;
    std::string_view pid = lastPiece(decimal, 1, 10);
    // "..12.3.0a1b2c3d.tmp" is turned away here: with its pieces gone only "." is left, and a
    // written file has at least one character after that dot.
    if (pid.empty() || name.size() < 2) return 0;  // a hidden name of its own before the pieces
    long long value = std::strtoll(std::string(pid).c_str(), nullptr, 10);
    // Ten digits can exceed a 32-bit id, as 9999999999 does, so the value is read as long long and
    // checked before the cast. Zero is refused too; kill would take it as the caller's whole
    // process group.
    return value > 0 && value <= INT32_MAX ? static_cast<pid_t>(value) : 0;
}

// The places kept for their owner alone, each with the number of its beginnings not yet ended.
struct OwnerOnlyPlaces {
    std::mutex lock;
    // Keyed by placeKey; an entry is erased when its count falls to 0, so being in the map is
    // enough for isOwnerOnly.
    std::map<std::string, int> places;
};
OwnerOnlyPlaces& ownerOnlyPlaces() {
    static auto* places = new OwnerOnlyPlaces();  // read by writers on any thread until the end
    return *places;
}

// "/a/./b/../c/" becomes "/a/c", while "/" keeps its only slash. The work is on the text alone:
// links are not resolved and a relative path stays relative, so a place and the paths checked
// against it must be spelled from the same root.
std::string placeKey(const std::string& path) {
    std::string key = fs::path(path).lexically_normal().string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

}  // namespace

// Clears hidden files left by processes that no longer run, and returns how many were deleted, or
// 0 when the folder cannot be opened. Names that do not parse as pending files are passed over.
size_t foundation::removeAbandonedPendingFiles(const std::string& folder) {
    size_t removed = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    pid_t self = getpid();
    while (const dirent* entry = ::readdir(dir)) {
        pid_t owner = pendingFileOwner(entry->d_name);
        // This process's own files may still be in use by another thread, so they are left alone.
        if (owner == 0 || owner == self) continue;
        // Signal 0 sends nothing and just checks that the process exists. Only ESRCH proves it
        // gone; EPERM, for example, means it runs under another user.
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;  // alive (or not ours to signal: alive)
        struct stat st {};
        // A matching name is not enough: the entry must be a regular file of the effective user.
        // It is examined without following links, and relative to the open folder, so both this
        // check and the removal act in the folder being read even if its path is renamed.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

// Calls are counted, so overlapping uses of one place can nest: after two beginnings and one end
// the count is 1 and the place is still kept.
void foundation::beginOwnerOnly(const std::string& path) {
    OwnerOnlyPlaces& p = ownerOnlyPlaces();
    std::lock_guard<std::mutex> guard(p.lock);
    ++p.places[placeKey(path)];
}

void foundation::endOwnerOnly(const std::string& path) {
    OwnerOnlyPlaces& p = ownerOnlyPlaces();
    std::lock_guard<std::mutex> guard(p.lock);
    auto it = p.places.find(placeKey(path));
    // An end without a matching beginning finds no entry and changes nothing.
    if (it != p.places.end() && --it->second <= 0) p.places.erase(it);
}

// True for a kept place itself and for whatever lies below it, whether or not the path exists on
// disk.
bool foundation::isOwnerOnly(const std::string& path) {
    std::string key = placeKey(path);
    OwnerOnlyPlaces& p = ownerOnlyPlaces();
    std::lock_guard<std::mutex> guard(p.lock);
    // A plain prefix test would be too wide. With the place "/a/b", "/a/b/c" matches because the
    // character at index 4 is a slash, while "/a/bc" has 'c' there and does not. The place "/"
    // already ends in a slash, so no further one is asked for.
    for (const auto& [place, count] : p.places)
        if (key == place || (key.size() > place.size() && key.starts_with(place) &&
                             (place.back() == '/' || key[place.size()] == '/')))
            return true;
    return false;
}

// Creates the hidden file at once, open for writing. A constructor has no result, so success shows
// as error_ being 0 with a valid fd_; otherwise error_ holds an errno value, which commit returns.
foundation::PendingFile::PendingFile(std::string destination) : destination_(std::move(destination)) {
    if (destination_.empty()) {
        error_ = ENOENT;
        return;
    }
    removePendingFilesAtEndOnce();
    // The hidden file sits in the destination's own folder because rename and link cannot cross
    // file systems. A bare name such as "notes.txt" has no folder part, hence ".".
    std::string dir = NSStr(destination_)->stringByDeletingLastPathComponent()->utf8();
    if (dir.empty()) dir = ".";
    std::string name = NSStr(destination_)->lastPathComponent()->utf8();
    // Keep the permissions of a file being replaced (its owner's alone in a place kept so).
    struct stat old {};
    bool replacing = ::stat(destination_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // This mask is applied to both the creation mode and the kept mode: in an owner-only place
    // 0644 becomes 0600, elsewhere the bits pass unchanged.
    mode_t access = isOwnerOnly(destination_) ? 0700 : 07777;
    PendingFiles& p = pendingFiles();
    // Stays as the result if all 100 attempts hit names that are already taken; success or another
    // failure overwrites it.
    error_ = EEXIST;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        std::random_device rd;
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%d.%u.%08x", static_cast<int>(getpid()), pendingCounter.fetch_add(1),
                      rd());
        // pendingFileOwner takes this name apart again, so the order, digit counts and ".tmp"
        // ending here must stay in step with it.
        std::string candidate = dir + "/." + name + suffix + ".tmp";
        // One lock covers the test of ending, the creation and the listing. If it were released
        // between them, the end's removal could run after the file was made but before it was
        // listed, and leave it behind.
        std::lock_guard<std::mutex> guard(p.lock);
        if (p.ending) {
            error_ = ECANCELED;
            return;
        }
        // O_EXCL makes open fail on a name that exists, even as a link, so another file is not
        // opened by mistake; the loop then tries a new name. O_CLOEXEC keeps the descriptor out of
        // programs started with exec.
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644 & access);
        if (fd_ >= 0) {
            path_ = candidate;
            p.paths.insert(path_);
            listed_ = true;
            error_ = 0;
        } else if (errno != EEXIST) {
            error_ = errno;
            return;
        }
    }
    // open's mode is cut down by the umask and fchmod's is not, so the old file's bits are carried
    // over whole: an old 0664 stays 0664 even with a umask of 022.
    if (fd_ >= 0 && replacing) fchmod(fd_, old.st_mode & access);
}

// After a commit this does nothing, as the descriptor is closed and the file is no longer listed;
// without one, the hidden file is deleted.
foundation::PendingFile::~PendingFile() { abandon(); }

// Called after the hidden name has been renamed or unlinked. Unlisting first would leave a moment
// when the process could end and leave the file on disk.
void foundation::PendingFile::unlist() {
    if (!listed_) return;
    PendingFiles& p = pendingFiles();
    std::lock_guard<std::mutex> guard(p.lock);
    p.paths.erase(path_);
    listed_ = false;
}

// The result matters because some file systems report a failed write only at close. fd_ is reset
// even on failure, so the same descriptor number is not closed twice; when nothing is open the
// result is 0.
int foundation::PendingFile::closeFile() {
    if (fd_ < 0) return 0;
    int e = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return e;
}

// Returns 0 or an errno value, and works once: a second call finds the file unlisted and returns
// ENOENT. The file is closed first, so a write error reported at close keeps the destination from
// being touched.
int foundation::PendingFile::commit(bool overwrite) {
    if (error_) return error_;
    if (!listed_) return ENOENT;
    int e = closeFile();
    if (!e) {
        // rename replaces an existing destination in one step, so readers see the old file or the
        // new one. link fails with EEXIST if the name is taken, which gives "do not overwrite"
        // without a separate check.
        if (overwrite) {
            if (::rename(path_.c_str(), destination_.c_str()) != 0) e = errno;
        } else if (::link(path_.c_str(), destination_.c_str()) != 0) {
            e = errno;  // the destination appeared meanwhile
        }
    }
    // A successful rename has already used up the hidden name. A successful link leaves the file
    // with two names, so the hidden one must go, as it must after a failure.
    if (e || !overwrite) ::unlink(path_.c_str());
    unlist();
    return e;
}

void foundation::PendingFile::abandon() {
    // The close result is ignored because the contents are being thrown away.
    closeFile();
    if (!listed_) return;
    ::unlink(path_.c_str());
    unlist();
}

// The result ends in a slash, whichever source it comes from. An empty TMPDIR counts as unset,
// which also keeps t non-empty for the back() call.
Ref<NSString> NSTemporaryDirectory() {
    std::string t;
    if (const char* e = std::getenv("TMPDIR"); e && *e) t = e;
    else t = "/tmp";
    if (t.back() != '/') t += '/';
    return NSStr(t);
}

Ref<NSString> NSHomeDirectory() { return NSStr("~")->stringByExpandingTildeInPath(); }

// NSFileManager ----------------------------------------------------------------------------------

OBJC_IMPLEMENTATION(NSFileManager) {}

// The static's initialiser runs once even if several threads arrive together, so callers share one
// manager.
NSFileManager* NSFileManager::defaultManager() {
    static NSFileManager* m = [] {
        auto r = NSFileManager::alloc();
        r->makeImmortal();
        return r.release();
    }();
    return m;
}

Ref<NSURL> NSFileManager::temporaryDirectory() const { return NSURL::fileURLWithPath(NSTemporaryDirectory(), true); }

// Gives an empty string, not null, when the current folder cannot be determined, for example after
// it has been deleted.
Ref<NSString> NSFileManager::currentDirectoryPath() const {
    std::error_code ec;
    auto p = fs::current_path(ec);
    return NSStr(ec ? std::string() : p.string());
}

// The current folder belongs to the whole process, so this changes what relative paths mean on
// every thread.
bool NSFileManager::changeCurrentDirectoryPath(const Ref<NSString>& path) { return ::chdir(pathOf(path).c_str()) == 0; }

bool NSFileManager::fileExistsAtPath(const Ref<NSString>& path) const { return fileExistsAtPath(path, nullptr); }

bool NSFileManager::fileExistsAtPath(const Ref<NSString>& path, bool* isDirectory) const {
    struct stat st{};
    std::string p = pathOf(path);
    // Follows symbolic links, as the platform does; a dangling link does not exist.
    if (p.empty() || ::stat(p.c_str(), &st) != 0) {
        // The flag is written on failure too, so a caller may read it without having set it first.
        if (isDirectory) *isDirectory = false;
        return false;
    }
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

// access judges by the real user and group ids, not the effective ones, and follows symbolic
// links.
bool NSFileManager::isReadableFileAtPath(const Ref<NSString>& path) const { return ::access(pathOf(path).c_str(),
                                         R_OK) == 0; }
bool NSFileManager::isWritableFileAtPath(const Ref<NSString>& path) const { return ::access(pathOf(path).c_str(),
                                         W_OK) == 0; }
bool NSFileManager::isExecutableFileAtPath(const Ref<NSString>& path) const {
    // On a folder the execute bit means permission to search it, so folders are ruled out
    // separately.
    return ::access(pathOf(path).c_str(), X_OK) == 0 && !isDirectoryPath(pathOf(path));
}
// Deleting a name changes its folder, so what counts is write and search permission on the parent,
// not the item's own bits. The item must exist, though a dangling link is enough.
bool NSFileManager::isDeletableFileAtPath(const Ref<NSString>& path) const {
    std::string parent = NSStr(pathOf(path))->stringByDeletingLastPathComponent()->utf8();
    if (parent.empty()) parent = ".";
    return exists(pathOf(path)) && ::access(parent.c_str(), W_OK | X_OK) == 0;
}

bool NSFileManager::createDirectoryAtPath(const Ref<NSString>& path, bool intermediates,
                                          const Ref<NSDictionary>& attributes,
                                          Ref<NSError>* error) {
    std::string p = pathOf(path);
    if (p.empty()) return fail(error, FileOp::CreateDirectory, p, ENOENT);
    mode_t mode = 0777;
    if (attributes)
        if (auto* perm = attributes->get<NSNumber>(NSFilePosixPermissions)) mode = static_cast<mode_t>(perm->intValue());
    // The folders this call makes, the deepest first (for a place kept for its owner alone).
    std::vector<std::string> made;
    if (intermediates) {
        // With intermediates an existing folder is a success, and its permissions are left as they
        // are, even if attributes were given. Without them, mkdir reports EEXIST.
        if (isDirectoryPath(p)) return true;
        // Must run before the folders are created, as afterwards none would be missing. For
        // "/a/b/c" with only "/a" present it collects "/a/b/c" and "/a/b" and stops at "/a";
        // has_relative_path ends the climb at the root or at an empty path.
        for (fs::path missing(placeKey(p)); missing.has_relative_path() && !exists(missing.string());
             missing = missing.parent_path())
            made.push_back(missing.string());
        std::error_code ec;
        fs::create_directories(p, ec);
        if (ec) return fail(error, FileOp::CreateDirectory, p, errOf(ec));
    } else {
        if (::mkdir(p.c_str(), 0777) != 0) return fail(error, FileOp::CreateDirectory, p, errno);
        made.push_back(p);
    }
    // mkdir's mode is reduced by the umask, so requested permissions are set with a separate
    // chmod. They go to the last folder only; intermediates keep their default ones.
    if (attributes && attributes->objectForKey(NSFilePosixPermissions)) ::chmod(p.c_str(), mode);
    // Comes after the chmod above so that the narrowing has the last word: a requested 0755 inside
    // an owner-only place ends as 0700. Folders that existed before this call are not in made and
    // keep their bits.
    for (const std::string& folder : made)
        if (foundation::isOwnerOnly(folder)) {
            struct stat st {};
            if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ::chmod(folder.c_str(), st.st_mode & 0700);
        }
    return true;
}

bool NSFileManager::createDirectoryAtURL(const Ref<NSURL>& url, bool intermediates, const Ref<NSDictionary>& attributes,
                                         Ref<NSError>* error) {
    if (!url || !url->isFileURL()) return failNotFileURL(error, url);
    return createDirectoryAtPath(url->path(), intermediates, attributes, error);
}

bool NSFileManager::createFileAtPath(const Ref<NSString>& path, const Ref<NSData>& contents,
                                     const Ref<NSDictionary>& attributes) {
    // Null contents create an empty file.
    Ref<NSData> data = contents ? Ref<NSData>(contents) : NSData::data();
    if (!data->writeToFile(path, NSDataWritingAtomic, nullptr)) return false;
    // The return value speaks for the write alone; the result of setting the attributes is not
    // passed on.
    if (attributes) setAttributes(attributes, path, nullptr);
    return true;
}

Ref<NSData> NSFileManager::contentsAtPath(const Ref<NSString>& path) const { return NSData::dataWithContentsOfFile(path, nullptr); }

// Files are equal when their bytes are, folders when they hold the same relative paths with equal
// files below. Permissions and dates play no part.
bool NSFileManager::contentsEqualAtPath(const Ref<NSString>& a, const Ref<NSString>& b) const {
    bool da = false, db = false;
    if (!fileExistsAtPath(a, &da) || !fileExistsAtPath(b, &db) || da != db) return false;
    if (!da) {
        auto x = contentsAtPath(a), y = contentsAtPath(b);
        return x && y && x->isEqualToData(y);
    }
    // Both listings come from the same sorted walk, so equal trees give equal arrays; an
    // unreadable top folder gives null and counts as different.
    auto la = subpathsOfDirectoryAtPath(a), lb = subpathsOfDirectoryAtPath(b);
    if (!la || !lb || !la->isEqualToArray(lb)) return false;
    for (NSString* rel : la->of<NSString>()) {
        bool sa = false, sb = false;
        auto pa = a->stringByAppendingPathComponent(rel->utf8()), pb = b->stringByAppendingPathComponent(rel->utf8());
        fileExistsAtPath(pa, &sa);
        fileExistsAtPath(pb, &sb);
        if (sa != sb) return false;
        // The path lists have already compared the nested folders, so only non-folders go through
        // the recursive call. A dangling link does not exist to fileExistsAtPath, so a tree that
        // holds one compares as unequal.
        if (!sa && !contentsEqualAtPath(pa, pb)) return false;
    }
    return true;
}

bool NSFileManager::removeItemAtPath(const Ref<NSString>& path, Ref<NSError>* error) {
    std::string p = pathOf(path);
    struct stat st{};
    // lstat looks at the link itself, so removing a link to a folder takes the unlink branch below
    // and leaves the target alone.
    if (p.empty() || ::lstat(p.c_str(), &st) != 0) return fail(error, FileOp::Remove, p, p.empty() ? ENOENT : errno);
    if (!S_ISDIR(st.st_mode)) {
        if (::unlink(p.c_str()) != 0) return fail(error, FileOp::Remove, p, errno);
        return true;
    }
    std::error_code ec;
    // Deletes the contents before the folder itself, so a failure part of the way can leave some
    // of them already gone.
    fs::remove_all(p, ec);
    if (ec) return fail(error, FileOp::Remove, p, errOf(ec));
    return true;
}

bool NSFileManager::removeItemAtURL(const Ref<NSURL>& url, Ref<NSError>* error) {
    if (!url || !url->isFileURL()) return failNotFileURL(error, url);
    return removeItemAtPath(url->path(), error);
}

bool NSFileManager::copyItemAtPath(const Ref<NSString>& src, const Ref<NSString>& dst, Ref<NSError>* error) {
    std::string s = pathOf(src), d = pathOf(dst);
    struct stat st{};
    if (s.empty() || ::lstat(s.c_str(), &st) != 0) return fail(error, FileOp::Copy, s, s.empty() ? ENOENT : errno);
    if (d.empty()) return fail(error, FileOp::Write, d, ENOENT);
    // An existing destination is an error, never merged into or replaced. This also means that the
    // clean-up below deletes a folder that was not there before the call.
    if (exists(d)) return fail(error, FileOp::Copy, d, EEXIST);
    std::error_code ec;
    // copy_symlinks recreates links as links; otherwise the copy would hold their targets'
    // contents.
    fs::copy(s, d, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        // The code is saved before the clean-up, which has its own error_code, so the error
        // reported is that of the copy.
        int e = errOf(ec);
        std::error_code ignored;
        if (S_ISDIR(st.st_mode)) fs::remove_all(d, ignored);  // leave no half copy behind
        // A missing destination folder or an unwritable one is the destination's fault.
        return fail(error, e == ENOENT ? FileOp::Write : FileOp::Copy, e == ENOENT ? d : s, e);
    }
    if (foundation::isOwnerOnly(d)) {
        // The copy keeps only its owner's permissions, links left as they are.
        auto narrow = [](const fs::path& item) {
            // chmod follows links, so links are skipped; otherwise the permissions of a target
            // outside the copy would change.
            struct stat is {};
            if (::lstat(item.c_str(), &is) == 0 && !S_ISLNK(is.st_mode)) ::chmod(item.c_str(), is.st_mode & 0700);
        };
        narrow(d);
        // The iterator does not enter links to folders by default, so the narrowing stays inside
        // the copy.
        if (S_ISDIR(st.st_mode))
            for (fs::recursive_directory_iterator it(d, ec), end; !ec && it != end; it.increment(ec)) narrow(it->path());
    }
    return true;
}

bool NSFileManager::copyItemAtURL(const Ref<NSURL>& src, const Ref<NSURL>& dst, Ref<NSError>* error) {
    if (!src || !dst || !src->isFileURL() || !dst->isFileURL()) return failNotFileURL(error, src);
    return copyItemAtPath(src->path(), dst->path(), error);
}

bool NSFileManager::moveItemAtPath(const Ref<NSString>& src, const Ref<NSString>& dst, Ref<NSError>* error) {
    std::string s = pathOf(src), d = pathOf(dst);
    if (s.empty() || !exists(s)) return fail(error, FileOp::Move, s, ENOENT);
    if (d.empty()) return fail(error, FileOp::Move, d, ENOENT);
    // rename would replace an existing file without an error, so the destination is tested first.
    if (exists(d)) return fail(error, FileOp::Move, d, EEXIST);
    if (::rename(s.c_str(), d.c_str()) == 0) return true;
    // EXDEV means that source and destination are on different file systems, where a rename is
    // impossible; only then is the move done by copying and deleting.
    if (errno != EXDEV) return fail(error, FileOp::Move, s, errno);
    if (!copyItemAtPath(src, dst, error)) return false;
    // The source is deleted only after the copy has succeeded. If the deletion fails, the result
    // is false although the copy is in place.
    return removeItemAtPath(src, error);
}

bool NSFileManager::moveItemAtURL(const Ref<NSURL>& src, const Ref<NSURL>& dst, Ref<NSError>* error) {
    if (!src || !dst || !src->isFileURL() || !dst->isFileURL()) return failNotFileURL(error, src);
    return moveItemAtPath(src->path(), dst->path(), error);
}

// The destination is stored in the link as plain text and need not exist; a relative one is
// resolved from the link's folder, not from the current folder.
bool NSFileManager::createSymbolicLinkAtPath(const Ref<NSString>& path, const Ref<NSString>& destination,
                                             Ref<NSError>* error) {
    if (::symlink(pathOf(destination).c_str(), pathOf(path).c_str()) != 0)
        return fail(error, FileOp::Write, pathOf(path), errno);
    return true;
}

// Returns the text stored in the link, unresolved, so a relative target stays relative to the
// link's folder.
Ref<NSString> NSFileManager::destinationOfSymbolicLinkAtPath(const Ref<NSString>& path, Ref<NSError>* error) {
    std::error_code ec;
    auto target = fs::read_symlink(pathOf(path), ec);
    if (ec) {
        fail(error, FileOp::Read, pathOf(path), errOf(ec));
        return nullptr;
    }
    return NSStr(target.string());
}

// Lists one level, with hidden names included. An empty folder gives an empty array; null means
// that the folder could not be opened.
Ref<NSArray> NSFileManager::contentsOfDirectoryAtPath(const Ref<NSString>& path, Ref<NSError>* error) const {
    int err = 0;
    std::string p = pathOf(path);
    auto names = sortedNames(p, &err);
    if (err) {
        fail(error, FileOp::List, p, err);
        return nullptr;
    }
    NSArray::Items items;
    for (auto& n : names) items.push_back(NSStr(n));
    return NSArray::arrayWithVector(std::move(items));
}

Ref<NSArray> NSFileManager::contentsOfDirectoryAtURL(const Ref<NSURL>& url, bool skipHidden,
                                                     Ref<NSError>* error) const {
    if (!url || !url->isFileURL()) {
        failNotFileURL(error, url);
        return nullptr;
    }
    auto names = contentsOfDirectoryAtPath(url->path(), error);
    if (!names) return nullptr;
    NSArray::Items items;
    for (NSString* n : names->of<NSString>()) {
        // Hidden means a leading dot here; no other file attribute is looked at.
        if (skipHidden && n->hasPrefix(".")) continue;
        items.push_back(url->URLByAppendingPathComponent(n));
    }
    return NSArray::arrayWithVector(std::move(items));
}

Ref<NSArray> NSFileManager::subpathsOfDirectoryAtPath(const Ref<NSString>& path, Ref<NSError>* error) const {
    NSArray::Items items;
    bool stopped = false;
    std::string p = pathOf(path);
    int err = p.empty() ? ENOENT
                        : walk(p, "", [&](const std::string& rel, bool, bool*) {
                              items.push_back(NSStr(rel));
                              return true;
                          }, &stopped);
    if (err) {
        fail(error, FileOp::List, p, err);
        return nullptr;
    }
    return NSArray::arrayWithVector(std::move(items));
}

Ref<NSArray> NSFileManager::subpathsAtPath(const Ref<NSString>& path) const { return subpathsOfDirectoryAtPath(path,
                                           nullptr); }

// The block returns false to end the walk, or sets its bool to keep a folder from being entered.
// Ending early still counts as success: false is returned for an empty path or an unreadable top
// folder.
bool NSFileManager::enumerateAtPath(const Ref<NSString>& path,
                                    const std::function<bool(NSString*, bool, bool*)>& block) const {
    bool stopped = false;
    std::string p = pathOf(path);
    if (p.empty()) return false;
    int err = walk(p, "", [&](const std::string& rel, bool isDir, bool* skip) {
        Ref relative = NSStr(rel);
        return block(relative, isDir, skip);
    }, &stopped);
    return err == 0;
}

Ref<NSDictionary> NSFileManager::attributesOfItemAtPath(const Ref<NSString>& path, Ref<NSError>* error) const {
    std::string p = pathOf(path);
    struct stat st{};
    // Describes a symbolic link itself rather than its target, so typeOf can report
    // NSFileTypeSymbolicLink.
    if (p.empty() || ::lstat(p.c_str(), &st) != 0) {
        fail(error, FileOp::Read, p, p.empty() ? ENOENT : errno);
        return nullptr;
    }
    auto d = NSMutableDictionary::dictionary();
    d->setObject(typeOf(st.st_mode), NSFileType);
    d->setObject(NSNumber::numberWithUnsignedLongLong(static_cast<unsigned long long>(st.st_size)), NSFileSize);
    d->setObject(dateOf(st.st_mtim), NSFileModificationDate);
    d->setObject(dateOf(st.st_ctim), NSFileCreationDate);
    // st_mode also holds the file type; the mask keeps the permission bits with set-id and sticky,
    // so 0100644 becomes 0644.
    d->setObject(NSInt(st.st_mode & 07777), NSFilePosixPermissions);
    d->setObject(NSUInt(st.st_nlink), NSFileReferenceCount);
    d->setObject(NSUInt(st.st_uid), NSFileOwnerAccountID);
    d->setObject(NSUInt(st.st_gid), NSFileGroupOwnerAccountID);
    d->setObject(NSUInt(st.st_dev), NSFileSystemNumber);
    d->setObject(NSUInt(st.st_ino), NSFileSystemFileNumber);
    return d;
}

// Acts on the permissions and the modification date and ignores other keys. The permissions go
// first, so they stay changed if setting the date then fails.
bool NSFileManager::setAttributes(const Ref<NSDictionary>& attributes, const Ref<NSString>& path, Ref<NSError>* error) {
    std::string p = pathOf(path);
    if (p.empty() || !exists(p)) return fail(error, FileOp::Write, p, ENOENT);
    if (!attributes) return true;
    if (auto* perm = attributes->get<NSNumber>(NSFilePosixPermissions))
        if (::chmod(p.c_str(), static_cast<mode_t>(perm->intValue()) & 07777) != 0)
            return fail(error, FileOp::Write, p, errno);
    if (auto* date = attributes->get<NSDate>(NSFileModificationDate)) {
        double t = date->timeIntervalSince1970();
        timespec times[2];
        times[0].tv_sec = 0;
        // UTIME_OMIT tells utimensat to leave the access time as it is.
        times[0].tv_nsec = UTIME_OMIT;
        // floor rather than truncation keeps the nanoseconds from going negative for dates before
        // 1970: -1.25 becomes -2 s and 750000000 ns, where truncation would give -1 s and a
        // negative part that utimensat rejects.
        times[1].tv_sec = static_cast<time_t>(std::floor(t));
        times[1].tv_nsec = static_cast<long>((t - std::floor(t)) * 1e9);
        if (::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return fail(error, FileOp::Write, p, errno);
    }
    return true;
}
