/*
 * Implements insertion-ordered dictionaries and sets and two tables built on weak references. A
 * dictionary keeps its pairs in entries_, the key hashes at the same positions in hashes_ and,
 * once it outgrows a linear scan, an index of positions. Changes go through setEntry, removeEntry
 * and clearEntries, which keep these in step, and lookups go through findIndex. A set pairs a
 * vector with a multimap from hash to position, kept up by insert and erase. The weak tables scan
 * plain vectors and treat an expired reference as absent.
 */
#include "Foundation/NSDictionary.h"

#include <algorithm>

#include "Foundation/NSError.h"

namespace {

// The copy keeps the stored hash valid when the caller later changes a mutable key. A key kept as
// it is must not change its hash while it is in the dictionary, or lookups miss it.
Ref<objc_object> copyKey(id key) {
    // Keys are copied (NSCopying); objects that cannot copy themselves are kept as they are.
    if (objc::class_respondsToSelector(objc::object_getClass(key), NSObject::sel::copy.sel()))
        return objc::send(key, NSObject::sel::copy);
    return Ref<objc_object>(key);
}

}  // namespace

struct NSDictionary::Impl {
    static Ref<NSString> description(NSDictionary* self) {
        std::string out = "{\n";
        self->forEach([&](id k, id v) { out += "    " + objc::describe(k) + " = " + objc::describe(v) + ";\n"; });
        out += "}";
        return NSStr(out);
    }
    // Equal dictionaries have equal counts and so equal hashes. The contents play no part: two
    // unrelated dictionaries of three entries both hash to 3.
    static unsigned long hash(NSDictionary* self) { return self->count(); }
    static bool isEqual(NSDictionary* self, id other) {
        return self->isEqualToDictionary(dynamic_cast<NSDictionary*>(other));
    }
    // An immutable dictionary is its own copy.
    static Ref<NSObject> copy(NSDictionary* self) {
        // The exact type is tested so that a mutable subclass gets a real copy; sharing it would
        // let later changes show through.
        if (typeid(*self) == typeid(NSDictionary)) return Ref<NSObject>(self);
        return NSDictionary::dictionaryWithDictionary(self);
    }
    static Ref<NSObject> mutableCopy(NSDictionary* self) { return NSMutableDictionary::dictionaryWithDictionary(self); }
    // Key-value coding reads the entries.
    static Ref<NSObject> valueForKey(NSDictionary* self, NSString* key) {
        return Ref<NSObject>(static_cast<NSObject*>(self->objectForKey(key)));
    }
};

OBJC_IMPLEMENTATION(NSDictionary) {
    objc::methods(cls, {
        OBJC_METHOD(description),
        OBJC_METHOD(hash),
        OBJC_METHOD(isEqual),
        OBJC_METHOD(copy),
        OBJC_METHOD(mutableCopy),
        OBJC_METHOD(valueForKey),
    });
}

struct NSMutableDictionary::Impl {
    // Key-value coding sets an entry; nil removes it.
    static void setValue_forKey(NSMutableDictionary* self, id value, NSString* key) {
        if (value) self->setObject(value, key);
        else self->removeObjectForKey(key);
    }
};

OBJC_IMPLEMENTATION(NSMutableDictionary) {
    objc::methods(cls, {
        OBJC_METHOD(setValue_forKey),
    });
}

namespace {

// Dictionaries up to this many entries are searched linearly by hash; larger ones keep an index.
constexpr size_t kLinearLimit = 8;

// Folds higher bits into the low ones that the mask keeps. With mask 31, hash 0x20000 alone would
// give slot 0, but 0x20000 >> 17 is 1, so it lands in slot 1.
size_t slotOf(unsigned long hash, size_t mask) { return (hash ^ (hash >> 17) ^ (hash >> 31)) & mask; }

}  // namespace

