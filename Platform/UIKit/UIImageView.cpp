// UIImageView: the image as the layer's contents, tinting of template images, frame animation.
#include "UIKit/UIImageView.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSRunLoop.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"

namespace {

using S = UIImageView::sel;
using IV = UIImageView;

bool isTemplate(UIImage* image) {
    long mode = image->renderingMode();
    return mode == UIImageRenderingModeAlwaysTemplate || (mode == UIImageRenderingModeAutomatic && image->isSymbolImage());
}

void stopTimer(IV* self) {
    if (self->animationTimer_) self->animationTimer_->invalidate();
    self->animationTimer_ = nullptr;
    self->shownFrame_ = nullptr;
}

}  // namespace

Ref<UIImage> UIImageView::image() { return objc::send(this, sel::image); }
void UIImageView::setImage(const Ref<UIImage>& image) { objc::send(this, sel::setImage, image); }

void UIImageView::updateContents() {
    CALayer* layer = layerValue();
    if (!layer) return;
    Ref<UIImage> shown = shownFrame_ ? shownFrame_ : (highlighted_ && highlightedImage_ ? highlightedImage_ : image_);
    if (!shown) {
        layer->setContents(nullptr);
        return;
    }
    if (isTemplate(shown)) {
        Ref<UIColor> tint = objc::send(this, UIView::sel::tintColor);
        if (tint) shown = shown->imageWithTintColor(tint);
    }
    Ref<::CGImage> cg = shown->CGImage();
    layer->setContentsScale(objc::send(shown.get(), UIImage::sel::scale));
    layer->setContents(cg.get());
}

UIImageView::~UIImageView() = default;

OBJC_IMPLEMENTATION(UIImageView) {
    objc::addMethod(cls, UIView::sel::initWithFrame, [](IV* self, CGRect frame) -> Ref<UIView> {
        Ref<UIView> me = objc::sendSuper(self, IV::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        self->userInteractionEnabled_ = false;
        self->setOpaque(false);
        return me;
    });
    objc::addMethod(cls, S::initWithImage, [](IV* self, UIImage* image) -> Ref<IV> {
        CGSize s = image ? image->size() : CGSizeZero;
        Ref<UIView> me = objc::send(static_cast<UIView*>(self), UIView::sel::initWithFrame, CGRectMake(0, 0, s.width, s.height));
        if (!me) return nullptr;
        objc::send(self, S::setImage, image);
        return Ref<IV>(self);
    });
    objc::addMethod(cls, S::initWithImage_highlightedImage, [](IV* self, UIImage* image, UIImage* highlighted) -> Ref<IV> {
        Ref<IV> me = objc::send(self, S::initWithImage, image);
        if (me) objc::send(self, S::setHighlightedImage, highlighted);
        return me;
    });
    objc::addMethod(cls, S::image, [](IV* self) { return self->image_; });
    objc::addMethod(cls, S::setImage, [](IV* self, UIImage* image) {
        if (self->image_.get() == image) return;
        CGSize old = self->image_ ? self->image_->size() : CGSizeZero;
        self->image_ = image;
        CGSize now = image ? image->size() : CGSizeZero;
        if (!CGSizeEqualToSize(old, now) || !image) objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
        self->updateContents();
    });
    objc::addMethod(cls, S::highlightedImage, [](IV* self) { return self->highlightedImage_; });
    objc::addMethod(cls, S::setHighlightedImage, [](IV* self, UIImage* image) {
        self->highlightedImage_ = image;
        self->updateContents();
    });
    objc::addMethod(cls, S::isHighlighted, [](IV* self) { return self->highlighted_; });
    objc::addMethod(cls, S::setHighlighted, [](IV* self, bool h) {
        self->highlighted_ = h;
        self->updateContents();
    });
    objc::addMethod(cls, UIView::sel::intrinsicContentSize, [](IV* self) -> CGSize {
        Ref<UIImage> image = objc::send(self, S::image);
        if (!image) return CGSizeMake(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric);
        return image->size();
    });
    objc::addMethod(cls, UIView::sel::sizeThatFits, [](IV* self, CGSize) -> CGSize {
        Ref<UIImage> image = objc::send(self, S::image);
        return image ? image->size() : CGSizeZero;
    });
    objc::addMethod(cls, UIView::sel::tintColorDidChange, [](IV* self) {
        objc::sendSuper(self, IV::class_(), UIView::sel::tintColorDidChange);
        self->updateContents();
    });
    objc::addMethod(cls, UIView::sel::didMoveToWindow, [](IV* self) {
        objc::sendSuper(self, IV::class_(), UIView::sel::didMoveToWindow);
        self->updateContents();  // the inherited tint may differ in the new window
    });

    // Animation.
    objc::addMethod(cls, S::animationImages, [](IV* self) { return self->animationImages_; });
    objc::addMethod(cls, S::setAnimationImages, [](IV* self, NSArray* images) {
        bool was = self->animationTimer_ != nullptr;
        if (was) objc::send(self, S::stopAnimating);
        self->animationImages_ = images;
    });
    objc::addMethod(cls, S::animationDuration, [](IV* self) { return self->animationDuration_; });
    objc::addMethod(cls, S::setAnimationDuration, [](IV* self, double d) { self->animationDuration_ = d; });
    objc::addMethod(cls, S::animationRepeatCount, [](IV* self) { return self->animationRepeatCount_; });
    objc::addMethod(cls, S::setAnimationRepeatCount, [](IV* self, long n) { self->animationRepeatCount_ = n; });
    objc::addMethod(cls, S::startAnimating, [](IV* self) {
        NSArray* images = self->animationImages_.get();
        if (!images || images->count() == 0 || self->animationTimer_) return;
        size_t n = images->count();
        double frame = self->animationDuration_ > 0 ? self->animationDuration_ / double(n) : 1.0 / 30;
        self->frameIndex_ = 0;
        self->shownFrame_ = images->at<UIImage>(0);
        self->updateContents();
        Weak<IV> weak(self);
        long repeat = self->animationRepeatCount_;
        auto shown = std::make_shared<size_t>(1);
        self->animationTimer_ = NSTimer::scheduledTimerWithTimeInterval(frame, true, [weak, n, repeat, shown](NSTimer* t) {
            Ref<IV> me = weak.lock();
            if (!me || !me->animationImages_ || me->animationImages_->count() == 0) {
                t->invalidate();
                return;
            }
            if (repeat > 0 && *shown >= n * size_t(repeat)) {
                objc::send(me.get(), S::stopAnimating);
                return;
            }
            me->frameIndex_ = (me->frameIndex_ + 1) % me->animationImages_->count();
            ++*shown;
            me->shownFrame_ = me->animationImages_->at<UIImage>(me->frameIndex_);
            me->updateContents();
        });
    });
    objc::addMethod(cls, S::stopAnimating, [](IV* self) {
        if (!self->animationTimer_) return;
        stopTimer(self);
        self->updateContents();
    });
    objc::addMethod(cls, S::isAnimating, [](IV* self) { return self->animationTimer_ != nullptr; });
}
