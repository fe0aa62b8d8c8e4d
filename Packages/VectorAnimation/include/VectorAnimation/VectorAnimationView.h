// The package's animation views.
//
// VectorAnimationView: the newer view. Its stored property "animation" (declared for reflection)
// holds the VectorAnimation it shows; `currentProgress` chooses the frame (0 first, 1 last) and the
// view draws it fitted by its contentMode. `play` runs the animation from the current progress to
// the end on the process clock (once, or round again for VectorAnimationLoopModeLoop); `pause`
// and `stop` (back to the start) end it. The background behaviour is kept for the application.
// The intrinsic content size is the animation's size (zero without one).
//
// VectorAnimationClassicView: the older view, with the older interface: a scene model
// (VectorAnimationComposition, whose "cacheKey" is the name it was loaded by) under the key
// "sceneModel" and the progress under "animationProgress".
//
// VectorAnimationBridgeView: the bridging interface. It shows a VectorAnimationBridge (an animation
// loaded by name and bundle) through a VectorAnimationView that fills it.
#pragma once

#include "UIKit/UIView.h"
#include "VectorAnimation/VectorAnimation.h"

using VectorAnimationBackgroundBehavior = long;
constexpr VectorAnimationBackgroundBehavior VectorAnimationBackgroundBehaviorStop = 0;
constexpr VectorAnimationBackgroundBehavior VectorAnimationBackgroundBehaviorPause = 1;
constexpr VectorAnimationBackgroundBehavior VectorAnimationBackgroundBehaviorPauseAndRestore = 2;
constexpr VectorAnimationBackgroundBehavior VectorAnimationBackgroundBehaviorForceFinish = 3;

using VectorAnimationLoopMode = long;
constexpr VectorAnimationLoopMode VectorAnimationLoopModePlayOnce = 0;
constexpr VectorAnimationLoopMode VectorAnimationLoopModeLoop = 1;

class OBJC_EXPORT VectorAnimationView : public UIView {
    OBJC_CLASS(VectorAnimationView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<VectorAnimation>()> animation{"animation"};
        static inline const objc::Sel<void(VectorAnimation*)> setAnimation{"setAnimation:"};
        static inline const objc::Sel<double()> currentProgress{"currentProgress"};
        static inline const objc::Sel<void(double)> setCurrentProgress{"setCurrentProgress:"};
        static inline const objc::Sel<long()> backgroundBehavior{"backgroundBehavior"};
        static inline const objc::Sel<void(long)> setBackgroundBehavior{"setBackgroundBehavior:"};
        static inline const objc::Sel<long()> loopMode{"loopMode"};
        static inline const objc::Sel<void(long)> setLoopMode{"setLoopMode:"};
        static inline const objc::Sel<void()> play{"play"};
        static inline const objc::Sel<void()> pause{"pause"};
        static inline const objc::Sel<void()> stop{"stop"};
        static inline const objc::Sel<bool()> isAnimationPlaying{"isAnimationPlaying"};
    };
    Ref<VectorAnimation> animation() { return objc::send(this, sel::animation); }
    void setAnimation(const Ref<VectorAnimation>& a) { objc::send(this, sel::setAnimation, a.get()); }
    double currentProgress() { return objc::send(this, sel::currentProgress); }
    void setCurrentProgress(double p) { objc::send(this, sel::setCurrentProgress, p); }
    VectorAnimationBackgroundBehavior backgroundBehavior() { return objc::send(this, sel::backgroundBehavior); }
    void setBackgroundBehavior(VectorAnimationBackgroundBehavior b) { objc::send(this, sel::setBackgroundBehavior, b); }
    VectorAnimationLoopMode loopMode() { return objc::send(this, sel::loopMode); }
    void setLoopMode(VectorAnimationLoopMode m) { objc::send(this, sel::setLoopMode, m); }
    void play() { objc::send(this, sel::play); }
    void pause() { objc::send(this, sel::pause); }
    void stop() { objc::send(this, sel::stop); }
    bool isAnimationPlaying() { return objc::send(this, sel::isAnimationPlaying); }

private:
    Ref<VectorAnimation> animation_;
    double progress_ = 0;
    long background_ = VectorAnimationBackgroundBehaviorPause;
    long loop_ = VectorAnimationLoopModePlayOnce;
    uint64_t playing_ = 0;  // the generation of the running play, 0 when none
    uint64_t generation_ = 0;
};

