// Gradients: colour stops at locations from 0 to 1.
#pragma once

#include <vector>

#include "CoreGraphics/CGColor.h"

class NSArray;

enum CGGradientDrawingOptions : uint32_t {
    kCGGradientDrawsBeforeStartLocation = 1u << 0,
    kCGGradientDrawsAfterEndLocation = 1u << 1,
};

class OBJC_EXPORT CGGradient : public NSObject {
    OBJC_CLASS(CGGradient, NSObject)
public:
    struct Stop {
        CGFloat location;
        CGColorRGBA color;  // straight RGBA
    };
    CGColorSpace* space() const { return space_.get(); }
    const std::vector<Stop>& stops() const { return stops_; }  // in the order given

private:
    Ref<CGColorSpace> space_;
    std::vector<Stop> stops_;
};
using CGGradientRef = CGGradient*;

// components: count colours of the space's component count plus alpha each; locations may be nil
// (evenly spaced). nil for a nil space, no colours, or a pattern space.
OBJC_EXPORT Ref<CGGradient> CGGradientCreateWithColorComponents(CGColorSpaceRef space, const CGFloat* components,
                                                               const CGFloat* locations, size_t count);
// colors: an array of CGColor objects (other objects are skipped).
OBJC_EXPORT Ref<CGGradient> CGGradientCreateWithColors(CGColorSpaceRef space, NSArray* colors, const CGFloat* locations);
OBJC_EXPORT CGGradientRef CGGradientRetain(CGGradientRef gradient);
OBJC_EXPORT void CGGradientRelease(CGGradientRef gradient);
OBJC_EXPORT CFTypeID CGGradientGetTypeID();
