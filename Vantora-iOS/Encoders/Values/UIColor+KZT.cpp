/*
 * Reads colours as four numbers, compares them, and changes how pattern colours are archived. The
 * archive hook is installed for the whole process but acts only while a KZTLibraryArchivingScope
 * lives on the current thread; in other cases it passes the call on to the saved implementation.
 */
#include "Encoders/Values/UIColor+KZT.h"

#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/UIImage.h"


namespace {
// A depth count, not a flag, so that the end of an inner scope does not switch off an outer one.
// Being per thread, it leaves archives made at the same time on other threads alone.
thread_local int tLibraryArchiving = 0;
}  // namespace

KZTLibraryArchivingScope::KZTLibraryArchivingScope() { ++tLibraryArchiving; }
KZTLibraryArchivingScope::~KZTLibraryArchivingScope() { --tLibraryArchiving; }
bool KZTLibraryArchivingScope::active() { return tLibraryArchiving > 0; }

struct UIColor_KZT::Impl {
    static Ref<NSArray> kzt_RGBAArrayFromCGColor(Class, CGColor* color) {
        const CGFloat* c = CGColorGetComponents(color);
        Ref<NSMutableArray> rgba = NSMutableArray::array();
        auto add = [&](double v) { rgba->addObject(NSNumber::numberWithDouble(v)); };
        switch (CGColorSpaceGetModel(CGColorGetColorSpace(color))) {
            case kCGColorSpaceModelMonochrome:
                // A monochrome colour has two components, white and alpha: white 0.5 with alpha 1
                // gives 0.5, 0.5, 0.5, 1.
                add(c[0]), add(c[0]), add(c[0]), add(c[1]);
                break;
            case kCGColorSpaceModelRGB:
                add(c[0]), add(c[1]), add(c[2]), add(c[3]);
                break;
            default:
                NSLog("Non RGB or Monochrome colorSpace");
                // Four zeros keep the array length at four, so readers can index it without a
                // check, but the result looks the same as a fully transparent black.
                add(0), add(0), add(0), add(0);
                break;
        }
        return Ref<NSArray>(rgba);
    }

    static bool kzt_isEqualToColor(UIColor* self, UIColor* other) {
        Ref<CGColor> mine = self->CGColor();
        Ref<CGColor> theirs = other ? other->CGColor() : nil;
        return CGColorEqualToColor(mine, theirs);
    }

    // The archiving hook (installed at load).
    static inline objc::Imp<void(NSCoder*)> previousEncodeWithCoder;
    static void encodeWithCoder(UIColor* self, NSCoder* coder) {
        Ref<CGColor> color = self->CGColor();
        if (KZTLibraryArchivingScope::active() &&
            CGColorSpaceGetModel(CGColorGetColorSpace(color)) == kCGColorSpaceModelPattern) {
            // The pattern image is read by key; a value that is not a UIImage becomes nil in the
            // cast below.
            Ref<NSObject> image = self->valueForKey("image"_ns);
            coder->encodeObject(UIImagePNGRepresentation(objc::dyn<UIImage>(image.get())), "kztPatternImage"_ns);
            // Returns without the platform's encoding, so the entry above is all that is stored
            // for this colour.
            return;
        }
        previousEncodeWithCoder(self, NSCoding::encodeWithCoder, coder);
    }
};

OBJC_CATEGORY(UIColor, KZT) {
    using Impl = UIColor_KZT::Impl;
    using sel = UIColor_KZT::sel;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(kzt_RGBAArrayFromCGColor),
        OBJC_METHOD(kzt_isEqualToColor),
    });
}

// Pattern colours in the library's archives: the pattern image's PNG data under "kztPatternImage"
// and nothing else. Every other archive (other colours, and the application's own archives of
// pattern colours) is written by the platform's implementation.
OBJC_CATEGORY_LOAD(UIColor, KZT) {
    using Impl = UIColor_KZT::Impl;
    Impl::previousEncodeWithCoder = KZTReplaceMethod<&Impl::encodeWithCoder>(cls, NSCoding::encodeWithCoder);
}
