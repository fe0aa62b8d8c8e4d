// Menu: "Layer" / "Text layer"
// The text-layer screen: four TextViews (backed by text layers, green, "Hello" in red) stacked 5
// points apart from 100 points below the root's top, 60 points in and 0.7 of the root's width wide.
// The first three show "Hello" in faces picked by position from the platform's font list; the fourth
// the attributed "Hello world", whose two words carry their own fonts, colours and a double underline.
//
// Faces are face(k, j): the j-th name of UIFont.fontNamesForFamilyName of the k-th family of
// UIFont.familyNames, read afresh each time. A position past either list gives no face: the plain
// views then keep the layer's default font, and the attributed runs use the system font at their size.
#pragma once

#include "Foundation/NSAttributedString.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"

class TextView : public UIView {
    OBJC_CLASS(TextView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<void(UIFont*)> setFont{"setFontWithFont:"};
        static inline const objc::Sel<void(NSAttributedString*)> setAttributedString{"setAttributedStringWithString:"};
    };
    void setFont(UIFont* font) { objc::send(this, sel::setFont, font); }
    void setAttributedString(NSAttributedString* s) { objc::send(this, sel::setAttributedString, s); }
};

class TextLayerViewController : public UIViewController {
    OBJC_CLASS(TextLayerViewController, UIViewController)
public:
    // The face name at (family, face) of the platform's lists, nil past their ends.
    static Ref<NSString> faceName(unsigned long family, unsigned long face);
    // UIFont(name:size:) of that face; nil when there is no such face or font.
    static Ref<UIFont> font(unsigned long family, unsigned long face, CGFloat size);
};
