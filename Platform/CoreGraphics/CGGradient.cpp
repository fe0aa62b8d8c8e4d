#include "CoreGraphics/CGGradient.h"

#include "Foundation/NSArray.h"

OBJC_IMPLEMENTATION(CGGradient) { CFRegisterTypeIDForClass(cls); }

Ref<CGGradient> CGGradientCreateWithColorComponents(CGColorSpaceRef space, const CGFloat* components,
                                                   const CGFloat* locations, size_t count) {
    size_t n = CGColorSpaceGetNumberOfComponents(space);
    if (!space || !components || count == 0 || n == 0) return nil;
    Ref<CGGradient> g = CGGradient::alloc();
    g->space = space;
    for (size_t i = 0; i < count; ++i) {
        auto color = CGColorCreate(space, components + i * (n + 1));
        double loc = locations ? locations[i] : (count == 1 ? 0.0 : double(i) / double(count - 1));
        g->stops.push_back({loc, CGColorGetRGBA(color)});
    }
    return g;
}

Ref<CGGradient> CGGradientCreateWithColors(CGColorSpaceRef space, NSArray* colors, const CGFloat* locations) {
    if (!colors || colors->count() == 0) return nil;
    Ref<CGGradient> g = CGGradient::alloc();
    g->space = space ? Ref<CGColorSpace>(space) : CGColorSpaceCreateDeviceRGB();
    size_t count = colors->count();
    for (size_t i = 0; i < count; ++i) {
        auto* color = objc::dyn<CGColor>(colors->objectAtIndex(i));
        if (!color) continue;
        double loc = locations ? locations[i] : (count == 1 ? 0.0 : double(i) / double(count - 1));
        g->stops.push_back({loc, CGColorGetRGBA(color)});
    }
    if (g->stops.empty()) return nil;
    return g;
}

CGGradientRef CGGradientRetain(CGGradientRef gradient) { return static_cast<CGGradientRef>(objc_retain(gradient)); }
void CGGradientRelease(CGGradientRef gradient) { objc_release(gradient); }
CFTypeID CGGradientGetTypeID() { return CFRegisterTypeIDForClass(CGGradient::class_()); }