// Returns a position in entries_, or -1 for a nil or unknown key. Comparing stored hashes first
// spares most isEqual calls, and the empty-key test skips removed entries, whose hashes remain.
long NSDictionary::findIndex(id key) const {
    if (!key) return -1;
    unsigned long hash = objc::hashOf(key);
    if (index_.empty()) {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (hashes_[i] == hash && entries_[i].first && objc::isEqual(entries_[i].first.get(), key))
                return static_cast<long>(i);
        return -1;
    }
    size_t mask = index_.size() - 1;
    // Probes linearly and wraps: with mask 31, slot 0 follows slot 31. The loop has no other
    // bound, so it relies on setEntry and rebuildIndex leaving free slots.
    for (size_t s = slotOf(hash, mask);; s = (s + 1) & mask) {
        unsigned slot = index_[s];
        // Insertion takes the first free slot on this same path, so a free slot proves the key
        // absent. A removed entry's slot stays nonzero and does not end the search.
        if (slot == 0) return -1;
        size_t i = slot - 1;
        if (hashes_[i] == hash && entries_[i].first && objc::isEqual(entries_[i].first.get(), key))
            return static_cast<long>(i);
    }
}

// Fills the index from the entries (removed ones left out), sized for at least twice as many.
void NSDictionary::rebuildIndex() {
    index_.clear();
    if (entries_.size() <= kLinearLimit) return;
    // The size must be a power of two because size - 1 serves as the mask. Nine entries need 9 * 2
    // + 2 = 20 slots, so 16 doubles to 32.
    size_t size = 16;
    while (size < entries_.size() * 2 + 2) size *= 2;
    index_.assign(size, 0);
    size_t mask = size - 1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].first) continue;
        size_t s = slotOf(hashes_[i], mask);
        while (index_[s] != 0) s = (s + 1) & mask;
        index_[s] = static_cast<unsigned>(i + 1);
    }
}

// A key already present keeps its stored key object and its place in the order; just the value
// changes. The nil checks come first, so a raise there leaves the dictionary as it was.
void NSDictionary::setEntry(id key, id value) {
    if (!key) NSException::raise(NSInvalidArgumentException, "*** setObjectForKey: key cannot be nil");
    if (!value) NSException::raise(NSInvalidArgumentException, "*** setObjectForKey: object cannot be nil (key: %@)", key);
    long i = findIndex(key);
    if (i >= 0) {
        entries_[static_cast<size_t>(i)].second = value;
        return;
    }
    Ref<objc_object> k = copyKey(key);
    unsigned long hash = objc::hashOf(k.get());
    if (entries_.capacity() == 0) {  // most dictionaries are records of a few entries
        entries_.reserve(4);
        hashes_.reserve(4);
    }
    entries_.emplace_back(std::move(k), Ref<objc_object>(value));
    hashes_.push_back(hash);
    ++live_;
    // entries_ already holds the new entry, and removed ones count too. The ninth entry builds a
    // 32-slot index; the sixteenth needs 16 * 2 + 2 = 34 slots, so the index is rebuilt with 64.
    if (index_.empty()) {
        if (entries_.size() > kLinearLimit) rebuildIndex();
    } else if (entries_.size() * 2 + 2 > index_.size()) {
        rebuildIndex();
    } else {
        size_t mask = index_.size() - 1;
        size_t s = slotOf(hash, mask);
        while (index_[s] != 0) s = (s + 1) & mask;
        index_[s] = static_cast<unsigned>(entries_.size());
    }
}

// Returns whether the key was present. The removed pair stays in a local until return, so its
// release, which may run other code, comes after entries and index agree again.
bool NSDictionary::removeEntry(id key) {
    long i = findIndex(key);
    if (i < 0) return false;
    // The entry keeps its place (an empty key) so the index's probes still pass over it.
    Entry removed = std::move(entries_[static_cast<size_t>(i)]);
    entries_[static_cast<size_t>(i)] = {};
    --live_;
    // Closing the gaps moves positions, so hashes_ and the index are redone as well. With 17
    // entries this waits until 8 are live (16 < 17), and those 8 go back to a linear search.
    if (entries_.size() > 16 && live_ * 2 < entries_.size()) {
        std::vector<Entry> kept;
        std::vector<unsigned long> keptHashes;
        kept.reserve(live_);
        keptHashes.reserve(live_);
        for (size_t j = 0; j < entries_.size(); ++j)
            if (entries_[j].first) {
                kept.push_back(std::move(entries_[j]));
                keptHashes.push_back(hashes_[j]);
            }
        entries_ = std::move(kept);
        hashes_ = std::move(keptHashes);
        rebuildIndex();
    }
    return true;
}

