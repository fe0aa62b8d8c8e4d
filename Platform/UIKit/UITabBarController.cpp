// UITabBarController: the tabs, selection and its appearance callbacks, the layout of the bar and the
// selected view; and every controller's tab bar item.
#include "UIKit/UITabBarController.h"
#include "UIKit/UIViewController_internal.h"
#include "UIKit/UIView_internal.h"

#include <algorithm>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UIBars_internal.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

// The view of a tab bar controller: it lays out the bar and the selected view on every pass.
class _UITabBarContainerView : public UIView {
    OBJC_CLASS(_UITabBarContainerView, UIView)
};
// Holds the selected controller's view.
class _UITabBarTransitionView : public UIView {
    // A plain holder that overrides nothing. Its place below the bar in the container is what
    // keeps the content under the bar, whichever tab is installed.
    OBJC_CLASS(_UITabBarTransitionView, UIView)
};

namespace {

using Item = UIViewController_UITabBarControllerItem;
namespace bars = uikit::bars;

}  // namespace

UITabBarController::~UITabBarController() = default;

// The bodies of the methods, as static functions on self, registered at the end of the class.
// tabs_ owns the controllers in bar order; selected_ and shown_ are weak. selected_ is the tab
// that is wanted, shown_ the one whose view was last installed. They may differ until showSelected
// runs, for instance while the view is not loaded yet. selected_ is null or a member of tabs_:
// select and setViewControllers_animated both keep it so.
struct UITabBarController::Impl {
    // Sends tabBar instead of reading tabBar_, so the bar is made on first need.
    static UITabBar* barOf(UITabBarController* self) { return objc::send(self, UITabBarController::sel::tabBar); }
    // Compares by identity. tabs_ holds no null, so a null vc gives -1 just as a stranger does.
    static long indexOf(UITabBarController* self, UIViewController* vc) {
        for (size_t i = 0; i < self->tabs_.size(); ++i)
            if (self->tabs_[i].get() == vc) return long(i);
        return -1;
    }
    static bool isShown(UITabBarController* self) {
        return VCState::showsInWindow(self);
    }
    // Rebuilds the bar's items from tabs_, in tab order. It does nothing before the bar exists;
    // tabBar calls it again once the bar is made, so tabs set earlier are not lost.
    static void syncBar(UITabBarController* self) {
        if (!self->tabBar_) return;
        NSArray::Items items;
        for (auto& vc : self->tabs_)
            if (Ref<UITabBarItem> item = UITabBarItemOf(vc)) items.emplace_back(item);
        Ref<NSArray> list = NSArray::arrayWithVector(std::move(items));
        self->tabBar_->setItems(list);
        Ref<UIViewController> selected = self->selected_.lock();
        Ref<UITabBarItem> item = selected ? UITabBarItemOf(selected) : nullptr;
        // After setItems, so that the item selected is one of the new list. With no selection this
        // passes null.
        self->tabBar_->setSelectedItem(item);
    }
    // Shows the selected controller's view in place of the one shown, with the appearance callbacks.
    static void showSelected(UITabBarController* self, bool animated) {
        // Without a loaded view there is nowhere to install a tab. The selection stays recorded in
        // selected_, and viewDidLoad comes back here to show it.
        if (!VCState::view_(self)) return;
        // The callbacks below run client code that may drop the last reference to self. finish
        // captures this one too, which carries it over to the later turn.
        Ref<UITabBarController> keep(self);
        Ref<UIViewController> from = self->shown_.lock(), to = self->selected_.lock();
        // Choosing the tab already shown sends no appearance callbacks; it only lays out again, as
        // the bar or the tab's settings may have changed.
        if (from == to) {
            layoutTabs(self);
            return;
        }
        // Read once and captured by finish, so that each beginAppearance is matched by an
        // endAppearance even if the window changes in between.
        bool shown = isShown(self);
        // Loads the incoming view now, so that its viewDidLoad comes before its viewWillAppear.
        if (to) objc::send(to.get(), UIViewController::sel::view);
        // The flags go up before either view leaves or enters the transition view and stay up
        // until finish, so they cover the whole swap.
        if (from) VCState::appearanceManaged_(from) = true;
        if (to) VCState::appearanceManaged_(to) = true;
        if (shown) {
            if (from) uikit::beginAppearance(from.get(), false, animated);
            if (to) uikit::beginAppearance(to.get(), true, animated);
        }
        // The outgoing view is taken out only while it is still in the transition view; a callback
        // may have moved it to another parent, where it must stay.
        if (from && VCState::view_(from) && VCState::view_(from)->superviewValue() == self->transitionView_.get())
            VCState::view_(from)->removeFromSuperview();
        // Must precede layoutTabs, which places the view of shown_ and not that of selected_.
        self->shown_ = to;
        if (to) {
            UIView* v = to->view();
            v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            self->transitionView_->addSubview(v);
        }
        layoutTabs(self);
        VCState::view_(self)->setNeedsLayout();
        // Lowers the flags first, then ends the appearance of the old tab before that of the new
        // one, the order in which they began. The strong captures keep both controllers alive
        // until then, even if a new list has dropped them from tabs_.
        auto finish = [keep, from, to, shown] {
            if (from) VCState::appearanceManaged_(from) = false;
            if (to) VCState::appearanceManaged_(to) = false;
            if (shown) {
                if (from) uikit::endAppearance(from.get());
                if (to) uikit::endAppearance(to.get());
            }
        };
        if (shown) {
            // Lays the window out at once, so that the new view has its final frame and insets
            // before its viewDidAppear.
            if (UIWindow* w = VCState::view_(self)->windowValue()) objc::send(static_cast<UIView*>(w), UIView::sel::layoutIfNeeded);
            uikit::afterTransition(finish);
        } else {
            // Out of a window no appearance was begun, so finish only lowers the flags and need
            // not wait.
            finish();
        }
    }
    // The bar at the bottom over the safe area, the selected view filling the container (or above
    // the bar), the content overlay, and the bar's content state.
    static void layoutTabs(UITabBarController* self) {
        // Called from the container's layout pass and directly from showSelected, so it must give
        // the same result however often it runs. It returns early when the view is not loaded.
        UIView* view = VCState::view_(self).get();
        if (!view) return;
        CGRect b = view->bounds();
        UIEdgeInsets safe = view->safeAreaInsets();
        UITabBar* bar = barOf(self);
        // The bar grows by the bottom inset so that its background reaches the screen's edge. With
        // a row of 49 and an inset of 34 it is 83 high; in a container 812 high it starts at 812 -
        // 83 = 729.
        CGFloat barHeight = bar->rowHeightValue() + safe.bottom;
        bar->setFrame(CGRectMake(b.origin.x, b.origin.y + b.size.height - barHeight, b.size.width, barHeight));
        self->transitionView_->setFrame(b);
        // Without an installed tab the bar and the transition view are still placed; only the
        // content is skipped.
        Ref<UIViewController> selected = self->shown_.lock();
        if (!selected || !VCState::view_(selected)) return;
        unsigned long edges = objc::send(selected.get(), UIViewController::sel::edgesForExtendedLayout);
        // Content goes under a see-through bar; an opaque one ends it at the bar's top unless the
        // controller asks to extend under opaque bars too.
        bool extends = objc::send(bar, UITabBar::sel::isTranslucent) ||
                       objc::send(selected.get(), UIViewController::sel::extendedLayoutIncludesOpaqueBars);
        // A hidden bar takes no room, whatever edges the controller asks for.
        bool underBar = ((edges & UIRectEdgeBottom) != 0 && extends) || bar->isHidden();
        // With the 83-point bar in 812 points, content under the bar is 812 high and content that
        // ends at it is 729. The max keeps the height from going negative in a container shorter
        // than the bar: 60 - 83 gives 0.
        CGRect frame = CGRectMake(0, 0, b.size.width, underBar ? b.size.height : std::max<CGFloat>(0, b.size.height - barHeight));
        // This runs on every pass, so an unchanged frame is not set again.
        if (!CGRectEqualToRect(VCState::view_(selected)->frame(), frame)) VCState::view_(selected)->setFrame(frame);
        // Tells the content how much of it the bar covers: 83 at the bottom in the example when it
        // runs under a visible bar. It is 0 when the view already ends at the bar, which would
        // otherwise count the bar twice, and 0 when the bar is hidden.
        UIEdgeInsets overlay{0, 0, underBar && !bar->isHidden() ? barHeight : 0, 0};
        objc::send(selected.get(), UIViewController::sel::_setContentOverlayInsets, overlay);
        bar->setContentState(bars::atBottomEdge(bars::contentScrollView(selected)), uikit::key);
    }
    // Reached from contentScrollViewChanged. Only the content scroll view of the installed tab
    // counts; other scroll views inside the tab leave the bar's state alone. It reads tabBar_
    // directly, so a scroll never creates the bar.
    static void contentChanged(UITabBarController* self, UIScrollView* scrollView) {
        Ref<UIViewController> selected = self->shown_.lock();
        if (!self->tabBar_ || !selected || bars::contentScrollView(selected) != scrollView) return;
        self->tabBar_->setContentState(bars::atBottomEdge(scrollView), uikit::key);
    }
    // The common path of taps and of the selection setters. A null controller, or one that is not
    // a tab, is ignored and the selection stays. selected_ is written first because showSelected
    // takes the new tab from it. The delegate is not told here; tabBar_didSelectItem does that, so
    // selecting from code stays silent.
    static void select(UITabBarController* self, UIViewController* vc, bool animated) {
        if (!vc || indexOf(self, vc) < 0) return;
        self->selected_ = vc;
        Ref<UITabBarItem> item = UITabBarItemOf(vc);
        if (self->tabBar_) self->tabBar_->setSelectedItem(item);
        showSelected(self, animated);
    }

