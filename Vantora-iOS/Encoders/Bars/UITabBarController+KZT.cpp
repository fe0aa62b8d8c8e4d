/*
 * Trades a tab bar controller's tabs for placeholders before a capture and puts them back after
 * it, with two associated lists as the state kept between the steps. The arranged list follows
 * each set that reaches the animated setter, the swap's own included, so during a swap it holds
 * the placeholders. The original list holds the real tabs and, by being set, marks a swap in
 * force. Direct children are worked out against the arranged list, so both capture steps read them
 * before they set the tabs.
 */
#include "Encoders/Bars/UITabBarController+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Views/UIViewController+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Support/KZT_Swizzle.h"

NSString* const KZTArrangedViewControllersIdsPropertyName = "kztArrangedViewControllersIds"_ns;

namespace {
using TS = UITabBarController::sel;
using Item = UIViewController_UITabBarControllerItem;
namespace bars = kzt::bars;

// Compares by identity, so an equal but different object does not count. A null list contains
// nothing, which makes every child a direct child when no list is recorded.
bool contains(NSArray* list, id object) { return list && list->indexOfObjectIdenticalTo(object) != NSNotFound; }

Ref<NSArray> associated(id object, const objc::SelBase& key) {
    return objc::ref_cast<NSArray>(objc::objc_getAssociatedObject(object, key.sel()));
}
// The association retains the array itself and makes no copy; a null list removes the entry, which
// is how the saved list is cleared.
void associate(id object, const objc::SelBase& key, NSArray* list) {
    objc::objc_setAssociatedObject(object, key.sel(), list, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
}
}  // namespace

struct UITabBarController_KZT::Impl {
    static inline objc::Imp<void(NSArray*, bool)> previousSetViewControllers;
    static inline objc::Imp<Ref<UIViewController>(NSCoder*)> previousInitWithCoder;

    static void setViewControllers_animated(UITabBarController* self, NSArray* list, bool animated) {
        objc::send(self, UITabBarController_KZT::sel::setKzt_arrangedViewControllers, list);
        previousSetViewControllers(self, TS::setViewControllers_animated, list, animated);
    }
    static Ref<UIViewController> initWithCoder(UITabBarController* self, NSCoder* coder) {
        Ref<UIViewController> made = previousInitWithCoder(self, UIViewController::sel::initWithCoder, coder);
        if (made) objc::send(made.get(), UITabBarController_KZT::sel::setKzt_arrangedViewControllers, objc::send(self, TS::viewControllers));
        return made;
    }
    static void kzt_setUpObservation(UITabBarController* self) {
        // This method stands in front of the inherited one, so the inherited set-up has to be sent
        // to super here.
        objc::sendSuper(self, UITabBarController::class_(), NSObject_KZT::sel::kzt_setUpObservation);
        objc::send(self, UIViewController_KZT::sel::kzt_setUpPreCaptureObservation);
        objc::send(self, UIViewController_KZT::sel::kzt_setUpPostCaptureObservation);
    }

    static Ref<NSArray> kzt_arrangedViewControllers(UITabBarController* self) { return associated(self, UITabBarController_KZT::sel::kzt_arrangedViewControllers); }
    // Stored under the getter's selector, not the setter's, since the getter looks it up by that
    // key; the original list's pair does the same.
    static void setKzt_arrangedViewControllers(UITabBarController* self, NSArray* list) { associate(self, UITabBarController_KZT::sel::kzt_arrangedViewControllers, list); }
    static Ref<NSArray> kzt_originalViewControllers(UITabBarController* self) { return associated(self, UITabBarController_KZT::sel::kzt_originalViewControllers); }
    static void setKzt_originalViewControllers(UITabBarController* self, NSArray* list) { associate(self, UITabBarController_KZT::sel::kzt_originalViewControllers, list); }
    static Ref<NSArray> kzt_arrangedViewControllersIds(UITabBarController* self) {
        // While a swap is in force these are the identifiers of the swapped list, placeholders
        // included. A null result becomes an empty array.
        Ref<NSArray> ids = bars::identifiersOf(objc::send(self, UITabBarController_KZT::sel::kzt_arrangedViewControllers));
        return ids ? ids : NSArray::array();
    }
    // The children that are not tabs of the recorded list, in the order of the children.
    static Ref<NSArray> kzt_directChildViewControllers(UITabBarController* self) {
        // With children A, B, X and recorded tabs A, B the result is X. During a swap the children
        // are A, P, X and the recorded list A, P, so the placeholder P is left out too.
        Ref<NSArray> arranged = objc::send(self, UITabBarController_KZT::sel::kzt_arrangedViewControllers);
        Ref<NSArray> children = objc::send(self, UIViewController::sel::childViewControllers);
        NSArray::Items direct;
        if (children)
            for (auto& child : *children)
                if (!contains(arranged, child.get())) direct.push_back(child);
        return NSArray::arrayWithVector(std::move(direct));
    }
    static void setKzt_directChildViewControllers(UITabBarController* self, NSArray* children) {
        if (!children) return;
        for (auto* child : children->of<UIViewController>()) {
            // Keeps UIKit's order for containment: the child is added, then its view goes in, then
            // it is told that it did move. Asking for a view loads it if needed, and addSubview
            // puts it on top, so later children lie above earlier ones.
            objc::send(self, UIViewController::sel::addChildViewController, child);
            Ref<UIView> container = objc::send(self, UIViewController::sel::view);
            Ref<UIView> view = objc::send(child, UIViewController::sel::view);
            container->addSubview(view);
            objc::send(child, UIViewController::sel::didMoveToParentViewController, static_cast<UIViewController*>(self));
        }
    }

