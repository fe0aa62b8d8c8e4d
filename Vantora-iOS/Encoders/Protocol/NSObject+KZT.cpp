#include "Encoders/Protocol/NSObject+KZT.h"

#include <array>
#include <atomic>
#include <mutex>

#include "Foundation/NSError.h"
#include "Foundation/NSNotification.h"
#include "Support/KZTNotifications.h"
#include "Support/KZT_Swizzle.h"


namespace {

[[noreturn]] void reportMissing(const char* condition) {
    NSAssertionHandler::currentHandler()->handleFailureInFunction(
        "+[NSObject(KZT) checkIfObject:overridesSelector:comparingToClass:]", __FILE__, __LINE__,
        NSString::stringWithFormat("Invalid parameter not satisfying: %@", NSStr(condition)));
}

}  // namespace

namespace {

// The getters under which KZTObserverFor has kept tokens: a few, known once used. Appended under the
// lock; read without it (a key is published after it is written).
constexpr size_t kMaxObserverKeys = 16;
std::array<std::atomic<SEL>, kMaxObserverKeys> gObserverKeys{};
std::atomic<size_t> gObserverKeyCount{0};
std::mutex gObserverKeysLock;
// The keys noted, each in a place given by a hash of its address: a registration under a key noted
// before (all but the first few) reads one word. A key whose place another holds is looked for in
// the list.
std::array<std::atomic<SEL>, 32> gNotedKeys{};

std::atomic<SEL>& notedPlace(SEL key) {
    // Selectors are heap records, aligned: a multiplication spreads their addresses' upper bits.
    return gNotedKeys[(reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> 59];
}

[[gnu::noinline]] void noteNewObserverKey(SEL key) {
    size_t n = gObserverKeyCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < n; ++i)
        if (gObserverKeys[i].load(std::memory_order_relaxed) == key) return;
    std::lock_guard<std::mutex> hold(gObserverKeysLock);
    n = gObserverKeyCount.load(std::memory_order_relaxed);
    bool listed = false;
    for (size_t i = 0; i < n && !listed; ++i) listed = gObserverKeys[i].load(std::memory_order_relaxed) == key;
    if (!listed) {
        if (n == kMaxObserverKeys)
            NSException::raise(NSInternalInconsistencyException, "KZTObserverFor: more than %zu observer getters",
                               kMaxObserverKeys);
        gObserverKeys[n].store(key, std::memory_order_relaxed);
        gObserverKeyCount.store(n + 1, std::memory_order_release);
    }
    // Only once the key is listed: a key found here is in the list the dealloc reads.
    std::atomic<SEL>& place = notedPlace(key);
    if (!place.load(std::memory_order_relaxed)) place.store(key, std::memory_order_release);
}

inline void noteObserverKey(SEL key) {
    if (notedPlace(key).load(std::memory_order_acquire) == key) [[likely]] return;
    noteNewObserverKey(key);
}

// A registration under a getter whose token the object does not keep yet; the token is kept.
Ref<NSObject> registerObserver(id object, SEL getterKey, NSString* name, NSNotificationBlock&& block) {
    noteObserverKey(getterKey);
    Ref<NSObject> token = NSNotificationCenter::defaultCenter()->addObserverForName(name, nil, nil, std::move(block));
    objc::objc_setAssociatedObject(object, getterKey, token, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    return token;
}

// Registers the block made by `makeBlock` (given the weak reference to the object) unless the
// object already keeps a token under the getter.
template <class MakeBlock>
Ref<NSObject> observe(id object, SEL getterKey, NSString* name, MakeBlock makeBlock) {
    if (!object) return nil;
    if (Ref<objc_object> token = objc::objc_getAssociatedObject(object, getterKey))
        return objc::ref_cast<NSObject>(std::move(token));
    return registerObserver(object, getterKey, name, makeBlock(Weak<objc_object>(object)));
}

// The block of a plain-function observer: what it captures is all it costs.
struct FunctionBlock {
    Weak<objc_object> object;
    KZTObserverFunction function;
    const void* context;
    void operator()(NSNotification* note) const {
        if (Ref<objc_object> strong = object.lock()) function(strong.get(), note, context);
    }
};

}  // namespace

Ref<NSObject> KZTObserverFor(id object, SEL getterKey, NSString* name, KZTObserverAction action) {
    return observe(object, getterKey, name, [&action](Weak<objc_object> weakObject) -> NSNotificationBlock {
        return [weakObject = std::move(weakObject), action = std::move(action)](NSNotification* note) {
            if (Ref<objc_object> strong = weakObject.lock()) action(strong.get(), note);
        };
    });
}

Ref<NSObject> KZTObserverFor(id object, SEL getterKey, NSString* name, KZTObserverFunction function,
                             const void* context) {
    return observe(object, getterKey, name, [&](Weak<objc_object> weakObject) -> NSNotificationBlock {
        return FunctionBlock{std::move(weakObject), function, context};
    });
}

void KZTRegisterObserver(id object, SEL getterKey, NSString* name, KZTObserverFunction function, const void* context) {
    if (object) registerObserver(object, getterKey, name, FunctionBlock{Weak<objc_object>(object), function, context});
}

namespace {
thread_local int gUnregisteredDepth = 0;
// The scopes alive on all threads: while there are none, a registration need not read its thread's
// depth (a thread-local read of this library goes through the loader's lookup). A thread sees its
// own scope's count, so it never misses the scope it is in.
std::atomic<int> gUnregisteredScopes{0};
}  // namespace

KZTUnregisteredScope::KZTUnregisteredScope() {
    gUnregisteredScopes.fetch_add(1, std::memory_order_relaxed);
    ++gUnregisteredDepth;
}
KZTUnregisteredScope::~KZTUnregisteredScope() {
    --gUnregisteredDepth;
    gUnregisteredScopes.fetch_sub(1, std::memory_order_relaxed);
}

namespace {
// The centre's retirement of a token whose owner is being freed: the token is not called from the
// return on, and it goes, with its block, at the centre's next sweep. The blocks KZTObserverFor makes
// hold a weak reference to their object and plain values, nothing that must go with the object.
const objc::Sel<void(id)> kRetireObserver{"_retireObserver:"};
}  // namespace

void KZTRemoveObservers(id object) {
    size_t n = gObserverKeyCount.load(std::memory_order_acquire);
    if (n == 0) return;
    // Every token in one look at the object's associations. The object being freed holds them until
    // its associations go, after this: they are read without taking references.
    const void* keys[kMaxObserverKeys];
    id tokens[kMaxObserverKeys];
    for (size_t i = 0; i < n; ++i) {
        keys[i] = gObserverKeys[i].load(std::memory_order_relaxed);
        tokens[i] = nullptr;
    }
    size_t found = objc::objc_getAssociatedObjects(object, keys, n, tokens);
    if (found == 0) return;
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    for (size_t i = 0; i < n && found > 0; ++i)
        if (tokens[i]) {
            objc::send(center, kRetireObserver, tokens[i]);
            --found;
        }
}

bool KZTCheckIfObjectOverridesSelector(id object, SEL selector, Class referenceClass) {
    return objc::send(NSObject::class_(), NSObject_KZT::sel::checkIfObject_overridesSelector_comparingToClass, object, selector,
                      referenceClass);
}

struct NSObject_KZT::Impl {
    static void kzt_setUpObservation(id self) { KZTSetUpDumpObservation(self); }

