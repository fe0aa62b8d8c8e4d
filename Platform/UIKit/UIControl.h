// UIControl: the base of controls. State (enabled, selected, highlighted), content alignment, and
// target-action per control event.
//
// Targets are held weakly. sendActionsForControlEvents: sends, for each registration whose events
// intersect the mask (in registration order), sendAction:to:forEvent: through the runtime; that
// performs the action on the target with the control as the sender, and the event too when the
// target's method takes two arguments (none when it takes none). A nil target sends the action up the
// responder chain from the control (the first responder of the chain that answers it).
//
// Actions (UIAction) registered with addAction:forControlEvents: are performed with the control as
// the sender (performWithSender:target:) when their events are sent; initWithFrame:primaryAction:
// registers one for primaryActionTriggered.
//
// Touches: a touch that begins inside an enabled control highlights it and sends touchDown; ending
// inside sends touchUpInside (and primaryActionTriggered for buttons), outside touchUpOutside. The
// tracking messages (beginTrackingWithTouch:withEvent:, endTrackingWithTouch:withEvent:) are runtime
// methods subclasses override.
//
// Menus. A control whose _menuForPresentation answers a menu (a button's menu) and that shows its
// menu as its primary action opens the menu on a tap instead of sending the tap's events (it sends
// menuActionTriggered). _presentMenuAtLocation: shows the menu over the control's window
// (UIMenuPresentation_internal.h); while it shows, the private _hasActiveMenuPresentation answers YES.
//
// Gesture recognisers: a single-tap recogniser of another view does not begin for a touch on a
// control (gestureRecognizerShouldBegin: answers NO), so the control's own tap wins.
#pragma once

#include "Foundation/NSDictionary.h"
#include "UIKit/UIView.h"

enum UIControlEvents : unsigned long {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchDragEnter = 1 << 4,
    UIControlEventTouchDragExit = 1 << 5,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventPrimaryActionTriggered = 1 << 13,
    UIControlEventMenuActionTriggered = 1 << 14,
    UIControlEventEditingDidBegin = 1 << 16,
    UIControlEventEditingChanged = 1 << 17,
    UIControlEventEditingDidEnd = 1 << 18,
    UIControlEventEditingDidEndOnExit = 1 << 19,
    UIControlEventAllTouchEvents = 0x00000FFF,
    UIControlEventAllEditingEvents = 0x000F0000,
    UIControlEventApplicationReserved = 0x0F000000,
    UIControlEventSystemReserved = 0xF0000000,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

enum UIControlState : unsigned long {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
    UIControlStateFocused = 1 << 3,
};

enum UIControlContentHorizontalAlignment : long {
    UIControlContentHorizontalAlignmentCenter = 0,
    UIControlContentHorizontalAlignmentLeft = 1,
    UIControlContentHorizontalAlignmentRight = 2,
    UIControlContentHorizontalAlignmentFill = 3,
    UIControlContentHorizontalAlignmentLeading = 4,
    UIControlContentHorizontalAlignmentTrailing = 5,
};

enum UIControlContentVerticalAlignment : long {
    UIControlContentVerticalAlignmentCenter = 0,
    UIControlContentVerticalAlignmentTop = 1,
    UIControlContentVerticalAlignmentBottom = 2,
    UIControlContentVerticalAlignmentFill = 3,
};

class UITouch;

class OBJC_EXPORT UIControl : public UIView {
    OBJC_CLASS(UIControl, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<bool()> isEnabled{"isEnabled"};
        static inline const objc::Sel<void(bool)> setEnabled{"setEnabled:"};
        static inline const objc::Sel<bool()> isSelected{"isSelected"};
        static inline const objc::Sel<void(bool)> setSelected{"setSelected:"};
        static inline const objc::Sel<bool()> isHighlighted{"isHighlighted"};
        static inline const objc::Sel<void(bool)> setHighlighted{"setHighlighted:"};
        static inline const objc::Sel<unsigned long()> state{"state"};
        static inline const objc::Sel<bool()> isTracking{"isTracking"};
        static inline const objc::Sel<bool()> isTouchInside{"isTouchInside"};
        static inline const objc::Sel<long()> contentHorizontalAlignment{"contentHorizontalAlignment"};
        static inline const objc::Sel<void(long)> setContentHorizontalAlignment{"setContentHorizontalAlignment:"};
        static inline const objc::Sel<long()> effectiveContentHorizontalAlignment{"effectiveContentHorizontalAlignment"};
        static inline const objc::Sel<long()> contentVerticalAlignment{"contentVerticalAlignment"};
        static inline const objc::Sel<void(long)> setContentVerticalAlignment{"setContentVerticalAlignment:"};
        static inline const objc::Sel<void(id, SEL, unsigned long)> addTarget_action_forControlEvents{
            "addTarget:action:forControlEvents:"};
        static inline const objc::Sel<void(id, SEL, unsigned long)> removeTarget_action_forControlEvents{
            "removeTarget:action:forControlEvents:"};
        static inline const objc::Sel<Ref<NSSet>()> allTargets{"allTargets"};
        static inline const objc::Sel<unsigned long()> allControlEvents{"allControlEvents"};
        static inline const objc::Sel<Ref<NSArray>(id, unsigned long)> actionsForTarget_forControlEvent{
            "actionsForTarget:forControlEvent:"};
        static inline const objc::Sel<void(SEL, id, UIEvent*)> sendAction_to_forEvent{"sendAction:to:forEvent:"};
        static inline const objc::Sel<void(unsigned long)> sendActionsForControlEvents{"sendActionsForControlEvents:"};
        static inline const objc::Sel<bool(UITouch*, UIEvent*)> beginTrackingWithTouch_withEvent{
            "beginTrackingWithTouch:withEvent:"};
        static inline const objc::Sel<bool(UITouch*, UIEvent*)> continueTrackingWithTouch_withEvent{
            "continueTrackingWithTouch:withEvent:"};
        static inline const objc::Sel<void(UITouch*, UIEvent*)> endTrackingWithTouch_withEvent{
            "endTrackingWithTouch:withEvent:"};
        static inline const objc::Sel<void(UIEvent*)> cancelTrackingWithEvent{"cancelTrackingWithEvent:"};
        static inline const objc::Sel<Ref<UIControl>(CGRect, id)> initWithFrame_primaryAction{"initWithFrame:primaryAction:"};
        static inline const objc::Sel<void(id, unsigned long)> addAction_forControlEvents{"addAction:forControlEvents:"};
        static inline const objc::Sel<void(id, unsigned long)> removeAction_forControlEvents{"removeAction:forControlEvents:"};
        static inline const objc::Sel<void(NSString*, unsigned long)> removeActionForIdentifier_forControlEvents{
            "removeActionForIdentifier:forControlEvents:"};
        static inline const objc::Sel<bool()> showsMenuAsPrimaryAction{"showsMenuAsPrimaryAction"};
        static inline const objc::Sel<void(bool)> setShowsMenuAsPrimaryAction{"setShowsMenuAsPrimaryAction:"};
        static inline const objc::Sel<bool()> isContextMenuInteractionEnabled{"isContextMenuInteractionEnabled"};
        static inline const objc::Sel<void(bool)> setContextMenuInteractionEnabled{"setContextMenuInteractionEnabled:"};
        // Private: the menu a tap shows (nil by default), showing it, closing it, and whether a menu of
        // the control is showing.
        static inline const objc::Sel<Ref<NSObject>()> _menuForPresentation{"_menuForPresentation"};
        static inline const objc::Sel<void(CGPoint)> _presentMenuAtLocation{"_presentMenuAtLocation:"};
        static inline const objc::Sel<void()> _dismissMenu{"_dismissMenu"};
        static inline const objc::Sel<bool()> _hasActiveMenuPresentation{"_hasActiveMenuPresentation"};
    };

