// UIPageViewController: the shown page and its neighbours, turning pages, the page dots.
#include "UIKit/UIPageViewController.h"

#include <algorithm>
#include "UIKit/UIViewController_internal.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSError.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIPageControl.h"
#include "UIKit/UIScreen.h"

// The view of a page view controller: it lays the pages out on every pass.
class _UIPageViewControllerContentView : public UIView {
    OBJC_CLASS(_UIPageViewControllerContentView, UIView)
};
// The paging scroll view of the scroll style.
class _UIQueuingScrollView : public UIScrollView {
    OBJC_CLASS(_UIQueuingScrollView, UIScrollView)
};

namespace {


// Equal to the height UIPageControl gives itself, so the dots fill the strip without being
// shifted.
constexpr CGFloat kIndicatorHeight = 26;

// Accepts null, so a data source or delegate that is unset or gone counts as not implementing the
// method.
bool answers(NSObject* o, const objc::SelBase& s) { return o && o->respondsToSelector(s.sel()); }

}  // namespace

UIPageViewController::~UIPageViewController() = default;

// A page change starts in setViewControllers or scrollViewDidScroll and goes through showPage,
// which swaps current_ and marks the neighbours as unknown. The following layoutPages fetches
// them, sets out up to three pages side by side and moves the scroll offset back to the current
// one. Pages held in current_, before_ and after_ are adopted as child controllers, and those that
// lose their place are released.
struct UIPageViewController::Impl {
    static void adopt(UIPageViewController* self, UIViewController* vc) {
        // Adopting twice does nothing, so callers need not know whether a page was already a
        // neighbour.
        if (!vc || VCState::parent_(vc).lock() == self) return;
        objc::send(self, UIViewController::sel::addChildViewController, vc);
        objc::send(vc, UIViewController::sel::didMoveToParentViewController, static_cast<UIViewController*>(self));
    }
    static void release(UIPageViewController* self, UIViewController* vc) {
        // A page that has since moved to another parent is left alone.
        if (!vc || VCState::parent_(vc).lock() != self) return;
        // Cleared before the view is removed, so that the removal itself brings on the page's
        // disappearance again.
        VCState::appearanceManaged_(vc) = false;
        objc::send(vc, UIViewController::sel::willMoveToParentViewController, static_cast<UIViewController*>(nullptr));
        // Reads the stored view instead of calling view(), which would load one just to remove it.
        if (VCState::view_(vc)) VCState::view_(vc)->removeFromSuperview();
        objc::send(vc, UIViewController::sel::removeFromParentViewController);
    }
    static bool scrolls(UIPageViewController* self) { return self->style_ == UIPageViewControllerTransitionStyleScroll; }
    // Only the shown page appears. The neighbours wait in the scroll view without appearing: this
    // controller drives their appearance as the reader turns to them, not their views' moves.
    static void waitAsNeighbour(UIPageViewController* self, UIViewController* vc) {
        // The current page is left out in case the data source names it as its own neighbour;
        // marking it would cut it off from its appearance calls.
        if (vc && vc != self->current_.get()) VCState::appearanceManaged_(vc) = true;
    }
    // The neighbours of the shown page, asked once per shown page.
    static void loadNeighbours(UIPageViewController* self) {
        // In the other styles before_ and after_ stay empty, and layoutPages works with the
        // current page alone.
        if (self->neighboursKnown_ || !scrolls(self)) return;
        // Set before the data source is asked, so a layout pass set off by its answer does not ask
        // again.
        self->neighboursKnown_ = true;
        Ref<NSObject> source = self->dataSource_.lock();
        Ref<UIViewController> before, after;
        if (self->current_ && answers(source, UIPageViewController::sel::pageViewController_viewControllerBeforeViewController))
            before = objc::send(source.get(), UIPageViewController::sel::pageViewController_viewControllerBeforeViewController, self, self->current_.get());
        if (self->current_ && answers(source, UIPageViewController::sel::pageViewController_viewControllerAfterViewController))
            after = objc::send(source.get(), UIPageViewController::sel::pageViewController_viewControllerAfterViewController, self, self->current_.get());
        // Runs while the fields still hold the old neighbours. After a turn from B to C with A and
        // C around B, the source now names B and D: A is released, and C stays because it is the
        // current page.
        for (Ref<UIViewController>* old : {&self->before_, &self->after_})
            if (*old && *old != before && *old != after && *old != self->current_) release(self, *old);
        self->before_ = before;
        self->after_ = after;
        adopt(self, before);
        adopt(self, after);
        waitAsNeighbour(self, before);
        waitAsNeighbour(self, after);
    }
    // Expects a page that is not null: setViewControllers raises before it gets here, and
    // scrollViewDidScroll returns without a target.
    static void showPage(UIPageViewController* self, UIViewController* vc) {
        if (self->current_ == vc) return;
        Ref<UIViewController> old = self->current_;
        // Changed before anything else, because waitAsNeighbour compares against current_ and
        // would otherwise skip the old page.
        self->current_ = vc;
        self->neighboursKnown_ = false;
        adopt(self, vc);
        // The page left disappears as its view goes (or here, if it stays as a neighbour). A neighbour
        // already in the window appears now; a page not yet there appears when layout puts it there.
        VCState::appearanceManaged_(vc) = false;
        // While this controller is itself off screen, no appearance calls are started here for its
        // pages.
        bool pageShows = VCState::shows(self);
        std::vector<Ref<UIViewController>> ending;
        // before_ and after_ still describe the old page's surroundings at this point. A turn from
        // B to C therefore normally releases B, and loadNeighbours adopts it again once the data
        // source names it.
        if (old && old != self->before_ && old != self->after_) {
            release(self, old);
        } else if (old) {
            if (pageShows && VCState::shows(old)) {
                uikit::beginAppearance(old, false, false);
                ending.push_back(old);
            }
            waitAsNeighbour(self, old);
        }
        // Uses the stored view, so a page whose view is not loaded yet is not loaded here.
        if (UIView* v = VCState::view_(vc).get(); pageShows && v && v->windowValue()) {
            uikit::beginAppearance(vc, true, false);
            ending.emplace_back(vc);
        }
        // Every begin above is matched by one end after the transition. The lambda copies the
        // vector, and its Refs keep the controllers alive until then.
        if (!ending.empty()) uikit::afterTransition([ending] { for (auto& e : ending) uikit::endAppearance(e.get()); });
        if (VCState::view_(self)) VCState::view_(self)->setNeedsLayout();
    }
    static void layoutPages(UIPageViewController* self) {
        UIView* view = VCState::view_(self).get();
        // Without a view there is nothing to lay out, and the data source is not bothered yet.
        if (!view) return;
        CGRect b = view->bounds();
        loadNeighbours(self);
        std::vector<UIViewController*> pages;
        // The order fixes the slots: the current page has index 1 when there is a page before it,
        // otherwise 0. scrollViewDidScroll relies on the same rule.
        if (scrolls(self)) {
            if (self->before_) pages.push_back(self->before_);
            if (self->current_) pages.push_back(self->current_);
            if (self->after_) pages.push_back(self->after_);
        } else if (self->current_) {
            pages.push_back(self->current_);
        }
        UIView* holder = scrolls(self) ? static_cast<UIView*>(self->scrollView_.get()) : view;
        if (scrolls(self)) self->scrollView_->setFrame(b);
        bool vertical = self->orientation_ == UIPageViewControllerNavigationOrientationVertical;
        // Loops over a copy, because removeFromSuperview changes the list being walked.
        for (auto& sub : std::vector<Ref<UIView>>(holder->subviewsValue()))
            if (sub != self->scrollView_ && sub != self->indicator_) {
                bool shown = false;
                for (UIViewController* p : pages) shown = shown || VCState::view_(p) == sub;
                // Only views that belong to a view controller are removed; other subviews, such as
                // the scroll view's own scroll indicators, stay.
                if (!shown && uikit::viewControllerForView(sub)) sub->removeFromSuperview();
            }
        long currentIndex = 0;
        for (size_t i = 0; i < pages.size(); ++i) {
            if (pages[i] == self->current_.get()) currentIndex = long(i);
            // view() loads the view on demand, neighbours included, so they are in place before
            // the reader starts to scroll.
            UIView* v = pages[i]->view();
            // At a width of 390 three horizontal pages start at x 0, 390 and 780.
            CGRect frame = vertical ? CGRectMake(0, b.size.height * CGFloat(i), b.size.width, b.size.height)
                                    : CGRectMake(b.size.width * CGFloat(i), 0, b.size.width, b.size.height);
            if (!scrolls(self)) frame = b;
            // Index 0 puts the page beneath its siblings, so in the styles without a scroll view
            // it does not cover the dots. A view already in the holder is not moved, which spares
            // it a needless change of superview.
            if (v->superviewValue() != holder) holder->insertSubviewAtIndex(v, 0);
            if (!CGRectEqualToRect(v->frame(), frame)) v->setFrame(frame);
        }
        if (scrolls(self)) {
            CGSize content = vertical ? CGSizeMake(b.size.width, b.size.height * CGFloat(pages.size()))
                                      : CGSizeMake(b.size.width * CGFloat(pages.size()), b.size.height);
            objc::send(self->scrollView_.get(), UIScrollView::sel::setContentSize, content);
            // With a page before the current one and a width of 390 the offset is 390, otherwise
            // 0.
            CGPoint at = vertical ? CGPointMake(0, b.size.height * CGFloat(currentIndex)) : CGPointMake(b.size.width * CGFloat(currentIndex), 0);
            // Setting the offset calls scrollViewDidScroll in turn; the flag keeps that from being
            // taken for a turn by the reader.
            self->turning_ = true;
            objc::send(self->scrollView_.get(), UIScrollView::sel::setContentOffset, at);
            self->turning_ = false;
        }
        layoutIndicator(self, b);
    }
    static void layoutIndicator(UIPageViewController* self, CGRect b) {
        Ref<NSObject> source = self->dataSource_.lock();
        // Both methods are needed: a count without a position, or the reverse, shows no dots.
        bool dots = answers(source, UIPageViewController::sel::presentationCountForPageViewController) && answers(source, UIPageViewController::sel::presentationIndexForPageViewController);
        if (!dots) {
            self->indicator_->removeFromSuperview();
            return;
        }
        // The data source is asked where the reader is only when pages are set; turns by the reader move the
        // dots from there.
        if (!self->dotsKnown_) {
            self->dotsKnown_ = true;
            self->dotsCount_ = objc::send(source.get(), UIPageViewController::sel::presentationCountForPageViewController, self);
            self->dotsPage_ = objc::send(source.get(), UIPageViewController::sel::presentationIndexForPageViewController, self);
        }
        UIView* view = VCState::view_(self).get();
        if (self->indicator_->superviewValue() != view) view->addSubview(self->indicator_);
        // Pages may have been inserted since the last pass, so the dots are raised each time.
        view->bringSubviewToFront(self->indicator_);
        // In a view 844 high with a bottom inset of 34 the strip starts at 844 - 26 - 34 = 784,
        // clear of the unsafe area.
        self->indicator_->setFrame(CGRectMake(b.origin.x, b.origin.y + b.size.height - kIndicatorHeight - view->safeAreaInsets().bottom,
                                              b.size.width, kIndicatorHeight));
        auto* control = static_cast<UIPageControl*>(self->indicator_.get());
        // The count goes first because setCurrentPage clamps against it; on a new control with no
        // pages, page 3 would become 0.
        control->setNumberOfPages(self->dotsCount_);
        control->setCurrentPage(self->dotsPage_);
    }
    // A whole page scrolled towards a neighbour turns to it.
    static void scrollViewDidScroll(UIPageViewController* self, UIScrollView* scrollView) {
        if (self->turning_ || scrollView != self->scrollView_.get()) return;
        bool vertical = self->orientation_ == UIPageViewControllerNavigationOrientationVertical;
        CGPoint offset = objc::send(scrollView, UIScrollView::sel::contentOffset);
        CGFloat page = vertical ? scrollView->bounds().size.height : scrollView->bounds().size.width;
        // Before the first layout the scroll view may have no size, and the division below needs
        // one.
        if (page <= 0) return;
        CGFloat at = (vertical ? offset.y : offset.x) / page;
        long currentIndex = self->before_ ? 1 : 0;
        Ref<UIViewController> target;
        // With a page before, the current index is 1: a position of 0.001 or less turns back and
        // 1.999 or more turns forward. Without one the index is 0 and 0.999 is enough to go
        // forward. The small margin absorbs rounding in the offset.
        if (self->before_ && at <= currentIndex - 1 + 0.001) target = self->before_;
        else if (self->after_ && at >= currentIndex + 1 - 0.001) target = self->after_;
        if (!target) return;
        // Delegate calls below may drop the last reference to this controller. The outgoing page
        // is held as well, since showPage may release it before it is reported to the delegate.
        Ref<UIPageViewController> keep(self);
        Ref<UIViewController> previous = self->current_;
        // Worked out before showPage and layoutPages, which replace after_.
        long step = target == self->after_ ? 1 : -1;
        // The dots stop at the ends: with 5 pages, page 4 stays 4 on a further step. A count of 0
        // gives page 0.
        self->dotsPage_ = std::clamp(self->dotsPage_ + step, 0L, std::max(self->dotsCount_ - 1, 0L));
        Ref<NSObject> d = self->delegate_.lock();
        if (answers(d, UIPageViewController::sel::pageViewController_willTransitionToViewControllers))
            objc::send(d.get(), UIPageViewController::sel::pageViewController_willTransitionToViewControllers, self, NSArray::of(target));
        showPage(self, target);
        // Done at once rather than on the next pass: the slots have shifted, and the offset must
        // point at the new current page before further scrolling is measured.
        layoutPages(self);
        const auto& finished = UIPageViewController::sel::pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted;
        if (answers(d, finished)) objc::send(d.get(), finished, self, true, NSArray::of(previous), true);
    }

