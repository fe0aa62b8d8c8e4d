// Members of the tree JSON (treeJSON): {"screen": {"size": [w, h], "scale": s}, "windows": [node...]}.
// A view node: "class", "address" (%p text), "frame" and "bounds" ([x, y, width, height] in the
// superview's and own coordinates), "hidden", "alpha", "userInteractionEnabled", the accessibility
// "identifier", "label" and "value" when set, "text" (labels, buttons, text fields and text views),
// "symbol" (the symbol image's name an image view shows), "selected": true and "enabled": false for
// controls in those states,
// "backgroundColor" ([r, g, b, a], when set), "viewController" ({"class", "title"} on a controller's
// view), "layer" (the backing layer: "class", "address",
// "frame", "opacity", "hidden", "backgroundColor" as [r, g, b, a] when set, and "sublayers": the
// layers below it that belong to no subview, as layer nodes), and "subviews". A window node adds
// "windowLevel", "keyWindow" and "rootViewController" (its class name).
#include "Host/ScreenInspector.h"

#include "Host/ScreenFinder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGContext.h"
#include "Foundation/Clock.h"
#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSObject+Foundation.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSValue.h"
#include "ImageIO/ImageIO.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIKeyCommand.h"
#include "UIKit/UIScreen.h"

using json = nlohmann::ordered_json;

