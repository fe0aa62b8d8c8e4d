// UIFont: the toolkit's font, a CTFont of the catalogue (see CoreText/CTFont.h for the pinned
// faces and the platform names that stand for them).
//
// System fonts answer the platform's names: systemFontOfSize: is ".SFUI-Regular" (family
// ".AppleSystemUIFont"), drawn with Inter Regular; bold ".SFUI-Bold" (Inter Bold), italic
// ".SFUI-RegularItalic" (Inter Italic); weights map to ".SFUI-Ultralight", "-Thin", "-Light" (Inter
// Thin, ExtraLight, Light), "-Regular", "-Medium", "-Semibold", "-Bold" (Inter Regular, Medium,
// SemiBold, Bold), "-Heavy", "-Black" (Inter ExtraBold, Black); monospaced system fonts
// ".SFUIMono-<Weight>" (DejaVu Sans Mono, Bold from semibold up).
//
// Text styles use the platform's sizes at the default content size: largeTitle 34, title1 28,
// title2 22, title3 20, headline 17 (semibold), body 17, callout 16, subheadline 15, footnote 13,
// caption1 12, caption2 11.
//
// encodeWithCoder: (inherited from CTFont) writes "UIFontName" (string), "UIFontFamilyName"
// (string), "UIFontPointSize" (double), "UIFontTraits" (integer symbolic traits) and "UISystemFont"
// (boolean).
#pragma once

#include "CoreText/CTFont.h"
#include "Foundation/NSDictionary.h"

using UIFontWeight = CGFloat;
constexpr UIFontWeight UIFontWeightUltraLight = -0.8;
constexpr UIFontWeight UIFontWeightThin = -0.6;
constexpr UIFontWeight UIFontWeightLight = -0.4;
constexpr UIFontWeight UIFontWeightRegular = 0;
constexpr UIFontWeight UIFontWeightMedium = 0.23;
constexpr UIFontWeight UIFontWeightSemibold = 0.3;
constexpr UIFontWeight UIFontWeightBold = 0.4;
constexpr UIFontWeight UIFontWeightHeavy = 0.56;
constexpr UIFontWeight UIFontWeightBlack = 0.62;

OBJC_EXPORT extern NSString* const UIFontTextStyleLargeTitle;    // "UICTFontTextStyleTitle0"
OBJC_EXPORT extern NSString* const UIFontTextStyleTitle1;        // "UICTFontTextStyleTitle1"
OBJC_EXPORT extern NSString* const UIFontTextStyleTitle2;        // "UICTFontTextStyleTitle2"
OBJC_EXPORT extern NSString* const UIFontTextStyleTitle3;        // "UICTFontTextStyleTitle3"
OBJC_EXPORT extern NSString* const UIFontTextStyleHeadline;      // "UICTFontTextStyleHeadline"
OBJC_EXPORT extern NSString* const UIFontTextStyleBody;          // "UICTFontTextStyleBody"
OBJC_EXPORT extern NSString* const UIFontTextStyleCallout;       // "UICTFontTextStyleCallout"
OBJC_EXPORT extern NSString* const UIFontTextStyleSubheadline;   // "UICTFontTextStyleSubhead"
OBJC_EXPORT extern NSString* const UIFontTextStyleFootnote;      // "UICTFontTextStyleFootnote"
OBJC_EXPORT extern NSString* const UIFontTextStyleCaption1;      // "UICTFontTextStyleCaption1"
OBJC_EXPORT extern NSString* const UIFontTextStyleCaption2;      // "UICTFontTextStyleCaption2"

class UIFontDescriptor;

