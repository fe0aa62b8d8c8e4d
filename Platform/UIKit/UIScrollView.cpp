// UIScrollView: offset as bounds origin, insets and their adjustment, delegate calls, guides.
#include "UIKit/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UILayoutGuide.h"

namespace {

using S = UIScrollView::sel;
using SV = UIScrollView;

void tellDelegate(SV* self, const objc::Sel<void(SV*)>& s) {
    Ref<NSObject> d = self->delegate_.lock();
    if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, s.sel())) objc::send(d.get(), s, self);
}

bool scrollsVertically(SV* self) {
    CGRect b = self->bounds();
    CGSize c = objc::send(self, S::contentSize);
    return self->alwaysBounceVertical_ || c.height + self->contentInset_.top + self->contentInset_.bottom > b.size.height;
}

bool scrollsHorizontally(SV* self) {
    CGRect b = self->bounds();
    CGSize c = objc::send(self, S::contentSize);
    return self->alwaysBounceHorizontal_ || c.width + self->contentInset_.left + self->contentInset_.right > b.size.width;
}

// The guides start at the content origin (the scroll view's own edges in its subviews' layout); the
// frame guide is as large as the scroll view, the content guide as large as its content says.
UILayoutGuide* makeGuide(SV* self, Ref<UILayoutGuide>& slot, NSString* identifier, bool frame) {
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

CGPoint resting(UIEdgeInsets adjusted) { return CGPointMake(-adjusted.left, -adjusted.top); }

}  // namespace

