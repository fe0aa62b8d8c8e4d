/*
 * Draws the frame at the player's current time into a layer, and marks the layer for redrawing
 * when that frame or the item changes. Each displayIfNeeded pass compares the frame now due with
 * the one recorded by the last drawing, then lets CALayer carry on to display. Drawing ends in
 * drawInContext, reached either through CALayer or through the bitmap that display makes itself,
 * and it records what was shown for the next comparison. Changing the player or the gravity forces
 * a redraw.
 */
#include "AVFoundation/AVPlayerLayer.h"

#include "AVFoundation/AVFoundation_internal.h"
#include "AVFoundation/AVKeyValueObservation_internal.h"
#include <cmath>

#include "CoreGraphics/CGContext.h"
#include "QuartzCore/CALayer+Settling.h"

NSString* const AVLayerVideoGravityResizeAspect = NSString::literal("AVLayerVideoGravityResizeAspect");
NSString* const AVLayerVideoGravityResizeAspectFill = NSString::literal("AVLayerVideoGravityResizeAspectFill");
NSString* const AVLayerVideoGravityResize = NSString::literal("AVLayerVideoGravityResize");

AVPlayerLayer::AVPlayerLayer() : gravity_(AVLayerVideoGravityResizeAspect), observers_(std::make_shared<avf::ObserverList>()) {}
AVPlayerLayer::~AVPlayerLayer() {
    // Undoes the registration made in setPlayer, which was given this layer's plain pointer.
    if (player_) avf::removeDisplayTarget(player_.get(), this);
}

namespace {

// The rectangle of a picture of `size` in `bounds` under `gravity`.
CGRect fitted(CGSize size, CGRect bounds, NSString* gravity) {
    // Keeps the divisions below from dividing by zero.
    if (size.width <= 0 || size.height <= 0) return CGRectZero;
    if (gravity && gravity->isEqualToString(AVLayerVideoGravityResize)) return bounds;
    double sx = bounds.size.width / size.width, sy = bounds.size.height / size.height;
    bool fill = gravity && gravity->isEqualToString(AVLayerVideoGravityResizeAspectFill);
    // The smaller scale fits the whole picture, the larger one covers the bounds. For 1920x1080 in
    // 300x300 the scales are 0.156 and 0.278: aspect gives 300x168.75 at y 65.625, fill gives
    // about 533x300 at x -116.7, to be clipped when drawn.
    double s = fill ? std::max(sx, sy) : std::min(sx, sy);
    CGSize d{size.width * s, size.height * s};
    return CGRectMake(bounds.origin.x + (bounds.size.width - d.width) / 2, bounds.origin.y + (bounds.size.height - d.height) / 2,
                      d.width, d.height);
}

}  // namespace

struct AVPlayerLayer::Impl {
    static Ref<AVPlayerLayer> playerLayerWithPlayer(Class self, AVPlayer* player) {
        // Sent to the receiving class, so a subclass gets a layer of its own kind.
        Ref<AVPlayerLayer> l = objc::ref_cast<AVPlayerLayer>(objc::send(self, CALayer::sel::layer));
        l->setPlayer(player);
        return l;
    }
    static Ref<AVPlayer> player(AVPlayerLayer* self) { return self->player_; }
    static void setPlayer(AVPlayerLayer* self, AVPlayer* p) {
        if (self->player_.get() == p) return;
        // Done while player_ still holds the old player, since the assignment below may release
        // its last reference.
        if (self->player_) avf::removeDisplayTarget(self->player_.get(), self);
        self->player_ = p;
        if (p) avf::addDisplayTarget(p, self);
        // Forgetting the shown item and frame makes the next comparison start afresh. The explicit
        // redraw is also needed when the new player is null, so that the old picture is replaced.
        self->shownItem_ = nullptr;
        self->shownFrame_ = kCMTimeInvalid;
        objc::send(self, CALayer::sel::setNeedsDisplay);
        self->observers_->changed(self, "player", p);
    }
    static Ref<NSString> videoGravity(AVPlayerLayer* self) { return self->gravity_; }
    static void setVideoGravity(AVPlayerLayer* self, NSString* g) {
        // Null restores the default, so gravity_ is not null after a set.
        self->gravity_ = g ? Ref<NSString>(g) : Ref<NSString>(AVLayerVideoGravityResizeAspect);
        objc::send(self, CALayer::sel::setNeedsDisplay);
    }
    // The common gate for drawing, geometry and readiness: gives null without a player, without an
    // item, and while the item is loading or has failed.
    static Ref<AVPlayerItem> readyItem(AVPlayerLayer* self) {
        Ref<AVPlayerItem> item = self->player_ ? self->player_->currentItem() : nullptr;
        return item && item->status() == AVPlayerItemStatusReadyToPlay ? item : nullptr;
    }
    static bool isReadyForDisplay(AVPlayerLayer* self) { return readyItem(self) != nullptr; }
    // A loading item: its first frame is waited for (see CALayer+Settling.h).
    static void _settleContentsBefore(AVPlayerLayer* self, int64_t deadline) {
        Ref<AVPlayerItem> item = self->player_ ? self->player_->currentItem() : nullptr;
        // Only an item still loading is worth waiting for; a ready or failed one has its result
        // already.
        if (!item || item->status() != AVPlayerItemStatusUnknown) return;
        if (item->waitUntilLoaded(deadline, AVPlayerItem::Key{})) objc::send(self, CALayer::sel::setNeedsDisplay);
    }
    static CGRect videoRect(AVPlayerLayer* self) {
        Ref<AVPlayerItem> item = readyItem(self);
        return item ? fitted(item->presentationSize(), self->bounds(), self->gravity_) : CGRectZero;
    }

