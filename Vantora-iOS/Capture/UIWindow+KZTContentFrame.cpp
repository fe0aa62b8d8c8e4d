// UIWindow(KZT): the window's full content frame, the choice of the scroll root, and the capped
// resize with its scroll adjustments.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "Capture/UIWindow+KZT_internal.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Encoders/Lists/UIScrollView+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "UIKit/UIScreen.h"

namespace {

using SS = UIScrollView_KZT::sel;

// The height cap, in pixels.
constexpr double kMaxWindowHeightPixels = 8192;
// A resized height this close to the cap counts as the cap.
constexpr double kMaxHeightTolerance = 1;

// The state of the last content frame, for every window: replaced at each computation, read on the
// main thread only.
struct ContentFrameState {
    // The scroll views that do not report a horizontal direction, in the order they were met.
    // During a snapshot, those with empty bottom space are left out.
    std::vector<Weak<UIScrollView>> vertical;
    std::vector<Weak<UIScrollView>> horizontal;
    // Stays null when no vertical scroll view reaches below the window's own frame.
    Weak<UIScrollView> root;
};
// Allocated once and never destroyed, so the lists remain usable while the process exits.
ContentFrameState& state() {
    static ContentFrameState* const s = new ContentFrameState;
    return *s;
}

// Turns weak entries into strong ones and drops views that are gone, so the result may be shorter
// than the list. The strong references keep the views alive while a caller scrolls them.
std::vector<Ref<UIScrollView>> live(const std::vector<Weak<UIScrollView>>& list) {
    std::vector<Ref<UIScrollView>> out;
    for (const auto& weak : list)
        if (Ref<UIScrollView> view = weak.lock()) out.push_back(view);
    return out;
}

}  // namespace

namespace kzt::window {
Ref<UIScrollView> scrollRoot() { return state().root.lock(); }
std::vector<Ref<UIScrollView>> verticalScrollViews() { return live(state().vertical); }
std::vector<Ref<UIScrollView>> horizontalScrollViews() { return live(state().horizontal); }
}  // namespace kzt::window

CGRect UIWindow_KZT::Impl::kzt_fullContentFrame(UIWindow* self) {
    CGRect result = self->frame();
    ContentFrameState& st = state();
    // Cleared before the early return below, so a window without scroll views does not leave
    // another window's lists or root behind.
    st.vertical.clear();
    st.horizontal.clear();
    st.root = nullptr;
    Ref<NSArray> scrollViews = objc::send(self, UIView_KZT::sel::kzt_allScrollViews);
    if (!scrollViews) return result;
    bool snapshot = objc::send(self, UIWindow_KZT::sel::kzt_isSnapshot);
    CGRect windowBounds = self->bounds();
    for (auto* view : scrollViews->of<UIScrollView>()) {
        if (!view) continue;
        if (objc::send(view, SS::kzt_isHorizontalScrollDirection)) {
            st.horizontal.emplace_back(view);
            // Horizontal views are resized on their own and add nothing to the frame or to the
            // choice of the root.
            objc::send(view, SS::kzt_resizeIfNeeded);
            continue;
        }
        if (snapshot && objc::send(view, SS::kzt_hasEmptyBottomSpace)) continue;
        UIView* superview = view->superview();
        CGRect frame = superview ? superview->convertRectToView(view->frame(), self) : CGRectZero;
        CGSize content = view->contentSize();
        UIEdgeInsets inset = view->adjustedContentInset();
        // The frame the view would need to show all its content, keeping whatever space lies right
        // of it and below it. In a window 844 high, a view from y 100 to 800 with content 2000 and
        // insets 0 and 34 gives 844 - 800 + 2000 + 34 = 2078, so the candidate ends at 2178.
        CGRect candidate = CGRectMake(frame.origin.x, frame.origin.y,
                                      windowBounds.size.width - CGRectGetMaxX(frame) + content.width,
                                      windowBounds.size.height - CGRectGetMaxY(frame) + content.height + inset.top + inset.bottom);
        // Compared before the union takes the candidate in, so the root ends up as the view
        // reaching lowest. On a tie the earlier view stays.
        if (CGRectGetMaxY(candidate) > CGRectGetMaxY(result)) st.root = view;
        result = CGRectUnion(result, candidate);
        st.vertical.emplace_back(view);
    }
    return result;
}

