// UIImageView: a view that shows an image (or the frames of an animation).
//
// The image is shown through the layer's contents: the view's bounds, contentMode and the image give
// the layer a bitmap of the bounds' size at the screen scale with the image drawn at the content
// mode's rectangle (scaleToFill stretches, aspectFit fits inside, aspectFill covers, center and the
// edge modes keep the image's size). A template image (or a symbol image in automatic mode) is drawn
// in the view's tintColor. initWithImage: makes a frame of the image's size at the origin;
// intrinsicContentSize is the image's size (no intrinsic metric without an image).
//
// Animation: startAnimating shows animationImages in turn, each for animationDuration / count
// (1/30 s a frame by default), on the main run loop's timers; stopAnimating shows the image again.
#pragma once

#include "Foundation/NSArray.h"
#include "Foundation/NSRunLoop.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIView.h"

class UIImage;

class OBJC_EXPORT UIImageView : public UIView {
    OBJC_CLASS(UIImageView, UIView)
public:
    ~UIImageView() override;

    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<UIImageView>(UIImage*)> initWithImage{"initWithImage:"};
        static inline const objc::Sel<Ref<UIImageView>(UIImage*, UIImage*)> initWithImage_highlightedImage{
            "initWithImage:highlightedImage:"};
        static inline const objc::Sel<Ref<UIImage>()> image{"image"};
        static inline const objc::Sel<void(UIImage*)> setImage{"setImage:"};
        static inline const objc::Sel<Ref<UIImage>()> highlightedImage{"highlightedImage"};
        static inline const objc::Sel<void(UIImage*)> setHighlightedImage{"setHighlightedImage:"};
        static inline const objc::Sel<bool()> isHighlighted{"isHighlighted"};
        static inline const objc::Sel<void(bool)> setHighlighted{"setHighlighted:"};
        static inline const objc::Sel<Ref<NSArray>()> animationImages{"animationImages"};
        static inline const objc::Sel<void(NSArray*)> setAnimationImages{"setAnimationImages:"};
        static inline const objc::Sel<double()> animationDuration{"animationDuration"};
        static inline const objc::Sel<void(double)> setAnimationDuration{"setAnimationDuration:"};
        static inline const objc::Sel<long()> animationRepeatCount{"animationRepeatCount"};
        static inline const objc::Sel<void(long)> setAnimationRepeatCount{"setAnimationRepeatCount:"};
        static inline const objc::Sel<void()> startAnimating{"startAnimating"};
        static inline const objc::Sel<void()> stopAnimating{"stopAnimating"};
        static inline const objc::Sel<bool()> isAnimating{"isAnimating"};
    };

    Ref<UIImageView> initWithImage(UIImage* image) { return objc::send(this, sel::initWithImage, image); }
    Ref<UIImage> image();
    void setImage(const Ref<UIImage>& image);
    void startAnimating() { objc::send(this, sel::startAnimating); }
    void stopAnimating() { objc::send(this, sel::stopAnimating); }
    bool isAnimating() { return objc::send(this, sel::isAnimating); }

    // Redraws the layer's contents from the image, bounds, content mode and tint.
    void updateContents();
    UIImage* shownImage() const;  // the animation's frame, the highlighted image or the image

private:
    Ref<UIImage> image_, highlightedImage_, shownFrame_;
    Ref<NSArray> animationImages_;
    Ref<NSTimer> animationTimer_;
    double animationDuration_ = 0;
    long animationRepeatCount_ = 0;
    size_t frameIndex_ = 0;
    bool highlighted_ = false;
};
