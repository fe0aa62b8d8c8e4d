// NSFileManager: the file system through the platform's API. Failures answer NO or nil and an
// NSError in NSCocoaErrorDomain with the platform's codes, the path under NSFilePathErrorKey and the
// system error (NSPOSIXErrorDomain, errno) under NSUnderlyingErrorKey.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "Foundation/NSDictionary.h"
#include "Foundation/NSURL.h"

class NSError;
class NSDate;

// NSCocoaErrorDomain codes of file operations.
enum : long {
    NSFileNoSuchFileError = 4,
    NSFileLockingError = 255,
    NSFileReadUnknownError = 256,
    NSFileReadNoPermissionError = 257,
    NSFileReadInvalidFileNameError = 258,
    NSFileReadCorruptFileError = 259,
    NSFileReadNoSuchFileError = 260,
    NSFileReadInapplicableStringEncodingError = 261,
    NSFileReadTooLargeError = 263,
    NSFileWriteUnknownError = 512,
    NSFileWriteNoPermissionError = 513,
    NSFileWriteInvalidFileNameError = 514,
    NSFileWriteFileExistsError = 516,
    NSFileWriteInapplicableStringEncodingError = 517,
    NSFileWriteOutOfSpaceError = 640,
    NSFileWriteVolumeReadOnlyError = 642,
    NSExecutableNotLoadableError = 3584,
    NSExecutableLoadError = 3587,
    NSExecutableLinkError = 3588,
};

// Keys of attributesOfItemAtPath and values of NSFileType.
extern NSString* const NSFileType;
extern NSString* const NSFileSize;
extern NSString* const NSFileModificationDate;
extern NSString* const NSFileCreationDate;
extern NSString* const NSFilePosixPermissions;
extern NSString* const NSFileReferenceCount;
extern NSString* const NSFileSystemNumber;
extern NSString* const NSFileSystemFileNumber;
extern NSString* const NSFileOwnerAccountID;
extern NSString* const NSFileGroupOwnerAccountID;
extern NSString* const NSFileTypeDirectory;
extern NSString* const NSFileTypeRegular;
extern NSString* const NSFileTypeSymbolicLink;
extern NSString* const NSFileTypeSocket;
extern NSString* const NSFileTypeCharacterSpecial;
extern NSString* const NSFileTypeBlockSpecial;
extern NSString* const NSFileTypeUnknown;

namespace objc {
enum class FileOp { Read, Write, Remove, Copy, Move, CreateDirectory, List };
// The platform's error for a failed file operation on `path` with the system error `err` (errno).
Ref<NSError> fileError(FileOp op, std::string_view path, int err);
// An NSCocoaErrorDomain error with a code, a path and an optional description.
Ref<NSError> cocoaError(long code, std::string_view path, std::string_view description = {});
}  // namespace objc

namespace foundation {
// A file that appears whole or not at all: written under a hidden name beside its destination
// (".<name>.<pid>.<n>.<random>.tmp") and renamed over it once complete. While it is being written,
// its hidden name is on a list that the process's end (exit or quick_exit, run by the process that
// made the file) removes from the disk, so a file being written when the process ends is complete or
// absent, never half written; one begun after the end started fails with ECANCELED. Atomic writes of
// NSData and NSString go through it.
class PendingFile {
public:
    // Creates the hidden file, open for writing, with the permissions of the file it will replace
    // (else 0644 less the umask).
    explicit PendingFile(std::string destination);
    ~PendingFile();  // a file not put in place is removed
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int error() const { return error_; }  // 0 once the hidden file exists
    int fd() const { return fd_; }        // -1 once put in place or removed
    const std::string& path() const { return path_; }  // the hidden file
    // Puts the file in place: renamed over the destination, or, without overwriting, linked to it
    // (EEXIST when the destination exists). 0 or errno; the hidden file is gone either way.
    int commit(bool overwrite = true);
    void abandon();  // removes the hidden file now

private:
    std::string destination_, path_;
    int fd_ = -1;
    int error_ = 0;
    bool listed_ = false;
    int closeFile();  // 0 or errno
    void unlist();
};

// Removes the hidden files being written (PendingFile's names) that a process which no longer lives
// left in the folder: a process that ends removes its own, one that is killed cannot. A file of this
// process, or of a process that still lives, or not this user's, is left. Answers how many went.
// Processes are told by their ids, so this holds among the processes of one process namespace.
size_t removeAbandonedPendingFiles(const std::string& folder);

// Places that are their owner's alone. What the platform makes at or below such a place (a file
// written whole or in place, a file replaced, a folder, a copy) gives the group and others no
// permission: files 0600, folders 0700, a copy only its owner's permissions. A process names the
// places it keeps private in a folder that others share, such as the temporary folder. Each
// beginOwnerOnly of a path is ended by one endOwnerOnly of it; paths are compared as written
// (lexically normal), not through links.
void beginOwnerOnly(const std::string& path);
void endOwnerOnly(const std::string& path);
bool isOwnerOnly(const std::string& path);
// A place kept private while the object lives.
class OwnerOnlyScope {
public:
    explicit OwnerOnlyScope(std::string path) : path_(std::move(path)) {
        if (!path_.empty()) beginOwnerOnly(path_);
    }
    ~OwnerOnlyScope() {
        if (!path_.empty()) endOwnerOnly(path_);
    }
    OwnerOnlyScope(const OwnerOnlyScope&) = delete;
    OwnerOnlyScope& operator=(const OwnerOnlyScope&) = delete;

private:
    std::string path_;
};
}  // namespace foundation

