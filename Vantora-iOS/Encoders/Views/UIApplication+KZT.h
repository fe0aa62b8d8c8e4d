// UIApplication(KZT): the capturable scroll views of every window of the scenes that are active in
// the foreground (kzt_allScrollViews of each window, scenes in set order, windows in scene order).
#pragma once

#include "UIKit/UIApplication.h"

struct UIApplication_KZT {
    struct sel {
        static inline const objc::Sel<Ref<NSArray>()> kzt_allScrollViews{"kzt_allScrollViews"};
    };
    struct Impl;  // the bodies (in the .cpp)
};
