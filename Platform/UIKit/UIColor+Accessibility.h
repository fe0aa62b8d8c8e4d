// UIColor(Accessibility): the colour's name as assistive technologies speak it ("accessibilityName").
//
// The name is made from the colour's components in the sRGB space: "clear" when fully transparent;
// for colours with almost no saturation "black", "white", "dark gray", "gray" or "light gray" by
// brightness; otherwise a hue name ("red", "orange", "yellow", "green", "cyan", "blue", "purple",
// "pink"), preceded by "dark" for dim colours and "light" for bright, pale ones ("dark red", "light
// blue"). The fixed colours name their hue alone: red is "red", green "green", blue "blue".
#pragma once

#include "Foundation/NSString.h"
#include "UIKit/UIColor.h"

struct UIColor_Accessibility {
    struct sel {
        static inline const objc::Sel<Ref<NSString>()> accessibilityName{"accessibilityName"};
    };
    struct Impl;
};

inline Ref<NSString> UIColorAccessibilityName(UIColor* color) {
    return objc::send(color, UIColor_Accessibility::sel::accessibilityName);
}
