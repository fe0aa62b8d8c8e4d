#include "Encoders/Bars/UITabBarController+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Views/UIViewController+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Support/KZT_Swizzle.h"

NSString* const KZTArrangedViewControllersIdsPropertyName = "kztArrangedViewControllersIds"_ns;

namespace {
using T = UITabBarController;
using TS = UITabBarController::sel;
using V = UIViewController;
using S = UITabBarController_KZT::sel;
using VS = UIViewController_KZT::sel;
using PS = KZTObjectProtocol::sel;
using Item = UIViewController_UITabBarControllerItem;
namespace bars = kzt::bars;

bool contains(NSArray* list, id object) { return list && list->indexOfObjectIdenticalTo(object) != NSNotFound; }

Ref<NSArray> associated(id object, const objc::SelBase& key) {
    return objc::ref_cast<NSArray>(objc::objc_getAssociatedObject(object, key.sel()));
}
void associate(id object, const objc::SelBase& key, NSArray* list) {
    objc::objc_setAssociatedObject(object, key.sel(), list, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
}
}  // namespace

struct UITabBarController_KZT::Impl {
    static inline objc::Imp<void(NSArray*, bool)> previousSetViewControllers;
    static inline objc::Imp<Ref<V>(NSCoder*)> previousInitWithCoder;

    static void setViewControllers_animated(T* self, NSArray* list, bool animated) {
        objc::send(self, S::setKzt_arrangedViewControllers, list);
        previousSetViewControllers(self, TS::setViewControllers_animated, list, animated);
    }
    static Ref<V> initWithCoder(T* self, NSCoder* coder) {
        Ref<V> made = previousInitWithCoder(self, V::sel::initWithCoder, coder);
        if (made) objc::send(made.get(), S::setKzt_arrangedViewControllers, objc::send(self, TS::viewControllers));
        return made;
    }
    static void kzt_setUpObservation(T* self) {
        objc::sendSuper(self, T::class_(), NSObject_KZT::sel::kzt_setUpObservation);
        objc::send(self, VS::kzt_setUpPreCaptureObservation);
        objc::send(self, VS::kzt_setUpPostCaptureObservation);
    }

    static Ref<NSArray> kzt_arrangedViewControllers(T* self) { return associated(self, S::kzt_arrangedViewControllers); }
    static void setKzt_arrangedViewControllers(T* self, NSArray* list) { associate(self, S::kzt_arrangedViewControllers, list); }
    static Ref<NSArray> kzt_originalViewControllers(T* self) { return associated(self, S::kzt_originalViewControllers); }
    static void setKzt_originalViewControllers(T* self, NSArray* list) { associate(self, S::kzt_originalViewControllers, list); }
    static Ref<NSArray> kzt_arrangedViewControllersIds(T* self) {
        Ref<NSArray> ids = bars::identifiersOf(objc::send(self, S::kzt_arrangedViewControllers));
        return ids ? ids : NSArray::array();
    }
    // The children that are not tabs of the recorded list, in the order of the children.
    static Ref<NSArray> kzt_directChildViewControllers(T* self) {
        Ref<NSArray> arranged = objc::send(self, S::kzt_arrangedViewControllers);
        Ref<NSArray> children = objc::send(self, V::sel::childViewControllers);
        NSArray::Items direct;
        if (children)
            for (auto& child : *children)
                if (!contains(arranged, child.get())) direct.push_back(child);
        return NSArray::arrayWithVector(std::move(direct));
    }
    static void setKzt_directChildViewControllers(T* self, NSArray* children) {
        if (!children) return;
        for (auto* child : children->of<V>()) {
            objc::send(self, V::sel::addChildViewController, child);
            Ref<UIView> container = objc::send(self, V::sel::view);
            Ref<UIView> view = objc::send(child, V::sel::view);
            container->addSubview(view);
            objc::send(child, V::sel::didMoveToParentViewController, static_cast<V*>(self));
        }
    }

