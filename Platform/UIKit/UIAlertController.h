// UIAlertController and UIAlertAction: alerts and action sheets.
//
// An alert controller presents itself in the custom style through its own presentation controller
// (_UIAlertControllerPresentationController): a dimming view (black at 20%) covers the container,
// and the presenting window's tintAdjustmentMode is dimmed (bars, bar items and every view that
// follows the window's mode draw grey) until the alert is dismissed, when the window's previous mode
// comes back. The alert's own view keeps its tint.
//
// Layout of an alert (_UIAlertControllerView): a box 270 points wide, centred, corner radius 14;
// the header (a _UIInterfaceActionGroupHeaderScrollView) holds the title (semibold 17) and message
// (13) centred with 16-point sides and 20-point top and bottom margins, then the text fields (24
// points each); the actions (a _UIInterfaceActionRepresentationsSequenceView) below a hairline: two
// actions side by side (the cancel action on the left), otherwise one per 44-point row with the
// cancel action last. An action sheet spans the container's width less 8 points a side at its bottom
// (above the safe area): the header (title and message 13 points, grey) and the actions (57-point rows,
// 20-point font) in one box, the cancel action in a box of its own below it, 8 points apart.
//
// Actions are drawn in the tint colour (the system red for destructive ones; grey when disabled),
// semibold for the preferred action (or, in an alert without one, the cancel action). A tap on an
// enabled action dismisses the alert; the action's handler runs once the dismissal is done. An
// alert may hold one cancel action: adding a second raises NSInternalInconsistencyException.
// Text fields (addTextFieldWithConfigurationHandler:) exist only in the alert style.
#pragma once

#include <functional>

#include "UIKit/UIViewController.h"

class UIAlertAction;
class UITextField;

enum UIAlertControllerStyle : long { UIAlertControllerStyleActionSheet = 0, UIAlertControllerStyleAlert = 1 };
enum UIAlertActionStyle : long { UIAlertActionStyleDefault = 0, UIAlertActionStyleCancel = 1, UIAlertActionStyleDestructive = 2 };

using UIAlertActionHandler = std::function<void(UIAlertAction*)>;

class OBJC_EXPORT UIAlertAction : public NSObject {
    OBJC_CLASS(UIAlertAction, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UIAlertAction>(NSString*, long, UIAlertActionHandler)> actionWithTitle_style_handler{
            "actionWithTitle:style:handler:"};
        static inline const objc::Sel<Ref<NSString>()> title{"title"};
        static inline const objc::Sel<long()> style{"style"};
        static inline const objc::Sel<bool()> isEnabled{"isEnabled"};
        static inline const objc::Sel<void(bool)> setEnabled{"setEnabled:"};
        // Private: runs the handler.
        static inline const objc::Sel<void()> _performHandler{"_performHandler"};
    };
    static Ref<UIAlertAction> action(const Ref<NSString>& title, long style, UIAlertActionHandler handler = nullptr) {
        return objc::send(class_(), sel::actionWithTitle_style_handler, title, style, std::move(handler));
    }
    Ref<NSString> title() { return objc::send(this, sel::title); }
    long style() { return objc::send(this, sel::style); }
    bool isEnabled() { return objc::send(this, sel::isEnabled); }
    void setEnabled(bool e) { objc::send(this, sel::setEnabled, e); }

private:
    Ref<NSString> title_;
    long style_ = UIAlertActionStyleDefault;
    bool enabled_ = true;
    UIAlertActionHandler handler_;
};

class OBJC_EXPORT UIAlertController : public UIViewController {
    OBJC_CLASS(UIAlertController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<UIAlertController>(NSString*, NSString*, long)>
            alertControllerWithTitle_message_preferredStyle{"alertControllerWithTitle:message:preferredStyle:"};
        static inline const objc::Sel<Ref<NSString>()> message{"message"};
        static inline const objc::Sel<void(NSString*)> setMessage{"setMessage:"};
        static inline const objc::Sel<long()> preferredStyle{"preferredStyle"};
        static inline const objc::Sel<void(UIAlertAction*)> addAction{"addAction:"};
        static inline const objc::Sel<Ref<NSArray>()> actions{"actions"};
        static inline const objc::Sel<Ref<UIAlertAction>()> preferredAction{"preferredAction"};
        static inline const objc::Sel<void(UIAlertAction*)> setPreferredAction{"setPreferredAction:"};
        static inline const objc::Sel<void(std::function<void(UITextField*)>)> addTextFieldWithConfigurationHandler{
            "addTextFieldWithConfigurationHandler:"};
        static inline const objc::Sel<Ref<NSArray>()> textFields{"textFields"};
        // Private: a tap on an action's view.
        static inline const objc::Sel<void(id)> _actionViewTapped{"_actionViewTapped:"};
    };
    static Ref<UIAlertController> alert(const Ref<NSString>& title, const Ref<NSString>& message, long style) {
        return objc::send(class_(), sel::alertControllerWithTitle_message_preferredStyle, title, message, style);
    }
    void addAction(const Ref<UIAlertAction>& a) { objc::send(this, sel::addAction, a); }
    Ref<NSArray> actions() { return objc::send(this, sel::actions); }
    long preferredStyle() { return objc::send(this, sel::preferredStyle); }
    Ref<NSArray> textFields() { return objc::send(this, sel::textFields); }

private:
    Ref<NSString> message_;
    long style_ = UIAlertControllerStyleAlert;
    Ref<NSMutableArray> actions_, textFields_;
    Weak<UIAlertAction> preferredAction_;
    Ref<NSObject> presentationController_;
};
