// UIImageView: the image as the layer's contents, tinting of template images, frame animation.
#include "UIKit/UIKit_internal.h"
#include "UIKit/UIImageView.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSRunLoop.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"

namespace {

using IV = UIImageView;

// Picks the image to show, tints it if it is a template, and hands its bitmap and scale to the
// layer. The image and highlight setters store their value and then call updateContents, which
// asks shownImage for the current choice. Animation uses the same path: a repeating timer replaces
// shownFrame_ and redraws. The timer reference doubles as the running flag, so it must be cleared
// whenever animation stops through stopAnimating. Automatic rendering counts as a template just
// for symbol images.
bool isTemplate(UIImage* image) {
    long mode = image->renderingMode();
    return mode == UIImageRenderingModeAlwaysTemplate || (mode == UIImageRenderingModeAutomatic && image->isSymbolImage());
}

}  // namespace

// Goes through the selector instead of reading image_, so a subclass's override is honoured.
Ref<UIImage> UIImageView::image() { return objc::send(this, sel::image); }
void UIImageView::setImage(const Ref<UIImage>& image) { objc::send(this, sel::setImage, image); }

// An animation frame takes precedence over highlighting, and a highlighted view with no
// highlighted image falls back to image_. The pointer is borrowed: it is good only while the view
// keeps that image.
UIImage* UIImageView::shownImage() const {
    if (shownFrame_) return shownFrame_.get();
    return highlighted_ && highlightedImage_ ? highlightedImage_.get() : image_.get();
}

void UIImageView::updateContents() {
    CALayer* layer = layerValue();
    if (!layer) return;
    // An owning reference, because a tinted image may replace it below and must stay alive until
    // its bitmap is handed over.
    Ref<UIImage> shown(shownImage());
    if (!shown) {
        layer->setContents(nullptr);
        return;
    }
    if (isTemplate(shown)) {
        // The tint is baked into the bitmap, so a later tint change needs another call. Without a
        // tint the image keeps its own colours.
        Ref<UIColor> tint = objc::send(this, UIView::sel::tintColor);
        if (tint) shown = shown->imageWithTintColor(tint);
    }
    Ref<::CGImage> cg = shown->CGImage();
    // Tells the layer how many pixels make a point: 40 pixels at scale 2 cover 20 points.
    layer->setContentsScale(objc::send(shown.get(), UIImage::sel::scale));
    layer->setContents(cg.get());
}

UIImageView::~UIImageView() = default;

