// UIScrollView: offset as bounds origin, insets and their adjustment, delegate calls, guides.
#include "UIKit/UIKit_internal.h"
#include "UIKit/UIScrollView.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIBars_internal.h"
#include "UIKit/UILayoutGuide.h"
#include "Foundation/dispatch.h"
#include "Foundation/NSKeyedArchiver.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIEvent.h"
#include "UIKit/UIGestureRecognizer_internal.h"

// A scroll view's pan: it holds the content's touches at most a moment (kContentTouchDelay).
class UIScrollViewPanGestureRecognizer : public UIPanGestureRecognizer {
    OBJC_CLASS(UIScrollViewPanGestureRecognizer, UIPanGestureRecognizer)
};
struct UIScrollViewPanGestureRecognizer::Impl {
    static double _touchDelayLimit(UIScrollViewPanGestureRecognizer*) { return uikit::kContentTouchDelay; }
};
OBJC_IMPLEMENTATION(UIScrollViewPanGestureRecognizer) {
    objc::methods(cls, {objc::method<&Impl::_touchDelayLimit>(UIGestureRecognizer::sel::_touchDelayLimit)});
}

namespace {


// The guides start at the content origin (the scroll view's own edges in its subviews' layout); the
// frame guide is as large as the scroll view, the content guide as large as its content says.
UILayoutGuide* makeGuide(UIScrollView* self, Ref<UILayoutGuide>& slot, NSString* identifier, bool frame) {
    if (slot) return slot.get();
    slot = ref_cast<UILayoutGuide>(UILayoutGuide::alloc()->init());
    slot->setIdentifier(identifier);
    self->addLayoutGuide(slot);
    using A = NSLayoutAnchor::sel;
    NSArray::Items cs{objc::send(slot->topAnchor(), A::constraintEqualToAnchor, self->topAnchor()),
                      objc::send(slot->leadingAnchor(), A::constraintEqualToAnchor, self->leadingAnchor())};
    if (frame) {
        cs.emplace_back(objc::send(slot->widthAnchor(), A::constraintEqualToAnchor, self->widthAnchor()));
        cs.emplace_back(objc::send(slot->heightAnchor(), A::constraintEqualToAnchor, self->heightAnchor()));
    }
    Ref constraints = NSArray::arrayWithVector(std::move(cs));
    NSLayoutConstraint::activateConstraints(constraints);
    return slot.get();
}

// Offsets and insets never hold a negative zero (it would print as "-0"): -0.0 becomes 0.
CGFloat plain(CGFloat v) { return v == 0 ? 0 : v; }
CGPoint plain(CGPoint p) { return CGPointMake(plain(p.x), plain(p.y)); }
UIEdgeInsets plain(UIEdgeInsets i) { return UIEdgeInsets{plain(i.top), plain(i.left), plain(i.bottom), plain(i.right)}; }

CGPoint resting(UIEdgeInsets adjusted) { return plain(CGPointMake(-adjusted.left, -adjusted.top)); }

// The scroll views whose geometry changed since their content last came to rest, until the layout
// pass of their hierarchy ends (main thread only).
std::vector<Weak<UIScrollView>>& changedGeometry() {
    static auto* const views = new std::vector<Weak<UIScrollView>>;
    return *views;
}

constexpr CGFloat kIndicatorThickness = 3;
constexpr CGFloat kIndicatorInset = 3;
constexpr CGFloat kIndicatorMinimumLength = 36;
constexpr double kFlashSeconds = 0.5;       // indicators stay this long after flashScrollIndicators

// The rubber band: a finger `way` points past an edge moves the content
// (1 - 1 / (way * kBandStiffness / size + 1)) * size past it, `size` being the view's along the axis:
// nearly one to one at first, less the further it goes, never the whole size.
constexpr CGFloat kBandStiffness = 0.55;
CGFloat rubberBand(CGFloat way, CGFloat size) {
    if (way <= 0 || size <= 0) return 0;
    return (1 - 1 / (way * kBandStiffness / size + 1)) * size;
}
// The finger's way past the edge that holds the content `past` points past it (the band's inverse;
// beyond the band's reach, the way that holds it nearest).
CGFloat fingerWayPastEdge(CGFloat past, CGFloat size) {
    if (past <= 0 || size <= 0) return 0;
    past = std::min(past, size * (1 - 1.0 / 1024));
    return past * size / (kBandStiffness * (size - past));
}

}  // namespace

