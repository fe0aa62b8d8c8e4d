// The screen a menu item opens while its screen is not in the app: an empty page titled with the
// item's title and the words "not built yet" (a centred label "notBuiltYet" says the same and names
// the missing class).
#pragma once

#include "UIKit/UIViewController.h"

class NotBuiltViewController : public UIViewController {
    OBJC_CLASS(NotBuiltViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<NotBuiltViewController>(NSString*, NSString*)> initWithItemTitle_missing{
            "initWithItemTitle:missing:"};
        static inline const objc::Sel<Ref<NSString>()> itemTitle{"itemTitle"};
        static inline const objc::Sel<Ref<NSString>()> missing{"missing"};
    };
    static Ref<NotBuiltViewController> screen(NSString* itemTitle, NSString* missing) {
        return allocInit(sel::initWithItemTitle_missing, itemTitle, missing);
    }
    Ref<NSString> itemTitle() { return objc::send(this, sel::itemTitle); }
    Ref<NSString> missing() { return objc::send(this, sel::missing); }

private:
    Ref<NSString> itemTitle_, missing_;
};
