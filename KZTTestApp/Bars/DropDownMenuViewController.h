// Menu: "Menus" / "Drop Down Menu"
// The catalogue's "Drop Down Menu" screen: a plain table of three rows, each with a centred button
// carrying a menu.
//
//   "With Actions" (menu_with_actions): opens, on a tap, a menu of seven actions (the image
//       "velmora"; the symbol "0.circle"; three with states on, off, on; one destructive; one
//       disabled) and a submenu of three actions, which comes last; choosing an action prints its
//       title followed by " Tapped".
//   "With Commands" (menu_with_commands): six commands whose actions foo0 ... foo5 travel up the
//       responder chain to the screen (which does nothing with them).
//   "In Modal View" (menu_in_modal_view): an empty menu that is not the primary action; a tap
//       presents a new drop-down screen modally.
//
// Every menu is titled "Menu Title" with the subtitle "Menu SubTitle"; every action has the subtitle
// "Action subtitle" and every command "Command subtitle". The menus are built anew each time a row
// is configured.
#pragma once

#include <functional>

#include "UIKit/UIButton.h"
#include "UIKit/UIMenu.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITableViewController.h"

class DropDownMenuViewController : public UITableViewController {
    OBJC_CLASS(DropDownMenuViewController, UITableViewController)
public:
    struct sel : UITableViewController::sel {
        // The commands' actions (they do nothing).
        static inline const objc::Sel<void()> foo0{"foo0"}, foo1{"foo1"}, foo2{"foo2"}, foo3{"foo3"}, foo4{"foo4"}, foo5{"foo5"},
            foo6{"foo6"}, foo7{"foo7"}, foo8{"foo8"}, foo9{"foo9"};
    };

    // The entries of a menu, indexed 0 to number - 1 (builder defaults as the screen uses them).
    struct Entries {
        long number = 0;
        bool includeImage = false;
        Ref<UIImage> customImage = nullptr;
        bool includeSubtitle = true;
        bool selectionEnabled = false;
        bool commandsInsteadOfActions = false;
        unsigned long attributes = 0;
    };
    static Ref<NSArray> createMenuEntries(const Entries& entries);
    // A menu of the entries: no identifier unless given (the platform assigns one), no image unless
    // asked for ("text.aligncenter"), the subtitle "Menu SubTitle" unless left out, no options.
    static Ref<UIMenu> createMenu(const Ref<NSArray>& entries, NSString* menuIdentifier = nullptr, bool includeImage = false,
                                  NSString* title = nullptr, bool includeSubTitle = true);
};

// The row's cell: a centred custom button (made on first read, kept) whose tap runs buttonAction.
class DropDownMenuCell : public UITableViewCell {
    OBJC_CLASS(DropDownMenuCell, UITableViewCell)
public:
    struct sel : UITableViewCell::sel {
        static inline const objc::Sel<UIButton*()> button{"button"};
        static inline const objc::Sel<void(UIButton*)> buttonAction{"buttonAction:"};
    };
    UIButton* button() { return objc::send(this, sel::button); }
    void setButtonAction(std::function<void()> action) { buttonAction_ = std::move(action); }

private:
    std::function<void()> buttonAction_;
    Ref<UIButton> button_;
};