// The temporary folder ($TMPDIR, else /tmp/), always with a trailing "/".
Ref<NSString> NSTemporaryDirectory();
Ref<NSString> NSHomeDirectory();

class NSFileManager : public NSObject {
    OBJC_CLASS(NSFileManager, NSObject)
public:
    static NSFileManager* defaultManager();

    Ref<NSURL> temporaryDirectory() const;  // directory file URL of NSTemporaryDirectory()
    Ref<NSString> currentDirectoryPath() const;
    bool changeCurrentDirectoryPath(const Ref<NSString>& path);

    bool fileExistsAtPath(const Ref<NSString>& path) const;
    bool fileExistsAtPath(const Ref<NSString>& path, bool* isDirectory) const;
    bool isReadableFileAtPath(const Ref<NSString>& path) const;
    bool isWritableFileAtPath(const Ref<NSString>& path) const;
    bool isExecutableFileAtPath(const Ref<NSString>& path) const;
    bool isDeletableFileAtPath(const Ref<NSString>& path) const;

    // Without intermediates, the parent must exist; an existing folder is an error unless
    // intermediates are asked for (as the platform does). Attributes may hold NSFilePosixPermissions.
    bool createDirectoryAtPath(const Ref<NSString>& path, bool withIntermediateDirectories,
                               const Ref<NSDictionary>& attributes,
                               Ref<NSError>* error = nullptr);
    bool createDirectoryAtURL(const Ref<NSURL>& url, bool withIntermediateDirectories,
                              const Ref<NSDictionary>& attributes,
                              Ref<NSError>* error = nullptr);
    // Writes the file (replacing one that exists); nil contents make an empty file.
    bool createFileAtPath(const Ref<NSString>& path, const Ref<NSData>& contents,
                          const Ref<NSDictionary>& attributes = nullptr);
    Ref<NSData> contentsAtPath(const Ref<NSString>& path) const;  // nil when unreadable
    bool contentsEqualAtPath(const Ref<NSString>& a, const Ref<NSString>& b) const;

    // Removes a file, link or folder with all it holds.
    bool removeItemAtPath(const Ref<NSString>& path, Ref<NSError>* error = nullptr);
    bool removeItemAtURL(const Ref<NSURL>& url, Ref<NSError>* error = nullptr);
    // Fails with NSFileWriteFileExistsError when the destination exists; folders copy recursively,
    // keeping permissions and symbolic links.
    bool copyItemAtPath(const Ref<NSString>& src, const Ref<NSString>& dst, Ref<NSError>* error = nullptr);
    bool copyItemAtURL(const Ref<NSURL>& src, const Ref<NSURL>& dst, Ref<NSError>* error = nullptr);
    // Fails when the destination exists; moves across file systems by copying.
    bool moveItemAtPath(const Ref<NSString>& src, const Ref<NSString>& dst, Ref<NSError>* error = nullptr);
    bool moveItemAtURL(const Ref<NSURL>& src, const Ref<NSURL>& dst, Ref<NSError>* error = nullptr);
    bool createSymbolicLinkAtPath(const Ref<NSString>& path, const Ref<NSString>& destination,
                                  Ref<NSError>* error = nullptr);
    Ref<NSString> destinationOfSymbolicLinkAtPath(const Ref<NSString>& path, Ref<NSError>* error = nullptr);

    // The names in a folder, sorted by name (the platform's order is unspecified; sorting keeps
    // results stable). "." and ".." are not listed.
    Ref<NSArray> contentsOfDirectoryAtPath(const Ref<NSString>& path, Ref<NSError>* error = nullptr) const;
    // URLs of the folder's entries, sorted by name; hidden names left out when skipHidden.
    Ref<NSArray> contentsOfDirectoryAtURL(const Ref<NSURL>& url, bool skipHiddenFiles = false,
                                          Ref<NSError>* error = nullptr) const;
    // Every path below the folder, relative to it, recursively: sorted by name in each folder,
    // each folder listed before what it holds. Symbolic links are listed, not followed.
    Ref<NSArray> subpathsOfDirectoryAtPath(const Ref<NSString>& path, Ref<NSError>* error = nullptr) const;
    // The same, nil on error (the platform's subpathsAtPath:).
    Ref<NSArray> subpathsAtPath(const Ref<NSString>& path) const;
    // Walks the folder in subpathsOfDirectoryAtPath's order; the block gets each relative path and
    // whether it is a folder, and answers NO to stop; a folder answered with skipDescendants set
    // is not entered. Returns NO when the folder cannot be read.
    bool enumerateAtPath(const Ref<NSString>& path,
                         const std::function<bool(NSString* relativePath, bool isDirectory, bool* skipDescendants)>& block) const;

    // NSFileType, NSFileSize, NSFileModificationDate, NSFileCreationDate (the status change time),
    // NSFilePosixPermissions, NSFileReferenceCount, NSFileOwnerAccountID, NSFileGroupOwnerAccountID,
    // NSFileSystemNumber, NSFileSystemFileNumber. Symbolic links are not followed.
    Ref<NSDictionary> attributesOfItemAtPath(const Ref<NSString>& path, Ref<NSError>* error = nullptr) const;
    // Understands NSFilePosixPermissions and NSFileModificationDate.
    bool setAttributes(const Ref<NSDictionary>& attributes, const Ref<NSString>& path, Ref<NSError>* error = nullptr);
};
