/*
 * Runs a caller's block over an array's elements in order and collects results in a local vector,
 * or stops at the first match. The receiver is only read, and the header's inline functions reach
 * these bodies by message through the selectors registered at the end.
 */
#include "Support/NSArray+Functional.h"

#include "Foundation/NSValue.h"

struct NSArray_Functional::Impl {
    static Ref<NSArray> map(NSArray* self, Transform block) {
        NSArray::Items results;
        for (id element : self->items()) {
            // A missing block counts as one that answers nil, so three elements then give three
            // NSNull entries.
            Ref<objc_object> r = block ? block(element) : nil;
            results.push_back(r ? r : Ref<objc_object>(NSNull::null()));
        }
        return NSArray::arrayWithVector(std::move(results));
    }
    static Ref<NSArray> compactMap(NSArray* self, Transform block) {
        NSArray::Items results;
        // Without a block the result is an empty array, not nil.
        if (block)
            for (id element : self->items())
                if (Ref<objc_object> r = block(element)) results.push_back(r);
        return NSArray::arrayWithVector(std::move(results));
    }
    static Ref<objc_object> first(NSArray* self, Predicate block) {
        if (block)
            for (id element : self->items())
                if (block(element)) return Ref<objc_object>(element);
        return nil;
    }
};

OBJC_CATEGORY(NSArray, Functional) {
    using Impl = NSArray_Functional::Impl;
    using sel = NSArray_Functional::sel;
    objc::methods(cls, {
        OBJC_METHOD(map),
        OBJC_METHOD(compactMap),
        OBJC_METHOD(first),
    });
}
