// The embedded-engine screens: KZTEngineViewController, an engine view controller on the
// application delegate's one engine, and TabBarWithEngineController, four opaque tabs whose second
// is an engine view controller.
#pragma once

#include "EmbeddedEngine/EmbeddedEngineViewController.h"
#include "UIKit/UITabBarController.h"

class KZTEngineViewController : public EmbeddedEngineViewController {
    OBJC_CLASS(KZTEngineViewController, EmbeddedEngineViewController)
};

class TabBarWithEngineController : public UITabBarController {
    OBJC_CLASS(TabBarWithEngineController, UITabBarController)
public:
    struct sel : UITabBarController::sel {
        static inline const objc::Sel<void()> configureViewControllers{"configureViewControllers"};
    };
};
