#include "objc/runtime.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace objc {

namespace {

std::recursive_mutex& runtimeLock() {
    static auto* m = new std::recursive_mutex;
    return *m;
}

// Bumped whenever a method table gains a selector; class caches of an older epoch are rebuilt.
std::atomic<uint64_t> gEpoch{1};

// After any change of what a send reaches: the selector constants' caches are refilled.
void invalidateSends() { sendEpoch.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace

std::atomic<uint64_t> sendEpoch{1};

// Selectors -----------------------------------------------------------------------------------

SEL sel_registerName(std::string_view name) {
    static std::mutex m;
    static auto* table = new std::unordered_map<std::string, objc_selector*>;
    std::lock_guard<std::mutex> g(m);
    auto it = table->find(std::string(name));
    if (it != table->end()) return it->second;
    // The selector names its table key: a node's key never moves, and the table is never destroyed.
    auto added = table->emplace(std::string(name), nullptr).first;
    added->second = new objc_selector{added->first.c_str()};
    return added->second;
}

SEL SelBase::intern() const {
    SEL s = sel_registerName(name_);
    cached_.store(s, std::memory_order_release);
    return s;
}

ImpBase::~ImpBase() = default;

void checkReceiverSlowly(IMP imp, id self, SEL cmd) { checkReceiver(imp, self, cmd); }

bool sameSignature(const char* a, const char* b) { return a == b || std::strcmp(a, b) == 0; }

std::string demangle(const char* symbol) {
    if (!symbol) return {};
    int status = 0;
    char* d = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    std::string r = (status == 0 && d) ? d : symbol;
    free(d);
    return r;
}

std::string executablePath() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

static std::string methodText(id self, SEL sel) {
    bool isClass = self && self->isa && self->isa->isMeta;
    Class c = isClass ? static_cast<Class>(self) : object_getClass(self);
    return std::string(isClass ? "+[" : "-[") + class_getName(c) + " " + sel_getName(sel) + "]";
}

void signatureMismatch(id self, SEL sel, IMP imp, const char* wanted) {
    signaturesDiffer(self, sel, imp ? imp->sig : nullptr, wanted);
}

void signaturesDiffer(id self, SEL sel, const char* actual, const char* wanted) {
    if (!actual) raise("NSInvalidArgumentException", methodText(self, sel) + ": called through an empty implementation");
    raise("NSInvalidArgumentException", methodText(self, sel) + ": sent as " + demangle(wanted) +
                                             " but implemented as " + demangle(actual));
}

IMP mismatchStandIn(const char* actual, const char* wanted, IMP (*make)(const char*, const char*)) {
    static auto* lock = new std::mutex;
    // Never destroyed: the stand-ins stay reachable from it for the process's life.
    static auto* standIns = new std::map<std::pair<std::string, std::string>, IMP>;
    std::lock_guard<std::mutex> hold(*lock);
    auto [entry, added] = standIns->try_emplace({actual, wanted}, nullptr);
    if (added) {
        // The stand-in names the key's copies of the texts, which do not move.
        try {
            entry->second = make(entry->first.first.c_str(), entry->first.second.c_str());
        } catch (...) {
            standIns->erase(entry);
            throw;
        }
    }
    return entry->second;
}

void receiverMismatch(id self, SEL sel, IMP imp) {
    raise("NSInternalInconsistencyException",
          methodText(self, sel) + ": the receiver " + pointerText(self) + " is an instance of " +
              class_getName(object_getClass(self)) + ", not of " + class_getName(imp->receiverClass()) +
              ", the class the method's body was written for");
}

void castMismatch(id obj, Class wanted, const char* what) {
    raise("NSInternalInconsistencyException", std::string(what) + ": the object " + pointerText(obj) +
                                                  " is an instance of " + class_getName(object_getClass(obj)) +
                                                  ", not of " + class_getName(wanted));
}

// Exceptions -----------------------------------------------------------------------------------

static std::atomic<RaiseHandler> gRaiseHandler{nullptr};
void setRaiseHandler(RaiseHandler h) { gRaiseHandler.store(h); }
void raise(const char* name, const std::string& reason) {
    if (auto h = gRaiseHandler.load()) h(name, reason);
    throw Exception(nullptr, name, reason);
}

std::string pointerText(const void* p) {
    // Made by hand: the documents name every object by its address, and a formatted print of each
    // was a share of a capture.
    static constexpr char kDigits[] = "0123456789abcdef";
    char buf[2 + 2 * sizeof(uintptr_t)];
    char* end = buf + sizeof buf;
    char* at = end;
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    do {
        *--at = kDigits[v & 0xf];
        v >>= 4;
    } while (v);
    *--at = 'x';
    *--at = '0';
    return std::string(at, end);
}

// Class data and method caches -----------------------------------------------------------------

namespace {

struct CacheEntry {
    std::atomic<SEL> sel{nullptr};
    std::atomic<Method> method{nullptr};
};

// A class's cache of selectors to methods (nil: the class does not answer the selector): an open
// table whose entries follow the header in the same block, so that a probe reads one block.
struct Cache {
    uint64_t epoch;
    uint32_t mask;
    uint32_t used = 0;
    CacheEntry* entries() { return reinterpret_cast<CacheEntry*>(this + 1); }
    const CacheEntry* entries() const { return reinterpret_cast<const CacheEntry*>(this + 1); }
    static Cache* make(uint64_t epoch, uint32_t capacity) {
        void* block = ::operator new(sizeof(Cache) + capacity * sizeof(CacheEntry));
        auto* cache = new (block) Cache{epoch, capacity - 1};
        std::uninitialized_default_construct_n(cache->entries(), capacity);
        return cache;
    }
    static void destroy(Cache* cache) {
        std::destroy_n(cache->entries(), cache->mask + 1);
        cache->~Cache();
        ::operator delete(cache);
    }
};
static_assert(sizeof(Cache) % alignof(CacheEntry) == 0);

inline uint32_t selHash(SEL s) { return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(s) >> 4) * 2654435761u); }

// Retired caches stay readable for a grace period, since a reader may still be probing one.
struct Graveyard {
    std::vector<std::pair<std::chrono::steady_clock::time_point, Cache*>> items;
    void retire(Cache* c) {
        auto now = std::chrono::steady_clock::now();
        items.emplace_back(now, c);
        if (items.size() > 256) {
            auto cutoff = now - std::chrono::seconds(5);
            std::erase_if(items, [&](auto& it) {
                if (it.first < cutoff) { Cache::destroy(it.second); return true; }
                return false;
            });
        }
    }
};
Graveyard& graveyard() {
    static auto* g = new Graveyard;
    return *g;
}

}  // namespace

