// Recording contexts and image windows.
//
// A view's backing store is mostly empty: a label's text covers a few of its columns. On this
// platform's machines a page of memory written for the first time costs more than drawing into
// it, and a row of a backing store a screen wide is a page, so a label drawn into a bitmap of its
// full size pays for nearly every page it has. A recording context keeps what is drawn into it
// (no pixels) and tells where the drawing reached; an image window is an image of a rectangle of a
// larger image that is transparent outside it, and stands for that larger image.
#pragma once

#include <cstddef>

#include "CoreGraphics/CGContext.h"

// A context of width x height pixels that records what is drawn into it. It draws as the bitmap
// context of that size made by CGBitmapContextCreate(nullptr, ..., premultiplied ARGB first in host
// order) would: CGBitmapContextCreateImage gives that context's image, made from the record;
// CGBitmapContextGetData gives nil. Nil outside the image size caps.
OBJC_EXPORT Ref<CGContext> CGRecordingContextCreate(size_t width, size_t height);

// A recording context that only measures where its drawing reaches, and makes no image
// (CGBitmapContextCreateImage gives nil): drawing that knows its own extent without being drawn
// (text laid out already) counts it with CGRecordingContextAddInk instead.
OBJC_EXPORT Ref<CGContext> CGRecordingContextCreateForInk(size_t width, size_t height);

// The pixels the recording's drawing reached as cairo measures its ink, together with the
// rectangles added (device pixels, rows from the top; antialiased edges may reach a pixel beyond
// it). CGRectNull when nothing was drawn, or for a context that does not record.
OBJC_EXPORT CGRect CGRecordingContextGetInkBounds(CGContextRef c);

// Whether the context takes rectangles in place of drawing now: one made by
// CGRecordingContextCreateForInk, with no shadow, mask or transparency layer that would carry the
// drawing elsewhere.
OBJC_EXPORT bool CGRecordingContextTakesInk(CGContextRef c);
// Counts the rectangle (user space) as drawn, grown by the reach of outlines of `strokeWidth` (user
// space, 0 for none) stroked within it (half their width, times the context's miter limit for
// sharp corners), as far as the context's clip and size let drawing reach; false (nothing counted)
// where the context does not take ink: the caller draws instead.
OBJC_EXPORT bool CGRecordingContextAddInk(CGContextRef c, CGRect rect, CGFloat strokeWidth = 0);

// Where an image window lies: its top-left pixel at (x, y) of a fullWidth x fullHeight image that
// is transparent outside it.
struct CGImageWindowPlacement {
    size_t x = 0, y = 0, fullWidth = 0, fullHeight = 0;
};

// Makes the image (just made, not yet shared) the window of a larger image; false where the
// placement does not hold the image.
OBJC_EXPORT bool CGImageSetWindowPlacement(CGImageRef image, const CGImageWindowPlacement& placement);

// Whether the image is a window of a larger image, and where it lies.
OBJC_EXPORT bool CGImageGetWindowPlacement(CGImageRef image, CGImageWindowPlacement* placement);

// The whole image a window stands for (the image itself when it is no window; nil for nil).
OBJC_EXPORT Ref<CGImage> CGImageCreateFromWindow(CGImageRef image);

// Draws the whole image that `image` stands for into rect, exactly as CGContextDrawImage draws
// CGImageCreateFromWindow(image): the window alone where that paints the same pixels (plain
// blending, each image pixel on one device pixel), else the whole image made first.
OBJC_EXPORT void CGContextDrawImageWindow(CGContextRef c, CGRect rect, CGImageRef image);