namespace host {

namespace {

using AX = UIAccessibilitySels;

// Keeps nil apart from an empty string: nil gives nothing, while an empty string gives an empty
// text, which the tree still lists.
std::optional<std::string> inspectorTextOf(const Ref<NSString>& s) {
    if (!s) return std::nullopt;
    return s->utf8();
}

// Asks the object's class whether it has the getter before sending it, since accessibility
// elements can be any object. A missing getter and a nil answer both give nothing.
std::optional<std::string> axText(id obj, const objc::Sel<Ref<NSString>()>& s) {
    if (!obj || !objc::class_respondsToSelector(objc::object_getClass(obj), s)) return std::nullopt;
    return inspectorTextOf(objc::send(obj, s));
}

// An identifier in the query decides alone, and the label is then ignored even if it is set too.
// The comparison is exact. An object without the attribute gives nothing, which equals no string.
bool matches(id obj, const ElementQuery& q) {
    if (!q.identifier.empty()) return axText(obj, AX::accessibilityIdentifier) == q.identifier;
    if (!q.label.empty()) return axText(obj, AX::accessibilityLabel) == q.label;
    return false;
}

bool isView(const Ref<objc_object>& obj) { return objc::isKindOf<UIView>(obj); }

// Checks the view itself, then the accessibility elements it lists, then its subviews in order,
// and stops at the first match. A parent therefore wins over a child with the same identifier, and
// an earlier subview's whole subtree is searched before the next subview.
Ref<NSObject> search(UIView* view, const ElementQuery& q) {
    if (matches(view, q)) return Ref<NSObject>(view);
    if (objc::class_respondsToSelector(objc::object_getClass(view), AX::accessibilityElements)) {
        // Views in this list are passed over here. The walk over the subviews finds those that are
        // in the tree, so the list does not change the order in which views match.
        if (Ref<NSArray> elements = objc::send(view, AX::accessibilityElements))
            for (id e : elements->items())
                if (!isView(e) && matches(e, q)) return Ref<NSObject>(static_cast<NSObject*>(e));
    }
    std::vector<Ref<UIView>> subs = view->subviewsValue();
    for (auto& sub : subs)
        if (Ref<NSObject> found = search(sub.get(), q)) return found;
    return nullptr;
}

json rectJSON(CGRect r) { return json::array({r.origin.x, r.origin.y, r.size.width, r.size.height}); }

UIWindow* windowOf(UIView* v) { return v ? v->windowValue() : nullptr; }

// Converting to a nil view gives window coordinates, so the window's origin is added to get screen
// coordinates. A view at (20, 40) in a window at (100, 0) gives (120, 40). A window's own frame is
// already in screen coordinates and is used as it is.
CGRect screenFrameOfView(UIView* v) {
    CGRect r = v->convertRectToView(v->bounds(), nullptr);
    if (UIWindow* w = windowOf(v); w && w != v) {
        CGRect wf = w->frame();
        r.origin.x += wf.origin.x;
        r.origin.y += wf.origin.y;
    } else if (w == v) {
        r = v->frame();
    }
    return r;
}

// Hidden flags count up the whole superview chain, and a view outside any window is not visible.
// Alpha and position play no part, so a view scrolled out of sight can still count as visible. A
// true answer also means that windowOf(v) is not null, which describeElement relies on.
bool visibleInWindow(UIView* v) {
    for (UIView* cur = v; cur; cur = cur->superviewValue())
        if (cur->isHidden()) return false;
    UIWindow* w = windowOf(v);
    return w != nullptr;
}

std::optional<json> colorJSON(CGColor* c) {
    if (!c) return std::nullopt;
    size_t n = CGColorGetNumberOfComponents(c);
    const CGFloat* comps = CGColorGetComponents(c);
    if (!comps) return std::nullopt;
    json out = json::array();
    // Two components are a grey and an alpha. The grey is repeated so that readers get four
    // numbers: 0.5 and 1 become [0.5, 0.5, 0.5, 1]. Other counts are copied as they stand.
    if (n == 2) return json::array({comps[0], comps[0], comps[0], comps[1]});
    for (size_t i = 0; i < n; ++i) out.push_back(comps[i]);
    return out;
}

// Walks the layer and its sublayers recursively. A sublayer whose delegate is a view is the
// backing layer of that view, so leaving it out keeps each such layer in one place: under its
// view's node.
json layerJSON(CALayer* layer) {
    json j;
    j["class"] = objc::class_getName(objc::object_getClass(layer));
    j["address"] = objc::pointerText(layer);
    j["frame"] = rectJSON(layer->frame());
    j["opacity"] = layer->opacity();
    j["hidden"] = layer->isHidden();
    if (auto c = colorJSON(layer->backgroundColor())) j["backgroundColor"] = *c;
    json subs = json::array();
    if (Ref<NSArray> sublayers = layer->sublayers())
        for (id s : sublayers->items()) {
            auto* sub = static_cast<CALayer*>(s);
            if (isView(sub->delegate())) continue;  // the subview's node lists it
            subs.push_back(layerJSON(sub));
        }
    j["sublayers"] = std::move(subs);
    return j;
}

// Builds the node for a view and, through recursion, its subtree. Optional members are added only
// when there is a value, so a reader must take a missing key as "not set". The keys keep the order
// in which they are added here, because the json type is the ordered one.
json viewJSON(UIView* v) {
    json j;
    j["class"] = objc::class_getName(objc::object_getClass(v));
    j["address"] = objc::pointerText(v);
    j["frame"] = rectJSON(v->frame());
    j["bounds"] = rectJSON(v->bounds());
    j["hidden"] = v->isHidden();
    j["alpha"] = v->alpha();
    j["userInteractionEnabled"] = v->isUserInteractionEnabled();
    if (auto s = axText(v, AX::accessibilityIdentifier)) j["identifier"] = *s;
    if (auto s = axText(v, AX::accessibilityLabel)) j["label"] = *s;
    if (auto s = axText(v, AX::accessibilityValue)) j["value"] = *s;
    ReadableView readable = readableView(v);
    if (readable.text) j["text"] = *readable.text;
    if (auto* control = objc::dyn<UIControl>(v)) {
        // These two keys appear only in the unusual state: a control that is enabled and not
        // selected has neither.
        if (control->isSelected()) j["selected"] = true;
        if (!control->isEnabled()) j["enabled"] = false;
    }
    if (auto* imageView = objc::dyn<UIImageView>(v))
        if (Ref<UIImage> image = imageView->image(); image && !image->symbolName().empty()) j["symbol"] = image->symbolName();
    if (readable.backgroundColor) j["backgroundColor"] = *readable.backgroundColor;
    // The title is written as null when the controller has none, so a "viewController" object has
    // both keys whenever it is present.
    if (readable.controllerClass)
        j["viewController"] = {{"class", *readable.controllerClass},
                               {"title", readable.controllerTitle ? json(*readable.controllerTitle) : json(nullptr)}};
    if (auto* w = objc::dyn<UIWindow>(v)) {
        j["windowLevel"] = w->windowLevel();
        j["keyWindow"] = w->isKeyWindow();
        Ref<NSObject> root = w->rootViewController();
        j["rootViewController"] = root ? json(objc::class_getName(objc::object_getClass(root.get()))) : json(nullptr);
    }
    if (CALayer* layer = v->layerValue()) j["layer"] = layerJSON(layer);
    json subs = json::array();
    std::vector<Ref<UIView>> subviews = v->subviewsValue();
    for (auto& s : subviews) subs.push_back(viewJSON(s.get()));
    j["subviews"] = std::move(subs);
    return j;
}

}  // namespace

std::string ElementQuery::describe() const {
    if (!identifier.empty()) return "identifier \"" + identifier + "\"";
    return "label \"" + label + "\"";
}

// The sort must be stable: windows of the same level keep the order in which allWindows() gives
// them. With levels 0, 1, 0 the first and third windows come first, in that order, and the second
// is drawn last, in front. Hidden windows are included, so callers that want shown ones must
// check.
std::vector<Ref<UIWindow>> windowsInDrawingOrder() {
    std::vector<Ref<UIWindow>> windows = UIWindow::allWindows();
    std::stable_sort(windows.begin(), windows.end(),
                     [](const Ref<UIWindow>& a, const Ref<UIWindow>& b) { return a->windowLevel() < b->windowLevel(); });
    return windows;
}

void updateScreen() { UIWindow::layoutAndDisplayAllWindows(); }

// Windows are searched from back to front, so when two windows hold a match the one further back
// is returned. An empty query returns nil at once.
Ref<NSObject> findElement(const ElementQuery& query) {
    if (query.empty()) return nullptr;
    for (auto& w : windowsInDrawingOrder())
        if (Ref<NSObject> found = search(w.get(), query)) return found;
    return nullptr;
}

// Reads the element as it is now and runs no layout, so frames are only as fresh as the last
// updateScreen(). A nil element gives an empty info.
ElementInfo describeElement(NSObject* element) {
    ElementInfo info;
    if (!element) return info;
    info.element = element;
    info.className = objc::class_getName(objc::object_getClass(element));
    info.identifier = axText(element, AX::accessibilityIdentifier);
    info.label = axText(element, AX::accessibilityLabel);
    info.value = axText(element, AX::accessibilityValue);
    if (objc::class_respondsToSelector(objc::object_getClass(element), AX::isAccessibilityElement))
        info.isAccessibilityElement = objc::send(element, AX::isAccessibilityElement);
    if (auto* v = objc::dyn<UIView>(element)) {
        info.hidden = v->isHidden();
        // The order matters: visibleInWindow() is false for a view without a window, and only then
        // is the window's own flag not read.
        info.visible = visibleInWindow(v) && !windowOf(v)->isHidden();
        info.frame = screenFrameOfView(v);
    } else {
        // An accessibility element that is not a view has no superview chain to check, so it
        // counts as visible. Its frame is the one it reports, or stays zero when it reports none.
        if (objc::class_respondsToSelector(objc::object_getClass(element), AX::accessibilityFrame))
            info.frame = objc::send(element, AX::accessibilityFrame);
        info.visible = true;
    }
    return info;
}

namespace {

// The front shown window at a screen point whose views take a touch there, and the point in it.
struct WindowHit {
    Ref<UIWindow> window;
    CGPoint local{};
    bool anyWindow = false;  // some shown window holds the point
};

// The right and bottom edges are outside: a window 393 points wide at x = 0 holds x from 0 up to,
// but not including, 393. `local` is written only when the answer is true.
bool windowHolds(UIWindow* w, CGPoint point, CGPoint* local) {
    CGRect f = w->frame();
    CGPoint p{point.x - f.origin.x, point.y - f.origin.y};
    if (p.x < 0 || p.y < 0 || p.x >= f.size.width || p.y >= f.size.height) return false;
    *local = p;
    return true;
}

// Walks the windows from the front backwards. A window whose hit test finds no view lets the
// search go on to the one behind it. Without a taker, `window` stays null and `anyWindow` tells
// the caller which error fits: a window was there but took no touch, or there was none.
WindowHit windowTakingTouchAt(CGPoint point) {
    WindowHit result;
    std::vector<Ref<UIWindow>> windows = windowsInDrawingOrder();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        UIWindow* w = it->get();
        CGPoint local;
        if (w->isHidden() || !windowHolds(w, point, &local)) continue;
        result.anyWindow = true;
        Ref<UIView> hit(objc::send(static_cast<UIView*>(w), UIView::sel::hitTest_withEvent, local, static_cast<UIEvent*>(nullptr)));
        if (!hit) continue;
        result.window = *it;
        result.local = local;
        return result;
    }
    return result;
}

// Sends a control what a finger's tap sends; whether any action ran.
bool activateControl(UIControl* control) {
    // The control is held because an action may remove it from its superview and release it while
    // events are still being sent.
    Ref<UIControl> keep(control);
    if (!control->isEnabled()) return false;
    // Comparing the count of performed actions before and after shows whether a target really ran,
    // which sending the events does not tell. A disabled control has left before this with false.
    unsigned long long before = UIControl::performedActionsValue();
    control->sendActionsForControlEvents(UIControlEventTouchDown);
    control->sendActionsForControlEvents(UIControlEventTouchUpInside | UIControlEventPrimaryActionTriggered);
    return UIControl::performedActionsValue() != before;
}

CGPoint centreOf(CGRect r) { return CGPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2); }

}  // namespace

