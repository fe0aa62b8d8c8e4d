// UINavigationController: the stack, its transitions and the layout of the bar and the top view.
#include "UIKit/UINavigationController.h"

#include <algorithm>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSError.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

// The view of a navigation controller: it lays out the bar and the top view on every pass.
class UILayoutContainerView : public UIView {
    OBJC_CLASS(UILayoutContainerView, UIView)
};
// Holds the wrapper of the top controller's view.
class UINavigationTransitionView : public UIView {
    OBJC_CLASS(UINavigationTransitionView, UIView)
};
class UIViewControllerWrapperView : public UIView {
    OBJC_CLASS(UIViewControllerWrapperView, UIView)
};

namespace {

using S = UINavigationController::sel;
using N = UINavigationController;
using V = UIViewController;

UIViewController* topOf(N* nav) { return nav->children_.empty() ? nullptr : nav->children_.back().get(); }

bool isShown(N* nav) {
    return nav->view_ && nav->view_->windowValue() &&
           (nav->appearState_ == UIViewControllerAppeared || nav->appearState_ == UIViewControllerAppearing);
}

UINavigationBar* barOf(N* nav) { return objc::send(nav, S::navigationBar); }

void syncBarItems(N* nav) {
    if (!nav->navigationBar_ && !nav->view_) return;
    NSArray::Items items;
    for (auto& c : nav->children_) items.emplace_back(objc::send(c.get(), V::sel::navigationItem));
    UINavigationBar* bar = barOf(nav);
    bar->items_.clear();
    for (auto& i : items) bar->items_.emplace_back(static_cast<UINavigationItem*>(i.get()));
    for (auto& i : bar->items_) i->bar_ = bar;
    bar->itemsChanged();
}

// Lays out the bar and the shown controller's view (the container view's layoutSubviews).
void layoutNavigation(N* nav) {
    UIView* view = nav->view_.get();
    if (!view) return;
    CGRect b = view->bounds();
    UIEdgeInsets safe = view->safeAreaInsets();
    UINavigationBar* bar = barOf(nav);
    CGFloat barBottom = 0;
    if (bar) {
        bar->setFrame(CGRectMake(b.origin.x, b.origin.y + safe.top, b.size.width, N::kBarHeight));
        bar->setHidden(nav->navigationBarHidden_);
        if (!nav->navigationBarHidden_) barBottom = safe.top + N::kBarHeight;
    }
    if (nav->transitionView_) nav->transitionView_->setFrame(b);
    if (nav->wrapperView_) nav->wrapperView_->setFrame(CGRectMake(0, 0, b.size.width, b.size.height));
    Ref<V> top = nav->shownTop_.lock();
    if (!top || !top->view_) return;
    unsigned long edges = objc::send(top.get(), V::sel::edgesForExtendedLayout);
    bool underTop = (edges & UIRectEdgeTop) != 0 || nav->navigationBarHidden_;
    CGFloat y = underTop ? 0 : barBottom;
    CGRect frame = CGRectMake(0, y, b.size.width, std::max<CGFloat>(0, b.size.height - y));
    if (!CGRectEqualToRect(top->view_->frame(), frame)) top->view_->setFrame(frame);
    UIEdgeInsets overlay{std::max<CGFloat>(0, barBottom - y), 0, 0, 0};
    objc::send(top.get(), V::sel::_setContentOverlayInsets, overlay);
}

// Puts the top controller's view into the wrapper (taking out the previous one).
void showTopView(N* nav, bool relayout = true) {
    if (!nav->view_) return;
    UIViewController* top = topOf(nav);
    Ref<V> shown = nav->shownTop_.lock();
    if (shown.get() != top && shown && shown->view_ && shown->view_->superview_ == nav->wrapperView_.get())
        shown->view_->removeFromSuperview();
    nav->shownTop_ = top;
    if (!top) return;
    UIView* v = top->view();
    if (v && v->superview_ != nav->wrapperView_.get()) {
        v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        nav->wrapperView_->addSubview(v);
    }
    layoutNavigation(nav);
    if (relayout) nav->view_->setNeedsLayout();
}

void tellDelegate(N* nav, const objc::Sel<void(N*, V*, bool)>& s, V* vc, bool animated) {
    Ref<NSObject> d = nav->delegate_.lock();
    if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, s.sel())) objc::send(d.get(), s, nav, vc, animated);
}