    // The recorded list with every tab but the selected one swapped for a placeholder.
    static Ref<NSArray> swappedList(T* self, NSArray* tabs) {
        NSArray::Items list;
        if (tabs)
            for (auto* vc : tabs->of<V>()) {
                if (vc == objc::send(self, TS::selectedViewController)) {
                    list.emplace_back(vc);
                    continue;
                }
                Ref<V> placeholder = V::new_();
                Ref<UITabBarItem> item = objc::send(vc, Item::sel::tabBarItem);
                objc::send(placeholder.get(), Item::sel::setTabBarItem, item.get());
                list.push_back(placeholder);
            }
        return NSArray::arrayWithVector(std::move(list));
    }
    static void kzt_preCapture(T* self) {
        Ref<NSArray> saved = objc::send(self, S::kzt_originalViewControllers);
        if (!saved) {
            // A list never recorded is the controller's current one.
            if (!objc::send(self, S::kzt_arrangedViewControllers)) objc::send(self, S::setKzt_arrangedViewControllers, objc::send(self, TS::viewControllers));
            saved = objc::send(self, S::kzt_arrangedViewControllers);
            objc::send(self, S::setKzt_originalViewControllers, saved.get());
        }
        Ref<NSArray> direct = objc::send(self, S::kzt_directChildViewControllers);
        try {
            Ref<NSArray> swapped = swappedList(self, saved);
            objc::send(self, TS::setViewControllers, swapped.get());
        } catch (...) {
            // The real tabs come back before the failure goes on.
            objc::send(self, TS::setViewControllers, saved.get());
            objc::send(self, S::setKzt_originalViewControllers, static_cast<NSArray*>(nullptr));
            throw;
        }
        objc::send(self, S::setKzt_directChildViewControllers, direct.get());
    }
    static void kzt_postCapture(T* self) {
        Ref<NSArray> saved = objc::send(self, S::kzt_originalViewControllers);
        if (!saved) return;
        Ref<NSArray> direct = objc::send(self, S::kzt_directChildViewControllers);
        objc::send(self, TS::setViewControllers, saved.get());
        objc::send(self, S::setKzt_originalViewControllers, static_cast<NSArray*>(nullptr));
        objc::send(self, S::setKzt_directChildViewControllers, direct.get());
    }

    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, T::class_());
        return KZTAppendPropertyDescriptions(base, {bars::describeCustom(KZTArrangedViewControllersIdsPropertyName, "NSArray"_ns)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* tabs = objc::dyn<T>(static_cast<NSObject*>(object));
        if (tabs && name == KZTArrangedViewControllersIdsPropertyName) return objc::send(tabs, S::kzt_arrangedViewControllersIds);
        return KZTBaseValueForProperty(self, T::class_(), name, object);
    }
};

OBJC_CATEGORY_LOAD(UITabBarController, KZT) {
    using Impl = UITabBarController_KZT::Impl;
    Impl::previousSetViewControllers = KZTReplaceMethod<&Impl::setViewControllers_animated>(cls, TS::setViewControllers_animated);
    Impl::previousInitWithCoder = KZTReplaceMethod<&Impl::initWithCoder>(cls, V::sel::initWithCoder);
}

OBJC_CATEGORY(UITabBarController, KZT) {
    using Impl = UITabBarController_KZT::Impl;
    using sel = UITabBarController_KZT::sel;
    objc::methods(cls, {
        objc::method<&Impl::kzt_setUpObservation>(NSObject_KZT::sel::kzt_setUpObservation),
        objc::method<&Impl::kzt_preCapture>(VS::kzt_preCapture),
        objc::method<&Impl::kzt_postCapture>(VS::kzt_postCapture),
        OBJC_METHOD(kzt_arrangedViewControllers),
        OBJC_METHOD(setKzt_arrangedViewControllers),
        OBJC_METHOD(kzt_originalViewControllers),
        OBJC_METHOD(setKzt_originalViewControllers),
        OBJC_METHOD(kzt_arrangedViewControllersIds),
        OBJC_METHOD(kzt_directChildViewControllers),
        OBJC_METHOD(setKzt_directChildViewControllers),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
