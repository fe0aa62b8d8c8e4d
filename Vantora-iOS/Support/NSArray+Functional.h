// NSArray(Functional): three collection operations with blocks.
//   map:         the block's result for every element, in order; a nil result is stored as NSNull,
//                so the result has as many elements as the array
//   compactMap:  the same with nil results left out
//   first:       the first element the block answers YES for, else nil
#pragma once

#include <functional>

#include "Foundation/NSArray.h"

struct NSArray_Functional {
    using Transform = std::function<Ref<objc_object>(id element)>;
    using Predicate = std::function<bool(id element)>;
    struct sel {
        static inline const objc::Sel<Ref<NSArray>(Transform)> map{"map:"};
        static inline const objc::Sel<Ref<NSArray>(Transform)> compactMap{"compactMap:"};
        static inline const objc::Sel<Ref<objc_object>(Predicate)> first{"first:"};
    };
    struct Impl;  // the bodies (in the .cpp)
};

inline Ref<NSArray> kzt_map(NSArray* array, NSArray_Functional::Transform block) {
    return objc::send(array, NSArray_Functional::sel::map, std::move(block));
}
inline Ref<NSArray> kzt_compactMap(NSArray* array, NSArray_Functional::Transform block) {
    return objc::send(array, NSArray_Functional::sel::compactMap, std::move(block));
}
inline Ref<objc_object> kzt_first(NSArray* array, NSArray_Functional::Predicate block) {
    return objc::send(array, NSArray_Functional::sel::first, std::move(block));
}
