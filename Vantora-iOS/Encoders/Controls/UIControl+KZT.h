// UIControl(KZT): the description root of controls, and the control-state lists.
//
// kzt_controlStatesForTextAttributes (class operation) answers the one constant list of the control
// states normal 0, highlighted 1, disabled 2, selected 4, focused 8 (unsigned numbers), the same
// object on every call; kzt_controlStatesForButtonBackgroundImage asks the receiving class for that
// list. The per-state encoders walk it in this order.
//
// kzt_isMenuPresented answers the platform's private "_hasActiveMenuPresentation" (looked up by
// name and called through its implementation), NO when the control has no such query.
//
// List: "kztControlIsMenuPresented" first, then the view list of UIView(KZT); the value operation
// answers that name (by identity) and hands every other name to UIView(KZT).
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Encoders/Values/UIControl+KZTStateLists.h"
#include "UIKit/UIControl.h"

extern OBJC_EXPORT NSString* const KZTControlIsMenuPresentedPropertyName;  // "kztControlIsMenuPresented"

struct UIControl_KZT {
    struct sel {
        static inline const objc::Sel<Ref<NSArray>()> kzt_controlStatesForTextAttributes{"kzt_controlStatesForTextAttributes"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_controlStatesForButtonBackgroundImage{
            "kzt_controlStatesForButtonBackgroundImage"};
        static inline const objc::Sel<bool()> kzt_isMenuPresented{"kzt_isMenuPresented"};
    };
    struct Impl;
};