    static Ref<UIViewController> initWithCoder(UITabBarController* self, NSCoder* coder) {
        Ref<UIViewController> me = objc::sendSuper(self, UITabBarController::class_(), UIViewController::sel::initWithCoder, coder);
        if (!me) return nullptr;
        // Without the key, or when it decodes to null, the controller starts with no tabs. A list
        // goes through the setter's message, so it gets the same checks and child handling as one
        // set from code.
        if (coder && objc::send(coder, NSCoder::sel::containsValueForKey, "UIViewControllers"_ns))
            if (auto list = ref_cast<NSArray>(objc::send(coder, NSCoder::sel::decodeObjectForKey, "UIViewControllers"_ns)))
                objc::send(self, UITabBarController::sel::setViewControllers_animated, list.get(), false);
        return me;
    }
    static void loadView(UITabBarController* self) {
        CGRect r = UIScreen::mainScreen() ? UIScreen::mainScreen()->bounds() : CGRect{CGPointZero, uikit::kFallbackScreenSize};
        Ref<UIView> container = _UITabBarContainerView::alloc()->initWithFrame(r);
        container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        self->transitionView_ = _UITabBarTransitionView::alloc()->initWithFrame(container->bounds());
        self->transitionView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // The transition view goes in before the bar, so the bar is drawn over the content and
        // gets the touches first.
        container->addSubview(self->transitionView_);
        container->addSubview(barOf(self));
        objc::send(self, UIViewController::sel::setView, container.get());
    }
    static void viewDidLoad(UITabBarController* self) {
        objc::sendSuper(self, UITabBarController::class_(), UIViewController::sel::viewDidLoad);
        // Installs the tab chosen before the view existed. shown_ is still null on a first load,
        // so showSelected does not take its early way out.
        showSelected(self, false);
    }
    static UITabBar* tabBar(UITabBarController* self) {
        if (!self->tabBar_) {
            // The frame is provisional; layoutTabs gives the bar its real place and width. tabBar_
            // must be set before syncBar, which returns at once without it.
            self->tabBar_ = ref_cast<UITabBar>(UITabBar::alloc()->initWithFrame(CGRectMake(0, 0, uikit::kFallbackScreenSize.width, bars::kTabBarHeight)));
            self->tabBar_->setDelegateValue(self, uikit::key);
            syncBar(self);
        }
        return self->tabBar_.get();
    }
    static Ref<NSArray> viewControllers(UITabBarController* self) {
        // No tabs answer null, not an empty array. Otherwise the array is a copy, which later
        // changes to tabs_ do not touch.
        if (self->tabs_.empty()) return nullptr;
        return NSArray::arrayWithVector(NSArray::Items(self->tabs_.begin(), self->tabs_.end()));
    }
    static void setViewControllers(UITabBarController* self, NSArray* vcs) { objc::send(self, UITabBarController::sel::setViewControllers_animated, vcs, false); }
    static void setViewControllers_animated(UITabBarController* self, NSArray* vcs, bool animated) {
        Ref<UITabBarController> keep(self);
        // The whole list is checked before any state changes, so a wrong element or a duplicate
        // raises with the old tabs intact. A null list counts as empty and removes all tabs.
        std::vector<Ref<UIViewController>> wanted;
        if (vcs)
            for (auto& o : *vcs) {
                auto* vc = objc::dyn<UIViewController>(o.get());
                if (!vc) NSException::raise(NSInvalidArgumentException, "setViewControllers: element is not a view controller");
                if (std::find(wanted.begin(), wanted.end(), Ref<UIViewController>(vc)) != wanted.end())
                    NSException::raise(NSInvalidArgumentException, "The same view controller cannot be two tabs (%@)", static_cast<id>(vc));
                wanted.emplace_back(vc);
            }
        std::vector<Ref<UIViewController>> removed;
        for (auto& t : self->tabs_)
            if (std::find(wanted.begin(), wanted.end(), t) == wanted.end()) removed.push_back(t);
        // With tabs A, B, C and B selected, the list C, B keeps B, whose index goes from 1 to 0,
        // and removes A; the list A, C falls back to A, the first. An empty list leaves no
        // selection.
        Ref<UIViewController> selected = self->selected_.lock();
        if (!selected || std::find(wanted.begin(), wanted.end(), selected) == wanted.end())
            selected = wanted.empty() ? nullptr : wanted.front();
        // Both fields change together, before any message goes out, so callbacks find the new list
        // and a selection that belongs to it.
        self->tabs_ = wanted;
        self->selected_ = selected;
        for (auto& w : wanted)
            if (VCState::parent_(w).lock() != self) {
                objc::send(self, UIViewController::sel::addChildViewController, w.get());
                objc::send(w.get(), UIViewController::sel::didMoveToParentViewController, static_cast<UIViewController*>(self));
            }
        syncBar(self);
        showSelected(self, animated);
        // Only after showSelected, so that a tab that leaves while shown is still a child when it
        // is told it will disappear.
        for (auto& r : removed) {
            // A callback may have given the controller to another parent, which must not lose it
            // here.
            if (VCState::parent_(r).lock() != self) continue;
            objc::send(r.get(), UIViewController::sel::willMoveToParentViewController, static_cast<UIViewController*>(nullptr));
            if (VCState::view_(r) && VCState::view_(r)->superviewValue() == self->transitionView_.get()) VCState::view_(r)->removeFromSuperview();
            objc::send(r.get(), UIViewController::sel::removeFromParentViewController);
        }
    }
    static unsigned long selectedIndex(UITabBarController* self) {
        Ref<UIViewController> selected = self->selected_.lock();
        long i = indexOf(self, selected);
        // NSNotFound stands for no selection; setSelectedIndex ignores it, as it does any index
        // past the last tab.
        return i < 0 ? NSNotFound : static_cast<unsigned long>(i);
    }
    static void setSelectedIndex(UITabBarController* self, unsigned long i) {
        if (i < self->tabs_.size()) objc::send(self, UITabBarController::sel::setSelectedViewController, self->tabs_[i].get());
    }
    static UIViewController* selectedViewController(UITabBarController* self) {
        Ref<UIViewController> s = self->selected_.lock();
        // The index is valid because selected_ is null or in tabs_. The pointer returned is kept
        // alive by tabs_, not by the local reference.
        return s ? self->tabs_[size_t(indexOf(self, s.get()))].get() : nullptr;
    }
    static void setSelectedViewController(UITabBarController* self, UIViewController* vc) { select(self, vc, false); }
    static Ref<NSObject> delegate(UITabBarController* self) { return self->delegate_.lock(); }
    static void setDelegate(UITabBarController* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }
    // As the tab bar's delegate.
    static bool _tabBar_shouldSelectItem(UITabBarController* self, UITabBar*, UITabBarItem* item) {
        for (auto& vc : self->tabs_)
            if (UITabBarItemOf(vc) == item) {
                Ref<NSObject> d = self->delegate_.lock();
                if (d && d->respondsToSelector(UITabBarController::sel::tabBarController_shouldSelectViewController.sel()))
                    return objc::send(d.get(), UITabBarController::sel::tabBarController_shouldSelectViewController, self, vc.get());
                return true;
            }
        return false;
    }
    static void tabBar_didSelectItem(UITabBarController* self, UITabBar*, UITabBarItem* item) {
        for (auto& vc : self->tabs_)
            if (UITabBarItemOf(vc) == item) {
                // A strong copy, since select runs callbacks that may replace tabs_ and leave vc
                // dangling. For the same reason the method returns after the first match and does
                // not go on with the loop.
                Ref<UIViewController> chosen = vc;
                select(self, chosen, true);
                Ref<NSObject> d = self->delegate_.lock();
                if (d && d->respondsToSelector(UITabBarController::sel::tabBarController_didSelectViewController.sel()))
                    objc::send(d.get(), UITabBarController::sel::tabBarController_didSelectViewController, self, chosen.get());
                return;
            }
    }
    static UIViewController* childViewControllerForStatusBarStyle(UITabBarController* self) { return selectedViewController(self); }
};

