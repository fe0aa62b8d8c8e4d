// Call-stack symbols: backtrace() for the return addresses, dladdr() for image and symbol.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Foundation/CallStack.h"
#include "Foundation/NSArray.h"

namespace {

std::string baseName(const std::string& p) {
    size_t slash = p.rfind('/');
    std::string b = slash == std::string::npos ? p : p.substr(slash + 1);
    for (char& c : b)
        if (c == ' ' || c == '\t' || c == '\n') c = '_';
    return b.empty() ? std::string("???") : b;
}

std::string mainExecutablePath() {
    static const std::string path = [] {
        char buf[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }();
    return path;
}

// The basename of the image that starts at `base`, cached per image.
std::string imageName(const Dl_info& info) {
    static std::mutex lock;
    static std::unordered_map<const void*, std::string> cache;
    {
        std::lock_guard<std::mutex> g(lock);
        auto it = cache.find(info.dli_fbase);
        if (it != cache.end()) return it->second;
    }
    std::string name;
    static void* mainHandle = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    void* h = info.dli_fname && info.dli_fname[0] ? dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD) : nullptr;
    bool isMain = !info.dli_fname || !info.dli_fname[0] || (h && h == mainHandle);
    if (h) dlclose(h);
    if (isMain) {
        name = baseName(mainExecutablePath());
    } else {
        char real[PATH_MAX];
        name = baseName(realpath(info.dli_fname, real) ? std::string(real) : std::string(info.dli_fname));
    }
    std::lock_guard<std::mutex> g(lock);
    cache.emplace(info.dli_fbase, name);
    return name;
}

std::string demangle(const char* sym) {
    int status = 0;
    char* d = abi::__cxa_demangle(sym, nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : sym;
    std::free(d);
    return out;
}

}  // namespace

namespace objc {

std::string callStackImageName(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info)) return "???";
    return imageName(info);
}

__attribute__((noinline)) Ref<NSArray> callStackSymbols(int skip) {
    void* frames[256];
    int n = backtrace(frames, 256);
    NSArray::Items lines;
    int first = 1 + (skip > 0 ? skip : 0);  // frame 0 is this function
    for (int i = first; i < n; ++i) {
        const void* addr = frames[i];
        Dl_info info{};
        std::string image = "???", symbol = "???";
        unsigned long offset = 0;
        if (dladdr(addr, &info)) {
            image = imageName(info);
            if (info.dli_sname && info.dli_saddr) {
                symbol = demangle(info.dli_sname);
                offset = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(addr) -
                                                    reinterpret_cast<uintptr_t>(info.dli_saddr));
            } else if (info.dli_fbase) {
                offset = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(addr) -
                                                    reinterpret_cast<uintptr_t>(info.dli_fbase));
            }
        }
        char head[128];
        std::snprintf(head, sizeof head, "%-4d%-35s 0x%016lx ", i - first, image.c_str(),
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(addr)));
        std::string line = head + symbol + " + " + std::to_string(offset);
        lines.push_back(NSStr(line));
    }
    return NSArray::arrayWithVector(std::move(lines));
}

}  // namespace objc
