/*
 * Shows vector animations in UIKit views. A drawing view keeps an animation and a progress from 0
 * to 1; its setters change these and ask for a redraw, and drawRect hands both to drawAnimation,
 * which finds the place with placement and draws a rendered bitmap there. VectorAnimationView can
 * also play: each timed step on the main queue moves the progress and schedules the next, and a
 * generation number ties the steps to one play. The bridge view draws nothing itself but forwards
 * to a VectorAnimationView that it makes on first use.
 */
#include "VectorAnimation/VectorAnimationView.h"

#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/JSONObjectCoding.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"

namespace {

// Where an animation of `size` goes in `bounds` for a content mode.
CGRect placement(CGSize size, CGRect b, long mode) {
    // An empty animation gets the zero rectangle, which drawAnimation takes as nothing to draw.
    // The check also keeps the divisions below away from zero.
    if (size.width <= 0 || size.height <= 0) return CGRectZero;
    // A 100 by 50 animation in 200 by 200 bounds gives sx = 2 and sy = 4. Aspect fit takes the
    // smaller, for 200 by 100 with y = 50; aspect fill takes the larger, for 400 by 200 with x =
    // -100.
    double sx = b.size.width / size.width, sy = b.size.height / size.height;
    CGSize d = size;
    switch (mode) {
    case UIViewContentModeScaleToFill:
    case UIViewContentModeRedraw: return b;
    case UIViewContentModeScaleAspectFit: d = CGSizeMake(size.width * std::min(sx, sy), size.height * std::min(sx, sy)); break;
    case UIViewContentModeScaleAspectFill: d = CGSizeMake(size.width * std::max(sx, sy), size.height * std::max(sx, sy)); break;
    // Centre and the edge and corner modes keep the animation's own size; only the position is
    // worked out for them below.
    default: break;
    }
    // Centred on both axes first. The edge modes then replace one coordinate and the corner modes
    // both, so Top stays centred across while BottomRight puts 100 by 50 in 200 by 200 bounds at
    // (100, 150).
    double x = b.origin.x + (b.size.width - d.width) / 2, y = b.origin.y + (b.size.height - d.height) / 2;
    if (mode == UIViewContentModeTop || mode == UIViewContentModeTopLeft || mode == UIViewContentModeTopRight) y = b.origin.y;
    if (mode == UIViewContentModeBottom || mode == UIViewContentModeBottomLeft || mode == UIViewContentModeBottomRight)
        y = CGRectGetMaxY(b) - d.height;
    if (mode == UIViewContentModeLeft || mode == UIViewContentModeTopLeft || mode == UIViewContentModeBottomLeft) x = b.origin.x;
    if (mode == UIViewContentModeRight || mode == UIViewContentModeTopRight || mode == UIViewContentModeBottomRight)
        x = CGRectGetMaxX(b) - d.width;
    return CGRectMake(x, y, d.width, d.height);
}

// Draws the animation's frame at the progress into the view's current drawing, fitted by its mode.
void drawAnimation(UIView* view, VectorAnimation* animation, double progress) {
    if (!animation) return;
    CGRect bounds = view->bounds();
    CGRect r = placement(animation->size(), bounds, view->contentMode());
    // The view may have no area yet, for example before its first layout, and then there is
    // nothing to render.
    if (r.size.width <= 0 || r.size.height <= 0) return;
    CGFloat scale = objc::send(view, UIView::sel::contentScaleFactor);
    constexpr double kLargest = 2048;  // pixels a side: a huge placement is drawn scaled up
    // Rounding up gives a fractional size enough pixels. The cap applies to each side alone: 1000
    // by 300 points at scale 3 is asked for as 2048 by 900 pixels, and drawInRect stretches that
    // to the full rectangle.
    double w = std::min(std::ceil(r.size.width * scale), kLargest), h = std::min(std::ceil(r.size.height * scale), kLargest);
    Ref<CGImage> frame = animation->renderProgress(progress, size_t(std::max(1.0, w)), size_t(std::max(1.0, h)));
    if (!frame) return;
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    // UIKit has a current context only while something is being drawn, so a call at another time
    // ends here.
    if (!ctx) return;
    CGContextSaveGState(ctx);
    // Aspect fill and the unscaled modes can give a rectangle larger than the bounds. The clip
    // cuts off what sticks out, and the saved state is restored so that it does not affect later
    // drawing.
    CGContextClipToRect(ctx, bounds);
    Ref<UIImage> image = UIImage::imageWithCGImage(frame);
    image->drawInRect(r);
    CGContextRestoreGState(ctx);
}

// A NaN would pass through std::clamp unchanged, so values that are not finite become 0 first.
// That includes positive infinity, which gives 0 and not 1.
double clampedProgress(double p) { return std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0; }

}  // namespace