struct _UITabBarContainerView::Impl {
    static void layoutSubviews(_UITabBarContainerView* self) {
        objc::sendSuper(self, _UITabBarContainerView::class_(), UIView::sel::layoutSubviews);
        // This brings rotation, resizing and the setNeedsLayout of showSelected to layoutTabs. The
        // controller is looked up on each pass, so the view holds no pointer to it.
        if (auto* tabs = objc::dyn<UITabBarController>(uikit::viewControllerForView(self))) UITabBarController::Impl::layoutTabs(tabs);
    }
};

void uikit::bars::contentScrollViewChanged(UIScrollView* scrollView) {
    bool navigationSeen = false, tabsSeen = false;
    // Climbs from the scroll view's parent and stops once both kinds are found. With a tab bar
    // controller pushed on a navigation controller, the container is met first and the navigation
    // controller further up; each is told once.
    for (UIView* v = scrollView->superviewValue(); v && !(navigationSeen && tabsSeen); v = v->superviewValue()) {
        // The nearest navigation controller's bar and the nearest tab bar controller's, whichever
        // holds the other (a tab bar controller pushed on a navigation controller shows content under
        // both bars).
        if (!navigationSeen)
            if (auto* nav = objc::dyn<UINavigationController>(uikit::viewControllerForView(v))) {
                navigationSeen = true;
                navigationContentChanged(nav, scrollView);
            }
        // The tab bar controller is recognised by its container view, so the controller lookup
        // runs only there.
        if (tabsSeen || !objc::dyn<_UITabBarContainerView>(v)) continue;
        tabsSeen = true;
        if (auto* tabs = objc::dyn<UITabBarController>(uikit::viewControllerForView(v))) UITabBarController::Impl::contentChanged(tabs, scrollView);
    }
}

