// The catalogue's application delegate: it hosts the embedded engine (made on first read of
// embeddedEngine, run at launch) and names the scene configuration "Default Configuration", which the
// scene manifest fills with SceneDelegate and the storyboard "Main".
#pragma once

#include "Common/EngineHost.h"
#include "EmbeddedEngine/EmbeddedEngine.h"

class AppDelegate : public EmbeddedAppDelegate {
    OBJC_CLASS(AppDelegate, EmbeddedAppDelegate)
public:
    struct sel : EmbeddedAppDelegate::sel, EngineHost::sel {};
    // The one engine of the process, made on the first read.
    Ref<EmbeddedEngine> embeddedEngine() { return objc::send(this, sel::embeddedEngine); }

private:
    Ref<EmbeddedEngine> engine_;
};
