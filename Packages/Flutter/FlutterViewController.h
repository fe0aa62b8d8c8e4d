// FlutterViewController: shows an engine's content. Its view is the engine's rendering surface
// (FlutterView), which draws the widget tree while the controller is attached to its engine, and
// holds a FlutterSemanticsScrollView over the list: scrolling it scrolls the drawn rows.
#pragma once

#include "Flutter/FlutterEngine.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIViewController.h"

class OBJC_EXPORT FlutterViewController : public UIViewController {
    OBJC_CLASS(FlutterViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<FlutterViewController>(FlutterEngine*, NSString*, NSBundle*)> initWithEngine_nibName_bundle{
            "initWithEngine:nibName:bundle:"};
        static inline const objc::Sel<Ref<FlutterEngine>()> engine{"engine"};
        static inline const objc::Sel<bool()> isAttached{"isAttached"};
    };
    Ref<FlutterViewController> initWithEngine(FlutterEngine* engine, NSString* nibName = nullptr, NSBundle* bundle = nullptr) {
        return objc::send(this, sel::initWithEngine_nibName_bundle, engine, nibName, bundle);
    }
    Ref<FlutterEngine> engine() { return objc::send(this, sel::engine); }
    bool isAttached() { return objc::send(this, sel::isAttached); }
    ~FlutterViewController() override;

private:
    Ref<FlutterEngine> engine_;
};

// The rendering surface.
class OBJC_EXPORT FlutterView : public UIView {
    OBJC_CLASS(FlutterView, UIView)
public:
    static constexpr double kAppBarHeight = 56;

private:
    Weak<FlutterViewController> controller_;
    Ref<UIScrollView> list_;
};

// The engine's scroll view over a scrolling part of the widget tree.
class OBJC_EXPORT FlutterSemanticsScrollView : public UIScrollView {
    OBJC_CLASS(FlutterSemanticsScrollView, UIScrollView)
};
