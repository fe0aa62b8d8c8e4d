#include "Foundation/NSNotification.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/NSOperationQueue.h"
#include "objc/SlotPool.h"
#include "objc/UnfairLock.h"

OBJC_IMPLEMENTATION(NSNotification) {}

Ref<NSNotification> NSNotification::notificationWithName(NSString* name, id object, NSDictionary* userInfo) {
    auto n = NSNotification::alloc();
    n->name_ = name;
    n->object_ = object;
    n->userInfo_ = userInfo;
    return n;
}

class NSNotificationObserver;

namespace {

// A registration in its list: the sequence number beside the observer, so that a token is found
// by a binary search that reads only the list. A removed token leaves an empty entry until the
// lists are compacted.
struct Entry;
using List = std::vector<Entry>;
using ListPtr = std::shared_ptr<List>;
// A name's node in the centre's table: its text and its list (the node stays put).
using NameNode = std::pair<const std::string, ListPtr>;

}  // namespace

// One registration; also the token handed back by addObserverForName.
class NSNotificationObserver : public NSObject {
    OBJC_CLASS(NSNotificationObserver, NSObject)
public:
    // A block run for each matching post (on the queue, or in the post when there is none).
    static Ref<NSNotificationObserver> forBlock(NSString* name, id object, NSOperationQueue* queue,
                                                NSNotificationBlock&& block) {
        Ref<NSNotificationObserver> o = make();
        o->setFilter(object, queue);
        o->block_ = std::move(block);
        return o;
    }
    // A target (held weakly) sent the selector with the notification.
    static Ref<NSNotificationObserver> forTarget(id target, SEL selector, NSString* name, id object) {
        Ref<NSNotificationObserver> o = make();
        o->setFilter(object, nullptr);
        o->target_ = target;
        o->block_ = [weakTarget = Weak<objc_object>(target), selector](NSNotification* note) {
            if (Ref<objc_object> t = weakTarget.lock()) objc::sendNamed<void, NSNotification*>(t.get(), selector, note);
        };
        return o;
    }

    uint64_t sequence() const { return seq_; }
    objc_object* target() const { return target_; }
    // Where a centre put it: the centre (its table), its sequence number, its name's node in the
    // centre's table (none: it observes every name), and the index of its entry (the entry may
    // have moved since).
    void place(const void* owner, uint64_t seq, NameNode* node, uint32_t entryHint) {
        owner_ = owner;
        seq_ = seq;
        node_ = node;
        entryHint_ = entryHint;
    }
    const void* owner() const { return owner_; }
    NameNode* nameNode() const { return node_; }
    uint32_t entryHint() const { return entryHint_; }
    // Whether a removal of `observer` (this token or its target), restricted to a name and/or
    // object (nil: any), takes this registration away (a removed one is taken away already).
    bool removedBy(id observer, NSString* name, id object) const {
        if (removed_.load(std::memory_order_relaxed)) return false;
        if (this != observer && target_ != observer) return false;
        if (name && (!node_ || node_->first != name->utf8())) return false;
        if (object && object_ != object) return false;
        return true;
    }
    // Taken away: not called any more, even by a post under way. Only the first of two removals
    // that meet (a removal under the centre's lock and a retirement without it) claims it.
    bool claimRemoval() {
        bool expected = false;
        return removed_.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
    }
    bool isRemoved() const { return removed_.load(std::memory_order_acquire); }

    // Tokens come from a pool of their own (objc::SlotPool): an app registers and frees them by the
    // thousand, one or two per view, and malloc's path for their size is the slow one.
    static void* operator new(size_t bytes);
    static void operator delete(void* p, size_t bytes) noexcept;

    // Runs the observer for a post, when the notification's sender passes its filter.
    void deliver(NSNotification* note) {
        if (removed_.load(std::memory_order_relaxed)) return;
        if (object_) {
            if (object_ != note->object()) return;
            if (objectWeak_.expired()) return;  // the filtered sender is gone; this is another object
        }
        if (queue_) {
            Ref<NSNotificationObserver> keep(this);
            Ref<NSNotification> n(note);
            queue_->addOperationWithBlock([keep, n] {
                if (!keep->removed_.load() && keep->block_) keep->block_(n);
            });
            return;
        }
        if (block_) block_(note);  // a registration without a block observes nothing
    }

private:
    // A token of this class itself: the class is private to the centre and no subclass or category
    // answers +alloc for it, so the token is made as +alloc would make it, without the message and
    // the check of its result.
    static Ref<NSNotificationObserver> make() {
        auto* o = new NSNotificationObserver();
        o->isa = class_();
        return Ref<NSNotificationObserver>::adopt(o);
    }
    // Most registrations filter on no sender and name no queue: a fresh token holds neither.
    void setFilter(id object, NSOperationQueue* queue) {
        if (object) {
            object_ = object;
            objectWeak_ = object;
        }
        if (queue) queue_ = queue;
    }