// The transition from the shown top to the new top. `added` are the controllers that joined the
// stack (their didMoveToParentViewController: comes at the end), `removed` those that left it
// (their removal from the parent comes at the end).
void transition(N* nav, std::vector<Ref<V>> added, std::vector<Ref<V>> removed, bool animated) {
    Ref<N> keepNav(nav);
    Ref<V> from = nav->shownTop_.lock();
    Ref<V> to(topOf(nav));
    for (auto& r : removed) r->movingFromParent_ = true;
    for (auto& a : added) a->movingToParent_ = true;
    syncBarItems(nav);
    bool shown = isShown(nav);
    if (to) objc::send(to.get(), V::sel::view);  // the new top's view loads first
    if (from) from->appearanceManaged_ = true;
    if (to) to->appearanceManaged_ = true;
    if (to && to != from) tellDelegate(nav, S::navigationController_willShowViewController_animated, to.get(), animated);
    if (shown && from != to) {
        if (from) uikit::beginAppearance(from.get(), false, animated);
        if (to) uikit::beginAppearance(to.get(), true, animated);
    }
    showTopView(nav);
    Ref<UIWindow> window = nav->view_ ? Ref<UIWindow>(nav->view_->windowValue()) : nullptr;
    auto finish = [keepNav, from, to, added, removed, animated, shown, window] {
        if (from) from->appearanceManaged_ = false;
        if (to) to->appearanceManaged_ = false;
        if (shown && from != to) {
            if (from) uikit::endAppearance(from.get());
            if (to) uikit::endAppearance(to.get());
        }
        for (auto& r : removed) {
            r->movingFromParent_ = false;
            r->parent_ = nullptr;
            objc::send(r.get(), V::sel::didMoveToParentViewController, static_cast<V*>(nullptr));
        }
        for (auto& a : added) {
            a->movingToParent_ = false;
            if (a->parent_.lock() == keepNav.get())
                objc::send(a.get(), V::sel::didMoveToParentViewController, static_cast<V*>(keepNav.get()));
        }
        if (to && to != from) tellDelegate(keepNav.get(), S::navigationController_didShowViewController_animated, to.get(), animated);
    };
    if (shown) {
        if (UIWindow* w = nav->view_->windowValue()) objc::send(static_cast<UIView*>(w), UIView::sel::layoutIfNeeded);
        uikit::afterTransition(finish);
    } else {
        finish();
    }
}

// Takes controllers off the stack at once (they stay the children's parent until the transition
// ends); answers them in stack order.
std::vector<Ref<V>> detach(N* nav, size_t keep) {
    std::vector<Ref<V>> out;
    while (nav->children_.size() > keep) {
        Ref<V> vc = nav->children_.back();
        objc::send(vc.get(), V::sel::willMoveToParentViewController, static_cast<V*>(nullptr));
        nav->children_.pop_back();
        out.insert(out.begin(), vc);
    }
    return out;
}

void checkPushable(N* nav, V* vc) {
    if (!vc) NSException::raise(NSInvalidArgumentException, "Application tried to push a nil view controller on target %@.", static_cast<id>(nav));
    if (objc::isKindOf(vc, UINavigationController::class_()))
        NSException::raise(NSInvalidArgumentException, "Pushing a navigation controller is not supported");
    for (auto& c : nav->children_)
        if (c.get() == vc) NSException::raise(NSInvalidArgumentException, "Pushing the same view controller instance more than once is not supported (%@)", static_cast<id>(vc));
    if (Ref<V> p = vc->parent_.lock(); p && p.get() != nav)
        NSException::raise(NSInvalidArgumentException, "Cannot push a view controller that already has a parent (%@)", static_cast<id>(vc));
}

void pushChild(N* nav, V* vc) {
    objc::send(vc, V::sel::willMoveToParentViewController, static_cast<V*>(nav));
    nav->children_.emplace_back(vc);
    vc->parent_ = nav;
}

}  // namespace

OBJC_IMPLEMENTATION(UILayoutContainerView) {
    objc::addMethod(cls, UIView::sel::layoutSubviews, [](UILayoutContainerView* self) {
        objc::sendSuper(self, UILayoutContainerView::class_(), UIView::sel::layoutSubviews);
        auto* nav = dynamic_cast<N*>(uikit::viewControllerForView(self));
        if (!nav) return;
        if (nav->shownTop_.lock() != topOf(nav)) showTopView(nav, false);
        else layoutNavigation(nav);
    });
}
OBJC_IMPLEMENTATION(UINavigationTransitionView) {}
OBJC_IMPLEMENTATION(UIViewControllerWrapperView) {}