    static Ref<UIPageViewController> initWithTransitionStyle_navigationOrientation_options(UIPageViewController* self, long style, long orientation, NSDictionary*) {
        Ref<UIViewController> me = objc::send(self, UIViewController::sel::initWithNibName_bundle, static_cast<NSString*>(nullptr), static_cast<NSBundle*>(nullptr));
        if (!me) return nullptr;
        self->style_ = style;
        self->orientation_ = orientation;
        // The spine follows from the style alone; the options dictionary is not read.
        self->spine_ = style == UIPageViewControllerTransitionStyleScroll ? UIPageViewControllerSpineLocationNone : UIPageViewControllerSpineLocationMin;
        return Ref<UIPageViewController>(self);
    }
    static void loadView(UIPageViewController* self) {
        // The frame is a starting value, and the autoresizing mask lets the view follow its
        // container. The fallback size covers running without a main screen.
        CGRect r = UIScreen::mainScreen() ? UIScreen::mainScreen()->bounds() : CGRect{CGPointZero, uikit::kFallbackScreenSize};
        Ref<UIView> view = _UIPageViewControllerContentView::alloc()->initWithFrame(r);
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // The page dots: a page control that shows where the data source says the reader is.
        self->indicator_ = UIPageControl::alloc()->initWithFrame(CGRectZero);
        // The dots just show the position here, so the page control's own tap handling, which
        // would change its page without turning one, stays out of play.
        self->indicator_->setUserInteractionEnabled(false);
        // scrollView_ exists in the scroll style only, so code that uses it must check scrolls()
        // first.
        if (scrolls(self)) {
            self->scrollView_ = ref_cast<UIScrollView>(_UIQueuingScrollView::alloc()->initWithFrame(view->bounds()));
            objc::send(self->scrollView_.get(), UIScrollView::sel::setPagingEnabled, true);
            objc::send(self->scrollView_.get(), UIScrollView::sel::setDelegate, static_cast<id>(self));
            // Automatic insets would shift the resting offsets, while the page calculation counts
            // on 0, one width and two widths.
            objc::send(self->scrollView_.get(), UIScrollView::sel::setContentInsetAdjustmentBehavior, long(UIScrollViewContentInsetAdjustmentNever));
            view->addSubview(self->scrollView_);
        }
        // Handed over last, when the dots and the scroll view are in place for any layout that
        // follows.
        objc::send(self, UIViewController::sel::setView, view.get());
    }
    static Ref<NSArray> viewControllers(UIPageViewController* self) { return self->current_ ? NSArray::of(self->current_) : NSArray::array(); }
    static void setViewControllers_direction_animated_completion(UIPageViewController* self, NSArray* vcs, long, bool, Completion completion) {
        // Only the first element counts, and an object of another class is treated like a missing
        // one. Direction and animation flag are not used.
        auto* first = vcs ? objc::dyn<UIViewController>(vcs->firstObject()) : nullptr;
        // Raised before any state changes, so the page shown so far stays current.
        if (!first) NSException::raise(NSInvalidArgumentException, "The number of view controllers provided (0) doesn't match the number required (1) for the requested transition");
        showPage(self, first);
        self->dotsKnown_ = false;
        // showPage returns early when the page is already current, so the layout that reads the
        // dots again is requested here too.
        if (VCState::view_(self)) VCState::view_(self)->setNeedsLayout();
        // Goes through afterTransition, which also ends the appearance calls begun in showPage.
        // That end was queued first.
        if (completion) uikit::afterTransition([completion] { completion(true); });
    }
    static Ref<NSObject> dataSource(UIPageViewController* self) { return self->dataSource_.lock(); }
    static void setDataSource(UIPageViewController* self, id d) {
        self->dataSource_ = static_cast<NSObject*>(d);
        // Answers from the former source no longer hold, so the next layout asks the new one for
        // neighbours and dots.
        self->neighboursKnown_ = false;
        self->dotsKnown_ = false;
    }
    static Ref<NSObject> delegate(UIPageViewController* self) { return self->delegate_.lock(); }
    static void setDelegate(UIPageViewController* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }
    static long transitionStyle(UIPageViewController* self) { return self->style_; }
    static long navigationOrientation(UIPageViewController* self) { return self->orientation_; }
    static long spineLocation(UIPageViewController* self) { return self->spine_; }
    static bool isDoubleSided(UIPageViewController*) { return false; }
};