    // What a removal and a retirement read comes first, in the object's first cache line with its
    // header (tokens start at a line).
    const void* owner_ = nullptr;
    NameNode* node_ = nullptr;
    uint64_t seq_ = 0;
    std::atomic<bool> removed_{false};
    uint32_t entryHint_ = 0;
    objc_object* target_ = nullptr;  // target/selector form
    objc_object* object_ = nullptr;  // the sender filter, compared by identity
    Weak<objc_object> objectWeak_;   // tells a freed sender from a new object at its address
    Ref<NSOperationQueue> queue_;
    NSNotificationBlock block_;  // the block, or the target's message
};

namespace {
struct TokenPoolTag;
using TokenPool = objc::SlotPool<sizeof(NSNotificationObserver), TokenPoolTag>;
}  // namespace

void* NSNotificationObserver::operator new(size_t bytes) {
    return bytes <= sizeof(NSNotificationObserver) ? TokenPool::allocate() : ::operator new(bytes);
}

void NSNotificationObserver::operator delete(void* p, size_t bytes) noexcept {
    if (bytes <= sizeof(NSNotificationObserver)) TokenPool::deallocate(p);
    else ::operator delete(p);
}

OBJC_IMPLEMENTATION_NAMED(NSNotificationObserver, "__NSObserver") {}

namespace {

struct Entry {
    uint64_t seq;
    Ref<NSNotificationObserver> observer;
};

// Copy-on-write: a post holds a reference to the list it runs; a change made while such a
// reference exists goes to a fresh copy.
[[gnu::noinline]] void makeOwnList(ListPtr& p) { p = p ? std::make_shared<List>(*p) : std::make_shared<List>(); }

List& writable(ListPtr& p) {
    if (!p || p.use_count() > 1) [[unlikely]]
        makeOwnList(p);
    else
        std::atomic_thread_fence(std::memory_order_acquire);  // pairs with a finished post's release
    return *p;
}

}  // namespace

// The centre's registrations, by name.
struct NSNotificationCenter::Registry {
    mutable objc::UnfairLock m;
    std::unordered_map<std::string, ListPtr> byName;
    ListPtr anyName;
    uint64_t nextSeq = 1;
    // Registrations held; changed under the lock, but for a retirement.
    std::atomic<size_t> count{0};
    // Entries that stay behind their registrations: emptied by a removed token, or still holding a
    // retired one. Once they outnumber the registrations, the next registration or post sweeps the
    // lists first: removing a token costs no copy of its list, and a run of removals moves no entry
    // (so the entries added meanwhile stay where add put them). Counted without the lock by a
    // retirement; a count a little off only moves the next sweep.
    std::atomic<size_t> emptyEntries{0};
    static constexpr size_t kCompactAtLeast = 64;
    // Names given as literals (immortal strings of the class itself, whose text never changes),
    // remembered with their nodes by address: registrations and posts mostly name one of a few,
    // and then skip hashing and comparing the text. Read and written under the lock.
    struct RememberedName {
        NSString* name = nullptr;
        NameNode* node = nullptr;
    };
    static constexpr size_t kRememberedNames = 8;
    std::array<RememberedName, kRememberedNames> remembered{};
    size_t nextRemembered = 0;
    NameNode* rememberedNode(NSString* name) const {
        for (const RememberedName& r : remembered)
            if (r.name == name) return r.node;
        return nullptr;
    }
    void remember(NSString* name, NameNode* node) {
        if (!name->isImmortal() || objc::object_getClass(name) != NSString::class_()) return;
        remembered[nextRemembered++ % kRememberedNames] = {name, node};
    }
    // A name's node, made on its first registration (nodes stay put). Call with the lock held.
    NameNode* nodeFor(NSString* name) {
        if (NameNode* node = rememberedNode(name)) [[likely]] return node;
        return tableNodeFor(name);
    }
    [[gnu::noinline]] NameNode* tableNodeFor(NSString* name) {
        NameNode* node = &*byName.try_emplace(name->utf8()).first;
        remember(name, node);
        return node;
    }
    // A name's node, or null when nothing was ever registered under it. Call with the lock held.
    NameNode* existingNodeFor(NSString* name) {
        if (NameNode* node = rememberedNode(name)) return node;
        auto it = byName.find(name->utf8());
        if (it == byName.end()) return nullptr;
        remember(name, &*it);
        return &*it;
    }