// VectorAnimationView -----------------------------------------------------------------------------

struct VectorAnimationView::Impl {
    static Ref<VectorAnimation> animation(VectorAnimationView* self) { return self->animation_; }
    static void setAnimation(VectorAnimationView* self, VectorAnimation* a) {
        // Stopping comes before the swap, so that a step still queued for the old animation finds
        // playing_ changed and does not move the new one.
        objc::send(self, sel::stop);
        self->animation_ = a;
        self->progress_ = 0;
        objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
        self->setNeedsDisplay();
    }
    static double currentProgress(VectorAnimationView* self) { return self->progress_; }
    static void setCurrentProgress(VectorAnimationView* self, double p) {
        self->progress_ = clampedProgress(p);
        self->setNeedsDisplay();
    }
    static long backgroundBehavior(VectorAnimationView* self) { return self->background_; }
    static void setBackgroundBehavior(VectorAnimationView* self, long b) { self->background_ = b; }
    static long loopMode(VectorAnimationView* self) { return self->loop_; }
    // Read by step when a pass reaches its end, so a change during a play decides what happens at
    // the next end.
    static void setLoopMode(VectorAnimationView* self, long m) { self->loop_ = m; }
    // playing_ holds the generation of the running play, or 0 when none runs.
    static bool isAnimationPlaying(VectorAnimationView* self) { return self->playing_ != 0; }

    // One frame step of a running play, on the main queue at the animation's frame rate.
    static void step(VectorAnimationView* self, uint64_t generation) {
        // A step queued before a pause, a stop or a new play carries an old generation. It ends
        // here without scheduling another, so two chains of steps never advance the view together.
        if (self->playing_ != generation || !self->animation_) return;
        double duration = self->animation_->duration();
        double fr = self->animation_->framerate();
        // One step is one frame's share of the whole: 2 seconds at 30 frames a second are 60
        // frames, so each step adds 1/60. Without a usable duration or frame rate the play goes
        // straight to its end.
        double next = duration > 0 && fr > 0 ? self->progress_ + 1.0 / (duration * fr) : 1.0;
        if (next >= 1.0) {
            // A loop starts again at exactly 0 and drops what went past 1. Any other mode ends the
            // play with the last frame left showing.
            if (self->loop_ == VectorAnimationLoopModeLoop) next = 0;
            else {
                // The setter is sent while playing_ is still set, so code that overrides it still
                // sees the view as playing at the last frame.
                objc::send(self, sel::setCurrentProgress, 1.0);
                self->playing_ = 0;
                return;
            }
        }
        objc::send(self, sel::setCurrentProgress, next);
        scheduleStep(self, generation);
    }
    static void scheduleStep(VectorAnimationView* self, uint64_t generation) {
        double fr = self->animation_ ? self->animation_->framerate() : 0;
        // An animation without a frame rate is stepped 30 times a second. Progress counts steps,
        // not elapsed time, so steps that arrive late slow the animation down and skip no frames.
        int64_t interval = fr > 0 ? int64_t(1e9 / fr) : int64_t(1e9 / 30);
        // The queued block must not keep the view alive. Once the view is gone the lock fails and
        // the chain of steps ends.
        Weak<VectorAnimationView> weak(self);
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, interval), dispatch_get_main_queue(), [weak, generation] {
            if (Ref<VectorAnimationView> v = weak.lock()) step(v.get(), generation);
        });
    }
    static void play(VectorAnimationView* self) {
        // A second play during a running one changes nothing; it neither restarts the animation
        // nor adds a second chain of steps.
        if (!self->animation_ || self->playing_) return;
        // Playing from the end starts over. The field is set without a redraw, so the last frame
        // stays until the first step, one frame interval later.
        if (self->progress_ >= 1.0) self->progress_ = 0;
        // A fresh number for each play makes steps left over from an earlier one recognisable,
        // even when pause and play follow each other within one frame.
        self->playing_ = ++self->generation_;
        scheduleStep(self, self->playing_);
    }
    // Keeps the progress, so the next play goes on from here. The step already queued still fires,
    // but ends at its generation check.
    static void pause(VectorAnimationView* self) { self->playing_ = 0; }
    static void stop(VectorAnimationView* self) {
        // Only a running play is wound back to 0. A view paused at 0.4 stays at 0.4 when it is
        // stopped.
        bool was = self->playing_ != 0;
        self->playing_ = 0;
        if (was) objc::send(self, sel::setCurrentProgress, 0.0);
    }

    static CGSize intrinsicContentSize(VectorAnimationView* self) {
        return self->animation_ ? self->animation_->size() : CGSizeZero;
    }
    static void drawRect(VectorAnimationView* self, CGRect) { drawAnimation(self, self->animation_, self->progress_); }
    static void layoutSubviews(VectorAnimationView* self) {
        objc::sendSuper(self, VectorAnimationView::class_(), UIView::sel::layoutSubviews);
        // The frame is rendered for the current bounds, so a new size needs a new drawing and not
        // a stretched old one.
        self->setNeedsDisplay();
    }
};

