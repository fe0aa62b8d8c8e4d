// Menu: "Navigation Bar" / "BarButtonItem Proxy"
// BarButtonItemProxyAppearanceViewController: one titled item "Hey Hey" showing the proxy's styling
// (KZTBarButtonItemAppearanceManager).
#pragma once

#include "UIKit/UIViewController.h"

class BarButtonItemProxyAppearanceViewController : public UIViewController {
    OBJC_CLASS(BarButtonItemProxyAppearanceViewController, UIViewController)
};
