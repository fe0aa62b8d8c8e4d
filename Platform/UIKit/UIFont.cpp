// UIFont: system fonts, names, text styles, application fonts.
#include "UIKit/UIFont.h"
#include "UIKit/UIKit_internal.h"

#include <mutex>
#include <string>

#include "Foundation/NSBundle.h"
#include "Foundation/NSError.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"

// Style keys are compared by content, so a caller's own string with the same text matches as well
// as the constant does. The values don't all follow the constant names: the large title is
// "Title0" and the subheadline is "Subhead". A font's stored style also leaves this file as the
// usage in its descriptor's attributes.
NSString* const UIFontTextStyleLargeTitle = "UICTFontTextStyleTitle0"_ns;
NSString* const UIFontTextStyleTitle1 = "UICTFontTextStyleTitle1"_ns;
NSString* const UIFontTextStyleTitle2 = "UICTFontTextStyleTitle2"_ns;
NSString* const UIFontTextStyleTitle3 = "UICTFontTextStyleTitle3"_ns;
NSString* const UIFontTextStyleHeadline = "UICTFontTextStyleHeadline"_ns;
NSString* const UIFontTextStyleBody = "UICTFontTextStyleBody"_ns;
NSString* const UIFontTextStyleCallout = "UICTFontTextStyleCallout"_ns;
NSString* const UIFontTextStyleSubheadline = "UICTFontTextStyleSubhead"_ns;
NSString* const UIFontTextStyleFootnote = "UICTFontTextStyleFootnote"_ns;
NSString* const UIFontTextStyleCaption1 = "UICTFontTextStyleCaption1"_ns;
NSString* const UIFontTextStyleCaption2 = "UICTFontTextStyleCaption2"_ns;

namespace {

// An unknown name gives null. hasWeight is separate from weight because 0 is a real weight
// (regular): a caller that passes 0 with true still has it recorded, while one that leaves both
// out gets a font with no system weight set.
Ref<UIFont> byName(std::string_view name, CGFloat size, CGFloat weight = 0, bool hasWeight = false) {
    CTFontNameInfo info;
    if (!CTFontCatalogLookUp(name, &info)) return nullptr;
    Ref<UIFont> f = UIFont::fontWithInfo(info, size);
    if (hasWeight) f->setSystemWeight(weight);
    return f;
}

// A system font of a weight (its name says which) and size: the system's faces are built in and a
// font never changes, so the last few made are answered again (labels, buttons and bars ask for the
// same few at every turn).
Ref<UIFont> systemFont(std::string_view name, CGFloat size, CGFloat weight) {
    // One remembered font with the three values it was asked by. A null font marks a slot not yet
    // filled, so its zero size and weight can't be taken for a match.
    struct Kept {
        std::string name;
        CGFloat size = 0, weight = 0;
        Ref<UIFont> font;
    };
    constexpr size_t kKept = 16;
    static std::mutex lock;
    static Kept* const kept = new Kept[kKept];  // never freed: answered until the process ends
    static size_t next = 0;
    {
        // The lock covers the scan and the copy of the reference, and is let go before the font is
        // made. Two threads that miss together may each make the same font; that costs a second
        // slot and nothing more.
        std::lock_guard g(lock);
        for (size_t i = 0; i < kKept; ++i)
            if (kept[i].font && kept[i].size == size && kept[i].weight == weight && kept[i].name == name) return kept[i].font;
    }
    Ref<UIFont> f = byName(name, size, weight, true);
    // A failed lookup isn't remembered, so the next request for that name tries the catalogue
    // again.
    if (!f) return f;
    std::lock_guard g(lock);
    // Slots are filled in a ring: after index 15 comes 0, so the seventeenth font stored replaces
    // the first, however recently that one was used. Callers that hold the replaced font keep it
    // through their own reference.
    kept[next] = Kept{std::string(name), size, weight, f};
    next = (next + 1) % kKept;
    return f;
}

// The limits lie between the named weights, so an in-between value still finds a face: 0.23 fails
// the test for 0.15 and passes the one for 0.27, giving Medium. The tests must stay in rising
// order. The first three include their limit (-0.2 is Light), the later ones don't (0.15 is
// Medium). Values beyond either end get Ultralight or Black.
const char* weightSuffix(UIFontWeight w) {
    if (w <= -0.7) return "Ultralight";
    if (w <= -0.5) return "Thin";
    if (w <= -0.2) return "Light";
    if (w < 0.15) return "Regular";
    if (w < 0.27) return "Medium";
    if (w < 0.35) return "Semibold";
    if (w < 0.5) return "Bold";
    if (w < 0.6) return "Heavy";
    return "Black";
}

}  // namespace

// The other makers in this file end up here. The font has its face and size only after setup, so
// nothing should read it between init and that call. It doesn't consult the remembered system
// fonts: each call makes a new object.
Ref<UIFont> UIFont::fontWithInfo(const CTFontNameInfo& info, CGFloat size) {
    Ref<UIFont> f = objc::ref_cast<UIFont>(alloc()->init());
    f->setup(info, size);
    return f;
}

