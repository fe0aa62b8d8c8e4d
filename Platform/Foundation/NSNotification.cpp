#include "Foundation/NSNotification.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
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
    // What a removal reads comes first, in the object's first cache line with its header.
    uint64_t seq = 0;
    const std::string* name = nullptr;  // the centre's key for the name (its map's nodes stay put)
    objc_object* target = nullptr;      // target/selector form
    bool anyName = true;
    std::atomic<bool> removed{false};
    uint32_t entryHint = 0;             // where add put its entry (the entry may have moved since)
    objc_object* object = nullptr;  // the sender filter, compared by identity
    Weak<objc_object> objectWeak;   // tells a freed sender from a new object at its address
    Ref<NSOperationQueue> queue;
    NSNotificationBlock block;
    Weak<objc_object> targetWeak;
    SEL selector = nullptr;
};

OBJC_IMPLEMENTATION_NAMED(NSNotificationObserver, "__NSObserver") {}

namespace {

// A registration in its list: the sequence number beside the observer, so that a token is found
// by a binary search that reads only the list. A removed token leaves an empty entry until the
// lists are compacted.
struct Entry {
    uint64_t seq;
    Ref<NSNotificationObserver> observer;
};
using List = std::vector<Entry>;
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
    // Empty entries left by removed tokens. Once they outnumber the registrations, the next
    // registration or post compacts the lists first: removing a token costs no copy of its list, and
    // a run of removals moves no entry (so the entries added meanwhile stay where add put them).
    size_t emptyEntries = 0;
    static constexpr size_t kCompactAtLeast = 64;

    void add(Ref<NSNotificationObserver> o, NSString* name) {
        std::lock_guard<std::mutex> g(m);
        compactIfWorthIt();
        uint64_t seq = o->seq = nextSeq++;
        ++count;
        ListPtr* list = &anyName;
        if (!o->anyName) {
            auto it = byName.try_emplace(name->utf8()).first;
            o->name = &it->first;
            list = &it->second;
        }
        List& l = writable(*list);
        o->entryHint = static_cast<uint32_t>(std::min<size_t>(l.size(), UINT32_MAX));
        l.push_back({seq, std::move(o)});
    }

    // Removes the registrations that match; returns them so that they die outside the lock.
    std::vector<Ref<NSNotificationObserver>> remove(id observer, NSString* name, id object) {
        std::vector<Ref<NSNotificationObserver>> gone;
        auto matches = [&](NSNotificationObserver* o) {
            if (o->removed.load(std::memory_order_relaxed)) return false;
            if (o != observer && o->target != observer) return false;
            if (name && (o->anyName || *o->name != name->utf8())) return false;
            if (object && o->object != object) return false;
            return true;
        };
        auto matchesEntry = [&](const Entry& e) { return e.observer && matches(e.observer.get()); };
        auto sweep = [&](ListPtr& p) {
            if (!p || std::none_of(p->begin(), p->end(), matchesEntry)) return;
            List& l = writable(p);
            std::erase_if(l, [&](Entry& e) {
                if (!matchesEntry(e)) return false;
                e.observer->removed.store(true);
                gone.push_back(std::move(e.observer));
                return true;
            });
        };
        std::lock_guard<std::mutex> g(m);
        auto* token = objc::dyn<NSNotificationObserver>(observer);
        if (token && token->target != observer) {
            // A token: found in its own list by its sequence number (lists keep registration
            // order). Its entry is emptied; the caller's reference keeps it alive past the lock.
            ListPtr* list = &anyName;
            if (!token->anyName) {
                auto it = byName.find(*token->name);
                list = it == byName.end() ? nullptr : &it->second;
            }
            if (!list || !*list || !matches(token)) return gone;
            const List& l = **list;
            size_t index = token->entryHint;
            if (index >= l.size() || l[index].observer.get() != token) {
                auto at = std::lower_bound(l.begin(), l.end(), token->seq,
                                           [](const Entry& e, uint64_t seq) { return e.seq < seq; });
                if (at == l.end() || at->observer.get() != token) return gone;
                index = static_cast<size_t>(at - l.begin());
            }
            token->removed.store(true);
            writable(*list)[index].observer = nullptr;
            --count;
            ++emptyEntries;
            return gone;
        }
        sweep(anyName);
        for (auto& [n, l] : byName) sweep(l);
        count -= gone.size();
        return gone;
    }

    // Takes the empty entries out of every list once they outnumber the registrations. Call with
    // the lock held.
    void compactIfWorthIt() {
        if (emptyEntries <= std::max(count, kCompactAtLeast)) return;
        auto empty = [](const Entry& e) { return !e.observer; };
        auto compactList = [&](ListPtr& p) {
            if (p && std::any_of(p->begin(), p->end(), empty)) std::erase_if(writable(p), empty);
        };
        compactList(anyName);
        for (auto& [n, l] : byName) compactList(l);
        emptyEntries = 0;
    }

    void post(NSNotification* note) {
        ListPtr named, any;
        {
            std::lock_guard<std::mutex> g(m);
            compactIfWorthIt();
            if (NSString* name = note->name())
                if (auto it = byName.find(name->utf8()); it != byName.end()) named = it->second;
            any = anyName;
        }
        Ref<NSNotification> keep(note);
        auto run = [note](const Entry& e) {
            if (e.observer) deliver(e.observer, note);
        };
        if (!any || any->empty()) {
            if (named)
                for (const Entry& e : *named) run(e);
            return;
        }
        if (!named || named->empty()) {
            for (const Entry& e : *any) run(e);
            return;
        }
        // Both kinds: in registration order.
        auto a = named->begin(), ae = named->end();
        auto b = any->begin(), be = any->end();
        while (a != ae || b != be) {
            if (b == be || (a != ae && a->seq < b->seq)) run(*a++);
            else run(*b++);
        }
    }
};

OBJC_IMPLEMENTATION(NSNotificationCenter) {
    objc::addMethod(cls, sel::addObserverForName,
                    [](NSNotificationCenter* self, NSString* name, id object, NSOperationQueue* queue,
                       NSNotificationBlock block) -> Ref<NSObject> {
                        auto o = NSNotificationObserver::alloc();
                        o->anyName = name == nullptr;
                        o->object = object;
                        o->objectWeak = object;
                        o->queue = queue;
                        o->block = std::move(block);
                        self->impl().add(o, name);
                        return o;
                    });
    objc::addMethod(cls, sel::addObserver,
                    [](NSNotificationCenter* self, id observer, SEL selector, NSString* name, id object) {
                        if (!observer || !selector) return;
                        auto o = NSNotificationObserver::alloc();
                        o->anyName = name == nullptr;
                        o->object = object;
                        o->objectWeak = object;
                        o->target = observer;
                        o->targetWeak = observer;
                        o->selector = selector;
                        self->impl().add(o, name);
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