// The window is chosen by a hit test first, then the tap is sent in that window's own coordinates.
// The tap can still come back without a receiver, and this gets the same error text.
TapResult tapScreenPoint(CGPoint point) {
    TapResult result;
    WindowHit w = windowTakingTouchAt(point);
    if (!w.window) {
        result.error = w.anyWindow ? "nothing at the point takes touches" : "no shown window at the point";
        return result;
    }
    result.received = Ref<NSObject>(w.window->tapAtPoint(w.local));
    if (!result.received) result.error = "nothing at the point takes touches";
    return result;
}

TapResult tapElement(const ElementQuery& query) {
    Ref<NSObject> element = findElement(query);
    if (!element) {
        TapResult result;
        result.error = "no element with " + query.describe();
        return result;
    }
    return tapFoundElement(element.get(), query);
}

// Tries a real touch at the element's centre first and falls back to activation for controls only.
// The element is held throughout, since the actions may drop the last other reference to it.
TapResult tapFoundElement(NSObject* element, const ElementQuery& query) {
    TapResult result;
    Ref<NSObject> keepElement(element);
    auto* view = objc::dyn<UIView>(element);
    auto* control = objc::dyn<UIControl>(element);
    // An element that is not a view has no window here, so it is not reachable. Since it is no
    // control either, it ends in the "not on screen" error.
    Ref<UIWindow> window(windowOf(view));
    bool reachable = view && window && !window->isHidden() && visibleInWindow(view);
    if (reachable) {
        CGRect wf = window->frame();
        CGPoint centre = centreOf(describeElement(element).frame);
        CGPoint local{centre.x - wf.origin.x, centre.y - wf.origin.y};
        // Hit-tests without sending a touch, to learn who would receive it. A hit on the element
        // or on a view inside it counts as the element, such as the label inside a button.
        Ref<UIView> hit(objc::send(static_cast<UIView*>(window.get()), UIView::sel::hitTest_withEvent, local, static_cast<UIEvent*>(nullptr)));
        bool onElement = hit && (hit.get() == view || hit->isDescendantOfView(view));
        // A finger taps what is there: the element, or (for an element that takes no touches itself,
        // such as a label) the view around it that does. A control that a finger cannot reach is
        // activated below instead.
        if (onElement || (hit && !control)) {
            result.received = Ref<NSObject>(window->tapAtPoint(local));
            if (!result.received) result.error = "the tap on " + query.describe() + " reached no view";
            return result;
        }
    }
    // Reached by a control that is hidden, out of a window, covered at its centre or missed by the
    // hit test. A disabled control gets here too: `received` is set, `activated` stays false and
    // there is no error text, so callers must read `activated` to know whether an action ran.
    if (control) {
        result.received = keepElement;
        result.activated = activateControl(control);
        return result;
    }
    result.error = reachable ? "the tap on " + query.describe() + " reached no view"
                             : "element with " + query.describe() + " is not on screen";
    return result;
}

