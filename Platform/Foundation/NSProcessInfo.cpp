/*
 * Answers questions about the running process and its machine from the C library, /proc and the
 * environment. Three values can be overridden by setters and sit in one shared State behind a
 * mutex: the arguments, the process name and the system version. The environment, host name,
 * memory and uptime are read afresh on each call. The version comparison, build code and version
 * string all start from operatingSystemVersion(), so an override reaches them too. The mutex is
 * not recursive, so code holding it must not call a method that takes it.
 */
#include "Foundation/NSProcessInfo.h"

#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Foundation/NSUUID.h"
#include "Foundation/NSValue.h"

extern char** environ;

namespace {

struct State {
    std::mutex lock;
    std::optional<NSOperatingSystemVersion> version;
    Ref<NSArray> arguments;
    Ref<NSString> name;
};
// Allocated once and never deleted, so the lock and the values stay usable by calls made while
// static destructors run.
State& state() {
    static auto* s = new State;
    return *s;
}

NSOperatingSystemVersion versionFromText(std::string_view text, NSOperatingSystemVersion fallback) {
    NSOperatingSystemVersion v{};
    long* parts[] = {&v.majorVersion, &v.minorVersion, &v.patchVersion};
    size_t i = 0, k = 0;
    bool any = false;
    while (i < text.size() && k < 3) {
        if (text[i] < '0' || text[i] > '9') return fallback;
        long n = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') n = n * 10 + (text[i++] - '0');
        *parts[k++] = n;
        any = true;
        if (i < text.size()) {
            if (text[i] != '.') return fallback;
            ++i;
        }
    }
    return any ? v : fallback;
}

NSOperatingSystemVersion defaultVersion() {
    NSOperatingSystemVersion fallback{17, 0, 0};
    const char* e = std::getenv("SIMULATOR_RUNTIME_VERSION");
    return e && *e ? versionFromText(e, fallback) : fallback;
}

std::string executableName() {
    std::string p = objc::executablePath();
    if (p.empty()) return "unknown";
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

OBJC_IMPLEMENTATION(NSProcessInfo) {}

NSProcessInfo* NSProcessInfo::processInfo() {
    static NSProcessInfo* p = [] {
        auto r = NSProcessInfo::alloc();
        r->makeImmortal();
        return r.release();
    }();
    return p;
}

Ref<NSDictionary> NSProcessInfo::environment() const {
    auto d = NSMutableDictionary::dictionary();
    // environ itself can be null, for instance after clearenv(), hence the check on e. The split
    // is at the first '=', so "A=b=c" gives key "A" and value "b=c".
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        d->setObject(NSStr(entry.substr(eq + 1)), NSStr(entry.substr(0, eq)));
    }
    return d;
}

// Arguments that were set win; otherwise the command line is read again on each call and not
// stored. The inner block releases the lock before the file is read. If the file can't be opened,
// the result is an empty array.
Ref<NSArray> NSProcessInfo::arguments() const {
    {
        std::lock_guard<std::mutex> g(state().lock);
        if (state().arguments) return state().arguments;
    }
    NSArray::Items items;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t i = 0;
    // Each argument ends in a NUL byte, so "a\0\0b\0" gives "a", "" and "b": empty arguments are
    // kept, and the last NUL adds no extra element.
    while (i < all.size()) {
        size_t z = all.find('\0', i);
        if (z == std::string::npos) z = all.size();
        items.push_back(NSStr(std::string_view(all).substr(i, z - i)));
        i = z + 1;
    }
    return NSArray::arrayWithVector(std::move(items));
}

void NSProcessInfo::setArguments(NSArray* arguments) {
    std::lock_guard<std::mutex> g(state().lock);
    state().arguments = arguments;
}

Ref<NSString> NSProcessInfo::processName() const {
    std::lock_guard<std::mutex> g(state().lock);
    // Worked out on first use and then kept; setting a null name makes the next call derive it
    // again.
    if (!state().name) state().name = NSStr(executableName());
    return state().name;
}

void NSProcessInfo::setProcessName(NSString* name) {
    std::lock_guard<std::mutex> g(state().lock);
    state().name = name;
}

int NSProcessInfo::processIdentifier() const { return static_cast<int>(getpid()); }

// A new UUID on each call makes the strings differ; the process id and thread hash repeat for
// calls from the same thread.
Ref<NSString> NSProcessInfo::globallyUniqueString() const {
    return NSString::stringWithFormat("%@-%d-%016llX", NSUUID::UUID()->UUIDString(), processIdentifier(),
                                      static_cast<unsigned long long>(
                                          std::hash<std::thread::id>{}(std::this_thread::get_id())));
}

Ref<NSString> NSProcessInfo::hostName() const {
    // The zeroed buffer and the byte held back keep the text terminated even if gethostname cuts a
    // long name without ending it.
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return NSStr("localhost");
    return NSStr(buf);
}

unsigned long NSProcessInfo::processorCount() const {
    // hardware_concurrency() may return 0 when the count is unknown.
    unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

unsigned long long NSProcessInfo::physicalMemory() const {
    struct sysinfo info{};
    if (sysinfo(&info) != 0) return 0;
    // totalram counts units of mem_unit bytes: 4194304 units of 4096 give 17179869184. Widening
    // first keeps the product from overflowing where long has 32 bits.
    return static_cast<unsigned long long>(info.totalram) * info.mem_unit;
}

double NSProcessInfo::systemUptime() const {
    struct sysinfo info{};
    if (sysinfo(&info) != 0) return 0;
    return static_cast<double>(info.uptime);
}

NSOperatingSystemVersion NSProcessInfo::operatingSystemVersion() const {
    std::lock_guard<std::mutex> g(state().lock);
    // Without an override the environment variable is parsed on every call.
    return state().version ? *state().version : defaultVersion();
}

void NSProcessInfo::setOperatingSystemVersion(NSOperatingSystemVersion version) {
    std::lock_guard<std::mutex> g(state().lock);
    state().version = version;
}

void NSProcessInfo::resetOperatingSystemVersion() {
    std::lock_guard<std::mutex> g(state().lock);
    state().version.reset();
}

// The first differing part decides, so 17.0.0 is at least 16.9.9; equal versions also count.
bool NSProcessInfo::isOperatingSystemAtLeastVersion(NSOperatingSystemVersion v) const {
    NSOperatingSystemVersion c = operatingSystemVersion();
    if (c.majorVersion != v.majorVersion) return c.majorVersion > v.majorVersion;
    if (c.minorVersion != v.minorVersion) return c.minorVersion > v.minorVersion;
    return c.patchVersion >= v.patchVersion;
}

Ref<NSString> NSProcessInfo::operatingSystemBuild() const {
    NSOperatingSystemVersion v = operatingSystemVersion();
    const char* envBuild = std::getenv("SIMULATOR_RUNTIME_BUILD_VERSION");
    const char* envVersion = std::getenv("SIMULATOR_RUNTIME_VERSION");
    if (envBuild && *envBuild && envVersion && *envVersion) {
        // The environment's build is used only when its version equals the reported one, so an
        // overridden version doesn't get another version's build. The -1 parts keep unparsable
        // text from matching an ordinary version.
        NSOperatingSystemVersion e = versionFromText(envVersion, NSOperatingSystemVersion{-1, -1, -1});
        if (e.majorVersion == v.majorVersion && e.minorVersion == v.minorVersion && e.patchVersion == v.patchVersion)
            return NSStr(envBuild);
    }
    // A build code in the platform's style: the major version plus 4, a letter for
    // the minor version, and a fixed number.
    char build[64];
    // Version 17.2.1 gives "21C101"; the letter wraps, so minor version 26 is 'A' again.
    std::snprintf(build, sizeof build, "%ld%c%d", v.majorVersion + 4, static_cast<char>('A' + (v.minorVersion % 26)),
                  100 + static_cast<int>(v.patchVersion));
    return NSStr(build);
}

Ref<NSString> NSProcessInfo::operatingSystemVersionString() const {
    NSOperatingSystemVersion v = operatingSystemVersion();
    std::string text = std::to_string(v.majorVersion) + "." + std::to_string(v.minorVersion);
    // A zero patch is left out: 17.2.0 reads "17.2".
    if (v.patchVersion) text += "." + std::to_string(v.patchVersion);
    return NSString::stringWithFormat("Version %s (Build %@)", text, operatingSystemBuild());
}
