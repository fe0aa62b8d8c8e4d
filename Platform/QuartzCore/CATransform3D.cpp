/*
 * Does the arithmetic of 4x4 layer transforms, passed by value so that no caller's matrix changes.
 * The Make functions begin with the identity that a default-built CATransform3D holds and
 * overwrite just the entries they need. Translate, Scale and Rotate build such a matrix and put it
 * in front of t through Concat. Concat and Invert work on double arrays that toArray fills and
 * fromArray reads back.
 */
#include "QuartzCore/CATransform3D.h"

#include <cmath>

namespace {

using M = double[4][4];

// Walks the fields from m11 in declaration order, row by row: index 6 goes to out[1][2], which is
// m23. Reordering the struct's fields or putting one between them would break this and fromArray.
void toArray(const CATransform3D& t, M out) {
    const CGFloat* p = &t.m11;
    for (int i = 0; i < 16; ++i) out[i / 4][i % 4] = p[i];
}
CATransform3D fromArray(const M a) {
    CATransform3D t;
    CGFloat* p = &t.m11;
    for (int i = 0; i < 16; ++i) p[i] = a[i / 4][i % 4];
    return t;
}

}  // namespace

// Exact comparison of the 16 entries: rounding residue makes it false, and so does a NaN.
bool CATransform3DIsIdentity(CATransform3D t) { return t == CATransform3DIdentity; }
bool CATransform3DEqualToTransform(CATransform3D a, CATransform3D b) { return a == b; }

CATransform3D CATransform3DMakeTranslation(CGFloat tx, CGFloat ty, CGFloat tz) {
    CATransform3D t;
    t.m41 = tx;
    t.m42 = ty;
    t.m43 = tz;
    return t;
}

CATransform3D CATransform3DMakeScale(CGFloat sx, CGFloat sy, CGFloat sz) {
    CATransform3D t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

CATransform3D CATransform3DMakeRotation(CGFloat angle, CGFloat x, CGFloat y, CGFloat z) {
    double len = std::sqrt(x * x + y * y + z * z);
    // Catches a zero axis before the division, and also a NaN or a length that overflowed to
    // infinity.
    if (len == 0 || !std::isfinite(len)) return CATransform3DIdentity;
    x /= len;
    y /= len;
    z /= len;
    double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    CATransform3D t;
    t.m11 = c + x * x * k;
    t.m12 = x * y * k + z * s;
    t.m13 = x * z * k - y * s;
    t.m21 = x * y * k - z * s;
    t.m22 = c + y * y * k;
    t.m23 = y * z * k + x * s;
    t.m31 = x * z * k + y * s;
    t.m32 = y * z * k - x * s;
    t.m33 = c + z * z * k;
    return t;
}

CATransform3D CATransform3DConcat(CATransform3D a, CATransform3D b) {
    M x, y, r;
    toArray(a, x);
    toArray(b, y);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += x[i][k] * y[k][j];
            r[i][j] = s;
        }
    return fromArray(r);
}

// The offset is scaled and turned by t: translating a scale of 2 by tx = 10 gives m41 = 20, not
// 10.
CATransform3D CATransform3DTranslate(CATransform3D t, CGFloat tx, CGFloat ty, CGFloat tz) {
    return CATransform3DConcat(CATransform3DMakeTranslation(tx, ty, tz), t);
}
CATransform3D CATransform3DScale(CATransform3D t, CGFloat sx, CGFloat sy, CGFloat sz) {
    return CATransform3DConcat(CATransform3DMakeScale(sx, sy, sz), t);
}
CATransform3D CATransform3DRotate(CATransform3D t, CGFloat angle, CGFloat x, CGFloat y, CGFloat z) {
    if (x == 0 && y == 0 && z == 0) return t;
    return CATransform3DConcat(CATransform3DMakeRotation(angle, x, y, z), t);
}

CATransform3D CATransform3DInvert(CATransform3D t) {
    // Gauss-Jordan elimination with partial pivoting.
    M a, inv;
    toArray(t, a);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) inv[i][j] = i == j ? 1 : 0;
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // The bound is absolute. MakeScale(1, 1, 0) has no usable pivot in the third column, so it
        // comes back unchanged, and the caller gets no other sign of failure.
        if (std::fabs(a[pivot][col]) < 1e-12) return t;
        if (pivot != col)
            for (int j = 0; j < 4; ++j) {
                std::swap(a[pivot][j], a[col][j]);
                std::swap(inv[pivot][j], inv[col][j]);
            }
        // Copied first, because the loop overwrites a[col][col] on its way along the row; f below
        // is copied for the same reason.
        double d = a[col][col];
        for (int j = 0; j < 4; ++j) {
            a[col][j] /= d;
            inv[col][j] /= d;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0) continue;
            double f = a[r][col];
            for (int j = 0; j < 4; ++j) {
                a[r][j] -= f * a[col][j];
                inv[r][j] -= f * inv[col][j];
            }
        }
    }
    return fromArray(inv);
}

CATransform3D CATransform3DMakeAffineTransform(CGAffineTransform m) {
    CATransform3D t;
    t.m11 = m.a;
    t.m12 = m.b;
    t.m21 = m.c;
    t.m22 = m.d;
    t.m41 = m.tx;
    t.m42 = m.ty;
    return t;
}

bool CATransform3DIsAffine(CATransform3D t) {
    // No tolerance: a residue of 1e-17 in a z or perspective entry is enough for false.
    return t.m13 == 0 && t.m14 == 0 && t.m23 == 0 && t.m24 == 0 && t.m31 == 0 && t.m32 == 0 && t.m33 == 1 &&
           t.m34 == 0 && t.m43 == 0 && t.m44 == 1;
}

CGAffineTransform CATransform3DGetAffineTransform(CATransform3D t) { return {t.m11, t.m12, t.m21, t.m22, t.m41, t.m42}; }

CGPoint CATransform3DApplyToPoint(CGPoint p, CATransform3D t) {
    return {p.x * t.m11 + p.y * t.m21 + t.m41, p.x * t.m12 + p.y * t.m22 + t.m42};
}