    // The recorded list with every tab but the selected one swapped for a placeholder.
    static Ref<NSArray> swappedList(UITabBarController* self, NSArray* tabs) {
        NSArray::Items list;
        if (tabs)
            for (auto* vc : tabs->of<UIViewController>()) {
                // With tabs A, B, C and B selected the list becomes P1, B, P2, so the selected tab
                // keeps its index. If the selected controller is not in the list, every tab is
                // replaced.
                if (vc == objc::send(self, TS::selectedViewController)) {
                    list.emplace_back(vc);
                    continue;
                }
                Ref<UIViewController> placeholder = UIViewController::new_();
                // The item is shared, not copied, so the bar has the same title, image and badge
                // to show for the placeholder.
                Ref<UITabBarItem> item = objc::send(vc, Item::sel::tabBarItem);
                objc::send(placeholder.get(), Item::sel::setTabBarItem, item.get());
                list.push_back(placeholder);
            }
        return NSArray::arrayWithVector(std::move(list));
    }
    static void kzt_preCapture(UITabBarController* self) {
        Ref<NSArray> saved = objc::send(self, UITabBarController_KZT::sel::kzt_originalViewControllers);
        // A list already saved means that an earlier swap was not undone. The arranged list then
        // holds placeholders, and saving it would lose the real tabs.
        if (!saved) {
            // A list never recorded is the controller's current one.
            if (!objc::send(self, UITabBarController_KZT::sel::kzt_arrangedViewControllers)) objc::send(self, UITabBarController_KZT::sel::setKzt_arrangedViewControllers, objc::send(self, TS::viewControllers));
            saved = objc::send(self, UITabBarController_KZT::sel::kzt_arrangedViewControllers);
            objc::send(self, UITabBarController_KZT::sel::setKzt_originalViewControllers, saved.get());
        }
        // Read before the tabs are set, as the setter changes both the children and the recorded
        // list they are compared with.
        Ref<NSArray> direct = objc::send(self, UITabBarController_KZT::sel::kzt_directChildViewControllers);
        try {
            Ref<NSArray> swapped = swappedList(self, saved);
            objc::send(self, TS::setViewControllers, swapped.get());
        } catch (...) {
            // The real tabs come back before the failure goes on.
            objc::send(self, TS::setViewControllers, saved.get());
            objc::send(self, UITabBarController_KZT::sel::setKzt_originalViewControllers, static_cast<NSArray*>(nullptr));
            throw;
        }
        // Outside the try block: if this throws, the saved list is still set and post-capture can
        // put the tabs back.
        objc::send(self, UITabBarController_KZT::sel::setKzt_directChildViewControllers, direct.get());
    }
    static void kzt_postCapture(UITabBarController* self) {
        Ref<NSArray> saved = objc::send(self, UITabBarController_KZT::sel::kzt_originalViewControllers);
        if (!saved) return;
        // The recorded list is still the swapped one here, so the placeholders are not taken for
        // direct children and attached again.
        Ref<NSArray> direct = objc::send(self, UITabBarController_KZT::sel::kzt_directChildViewControllers);
        objc::send(self, TS::setViewControllers, saved.get());
        // Cleared after the setter returns, so a throw there keeps the real tabs on record.
        objc::send(self, UITabBarController_KZT::sel::setKzt_originalViewControllers, static_cast<NSArray*>(nullptr));
        objc::send(self, UITabBarController_KZT::sel::setKzt_directChildViewControllers, direct.get());
    }

    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UITabBarController::class_());
        return KZTAppendPropertyDescriptions(base, {bars::describeCustom(KZTArrangedViewControllersIdsPropertyName, "NSArray"_ns)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* tabs = objc::dyn<UITabBarController>(static_cast<NSObject*>(object));
        if (tabs && name == KZTArrangedViewControllersIdsPropertyName) return objc::send(tabs, UITabBarController_KZT::sel::kzt_arrangedViewControllersIds);
        return KZTBaseValueForProperty(self, UITabBarController::class_(), name, object);
    }
};

OBJC_CATEGORY_LOAD(UITabBarController, KZT) {
    using Impl = UITabBarController_KZT::Impl;
    // The replaced implementations are kept because the hooks call them to do the platform's work.
    Impl::previousSetViewControllers = KZTReplaceMethod<&Impl::setViewControllers_animated>(cls, TS::setViewControllers_animated);
    Impl::previousInitWithCoder = KZTReplaceMethod<&Impl::initWithCoder>(cls, UIViewController::sel::initWithCoder);
}

OBJC_CATEGORY(UITabBarController, KZT) {
    using Impl = UITabBarController_KZT::Impl;
    using sel = UITabBarController_KZT::sel;
    // The first three and the last two entries use selectors declared by other types, so messages
    // sent with those shared selectors reach the bodies here.
    objc::methods(cls, {
        objc::method<&Impl::kzt_setUpObservation>(NSObject_KZT::sel::kzt_setUpObservation),
        objc::method<&Impl::kzt_preCapture>(UIViewController_KZT::sel::kzt_preCapture),
        objc::method<&Impl::kzt_postCapture>(UIViewController_KZT::sel::kzt_postCapture),
        OBJC_METHOD(kzt_arrangedViewControllers),
        OBJC_METHOD(setKzt_arrangedViewControllers),
        OBJC_METHOD(kzt_originalViewControllers),
        OBJC_METHOD(setKzt_originalViewControllers),
        OBJC_METHOD(kzt_arrangedViewControllersIds),
        OBJC_METHOD(kzt_directChildViewControllers),
        OBJC_METHOD(setKzt_directChildViewControllers),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
