// Shared pieces of the bar tests: controllers that log their appearance callbacks or hold a scroll
// view, a screen on a chosen device, and pixel and frame helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSValue.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "UIKit/UIKit.h"

// A controller that logs its four appearance callbacks ("name:willAppear" ...) into `log`.
class BarsLogVC : public UIViewController {
    OBJC_CLASS(BarsLogVC, UIViewController)
public:
    std::string name;
    std::vector<std::string>* log = nullptr;
    static Ref<BarsLogVC> make(const std::string& name, std::vector<std::string>* log = nullptr);
};

// A controller whose view is a scroll view with `contentHeight` points of content.
class BarsScrollVC : public UIViewController {
    OBJC_CLASS(BarsScrollVC, UIViewController)
public:
    CGFloat contentHeight = 2000;
    UIScrollView* scrollView() { return static_cast<UIScrollView*>(view()); }
    static Ref<BarsScrollVC> make(CGFloat contentHeight = 2000);
};

namespace bars_test {

inline std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += (s.empty() ? "" : " ") + l;
    return s;
}

inline DeviceProfile device(const char* name) { return *host::knownDeviceProfile(name); }

// The frame of a view in its window's coordinates.
inline CGRect windowFrame(UIView* v) { return v->convertRectToView(v->bounds(), nullptr); }

// The colour of the screen at a point (in points) of the harness's render.
inline CGPixelRGBA pixelAt(host::ScreenHarness& screen, CGPoint p) {
    Ref<CGImage> image = screen.render();
    CGFloat scale = screen.profile().scale;
    return CGImageGetPixelRGBA(image, size_t(p.x * scale), size_t(p.y * scale));
}

inline bool near(const CGPixelRGBA& p, int r, int g, int b, int tolerance = 12) {
    return std::abs(int(p.r) - r) <= tolerance && std::abs(int(p.g) - g) <= tolerance && std::abs(int(p.b) - b) <= tolerance;
}

inline std::string text(const CGRect& r) {
    char buf[96];
    snprintf(buf, sizeof buf, "%g %g %g %g", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return buf;
}

}  // namespace bars_test
