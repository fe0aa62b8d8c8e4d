// Menu: "Embedded Engine" / "Engine View Controller"
// KZTEngineViewController: an engine view controller on the application delegate's one engine
// (kzt::applicationEngine); leaving it leaves the enclosing navigation bar visible.
#pragma once

#include "EmbeddedEngine/EmbeddedEngineViewController.h"

class KZTEngineViewController : public EmbeddedEngineViewController {
    OBJC_CLASS(KZTEngineViewController, EmbeddedEngineViewController)
};
