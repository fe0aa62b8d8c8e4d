/*
 * Reports extra properties of tab bars, search bars and split view controllers by name. The three
 * categories share one pattern: the description method takes the inherited list and appends its
 * own entries, and the value getter answers those names and passes the rest to the base lookup. A
 * getter first casts the object, so an object of another class also takes the base path. The
 * search bar's value is built by a class method of its own, which the getter calls by message. No
 * state is kept between calls.
 */
#include "Encoders/Bars/UITabBar+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Bars/UIBarAppearance+KZT.h"
#include "Encoders/Bars/UINavigationBar+KZT.h"
#include "Encoders/Values/UIImage+KZT.h"

// These names serve as keys in the descriptions and are matched by pointer in the getters, so
// callers must use the same constant objects.
NSString* const KZTUnselectedItemTintColorPropertyName = "kztUnselectedItemTintColor"_ns;
NSString* const KZTTabBarItemsIDsPropertyName = "kztTabBarItemsIDs"_ns;
NSString* const KZTSearchFieldBackgroundImagesForStatePropertyName = "kztSearchFieldBackgroundImagesForState"_ns;
NSString* const KZTSplitViewControllerStylePropertyName = "kztSplitViewControllerStyle"_ns;

namespace {
namespace bars = kzt::bars;
}  // namespace

struct UITabBar_KZT::Impl {
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        // The inherited entries come first here, the reverse of the bar appearance encoders, which
        // put their own entries before the base list.
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UITabBar::class_());
        return KZTAppendPropertyDescriptions(base, {bars::describeColor(KZTUnselectedItemTintColorPropertyName),
                                                    bars::describeCustom(KZTTabBarItemsIDsPropertyName, "NSArray"_ns),
                                                    bars::describeString(KZTStandardAppearanceItemIDPropertyName),
                                                    bars::describeString(KZTScrollEdgeAppearanceItemIDPropertyName)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* bar = objc::dyn<UITabBar>(static_cast<NSObject*>(object));
        if (bar) {
            // Returned without a comparison to a default, so nil simply means that the bar has no
            // such colour set.
            if (name == KZTUnselectedItemTintColorPropertyName) return objc::send(bar, UITabBar::sel::unselectedItemTintColor);
            // Only identifiers are listed, not the items' contents; the items register themselves
            // through the hooks on UINavigationItem's counterpart only where such hooks exist.
            if (name == KZTTabBarItemsIDsPropertyName) return bars::identifiersOf(objc::send(bar, UITabBar::sel::items));
            if (name == KZTStandardAppearanceItemIDPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(bar, UITabBar::sel::standardAppearance));
            // The version test is part of the condition, so the two failures take different paths.
            // On iOS 14 the name drops through to the base lookup below; on iOS 15 or later a bar
            // that does not respond gives nil at once.
            if (name == KZTScrollEdgeAppearanceItemIDPropertyName && bars::systemIsAtLeast15())
                return bars::responds(bar, UITabBar::sel::scrollEdgeAppearance.sel())
                           ? KZTNonDefaultAppearanceIdentifier(objc::send(bar, UITabBar::sel::scrollEdgeAppearance))
                           : nullptr;
        }
        return KZTBaseValueForProperty(self, UITabBar::class_(), name, object);
    }
};

OBJC_CATEGORY(UITabBar, KZT) {
    using Impl = UITabBar_KZT::Impl;
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}

struct UISearchBar_KZT::Impl {
    // The normal and disabled states' field images, each with its state (a number).
    static Ref<NSArray> kzt_searchFieldBackgroundImageForStateForSearchBar(Class, UISearchBar* bar) {
        Ref<NSMutableArray> list = NSMutableArray::array();
        // Normal is 0 and disabled is 2 in UIKit, so a bar with both images yields two elements,
        // with state 0 and then state 2.
        for (unsigned long state : {UIControlStateNormal, UIControlStateDisabled}) {
            Ref<UIImage> image = objc::send(bar, UISearchBar::sel::searchFieldBackgroundImageForState, state);
            // A state without an image is left out entirely, so the list index says nothing about
            // the state. Readers must use the "state" entry.
            if (!image) continue;
            Ref<NSMutableDictionary> element = NSMutableDictionary::dictionary();
            element->setObject(NSUInt(state), "state"_ns);
            // The record's keys are merged into the element after "state" is set, so a record with
            // its own "state" key would overwrite the number. If no record can be made, the
            // element still stays in the list with only its state.
            if (Ref<NSDictionary> record = kzt_dictionaryForControlFrom(image)) element->addEntriesFromDictionary(record);
            list->addObject(element);
        }
        // An empty list becomes nil, so a bar without such images has no value instead of an empty
        // array.
        return list->count() ? Ref<NSArray>(list) : nullptr;
    }
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UISearchBar::class_());
        return KZTAppendPropertyDescriptions(base, {bars::describeCustom(KZTSearchFieldBackgroundImagesForStatePropertyName, "NSArray"_ns)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* bar = objc::dyn<UISearchBar>(static_cast<NSObject*>(object));
        // Sent to the class, so a subclass can override how the list is built. This relies on the
        // class method being registered in the category below.
        if (bar && name == KZTSearchFieldBackgroundImagesForStatePropertyName)
            return objc::send(self, sel::kzt_searchFieldBackgroundImageForStateForSearchBar, bar);
        return KZTBaseValueForProperty(self, UISearchBar::class_(), name, object);
    }
};

OBJC_CATEGORY(UISearchBar, KZT) {
    using Impl = UISearchBar_KZT::Impl;
    using sel = UISearchBar_KZT::sel;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(kzt_searchFieldBackgroundImageForStateForSearchBar),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}

struct UISplitViewController_KZT::Impl {
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UISplitViewController::class_());
        // The style is described as an enum in integer format, which matches the NSInt returned by
        // the getter.
        return KZTAppendPropertyDescriptions(base, {bars::describe(KZTSplitViewControllerStylePropertyName, "UISplitViewControllerStyle"_ns,
                                                                   KZTLogicalPropertyTypeEnum, KZTPropertyFormatInteger)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* split = objc::dyn<UISplitViewController>(static_cast<NSObject*>(object));
        // A style of 0 is still boxed and returned, so nil does not stand for an unspecified
        // style.
        if (split && name == KZTSplitViewControllerStylePropertyName) return NSInt(objc::send(split, UISplitViewController::sel::style));
        return KZTBaseValueForProperty(self, UISplitViewController::class_(), name, object);
    }
};

OBJC_CATEGORY(UISplitViewController, KZT) {
    using Impl = UISplitViewController_KZT::Impl;
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
