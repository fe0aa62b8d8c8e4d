// Names in folders that several processes share, claimed by the process that uses them: the library's
// working folder in a temporary folder that other apps (or other processes of the same app) capture
// in too, and the file name of a package, a screenshot or a collection in a folder where another
// process may write one of the same name at the same moment.
//
// A claim is an address in the kernel's abstract socket namespace (a digest of the path) bound by a
// socket of this process: the kernel refuses a second bind of the address while the first socket is
// open and frees it when the process ends, however it ends (a crash or a kill included). Nothing is
// written to the folders for it. A file made under a claim also stays its maker's once the maker has
// ended: a process does not write over a file that appeared after it started unless it made it.
//
// Where keeping apart stops: abstract addresses belong to a network namespace, so claims are seen
// only by processes of the same network namespace. Processes on one machine without namespaces of
// their own share one; containers (or sandboxes) that share a folder but each have a network
// namespace of their own do not see each other's claims, and may take one working folder at once.
// The hidden files of processes that were killed are told by process ids, within one process
// namespace in the same way.
#pragma once

#include <functional>
#include <string>

#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"

namespace kzt {

// Claims the path for this process: false when another process holds it, or this one already does.
// `path` is named by its folder's real path (the path as given when the folder does not exist).
bool claimPath(const std::string& path);
// Gives up this process's claim of the path (nothing when it holds none).
void releasePath(const std::string& path);

// A file made under a claim and handed on (a package, a screenshot, a collection): its claim is kept
// while the file is there, so that no other process writes one of its name meanwhile, and given up
// once the file is gone (looked at as further names are claimed). At most kKeptFileClaims are kept;
// beyond them the oldest are given up.
constexpr size_t kKeptFileClaims = 256;
void keepClaimWhileFileExists(const std::string& path);

// The first of the names `nextName` answers (in turn, each call the next) whose file
// "<folder>/<name><extension>" this process could claim and may write, and that file's path; the
// claim is held. A name is passed over while another live process holds it, and when its file
// appeared in the folder after this process started and is not this process's own (its maker may
// have ended since); a file an earlier run left is written over. The hidden files that killed
// processes were writing in the folder are removed first. After kMaxNameTries names taken the last
// one is answered unclaimed.
constexpr int kMaxNameTries = 1000;
struct ClaimedName {
    Ref<NSString> name;
    std::string path;  // "<folder>/<name><extension>", as claimed, released and kept
};
ClaimedName claimFileName(NSURL* folder, const char* extension, const std::function<Ref<NSString>()>& nextName);

// The library's working folder in the temporary folder, for this process: "Vantora-iOS" unless
// another live process works there, else "Vantora-iOS-2", "Vantora-iOS-3"... up to kWorkingFolderSlots,
// the first no live process holds. A name that is there as something other than a folder of this
// user (a file, a symbolic link, another user's folder) is passed over. A folder is emptied when this
// process takes it (what is in it was left by a process that has ended), a missing one made, and
// either is made the user's alone (0700), as is everything the platform makes in it. The temporary
// folder is made when missing. "" with the reason in `why` when there is no folder to be had: the
// temporary folder cannot be made or is not a folder, every user may write in it and it is not
// sticky, or every slot is taken. The same temporary folder gives the same working folder for the
// life of the process; a process that works in many temporary folders in turn (tests) keeps the
// claims of its last kWorkingFolderClaims.
constexpr int kWorkingFolderSlots = 1000;
constexpr size_t kWorkingFolderClaims = 16;
std::string workingFolderIn(const std::string& temporaryFolder, std::string* why = nullptr);

// Whether the working folder is still a folder of this user's, not a link: made again as it was when
// it has gone (the temporary folder cleaned under the running app); false with the reason otherwise.
bool keepWorkingFolder(const std::string& folder, std::string* why);

// Whether the folder is the temporary folder itself (where what the library keeps is the user's alone).
bool isTemporaryFolder(NSURL* folder);

}  // namespace kzt
