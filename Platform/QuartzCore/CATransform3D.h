// Layer transforms: 4x4 matrices applied to row vectors (a point p becomes p * M), so the
// translation sits in m41, m42, m43 and Concat(a, b) applies a first, then b, as CGAffineTransform
// does. The affine transform [a b c d tx ty] corresponds to m11 = a, m12 = b, m21 = c, m22 = d,
// m41 = tx, m42 = ty.
#pragma once

#include "CoreGraphics/CGGeometry.h"
#include "objc/objc.h"

struct CATransform3D {
    CGFloat m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    CGFloat m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    CGFloat m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    CGFloat m41 = 0, m42 = 0, m43 = 0, m44 = 1;
    friend bool operator==(const CATransform3D&, const CATransform3D&) = default;
};
inline constexpr CATransform3D CATransform3DIdentity{};
OBJC_ENCODE_STRUCT(CATransform3D, "{CATransform3D=dddddddddddddddd}")

OBJC_EXPORT bool CATransform3DIsIdentity(CATransform3D t);
OBJC_EXPORT bool CATransform3DEqualToTransform(CATransform3D a, CATransform3D b);
OBJC_EXPORT CATransform3D CATransform3DMakeTranslation(CGFloat tx, CGFloat ty, CGFloat tz);
OBJC_EXPORT CATransform3D CATransform3DMakeScale(CGFloat sx, CGFloat sy, CGFloat sz);
// A rotation by angle radians about the axis (x, y, z); the identity for a zero axis. About the z
// axis it turns x towards y, as CGAffineTransformMakeRotation does.
OBJC_EXPORT CATransform3D CATransform3DMakeRotation(CGFloat angle, CGFloat x, CGFloat y, CGFloat z);
// These apply the new operation first, then t (as the platform's Translate,
// Scale and Rotate do): Translate(t, ...) = Concat(MakeTranslation(...), t).
OBJC_EXPORT CATransform3D CATransform3DTranslate(CATransform3D t, CGFloat tx, CGFloat ty, CGFloat tz);
OBJC_EXPORT CATransform3D CATransform3DScale(CATransform3D t, CGFloat sx, CGFloat sy, CGFloat sz);
OBJC_EXPORT CATransform3D CATransform3DRotate(CATransform3D t, CGFloat angle, CGFloat x, CGFloat y, CGFloat z);
OBJC_EXPORT CATransform3D CATransform3DConcat(CATransform3D a, CATransform3D b);
// The inverse; t itself when it is singular.
OBJC_EXPORT CATransform3D CATransform3DInvert(CATransform3D t);
OBJC_EXPORT CATransform3D CATransform3DMakeAffineTransform(CGAffineTransform m);
// Whether t has no z and no perspective part (it is exactly an affine transform of the plane).
OBJC_EXPORT bool CATransform3DIsAffine(CATransform3D t);
// The plane part of t (m11, m12, m21, m22, m41, m42); z and perspective parts are dropped.
OBJC_EXPORT CGAffineTransform CATransform3DGetAffineTransform(CATransform3D t);
// Applies t to a point of the plane (z = 0), dropping z and ignoring perspective.
OBJC_EXPORT CGPoint CATransform3DApplyToPoint(CGPoint p, CATransform3D t);