void NSDictionary::clearEntries() {
    // The old entries are released when this local ends, after the members are reset, so code run
    // by a release finds an empty dictionary.
    std::vector<Entry> old = std::move(entries_);
    entries_.clear();
    hashes_.clear();
    index_.clear();
    live_ = 0;
}

Ref<NSDictionary> NSDictionary::dictionary() { return NSDictionary::alloc(); }

// Pairs go through setEntry, so a repeated key keeps its first place and takes the last value.
Ref<NSDictionary> NSDictionary::dictionaryWithPairs(std::initializer_list<Entry> pairs) {
    auto d = NSDictionary::alloc();
    d->entries_.reserve(pairs.size());
    d->hashes_.reserve(pairs.size());
    for (auto& [k, v] : pairs) d->setEntry(k.get(), v.get());
    return d;
}

Ref<NSDictionary> NSDictionary::dictionaryWithDictionary(const Ref<NSDictionary>& other) {
    auto d = NSDictionary::alloc();
    if (!other) return d;
    d->entries_.reserve(other->count());
    d->hashes_.reserve(other->count());
    other->forEach([&](id k, id v) { d->setEntry(k, v); });
    return d;
}

Ref<NSDictionary> NSDictionary::dictionaryWithObjectsForKeys(NSArray* objects, NSArray* keys) {
    auto d = NSDictionary::alloc();
    // A null array raises just as a count mismatch does, before anything is stored; the loop can
    // then use one position for both arrays.
    if (!objects || !keys || objects->count() != keys->count())
        NSException::raise(NSInvalidArgumentException, "*** -[NSDictionary initWithObjects:forKeys:]: count of objects differs from count of keys");
    d->entries_.reserve(keys->count());
    d->hashes_.reserve(keys->count());
    for (size_t i = 0; i < keys->count(); ++i) d->setEntry(keys->objectAtIndex(i), objects->objectAtIndex(i));
    return d;
}

Ref<NSDictionary> NSDictionary::dictionaryWithObjectsForKeys(const NSArray::Items& objects, const NSArray::Items& keys) {
    auto d = NSDictionary::alloc();
    if (objects.size() != keys.size())
        NSException::raise(NSInvalidArgumentException, "*** -[NSDictionary initWithObjects:forKeys:]: count of objects differs from count of keys");
    d->entries_.reserve(keys.size());
    d->hashes_.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) d->setEntry(keys[i].get(), objects[i].get());
    return d;
}

id NSDictionary::objectForKey(id key) const {
    long i = findIndex(key);
    return i < 0 ? nullptr : entries_[static_cast<size_t>(i)].second.get();
}

id NSDictionary::valueForKeyString(std::string_view key) const {
    // The probe lives on the stack, so its class is set by hand, and it is made immortal because
    // this frame, not a reference count, ends its life.
    NSString probe{std::string(key)};
    probe.isa = NSString::class_();
    probe.makeImmortal();
    return objectForKey(&probe);
}

Ref<NSArray> NSDictionary::allKeys() const {
    NSArray::Items v;
    forEach([&](id k, id) { v.emplace_back(k); });
    return NSArray::arrayWithVector(std::move(v));
}

Ref<NSArray> NSDictionary::allValues() const {
    NSArray::Items v;
    forEach([&](id, id val) { v.emplace_back(val); });
    return NSArray::arrayWithVector(std::move(v));
}

Ref<NSArray> NSDictionary::allKeysForObject(id obj) const {
    NSArray::Items v;
    forEach([&](id k, id val) {
        if (objc::isEqual(val, obj)) v.emplace_back(k);
    });
    return NSArray::arrayWithVector(std::move(v));
}

// Keys are unique, so with equal counts, finding each own entry in other also rules out extra ones
// there. forEach cannot stop early; after a mismatch the flag skips further comparisons.
bool NSDictionary::isEqualToDictionary(NSDictionary* other) const {
    if (!other || other->count() != count()) return false;
    bool same = true;
    forEach([&](id k, id v) {
        if (same && !objc::isEqual(other->objectForKey(k), v)) same = false;
    });
    return same;
}