// step and scheduleStep are not in the table: they are called directly as plain functions and are
// not messages.
OBJC_IMPLEMENTATION(VectorAnimationView) {
    objc::methods(cls, {
        OBJC_METHOD(animation),
        OBJC_METHOD(setAnimation),
        OBJC_METHOD(currentProgress),
        OBJC_METHOD(setCurrentProgress),
        OBJC_METHOD(backgroundBehavior),
        OBJC_METHOD(setBackgroundBehavior),
        OBJC_METHOD(loopMode),
        OBJC_METHOD(setLoopMode),
        OBJC_METHOD(play),
        OBJC_METHOD(pause),
        OBJC_METHOD(stop),
        OBJC_METHOD(isAnimationPlaying),
        OBJC_METHOD(intrinsicContentSize),
        OBJC_METHOD(drawRect),
        OBJC_METHOD(layoutSubviews),
    });
    // The stored properties a mirror of the view lists.
    objc::mirror::declareStoredProperties(cls, {
        {"animation", [](id v) -> Ref<NSObject> { return objc::send(v, sel::animation); }},
        {"currentProgress", [](id v) -> Ref<NSObject> { return NSNumber::numberWithDouble(objc::send(v, sel::currentProgress)); }},
    });
}

// VectorAnimationComposition and VectorAnimationClassicView ----------------------------------------

struct VectorAnimationComposition::Impl {
    static Ref<VectorAnimationComposition> animationNamed_inBundle(Class self, NSString* name, NSBundle* bundle) {
        Ref<VectorAnimation> a = VectorAnimation::named(name, bundle);
        // No composition is made for a name that is not found, so one returned from here has an
        // animation. VectorAnimationClassicView's animationNamed relies on this when it reads the
        // size.
        if (!a) return nullptr;
        Ref<VectorAnimationComposition> c = VectorAnimationComposition::new_();
        c->cacheKey_ = name;
        c->animation_ = a;
        return c;
    }
    static Ref<NSString> cacheKey(VectorAnimationComposition* self) { return self->cacheKey_; }
    static Ref<VectorAnimation> animation(VectorAnimationComposition* self) { return self->animation_; }
};

OBJC_IMPLEMENTATION(VectorAnimationComposition) {
    objc::methods(cls, {OBJC_CLASS_METHOD(animationNamed_inBundle), OBJC_METHOD(cacheKey), OBJC_METHOD(animation)});
}

Ref<VectorAnimationComposition> VectorAnimationComposition::animationNamed(NSString* name, NSBundle* bundle) {
    return objc::send(class_(), sel::animationNamed_inBundle, name, bundle);
}

struct VectorAnimationClassicView::Impl {
    static Ref<VectorAnimationClassicView> animationNamed(Class self, NSString* name) {
        // alloc is sent to the class that received the message, so a subclass gets an instance of
        // itself.
        Ref<VectorAnimationClassicView> v = objc::ref_cast<VectorAnimationClassicView>(
            objc::init(objc::ref_cast<UIView>(objc::send(self, NSObject::sel::alloc)), UIView::sel::initWithFrame, CGRectZero));
        Ref<VectorAnimationComposition> scene = VectorAnimationComposition::animationNamed(name);
        // Also set when nothing was found. The caller then still gets a view, with an empty frame
        // and nothing to draw.
        v->setSceneModel(scene);
        if (scene) {
            Ref<VectorAnimation> a = objc::send(scene.get(), VectorAnimationComposition::sel::animation);
            v->setFrame(CGRectMake(0, 0, a->size().width, a->size().height));
        }
        return v;
    }
    static Ref<VectorAnimationComposition> sceneModel(VectorAnimationClassicView* self) { return self->scene_; }
    static void setSceneModel(VectorAnimationClassicView* self, VectorAnimationComposition* m) {
        self->scene_ = m;
        // A progress belongs to the scene it was set for, so a new scene starts at its first
        // frame.
        self->progress_ = 0;
        objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
        self->setNeedsDisplay();
    }
    static double animationProgress(VectorAnimationClassicView* self) { return self->progress_; }
    static void setAnimationProgress(VectorAnimationClassicView* self, double p) {
        self->progress_ = clampedProgress(p);
        self->setNeedsDisplay();
    }
    // Null without a scene. Both callers allow for that: the intrinsic size becomes zero and
    // drawAnimation returns at once.
    static Ref<VectorAnimation> shown(VectorAnimationClassicView* self) {
        return self->scene_ ? objc::send(self->scene_.get(), VectorAnimationComposition::sel::animation) : nullptr;
    }
    static CGSize intrinsicContentSize(VectorAnimationClassicView* self) {
        Ref<VectorAnimation> a = shown(self);
        return a ? a->size() : CGSizeZero;
    }
    static void drawRect(VectorAnimationClassicView* self, CGRect) {
        Ref<VectorAnimation> a = shown(self);
        drawAnimation(self, a, self->progress_);
    }
};