    void add(Ref<NSNotificationObserver> o, NSString* name) {
        std::lock_guard<objc::UnfairLock> g(m);
        compactIfWorthIt();
        uint64_t seq = nextSeq++;
        count.fetch_add(1, std::memory_order_relaxed);
        NameNode* node = name ? nodeFor(name) : nullptr;
        List& l = writable(node ? node->second : anyName);
        o->place(this, seq, node, static_cast<uint32_t>(std::min<size_t>(l.size(), UINT32_MAX)));
        l.push_back({seq, std::move(o)});
    }

    // Removes the registrations that match; returns them so that they die outside the lock.
    std::vector<Ref<NSNotificationObserver>> remove(id observer, NSString* name, id object) {
        std::vector<Ref<NSNotificationObserver>> gone;
        auto matches = [&](const Entry& e) { return e.observer && e.observer->removedBy(observer, name, object); };
        auto sweep = [&](ListPtr& p) {
            if (!p || std::none_of(p->begin(), p->end(), matches)) return;
            List& l = writable(p);
            std::erase_if(l, [&](Entry& e) {
                if (!matches(e) || !e.observer->claimRemoval()) return false;
                gone.push_back(std::move(e.observer));
                return true;
            });
        };
        std::lock_guard<objc::UnfairLock> g(m);
        // A token is told by its runtime class (a cheaper test than the C++ type's).
        auto* token = objc::isKindOfClass(observer, NSNotificationObserver::class_())
                          ? static_cast<NSNotificationObserver*>(observer)
                          : nullptr;
        if (token && token->target() != observer) {
            // A token: its entry is where add put it or, when the entry has moved, found by a
            // binary search of its own list on its sequence number (lists keep registration
            // order). The entry is emptied; the caller's reference keeps the token alive past the
            // lock. Another centre's token is none of this one's.
            if (token->owner() != this) return gone;
            ListPtr* list = token->nameNode() ? &token->nameNode()->second : &anyName;
            if (!*list || !token->removedBy(observer, name, object)) return gone;
            const List& l = **list;
            size_t index = token->entryHint();
            if (index >= l.size() || l[index].observer.get() != token) {
                auto at = std::lower_bound(l.begin(), l.end(), token->sequence(),
                                           [](const Entry& e, uint64_t seq) { return e.seq < seq; });
                if (at == l.end() || at->observer.get() != token) return gone;
                index = static_cast<size_t>(at - l.begin());
            }
            if (!token->claimRemoval()) return gone;  // retired meanwhile
            writable(*list)[index].observer = nullptr;
            count.fetch_sub(1, std::memory_order_relaxed);
            emptyEntries.fetch_add(1, std::memory_order_relaxed);
            return gone;
        }
        sweep(anyName);
        for (auto& [n, l] : byName) sweep(l);
        count.fetch_sub(gone.size(), std::memory_order_relaxed);
        return gone;
    }

    // Retires a token of an object being freed: marked removed where it stands, without the lock and
    // without a look at its list, and counted out. Its entry keeps it (and its block) until the next
    // sweep, which frees the retired tokens of many objects in one pass over the lists.
    void retire(NSNotificationObserver* token) {
        if (token->owner() != this || !token->claimRemoval()) return;
        count.fetch_sub(1, std::memory_order_relaxed);
        emptyEntries.fetch_add(1, std::memory_order_relaxed);
    }

    // Takes the empty entries and those of retired tokens out of every list once they outnumber
    // the registrations. Call with the lock held.
    void compactIfWorthIt() {
        if (emptyEntries.load(std::memory_order_relaxed) >
            std::max(count.load(std::memory_order_relaxed), kCompactAtLeast)) [[unlikely]]
            compact();
    }
    [[gnu::noinline]] void compact() {
        emptyEntries.store(0, std::memory_order_relaxed);
        auto empty = [](const Entry& e) { return !e.observer || e.observer->isRemoved(); };
        auto compactList = [&](ListPtr& p) {
            if (p && std::any_of(p->begin(), p->end(), empty)) std::erase_if(writable(p), empty);
        };
        compactList(anyName);
        for (auto& [n, l] : byName) compactList(l);
    }

