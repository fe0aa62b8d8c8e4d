// UINavigationController: the stack, its transitions and the layout of the bar and the top view.
#include "UIKit/UINavigationController.h"
#include "UIKit/UIViewController_internal.h"
#include "UIKit/UIView_internal.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSError.h"
#include "UIKit/UIBars_internal.h"
#include "UIKit/UIKit_internal.h"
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

using N = UINavigationController;

}  // namespace

UINavigationController::~UINavigationController() = default;

struct UINavigationController::Impl {
    // After the container view's own layout: shows the top controller's view, or lays out again.
    static void containerLaidOut(N* nav) {
        if (nav->shownTop_.lock() != topOf(nav)) showTopView(nav, false);
        else layoutNavigation(nav);
    }
    static void pushChild(N* nav, UIViewController* vc) {
        objc::send(vc, UIViewController::sel::willMoveToParentViewController, static_cast<UIViewController*>(nav));
        VCState::children_(nav).emplace_back(vc);
        VCState::parent_(vc) = nav;
    }
    static void checkPushable(N* nav, UIViewController* vc) {
        if (!vc) NSException::raise(NSInvalidArgumentException, "Application tried to push a nil view controller on target %@.", static_cast<id>(nav));
        if (objc::isKindOf(vc, UINavigationController::class_()))
            NSException::raise(NSInvalidArgumentException, "Pushing a navigation controller is not supported");
        for (auto& c : VCState::children_(nav))
            if (c.get() == vc) NSException::raise(NSInvalidArgumentException, "Pushing the same view controller instance more than once is not supported (%@)", static_cast<id>(vc));
        if (Ref<UIViewController> p = VCState::parent_(vc).lock(); p && p.get() != nav)
            NSException::raise(NSInvalidArgumentException, "Cannot push a view controller that already has a parent (%@)", static_cast<id>(vc));
    }
    // Takes controllers off the stack at once (they stay the children's parent until the transition
    // ends); answers them in stack order.
    static std::vector<Ref<UIViewController>> detach(N* nav, size_t keep) {
        std::vector<Ref<UIViewController>> out;
        while (VCState::children_(nav).size() > keep) {
            Ref<UIViewController> vc = VCState::children_(nav).back();
            objc::send(vc.get(), UIViewController::sel::willMoveToParentViewController, static_cast<UIViewController*>(nullptr));
            VCState::children_(nav).pop_back();
            out.insert(out.begin(), vc);
        }
        return out;
    }
    // The transition from the shown top to the new top. `added` are the controllers that joined the
    // stack (their didMoveToParentViewController: comes at the end), `removed` those that left it
    // (their removal from the parent comes at the end).
    static void transition(N* nav, std::vector<Ref<UIViewController>> added, std::vector<Ref<UIViewController>> removed, bool animated) {
        Ref<N> keepNav(nav);
        Ref<UIViewController> from = nav->shownTop_.lock();
        Ref<UIViewController> to(topOf(nav));
        for (auto& r : removed) VCState::movingFromParent_(r) = true;
        for (auto& a : added) VCState::movingToParent_(a) = true;
        syncBarItems(nav);
        bool shown = isShown(nav);
        if (to) objc::send(to.get(), UIViewController::sel::view);  // the new top's view loads first
        if (from) VCState::appearanceManaged_(from) = true;
        if (to) VCState::appearanceManaged_(to) = true;
        if (to && to != from) tellDelegate(nav, UINavigationController::sel::navigationController_willShowViewController_animated, to.get(), animated);
        if (shown && from != to) {
            if (from) uikit::beginAppearance(from.get(), false, animated);
            if (to) uikit::beginAppearance(to.get(), true, animated);
        }
        showTopView(nav);
        Ref<UIWindow> window = VCState::view_(nav) ? Ref<UIWindow>(VCState::view_(nav)->windowValue()) : nullptr;
        if (shown) ++nav->transitions_;
        auto finish = [keepNav, from, to, added, removed, animated, shown, window] {
            if (shown) --keepNav->transitions_;
            if (from) VCState::appearanceManaged_(from) = false;
            if (to) VCState::appearanceManaged_(to) = false;
            if (shown && from != to) {
                if (from) uikit::endAppearance(from.get());
                if (to) uikit::endAppearance(to.get());
            }
            for (auto& r : removed) {
                VCState::movingFromParent_(r) = false;
                // One taken on by another container meanwhile (a split view collapsing) is its now.
                if (VCState::parent_(r).lock() != keepNav.get()) continue;
                VCState::parent_(r) = nullptr;
                objc::send(r.get(), UIViewController::sel::didMoveToParentViewController, static_cast<UIViewController*>(nullptr));
            }
            for (auto& a : added) {
                VCState::movingToParent_(a) = false;
                if (VCState::parent_(a).lock() == keepNav.get())
                    objc::send(a.get(), UIViewController::sel::didMoveToParentViewController, static_cast<UIViewController*>(keepNav.get()));
            }
            if (to && to != from) tellDelegate(keepNav.get(), UINavigationController::sel::navigationController_didShowViewController_animated, to.get(), animated);
        };
        if (shown) {
            if (UIWindow* w = VCState::view_(nav)->windowValue()) objc::send(static_cast<UIView*>(w), UIView::sel::layoutIfNeeded);
            uikit::afterTransition(finish);
        } else {
            finish();
        }
    }
    static void tellDelegate(N* nav, const objc::Sel<void(N*, UIViewController*, bool)>& s, UIViewController* vc, bool animated) {
        Ref<NSObject> d = nav->delegate_.lock();
        if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, s.sel())) objc::send(d.get(), s, nav, vc, animated);
    }
    // Puts the top controller's view into the wrapper (taking out the previous one).
    static void showTopView(N* nav, bool relayout = true) {
        if (!VCState::view_(nav)) return;
        UIViewController* top = topOf(nav);
        Ref<UIViewController> shown = nav->shownTop_.lock();
        if (shown.get() != top && shown && VCState::view_(shown) && VCState::view_(shown)->superviewValue() == nav->wrapperView_.get())
            VCState::view_(shown)->removeFromSuperview();
        nav->shownTop_ = top;
        if (!top) return;
        UIView* v = top->view();
        if (v && v->superviewValue() != nav->wrapperView_.get()) {
            v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            nav->wrapperView_->addSubview(v);
        }
        layoutNavigation(nav);
        if (relayout) VCState::view_(nav)->setNeedsLayout();
    }
    // Lays out the bars and the shown controller's view (the container view's layoutSubviews).
    static void layoutNavigation(N* nav) {
        UIView* view = VCState::view_(nav).get();
        if (!view) return;
        CGRect b = view->bounds();
        UIEdgeInsets safe = view->safeAreaInsets();
        Ref<UIViewController> top = nav->shownTop_.lock();
        UIScrollView* content = top ? uikit::bars::contentScrollView(top) : nullptr;
        UINavigationBar* bar = barOf(nav);
        CGFloat barBottom = 0;
        if (bar) {
            Scrolled scrolled = scrolledUnderBar(nav, bar, content, safe.top);
            bar->setContentScrolled(scrolled.bar, uikit::key);
            CGFloat height = bar->heightValue();
            bar->setFrame(CGRectMake(b.origin.x, b.origin.y + safe.top, b.size.width, height));
            bar->setHidden(nav->navigationBarHidden_);
            if (!nav->navigationBarHidden_) barBottom = safe.top + height;
            // The content is at its top edge while it has not gone under the bar's bottom: a content
            // under the bar stays against it while the bar closes its parts.
            CGFloat closed = scrolled.under ? bar->expandedHeightValue() - height : 0;
            bar->setContentState(scrolled.distance <= closed + 0.5, safe.top, uikit::key);
        }
        // A container's bar over this controller's bottom (a tab bar) limits the content as the toolbar does.
        CGFloat outerBottom = VCState::contentOverlayInsets_(nav).bottom;
        CGFloat toolbarTop = b.size.height - outerBottom;
        if (!nav->toolbarHidden_ || nav->toolbar_) {
            UIToolbar* toolbar = objc::send(nav, UINavigationController::sel::toolbar);
            if (toolbar->superviewValue() != view) {
                if (bar && bar->superviewValue() == view) view->insertSubviewBelowSubview(toolbar, bar);
                else view->addSubview(toolbar);
            }
            toolbar->setHidden(nav->toolbarHidden_);
            if (!nav->toolbarHidden_) {
                Ref<NSArray> wanted = top ? Ref<NSArray>(objc::send(top.get(), UIViewController::sel::toolbarItems)) : nullptr;
                Ref<NSArray> shown = toolbar->items();
                bool same = (!wanted || !wanted->count()) ? !shown : (shown && shown->isEqualToArray(wanted));
                if (!same) toolbar->setItems(wanted);
                toolbar->setContainerState(UIBarPositionBottom, uikit::bars::atBottomEdge(content), safe.bottom, uikit::key);
                CGFloat height = toolbar->rowHeightValue();
                toolbarTop = b.size.height - safe.bottom - height;
                toolbar->setFrame(CGRectMake(b.origin.x, b.origin.y + toolbarTop, b.size.width, height));
            }
        }
        if (nav->transitionView_) nav->transitionView_->setFrame(b);
        if (nav->wrapperView_) nav->wrapperView_->setFrame(CGRectMake(0, 0, b.size.width, b.size.height));
        if (!top || !VCState::view_(top)) return;
        placeChild(nav, top.get(), barBottom, toolbarTop, outerBottom, nav->popping_ ? nav->popOffset_ : 0);
        // An interactive pop uncovers the controller below, a third of the way behind the top view.
        if (Ref<UIViewController> below = nav->popping_ ? nav->popTarget_.lock() : nullptr; below && below != top) {
            UIView* v = below->view();
            if (v && v->superviewValue() != nav->wrapperView_.get()) {
                v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
                nav->wrapperView_->insertSubviewBelowSubview(v, VCState::view_(top).get());
            }
            CGFloat behind = -(b.size.width - nav->popOffset_) / 3;
            placeChild(nav, below.get(), barBottom, toolbarTop, outerBottom, behind);
        }
    }
    // A child's view between the bars (or under them as its edges say), moved right by `x`.
    static void placeChild(N* nav, UIViewController* vc, CGFloat barBottom, CGFloat toolbarTop, CGFloat outerBottom, CGFloat x) {
        CGRect b = VCState::view_(nav)->bounds();
        unsigned long edges = objc::send(vc, UIViewController::sel::edgesForExtendedLayout);
        bool underTop = (edges & UIRectEdgeTop) != 0 || nav->navigationBarHidden_;
        bool underBottom = (edges & UIRectEdgeBottom) != 0 || (nav->toolbarHidden_ && outerBottom <= 0);
        CGFloat y = underTop ? 0 : barBottom;
        CGFloat bottom = underBottom ? b.size.height : toolbarTop;
        CGRect frame = CGRectMake(x, y, b.size.width, std::max<CGFloat>(0, bottom - y));
        if (!CGRectEqualToRect(VCState::view_(vc)->frame(), frame)) VCState::view_(vc)->setFrame(frame);
        UIEdgeInsets overlay{std::max<CGFloat>(0, barBottom - y), 0, std::max<CGFloat>(0, bottom - toolbarTop), 0};
        objc::send(vc, UIViewController::sel::_setContentOverlayInsets, overlay);
    }
    // Whether the content's top, in the controller's view (`top`), lies under the bar.
    static bool underBar(UINavigationBar* bar, UIScrollView* content, UIView* view, CGFloat* top) {
        *top = objc::send(static_cast<UIView*>(content), UIView::sel::convertRect_toView, content->bounds(), view).origin.y;
        return *top < CGRectGetMaxY(bar->frame()) - 0.5;
    }
    // How far the shown controller's content has moved up from where it rests with every part of the
    // bar shown (the large title's row and the search area open): `distance`, its offset from that
    // rest plus, for content below the bar, what the bar's parts closed for it; how far the bar's parts
    // close for it (`bar`: less than 0 for content under the bar pulled down past its rest, which
    // stretches the large title's row); and whether it lies under the bar. Content whose offset is not
    // yet its own is at rest.
    struct Scrolled {
        CGFloat distance = 0, bar = 0;
        bool under = false;
    };
    // Content under the bar and inset by it rests below the bar's full height, and the bar's parts
    // follow its offset. Content that has not moved since the last layout has not scrolled: when only
    // the safe area or the bar's parts changed (a device turned, another device's geometry), the
    // distance stays and the content follows the bar's new bottom; the scroll view then brings it to
    // rest at the end of the layout pass (within its range, and under a bar whose parts give way, a
    // part left between open and closed settled to the nearer state unless a finger holds it).
    //
    // Content below the bar (moved by it) rests at its own inset, and a finger's way goes first to the
    // bar's parts: while they close (or open) the content stays still in its frame, which the bar's
    // edge moves, so that the rows follow the finger one to one; the rest moves the content. Offsets
    // set by code move the bar's parts with the content as far as they were ahead of it (`ahead`, what
    // the last finger left closed; 0 at first): a scroll and its way back leave the bar as it was.
    static Scrolled scrolledUnderBar(N* nav, UINavigationBar* bar, UIScrollView* content, CGFloat safeTop) {
        Scrolled s;
        UIView* view = VCState::view_(nav).get();
        if (!content || !view || nav->navigationBarHidden_ || !content->offsetSettledValue()) {
            nav->measuredContent_ = nullptr;
            return s;
        }
        CGFloat top;
        s.under = underBar(bar, content, view, &top);
        Ref<UIScrollView> measured = nav->measuredContent_.lock();
        // Content whose frame no layout has moved since it was measured lies where it lay: the bar may
        // have moved since (its parts opened under a finger) and the content's frame not yet with it.
        if (measured.get() == content && std::fabs(top - nav->measuredTop_) < 0.5) s.under = nav->measuredUnder_;
        bool same = measured.get() == content && nav->measuredUnder_ == s.under;
        CGFloat inset = content->contentInset().top, offset = content->contentOffset().y;
        CGFloat closable = bar->closableValue();
        bool finger = content->movedByFingerValue();
        CGFloat follow = 0, ahead = 0;
        if (s.under) {
            CGFloat rest = inset;
            if (content->contentInsetAdjustmentBehavior() != UIScrollViewContentInsetAdjustmentNever)
                rest += safeTop + bar->expandedHeightValue() - top;
            bool unmoved = same && offset == nav->measuredOffset_ && inset == nav->measuredInset_ && top == nav->measuredTop_;
            s.distance = unmoved ? nav->measuredScrolled_ : offset + rest;
            // (Content at the rest of its adjusted inset stays there: the scroll view keeps it at rest.)
            // Where the content then rests, a part the distance leaves half closed settling, is the
            // scroll view's to decide once the layout pass ends, as for any change of its geometry.
            if (unmoved && offset + rest != s.distance && (closable > 0 || nav->measuredClosable_ > 0) &&
                offset != -content->computeAdjustedInset().top)
                follow = s.distance - rest - offset;
            s.bar = s.distance;
        } else {
            CGFloat along = offset + inset, alongBefore = nav->measuredOffset_ + nav->measuredInset_;
            if (!same) {
                s.bar = std::clamp<CGFloat>(along, 0, closable);
            } else if (finger) {
                CGFloat distance = nav->measuredScrolled_ + along - alongBefore;
                s.bar = std::clamp<CGFloat>(distance, 0, closable);
                follow = distance - s.bar - along;
                ahead = s.bar;
            } else {
                ahead = nav->measuredAhead_;
                s.bar = std::clamp<CGFloat>(along + ahead, 0, closable);
                // A part the bar's new geometry leaves between open and closed settles.
                if (closable != nav->measuredClosable_ && s.bar > 0 && s.bar < closable) {
                    s.bar = bar->settledDistanceValue(s.bar, closable);
                    ahead = s.bar - along;
                }
            }
            s.distance = along + follow + s.bar;
        }
        nav->measuredContent_ = content;
        nav->measuredUnder_ = s.under;
        nav->measuredOffset_ = offset + follow;
        nav->measuredInset_ = inset;
        nav->measuredTop_ = top;
        nav->measuredScrolled_ = s.distance;
        nav->measuredAhead_ = ahead;
        nav->measuredClosable_ = closable;
        if (follow != 0) content->moveContentUnderFinger(follow, uikit::key);
        return s;
    }
    // How much of the bar has closed for the shown controller's content: the bar's full height less
    // the height it has (less than 0 while a pull stretches the bar). Content under the bar and inset
    // by it rests below the whole bar (its adjusted inset is below the bar as it is); content below
    // the bar may go that much past its top under a finger, which opens the bar's parts by as much.
    static CGFloat closedOver(N* nav, UIScrollView* content) {
        Ref<UIViewController> top = nav->shownTop_.lock();
        UIView* view = VCState::view_(nav).get();
        if (!top || !view || nav->navigationBarHidden_ || uikit::bars::contentScrollView(top) != content ||
            content->contentInsetAdjustmentBehavior() == UIScrollViewContentInsetAdjustmentNever)
            return 0;
        UINavigationBar* bar = barOf(nav);
        return bar->expandedHeightValue() - bar->heightValue();
    }
    // Where the shown controller's content that stops at offset `y` (at most `most`) rests: at the
    // offset that leaves no part of the bar between open and closed (bar->settledDistanceValue), the
    // distance measured as the last layout measured it.
    static CGFloat settledOffset(N* nav, UIScrollView* content, CGFloat y, CGFloat most, bool lifted) {
        Ref<UIViewController> top = nav->shownTop_.lock();
        Ref<UIScrollView> measured = nav->measuredContent_.lock();
        if (!top || nav->navigationBarHidden_ || uikit::bars::contentScrollView(top) != content || measured.get() != content)
            return y;
        if (!lifted && !nav->measuredUnder_) return y;
        CGFloat distance = nav->measuredScrolled_ + y - nav->measuredOffset_;
        CGFloat settled = barOf(nav)->settledDistanceValue(distance, distance + most - y);
        return y + settled - distance;
    }
    static void syncBarItems(N* nav) {
        if (!nav->navigationBar_ && !VCState::view_(nav)) return;
        std::vector<Ref<UINavigationItem>> items;
        for (auto& c : VCState::children_(nav)) items.emplace_back(objc::send(c.get(), UIViewController::sel::navigationItem));
        barOf(nav)->replaceItems(std::move(items), uikit::key);
    }
    static bool isShown(N* nav) {
        return VCState::showsInWindow(nav);
    }
    static UINavigationBar* barOf(N* nav) { return objc::send(nav, UINavigationController::sel::navigationBar); }
    // The shown controller's content moved: the bar takes the look of its new edge state at once, as
    // a finger scrolls (not at the next layout of the controller's view).
    static void contentChanged(N* nav, UIScrollView* scrollView) {
        Ref<UIViewController> top = nav->shownTop_.lock();
        if (!top || uikit::bars::contentScrollView(top) != scrollView) return;
        // The bar's parts follow the offset: the bar, and the content's insets with it, are laid out again.
        layoutNavigation(nav);
    }
    static UIViewController* topOf(N* nav) {
        return VCState::children_(nav).empty() ? nullptr : VCState::children_(nav).back().get();
    }
    static Ref<N> initWithRootViewController(N* self, UIViewController* root) {
        Ref<UIViewController> me = objc::send(self, UIViewController::sel::initWithNibName_bundle, static_cast<NSString*>(nullptr), static_cast<NSBundle*>(nullptr));
        if (!me) return nullptr;
        if (root) {
            checkPushable(self, root);
            pushChild(self, root);
            objc::send(root, UIViewController::sel::didMoveToParentViewController, static_cast<UIViewController*>(self));
        }
        return Ref<N>(self);
    }
    static Ref<N> initWithNavigationBarClass_toolbarClass(N* self, Class barClass, Class toolbarClass) {
        Ref<UIViewController> me = objc::send(self, UIViewController::sel::initWithNibName_bundle, static_cast<NSString*>(nullptr), static_cast<NSBundle*>(nullptr));
        if (!me) return nullptr;
        if (barClass && objc::class_isSubclassOf(barClass, UINavigationBar::class_())) self->navigationBarClass_ = barClass;
        if (toolbarClass && objc::class_isSubclassOf(toolbarClass, UIToolbar::class_())) self->toolbarClass_ = toolbarClass;
        return Ref<N>(self);
    }
    static void loadView(N* self) {
        CGRect r = UIScreen::mainScreen() ? UIScreen::mainScreen()->bounds() : CGRect{CGPointZero, uikit::kFallbackScreenSize};
        Ref<UIView> container = UILayoutContainerView::alloc()->initWithFrame(r);
        container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        self->transitionView_ = UINavigationTransitionView::alloc()->initWithFrame(container->bounds());
        self->transitionView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        self->wrapperView_ = UIViewControllerWrapperView::alloc()->initWithFrame(container->bounds());
        self->wrapperView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        self->transitionView_->addSubview(self->wrapperView_);
        container->addSubview(self->transitionView_);
        container->addSubview(barOf(self));
        objc::send(container.get(), UIView::sel::addGestureRecognizer, static_cast<id>(objc::send(self, UINavigationController::sel::interactivePopGestureRecognizer)));
        objc::send(self, UIViewController::sel::setView, container.get());
    }
    // The interactive pop ---------------------------------------------------------------------------
    static UIGestureRecognizer* interactivePopGestureRecognizer(N* self) {
        if (!self->popGesture_) {
            Ref<UIGestureRecognizer> g = ref_cast<UIGestureRecognizer>(objc::init(UIScreenEdgePanGestureRecognizer::alloc(),
                                                                              UIGestureRecognizer::sel::initWithTarget_action,
                                                                              static_cast<id>(self), UINavigationController::sel::_handleInteractivePop.sel()));
            objc::send(g.get(), UIScreenEdgePanGestureRecognizer::sel::setEdges, static_cast<unsigned long>(UIRectEdgeLeft));
            objc::send(g.get(), UIGestureRecognizer::sel::setDelegate, static_cast<id>(self));
            self->popGesture_ = g;
        }
        return self->popGesture_.get();
    }
    // Whether a finger may pop now: something to pop to, nothing under way, the back button there.
    static bool mayPopInteractively(N* self) {
        if (VCState::children_(self).size() < 2 || self->transitions_ > 0 || self->popping_ || self->navigationBarHidden_) return false;
        if (!isShown(self) || VCState::presented_(self)) return false;
        Ref<UINavigationItem> item = objc::send(topOf(self), UIViewController::sel::navigationItem);
        if (!item || objc::send(item.get(), UINavigationItem::sel::hidesBackButton)) return false;
        Ref<NSArray> left = objc::send(item.get(), UINavigationItem::sel::leftBarButtonItems);
        return !left || !left->count() || objc::send(item.get(), UINavigationItem::sel::leftItemsSupplementBackButton);
    }
    static bool gestureRecognizerShouldBegin(N* self, UIGestureRecognizer* g) {
        if (g != self->popGesture_.get()) return YES;
        return mayPopInteractively(self);
    }
    // The end of a finger's pop: the pop itself (as the back button's), or the top view put back and
    // the one below taken out, with no appearance calls (the controller below heard none when its
    // view came in).
    static void endInteractivePop(N* self, bool pop) {
        Ref<UIViewController> below = self->popTarget_.lock();
        self->popping_ = false;
        self->popOffset_ = 0;
        self->popTarget_ = nullptr;
        if (pop && VCState::children_(self).size() >= 2 && below && VCState::children_(self)[VCState::children_(self).size() - 2] == below) {
            VCState::appearanceManaged_(below) = false;
            objc::send(self, UINavigationController::sel::popViewControllerAnimated, true);
            return;
        }
        if (below && below != Ref<UIViewController>(topOf(self)) && VCState::view_(below) && VCState::view_(below)->superviewValue() == self->wrapperView_.get())
            VCState::view_(below)->removeFromSuperview();
        if (below) VCState::appearanceManaged_(below) = false;
        layoutNavigation(self);
    }
    static void _handleInteractivePop(N* self, UIGestureRecognizer* g) {
        Ref<N> keep(self);
        auto* pan = objc::dyn<UIPanGestureRecognizer>(static_cast<NSObject*>(g));
        UIView* view = VCState::view_(self).get();
        if (!pan || !view) return;
        CGFloat width = view->bounds().size.width;
        long state = pan->state();
        if (state == UIGestureRecognizerStateBegan) {
            if (!mayPopInteractively(self)) return;  // an application delegate let it begin anyway
            self->popping_ = true;
            Ref<UIViewController> below = VCState::children_(self)[VCState::children_(self).size() - 2];
            self->popTarget_ = below;
            VCState::appearanceManaged_(below) = true;  // its view shows from under the top one before the pop
        }
        if (!self->popping_) return;
        CGPoint t = pan->translationInView(view);
        self->popOffset_ = std::clamp<CGFloat>(t.x, 0, width);
        if (state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged) {
            layoutNavigation(self);
            return;
        }
        CGFloat velocity = pan->velocityInView(view).x;
        bool pop = state == UIGestureRecognizerStateEnded && width > 0 &&
                   (velocity > uikit::kDismissVelocity || (self->popOffset_ >= width / 2 && velocity >= 0));
        endInteractivePop(self, pop);
    }
    static void viewDidLoad(N* self) {
        objc::sendSuper(self, N::class_(), UIViewController::sel::viewDidLoad);
        syncBarItems(self);
        showTopView(self);
    }
    static UINavigationBar* navigationBar(N* self) {
        if (!self->navigationBar_) {
            Class c = self->navigationBarClass_ ? self->navigationBarClass_ : UINavigationBar::class_();
            Ref<UINavigationBar> bar = ref_cast<UINavigationBar>(objc::allocInstance(c));
            bar = ref_cast<UINavigationBar>(objc::send(static_cast<UIView*>(bar.get()), UIView::sel::initWithFrame,
                                                       CGRectMake(0, 0, uikit::kFallbackScreenSize.width, uikit::kNavigationBarHeight)));
            bar->setDelegateValue(self, uikit::key);
            self->navigationBar_ = bar;
            syncBarItems(self);
        }
        return self->navigationBar_.get();
    }
    static UIToolbar* toolbar(N* self) {
        if (!self->toolbar_) {
            Class c = self->toolbarClass_ ? self->toolbarClass_ : UIToolbar::class_();
            Ref<UIToolbar> made = ref_cast<UIToolbar>(objc::allocInstance(c));
            made = ref_cast<UIToolbar>(objc::send(static_cast<UIView*>(made.get()), UIView::sel::initWithFrame,
                                                  CGRectMake(0, 0, uikit::kFallbackScreenSize.width, uikit::bars::kToolbarHeight)));
            objc::send(made.get(), UIToolbar::sel::setDelegate, static_cast<id>(self));
            self->toolbar_ = made;
        }
        return self->toolbar_.get();
    }
    // The bars' positions: the navigation bar attached to the top, the toolbar at the bottom.
    static long positionForBar(N* self, id bar) {
        return objc::isKindOf(bar, UIToolbar::class_()) ? UIBarPositionBottom : UIBarPositionTopAttached;
    }
    static Ref<NSArray> viewControllers(N* self) {
        return NSArray::arrayWithVector(NSArray::Items(VCState::children_(self).begin(), VCState::children_(self).end()));
    }
    static void setViewControllers(N* self, NSArray* vcs) {
        objc::send(self, UINavigationController::sel::setViewControllers_animated, vcs, false);
    }
    static void setViewControllers_animated(N* self, NSArray* vcs, bool animated) {
        std::vector<Ref<UIViewController>> wanted;
        if (vcs)
            for (auto& o : *vcs) {
                UIViewController* vc = dynamic_cast<UIViewController*>(o.get());
                if (!vc) NSException::raise(NSInvalidArgumentException, "setViewControllers: element is not a view controller");
                if (std::find(wanted.begin(), wanted.end(), Ref<UIViewController>(vc)) != wanted.end())
                    NSException::raise(NSInvalidArgumentException, "Pushing the same view controller instance more than once is not supported");
                wanted.emplace_back(vc);
            }
        std::vector<Ref<UIViewController>> removed, added;
        for (auto& c : VCState::children_(self))
            if (std::find(wanted.begin(), wanted.end(), c) == wanted.end()) removed.push_back(c);
        for (auto& r : removed) objc::send(r.get(), UIViewController::sel::willMoveToParentViewController, static_cast<UIViewController*>(nullptr));
        for (auto& w : wanted) {
            bool present = std::find(VCState::children_(self).begin(), VCState::children_(self).end(), w) != VCState::children_(self).end();
            if (!present) {
                if (Ref<UIViewController> p = VCState::parent_(w).lock(); p && p.get() != self) objc::send(w.get(), UIViewController::sel::removeFromParentViewController);
                objc::send(w.get(), UIViewController::sel::willMoveToParentViewController, static_cast<UIViewController*>(self));
                VCState::parent_(w) = self;
                added.push_back(w);
            }
        }
        VCState::children_(self) = wanted;
        transition(self, added, removed, animated);
    }
    static UIViewController* topViewController(N* self) { return topOf(self); }
    static UIViewController* visibleViewController(N* self) {
        if (UIViewController* p = VCState::presented_(self).get()) return p;
        UIViewController* top = topOf(self);
        if (top && VCState::presented_(top)) return VCState::presented_(top).get();
        return top;
    }
    static void pushViewController_animated(N* self, UIViewController* vc, bool animated) {
        checkPushable(self, vc);
        Ref<UIViewController> keep(vc);
        pushChild(self, vc);
        transition(self, {keep}, {}, animated);
    }
    static Ref<UIViewController> popViewControllerAnimated(N* self, bool animated) {
        if (VCState::children_(self).size() < 2) return nullptr;
        auto popped = detach(self, VCState::children_(self).size() - 1);
        transition(self, {}, popped, animated);
        return popped.back();
    }
    static Ref<NSArray> popToRootViewControllerAnimated(N* self, bool animated) {
        if (VCState::children_(self).size() < 2) return nullptr;
        auto popped = detach(self, 1);
        transition(self, {}, popped, animated);
        return NSArray::arrayWithVector(NSArray::Items(popped.begin(), popped.end()));
    }
    static Ref<NSArray> popToViewController_animated(N* self, UIViewController* vc, bool animated) {
        auto it = std::find(VCState::children_(self).begin(), VCState::children_(self).end(), Ref<UIViewController>(vc));
        if (it == VCState::children_(self).end())
            NSException::raise(NSInvalidArgumentException, "Tried to pop to a view controller that doesn't exist.");
        size_t keep = size_t(it - VCState::children_(self).begin()) + 1;
        if (keep == VCState::children_(self).size()) return NSArray::array();
        auto popped = detach(self, keep);
        transition(self, {}, popped, animated);
        return NSArray::arrayWithVector(NSArray::Items(popped.begin(), popped.end()));
    }
    static bool isNavigationBarHidden(N* self) { return self->navigationBarHidden_; }
    static void setNavigationBarHidden(N* self, bool h) {
        objc::send(self, UINavigationController::sel::setNavigationBarHidden_animated, h, false);
    }
    static void setNavigationBarHidden_animated(N* self, bool h, bool) {
        self->navigationBarHidden_ = h;
        if (self->navigationBar_) self->navigationBar_->setHidden(h);
        if (VCState::view_(self)) {
            layoutNavigation(self);
            VCState::view_(self)->setNeedsLayout();
        }
    }
    static bool isToolbarHidden(N* self) { return self->toolbarHidden_; }
    static void setToolbarHidden(N* self, bool h) { objc::send(self, UINavigationController::sel::setToolbarHidden_animated, h, false); }
    static void setToolbarHidden_animated(N* self, bool h, bool) {
        self->toolbarHidden_ = h;
        if (VCState::view_(self)) {
            layoutNavigation(self);
            VCState::view_(self)->setNeedsLayout();
        }
    }
    static Ref<NSObject> delegate(N* self) { return self->delegate_.lock(); }
    static void setDelegate(N* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }
    static UIViewController* childViewControllerForStatusBarStyle(N* self) { return topOf(self); }
    static UIViewController* childViewControllerForStatusBarHidden(N* self) { return topOf(self); }
    static bool navigationBar_shouldPopItem(N* self, UINavigationBar*, UINavigationItem*) {
        objc::send(self, UINavigationController::sel::popViewControllerAnimated, true);
        return false;
    }
};

