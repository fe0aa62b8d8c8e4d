// Shared pieces of the catalogue's control screen tests: the app's bundle as the main bundle, a
// screen opened from the menu inside a navigation controller (as the menu pushes it) on an iPhone SE
// at 2x, frames in the root view's coordinates, and pixels of a rendering.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGImage.h"
#include "Foundation/NSBundle.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "UIKit/UIKit.h"
#include "support/CatalogueScreens.h"

namespace control_screens {

inline const bool kAppBundle = [] {
    setenv("NSBUNDLE_MAIN_PATH", KZT_APP_BUNDLE, 1);
    return true;
}();

struct Screen {
    host::ScreenHarness harness{*host::knownDeviceProfile("iPhone SE (3rd generation)")};
    Ref<UINavigationController> nav;
    Ref<UIViewController> screen;

    explicit Screen(const std::string& title) {
        static const bool fonts = (UIFontRegisterApplicationFonts(), true);  // as the app does at launch
        (void)fonts;
        test_support::MenuScreen opened(title);
        screen = opened.screen;
        nav = opened.navigation;
        harness.showViewController(nav);
        harness.runFor(0.1);
    }
    ~Screen() {
        if (Ref<UIResponder> r = UIResponder::currentFirstResponder()) r->resignFirstResponder();
    }
    UIView* root() { return screen->view(); }
    // A view's frame in the root view's coordinates.
    CGRect frameInRoot(UIView* v) { return v->superview()->convertRectToView(v->frame(), root()); }
    // A view's frame in the window's coordinates (the screen's: the window fills it).
    CGRect frameOnScreen(UIView* v) { return v->superview()->convertRectToView(v->frame(), nullptr); }
    CGFloat scale() const { return harness.profile().scale; }
    // Counts the pixels of a fresh rendering inside a screen rectangle (points) that satisfy pred.
    int count(CGRect r, const std::function<bool(CGPixelRGBA)>& pred) {
        Ref<CGImage> image = harness.render();
        int n = 0;
        CGFloat k = scale();
        for (long y = long(r.origin.y * k); y < long((r.origin.y + r.size.height) * k); ++y)
            for (long x = long(r.origin.x * k); x < long((r.origin.x + r.size.width) * k); ++x)
                if (pred(CGImageGetPixelRGBA(image, size_t(x), size_t(y)))) ++n;
        return n;
    }
};

inline bool isGreen(CGPixelRGBA p) { return p.a > 128 && p.g > 150 && p.r < 90 && p.b < 90; }
inline bool isRed(CGPixelRGBA p) { return p.a > 128 && p.r > 180 && p.g < 110 && p.b < 110; }
inline bool isDark(CGPixelRGBA p) { return p.a > 128 && p.r < 80 && p.g < 80 && p.b < 80; }
inline bool isBlueTint(CGPixelRGBA p) { return p.a > 128 && p.b > 180 && p.r < 80 && p.g < 160 && p.g > 60; }

inline std::string text(const Ref<NSString>& s) { return s ? s->utf8() : "(nil)"; }

// The subviews of a view, as views.
inline std::vector<UIView*> subviewsOf(UIView* v) {
    std::vector<UIView*> out;
    Ref<NSArray> subs = v->subviews();
    if (subs)
        for (auto* s : subs->of<UIView>()) out.push_back(s);
    return out;
}

}  // namespace control_screens
