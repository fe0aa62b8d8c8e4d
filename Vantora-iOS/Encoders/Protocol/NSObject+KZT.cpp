#include "Encoders/Protocol/NSObject+KZT.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSNotification.h"
#include "Support/KZTNotifications.h"
#include "Support/KZT_Swizzle.h"

using S = NSObject_KZT::sel;

namespace {

[[noreturn]] void reportMissing(const char* condition) {
    NSAssertionHandler::currentHandler()->handleFailureInFunction(
        "+[NSObject(KZT) checkIfObject:overridesSelector:comparingToClass:]", __FILE__, __LINE__,
        NSString::stringWithFormat("Invalid parameter not satisfying: %@", NSStr(condition)));
}

}  // namespace

bool KZTHasObserver(id object, SEL getterKey) {
    return object && objc::objc_getAssociatedObject(object, getterKey);
}

namespace {

// The getters under which KZTObserverFor has kept tokens: a few, known once used. Appended under the
// lock; read without it (a key is published after it is written).
constexpr size_t kMaxObserverKeys = 16;
std::array<std::atomic<SEL>, kMaxObserverKeys> gObserverKeys{};
std::atomic<size_t> gObserverKeyCount{0};
std::mutex gObserverKeysLock;

void noteObserverKey(SEL key) {
    size_t n = gObserverKeyCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < n; ++i)
        if (gObserverKeys[i].load(std::memory_order_relaxed) == key) return;
    std::lock_guard<std::mutex> hold(gObserverKeysLock);
    n = gObserverKeyCount.load(std::memory_order_relaxed);
    for (size_t i = 0; i < n; ++i)
        if (gObserverKeys[i].load(std::memory_order_relaxed) == key) return;
    if (n == kMaxObserverKeys)
        NSException::raise(NSInternalInconsistencyException, "KZTObserverFor: more than %zu observer getters",
                           kMaxObserverKeys);
    gObserverKeys[n].store(key, std::memory_order_relaxed);
    gObserverKeyCount.store(n + 1, std::memory_order_release);
}

// Registers the block made by `makeBlock` (given the weak reference to the object) unless the
// object already keeps a token under the getter.
template <class MakeBlock>
Ref<NSObject> observe(id object, SEL getterKey, NSString* name, MakeBlock makeBlock) {
    if (!object) return nil;
    if (Ref<objc_object> token = objc::objc_getAssociatedObject(object, getterKey))
        return objc::ref_cast<NSObject>(std::move(token));
    noteObserverKey(getterKey);
    Ref<NSObject> token =
        NSNotificationCenter::defaultCenter()->addObserverForName(name, nil, nil, makeBlock(Weak<objc_object>(object)));
    objc::objc_setAssociatedObject(object, getterKey, token, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    return token;
}

}  // namespace

Ref<NSObject> KZTObserverFor(id object, SEL getterKey, NSString* name, KZTObserverAction action) {
    return observe(object, getterKey, name, [&action](Weak<objc_object> weakObject) -> NSNotificationBlock {
        return [weakObject = std::move(weakObject), action = std::move(action)](NSNotification* note) {
            if (Ref<objc_object> strong = weakObject.lock()) action(strong.get(), note);
        };
    });
}

namespace {

// The observers made with a plain function share one registration in the centre per notification
// name: the objects are kept in that name's list, weakly and in registration order, with the
// function and context each was registered with, and the list's observer calls them in turn. An
// object costs its list entry and the mark under its getter (the list's token, not retained), not
// a token, a block and an entry in the centre of its own; a freed object's entry reads nil and is
// swept at the next post that meets it (or at a registration once the list has doubled), so
// freeing an object costs nothing here.
struct SharedEntry {
    Weak<objc_object> object;
    KZTObserverFunction function;
    const void* context;
};
using SharedEntries = std::vector<SharedEntry>;

class SharedObservation {
public:
    explicit SharedObservation(NSString* name) : name_(name) {
        // Registered once, before the list's first entry: the list runs where its first object's
        // observer ran, after the observers registered before it.
        token_ = NSNotificationCenter::defaultCenter()->addObserverForName(
            name, nil, nil, [this](NSNotification* note) { post(note); });
    }
    NSString* name() const { return name_.get(); }
    NSObject* token() const { return token_.get(); }

    void add(id object, KZTObserverFunction function, const void* context) {
        Held held;  // let go after the lock
        std::lock_guard<std::mutex> hold(m_);
        if (entries_ && entries_->size() >= sweepAt_) held = sweepLocked();
        writable().push_back({Weak<objc_object>(object), function, context});
    }

    // The live objects' functions, in registration order; those registered meanwhile wait for the
    // next post. Entries of freed objects found on the way are swept after the run.
    void post(NSNotification* note) {
        std::shared_ptr<SharedEntries> run;
        {
            std::lock_guard<std::mutex> hold(m_);
            run = entries_;
        }
        if (!run) return;
        bool metFreed = false;
        for (const SharedEntry& e : *run) {
            if (Ref<objc_object> strong = e.object.lock()) e.function(strong.get(), note, e.context);
            else metFreed = true;
        }
        run.reset();
        if (!metFreed) return;
        Held held;
        std::lock_guard<std::mutex> hold(m_);
        held = sweepLocked();
    }

    size_t registrations() const {
        std::shared_ptr<SharedEntries> now;
        {
            std::lock_guard<std::mutex> hold(m_);
            now = entries_;
        }
        size_t n = 0;
        if (now)
            for (const SharedEntry& e : *now) n += e.object.lock() != nullptr;
        return n;
    }

private:
    static constexpr size_t kSweepAtLeast = 64;

