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
std::string imageName(const Dl_info& info, const void* address) {
    static std::mutex lock;
    static std::unordered_map<const void*, std::string> cache;
    {
        std::lock_guard<std::mutex> g(lock);
        auto it = cache.find(info.dli_fbase);
        if (it != cache.end()) return it->second;
    }
    std::string name = baseName(objc::imagePathForAddress(address));
    std::lock_guard<std::mutex> g(lock);
    cache.emplace(info.dli_fbase, name);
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
    int first = 1 + (skip > 0 ? skip : 0);  // frame 0 is this function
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
