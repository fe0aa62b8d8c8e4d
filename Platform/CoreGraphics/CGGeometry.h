// The geometry structures shared by Foundation, graphics and the UI toolkit, with the platform's
// type encodings. The functions on them live in CoreGraphics.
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
struct UIEdgeInsets {
    CGFloat top = 0, left = 0, bottom = 0, right = 0;
    friend bool operator==(const UIEdgeInsets&, const UIEdgeInsets&) = default;
};
struct NSDirectionalEdgeInsets {
    CGFloat top = 0, leading = 0, bottom = 0, trailing = 0;
    friend bool operator==(const NSDirectionalEdgeInsets&, const NSDirectionalEdgeInsets&) = default;
};
struct UIOffset {
    CGFloat horizontal = 0, vertical = 0;
    friend bool operator==(const UIOffset&, const UIOffset&) = default;
};
struct CATransform3D {
    CGFloat m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    CGFloat m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    CGFloat m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    CGFloat m41 = 0, m42 = 0, m43 = 0, m44 = 1;
    friend bool operator==(const CATransform3D&, const CATransform3D&) = default;
};
struct NSRange {
    unsigned long location = 0, length = 0;
    friend bool operator==(const NSRange&, const NSRange&) = default;
};

inline constexpr CGPoint CGPointMake(CGFloat x, CGFloat y) { return {x, y}; }
inline constexpr CGSize CGSizeMake(CGFloat w, CGFloat h) { return {w, h}; }
inline constexpr CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return {{x, y}, {w, h}}; }
inline constexpr UIEdgeInsets UIEdgeInsetsMake(CGFloat t, CGFloat l, CGFloat b, CGFloat r) { return {t, l, b, r}; }
inline constexpr UIOffset UIOffsetMake(CGFloat h, CGFloat v) { return {h, v}; }
inline constexpr NSRange NSMakeRange(unsigned long loc, unsigned long len) { return {loc, len}; }
inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};
inline constexpr CGAffineTransform CGAffineTransformIdentity{};
inline constexpr CATransform3D CATransform3DIdentity{};
inline constexpr UIEdgeInsets UIEdgeInsetsZero{};
inline constexpr UIOffset UIOffsetZero{};
inline constexpr unsigned long NSNotFound = 0x7fffffffffffffffUL;

OBJC_ENCODE_STRUCT(CGPoint, "{CGPoint=dd}")
OBJC_ENCODE_STRUCT(CGSize, "{CGSize=dd}")
OBJC_ENCODE_STRUCT(CGVector, "{CGVector=dd}")
OBJC_ENCODE_STRUCT(CGRect, "{CGRect={CGPoint=dd}{CGSize=dd}}")
OBJC_ENCODE_STRUCT(CGAffineTransform, "{CGAffineTransform=dddddd}")
OBJC_ENCODE_STRUCT(UIEdgeInsets, "{UIEdgeInsets=dddd}")
OBJC_ENCODE_STRUCT(NSDirectionalEdgeInsets, "{NSDirectionalEdgeInsets=dddd}")
OBJC_ENCODE_STRUCT(UIOffset, "{UIOffset=dd}")
OBJC_ENCODE_STRUCT(CATransform3D, "{CATransform3D=dddddddddddddddd}")
OBJC_ENCODE_STRUCT(NSRange, "{_NSRange=QQ}")
