// UISwitch: an on/off control of the platform's fixed size (51 x 31 points, whatever frame it is
// given).
//
// A tap toggles it (setOn:animated:) and sends valueChanged; setOn: alone sends nothing. It draws a
// capsule track (onTintColor when on, the system green by default; a light grey track with a
// hairline edge when off) and a round thumb (thumbTintColor, white by default) at the track's leading
// end when off and its trailing end when on. Disabled, it draws at half opacity.
#pragma once

#include "UIKit/UIControl.h"

class OBJC_EXPORT UISwitch : public UIControl {
    OBJC_CLASS(UISwitch, UIControl)
public:
    struct sel : UIControl::sel {
        static inline const objc::Sel<bool()> isOn{"isOn"};
        static inline const objc::Sel<void(bool)> setOn{"setOn:"};
        static inline const objc::Sel<void(bool, bool)> setOn_animated{"setOn:animated:"};
        static inline const objc::Sel<Ref<UIColor>()> onTintColor{"onTintColor"};
        static inline const objc::Sel<void(UIColor*)> setOnTintColor{"setOnTintColor:"};
        static inline const objc::Sel<Ref<UIColor>()> thumbTintColor{"thumbTintColor"};
        static inline const objc::Sel<void(UIColor*)> setThumbTintColor{"setThumbTintColor:"};
    };

    bool isOn() { return objc::send(this, sel::isOn); }
    void setOn(bool on, bool animated = false) { objc::send(this, sel::setOn_animated, on, animated); }
    void setOnTintColor(const Ref<UIColor>& c) { objc::send(this, sel::setOnTintColor, c); }
    void setThumbTintColor(const Ref<UIColor>& c) { objc::send(this, sel::setThumbTintColor, c); }

private:
    bool on_ = false;
    Ref<UIColor> onTintColor_, thumbTintColor_;
};
