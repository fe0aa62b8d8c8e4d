#include "Packaging/KZTClaims.h"

#include <openssl/evp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"

namespace fs = std::filesystem;

namespace {

// The path with its folder's real path, so that two spellings of one folder make one claim.
std::string canonicalPath(const std::string& path) {
    fs::path p(path);
    std::error_code ec;
    if (p.is_relative()) p = fs::absolute(p, ec);
    p = p.lexically_normal();
    std::string leaf = p.filename().string();
    if (leaf.empty()) {  // "folder/": the folder itself
        p = p.parent_path();
        leaf = p.filename().string();
    }
    std::string folder = p.parent_path().string();
    char real[PATH_MAX];
    if (!folder.empty() && ::realpath(folder.c_str(), real)) folder = real;
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + leaf;
}

// The abstract socket address of a path's claim: the library's prefix and a digest of the path (an
// address holds at most 107 bytes, a path many more).
std::string addressOf(const std::string& canonical) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    std::string address = "vantora-ios/claim/";
    if (!EVP_Digest(canonical.data(), canonical.size(), digest, &length, EVP_sha256(), nullptr)) {
        // Without a digest the path itself, cut to what an address holds.
        address += canonical.substr(canonical.size() > 80 ? canonical.size() - 80 : 0);
        return address;
    }
    static const char* const hex = "0123456789abcdef";
    for (unsigned int i = 0; i < length; ++i) {
        address += hex[digest[i] >> 4];
        address += hex[digest[i] & 15];
    }
    return address;
}

// A socket bound to the address; -1 when another socket holds it (EADDRINUSE), -2 when no claim can
// be made here at all (no socket, a bind refused for another reason).
constexpr int kTaken = -1, kUnavailable = -2;
int bindAddress(const std::string& address) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return kUnavailable;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    size_t n = std::min(address.size(), sizeof a.sun_path - 1);
    std::memcpy(a.sun_path + 1, address.data(), n);  // sun_path[0] == 0: the abstract namespace
    auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), size) != 0) {
        int why = errno;
        ::close(fd);
        errno = why;
        return why == EADDRINUSE ? kTaken : kUnavailable;
    }
    return fd;
}

// A file this process made, as it found it once made: a later file of that name is another one.
struct OwnFile {
    dev_t device;
    ino_t inode;
};
constexpr size_t kOwnFilesRemembered = 4096;

struct Claims {
    std::mutex lock;
    std::map<std::string, int> held;                        // canonical path -> bound socket
    std::deque<std::string> keptFiles;                      // canonical paths, oldest first
    std::deque<std::pair<std::string, std::string>> workingFolders;  // temporary folder -> working folder
    std::map<std::string, OwnFile> ownFiles;                // canonical path -> the file made there
    std::deque<std::string> ownFilesOrder;                  // oldest first
};
Claims& claims() {
    static auto* c = new Claims();  // lives as long as the process, as its claims do
    return *c;
}

void releaseLocked(Claims& c, const std::string& canonical) {
    auto it = c.held.find(canonical);
    if (it == c.held.end()) return;
    ::close(it->second);
    c.held.erase(it);
}

// The kept claims whose files are gone are given up, and the oldest beyond the bound.
void sweepKeptFilesLocked(Claims& c) {
    for (auto it = c.keptFiles.begin(); it != c.keptFiles.end();) {
        struct stat st {};
        if (::lstat(it->c_str(), &st) != 0) {
            releaseLocked(c, *it);
            it = c.keptFiles.erase(it);
        } else {
            ++it;
        }
    }
    while (c.keptFiles.size() > kzt::kKeptFileClaims) {
        releaseLocked(c, c.keptFiles.front());
        c.keptFiles.pop_front();
    }
}

// Claims the path: false when another process (or this one) holds it. Where the system makes no
// claim possible, every path is this process's as if it were alone, as before claims (said once).
bool claimLocked(Claims& c, const std::string& canonical) {
    if (c.held.count(canonical)) return false;
    int fd = bindAddress(addressOf(canonical));
    if (fd == kTaken) return false;
    if (fd == kUnavailable) {
        static bool said = false;
        if (!said)
            NSLog("Vantora_iOS cannot claim its files here (a socket of its own refused: %s): it works as if no other "
                  "process captured beside it",
                  std::strerror(errno));
        said = true;
        return true;
    }
    c.held[canonical] = fd;
    return true;
}

