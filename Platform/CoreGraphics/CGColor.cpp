/*
 * Builds colour spaces, patterns and colours as runtime objects, and compares, hashes, describes
 * and converts them. The nested Impl structs fill in the private fields, and the public functions
 * check their arguments before calling them. The device spaces and the constant colours are made
 * once and shared for the life of the process, while other objects are new on each call, so
 * equality goes by content instead of by address. Objects are not changed after they are made: a
 * changed alpha yields a new colour. Drawing code gets plain RGBA numbers from CGColorGetRGBA,
 * whatever the colour's model is.
 */
#include "CoreGraphics/CGColor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGImage.h"
#include "Foundation/NSString.h"

// CGColorSpaceCreateWithName and CGColorGetConstantColor compare the characters, not the address
// of these constants, so the texts here must stay equal to the ones spelled out in those
// functions.
NSString* const kCGColorSpaceSRGB = NSString::literal("kCGColorSpaceSRGB");
NSString* const kCGColorSpaceExtendedSRGB = NSString::literal("kCGColorSpaceExtendedSRGB");
NSString* const kCGColorSpaceDisplayP3 = NSString::literal("kCGColorSpaceDisplayP3");
NSString* const kCGColorSpaceGenericRGB = NSString::literal("kCGColorSpaceGenericRGB");
NSString* const kCGColorSpaceGenericGray = NSString::literal("kCGColorSpaceGenericGray");
NSString* const kCGColorSpaceGenericGrayGamma2_2 = NSString::literal("kCGColorSpaceGenericGrayGamma2_2");
NSString* const kCGColorSpaceExtendedGray = NSString::literal("kCGColorSpaceExtendedGray");
NSString* const kCGColorSpaceGenericCMYK = NSString::literal("kCGColorSpaceGenericCMYK");
NSString* const kCGColorWhite = NSString::literal("kCGColorWhite");
NSString* const kCGColorBlack = NSString::literal("kCGColorBlack");
NSString* const kCGColorClear = NSString::literal("kCGColorClear");

namespace {

// Indexed by the value of CGColorSpaceModel, so the order must follow the enum: monochrome is 0
// and takes the first entry, RGB is 1 and takes the second. The unknown model is -1 and is handled
// by describeSpace.
constexpr const char* kModelNames[] = {"kCGColorSpaceModelMonochrome", "kCGColorSpaceModelRGB",
                                       "kCGColorSpaceModelCMYK",       "kCGColorSpaceModelLab",
                                       "kCGColorSpaceModelDeviceN",    "kCGColorSpaceModelIndexed",
                                       "kCGColorSpaceModelPattern",    "kCGColorSpaceModelXYZ"};

std::string describeSpace(CGColorSpace* s) {
    if (!s) return "nil";
    CGColorSpaceModel model = s->model();
    std::string m = model >= 0 && size_t(model) < std::size(kModelNames) ? kModelNames[model] : "kCGColorSpaceModelUnknown";
    return "<CGColorSpace " + objc::pointerText(s) + "> (" + m + "; " + s->name() + ")";
}

// Counts colour components without alpha, so alpha sits at this index in a component array: 1 for
// grey, 3 for RGB, 4 for CMYK. A result of 0 covers nil, pattern, DeviceN and unknown spaces, and
// CGColorCreate takes it as a refusal.
size_t componentCount(CGColorSpace* s) {
    if (!s) return 0;
    switch (s->model()) {
        case kCGColorSpaceModelMonochrome: return 1;
        case kCGColorSpaceModelRGB: case kCGColorSpaceModelLab: case kCGColorSpaceModelXYZ: return 3;
        case kCGColorSpaceModelCMYK: return 4;
        case kCGColorSpaceModelIndexed: return 1;
        default: return 0;
    }
}

// Multipliers of the colour hash (a polynomial over the model and the components).
constexpr unsigned long kColorHashModelFactor = 31;
constexpr unsigned long kColorHashComponentFactor = 1000003;

}  // namespace