std::optional<SwipeDirection> swipeDirectionNamed(const std::string& name) {
    if (name == "left") return SwipeDirection::Left;
    if (name == "right") return SwipeDirection::Right;
    if (name == "up") return SwipeDirection::Up;
    if (name == "down") return SwipeDirection::Down;
    return std::nullopt;
}

namespace {

// Gives the end before it is kept inside the window, so it may lie outside. With no distance, a
// left swipe from x = 100 in a window 400 points wide goes 200 points, to x = -100, and
// swipeInWindow() then brings it back to the window's edge.
CGPoint endInDirection(CGPoint from, SwipeDirection d, double distance, CGRect window) {
    bool horizontal = d == SwipeDirection::Left || d == SwipeDirection::Right;
    if (distance <= 0) distance = (horizontal ? window.size.width : window.size.height) / 2;
    switch (d) {
        case SwipeDirection::Left: return CGPointMake(from.x - distance, from.y);
        case SwipeDirection::Right: return CGPointMake(from.x + distance, from.y);
        case SwipeDirection::Up: return CGPointMake(from.x, from.y - distance);
        case SwipeDirection::Down: return CGPointMake(from.x, from.y + distance);
    }
    return from;
}

// "the app is ending: the hold was cut after 0.35 s" (to the hundredth, without trailing zeros).
std::string holdCutText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::max(0.0, seconds));
    // Zeros are taken off until another character stops the loop, then a bare point goes too:
    // "0.50" becomes "0.5" and "2.00" becomes "2". The point also protects whole numbers, so
    // "10.00" becomes "10" and not "1".
    std::string shown = text;
    while (shown.back() == '0') shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
    return "the app is ending: the hold was cut after " + shown + " s";
}

