// Menu: "Text View and Text Fields" / "Text View Links"
// The text-view links screen: a text view over the whole root view (not inset to the safe area) with
// one paragraph (473 characters) of heavy 14-point system text, in which the first "Velmora Shield"
// and the "extended care plan" are links. The links' red single underline comes from
// UITextView.appearance().linkTextAttributes, set while the screen shows and cleared when it is
// about to disappear. The controller can be first responder and offers a CustomInputAccessoryView
// (made on first request) as its input accessory view.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Controls/CustomInputAccessoryView.h"
#include "UIKit/UIViewController.h"

class TextViewController : public UIViewController {
    OBJC_CLASS(TextViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<CustomInputAccessoryView*()> customInputAccessoryView{"customInputAccessoryView"};
    };
    CustomInputAccessoryView* customInputAccessoryView() { return objc::send(this, sel::customInputAccessoryView); }

    // The paragraph and its links (phrase, link value), in the order they are applied.
    static const char* paragraph();
    static const std::vector<std::pair<std::string, std::string>>& links();

private:
    Ref<CustomInputAccessoryView> customInputAccessoryView_;
};
