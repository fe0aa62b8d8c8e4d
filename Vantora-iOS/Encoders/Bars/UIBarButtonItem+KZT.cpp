/*
 * Captures bar button items together with the name of the convenience initialiser that made them,
 * and answers property queries about them. Two hooks, on init and initWithCoder:, register the
 * item; ten more only record a name, kept as an associated string on the item. A query for a value
 * first tries the item's own names, reading simple ones from the item and passing per-state ones
 * to KZTBarButtonItemEncoder. Whatever is left goes to the base class's implementation, just as
 * the description list ends with the base class's entries.
 */
#include "Encoders/Bars/UIBarButtonItem+KZT.h"

#include "Encoders/Bars/KZTBarButtonItemEncoder.h"
#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Support/KZTKeyValueReading.h"
#include "Support/KZT_Swizzle.h"

NSString* const KZTConvenienceInitSelectorStringPropertyName = "kztConvenienceInitSelectorString"_ns;
NSString* const KZTCustomViewIDPropertyName = "kztCustomViewID"_ns;
NSString* const KZTStylePropertyName = "kztStyle"_ns;
NSString* const KZTSystemItemPropertyName = "kztSystemItem"_ns;
NSString* const KZTTintColorPropertyName = "kztTintColor"_ns;
NSString* const KZTWidthPropertyName = "kztWidth"_ns;
NSString* const KZTTitlePositionAdjustmentsPropertyName = "kztTitlePositionAdjustments"_ns;
NSString* const KZTBackgroundVerticalPositionAdjustmentsPropertyName = "kztBackgroundVerticalPositionAdjustments"_ns;
NSString* const KZTBackgroundImagesForStateStyleBarMetricsPropertyName = "kztBackgroundImagesForStateStyleBarMetrics"_ns;
NSString* const KZTBackButtonBackgroundImagesForStateBarMetricsPropertyName = "kztBackButtonBackgroundImagesForStateBarMetrics"_ns;
NSString* const KZTBackButtonTitlePositionAdjustmentsPropertyName = "kztBackButtonTitlePositionAdjustments"_ns;
NSString* const KZTBackButtonBackgroundVerticalPositionAdjustmentsPropertyName = "kztBackButtonBackgroundVerticalPositionAdjustments"_ns;

namespace {
using BB = UIBarButtonItem::sel;
using E = KZTBarButtonItemEncoder::sel;
namespace bars = kzt::bars;

// Records the initialiser's name. It runs before the initialiser calls on, so when one recording
// initialiser reaches another the innermost name is the one that stays, as the renderer reads it.
void record(UIBarButtonItem* item, const objc::SelBase& initialiser) {
    // Sent as a message, so it needs the setter registered in the category at the end. Each call
    // overwrites the name stored before.
    objc::send(item, UIBarButtonItem_KZT::sel::setKzt_convenienceInitSelectorString, NSStr(initialiser.name()));
}

// One replacement per recording initialiser: records, then calls the previous implementation.
template <const auto& Selector, class R, class... A>
struct Recorder {
    // Selector is a template argument, so each initialiser has its own Recorder type and its own
    // slot, even where two share a signature. With one slot per signature, the later install would
    // replace the earlier one's implementation.
    static inline objc::Imp<R(A...)> previous;
    // Has the exact signature of the initialiser it stands in for, and hands on the arguments and
    // the result unchanged.
    static R body(UIBarButtonItem* self, A... args) {
        record(self, Selector);
        return previous(self, Selector, args...);
    }
    static void install(Class cls) { previous = KZTReplaceMethod<&body>(cls, Selector); }
};
// The unnamed parameter serves only to let the compiler deduce R and A from the selector's type: a
// Sel<void(long)> gives R = void and A = long. Selector itself cannot be deduced, which is why
// callers write it twice, and both must be the same one.
template <const auto& Selector, class R, class... A>
void installRecorder(Class cls, const objc::Sel<R(A...)>&) {
    Recorder<Selector, R, A...>::install(cls);
}
}  // namespace

