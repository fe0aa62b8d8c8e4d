/*
 * Breaks up the layout attributes held by a reusable collection view into separate properties. One
 * class method appends the names and types to the base list; the other fetches the attributes
 * object afresh for each name and boxes a single field of it. The names are compared by pointer,
 * so the description list and the value lookup have to share the constants defined here. Names
 * that match none of them end in the base lookup.
 */
#include "Encoders/Lists/UICollectionReusableView+KZT.h"

#include "Foundation/NSValue.h"
#include "Support/KZTGuardedKeyValue.h"
#include "UIKit/UICollectionView.h"

NSString* const KZTLayoutAttributesFramePropertyName = "kztLayoutAttributesFrame"_ns;
namespace {
NSString* const kCenter = "kztLayoutAttributesCenter"_ns;
NSString* const kSize = "kztLayoutAttributesSize"_ns;
NSString* const kTransform3D = "kztLayoutAttributesTransform3D"_ns;
NSString* const kBounds = "kztLayoutAttributesBounds"_ns;
NSString* const kTransform = "kztLayoutAttributesTransform"_ns;
NSString* const kAlpha = "kztLayoutAttributesAlpha"_ns;
NSString* const kZIndex = "kztLayoutAttributesZIndex"_ns;
NSString* const kIsHidden = "kztLayoutAttributesIsHidden"_ns;
NSString* const kSection = "kztLayoutAttributesIndexPathSection"_ns;
NSString* const kItem = "kztLayoutAttributesIndexPathItem"_ns;
NSString* const kCategory = "kztLayoutAttributesRepresentedElementCategory"_ns;
NSString* const kKind = "kztLayoutAttributesRepresentedElementKind"_ns;

}  // namespace

struct UICollectionReusableView_KZT::Impl {
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        // Arguments are the name, the runtime type, the logical type and the value format. The
        // format has to agree with what the value method boxes for the same name: CGf4 goes with
        // the four numbers of a rectangle, CGf16 with the sixteen of a 3D transform.
        auto d = [](NSString* name, NSString* runtime, NSString* logical, NSString* format) {
            return KZTPropertyDescription(name, runtime, logical, format);
        };
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UICollectionReusableView::class_());
        return KZTAppendPropertyDescriptions(
            base, {d(KZTLayoutAttributesFramePropertyName, "CGRect"_ns, KZTLogicalPropertyTypeRect, KZTPropertyFormatCGf4),
                   d(kCenter, "CGPoint"_ns, KZTLogicalPropertyTypePoint, KZTPropertyFormatCGf2),
                   d(kSize, "CGSize"_ns, KZTLogicalPropertyTypeSize, KZTPropertyFormatCGf2),
                   d(kTransform3D, "CATransform3D"_ns, KZTLogicalPropertyTypeMatrix4, KZTPropertyFormatCGf16),
                   d(kBounds, "CGRect"_ns, KZTLogicalPropertyTypeRect, KZTPropertyFormatCGf4),
                   d(kTransform, "CGAffineTransform"_ns, KZTLogicalPropertyTypeMatrix3, KZTPropertyFormatCGf6),
                   d(kAlpha, "CGFloat"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatCGFloat),
                   d(kZIndex, "NSInteger"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger),
                   d(kIsHidden, "bool"_ns, KZTLogicalPropertyTypeBool, KZTPropertyFormatBool),
                   d(kSection, "NSUInteger"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatUInteger),
                   d(kItem, "NSUInteger"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatUInteger),
                   d(kCategory, "UICollectionElementCategory"_ns, KZTLogicalPropertyTypeEnum, KZTPropertyFormatUInteger),
                   d(kKind, "NSString"_ns, KZTLogicalPropertyTypeString, KZTPropertyFormatString)});
    }
    // Values of the attributes, or of none (each message to nothing answers zero).
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        // An object of another class leaves here, before the private key is asked of it.
        if (!objc::dyn<UICollectionReusableView>(object)) return KZTBaseValueForProperty(self, UICollectionReusableView::class_(), name, object);
        // `found` holds the attributes while `a` points at them, so it has to outlive every branch
        // below. If the key gives nothing, or an object of another class, `a` is null and the
        // branches fall back to their zero values.
        Ref<NSObject> found = KZTGuardedValueForKey(object, "_layoutAttributes"_ns);
        auto* a = objc::dyn<UICollectionViewLayoutAttributes>(found.get());
        // Attributes may come without an index path, so the section and item branches test `path`
        // rather than `a`. Their fallback of 0 equals the answer for the first section or item, so
        // a 0 alone doesn't show that a path exists.
        Ref<NSIndexPath> path = a ? a->indexPath() : nullptr;
        if (name == KZTLayoutAttributesFramePropertyName) return NSValue::valueWith(a ? a->frame() : CGRectZero);
        if (name == kCenter) return NSValue::valueWith(a ? CGPoint(objc::send(a, UICollectionViewLayoutAttributes::sel::center)) : CGPointZero);
        if (name == kSize) return NSValue::valueWith(a ? a->size() : CGSizeZero);
        // The fallback is sixteen zeros and not the identity matrix. An untransformed view has
        // ones on the diagonal, so the two cases stay distinguishable; the affine transform below
        // follows the same rule.
        if (name == kTransform3D) return NSValue::valueWith(a ? CATransform3D(objc::send(a, UICollectionViewLayoutAttributes::sel::transform3D)) : CATransform3D{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        if (name == kBounds) return NSValue::valueWith(a ? CGRect(objc::send(a, UICollectionViewLayoutAttributes::sel::bounds)) : CGRectZero);
        if (name == kTransform) return NSValue::valueWith(a ? CGAffineTransform(objc::send(a, UICollectionViewLayoutAttributes::sel::transform)) : CGAffineTransform{0, 0, 0, 0, 0, 0});
        if (name == kAlpha) return NSDouble(a ? CGFloat(objc::send(a, UICollectionViewLayoutAttributes::sel::alpha)) : 0);
        if (name == kZIndex) return NSInt(a ? a->zIndex() : 0);
        // The `&&` stops at null attributes, which makes the answer NO without sending the
        // message.
        if (name == kIsHidden) return NSBool(a && objc::send(a, UICollectionViewLayoutAttributes::sel::isHidden));
        if (name == kSection) return NSNumber::numberWithUnsignedInteger(path ? static_cast<unsigned long>(path->sectionValue()) : 0);
        if (name == kItem) return NSNumber::numberWithUnsignedInteger(path ? static_cast<unsigned long>(path->rowValue()) : 0);
        // 0 is also UIKit's value for the cell category, so this property can't tell a cell from a
        // view without attributes.
        if (name == kCategory) return NSNumber::numberWithUnsignedInteger(a ? a->representedElementCategory() : 0);
        // UIKit gives cells no element kind, so null is a normal answer here even when attributes
        // are present.
        if (name == kKind) return a ? a->representedElementKind() : nullptr;
        return KZTBaseValueForProperty(self, UICollectionReusableView::class_(), name, object);
    }
};

OBJC_CATEGORY(UICollectionReusableView, KZT) {
    using Impl = UICollectionReusableView_KZT::Impl;
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