void NSDictionary::enumerateKeysAndObjectsUsingBlock(const std::function<void(id, id, bool*)>& block) const {
    // The snapshot holds its own references, so the block may change the dictionary and still sees
    // the entries as they were at the start.
    std::vector<Entry> snapshot = entries_;
    bool stop = false;
    for (auto& e : snapshot) {
        if (!e.first) continue;
        block(e.first.get(), e.second.get(), &stop);
        if (stop) break;
    }
}

Ref<NSMutableDictionary> NSMutableDictionary::dictionary() { return NSMutableDictionary::alloc(); }

Ref<NSMutableDictionary> NSMutableDictionary::dictionaryWithDictionary(const Ref<NSDictionary>& other) {
    auto d = NSMutableDictionary::alloc();
    d->addEntriesFromDictionary(other);
    return d;
}

void NSMutableDictionary::setObject(const Ref<objc_object>& obj, const Ref<objc_object>& key) {
    setEntry(key.get(), obj.get());
}

void NSMutableDictionary::setValueForKeyString(const Ref<objc_object>& value, std::string_view key) {
    auto k = NSStr(key);
    if (value) setEntry(k, value);
    else removeEntry(k);
}

void NSMutableDictionary::addEntriesFromDictionary(const Ref<NSDictionary>& other) {
    if (!other) return;
    // Collected first because other may be this same dictionary, and setEntry must not change the
    // entries while forEach walks them.
    std::vector<std::pair<Ref<objc_object>, Ref<objc_object>>> copy;
    other->forEach([&](id k, id v) { copy.emplace_back(k, v); });
    for (auto& [k, v] : copy) setEntry(k, v);
}

// NSSet ---------------------------------------------------------------------------------------

struct NSSet::Impl {
    static bool isEqual(NSSet* self, id other) { return self->isEqualToSet(dynamic_cast<NSSet*>(other)); }
    static unsigned long hash(NSSet* self) { return static_cast<unsigned long>(self->items_.size()); }
    // An immutable set is its own copy.
    static Ref<NSObject> copy(NSSet* self) {
        if (typeid(*self) == typeid(NSSet)) return Ref<NSObject>(self);
        auto s = NSSet::alloc();
        for (auto& o : self->items_) s->insert(o.get());
        return s;
    }
    static Ref<NSString> description(NSSet* self) {
        std::string out = "{(\n";
        for (size_t i = 0; i < self->items_.size(); ++i)
            out += "    " + objc::describe(self->items_[i].get()) + (i + 1 < self->items_.size() ? ",\n" : "\n");
        return NSStr(out + ")}");
    }
};

OBJC_IMPLEMENTATION(NSSet) {
    objc::methods(cls, {
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(copy),
        OBJC_METHOD(description),
    });
}
OBJC_IMPLEMENTATION(NSMutableSet) {}

Ref<NSSet> NSSet::set() { return NSSet::alloc(); }

Ref<NSSet> NSSet::setWithArray(const Ref<NSArray>& array) {
    auto s = NSSet::alloc();
    if (array)
        for (auto& o : array->items()) s->insert(o.get());
    return s;
}

Ref<NSSet> NSSet::setWithObjects(std::initializer_list<Ref<objc_object>> objects) {
    auto s = NSSet::alloc();
    for (const auto& o : objects) s->insert(o.get());
    return s;
}

// Returns the stored object, which may be another one equal to obj. Different objects can share a
// hash, so isEqual decides among them. Members are not copied on insertion, so their hash must not
// change while they are in the set.
id NSSet::member(id obj) const {
    if (!obj) return nullptr;
    auto [b, e] = index_.equal_range(objc::hashOf(obj));
    for (auto it = b; it != e; ++it)
        if (objc::isEqual(items_[it->second].get(), obj)) return items_[it->second].get();
    return nullptr;
}

bool NSSet::containsObject(id obj) const { return member(obj) != nullptr; }

Ref<NSArray> NSSet::allObjects() const { return NSArray::arrayWithVector(items_); }

// Members are unique, so equal counts and containment in one direction are enough.
bool NSSet::isEqualToSet(NSSet* other) const {
    if (!other || other->count() != count()) return false;
    for (auto& o : items_)
        if (!other->containsObject(o.get())) return false;
    return true;
}

