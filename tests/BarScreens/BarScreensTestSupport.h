// Shared pieces of the bar screens' tests: a record of the initialiser that made each bar button
// item (as the capture library keeps one), readable descriptions of bar and tab items, frames in
// window coordinates, and requests of the control socket as a user's driver sends them.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Host/ControlServer.h"
#include "support/CatalogueScreens.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UITabBarItem.h"

namespace bar_screens_test {

inline const char kInitialiserKey = 0;

// Replaces one initialiser of UIBarButtonItem by a body that notes its name on the item, then calls
// the platform's.
template <class R, class... A>
void recordInitialiser(const objc::Sel<R(A...)>& s) {
    objc::Method m = objc::class_getInstanceMethod(UIBarButtonItem::class_(), s.sel());
    auto previous = std::make_shared<objc::Imp<R(A...)>>();
    SEL name = s.sel();
    objc::IMP imp = objc::imp_implementationWithBlock(s, [previous, name](id self, A... args) -> R {
        if (!objc::objc_getAssociatedObject(self, &kInitialiserKey)) {
            Ref<NSString> text = NSStr(objc::sel_getName(name));
            objc::objc_setAssociatedObject(self, &kInitialiserKey, text.get(), objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        }
        return (*previous)(self, name, args...);
    });
    *previous = objc::Imp<R(A...)>(objc::method_setImplementation(m, imp));
}

// Installs the records once for the process (they only note a name and call on).
inline void recordBarButtonItemInitialisers() {
    static const bool installed = [] {
        using S = UIBarButtonItem::sel;
        recordInitialiser(S::initWithTitle_style_target_action);
        recordInitialiser(S::initWithImage_style_target_action);
        recordInitialiser(S::initWithImage_landscapeImagePhone_style_target_action);
        recordInitialiser(S::initWithBarButtonSystemItem_target_action);
        recordInitialiser(S::initWithCustomView);
        recordInitialiser(S::initWithTitle_image_primaryAction_menu);
        recordInitialiser(S::initWithBarButtonSystemItem_primaryAction_menu);
        return true;
    }();
    (void)installed;
}

inline std::string initialiserOf(UIBarButtonItem* item) {
    Ref<objc_object> name = objc::objc_getAssociatedObject(item, &kInitialiserKey);
    auto* text = objc::dyn<NSString>(name.get());
    return text ? text->utf8() : "?";
}

inline std::string systemItemName(long item) {
    static const std::map<long, std::string> names{{UIBarButtonSystemItemFlexibleSpace, "flexible"},
                                                   {UIBarButtonSystemItemFixedSpace, "fixed"},
                                                   {UIBarButtonSystemItemCamera, "camera"},
                                                   {UIBarButtonSystemItemBookmarks, "bookmarks"},
                                                   {UIBarButtonSystemItemCompose, "compose"}};
    auto it = names.find(item);
    return it == names.end() ? "system " + std::to_string(item) : it->second;
}

// "Back", "[trash.fill]", "Globe[globe]", "Hey(done)", "fixed 100", "custom UISwitch", each followed
// by " <initialiser>".
inline std::string describe(UIBarButtonItem* item) {
    std::string s;
    if (UIView* custom = item->customView()) {
        s = std::string("custom ") + objc::class_getName(objc::object_getClass(custom));
    } else if (item->systemItemValue() >= 0) {
        s = systemItemName(item->systemItemValue());
        if (item->systemItemValue() == UIBarButtonSystemItemFixedSpace) s += " " + std::to_string(int(item->width()));
    } else {
        if (Ref<NSString> title = item->title()) s = title->utf8();
        if (Ref<UIImage> image = item->image()) s += "[" + (image->symbolName().empty() ? std::string("image") : image->symbolName()) + "]";
    }
    if (item->style() == UIBarButtonItemStyleDone) s += "(done)";
    return s + " <" + initialiserOf(item) + ">";
}

inline std::string describeAll(const Ref<NSArray>& items) {
    std::string s;
    if (items)
        for (UIBarButtonItem* item : items->of<UIBarButtonItem>()) s += (s.empty() ? "" : ", ") + describe(item);
    return s;
}

// "News[newspaper]", "Favorites(system)", "Cart[image/selected] badge 3", "History(system) disabled", "Always #1".
inline std::string describeTab(UITabBarItem* item) {
    std::string s;
    if (Ref<NSString> title = item->title()) s = title->utf8();
    if (item->systemItemValue() >= 0) s += "(system)";
    else if (Ref<UIImage> image = item->image()) {
        bool original = image->renderingMode() == UIImageRenderingModeAlwaysOriginal;
        s += "[" + (image->symbolName().empty() ? std::string(original ? "original" : "image") : image->symbolName());
        if (item->selectedImage() && item->selectedImage() != image) s += "/selected";
        s += "]";
    }
    if (Ref<NSString> badge = item->badgeValue()) s += " badge " + badge->utf8();
    if (!item->isEnabled()) s += " disabled";
    if (long tag = objc::send(item, UIBarItem::sel::tag)) s += " #" + std::to_string(tag);
    return s;
}

inline std::string describeTab(const Ref<UITabBarItem>& item) { return describeTab(item.get()); }

// One request of the control socket, answered as the socket answers it; whether an answer is a success.
inline std::string ask(const std::string& line) { return host::handleControlRequest(line); }
inline bool ok(const std::string& answer) { return answer.find("\"ok\":true") != std::string::npos; }

inline CGRect windowFrame(UIView* v) { return v->convertRectToView(v->bounds(), nullptr); }

inline std::string text(const CGRect& r) {
    char buf[96];
    snprintf(buf, sizeof buf, "%g %g %g %g", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return buf;
}

// The first view of that class in the tree (depth first), or nil.
template <class T>
T* findView(UIView* root) {
    if (!root) return nullptr;
    if (auto* v = objc::dyn<T>(root)) return v;
    for (auto& sub : root->subviewsValue())
        if (T* found = findView<T>(sub.get())) return found;
    return nullptr;
}

// The shown label with that text under `root` (depth first), or nil.
inline UILabel* findLabel(UIView* root, const std::string& text) {
    if (!root || root->isHidden()) return nullptr;
    if (auto* label = objc::dyn<UILabel>(root))
        if (label->text() && label->text()->utf8() == text) return label;
    for (auto& sub : root->subviewsValue())
        if (UILabel* found = findLabel(sub.get(), text)) return found;
    return nullptr;
}

// How many pixels of the harness's render within a view's frame (grown by `margin` points on each
// side) are close to a colour.
inline int pixelsNear(host::ScreenHarness& harness, UIView* view, int r, int g, int b, CGFloat margin = 4, int tolerance = 40) {
    Ref<CGImage> image = harness.render();
    CGFloat k = harness.profile().scale;
    CGRect f = windowFrame(view);
    f = CGRectMake(f.origin.x - margin, f.origin.y - margin, f.size.width + 2 * margin, f.size.height + 2 * margin);
    long x0 = std::max<long>(0, long(f.origin.x * k)), y0 = std::max<long>(0, long(f.origin.y * k));
    long x1 = std::min<long>(long(CGImageGetWidth(image)), long((f.origin.x + f.size.width) * k));
    long y1 = std::min<long>(long(CGImageGetHeight(image)), long((f.origin.y + f.size.height) * k));
    int n = 0;
    for (long y = y0; y < y1; ++y)
        for (long x = x0; x < x1; ++x) {
            CGPixelRGBA p = CGImageGetPixelRGBA(image, size_t(x), size_t(y));
            if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance) ++n;
        }
    return n;
}

}  // namespace bar_screens_test
