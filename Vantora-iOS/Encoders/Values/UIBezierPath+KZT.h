// UIBezierPath(KZT): a path as base64 text (no line breaks) of a keyed archive, made without secure
// coding, whose root object is a UIBezierPath built from the path.
#pragma once

#include "UIKit/UIBezierPath.h"

struct UIBezierPath_KZT {
    struct sel {
        // Class operation: the path encoding, or nil when the archiver reports an error. An empty
        // path still gives an encoding.
        static inline const objc::Sel<Ref<NSString>(CGPath*)> kzt_encodedStringFromCGPath{"kzt_encodedStringFromCGPath:"};
    };
    struct Impl;  // the bodies (in the .cpp)
};

inline Ref<NSString> kzt_encodedStringFromCGPath(CGPathRef path) {
    return objc::send(UIBezierPath::class_(), UIBezierPath_KZT::sel::kzt_encodedStringFromCGPath, path);
}
