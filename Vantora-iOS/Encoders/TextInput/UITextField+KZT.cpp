/*
 * Encodes text fields for the capture and, at load, changes how UITextField and its subclasses
 * behave. The load step wraps textRectForBounds: so that the answers given during layout collect
 * in a dictionary associated with the field; two environment switches add replacements for the
 * first-responder and caret methods. The instance-results method later reports that dictionary
 * beside fresh calls of the other rectangle methods. Property names are listed by one class method
 * and matched by pointer in another, which passes what it does not know to the base lookup.
 */
#include "Encoders/TextInput/UITextField+KZT.h"

#include <memory>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Values/NSAttributedString+KZT.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSValue.h"
#include "Support/KZTSubclasses.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/UISearchTextField.h"

NSString* const KZTAttributedTextEncodedStringPropertyName = "kztAttributedTextEncodedString"_ns;
NSString* const KZTAttributedPlaceholderEncodedStringPropertyName = "kztAttributedPlaceholderEncodedString"_ns;
NSString* const KZTLeftViewModePropertyName = "kztLeftViewMode"_ns;
NSString* const KZTRightViewModePropertyName = "kztRightViewMode"_ns;
NSString* const KZTLeftViewFramePropertyName = "kztLeftViewFrame"_ns;
NSString* const KZTRightViewFramePropertyName = "kztRightViewFrame"_ns;

bool KZTTextInputSwitchIsOn(const char* name) {
    Ref<NSDictionary> env = NSProcessInfo::processInfo()->environment();
    Ref<NSString> key = NSStr(name);
    auto* value = env ? env->get<NSString>(key) : nullptr;
    // A missing environment or variable counts as off, and so do "yes" and "1", because the
    // comparison is exact.
    return value && value->isEqualToString("YES");
}

namespace {

using TF = UITextField::sel;

Ref<NSDictionary> rectDescription(NSString* name) {
    return KZTPropertyDescription(name, "CGRect"_ns, KZTLogicalPropertyTypeRect, KZTPropertyFormatCGf4);
}

// The zero rectangle is boxed like a real one, so the frame properties have a value even when the
// field has no side view.
Ref<NSObject> frameOf(const Ref<UIView>& view) { return NSValue::valueWith(view ? view->frame() : CGRectZero); }

// The rows of the instance results: the property, the method tested.
struct ResultRow {
    NSString* name;
    // Points at the typed selector constant, so one row serves both the override test, which needs
    // the bare SEL, and the send, which needs the CGRect signature.
    const objc::Sel<CGRect(CGRect)>* method;
};

NSString* const kBorderRect = "kztBorderRectForBounds"_ns;
NSString* const kTextRectData = "kztTextRectData"_ns;
NSString* const kPlaceholderRect = "kztPlaceholderRectForBounds"_ns;
NSString* const kEditingRect = "kztEditingRectForBounds"_ns;
NSString* const kClearButtonRect = "kztClearButtonRectForBounds"_ns;
NSString* const kLeftViewRect = "kztLeftViewRectForBounds"_ns;
NSString* const kRightViewRect = "kztRightViewRectForBounds"_ns;

// Results are reported in this order. The rows hold the same string pointers as the constants
// above, which lets the reporting loop recognise the text row by pointer.
const ResultRow kResultRows[] = {
    {kBorderRect, &TF::borderRectForBounds},         {kTextRectData, &TF::textRectForBounds},
    {kPlaceholderRect, &TF::placeholderRectForBounds}, {kEditingRect, &TF::editingRectForBounds},
    {kClearButtonRect, &TF::clearButtonRectForBounds}, {kLeftViewRect, &TF::leftViewRectForBounds},
    {kRightViewRect, &TF::rightViewRectForBounds},
};

// Stores an answer of textRectForBounds: in the field's record.
void record(UITextField* field, CGRect bounds, CGRect answer) {
    Ref<NSMutableDictionary> rec = objc::send(field, UITextField_KZT::sel::kzt_textRectForBounds);
    if (!rec) return;
    // Rectangles are stored as text on both sides: bounds at the origin, 200 wide and 30 high,
    // become the key "{{0, 0}, {200, 30}}".
    Ref<NSString> key = NSStringFromCGRect(bounds);
    // Only bounds not yet in the record need room. With 64 entries, a new key first removes one,
    // so the count goes to 63 and back to 64; a known key just has its answer replaced and nothing
    // is removed.
    if (!rec->objectForKey(key) && rec->count() >= KZTTextRectRecordCapacity) {
        Ref<NSArray> keys = rec->allKeys();
        rec->removeObjectForKey(keys->firstObject());
    }
    rec->setObject(NSStringFromCGRect(answer), key);
}

}  // namespace