// The swipe itself, once its window is known: the end kept inside the window.
SwipeResult swipeInWindow(const WindowHit& w, CGPoint from, CGPoint to, double duration, double hold) {
    SwipeResult result;
    CGRect f = w.window->frame();
    // The last allowed coordinate is one point short of the far edge, since windowHolds() counts
    // that edge as outside: x ends at 392 at most in a window 393 points wide at 0. The inner
    // maximum keeps the upper bound from falling below the lower one for an empty window, which
    // std::clamp requires.
    to.x = std::clamp(to.x, f.origin.x, f.origin.x + std::max(0.0, f.size.width - 1));
    to.y = std::clamp(to.y, f.origin.y, f.origin.y + std::max(0.0, f.size.height - 1));
    // One step for each 1/60 s: 0.25 s gives 15 steps. A very short swipe would round to 0, so at
    // least one step is made.
    int steps = std::max(1, static_cast<int>(std::lround(duration * 60)));
    CGPoint localTo{to.x - f.origin.x, to.y - f.origin.y};
    std::function<void()> holding;
    std::optional<objc::clock::Duration> cutAfter;  // the hold the app's end cut, and when
    // Without a hold the function stays empty. The lambda writes to the local `cutAfter` by
    // reference, so it must run before dragFromPoint() returns, and the result is read right after
    // that call.
    if (hold > 0)
        holding = [hold, &cutAfter] {
            updateScreen();
            objc::clock::Duration began = objc::clock::now();
            // The app's end lifts the finger at once.
            if (!objc::runloop::runForUnlessStopped(hold)) cutAfter = objc::clock::now() - began;
            updateScreen();
        };
    result.received = Ref<NSObject>(w.window->dragFromPoint(w.local, localTo, steps, holding));
    result.from = from;
    // This is the end after clamping, which can differ from the one the caller asked for.
    result.to = to;
    // A cut hold is reported even when a view received the touch, so a result can have both
    // `received` and an error.
    if (cutAfter) result.error = holdCutText(std::chrono::duration<double>(*cutAfter).count());
    else if (!result.received) result.error = "nothing at the point takes touches";
    return result;
}

