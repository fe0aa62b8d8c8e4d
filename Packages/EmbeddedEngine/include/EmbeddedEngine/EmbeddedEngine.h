// The embedded cross-platform UI engine, as an app hosts it.
//
// EmbeddedEngine: made with a name (initWithName:), it does nothing until run, which starts the
// engine's default entry point ("main") with no initial route and answers whether it started; a
// second run answers NO and changes nothing. The engine then runs for the life of the process.
//
// EmbeddedAppDelegate: the application-delegate base class of an app that hosts the engine; an app
// delegate derives from it and keeps its own engine. It answers the application delegate's launch
// message with YES.
#pragma once

#include "UIKit/UIResponder.h"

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
    };
    static Ref<EmbeddedEngine> engineWithName(const Ref<NSString>& name) { return allocInit(sel::initWithName, name); }
    Ref<NSString> name() { return objc::send(this, sel::name); }
    bool run() { return objc::send(this, sel::run); }
    bool isRunning() { return objc::send(this, sel::isRunning); }
    Ref<NSString> entrypoint() { return objc::send(this, sel::entrypoint); }

private:
    Ref<NSString> name_, entrypoint_, initialRoute_;
    bool running_ = false;
};

class OBJC_EXPORT EmbeddedAppDelegate : public UIResponder {
    OBJC_CLASS(EmbeddedAppDelegate, UIResponder)
};