struct ClassData {
    std::unordered_map<SEL, Method> methods;
    std::vector<Method> order;
    std::vector<Protocol*> protocols;
    std::atomic<Cache*> cache{nullptr};
    // An address inside the image that defines the class (nil: none). The image's path is looked
    // up from it the first time it is asked for; imagePath is written once, before imageKnown.
    const void* imageAnchor = nullptr;
    std::atomic<bool> imageKnown{false};
};

namespace {

struct Registry {
    std::vector<Class> order;
    std::unordered_map<std::string, Class> byName;
    std::unordered_map<const ClassSpec*, Class> inProgress;
    std::unordered_map<std::string, Protocol*> protocols;
};
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

Method findOwn(Class c, SEL sel) {
    auto it = c->data->methods.find(sel);
    return it == c->data->methods.end() ? nullptr : it->second;
}

Method findInherited(Class c, SEL sel) {
    for (; c; c = c->superclass)
        if (Method m = findOwn(c, sel)) return m;
    return nullptr;
}

Class makeClassRecord(std::string_view name, Class super, bool meta) {
    auto* c = new objc_class;
    c->makeImmortal();
    c->name = std::string(name);
    c->isMeta = meta;
    c->superclass = super;
    c->data = new ClassData;
    return c;
}

// Makes the class and metaclass pair; the caller holds the runtime lock. The image is known from
// `imageAnchor` when first asked for, or from the path given.
Class makeClassPair(std::string_view name, Class super, Factory factory, const void* imageAnchor,
                    std::string imagePath = {}) {
    Class cls = makeClassRecord(name, super, false);
    Class meta = makeClassRecord(name, nullptr, true);
    cls->isa = meta;
    if (super) {
        meta->superclass = super->isa;
        Class rootMeta = super->isa;
        while (rootMeta->superclass && rootMeta->superclass->isMeta) rootMeta = rootMeta->superclass;
        meta->isa = rootMeta;
    } else {
        meta->superclass = cls;  // class objects answer the root class's instance methods
        meta->isa = meta;
    }
    cls->factory = factory ? factory : (super ? super->factory : nullptr);
    for (Class c : {cls, meta}) {
        c->data->imageAnchor = imageAnchor;
        if (!imageAnchor) {
            c->imagePath = imagePath;
            c->data->imageKnown.store(true, std::memory_order_release);
        }
    }
    return cls;
}

// The path of the class's image, looked up the first time (the lookup costs more than all the rest
// of a class's registration, and most classes are never asked).
const std::string& imagePathOf(Class c) {
    if (!c->data->imageKnown.load(std::memory_order_acquire)) {
        std::lock_guard<std::recursive_mutex> g(runtimeLock());
        if (!c->data->imageKnown.load(std::memory_order_relaxed)) {
            c->imagePath = imagePathForAddress(c->data->imageAnchor);
            c->data->imageKnown.store(true, std::memory_order_release);
        }
    }
    return c->imagePath;
}

void addToRegistry(Class cls) {
    auto& r = registry();
    r.order.push_back(cls);
    if (!r.byName.emplace(cls->name, cls).second)
        std::fprintf(stderr, "objc: class %s is implemented twice; the first one is used for lookups\n",
                     cls->name.c_str());
}

}  // namespace

