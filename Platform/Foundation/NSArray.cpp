/*
 * Holds objects in order in vectors of strong references, plus a separate array of weak ones.
 * Methods that derive an array copy or build a vector and pass it to arrayWithVector, which drops
 * nulls and wraps the rest, so the receiver stays as it was. The mutable class edits the inherited
 * vector in place, after checking its arguments. The weak array keeps emptied slots until compact
 * and hands out strong references. Equality, hash, copying and description reach the runtime
 * through the Impl methods.
 */
#include "Foundation/NSArray.h"

#include <algorithm>

#include "Foundation/NSError.h"

namespace {

[[noreturn]] void nilElement(const char* method) {
    NSException::raise(NSInvalidArgumentException, "*** -[NSMutableArray %s]: object cannot be nil", method);
}

[[noreturn]] void badIndex(const char* method, unsigned long index, unsigned long count) {
    // With no elements count - 1 would wrap to the largest unsigned long, so the empty array has
    // its own message.
    if (count == 0)
        NSException::raise(NSRangeException, "*** -[NSArray %s]: index %lu beyond bounds for empty array", method,
                           index);
    NSException::raise(NSRangeException, "*** -[NSArray %s]: index %lu beyond bounds [0 .. %lu]", method, index,
                       count - 1);
}

}  // namespace

struct NSArray::Impl {
    // Elements a and b give four lines, "(", "    a,", "    b" and ")"; an empty array gives just
    // the two parentheses.
    static Ref<NSString> description(NSArray* self) {
        std::string out = "(\n";
        for (size_t i = 0; i < self->items_.size(); ++i) {
            out += "    " + objc::describe(self->items_[i].get());
            out += i + 1 < self->items_.size() ? ",\n" : "\n";
        }
        out += ")";
        return NSStr(out);
    }
    // Equal arrays have equal counts, so the count is a valid hash; isEqual tells arrays of the
    // same length apart.
    static unsigned long hash(NSArray* self) { return static_cast<unsigned long>(self->items_.size()); }
    // The cast gives null for an object of another class, which isEqualToArray answers with false.
    static bool isEqual(NSArray* self, id other) { return self->isEqualToArray(dynamic_cast<NSArray*>(other)); }
    // An immutable array is its own copy.
    static Ref<NSObject> copy(NSArray* self) {
        // The exact type is tested because an NSMutableArray is an NSArray too: handing it out as
        // its own copy would let later edits show through.
        if (typeid(*self) == typeid(NSArray)) return Ref<NSObject>(self);
        return NSArray::arrayWithVector(self->items_);
    }
    static Ref<NSObject> mutableCopy(NSArray* self) { return NSMutableArray::arrayWithArray(self); }
};

OBJC_IMPLEMENTATION(NSArray) {
    objc::methods(cls, {
        OBJC_METHOD(description),
        OBJC_METHOD(hash),
        OBJC_METHOD(isEqual),
        OBJC_METHOD(copy),
        OBJC_METHOD(mutableCopy),
    });
}

OBJC_IMPLEMENTATION(NSMutableArray) {}
OBJC_IMPLEMENTATION(NSPointerArray) {}

Ref<NSArray> NSArray::array() { return NSArray::alloc(); }

Ref<NSArray> NSArray::arrayWithObjects(std::initializer_list<Ref<objc_object>> objects) {
    auto a = NSArray::alloc();
    a->items_.reserve(objects.size());
    for (const auto& o : objects) {
        if (!o) NSException::raise(NSInvalidArgumentException, "*** -[NSArray initWithObjects:]: object cannot be nil");
        a->items_.emplace_back(o);
    }
    return a;
}

// Erasing nulls can make the result shorter than the input: {a, null, b} gives two elements.
// arrayWithObjects raises for them instead.
Ref<NSArray> NSArray::arrayWithVector(Items items) {
    auto a = NSArray::alloc();
    a->items_ = std::move(items);
    std::erase_if(a->items_, [](auto& r) { return !r; });
    return a;
}

Ref<NSArray> NSArray::arrayWithArray(const Ref<NSArray>& other) { return arrayWithVector(other ? other->items_ : Items{}); }

