#include "Foundation/NSNotification.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/NSOperationQueue.h"

OBJC_IMPLEMENTATION(NSNotification) {}

Ref<NSNotification> NSNotification::notificationWithName(NSString* name, id object, NSDictionary* userInfo) {
    auto n = NSNotification::alloc();
    n->name_ = name;
    n->object_ = object;
    n->userInfo_ = userInfo;
    return n;
}

// One registration; also the token handed back by addObserverForName.
class NSNotificationObserver : public NSObject {
    OBJC_CLASS(NSNotificationObserver, NSObject)
public:
    uint64_t seq = 0;
    bool anyName = true;
    std::string name;
    objc_object* object = nullptr;  // the sender filter, compared by identity
    Weak<objc_object> objectWeak;   // tells a freed sender from a new object at its address
    Ref<NSOperationQueue> queue;
    NSNotificationBlock block;
    objc_object* target = nullptr;  // target/selector form
    Weak<objc_object> targetWeak;
    SEL selector = nullptr;
    std::atomic<bool> removed{false};
};

OBJC_IMPLEMENTATION_NAMED(NSNotificationObserver, "__NSObserver") {}

namespace {

using List = std::vector<Ref<NSNotificationObserver>>;
using ListPtr = std::shared_ptr<List>;

// Copy-on-write: a post holds a reference to the list it runs; a change made while such a
// reference exists goes to a fresh copy.
List& writable(ListPtr& p) {
    if (!p) {
        p = std::make_shared<List>();
    } else if (p.use_count() > 1) {
        p = std::make_shared<List>(*p);
    } else {
        std::atomic_thread_fence(std::memory_order_acquire);  // pairs with a finished post's release
    }
    return *p;
}

void invoke(NSNotificationObserver* o, NSNotification* note) {
    if (o->block) {
        o->block(note);
    } else if (o->selector) {
        if (Ref<objc_object> t = o->targetWeak.lock())
            objc::sendNamed<void, NSNotification*>(t.get(), o->selector, note);
    }
}

void deliver(NSNotificationObserver* o, NSNotification* note) {
    if (o->removed.load(std::memory_order_relaxed)) return;
    if (o->object) {
        if (o->object != note->object()) return;
        if (o->objectWeak.expired()) return;  // the filtered sender is gone; this is another object
    }
    if (o->queue) {
        Ref<NSNotificationObserver> keep(o);
        Ref<NSNotification> n(note);
        o->queue->addOperationWithBlock([keep, n] {
            if (!keep->removed.load()) invoke(keep, n);
        });
        return;
    }
    invoke(o, note);
}

}  // namespace

struct NSNotificationCenter::Impl {
    mutable std::mutex m;
    std::unordered_map<std::string, ListPtr> byName;
    ListPtr anyName;
    uint64_t nextSeq = 1;
    size_t count = 0;
    // Tokens removed but still in their lists (posts skip them); the lists are swept of them once
    // they outnumber the registrations, so that removing a token costs a search, not a copy.
    size_t removedInLists = 0;
    static constexpr size_t kSweepAtLeast = 64;

    void add(Ref<NSNotificationObserver> o) {
        std::lock_guard<std::mutex> g(m);
        o->seq = nextSeq++;
        ++count;
        if (o->anyName) writable(anyName).push_back(std::move(o));
        else writable(byName[o->name]).push_back(std::move(o));
    }

    // Removes the registrations that match; returns them so that they die outside the lock.
    std::vector<Ref<NSNotificationObserver>> remove(id observer, NSString* name, id object) {
        std::vector<Ref<NSNotificationObserver>> gone;
        auto matches = [&](NSNotificationObserver* o) {
            if (o->removed.load(std::memory_order_relaxed)) return false;
            if (o != observer && o->target != observer) return false;
            if (name && (o->anyName || o->name != name->utf8())) return false;
            if (object && o->object != object) return false;
            return true;
        };
        auto sweep = [&](ListPtr& p) {
            if (!p || std::none_of(p->begin(), p->end(), [&](auto& o) { return matches(o.get()); })) return;
            List& l = writable(p);
            std::erase_if(l, [&](Ref<NSNotificationObserver>& o) {
                if (!matches(o.get())) return false;
                o->removed.store(true);
                gone.push_back(std::move(o));
                return true;
            });
        };
        std::lock_guard<std::mutex> g(m);
        auto* token = objc::dyn<NSNotificationObserver>(observer);
        if (token && token->target != observer) {
            // A token: found in its own list by its sequence number (lists keep registration
            // order), marked, and left for the sweep.
            ListPtr* list = &anyName;
            if (!token->anyName) {
                auto it = byName.find(token->name);
                list = it == byName.end() ? nullptr : &it->second;
            }
            if (!list || !*list) return gone;
            auto at = std::lower_bound((*list)->begin(), (*list)->end(), token->seq,
                                       [](const Ref<NSNotificationObserver>& o, uint64_t seq) { return o->seq < seq; });
            if (at == (*list)->end() || at->get() != token || token->removed.load() || !matches(token)) return gone;
            token->removed.store(true);
            --count;
            if (++removedInLists > std::max(count, kSweepAtLeast)) sweepRemoved(gone);
            return gone;
        }
        sweep(anyName);
        for (auto& [n, l] : byName) sweep(l);
        count -= gone.size();
        return gone;
    }

