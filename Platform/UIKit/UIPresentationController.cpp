// UIPresentationController, UISheetPresentationController, UIPopoverPresentationController, and the
// container views of presentations (UITransitionView, UIDimmingView, UIDropShadowView).
#include "UIKit/UIPresentationController.h"

#include <algorithm>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

// The container of a presentation.
class UITransitionView : public UIView {
    OBJC_CLASS(UITransitionView, UIView)
};
OBJC_IMPLEMENTATION(UITransitionView) {}

// The dimming layer behind sheets and form sheets.
class UIDimmingView : public UIView {
    OBJC_CLASS(UIDimmingView, UIView)
};
OBJC_IMPLEMENTATION(UIDimmingView) {}

class UIDropShadowView : public UIView {
    OBJC_CLASS(UIDropShadowView, UIView)
};
OBJC_IMPLEMENTATION(UIDropShadowView) {}

namespace {
using S = UIPresentationController::sel;
}

namespace uikit {

Ref<UIView> makeTransitionView(CGRect frame) {
    Ref<UIView> v = UITransitionView::alloc()->initWithFrame(frame);
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    return v;
}

Ref<UIView> makeDimmingView(CGRect frame) {
    Ref<UIView> v = UIDimmingView::alloc()->initWithFrame(frame);
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    v->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    return v;
}

long resolvedPresentationStyle(UIViewController* presented) {
    long style = presented->modalPresentationStyle_;
    if (style == UIModalPresentationAutomatic || style == UIModalPresentationNone) style = UIModalPresentationPageSheet;
    Ref<UIPresentationController> pc = presented->presentationController_;
    Ref<NSObject> delegate = pc ? pc->delegate_.lock() : nullptr;
    if (delegate && style != UIModalPresentationCustom) {
        Ref<UITraitCollection> traits = UITraitCollection::currentTraitCollection();
        long adaptive = UIModalPresentationNone;
        bool compact = traits && objc::send(traits.get(), UITraitCollection::sel::horizontalSizeClass) == 1;
        if (objc::send(delegate.get(), NSObject::sel::respondsToSelector,
                       S::adaptivePresentationStyleForPresentationController_traitCollection.sel()))
            adaptive = objc::send(delegate.get(), S::adaptivePresentationStyleForPresentationController_traitCollection,
                                  pc.get(), traits.get());
        else if (compact && objc::send(delegate.get(), NSObject::sel::respondsToSelector,
                                       S::adaptivePresentationStyleForPresentationController.sel()))
            adaptive = objc::send(delegate.get(), S::adaptivePresentationStyleForPresentationController, pc.get());
        if (adaptive != UIModalPresentationNone && adaptive != UIModalPresentationAutomatic &&
            (style == UIModalPresentationPageSheet || style == UIModalPresentationFormSheet ||
             style == UIModalPresentationPopover))
            style = adaptive;
    }
    return style;
}

bool styleRemovesPresenter(long style) {
    return style == UIModalPresentationFullScreen || style == UIModalPresentationCurrentContext;
}

}  // namespace uikit

UIPresentationController::~UIPresentationController() = default;

OBJC_IMPLEMENTATION(UIPresentationController) {
    using P = UIPresentationController;
    objc::addMethod(cls, S::initWithPresentedViewController_presentingViewController,
                    [](P* self, UIViewController* presented, UIViewController* presenting) -> Ref<P> {
                        Ref<NSObject> me = objc::sendSuper(self, P::class_(), NSObject::sel::init);
                        if (!me) return nullptr;
                        self->presented_ = presented;
                        self->presenting_ = presenting;
                        if (presented) self->style_ = presented->modalPresentationStyle_;
                        return Ref<P>(self);
                    });
    // Borrowed, as the platform's weak controllers are.
    objc::addMethod(cls, S::presentedViewController, [](P* self) -> UIViewController* {
        Ref<UIViewController> vc = self->presented_.lock();
        return vc.get();
    });
    objc::addMethod(cls, S::presentingViewController, [](P* self) -> UIViewController* {
        Ref<UIViewController> vc = self->presenting_.lock();
        return vc.get();
    });
    objc::addMethod(cls, S::containerView, [](P* self) { return self->containerView_.get(); });
    objc::addMethod(cls, S::presentedView, [](P* self) -> UIView* {
        Ref<UIViewController> vc = self->presented_.lock();
        return vc ? vc->view() : nullptr;
    });
    objc::addMethod(cls, S::frameOfPresentedViewInContainerView, [](P* self) -> CGRect {
        return self->containerView_ ? self->containerView_->bounds() : CGRectZero;
    });
    objc::addMethod(cls, S::presentationStyle, [](P* self) { return self->style_; });
    objc::addMethod(cls, S::adaptivePresentationStyle, [](P* self) { return self->style_; });
    objc::addMethod(cls, S::shouldRemovePresentersView, [](P* self) { return uikit::styleRemovesPresenter(self->style_); });
    objc::addMethod(cls, S::shouldPresentInFullscreen, [](P*) { return true; });
    objc::addMethod(cls, S::delegate, [](P* self) { return self->delegate_.lock(); });
    objc::addMethod(cls, S::setDelegate, [](P* self, id d) { self->delegate_ = static_cast<NSObject*>(d); });
    objc::addMethod(cls, S::traitCollection, [](P* self) -> Ref<UITraitCollection> {
        if (self->containerView_) return self->containerView_->traitCollection();
        return UITraitCollection::currentTraitCollection();
    });
    objc::addMethod(cls, S::presentationTransitionWillBegin, [](P*) {});
    objc::addMethod(cls, S::presentationTransitionDidEnd, [](P*, bool) {});
    objc::addMethod(cls, S::dismissalTransitionWillBegin, [](P*) {});
    objc::addMethod(cls, S::dismissalTransitionDidEnd, [](P*, bool) {});
    objc::addMethod(cls, S::containerViewWillLayoutSubviews, [](P*) {});
    objc::addMethod(cls, S::containerViewDidLayoutSubviews, [](P*) {});
}

