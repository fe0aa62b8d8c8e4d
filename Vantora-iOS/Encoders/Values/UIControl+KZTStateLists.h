// UIControl(KZTStateLists): the control-state lists that the per-state encoders walk, class operations
// of UIControl. Each is installed only when the class does not answer it already (the control
// encoders may provide them).
//
//   kzt_controlStatesForTextAttributes          0, 1, 2, 4, 8 (normal, highlighted, disabled, selected,
//                                               focused), as numbers
//   kzt_controlStatesForButtonBackgroundImage   the same list, taken from the one above
#pragma once

#include "Foundation/NSArray.h"
#include "UIKit/UIControl.h"

struct UIControl_KZTStateLists {
    struct sel {
        static inline const objc::Sel<Ref<NSArray>()> kzt_controlStatesForTextAttributes{"kzt_controlStatesForTextAttributes"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_controlStatesForButtonBackgroundImage{
            "kzt_controlStatesForButtonBackgroundImage"};
    };
    struct Impl;
};

inline Ref<NSArray> KZTControlStatesForTextAttributes() {
    return objc::send(UIControl::class_(), UIControl_KZTStateLists::sel::kzt_controlStatesForTextAttributes);
}
inline Ref<NSArray> KZTControlStatesForButtonBackgroundImage() {
    return objc::send(UIControl::class_(), UIControl_KZTStateLists::sel::kzt_controlStatesForButtonBackgroundImage);
}