    // The frame the player's time falls on: drawn again when it is another one.
    static void displayIfNeeded(AVPlayerLayer* self) {
        Ref<AVPlayerItem> item = readyItem(self);
        // Times within one frame give the same value. At 30 fps, 1.000 s and 1.016 s both give the
        // frame at 1.000, so nothing is marked; 1.034 s gives the one at 1.033 and causes a
        // redraw.
        CMTime frame = item ? item->frameTimeAtTime(self->player_->currentTime()) : kCMTimeInvalid;
        if (item.get() != self->shownItem_ || CMTimeCompare(frame, self->shownFrame_) != 0)
            objc::send(self, CALayer::sel::setNeedsDisplay);
        // Must follow the check, so that a mark set just above is acted on in this same pass.
        objc::sendSuper(self, AVPlayerLayer::class_(), CALayer::sel::displayIfNeeded);
    }

    // The layer's display. A view's layer has its view as delegate, which draws nothing for it: the
    // frame is drawn here then, into a bitmap of the bounds at the contents scale.
    static void display(AVPlayerLayer* self) {
        // Cleared before CALayer's display and set by drawInContext, so afterwards it tells
        // whether that call already drew the frame.
        self->drew_ = false;
        objc::sendSuper(self, AVPlayerLayer::class_(), CALayer::sel::display);
        if (self->drew_) return;
        CGRect b = self->bounds();
        CGFloat scale = self->contentsScale() > 0 ? self->contentsScale() : 1;
        // Rounded up so that a partly covered pixel is kept: a width of 100.3 at scale 2 needs 201
        // pixels.
        long w = long(std::ceil(b.size.width * scale)), h = long(std::ceil(b.size.height * scale));
        Ref<CGImage> image;
        if (w > 0 && h > 0 && CGImageSizeIsAcceptable(w, h)) {
            Ref<CGColorSpace> space = CGColorSpaceCreateDeviceRGB();
            Ref<CGContext> ctx = CGBitmapContextCreate(nullptr, size_t(w), size_t(h), 8, 0, space,
                                                       kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
            if (ctx) {
                // Turns the bitmap's bottom-up pixel space into top-left layer coordinates: the
                // bounds' origin lands at (0, h), the top left corner, and y then runs downwards.
                CGContextTranslateCTM(ctx, 0, double(h));
                CGContextScaleCTM(ctx, scale, -scale);
                CGContextTranslateCTM(ctx, -b.origin.x, -b.origin.y);
                objc::send(self, CALayer::sel::drawInContext, ctx.get());
                image = CGBitmapContextCreateImage(ctx);
            }
        }
        // The image is null when the bounds are empty, the size is refused or no context could be
        // made; the contents are then cleared rather than left stale.
        objc::send(self, CALayer::sel::setContents, static_cast<id>(image.get()));
    }

    static void drawInContext(AVPlayerLayer* self, CGContext* ctx) {
        // Set before the early returns, because drawing nothing for an item that isn't ready also
        // counts as drawn and must not lead display to draw again.
        self->drew_ = true;
        Ref<AVPlayerItem> item = readyItem(self);
        self->shownItem_ = item.get();
        // Stays invalid if no image comes back, so a later pass that finds a valid frame time
        // marks the layer again.
        self->shownFrame_ = kCMTimeInvalid;
        if (!item) return;
        // Read once, so the image drawn and the frame time recorded belong to the same instant
        // even though the player's clock keeps running.
        CMTime now = self->player_->currentTime();
        Ref<CGImage> image = item->copyFrameImageAtTime(now);
        if (!image) return;
        self->shownFrame_ = item->frameTimeAtTime(now);
        CGRect r = fitted(item->presentationSize(), self->bounds(), self->gravity_);
        CGContextSaveGState(ctx);
        // Under aspect fill the picture is larger than the bounds and would spill over the edges.
        CGContextClipToRect(ctx, self->bounds());
        // The context is top-left (flipped): draw the image upright.
        CGContextTranslateCTM(ctx, r.origin.x, r.origin.y + r.size.height);
        CGContextScaleCTM(ctx, 1, -1);
        CGContextDrawImage(ctx, CGRectMake(0, 0, r.size.width, r.size.height), image);
        CGContextRestoreGState(ctx);
    }
};

OBJC_IMPLEMENTATION(AVPlayerLayer) {
    // The CALayer overrides are registered under CALayer's own selectors, so messages sent to this
    // layer reach them first; they get to the inherited versions through sendSuper.
    objc::methods(cls, {
        OBJC_CLASS_METHOD(playerLayerWithPlayer),
        OBJC_METHOD(player),
        OBJC_METHOD(setPlayer),
        OBJC_METHOD(videoGravity),
        OBJC_METHOD(setVideoGravity),
        OBJC_METHOD(isReadyForDisplay),
        objc::method<&Impl::_settleContentsBefore>(quartzcore::settleContentsBefore),
        OBJC_METHOD(videoRect),
        OBJC_METHOD(displayIfNeeded),
        OBJC_METHOD(display),
        OBJC_METHOD(drawInContext),
    });
}

Ref<AVPlayerLayer> AVPlayerLayer::playerLayerWithPlayer(AVPlayer* player) {
    return objc::send(class_(), sel::playerLayerWithPlayer, player);
}
Ref<AVPlayerLayer> AVPlayerLayer::layer() {
    return objc::ref_cast<AVPlayerLayer>(objc::send(static_cast<id>(class_()), CALayer::sel::layer));
}

Ref<AVKeyValueObservation> AVPlayerLayer::observe(NSString* key, NSKeyValueObservingOptions options, AVObservationHandler handler) {
    return AVKeyValueObservation::start(observers_, this, key, options, std::move(handler));
}