// A nil name is caught here because utf8() is called on it; it gives null, as an unknown name
// does.
Ref<UIFont> UIFont::fontWithName(NSString* name, CGFloat size) {
    return name ? byName(name->utf8(), size) : nullptr;
}

Ref<UIFont> UIFont::systemFontOfSize(CGFloat size) { return systemFontOfSize(size, UIFontWeightRegular); }

Ref<UIFont> UIFont::systemFontOfSize(CGFloat size, UIFontWeight weight) {
    return systemFont(std::string(".SFUI-") + weightSuffix(weight), size, weight);
}

Ref<UIFont> UIFont::boldSystemFontOfSize(CGFloat size) { return systemFontOfSize(size, UIFontWeightBold); }

// No weight is passed, so none is recorded on the font, and a new one is made at each call.
Ref<UIFont> UIFont::italicSystemFontOfSize(CGFloat size) { return byName(".SFUI-RegularItalic", size); }

// The monospaced faces cover fewer weights, so the ends are folded inward: Ultralight to Thin,
// Heavy and Black to Bold. The weight asked for is recorded unchanged: 0.62 gives ".SFUIMono-Bold"
// with weight 0.62.
Ref<UIFont> UIFont::monospacedSystemFontOfSize(CGFloat size, UIFontWeight weight) {
    std::string suffix = weightSuffix(weight);
    if (suffix == "Ultralight") suffix = "Thin";
    if (suffix == "Heavy" || suffix == "Black") suffix = "Bold";
    return byName(".SFUIMono-" + suffix, size, weight, true);
}

Ref<UIFont> UIFont::monospacedDigitSystemFontOfSize(CGFloat size, UIFontWeight weight) {
    return systemFontOfSize(size, weight);
}

Ref<UIFont> UIFont::preferredFontForTextStyle(NSString* style) {
    struct Entry {
        NSString* style;
        CGFloat size;
        UIFontWeight weight;
    };
    // A weight of 0 is UIFontWeightRegular, so those rows resolve to ".SFUI-Regular"; the
    // headline's 0.3 resolves to ".SFUI-Semibold".
    const Entry table[] = {
        {UIFontTextStyleLargeTitle, 34, 0}, {UIFontTextStyleTitle1, 28, 0},   {UIFontTextStyleTitle2, 22, 0},
        {UIFontTextStyleTitle3, 20, 0},     {UIFontTextStyleHeadline, 17, UIFontWeightSemibold},
        {UIFontTextStyleBody, 17, 0},       {UIFontTextStyleCallout, 16, 0},  {UIFontTextStyleSubheadline, 15, 0},
        {UIFontTextStyleFootnote, 13, 0},   {UIFontTextStyleCaption1, 12, 0}, {UIFontTextStyleCaption2, 11, 0},
    };
    for (const Entry& e : table)
        if (style && style->isEqualToString(e.style)) {
            Ref<UIFont> f = systemFontOfSize(e.size, e.weight);
            f->textStyle_ = e.style;
            return f;
        }
    Ref<UIFont> f = systemFontOfSize(uikit::kSystemFontSize);
    f->textStyle_ = UIFontTextStyleBody;
    return f;
}

Ref<NSArray> UIFont::familyNames() { return CTFontManagerCopyAvailableFontFamilyNames(); }

Ref<NSArray> UIFont::fontNamesForFamilyName(NSString* family) {
    Ref<NSMutableArray> out = NSMutableArray::array();
    // A nil family gives an empty array rather than null, so callers can loop over the result
    // without a check.
    if (!family) return out;
    for (auto& n : CTFontCatalogFontNamesForFamily(family->utf8())) out->addObject(NSStr(n));
    return out;
}

struct UIFontDescriptor::Impl {
    static Ref<NSDictionary> fontAttributes(UIFontDescriptor* self) {
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
        d->setObject(NSStr(self->postScriptName_), "NSFontNameAttribute"_ns);
        d->setObject(NSNumber::numberWithDouble(self->pointSize_), "NSFontSizeAttribute"_ns);
        // The key is left out altogether when there is no usage, so a reader must expect it to be
        // absent.
        if (self->usage_) d->setObject(self->usage_, "NSCTFontUIUsageAttribute"_ns);
        return d;
    }
    static CGFloat pointSize(UIFontDescriptor* self) { return self->pointSize_; }
    static Ref<NSString> postscriptName(UIFontDescriptor* self) { return NSStr(self->postScriptName_); }
    // The usage of a system font's face, by its PostScript name.
    static Ref<NSString> systemUsage(const std::string& name) {
        // The whole name must match. ".SFUIMono-Bold" has no row and so gets no usage from here.
        static const std::pair<const char*, const char*> table[] = {
            {".SFUI-Ultralight", "CTFontUltraLightUsage"}, {".SFUI-Thin", "CTFontThinUsage"},
            {".SFUI-Light", "CTFontLightUsage"},           {".SFUI-Regular", "CTFontRegularUsage"},
            {".SFUI-Medium", "CTFontMediumUsage"},         {".SFUI-Semibold", "CTFontDemiUsage"},
            {".SFUI-Bold", "CTFontEmphasizedUsage"},       {".SFUI-Heavy", "CTFontHeavyUsage"},
            {".SFUI-Black", "CTFontBlackUsage"},           {".SFUI-RegularItalic", "CTFontObliqueUsage"},
        };
        for (auto& [face, usage] : table)
            if (name == face) return NSStr(usage);
        return nullptr;
    }
    // Copies the values out of the font, so the descriptor holds no reference to it.
    static Ref<UIFontDescriptor> make(UIFont* font, NSString* textStyle) {
        Ref<UIFontDescriptor> d = objc::ref_cast<UIFontDescriptor>(UIFontDescriptor::alloc()->init());
        d->postScriptName_ = font->postScriptName();
        d->family_ = font->family();
        d->pointSize_ = font->size();
        d->symbolicTraits_ = font->symbolicTraits();
        // A text style wins over the face: a headline font reports "UICTFontTextStyleHeadline",
        // not the "CTFontDemiUsage" its semibold face would give.
        d->usage_ = textStyle ? Ref<NSString>(textStyle) : systemUsage(d->postScriptName_);
        return d;
    }
};