struct UITextField_KZT::Impl {
    // Filled by the load step only when the predictive-keyboard switch is on, which is also the
    // only case in which the replacement below is installed and calls it.
    static inline objc::Imp<bool()> previousCanBecomeFirstResponder;
    static bool canBecomeFirstResponder(UITextField* self) {
        // Sent as a message rather than called directly, so a subclass can override what happens
        // before the field answers. It comes first so that the autocorrection type is already set
        // when the previous implementation runs.
        objc::send(self, UITextField_KZT::sel::kzt_canBecomeFirstResponder);
        return previousCanBecomeFirstResponder(self, UIResponder::sel::canBecomeFirstResponder);
    }
    static CGRect caretRectForPosition(UITextField*, UITextPosition*) { return CGRectZero; }

    static void kzt_canBecomeFirstResponder(UITextField* self) {
        objc::send(self, UITextInputSels::setAutocorrectionType, static_cast<long>(UITextAutocorrectionTypeNo));
    }
    static Ref<NSMutableDictionary> kzt_textRectForBounds(UITextField* self) {
        // The getter's selector is the association key, and the setter has to use the same one;
        // with different keys each read would miss and start a new, empty record.
        Ref<NSMutableDictionary> rec =
            objc::ref_cast<NSMutableDictionary>(objc::objc_getAssociatedObject(self, UITextField_KZT::sel::kzt_textRectForBounds.sel()));
        if (rec) return rec;
        rec = NSMutableDictionary::dictionary();
        objc::send(self, UITextField_KZT::sel::setKzt_textRectForBounds, rec.get());
        return rec;
    }
    // The association retains the dictionary, so it lives as long as the field unless it is
    // replaced. Setting nil clears it, and the next read makes a fresh record.
    static void setKzt_textRectForBounds(UITextField* self, NSMutableDictionary* rec) {
        objc::objc_setAssociatedObject(self, UITextField_KZT::sel::kzt_textRectForBounds.sel(), rec, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    }
    static Ref<NSArray> kzt_instanceMethodsResultsDescriptions(UITextField* self) {
        // Search fields are compared with UISearchTextField, so that the rectangle methods UIKit
        // itself overrides there are not reported as the application's.
        Class reference = objc::isKindOf(self, UISearchTextField::class_()) ? UISearchTextField::class_() : UITextField::class_();
        auto out = NSMutableArray::array();
        CGRect bounds = self->bounds();
        for (const ResultRow& row : kResultRows) {
            // Every subclass known at load has a recorder of its own, so its fields report the record
            // whether or not the application overrides the text rectangle: the renderer gets the
            // rectangles the field's text was laid out in.
            if (!KZTCheckIfObjectOverridesSelector(self, row.method->sel(), reference)) continue;
            // The text row reports the rectangles collected during layout instead of asking again:
            // a call here would pass through the recorder and add an entry for the current bounds.
            if (row.name == kTextRectData) {
                Ref<NSMutableDictionary> rec = objc::send(self, UITextField_KZT::sel::kzt_textRectForBounds);
                // A copy, because the live dictionary goes on changing with later layout, and also
                // when a rectangle method called further down this loop asks for the text
                // rectangle.
                Ref<NSDictionary> copy = NSDictionary::dictionaryWithDictionary(Ref<NSDictionary>(rec.get()));
                out->addObject(KZTPropertyDescriptionWithValue(row.name, "NSDictionary"_ns, KZTLogicalPropertyTypeCustom,
                                                               KZTPropertyFormatCustom, copy.get()));
                continue;
            }
            // Dynamic dispatch on the field, so the overriding implementation runs and may execute
            // application code during the capture.
            Ref<NSValue> value = NSValue::valueWith(CGRect(objc::send(self, *row.method, bounds)));
            out->addObject(KZTPropertyDescriptionWithValue(row.name, "CGRect"_ns, KZTLogicalPropertyTypeRect,
                                                           KZTPropertyFormatCGf4, value.get()));
        }
        return out;
    }

    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UITextField::class_());
        return KZTAppendPropertyDescriptions(
            base,
            {KZTPropertyDescription(KZTAttributedTextEncodedStringPropertyName, "NSString"_ns, KZTLogicalPropertyTypeString,
                                    kUTTypePlainText),
             KZTPropertyDescription(KZTAttributedPlaceholderEncodedStringPropertyName, "NSString"_ns,
                                    KZTLogicalPropertyTypeString, kUTTypePlainText),
             KZTPropertyDescription(KZTLeftViewModePropertyName, "UITextFieldViewMode"_ns, KZTLogicalPropertyTypeEnum,
                                    KZTPropertyFormatInteger),
             KZTPropertyDescription(KZTRightViewModePropertyName, "UITextFieldViewMode"_ns, KZTLogicalPropertyTypeEnum,
                                    KZTPropertyFormatInteger),
             rectDescription(KZTLeftViewFramePropertyName), rectDescription(KZTRightViewFramePropertyName)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (auto* field = objc::dyn<UITextField>(static_cast<NSObject*>(object))) {
            // Names are compared by pointer here and below: a string with equal characters at
            // another address falls through to the base lookup, so callers have to pass the
            // constants themselves.
            if (name == KZTAttributedTextEncodedStringPropertyName) {
                Ref<NSAttributedString> text = objc::send(field, TF::attributedText);
                return kzt_encodedStringFromAttributedString(text);
            }
            if (name == KZTAttributedPlaceholderEncodedStringPropertyName) {
                Ref<NSAttributedString> text = objc::send(field, TF::attributedPlaceholder);
                return kzt_encodedStringFromAttributedString(text);
            }
            if (name == KZTLeftViewModePropertyName) return NSInt(objc::send(field, TF::leftViewMode));
            if (name == KZTRightViewModePropertyName) return NSInt(objc::send(field, TF::rightViewMode));
            if (name == KZTLeftViewFramePropertyName) return frameOf(Ref<UIView>(objc::send(field, TF::leftView)));
            if (name == KZTRightViewFramePropertyName) return frameOf(Ref<UIView>(objc::send(field, TF::rightView)));
        }
        return KZTBaseValueForProperty(self, UITextField::class_(), name, object);
    }
    static Ref<NSArray> kzt_lightweightPropertyDescriptions(Class self) {
        // Class methods live in the metaclass, so the super send starts from UITextField's
        // metaclass while self stays the receiver. Starting from self's own metaclass would make a
        // subclass that inherits this method find it again and recurse.
        Ref<NSArray> base = objc::sendSuper(self, objc::object_getClass(UITextField::class_()),
                                            KZTObjectProtocol::sel::kzt_lightweightPropertyDescriptions);
        return KZTAppendPropertyDescriptions(base, {rectDescription(KZTLeftViewFramePropertyName),
                                                    rectDescription(KZTRightViewFramePropertyName)});
    }
};

OBJC_CATEGORY(UITextField, KZT) {
    using Impl = UITextField_KZT::Impl;
    using sel = UITextField_KZT::sel;
    using PS = KZTObjectProtocol::sel;
    // The first-responder and caret replacements are left out of this list, since they are
    // installed by the load step and only when their switches are on.
    objc::methods(cls, {
        OBJC_METHOD(kzt_canBecomeFirstResponder),
        OBJC_METHOD(kzt_textRectForBounds),
        OBJC_METHOD(setKzt_textRectForBounds),
        objc::method<&Impl::kzt_instanceMethodsResultsDescriptions>(PS::kzt_instanceMethodsResultsDescriptions),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
        objc::classMethod<&Impl::kzt_lightweightPropertyDescriptions>(PS::kzt_lightweightPropertyDescriptions),
    });
}

OBJC_CATEGORY_LOAD(UITextField, KZT) {
    using Impl = UITextField_KZT::Impl;
    if (KZTTextInputSwitchIsOn("KZT_DISABLE_PREDICTIVE_KEYBOARD"))
        Impl::previousCanBecomeFirstResponder =
            KZTReplaceMethod<&Impl::canBecomeFirstResponder>(cls, UIResponder::sel::canBecomeFirstResponder);
    if (KZTTextInputSwitchIsOn("KZT_HIDE_TEXT_INPUT_CARET"))
        KZTReplaceMethod<&Impl::caretRectForPosition>(cls, UITextInputSels::caretRectForPosition);
    // The recorder: every subclass known now, then the class itself, last.
    std::vector<Class> classes = KZTSubclassesOfClass(cls);
    // UITextField goes last so that a direct subclass without its own method captures the plain
    // inherited implementation. Were UITextField wrapped first, that subclass would capture its
    // recorder, and one call would be recorded twice.
    classes.push_back(cls);
    for (Class c : classes) {
        // The block needs the previous implementation, which is known only once the replacing call
        // has returned. Both therefore share a heap holder that is filled afterwards; capturing
        // the value itself would copy an empty one. Each class gets its own holder.
        auto previous = std::make_shared<objc::Imp<CGRect(CGRect)>>();
        *previous = KZTReplaceMethodWithBlock(c, TF::textRectForBounds, [previous](UITextField* self, CGRect bounds) {
            CGRect answer = (*previous)(self, TF::textRectForBounds.sel(), bounds);
            // Recording follows the call, so the outermost answer wins. If an override passes the
            // same bounds to super and insets the result by 10, UITextField's recorder stores the
            // inner rectangle first and the subclass's recorder then overwrites it with the inset
            // one.
            record(self, bounds, answer);
            return answer;
        });
    }
}
