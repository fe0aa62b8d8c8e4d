// ColorViewController: one colour filling the root view and the title ("<name> View Controller") in
// a label at its centre.
// It cannot come from a storyboard or an archive (initWithCoder: is a fatal error).
#pragma once

#include "UIKit/UIColor.h"
#include "UIKit/UIViewController.h"

class ColorViewController : public UIViewController {
    OBJC_CLASS(ColorViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<ColorViewController>(UIColor*, NSString*)> initWithColor_name{"initWithColor:name:"};
        static inline const objc::Sel<void()> addTitleLabel{"addTitleLabel"};
    };
    static Ref<ColorViewController> make(const Ref<UIColor>& color, const Ref<NSString>& name) {
        return allocInit(sel::initWithColor_name, color, name);
    }
    NSString* colorName() const { return colorName_.get(); }
    UIColor* color() const { return color_.get(); }

private:
    Ref<NSString> colorName_;
    Ref<UIColor> color_;
};