// Takes only the vertical extent from the full frame, so a resize to it never widens the window.
// Asking for it also refreshes the scroll view lists and the root.
CGRect UIWindow_KZT::Impl::kzt_fullVerticalContentFrame(UIWindow* self) {
    CGRect content = objc::send(self, UIWindow_KZT::sel::kzt_fullContentFrame);
    CGRect frame = self->frame();
    content.origin.x = frame.origin.x;
    content.size.width = frame.size.width;
    return content;
}

// The cap in points: at scale 3 it is 8192 / 3, about 2730.67. Without a screen, or with a scale
// that is not positive, pixels and points count as equal.
double UIWindow_KZT::Impl::kzt_maxWindowHeight(Class) {
    UIScreen* screen = UIScreen::mainScreen();
    double scale = screen ? screen->scale() : 1;
    if (!(scale > 0)) scale = 1;
    return kMaxWindowHeightPixels / scale;
}

bool UIWindow_KZT::Impl::kzt_resizeWindowIfNeeded(UIWindow* self, CGRect wanted) {
    if (CGRectEqualToRect(self->frame(), wanted)) return NO;
    double cap = objc::send(UIWindow::class_(), UIWindow_KZT::sel::kzt_maxWindowHeight);
    // A capped window cannot show all the content, so tall views go to their top while the old
    // frame is still in place.
    if (wanted.size.height > cap) objc::send(self, UIWindow_KZT::sel::kzt_scrollToTopIfNeeded);
    // The minimum of the two in single precision; a height that is not a number gives the cap.
    wanted.size.height = std::fmin(static_cast<float>(wanted.size.height), static_cast<float>(cap));
    double before = self->frame().size.height;
    self->setFrame(wanted);
    double after = self->frame().size.height;
    // Judged by the height the window really took, with a tolerance that also absorbs the rounding
    // to single precision above.
    objc::send(self, UIWindow_KZT::sel::setKzt_isMaxHeight, std::fabs(after - cap) < kMaxHeightTolerance);
    // The scroll views must have their new sizes before recorded offsets are put back, which
    // happens only when the window shrank.
    self->layoutIfNeeded();
    if (before > after) objc::send(self, UIWindow_KZT::sel::kzt_restoreOffsetsIfNeeded);
    return YES;
}

// Works on the lists of the last content frame, so that frame must be computed first. The resting
// top is minus the top inset: with an inset of 47 a view goes to y -47, and its x stays.
void UIWindow_KZT::Impl::kzt_scrollToTopIfNeeded(UIWindow*) {
    double cap = objc::send(UIWindow::class_(), UIWindow_KZT::sel::kzt_maxWindowHeight);
    for (auto& view : kzt::window::verticalScrollViews()) {
        UIEdgeInsets inset = view->adjustedContentInset();
        CGPoint offset = view->contentOffset();
        double contentHeight = view->contentSize().height + inset.top + inset.bottom;
        if (offset.y > -inset.top && contentHeight > cap) view->setContentOffset(CGPointMake(offset.x, -inset.top), false);
    }
}

// Visits vertical and horizontal views, each once, and skips those with no recorded offset. An
// offset that already matches is not set again.
void UIWindow_KZT::Impl::kzt_restoreOffsetsIfNeeded(UIWindow*) {
    std::vector<Ref<UIScrollView>> views = kzt::window::verticalScrollViews();
    for (auto& view : kzt::window::horizontalScrollViews())
        if (std::find(views.begin(), views.end(), view) == views.end()) views.push_back(view);
    for (auto& view : views) {
        Ref<NSValue> recorded = objc::send(view.get(), SS::kztContentOffset);
        if (!recorded) continue;
        CGPoint offset = recorded->value<CGPoint>();
        if (!CGPointEqualToPoint(offset, view->contentOffset())) view->setContentOffset(offset, false);
    }
}

void UIWindow_KZT::Impl::registerContentFrame(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(kzt_fullContentFrame),
        OBJC_METHOD(kzt_fullVerticalContentFrame),
        OBJC_CLASS_METHOD(kzt_maxWindowHeight),
        OBJC_METHOD(kzt_resizeWindowIfNeeded),
        OBJC_METHOD(kzt_scrollToTopIfNeeded),
        OBJC_METHOD(kzt_restoreOffsetsIfNeeded),
    });
}