    static void dumpObserved(id object, NSNotification* note, const void*) { objc::send(object, NSObject_KZT::sel::kzt_dump, note); }
    static Ref<NSObject> kzt_dumpObserver(id self) {
        return KZTObserverFor(self, NSObject_KZT::sel::kzt_dumpObserver, KZTDumpTriggeredNotification, dumpObserved, nullptr);
    }

    // NSObject's dealloc, replaced at load: an object that keeps capture observers takes them out of
    // the centre before the platform's dealloc frees it (only objects with associated objects can).
    static inline objc::Imp<void()> previousDealloc;
    static void dealloc(id self) {
        if (self->flags_.load(std::memory_order_relaxed) & objc::kHasAssociations) KZTRemoveObservers(self);
        previousDealloc(self, NSObject::sel::dealloc.sel());
    }

    // The notification's object is the supplementary dumper, which answers serialize:; a
    // notification without an object records nothing.
    static void kzt_dump(id self, NSNotification* note) {
        if (!note) return;
        objc::send(note->object(), NSObject_KZT::sel::serialize, self);
    }

    static Ref<NSString> kzt_id(id self) { return NSStr(objc::pointerText(self)); }

    static bool kzt_shouldSkipSerialization(id) { return NO; }

    static bool checkIfObject_overridesSelector_comparingToClass(Class, id object, SEL selector, Class referenceClass) {
        Class objectClass = objc::object_getClass(object);
        if (objectClass == referenceClass) return NO;
        objc::Method objectMethod = objc::class_getInstanceMethod(objectClass, selector);
        objc::Method referenceMethod = objc::class_getInstanceMethod(referenceClass, selector);
        if (!objectMethod) reportMissing("objectMethod");
        if (!referenceMethod) reportMissing("referenceMethod");
        return objc::method_getImplementation(objectMethod) !=
               objc::method_getImplementation(referenceMethod);
    }
};

void KZTSetUpDumpObservation(id object) {
    if (gUnregisteredScopes.load(std::memory_order_relaxed) > 0 && gUnregisteredDepth > 0) return;
    using Impl = NSObject_KZT::Impl;
    KZTSetUpObserver<&Impl::kzt_dumpObserver>(object, NSObject_KZT::sel::kzt_dumpObserver, KZTDumpTriggeredNotification,
                                              Impl::dumpObserved, nullptr);
}

OBJC_CATEGORY(NSObject, KZT) {
    using Impl = NSObject_KZT::Impl;
    using sel = NSObject_KZT::sel;
    objc::methods(cls, {
        OBJC_METHOD(kzt_setUpObservation),
        OBJC_METHOD(kzt_dumpObserver),
        OBJC_METHOD(kzt_dump),
        OBJC_METHOD(kzt_id),
        OBJC_METHOD(kzt_shouldSkipSerialization),
        OBJC_CLASS_METHOD(checkIfObject_overridesSelector_comparingToClass),
    });
}

OBJC_CATEGORY_LOAD(NSObject, KZT) {
    using Impl = NSObject_KZT::Impl;
    Impl::previousDealloc = KZTReplaceMethod<&Impl::dealloc>(cls, NSObject::sel::dealloc);
}
