// UIPageControl(KZT): the control list of UIControl(KZT), then "kztBackgroundStyle" (the background
// style as a signed number). The name matches by identity.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UIPageControl.h"

extern OBJC_EXPORT NSString* const KZTBackgroundStylePropertyName;  // "kztBackgroundStyle"

struct UIPageControl_KZT {
    struct Impl;
};
