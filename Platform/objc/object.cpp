// Object lifetime: disposal, zeroing weak references and associated objects.
#include <algorithm>
#include <array>
#include <mutex>

#include "objc/NSObject.h"
#include "objc/UnfairLock.h"
#include "objc/runtime.h"

objc_object::~objc_object() = default;

namespace objc {

// An object's side record, made on first need: the control block of its weak references and the
// table of its associated values. The record outlives the object while weak references remain;
// the associations go with the object. Both are guarded by the record's stripe lock.
struct AssociationSlot {
    const void* key;
    uintptr_t value;  // the object's address, | 1 when the slot holds a reference to it; 0: empty
};

struct WeakControl {
    std::atomic<objc_object*> obj;
    std::atomic<int> refs;        // one for the object while it lives, one per weak reference
    uint32_t moreCount = 0;       // slots in use in `more`
    AssociationSlot first{};      // most objects have one association at most
    AssociationSlot* more = nullptr;  // the others, in a block of a power-of-two capacity
};

namespace {

UnfairLock& stripeFor(const void* p) {
    static std::array<UnfairLock, 64> stripes;
    return stripes[(reinterpret_cast<uintptr_t>(p) >> 4) % stripes.size()];
}

bool retains(objc_AssociationPolicy p) { return p != OBJC_ASSOCIATION_ASSIGN; }
bool copies(objc_AssociationPolicy p) { return p == OBJC_ASSOCIATION_COPY || p == OBJC_ASSOCIATION_COPY_NONATOMIC; }

// The object's record, made when it has none with `extraRefs` references beside the object's own
// (a record made for a weak reference starts with that reference counted). `made` tells whether
// this call made it.
WeakControl* sideRecordFor(id obj, int extraRefs, bool& made) {
    WeakControl* c = obj->weak_.load(std::memory_order_acquire);
    made = false;
    if (!c) {
        auto* fresh = new WeakControl{{obj}, {1 + extraRefs}};
        if (obj->weak_.compare_exchange_strong(c, fresh, std::memory_order_acq_rel)) {
            c = fresh;
            made = true;
        } else {
            delete fresh;
        }
    }
    return c;
}

WeakControl* sideRecordFor(id obj) {
    bool made;
    return sideRecordFor(obj, 0, made);
}

// The slot that holds `key`, or null. Call with the record's stripe locked.
AssociationSlot* findSlot(WeakControl* c, const void* key) {
    if (c->first.value && c->first.key == key) return &c->first;
    for (uint32_t i = 0; i < c->moreCount; ++i)
        if (c->more[i].key == key) return &c->more[i];
    return nullptr;
}

// Grows the block of more slots (none yet: 2; full: twice as many). Call with the stripe locked.
[[gnu::noinline]] void growMore(WeakControl* c) {
    uint32_t n = c->moreCount;
    uint32_t capacity = n ? 2 * n : 2;
    auto* grown = new AssociationSlot[capacity];
    std::copy(c->more, c->more + n, grown);
    delete[] c->more;
    c->more = grown;
}

// A free slot for a new key (the block of more slots grows when full). Call with the stripe locked.
AssociationSlot* freeSlot(WeakControl* c) {
    if (!c->first.value) return &c->first;
    uint32_t n = c->moreCount;
    if (n == 0 || (n >= 2 && (n & (n - 1)) == 0)) growMore(c);  // none yet, or full (2, 4, 8, ... slots)
    return &c->more[c->moreCount++];
}

// Empties a slot; the last of the block fills the hole. Call with the stripe locked.
void clearSlot(WeakControl* c, AssociationSlot* slot) {
    if (slot == &c->first) {
        c->first = {};
        return;
    }
    *slot = c->more[--c->moreCount];
    if (c->moreCount == 0) {
        delete[] c->more;
        c->more = nullptr;
    }
}

// The associations taken out of a record, released once its lock is let go.
struct TakenAssociations {
    uintptr_t first = 0;
    AssociationSlot* more = nullptr;
    uint32_t moreCount = 0;

