// What a UI test sees of the running app: its windows, the accessibility elements in them, taps,
// typing and key presses, the view and layer tree as JSON, and a picture of the screen. The screen
// harness (tests in the same process) and the control socket (a UI-test process) both use these.
// Every function runs on the main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "CoreGraphics/CGImage.h"
#include "UIKit/UIWindow.h"

namespace host {

// An element to look for: by accessibility identifier, else by accessibility label.
struct ElementQuery {
    std::string identifier;
    std::string label;
    static ElementQuery withIdentifier(std::string identifier) { return {std::move(identifier), {}}; }
    static ElementQuery withLabel(std::string label) { return {{}, std::move(label)}; }
    bool empty() const { return identifier.empty() && label.empty(); }
    std::string describe() const;  // "identifier \"x\"" / "label \"y\""
};

// What a UI test reads of an element.
struct ElementInfo {
    Ref<NSObject> element;         // the view, or the accessibility element object
    std::string className;
    std::optional<std::string> identifier, label, value;  // nothing for nil
    bool hidden = false;           // the element's own hidden flag
    bool visible = false;          // neither it nor an ancestor hidden, in a shown window
    bool isAccessibilityElement = false;
    CGRect frame{};                // screen coordinates (points)
};

// Every live window of the application (shown or not), in drawing order: by window level, then in
// the order they were made.
OBJC_EXPORT std::vector<Ref<UIWindow>> windowsInDrawingOrder();

// Runs layout and display of every shown window (what a frame of the device does).
OBJC_EXPORT void updateScreen();

// Searches every window's view tree, depth first from the back, off-screen and hidden views
// included, plus the objects views list as accessibilityElements. nil when nothing matches.
OBJC_EXPORT Ref<NSObject> findElement(const ElementQuery& query);
OBJC_EXPORT ElementInfo describeElement(NSObject* element);

// A tap at the element's centre through its window (hit-testing, touches, control actions). When
// the tap reaches another view (the element is covered, hidden or off-screen) and the element is
// a control, its touch-up-inside actions are sent instead, as an accessibility activation does.
// Answers the view that received the tap (or the element), or an error text.
struct TapResult {
    Ref<NSObject> received;
    bool activated = false;  // the control's actions were sent directly
    std::string error;
};
OBJC_EXPORT TapResult tapElement(const ElementQuery& query);
// The same for an element already found.
OBJC_EXPORT TapResult tapFoundElement(NSObject* element, const ElementQuery& query);
OBJC_EXPORT TapResult tapScreenPoint(CGPoint point);  // screen coordinates, the topmost shown window
// A swipe: a touch that begins at the element's centre and moves by `delta` points in ten steps before
// it ends, through the element's window (gesture recognisers see it as a user's swipe). Answers the
// view the touch began on, or an error text.
OBJC_EXPORT TapResult swipeElement(const ElementQuery& query, CGVector delta);

// Types text with insertText: into the element (made first responder when it can be) or, without
// a query, into the current first responder. Empty on success, else the error text.
OBJC_EXPORT std::string typeText(const std::string& text, const ElementQuery& query);

// A key command on the key window: input ("a", "\r", or the names up/down/left/right/escape) and
// modifier flags (UIKeyModifierFlags). Answers whether a command handled it; error text otherwise.
OBJC_EXPORT bool pressKey(const std::string& input, long modifierFlags, std::string* error = nullptr);
// Modifier flags from names ("shift", "control", "alternate"/"option", "command", "alphaShift",
// "numericPad"); -1 for an unknown name.
OBJC_EXPORT long modifierFlagsFromNames(const std::vector<std::string>& names);

// The view and layer tree of every window as JSON text (see ScreenInspector.cpp for the members).
OBJC_EXPORT std::string treeJSON(bool pretty = false);
OBJC_EXPORT std::string viewTreeJSON(UIView* view, bool pretty = false);

// The screen as the device shows it: every shown window by level over black, at the screen's scale
// (points x scale pixels).
OBJC_EXPORT Ref<CGImage> renderScreen();
// PNG bytes of an image; writes them to a file (false and an error text on failure).
OBJC_EXPORT bool writePNG(CGImageRef image, const std::string& path, std::string* error = nullptr);

}  // namespace host