// Images -------------------------------------------------------------------------------------

std::string imagePathForAddress(const void* addr) {
    Dl_info info{};
    if (!dladdr(addr, &info) || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    // The main program may be reported by the name it was started with (or an empty name).
    static void* mainHandle = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    void* h = dlopen(info.dli_fname[0] ? info.dli_fname : nullptr, RTLD_LAZY | RTLD_NOLOAD);
    bool isMain = !info.dli_fname[0] || (h && h == mainHandle);
    if (h) dlclose(h);
    if (isMain) {
        if (std::string exe = executablePath(); !exe.empty()) return exe;
    }
    char real[PATH_MAX];
    if (realpath(path.c_str(), real)) return real;
    return path;
}

namespace {

struct PendingItem {
    enum Kind { ClassItem, CategoryItem, LoadItem } kind;
    Class (*classFn)();
    const char* name;
    void (*attach)(Class);
    void (*load)(Class);
    const void* anchor;  // an address inside the image that enqueued the item
};

struct Pending {
    std::vector<PendingItem> registrations;  // classes and category attachments
    std::vector<PendingItem> loads;          // class and category load functions
    std::atomic<bool> any{false};            // either list has items
};
Pending& pending() {
    static auto* p = new Pending;
    return *p;
}

// Whether registrations has items: every lookup that misses a class's cache asks, and a process
// may keep load functions queued for good, so a lookup reads this flag rather than `any`.
std::atomic<bool> gRegistering{false};

void enqueue(PendingItem item, bool isLoad) {
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    auto& p = pending();
    (isLoad ? p.loads : p.registrations).push_back(std::move(item));
    if (!isLoad) gRegistering.store(true, std::memory_order_release);
    p.any.store(true, std::memory_order_release);
}

}  // namespace

void enqueueClass(Class (*classFn)(), const void* anchor) {
    enqueue({PendingItem::ClassItem, classFn, nullptr, nullptr, nullptr, anchor}, false);
}

void enqueueCategory(Class (*classFn)(), const char* name, void (*attach)(Class), void (*load)(Class),
                     const void* anchor) {
    if (attach) enqueue({PendingItem::CategoryItem, classFn, name, attach, nullptr, anchor}, false);
    if (load) enqueue({PendingItem::CategoryItem, classFn, name, nullptr, load, anchor}, true);
}

void enqueueLoad(Class (*classFn)(), void (*load)(Class), const void* anchor) {
    enqueue({PendingItem::LoadItem, classFn, nullptr, nullptr, load, anchor}, true);
}

void registerPendingImages() {
    if (!gRegistering.load(std::memory_order_acquire)) return;
    auto& p = pending();
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    while (!p.registrations.empty()) {
        auto items = std::move(p.registrations);
        p.registrations.clear();
        // All classes first, then categories, so a category of a class later in the list attaches.
        for (auto& it : items)
            if (it.kind == PendingItem::ClassItem) it.classFn();
        for (auto& it : items)
            if (it.kind == PendingItem::CategoryItem) it.attach(it.classFn());
    }
    gRegistering.store(false, std::memory_order_release);
    p.any.store(!p.loads.empty(), std::memory_order_release);
}

void loadImages() {
    registerPendingImages();
    std::vector<PendingItem> loads;
    {
        std::lock_guard<std::recursive_mutex> g(runtimeLock());
        loads = std::move(pending().loads);
        pending().loads.clear();
        pending().any.store(!pending().registrations.empty(), std::memory_order_release);
    }
    // Per image, in the order images appeared: class loads, then category loads. An image is told
    // by the address it is loaded at.
    std::vector<const void*> imageOf(loads.size()), images;
    for (size_t i = 0; i < loads.size(); ++i) {
        Dl_info info{};
        imageOf[i] = loads[i].anchor && dladdr(loads[i].anchor, &info) ? info.dli_fbase : nullptr;
        if (std::find(images.begin(), images.end(), imageOf[i]) == images.end()) images.push_back(imageOf[i]);
    }
    for (const void* image : images) {
        for (size_t i = 0; i < loads.size(); ++i)
            if (imageOf[i] == image && loads[i].kind == PendingItem::LoadItem) loads[i].load(loads[i].classFn());
        for (size_t i = 0; i < loads.size(); ++i)
            if (imageOf[i] == image && loads[i].kind == PendingItem::CategoryItem) loads[i].load(loads[i].classFn());
    }
    // Loads may have opened more images.
    if (pending().any.load(std::memory_order_acquire)) loadImages();
}

// Class registry -------------------------------------------------------------------------------

Class registerClass(std::atomic<Class>& slot, const ClassSpec& spec) {
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    if (Class c = slot.load(std::memory_order_acquire)) return c;
    auto& r = registry();
    if (auto it = r.inProgress.find(&spec); it != r.inProgress.end()) return it->second;
    Class super = spec.superclass ? spec.superclass() : nullptr;
    Class cls = makeClassPair(spec.name, super, spec.factory, spec.imageAnchor);
    r.inProgress[&spec] = cls;
    addToRegistry(cls);
    if (spec.registerMethods) spec.registerMethods(cls);
    r.inProgress.erase(&spec);
    slot.store(cls, std::memory_order_release);
    return cls;
}

Class objc_getClass(std::string_view name) {
    registerPendingImages();
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    auto& r = registry();
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}

Class objc_getMetaClass(std::string_view name) {
    Class c = objc_getClass(name);
    return c ? c->isa : nullptr;
}

std::vector<Class> objc_getClassList() {
    registerPendingImages();
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    return registry().order;
}

const char* class_getImageName(Class c) {
    if (!c) return nullptr;
    const std::string& path = imagePathOf(c);
    return path.empty() ? nullptr : path.c_str();
}

Class objc_allocateClassPair(Class superclass, std::string_view name) {
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    if (registry().byName.count(std::string(name))) return nullptr;
    // A class made at run time is reported in its superclass's image.
    return makeClassPair(name, superclass, nullptr, nullptr, superclass ? imagePathOf(superclass) : std::string());
}

void objc_registerClassPair(Class cls) {
    if (!cls) return;
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    addToRegistry(cls);
}

// Method tables --------------------------------------------------------------------------------

Method class_getOwnMethod(Class c, SEL sel) {
    if (!c || !sel) return nullptr;
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    return findOwn(c, sel);
}

Method class_getInstanceMethod(Class c, SEL sel) {
    if (!c || !sel) return nullptr;
    registerPendingImages();
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    return findInherited(c, sel);
}

Method class_getClassMethod(Class c, SEL sel) {
    if (!c) return nullptr;
    return class_getInstanceMethod(c->isMeta ? c : c->isa, sel);
}

std::vector<Method> class_copyMethodList(Class c) {
    if (!c) return {};
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    return c->data->order;
}

IMP class_getMethodImplementation(Class c, SEL sel) { return c ? lookUpImp(c, sel) : nullptr; }

namespace {

// Every implementation a method table has held. A body is never freed, not even once replaced: a
// send on another thread may still run it, and a replacement's handle may call it. So they live as
// long as the process, kept here (a table never destroyed), and a body put back is counted once.
std::mutex& bodiesLock() {
    static auto* m = new std::mutex;
    return *m;
}
std::unordered_set<IMP>& bodies() {
    static auto* b = new std::unordered_set<IMP>;
    return *b;
}

void keepBody(IMP imp) {
    std::lock_guard<std::mutex> g(bodiesLock());
    bodies().insert(imp);
}

}  // namespace

static Method insertMethod(Class c, SEL sel, IMP imp, std::string_view types) {
    keepBody(imp);
    auto* m = new objc_method(sel, std::string(types), imp);
    c->data->methods[sel] = m;
    c->data->order.push_back(m);
    gEpoch.fetch_add(1, std::memory_order_acq_rel);
    invalidateSends();
    return m;
}

bool class_addMethod(Class c, SEL sel, IMP imp, std::string_view types) {
    if (!c || !sel || !imp) return false;
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    if (findOwn(c, sel)) return false;
    insertMethod(c, sel, imp, types);
    return true;
}

IMP class_replaceMethod(Class c, SEL sel, IMP imp, std::string_view types) {
    if (!c || !sel || !imp) return nullptr;
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    if (Method m = findOwn(c, sel)) {
        keepBody(imp);
        IMP old = m->imp.exchange(imp, std::memory_order_acq_rel);
        invalidateSends();
        return old;
    }
    insertMethod(c, sel, imp, types);
    return nullptr;
}

IMP method_setImplementation(Method m, IMP imp) {
    if (!m || !imp) return nullptr;
    keepBody(imp);
    IMP old = m->imp.exchange(imp, std::memory_order_acq_rel);
    invalidateSends();
    return old;
}

void method_exchangeImplementations(Method a, Method b) {
    if (!a || !b) return;
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    IMP ia = a->imp.load(std::memory_order_acquire);
    IMP ib = b->imp.load(std::memory_order_acquire);
    a->imp.store(ib, std::memory_order_release);
    b->imp.store(ia, std::memory_order_release);
    invalidateSends();
}

void methods(Class cls, std::initializer_list<MethodSpec> table) {
    for (const MethodSpec& m : table)
        class_replaceMethod(m.classSide ? cls->isa : cls, m.sel->sel(), m.imp, m.types);
}

bool class_respondsToSelector(Class c, SEL sel) { return c && sel && lookUpImp(c, sel) != nullptr; }

// Messaging --------------------------------------------------------------------------------------

namespace {

// The entry of `sel` in a class cache, or nil when the cache has none. The cache is never more than
// three quarters full, so a probe always meets an empty entry.
[[gnu::always_inline]] inline const CacheEntry* cacheEntry(const Cache* cache, SEL sel) {
    uint32_t mask = cache->mask;
    const CacheEntry* entries = cache->entries();
    for (uint32_t i = selHash(sel) & mask;; i = (i + 1) & mask) {
        SEL s = entries[i].sel.load(std::memory_order_acquire);
        if (s == sel) return &entries[i];
        if (!s) return nullptr;
    }
}

// Adds `sel` to a cache that lacks it and has room; the caller holds the runtime lock.
void cacheInsert(Cache* cache, SEL sel, Method m) {
    CacheEntry* entries = cache->entries();
    uint32_t j = selHash(sel) & cache->mask;
    while (entries[j].sel.load(std::memory_order_relaxed)) j = (j + 1) & cache->mask;
    entries[j].method.store(m, std::memory_order_relaxed);
    entries[j].sel.store(sel, std::memory_order_release);
    ++cache->used;
}

// A lookup that missed the class's cache: the class chain's method tables are searched and the
// answer (a method, or nil) is added to the cache, which is made anew when a table gained a
// selector since it was made, and grown when full.
[[gnu::noinline]] IMP lookUpSlowly(Class c, SEL sel) {
    if (gRegistering.load(std::memory_order_acquire)) registerPendingImages();
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    Method m = findInherited(c, sel);
    uint64_t epoch = gEpoch.load(std::memory_order_acquire);
    Cache* cache = c->data->cache.load(std::memory_order_acquire);
    if (cache && cache->epoch != epoch) {
        graveyard().retire(cache);
        cache = nullptr;
    }
    // Another thread may have added the entry since this one missed it.
    if (cache && cacheEntry(cache, sel)) return m ? m->imp.load(std::memory_order_acquire) : nullptr;
    if (!cache || (cache->used + 1) * 4 > (cache->mask + 1) * 3) {
        Cache* grown = Cache::make(epoch, cache ? (cache->mask + 1) * 2 : 16);
        if (cache) {
            const CacheEntry* old = cache->entries();
            for (uint32_t i = 0; i <= cache->mask; ++i)
                if (SEL s = old[i].sel.load(std::memory_order_relaxed))
                    cacheInsert(grown, s, old[i].method.load(std::memory_order_relaxed));
            graveyard().retire(cache);
        }
        cache = grown;
        c->data->cache.store(cache, std::memory_order_release);
    }
    cacheInsert(cache, sel, m);
    return m ? m->imp.load(std::memory_order_acquire) : nullptr;
}

}  // namespace

IMP lookUpImp(Class c, SEL sel) {
    const Cache* cache = c->data->cache.load(std::memory_order_acquire);
    if (cache && cache->epoch == gEpoch.load(std::memory_order_acquire)) [[likely]] {
        if (const CacheEntry* e = cacheEntry(cache, sel)) {
            Method m = e->method.load(std::memory_order_relaxed);
            return m ? m->imp.load(std::memory_order_acquire) : nullptr;
        }
    }
    return lookUpSlowly(c, sel);
}

namespace {

// Entries of a selector's larger table: a selector sent to many classes (a view's bounds, its safe
// area) would otherwise take turns in its few own entries, each turn a full look-up.
constexpr uintptr_t kMoreEntries = 64;

SendCacheEntry& moreEntryFor(SendCacheEntry* more, Class c) {
    auto bits = reinterpret_cast<uintptr_t>(c) >> 7;
    return more[(bits ^ (bits >> 6)) & (kMoreEntries - 1)];
}

// Writes an entry unless another writer holds it (a send that finds it being written looks up
// without it).
void store(SendCacheEntry& e, Class cls, uint64_t epoch, IMP imp) {
    uint32_t seq = e.seq.load(std::memory_order_relaxed);
    if (!(seq & 1) && e.seq.compare_exchange_strong(seq, seq + 1, std::memory_order_acquire)) {
        std::atomic_thread_fence(std::memory_order_release);
        e.cls.store(cls, std::memory_order_relaxed);
        e.epoch.store(epoch, std::memory_order_relaxed);
        e.imp.store(imp, std::memory_order_relaxed);
        e.seq.store(seq + 2, std::memory_order_release);
    }
}

std::mutex& moreTablesLock() {
    static auto* m = new std::mutex;
    return *m;
}

// The first larger tables are taken from a block whose entries are constant-initialised (zero
// pages from the loader), so that making one costs neither an allocation nor a pass over its
// entries; a process makes a few dozen.
constexpr size_t kPooledTables = 256;
alignas(4096) constinit SendCacheEntry gPooledTables[kPooledTables][kMoreEntries];
static_assert(4096 % sizeof(gPooledTables[0]) == 0, "a pooled table lies within one page");
size_t gPooledTablesTaken = 0;  // under moreTablesLock

// A new larger table; the caller holds moreTablesLock. Tables are never freed: a selector constant
// of a function's own scope may end before the process does, and the later ones are kept here so
// that each stays reachable.
SendCacheEntry* makeMoreTable() {
    if (gPooledTablesTaken < kPooledTables) {
        // A table lies within one page of the block. Its first touch is a write, so that the page is
        // mapped once, zeroed, rather than first as the shared zero page by the first probe and
        // again, copied, by the first fill.
        SendCacheEntry* table = gPooledTables[gPooledTablesTaken++];
        table[0].seq.store(0, std::memory_order_relaxed);
        return table;
    }
    static auto* allocated = new std::vector<std::unique_ptr<SendCacheEntry[]>>;
    allocated->push_back(std::make_unique<SendCacheEntry[]>(kMoreEntries));
    return allocated->back().get();
}

}  // namespace

// A send that missed the selector's own entries: its larger table, else a look-up (kept apart so that
// this path saves no more registers than it uses).
IMP SelBase::fill(id self, const char* signature) const {
    if (SendCacheEntry* more = more_.load(std::memory_order_acquire)) {
        Class cls = self->isa;
        if (IMP imp = moreEntryFor(more, cls).probe(cls, sendEpoch.load(std::memory_order_acquire))) return imp;
    }
    return lookUpAndFill(self, signature);
}

IMP SelBase::lookUpAndFill(id self, const char* signature) const {
    Class cls = self->isa;
    // Read before the lookup: a change made meanwhile leaves the entry stale, not wrong.
    uint64_t epoch = sendEpoch.load(std::memory_order_acquire);
    SendCacheEntry* more = more_.load(std::memory_order_acquire);
    SEL s = sel();
    IMP imp = lookUpImp(cls, s);
    if (!imp) unrecognizedSelector(self, s);
    if (!sameSignature(imp->sig, signature)) signatureMismatch(self, s, imp, signature);
    checkReceiver(imp, self, s);
    SendCacheEntry& e = cache_.entryFor(cls);
    // The own entry still holds another class's current implementation: the selector reaches more
    // classes than its own entries tell apart, and the larger table keeps them all.
    Class held = e.cls.load(std::memory_order_relaxed);
    if (!more && held && held != cls && e.epoch.load(std::memory_order_relaxed) == epoch) {
        std::lock_guard g(moreTablesLock());
        more = more_.load(std::memory_order_acquire);
        if (!more) {
            more = makeMoreTable();
            more_.store(more, std::memory_order_release);
        }
    }
    store(e, cls, epoch, imp);
    if (more) store(moreEntryFor(more, cls), cls, epoch, imp);
    return imp;
}

void unrecognizedSelector(id self, SEL sel) {
    static SEL dnr = sel_registerName("doesNotRecognizeSelector:");
    if (sel != dnr) {
        if (IMP imp = lookUpImp(self->isa, dnr)) Imp<void(SEL)>{imp}(self, dnr, sel);
    }
    bool isClass = self->isa->isMeta;
    raise("NSInvalidArgumentException", methodText(self, sel) + ": unrecognized selector sent to " +
                                             (isClass ? "class " : "instance ") + pointerText(self));
}

// Protocols ----------------------------------------------------------------------------------

Protocol* objc_getProtocol(std::string_view name) {
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    auto& ps = registry().protocols;
    auto it = ps.find(std::string(name));
    return it == ps.end() ? nullptr : it->second;
}

Protocol* objc_registerProtocol(std::string_view name, std::vector<SEL> required, std::vector<SEL> optional,
                                std::vector<Protocol*> inherited) {
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    auto& ps = registry().protocols;
    if (auto it = ps.find(std::string(name)); it != ps.end()) return it->second;
    auto* p = new Protocol;
    p->makeImmortal();
    p->name = std::string(name);
    p->required = std::move(required);
    p->optional = std::move(optional);
    p->inherited = std::move(inherited);
    ps.emplace(p->name, p);
    return p;
}

void class_addProtocol(Class c, Protocol* p) {
    if (!c || !p) return;
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    auto& v = c->data->protocols;
    if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}

static bool protocolIncludes(Protocol* have, Protocol* want) {
    if (have == want) return true;
    for (Protocol* q : have->inherited)
        if (protocolIncludes(q, want)) return true;
    return false;
}

bool class_conformsToProtocol(Class c, Protocol* p) {
    if (!p) return false;
    registerPendingImages();
    std::lock_guard<std::recursive_mutex> g(runtimeLock());
    for (; c; c = c->superclass)
        for (Protocol* q : c->data->protocols)
            if (protocolIncludes(q, p)) return true;
    return false;
}

}  // namespace objc