struct UIScrollView::Impl {
    static void registerScrolling(Class cls);
    static void registerBehaviourAndZooming(Class cls);
    static bool scrollsHorizontally(UIScrollView* self) {
        CGRect b = self->bounds();
        CGSize c = objc::send(self, UIScrollView::sel::contentSize);
        return self->alwaysBounceHorizontal_ || c.width + self->contentInset_.left + self->contentInset_.right > b.size.width;
    }
    static bool scrollsVertically(UIScrollView* self) {
        CGRect b = self->bounds();
        CGSize c = objc::send(self, UIScrollView::sel::contentSize);
        return self->alwaysBounceVertical_ || c.height + self->contentInset_.top + self->contentInset_.bottom > b.size.height;
    }
    static void tellDelegate(UIScrollView* self, const objc::Sel<void(UIScrollView*)>& s) {
        Ref<NSObject> d = self->delegate_.lock();
        if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, s.sel())) objc::send(d.get(), s, self);
    }
    static Ref<UIView> initWithFrame(UIScrollView* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, UIScrollView::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        self->setClipsToBounds(true);
        self->setMultipleTouchEnabledValue(true, uikit::key);
        addPan(self);
        return me;
    }
    // A scroll view from an interface file clips and takes several touches as one made in code does
    // (an attribute of the file may still say otherwise: the loader applies them afterwards).
    static Ref<UIView> initWithCoder(UIScrollView* self, NSCoder* coder) {
        Ref<UIView> me = objc::sendSuper(self, UIScrollView::class_(), UIView::sel::initWithCoder, coder);
        if (!me) return nullptr;
        self->setClipsToBounds(true);
        self->setMultipleTouchEnabledValue(true, uikit::key);
        if (!self->pan_) addPan(self);
        return me;
    }
    static void setBounds(UIScrollView* self, CGRect b) {
        b.origin = plain(b.origin);
        CGPoint before = objc::send(self, UIView::sel::bounds).origin;
        objc::sendSuper(self, UIScrollView::class_(), UIView::sel::setBounds, b);
        if (before.x != b.origin.x || before.y != b.origin.y) {
            if (self->dragging_ || self->flashing_) refreshIndicators(self);
            tellDelegate(self, UIScrollView::sel::scrollViewDidScroll);
            uikit::bars::contentScrollViewChanged(self);
        }
    }
    static CGPoint contentOffset(UIScrollView* self) { return objc::send(self, UIView::sel::bounds).origin; }
    static void setContentOffset(UIScrollView* self, CGPoint p) {
        p = plain(p);
        self->offsetSet_ = true;
        // An offset set after a change of geometry is where the content stands now.
        self->geometryChanged_ = false;
        self->restGeometry_ = self->currentRestGeometry();
        CGRect b = objc::send(self, UIView::sel::bounds);
        if (self->hasPreviousRest_) {
            self->hasPreviousRest_ = false;
            // The top as it stood before the insets moved the view at rest is the top.
            if (p == self->previousRest_ && b.origin == resting(self->lastAdjusted_)) return;
        }
        if (b.origin.x == p.x && b.origin.y == p.y) return;
        b.origin = p;
        objc::send(self, UIView::sel::setBounds, b);
    }
    static void setContentOffset_animated(UIScrollView* self, CGPoint p, bool animated) {
        objc::send(self, UIScrollView::sel::setContentOffset, p);
        if (animated) tellDelegate(self, UIScrollView::sel::scrollViewDidEndScrollingAnimation);
    }
    static CGSize contentSize(UIScrollView* self) { return self->contentSize_; }
    static void setContentSize(UIScrollView* self, CGSize s) {
        self->contentSizeSet_ = true;
        if (CGSizeEqualToSize(self->contentSize_, s)) return;
        self->contentSize_ = s;
        self->noteGeometryChanged();
        self->refreshAdjustedInset();
        uikit::bars::contentScrollViewChanged(self);
    }
    static UIEdgeInsets contentInset(UIScrollView* self) { return self->contentInset_; }
    static void setContentInset(UIScrollView* self, UIEdgeInsets i) {
        i = plain(i);
        if (self->contentInset_ == i) return;
        // The offset keeps the content where it was relative to the top inset, as on the platform.
        UIEdgeInsets oldAdjusted = self->computeAdjustedInset();
        self->contentInset_ = i;
        self->noteGeometryChanged();
        UIEdgeInsets nowAdjusted = self->computeAdjustedInset();
        CGPoint o = objc::send(self, UIScrollView::sel::contentOffset);
        if (self->restingApplied_ && o.y == -oldAdjusted.top && o.x == -oldAdjusted.left) {
            self->lastAdjusted_ = nowAdjusted;
            self->followGeometry(resting(nowAdjusted));
            self->rememberPreviousRest(resting(oldAdjusted));
            objc::send(self, UIScrollView::sel::adjustedContentInsetDidChange);
            tellDelegate(self, UIScrollView::sel::scrollViewDidChangeAdjustedContentInset);
            return;
        }
        self->refreshAdjustedInset();
    }
    static UIEdgeInsets adjustedContentInset(UIScrollView* self) { return self->computeAdjustedInset(); }
    static void adjustedContentInsetDidChange(UIScrollView*) {}
    static long contentInsetAdjustmentBehavior(UIScrollView* self) { return self->behavior_; }
    static void setContentInsetAdjustmentBehavior(UIScrollView* self, long b) {
        self->behavior_ = b;
        self->refreshAdjustedInset();
    }
    static void safeAreaInsetsDidChange(UIScrollView* self) {
        objc::sendSuper(self, UIScrollView::class_(), UIView::sel::safeAreaInsetsDidChange);
        self->refreshAdjustedInset();
    }
    static void layoutSubviews(UIScrollView* self) {
        objc::sendSuper(self, UIScrollView::class_(), UIView::sel::layoutSubviews);
        if (!self->contentSizeSet_ && self->contentGuide_) {
            CGSize s = self->contentGuide_->solvedFrameValue(uikit::key).size;
            if (!CGSizeEqualToSize(s, self->contentSize_)) {
                self->contentSize_ = s;
                self->noteGeometryChanged();
            }
        }
        CGSize size = objc::send(self, UIView::sel::bounds).size;
        if (!CGSizeEqualToSize(size, self->laidOutSize_)) {
            self->laidOutSize_ = size;
            self->noteGeometryChanged();
        }
        self->refreshAdjustedInset();
        if (!self->restingApplied_ && self->windowValue()) {
            self->restingApplied_ = true;
            self->arriving_ = true;
            self->noteGeometryChanged();
            if (!self->offsetSet_) {
                UIEdgeInsets a = self->computeAdjustedInset();
                self->lastAdjusted_ = a;
                CGRect b = objc::send(self, UIView::sel::bounds);
                if (b.origin.x != -a.left || b.origin.y != -a.top) {
                    b.origin = resting(a);
                    objc::send(self, UIView::sel::setBounds, b);
                }
            }
        }
    }
    static bool automaticallyAdjustsScrollIndicatorInsets(UIScrollView* self) { return self->automaticallyAdjustsIndicators_; }
    static void setAutomaticallyAdjustsScrollIndicatorInsets(UIScrollView* self, bool b) {
        self->automaticallyAdjustsIndicators_ = b;
    }
    static UIEdgeInsets scrollIndicatorInsets(UIScrollView* self) { return self->verticalIndicatorInsets_; }
    static void setScrollIndicatorInsets(UIScrollView* self, UIEdgeInsets i) {
        self->scrollIndicatorInsets_ = i;
        self->verticalIndicatorInsets_ = i;
        self->horizontalIndicatorInsets_ = i;
    }
    static UIEdgeInsets verticalScrollIndicatorInsets(UIScrollView* self) { return self->verticalIndicatorInsets_; }
    static void setVerticalScrollIndicatorInsets(UIScrollView* self, UIEdgeInsets i) { self->verticalIndicatorInsets_ = i; }
    static UIEdgeInsets horizontalScrollIndicatorInsets(UIScrollView* self) { return self->horizontalIndicatorInsets_; }
    static void setHorizontalScrollIndicatorInsets(UIScrollView* self, UIEdgeInsets i) { self->horizontalIndicatorInsets_ = i; }
    // A stored switch's getter and setter.
    template <bool UIScrollView::*Field>
    static bool flag(UIScrollView* self) {
        return self->*Field;
    }
    template <bool UIScrollView::*Field>
    static void setFlag(UIScrollView* self, bool b) {
        self->*Field = b;
    }
    static long indicatorStyle(UIScrollView* self) { return self->indicatorStyle_; }
    static void setIndicatorStyle(UIScrollView* self, long s) { self->indicatorStyle_ = s; }
    static long keyboardDismissMode(UIScrollView* self) { return self->keyboardDismissMode_; }
    static void setKeyboardDismissMode(UIScrollView* self, long m) { self->keyboardDismissMode_ = m; }
    static bool isDragging(UIScrollView* self) { return self->dragging_; }
    static bool isTracking(UIScrollView* self) { return self->tracking_; }
    static bool isDecelerating(UIScrollView* self) { return self->decelerating_; }
    static void flashScrollIndicators(UIScrollView* self) {
        self->flashing_ = true;
        refreshIndicators(self);
        Weak<UIScrollView> weak(self);
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(kFlashSeconds * 1e9)), dispatch_get_main_queue(), [weak] {
            if (Ref<UIScrollView> sv = weak.lock()) {
                sv->flashing_ = false;
                refreshIndicators(sv.get());
            }
        });
    }
    static CGFloat decelerationRate(UIScrollView* self) { return self->decelerationRate_; }
    static void setDecelerationRate(UIScrollView* self, CGFloat r) { self->decelerationRate_ = r; }
    static bool _lastTouchWasDrag(UIScrollView* self) { return self->lastTouchWasDrag_; }
    static UIView* _verticalScrollIndicator(UIScrollView* self) { return self->verticalIndicator_.get(); }
    static UIView* _horizontalScrollIndicator(UIScrollView* self) { return self->horizontalIndicator_.get(); }

    // The range of offsets a finger moves the content in and lets it rest in: from -adjusted inset
    // to the content's end. Under a navigation bar whose parts close as the content moves up, the
    // top is where the content rests under the whole bar: the bar follows the offset and the adjusted
    // inset follows the bar, so the inset as it stands would hold the content wherever the finger
    // left it, and content shorter than the screen would keep the bar closed.
    static CGRect offsetRange(UIScrollView* self) {
        CGRect b = self->bounds();
        UIEdgeInsets a = self->computeAdjustedInset();
        a.top += uikit::bars::barClosedOverContent(self);
        CGSize c = objc::send(self, UIScrollView::sel::contentSize);
        CGFloat maxX = std::max(-a.left, c.width + a.right - b.size.width), maxY = std::max(-a.top, c.height + a.bottom - b.size.height);
        return CGRectMake(-a.left, -a.top, maxX + a.left, maxY + a.top);
    }
    static CGPoint clampOffset(UIScrollView* self, CGPoint p) {
        CGRect r = offsetRange(self);
        return CGPointMake(std::clamp(p.x, r.origin.x, CGRectGetMaxX(r)), std::clamp(p.y, r.origin.y, CGRectGetMaxY(r)));
    }
    // Where content let go of at `p` (a finger lifted, or its geometry changed without one) comes to
    // rest: within the range, and where the navigation bar over it leaves no part half closed (its
    // large title's row or search area settles open or closed, the content moving with it). After a
    // change of geometry, content that stood against a bar following it (at the rest of its adjusted
    // inset) keeps the bar's parts as they were, and so does content below the bar, whose bar settles
    // on its own (UINavigationController's layout).
    static CGPoint restingOffset(UIScrollView* self, CGPoint p, bool lifted = true) {
        p = clampOffset(self, p);
        if (lifted || !self->againstBarBefore_)
            p.y = uikit::bars::settledOffsetUnderBar(self, p.y, CGRectGetMaxY(offsetRange(self)), lifted);
        return p;
    }
    // After a change of geometry that no finger made, the content comes to rest as content let go of
    // does. Answers whether it moved.
    static bool restAfterGeometryChange(UIScrollView* self) {
        RestGeometry now = self->currentRestGeometry(), was = self->restGeometry_;
        if (std::exchange(self->arriving_, false)) {
            self->restGeometry_ = now;
            return false;
        }
        if (!self->offsetSettledValue() || self->movedByFingerValue()) return false;
        auto same = [](CGFloat a, CGFloat b) { return std::fabs(a - b) < 1e-6; };
        if (same(now.size.width, was.size.width) && same(now.size.height, was.size.height) &&
            same(now.content.width, was.content.width) && same(now.content.height, was.content.height) &&
            same(now.range.origin.x, was.range.origin.x) && same(now.range.origin.y, was.range.origin.y) &&
            same(now.range.size.width, was.range.size.width) && same(now.range.size.height, was.range.size.height))
            return false;
        self->restGeometry_ = now;
        CGPoint o = objc::send(self, UIScrollView::sel::contentOffset);
        CGPoint rest = restingOffset(self, o, false);
        if (rest == o) return false;
        objc::send(self, UIScrollView::sel::setContentOffset, rest);
        return true;
    }

    // Touches: the pan makes a drag; the end of a drag pages or decelerates to its target.
    static void touchesBegan_withEvent(UIScrollView* self, NSSet* touches, UIEvent* event) {
        self->lastTouchWasDrag_ = false;
        if (auto* touch = objc::dyn<UITouch>(touches ? touches->anyObject() : nullptr)) self->touchStart_ = touch->locationInView(nullptr);
        objc::sendSuper(self, UIScrollView::class_(), UIResponder::sel::touchesBegan_withEvent, touches, event);
    }
    // A touch that goes further than a tap may (one the pan did not take: along an axis that does not
    // scroll) is a drag all the same.
    static void touchesMoved_withEvent(UIScrollView* self, NSSet* touches, UIEvent* event) {
        if (auto* touch = objc::dyn<UITouch>(touches ? touches->anyObject() : nullptr)) {
            CGPoint p = touch->locationInView(nullptr);
            if (std::hypot(p.x - self->touchStart_.x, p.y - self->touchStart_.y) > uikit::kPanHysteresis) self->lastTouchWasDrag_ = true;
        }
        objc::sendSuper(self, UIScrollView::class_(), UIResponder::sel::touchesMoved_withEvent, touches, event);
    }
    static void addPan(UIScrollView* self) {
        Ref<UIGestureRecognizer> pan = ref_cast<UIGestureRecognizer>(objc::init(
            UIScrollViewPanGestureRecognizer::alloc(), UIGestureRecognizer::sel::initWithTarget_action, static_cast<id>(self), UIScrollView::sel::_handlePan.sel()));
        self->pan_ = ref_cast<UIPanGestureRecognizer>(pan);
        objc::send(self->pan_.get(), UIGestureRecognizer::sel::setDelaysTouchesBegan, self->delaysContentTouches_);
        objc::send(static_cast<UIView*>(self), UIView::sel::addGestureRecognizer, static_cast<id>(pan.get()));
    }
    static UIPanGestureRecognizer* panGestureRecognizer(UIScrollView* self) { return self->pan_.get(); }
    static void setDelaysContentTouches(UIScrollView* self, bool b) {
        self->delaysContentTouches_ = b;
        if (self->pan_) objc::send(self->pan_.get(), UIGestureRecognizer::sel::setDelaysTouchesBegan, b);
    }
    static bool touchesShouldCancelInContentView(UIScrollView*, UIView* view) { return !objc::isKindOf(view, UIControl::class_()); }
    // The pan begins along an axis that scrolls, when the content's touch may be cancelled, and not
    // for a downward drag at the top that a sheet around takes.
    static bool gestureRecognizerShouldBegin(UIScrollView* self, UIGestureRecognizer* g) {
        if (!self->pan_ || g != self->pan_.get()) return objc::sendSuper(self, UIScrollView::class_(), UIGestureRecognizer::sel::gestureRecognizerShouldBegin, g);
        if (!self->scrollEnabled_) return NO;
        CGPoint t = objc::send(self->pan_.get(), UIPanGestureRecognizer::sel::translationInView, self->superview());
        bool h = scrollsHorizontally(self), v = scrollsVertically(self);
        bool alongH = std::fabs(t.x) >= std::fabs(t.y), alongV = std::fabs(t.y) >= std::fabs(t.x);
        if (!((h && v) || (h && alongH) || (v && alongV))) return NO;
        UIView* touched = self->pan_->touchedViewValue();
        if (touched && touched != self && uikit::touchReachedView(self->pan_->trackedTouch()) &&
            (!self->canCancelContentTouches_ || !objc::send(self, UIScrollView::sel::touchesShouldCancelInContentView, touched)))
            return NO;
        if (v && alongV && t.y > 0 && !(h && !alongV)) {
            CGPoint o = objc::send(self, UIScrollView::sel::contentOffset);
            if (o.y <= -self->computeAdjustedInset().top + 0.5)
                for (auto& other : uikit::recognizersSharingTouch(self->pan_.get())) {
                    UIView* owner = other->view();
                    if (other.get() != g && owner && self->isDescendantOfView(owner) && objc::send(other.get(), UIGestureRecognizer::sel::_takesDownwardDragsAtTop)) return NO;
                }
        }
        return YES;
    }
    static void beginDrag(UIScrollView* self) {
        self->tracking_ = true;
        self->lastTouchWasDrag_ = true;
        self->dragStartOffset_ = objc::send(self, UIScrollView::sel::contentOffset);
        self->lockedAxis_ = -1;
        if (self->directionalLock_) {
            CGPoint t = objc::send(self->pan_.get(), UIPanGestureRecognizer::sel::translationInView, self->superview());
            self->lockedAxis_ = std::fabs(t.x) >= std::fabs(t.y) ? 0 : 1;
        }
        self->dragging_ = true;
        tellDelegate(self, UIScrollView::sel::scrollViewWillBeginDragging);
        refreshIndicators(self);
    }
    // Where the finger puts the offset along one axis of a view that bounces: inside the range
    // [low, high] one to one, past an edge as the band gives it. The drag's start is first taken back
    // to the finger's way it stands for, so that a drag that starts past an edge does not jump.
    static CGFloat draggedOffset(CGFloat start, CGFloat translation, CGFloat low, CGFloat high, CGFloat size) {
        if (start < low) start = low - fingerWayPastEdge(low - start, size);
        else if (start > high) start = high + fingerWayPastEdge(start - high, size);
        CGFloat way = start - translation;
        if (way < low) return low - rubberBand(low - way, size);
        if (way > high) return high + rubberBand(way - high, size);
        return way;
    }
    static void dragMoved(UIScrollView* self) {
        CGPoint t = objc::send(self->pan_.get(), UIPanGestureRecognizer::sel::translationInView, self->superview());
        CGPoint o = self->dragStartOffset_;
        bool horizontal = scrollsHorizontally(self) && self->lockedAxis_ != 1;
        bool vertical = scrollsVertically(self) && self->lockedAxis_ != 0;
        if (!self->bounces_) {
            if (horizontal) o.x -= t.x;
            if (vertical) o.y -= t.y;
            objc::send(self, UIScrollView::sel::setContentOffset, clampOffset(self, o));
            return;
        }
        CGRect r = offsetRange(self);
        CGSize size = self->bounds().size;
        if (horizontal) o.x = draggedOffset(o.x, t.x, r.origin.x, CGRectGetMaxX(r), size.width);
        if (vertical) o.y = draggedOffset(o.y, t.y, r.origin.y, CGRectGetMaxY(r), size.height);
        objc::send(self, UIScrollView::sel::setContentOffset, o);
    }
    static void endDrag(UIScrollView* self) {
        self->tracking_ = false;
        bool horizontal = scrollsHorizontally(self) && self->lockedAxis_ != 1, vertical = scrollsVertically(self) && self->lockedAxis_ != 0;
        CGPoint v = objc::send(self->pan_.get(), UIPanGestureRecognizer::sel::velocityInView, self->superview());
        CGPoint velocity = CGPointMake(horizontal ? -v.x : 0, vertical ? -v.y : 0);
        CGPoint o = objc::send(self, UIScrollView::sel::contentOffset), target = o;
        if (self->pagingEnabled_) {
            CGSize page = self->bounds().size;
            auto snap = [](CGFloat offset, CGFloat v, CGFloat size) {
                if (size <= 0) return offset;
                CGFloat pages = offset / size;
                CGFloat n = v > 0 ? std::ceil(pages) : v < 0 ? std::floor(pages) : std::round(pages);
                return n * size;
            };
            target = CGPointMake(horizontal ? snap(o.x, velocity.x, page.width) : o.x, vertical ? snap(o.y, velocity.y, page.height) : o.y);
        } else {
            CGFloat carry = self->decelerationRate_ / (1 - self->decelerationRate_) / 1000;
            target = CGPointMake(o.x + velocity.x * carry, o.y + velocity.y * carry);
        }
        target = restingOffset(self, target);
        Ref<NSObject> d = self->delegate_.lock();
        const auto& willEnd = UIScrollView::sel::scrollViewWillEndDragging_withVelocity_targetContentOffset;
        if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, willEnd.sel())) objc::send(d.get(), willEnd, self, velocity, &target);
        bool decelerate = target.x != o.x || target.y != o.y;
        self->dragging_ = false;
        Ref<NSObject> keep = d;
        if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, UIScrollView::sel::scrollViewDidEndDragging_willDecelerate.sel()))
            objc::send(d.get(), UIScrollView::sel::scrollViewDidEndDragging_willDecelerate, self, decelerate);
        if (decelerate) {
            self->decelerating_ = true;
            tellDelegate(self, UIScrollView::sel::scrollViewWillBeginDecelerating);
            objc::send(self, UIScrollView::sel::setContentOffset, target);
            self->decelerating_ = false;
            tellDelegate(self, UIScrollView::sel::scrollViewDidEndDecelerating);
        }
        refreshIndicators(self);
    }
    static void cancelDrag(UIScrollView* self) {
        bool wasDragging = self->dragging_;
        self->tracking_ = self->dragging_ = false;
        if (wasDragging) {
            // The content settles as after a lift: what it moves is still the finger's doing.
            CGPoint rest = restingOffset(self, objc::send(self, UIScrollView::sel::contentOffset));
            self->decelerating_ = true;
            objc::send(self, UIScrollView::sel::setContentOffset, rest);
            self->decelerating_ = false;
            refreshIndicators(self);
        }
    }
    static void _handlePan(UIScrollView* self, UIPanGestureRecognizer* pan) {
        if (pan != self->pan_.get()) return;
        Ref<UIScrollView> keep(self);
        switch (pan->state()) {
            case UIGestureRecognizerStateBegan:
                beginDrag(self);
                dragMoved(self);
                break;
            case UIGestureRecognizerStateChanged:
                if (self->dragging_) dragMoved(self);
                break;
            case UIGestureRecognizerStateEnded:
                if (self->dragging_) endDrag(self);
                break;
            case UIGestureRecognizerStateCancelled: cancelDrag(self); break;
            default: break;
        }
    }

    // Indicators: shown while dragging or flashing, for axes that overflow and are not turned off.
    static Ref<UIView> makeIndicator(UIScrollView* self) {
        Ref<UIView> bar = UIView::alloc()->initWithFrame(CGRectZero);
        bar->setUserInteractionEnabled(false);
        bar->setBackgroundColor(UIColor::colorWithWhite(self->indicatorStyle_ == UIScrollViewIndicatorStyleWhite ? 1 : 0, 0.35));
        objc::send(bar->layer(), CALayer::sel::setCornerRadius, kIndicatorThickness / 2);
        self->addSubview(bar);
        return bar;
    }
    static void refreshIndicators(UIScrollView* self) {
        bool active = self->dragging_ || self->flashing_;
        CGRect b = self->bounds();
        CGSize c = objc::send(self, UIScrollView::sel::contentSize);
        UIEdgeInsets a = self->computeAdjustedInset();
        UIEdgeInsets vi = self->verticalIndicatorInsets_, hi = self->horizontalIndicatorInsets_;
        bool showV = active && self->showsVertical_ && c.height + a.top + a.bottom > b.size.height;
        bool showH = active && self->showsHorizontal_ && c.width + a.left + a.right > b.size.width;
        if (showV && !self->verticalIndicator_) self->verticalIndicator_ = makeIndicator(self);
        if (showH && !self->horizontalIndicator_) self->horizontalIndicator_ = makeIndicator(self);
        auto place = [](CGFloat visibleStart, CGFloat visibleLength, CGFloat offset, CGFloat range, CGFloat contentLength) {
            CGFloat length = std::clamp(visibleLength * visibleLength / std::max<CGFloat>(1, contentLength), kIndicatorMinimumLength, visibleLength);
            CGFloat fraction = range > 0 ? std::clamp(offset / range, CGFloat(0), CGFloat(1)) : 0;
            return std::make_pair(visibleStart + fraction * (visibleLength - length), length);
        };
        CGRect r = offsetRange(self);
        if (UIView* v = self->verticalIndicator_.get()) {
            v->setHidden(!showV);
            if (showV) {
                CGFloat top = b.origin.y + a.top + vi.top, height = b.size.height - a.top - a.bottom - vi.top - vi.bottom;
                auto [y, len] = place(top, height, b.origin.y - r.origin.y, r.size.height, c.height);
                v->setFrame(CGRectMake(CGRectGetMaxX(b) - kIndicatorInset - kIndicatorThickness - a.right - vi.right, y, kIndicatorThickness, len));
                self->bringSubviewToFront(v);
            }
        }
        if (UIView* h = self->horizontalIndicator_.get()) {
            h->setHidden(!showH);
            if (showH) {
                CGFloat left = b.origin.x + a.left + hi.left, width = b.size.width - a.left - a.right - hi.left - hi.right;
                auto [x, len] = place(left, width, b.origin.x - r.origin.x, r.size.width, c.width);
                h->setFrame(CGRectMake(x, CGRectGetMaxY(b) - kIndicatorInset - kIndicatorThickness - a.bottom - hi.bottom, len, kIndicatorThickness));
                self->bringSubviewToFront(h);
            }
        }
    }
    static CGFloat zoomScale(UIScrollView* self) { return self->zoomScale_; }
    static void setZoomScale(UIScrollView* self, CGFloat z) { objc::send(self, UIScrollView::sel::setZoomScale_animated, z, false); }
    static void setZoomScale_animated(UIScrollView* self, CGFloat z, bool) {
        z = std::clamp(z, self->minimumZoomScale_, std::max(self->minimumZoomScale_, self->maximumZoomScale_));
        if (z == self->zoomScale_) return;
        self->zoomScale_ = z;
        tellDelegate(self, UIScrollView::sel::scrollViewDidZoom);
    }
    static CGFloat minimumZoomScale(UIScrollView* self) { return self->minimumZoomScale_; }
    static void setMinimumZoomScale(UIScrollView* self, CGFloat z) { self->minimumZoomScale_ = z; }
    static CGFloat maximumZoomScale(UIScrollView* self) { return self->maximumZoomScale_; }
    static void setMaximumZoomScale(UIScrollView* self, CGFloat z) { self->maximumZoomScale_ = z; }
    static void scrollRectToVisible_animated(UIScrollView* self, CGRect r, bool animated) {
        CGRect b = objc::send(self, UIView::sel::bounds);
        UIEdgeInsets a = self->computeAdjustedInset();
        CGRect visible = UIEdgeInsetsInsetRect(b, a);
        CGPoint o = b.origin;
        CGSize c = objc::send(self, UIScrollView::sel::contentSize);
        auto axis = [](CGFloat off, CGFloat vMin, CGFloat vLen, CGFloat rMin, CGFloat rLen) {
            if (rMin < vMin) return off - (vMin - rMin);
            if (rMin + rLen > vMin + vLen) return off + std::min(rMin - vMin, (rMin + rLen) - (vMin + vLen));
            return off;
        };
        o.x = axis(o.x, visible.origin.x, visible.size.width, r.origin.x, r.size.width);
        o.y = axis(o.y, visible.origin.y, visible.size.height, r.origin.y, r.size.height);
        // Within the scrollable range.
        o.x = std::clamp(o.x, -a.left, std::max(-a.left, c.width + a.right - b.size.width));
        o.y = std::clamp(o.y, -a.top, std::max(-a.top, c.height + a.bottom - b.size.height));
        objc::send(self, UIScrollView::sel::setContentOffset_animated, o, animated);
    }
    static UILayoutGuide* contentLayoutGuide(UIScrollView* self) {
        return makeGuide(self, self->contentGuide_, "UIScrollView-contentLayoutGuide"_ns, false);
    }
    static UILayoutGuide* frameLayoutGuide(UIScrollView* self) {
        return makeGuide(self, self->frameGuide_, "UIScrollView-frameLayoutGuide"_ns, true);
    }
    static Ref<NSObject> delegate(UIScrollView* self) { return self->delegate_.lock(); }
    static void setDelegate(UIScrollView* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }
    static Ref<NSObject> refreshControl(UIScrollView* self) { return self->refreshControl_; }
    static void setRefreshControl(UIScrollView* self, id r) { self->refreshControl_ = static_cast<NSObject*>(r); }
};

