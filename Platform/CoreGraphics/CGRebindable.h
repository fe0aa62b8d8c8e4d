// The drawing-state, path-drawing and clipping functions of CGContext.h that a drawing recorder may
// rebind: the one list of them. CGContext.h declares them from it; the capture library makes its
// replacements, the pointers to the real functions and its rebinding table from it too, so that a
// function added here is declared, replaced and rebound everywhere (a missing replacement does not
// link).
//
// X(result, name, parameters) for each function, in the order of the declarations.
#pragma once

#define CG_REBINDABLE_FUNCTIONS(X)                                                                    \
    X(void, CGContextDrawPath, (CGContextRef c, CGPathDrawingMode mode))                              \
    X(void, CGContextFillPath, (CGContextRef c))                                                      \
    X(void, CGContextEOFillPath, (CGContextRef c))                                                    \
    X(void, CGContextStrokePath, (CGContextRef c))                                                    \
    X(void, CGContextSaveGState, (CGContextRef c))                                                    \
    /* RestoreGState is ignored without a saved state. */                                             \
    X(void, CGContextRestoreGState, (CGContextRef c))                                                 \
    X(void, CGContextSetFillColorWithColor, (CGContextRef c, CGColorRef color))                       \
    X(void, CGContextSetStrokeColorWithColor, (CGContextRef c, CGColorRef color))                     \
    X(void, CGContextSetLineWidth, (CGContextRef c, CGFloat width))                                   \
    X(void, CGContextSetLineJoin, (CGContextRef c, CGLineJoin join))                                  \
    X(void, CGContextSetMiterLimit, (CGContextRef c, CGFloat limit))                                  \
    X(void, CGContextSetShouldAntialias, (CGContextRef c, bool shouldAntialias))                      \
    X(void, CGContextSetAllowsAntialiasing, (CGContextRef c, bool allowsAntialiasing))                \
    X(void, CGContextSetRenderingIntent, (CGContextRef c, CGColorRenderingIntent intent))             \
    X(void, CGContextClip, (CGContextRef c))                                                          \
    X(void, CGContextEOClip, (CGContextRef c))                                                        \
    X(void, CGContextClipToRect, (CGContextRef c, CGRect rect))                                       \
    X(void, CGContextClipToRects, (CGContextRef c, const CGRect* rects, size_t count))                \
    /* ClipToMask clips to the mask drawn into rect: an image mask paints where its samples are 0, */ \
    /* a grey image without alpha where it is white, any other image where it is opaque. Outside  */ \
    /* rect is clipped out.                                                                        */ \
    X(void, CGContextClipToMask, (CGContextRef c, CGRect rect, CGImageRef mask))