class OBJC_EXPORT VectorAnimationComposition : public NSObject {
    OBJC_CLASS(VectorAnimationComposition, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<VectorAnimationComposition>(NSString*, NSBundle*)> animationNamed_inBundle{
            "animationNamed:inBundle:"};
        static inline const objc::Sel<Ref<NSString>()> cacheKey{"cacheKey"};
        static inline const objc::Sel<Ref<VectorAnimation>()> animation{"animation"};
    };
    static Ref<VectorAnimationComposition> animationNamed(NSString* name, NSBundle* bundle = nullptr);
    Ref<NSString> cacheKey() { return objc::send(this, sel::cacheKey); }

private:
    Ref<NSString> cacheKey_;
    Ref<VectorAnimation> animation_;
};

class OBJC_EXPORT VectorAnimationClassicView : public UIView {
    OBJC_CLASS(VectorAnimationClassicView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<VectorAnimationClassicView>(NSString*)> animationNamed{"animationNamed:"};
        static inline const objc::Sel<Ref<VectorAnimationComposition>()> sceneModel{"sceneModel"};
        static inline const objc::Sel<void(VectorAnimationComposition*)> setSceneModel{"setSceneModel:"};
        static inline const objc::Sel<double()> animationProgress{"animationProgress"};
        static inline const objc::Sel<void(double)> setAnimationProgress{"setAnimationProgress:"};
    };
    static Ref<VectorAnimationClassicView> animationNamed(NSString* name);
    Ref<VectorAnimationComposition> sceneModel() { return objc::send(this, sel::sceneModel); }
    void setSceneModel(const Ref<VectorAnimationComposition>& m) { objc::send(this, sel::setSceneModel, m.get()); }
    double animationProgress() { return objc::send(this, sel::animationProgress); }
    void setAnimationProgress(double p) { objc::send(this, sel::setAnimationProgress, p); }

private:
    Ref<VectorAnimationComposition> scene_;
    double progress_ = 0;
};

class OBJC_EXPORT VectorAnimationBridge : public NSObject {
    OBJC_CLASS(VectorAnimationBridge, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<VectorAnimationBridge>(NSString*, NSBundle*)> initWithName_bundle{"initWithName:bundle:"};
        static inline const objc::Sel<Ref<VectorAnimation>()> animation{"animation"};
    };
    Ref<VectorAnimationBridge> initWithName(NSString* name, NSBundle* bundle) {
        return objc::send(this, sel::initWithName_bundle, name, bundle);
    }
    Ref<VectorAnimation> animation() { return objc::send(this, sel::animation); }

private:
    Ref<VectorAnimation> animation_;
};

class OBJC_EXPORT VectorAnimationBridgeView : public UIView {
    OBJC_CLASS(VectorAnimationBridgeView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<VectorAnimationBridge>()> compatibleAnimation{"compatibleAnimation"};
        static inline const objc::Sel<void(VectorAnimationBridge*)> setCompatibleAnimation{"setCompatibleAnimation:"};
        static inline const objc::Sel<double()> currentProgress{"currentProgress"};
        static inline const objc::Sel<void(double)> setCurrentProgress{"setCurrentProgress:"};
        static inline const objc::Sel<Ref<VectorAnimationView>()> animationView{"animationView"};
    };
    Ref<VectorAnimationBridge> compatibleAnimation() { return objc::send(this, sel::compatibleAnimation); }
    void setCompatibleAnimation(const Ref<VectorAnimationBridge>& a) { objc::send(this, sel::setCompatibleAnimation, a.get()); }
    double currentProgress() { return objc::send(this, sel::currentProgress); }
    void setCurrentProgress(double p) { objc::send(this, sel::setCurrentProgress, p); }
    Ref<VectorAnimationView> animationView() { return objc::send(this, sel::animationView); }

private:
    Ref<VectorAnimationBridge> bridge_;
    Ref<VectorAnimationView> inner_;
};