UIEdgeInsets UIScrollView::computeAdjustedInset() {
    UIEdgeInsets i = contentInset_;
    if (behavior_ == UIScrollViewContentInsetAdjustmentNever) return i;
    UIEdgeInsets safe = safeAreaInsets();
    bool vertical = true, horizontal = true;
    switch (behavior_) {
        case UIScrollViewContentInsetAdjustmentAutomatic: horizontal = scrollsHorizontally(this); break;
        case UIScrollViewContentInsetAdjustmentScrollableAxes:
            vertical = scrollsVertically(this);
            horizontal = scrollsHorizontally(this);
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
    return i;
}

void UIScrollView::refreshAdjustedInset() {
    UIEdgeInsets now = computeAdjustedInset();
    if (now == lastAdjusted_) return;
    UIEdgeInsets old = lastAdjusted_;
    lastAdjusted_ = now;
    // A view resting at the top stays there.
    CGPoint offset = contentOffset();
    if (restingApplied_ && offset.x == -old.left && offset.y == -old.top) setContentOffset(resting(now));
    objc::send(this, sel::adjustedContentInsetDidChange);
    tellDelegate(this, sel::scrollViewDidChangeAdjustedContentInset);
}

OBJC_IMPLEMENTATION(UIScrollView) {
    objc::addMethod(cls, UIView::sel::initWithFrame, [](SV* self, CGRect frame) -> Ref<UIView> {
        Ref<UIView> me = objc::sendSuper(self, SV::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        self->setClipsToBounds(true);
        self->multipleTouchEnabled_ = true;
        return me;
    });

    // The offset is the bounds' origin; any change of it is a scroll.
    objc::addMethod(cls, UIView::sel::setBounds, [](SV* self, CGRect b) {
        CGPoint before = objc::send(self, UIView::sel::bounds).origin;
        objc::sendSuper(self, SV::class_(), UIView::sel::setBounds, b);
        if (before.x != b.origin.x || before.y != b.origin.y) tellDelegate(self, S::scrollViewDidScroll);
    });
    objc::addMethod(cls, S::contentOffset, [](SV* self) { return objc::send(self, UIView::sel::bounds).origin; });
    objc::addMethod(cls, S::setContentOffset, [](SV* self, CGPoint p) {
        self->offsetSet_ = true;
        CGRect b = objc::send(self, UIView::sel::bounds);
        if (b.origin.x == p.x && b.origin.y == p.y) return;
        b.origin = p;
        objc::send(self, UIView::sel::setBounds, b);
    });
    objc::addMethod(cls, S::setContentOffset_animated, [](SV* self, CGPoint p, bool animated) {
        objc::send(self, S::setContentOffset, p);
        if (animated) tellDelegate(self, S::scrollViewDidEndScrollingAnimation);
    });
    objc::addMethod(cls, S::contentSize, [](SV* self) { return self->contentSize_; });
    objc::addMethod(cls, S::setContentSize, [](SV* self, CGSize s) {
        self->contentSizeSet_ = true;
        if (CGSizeEqualToSize(self->contentSize_, s)) return;
        self->contentSize_ = s;
        self->refreshAdjustedInset();
    });
    objc::addMethod(cls, S::contentInset, [](SV* self) { return self->contentInset_; });
    objc::addMethod(cls, S::setContentInset, [](SV* self, UIEdgeInsets i) {
        if (self->contentInset_ == i) return;
        // The offset keeps the content where it was relative to the top inset, as on the platform.
        UIEdgeInsets oldAdjusted = self->computeAdjustedInset();
        self->contentInset_ = i;
        UIEdgeInsets nowAdjusted = self->computeAdjustedInset();
        CGPoint o = objc::send(self, S::contentOffset);
        if (self->restingApplied_ && o.y == -oldAdjusted.top && o.x == -oldAdjusted.left) {
            self->lastAdjusted_ = nowAdjusted;
            objc::send(self, S::setContentOffset, resting(nowAdjusted));
            objc::send(self, S::adjustedContentInsetDidChange);
            tellDelegate(self, S::scrollViewDidChangeAdjustedContentInset);
            return;
        }
        self->refreshAdjustedInset();
    });
    objc::addMethod(cls, S::adjustedContentInset, [](SV* self) { return self->computeAdjustedInset(); });
    objc::addMethod(cls, S::adjustedContentInsetDidChange, [](SV*) {});
    objc::addMethod(cls, S::contentInsetAdjustmentBehavior, [](SV* self) { return self->behavior_; });
    objc::addMethod(cls, S::setContentInsetAdjustmentBehavior, [](SV* self, long b) {
        self->behavior_ = b;
        self->refreshAdjustedInset();
    });
    objc::addMethod(cls, UIView::sel::safeAreaInsetsDidChange, [](SV* self) {
        objc::sendSuper(self, SV::class_(), UIView::sel::safeAreaInsetsDidChange);
        self->refreshAdjustedInset();
    });

    // Layout: subviews in content coordinates (the bounds origin does it); the content size follows
    // the content layout guide when it was not set; the first pass in a window puts the offset at
    // rest.
    objc::addMethod(cls, UIView::sel::layoutSubviews, [](SV* self) {
        objc::sendSuper(self, SV::class_(), UIView::sel::layoutSubviews);
        if (!self->contentSizeSet_ && self->contentGuide_) {
            CGSize s = self->contentGuide_->solvedFrame_.size;
            if (!CGSizeEqualToSize(s, self->contentSize_)) self->contentSize_ = s;
        }
        self->refreshAdjustedInset();
        if (!self->restingApplied_ && self->windowValue()) {
            self->restingApplied_ = true;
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
    });

    // Indicators and behaviour flags (values).
    objc::addMethod(cls, S::automaticallyAdjustsScrollIndicatorInsets, [](SV* self) { return self->automaticallyAdjustsIndicators_; });
    objc::addMethod(cls, S::setAutomaticallyAdjustsScrollIndicatorInsets, [](SV* self, bool b) { self->automaticallyAdjustsIndicators_ = b; });
    objc::addMethod(cls, S::scrollIndicatorInsets, [](SV* self) { return self->verticalIndicatorInsets_; });
    objc::addMethod(cls, S::setScrollIndicatorInsets, [](SV* self, UIEdgeInsets i) {
        self->scrollIndicatorInsets_ = i;
        self->verticalIndicatorInsets_ = i;
        self->horizontalIndicatorInsets_ = i;
    });
    objc::addMethod(cls, S::verticalScrollIndicatorInsets, [](SV* self) { return self->verticalIndicatorInsets_; });
    objc::addMethod(cls, S::setVerticalScrollIndicatorInsets, [](SV* self, UIEdgeInsets i) { self->verticalIndicatorInsets_ = i; });
    objc::addMethod(cls, S::horizontalScrollIndicatorInsets, [](SV* self) { return self->horizontalIndicatorInsets_; });
    objc::addMethod(cls, S::setHorizontalScrollIndicatorInsets, [](SV* self, UIEdgeInsets i) { self->horizontalIndicatorInsets_ = i; });
#define SV_BOOL(getter, setter, field)                                       \
    objc::addMethod(cls, S::getter, [](SV* self) { return self->field; }); \
    objc::addMethod(cls, S::setter, [](SV* self, bool b) { self->field = b; });
    SV_BOOL(showsVerticalScrollIndicator, setShowsVerticalScrollIndicator, showsVertical_)
    SV_BOOL(showsHorizontalScrollIndicator, setShowsHorizontalScrollIndicator, showsHorizontal_)
    SV_BOOL(bounces, setBounces, bounces_)
    SV_BOOL(alwaysBounceVertical, setAlwaysBounceVertical, alwaysBounceVertical_)
    SV_BOOL(alwaysBounceHorizontal, setAlwaysBounceHorizontal, alwaysBounceHorizontal_)
    SV_BOOL(isScrollEnabled, setScrollEnabled, scrollEnabled_)
    SV_BOOL(isPagingEnabled, setPagingEnabled, pagingEnabled_)
    SV_BOOL(isDirectionalLockEnabled, setDirectionalLockEnabled, directionalLock_)
    SV_BOOL(scrollsToTop, setScrollsToTop, scrollsToTop_)
#undef SV_BOOL
    objc::addMethod(cls, S::indicatorStyle, [](SV* self) { return self->indicatorStyle_; });
    objc::addMethod(cls, S::setIndicatorStyle, [](SV* self, long s) { self->indicatorStyle_ = s; });
    objc::addMethod(cls, S::keyboardDismissMode, [](SV* self) { return self->keyboardDismissMode_; });
    objc::addMethod(cls, S::setKeyboardDismissMode, [](SV* self, long m) { self->keyboardDismissMode_ = m; });
    objc::addMethod(cls, S::isDragging, [](SV*) { return false; });
    objc::addMethod(cls, S::isTracking, [](SV*) { return false; });
    objc::addMethod(cls, S::isDecelerating, [](SV*) { return false; });
    objc::addMethod(cls, S::flashScrollIndicators, [](SV*) {});

    // Zooming: the scale only (clamped), told to the delegate.
    objc::addMethod(cls, S::zoomScale, [](SV* self) { return self->zoomScale_; });
    objc::addMethod(cls, S::setZoomScale, [](SV* self, CGFloat z) { objc::send(self, S::setZoomScale_animated, z, false); });
    objc::addMethod(cls, S::setZoomScale_animated, [](SV* self, CGFloat z, bool) {
        z = std::clamp(z, self->minimumZoomScale_, std::max(self->minimumZoomScale_, self->maximumZoomScale_));
        if (z == self->zoomScale_) return;
        self->zoomScale_ = z;
        tellDelegate(self, S::scrollViewDidZoom);
    });
    objc::addMethod(cls, S::minimumZoomScale, [](SV* self) { return self->minimumZoomScale_; });
    objc::addMethod(cls, S::setMinimumZoomScale, [](SV* self, CGFloat z) { self->minimumZoomScale_ = z; });
    objc::addMethod(cls, S::maximumZoomScale, [](SV* self) { return self->maximumZoomScale_; });
    objc::addMethod(cls, S::setMaximumZoomScale, [](SV* self, CGFloat z) { self->maximumZoomScale_ = z; });

    // The smallest scroll that shows the rectangle (content coordinates) inside the inset bounds.
    objc::addMethod(cls, S::scrollRectToVisible_animated, [](SV* self, CGRect r, bool animated) {
        CGRect b = objc::send(self, UIView::sel::bounds);
        UIEdgeInsets a = self->computeAdjustedInset();
        CGRect visible = UIEdgeInsetsInsetRect(b, a);
        CGPoint o = b.origin;
        CGSize c = objc::send(self, S::contentSize);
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
        objc::send(self, S::setContentOffset_animated, o, animated);
    });

    objc::addMethod(cls, S::contentLayoutGuide, [](SV* self) {
        return makeGuide(self, self->contentGuide_, "UIScrollView-contentLayoutGuide"_ns, false);
    });
    objc::addMethod(cls, S::frameLayoutGuide, [](SV* self) {
        return makeGuide(self, self->frameGuide_, "UIScrollView-frameLayoutGuide"_ns, true);
    });
    objc::addMethod(cls, S::delegate, [](SV* self) { return self->delegate_.lock(); });
    objc::addMethod(cls, S::setDelegate, [](SV* self, id d) { self->delegate_ = static_cast<NSObject*>(d); });
    objc::addMethod(cls, S::refreshControl, [](SV* self) { return self->refreshControl_; });
    objc::addMethod(cls, S::setRefreshControl, [](SV* self, id r) { self->refreshControl_ = static_cast<NSObject*>(r); });
}
