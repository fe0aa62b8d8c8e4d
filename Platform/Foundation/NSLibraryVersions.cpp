/*
 * Keeps a process-wide table from library name to a pair of version numbers.
 * registerLibraryVersion fills it, and both C queries read it through lookUp, under the table's
 * one mutex.
 */
#include "Foundation/NSLibraryVersions.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {

struct Versions {
    std::mutex lock;
    std::map<std::string, std::pair<int, int>> byName;  // run time, link time
};
// Allocated on first use and never freed, so lookups and registrations still work while static
// objects are being destroyed at exit.
Versions& versions() {
    static auto* v = new Versions;
    return *v;
}

int lookUp(const char* name, bool linkTime) {
    if (!name) return -1;
    Versions& v = versions();
    std::lock_guard<std::mutex> g(v.lock);
    auto it = v.byName.find(name);
    if (it == v.byName.end()) return -1;
    return linkTime ? it->second.second : it->second.first;
}

}  // namespace

extern "C" int NSVersionOfRunTimeLibrary(const char* libraryName) { return lookUp(libraryName, false); }
extern "C" int NSVersionOfLinkTimeLibrary(const char* libraryName) { return lookUp(libraryName, true); }

namespace objc {
void registerLibraryVersion(const char* libraryName, int runTimeVersion, int linkTimeVersion) {
    if (!libraryName) return;
    Versions& v = versions();
    std::lock_guard<std::mutex> g(v.lock);
    // Registering a name again overwrites both numbers.
    v.byName[libraryName] = {runTimeVersion, linkTimeVersion};
}
}  // namespace objc
