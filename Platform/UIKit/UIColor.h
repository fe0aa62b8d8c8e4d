// UIColor: a colour in its colour space (grey, RGB, CMYK through a CGColor, or a pattern image).
//
// Named colours answer the platform's light-appearance values (the system colours keep their name,
// systemColorName, for a later appearance-aware resolution). colorNamed: reads the colour sets of
// the main bundle: "Assets/<name>.color.json", a JSON object holding either the components at top
// level ({"red", "green", "blue", "alpha"} or {"white", "alpha"}), or a "light" object of those
// components (and optionally a "dark" one, kept for dark appearance); nil when missing or malformed.
//
// The description is the platform's: "UIExtendedSRGBColorSpace 1 0 0 1" for RGB,
// "UIExtendedGrayColorSpace 0.5 1" for grey, "UIDeviceCMYKColorSpace c m y k a" for CMYK and
// "<UIColor: 0x...> pattern" for pattern colours.
//
// encodeWithCoder: (a runtime method that a library may replace) writes:
//   RGB:   "UIColorComponentCount" 4, "UIRed", "UIGreen", "UIBlue", "UIAlpha" (floats),
//          "NSRGB" (bytes of the text "r g b" or "r g b a" with a NUL), "NSColorSpace" 2;
//   grey:  "UIColorComponentCount" 2, "UIWhite", "UIAlpha", "NSWhite" (bytes), "NSColorSpace" 4;
//   CMYK:  "UIColorComponentCount" 5, "UICyan", "UIMagenta", "UIYellow", "UIBlack", "UIAlpha",
//          "NSColorSpace" 5;
//   pattern: "UIPatternImage" (the image object);
//   plus "UISystemColorName" for named system colours.
#pragma once

#include <string>

#include "CoreGraphics/CGColor.h"
#include "Foundation/NSString.h"

#include "UIKit/UIImage.h"
class NSCoder;

// The fixed and system colours: C++ name, then the platform's selector name.
#define UICOLOR_NAMED_LIST(X)                                                                          \
    X(blackColor) X(darkGrayColor) X(lightGrayColor) X(whiteColor) X(grayColor) X(redColor) X(greenColor) \
    X(blueColor) X(cyanColor) X(yellowColor) X(magentaColor) X(orangeColor) X(purpleColor) X(brownColor)  \
    X(clearColor) X(lightTextColor) X(darkTextColor) X(systemRedColor) X(systemGreenColor)               \
    X(systemBlueColor) X(systemOrangeColor) X(systemYellowColor) X(systemPinkColor) X(systemPurpleColor)  \
    X(systemTealColor) X(systemIndigoColor) X(systemMintColor) X(systemCyanColor) X(systemBrownColor)     \
    X(systemGrayColor) X(systemGray2Color) X(systemGray3Color) X(systemGray4Color) X(systemGray5Color)    \
    X(systemGray6Color) X(labelColor) X(secondaryLabelColor) X(tertiaryLabelColor)                       \
    X(quaternaryLabelColor) X(systemBackgroundColor) X(secondarySystemBackgroundColor)                   \
    X(tertiarySystemBackgroundColor) X(systemGroupedBackgroundColor)                                     \
    X(secondarySystemGroupedBackgroundColor) X(tertiarySystemGroupedBackgroundColor) X(separatorColor)    \
    X(opaqueSeparatorColor) X(linkColor) X(placeholderTextColor) X(systemFillColor)                      \
    X(secondarySystemFillColor) X(tertiarySystemFillColor) X(quaternarySystemFillColor) X(tintColor)

class OBJC_EXPORT UIColor : public NSObject {
    OBJC_CLASS(UIColor, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<::CGColor>()> CGColor{"CGColor"};
        static inline const objc::Sel<Ref<UIImage>()> image{"image"};  // the pattern image (nil otherwise)
        static inline const objc::Sel<bool(CGFloat*, CGFloat*, CGFloat*, CGFloat*)> getRed{"getRed:green:blue:alpha:"};
        static inline const objc::Sel<bool(CGFloat*, CGFloat*)> getWhite{"getWhite:alpha:"};
        static inline const objc::Sel<Ref<UIColor>(CGFloat)> colorWithAlphaComponent{"colorWithAlphaComponent:"};
        static inline const objc::Sel<void()> set{"set"};
        static inline const objc::Sel<void()> setFill{"setFill"};
        static inline const objc::Sel<void()> setStroke{"setStroke"};
        static inline const objc::Sel<CGFloat()> alphaComponent{"alphaComponent"};
    };

    static Ref<UIColor> colorWithRed(CGFloat r, CGFloat g, CGFloat b, CGFloat a);
    static Ref<UIColor> colorWithWhite(CGFloat white, CGFloat a);
    static Ref<UIColor> colorWithHue(CGFloat h, CGFloat s, CGFloat b, CGFloat a);
    static Ref<UIColor> colorWithCGColor(CGColorRef color);  // nil for nil
    static Ref<UIColor> colorWithPatternImage(UIImage* image);  // nil for nil
    static Ref<UIColor> colorNamed(NSString* name);
#define UICOLOR_DECLARE(n) static Ref<UIColor> n();
    UICOLOR_NAMED_LIST(UICOLOR_DECLARE)
#undef UICOLOR_DECLARE
    // A named colour by its selector name ("systemBlueColor"), nil for an unknown name.
    static Ref<UIColor> namedSystemColor(std::string_view selectorName);

    // C++ faces (sends).
    Ref<::CGColor> CGColor() { return objc::send(this, sel::CGColor); }
    Ref<UIImage> patternImage() { return objc::send(this, sel::image); }
    bool getRed(CGFloat* r, CGFloat* g, CGFloat* b, CGFloat* a) { return objc::send(this, sel::getRed, r, g, b, a); }
    bool getWhite(CGFloat* w, CGFloat* a) { return objc::send(this, sel::getWhite, w, a); }
    Ref<UIColor> colorWithAlphaComponent(CGFloat a) { return objc::send(this, sel::colorWithAlphaComponent, a); }
    void set() { objc::send(this, sel::set); }
    void setFill() { objc::send(this, sel::setFill); }
    void setStroke() { objc::send(this, sel::setStroke); }

    CGColorSpaceModel colorSpaceModel() const { return CGColorSpaceGetModel(CGColorGetColorSpace(cg_)); }
    const std::string& systemColorName() const { return systemName_; }
    UIColor* darkVariant() const { return dark_; }  // colour sets and system colours with a dark value

private:
    static Ref<UIColor> make(Ref<::CGColor> cg);
    Ref<::CGColor> cg_;
    Ref<UIImage> pattern_;
    std::string systemName_;
    Ref<UIColor> dark_;
};
