// The embedded cross-platform UI engine, as an app hosts it.
//
// EmbeddedEngine: made with a name (initWithName:), it does nothing until run, which starts the
// engine's default entry point ("main") with no initial route and answers whether it started; a
// second run answers NO and changes nothing. The engine then runs for the life of the process.
//
// The content the default entry point runs is compiled in: a small widget tree, an app bar with a
// title over a scrolling list of rows. One view controller at a time shows the engine
// (EmbeddedEngine/EmbeddedEngineViewController.h): a controller attaches itself when it is about to
// appear, which detaches the one shown before (whose surface then draws nothing); a controller that
// goes away while attached leaves the engine without one, and one that is not attached leaves the
// engine alone, so any number of controllers can be made on one engine.
//
// EmbeddedAppDelegate: the application-delegate base class of an app that hosts the engine; an app
// delegate derives from it and keeps its own engine. It answers the application delegate's launch
// message with YES.
#pragma once

#include <string>

#include "UIKit/UIResponder.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"


// What an entry point shows: an app bar with the title over `rows` rows of `rowHeight` points.
struct EmbeddedEngineContent {
    std::string title;
    long rows = 0;
    double rowHeight = 0;
};

class OBJC_EXPORT EmbeddedEngine : public NSObject {
    OBJC_CLASS(EmbeddedEngine, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<EmbeddedEngine>(NSString*)> initWithName{"initWithName:"};
        static inline const objc::Sel<Ref<NSString>()> name{"name"};
        static inline const objc::Sel<bool()> run{"run"};
        static inline const objc::Sel<bool(NSString*, NSString*)> runWithEntrypoint_initialRoute{"runWithEntrypoint:initialRoute:"};
        static inline const objc::Sel<bool()> isRunning{"isRunning"};
        static inline const objc::Sel<Ref<NSString>()> entrypoint{"entrypoint"};
        // The attached EmbeddedEngineViewController.
        static inline const objc::Sel<UIViewController*()> viewController{"viewController"};
        static inline const objc::Sel<void(UIViewController*)> setViewController{"setViewController:"};
    };
    static Ref<EmbeddedEngine> engineWithName(const Ref<NSString>& name) { return allocInit(sel::initWithName, name); }
    Ref<NSString> name() { return objc::send(this, sel::name); }
    bool run() { return objc::send(this, sel::run); }
    bool isRunning() { return objc::send(this, sel::isRunning); }
    Ref<NSString> entrypoint() { return objc::send(this, sel::entrypoint); }
    bool runWithEntrypoint(NSString* entrypoint) { return objc::send(this, sel::runWithEntrypoint_initialRoute, entrypoint, nullptr); }
    // The attached controller (borrowed, as the engine holds it weakly).
    UIViewController* viewController() { return objc::send(this, sel::viewController); }
    void setViewController(UIViewController* vc) { objc::send(this, sel::setViewController, vc); }
    // What the running entry point shows (empty before the engine runs).
    const EmbeddedEngineContent& content() const { return content_; }

private:
    Ref<NSString> name_, entrypoint_, initialRoute_;
    bool running_ = false;
    EmbeddedEngineContent content_;
    Weak<UIViewController> attached_;
};

class OBJC_EXPORT EmbeddedAppDelegate : public UIResponder {
    OBJC_CLASS(EmbeddedAppDelegate, UIResponder)
};
