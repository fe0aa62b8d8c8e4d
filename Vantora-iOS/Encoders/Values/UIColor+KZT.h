// UIColor(KZT): a colour as an array of four numbers, colour equality, and the archiving of
// pattern colours in the library's capture documents.
//
// Colour array: red, green, blue, alpha as double numbers. An RGB colour gives its components, a
// monochrome one its white three times then its alpha; any other colour space (and no colour)
// gives four zeros and the log line "Non RGB or Monochrome colorSpace".
//
// Pattern colours: in an archive made by the library (KZTArchivedDataWithRootObject, which every
// encoder of the library uses), a pattern colour is written as the single entry "kztPatternImage",
// the PNG data of its pattern image. Archives that the application makes itself keep the
// platform's own encoding, so that they can still be decoded.
#pragma once

#include "Foundation/NSArray.h"
#include "UIKit/UIColor.h"

struct UIColor_KZT {
    struct sel {
        // Class operation: the colour array of a platform colour object.
        static inline const objc::Sel<Ref<NSArray>(CGColor*)> kzt_RGBAArrayFromCGColor{"kzt_RGBAArrayFromCGColor:"};
        // Instance operation: CGColorEqualToColor of the two colours' platform colour objects.
        static inline const objc::Sel<bool(UIColor*)> kzt_isEqualToColor{"kzt_isEqualToColor:"};
    };
    struct Impl;  // the bodies (in the .cpp)
};

inline Ref<NSArray> kzt_RGBAArrayFromCGColor(CGColorRef color) {
    return objc::send(UIColor::class_(), UIColor_KZT::sel::kzt_RGBAArrayFromCGColor, color);
}
inline bool kzt_isEqualToColor(UIColor* color, UIColor* other) {
    return objc::send(color, UIColor_KZT::sel::kzt_isEqualToColor, other);
}

// Marks the current thread as making one of the library's own archives while the scope lives
// (nesting is allowed).
class OBJC_EXPORT KZTLibraryArchivingScope {
public:
    KZTLibraryArchivingScope();
    ~KZTLibraryArchivingScope();
    KZTLibraryArchivingScope(const KZTLibraryArchivingScope&) = delete;
    KZTLibraryArchivingScope& operator=(const KZTLibraryArchivingScope&) = delete;
    static bool active();
};
