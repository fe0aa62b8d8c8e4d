// CoreGraphics's geometry: CGFloat, points, sizes, vectors, rectangles and affine transforms, with
// the platform's type encodings (so that NSValue boxes them). The functions on them are in
// CGGeometry+Functions.h. The toolkit's insets and offsets are UIKit's (UIGeometry.h), 3D transforms
// QuartzCore's (CATransform3D.h), ranges Foundation's (NSRange.h).
#pragma once

#include "objc/encoding.h"

using CGFloat = double;

struct CGPoint {
    CGFloat x = 0, y = 0;
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};
struct CGSize {
    CGFloat width = 0, height = 0;
    friend bool operator==(const CGSize&, const CGSize&) = default;
};
struct CGVector {
    CGFloat dx = 0, dy = 0;
    friend bool operator==(const CGVector&, const CGVector&) = default;
};
struct CGRect {
    CGPoint origin;
    CGSize size;
    friend bool operator==(const CGRect&, const CGRect&) = default;
};
struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    friend bool operator==(const CGAffineTransform&, const CGAffineTransform&) = default;
};

inline constexpr CGPoint CGPointMake(CGFloat x, CGFloat y) { return {x, y}; }
inline constexpr CGSize CGSizeMake(CGFloat w, CGFloat h) { return {w, h}; }
inline constexpr CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return {{x, y}, {w, h}}; }
inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};
inline constexpr CGAffineTransform CGAffineTransformIdentity{};

OBJC_ENCODE_STRUCT(CGPoint, "{CGPoint=dd}")
OBJC_ENCODE_STRUCT(CGSize, "{CGSize=dd}")
OBJC_ENCODE_STRUCT(CGVector, "{CGVector=dd}")
OBJC_ENCODE_STRUCT(CGRect, "{CGRect={CGPoint=dd}{CGSize=dd}}")
OBJC_ENCODE_STRUCT(CGAffineTransform, "{CGAffineTransform=dddddd}")

