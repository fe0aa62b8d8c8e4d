// Shared pieces of the control screen tests: a screen (an iPhone SE at 2x, a white root view), a
// responder that records the actions it receives, and pixel reading in points.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGImage.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "UIKit/UIKit.h"

// A controller whose view is white and which records every action sent to it, with the sender's
// class: "<action> <SenderClass>".
class KZTControlsController : public UIViewController {
    OBJC_CLASS(KZTControlsController, UIViewController)
public:
    std::vector<std::string> received;
};

namespace controls_test {

inline const objc::Sel<void(id)> valueChanged{"valueChanged:"};
inline const objc::Sel<void(id)> tapped{"tapped:"};
inline const objc::Sel<void(id)> swiped{"swiped:"};
inline const objc::Sel<void(id)> editingEvent{"editingEvent:"};

struct Screen {
    host::ScreenHarness harness{*host::knownDeviceProfile("iPhone SE (3rd generation)")};
    Ref<KZTControlsController> controller = KZTControlsController::new_();

    Screen() {
        harness.showViewController(controller);
        controller->view()->setBackgroundColor(UIColor::whiteColor());
        harness.layout();
    }
    UIView* root() { return controller->view(); }
    template <class V>
    V* place(const Ref<V>& view, CGRect frame) {
        view->setFrame(frame);
        root()->addSubview(view);
        harness.layout();
        return view.get();
    }
    CGFloat scale() const { return harness.profile().scale; }
    // The pixel at a point of the screen (points), from a fresh rendering.
    CGPixelRGBA pixel(CGFloat x, CGFloat y) {
        Ref<CGImage> image = harness.render();
        return CGImageGetPixelRGBA(image, size_t(std::floor(x * scale())), size_t(std::floor(y * scale())));
    }
};

inline bool near(CGPixelRGBA p, int r, int g, int b, int tolerance = 12) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

inline std::string describe(CGPixelRGBA p) {
    return "rgb(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

// Counts pixels of the rendering in a rectangle (points) that satisfy pred.
template <class P>
int countPixels(Screen& s, CGRect r, P pred) {
    Ref<CGImage> image = s.harness.render();
    int n = 0;
    CGFloat k = s.scale();
    for (long y = long(r.origin.y * k); y < long((r.origin.y + r.size.height) * k); ++y)
        for (long x = long(r.origin.x * k); x < long((r.origin.x + r.size.width) * k); ++x)
            if (pred(CGImageGetPixelRGBA(image, size_t(x), size_t(y)))) ++n;
    return n;
}

inline std::string text(const Ref<NSString>& s) { return s ? s->utf8() : "(nil)"; }

}  // namespace controls_test