// When this process started, on the real-time clock: the kernel's start time of the process (in
// clock ticks since boot), taken from the time since boot now, less kStartMargin, since the times of
// files come from a coarser clock (a file made just after the start may carry a time just before
// it). Where it cannot be read, the first time this is asked.
constexpr long double kStartMargin = 0.1L;
timespec processStart() {
    static const timespec start = [] {
        timespec now {}, boot {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        ::clock_gettime(CLOCK_BOOTTIME, &boot);
        std::ifstream in("/proc/self/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t end = stat.rfind(')');  // the program's name may hold spaces and brackets
        long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
        if (end == std::string::npos || ticksPerSecond <= 0) return now;
        std::istringstream fields(stat.substr(end + 1));
        std::string field;
        for (int i = 3; i <= 22 && fields >> field; ++i) {  // the 22nd field: the start
            if (i < 22) continue;
            long double started = std::strtold(field.c_str(), nullptr) / ticksPerSecond;
            long double age = boot.tv_sec + boot.tv_nsec / 1e9L - started;
            if (age < 0) age = 0;
            long double at = now.tv_sec + now.tv_nsec / 1e9L - age - kStartMargin;
            timespec t {};
            t.tv_sec = static_cast<time_t>(at);
            t.tv_nsec = static_cast<long>((at - t.tv_sec) * 1e9L);
            return t;
        }
        return now;
    }();
    return start;
}

bool notBefore(const timespec& a, const timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

// Whether a file at the path is another process's, made since this process started: its maker may
// have ended, and its claim gone with it, while this process runs. What was there before this
// process started (an earlier run's) may be written over, and so may this process's own.
bool anotherProcessesRecentFileLocked(Claims& c, const std::string& path, const std::string& canonical) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    auto own = c.ownFiles.find(canonical);
    if (own != c.ownFiles.end() && own->second.device == st.st_dev && own->second.inode == st.st_ino) return false;
    return notBefore(st.st_ctim, processStart());
}

void rememberOwnFileLocked(Claims& c, const std::string& path, const std::string& canonical) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;
    if (!c.ownFiles.count(canonical)) c.ownFilesOrder.push_back(canonical);
    c.ownFiles[canonical] = OwnFile{st.st_dev, st.st_ino};
    while (c.ownFilesOrder.size() > kOwnFilesRemembered) {
        c.ownFiles.erase(c.ownFilesOrder.front());
        c.ownFilesOrder.pop_front();
    }
}

// What is at a working folder's name: nothing, a folder this user owns (not a link to one), or
// something else (a file, a link, another user's folder).
enum class Slot { Missing, OwnFolder, SomethingElse };
Slot slotAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return Slot::Missing;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() ? Slot::OwnFolder : Slot::SomethingElse;
}

// The path of "<folder>/<name><extension>".
std::string filePathIn(NSURL* folder, NSString* name, const char* extension) {
    std::string base = folder && folder->path() ? folder->path()->utf8() : std::string(".");
    if (base.empty() || base.back() != '/') base += '/';
    return base + (name ? name->utf8() : std::string()) + extension;
}

// Everything in the folder goes; links are removed, not followed.
void emptyFolder(const std::string& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code removing;
        fs::remove_all(it->path(), removing);
    }
}

}  // namespace

bool kzt::claimPath(const std::string& path) {
    Claims& c = claims();
    std::lock_guard<std::mutex> guard(c.lock);
    return claimLocked(c, canonicalPath(path));
}

void kzt::releasePath(const std::string& path) {
    Claims& c = claims();
    std::lock_guard<std::mutex> guard(c.lock);
    std::string canonical = canonicalPath(path);
    for (auto it = c.keptFiles.begin(); it != c.keptFiles.end(); ++it)
        if (*it == canonical) {
            c.keptFiles.erase(it);
            break;
        }
    releaseLocked(c, canonical);
}

void kzt::keepClaimWhileFileExists(const std::string& path) {
    Claims& c = claims();
    std::lock_guard<std::mutex> guard(c.lock);
    std::string canonical = canonicalPath(path);
    rememberOwnFileLocked(c, path, canonical);
    if (!c.held.count(canonical)) return;
    for (const std::string& kept : c.keptFiles)
        if (kept == canonical) return;
    c.keptFiles.push_back(canonical);
    sweepKeptFilesLocked(c);
}

kzt::ClaimedName kzt::claimFileName(NSURL* folder, const char* extension, const std::function<Ref<NSString>()>& nextName) {
    Claims& c = claims();
    {
        std::lock_guard<std::mutex> guard(c.lock);
        sweepKeptFilesLocked(c);
    }
    // What a process killed while it wrote here left of its files goes.
    foundation::removeAbandonedPendingFiles(filePathIn(folder, nullptr, ""));
    ClaimedName claimed;
    for (int tries = 0; tries < kMaxNameTries; ++tries) {
        claimed.name = nextName();
        claimed.path = filePathIn(folder, claimed.name, extension);
        std::lock_guard<std::mutex> guard(c.lock);
        std::string canonical = canonicalPath(claimed.path);
        if (!claimLocked(c, canonical)) continue;
        if (!anotherProcessesRecentFileLocked(c, claimed.path, canonical)) return claimed;
        releaseLocked(c, canonical);
    }
    NSLog("Vantora_iOS every name up to %@%s is in use by other processes: it is written unclaimed", claimed.name, extension);
    return claimed;
}

