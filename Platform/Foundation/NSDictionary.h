// NSDictionary and NSMutableDictionary (keys copied, enumeration in insertion order), NSSet and
// NSMutableSet, the weak NSHashTable and the strong-to-weak NSMapTable.
#pragma once

#include <functional>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Foundation/NSArray.h"

class NSDictionary : public NSObject {
    OBJC_CLASS(NSDictionary, NSObject)
public:
    using Entry = std::pair<Ref<objc_object>, Ref<objc_object>>;

    static Ref<NSDictionary> dictionary();
    // Raises NSInvalidArgumentException for a nil key or value.
    static Ref<NSDictionary> dictionaryWithPairs(std::initializer_list<Entry> pairs);
    static Ref<NSDictionary> dictionaryWithDictionary(const Ref<NSDictionary>& other);
    static Ref<NSDictionary> dictionaryWithObjectsForKeys(NSArray* objects, NSArray* keys);
    static Ref<NSDictionary> dictionaryWithObjectsForKeys(const NSArray::Items& objects, const NSArray::Items& keys);

    unsigned long count() const { return live_; }
    // The value is borrowed from the dictionary; a key may be a temporary reference.
    id objectForKey(id key) const;
    template <class K>
    id objectForKey(const Ref<K>& key) const { return objectForKey(static_cast<id>(key.get())); }
    id operator[](id key) const { return objectForKey(key); }
    template <class T>
    T* get(id key) const { return dynamic_cast<T*>(objectForKey(key)); }
    template <class T, class K>
    T* get(const Ref<K>& key) const { return dynamic_cast<T*>(objectForKey(key)); }
    id valueForKeyString(std::string_view key) const;  // objectForKey with a string key
    Ref<NSArray> allKeys() const;
    Ref<NSArray> allValues() const;
    Ref<NSArray> allKeysForObject(id obj) const;
    bool isEqualToDictionary(NSDictionary* other) const;
    void enumerateKeysAndObjectsUsingBlock(const std::function<void(id, id, bool*)>& block) const;

    // Entries in insertion order.
    template <class F>
    void forEach(F&& f) const {
        for (auto& e : entries_)
            if (e.first) f(e.first.get(), e.second.get());
    }

protected:
    void setEntry(id key, id value);  // copies the key (NSCopying), retains the value
    bool removeEntry(id key);
    void clearEntries();
    long findIndex(id key) const;

    void rebuildIndex();

    std::vector<Entry> entries_;  // removed entries leave an empty key until compaction
    std::vector<unsigned long> hashes_;  // the hash of each entry's key
    // Open addressing over entries_ (position + 1, 0 for a free slot), made once the dictionary
    // outgrows a linear search.
    std::vector<unsigned> index_;
    unsigned long live_ = 0;
};

class NSMutableDictionary : public NSDictionary {
    OBJC_CLASS(NSMutableDictionary, NSDictionary)
public:
    static Ref<NSMutableDictionary> dictionary();
    static Ref<NSMutableDictionary> dictionaryWithDictionary(const Ref<NSDictionary>& other);
    void setObject(const Ref<objc_object>& obj, const Ref<objc_object>& key);  // raises for nil key or value
    void setValueForKeyString(const Ref<objc_object>& value, std::string_view key);  // nil removes
    void removeObjectForKey(id key) { removeEntry(key); }
    void removeAllObjects() { clearEntries(); }
    void addEntriesFromDictionary(const Ref<NSDictionary>& other);
};

class NSSet : public NSObject {
    OBJC_CLASS(NSSet, NSObject)
public:
    static Ref<NSSet> set();
    static Ref<NSSet> setWithArray(const Ref<NSArray>& array);
    static Ref<NSSet> setWithObjects(std::initializer_list<Ref<objc_object>> objects);
    unsigned long count() const { return items_.size(); }
    bool containsObject(id obj) const;
    id member(id obj) const;
    id anyObject() const { return items_.empty() ? nullptr : items_.front().get(); }
    Ref<NSArray> allObjects() const;
    const NSArray::Items& items() const { return items_; }
    bool isEqualToSet(NSSet* other) const;

protected:
    void insert(id obj);
    void erase(id obj);
    NSArray::Items items_;  // insertion order
    std::unordered_multimap<unsigned long, size_t> index_;
};

class NSMutableSet : public NSSet {
    OBJC_CLASS(NSMutableSet, NSSet)
public:
    static Ref<NSMutableSet> set();
    void addObject(const Ref<objc_object>& obj) { insert(obj.get()); }
    void removeObject(id obj) { erase(obj); }
    void removeAllObjects();
    void addObjectsFromArray(const Ref<NSArray>& array);
};

// A set of zeroing weak references, by identity (weakObjectsHashTable).
class NSHashTable : public NSObject {
    OBJC_CLASS(NSHashTable, NSObject)
public:
    static Ref<NSHashTable> weakObjectsHashTable();
    void addObject(id obj);
    void removeObject(id obj);
    void removeAllObjects() { items_.clear(); }
    bool containsObject(id obj) const;
    unsigned long count() const;  // live objects
    Ref<NSArray> allObjects() const;
    id anyObject() const;

private:
    void purge() const;
    mutable std::vector<Weak<objc_object>> items_;
};

// Strong keys to weak values (strongToWeakObjectsMapTable).
class NSMapTable : public NSObject {
    OBJC_CLASS(NSMapTable, NSObject)
public:
    static Ref<NSMapTable> strongToWeakObjectsMapTable();
    void setObject(id obj, id key);
    Ref<objc_object> objectForKey(id key) const;
    void removeObjectForKey(id key);
    unsigned long count() const;
    Ref<NSArray> keyEnumeratorAllObjects() const;

private:
    std::vector<std::pair<Ref<objc_object>, Weak<objc_object>>> entries_;
};