struct CGColorSpace::Impl {
    static Ref<CGColorSpace> make(CGColorSpaceModel model, std::string name, CGColorSpace* base = nullptr) {
        Ref<CGColorSpace> s = CGColorSpace::alloc();
        s->model_ = model;
        s->name_ = std::move(name);
        s->base_ = base;
        return s;
    }
    // The shared device spaces live for the whole process.
    static CGColorSpace* shared(CGColorSpaceModel model) {
        // Function statics are initialised once even when several threads arrive together, so
        // callers asking for the same device model get the same object, and comparing two such
        // spaces ends at the pointer test.
        static CGColorSpace* const gray = immortal(kCGColorSpaceModelMonochrome, "kCGColorSpaceDeviceGray");
        static CGColorSpace* const rgb = immortal(kCGColorSpaceModelRGB, "kCGColorSpaceDeviceRGB");
        static CGColorSpace* const cmyk = immortal(kCGColorSpaceModelCMYK, "kCGColorSpaceDeviceCMYK");
        switch (model) {
            case kCGColorSpaceModelMonochrome: return gray;
            case kCGColorSpaceModelCMYK: return cmyk;
            default: return rgb;
        }
    }
    // The object is made immortal before its reference leaves the Ref, so the retains and releases
    // of later holders cannot bring it to an end while the statics in shared still point at it.
    static CGColorSpace* immortal(CGColorSpaceModel model, const char* name) {
        Ref<CGColorSpace> s = make(model, name);
        s->makeImmortal();
        return s.release();
    }

    static bool isEqual(CGColorSpace* self, id other) {
        return CGColorSpaceEqualToColorSpace(self, objc::dyn<CGColorSpace>(other));
    }
    // Equal spaces have equal names, so hashing the name alone agrees with isEqual. Pattern spaces
    // over different bases share a hash, which costs a comparison but gives no wrong answer.
    static unsigned long hash(CGColorSpace* self) { return static_cast<unsigned long>(std::hash<std::string>()(self->name_)); }
    static Ref<NSString> description(CGColorSpace* self) { return NSStr(describeSpace(self)); }
};

OBJC_IMPLEMENTATION(CGColorSpace) {
    CFRegisterTypeIDForClass(cls);
    objc::methods(cls, {
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(description),
    });
}

struct CGPattern::Impl {
    static Ref<CGPattern> make(CGImage* image) {
        Ref<CGPattern> p = CGPattern::alloc();
        p->image_ = image;
        return p;
    }
};

OBJC_IMPLEMENTATION(CGPattern) { CFRegisterTypeIDForClass(cls); }

struct CGColor::Impl {
    static Ref<CGColor> make(CGColorSpace* space, std::vector<CGFloat> comps, CGPattern* pattern = nullptr) {
        Ref<CGColor> c = CGColor::alloc();
        c->space_ = space;
        c->components_ = std::move(comps);
        c->pattern_ = pattern;
        return c;
    }

    static bool isEqual(CGColor* self, id other) { return CGColorEqualToColor(self, objc::dyn<CGColor>(other)); }
    static unsigned long hash(CGColor* self) {
        // Equal colours must give equal hashes, so this uses just the model and the components,
        // both of which CGColorEqualToColor requires to match. The multiplication binds tighter
        // than the exclusive or, so the running value is scaled before the next component is mixed
        // in, which makes the order of components count.
        unsigned long h = static_cast<unsigned long>(self->space_ ? self->space_->model() : 0) * kColorHashModelFactor;
        for (double v : self->components_) h = h * kColorHashComponentFactor ^ std::hash<double>()(v);
        return h;
    }
    static Ref<NSString> description(CGColor* self) {
        std::string s = "<CGColor " + objc::pointerText(self) + "> [" + describeSpace(self->space_) + "] ( ";
        for (double v : self->components_) s += CGFloatText(v) + " ";
        return NSStr(s + ")");
    }
};

OBJC_IMPLEMENTATION(CGColor) {
    CFRegisterTypeIDForClass(cls);
    objc::methods(cls, {
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(description),
    });
}

namespace {
using SpaceImpl = CGColorSpace::Impl;
using ColorImpl = CGColor::Impl;
}  // namespace

// Colour spaces ----------------------------------------------------------------------------------