UIEdgeInsets UIScrollView::computeAdjustedInset() {
    UIEdgeInsets i = contentInset_;
    if (behavior_ == UIScrollViewContentInsetAdjustmentNever) return i;
    UIEdgeInsets safe = safeAreaInsets();
    bool vertical = true, horizontal = true;
    switch (behavior_) {
        case UIScrollViewContentInsetAdjustmentAutomatic: horizontal = Impl::scrollsHorizontally(this); break;
        case UIScrollViewContentInsetAdjustmentScrollableAxes:
            vertical = Impl::scrollsVertically(this);
            horizontal = Impl::scrollsHorizontally(this);
            break;
        default: break;
    }
    if (vertical) {
        i.top += safe.top;
        i.bottom += safe.bottom;
    }
    if (horizontal) {
        i.left += safe.left;
        i.right += safe.right;
    }
    return plain(i);
}

void UIScrollView::refreshAdjustedInset() {
    UIEdgeInsets now = computeAdjustedInset();
    if (now == lastAdjusted_) return;
    noteGeometryChanged();
    UIEdgeInsets old = lastAdjusted_;
    lastAdjusted_ = now;
    // A view resting at the top stays there.
    CGPoint offset = contentOffset();
    if (restingApplied_ && offset.x == -old.left && offset.y == -old.top) {
        followGeometry(resting(now));
        rememberPreviousRest(resting(old));
    }
    objc::send(this, sel::adjustedContentInsetDidChange);
    Impl::tellDelegate(this, sel::scrollViewDidChangeAdjustedContentInset);
    uikit::bars::contentScrollViewChanged(this);
}

