/*
 * Sets header-footer views up for observation from their initialisers and works out two facts
 * about such a view: whether it is a header, and its section. The second depends on the first,
 * because the header answer selects which of the table's two maps of visible views is searched.
 * Both facts are computed afresh on each request from guarded key lookups, so nothing is cached on
 * the view. Other names and other objects are passed to the base lookup.
 */
#include "Encoders/Lists/UITableViewHeaderFooterView+KZT.h"

#include "Encoders/Protocol/NSObject+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "Support/KZTGuardedKeyValue.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/UITableViewCell.h"

NSString* const KZTHeaderFooterFlagsIsHeaderPropertyName = "kztHeaderFooterFlagsIsHeader"_ns;
NSString* const KZTHeaderFooterIndexPathSectionPropertyName = "kztHeaderFooterIndexPathSection"_ns;

namespace {
using HF = UITableViewHeaderFooterView::sel;
}  // namespace

struct UITableViewHeaderFooterView_KZT::Impl {
    // Both are assigned in the load block and called unchecked by the replacements, so the hooks
    // depend on that assignment.
    static inline objc::Imp<Ref<UITableViewHeaderFooterView>(NSString*)> previousInitWithReuseIdentifier;
    static inline objc::Imp<Ref<UIView>(NSCoder*)> previousInitWithCoder;
    // Observation is set up first, then the original initialiser runs and its result goes back
    // untouched.
    static Ref<UITableViewHeaderFooterView> initWithReuseIdentifier(UITableViewHeaderFooterView* self, NSString* identifier) {
        ::kzt_setUpObservation(self);
        return previousInitWithReuseIdentifier(self, HF::initWithReuseIdentifier, identifier);
    }
    static Ref<UIView> initWithCoder(UITableViewHeaderFooterView* self, NSCoder* coder) {
        ::kzt_setUpObservation(self);
        return previousInitWithCoder(self, UIView::sel::initWithCoder, coder);
    }
    // The table's "sectionHeader" answer by its boolean value (a number that says no is a footer);
    // without one, bit 0 of the flag field, read only where the toolkit has it.
    static bool vantora_isHeader(UITableViewHeaderFooterView* self) {
        Ref<NSObject> answer = KZTGuardedValueForKey(self, "sectionHeader"_ns);
        if (answer) {
            auto* number = objc::dyn<NSNumber>(answer.get());
            // A number 0 gives false and a number 1 gives true; an answer of another class counts
            // as a header merely by being there.
            return number ? number->boolValue() : true;
        }
        // The selector is registered on the first call that gets this far and reused afterwards.
        static SEL flags = objc::sel_registerName("_headerFooterFlags");
        // Sending a selector the class does not implement would raise an exception, so the class
        // is asked first; without the method the view is reported as a footer.
        if (!objc::class_respondsToSelector(objc::object_getClass(self), flags)) return false;
        unsigned short bits = objc::sendNamed<unsigned short>(self, flags);
        // A field of 3 (binary 11) has bit 0 set and means a header; 2 (binary 10) does not.
        return (bits & 1) != 0;
    }
    // The section under which the table's visible header (or footer) views hold this view.
    static Ref<NSObject> section(Class cls, UITableViewHeaderFooterView* view) {
        // The header question goes through the class operation instead of a direct call, so a
        // subclass that overrides the property also steers the section search.
        Ref<NSObject> isHeader =
            objc::send(cls, KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject, KZTHeaderFooterFlagsIsHeaderPropertyName, static_cast<id>(view));
        auto* flag = objc::dyn<NSNumber>(isHeader.get());
        Ref<NSObject> table = KZTGuardedValueForKey(view, "table"_ns);
        // A missing or non-boolean header answer selects the footer map, the same as an answer of
        // false.
        Ref<NSObject> map = KZTGuardedValueForKey(table.get(), flag && flag->boolValue() ? "visibleHeaderViews"_ns : "visibleFooterViews"_ns);
        auto* dict = objc::dyn<NSDictionary>(map.get());
        // Without a dictionary there is nothing to search, so the property has no value.
        if (!dict) return nullptr;
        Ref<NSObject> found;
        dict->forEach([&](id key, id value) {
            // Views are matched by identity and the key they are stored under is the result. The
            // walk does not stop at a match; the test on found keeps the first one. A view that is
            // not in the map leaves the result null.
            if (!found && value == static_cast<id>(view)) found = objc::dyn<NSObject>(key);
        });
        return found;
    }
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UITableViewHeaderFooterView::class_());
        return KZTAppendPropertyDescriptions(
            base, {KZTPropertyDescription(KZTHeaderFooterFlagsIsHeaderPropertyName, "bool"_ns, KZTLogicalPropertyTypeBool, KZTPropertyFormatBool),
                   KZTPropertyDescription(KZTHeaderFooterIndexPathSectionPropertyName, "NSUInteger"_ns, KZTLogicalPropertyTypeNumber,
                                          KZTPropertyFormatUInteger)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (auto* view = objc::dyn<UITableViewHeaderFooterView>(object)) {
            // Sent as a message and then boxed, so the property follows the implementation
            // registered for the view's class.
            if (name == KZTHeaderFooterFlagsIsHeaderPropertyName) return NSBool(objc::send(view, UITableViewHeaderFooterView_KZT::sel::vantora_isHeader));
            if (name == KZTHeaderFooterIndexPathSectionPropertyName) return section(self, view);
        }
        return KZTBaseValueForProperty(self, UITableViewHeaderFooterView::class_(), name, object);
    }
};

OBJC_CATEGORY_LOAD(UITableViewHeaderFooterView, KZT) {
    using Impl = UITableViewHeaderFooterView_KZT::Impl;
    // The selector saved here has to be the one the replacement passes on when it calls the
    // previous implementation.
    Impl::previousInitWithReuseIdentifier = KZTReplaceMethod<&Impl::initWithReuseIdentifier>(cls, HF::initWithReuseIdentifier);
    Impl::previousInitWithCoder = KZTReplaceMethod<&Impl::initWithCoder>(cls, UIView::sel::initWithCoder);
}

OBJC_CATEGORY(UITableViewHeaderFooterView, KZT) {
    using Impl = UITableViewHeaderFooterView_KZT::Impl;
    using sel = UITableViewHeaderFooterView_KZT::sel;
    objc::methods(cls, {
        OBJC_METHOD(vantora_isHeader),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