// The tests are written as negated ranges so that NaN fails them too, as every comparison with NaN
// is false. A duration of 0 is refused, while a hold of 0 is valid and means no hold. An empty
// text means both values are accepted.
std::string durationError(double duration, double hold) {
    if (!(duration > 0 && duration <= kMaximumSwipeDuration))
        return "a swipe's duration is more than 0 and at most " + std::to_string(static_cast<int>(kMaximumSwipeDuration)) + " s";
    if (!(hold >= 0 && hold <= kMaximumSwipeHold))
        return "a swipe's hold is 0 to " + std::to_string(static_cast<int>(kMaximumSwipeHold)) + " s";
    return {};
}

}  // namespace

// The times are checked before any window is looked up, so a refused swipe sends no touch. Only
// the start chooses the window, and the whole drag stays with it.
SwipeResult swipeBetweenPoints(CGPoint from, CGPoint to, double duration, double hold) {
    SwipeResult result;
    if (!(result.error = durationError(duration, hold)).empty()) return result;
    WindowHit w = windowTakingTouchAt(from);
    if (!w.window) {
        result.error = w.anyWindow ? "nothing at the swipe's start takes touches" : "no shown window at the swipe's start";
        return result;
    }
    return swipeInWindow(w, from, to, duration, hold);
}

// Looks up the window before working out the end, because the default distance comes from that
// window's size.
SwipeResult swipeFromPoint(CGPoint from, SwipeDirection direction, double distance, double duration, double hold) {
    SwipeResult result;
    if (!(result.error = durationError(duration, hold)).empty()) return result;
    WindowHit w = windowTakingTouchAt(from);
    if (!w.window) {
        result.error = w.anyWindow ? "nothing at the swipe's start takes touches" : "no shown window at the swipe's start";
        return result;
    }
    return swipeInWindow(w, from, endInDirection(from, direction, distance, w.window->frame()), duration, hold);
}

// Has no activation fallback as a tap does: an element that is no view, is hidden or is in a
// hidden window is an error. The start is then treated as a plain screen point, so a view covering
// the element's centre receives the touch. `direction` and `distance` count only when `to` is
// empty.
SwipeResult swipeFoundElement(NSObject* element, const ElementQuery& query, std::optional<CGPoint> to,
                              SwipeDirection direction, double distance, double duration, double hold) {
    SwipeResult result;
    Ref<NSObject> keepElement(element);
    auto* view = objc::dyn<UIView>(element);
    UIWindow* window = windowOf(view);
    if (!view || !window || window->isHidden() || !visibleInWindow(view)) {
        result.error = "element with " + query.describe() + " is not on screen";
        return result;
    }
    CGPoint from = centreOf(describeElement(element).frame);
    return to ? swipeBetweenPoints(from, *to, duration, hold) : swipeFromPoint(from, direction, distance, duration, hold);
}

TapResult swipeElement(const ElementQuery& query, CGVector delta) {
    TapResult result;
    Ref<NSObject> element = findElement(query);
    if (!element) {
        result.error = "no element with " + query.describe();
        return result;
    }
    CGRect r = describeElement(element).frame;
    CGPoint from = centreOf(r);
    // The direction and distance only fill the parameters, since an end point is given. The
    // duration of 10/60 s makes ten steps, so a delta of -120 moves 12 points a step if the end is
    // not clamped.
    SwipeResult swipe = swipeFoundElement(element.get(), query, CGPointMake(from.x + delta.dx, from.y + delta.dy),
                                          SwipeDirection::Right, 0, 10.0 / 60);
    result.received = swipe.received;
    result.error = swipe.error;
    return result;
}

