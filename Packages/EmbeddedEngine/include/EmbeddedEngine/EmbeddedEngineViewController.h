// EmbeddedEngineViewController: shows an engine's content. Its view is the engine's rendering surface
// (EmbeddedEngineView), which draws the widget tree while the controller is attached to its engine, and
// holds an EmbeddedEngineSemanticsScrollView over the list: scrolling it scrolls the drawn rows.
#pragma once

#include "EmbeddedEngine/EmbeddedEngine.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIViewController.h"

class OBJC_EXPORT EmbeddedEngineViewController : public UIViewController {
    OBJC_CLASS(EmbeddedEngineViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<EmbeddedEngineViewController>(EmbeddedEngine*, NSString*, NSBundle*)> initWithEngine_nibName_bundle{
            "initWithEngine:nibName:bundle:"};
        static inline const objc::Sel<Ref<EmbeddedEngine>()> engine{"engine"};
        static inline const objc::Sel<bool()> isAttached{"isAttached"};
    };
    Ref<EmbeddedEngineViewController> initWithEngine(EmbeddedEngine* engine, NSString* nibName = nullptr, NSBundle* bundle = nullptr) {
        return objc::send(this, sel::initWithEngine_nibName_bundle, engine, nibName, bundle);
    }
    Ref<EmbeddedEngine> engine() { return objc::send(this, sel::engine); }
    bool isAttached() { return objc::send(this, sel::isAttached); }
    ~EmbeddedEngineViewController() override;

private:
    Ref<EmbeddedEngine> engine_;
};

// The rendering surface.
class OBJC_EXPORT EmbeddedEngineView : public UIView {
    OBJC_CLASS(EmbeddedEngineView, UIView)
public:
    static constexpr double kAppBarHeight = 56;

private:
    Weak<EmbeddedEngineViewController> controller_;
    Ref<UIScrollView> list_;
};

// The engine's scroll view over a scrolling part of the widget tree.
class OBJC_EXPORT EmbeddedEngineSemanticsScrollView : public UIScrollView {
    OBJC_CLASS(EmbeddedEngineSemanticsScrollView, UIScrollView)
};
