// Members of the tree JSON (treeJSON): {"screen": {"size": [w, h], "scale": s}, "windows": [node...]}.
// A view node: "class", "address" (%p text), "frame" and "bounds" ([x, y, width, height] in the
// superview's and own coordinates), "hidden", "alpha", "userInteractionEnabled", the accessibility
// "identifier", "label" and "value" when set, "text" (labels, buttons, text fields and text views),
// "backgroundColor" ([r, g, b, a], when set), "viewController" ({"class", "title"} on a controller's
// view), "layer" (the backing layer: "class", "address",
// "frame", "opacity", "hidden", "backgroundColor" as [r, g, b, a] when set, and "sublayers": the
// layers below it that belong to no subview, as layer nodes), and "subviews". A window node adds
// "windowLevel", "keyWindow" and "rootViewController" (its class name).
#include "Host/ScreenInspector.h"

#include "Host/ScreenFinder.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGContext.h"
#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSObject+Foundation.h"
#include "Foundation/NSValue.h"
#include "ImageIO/ImageIO.h"
#include "UIKit/UIKeyCommand.h"
#include "UIKit/UIScreen.h"

using json = nlohmann::ordered_json;

namespace host {

namespace {

using AX = UIAccessibilitySels;

std::optional<std::string> textOf(const Ref<NSString>& s) {
    if (!s) return std::nullopt;
    return s->utf8();
}

std::optional<std::string> axText(id obj, const objc::Sel<Ref<NSString>()>& s) {
    if (!obj || !objc::class_respondsToSelector(objc::object_getClass(obj), s)) return std::nullopt;
    return textOf(objc::send(obj, s));
}

bool matches(id obj, const ElementQuery& q) {
    if (!q.identifier.empty()) return axText(obj, AX::accessibilityIdentifier) == q.identifier;
    if (!q.label.empty()) return axText(obj, AX::accessibilityLabel) == q.label;
    return false;
}

bool isView(const Ref<objc_object>& obj) { return objc::isKindOf<UIView>(obj); }

Ref<NSObject> search(UIView* view, const ElementQuery& q) {
    if (matches(view, q)) return Ref<NSObject>(view);
    if (objc::class_respondsToSelector(objc::object_getClass(view), AX::accessibilityElements)) {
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
    if (n == 2) return json::array({comps[0], comps[0], comps[0], comps[1]});
    for (size_t i = 0; i < n; ++i) out.push_back(comps[i]);
    return out;
}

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
    if (readable.backgroundColor) j["backgroundColor"] = *readable.backgroundColor;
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

Class controlClass() { return objc::objc_getClass("UIControl"); }

}  // namespace

std::string ElementQuery::describe() const {
    if (!identifier.empty()) return "identifier \"" + identifier + "\"";
    return "label \"" + label + "\"";
}

std::vector<Ref<UIWindow>> windowsInDrawingOrder() {
    std::vector<Ref<UIWindow>> windows = UIWindow::allWindows();
    std::stable_sort(windows.begin(), windows.end(),
                     [](const Ref<UIWindow>& a, const Ref<UIWindow>& b) { return a->windowLevel() < b->windowLevel(); });
    return windows;
}

void updateScreen() { UIWindow::layoutAndDisplayAllWindows(); }

Ref<NSObject> findElement(const ElementQuery& query) {
    if (query.empty()) return nullptr;
    for (auto& w : windowsInDrawingOrder())
        if (Ref<NSObject> found = search(w.get(), query)) return found;
    return nullptr;
}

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
        info.visible = visibleInWindow(v) && !windowOf(v)->isHidden();
        info.frame = screenFrameOfView(v);
    } else {
        if (objc::class_respondsToSelector(objc::object_getClass(element), AX::accessibilityFrame))
            info.frame = objc::send(element, AX::accessibilityFrame);
        info.visible = true;
    }
    return info;
}

TapResult tapScreenPoint(CGPoint point) {
    TapResult result;
    std::vector<Ref<UIWindow>> windows = windowsInDrawingOrder();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        UIWindow* w = it->get();
        if (w->isHidden()) continue;
        CGRect f = w->frame();
        CGPoint local{point.x - f.origin.x, point.y - f.origin.y};
        if (local.x < 0 || local.y < 0 || local.x >= f.size.width || local.y >= f.size.height) continue;
        result.received = Ref<NSObject>(w->tapAtPoint(local));
        if (!result.received) result.error = "nothing at the point takes touches";
        return result;
    }
    result.error = "no shown window at the point";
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