struct UIBarButtonItem_KZT::Impl {
    static inline objc::Imp<Ref<NSObject>()> previousInit;
    static inline objc::Imp<Ref<UIBarItem>(NSCoder*)> previousInitWithCoder;
    // Returns Ref<NSObject> because the selector is NSObject's own init. It registers the item but
    // records no name, so an item made by plain init has a nil initialiser string unless a
    // recorder also ran.
    static Ref<NSObject> init(UIBarButtonItem* self) {
        ::kzt_setUpObservation(self);
        return previousInit(self, NSObject::sel::init);
    }
    static Ref<UIBarItem> initWithCoder(UIBarButtonItem* self, NSCoder* coder) {
        ::kzt_setUpObservation(self);
        return previousInitWithCoder(self, BB::initWithCoder, coder);
    }
    static Ref<NSString> kzt_convenienceInitSelectorString(UIBarButtonItem* self) {
        // Nil when no recording initialiser has run on the item. The key is the getter's selector
        // here and in the setter, and the two have to agree.
        return ref_cast<NSString>(objc::objc_getAssociatedObject(self, UIBarButtonItem_KZT::sel::kzt_convenienceInitSelectorString.sel()));
    }
    static void setKzt_convenienceInitSelectorString(UIBarButtonItem* self, NSString* name) {
        // The copy policy gives the item its own string, so a mutable one changed later by the
        // caller has no effect. Passing nil clears the record.
        objc::objc_setAssociatedObject(self, UIBarButtonItem_KZT::sel::kzt_convenienceInitSelectorString.sel(), name, objc::OBJC_ASSOCIATION_COPY_NONATOMIC);
    }

    // Its own twelve entries, then the whole list of UIBarItem(KZT).
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        // Type names for the custom entries: the four adjustment properties are described as
        // dictionaries, the two background image properties as arrays.
        NSString* const dictionary = "NSDictionary"_ns;
        NSString* const array = "NSArray"_ns;
        Ref<NSArray> own = NSArray::of(
            bars::describeString(KZTConvenienceInitSelectorStringPropertyName), bars::describeString(KZTCustomViewIDPropertyName),
            bars::describe(KZTStylePropertyName, "NSInteger"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger),
            bars::describe(KZTSystemItemPropertyName, "NSInteger"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger),
            bars::describeColor(KZTTintColorPropertyName),
            bars::describe(KZTWidthPropertyName, "CGFloat"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatCGFloat),
            bars::describeCustom(KZTTitlePositionAdjustmentsPropertyName, dictionary),
            bars::describeCustom(KZTBackgroundVerticalPositionAdjustmentsPropertyName, dictionary),
            bars::describeCustom(KZTBackgroundImagesForStateStyleBarMetricsPropertyName, array),
            bars::describeCustom(KZTBackButtonBackgroundImagesForStateBarMetricsPropertyName, array),
            bars::describeCustom(KZTBackButtonTitlePositionAdjustmentsPropertyName, dictionary),
            bars::describeCustom(KZTBackButtonBackgroundVerticalPositionAdjustmentsPropertyName, dictionary));
        // UIBarButtonItem is passed beside self because self may be a subclass that inherits this
        // method; the class whose base is wanted stays the same whichever class was asked.
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UIBarButtonItem::class_());
        return own->arrayByAddingObjectsFromArray(base);
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* item = objc::dyn<UIBarButtonItem>(static_cast<NSObject*>(object));
        // An object that is not a bar button item is still offered to the base implementation, so
        // the answer is not simply nil.
        if (!item) return KZTBaseValueForProperty(self, UIBarButtonItem::class_(), name, object);
        // The comparisons are between pointers: the name must be the very constant defined above,
        // not a string with the same text.
        if (name == KZTConvenienceInitSelectorStringPropertyName) return objc::send(item, UIBarButtonItem_KZT::sel::kzt_convenienceInitSelectorString);
        // The value is an identifier for the custom view, not the view itself.
        if (name == KZTCustomViewIDPropertyName) return bars::identifierOf(objc::send(item, BB::customView));
        if (name == KZTStylePropertyName) return NSInt(objc::send(item, BB::style));
        if (name == KZTSystemItemPropertyName) {
            // UIBarButtonItem has no public getter for this, so it is read by key path and the
            // result checked to be a number. Anything else gives nil and not 0, because 0 is a
            // real system item, UIBarButtonSystemItemDone. A number is boxed again as an integer
            // to fit the described format.
            auto number = objc::dyn<NSNumber>(KZTValueForKeyPath(item, "systemItem"_ns));
            return number ? NSInt(number->integerValue()) : nullptr;
        }
        if (name == KZTTintColorPropertyName) return objc::send(item, BB::tintColor);
        if (name == KZTWidthPropertyName) return NSDouble(objc::send(item, BB::width));
        // From here on, six names go to the encoder class, which gets the whole item; its result
        // is returned as it comes.
        if (name == KZTTitlePositionAdjustmentsPropertyName) return KZTBarButtonItemEncoder::send(E::kzt_titlePositionAdjustmentsForBarButtonItem, item);
        if (name == KZTBackgroundVerticalPositionAdjustmentsPropertyName)
            return KZTBarButtonItemEncoder::send(E::kzt_backgroundVerticalPositionAdjustmentsForBarButtonItem, item);
        if (name == KZTBackgroundImagesForStateStyleBarMetricsPropertyName)
            return KZTBarButtonItemEncoder::send(E::kzt_backgroundImagesForStateStyleBarMetricsForBarButtonItem, item);
        if (name == KZTBackButtonBackgroundImagesForStateBarMetricsPropertyName)
            return KZTBarButtonItemEncoder::send(E::kzt_backButtonBackgroundImagesForStateBarMetricsForBarButtonItem, item);
        if (name == KZTBackButtonTitlePositionAdjustmentsPropertyName)
            return KZTBarButtonItemEncoder::send(E::kzt_backButtonTitlePositionAdjustmentsForBarButtonItem, item);
        if (name == KZTBackButtonBackgroundVerticalPositionAdjustmentsPropertyName)
            return KZTBarButtonItemEncoder::send(E::kzt_backButtonBackgroundVerticalPositionAdjustmentsForBarButtonItem, item);
        // Needed for the names the description list takes over from the base class; returning nil
        // here would leave those entries without values.
        return KZTBaseValueForProperty(self, UIBarButtonItem::class_(), name, object);
    }
};

