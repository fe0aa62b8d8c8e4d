// The embedded cross-platform UI engine (an outside package the application links).
//
// FlutterEngine: made with a name, it runs its compiled application content once, from the default
// entry point ("main") or a named one; a second run of a running engine does nothing and answers NO.
// The content is a small widget tree: an app bar with a title over a scrolling list of rows.
//
// One view controller at a time shows the engine: a FlutterViewController attaches itself when it
// is about to appear, which detaches the one shown before (its surface then draws nothing); a
// controller that goes away while attached leaves the engine without one, and one that is not
// attached leaves the engine alone. So any number of controllers can be made on one engine.
//
// FlutterAppDelegate: the base of an application's delegate (a UIResponder with a window).
#pragma once

#include "UIKit/UIResponder.h"
#include "UIKit/UIWindow.h"

class FlutterViewController;

// The compiled application content: what the default entry point shows.
struct FlutterAppContent {
    std::string title;
    long rows = 0;
    double rowHeight = 0;
};

class OBJC_EXPORT FlutterEngine : public NSObject {
    OBJC_CLASS(FlutterEngine, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<FlutterEngine>(NSString*)> initWithName{"initWithName:"};
        static inline const objc::Sel<Ref<NSString>()> labelPrefix{"labelPrefix"};
        static inline const objc::Sel<bool()> run{"run"};
        static inline const objc::Sel<bool(NSString*)> runWithEntrypoint{"runWithEntrypoint:"};
        static inline const objc::Sel<bool(NSString*, NSString*)> runWithEntrypoint_initialRoute{"runWithEntrypoint:initialRoute:"};
        static inline const objc::Sel<bool()> isRunning{"isRunning"};
        static inline const objc::Sel<FlutterViewController*()> viewController{"viewController"};
        static inline const objc::Sel<void(FlutterViewController*)> setViewController{"setViewController:"};
    };
    Ref<FlutterEngine> initWithName(const Ref<NSString>& name) { return objc::send(this, sel::initWithName, name.get()); }
    // The name the engine was made with.
    Ref<NSString> labelPrefix() { return objc::send(this, sel::labelPrefix); }
    bool run() { return objc::send(this, sel::run); }
    bool runWithEntrypoint(NSString* entrypoint) { return objc::send(this, sel::runWithEntrypoint, entrypoint); }
    bool isRunning() { return objc::send(this, sel::isRunning); }
    // The attached controller (borrowed, as the engine holds it weakly).
    FlutterViewController* viewController() { return objc::send(this, sel::viewController); }
    void setViewController(FlutterViewController* vc) { objc::send(this, sel::setViewController, vc); }

    // What the running entry point shows (empty before the engine runs).
    const FlutterAppContent& content() const { return content_; }
    // The entry points the content answers; others fail to run.
    static bool isEntrypoint(NSString* name);

private:
    Ref<NSString> name_;
    bool running_ = false;
    FlutterAppContent content_;
    Weak<FlutterViewController> attached_;
};

class OBJC_EXPORT FlutterAppDelegate : public UIResponder {
    OBJC_CLASS(FlutterAppDelegate, UIResponder)
public:
    struct sel : UIResponder::sel {
        static inline const objc::Sel<Ref<UIWindow>()> window{"window"};
        static inline const objc::Sel<void(UIWindow*)> setWindow{"setWindow:"};
    };

private:
    Ref<UIWindow> window_;
};
