// UIPageControl: pages, dots, the background style and the taps that change the page.
#include "UIKit/UIPageControl.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIControlDrawing_internal.h"
#include "UIKit/UIKit_internal.h"

namespace {

// Half of this, 3.5, is the corner radius in drawRect, which turns each square into a circle.
constexpr CGFloat kDotDiameter = 7;
// Serves both as the step between dot centres and as the margin from the ends of the area to the
// first and last centre.
constexpr CGFloat kDotSpacing = 16;
constexpr CGFloat kPageControlHeight = 26;

}  // namespace

// Setters store a value and ask for a redraw. Drawing reads the values back by message, so a
// subclass that overrides a getter changes what is drawn, while clamping and touch handling work
// on the fields. Size, drawing and tap position share sizeForNumberOfPages, so they agree on where
// the dots are.
struct UIPageControl::Impl {
    static Ref<UIView> initWithFrame(UIPageControl* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, UIPageControl::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        self->setOpaque(false);
        // The dots are centred in the bounds, so a new size needs a fresh drawing; other content
        // modes would stretch or shift the old picture.
        self->setContentModeValue(UIViewContentModeRedraw, uikit::key);
        return me;
    }
    static void updateHidden(UIPageControl* self) {
        bool hide = self->hidesForSinglePage_ && self->pages_ <= 1;
        // setHidden is called just when the computed answer flips. While it stays the same, a
        // hidden state set by the app is left alone.
        if (hide != self->hiddenForSinglePage_) {
            self->hiddenForSinglePage_ = hide;
            self->setHidden(hide);
        }
    }
    static long numberOfPages(UIPageControl* self) { return self->pages_; }
    static void setNumberOfPages(UIPageControl* self, long n) {
        self->pages_ = std::max(0L, n);
        // Must follow the new count. Going from 5 pages to 3 while on page 4 gives page 2. With 0
        // pages the inner max keeps the upper bound at 0, since std::clamp requires it not to be
        // below the lower one.
        self->current_ = std::clamp(self->current_, 0L, std::max(0L, self->pages_ - 1));
        updateHidden(self);
        // The natural width depends on the count, so layout has to ask for it again.
        objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
        self->setNeedsDisplay();
    }
    static long currentPage(UIPageControl* self) { return self->current_; }
    static void setCurrentPage(UIPageControl* self, long p) {
        // Out of range pages are clamped without complaint. No event is sent here; valueChanged
        // comes from taps alone.
        self->current_ = std::clamp(p, 0L, std::max(0L, self->pages_ - 1));
        self->setNeedsDisplay();
    }
    static bool hidesForSinglePage(UIPageControl* self) { return self->hidesForSinglePage_; }
    static void setHidesForSinglePage(UIPageControl* self, bool b) {
        self->hidesForSinglePage_ = b;
        updateHidden(self);
    }
    static Ref<UIColor> pageIndicatorTintColor(UIPageControl* self) { return self->pageIndicatorTint_; }
    static void setPageIndicatorTintColor(UIPageControl* self, UIColor* c) {
        self->pageIndicatorTint_ = c;
        self->setNeedsDisplay();
    }
    static Ref<UIColor> currentPageIndicatorTintColor(UIPageControl* self) { return self->currentPageIndicatorTint_; }
    static void setCurrentPageIndicatorTintColor(UIPageControl* self, UIColor* c) {
        self->currentPageIndicatorTint_ = c;
        self->setNeedsDisplay();
    }
    static long backgroundStyle(UIPageControl* self) { return self->backgroundStyle_; }
    static void setBackgroundStyle(UIPageControl* self, long s) {
        self->backgroundStyle_ = s;
        self->setNeedsDisplay();
    }
    static CGSize sizeForNumberOfPages(UIPageControl*, long n) {
        // 3 pages give 3 * 16 + 16 = 64 by 26; zero or a negative count gives 16 by 26.
        return CGSizeMake(std::max(0L, n) * kDotSpacing + kDotSpacing, kPageControlHeight);
    }
    static CGSize intrinsicContentSize(UIPageControl* self) {
        return objc::send(self, UIPageControl::sel::sizeForNumberOfPages, objc::send(self, UIPageControl::sel::numberOfPages));
    }
    // The proposed size is ignored: the control asks for its natural size whatever room is
    // offered.
    static CGSize sizeThatFits(UIPageControl* self, CGSize) { return intrinsicContentSize(self); }
    // The rectangle the dots take, centred in the bounds.
    static CGRect dotsRect(UIPageControl* self) {
        CGRect b = self->bounds();
        CGSize s = objc::send(self, UIPageControl::sel::sizeForNumberOfPages, self->pages_);
        // With 3 pages in bounds of 200 by 30 the area starts at x 68, y 2. If the dots are wider
        // than the bounds the offset turns negative and they stick out evenly on both sides.
        return CGRectMake(b.origin.x + std::round((b.size.width - s.width) / 2),
                          b.origin.y + std::round((b.size.height - s.height) / 2), s.width, s.height);
    }
    static void drawRect(UIPageControl* self, CGRect) {
        long n = objc::send(self, UIPageControl::sel::numberOfPages);
        if (n <= 0) return;
        CGRect area = dotsRect(self);
        if (objc::send(self, UIPageControl::sel::backgroundStyle) == UIPageControlBackgroundStyleProminent)
            uikit::fillRoundedRect(area, area.size.height / 2, UIColor::systemFillColor());
        Ref<UIColor> other = objc::send(self, UIPageControl::sel::pageIndicatorTintColor);
        // The fallback is chosen at drawing time, so the stored tint stays null and the getter
        // keeps reporting that none was set.
        if (!other) other = UIColor::tertiaryLabelColor();
        Ref<UIColor> current = objc::send(self, UIPageControl::sel::currentPageIndicatorTintColor);
        if (!current) current = UIColor::labelColor();
        long page = objc::send(self, UIPageControl::sel::currentPage);
        for (long i = 0; i < n; ++i) {
            // For an area starting at x 68 the centres fall at 84, 100 and 116, and the first dot
            // spans 80.5 to 87.5.
            CGFloat cx = area.origin.x + kDotSpacing * (i + 1), cy = area.origin.y + area.size.height / 2;
            CGRect dot = CGRectMake(cx - kDotDiameter / 2, cy - kDotDiameter / 2, kDotDiameter, kDotDiameter);
            uikit::fillRoundedRect(dot, kDotDiameter / 2, i == page ? current : other);
        }
    }
    static void endTrackingWithTouch_withEvent(UIPageControl* self, UITouch* touch, UIEvent*) {
        if (!touch || self->pages_ <= 0) return;
        CGPoint p = touch->locationInView(self);
        // Lifting the finger outside the control cancels the tap.
        if (!self->pointInside(p)) return;
        CGRect area = dotsRect(self);
        // For an area from 68 to 132 the middle is 100: a tap at 99 goes back, one at 100 goes
        // forward.
        long page = self->current_ + (p.x < area.origin.x + area.size.width / 2 ? -1 : 1);
        page = std::clamp(page, 0L, self->pages_ - 1);
        // At either end the clamp gives the current page again, and no event is sent because
        // nothing changed.
        if (page == self->current_) return;
        // The setter or an action may drop the last outside reference, so the control holds itself
        // until both are done.
        Ref<UIPageControl> keep(self);
        // The page is set before the event goes out, so handlers that read currentPage see the new
        // one.
        objc::send(self, UIPageControl::sel::setCurrentPage, page);
        self->sendActionsForControlEvents(UIControlEventValueChanged);
    }
};

OBJC_IMPLEMENTATION(UIPageControl) {
    // Selectors inherited from UIView and UIControl are named in full with their base; OBJC_METHOD
    // serves those declared by this class.
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(numberOfPages),
        OBJC_METHOD(setNumberOfPages),
        OBJC_METHOD(currentPage),
        OBJC_METHOD(setCurrentPage),
        OBJC_METHOD(hidesForSinglePage),
        OBJC_METHOD(setHidesForSinglePage),
        OBJC_METHOD(pageIndicatorTintColor),
        OBJC_METHOD(setPageIndicatorTintColor),
        OBJC_METHOD(currentPageIndicatorTintColor),
        OBJC_METHOD(setCurrentPageIndicatorTintColor),
        OBJC_METHOD(backgroundStyle),
        OBJC_METHOD(setBackgroundStyle),
        OBJC_METHOD(sizeForNumberOfPages),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
        objc::method<&Impl::endTrackingWithTouch_withEvent>(UIControl::sel::endTrackingWithTouch_withEvent),
    });
}