Ref<CGColorSpace> CGColorSpaceCreateDeviceGray() { return SpaceImpl::shared(kCGColorSpaceModelMonochrome); }
Ref<CGColorSpace> CGColorSpaceCreateDeviceRGB() { return SpaceImpl::shared(kCGColorSpaceModelRGB); }
Ref<CGColorSpace> CGColorSpaceCreateDeviceCMYK() { return SpaceImpl::shared(kCGColorSpaceModelCMYK); }
Ref<CGColorSpace> CGColorSpaceCreatePattern(CGColorSpaceRef base) {
    // Makes a new object on each call; two pattern spaces are equal when their bases are.
    return SpaceImpl::make(kCGColorSpaceModelPattern, "kCGColorSpacePattern", base);
}
Ref<CGColorSpace> CGColorSpaceCreateWithName(NSString* name) {
    if (!name) return nil;
    // The name is kept in the space and is what tells spaces of one model apart: sRGB and Display
    // P3 are both RGB with three components, yet compare unequal. No conversion between them
    // happens here.
    const std::string& n = name->utf8();
    if (n == "kCGColorSpaceSRGB" || n == "kCGColorSpaceExtendedSRGB" || n == "kCGColorSpaceDisplayP3" ||
        n == "kCGColorSpaceGenericRGB" || n == "kCGColorSpaceLinearSRGB" || n == "kCGColorSpaceExtendedLinearSRGB")
        return SpaceImpl::make(kCGColorSpaceModelRGB, n);
    if (n == "kCGColorSpaceGenericGray" || n == "kCGColorSpaceGenericGrayGamma2_2" || n == "kCGColorSpaceExtendedGray" ||
        n == "kCGColorSpaceLinearGray")
        return SpaceImpl::make(kCGColorSpaceModelMonochrome, n);
    if (n == "kCGColorSpaceGenericCMYK") return SpaceImpl::make(kCGColorSpaceModelCMYK, n);
    return nil;
}
CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space) { return space ? space->model() : kCGColorSpaceModelUnknown; }
size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space) { return componentCount(space); }
CGColorSpaceRef CGColorSpaceGetBaseColorSpace(CGColorSpaceRef space) { return space ? space->base() : nullptr; }
Ref<NSString> CGColorSpaceCopyName(CGColorSpaceRef space) { return space ? NSStr(space->name()) : nil; }
bool CGColorSpaceEqualToColorSpace(CGColorSpaceRef a, CGColorSpaceRef b) {
    if (a == b) return true;
    if (!a || !b) return false;
    if (a->model() != b->model() || a->name() != b->name()) return false;
    // Compares the bases of pattern spaces in the same way. The recursion ends when both bases are
    // nil or the same object, which the first test catches, or when just one of them is nil.
    return CGColorSpaceEqualToColorSpace(a->base(), b->base());
}
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space) { return static_cast<CGColorSpaceRef>(objc_retain(space)); }
void CGColorSpaceRelease(CGColorSpaceRef space) { objc_release(space); }
CFTypeID CGColorSpaceGetTypeID() { return CFRegisterTypeIDForClass(CGColorSpace::class_()); }

Ref<CGPattern> CGPatternCreateWithImage(CGImage* image) {
    if (!image) return nil;
    return CGPattern::Impl::make(image);
}
CGImage* CGPatternGetImage(CGPatternRef pattern) { return pattern ? pattern->image() : nullptr; }

// Colours ----------------------------------------------------------------------------------------