OBJC_CATEGORY_LOAD(UIBarButtonItem, KZT) {
    using Impl = UIBarButtonItem_KZT::Impl;
    // These two are written out by hand because they register the item; the recorders below do not
    // call kzt_setUpObservation themselves.
    Impl::previousInit = KZTReplaceMethod<&Impl::init>(cls, NSObject::sel::init);
    Impl::previousInitWithCoder = KZTReplaceMethod<&Impl::initWithCoder>(cls, BB::initWithCoder);
    // An initialiser leaves its name only if it has a line here. To cover another one, add a line
    // with its selector in both places; the types follow from the selector.
    installRecorder<BB::initWithImage_style_target_action>(cls, BB::initWithImage_style_target_action);
    installRecorder<BB::initWithImage_landscapeImagePhone_style_target_action>(cls, BB::initWithImage_landscapeImagePhone_style_target_action);
    installRecorder<BB::initWithTitle_style_target_action>(cls, BB::initWithTitle_style_target_action);
    installRecorder<BB::initWithBarButtonSystemItem_target_action>(cls, BB::initWithBarButtonSystemItem_target_action);
    installRecorder<BB::initWithCustomView>(cls, BB::initWithCustomView);
    installRecorder<BB::initWithBarButtonSystemItem_primaryAction>(cls, BB::initWithBarButtonSystemItem_primaryAction);
    installRecorder<BB::initWithPrimaryAction>(cls, BB::initWithPrimaryAction);
    installRecorder<BB::initWithBarButtonSystemItem_menu>(cls, BB::initWithBarButtonSystemItem_menu);
    installRecorder<BB::initWithTitle_menu>(cls, BB::initWithTitle_menu);
    installRecorder<BB::initWithImage_menu>(cls, BB::initWithImage_menu);
}

OBJC_CATEGORY(UIBarButtonItem, KZT) {
    using Impl = UIBarButtonItem_KZT::Impl;
    using sel = UIBarButtonItem_KZT::sel;
    // The class methods stand under the same selectors as the base class's, so for bar button
    // items they answer first and must call the base themselves.
    objc::methods(cls, {
        OBJC_METHOD(kzt_convenienceInitSelectorString),
        OBJC_METHOD(setKzt_convenienceInitSelectorString),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