CGRect UIScrollView::offsetRangeValue() { return Impl::offsetRange(this); }

void UIScrollView::moveContentUnderFinger(CGFloat dy, const uikit::Key&) {
    if (dy == 0) return;
    dragStartOffset_.y += dy;
    CGPoint o = contentOffset();
    // Without a finger, the bar's parts moved with a change of geometry: the content comes to rest
    // once the layout pass ends.
    if (!movedByFingerValue()) noteGeometryChanged();
    followGeometry(CGPointMake(o.x, o.y + dy));
}

UIScrollView::RestGeometry UIScrollView::currentRestGeometry() {
    return {objc::send(this, UIView::sel::bounds).size, contentSize_, Impl::offsetRange(this)};
}

void UIScrollView::noteGeometryChanged() {
    if (geometryChanged_) return;
    geometryChanged_ = true;
    againstBarBefore_ = restingApplied_ && contentOffset().y == -lastAdjusted_.top;
    changedGeometry().emplace_back(this);
}

void UIScrollView::followGeometry(CGPoint offset) {
    bool changed = geometryChanged_;
    RestGeometry was = restGeometry_;
    setContentOffset(offset);
    geometryChanged_ = changed;
    restGeometry_ = was;
}

bool UIScrollView::settleChangedGeometry(UIView* root, const uikit::Key&) {
    std::vector<Weak<UIScrollView>>& list = changedGeometry();
    if (list.empty()) return false;
    // Those of other hierarchies wait for their own pass; settling one may note changes in others
    // (a bar that follows the content lays out its controller's views), which join the list anew.
    std::vector<Weak<UIScrollView>> taken;
    taken.swap(list);
    std::vector<Ref<UIScrollView>> due;
    for (auto& weak : taken) {
        Ref<UIScrollView> view = weak.lock();
        if (!view || !view->geometryChanged_) continue;
        if (view->rootView() != root) list.push_back(std::move(weak));
        else due.push_back(std::move(view));
    }
    bool moved = false;
    for (auto& view : due) {
        if (!view->geometryChanged_) continue;  // settled, or set by code, as another one settled
        view->geometryChanged_ = false;
        moved |= Impl::restAfterGeometryChange(view.get());
    }
    return moved;
}

