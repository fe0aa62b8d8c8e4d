/*
 * Swaps the standard appearance of the navigation controller's shared bar for as long as the
 * screen shows. The label is made in the initialisers and placed by viewDidLoad. viewWillAppear
 * saves the bar's current appearance and then installs the custom one, which is built on first use
 * and kept. viewWillDisappear puts the saved one back and forgets it. Outside a navigation
 * controller both leave the bar alone.
 */
#include "Bars/NavigationBarAppearanceViewController.h"

#include "Bars/BarsSupport.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/NSParagraphStyle.h"
#include "UIKit/NSShadow.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationController.h"

namespace {
using V = UIViewController;
using NA = NavigationBarAppearanceViewController;
}  // namespace

struct NavigationBarAppearanceViewController::Impl {
    // Both initialisers make the label, so it exists whether the screen comes from code or from an
    // archive; viewDidLoad adds it without a null check.
    static Ref<V> initWithNibName_bundle(NA* self, NSString* nib, NSBundle* bundle) {
        self->textLabel_ = UILabel::new_();
        return objc::sendSuper(self, NA::class_(), V::sel::initWithNibName_bundle, nib, bundle);
    }
    static Ref<V> initWithCoder(NA* self, NSCoder* coder) {
        self->textLabel_ = UILabel::new_();
        return objc::sendSuper(self, NA::class_(), V::sel::initWithCoder, coder);
    }
    static UILabel* textLabel(NA* self) { return self->textLabel_.get(); }  // kept by the screen
    // Built on the first call and cached, so each later appearance of the screen installs the same
    // object.
    static UINavigationBarAppearance* customNavigationBarAppearance(NA* self) {
        if (self->customNavigationBarAppearance_) return self->customNavigationBarAppearance_.get();
        Ref<UINavigationBarAppearance> a = UINavigationBarAppearance::new_();
        // Configuring resets the background and shadow, so it must come before the two colour
        // setters or their values would be lost.
        a->configureWithTransparentBackground();
        a->setBackgroundColor(UIColor::systemGreenColor());
        a->setShadowColor(UIColor::systemRedColor());
        Ref<UIFont> font = kzt::babyCoffee(30, 20, "the navigation bar appearance screen");
        Ref<NSShadow> shadow = kzt::shadowOf(UIColor::systemRedColor(), CGSizeMake(5, 5));
        a->setTitleTextAttributes(NSDictionary::dictionaryWithPairs({
            {NSForegroundColorAttributeName, UIColor::systemYellowColor()},
            {NSFontAttributeName, font},
            {NSShadowAttributeName, shadow},
        }));
        objc::send(a.get(), UINavigationBarAppearance::sel::setTitlePositionAdjustment, UIOffset{50, 10});
        Ref<UIImage> indicator = UIImage::systemImageNamed("chevron.left.2"_ns), mask = UIImage::systemImageNamed("chevron.left.2"_ns);
        objc::send(a.get(), UINavigationBarAppearance::sel::setBackIndicatorImage_transitionMaskImage, indicator.get(), mask.get());
        // The field takes a reference before the raw pointer is returned; without it the object
        // would die with the local Ref.
        self->customNavigationBarAppearance_ = a;
        return a.get();
    }
    static void viewDidLoad(NA* self) {
        objc::sendSuper(self, NA::class_(), V::sel::viewDidLoad);
        self->setTitle("Nav Bar Appearance"_ns);
        UIView* view = self->view();
        UILabel* label = self->textLabel_.get();
        // The label must be in the view before the centre constraints are activated, because they
        // need a common ancestor.
        view->addSubview(label);
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        kzt::activate({label->centerXAnchor()->constraintEqualToAnchor(view->centerXAnchor())});
        kzt::activate({label->centerYAnchor()->constraintEqualToAnchor(view->centerYAnchor())});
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
        // Read before the setter below replaces it; in the other order the custom appearance would
        // be saved as the one to restore.
        self->appearanceBefore_ = bar->standardAppearance();
        bar->setStandardAppearance(customNavigationBarAppearance(self));
    }
    static void viewWillDisappear(NA* self, bool animated) {
        objc::sendSuper(self, NA::class_(), V::sel::viewWillDisappear, animated);
        UINavigationController* nav = self->navigationController();
        if (!nav) return;
        // Made on the first departure even if a saved appearance exists, and used when nothing was
        // saved.
        if (!self->cleanNavigationBarAppearance_) self->cleanNavigationBarAppearance_ = UINavigationBarAppearance::new_();
        Ref<UINavigationBarAppearance> restored = self->appearanceBefore_ ? self->appearanceBefore_ : self->cleanNavigationBarAppearance_;
        // Clearing the field keeps a later departure from reusing an old appearance; the local Ref
        // still holds the object for the setter below.
        self->appearanceBefore_ = nullptr;
        nav->navigationBar()->setStandardAppearance(restored);
    }
};

OBJC_IMPLEMENTATION(NavigationBarAppearanceViewController) {
    // customNavigationBarAppearance is not registered here: viewWillAppear calls it directly as a
    // C++ function.
    objc::methods(cls, {
        objc::method<&Impl::initWithNibName_bundle>(V::sel::initWithNibName_bundle),
        objc::method<&Impl::initWithCoder>(V::sel::initWithCoder),
        objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad),
        objc::method<&Impl::viewWillAppear>(V::sel::viewWillAppear),
        objc::method<&Impl::viewWillDisappear>(V::sel::viewWillDisappear),
        OBJC_METHOD(textLabel),
    });
}