id NSArray::objectAtIndex(unsigned long index) const {
    if (index >= items_.size()) badIndex("objectAtIndex:", index, items_.size());
    return items_[index].get();
}

unsigned long NSArray::indexOfObject(id obj) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (objc::isEqual(items_[i].get(), obj)) return i;
    return NSNotFound;
}

unsigned long NSArray::indexOfObjectIdenticalTo(id obj) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == obj) return i;
    return NSNotFound;
}

Ref<NSArray> NSArray::arrayByAddingObject(id obj) const {
    if (!obj) nilElement("arrayByAddingObject:");
    Items v = items_;
    v.emplace_back(obj);
    return arrayWithVector(std::move(v));
}

Ref<NSArray> NSArray::arrayByAddingObjectsFromArray(NSArray* other) const {
    Items v = items_;
    if (other) v.insert(v.end(), other->items_.begin(), other->items_.end());
    return arrayWithVector(std::move(v));
}

Ref<NSArray> NSArray::subarrayWithRange(NSRange range) const {
    // The length is compared with what remains after location, since location + length could wrap.
    // With 5 elements, {3, 2} passes, {3, 3} raises, and {5, 0} gives an empty array.
    if (range.location > items_.size() || range.length > items_.size() - range.location)
        badIndex("subarrayWithRange:", range.location + range.length, items_.size());
    return arrayWithVector(Items(items_.begin() + static_cast<long>(range.location),
                                 items_.begin() + static_cast<long>(range.location + range.length)));
}

Ref<NSArray> NSArray::reverseArray() const { return arrayWithVector(Items(items_.rbegin(), items_.rend())); }

Ref<NSArray> NSArray::filteredArray(const std::function<bool(id)>& keep) const {
    Items v;
    // The loop walks items_ itself, so keep must not add or remove elements of this array.
    for (auto& o : items_)
        if (keep(o.get())) v.push_back(o);
    return arrayWithVector(std::move(v));
}

Ref<NSArray> NSArray::sortedArrayUsingComparator(const std::function<NSComparisonResult(id, id)>& cmp) const {
    Items v = items_;
    // std::stable_sort needs a strict less-than: NSOrderedSame counts as not before, so such
    // elements keep their existing order.
    std::stable_sort(v.begin(), v.end(), [&](auto& a, auto& b) { return cmp(a.get(), b.get()) == NSOrderedAscending; });
    return arrayWithVector(std::move(v));
}

Ref<NSString> NSArray::componentsJoinedByString(std::string_view separator) const {
    std::string out;
    for (size_t i = 0; i < items_.size(); ++i) {
        // Goes before each element but the first: three elements get two separators, one gets
        // none.
        if (i) out += separator;
        out += objc::describe(items_[i].get());
    }
    return NSStr(out);
}

bool NSArray::isEqualToArray(NSArray* other) const {
    if (!other || other->items_.size() != items_.size()) return false;
    for (size_t i = 0; i < items_.size(); ++i)
        if (!objc::isEqual(items_[i].get(), other->items_[i].get())) return false;
    return true;
}

void NSArray::enumerateObjectsUsingBlock(const std::function<void(id, unsigned long, bool*)>& block) const {
    // The copy holds a reference to each element, so the block may change the array meanwhile.
    // stop is tested before each call, so setting it ends the walk after the current element.
    Items snapshot = items_;
    bool stop = false;
    for (size_t i = 0; i < snapshot.size() && !stop; ++i) block(snapshot[i].get(), i, &stop);
}

// NSMutableArray -------------------------------------------------------------------------------

Ref<NSMutableArray> NSMutableArray::array() { return NSMutableArray::alloc(); }

Ref<NSMutableArray> NSMutableArray::arrayWithArray(const Ref<NSArray>& other) {
    auto a = NSMutableArray::alloc();
    if (other) a->items_ = other->items();
    return a;
}

void NSMutableArray::addObject(const Ref<objc_object>& obj) {
    if (!obj) nilElement("addObject:");
    items_.emplace_back(obj);
}

void NSMutableArray::insertObject(const Ref<objc_object>& obj, unsigned long index) {
    if (!obj) nilElement("insertObject:atIndex:");
    // An index equal to the count is allowed here and appends, unlike removal and replacement,
    // which need an existing element.
    if (index > items_.size()) badIndex("insertObject:atIndex:", index, items_.size());
    items_.emplace(items_.begin() + static_cast<long>(index), obj);
}