    // Takes the removed tokens out of every list (into `gone`, to die outside the lock).
    void sweepRemoved(std::vector<Ref<NSNotificationObserver>>& gone) {
        auto sweep = [&](ListPtr& p) {
            auto removed = [](const Ref<NSNotificationObserver>& o) { return o->removed.load(std::memory_order_relaxed); };
            if (!p || std::none_of(p->begin(), p->end(), removed)) return;
            std::erase_if(writable(p), [&](Ref<NSNotificationObserver>& o) {
                if (!removed(o)) return false;
                gone.push_back(std::move(o));
                return true;
            });
        };
        sweep(anyName);
        for (auto& [n, l] : byName) sweep(l);
        removedInLists = 0;
    }

    void post(NSNotification* note) {
        ListPtr named, any;
        {
            std::lock_guard<std::mutex> g(m);
            if (NSString* name = note->name())
                if (auto it = byName.find(name->utf8()); it != byName.end()) named = it->second;
            any = anyName;
        }
        Ref<NSNotification> keep(note);
        if (!any || any->empty()) {
            if (named)
                for (auto& o : *named) deliver(o, note);
            return;
        }
        if (!named || named->empty()) {
            for (auto& o : *any) deliver(o, note);
            return;
        }
        // Both kinds: in registration order.
        auto a = named->begin(), ae = named->end();
        auto b = any->begin(), be = any->end();
        while (a != ae || b != be) {
            if (b == be || (a != ae && (*a)->seq < (*b)->seq)) deliver(*a++, note);
            else deliver(*b++, note);
        }
    }
};

OBJC_IMPLEMENTATION(NSNotificationCenter) {
    objc::addMethod(cls, sel::addObserverForName,
                    [](NSNotificationCenter* self, NSString* name, id object, NSOperationQueue* queue,
                       NSNotificationBlock block) -> Ref<NSObject> {
                        auto o = NSNotificationObserver::alloc();
                        o->anyName = name == nullptr;
                        if (name) o->name = name->utf8();
                        o->object = object;
                        o->objectWeak = object;
                        o->queue = queue;
                        o->block = std::move(block);
                        self->impl().add(o);
                        return o;
                    });
    objc::addMethod(cls, sel::addObserver,
                    [](NSNotificationCenter* self, id observer, SEL selector, NSString* name, id object) {
                        if (!observer || !selector) return;
                        auto o = NSNotificationObserver::alloc();
                        o->anyName = name == nullptr;
                        if (name) o->name = name->utf8();
                        o->object = object;
                        o->objectWeak = object;
                        o->target = observer;
                        o->targetWeak = observer;
                        o->selector = selector;
                        self->impl().add(o);
                    });
    objc::addMethod(cls, sel::removeObserver, [](NSNotificationCenter* self, id observer) {
        if (observer) self->impl().remove(observer, nullptr, nullptr);
    });
    objc::addMethod(cls, sel::removeObserver_name_object,
                    [](NSNotificationCenter* self, id observer, NSString* name, id object) {
                        if (observer) self->impl().remove(observer, name, object);
                    });
    objc::addMethod(cls, sel::postNotification, [](NSNotificationCenter* self, NSNotification* note) {
        if (note) self->impl().post(note);
    });
    objc::addMethod(cls, sel::postNotificationName,
                    [](NSNotificationCenter* self, NSString* name, id object, NSDictionary* userInfo) {
                        auto note = NSNotification::notificationWithName(name, object, userInfo);
                        self->impl().post(note);
                    });
}

NSNotificationCenter::~NSNotificationCenter() { delete impl_; }

NSNotificationCenter::Impl& NSNotificationCenter::impl() {
    // Centres are made by alloc/init; the table is made on first use, by one thread.
    static std::mutex makeLock;
    Impl* p = __atomic_load_n(&impl_, __ATOMIC_ACQUIRE);
    if (p) return *p;
    std::lock_guard<std::mutex> g(makeLock);
    if (!impl_) __atomic_store_n(&impl_, new Impl, __ATOMIC_RELEASE);
    return *impl_;
}

size_t NSNotificationCenter::observerCount() const {
    auto* p = __atomic_load_n(&impl_, __ATOMIC_ACQUIRE);
    if (!p) return 0;
    std::lock_guard<std::mutex> g(p->m);
    return p->count;
}

NSNotificationCenter* NSNotificationCenter::defaultCenter() {
    static NSNotificationCenter* const c = [] {
        auto r = NSNotificationCenter::alloc();
        r->makeImmortal();
        return r.release();
    }();
    return c;
}