void NSSet::insert(id obj) {
    if (!obj) NSException::raise(NSInvalidArgumentException, "*** -[NSMutableSet addObject:]: object cannot be nil");
    if (member(obj)) return;
    index_.emplace(objc::hashOf(obj), items_.size());
    items_.emplace_back(obj);
}

void NSSet::erase(id obj) {
    id found = member(obj);
    if (!found) return;
    // Keeps the member alive until return, so its release cannot run code while index_ holds stale
    // positions.
    Ref<objc_object> keep(found);
    std::erase_if(items_, [&](auto& o) { return o.get() == found; });
    // Erasing shifts later members: when position 0 goes, 1 and 2 become 0 and 1. The index is
    // therefore filled anew.
    index_.clear();
    for (size_t i = 0; i < items_.size(); ++i) index_.emplace(objc::hashOf(items_[i].get()), i);
}

Ref<NSMutableSet> NSMutableSet::set() { return NSMutableSet::alloc(); }

void NSMutableSet::removeAllObjects() {
    items_.clear();
    index_.clear();
}

void NSMutableSet::addObjectsFromArray(const Ref<NSArray>& array) {
    if (array)
        for (auto& o : array->items()) insert(o.get());
}

// NSHashTable and NSMapTable ----------------------------------------------------------------------

OBJC_IMPLEMENTATION(NSHashTable) {}
OBJC_IMPLEMENTATION(NSMapTable) {}

Ref<NSHashTable> NSHashTable::weakObjectsHashTable() { return NSHashTable::alloc(); }

// Drops references whose object is gone. items_ is mutable so that const queries such as count can
// do this, which means they may change the vector.
void NSHashTable::purge() const {
    std::erase_if(items_, [](auto& w) { return !w.lock(); });
}

void NSHashTable::addObject(id obj) {
    if (!obj || containsObject(obj)) return;
    items_.emplace_back(obj);
}

void NSHashTable::removeObject(id obj) {
    std::erase_if(items_, [&](auto& w) {
        auto o = w.lock();
        return !o || o.get() == obj;
    });
}

bool NSHashTable::containsObject(id obj) const {
    purge();
    return std::any_of(items_.begin(), items_.end(), [&](auto& w) { return w.lock() == obj; });
}

unsigned long NSHashTable::count() const {
    purge();
    return items_.size();
}

Ref<NSArray> NSHashTable::allObjects() const {
    NSArray::Items v;
    // The array receives the locked references, so the listed objects live at least as long as it
    // does.
    for (auto& w : items_)
        if (auto o = w.lock()) v.push_back(o);
    return NSArray::arrayWithVector(std::move(v));
}

id NSHashTable::anyObject() const {
    purge();
    if (items_.empty()) return nullptr;
    // Borrowed: the object stays alive while its owners keep it, as a weak table's object does.
    Ref<objc_object> first = items_.front().lock();
    return first.get();
}

Ref<NSMapTable> NSMapTable::strongToWeakObjectsMapTable() { return NSMapTable::alloc(); }

// Finds an equal key by scanning. The key is retained rather than copied, and an entry whose value
// has expired is reused when its key is set again.
void NSMapTable::setObject(id obj, id key) {
    for (auto& e : entries_)
        if (objc::isEqual(e.first.get(), key)) {
            e.second = obj;
            return;
        }
    entries_.emplace_back(Ref<objc_object>(key), Weak<objc_object>(obj));
}

// Returns a strong reference, so the value cannot vanish during use. An empty result means an
// unknown key or an expired value.
Ref<objc_object> NSMapTable::objectForKey(id key) const {
    for (auto& e : entries_)
        if (objc::isEqual(e.first.get(), key)) return e.second.lock();
    return nullptr;
}

void NSMapTable::removeObjectForKey(id key) {
    std::erase_if(entries_, [&](auto& e) { return objc::isEqual(e.first.get(), key); });
}

// Counts live values alone. An entry whose value has expired stays, with its key, until
// removeObjectForKey takes it out.
unsigned long NSMapTable::count() const {
    return static_cast<unsigned long>(
        std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return static_cast<bool>(e.second.lock()); }));
}

Ref<NSArray> NSMapTable::keyEnumeratorAllObjects() const {
    NSArray::Items v;
    for (auto& e : entries_)
        if (e.second.lock()) v.push_back(e.first);
    return NSArray::arrayWithVector(std::move(v));
}
