// UIColor(Accessibility): spoken colour names.
#include "UIKit/UIColor+Accessibility.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Turns a colour into a short spoken English name. The category method reads the components
// through the colour's own getters, limits them to 0 to 1 and passes them to nameFor, which
// derives brightness, saturation and hue. The hue is looked up in kHues, whose rows must stay in
// rising order because the first match wins.
struct HueName {
    double upTo;  // degrees
    const char* name;
};
// Red lies on both sides of 0 degrees, so it has two rows.
constexpr HueName kHues[] = {{15, "red"},   {45, "orange"},  {70, "yellow"}, {160, "green"},
                             {200, "cyan"}, {260, "blue"},   {290, "purple"}, {335, "pink"}, {361, "red"}};

std::string nameFor(double r, double g, double b, double a) {
    if (a <= 0) return "clear";
    double maxC = std::max({r, g, b}), minC = std::min({r, g, b});
    double brightness = maxC, saturation = maxC > 0 ? (maxC - minC) / maxC : 0;
    // Greys return in this block, which also keeps delta above zero for the divisions below.
    if (saturation < 0.1) {
        if (brightness >= 0.95) return "white";
        if (brightness <= 0.05) return "black";
        if (brightness < 0.35) return "dark gray";
        if (brightness > 0.7) return "light gray";
        return "gray";
    }
    double delta = maxC - minC, hue;
    if (maxC == r) hue = 60 * std::fmod((g - b) / delta, 6.0);
    else if (maxC == g) hue = 60 * ((b - r) / delta + 2);
    else hue = 60 * ((r - g) / delta + 4);
    // (1, 0, 0.5) gives -30, which becomes 330, pink.
    if (hue < 0) hue += 360;
    const char* name = "red";
    for (const HueName& h : kHues)
        if (hue < h.upTo) {
            name = h.name;
            break;
        }
    if (brightness < 0.5) return std::string("dark ") + name;
    if (saturation < 0.5 && brightness > 0.8) return std::string("light ") + name;
    return name;
}

}  // namespace

struct UIColor_Accessibility::Impl {
    static Ref<NSString> accessibilityName(UIColor* self) {
        CGFloat r = 0, g = 0, b = 0, a = 0;
        if (!self->getRed(&r, &g, &b, &a)) {
            CGFloat white = 0;
            // Pattern and CMYK colours fail both getters and get an empty name.
            if (!objc::send(self, UIColor::sel::getWhite, &white, &a)) return NSString::string();
            r = g = b = white;
        }
        auto unit = [](CGFloat v) { return std::clamp<double>(v, 0, 1); };
        std::string name = nameFor(unit(r), unit(g), unit(b), unit(a));
        return NSString::stringWithUTF8String(name.c_str());
    }
};

OBJC_CATEGORY(UIColor, Accessibility) {
    objc::methods(cls, {objc::method<&UIColor_Accessibility::Impl::accessibilityName>(UIColor_Accessibility::sel::accessibilityName)});
}