void NSMutableArray::removeObjectAtIndex(unsigned long index) {
    if (index >= items_.size()) badIndex("removeObjectAtIndex:", index, items_.size());
    items_.erase(items_.begin() + static_cast<long>(index));
}

void NSMutableArray::removeObject(id obj) {
    Ref<objc_object> keep(obj);  // the element may be the only owner of obj
    std::erase_if(items_, [&](auto& o) { return objc::isEqual(o.get(), obj); });
}

void NSMutableArray::removeObjectIdenticalTo(id obj) {
    Ref<objc_object> keep(obj);
    std::erase_if(items_, [&](auto& o) { return o.get() == obj; });
}

void NSMutableArray::removeLastObject() {
    if (!items_.empty()) items_.pop_back();
}

void NSMutableArray::replaceObjectAtIndex(unsigned long index, id obj) {
    if (!obj) nilElement("replaceObjectAtIndex:withObject:");
    if (index >= items_.size()) badIndex("replaceObjectAtIndex:withObject:", index, items_.size());
    items_[index] = obj;
}

void NSMutableArray::addObjectsFromArray(const Ref<NSArray>& other) {
    if (other) {
        // other may be this array, and a vector must not be given its own range to insert, since
        // growth invalidates the iterators. Adding [a, b] to itself gives [a, b, a, b].
        Items copy = other->items();
        items_.insert(items_.end(), copy.begin(), copy.end());
    }
}

// The conditional makes a temporary copy, so an array set to itself keeps its elements; null
// empties it.
void NSMutableArray::setArray(const Ref<NSArray>& other) { items_ = other ? other->items() : Items{}; }

void NSMutableArray::sortUsingComparator(const std::function<NSComparisonResult(id, id)>& cmp) {
    // cmp must not touch this array, whose elements are being moved around while it runs.
    std::stable_sort(items_.begin(), items_.end(),
                     [&](auto& a, auto& b) { return cmp(a.get(), b.get()) == NSOrderedAscending; });
}

void NSMutableArray::exchangeObjectAtIndex(unsigned long a, unsigned long b) {
    if (a >= items_.size()) badIndex("exchangeObjectAtIndex:withObjectAtIndex:", a, items_.size());
    if (b >= items_.size()) badIndex("exchangeObjectAtIndex:withObjectAtIndex:", b, items_.size());
    std::swap(items_[a], items_[b]);
}

// NSPointerArray -------------------------------------------------------------------------------

Ref<NSPointerArray> NSPointerArray::weakObjectsPointerArray() { return NSPointerArray::alloc(); }

Ref<objc_object> NSPointerArray::pointerAtIndex(unsigned long index) const {
    if (index >= items_.size()) badIndex("pointerAtIndex:", index, items_.size());
    // lock gives a strong reference, so the object stays alive while the caller holds the result;
    // it is null once the object is gone.
    return items_[index].lock();
}

void NSPointerArray::addPointer(id obj) { items_.emplace_back(obj); }

void NSPointerArray::insertPointer(id obj, unsigned long index) {
    if (index > items_.size()) badIndex("insertPointer:atIndex:", index, items_.size());
    items_.emplace(items_.begin() + static_cast<long>(index), obj);
}

void NSPointerArray::removePointerAtIndex(unsigned long index) {
    if (index >= items_.size()) badIndex("removePointerAtIndex:", index, items_.size());
    items_.erase(items_.begin() + static_cast<long>(index));
}

// Later slots move down, so indexes taken before the call may point to other entries.
void NSPointerArray::compact() {
    std::erase_if(items_, [](auto& w) { return !w.lock(); });
}

// Each entry is locked once and that reference goes into the result, so an object cannot vanish
// between test and insertion. The slots themselves stay, unlike in compact.
Ref<NSArray> NSPointerArray::allObjects() const {
    NSArray::Items v;
    for (auto& w : items_)
        if (auto o = w.lock()) v.push_back(o);
    return NSArray::arrayWithVector(std::move(v));
}