    void release() {
        if (first & 1) objc_release(reinterpret_cast<id>(first & ~uintptr_t(1)));
        for (uint32_t i = 0; i < moreCount; ++i)
            if (more[i].value & 1) objc_release(reinterpret_cast<id>(more[i].value & ~uintptr_t(1)));
        delete[] more;
    }
};

// Takes every association out of the record. Call with the stripe locked.
TakenAssociations takeAssociations(WeakControl* c) {
    TakenAssociations taken{c->first.value, c->more, c->moreCount};
    c->first = {};
    c->more = nullptr;
    c->moreCount = 0;
    return taken;
}

}  // namespace

WeakControl* weakControlFor(id obj) {
    bool made;
    WeakControl* c = sideRecordFor(obj, 1, made);
    if (!made) c->refs.fetch_add(1, std::memory_order_relaxed);
    return c;
}

void weakControlRetain(WeakControl* c) { c->refs.fetch_add(1, std::memory_order_relaxed); }

void weakControlRelease(WeakControl* c) {
    if (c->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // Its associations went with the object, but for any set while the object's were being released.
    takeAssociations(c).release();
    delete c;
}

id weakLoadRetained(WeakControl* c) {
    std::lock_guard<UnfairLock> g(stripeFor(c));
    objc_object* o = c->obj.load(std::memory_order_acquire);
    if (!o) return nullptr;
    if (o->isImmortal()) return o;
    uint32_t n = o->rc_.load(std::memory_order_relaxed);
    while (n > 0) {
        if (o->rc_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return o;
    }
    return nullptr;  // deallocating
}

namespace {

[[gnu::noinline]] Ref<objc_object> copied(id value) {
    static SEL copySel = sel_registerName("copy");
    return sendNamed<Ref<objc_object>>(value, copySel);
}

// Takes a key's value away (setting nil); returns the slot's old value. Call with the stripe locked.
[[gnu::noinline]] uintptr_t clearKey(WeakControl* c, const void* key) {
    AssociationSlot* slot = findSlot(c, key);
    if (!slot) return 0;
    uintptr_t old = slot->value;
    clearSlot(c, slot);
    return old;
}

[[gnu::noinline]] void releaseOldValue(uintptr_t old) { objc_release(reinterpret_cast<id>(old & ~uintptr_t(1))); }

}  // namespace

void objc_setAssociatedObject(id object, const void* key, id value, objc_AssociationPolicy policy) {
    if (!object) return;
    // The common case, a value set under a new key, stays short: copying, clearing and releasing
    // a replaced value are calls of their own.
    Ref<objc_object> held;
    if (value && copies(policy)) [[unlikely]] {
        held = copied(value);
        value = held.get();
    } else if (value && retains(policy)) {
        held = value;
    }
    uintptr_t old = 0;
    WeakControl* c = sideRecordFor(object);
    {
        std::lock_guard<UnfairLock> g(stripeFor(c));
        if (value) [[likely]] {
            AssociationSlot* slot = findSlot(c, key);
            if (slot) old = slot->value;
            else slot = freeSlot(c);
            slot->key = key;
            slot->value = retains(policy) ? reinterpret_cast<uintptr_t>(held.release()) | 1
                                          : reinterpret_cast<uintptr_t>(value);
            if (!(object->flags_.load(std::memory_order_relaxed) & kHasAssociations))
                object->flags_.fetch_or(kHasAssociations, std::memory_order_relaxed);
        } else {
            old = clearKey(c, key);
        }
    }
    if (old & 1) [[unlikely]] releaseOldValue(old);
}

Ref<objc_object> objc_getAssociatedObject(id object, const void* key) {
    if (!object || !(object->flags_.load(std::memory_order_relaxed) & kHasAssociations)) return nullptr;
    WeakControl* c = object->weak_.load(std::memory_order_acquire);
    if (!c) return nullptr;
    std::lock_guard<UnfairLock> g(stripeFor(c));
    AssociationSlot* slot = findSlot(c, key);
    // An assigned value is not retained by the owner; it may already be gone (as on the platform).
    return slot ? Ref<objc_object>(reinterpret_cast<id>(slot->value & ~uintptr_t(1))) : nullptr;
}

bool objc_hasAssociatedObject(id object, const void* key) {
    if (!object || !(object->flags_.load(std::memory_order_relaxed) & kHasAssociations)) return false;
    WeakControl* c = object->weak_.load(std::memory_order_acquire);
    if (!c) return false;
    std::lock_guard<UnfairLock> g(stripeFor(c));
    return findSlot(c, key) != nullptr;
}

namespace {

template <class Value>
size_t associatedObjects(id object, const void* const* keys, size_t count, Value* values) {
    if (!object || count == 0 || !(object->flags_.load(std::memory_order_relaxed) & kHasAssociations)) return 0;
    WeakControl* c = object->weak_.load(std::memory_order_acquire);
    if (!c) return 0;
    size_t found = 0;
    auto take = [&](const AssociationSlot& slot) {
        if (!slot.value) return;
        for (size_t i = 0; i < count; ++i)
            if (keys[i] == slot.key) {
                values[i] = Value(reinterpret_cast<id>(slot.value & ~uintptr_t(1)));
                ++found;
            }
    };
    std::lock_guard<UnfairLock> g(stripeFor(c));
    take(c->first);
    for (uint32_t i = 0; i < c->moreCount; ++i) take(c->more[i]);
    return found;
}

}  // namespace

size_t objc_getAssociatedObjects(id object, const void* const* keys, size_t count, Ref<objc_object>* values) {
    return associatedObjects(object, keys, count, values);
}

size_t objc_getAssociatedObjects(id object, const void* const* keys, size_t count, id* values) {
    return associatedObjects(object, keys, count, values);
}

void objc_removeAssociatedObjects(id object) {
    if (!object || !(object->flags_.load(std::memory_order_relaxed) & kHasAssociations)) return;
    WeakControl* c = object->weak_.load(std::memory_order_acquire);
    if (!c) return;
    TakenAssociations taken;
    {
        std::lock_guard<UnfairLock> g(stripeFor(c));
        taken = takeAssociations(c);
    }
    taken.release();
}

void dispose(objc_object* obj) {
    obj->flags_.fetch_or(kDeallocating, std::memory_order_acq_rel);
    static SEL deallocSel = sel_registerName("dealloc");
    IMP imp = lookUpImp(obj->isa, deallocSel);
    if (!imp) return destroyInstance(obj);
    // The implementation last found to take (id, SEL) and a receiver of any class is called
    // directly; any other goes through a checked handle.
    static std::atomic<IMP> plain{nullptr};
    if (imp != plain.load(std::memory_order_relaxed)) {
        if (!sameSignature(imp->sig, signatureName<void>()) || imp->receiverClassFn) return Imp<void()>{imp}(obj, deallocSel);
        plain.store(imp, std::memory_order_relaxed);
    }
    static_cast<const ImpT<void>*>(imp)->fn(imp, obj, deallocSel);
}

void destroyInstance(objc_object* obj) {
    // Weak references read nil from here on; then the associated values are released.
    if (WeakControl* c = obj->weak_.load(std::memory_order_acquire)) {
        TakenAssociations taken;
        {
            std::lock_guard<UnfairLock> g(stripeFor(c));
            c->obj.store(nullptr, std::memory_order_release);
            taken = takeAssociations(c);
        }
        taken.release();
        weakControlRelease(c);
    }
    delete obj;
}

}  // namespace objc
