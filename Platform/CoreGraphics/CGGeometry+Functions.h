// Functions on the geometry structures: rectangles (with the platform's null and empty rules),
// points, sizes, affine transforms, and their text forms.
//
// Numbers in text forms are written in their shortest form that reads back to the same double
// (0, 0.5, 2730.6666666666665, 1e+20, inf); the platform prints with %.17g, which agrees except
// where %.17g shows representation noise (0.1 is written "0.1", not "0.10000000000000001").
#pragma once

#include <string>

#include "CoreGraphics/CGGeometry.h"
#include "objc/objc.h"

class NSString;

// The null rectangle: infinite origin, zero size. Operations on it give it back; it is empty.
OBJC_EXPORT extern const CGRect CGRectNull;
// The infinite rectangle: it contains every point.
OBJC_EXPORT extern const CGRect CGRectInfinite;

enum CGRectEdge : int { CGRectMinXEdge = 0, CGRectMinYEdge = 1, CGRectMaxXEdge = 2, CGRectMaxYEdge = 3 };

OBJC_EXPORT bool CGRectIsNull(CGRect r);
OBJC_EXPORT bool CGRectIsEmpty(CGRect r);  // null, or zero width or height
OBJC_EXPORT bool CGRectIsInfinite(CGRect r);
OBJC_EXPORT CGRect CGRectStandardize(CGRect r);  // non-negative width and height, same area
OBJC_EXPORT CGFloat CGRectGetMinX(CGRect r);
OBJC_EXPORT CGFloat CGRectGetMidX(CGRect r);
OBJC_EXPORT CGFloat CGRectGetMaxX(CGRect r);
OBJC_EXPORT CGFloat CGRectGetMinY(CGRect r);
OBJC_EXPORT CGFloat CGRectGetMidY(CGRect r);
OBJC_EXPORT CGFloat CGRectGetMaxY(CGRect r);
OBJC_EXPORT CGFloat CGRectGetWidth(CGRect r);   // of the standardised rectangle
OBJC_EXPORT CGFloat CGRectGetHeight(CGRect r);
OBJC_EXPORT bool CGRectEqualToRect(CGRect a, CGRect b);  // compares standardised rectangles
OBJC_EXPORT bool CGPointEqualToPoint(CGPoint a, CGPoint b);
OBJC_EXPORT bool CGSizeEqualToSize(CGSize a, CGSize b);
// The smallest rectangle holding both; a null argument is ignored (an empty one is not).
OBJC_EXPORT CGRect CGRectUnion(CGRect a, CGRect b);
// The common part; null when the rectangles do not overlap (touching edges do not overlap).
OBJC_EXPORT CGRect CGRectIntersection(CGRect a, CGRect b);
OBJC_EXPORT bool CGRectIntersectsRect(CGRect a, CGRect b);  // the intersection is not null
OBJC_EXPORT bool CGRectContainsPoint(CGRect r, CGPoint p);  // min edges inside, max edges outside
OBJC_EXPORT bool CGRectContainsRect(CGRect outer, CGRect inner);
OBJC_EXPORT CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy);  // null when it would turn inside out
OBJC_EXPORT CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy);
OBJC_EXPORT CGRect CGRectIntegral(CGRect r);  // origin rounded down, far edges rounded up
OBJC_EXPORT void CGRectDivide(CGRect r, CGRect* slice, CGRect* remainder, CGFloat amount, CGRectEdge edge);

// Affine transforms. Concat(t1, t2) applies t1 first, then t2.
OBJC_EXPORT CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty);
OBJC_EXPORT CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty);
OBJC_EXPORT CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy);
OBJC_EXPORT CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle);
OBJC_EXPORT CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty);
OBJC_EXPORT CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy);
OBJC_EXPORT CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle);
OBJC_EXPORT CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2);
OBJC_EXPORT CGAffineTransform CGAffineTransformInvert(CGAffineTransform t);  // t itself when singular
OBJC_EXPORT bool CGAffineTransformIsIdentity(CGAffineTransform t);
OBJC_EXPORT bool CGAffineTransformEqualToTransform(CGAffineTransform a, CGAffineTransform b);
OBJC_EXPORT CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t);
OBJC_EXPORT CGSize CGSizeApplyAffineTransform(CGSize s, CGAffineTransform t);
OBJC_EXPORT CGRect CGRectApplyAffineTransform(CGRect r, CGAffineTransform t);  // bounding box; null stays null

// Text forms: "{{0, 0}, {100, 50}}", "{x, y}", "{w, h}", "[a, b, c, d, tx, ty]", "{dx, dy}".
OBJC_EXPORT std::string CGFloatText(CGFloat v);  // the number style above
OBJC_EXPORT Ref<NSString> NSStringFromCGRect(CGRect r);
OBJC_EXPORT Ref<NSString> NSStringFromCGPoint(CGPoint p);
OBJC_EXPORT Ref<NSString> NSStringFromCGSize(CGSize s);
OBJC_EXPORT Ref<NSString> NSStringFromCGVector(CGVector v);
OBJC_EXPORT Ref<NSString> NSStringFromCGAffineTransform(CGAffineTransform t);
// Parsing: the numbers are read in order wherever they stand; missing or unreadable ones are 0,
// so text that holds no numbers gives the zero value.
OBJC_EXPORT CGRect CGRectFromString(NSString* s);
OBJC_EXPORT CGPoint CGPointFromString(NSString* s);
OBJC_EXPORT CGSize CGSizeFromString(NSString* s);
OBJC_EXPORT CGVector CGVectorFromString(NSString* s);
OBJC_EXPORT CGAffineTransform CGAffineTransformFromString(NSString* s);
// The first `count` numbers of the text, in order wherever they stand (the reading above, for the
// text forms of other frameworks' geometry).
OBJC_EXPORT void CGFloatsFromString(NSString* s, CGFloat* out, size_t count);
