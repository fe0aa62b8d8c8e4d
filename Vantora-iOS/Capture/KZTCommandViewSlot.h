// The command view as the windows see it. The window hooks put the command view into the window that
// becomes key, and a capture takes it out of the window and puts it back, without knowing its class:
// the command view (Messaging/VantoraView) stands above them and tells this slot, when its class is
// registered, how it is made and found.
#pragma once

#include "UIKit/UIView.h"

struct OBJC_EXPORT KZTCommandViewSlot {
    struct Provider {
        Ref<UIView> (*shared)();  // the command view, made on first use
        UIView* (*existing)();    // the command view when it was made already, else nil
    };
    static void setProvider(Provider provider);
    // The command view, made on first use; nil while nothing provides one.
    static Ref<UIView> shared();
    // The command view when it was made already, else nil (makes nothing).
    static UIView* existing();
};
