// KZTZipArchive: the zip archives of the library (zlib's minizip underneath). Entries are deflated
// at the default level, without password, with UTF-8 names (flagged as such when they are valid
// UTF-8) and zip64 records where sizes need them; each entry carries its file's modification time
// and its permissions (made on Unix).
//
//   zipDirectory:toArchiveAtPath:keepingDirectoryName:
//       every file below the folder, recursively, named by its path relative to the folder (with the
//       folder's own name in front when asked), in the platform's listing order (by name, a folder
//       before what it holds); an empty folder becomes a folder entry; the archive itself is
//       skipped when it lies inside the folder; symbolic links to folders are not followed
//   zipFiles:toArchiveAtPath:
//       each file under its last path component
//
// Both answer YES only when every entry and the archive's closing succeeded; an entry that fails is
// left out and the others are still written. The archive is written under a hidden name beside its
// path and put there (replacing what was there) once it is closed: its path never holds part of an
// archive, and one that was still being written when the process ended is not left behind.
#pragma once

#include <string>

#include "Foundation/NSArray.h"
#include "Foundation/NSData.h"

// Deflates the file at the path now, on the calling thread, for an archive made later in this
// process: an archive that takes the same file, unchanged since (device, inode, size and modification
// time), adds these bytes instead of deflating it again. Made to move the work off the archive's
// path (a member deflated while the rest of a package is written); what no archive takes is
// forgotten once its file is gone or changed.
OBJC_EXPORT void KZTZipArchivePrepareMember(const std::string& path);

// Writes the bytes as the file at the path (atomically) and deflates them, from memory, for an
// archive made later in this process, as KZTZipArchivePrepareMember does: the member's bytes are
// written once and never read back. False when the file could not be written.
OBJC_EXPORT bool KZTZipArchiveWriteMember(const std::string& path, NSData* data);

class OBJC_EXPORT KZTZipArchive : public NSObject {
    OBJC_CLASS(KZTZipArchive, NSObject)
public:
    struct sel : NSObject::sel {
        // Class methods.
        static inline const objc::Sel<bool(NSString*, NSString*, bool)> zipDirectory_toArchiveAtPath_keepingDirectoryName{
            "zipDirectory:toArchiveAtPath:keepingDirectoryName:"};
        static inline const objc::Sel<bool(NSArray*, NSString*)> zipFiles_toArchiveAtPath{"zipFiles:toArchiveAtPath:"};
    };

    static bool zipDirectory(const Ref<NSString>& directory, const Ref<NSString>& archivePath, bool keepDirectoryName) {
        return objc::send(class_(), sel::zipDirectory_toArchiveAtPath_keepingDirectoryName, directory, archivePath,
                          keepDirectoryName);
    }
    static bool zipFiles(const Ref<NSArray>& paths, const Ref<NSString>& archivePath) {
        return objc::send(class_(), sel::zipFiles_toArchiveAtPath, paths, archivePath);
    }
};
