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

// A tap at the element's centre through its window (hit-testing, touches, control actions), as a
// finger taps: whatever the touch's actions do (a bar that rebuilds its buttons, a screen that ends),
// the view it began on is held until the answer is made. When a finger cannot reach the element there
// (it is covered, hidden, off-screen or of no size) and the element is an enabled control, the
// control is activated instead, as an accessibility activation does: it is sent what a finger's tap
// sends (touch-down, then touch-up-inside and the primary action), and `activated` says whether any
// action ran. Answers the view that received the tap (or the element), or an error text.
struct TapResult {
    Ref<NSObject> received;  // held: its class can be named after the tap, whatever the tap released
    bool activated = false;  // the control was activated without a touch and an action ran
    std::string error;
};
OBJC_EXPORT TapResult tapElement(const ElementQuery& query);
// The same for an element already found.
OBJC_EXPORT TapResult tapFoundElement(NSObject* element, const ElementQuery& query);
// A tap at a point in screen coordinates: the front shown window at the point whose views take a
// touch there receives it (a window that shows nothing there, such as a transparent one, lets it
// through to the windows behind).
OBJC_EXPORT TapResult tapScreenPoint(CGPoint point);

// Swipes. A swipe is one touch that begins at a point, moves in equal steps (one each 1/60 s of the
// swipe's duration) to its end and ends there, through the front shown window whose views take a
// touch at its start; gesture recognisers and scroll views see it as a user's swipe. The end is kept
// inside that window (a finger stays on the screen). A swipe with a hold keeps its finger down at the
// end for that many seconds while the main run loop turns (timers, layout and display see the touch
// where it stopped: a list stays pulled past its rest), then the finger lifts without speed. The
// app's end (a stop of the main run loop, asked for before or during the hold) lifts it at once, and
// the swipe is then an error that says so: "the app is ending: the hold was cut after 0.35 s".
enum class SwipeDirection { Left, Right, Up, Down };
// "left", "right", "up", "down"; nothing for any other text.
OBJC_EXPORT std::optional<SwipeDirection> swipeDirectionNamed(const std::string& name);
struct SwipeResult {
    Ref<NSObject> received;  // the view the touch began on, held as a tap's is
    CGPoint from{}, to{};    // screen coordinates
    std::string error;
};
inline constexpr double kDefaultSwipeDuration = 0.25;  // seconds
inline constexpr double kMaximumSwipeDuration = 10;
inline constexpr double kMaximumSwipeHold = 10;  // seconds; 0 (no hold) by default
// From a screen point to another.
OBJC_EXPORT SwipeResult swipeBetweenPoints(CGPoint from, CGPoint to, double duration = kDefaultSwipeDuration,
                                           double hold = 0);
// From a screen point in a direction, over `distance` points (0: half the window's width for a
// horizontal swipe, half its height for a vertical one).
OBJC_EXPORT SwipeResult swipeFromPoint(CGPoint from, SwipeDirection direction, double distance = 0,
                                       double duration = kDefaultSwipeDuration, double hold = 0);
// From the centre of an element that a finger can reach (shown, on screen), to a point or in a direction.
OBJC_EXPORT SwipeResult swipeFoundElement(NSObject* element, const ElementQuery& query, std::optional<CGPoint> to,
                                          SwipeDirection direction, double distance = 0,
                                          double duration = kDefaultSwipeDuration, double hold = 0);
// From the element's centre, moving by `delta` points.
OBJC_EXPORT TapResult swipeElement(const ElementQuery& query, CGVector delta);

// Types text with insertText: into the element (made first responder when it can be) or, without
// a query, into the current first responder; each new line is typed on its own, as the return key.
// Empty on success, else the error text.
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
// (points x scale pixels), in the interface's orientation (wider than high in landscape), grown to
// hold a window scene resized beyond the screen. The tree's "screen" size is the same.
OBJC_EXPORT Ref<CGImage> renderScreen();
// PNG bytes of an image; writes them to a file (false and an error text on failure).
OBJC_EXPORT bool writePNG(CGImageRef image, const std::string& path, std::string* error = nullptr);

}  // namespace host
