// NSIndexPath: immutable index paths, equal by value.
#include "Foundation/NSIndexPath.h"

#include <functional>

#include "Foundation/NSRange.h"

// Holds the method bodies of an immutable list of indexes and registers them with the class. make
// is the one function here that fills indexes_, before anyone else has the object; the others only
// read it, which is why copy can hand back the receiver. The factory stores the section first and
// the row second, the order in which sectionValue and rowValue read them. Rows and items share one
// representation: both factory selectors, and row and item, are bound to the same functions.
struct NSIndexPath::Impl {
    static Ref<NSIndexPath> make(std::vector<long> indexes) {
        Ref path = objc::ref_cast<NSIndexPath>(NSIndexPath::alloc()->init());
        path->indexes_ = std::move(indexes);
        return path;
    }
    static Ref<NSIndexPath> indexPathForRow_inSection(Class, long row, long section) { return make({section, row}); }
    static long section(NSIndexPath* self) { return self->sectionValue(); }
    static long row(NSIndexPath* self) { return self->rowValue(); }
    static unsigned long length(NSIndexPath* self) { return self->indexes_.size(); }
    static unsigned long indexAtPosition(NSIndexPath* self, unsigned long position) {
        // A position past the end answers NSNotFound: for the path {2, 5}, position 1 gives 5 and
        // position 2 gives NSNotFound.
        return position < self->indexes_.size() ? static_cast<unsigned long>(self->indexes_[position]) : NSNotFound;
    }
    static long compare(NSIndexPath* self, NSIndexPath* other) {
        if (!other) return NSOrderedDescending;
        const auto& a = self->indexes_;
        const auto& b = other->indexes_;
        // Only the positions both paths have are compared here. For {1} and {1, 0} no index
        // differs, so the lengths decide below and the shorter path comes first.
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (a[i] != b[i]) return a[i] < b[i] ? NSOrderedAscending : NSOrderedDescending;
        if (a.size() == b.size()) return NSOrderedSame;
        return a.size() < b.size() ? NSOrderedAscending : NSOrderedDescending;
    }
    static bool isEqual(NSIndexPath* self, id other) {
        auto* path = objc::dyn<NSIndexPath>(other);
        return path && path->indexes_ == self->indexes_;
    }
    static unsigned long hash(NSIndexPath* self) {
        unsigned long h = 1469598103934665603ul;
        // Folds in the same indexes that isEqual compares, in their order, so equal paths hash
        // alike. Both must keep using the whole of indexes_ for dictionary keys to work.
        for (long i : self->indexes_) h = (h ^ std::hash<long>{}(i)) * 1099511628211ul;
        return h;
    }
    static Ref<NSObject> copy(NSIndexPath* self) { return Ref<NSObject>(self); }
    static Ref<NSString> description(NSIndexPath* self) {
        std::string path;
        for (size_t i = 0; i < self->indexes_.size(); ++i) path += (i ? " - " : "") + std::to_string(self->indexes_[i]);
        return NSString::stringWithFormat("<NSIndexPath: %s> {length = %lu, path = %s}", objc::pointerText(self).c_str(),
                                          static_cast<unsigned long>(self->indexes_.size()), path.c_str());
    }
};

Ref<NSIndexPath> NSIndexPath::withIndexes(std::vector<long> indexes) { return Impl::make(std::move(indexes)); }

Ref<NSString> NSStringFromIndexPath(NSIndexPath* path) {
    if (!path) return NSStr("(null)");
    return NSString::stringWithFormat("{%ld, %ld}", path->sectionValue(), path->rowValue());
}

OBJC_IMPLEMENTATION(NSIndexPath) {
    objc::methods(cls, {
        objc::classMethod<&Impl::indexPathForRow_inSection>(sel::indexPathForRow_inSection),
        objc::classMethod<&Impl::indexPathForRow_inSection>(sel::indexPathForItem_inSection),
        OBJC_METHOD(section),
        OBJC_METHOD(row),
        objc::method<&Impl::row>(sel::item),
        OBJC_METHOD(length),
        OBJC_METHOD(indexAtPosition),
        OBJC_METHOD(compare),
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(copy),
        OBJC_METHOD(description),
    });
}