TapResult tapFoundElement(NSObject* element, const ElementQuery& query) {
    TapResult result;
    auto* view = objc::dyn<UIView>(element);
    UIWindow* window = windowOf(view);
    bool reachable = view && window && !window->isHidden() && visibleInWindow(view);
    if (reachable) {
        CGRect r = describeElement(element).frame;
        CGPoint centre{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
        CGRect wf = window->frame();
        CGPoint local{centre.x - wf.origin.x, centre.y - wf.origin.y};
        UIView* hit = window->tapAtPoint(local);
        if (hit && (hit == view || hit->isDescendantOfView(view))) {
            result.received = Ref<NSObject>(hit);
            return result;
        }
        result.received = Ref<NSObject>(hit);
    }
    Class control = controlClass();
    if (control && objc::isKindOf(element, control)) {
        Ref<NSNumber> touchUpInside = NSUInt(1ul << 6);
        objc::performSelector(element, objc::sel_registerName("sendActionsForControlEvents:"), {touchUpInside.get()});
        result.received = element;
        result.activated = true;
        return result;
    }
    if (!reachable) result.error = "element with " + query.describe() + " is not on screen";
    else if (!result.received) result.error = "the tap on " + query.describe() + " reached no view";
    return result;
}

TapResult swipeElement(const ElementQuery& query, CGVector delta) {
    TapResult result;
    Ref<NSObject> element = findElement(query);
    auto* view = objc::dyn<UIView>(element.get());
    UIWindow* window = windowOf(view);
    if (!view || !window || window->isHidden() || !visibleInWindow(view)) {
        result.error = element ? "element with " + query.describe() + " is not on screen" : "no element with " + query.describe();
        return result;
    }
    CGRect r = describeElement(element).frame;
    CGRect wf = window->frame();
    CGPoint from{r.origin.x + r.size.width / 2 - wf.origin.x, r.origin.y + r.size.height / 2 - wf.origin.y};
    CGPoint to{from.x + delta.dx, from.y + delta.dy};
    result.received = Ref<NSObject>(window->dragFromPoint(from, to, 10));
    if (!result.received) result.error = "the swipe on " + query.describe() + " reached no view";
    return result;
}

std::string typeText(const std::string& text, const ElementQuery& query) {
    Ref<NSObject> target;
    if (!query.empty()) {
        target = findElement(query);
        if (!target) return "no element with " + query.describe();
        Class cls = objc::object_getClass(target.get());
        if (objc::class_respondsToSelector(cls, UIResponder::sel::becomeFirstResponder) &&
            objc::class_respondsToSelector(cls, UIResponder::sel::canBecomeFirstResponder) &&
            objc::send(target.get(), UIResponder::sel::canBecomeFirstResponder))
            objc::send(target.get(), UIResponder::sel::becomeFirstResponder);
    } else {
        target = UIResponder::currentFirstResponder();
        if (!target) return "no first responder to type into";
    }
    SEL insert = objc::sel_registerName("insertText:");
    if (!objc::class_respondsToSelector(objc::object_getClass(target.get()), insert))
        return std::string(objc::class_getName(objc::object_getClass(target.get()))) + " does not take text (insertText:)";
    Ref<NSString> typed = NSStr(text);
    objc::performSelector(target.get(), insert, {typed.get()});
    return {};
}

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
    UIWindow* key = UIWindow::keyWindowValue();
    if (!key) {
        if (error) *error = "no key window";
        return false;
    }
    NSString* named = nullptr;
    if (input == "up") named = UIKeyInputUpArrow;
    else if (input == "down") named = UIKeyInputDownArrow;
    else if (input == "left") named = UIKeyInputLeftArrow;
    else if (input == "right") named = UIKeyInputRightArrow;
    else if (input == "escape") named = UIKeyInputEscape;
    Ref<NSString> text = named ? Ref<NSString>(named) : NSStr(input);
    return key->handleKeyInput(text, flags);
}

std::string viewTreeJSON(UIView* view, bool pretty) {
    json j = view ? viewJSON(view) : json(nullptr);
    return pretty ? j.dump(2) : j.dump();
}

std::string treeJSON(bool pretty) {
    json j;
    UIScreen* screen = UIScreen::mainScreen();
    CGRect b = screen->bounds();
    j["screen"] = {{"size", json::array({b.size.width, b.size.height})}, {"scale", screen->scale()}};
    json windows = json::array();
    for (auto& w : windowsInDrawingOrder()) windows.push_back(viewJSON(w.get()));
    j["windows"] = std::move(windows);
    return pretty ? j.dump(2) : j.dump();
}

Ref<CGImage> renderScreen() {
    UIScreen* screen = UIScreen::mainScreen();
    CGRect bounds = screen->bounds();
    CGFloat scale = screen->scale();
    long w = std::lround(bounds.size.width * scale), h = std::lround(bounds.size.height * scale);
    if (!CGImageSizeIsAcceptable(w, h)) return nullptr;
    Ref<CGColorSpace> space = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> ctx = CGBitmapContextCreate(nullptr, size_t(w), size_t(h), 8, 0, space,
                                               kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    if (!ctx) return nullptr;
    CGContextSetRGBFillColor(ctx, 0, 0, 0, 1);
    CGContextFillRect(ctx, CGRectMake(0, 0, double(w), double(h)));
    CGContextTranslateCTM(ctx, 0, double(h));
    CGContextScaleCTM(ctx, scale, -scale);
    for (auto& win : windowsInDrawingOrder()) {
        if (win->isHidden() || !win->layerValue()) continue;
        CGRect f = win->frame();
        CGContextSaveGState(ctx);
        CGContextTranslateCTM(ctx, f.origin.x - bounds.origin.x, f.origin.y - bounds.origin.y);
        win->layerValue()->renderInContext(ctx);
        CGContextRestoreGState(ctx);
    }
    return CGBitmapContextCreateImage(ctx);
}

bool writePNG(CGImageRef image, const std::string& path, std::string* error) {
    Ref<NSData> png = ImageIOEncodePNG(image);
    if (!png) {
        if (error) *error = "the image could not be encoded as PNG";
        return false;
    }
    Ref<NSError> err;
    if (!png->writeToFile(NSStr(path), NSDataWritingAtomic, &err)) {
        if (error) *error = "could not write " + path + (err ? ": " + err->localizedDescription()->utf8() : std::string());
        return false;
    }
    return true;
}

}  // namespace host
