// Object lifetime: disposal, zeroing weak references and associated objects.
#include <array>
#include <mutex>
#include <unordered_map>

#include "objc/NSObject.h"
#include "objc/runtime.h"

objc_object::~objc_object() = default;

namespace objc {

struct WeakControl {
    std::atomic<objc_object*> obj;
    std::atomic<int> refs;  // one for the object while it lives, one per weak reference
};

namespace {

std::mutex& stripeFor(const void* p) {
    static std::array<std::mutex, 64> stripes;
    return stripes[(reinterpret_cast<uintptr_t>(p) >> 4) % stripes.size()];
}

struct Associations {
    std::mutex m;
    std::unordered_map<id, std::unordered_map<const void*, std::pair<id, objc_AssociationPolicy>>> map;
};
Associations& associations() {
    static auto* a = new Associations;
    return *a;
}

bool retains(objc_AssociationPolicy p) { return p != OBJC_ASSOCIATION_ASSIGN; }
bool copies(objc_AssociationPolicy p) { return p == OBJC_ASSOCIATION_COPY || p == OBJC_ASSOCIATION_COPY_NONATOMIC; }

}  // namespace

WeakControl* weakControlFor(id obj) {
    WeakControl* c = obj->weak_.load(std::memory_order_acquire);
    if (!c) {
        auto* fresh = new WeakControl{{obj}, {1}};
        if (obj->weak_.compare_exchange_strong(c, fresh, std::memory_order_acq_rel)) c = fresh;
        else delete fresh;
    }
    c->refs.fetch_add(1, std::memory_order_relaxed);
    return c;
}

void weakControlRetain(WeakControl* c) { c->refs.fetch_add(1, std::memory_order_relaxed); }

void weakControlRelease(WeakControl* c) {
    if (c->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete c;
}

id weakLoadRetained(WeakControl* c) {
    std::lock_guard<std::mutex> g(stripeFor(c));
    objc_object* o = c->obj.load(std::memory_order_acquire);
    if (!o) return nullptr;
    if (o->isImmortal()) return o;
    uint32_t n = o->rc_.load(std::memory_order_relaxed);
    while (n > 0) {
        if (o->rc_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return o;
    }
    return nullptr;  // deallocating
}

void objc_setAssociatedObject(id object, const void* key, id value, objc_AssociationPolicy policy) {
    if (!object) return;
    Ref<objc_object> held;
    if (value && copies(policy)) {
        static SEL copySel = sel_registerName("copy");
        held = sendNamed<Ref<objc_object>>(value, copySel);
    } else if (value && retains(policy)) {
        held = value;
    }
    std::pair<id, objc_AssociationPolicy> old{nullptr, OBJC_ASSOCIATION_ASSIGN};
    {
        auto& a = associations();
        std::lock_guard<std::mutex> g(a.m);
        auto& slots = a.map[object];
        if (auto it = slots.find(key); it != slots.end()) {
            old = it->second;
            slots.erase(it);
        }
        if (value) {
            id stored = retains(policy) ? held.release() : value;
            slots[key] = {stored, policy};
            object->flags_.fetch_or(kHasAssociations, std::memory_order_relaxed);
        } else if (slots.empty()) {
            a.map.erase(object);
        }
    }
    if (old.first && retains(old.second)) objc_release(old.first);
}

Ref<objc_object> objc_getAssociatedObject(id object, const void* key) {
    if (!object || !(object->flags_.load(std::memory_order_relaxed) & kHasAssociations)) return nullptr;
    auto& a = associations();
    std::lock_guard<std::mutex> g(a.m);
    auto it = a.map.find(object);
    if (it == a.map.end()) return nullptr;
    auto slot = it->second.find(key);
    if (slot == it->second.end()) return nullptr;
    // An assigned value is not retained by the owner; it may already be gone (as on the platform).
    return Ref<objc_object>(slot->second.first);
}

void objc_removeAssociatedObjects(id object) {
    if (!object || !(object->flags_.load(std::memory_order_relaxed) & kHasAssociations)) return;
    std::unordered_map<const void*, std::pair<id, objc_AssociationPolicy>> slots;
    {
        auto& a = associations();
        std::lock_guard<std::mutex> g(a.m);
        auto it = a.map.find(object);
        if (it == a.map.end()) return;
        slots = std::move(it->second);
        a.map.erase(it);
    }
    for (auto& [k, v] : slots)
        if (v.first && retains(v.second)) objc_release(v.first);
}

void dispose(objc_object* obj) {
    obj->flags_.fetch_or(kDeallocating, std::memory_order_acq_rel);
    static SEL deallocSel = sel_registerName("dealloc");
    if (IMP imp = lookUpImp(obj->isa, deallocSel)) Imp<void()>{imp}(obj, deallocSel);
    else destroyInstance(obj);
}

void destroyInstance(objc_object* obj) {
    if (WeakControl* c = obj->weak_.load(std::memory_order_acquire)) {
        {
            std::lock_guard<std::mutex> g(stripeFor(c));
            c->obj.store(nullptr, std::memory_order_release);
        }
        weakControlRelease(c);
    }
    objc_removeAssociatedObjects(obj);
    delete obj;
}

}  // namespace objc