struct UILayoutContainerView::Impl {
    static void layoutSubviews(UILayoutContainerView* self) {
        objc::sendSuper(self, UILayoutContainerView::class_(), UIView::sel::layoutSubviews);
        auto* nav = dynamic_cast<N*>(uikit::viewControllerForView(self));
        if (!nav) return;
        N::Impl::containerLaidOut(nav);
    }
};

OBJC_IMPLEMENTATION(UILayoutContainerView) {
    objc::methods(cls, {
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
    });
}
OBJC_IMPLEMENTATION(UINavigationTransitionView) {}
OBJC_IMPLEMENTATION(UIViewControllerWrapperView) {}

void uikit::bars::navigationContentChanged(UINavigationController* nav, UIScrollView* scrollView) {
    UINavigationController::Impl::contentChanged(nav, scrollView);
}

namespace {

// The navigation controller nearest above a scroll view (nil when none).
UINavigationController* nearestNavigation(UIScrollView* scrollView) {
    for (UIView* v = scrollView->superviewValue(); v; v = v->superviewValue())
        if (auto* nav = objc::dyn<UINavigationController>(uikit::viewControllerForView(v))) return nav;
    return nullptr;
}

}  // namespace

CGFloat uikit::bars::barClosedOverContent(UIScrollView* scrollView) {
    UINavigationController* nav = nearestNavigation(scrollView);
    return nav ? UINavigationController::Impl::closedOver(nav, scrollView) : 0;
}