std::string kzt::workingFolderIn(const std::string& temporaryFolder, std::string* why) {
    std::string temp = temporaryFolder;
    while (temp.size() > 1 && temp.back() == '/') temp.pop_back();
    auto none = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return std::string();
    };
    Claims& c = claims();
    std::lock_guard<std::mutex> guard(c.lock);
    std::string key = canonicalPath(temp + "/Vantora-iOS");
    for (const auto& [folder, working] : c.workingFolders)
        if (folder == key) return working;

    // The temporary folder, made when missing (with the modes the user's own folders get). One that
    // every user may write and that is not sticky lets any of them put a link in place of a folder
    // of this process's at any moment: nothing of the library's is made there.
    struct stat st {};
    if (::stat(temp.c_str(), &st) != 0) {
        int error = errno;
        if (error == ENOENT) {
            std::error_code made;
            fs::create_directories(temp, made);
            error = made ? made.value() : ::stat(temp.c_str(), &st) == 0 ? 0 : errno;
        }
        if (error) return none("the temporary folder " + temp + " cannot be made: " + std::strerror(error));
    }
    if (!S_ISDIR(st.st_mode)) return none("the temporary folder " + temp + " is not a folder");
    if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))
        return none("the temporary folder " + temp +
                    " may be written by every user and is not sticky: another user could replace the library's folders "
                    "there");

    std::string chosen;
    for (int slot = 1; slot <= kWorkingFolderSlots && chosen.empty(); ++slot) {
        std::string candidate = temp + "/Vantora-iOS" + (slot == 1 ? std::string() : "-" + std::to_string(slot));
        // A name held by a live process, or that is not a folder of ours, is passed over.
        Slot there = slotAt(candidate);
        std::string canonical = canonicalPath(candidate);
        if (there == Slot::SomethingElse || !claimLocked(c, canonical)) continue;
        if (there == Slot::Missing && ::mkdir(candidate.c_str(), 0700) != 0) {
            int error = errno;
            releaseLocked(c, canonical);
            if (error == EEXIST) continue;  // made by another meanwhile
            return none("its working folder " + candidate + " cannot be made: " + std::strerror(error));
        }
        // Made now, or left by a process that has ended: this user's folder still, emptied, and for
        // the user alone.
        if (slotAt(candidate) != Slot::OwnFolder) {
            releaseLocked(c, canonical);
            continue;
        }
        if (there == Slot::OwnFolder) emptyFolder(candidate);
        ::chmod(candidate.c_str(), 0700);
        chosen = candidate;
    }
    if (chosen.empty())
        return none("every name of its working folder in " + temp + ", from Vantora-iOS to Vantora-iOS-" +
                    std::to_string(kWorkingFolderSlots) +
                    ", is held by another process or is not a folder of this user");
    foundation::beginOwnerOnly(chosen);
    c.workingFolders.emplace_back(key, chosen);
    while (c.workingFolders.size() > kWorkingFolderClaims) {
        const std::string& oldest = c.workingFolders.front().second;
        releaseLocked(c, canonicalPath(oldest));
        foundation::endOwnerOnly(oldest);
        c.workingFolders.pop_front();
    }
    return chosen;
}

bool kzt::keepWorkingFolder(const std::string& folder, std::string* why) {
    Slot there = slotAt(folder);
    if (there == Slot::Missing) {
        // Removed under the running app (the temporary folder cleaned): made again as it was made.
        std::error_code ignored;
        fs::create_directories(fs::path(folder).parent_path(), ignored);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            if (why) *why = "its working folder " + folder + " cannot be made: " + std::strerror(errno);
            return false;
        }
        there = slotAt(folder);
    }
    if (there == Slot::OwnFolder) return true;
    if (why) *why = "its working folder " + folder + " is no longer a folder of this user";
    return false;
}

bool kzt::isTemporaryFolder(NSURL* folder) {
    Ref<NSString> path = folder ? folder->path() : nil;
    if (!path) return false;
    char real[PATH_MAX], temporary[PATH_MAX];
    return ::realpath(path->utf8().c_str(), real) && ::realpath(NSTemporaryDirectory()->utf8().c_str(), temporary) &&
           std::strcmp(real, temporary) == 0;
}
