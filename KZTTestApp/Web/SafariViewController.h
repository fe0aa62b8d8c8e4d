// Menu: "Web" / "Safari View Controller"
// The Safari screen: a launcher that, as soon as its view loads, presents an in-app Safari view of
// SafariViewController::exampleURL (bars that never collapse, a system red bar with system yellow
// buttons, a "Close" dismiss button), not animated, and is that view's delegate. When the user
// closes the Safari view, the platform dismisses it and the screen takes itself off its navigation
// stack (not animated; nothing when it is the stack's root or in none). The screen keeps no
// reference to the Safari view controller: the presentation holds it.
#pragma once

#include "SafariServices/SFSafariViewController.h"
#include "UIKit/UIViewController.h"

class SafariViewController : public UIViewController {
    OBJC_CLASS(SafariViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<NSURL>()> exampleURL{"exampleURL"};
    };
    // A documentation page (a technical note) on a secure address; made once, on first use.
    static constexpr const char* ExampleAddress = "https://developer.apple.com/library/archive/technotes/tn2151/_index.html";
    static Ref<NSURL> exampleURL() { return objc::send(class_(), sel::exampleURL); }
};
