/*
 * Adds two text properties to the descriptions of labels and answers their values: the text style
 * recorded in the font descriptor, and the attributed text in encoded form. The list extends the
 * base list, and names that are not handled here go back to the base lookup, so both halves must
 * name the same properties.
 */
#include "Encoders/Views/UILabel+KZT.h"

#include "Encoders/Values/NSAttributedString+KZT.h"
#include "UIKit/UIFont.h"

NSString* const KZTLabelTextStylePropertyName = "kztLabelTextStyle"_ns;
NSString* const KZTLabelAttributedTextPropertyName = "kztAttributedText"_ns;

struct UILabel_KZT::Impl {
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UILabel::class_());
        return KZTAppendPropertyDescriptions(
            base,
            {KZTPropertyDescription(KZTLabelTextStylePropertyName, "NSString"_ns, KZTLogicalPropertyTypeString, kUTTypePlainText),
             KZTPropertyDescription(KZTLabelAttributedTextPropertyName, "NSString"_ns, KZTLogicalPropertyTypeString,
                                    kUTTypePlainText)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        // A null object or one that is not a label skips both names and goes to the base lookup.
        if (auto* label = objc::dyn<UILabel>(static_cast<NSObject*>(object))) {
            // This compares pointers, not text: an equal string at another address does not match,
            // so callers must pass the exported constant.
            if (name == KZTLabelTextStylePropertyName) {
                Ref<UIFont> font = label->font();
                Ref<UIFontDescriptor> descriptor = font ? font->fontDescriptor() : nullptr;
                Ref<NSDictionary> attrs = descriptor ? descriptor->fontAttributes() : nullptr;
                Ref<NSString> key = "NSCTFontUIUsageAttribute"_ns;
                // A missing font, descriptor or attribute ends in nil here, without trying the
                // base lookup.
                return attrs ? Ref<NSObject>(static_cast<NSObject*>(attrs->objectForKey(key))) : nil;
            }
            if (name == KZTLabelAttributedTextPropertyName) return kzt_encodedStringFromAttributedString(label->attributedText());
        }
        return KZTBaseValueForProperty(self, UILabel::class_(), name, object);
    }
};

OBJC_CATEGORY(UILabel, KZT) {
    using Impl = UILabel_KZT::Impl;
    using PS = KZTObjectProtocol::sel;
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