OBJC_IMPLEMENTATION(UIFontDescriptor) {
    objc::methods(cls, {
        OBJC_METHOD(fontAttributes),
        OBJC_METHOD(pointSize),
        OBJC_METHOD(postscriptName),
    });
}

struct UIFont::Impl {
    static Ref<NSString> fontName(UIFont* self) { return NSStr(self->postScriptName()); }
    static Ref<NSString> familyName(UIFont* self) { return NSStr(self->family()); }
    static CGFloat pointSize(UIFont* self) { return self->size(); }
    static CGFloat ascender(UIFont* self) { return self->ascent(); }
    // descent() is a positive distance below the baseline; the platform's descender is a negative
    // coordinate, hence the sign change.
    static CGFloat descender(UIFont* self) { return -self->descent(); }
    // The qualified name goes straight to CTFont's own reader, with no message sent.
    static CGFloat capHeight(UIFont* self) { return self->CTFont::capHeight(); }
    static CGFloat xHeight(UIFont* self) { return self->CTFont::xHeight(); }
    static CGFloat leading(UIFont* self) { return self->CTFont::leading(); }
    // With ascent 10, descent 3 and leading 1 the line height is 14. From the public values that
    // is ascender - descender + leading, since descender is then -3.
    static CGFloat lineHeight(UIFont* self) {
        return self->ascent() + self->descent() + self->CTFont::leading();
    }
    // Makes a new font even when the size is unchanged. The weight is copied only if one was set,
    // so a font without a system weight stays so, and the text style goes along so that the
    // resized font's descriptor still reports it.
    static Ref<UIFont> fontWithSize(UIFont* self, CGFloat size) {
        Ref<UIFont> f = fontWithInfo(self->nameInfo(), size);
        if (self->hasWeight()) f->setSystemWeight(self->weight());
        f->textStyle_ = self->textStyle_;
        return f;
    }
    static Ref<UIFontDescriptor> fontDescriptor(UIFont* self) { return UIFontDescriptor::Impl::make(self, self->textStyle_); }
};

OBJC_IMPLEMENTATION(UIFont) {
    objc::methods(cls, {
        OBJC_METHOD(fontName),
        OBJC_METHOD(familyName),
        OBJC_METHOD(pointSize),
        OBJC_METHOD(ascender),
        OBJC_METHOD(descender),
        OBJC_METHOD(capHeight),
        OBJC_METHOD(xHeight),
        OBJC_METHOD(leading),
        OBJC_METHOD(lineHeight),
        OBJC_METHOD(fontWithSize),
        OBJC_METHOD(fontDescriptor),
    });
}

long UIFontRegisterApplicationFonts() {
    NSBundle* bundle = NSBundle::mainBundle();
    if (!bundle) return 0;
    // The cast turns both a missing key and a value of another type into null, and either way
    // nothing is registered.
    auto* list = dynamic_cast<NSArray*>(bundle->objectForInfoDictionaryKey("UIAppFonts"_ns));
    if (!list) return 0;
    long count = 0;
    for (auto& item : list->items()) {
        auto* rel = dynamic_cast<NSString*>(item.get());
        if (!rel) continue;
        // A relative entry is joined to the bundle folder: "Fonts/A.ttf" in "/App" becomes
        // "/App/Fonts/A.ttf".
        std::string path = rel->isAbsolutePath() ? rel->utf8() : bundle->bundlePath()->utf8() + "/" + rel->utf8();
        Ref<NSError> error;
        // Only new registrations are counted. A file that is already registered is passed over
        // without a log line, so a repeated call with nothing new returns 0 quietly; other errors
        // are logged and the loop goes on.
        if (CTFontManagerRegisterFontFile(path, &error)) {
            ++count;
        } else if (error && error->code() != kCTFontManagerErrorAlreadyRegistered) {
            NSLog("UIAppFonts: could not register %@: %@", rel, error->localizedDescription());
        }
    }
    return count;
}