OBJC_IMPLEMENTATION(UISheetPresentationController) {
    using P = UISheetPresentationController;
    using SS = P::sel;
    // The page sheet: full width, from 10 points below the top safe-area inset to the bottom. A form
    // sheet: 540 x 620 centred, within the container.
    objc::addMethod(cls, S::frameOfPresentedViewInContainerView, [](P* self) -> CGRect {
        if (!self->containerView_) return CGRectZero;
        CGRect b = self->containerView_->bounds();
        if (self->style_ == UIModalPresentationFormSheet && b.size.width > 540) {
            CGFloat w = 540, h = std::min<CGFloat>(620, b.size.height);
            return CGRectMake(b.origin.x + (b.size.width - w) / 2, b.origin.y + (b.size.height - h) / 2, w, h);
        }
        CGFloat top = self->containerView_->safeAreaInsets().top + 10;
        return CGRectMake(b.origin.x, b.origin.y + top, b.size.width, std::max<CGFloat>(0, b.size.height - top));
    });
    objc::addMethod(cls, SS::prefersGrabberVisible, [](P* self) { return self->prefersGrabberVisible_; });
    objc::addMethod(cls, SS::setPrefersGrabberVisible, [](P* self, bool v) { self->prefersGrabberVisible_ = v; });
    objc::addMethod(cls, SS::preferredCornerRadius, [](P* self) { return self->preferredCornerRadius_; });
    objc::addMethod(cls, SS::setPreferredCornerRadius, [](P* self, CGFloat v) { self->preferredCornerRadius_ = v; });
}

UIPopoverPresentationController::~UIPopoverPresentationController() = default;

OBJC_IMPLEMENTATION(UIPopoverPresentationController) {
    using P = UIPopoverPresentationController;
    using PS = P::sel;
    // The preferred content size (320 x 480 by default) below the source rectangle, or above it when
    // there is no room below; kept inside the container.
    objc::addMethod(cls, S::frameOfPresentedViewInContainerView, [](P* self) -> CGRect {
        if (!self->containerView_) return CGRectZero;
        CGRect b = self->containerView_->bounds();
        Ref<UIViewController> vc = self->presented_.lock();
        CGSize size = vc ? vc->preferredContentSize_ : CGSizeZero;
        if (size.width <= 0) size.width = 320;
        if (size.height <= 0) size.height = 480;
        size.width = std::min(size.width, b.size.width);
        size.height = std::min(size.height, b.size.height);
        CGRect src = self->sourceRect_;
        if (Ref<UIView> sv = self->sourceView_.lock()) src = sv->convertRectToView(src, self->containerView_);
        CGFloat x = src.origin.x + src.size.width / 2 - size.width / 2;
        x = std::clamp(x, b.origin.x, b.origin.x + b.size.width - size.width);
        CGFloat y = src.origin.y + src.size.height;
        self->arrowDirection_ = UIPopoverArrowDirectionUp;
        if (y + size.height > b.origin.y + b.size.height) {
            y = std::max(b.origin.y, src.origin.y - size.height);
            self->arrowDirection_ = UIPopoverArrowDirectionDown;
        }
        return CGRectMake(x, y, size.width, size.height);
    });
    objc::addMethod(cls, PS::sourceView, [](P* self) -> UIView* {
        Ref<UIView> view = self->sourceView_.lock();
        return view.get();  // borrowed, as the platform's weak sourceView is
    });
    objc::addMethod(cls, PS::setSourceView, [](P* self, UIView* v) { self->sourceView_ = v; });
    objc::addMethod(cls, PS::sourceRect, [](P* self) { return self->sourceRect_; });
    objc::addMethod(cls, PS::setSourceRect, [](P* self, CGRect r) { self->sourceRect_ = r; });
    objc::addMethod(cls, PS::barButtonItem, [](P* self) { return self->barButtonItem_; });
    objc::addMethod(cls, PS::setBarButtonItem, [](P* self, id item) { self->barButtonItem_ = static_cast<NSObject*>(item); });
    objc::addMethod(cls, PS::backgroundColor, [](P* self) { return self->backgroundColor_; });
    objc::addMethod(cls, PS::setBackgroundColor, [](P* self, UIColor* c) { self->backgroundColor_ = c; });
    objc::addMethod(cls, PS::permittedArrowDirections, [](P* self) { return self->permittedArrowDirections_; });
    objc::addMethod(cls, PS::setPermittedArrowDirections, [](P* self, unsigned long d) { self->permittedArrowDirections_ = d; });
    objc::addMethod(cls, PS::arrowDirection, [](P* self) { return self->arrowDirection_; });
}
