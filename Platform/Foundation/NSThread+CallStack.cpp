// Call-stack symbols: backtrace() for the return addresses, dladdr() for image and symbol.
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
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

// The basename of the image that holds `address` (starting at info.dli_fbase), cached per image.
// The cache is never destroyed: any thread may ask while the process exits.
std::string imageName(const Dl_info& info, const void* address) {
    struct Cache {
        std::mutex lock;
        std::unordered_map<const void*, std::string> names;
    };
    static Cache* const cache = new Cache;
    {
        std::lock_guard<std::mutex> g(cache->lock);
        auto it = cache->names.find(info.dli_fbase);
        if (it != cache->names.end()) return it->second;
    }
    std::string name = baseName(objc::imagePathForAddress(address));
    std::lock_guard<std::mutex> g(cache->lock);
    cache->names.emplace(info.dli_fbase, name);
    return name;
}

}  // namespace

namespace objc {

std::string callStackImageName(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info)) return "???";
    return imageName(info, address);
}

__attribute__((noinline)) Ref<NSArray> callStackSymbols(int skip) {
    void* frames[256];
    int n = backtrace(frames, 256);
    NSArray::Items lines;
    // The caller's line is the frame that returns where this call returns. Frames before it are
    // this function's own and whatever stands between it and backtrace (a sanitizer's interceptor),
    // so they are found by that address rather than counted.
    const void* caller = __builtin_return_address(0);
    int callerAt = 1;
    for (int i = 0; i < n; ++i) {
        if (frames[i] == caller) {
            callerAt = i;
            break;
        }
    }
    int first = callerAt + (skip > 0 ? skip : 0);
    for (int i = first; i < n; ++i) {
        const void* addr = frames[i];
        Dl_info info{};
        std::string image = "???", symbol = "???";
        unsigned long offset = 0;
        if (dladdr(addr, &info)) {
            image = imageName(info, addr);
            if (info.dli_sname && info.dli_saddr) {
                symbol = objc::demangle(info.dli_sname);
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