class OBJC_EXPORT UIFont : public CTFont {
    OBJC_CLASS(UIFont, CTFont)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSString>()> fontName{"fontName"};
        static inline const objc::Sel<Ref<NSString>()> familyName{"familyName"};
        static inline const objc::Sel<CGFloat()> pointSize{"pointSize"};
        static inline const objc::Sel<CGFloat()> ascender{"ascender"};
        static inline const objc::Sel<CGFloat()> descender{"descender"};
        static inline const objc::Sel<CGFloat()> capHeight{"capHeight"};
        static inline const objc::Sel<CGFloat()> xHeight{"xHeight"};
        static inline const objc::Sel<CGFloat()> lineHeight{"lineHeight"};
        static inline const objc::Sel<CGFloat()> leading{"leading"};
        static inline const objc::Sel<Ref<UIFont>(CGFloat)> fontWithSize{"fontWithSize:"};
        static inline const objc::Sel<Ref<UIFontDescriptor>()> fontDescriptor{"fontDescriptor"};
    };

    static Ref<UIFont> fontWithName(NSString* name, CGFloat size);  // nil for an unknown name
    static Ref<UIFont> systemFontOfSize(CGFloat size);
    static Ref<UIFont> systemFontOfSize(CGFloat size, UIFontWeight weight);
    static Ref<UIFont> boldSystemFontOfSize(CGFloat size);
    static Ref<UIFont> italicSystemFontOfSize(CGFloat size);
    static Ref<UIFont> monospacedSystemFontOfSize(CGFloat size, UIFontWeight weight);
    static Ref<UIFont> monospacedDigitSystemFontOfSize(CGFloat size, UIFontWeight weight);
    static Ref<UIFont> preferredFontForTextStyle(NSString* style);  // unknown styles: body
    static CGFloat systemFontSize() { return 14; }
    static CGFloat labelFontSize() { return 17; }
    static CGFloat buttonFontSize() { return 18; }
    static Ref<NSArray> familyNames();
    static Ref<NSArray> fontNamesForFamilyName(NSString* family);
    // A font of the catalogue name info (for the toolkit's own uses).
    static Ref<UIFont> fontWithInfo(const CTFontNameInfo& info, CGFloat size);

    Ref<NSString> fontName() { return objc::send(this, sel::fontName); }
    Ref<NSString> familyName() { return objc::send(this, sel::familyName); }
    CGFloat pointSize() { return objc::send(this, sel::pointSize); }
    CGFloat ascender() { return objc::send(this, sel::ascender); }
    CGFloat descender() { return objc::send(this, sel::descender); }  // negative, as on the platform
    CGFloat lineHeight() { return objc::send(this, sel::lineHeight); }
    Ref<UIFont> fontWithSize(CGFloat size) { return objc::send(this, sel::fontWithSize, size); }
    Ref<UIFontDescriptor> fontDescriptor() { return objc::send(this, sel::fontDescriptor); }

private:
    Ref<NSString> textStyle_;  // the text style of a preferred font
};

// A minimal font descriptor: the font's names, size and traits. fontAttributes holds
// "NSFontNameAttribute" (the PostScript name), "NSFontSizeAttribute" (the point size) and, for the
// system fonts, "NSCTFontUIUsageAttribute": the text style of a preferred font
// ("UICTFontTextStyleBody", ...), else the usage of the system font's weight ("CTFontRegularUsage",
// "CTFontEmphasizedUsage" for bold, "CTFontObliqueUsage" for italic, ...). Other fonts have no usage.
class OBJC_EXPORT UIFontDescriptor : public NSObject {
    OBJC_CLASS(UIFontDescriptor, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSDictionary>()> fontAttributes{"fontAttributes"};
        static inline const objc::Sel<CGFloat()> pointSize{"pointSize"};
        static inline const objc::Sel<Ref<NSString>()> postscriptName{"postscriptName"};
    };
    Ref<NSDictionary> fontAttributes() { return objc::send(this, sel::fontAttributes); }

private:
    std::string postScriptName_, family_;
    CGFloat pointSize_ = 0;
    uint32_t symbolicTraits_ = 0;
    Ref<NSString> usage_;
};

// Registers the fonts listed under "UIAppFonts" in the main bundle's Info.plist (paths relative to
// the bundle folder). Returns how many files were registered; files that are missing, not fonts or
// already registered are skipped with a log line. The host calls it at start; calling it again
// registers only what is new.
OBJC_EXPORT long UIFontRegisterApplicationFonts();
