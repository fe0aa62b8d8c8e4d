#include "Bars/NavigationBarAppearanceViewController.h"

#include "Bars/BarsSupport.h"
#include "Bars/TabBarAppearanceViewController.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/NSParagraphStyle.h"
#include "UIKit/NSShadow.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"

namespace {

using V = UIViewController;
using NA = NavigationBarAppearanceViewController;
using BB = UIBarButtonItem;

Ref<NSShadow> shadowOf(const Ref<UIColor>& color, CGSize offset) {
    Ref<NSShadow> shadow = NSShadow::shadow();
    shadow->setShadowColor(color);
    shadow->setShadowOffset(offset);
    return shadow;
}

}  // namespace

struct NavigationBarAppearanceViewController::Impl {
    static Ref<V> initWithNibName_bundle(NA* self, NSString* nib, NSBundle* bundle) {
        self->textLabel_ = UILabel::new_();
        return objc::sendSuper(self, NA::class_(), V::sel::initWithNibName_bundle, nib, bundle);
    }
    static Ref<V> initWithCoder(NA* self, NSCoder* coder) {
        self->textLabel_ = UILabel::new_();
        return objc::sendSuper(self, NA::class_(), V::sel::initWithCoder, coder);
    }
    static UILabel* textLabel(NA* self) { return self->textLabel_.get(); }  // kept by the screen
    static UINavigationBarAppearance* customNavigationBarAppearance(NA* self) {
        if (self->customNavigationBarAppearance_) return self->customNavigationBarAppearance_.get();
        Ref<UINavigationBarAppearance> a = UINavigationBarAppearance::new_();
        a->configureWithTransparentBackground();
        a->setBackgroundColor(UIColor::systemGreenColor());
        a->setShadowColor(UIColor::systemRedColor());
        Ref<UIFont> font = bars_screens::babyCoffee(30, 20, "the navigation bar appearance screen");
        Ref<NSShadow> shadow = shadowOf(UIColor::systemRedColor(), CGSizeMake(5, 5));
        a->setTitleTextAttributes(NSDictionary::dictionaryWithPairs({
            {NSForegroundColorAttributeName, UIColor::systemYellowColor()},
            {NSFontAttributeName, font},
            {NSShadowAttributeName, shadow},
        }));
        objc::send(a.get(), UINavigationBarAppearance::sel::setTitlePositionAdjustment, UIOffset{50, 10});
        Ref<UIImage> indicator = UIImage::systemImageNamed("chevron.left.2"_ns), mask = UIImage::systemImageNamed("chevron.left.2"_ns);
        objc::send(a.get(), UINavigationBarAppearance::sel::setBackIndicatorImage_transitionMaskImage, indicator.get(), mask.get());
        self->customNavigationBarAppearance_ = a;
        return a.get();
    }
    static void viewDidLoad(NA* self) {
        objc::sendSuper(self, NA::class_(), V::sel::viewDidLoad);
        self->setTitle("Nav Bar Appearance"_ns);
        UIView* view = self->view();
        UILabel* label = self->textLabel_.get();
        view->addSubview(label);
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        bars_screens::activate({label->centerXAnchor()->constraintEqualToAnchor(view->centerXAnchor())});
        bars_screens::activate({label->centerYAnchor()->constraintEqualToAnchor(view->centerYAnchor())});
        label->setTextAlignment(NSTextAlignmentCenter);
        label->setTextColor(UIColor::whiteColor());
        label->setText("Custom navigation bar appearance"_ns);
    }
    // The bar's appearance in force before the screen came is put back when it leaves.
    static void viewWillAppear(NA* self, bool animated) {
        objc::sendSuper(self, NA::class_(), V::sel::viewWillAppear, animated);
        UINavigationController* nav = self->navigationController();
        if (!nav) return;
        UINavigationBar* bar = nav->navigationBar();
        self->appearanceBefore_ = bar->standardAppearance();
        bar->setStandardAppearance(customNavigationBarAppearance(self));
    }
    static void viewWillDisappear(NA* self, bool animated) {
        objc::sendSuper(self, NA::class_(), V::sel::viewWillDisappear, animated);
        UINavigationController* nav = self->navigationController();
        if (!nav) return;
        if (!self->cleanNavigationBarAppearance_) self->cleanNavigationBarAppearance_ = UINavigationBarAppearance::new_();
        Ref<UINavigationBarAppearance> restored = self->appearanceBefore_ ? self->appearanceBefore_ : self->cleanNavigationBarAppearance_;
        self->appearanceBefore_ = nullptr;
        nav->navigationBar()->setStandardAppearance(restored);
    }
};