    bool isEnabled() { return objc::send(this, sel::isEnabled); }
    void setEnabled(bool e) { objc::send(this, sel::setEnabled, e); }
    bool isSelected() { return objc::send(this, sel::isSelected); }
    void setSelected(bool s) { objc::send(this, sel::setSelected, s); }
    bool isHighlighted() { return objc::send(this, sel::isHighlighted); }
    void setHighlighted(bool h) { objc::send(this, sel::setHighlighted, h); }
    unsigned long state() { return objc::send(this, sel::state); }
    void addTarget(id target, SEL action, unsigned long events) {
        objc::send(this, sel::addTarget_action_forControlEvents, target, action, events);
    }
    void removeTarget(id target, SEL action, unsigned long events) {
        objc::send(this, sel::removeTarget_action_forControlEvents, target, action, events);
    }
    void sendActionsForControlEvents(unsigned long events) { objc::send(this, sel::sendActionsForControlEvents, events); }

    // The events that a completed tap sends (touchUpInside; buttons add primaryActionTriggered).
    virtual unsigned long tapEvents() const { return UIControlEventTouchUpInside; }
    // How many actions controls have performed in the process so far: the UIActions performed and the
    // target-action pairs that reached a receiver. A caller that sends events compares it before and
    // after to know whether anything ran (main thread).
    static unsigned long long performedActionsValue();

    struct Registration {
        Weak<NSObject> target;
        bool nilTarget = false;  // registered with nil: the responder chain
        SEL action = nullptr;
        Ref<NSObject> menuAction;  // a UIAction (addAction:forControlEvents:), performed instead
        unsigned long events = 0;
    };

private:
    std::vector<Registration> registrations_;
    long contentHorizontalAlignment_ = UIControlContentHorizontalAlignmentCenter;
    long contentVerticalAlignment_ = UIControlContentVerticalAlignmentCenter;
    bool enabled_ = true, selected_ = false, highlighted_ = false, tracking_ = false, touchInside_ = false;
    bool menuShowing_ = false, showsMenuAsPrimaryAction_ = false, contextMenuInteractionEnabled_ = false;
    Ref<UIView> menuContainer_;
};
