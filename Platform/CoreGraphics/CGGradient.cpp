/*
 * Builds gradients as a colour space plus a list of stops, from raw component values or from an
 * array of colour objects. Both creators make the object through Impl, which fills its private
 * fields, and append one stop per usable colour, stored as RGBA.
 */
#include "CoreGraphics/CGGradient.h"

#include "Foundation/NSArray.h"

struct CGGradient::Impl {
    static Ref<CGGradient> make(CGColorSpace* space) {
        Ref<CGGradient> g = CGGradient::alloc();
        g->space_ = space;
        return g;
    }
    static void addStop(CGGradient* self, CGFloat location, CGColorRGBA color) {
        self->stops_.push_back({location, color});
    }
};

OBJC_IMPLEMENTATION(CGGradient) { CFRegisterTypeIDForClass(cls); }

namespace {

// Where the i-th of count colours sits: the given location, or evenly spaced.
CGFloat locationOf(const CGFloat* locations, size_t i, size_t count) {
    if (locations) return locations[i];
    // Three colours land at 0, 0.5 and 1; a lone colour is given 0 to avoid dividing zero by zero.
    return count == 1 ? 0.0 : double(i) / double(count - 1);
}

}  // namespace

Ref<CGGradient> CGGradientCreateWithColorComponents(CGColorSpaceRef space, const CGFloat* components,
                                                   const CGFloat* locations, size_t count) {
    size_t n = CGColorSpaceGetNumberOfComponents(space);
    if (!space || !components || count == 0 || n == 0) return nil;
    Ref<CGGradient> g = CGGradient::Impl::make(space);
    for (size_t i = 0; i < count; ++i) {
        // Each colour takes n components plus alpha, so with n = 3 the third one starts at index
        // 8.
        Ref<CGColor> color = CGColorCreate(space, components + i * (n + 1));
        CGGradient::Impl::addStop(g, locationOf(locations, i, count), CGColorGetRGBA(color));
    }
    return g;
}

Ref<CGGradient> CGGradientCreateWithColors(CGColorSpaceRef space, NSArray* colors, const CGFloat* locations) {
    if (!colors || colors->count() == 0) return nil;
    Ref<CGColorSpace> gradientSpace = space ? Ref<CGColorSpace>(space) : CGColorSpaceCreateDeviceRGB();
    Ref<CGGradient> g = CGGradient::Impl::make(gradientSpace);
    size_t count = colors->count();
    for (size_t i = 0; i < count; ++i) {
        auto* color = objc::dyn<CGColor>(colors->objectAtIndex(i));
        if (!color) continue;
        // The index counts skipped objects too, so locations stay matched to array positions: with
        // the middle of three skipped, the others remain at 0 and 1.
        CGGradient::Impl::addStop(g, locationOf(locations, i, count), CGColorGetRGBA(color));
    }
    // An array with no CGColor in it gives nil, not a gradient without stops.
    if (g->stops().empty()) return nil;
    return g;
}

CGGradientRef CGGradientRetain(CGGradientRef gradient) { return static_cast<CGGradientRef>(objc_retain(gradient)); }
void CGGradientRelease(CGGradientRef gradient) { objc_release(gradient); }
CFTypeID CGGradientGetTypeID() { return CFRegisterTypeIDForClass(CGGradient::class_()); }
