// KZTStatusBarSizeProvider: the size of the status bar's frame, as the first window's scene's status
// bar manager gives it; a zero size without a window, scene or manager.
#pragma once

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSString.h"

class UIStatusBarManager;

class OBJC_EXPORT KZTStatusBarSizeProvider : public NSObject {
    OBJC_CLASS(KZTStatusBarSizeProvider, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<CGSize()> statusBarSize{"statusBarSize"};  // class method
    };
    static CGSize statusBarSize() { return objc::send(class_(), sel::statusBarSize); }
};

// The status bar manager of the first window of the shared application's list, through its scene;
// nil when there is none.
OBJC_EXPORT UIStatusBarManager* KZTFirstWindowStatusBarManager();