std::string typeText(const std::string& text, const ElementQuery& query) {
    Ref<NSObject> target;
    if (!query.empty()) {
        target = findElement(query);
        if (!target) return "no element with " + query.describe();
        Class cls = objc::object_getClass(target.get());
        // A target that cannot become first responder is not refused here; the check for
        // insertText: below decides whether it can be typed into.
        if (objc::class_respondsToSelector(cls, UIResponder::sel::becomeFirstResponder) &&
            objc::class_respondsToSelector(cls, UIResponder::sel::canBecomeFirstResponder) &&
            objc::send(target.get(), UIResponder::sel::canBecomeFirstResponder))
            objc::send(target.get(), UIResponder::sel::becomeFirstResponder);
    } else {
        // With an empty query the text goes to whatever has the focus, and nothing changes the
        // focus first.
        target = UIResponder::currentFirstResponder();
        if (!target) return "no first responder to type into";
    }
    SEL insert = objc::sel_registerName("insertText:");
    if (!objc::class_respondsToSelector(objc::object_getClass(target.get()), insert))
        return std::string(objc::class_getName(objc::object_getClass(target.get()))) + " does not take text (insertText:)";
    // As the keyboard types: a new line is the return key, a key of its own (a field ends editing
    // on it rather than taking it as text).
    size_t from = 0;
    // The pieces all go to the target chosen above, even if a return key moves the focus. "ab\ncd"
    // is sent as "ab", "\n", "cd". Two new lines in a row send two return keys with no empty text
    // between them, and an empty string sends nothing and succeeds.
    while (from < text.size()) {
        size_t line = text.find('\n', from);
        size_t end = line == std::string::npos ? text.size() : line;
        if (end > from) {
            Ref<NSString> typed = NSStr(text.substr(from, end - from));
            objc::performSelector(target.get(), insert, {typed.get()});
        }
        if (line == std::string::npos) break;
        Ref<NSString> returnKey = NSStr("\n");
        objc::performSelector(target.get(), insert, {returnKey.get()});
        from = line + 1;
    }
    return {};
}

// The flags are combined with a bitwise or, so the order and repeats of names do not matter, and
// an empty list gives 0. One unknown name makes the whole answer -1, which must be checked before
// the value is used as flags.
long modifierFlagsFromNames(const std::vector<std::string>& names) {
    long flags = 0;
    for (const std::string& n : names) {
        if (n == "shift") flags |= UIKeyModifierShift;
        else if (n == "control" || n == "ctrl") flags |= UIKeyModifierControl;
        else if (n == "alternate" || n == "option" || n == "alt") flags |= UIKeyModifierAlternate;
        else if (n == "command" || n == "cmd") flags |= UIKeyModifierCommand;
        else if (n == "alphaShift" || n == "capsLock") flags |= UIKeyModifierAlphaShift;
        else if (n == "numericPad") flags |= UIKeyModifierNumericPad;
        else return -1;
    }
    return flags;
}

bool pressKey(const std::string& input, long flags, std::string* error) {
    Ref<UIWindow> key(UIWindow::keyWindowValue());  // held: the command's action may let go of it
    if (!key) {
        if (error) *error = "no key window";
        return false;
    }
    // The five names stand for special keys and cannot be sent as literal text. Any other input is
    // passed as it is, so "a" stays "a", and names are case-sensitive.
    NSString* named = nullptr;
    if (input == "up") named = UIKeyInputUpArrow;
    else if (input == "down") named = UIKeyInputDownArrow;
    else if (input == "left") named = UIKeyInputLeftArrow;
    else if (input == "right") named = UIKeyInputRightArrow;
    else if (input == "escape") named = UIKeyInputEscape;
    Ref<NSString> text = named ? Ref<NSString>(named) : NSStr(input);
    return key->handleKeyInput(text, flags);
}

// A null view gives the JSON text "null" and not an empty string, so the result can still be
// parsed. Pretty output is indented by two spaces.
std::string viewTreeJSON(UIView* view, bool pretty) {
    json j = view ? viewJSON(view) : json(nullptr);
    return pretty ? j.dump(2) : j.dump();
}