OBJC_IMPLEMENTATION(_UITabBarContainerView) {
    objc::methods(cls, {objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews)});
}
OBJC_IMPLEMENTATION(_UITabBarTransitionView) {}

// The two tabBar entries use the bar's own selectors, which is how a tap reaches this class once
// tabBar has made it the bar's delegate.
OBJC_IMPLEMENTATION(UITabBarController) {
    objc::methods(cls, {
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        objc::method<&Impl::loadView>(UIViewController::sel::loadView),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        OBJC_METHOD(tabBar),
        OBJC_METHOD(viewControllers),
        // The plain setter sends the animated one: one body sees every list.
        OBJC_METHOD(setViewControllers),
        OBJC_METHOD(setViewControllers_animated),
        OBJC_METHOD(selectedIndex),
        OBJC_METHOD(setSelectedIndex),
        OBJC_METHOD(selectedViewController),
        OBJC_METHOD(setSelectedViewController),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        objc::method<&Impl::_tabBar_shouldSelectItem>(UITabBar::sel::_tabBar_shouldSelectItem),
        objc::method<&Impl::tabBar_didSelectItem>(UITabBar::sel::tabBar_didSelectItem),
        objc::method<&Impl::childViewControllerForStatusBarStyle>(UIViewController::sel::childViewControllerForStatusBarStyle),
    });
}

