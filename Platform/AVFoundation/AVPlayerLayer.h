// AVPlayerLayer: shows its player's current item at the player's current time. Before every
// display of the layer tree (displayIfNeeded) the layer checks which frame the player's time falls
// on and draws it again when that frame changed, fitted into the bounds by `videoGravity`
// (AVLayerVideoGravityResizeAspect by default). Without a player, or before the item is ready, it
// draws nothing; a drawing after screen updates lets it wait (bounded) for a loading item first
// (the private _settleContentsBefore:). Observable keys: "player".
#pragma once

#include "AVFoundation/AVPlayer.h"
#include "QuartzCore/CALayer.h"

OBJC_EXPORT extern NSString* const AVLayerVideoGravityResizeAspect;      // "AVLayerVideoGravityResizeAspect"
OBJC_EXPORT extern NSString* const AVLayerVideoGravityResizeAspectFill;  // "AVLayerVideoGravityResizeAspectFill"
OBJC_EXPORT extern NSString* const AVLayerVideoGravityResize;            // "AVLayerVideoGravityResize"

class OBJC_EXPORT AVPlayerLayer : public CALayer {
    OBJC_CLASS(AVPlayerLayer, CALayer)
public:
    struct sel : CALayer::sel {
        static inline const objc::Sel<Ref<AVPlayerLayer>(AVPlayer*)> playerLayerWithPlayer{"playerLayerWithPlayer:"};
        static inline const objc::Sel<Ref<AVPlayer>()> player{"player"};
        static inline const objc::Sel<void(AVPlayer*)> setPlayer{"setPlayer:"};
        static inline const objc::Sel<Ref<NSString>()> videoGravity{"videoGravity"};
        static inline const objc::Sel<void(NSString*)> setVideoGravity{"setVideoGravity:"};
        static inline const objc::Sel<bool()> isReadyForDisplay{"isReadyForDisplay"};
        static inline const objc::Sel<CGRect()> videoRect{"videoRect"};
    };
    static Ref<AVPlayerLayer> playerLayerWithPlayer(AVPlayer* player);
    static Ref<AVPlayerLayer> layer();
    Ref<AVPlayer> player() { return objc::send(this, sel::player); }
    void setPlayer(AVPlayer* p) { objc::send(this, sel::setPlayer, p); }
    Ref<NSString> videoGravity() { return objc::send(this, sel::videoGravity); }
    void setVideoGravity(NSString* g) { objc::send(this, sel::setVideoGravity, g); }
    bool isReadyForDisplay() { return objc::send(this, sel::isReadyForDisplay); }
    // Where the video is drawn in the bounds (the empty rectangle before the item is ready).
    CGRect videoRect() { return objc::send(this, sel::videoRect); }

    Ref<AVKeyValueObservation> observe(NSString* key, NSKeyValueObservingOptions options, AVObservationHandler handler);

    AVPlayerLayer();
    ~AVPlayerLayer() override;

private:
    Ref<AVPlayer> player_;
    Ref<NSString> gravity_;
    CMTime shownFrame_ = kCMTimeInvalid;  // the frame drawn last
    AVPlayerItem* shownItem_ = nullptr;   // identity only
    bool drew_ = false;                   // whether the last display drew through drawInContext:
    std::shared_ptr<avf::ObserverList> observers_;
};