Ref<CGColor> CGColorCreate(CGColorSpaceRef space, const CGFloat* components) {
    if (!space || !components || space->model() == kCGColorSpaceModelPattern) return nil;
    size_t n = componentCount(space);
    if (n == 0) return nil;
    // Reads one value more than the space has components, for the alpha: the caller must supply 2
    // numbers for grey, 4 for RGB and 5 for CMYK. The values are copied unclamped; CGColorGetRGBA
    // limits them when they are used.
    return ColorImpl::make(space, std::vector<CGFloat>(components, components + n + 1));
}
Ref<CGColor> CGColorCreateGenericRGB(CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    return ColorImpl::make(SpaceImpl::shared(kCGColorSpaceModelRGB), {r, g, b, a});
}
Ref<CGColor> CGColorCreateSRGB(CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    // Uses the same shared device RGB space as CGColorCreateGenericRGB, so the two functions give
    // equal colours for equal numbers.
    return ColorImpl::make(SpaceImpl::shared(kCGColorSpaceModelRGB), {r, g, b, a});
}
Ref<CGColor> CGColorCreateGenericGray(CGFloat gray, CGFloat a) {
    return ColorImpl::make(SpaceImpl::shared(kCGColorSpaceModelMonochrome), {gray, a});
}
Ref<CGColor> CGColorCreateGenericCMYK(CGFloat c, CGFloat m, CGFloat y, CGFloat k, CGFloat a) {
    return ColorImpl::make(SpaceImpl::shared(kCGColorSpaceModelCMYK), {c, m, y, k, a});
}
Ref<CGColor> CGColorCreateWithPattern(CGColorSpaceRef space, CGPatternRef pattern, const CGFloat* components) {
    if (!space || space->model() != kCGColorSpaceModelPattern || !pattern) return nil;
    // Keeps the alpha and drops the colour values before it. With an RGB base the alpha is
    // components[3], and with no base it is components[0]. Missing components mean an opaque
    // pattern.
    return ColorImpl::make(space, {components ? components[componentCount(space->base())] : 1.0}, pattern);
}
Ref<CGColor> CGColorCreateCopy(CGColorRef color) {
    return color ? ColorImpl::make(color->space(), color->components(), color->pattern()) : nil;
}
Ref<CGColor> CGColorCreateCopyWithAlpha(CGColorRef color, CGFloat alpha) {
    if (!color) return nil;
    // A copy of the vector, so the colour passed in keeps its alpha. The last element is the alpha
    // in each model, which is why back() is enough.
    auto comps = color->components();
    if (!comps.empty()) comps.back() = std::clamp(alpha, 0.0, 1.0);
    return ColorImpl::make(color->space(), std::move(comps), color->pattern());
}
CGColorRef CGColorGetConstantColor(NSString* name) {
    // The three colours are built on the first call, whatever name is asked for, and are immortal
    // because callers get a bare pointer without a reference of their own.
    auto make = [](double w, double a) {
        auto c = CGColorCreateGenericGray(w, a);
        c->makeImmortal();
        return c.release();
    };
    static CGColor* const white = make(1, 1);
    static CGColor* const black = make(0, 1);
    static CGColor* const clear = make(0, 0);
    if (!name) return nullptr;
    if (name->isEqualToString("kCGColorWhite")) return white;
    if (name->isEqualToString("kCGColorBlack")) return black;
    if (name->isEqualToString("kCGColorClear")) return clear;
    return nullptr;
}
const CGFloat* CGColorGetComponents(CGColorRef color) {
    // Points into the colour's own storage, so it is valid for as long as the colour lives.
    return color && !color->components().empty() ? color->components().data() : nullptr;
}
size_t CGColorGetNumberOfComponents(CGColorRef color) { return color ? color->components().size() : 0; }
CGFloat CGColorGetAlpha(CGColorRef color) {
    return color && !color->components().empty() ? color->components().back() : 0;
}
CGColorSpaceRef CGColorGetColorSpace(CGColorRef color) { return color ? color->space() : nullptr; }
CGPatternRef CGColorGetPattern(CGColorRef color) { return color ? color->pattern() : nullptr; }
bool CGColorEqualToColor(CGColorRef a, CGColorRef b) {
    if (a == b) return true;
    if (!a || !b) return false;
    // Components must match exactly, without a tolerance. Patterns are compared by address, so two
    // patterns made from the same image give unequal colours.
    return CGColorSpaceEqualToColorSpace(a->space(), b->space()) && a->components() == b->components() &&
           a->pattern() == b->pattern();
}
CGColorRef CGColorRetain(CGColorRef color) { return static_cast<CGColorRef>(objc_retain(color)); }
void CGColorRelease(CGColorRef color) { objc_release(color); }
CFTypeID CGColorGetTypeID() { return CFRegisterTypeIDForClass(CGColor::class_()); }

CGColorRGBA CGColorGetRGBA(CGColorRef color) {
    if (!color || color->components().empty()) return {};
    const auto& c = color->components();
    // NaN is caught first because std::clamp's comparisons are false for it and would let it
    // through.
    auto clamp = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
    double a = clamp(c.back());
    switch (color->space() ? color->space()->model() : kCGColorSpaceModelUnknown) {
        case kCGColorSpaceModelMonochrome: return {clamp(c[0]), clamp(c[0]), clamp(c[0]), a};
        case kCGColorSpaceModelRGB:
            if (c.size() >= 4) return {clamp(c[0]), clamp(c[1]), clamp(c[2]), a};
            break;
        case kCGColorSpaceModelCMYK:
            if (c.size() >= 5) {
                // Black scales what the inks leave: cyan 0.2 and black 0.5 with no other ink give
                // red 0.8 * 0.5 = 0.4, and green and blue 1 * 0.5 = 0.5.
                double k = 1 - clamp(c[3]);
                return {(1 - clamp(c[0])) * k, (1 - clamp(c[1])) * k, (1 - clamp(c[2])) * k, a};
            }
            break;
        default: break;
    }
    // Reached by pattern, Lab, indexed and the other models without a conversion, by a colour with
    // no space, and by one with too few components for its model. The alpha is kept.
    return {0, 0, 0, a};
}