UINavigationController::~UINavigationController() = default;

OBJC_IMPLEMENTATION(UINavigationController) {
    objc::addMethod(cls, S::initWithRootViewController, [](N* self, V* root) -> Ref<N> {
        Ref<V> me = objc::send(self, V::sel::initWithNibName_bundle, static_cast<NSString*>(nullptr), static_cast<NSBundle*>(nullptr));
        if (!me) return nullptr;
        if (root) {
            checkPushable(self, root);
            pushChild(self, root);
            objc::send(root, V::sel::didMoveToParentViewController, static_cast<V*>(self));
        }
        return Ref<N>(self);
    });
    objc::addMethod(cls, S::initWithNavigationBarClass_toolbarClass, [](N* self, Class barClass, Class) -> Ref<N> {
        Ref<V> me = objc::send(self, V::sel::initWithNibName_bundle, static_cast<NSString*>(nullptr), static_cast<NSBundle*>(nullptr));
        if (!me) return nullptr;
        if (barClass && objc::class_isSubclassOf(barClass, UINavigationBar::class_())) self->navigationBarClass_ = barClass;
        return Ref<N>(self);
    });

    objc::addMethod(cls, V::sel::loadView, [](N* self) {
        CGRect r = UIScreen::mainScreen() ? UIScreen::mainScreen()->bounds() : CGRectMake(0, 0, 390, 844);
        Ref<UIView> container = UILayoutContainerView::alloc()->initWithFrame(r);
        container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        self->transitionView_ = UINavigationTransitionView::alloc()->initWithFrame(container->bounds());
        self->transitionView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        self->wrapperView_ = UIViewControllerWrapperView::alloc()->initWithFrame(container->bounds());
        self->wrapperView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        self->transitionView_->addSubview(self->wrapperView_);
        container->addSubview(self->transitionView_);
        container->addSubview(barOf(self));
        objc::send(self, V::sel::setView, container.get());
    });
    objc::addMethod(cls, V::sel::viewDidLoad, [](N* self) {
        objc::sendSuper(self, N::class_(), V::sel::viewDidLoad);
        syncBarItems(self);
        showTopView(self);
    });

    objc::addMethod(cls, S::navigationBar, [](N* self) -> UINavigationBar* {
        if (!self->navigationBar_) {
            Class c = self->navigationBarClass_ ? self->navigationBarClass_ : UINavigationBar::class_();
            Ref<UINavigationBar> bar = ref_cast<UINavigationBar>(objc::allocInstance(c));
            bar = ref_cast<UINavigationBar>(objc::send(static_cast<UIView*>(bar.get()), UIView::sel::initWithFrame,
                                                       CGRectMake(0, 0, 390, N::kBarHeight)));
            bar->delegate_ = self;
            self->navigationBar_ = bar;
            syncBarItems(self);
        }
        return self->navigationBar_.get();
    });
    objc::addMethod(cls, S::viewControllers, [](N* self) -> Ref<NSArray> {
        return NSArray::arrayWithVector(NSArray::Items(self->children_.begin(), self->children_.end()));
    });
    objc::addMethod(cls, S::setViewControllers, [](N* self, NSArray* vcs) {
        objc::send(self, S::setViewControllers_animated, vcs, false);
    });
    objc::addMethod(cls, S::setViewControllers_animated, [](N* self, NSArray* vcs, bool animated) {
        std::vector<Ref<V>> wanted;
        if (vcs)
            for (auto& o : *vcs) {
                V* vc = dynamic_cast<V*>(o.get());
                if (!vc) NSException::raise(NSInvalidArgumentException, "setViewControllers: element is not a view controller");
                if (std::find(wanted.begin(), wanted.end(), Ref<V>(vc)) != wanted.end())
                    NSException::raise(NSInvalidArgumentException, "Pushing the same view controller instance more than once is not supported");
                wanted.emplace_back(vc);
            }
        std::vector<Ref<V>> removed, added;
        for (auto& c : self->children_)
            if (std::find(wanted.begin(), wanted.end(), c) == wanted.end()) removed.push_back(c);
        for (auto& r : removed) objc::send(r.get(), V::sel::willMoveToParentViewController, static_cast<V*>(nullptr));
        for (auto& w : wanted) {
            bool present = std::find(self->children_.begin(), self->children_.end(), w) != self->children_.end();
            if (!present) {
                if (Ref<V> p = w->parent_.lock(); p && p.get() != self) objc::send(w.get(), V::sel::removeFromParentViewController);
                objc::send(w.get(), V::sel::willMoveToParentViewController, static_cast<V*>(self));
                w->parent_ = self;
                added.push_back(w);
            }
        }
        self->children_ = wanted;
        transition(self, added, removed, animated);
    });
    objc::addMethod(cls, S::topViewController, [](N* self) { return topOf(self); });
    objc::addMethod(cls, S::visibleViewController, [](N* self) -> V* {
        if (V* p = self->presented_.get()) return p;
        V* top = topOf(self);
        if (top && top->presented_) return top->presented_.get();
        return top;
    });
    objc::addMethod(cls, S::pushViewController_animated, [](N* self, V* vc, bool animated) {
        checkPushable(self, vc);
        Ref<V> keep(vc);
        pushChild(self, vc);
        transition(self, {keep}, {}, animated);
    });
    objc::addMethod(cls, S::popViewControllerAnimated, [](N* self, bool animated) -> Ref<V> {
        if (self->children_.size() < 2) return nullptr;
        auto popped = detach(self, self->children_.size() - 1);
        transition(self, {}, popped, animated);
        return popped.back();
    });
    objc::addMethod(cls, S::popToRootViewControllerAnimated, [](N* self, bool animated) -> Ref<NSArray> {
        if (self->children_.size() < 2) return nullptr;
        auto popped = detach(self, 1);
        transition(self, {}, popped, animated);
        return NSArray::arrayWithVector(NSArray::Items(popped.begin(), popped.end()));
    });
    objc::addMethod(cls, S::popToViewController_animated, [](N* self, V* vc, bool animated) -> Ref<NSArray> {
        auto it = std::find(self->children_.begin(), self->children_.end(), Ref<V>(vc));
        if (it == self->children_.end())
            NSException::raise(NSInvalidArgumentException, "Tried to pop to a view controller that doesn't exist.");
        size_t keep = size_t(it - self->children_.begin()) + 1;
        if (keep == self->children_.size()) return NSArray::array();
        auto popped = detach(self, keep);
        transition(self, {}, popped, animated);
        return NSArray::arrayWithVector(NSArray::Items(popped.begin(), popped.end()));
    });
    objc::addMethod(cls, S::isNavigationBarHidden, [](N* self) { return self->navigationBarHidden_; });
    objc::addMethod(cls, S::setNavigationBarHidden, [](N* self, bool h) { objc::send(self, S::setNavigationBarHidden_animated, h, false); });
    objc::addMethod(cls, S::setNavigationBarHidden_animated, [](N* self, bool h, bool) {
        self->navigationBarHidden_ = h;
        if (self->navigationBar_) self->navigationBar_->setHidden(h);
        if (self->view_) {
            layoutNavigation(self);
            self->view_->setNeedsLayout();
        }
    });
    objc::addMethod(cls, S::isToolbarHidden, [](N* self) { return self->toolbarHidden_; });
    objc::addMethod(cls, S::setToolbarHidden, [](N* self, bool h) { objc::send(self, S::setToolbarHidden_animated, h, false); });
    objc::addMethod(cls, S::setToolbarHidden_animated, [](N* self, bool h, bool) { self->toolbarHidden_ = h; });
    objc::addMethod(cls, S::delegate, [](N* self) { return self->delegate_.lock(); });
    objc::addMethod(cls, S::setDelegate, [](N* self, id d) { self->delegate_ = static_cast<NSObject*>(d); });
    // The status bar follows the top controller.
    objc::addMethod(cls, V::sel::childViewControllerForStatusBarStyle, [](N* self) { return topOf(self); });
    objc::addMethod(cls, V::sel::childViewControllerForStatusBarHidden, [](N* self) { return topOf(self); });
    // The back button: pops when the bar's top item is the top controller's.
    objc::addMethod(cls, UINavigationBar::sel::navigationBar_shouldPopItem, [](N* self, UINavigationBar*, UINavigationItem*) {
        objc::send(self, S::popViewControllerAnimated, true);
        return false;
    });
}
