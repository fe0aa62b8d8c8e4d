// UIActivityIndicatorView: styles, sizes, hiding while stopped, drawing.
#include "UIKit/UIActivityIndicatorView.h"

#include <cmath>

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIKit_internal.h"

namespace {

// Must stay at least 2, because drawRect divides by kSpokes - 1 when it fades the spokes.
constexpr int kSpokes = 8;
constexpr CGFloat kSmallSide = 20, kLargeSide = 37;
constexpr CGFloat kMinimumSpokeAlpha = 0.25;

bool isLarge(long style) { return style == UIActivityIndicatorViewStyleLarge || style == UIActivityIndicatorViewStyleWhiteLarge; }
bool isWhite(long style) { return style == UIActivityIndicatorViewStyleWhite || style == UIActivityIndicatorViewStyleWhiteLarge; }
// The one place where a style becomes a size; the initial frame, the intrinsic size and the
// drawing all rely on it. Any style not listed as large gets 20 points.
CGFloat side(long style) { return isLarge(style) ? kLargeSide : kSmallSide; }

}  // namespace

struct UIActivityIndicatorView::Impl {
    // Runs once the superclass has initialised the view. The spokes are centred in the bounds, so
    // the redraw content mode is needed to draw them afresh after a resize instead of stretching
    // the old picture.
    static void setUp(UIActivityIndicatorView* self) {
        self->setOpaque(false);
        self->setUserInteractionEnabledValue(false, uikit::key);
        self->setContentModeValue(UIViewContentModeRedraw, uikit::key);
        if (self->hidesWhenStopped_ && !self->animating_) self->setHidden(true);
    }
    static Ref<UIView> initWithFrame(UIActivityIndicatorView* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, UIActivityIndicatorView::class_(), UIView::sel::initWithFrame, frame);
        if (me) setUp(self);
        return me;
    }
    // The style is stored first, so code run during initialisation already sees it. The
    // initWithFrame message then leads through the override above and so to setUp. A large style
    // starts with a 37 by 37 frame.
    static Ref<UIActivityIndicatorView> initWithActivityIndicatorStyle(UIActivityIndicatorView* self, long style) {
        self->style_ = style;
        CGFloat s = side(style);
        Ref<UIView> me = objc::send(static_cast<UIView*>(self), UIView::sel::initWithFrame, CGRectMake(0, 0, s, s));
        return me ? Ref<UIActivityIndicatorView>(self) : nullptr;
    }
    static long activityIndicatorViewStyle(UIActivityIndicatorView* self) { return self->style_; }
    static void setActivityIndicatorViewStyle(UIActivityIndicatorView* self, long style) {
        self->style_ = style;
        // A new style can change the side, say from 20 to 37, as well as the default colour, so
        // both layout and drawing have to be refreshed.
        objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
        self->setNeedsDisplay();
    }
    static Ref<UIColor> color(UIActivityIndicatorView* self) {
        // A colour that was set wins over the style. The fallback is worked out on each call and
        // not stored, so it follows later style changes, and setting a null colour brings it back.
        if (self->color_) return self->color_;
        return isWhite(self->style_) ? UIColor::whiteColor() : UIColor::secondaryLabelColor();
    }
    static void setColor(UIActivityIndicatorView* self, UIColor* c) {
        self->color_ = c;
        self->setNeedsDisplay();
    }
    static bool hidesWhenStopped(UIActivityIndicatorView* self) { return self->hidesWhenStopped_; }
    static void setHidesWhenStopped(UIActivityIndicatorView* self, bool b) {
        // A stopped indicator shows exactly when it does not hide when stopped.
        self->hidesWhenStopped_ = b;
        // While animating, only the flag changes; stopAnimating applies it later.
        if (!self->animating_) self->setHidden(b);
    }
    static void startAnimating(UIActivityIndicatorView* self) {
        // A repeated start does nothing, so it does not show an indicator that the caller has
        // hidden in the meantime.
        if (self->animating_) return;
        self->animating_ = true;
        if (self->hidesWhenStopped_) self->setHidden(false);
        self->setNeedsDisplay();
    }
    static void stopAnimating(UIActivityIndicatorView* self) {
        if (!self->animating_) return;
        self->animating_ = false;
        // With hidesWhenStopped off, the indicator stays visible after stopping.
        if (self->hidesWhenStopped_) self->setHidden(true);
    }
    static bool isAnimating(UIActivityIndicatorView* self) { return self->animating_; }
    static CGSize intrinsicContentSize(UIActivityIndicatorView* self) {
        // The style is asked for by message, as in drawRect, so an override of the getter changes
        // the size and the drawing together.
        CGFloat s = side(objc::send(self, UIActivityIndicatorView::sel::activityIndicatorViewStyle));
        return CGSizeMake(s, s);
    }
    // The proposed size is ignored, since the style alone decides.
    static CGSize sizeThatFits(UIActivityIndicatorView* self, CGSize) { return intrinsicContentSize(self); }
    static void drawRect(UIActivityIndicatorView* self, CGRect) {
        CGContextRef ctx = UIGraphicsGetCurrentContext();
        if (!ctx) return;
        CGRect b = self->bounds();
        CGFloat s = side(objc::send(self, UIActivityIndicatorView::sel::activityIndicatorViewStyle));
        CGPoint c = CGPointMake(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2);
        // For a side of 20 these are 10, 4.5 and 1.8. The size comes from the style, so larger
        // bounds only add space around the spokes.
        CGFloat outer = s / 2, inner = outer * 0.45, width = s * 0.09;
        Ref<UIColor> color = objc::send(self, UIActivityIndicatorView::sel::color);
        CGContextSetLineWidth(ctx, width);
        CGContextSetLineCap(ctx, kCGLineCapRound);
        for (int i = 0; i < kSpokes; ++i) {
            // Starts at the top and, as y grows downwards, goes clockwise in steps of 45 degrees:
            // i = 2 gives angle 0, the spoke pointing right.
            double angle = -M_PI / 2 + i * 2 * M_PI / kSpokes;
            // Falls evenly from 1 at i = 0 to 0.25 at i = 7; i = 3 gives about 0.68.
            CGFloat alpha = 1 - (1 - kMinimumSpokeAlpha) * i / (kSpokes - 1);
            Ref<UIColor> spoke = color->colorWithAlphaComponent(alpha);
            spoke->setStroke();
            CGContextMoveToPoint(ctx, c.x + inner * std::cos(angle), c.y + inner * std::sin(angle));
            // The round cap adds half the line width beyond the end point. Ending at 10 - 0.9 =
            // 9.1 makes the tip reach just 10, inside the side.
            CGContextAddLineToPoint(ctx, c.x + (outer - width / 2) * std::cos(angle), c.y + (outer - width / 2) * std::sin(angle));
            // Each spoke is stroked on its own because one stroke has one colour, and the alpha
            // differs from spoke to spoke.
            CGContextStrokePath(ctx);
        }
    }
};

OBJC_IMPLEMENTATION(UIActivityIndicatorView) {
    // Entries with a UIView selector override the inherited behaviour; the rest belong to this
    // class.
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(initWithActivityIndicatorStyle),
        OBJC_METHOD(activityIndicatorViewStyle),
        OBJC_METHOD(setActivityIndicatorViewStyle),
        OBJC_METHOD(color),
        OBJC_METHOD(setColor),
        OBJC_METHOD(hidesWhenStopped),
        OBJC_METHOD(setHidesWhenStopped),
        OBJC_METHOD(startAnimating),
        OBJC_METHOD(stopAnimating),
        OBJC_METHOD(isAnimating),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}
