// Core Graphics call hooks: nineteen replacements of drawing-state, path-drawing and clipping
// functions. While a drawing recording (KZTDrawingRecorder.h) is in progress for the context a
// replacement is given, it updates the recorder's current state or adds a drawing record; then it
// calls the real function with the same arguments, so drawing never changes.
//
// kzt_hookCoreGraphics installs all nineteen by rebinding the imported-symbol slots of every loaded
// image (KZTRebind.h): calls that the application, the toolkit, other frameworks or the library
// make through their imports reach the replacements; calls inside the CoreGraphics library itself
// do not. Images loaded later as bundles are rebound when they load. There is no removal. Nothing
// in the library calls it.
#pragma once

#include "CoreGraphics/CGContext.h"

#define KZT_CG_EXPORT extern "C" __attribute__((visibility("default")))

KZT_CG_EXPORT void kzt_hookCoreGraphics();

// The replacements, with the signatures of the functions they replace.
KZT_CG_EXPORT void kzt_CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode);
KZT_CG_EXPORT void kzt_CGContextFillPath(CGContextRef c);
KZT_CG_EXPORT void kzt_CGContextStrokePath(CGContextRef c);
KZT_CG_EXPORT void kzt_CGContextSaveGState(CGContextRef c);
KZT_CG_EXPORT void kzt_CGContextRestoreGState(CGContextRef c);
KZT_CG_EXPORT void kzt_CGContextSetFillColorWithColor(CGContextRef c, CGColorRef color);
KZT_CG_EXPORT void kzt_CGContextSetStrokeColorWithColor(CGContextRef c, CGColorRef color);
KZT_CG_EXPORT void kzt_CGContextSetLineWidth(CGContextRef c, CGFloat width);
KZT_CG_EXPORT void kzt_CGContextSetLineJoin(CGContextRef c, CGLineJoin join);
KZT_CG_EXPORT void kzt_CGContextSetMiterLimit(CGContextRef c, CGFloat limit);
KZT_CG_EXPORT void kzt_CGContextSetShouldAntialias(CGContextRef c, bool shouldAntialias);
KZT_CG_EXPORT void kzt_CGContextSetAllowsAntialiasing(CGContextRef c, bool allowsAntialiasing);
KZT_CG_EXPORT void kzt_CGContextSetRenderingIntent(CGContextRef c, CGColorRenderingIntent intent);
KZT_CG_EXPORT void kzt_CGContextClip(CGContextRef c);
KZT_CG_EXPORT void kzt_CGContextEOClip(CGContextRef c);
KZT_CG_EXPORT void kzt_CGContextClipToRect(CGContextRef c, CGRect rect);
KZT_CG_EXPORT void kzt_CGContextClipToRects(CGContextRef c, const CGRect* rects, size_t count);
KZT_CG_EXPORT void kzt_CGContextClipToMask(CGContextRef c, CGRect rect, CGImageRef mask);
KZT_CG_EXPORT void kzt_CGContextEOFillPath(CGContextRef c);

// The real functions, saved by the rebinding (null until it has run).
KZT_CG_EXPORT void (*kzt_originalCGContextDrawPath)(CGContextRef, CGPathDrawingMode);
KZT_CG_EXPORT void (*kzt_originalCGContextFillPath)(CGContextRef);
KZT_CG_EXPORT void (*kzt_originalCGContextStrokePath)(CGContextRef);
KZT_CG_EXPORT void (*kzt_originalCGContextSaveGState)(CGContextRef);
KZT_CG_EXPORT void (*kzt_originalCGContextRestoreGState)(CGContextRef);
KZT_CG_EXPORT void (*kzt_originalCGContextSetFillColorWithColor)(CGContextRef, CGColorRef);
KZT_CG_EXPORT void (*kzt_originalCGContextSetStrokeColorWithColor)(CGContextRef, CGColorRef);
KZT_CG_EXPORT void (*kzt_originalCGContextSetLineWidth)(CGContextRef, CGFloat);
KZT_CG_EXPORT void (*kzt_originalCGContextSetLineJoin)(CGContextRef, CGLineJoin);
KZT_CG_EXPORT void (*kzt_originalCGContextSetMiterLimit)(CGContextRef, CGFloat);
KZT_CG_EXPORT void (*kzt_originalCGContextSetShouldAntialias)(CGContextRef, bool);
KZT_CG_EXPORT void (*kzt_originalCGContextSetAllowsAntialiasing)(CGContextRef, bool);
KZT_CG_EXPORT void (*kzt_originalCGContextSetRenderingIntent)(CGContextRef, CGColorRenderingIntent);
KZT_CG_EXPORT void (*kzt_originalCGContextClip)(CGContextRef);
KZT_CG_EXPORT void (*kzt_originalCGContextEOClip)(CGContextRef);
KZT_CG_EXPORT void (*kzt_originalCGContextClipToRect)(CGContextRef, CGRect);
KZT_CG_EXPORT void (*kzt_originalCGContextClipToRects)(CGContextRef, const CGRect*, size_t);
KZT_CG_EXPORT void (*kzt_originalCGContextClipToMask)(CGContextRef, CGRect, CGImageRef);
KZT_CG_EXPORT void (*kzt_originalCGContextEOFillPath)(CGContextRef);

#undef KZT_CG_EXPORT
