/*
 * Appends ten annotation view properties to the inherited description list and reads their values
 * on demand. The description table and the value lookup are two halves of one contract: each name
 * listed with a type and format has a branch that returns a value boxed to suit it. No state is
 * kept; values come from messages sent to the object at the time of the request. Names without a
 * branch, and a null object, are left to the base lookup.
 */
#include "Encoders/Maps/MKAnnotationView+KZT.h"

#include "Foundation/NSValue.h"

// The address of each constant is what identifies a property in the lookup, so callers have to
// pass these objects and not strings with equal text.
NSString* const KZTAnnotationViewImagePropertyName = "kztAnnotationViewImage"_ns;
NSString* const KZTAnnotationViewCenterOffsetPropertyName = "kztAnnotationViewCenterOffset"_ns;
NSString* const KZTAnnotationViewCalloutOffsetPropertyName = "kztAnnotationViewCalloutOffset"_ns;
NSString* const KZTAnnotationViewEnabledPropertyName = "kztAnnotationViewEnabled"_ns;
NSString* const KZTAnnotationViewHighlightedPropertyName = "kztAnnotationViewHighlighted"_ns;
NSString* const KZTAnnotationViewSelectedPropertyName = "kztAnnotationViewSelected"_ns;
NSString* const KZTAnnotationViewDisplayPriorityPropertyName = "kztAnnotationViewDisplayPriority"_ns;
NSString* const KZTAnnotationViewZPriorityPropertyName = "kztAnnotationViewZPriority"_ns;
NSString* const KZTAnnotationViewSelectedZPriorityPropertyName = "kztAnnotationViewSelectedZPriority"_ns;
NSString* const KZTAnnotationViewCollisionModePropertyName = "kztAnnotationViewCollisionMode"_ns;

struct MKAnnotationView_KZT::Impl {
    using AV = MKAnnotationView::sel;
    // Adding a property takes two edits, an entry here and a branch in the value lookup; an entry
    // alone would send its name to the base lookup, which was not written with it in mind.
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        // The receiving class is passed along with MKAnnotationView because self can be a
        // subclass, while this category belongs to MKAnnotationView.
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, MKAnnotationView::class_());
        // The new entries are handed over together with the base list, so the inherited properties
        // stay in the result.
        return KZTAppendPropertyDescriptions(
            base,
            {KZTPropertyDescription(KZTAnnotationViewImagePropertyName, "UIImage"_ns, KZTLogicalPropertyTypeImage,
                                    KZTPropertyFormatImage),
             KZTPropertyDescription(KZTAnnotationViewCenterOffsetPropertyName, "CGPoint"_ns, KZTLogicalPropertyTypePoint,
                                    KZTPropertyFormatCGf2),
             KZTPropertyDescription(KZTAnnotationViewCalloutOffsetPropertyName, "CGPoint"_ns, KZTLogicalPropertyTypePoint,
                                    KZTPropertyFormatCGf2),
             KZTPropertyDescription(KZTAnnotationViewEnabledPropertyName, "bool"_ns, KZTLogicalPropertyTypeBool,
                                    KZTPropertyFormatBool),
             KZTPropertyDescription(KZTAnnotationViewHighlightedPropertyName, "bool"_ns, KZTLogicalPropertyTypeBool,
                                    KZTPropertyFormatBool),
             KZTPropertyDescription(KZTAnnotationViewSelectedPropertyName, "bool"_ns, KZTLogicalPropertyTypeBool,
                                    KZTPropertyFormatBool),
             KZTPropertyDescription(KZTAnnotationViewDisplayPriorityPropertyName, "MKFeatureDisplayPriority"_ns,
                                    KZTLogicalPropertyTypeNumber, KZTPropertyFormatCGFloat),
             KZTPropertyDescription(KZTAnnotationViewZPriorityPropertyName, "MKAnnotationViewZPriority"_ns,
                                    KZTLogicalPropertyTypeNumber, KZTPropertyFormatCGFloat),
             KZTPropertyDescription(KZTAnnotationViewSelectedZPriorityPropertyName, "MKAnnotationViewZPriority"_ns,
                                    KZTLogicalPropertyTypeNumber, KZTPropertyFormatCGFloat),
             KZTPropertyDescription(KZTAnnotationViewCollisionModePropertyName, "MKAnnotationViewCollisionMode"_ns,
                                    KZTLogicalPropertyTypeEnum, KZTPropertyFormatInteger)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        // Only null is ruled out here, not other classes. The messages below go straight to the
        // object, so the caller has to pass one that implements the annotation view selectors.
        if (object) {
            // An annotation view without an image gives null, so the property is then without a
            // value.
            if (name == KZTAnnotationViewImagePropertyName) return objc::send(object, AV::image);
            // Points are structs, so they are boxed in an NSValue to fit the object return type;
            // an offset of (0, -12) comes back as a boxed CGPoint with those two numbers.
            if (name == KZTAnnotationViewCenterOffsetPropertyName)
                return NSValue::valueWith(CGPoint(objc::send(object, AV::centerOffset)));
            if (name == KZTAnnotationViewCalloutOffsetPropertyName)
                return NSValue::valueWith(CGPoint(objc::send(object, AV::calloutOffset)));
            // The getter is isEnabled while the property name has no "is"; the same holds for
            // highlighted and selected below.
            if (name == KZTAnnotationViewEnabledPropertyName) return NSBool(objc::send(object, AV::isEnabled));
            if (name == KZTAnnotationViewHighlightedPropertyName) return NSBool(objc::send(object, AV::isHighlighted));
            if (name == KZTAnnotationViewSelectedPropertyName) return NSBool(objc::send(object, AV::isSelected));
            // The priority is a float in MapKit, so it is boxed as a float and not widened to a
            // double first.
            if (name == KZTAnnotationViewDisplayPriorityPropertyName)
                return NSNumber::numberWithFloat(objc::send(object, AV::displayPriority));
            if (name == KZTAnnotationViewZPriorityPropertyName) return NSNumber::numberWithFloat(objc::send(object, AV::zPriority));
            if (name == KZTAnnotationViewSelectedZPriorityPropertyName)
                return NSNumber::numberWithFloat(objc::send(object, AV::selectedZPriority));
            // The enumeration is boxed as an integer, which agrees with the integer format given
            // in the description.
            if (name == KZTAnnotationViewCollisionModePropertyName) return NSInt(objc::send(object, AV::collisionMode));
        }
        // Reached for a null object as well as for an unknown name, so the base lookup decides
        // both cases.
        return KZTBaseValueForProperty(self, MKAnnotationView::class_(), name, object);
    }
};

// Both operations are registered on the class side, since they are sent to the class with the view
// as an argument.
OBJC_CATEGORY(MKAnnotationView, KZT) {
    using Impl = MKAnnotationView_KZT::Impl;
    using PS = KZTObjectProtocol::sel;
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
