// UIColor: colours in their colour spaces, named colours, colour sets, archiving.
#include "UIKit/UIColor.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "CoreGraphics/CGContext.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSData.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"

namespace {

// Makes colours and answers questions about them. The factories all end in make, which wraps a
// CGColor in a new UIColor; the getters, drawing calls, hash, description and archiving in Impl
// then work mainly from that CGColor, switching on its colour space model where the number and
// order of components matter. Pattern colours also carry their image. Named colours come from a
// fixed table through a locked cache, and colour sets from JSON files in the main bundle.
std::string num(CGFloat v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// One row of the named colour table. With grey set, c0 is the white level and c1 and c2 are not
// read; otherwise the three are red, green and blue. The system flag decides whether the finished
// colour remembers its name.
struct NamedValue {
    const char* name;
    bool grey;
    double c0, c1, c2, a;
    bool system;
};

// Light-appearance values of the named colours.
const NamedValue kNamed[] = {
    {"blackColor", true, 0, 0, 0, 1, false},
    {"darkGrayColor", true, 1.0 / 3, 0, 0, 1, false},
    {"lightGrayColor", true, 2.0 / 3, 0, 0, 1, false},
    {"whiteColor", true, 1, 0, 0, 1, false},
    {"grayColor", true, 0.5, 0, 0, 1, false},
    {"redColor", false, 1, 0, 0, 1, false},
    {"greenColor", false, 0, 1, 0, 1, false},
    {"blueColor", false, 0, 0, 1, 1, false},
    {"cyanColor", false, 0, 1, 1, 1, false},
    {"yellowColor", false, 1, 1, 0, 1, false},
    {"magentaColor", false, 1, 0, 1, 1, false},
    {"orangeColor", false, 1, 0.5, 0, 1, false},
    {"purpleColor", false, 0.5, 0, 0.5, 1, false},
    {"brownColor", false, 0.6, 0.4, 0.2, 1, false},
    {"clearColor", true, 0, 0, 0, 0, false},
    {"lightTextColor", true, 1, 0, 0, 0.6, false},
    {"darkTextColor", true, 0, 0, 0, 1, false},
    {"systemRedColor", false, 255 / 255.0, 59 / 255.0, 48 / 255.0, 1, true},
    {"systemGreenColor", false, 52 / 255.0, 199 / 255.0, 89 / 255.0, 1, true},
    {"systemBlueColor", false, 0, 122 / 255.0, 1, 1, true},
    {"systemOrangeColor", false, 1, 149 / 255.0, 0, 1, true},
    {"systemYellowColor", false, 1, 204 / 255.0, 0, 1, true},
    {"systemPinkColor", false, 1, 45 / 255.0, 85 / 255.0, 1, true},
    {"systemPurpleColor", false, 175 / 255.0, 82 / 255.0, 222 / 255.0, 1, true},
    {"systemTealColor", false, 48 / 255.0, 176 / 255.0, 199 / 255.0, 1, true},
    {"systemIndigoColor", false, 88 / 255.0, 86 / 255.0, 214 / 255.0, 1, true},
    {"systemMintColor", false, 0, 199 / 255.0, 190 / 255.0, 1, true},
    {"systemCyanColor", false, 50 / 255.0, 173 / 255.0, 230 / 255.0, 1, true},
    {"systemBrownColor", false, 162 / 255.0, 132 / 255.0, 94 / 255.0, 1, true},
    {"systemGrayColor", false, 142 / 255.0, 142 / 255.0, 147 / 255.0, 1, true},
    {"systemGray2Color", false, 174 / 255.0, 174 / 255.0, 178 / 255.0, 1, true},
    {"systemGray3Color", false, 199 / 255.0, 199 / 255.0, 204 / 255.0, 1, true},
    {"systemGray4Color", false, 209 / 255.0, 209 / 255.0, 214 / 255.0, 1, true},
    {"systemGray5Color", false, 229 / 255.0, 229 / 255.0, 234 / 255.0, 1, true},
    {"systemGray6Color", false, 242 / 255.0, 242 / 255.0, 247 / 255.0, 1, true},
    {"labelColor", true, 0, 0, 0, 1, true},
    {"secondaryLabelColor", false, 60 / 255.0, 60 / 255.0, 67 / 255.0, 0.6, true},
    {"tertiaryLabelColor", false, 60 / 255.0, 60 / 255.0, 67 / 255.0, 0.3, true},
    {"quaternaryLabelColor", false, 60 / 255.0, 60 / 255.0, 67 / 255.0, 0.18, true},
    {"systemBackgroundColor", true, 1, 0, 0, 1, true},
    {"secondarySystemBackgroundColor", false, 242 / 255.0, 242 / 255.0, 247 / 255.0, 1, true},
    {"tertiarySystemBackgroundColor", true, 1, 0, 0, 1, true},
    {"systemGroupedBackgroundColor", false, 242 / 255.0, 242 / 255.0, 247 / 255.0, 1, true},
    {"secondarySystemGroupedBackgroundColor", true, 1, 0, 0, 1, true},
    {"tertiarySystemGroupedBackgroundColor", false, 242 / 255.0, 242 / 255.0, 247 / 255.0, 1, true},
    {"separatorColor", false, 60 / 255.0, 60 / 255.0, 67 / 255.0, 0.29, true},
    {"opaqueSeparatorColor", false, 198 / 255.0, 198 / 255.0, 200 / 255.0, 1, true},
    {"linkColor", false, 0, 122 / 255.0, 1, 1, true},
    {"placeholderTextColor", false, 60 / 255.0, 60 / 255.0, 67 / 255.0, 0.3, true},
    {"systemFillColor", false, 120 / 255.0, 120 / 255.0, 128 / 255.0, 0.2, true},
    {"secondarySystemFillColor", false, 120 / 255.0, 120 / 255.0, 128 / 255.0, 0.16, true},
    {"tertiarySystemFillColor", false, 118 / 255.0, 118 / 255.0, 128 / 255.0, 0.12, true},
    {"quaternarySystemFillColor", false, 116 / 255.0, 116 / 255.0, 128 / 255.0, 0.08, true},
    {"tintColor", false, 0, 122 / 255.0, 1, 1, true},
};

// The keys present choose the model: white wins over red, and an RGB colour needs at least red.
// Missing green and blue count as 0 and missing alpha as 1, so a lone red of 1 gives opaque red,
// while a lone green gives null. A null dictionary is accepted, so callers can pass the result of
// a failed cast straight in.
Ref<UIColor> fromJSONComponents(NSDictionary* d) {
    if (!d) return nullptr;
    auto value = [&](const char* key, double fallback, bool* found = nullptr) {
        // A value that is not a number, such as a string, fails the cast and counts as a missing
        // key.
        auto* n = dynamic_cast<NSNumber*>(d->objectForKey(NSStr(key)));
        if (found) *found = n != nullptr;
        return n ? n->doubleValue() : fallback;
    };
    bool hasWhite = false, hasRed = false;
    double w = value("white", 0, &hasWhite), r = value("red", 0, &hasRed);
    double a = value("alpha", 1);
    if (hasWhite) return UIColor::colorWithWhite(w, a);
    if (hasRed) return UIColor::colorWithRed(r, value("green", 0), value("blue", 0), a);
    return nullptr;
}

}  // namespace

// Null in gives null out, so a failed CoreGraphics create reaches the caller as nil. A colour
// returned from here therefore has a CGColor, which the component readers below rely on without
// checking.
Ref<UIColor> UIColor::make(Ref<::CGColor> cg) {
    if (!cg) return nullptr;
    Ref<UIColor> c = objc::ref_cast<UIColor>(alloc()->init());
    c->cg_ = std::move(cg);
    return c;
}

Ref<UIColor> UIColor::colorWithRed(CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    // The extended space accepts components outside 0 to 1, so red, green and blue go in as given
    // and only alpha is limited. The device space is the fallback when the named one can't be
    // made.
    Ref<CGColorSpace> space = CGColorSpaceCreateWithName(kCGColorSpaceExtendedSRGB);
    if (!space) space = CGColorSpaceCreateDeviceRGB();
    const CGFloat comps[4] = {r, g, b, std::clamp(a, 0.0, 1.0)};
    return make(CGColorCreate(space, comps));
}

Ref<UIColor> UIColor::colorWithWhite(CGFloat white, CGFloat a) {
    Ref<CGColorSpace> space = CGColorSpaceCreateWithName(kCGColorSpaceExtendedGray);
    if (!space) space = CGColorSpaceCreateDeviceGray();
    // White first, then alpha: getRed and getWhite read grey components back by these positions.
    const CGFloat comps[2] = {white, std::clamp(a, 0.0, 1.0)};
    return make(CGColorCreate(space, comps));
}

Ref<UIColor> UIColor::colorWithHue(CGFloat h, CGFloat s, CGFloat v, CGFloat a) {
    // Negative hues become 0 and whole turns are dropped, so a hue of 1 equals 0. After scaling by
    // 6 the whole part is a sector from 0 to 5 and the fraction f is the place within it.
    h = std::fmod(std::max(0.0, h), 1.0) * 6;
    int i = static_cast<int>(h);
    // p is the lowest channel, q falls across the sector and t rises. For hue 0.5 with s and v of
    // 1, h is 3 and f is 0, so p is 0 and q is 1, and case 3 gives (0, 1, 1), cyan.
    double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // These starting values are already sector 0, which is why the switch has no case for it.
    double r = v, g = t, b = p;
    switch (i) {
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        case 5: r = v; g = p; b = q; break;
        default: break;
    }
    return colorWithRed(r, g, b, a);
}

Ref<UIColor> UIColor::colorWithCGColor(CGColorRef color) { return color ? make(color) : nullptr; }

Ref<UIColor> UIColor::colorWithPatternImage(UIImage* image) {
    if (!image || !image->CGImage()) return nullptr;
    const CGFloat alpha = 1;
    // A pattern space without a base space is for patterns that bring their own colours, so alpha
    // is the only component to pass.
    Ref<CGColorSpace> space = CGColorSpaceCreatePattern(nullptr);
    Ref cgImage = image->CGImage();
    Ref pattern = CGPatternCreateWithImage(cgImage);
    Ref<::CGColor> cg = CGColorCreateWithPattern(space, pattern, &alpha);
    Ref<UIColor> c = make(cg);
    // The image is kept beside the CGColor because the image getter, isEqual and archiving use it.
    if (c) c->pattern_ = image;
    return c;
}

// Names are matched exactly. A hit in the cache returns the shared object; a miss walks the table
// and stores what it makes. Unknown names give null and are not stored, so they cost a full walk
// at each call.
Ref<UIColor> UIColor::namedSystemColor(std::string_view name) {
    static std::mutex lock;
    // Allocated with new and not deleted, so it outlives the destruction of static objects at
    // exit.
    static auto* cache = new std::unordered_map<std::string, Ref<UIColor>>();
    // Held over look-up, creation and insertion, so two threads asking first for one name can't
    // make two objects. The mutex is not recursive: nothing called below may come back into this
    // function.
    std::lock_guard g(lock);
    if (auto it = cache->find(std::string(name)); it != cache->end()) return it->second;
    for (const NamedValue& v : kNamed) {
        if (name != v.name) continue;
        Ref<UIColor> c = v.grey ? colorWithWhite(v.c0, v.a) : colorWithRed(v.c0, v.c1, v.c2, v.a);
        // Fixed colours such as redColor keep an empty name and are archived by their components
        // alone.
        if (v.system) c->systemName_ = v.name;
        c->makeImmortal();
        (*cache)[v.name] = c;
        return c;
    }
    return nullptr;
}

// Each named colour is made once and never freed: its getter keeps it (asked for at every tint colour
// and label colour answered, the table's look-up and the name's string cost more than the answer).
#define UICOLOR_DEFINE(n)                                              \
    Ref<UIColor> UIColor::n() {                                        \
        static UIColor* const kept = namedSystemColor(#n).release();  \
        return Ref<UIColor>(kept);                                     \
    }
// A name in the header's list needs a row in kNamed with the same spelling. Without one the
// look-up gives null, and the getter's static holds that null from then on.
UICOLOR_NAMED_LIST(UICOLOR_DEFINE)
#undef UICOLOR_DEFINE

Ref<UIColor> UIColor::colorNamed(NSString* name) {
    // A slash is refused so that the name stays a single file name directly inside Assets.
    if (!name || name->length() == 0 || name->containsString("/")) return nullptr;
    NSBundle* bundle = NSBundle::mainBundle();
    if (!bundle) return nullptr;
    std::string path = bundle->bundlePath()->utf8() + "/Assets/" + name->utf8() + ".color.json";
    Ref<NSData> data = NSData::dataWithContentsOfFile(NSStr(path));
    if (!data) return nullptr;
    Ref<objc_object> json = NSJSONSerialization::JSONObjectWithData(data, 0);
    auto* dict = dynamic_cast<NSDictionary*>(json.get());
    if (!dict) return nullptr;
    auto* light = dynamic_cast<NSDictionary*>(dict->objectForKey("light"_ns));
    // Without a "light" object the top level itself is read as the components.
    Ref<UIColor> c = fromJSONComponents(light ? light : dict);
    // The dark colour hangs on the light one, so a file whose light components can't be read gives
    // null whatever its dark part holds. A missing or malformed dark part just leaves dark_ null.
    if (c) c->dark_ = fromJSONComponents(dynamic_cast<NSDictionary*>(dict->objectForKey("dark"_ns)));
    return c;
}

// Bodies of the run-time methods, with the receiver passed as self. They read its fields directly,
// while the C++ members in the header send messages and so reach overrides.
struct UIColor::Impl {
    static Ref<::CGColor> CGColor(UIColor* self) { return self->cg_; }
    static Ref<UIImage> image(UIColor* self) { return self->pattern_; }
    static CGFloat alphaComponent(UIColor* self) { return CGColorGetAlpha(self->cg_); }
    // Any output pointer may be null. Grey is answered as three equal channels: white 0.5 with
    // alpha 1 gives 0.5, 0.5, 0.5, 1. Other models return false and leave the outputs untouched,
    // so a caller must check the result before using them.
    static bool getRed(UIColor* self, CGFloat* r, CGFloat* g, CGFloat* b, CGFloat* a) {
        const CGFloat* c = CGColorGetComponents(self->cg_);
        switch (self->colorSpaceModel()) {
            case kCGColorSpaceModelRGB:
                if (r) *r = c[0];
                if (g) *g = c[1];
                if (b) *b = c[2];
                if (a) *a = c[3];
                return true;
            case kCGColorSpaceModelMonochrome:
                if (r) *r = c[0];
                if (g) *g = c[0];
                if (b) *b = c[0];
                if (a) *a = c[1];
                return true;
            default:
                return false;
        }
    }
    // Succeeds for the same two models as getRed. An RGB colour of (1, 0.5, 0) gives 0.2126 +
    // 0.3576 = 0.5702. Alpha is the second component for grey but the fourth for RGB.
    static bool getWhite(UIColor* self, CGFloat* w, CGFloat* a) {
        const CGFloat* c = CGColorGetComponents(self->cg_);
        switch (self->colorSpaceModel()) {
            case kCGColorSpaceModelMonochrome:
                if (w) *w = c[0];
                if (a) *a = c[1];
                return true;
            case kCGColorSpaceModelRGB:
                // The platform converts RGB to grey by luminance.
                if (w) *w = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
                if (a) *a = c[3];
                return true;
            default:
                return false;
        }
    }
    // The pattern image is carried over, but the system name and dark variant are not, so a faded
    // system colour is not archived under the name of the original.
    static Ref<UIColor> colorWithAlphaComponent(UIColor* self, CGFloat a) {
        Ref<UIColor> c = make(CGColorCreateCopyWithAlpha(self->cg_, std::clamp(a, 0.0, 1.0)));
        if (c) c->pattern_ = self->pattern_;
        return c;
    }
    static void setFill(UIColor* self) {
        // Without a current graphics context this quietly does nothing.
        if (CGContextRef c = UIGraphicsGetCurrentContext()) CGContextSetFillColorWithColor(c, self->cg_);
    }
    static void setStroke(UIColor* self) {
        if (CGContextRef c = UIGraphicsGetCurrentContext()) CGContextSetStrokeColorWithColor(c, self->cg_);
    }
    // Sends the two messages instead of calling the functions above, so an override of either
    // takes part.
    static void set(UIColor* self) {
        objc::send(self, sel::setFill);
        objc::send(self, sel::setStroke);
    }
    static bool isEqual(UIColor* self, id other) {
        auto* o = dynamic_cast<UIColor*>(other);
        if (!o) return false;
        if (o == self) return true;
        // When either side has a pattern only the images are compared; a pattern never equals a
        // plain colour, whose image is null.
        if (self->pattern_ || o->pattern_) return self->pattern_ == o->pattern_;
        // Names play no part: systemBlueColor and linkColor have the same components and are
        // equal.
        return CGColorEqualToColor(self->cg_, o->cg_);
    }
    static unsigned long hash(UIColor* self) {
        unsigned long h = static_cast<unsigned long>(self->colorSpaceModel()) * 31;
        size_t n = CGColorGetNumberOfComponents(self->cg_);
        const CGFloat* c = CGColorGetComponents(self->cg_);
        // Components are rounded to steps of 1/255000, so 0.5 adds 127500. Negative extended
        // values and overflow wrap round in unsigned arithmetic, which is well defined. Colours
        // closer than a step may share a hash, which isEqual then tells apart.
        for (size_t i = 0; i < n; ++i) h = h * 131 + static_cast<unsigned long>(std::llround(c[i] * 255 * 1000));
        return h;
    }
    // The methods here don't change a finished colour, so another reference to it serves as the
    // copy.
    static Ref<NSObject> copy(UIColor* self) { return Ref<NSObject>(self); }
    static Ref<NSString> description(UIColor* self) {
        size_t n = CGColorGetNumberOfComponents(self->cg_);
        const CGFloat* c = CGColorGetComponents(self->cg_);
        std::string prefix;
        switch (self->colorSpaceModel()) {
            case kCGColorSpaceModelRGB: prefix = "UIExtendedSRGBColorSpace"; break;
            case kCGColorSpaceModelMonochrome: prefix = "UIExtendedGrayColorSpace"; break;
            case kCGColorSpaceModelCMYK: prefix = "UIDeviceCMYKColorSpace"; break;
            default: return NSStr("<UIColor: " + objc::pointerText(self) + "> pattern");
        }
        std::string out = prefix;
        // The number format keeps six significant digits and drops trailing zeros: 1 prints as 1,
        // and a third as 0.333333.
        for (size_t i = 0; i < n; ++i) out += " " + num(c[i]);
        return NSStr(out);
    }
    static void encodeWithCoder(UIColor* self, NSCoder* coder) {
        size_t n = CGColorGetNumberOfComponents(self->cg_);
        const CGFloat* c = CGColorGetComponents(self->cg_);
        // Joins the first count components with spaces and, if asked, adds the one after them,
        // which is alpha for both callers. Opaque colours leave it out: (1, 0.5, 0, 1) becomes "1
        // 0.5 0", and with alpha 0.25 it becomes "1 0.5 0 0.25".
        auto text = [&](size_t count, bool withAlpha) {
            std::string t;
            for (size_t i = 0; i < count; ++i) t += (i ? " " : "") + num(c[i]);
            if (withAlpha) t += " " + num(c[count]);
            return t;
        };
        switch (self->colorSpaceModel()) {
            case kCGColorSpaceModelRGB: {
                coder->encodeInt(4, "UIColorComponentCount"_ns);
                coder->encodeFloat(static_cast<float>(c[0]), "UIRed"_ns);
                coder->encodeFloat(static_cast<float>(c[1]), "UIGreen"_ns);
                coder->encodeFloat(static_cast<float>(c[2]), "UIBlue"_ns);
                coder->encodeFloat(static_cast<float>(c[3]), "UIAlpha"_ns);
                std::string t = text(3, c[3] != 1);
                // The length includes the closing NUL, so "1 0.5 0" is stored as 8 bytes.
                coder->encodeBytes(t.c_str(), t.size() + 1, "NSRGB"_ns);
                coder->encodeInt(2, "NSColorSpace"_ns);
                break;
            }
            case kCGColorSpaceModelMonochrome: {
                coder->encodeInt(2, "UIColorComponentCount"_ns);
                coder->encodeFloat(static_cast<float>(c[0]), "UIWhite"_ns);
                coder->encodeFloat(static_cast<float>(c[1]), "UIAlpha"_ns);
                std::string t = text(1, c[1] != 1);
                coder->encodeBytes(t.c_str(), t.size() + 1, "NSWhite"_ns);
                coder->encodeInt(4, "NSColorSpace"_ns);
                break;
            }
            case kCGColorSpaceModelCMYK: {
                coder->encodeInt(5, "UIColorComponentCount"_ns);
                const char* keys[] = {"UICyan", "UIMagenta", "UIYellow", "UIBlack", "UIAlpha"};
                // Bounded by the component count as well as the five keys, so the loop can't read
                // past the colour's array.
                for (size_t i = 0; i < 5 && i < n; ++i) {
                    Ref<NSString> key = NSStr(keys[i]);
                    coder->encodeFloat(static_cast<float>(c[i]), key);
                }
                coder->encodeInt(5, "NSColorSpace"_ns);
                break;
            }
            default:
                if (self->pattern_) coder->encodeObject(self->pattern_, "UIPatternImage"_ns);
                break;
        }
        // Written in addition to the components, whatever the model, so a reader that ignores the
        // name can still rebuild the colour.
        if (!self->systemName_.empty()) coder->encodeObject(NSStr(self->systemName_), "UISystemColorName"_ns);
    }
};

// An Impl function answers its selector only once it is listed here. encodeWithCoder is spelled
// out because its selector comes from NSCoding and not from the class's own sel struct.
OBJC_IMPLEMENTATION(UIColor) {
    objc::methods(cls, {
        OBJC_METHOD(CGColor),
        OBJC_METHOD(image),
        OBJC_METHOD(alphaComponent),
        OBJC_METHOD(getRed),
        OBJC_METHOD(getWhite),
        OBJC_METHOD(colorWithAlphaComponent),
        OBJC_METHOD(setFill),
        OBJC_METHOD(setStroke),
        OBJC_METHOD(set),
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(copy),
        OBJC_METHOD(description),
        objc::method<&Impl::encodeWithCoder>(NSCoding::encodeWithCoder),
    });
}
