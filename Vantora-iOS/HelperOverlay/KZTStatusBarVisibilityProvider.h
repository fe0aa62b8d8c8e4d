// KZTStatusBarVisibilityProvider: whether the status bar shows, as the first window's scene's status
// bar manager says; YES without a window, scene or manager.
#pragma once

#include "Foundation/NSString.h"

class OBJC_EXPORT KZTStatusBarVisibilityProvider : public NSObject {
    OBJC_CLASS(KZTStatusBarVisibilityProvider, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<bool()> isStatusBarVisible{"isStatusBarVisible"};  // class method
    };
    static bool isStatusBarVisible() { return objc::send(class_(), sel::isStatusBarVisible); }
};