OBJC_IMPLEMENTATION(NavigationBarAppearanceViewController) {
    objc::methods(cls, {
        objc::method<&Impl::initWithNibName_bundle>(V::sel::initWithNibName_bundle),
        objc::method<&Impl::initWithCoder>(V::sel::initWithCoder),
        objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad),
        objc::method<&Impl::viewWillAppear>(V::sel::viewWillAppear),
        objc::method<&Impl::viewWillDisappear>(V::sel::viewWillDisappear),
        OBJC_METHOD(textLabel),
    });
}

struct NavigationItemAppearanceViewController::Impl {
    static void viewDidLoad(NavigationItemAppearanceViewController* self) {
        objc::sendSuper(self, NavigationItemAppearanceViewController::class_(), V::sel::viewDidLoad);
        self->setTitle("Nav Item Appearance"_ns);
        Ref<UINavigationItem> item = self->navigationItem();
        Ref<BB> hey = BB::itemWithTitle("Hey Hey"_ns, UIBarButtonItemStyleDone, nullptr, nullptr);
        item->setRightBarButtonItem(hey.get());
        Ref<UINavigationBarAppearance> a = UINavigationBarAppearance::new_();
        a->configureWithOpaqueBackground();
        a->setBackgroundColor(UIColor::systemRedColor());
        a->setTitleTextAttributes(bars_screens::foregroundColor(UIColor::lightTextColor()));
        bars_screens::setButtonAppearances(a.get(), UIColor::systemGreenColor(), UIColor::systemYellowColor());
        item->setStandardAppearance(a);
        item->setScrollEdgeAppearance(a);
    }
};

OBJC_IMPLEMENTATION(NavigationItemAppearanceViewController) {
    objc::methods(cls, {objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad)});
}

struct BarButtonItemProxyAppearanceViewController::Impl {
    static void viewDidLoad(BarButtonItemProxyAppearanceViewController* self) {
        objc::sendSuper(self, BarButtonItemProxyAppearanceViewController::class_(), V::sel::viewDidLoad);
        Ref<BB> hey = bars_screens::menuItem("Hey Hey", nullptr);
        self->navigationItem()->setRightBarButtonItem(hey.get());
    }
};

OBJC_IMPLEMENTATION(BarButtonItemProxyAppearanceViewController) {
    objc::methods(cls, {objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad)});
}

struct KZTBarButtonItemAppearanceManager::Impl {
    static void applyCustomAppearanceByProxy(Class) {
        Ref<NSObject> proxy = UIAppearance::appearance(BB::class_());
        Ref<NSShadow> shadow = shadowOf(UIColor::systemGrayColor(), CGSizeMake(5, 5));
        Ref<UIFont> font = bars_screens::babyCoffee(25, 25, "the bar button item appearance proxy");
        Ref<NSDictionary> attributes = NSDictionary::dictionaryWithPairs({
            {NSFontAttributeName, font},
            {NSForegroundColorAttributeName, UIColor::systemRedColor()},
            {NSShadowAttributeName, shadow},
        });
        objc::send(proxy.get(), UIBarItem::sel::setTitleTextAttributes_forState, attributes.get(), (unsigned long)UIControlStateNormal);
        objc::send(proxy.get(), BB::sel::setTitlePositionAdjustment_forBarMetrics, UIOffset{5, 5}, long(UIBarMetricsDefault));
    }
};

OBJC_IMPLEMENTATION(KZTBarButtonItemAppearanceManager) {
    objc::methods(cls, {OBJC_CLASS_METHOD(applyCustomAppearanceByProxy)});
}