    // Copy-on-write: a post holds the list it runs; a change meanwhile goes to a fresh copy.
    SharedEntries& writable() {
        if (!entries_) entries_ = std::make_shared<SharedEntries>();
        else if (entries_.use_count() > 1) entries_ = std::make_shared<SharedEntries>(*entries_);
        return *entries_;
    }
    // A registration sweeps once the list has doubled since the last sweep, and never below the
    // size at which it last swept: a list that grows to many live objects is not swept over and
    // over on the way (it holds twice the most objects it held live at most).
    // The live objects are held while they are tested, and returned so that they are let go after
    // the lock: the last release of an object (were it let go meanwhile by another thread) runs
    // its dealloc, which must not run under the list's lock.
    using Held = std::vector<Ref<objc_object>>;
    Held sweepLocked() {
        Held held;
        if (!entries_) return held;
        held.reserve(entries_->size());
        std::erase_if(writable(), [&held](const SharedEntry& e) {
            Ref<objc_object> strong = e.object.lock();
            if (!strong) return true;
            held.push_back(std::move(strong));
            return false;
        });
        sweepAt_ = std::max(sweepAt_, 2 * entries_->size() + kSweepAtLeast);
        return held;
    }

    Ref<NSString> name_;  // kept: the table is searched by the name's address first
    Ref<NSObject> token_;
    mutable std::mutex m_;
    std::shared_ptr<SharedEntries> entries_;
    size_t sweepAt_ = kSweepAtLeast;
};

// The lists, one per name, made on first use and kept for the process. Appended under the lock;
// read without it (a list is published after it is made).
constexpr size_t kMaxSharedNames = 16;
std::array<std::atomic<SharedObservation*>, kMaxSharedNames> gShared{};
std::atomic<size_t> gSharedCount{0};
std::mutex gSharedLock;

SharedObservation* findShared(NSString* name, size_t n, bool byText) {
    for (size_t i = 0; i < n; ++i) {
        SharedObservation* s = gShared[i].load(std::memory_order_relaxed);
        if (s->name() == name || (byText && s->name()->utf8() == name->utf8())) return s;
    }
    return nullptr;
}

SharedObservation& sharedFor(NSString* name) {
    size_t n = gSharedCount.load(std::memory_order_acquire);
    if (SharedObservation* s = findShared(name, n, false)) return *s;
    std::lock_guard<std::mutex> hold(gSharedLock);
    n = gSharedCount.load(std::memory_order_relaxed);
    if (SharedObservation* s = findShared(name, n, true)) return *s;
    if (n == kMaxSharedNames)
        NSException::raise(NSInternalInconsistencyException, "KZTObserverFor: more than %zu notification names",
                           kMaxSharedNames);
    auto* made = new SharedObservation(name);  // kept for the process
    gShared[n].store(made, std::memory_order_relaxed);
    gSharedCount.store(n + 1, std::memory_order_release);
    return *made;
}

bool isSharedToken(objc_object* token) {
    size_t n = gSharedCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < n; ++i)
        if (gShared[i].load(std::memory_order_relaxed)->token() == token) return true;
    return false;
}

}  // namespace

Ref<NSObject> KZTObserverFor(id object, SEL getterKey, NSString* name, KZTObserverFunction function,
                             const void* context) {
    if (!object) return nil;
    if (Ref<objc_object> token = objc::objc_getAssociatedObject(object, getterKey))
        return objc::ref_cast<NSObject>(std::move(token));
    SharedObservation& shared = sharedFor(name);
    shared.add(object, function, context);
    objc::objc_setAssociatedObject(object, getterKey, shared.token(), objc::OBJC_ASSOCIATION_ASSIGN);
    return shared.token();
}

size_t KZTSharedObserverRegistrations() {
    size_t total = 0, n = gSharedCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < n; ++i) total += gShared[i].load(std::memory_order_relaxed)->registrations();
    return total;
}

namespace {
thread_local int gUnregisteredDepth = 0;
}  // namespace

KZTUnregisteredScope::KZTUnregisteredScope() { ++gUnregisteredDepth; }
KZTUnregisteredScope::~KZTUnregisteredScope() { --gUnregisteredDepth; }

void KZTSetUpDumpObservation(id object) {
    if (gUnregisteredDepth > 0) return;
    if (!KZTHasObserver(object, S::kzt_dumpObserver)) objc::send(object, S::kzt_dumpObserver);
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
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    for (size_t i = 0; i < n; ++i) {
        Ref<objc_object> token = objc::objc_getAssociatedObject(object, gObserverKeys[i].load(std::memory_order_relaxed));
        if (token && !isSharedToken(token.get())) objc::send(center, kRetireObserver, token.get());
    }
}

bool KZTCheckIfObjectOverridesSelector(id object, SEL selector, Class referenceClass) {
    return objc::send(NSObject::class_(), S::checkIfObject_overridesSelector_comparingToClass, object, selector,
                      referenceClass);
}

struct NSObject_KZT::Impl {
    static void kzt_setUpObservation(id self) { KZTSetUpDumpObservation(self); }

    static Ref<NSObject> kzt_dumpObserver(id self) {
        return KZTObserverFor(
            self, S::kzt_dumpObserver, KZTDumpTriggeredNotification,
            [](id object, NSNotification* note, const void*) { objc::send(object, S::kzt_dump, note); }, nullptr);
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
        objc::send(note->object(), S::serialize, self);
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
