// Menu: "Toolbars" / "Toolbar Appearance"
// ToolbarAppearanceViewController ("Toolbar Appearance"): a toolbar centred in its view, as wide as
// the view and 44 points high, opaque red,
// with yellow done-style and green plain item titles: Done, Plain, the paper plane, Plain, Done with
// flexible spaces between them.
// Every item comes from the initialiser its property names, and each read makes a new item; no item
// has a target or an action.
#pragma once

#include "UIKit/UIBarItem.h"
#include "UIKit/UIToolbar.h"
#include "UIKit/UIViewController.h"

class ToolbarAppearanceViewController : public UIViewController {
    OBJC_CLASS(ToolbarAppearanceViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<UIBarButtonItem>()> doneBarButtonItem{"doneBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> plainBarButtonItem{"plainBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> customViewBarButtonItem{"customViewBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> flexibleSpaceBarButtonItem{"flexibleSpaceBarButtonItem"};
        static inline const objc::Sel<void(UIToolbar*)> configureAppearanceFor{"configureAppearanceFor:"};
    };
};