struct _UIPageViewControllerContentView::Impl {
    static void layoutSubviews(_UIPageViewControllerContentView* self) {
        objc::sendSuper(self, _UIPageViewControllerContentView::class_(), UIView::sel::layoutSubviews);
        // The owner is looked up on each pass, and the cast gives null when the view has no page
        // view controller, in which case just the inherited layout runs.
        if (auto* pages = objc::dyn<UIPageViewController>(uikit::viewControllerForView(self))) UIPageViewController::Impl::layoutPages(pages);
    }
};

OBJC_IMPLEMENTATION(_UIPageViewControllerContentView) {
    objc::methods(cls, {objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews)});
}
// Adds no methods: paging, delegate and inset behaviour are set on the instance in loadView.
OBJC_IMPLEMENTATION(_UIQueuingScrollView) {}

OBJC_IMPLEMENTATION(UIPageViewController) {
    // scrollViewDidScroll is registered under the scroll view delegate's selector, which is how
    // the scroll view, whose delegate is this controller, reaches it.
    objc::methods(cls, {
        OBJC_METHOD(initWithTransitionStyle_navigationOrientation_options),
        objc::method<&Impl::loadView>(UIViewController::sel::loadView),
        OBJC_METHOD(viewControllers),
        OBJC_METHOD(setViewControllers_direction_animated_completion),
        OBJC_METHOD(dataSource),
        OBJC_METHOD(setDataSource),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(transitionStyle),
        OBJC_METHOD(navigationOrientation),
        OBJC_METHOD(spineLocation),
        OBJC_METHOD(isDoubleSided),
        objc::method<&Impl::scrollViewDidScroll>(UIScrollView::sel::scrollViewDidScroll),
    });
}