// Every controller's tab bar item ----------------------------------------------------------------------

struct UIViewController_UITabBarControllerItem::Impl {
    // Made with init on first request, titled after the controller. A navigation controller given no
    // item of its own shows its root controller's.
    static Ref<UITabBarItem> tabBarItem(UIViewController* self) {
        // The root's item is handed on and not stored, so a change of root shows at the next
        // request. With an empty stack the navigation controller gets an item of its own below.
        if (!VCState::tabBarItem_(self))
            if (auto* nav = objc::dyn<UINavigationController>(self)) {
                Ref<NSArray> stack = nav->viewControllers();
                if (stack && stack->count()) return UITabBarItemOf(stack->at<UIViewController>(0));
            }
        if (!VCState::tabBarItem_(self)) {
            Ref<UITabBarItem> item = UITabBarItem::new_();
            if (Ref<NSString> title = objc::send(self, UIViewController::sel::title)) objc::send(item.get(), UIBarItem::sel::setTitle, title.get());
            VCState::tabBarItem_(self) = item;
        }
        return ref_cast<UITabBarItem>(VCState::tabBarItem_(self));
    }
    // A null item drops the stored one, and the next request makes a fresh one. syncBar asks for
    // every tab's item again, so a bar that exists shows the change at once.
    static void setTabBarItem(UIViewController* self, UITabBarItem* item) {
        VCState::tabBarItem_(self) = item;
        Ref<UIViewController> parent = VCState::parent_(self).lock();
        // The root of a navigation controller lends it its item.
        if (objc::dyn<UINavigationController>(parent.get())) parent = VCState::parent_(parent).lock();
        if (auto* tabs = objc::dyn<UITabBarController>(parent.get())) UITabBarController::Impl::syncBar(tabs);
    }
    // Starts at the parent, so a tab bar controller does not answer itself. The nearest one wins,
    // however many other controllers lie between.
    static UITabBarController* tabBarController(UIViewController* self) {
        for (Ref<UIViewController> p = VCState::parent_(self).lock(); p; p = VCState::parent_(p).lock())
            if (auto* tabs = objc::dyn<UITabBarController>(p.get())) return tabs;
        return nullptr;
    }
};

OBJC_CATEGORY(UIViewController, UITabBarControllerItem) {
    using Impl = Item::Impl;
    using sel = Item::sel;
    objc::methods(cls, {
        OBJC_METHOD(tabBarItem),
        OBJC_METHOD(setTabBarItem),
        OBJC_METHOD(tabBarController),
    });
}