void UIScrollView::rememberPreviousRest(CGPoint rest) {
    if (rest == resting(lastAdjusted_)) return;
    previousRest_ = rest;
    hasPreviousRest_ = true;
    Weak<UIScrollView> weak(this);
    dispatch_async(dispatch_get_main_queue(), [weak] {
        if (Ref<UIScrollView> sv = weak.lock()) sv->hasPreviousRest_ = false;
    });
}

void UIScrollView::Impl::registerScrolling(Class cls) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        // The offset is the bounds' origin; any change of it is a scroll.
        objc::method<&Impl::setBounds>(UIView::sel::setBounds),
        OBJC_METHOD(contentOffset),
        OBJC_METHOD(setContentOffset),
        OBJC_METHOD(setContentOffset_animated),
        OBJC_METHOD(contentSize),
        OBJC_METHOD(setContentSize),
        OBJC_METHOD(contentInset),
        OBJC_METHOD(setContentInset),
        OBJC_METHOD(adjustedContentInset),
        OBJC_METHOD(adjustedContentInsetDidChange),
        OBJC_METHOD(contentInsetAdjustmentBehavior),
        OBJC_METHOD(setContentInsetAdjustmentBehavior),
        objc::method<&Impl::safeAreaInsetsDidChange>(UIView::sel::safeAreaInsetsDidChange),
        objc::method<&Impl::touchesBegan_withEvent>(UIResponder::sel::touchesBegan_withEvent),
        objc::method<&Impl::touchesMoved_withEvent>(UIResponder::sel::touchesMoved_withEvent),
        // Dragging: the pan and what the content gets of its touches.
        OBJC_METHOD(panGestureRecognizer),
        OBJC_METHOD(_handlePan),
        objc::method<&Impl::gestureRecognizerShouldBegin>(UIGestureRecognizer::sel::gestureRecognizerShouldBegin),
        objc::method<&Impl::flag<&UIScrollView::delaysContentTouches_>>(sel::delaysContentTouches),
        OBJC_METHOD(setDelaysContentTouches),
        objc::method<&Impl::flag<&UIScrollView::canCancelContentTouches_>>(sel::canCancelContentTouches),
        objc::method<&Impl::setFlag<&UIScrollView::canCancelContentTouches_>>(sel::setCanCancelContentTouches),
        OBJC_METHOD(touchesShouldCancelInContentView),
        // Layout: subviews in content coordinates (the bounds origin does it); the content size follows
        // the content layout guide when it was not set; the first pass in a window puts the offset at
        // rest.
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        // Indicators and behaviour flags (values).
        OBJC_METHOD(automaticallyAdjustsScrollIndicatorInsets),
        OBJC_METHOD(setAutomaticallyAdjustsScrollIndicatorInsets),
        OBJC_METHOD(scrollIndicatorInsets),
        OBJC_METHOD(setScrollIndicatorInsets),
        OBJC_METHOD(verticalScrollIndicatorInsets),
        OBJC_METHOD(setVerticalScrollIndicatorInsets),
        OBJC_METHOD(horizontalScrollIndicatorInsets),
        OBJC_METHOD(setHorizontalScrollIndicatorInsets),
    });
}

