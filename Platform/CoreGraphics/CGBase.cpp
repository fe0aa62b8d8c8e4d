/*
 * Gives classes numeric type identifiers: registering stores a class with the next free number,
 * and looking up an object walks from its class through the superclasses to the first one stored,
 * both under one lock.
 */
#include "CoreGraphics/CGBase.h"

#include <mutex>
#include <unordered_map>

namespace {
std::mutex gTypeLock;
std::unordered_map<Class, CFTypeID>& typeTable() {
    // Allocated once and not deleted, so lookups still work while other statics are destroyed at
    // exit.
    static auto* t = new std::unordered_map<Class, CFTypeID>();
    return *t;
}
// Identifiers start above the small numbers the platform's basic types use.
constexpr CFTypeID kFirstRegisteredTypeID = 256;
CFTypeID gNextType = kFirstRegisteredTypeID;
}  // namespace

CFTypeID CFRegisterTypeIDForClass(Class cls) {
    if (!cls) return 0;
    std::lock_guard lock(gTypeLock);
    auto [it, added] = typeTable().try_emplace(cls, gNextType);
    if (added) ++gNextType;
    return it->second;
}

CFTypeID CFGetTypeID(id obj) {
    if (!obj) return 0;
    std::lock_guard lock(gTypeLock);
    for (Class c = objc::object_getClass(obj); c; c = c->superclass) {
        auto it = typeTable().find(c);
        if (it != typeTable().end()) return it->second;
    }
    return 0;
}

id CFRetain(id obj) { return objc_retain(obj); }
void CFRelease(id obj) { objc_release(obj); }
