// UIScrollView: a view whose bounds origin is the content offset.
//
// contentOffset is bounds.origin; setting it (setContentOffset:, or setContentOffset:animated: which
// applies at once) moves the bounds and sends the delegate scrollViewDidScroll: when it answers it.
// Offsets are not clamped (code may scroll beyond the content). Subviews are laid out in content
// coordinates; contentLayoutGuide is the content area (its size is contentSize; constraints from
// content to it, or to the scroll view's edges, size the content: when contentSize was not set, the
// frame of the content layout guide after layout gives it) and frameLayoutGuide the scroll view's
// frame. An edge of the scroll view (left, right, top, bottom, leading, trailing, or their margins)
// that a constraint names together with a descendant is the content layout guide's edge; its width,
// height and centres stay the frame's.
//
// adjustedContentInset = contentInset + the safe-area insets that contentInsetAdjustmentBehavior lets
// through: automatic (0) adds the top and bottom safe area always and the left and right ones when the
// content scrolls horizontally; scrollableAxes (1) adds top and bottom when the content scrolls
// vertically (taller than the bounds, or alwaysBounceVertical) and left and right when it scrolls
// horizontally (wider, or alwaysBounceHorizontal); never (2) adds none; always (3) adds all four. A
// change sends adjustedContentInsetDidChange (and the delegate's
// scrollViewDidChangeAdjustedContentInset:).
// The first layout in a window puts the offset at the resting position -adjustedContentInset.top
// (and -left), unless the offset was set before. A view at rest stays at rest when its adjusted
// inset changes (a new window size or safe area): its offset follows to the new resting position. An
// offset set back, within the same turn of the main queue, to the resting position the view had
// before that change (code that recorded the offset before resizing the window and puts it back
// after, as a per-device screenshot does) names the same place, the top, and leaves the view there,
// as on the device, where the new insets reach the scroll view after such code ran.
// A change of the view's size, its content size or its insets that no finger makes (a turn of the
// device, another device's geometry, a bar or a keyboard that moves the inset, content that grows or
// shrinks) brings the content to rest within its range once the layout pass that saw it has ended:
// content past its top comes to its top (against the bar's edge), content past its end back to its
// end, and content within its range keeps its offset, so the rows scrolled to stay where they were;
// under a navigation bar whose parts give way, a part left between open and closed settles to the
// nearer state, as after a lift (restingOffset in the source, the one place that decides where
// content let go of rests). While a finger holds the content nothing moves (its lift rests it), and
// an offset that code sets after the change stands (code may scroll beyond the content).
//
// Dragging: the scroll view's panGestureRecognizer (its own view's first recogniser) takes a touch
// that moves 10 points along an axis that scrolls (either, when both do; never when scrolling is off):
// it begins the drag (scrollViewWillBeginDragging:), and each move scrolls by the finger's way since
// the touch began along the axes that scroll (only the first move's main axis under a directional
// lock). Within the range of offsets the content follows the finger one to one; past an edge it
// resists, the rubber band: a finger `way` points past the edge holds the content
// (1 - 1 / (way x 0.55 / size + 1)) x size past it, `size` being the view's along the axis (a finger
// 400 points past the top of a 667-point view pulls it 165 points; never a whole size). A drag that
// begins with the view past an edge goes on from there without a jump. Without bounces the offset
// stops at the edges. A finger held still holds the offset where it is. At the end the velocity is
// the last move's (from the touches' timestamps, none when the finger stayed still before it lifted);
// the target offset is the nearest page in the direction of the velocity when paging, else where the
// deceleration rate carries the offset (velocity x rate / (1 - rate) / 1000), kept within the range
// either way, so that a view released past an edge springs back to it, and where the navigation bar
// over it leaves no large title's row or search area half closed (the nearer of open and closed, the
// content moving with it: UINavigationBar.h); the delegate may change it
// (scrollViewWillEndDragging:withVelocity:targetContentOffset:). The view
// then ends the drag (scrollViewDidEndDragging:willDecelerate:), decelerates at once to the target
// (scrollViewWillBeginDecelerating:, scrollViewDidEndDecelerating:) when it differs, and a drag
// selects nothing below it. Content touches: with delaysContentTouches (YES) a touch's beginning
// reaches the content only once the pan has failed (a tap, a move along an axis that does not scroll)
// or after 0.15 s, so a drag that starts on a button scrolls and a tap on it still taps; once the
// pan begins, content that had the touch gets touchesCancelled, and where it may not be cancelled
// (canCancelContentTouches NO, or touchesShouldCancelInContentView: NO, which controls answer) the
// pan does not begin. Inside a sheet that a downward swipe dismisses, a scroll view at its top
// leaves a downward drag to the sheet. Indicators (3-point bars at the trailing and bottom edges
// inside the adjusted insets, length in proportion to the visible part) show while dragging or for
// half a second after flashScrollIndicators, for axes whose content exceeds the bounds and whose
// shows...ScrollIndicator is on.
#pragma once