void UIScrollView::Impl::registerBehaviourAndZooming(Class cls) {
    objc::methods(cls, {
        objc::method<&Impl::flag<&UIScrollView::showsVertical_>>(sel::showsVerticalScrollIndicator),
        objc::method<&Impl::setFlag<&UIScrollView::showsVertical_>>(sel::setShowsVerticalScrollIndicator),
        objc::method<&Impl::flag<&UIScrollView::showsHorizontal_>>(sel::showsHorizontalScrollIndicator),
        objc::method<&Impl::setFlag<&UIScrollView::showsHorizontal_>>(sel::setShowsHorizontalScrollIndicator),
        objc::method<&Impl::flag<&UIScrollView::bounces_>>(sel::bounces),
        objc::method<&Impl::setFlag<&UIScrollView::bounces_>>(sel::setBounces),
        objc::method<&Impl::flag<&UIScrollView::alwaysBounceVertical_>>(sel::alwaysBounceVertical),
        objc::method<&Impl::setFlag<&UIScrollView::alwaysBounceVertical_>>(sel::setAlwaysBounceVertical),
        objc::method<&Impl::flag<&UIScrollView::alwaysBounceHorizontal_>>(sel::alwaysBounceHorizontal),
        objc::method<&Impl::setFlag<&UIScrollView::alwaysBounceHorizontal_>>(sel::setAlwaysBounceHorizontal),
        objc::method<&Impl::flag<&UIScrollView::scrollEnabled_>>(sel::isScrollEnabled),
        objc::method<&Impl::setFlag<&UIScrollView::scrollEnabled_>>(sel::setScrollEnabled),
        objc::method<&Impl::flag<&UIScrollView::pagingEnabled_>>(sel::isPagingEnabled),
        objc::method<&Impl::setFlag<&UIScrollView::pagingEnabled_>>(sel::setPagingEnabled),
        objc::method<&Impl::flag<&UIScrollView::directionalLock_>>(sel::isDirectionalLockEnabled),
        objc::method<&Impl::setFlag<&UIScrollView::directionalLock_>>(sel::setDirectionalLockEnabled),
        objc::method<&Impl::flag<&UIScrollView::scrollsToTop_>>(sel::scrollsToTop),
        objc::method<&Impl::setFlag<&UIScrollView::scrollsToTop_>>(sel::setScrollsToTop),
    });
    objc::methods(cls, {
        OBJC_METHOD(indicatorStyle),
        OBJC_METHOD(setIndicatorStyle),
        OBJC_METHOD(keyboardDismissMode),
        OBJC_METHOD(setKeyboardDismissMode),
        OBJC_METHOD(isDragging),
        OBJC_METHOD(isTracking),
        OBJC_METHOD(isDecelerating),
        OBJC_METHOD(flashScrollIndicators),
        OBJC_METHOD(decelerationRate),
        OBJC_METHOD(setDecelerationRate),
        OBJC_METHOD(_lastTouchWasDrag),
        OBJC_METHOD(_verticalScrollIndicator),
        OBJC_METHOD(_horizontalScrollIndicator),
        // Zooming: the scale only (clamped), told to the delegate.
        OBJC_METHOD(zoomScale),
        OBJC_METHOD(setZoomScale),
        OBJC_METHOD(setZoomScale_animated),
        OBJC_METHOD(minimumZoomScale),
        OBJC_METHOD(setMinimumZoomScale),
        OBJC_METHOD(maximumZoomScale),
        OBJC_METHOD(setMaximumZoomScale),
        // The smallest scroll that shows the rectangle (content coordinates) inside the inset bounds.
        OBJC_METHOD(scrollRectToVisible_animated),
        OBJC_METHOD(contentLayoutGuide),
        OBJC_METHOD(frameLayoutGuide),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(refreshControl),
        OBJC_METHOD(setRefreshControl),
    });
}

OBJC_IMPLEMENTATION(UIScrollView) {
    Impl::registerScrolling(cls);
    Impl::registerBehaviourAndZooming(cls);
}
