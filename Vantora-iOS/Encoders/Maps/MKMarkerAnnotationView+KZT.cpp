/*
 * Adds seven entries to what the base class reports for a marker view and reads each of them back
 * from a live object. The two class methods are a pair: one lists the names with their types and
 * formats, the other turns a listed name and an object into a value. The string constants defined
 * first are the keys that tie the pair together. Each method also calls a base helper, passing
 * both the receiving class and the marker class. Nothing is cached, so a value is fetched from the
 * object on each request.
 */
#include "Encoders/Maps/MKMarkerAnnotationView+KZT.h"

#include "Foundation/NSValue.h"

// The lookup below tests these pointers with ==, so callers must hand back these very constants. A
// string with equal characters at another address matches no branch and falls through to the base
// helper.
NSString* const KZTMarkerAnnotationViewTitleVisibilityPropertyName = "kztMarkerAnnotationViewTitleVisibility"_ns;
NSString* const KZTMarkerAnnotationViewSubtitleVisibilityPropertyName = "kztMarkerAnnotationViewSubtitleVisibility"_ns;
NSString* const KZTMarkerAnnotationViewMarkerTintColorPropertyName = "kztMarkerAnnotationViewMarkerTintColor"_ns;
NSString* const KZTMarkerAnnotationViewGlyphTintColorPropertyName = "kztMarkerAnnotationViewGlyphTintColor"_ns;
NSString* const KZTMarkerAnnotationViewGlyphTextPropertyName = "kztMarkerAnnotationViewGlyphText"_ns;
NSString* const KZTMarkerAnnotationViewGlyphImagePropertyName = "kztMarkerAnnotationViewGlyphImage"_ns;
NSString* const KZTMarkerAnnotationViewSelectedGlyphImagePropertyName = "kztMarkerAnnotationViewSelectedGlyphImage"_ns;

struct MKMarkerAnnotationView_KZT::Impl {
    using MV = MKMarkerAnnotationView::sel;
    // As a class method this can be inherited, so self may be a subclass of the marker class. The
    // marker class is therefore passed separately, to tell the helper which level is asking.
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, MKMarkerAnnotationView::class_());
        // Each name listed here needs a branch in the value method below; without one, its lookup
        // would end in the base helper.
        return KZTAppendPropertyDescriptions(
            base, {KZTPropertyDescription(KZTMarkerAnnotationViewTitleVisibilityPropertyName, "MKFeatureVisibility"_ns,
                                          KZTLogicalPropertyTypeEnum, KZTPropertyFormatInteger),
                   KZTPropertyDescription(KZTMarkerAnnotationViewSubtitleVisibilityPropertyName, "MKFeatureVisibility"_ns,
                                          KZTLogicalPropertyTypeEnum, KZTPropertyFormatInteger),
                   KZTPropertyDescription(KZTMarkerAnnotationViewMarkerTintColorPropertyName, "UIColor"_ns,
                                          KZTLogicalPropertyTypeColor, KZTPropertyFormatColor),
                   KZTPropertyDescription(KZTMarkerAnnotationViewGlyphTintColorPropertyName, "UIColor"_ns,
                                          KZTLogicalPropertyTypeColor, KZTPropertyFormatColor),
                   KZTPropertyDescription(KZTMarkerAnnotationViewGlyphTextPropertyName, "NSString"_ns,
                                          KZTLogicalPropertyTypeString, KZTPropertyFormatString),
                   KZTPropertyDescription(KZTMarkerAnnotationViewGlyphImagePropertyName, "UIImage"_ns,
                                          KZTLogicalPropertyTypeImage, KZTPropertyFormatImage),
                   KZTPropertyDescription(KZTMarkerAnnotationViewSelectedGlyphImagePropertyName, "UIImage"_ns,
                                          KZTLogicalPropertyTypeImage, KZTPropertyFormatImage)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (object) {
            // The getter yields a plain enum number, which is boxed because the method must return
            // an object; this agrees with the integer format declared above.
            if (name == KZTMarkerAnnotationViewTitleVisibilityPropertyName) return NSInt(objc::send(object, MV::titleVisibility));
            if (name == KZTMarkerAnnotationViewSubtitleVisibilityPropertyName)
                return NSInt(objc::send(object, MV::subtitleVisibility));
            // A nil colour is returned as the answer itself; the base helper is not asked again
            // for a name matched here.
            if (name == KZTMarkerAnnotationViewMarkerTintColorPropertyName) return objc::send(object, MV::markerTintColor);
            if (name == KZTMarkerAnnotationViewGlyphTintColorPropertyName) return objc::send(object, MV::glyphTintColor);
            if (name == KZTMarkerAnnotationViewGlyphTextPropertyName) return objc::send(object, MV::glyphText);
            if (name == KZTMarkerAnnotationViewGlyphImagePropertyName) return objc::send(object, MV::glyphImage);
            if (name == KZTMarkerAnnotationViewSelectedGlyphImagePropertyName) return objc::send(object, MV::selectedGlyphImage);
        }
        return KZTBaseValueForProperty(self, MKMarkerAnnotationView::class_(), name, object);
    }
};

OBJC_CATEGORY(MKMarkerAnnotationView, KZT) {
    using Impl = MKMarkerAnnotationView_KZT::Impl;
    using PS = KZTObjectProtocol::sel;
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
