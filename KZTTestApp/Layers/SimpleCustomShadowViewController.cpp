/*
 * Compares a shadow that Core Animation derives from a layer's content with one cast from an
 * explicit path. Both views are outlets held weakly, so they must be connected and in the view
 * tree by the time layout reads them. viewDidLoad adds the button that leaves the screen, and
 * viewDidLayoutSubviews sets up both shadows from the sizes layout has just produced.
 */
#include "Layers/SimpleCustomShadowViewController.h"

#include "Common/ScreenSupport.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Layers/LayersSupport.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"

struct SimpleCustomShadowViewController::Impl {
    using VC = SimpleCustomShadowViewController;
    static Ref<UIViewController> initWithCoder(VC* self, NSCoder* coder) {
        // The outlets are cleared before the superclass initialiser, so nothing connected later is
        // overwritten.
        self->defaultShadowView_ = nullptr;
        self->pathEqualBoundsView_ = nullptr;
        return objc::sendSuper(self, VC::class_(), UIViewController::sel::initWithCoder, coder);
    }
    static Ref<UIViewController> initWithNibName_bundle(VC* self, NSString* nib, NSBundle* bundle) {
        self->defaultShadowView_ = nullptr;
        self->pathEqualBoundsView_ = nullptr;
        return objc::sendSuper(self, VC::class_(), UIViewController::sel::initWithNibName_bundle, nib, bundle);
    }
    static UIView* defaultShadowView(VC* self) { return kzt::outlet(self->defaultShadowView_); }
    static void setDefaultShadowView(VC* self, UIView* v) { self->defaultShadowView_ = v; }
    static UIView* pathEqualBoundsView(VC* self) { return kzt::outlet(self->pathEqualBoundsView_); }
    static void setPathEqualBoundsView(VC* self, UIView* v) { self->pathEqualBoundsView_ = v; }

    static void viewDidLoad(VC* self) {
        objc::sendSuper(self, VC::class_(), UIViewController::sel::viewDidLoad);
        Ref<UIBarButtonItem> back = UIBarButtonItem::itemWithTitle("Back"_ns, UIBarButtonItemStylePlain, static_cast<id>(self),
                                                                   sel::backToMainMenuWithSender.sel());
        self->navigationItem()->setRightBarButtonItems(NSArray::of(back));
    }
    // Runs after every layout pass; it only assigns values, so repeated passes do not accumulate
    // anything.
    static void viewDidLayoutSubviews(VC* self) {
        objc::sendSuper(self, VC::class_(), UIViewController::sel::viewDidLayoutSubviews);
        // A layer's shadow opacity starts at 0, so this line alone makes the shadow visible; its
        // radius and offset keep the layer's defaults.
        self->defaultShadowView()->layer()->setShadowOpacity(1);
        UIView* bounded = self->pathEqualBoundsView();
        // A shadow path is fixed geometry in the layer's own coordinates and does not follow a
        // resize, so it is rebuilt from the current bounds here.
        kzt::setShadowPath(bounded, UIBezierPath::bezierPathWithRect(bounded->bounds()));
        CALayer* layer = bounded->layer();
        layer->setShadowRadius(5);
        layer->setShadowOffset(CGSizeMake(0, 0));
        layer->setShadowOpacity(1);
    }
    // Leaves the screen: a presented screen is dismissed; one pushed above a navigation stack's root
    // (the detail of a regular-width split view) goes back, where a dismissal would do nothing.
    static void backToMainMenuWithSender(VC* self, UIBarButtonItem*) {
        UINavigationController* navigation = self->navigationController();
        // With a count of 1 there is no screen beneath to go back to, so that case falls through
        // to the dismissal.
        if (!self->presentingViewController() && navigation && navigation->viewControllers()->count() > 1) {
            navigation->popViewControllerAnimated(true);
            return;
        }
        self->dismissViewControllerAnimated(true);
    }
};

OBJC_IMPLEMENTATION(SimpleCustomShadowViewController) {
    objc::methods(cls, {
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        objc::method<&Impl::initWithNibName_bundle>(UIViewController::sel::initWithNibName_bundle),
        OBJC_METHOD(defaultShadowView),
        OBJC_METHOD(setDefaultShadowView),
        OBJC_METHOD(pathEqualBoundsView),
        OBJC_METHOD(setPathEqualBoundsView),
        OBJC_METHOD(viewDidLoad),
        OBJC_METHOD(viewDidLayoutSubviews),
        OBJC_METHOD(backToMainMenuWithSender),
    });
}