#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIView.h"

enum UIScrollViewContentInsetAdjustmentBehavior : long {
    UIScrollViewContentInsetAdjustmentAutomatic = 0,
    UIScrollViewContentInsetAdjustmentScrollableAxes = 1,
    UIScrollViewContentInsetAdjustmentNever = 2,
    UIScrollViewContentInsetAdjustmentAlways = 3,
};

enum UIScrollViewIndicatorStyle : long { UIScrollViewIndicatorStyleDefault = 0, UIScrollViewIndicatorStyleBlack = 1, UIScrollViewIndicatorStyleWhite = 2 };

class OBJC_EXPORT UIScrollView : public UIView {
    OBJC_CLASS(UIScrollView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<CGSize()> contentSize{"contentSize"};
        static inline const objc::Sel<void(CGSize)> setContentSize{"setContentSize:"};
        static inline const objc::Sel<CGPoint()> contentOffset{"contentOffset"};
        static inline const objc::Sel<void(CGPoint)> setContentOffset{"setContentOffset:"};
        static inline const objc::Sel<void(CGPoint, bool)> setContentOffset_animated{"setContentOffset:animated:"};
        static inline const objc::Sel<UIEdgeInsets()> contentInset{"contentInset"};
        static inline const objc::Sel<void(UIEdgeInsets)> setContentInset{"setContentInset:"};
        static inline const objc::Sel<UIEdgeInsets()> adjustedContentInset{"adjustedContentInset"};
        static inline const objc::Sel<void()> adjustedContentInsetDidChange{"adjustedContentInsetDidChange"};
        static inline const objc::Sel<long()> contentInsetAdjustmentBehavior{"contentInsetAdjustmentBehavior"};
        static inline const objc::Sel<void(long)> setContentInsetAdjustmentBehavior{"setContentInsetAdjustmentBehavior:"};
        static inline const objc::Sel<bool()> automaticallyAdjustsScrollIndicatorInsets{"automaticallyAdjustsScrollIndicatorInsets"};
        static inline const objc::Sel<void(bool)> setAutomaticallyAdjustsScrollIndicatorInsets{
            "setAutomaticallyAdjustsScrollIndicatorInsets:"};
        static inline const objc::Sel<UIEdgeInsets()> scrollIndicatorInsets{"scrollIndicatorInsets"};
        static inline const objc::Sel<void(UIEdgeInsets)> setScrollIndicatorInsets{"setScrollIndicatorInsets:"};
        static inline const objc::Sel<UIEdgeInsets()> verticalScrollIndicatorInsets{"verticalScrollIndicatorInsets"};
        static inline const objc::Sel<void(UIEdgeInsets)> setVerticalScrollIndicatorInsets{"setVerticalScrollIndicatorInsets:"};
        static inline const objc::Sel<UIEdgeInsets()> horizontalScrollIndicatorInsets{"horizontalScrollIndicatorInsets"};
        static inline const objc::Sel<void(UIEdgeInsets)> setHorizontalScrollIndicatorInsets{
            "setHorizontalScrollIndicatorInsets:"};
        static inline const objc::Sel<bool()> showsVerticalScrollIndicator{"showsVerticalScrollIndicator"};
        static inline const objc::Sel<void(bool)> setShowsVerticalScrollIndicator{"setShowsVerticalScrollIndicator:"};
        static inline const objc::Sel<bool()> showsHorizontalScrollIndicator{"showsHorizontalScrollIndicator"};
        static inline const objc::Sel<void(bool)> setShowsHorizontalScrollIndicator{"setShowsHorizontalScrollIndicator:"};
        static inline const objc::Sel<long()> indicatorStyle{"indicatorStyle"};
        static inline const objc::Sel<void(long)> setIndicatorStyle{"setIndicatorStyle:"};
        static inline const objc::Sel<bool()> bounces{"bounces"};
        static inline const objc::Sel<void(bool)> setBounces{"setBounces:"};
        static inline const objc::Sel<bool()> alwaysBounceVertical{"alwaysBounceVertical"};
        static inline const objc::Sel<void(bool)> setAlwaysBounceVertical{"setAlwaysBounceVertical:"};
        static inline const objc::Sel<bool()> alwaysBounceHorizontal{"alwaysBounceHorizontal"};
        static inline const objc::Sel<void(bool)> setAlwaysBounceHorizontal{"setAlwaysBounceHorizontal:"};
        static inline const objc::Sel<bool()> isScrollEnabled{"isScrollEnabled"};
        static inline const objc::Sel<void(bool)> setScrollEnabled{"setScrollEnabled:"};
        static inline const objc::Sel<bool()> isPagingEnabled{"isPagingEnabled"};
        static inline const objc::Sel<void(bool)> setPagingEnabled{"setPagingEnabled:"};
        static inline const objc::Sel<bool()> isDirectionalLockEnabled{"isDirectionalLockEnabled"};
        static inline const objc::Sel<void(bool)> setDirectionalLockEnabled{"setDirectionalLockEnabled:"};
        static inline const objc::Sel<bool()> scrollsToTop{"scrollsToTop"};
        static inline const objc::Sel<void(bool)> setScrollsToTop{"setScrollsToTop:"};
        static inline const objc::Sel<bool()> isDragging{"isDragging"};
        static inline const objc::Sel<bool()> isTracking{"isTracking"};
        static inline const objc::Sel<bool()> isDecelerating{"isDecelerating"};
        static inline const objc::Sel<long()> keyboardDismissMode{"keyboardDismissMode"};
        static inline const objc::Sel<void(long)> setKeyboardDismissMode{"setKeyboardDismissMode:"};
        static inline const objc::Sel<CGFloat()> zoomScale{"zoomScale"};
        static inline const objc::Sel<void(CGFloat)> setZoomScale{"setZoomScale:"};
        static inline const objc::Sel<void(CGFloat, bool)> setZoomScale_animated{"setZoomScale:animated:"};
        static inline const objc::Sel<CGFloat()> minimumZoomScale{"minimumZoomScale"};
        static inline const objc::Sel<void(CGFloat)> setMinimumZoomScale{"setMinimumZoomScale:"};
        static inline const objc::Sel<CGFloat()> maximumZoomScale{"maximumZoomScale"};
        static inline const objc::Sel<void(CGFloat)> setMaximumZoomScale{"setMaximumZoomScale:"};
        static inline const objc::Sel<void(CGRect, bool)> scrollRectToVisible_animated{"scrollRectToVisible:animated:"};
        static inline const objc::Sel<void()> flashScrollIndicators{"flashScrollIndicators"};
        static inline const objc::Sel<UILayoutGuide*()> contentLayoutGuide{"contentLayoutGuide"};
        static inline const objc::Sel<UILayoutGuide*()> frameLayoutGuide{"frameLayoutGuide"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<UIPanGestureRecognizer*()> panGestureRecognizer{"panGestureRecognizer"};
        static inline const objc::Sel<bool()> delaysContentTouches{"delaysContentTouches"};
        static inline const objc::Sel<void(bool)> setDelaysContentTouches{"setDelaysContentTouches:"};
        static inline const objc::Sel<bool()> canCancelContentTouches{"canCancelContentTouches"};
        static inline const objc::Sel<void(bool)> setCanCancelContentTouches{"setCanCancelContentTouches:"};
        static inline const objc::Sel<bool(UIView*)> touchesShouldCancelInContentView{"touchesShouldCancelInContentView:"};
        static inline const objc::Sel<Ref<NSObject>()> refreshControl{"refreshControl"};
        static inline const objc::Sel<void(id)> setRefreshControl{"setRefreshControl:"};
        // The delegate's (UIScrollViewDelegate), sent when it answers them.
        static inline const objc::Sel<void(UIScrollView*)> scrollViewDidScroll{"scrollViewDidScroll:"};
        static inline const objc::Sel<void(UIScrollView*)> scrollViewDidZoom{"scrollViewDidZoom:"};
        static inline const objc::Sel<void(UIScrollView*)> scrollViewDidEndScrollingAnimation{
            "scrollViewDidEndScrollingAnimation:"};
        static inline const objc::Sel<void(UIScrollView*)> scrollViewDidChangeAdjustedContentInset{
            "scrollViewDidChangeAdjustedContentInset:"};
        static inline const objc::Sel<UIView*(UIScrollView*)> viewForZoomingInScrollView{"viewForZoomingInScrollView:"};
        static inline const objc::Sel<void(UIScrollView*)> scrollViewWillBeginDragging{"scrollViewWillBeginDragging:"};
        static inline const objc::Sel<void(UIScrollView*, CGPoint, CGPoint*)> scrollViewWillEndDragging_withVelocity_targetContentOffset{
            "scrollViewWillEndDragging:withVelocity:targetContentOffset:"};
        static inline const objc::Sel<void(UIScrollView*, bool)> scrollViewDidEndDragging_willDecelerate{
            "scrollViewDidEndDragging:willDecelerate:"};
        static inline const objc::Sel<void(UIScrollView*)> scrollViewWillBeginDecelerating{"scrollViewWillBeginDecelerating:"};
        static inline const objc::Sel<void(UIScrollView*)> scrollViewDidEndDecelerating{"scrollViewDidEndDecelerating:"};
        // Deceleration after a drag (UIScrollViewDecelerationRateNormal 0.998, Fast 0.99).
        static inline const objc::Sel<CGFloat()> decelerationRate{"decelerationRate"};
        static inline const objc::Sel<void(CGFloat)> setDecelerationRate{"setDecelerationRate:"};
        // Private: whether the last touch sequence was a drag (the pan scrolled, or the touch went more
        // than 10 points from where it began: it selects nothing, begins no editing), and the
        // indicators (nil until first shown).
        static inline const objc::Sel<bool()> _lastTouchWasDrag{"_lastTouchWasDrag"};
        static inline const objc::Sel<void(UIPanGestureRecognizer*)> _handlePan{"_handlePan:"};
        static inline const objc::Sel<UIView*()> _verticalScrollIndicator{"_verticalScrollIndicator"};
        static inline const objc::Sel<UIView*()> _horizontalScrollIndicator{"_horizontalScrollIndicator"};
    };

    CGSize contentSize() { return objc::send(this, sel::contentSize); }
    void setContentSize(CGSize s) { objc::send(this, sel::setContentSize, s); }
    CGPoint contentOffset() { return objc::send(this, sel::contentOffset); }
    void setContentOffset(CGPoint p) { objc::send(this, sel::setContentOffset, p); }
    void setContentOffset(CGPoint p, bool animated) { objc::send(this, sel::setContentOffset_animated, p, animated); }
    UIEdgeInsets contentInset() { return objc::send(this, sel::contentInset); }
    void setContentInset(UIEdgeInsets i) { objc::send(this, sel::setContentInset, i); }
    UIEdgeInsets adjustedContentInset() { return objc::send(this, sel::adjustedContentInset); }
    long contentInsetAdjustmentBehavior() { return objc::send(this, sel::contentInsetAdjustmentBehavior); }
    void setContentInsetAdjustmentBehavior(long b) { objc::send(this, sel::setContentInsetAdjustmentBehavior, b); }
    Ref<NSObject> delegate() { return objc::send(this, sel::delegate); }
    void setDelegate(id d) { objc::send(this, sel::setDelegate, d); }
    bool isScrollEnabled() { return objc::send(this, sel::isScrollEnabled); }
    void setScrollEnabled(bool e) { objc::send(this, sel::setScrollEnabled, e); }
    void scrollRectToVisible(CGRect r, bool animated) { objc::send(this, sel::scrollRectToVisible_animated, r, animated); }

    // The adjusted inset as the behaviour gives it for the current safe area.
    UIEdgeInsets computeAdjustedInset();
    // Sends adjustedContentInsetDidChange when the adjusted inset changed since the last check.
    void refreshAdjustedInset();
    // The content layout guide when it has been made (the layout engine's read; nil before).
    UILayoutGuide* contentGuideValue() const { return contentGuide_.get(); }
    // Whether the offset says where the content stands: set by code, or put at the resting place when
    // the view was first laid out in a window (before either, its zero offset says nothing).
    bool offsetSettledValue() const { return restingApplied_ || offsetSet_; }
    // Whether a finger moves the content now: it is down on it, or the content goes on to where the
    // finger's lift sends it.
    bool movedByFingerValue() const { return tracking_ || dragging_ || decelerating_; }
    // The range of offsets the content rests in (see offsetRange in the source).
    CGRect offsetRangeValue();
    // A container that takes part of a finger's way itself (a navigation bar whose parts close as the
    // content below it moves up) moves the content back by that part: the offset moves by `dy`, and
    // so does the drag's start, so that the finger goes on from where the content now stands.
    void moveContentUnderFinger(CGFloat dy, const uikit::Key&);
    // The layout pass of `root`'s hierarchy has ended: its scroll views whose geometry changed since
    // they last came to rest (see above) come to rest now. Answers whether an offset moved (the pass
    // then lays out again).
    static bool settleChangedGeometry(UIView* root, const uikit::Key&);

private:
    CGSize contentSize_{};
    UIEdgeInsets contentInset_{}, lastAdjusted_{}, scrollIndicatorInsets_{}, verticalIndicatorInsets_{}, horizontalIndicatorInsets_{};
    Weak<NSObject> delegate_;
    Ref<NSObject> refreshControl_;
    Ref<UILayoutGuide> contentGuide_, frameGuide_;
    long behavior_ = UIScrollViewContentInsetAdjustmentAutomatic;
    long indicatorStyle_ = 0, keyboardDismissMode_ = 0;
    CGFloat zoomScale_ = 1, minimumZoomScale_ = 1, maximumZoomScale_ = 1;
    bool contentSizeSet_ = false, offsetSet_ = false, restingApplied_ = false;
    // The resting offset before the adjusted inset last moved the view at rest (see above), while the
    // turn of the main queue it moved in lasts and nothing else set the offset.
    bool hasPreviousRest_ = false;
    CGPoint previousRest_{};
    void rememberPreviousRest(CGPoint rest);
    // The size, content size or insets changed since the content last came to rest (see above), and
    // the size the last layout saw. What counts is the size and the range of offsets as they stood
    // when the offset was last set (by code, a finger or a settle): an inset that a bar following the
    // content changes moves the range's top by nothing (the bar's parts close over the content).
    bool geometryChanged_ = false;
    CGSize laidOutSize_{};
    struct RestGeometry {
        CGSize size{}, content{};
        CGRect range{};
    } restGeometry_;
    // Laid out in a window for the first time in the layout pass under way: what the pass still
    // changes (the safe area arriving) is where it starts from, not a change.
    bool arriving_ = false;
    // The content stood at the rest of its adjusted inset when the change began (against the bar, as
    // content is while a bar's parts close over it).
    bool againstBarBefore_ = false;
    void noteGeometryChanged();
    RestGeometry currentRestGeometry();
    // Moves the offset to follow a change of geometry (the resting place, or what a bar's parts did):
    // unlike an offset that code sets, it leaves the change to be settled.
    void followGeometry(CGPoint offset);
    bool automaticallyAdjustsIndicators_ = true;
    bool showsVertical_ = true, showsHorizontal_ = true, bounces_ = true, alwaysBounceVertical_ = false,
         alwaysBounceHorizontal_ = false, scrollEnabled_ = true, pagingEnabled_ = false, directionalLock_ = false,
         scrollsToTop_ = true, delaysContentTouches_ = true, canCancelContentTouches_ = true;
    // Dragging: the pan, the offset at the drag's start, the axis a directional lock chose, and where
    // the touch that reached the view through its content began (a touch that went further is no tap).
    Ref<UIPanGestureRecognizer> pan_;
    bool tracking_ = false, dragging_ = false, decelerating_ = false, lastTouchWasDrag_ = false, flashing_ = false;
    CGPoint dragStartOffset_{}, touchStart_{};
    int lockedAxis_ = -1;
    CGFloat decelerationRate_ = 0.998;
    Ref<UIView> verticalIndicator_, horizontalIndicator_;
};
inline constexpr CGFloat UIScrollViewDecelerationRateNormal = 0.998;
inline constexpr CGFloat UIScrollViewDecelerationRateFast = 0.99;