struct UIImageView::Impl {
    static void stopTimer(IV* self) {
        // A scheduled timer is kept alive by its run loop, so dropping the reference alone would
        // leave it firing. This helper does not redraw; stopAnimating does that.
        if (self->animationTimer_) self->animationTimer_->invalidate();
        self->animationTimer_ = nullptr;
        self->shownFrame_ = nullptr;
    }
    static Ref<UIView> initWithFrame(IV* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, IV::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        // Applied after the superclass has initialised, so these defaults are not overwritten by
        // it.
        self->setUserInteractionEnabledValue(false, uikit::key);
        self->setOpaque(false);
        return me;
    }
    static Ref<IV> initWithImage(IV* self, UIImage* image) {
        CGSize s = image ? image->size() : CGSizeZero;
        // Sent to self instead of called directly, so a subclass's initWithFrame: runs too.
        // Without an image the frame is empty.
        Ref<UIView> me = objc::send(static_cast<UIView*>(self), UIView::sel::initWithFrame, CGRectMake(0, 0, s.width, s.height));
        if (!me) return nullptr;
        objc::send(self, UIImageView::sel::setImage, image);
        return Ref<IV>(self);
    }
    static Ref<IV> initWithImage_highlightedImage(IV* self, UIImage* image, UIImage* highlighted) {
        Ref<IV> me = objc::send(self, UIImageView::sel::initWithImage, image);
        if (me) objc::send(self, UIImageView::sel::setHighlightedImage, highlighted);
        return me;
    }
    static Ref<UIImage> image(IV* self) { return self->image_; }
    static void setImage(IV* self, UIImage* image) {
        // Compares identity, not content: assigning the same object again causes no layout or
        // redraw.
        if (self->image_.get() == image) return;
        // Read before the assignment, which may release the old image.
        CGSize old = self->image_ ? self->image_->size() : CGSizeZero;
        self->image_ = image;
        CGSize now = image ? image->size() : CGSizeZero;
        // Swapping one 20 x 20 image for another leaves layout alone. Null is tested separately
        // because removing even a zero-sized image changes the answer to no intrinsic metric.
        if (!CGSizeEqualToSize(old, now) || !image) objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
        self->updateContents();
    }
    static Ref<UIImage> highlightedImage(IV* self) { return self->highlightedImage_; }
    static void setHighlightedImage(IV* self, UIImage* image) {
        self->highlightedImage_ = image;
        self->updateContents();
    }
    static bool isHighlighted(IV* self) { return self->highlighted_; }
    static void setHighlighted(IV* self, bool h) {
        self->highlighted_ = h;
        self->updateContents();
    }
    static CGSize intrinsicContentSize(IV* self) {
        Ref<UIImage> image = objc::send(self, UIImageView::sel::image);
        if (!image) return CGSizeMake(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric);
        return image->size();
    }
    // Ignores the proposed size. With no image it answers zero, where intrinsicContentSize answers
    // no metric.
    static CGSize sizeThatFits(IV* self, CGSize) {
        Ref<UIImage> image = objc::send(self, UIImageView::sel::image);
        return image ? image->size() : CGSizeZero;
    }
    static void tintColorDidChange(IV* self) {
        objc::sendSuper(self, IV::class_(), UIView::sel::tintColorDidChange);
        self->updateContents();
    }
    static void didMoveToWindow(IV* self) {
        objc::sendSuper(self, IV::class_(), UIView::sel::didMoveToWindow);
        // The inherited tint may differ in the new window: only a template image's contents follow it.
        UIImage* shown = self->shownImage();
        if (shown && isTemplate(shown)) self->updateContents();
    }
    static Ref<NSArray> animationImages(IV* self) { return self->animationImages_; }
    static void setAnimationImages(IV* self, NSArray* images) {
        bool was = self->animationTimer_ != nullptr;
        // The timer's repeat limit uses the frame count taken at the start, so a running animation
        // is stopped before the array changes. It is not started again.
        if (was) objc::send(self, UIImageView::sel::stopAnimating);
        self->animationImages_ = images;
    }
    static double animationDuration(IV* self) { return self->animationDuration_; }
    // Read by startAnimating, so a change during an animation takes effect at the next start; the
    // same holds for the repeat count.
    static void setAnimationDuration(IV* self, double d) { self->animationDuration_ = d; }
    static long animationRepeatCount(IV* self) { return self->animationRepeatCount_; }
    static void setAnimationRepeatCount(IV* self, long n) { self->animationRepeatCount_ = n; }
    static void startAnimating(IV* self) {
        NSArray* images = self->animationImages_.get();
        if (!images || images->count() == 0 || self->animationTimer_) return;
        size_t n = images->count();
        // The duration covers one pass through the images: 1 second for 4 images gives 0.25 s
        // each.
        double frame = self->animationDuration_ > 0 ? self->animationDuration_ / double(n) : 1.0 / 30;
        self->frameIndex_ = 0;
        // The first frame appears at once, without waiting a full interval for the timer.
        self->shownFrame_ = images->at<UIImage>(0);
        self->updateContents();
        // The view owns the timer and the timer owns the lambda, so a strong capture would form a
        // cycle.
        Weak<IV> weak(self);
        long repeat = self->animationRepeatCount_;
        // Frames shown so far, counting the one above. It is shared storage because values
        // captured by this lambda are const.
        auto shown = std::make_shared<size_t>(1);
        self->animationTimer_ = NSTimer::scheduledTimerWithTimeInterval(frame, true, [weak, n, repeat, shown](NSTimer* t) {
            Ref<IV> me = weak.lock();
            if (!me || !me->animationImages_ || me->animationImages_->count() == 0) {
                t->invalidate();
                return;
            }
            // With 3 images and 2 repeats the limit is 6: five ticks show frames 2 to 6 and the
            // sixth stops, so the last frame gets its full time. Zero or a negative count runs
            // until stopped.
            if (repeat > 0 && *shown >= n * size_t(repeat)) {
                objc::send(me.get(), UIImageView::sel::stopAnimating);
                return;
            }
            me->frameIndex_ = (me->frameIndex_ + 1) % me->animationImages_->count();
            ++*shown;
            me->shownFrame_ = me->animationImages_->at<UIImage>(me->frameIndex_);
            me->updateContents();
        });
    }
    static void stopAnimating(IV* self) {
        if (!self->animationTimer_) return;
        stopTimer(self);
        // Runs after stopTimer has cleared shownFrame_, so the highlighted or plain image returns.
        self->updateContents();
    }
    static bool isAnimating(IV* self) { return self->animationTimer_ != nullptr; }
};

OBJC_IMPLEMENTATION(UIImageView) {
    // The overrides are registered under UIView's own selectors, so messages sent to a plain
    // UIView reach them here.
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(initWithImage),
        OBJC_METHOD(initWithImage_highlightedImage),
        OBJC_METHOD(image),
        OBJC_METHOD(setImage),
        OBJC_METHOD(highlightedImage),
        OBJC_METHOD(setHighlightedImage),
        OBJC_METHOD(isHighlighted),
        OBJC_METHOD(setHighlighted),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
        objc::method<&Impl::tintColorDidChange>(UIView::sel::tintColorDidChange),
        objc::method<&Impl::didMoveToWindow>(UIView::sel::didMoveToWindow),
        // Animation.
        OBJC_METHOD(animationImages),
        OBJC_METHOD(setAnimationImages),
        OBJC_METHOD(animationDuration),
        OBJC_METHOD(setAnimationDuration),
        OBJC_METHOD(animationRepeatCount),
        OBJC_METHOD(setAnimationRepeatCount),
        OBJC_METHOD(startAnimating),
        OBJC_METHOD(stopAnimating),
        OBJC_METHOD(isAnimating),
    });
}
