// UIStatusBarManager: the status bar of a window scene. Its height comes from the private runtime
// method "defaultStatusBarHeightInOrientation:" (the device profile's), which window safe areas read.
#pragma once

#include "Foundation/NSString.h"
#include "UIKit/UIGeometry.h"

class UIWindowScene;

enum UIStatusBarStyle : long { UIStatusBarStyleDefault = 0, UIStatusBarStyleLightContent = 1, UIStatusBarStyleDarkContent = 3 };

namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}

class OBJC_EXPORT UIStatusBarManager : public NSObject {
    OBJC_CLASS(UIStatusBarManager, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<CGRect()> statusBarFrame{"statusBarFrame"};
        static inline const objc::Sel<bool()> isStatusBarHidden{"isStatusBarHidden"};
        static inline const objc::Sel<long()> statusBarStyle{"statusBarStyle"};
        static inline const objc::Sel<CGFloat(long)> defaultStatusBarHeightInOrientation{"defaultStatusBarHeightInOrientation:"};
    };

    CGRect statusBarFrame() { return objc::send(this, sel::statusBarFrame); }
    bool isStatusBarHidden() { return objc::send(this, sel::isStatusBarHidden); }
    long statusBarStyle() { return objc::send(this, sel::statusBarStyle); }
    CGFloat defaultStatusBarHeightInOrientation(long o) { return objc::send(this, sel::defaultStatusBarHeightInOrientation, o); }

    // The scene's door: the scene the manager belongs to.
    void setScene(NSObject* scene, const uikit::Key&) { scene_ = scene; }

private:
    // Stored values (the host and the controllers set them).
    bool hidden_ = false;
    long style_ = UIStatusBarStyleDefault;
    Weak<NSObject> scene_;
};