CGFloat uikit::bars::settledOffsetUnderBar(UIScrollView* scrollView, CGFloat y, CGFloat most, bool lifted) {
    UINavigationController* nav = nearestNavigation(scrollView);
    return nav ? UINavigationController::Impl::settledOffset(nav, scrollView, y, most, lifted) : y;
}

OBJC_IMPLEMENTATION(UINavigationController) {
    objc::methods(cls, {
        OBJC_METHOD(initWithRootViewController),
        OBJC_METHOD(initWithNavigationBarClass_toolbarClass),
        objc::method<&Impl::loadView>(UIViewController::sel::loadView),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        OBJC_METHOD(navigationBar),
        OBJC_METHOD(viewControllers),
        OBJC_METHOD(setViewControllers),
        OBJC_METHOD(setViewControllers_animated),
        OBJC_METHOD(topViewController),
        OBJC_METHOD(visibleViewController),
        OBJC_METHOD(pushViewController_animated),
        OBJC_METHOD(popViewControllerAnimated),
        OBJC_METHOD(popToRootViewControllerAnimated),
        OBJC_METHOD(popToViewController_animated),
        OBJC_METHOD(isNavigationBarHidden),
        OBJC_METHOD(setNavigationBarHidden),
        OBJC_METHOD(setNavigationBarHidden_animated),
        OBJC_METHOD(isToolbarHidden),
        OBJC_METHOD(setToolbarHidden),
        OBJC_METHOD(setToolbarHidden_animated),
        OBJC_METHOD(toolbar),
        // The interactive pop (see the header).
        OBJC_METHOD(interactivePopGestureRecognizer),
        OBJC_METHOD(_handleInteractivePop),
        objc::method<&Impl::gestureRecognizerShouldBegin>(UIGestureRecognizer::sel::gestureRecognizerShouldBegin),
        objc::method<&Impl::positionForBar>(UINavigationBar::sel::positionForBar),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        // The status bar follows the top controller.
        objc::method<&Impl::childViewControllerForStatusBarStyle>(UIViewController::sel::childViewControllerForStatusBarStyle),
        objc::method<&Impl::childViewControllerForStatusBarHidden>(UIViewController::sel::childViewControllerForStatusBarHidden),
        // The back button: pops when the bar's top item is the top controller's.
        objc::method<&Impl::navigationBar_shouldPopItem>(UINavigationBar::sel::navigationBar_shouldPopItem),
    });
}