    void post(NSNotification* note) {
        ListPtr named, any;
        {
            std::lock_guard<objc::UnfairLock> g(m);
            compactIfWorthIt();
            if (NSString* name = note->name())
                if (NameNode* node = existingNodeFor(name)) named = node->second;
            any = anyName;
        }
        Ref<NSNotification> keep(note);
        auto run = [note](const Entry& e) {
            if (e.observer) e.observer->deliver(note);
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

namespace {
const objc::Sel<void(id)> kRetireObserver{"_retireObserver:"};
}  // namespace

struct NSNotificationCenter::Impl {
    static Ref<NSObject> addObserverForName(NSNotificationCenter* self, NSString* name, id object,
                                            NSOperationQueue* queue, NSNotificationBlock block) {
        return addBlockObserver(self, name, object, queue, std::move(block));
    }
    // The registration itself: the block is moved once more, into its token.
    static Ref<NSObject> addBlockObserver(NSNotificationCenter* self, NSString* name, id object,
                                          NSOperationQueue* queue, NSNotificationBlock&& block) {
        Ref<NSNotificationObserver> o = NSNotificationObserver::forBlock(name, object, queue, std::move(block));
        self->registry().add(o, name);
        return o;
    }
    static void addObserver(NSNotificationCenter* self, id observer, SEL selector, NSString* name, id object) {
        if (!observer || !selector) return;
        self->registry().add(NSNotificationObserver::forTarget(observer, selector, name, object), name);
    }
    static void removeObserver(NSNotificationCenter* self, id observer) {
        if (observer) self->registry().remove(observer, nullptr, nullptr);
    }
    static void removeObserver_name_object(NSNotificationCenter* self, id observer, NSString* name, id object) {
        if (observer) self->registry().remove(observer, name, object);
    }
    // "_retireObserver:", for the owner of a block observer's token while it is being freed: the
    // token is not called any more from the return on, like removeObserver:, but costs the freeing
    // thread next to nothing. The token, and what its block holds, go at the centre's next sweep
    // (a registration or post once the removed entries outnumber the registrations): for blocks
    // that hold no more than a weak reference to that owner and plain values. Anything else
    // (another centre's token, a target, a token removed already) is left alone.
    static void _retireObserver(NSNotificationCenter* self, id observer) {
        if (observer && objc::isKindOfClass(observer, NSNotificationObserver::class_()))
            self->registry().retire(static_cast<NSNotificationObserver*>(observer));
    }
    static void postNotification(NSNotificationCenter* self, NSNotification* note) {
        if (note) self->registry().post(note);
    }
    static void postNotificationName(NSNotificationCenter* self, NSString* name, id object, NSDictionary* userInfo) {
        Ref<NSNotification> note = NSNotification::notificationWithName(name, object, userInfo);
        self->registry().post(note);
    }
};

Ref<NSObject> NSNotificationCenter::addObserverForName(NSString* name, id object, NSOperationQueue* queue,
                                                       NSNotificationBlock block) {
    // A registration is made for every object some code observes (a capture library, one or more for
    // each view it sees): where the send would reach the centre's own method, it is called at once,
    // without the dispatch, the moves of the block through it and the check of the token's class.
    if (objc::answersWithOwn<&Impl::addObserverForName>(this, sel::addObserverForName))
        return Impl::addBlockObserver(this, name, object, queue, std::move(block));
    return objc::send(this, sel::addObserverForName, name, object, queue, std::move(block));
}

OBJC_IMPLEMENTATION(NSNotificationCenter) {
    objc::methods(cls, {
        OBJC_METHOD(addObserverForName),
        OBJC_METHOD(addObserver),
        OBJC_METHOD(removeObserver),
        OBJC_METHOD(removeObserver_name_object),
        objc::method<&Impl::_retireObserver>(kRetireObserver),
        OBJC_METHOD(postNotification),
        OBJC_METHOD(postNotificationName),
    });
}

NSNotificationCenter::~NSNotificationCenter() { delete registry_; }

NSNotificationCenter::Registry& NSNotificationCenter::registry() {
    // Centres are made by alloc/init; the table is made on first use, by one thread.
    static std::mutex makeLock;
    Registry* p = __atomic_load_n(&registry_, __ATOMIC_ACQUIRE);
    if (p) return *p;
    std::lock_guard<std::mutex> g(makeLock);
    if (!registry_) __atomic_store_n(&registry_, new Registry, __ATOMIC_RELEASE);
    return *registry_;
}

size_t NSNotificationCenter::observerCount() const {
    auto* p = __atomic_load_n(&registry_, __ATOMIC_ACQUIRE);
    if (!p) return 0;
    return p->count.load(std::memory_order_relaxed);
}

NSNotificationCenter* NSNotificationCenter::defaultCenter() {
    static NSNotificationCenter* const c = [] {
        auto r = NSNotificationCenter::alloc();
        r->makeImmortal();
        return r.release();
    }();
    return c;
}
