// NSArray, NSMutableArray and the weak NSPointerArray.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "Foundation/NSString.h"

class NSArray;

// A range over the elements of an array, each seen as T* (unchecked: the caller knows the type).
// It keeps the array alive, so ranging over a temporary array is safe.
template <class T>
class NSArrayRange {
public:
    using It = std::vector<Ref<objc_object>>::const_iterator;
    // The iterator holds no reference to the array, so it relies on the range, or another owner,
    // to outlive it.
    struct iterator {
        It it;
        T* operator*() const { return static_cast<T*>(it->get()); }
        iterator& operator++() { ++it; return *this; }
        bool operator!=(const iterator& o) const { return it != o.it; }
        bool operator==(const iterator& o) const { return it == o.it; }
    };
    // b and e must come from the vector of owner itself. The range keeps that object alive but
    // cannot stop a mutable array from being changed, which may invalidate both iterators.
    NSArrayRange(Ref<objc_object> owner, It b, It e) : owner_(std::move(owner)), b_(b), e_(e) {}
    iterator begin() const { return {b_}; }
    iterator end() const { return {e_}; }

private:
    Ref<objc_object> owner_;
    It b_, e_;
};

// The elements sit in a protected vector that NSMutableArray edits through inheritance. A
// Ref<NSArray> may therefore point to an array that still changes, so code that needs a fixed list
// takes a copy.
class NSArray : public NSObject {
    OBJC_CLASS(NSArray, NSObject)
public:
    using Items = std::vector<Ref<objc_object>>;

    static Ref<NSArray> array();
    // Raises NSInvalidArgumentException for a nil element.
    static Ref<NSArray> arrayWithObjects(std::initializer_list<Ref<objc_object>> objects);
    // Null entries are dropped, so the result may be shorter than items.
    static Ref<NSArray> arrayWithVector(Items items);
    // Null gives an empty array.
    static Ref<NSArray> arrayWithArray(const Ref<NSArray>& other);
    // Wraps each argument in a Ref, so types may be mixed; a nil among them raises. The other of,
    // with no arguments and T given explicitly, makes a typed range instead.
    template <class... T>
    static Ref<NSArray> of(const T&... objects) { return arrayWithObjects({Ref<objc_object>(objects)...}); }

    unsigned long count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // Raises NSRangeException outside the array.
    id objectAtIndex(unsigned long index) const;
    id operator[](unsigned long index) const { return objectAtIndex(index); }
    // Null when the element is of another type; an index outside the array still raises.
    template <class T>
    T* at(unsigned long index) const { return dynamic_cast<T*>(objectAtIndex(index)); }
    // Null on an empty array, where objectAtIndex(0) would raise.
    id firstObject() const { return items_.empty() ? nullptr : items_.front().get(); }
    id lastObject() const { return items_.empty() ? nullptr : items_.back().get(); }
    bool containsObject(id obj) const { return indexOfObject(obj) != NSNotFound; }
    unsigned long indexOfObject(id obj) const;               // by isEqual:
    unsigned long indexOfObjectIdenticalTo(id obj) const;    // by address

    // A reference to the live storage: changes to a mutable array can invalidate its iterators, so
    // code that may alter the array while walking it copies the vector first.
    const Items& items() const { return items_; }
    Items::const_iterator begin() const { return items_.begin(); }
    Items::const_iterator end() const { return items_.end(); }
    template <class T>
    NSArrayRange<T> of() const {
        // The const_cast lets a const method hand out a range that owns the array; the range
        // itself changes no elements.
        return {Ref<objc_object>(const_cast<NSArray*>(this)), items_.begin(), items_.end()};
    }

    Ref<NSArray> arrayByAddingObject(id obj) const;
    Ref<NSArray> arrayByAddingObjectsFromArray(NSArray* other) const;
    Ref<NSArray> subarrayWithRange(NSRange range) const;
    Ref<NSArray> reverseArray() const;
    Ref<NSArray> filteredArray(const std::function<bool(id)>& keep) const;
    Ref<NSArray> sortedArrayUsingComparator(const std::function<NSComparisonResult(id, id)>& cmp) const;
    Ref<NSString> componentsJoinedByString(std::string_view separator) const;
    bool isEqualToArray(NSArray* other) const;
    // The block sets the bool to true to stop after the current element.
    void enumerateObjectsUsingBlock(const std::function<void(id, unsigned long, bool*)>& block) const;

protected:
    Items items_;
};

class NSMutableArray : public NSArray {
    OBJC_CLASS(NSMutableArray, NSArray)
public:
    static Ref<NSMutableArray> array();
    static Ref<NSMutableArray> arrayWithArray(const Ref<NSArray>& other);
    // The capacity is ignored; the vector grows as needed.
    static Ref<NSMutableArray> arrayWithCapacity(unsigned long) { return array(); }

    void addObject(const Ref<objc_object>& obj);  // raises for nil
    // An index equal to the count appends; nil raises.
    void insertObject(const Ref<objc_object>& obj, unsigned long index);
    void removeObjectAtIndex(unsigned long index);
    void removeObject(id obj);  // every element equal to obj
    void removeObjectIdenticalTo(id obj);
    // Does nothing on an empty array.
    void removeLastObject();
    void removeAllObjects() { items_.clear(); }
    void replaceObjectAtIndex(unsigned long index, id obj);
    void addObjectsFromArray(const Ref<NSArray>& other);
    void setArray(const Ref<NSArray>& other);
    void sortUsingComparator(const std::function<NSComparisonResult(id, id)>& cmp);
    void exchangeObjectAtIndex(unsigned long a, unsigned long b);
};

// An array of zeroing weak references (weakObjectsPointerArray): elements become null when their
// objects are freed; compact removes the nulls.
class NSPointerArray : public NSObject {
    OBJC_CLASS(NSPointerArray, NSObject)
public:
    static Ref<NSPointerArray> weakObjectsPointerArray();
    // Includes the slots whose objects are gone, until compact removes them.
    unsigned long count() const { return items_.size(); }
    Ref<objc_object> pointerAtIndex(unsigned long index) const;
    void addPointer(id obj);
    void insertPointer(id obj, unsigned long index);
    void removePointerAtIndex(unsigned long index);
    void compact();
    Ref<NSArray> allObjects() const;  // the live objects, in order

private:
    std::vector<Weak<objc_object>> items_;
};
