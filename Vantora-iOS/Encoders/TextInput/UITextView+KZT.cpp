/*
 * Encodes text views for the capture: their attributed text, container geometry, text scaling flag
 * and link attributes. One class method lists the properties and another answers them by name,
 * with the base lookup taking over for whatever is left unanswered. The load step applies the same
 * two environment switches as for text fields, through the shared switch test, but installs no
 * recorder for text rectangles. The attributed-text property name is also shared with text fields,
 * so both kinds of view report their text under one key.
 */
#include "Encoders/TextInput/UITextView+KZT.h"

#include "Encoders/TextInput/UITextField+KZT.h"
#include "Encoders/Values/NSAttributedString+KZT.h"
#include "Foundation/NSValue.h"
#include "Support/KZTSafeKeyValue.h"
#include "Support/KZT_Swizzle.h"

NSString* const KZTTextContainerInsetPropertyName = "kztTextContainerInset"_ns;
NSString* const KZTTextContainerLineFragmentPaddingPropertyName = "kztTextContainerLineFragmentPadding"_ns;
NSString* const KZTUsesStandardTextScalingPropertyName = "kztUsesStandardTextScaling"_ns;
NSString* const KZTLinkTextAttributesPropertyName = "kztLinkTextAttributes"_ns;

namespace {

using TV = UITextView::sel;


}  // namespace

struct UITextView_KZT::Impl {
    // Kept apart from the text field's variable of the same name, because the two classes may
    // inherit different implementations. It is set only when the predictive-keyboard switch is on.
    static inline objc::Imp<bool()> previousCanBecomeFirstResponder;
    static bool canBecomeFirstResponder(UITextView* self) {
        // A message, so subclasses can override the step; it runs before the previous
        // implementation so that the new autocorrection type is in force by then.
        objc::send(self, sel::kzt_canBecomeFirstResponder);
        return previousCanBecomeFirstResponder(self, UIResponder::sel::canBecomeFirstResponder);
    }
    static CGRect caretRectForPosition(UITextView*, UITextPosition*) { return CGRectZero; }
    static void kzt_canBecomeFirstResponder(UITextView* self) {
        objc::send(self, UITextInputSels::setAutocorrectionType, static_cast<long>(UITextAutocorrectionTypeNo));
    }
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UITextView::class_());
        return KZTAppendPropertyDescriptions(
            base, {KZTPropertyDescription(KZTAttributedTextEncodedStringPropertyName, "NSString"_ns, KZTLogicalPropertyTypeString, kUTTypePlainText),
                   KZTPropertyDescription(KZTTextContainerInsetPropertyName, "UIEdgeInsets"_ns, KZTLogicalPropertyTypeInsets,
                                          KZTPropertyFormatCGf4),
                   KZTPropertyDescription(KZTTextContainerLineFragmentPaddingPropertyName, "CGFloat"_ns,
                                          KZTLogicalPropertyTypeNumber, KZTPropertyFormatCGFloat),
                   KZTPropertyDescription(KZTUsesStandardTextScalingPropertyName, "bool"_ns, KZTLogicalPropertyTypeBool,
                                          KZTPropertyFormatBool),
                   KZTPropertyDescription(KZTLinkTextAttributesPropertyName, "NSString"_ns, KZTLogicalPropertyTypeString,
                                          kUTTypePlainText)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* view = objc::dyn<UITextView>(static_cast<NSObject*>(object));
        // A null name or an object of another class skips the comparisons and goes straight to the
        // base lookup. Names are compared by content here, so an equal string at another address
        // matches too, unlike in the text field's lookup.
        if (view && name) {
            if (name->isEqualToString(KZTAttributedTextEncodedStringPropertyName)) return kzt_encodedStringFromAttributedString(view->attributedText());
            if (name->isEqualToString(KZTTextContainerInsetPropertyName))
                return NSValue::valueWith(UIEdgeInsets(objc::send(view, TV::textContainerInset)));
            if (name->isEqualToString(KZTTextContainerLineFragmentPaddingPropertyName)) {
                NSTextContainer* container = view->textContainer();
                // Without a container the padding is reported as 0.0, so the property still has a
                // number.
                return NSDouble(container ? double(container->lineFragmentPadding()) : 0.0);
            }
            if (name->isEqualToString(KZTUsesStandardTextScalingPropertyName))
                return NSBool(objc::send(view, TV::usesStandardTextScaling));
            if (name->isEqualToString(KZTLinkTextAttributesPropertyName)) {
                // Read by key from a private name, so the result's class is checked before use. If
                // it is not a dictionary, control leaves the block and the base lookup answers for
                // this name.
                Ref<NSObject> attrs = KZTValueForKeyPathOrNil(view, "_linkTextAttributes"_ns);
                if (auto* dict = objc::dyn<NSDictionary>(attrs.get())) return kzt_encodedStringFromTextAttributes(dict);
            }
        }
        return KZTBaseValueForProperty(self, UITextView::class_(), name, object);
    }
};

OBJC_CATEGORY(UITextView, KZT) {
    using Impl = UITextView_KZT::Impl;
    using sel = UITextView_KZT::sel;
    using PS = KZTObjectProtocol::sel;
    // These are registered whatever the switches say; the first-responder and caret replacements
    // are installed separately at load.
    objc::methods(cls, {
        OBJC_METHOD(kzt_canBecomeFirstResponder),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}

// With both switches off this step changes nothing. Since they are read here once, changing the
// environment later has no effect on text views.
OBJC_CATEGORY_LOAD(UITextView, KZT) {
    using Impl = UITextView_KZT::Impl;
    if (KZTTextInputSwitchIsOn("KZT_DISABLE_PREDICTIVE_KEYBOARD"))
        Impl::previousCanBecomeFirstResponder =
            KZTReplaceMethod<&Impl::canBecomeFirstResponder>(cls, UIResponder::sel::canBecomeFirstResponder);
    if (KZTTextInputSwitchIsOn("KZT_HIDE_TEXT_INPUT_CARET"))
        KZTReplaceMethod<&Impl::caretRectForPosition>(cls, UITextInputSels::caretRectForPosition);
}