namespace {

// What the device shows: the screen (in the interface's orientation), grown to hold every shown
// window (a window scene resized beyond the screen).
CGRect shownScreenBounds() {
    // Grows the size to the right and downwards only, and the origin stays the screen's. A screen
    // 393 points wide with a window at x = 100 that is 400 wide gives a width of 500. Hidden
    // windows do not count.
    CGRect b = UIScreen::mainScreen()->bounds();
    std::vector<Ref<UIWindow>> windows = windowsInDrawingOrder();
    for (auto& w : windows) {
        if (w->isHidden()) continue;
        CGRect f = w->frame();
        b.size.width = std::max(b.size.width, f.origin.x + f.size.width);
        b.size.height = std::max(b.size.height, f.origin.y + f.size.height);
    }
    return b;
}

}  // namespace

// Lists hidden windows too, with their "hidden" member, although the size and the picture take
// only shown ones into account. The size is in points, so it must be multiplied by "scale" to
// match the pixels of renderScreen().
std::string treeJSON(bool pretty) {
    json j;
    UIScreen* screen = UIScreen::mainScreen();
    CGRect b = shownScreenBounds();
    j["screen"] = {{"size", json::array({b.size.width, b.size.height})}, {"scale", screen->scale()}};
    json windows = json::array();
    for (auto& w : windowsInDrawingOrder()) windows.push_back(viewJSON(w.get()));
    j["windows"] = std::move(windows);
    return pretty ? j.dump(2) : j.dump();
}

// Draws the layers as they are, without running layout first, so callers that need current content
// call updateScreen() before it. Returns nil when the size is refused or no bitmap can be made.
Ref<CGImage> renderScreen() {
    UIScreen* screen = UIScreen::mainScreen();
    CGRect bounds = shownScreenBounds();
    CGFloat scale = screen->scale();
    // Points become whole pixels by rounding: 393 x 852 points at scale 3 give 1179 x 2556.
    long w = std::lround(bounds.size.width * scale), h = std::lround(bounds.size.height * scale);
    if (!CGImageSizeIsAcceptable(w, h)) return nullptr;
    Ref<CGColorSpace> space = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> ctx = CGBitmapContextCreate(nullptr, size_t(w), size_t(h), 8, 0, space,
                                               kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    if (!ctx) return nullptr;
    CGContextSetRGBFillColor(ctx, 0, 0, 0, 1);
    // The black ground is filled before the transform is set, so its rectangle is in pixels.
    CGContextFillRect(ctx, CGRectMake(0, 0, double(w), double(h)));
    // A bitmap context has its origin at the bottom left with y going up, while UIKit counts down
    // from the top left. Moving up by the height and then scaling y by a negative factor flips it:
    // at scale 3 and 2556 pixels high, y = 10 points lands at 2556 - 30 = 2526. The move must come
    // first, since it is in pixels.
    CGContextTranslateCTM(ctx, 0, double(h));
    CGContextScaleCTM(ctx, scale, -scale);
    for (auto& win : windowsInDrawingOrder()) {
        if (win->isHidden() || !win->layerValue()) continue;
        CGRect f = win->frame();
        // The state is saved and restored for each window so that one window's offset is not added
        // to the next. Drawing from the lowest level up lets front windows cover those behind.
        CGContextSaveGState(ctx);
        CGContextTranslateCTM(ctx, f.origin.x - bounds.origin.x, f.origin.y - bounds.origin.y);
        win->layerValue()->renderInContext(ctx);
        CGContextRestoreGState(ctx);
    }
    return CGBitmapContextCreateImage(ctx);
}

// Encodes in memory first, so an image that cannot be encoded leaves the file at the path
// untouched.
bool writePNG(CGImageRef image, const std::string& path, std::string* error) {
    Ref<NSData> png = ImageIOEncodePNG(image);
    if (!png) {
        if (error) *error = "the image could not be encoded as PNG";
        return false;
    }
    Ref<NSError> err;
    // The atomic option writes to a temporary file and then renames it, so a failed write does not
    // leave half a PNG at the path. The system's description is added to the error only when there
    // is one.
    if (!png->writeToFile(NSStr(path), NSDataWritingAtomic, &err)) {
        if (error) *error = "could not write " + path + (err ? ": " + err->localizedDescription()->utf8() : std::string());
        return false;
    }
    return true;
}

}  // namespace host