OBJC_IMPLEMENTATION(VectorAnimationClassicView) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(animationNamed),
        OBJC_METHOD(sceneModel),
        OBJC_METHOD(setSceneModel),
        OBJC_METHOD(animationProgress),
        OBJC_METHOD(setAnimationProgress),
        OBJC_METHOD(intrinsicContentSize),
        OBJC_METHOD(drawRect),
    });
}

Ref<VectorAnimationClassicView> VectorAnimationClassicView::animationNamed(NSString* name) {
    return objc::send(class_(), sel::animationNamed, name);
}

// The bridging interface ---------------------------------------------------------------------------

struct VectorAnimationBridge::Impl {
    static Ref<VectorAnimationBridge> initWithName_bundle(VectorAnimationBridge* self, NSString* name, NSBundle* bundle) {
        Ref<VectorAnimationBridge> me(self);
        // A name that is not found leaves the animation null but still gives a bridge; a view
        // given that bridge shows nothing.
        me->animation_ = VectorAnimation::named(name, bundle);
        return me;
    }
    static Ref<VectorAnimation> animation(VectorAnimationBridge* self) { return self->animation_; }
};

OBJC_IMPLEMENTATION(VectorAnimationBridge) {
    objc::methods(cls, {OBJC_METHOD(initWithName_bundle), OBJC_METHOD(animation)});
}

struct VectorAnimationBridgeView::Impl {
    // Made on demand because any of the forwarding methods may be the first call. The flexible
    // width and height keep the inner view filling this one when it is resized.
    static VectorAnimationView* inner(VectorAnimationBridgeView* self) {
        if (!self->inner_) {
            Ref<VectorAnimationView> v = objc::ref_cast<VectorAnimationView>(
                objc::init(objc::ref_cast<UIView>(VectorAnimationView::alloc()), UIView::sel::initWithFrame, self->bounds()));
            v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            objc::send(v.get(), UIView::sel::setContentMode, self->contentMode());
            // Stored before it is added, so that a call to inner made while the subview goes in
            // finds this view and does not make a second.
            self->inner_ = v;
            self->addSubview(v);
        }
        return self->inner_.get();
    }
    static Ref<VectorAnimationView> animationView(VectorAnimationBridgeView* self) { return inner(self); }
    static Ref<VectorAnimationBridge> compatibleAnimation(VectorAnimationBridgeView* self) { return self->bridge_; }
    static void setCompatibleAnimation(VectorAnimationBridgeView* self, VectorAnimationBridge* a) {
        self->bridge_ = a;
        Ref<VectorAnimation> animation = a ? a->animation() : nullptr;
        // A null bridge clears the inner view. Setting the animation also stops a running play and
        // resets the progress to 0.
        inner(self)->setAnimation(animation);
        // The inner view invalidates only its own size. This view reports the same size as its
        // own, so its layout has to be told separately.
        objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
    }
    static double currentProgress(VectorAnimationBridgeView* self) { return inner(self)->currentProgress(); }
    static void setCurrentProgress(VectorAnimationBridgeView* self, double p) { inner(self)->setCurrentProgress(p); }
    static void setContentMode(VectorAnimationBridgeView* self, long mode) {
        // Super goes first so that contentMode already gives the new mode if inner has to create
        // the view here.
        objc::sendSuper(self, VectorAnimationBridgeView::class_(), UIView::sel::setContentMode, mode);
        objc::send(inner(self), UIView::sel::setContentMode, mode);
    }
    static CGSize intrinsicContentSize(VectorAnimationBridgeView* self) { return inner(self)->intrinsicContentSize(); }
};

OBJC_IMPLEMENTATION(VectorAnimationBridgeView) {
    objc::methods(cls, {
        OBJC_METHOD(animationView),
        OBJC_METHOD(compatibleAnimation),
        OBJC_METHOD(setCompatibleAnimation),
        OBJC_METHOD(currentProgress),
        OBJC_METHOD(setCurrentProgress),
        OBJC_METHOD(setContentMode),
        OBJC_METHOD(intrinsicContentSize),
    });
}
