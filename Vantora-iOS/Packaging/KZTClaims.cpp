#include "Packaging/KZTClaims.h"

#include <openssl/evp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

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

struct Claims {
    std::mutex lock;
    std::map<std::string, int> held;                        // canonical path -> bound socket
    std::deque<std::string> keptFiles;                      // canonical paths, oldest first
    std::deque<std::pair<std::string, std::string>> workingFolders;  // temporary folder -> working folder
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
        if (!said) NSLog("Vantora_iOS cannot claim its files here (%s): it works as if no other process captured beside it",
                         std::strerror(errno));
        said = true;
        return true;
    }
    c.held[canonical] = fd;
    return true;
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
    ClaimedName claimed;
    for (int tries = 0; tries < kMaxNameTries; ++tries) {
        claimed.name = nextName();
        claimed.path = filePathIn(folder, claimed.name, extension);
        if (claimPath(claimed.path)) return claimed;
    }
    NSLog("Vantora_iOS every name up to %@%s is in use by other processes: it is written unclaimed", claimed.name, extension);
    return claimed;
}

std::string kzt::workingFolderIn(const std::string& temporaryFolder) {
    std::string temp = temporaryFolder;
    while (temp.size() > 1 && temp.back() == '/') temp.pop_back();
    Claims& c = claims();
    std::lock_guard<std::mutex> guard(c.lock);
    std::string key = canonicalPath(temp + "/Vantora-iOS");
    for (const auto& [folder, working] : c.workingFolders)
        if (folder == key) return working;
    std::string chosen;
    for (int slot = 1; chosen.empty(); ++slot) {
        std::string candidate = temp + "/Vantora-iOS" + (slot == 1 ? std::string() : "-" + std::to_string(slot));
        // A name held by a live process, or that is not a folder of ours, is passed over. Past a
        // thousand slots, the first is shared as before rather than none found.
        if (slot > 1000) {
            chosen = temp + "/Vantora-iOS";
            break;
        }
        Slot there = slotAt(candidate);
        if (there == Slot::SomethingElse || !claimLocked(c, canonicalPath(candidate))) continue;
        if (there == Slot::OwnFolder) emptyFolder(candidate);
        chosen = candidate;
    }
    c.workingFolders.emplace_back(key, chosen);
    while (c.workingFolders.size() > kWorkingFolderClaims) {
        releaseLocked(c, canonicalPath(c.workingFolders.front().second));
        c.workingFolders.pop_front();
    }
    return chosen;
}
