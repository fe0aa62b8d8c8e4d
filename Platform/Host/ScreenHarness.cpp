/*
 * Drives one window on a device profile through the run loop and the inspector functions. The
 * constructor builds the scene and window, and the destructor takes them down and puts back the
 * clock mode it found. Element actions refresh the screen first so that the search sees current
 * frames, then call layout() so that the work they queued shows. The waiting methods turn the run
 * loop and then refresh the screen.
 */
#include "Host/ScreenHarness.h"

#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "UIKit/UIKitTesting.h"

namespace host {

ScreenHarness::ScreenHarness(const DeviceProfile& profile, bool virtualClock)
    : profile_(profile), wasVirtual_(objc::clock::isVirtual()) {
    // The clock mode was saved in the initializer list, before this switch. Passing false leaves
    // the current mode alone and does not turn a virtual clock off.
    if (virtualClock) objc::clock::useVirtual(true);
    UIKitTesting::TestWindow t = UIKitTesting::makeWindow(profile);
    scene_ = t.scene;
    window_ = t.window;
    layout();
}

ScreenHarness::~ScreenHarness() {
    // The controller leaves the window before the references are dropped. The drain comes after
    // the reset, so work queued by the teardown runs before the clock mode changes back.
    if (window_) window_->setRootViewController(nullptr);
    window_ = nullptr;
    scene_ = nullptr;
    UIKitTesting::reset();
    objc::runloop::drain();
    objc::clock::useVirtual(wasVirtual_);
}

void ScreenHarness::showViewController(NSObject* controller) {
    window_->setRootViewController(controller);
    layout();
}

void ScreenHarness::showView(UIView* view, bool fill) {
    if (fill) {
        view->setFrame(window_->bounds());
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    }
    window_->addSubview(view);
    layout();
}

void ScreenHarness::layout() {
    // Due work runs first because it may change views, which the display pass then picks up.
    objc::runloop::drain();
    updateScreen();
}

void ScreenHarness::runFor(double seconds) {
    objc::runloop::runFor(seconds);
    updateScreen();
}

bool ScreenHarness::runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    // The answer is kept so that the screen is refreshed on a timeout too.
    bool ok = objc::runloop::runUntil(predicate, timeoutSeconds);
    updateScreen();
    return ok;
}

std::string ScreenHarness::treeJSON(bool pretty) const { return viewTreeJSON(window_.get(), pretty); }

Ref<CGImage> ScreenHarness::render() const { return renderScreen(); }

bool ScreenHarness::writePNG(const std::string& path, std::string* error) const {
    Ref<CGImage> image = render();
    if (!image) {
        if (error) *error = "the screen could not be rendered";
        return false;
    }
    return host::writePNG(image, path, error);
}

ElementInfo ScreenHarness::query(const ElementQuery& q) const {
    updateScreen();
    Ref<NSObject> e = findElement(q);
    return e ? describeElement(e) : ElementInfo{};
}

bool ScreenHarness::tap(const ElementQuery& q, std::string* error) {
    updateScreen();
    TapResult r = tapElement(q);
    layout();
    // The caller's error text is written on failure only and is left untouched on success.
    if (!r.error.empty() && error) *error = r.error;
    return r.error.empty();
}

bool ScreenHarness::swipe(const ElementQuery& q, CGVector delta, std::string* error) {
    updateScreen();
    TapResult r = swipeElement(q, delta);
    layout();
    if (!r.error.empty() && error) *error = r.error;
    return r.error.empty();
}

bool ScreenHarness::type(const std::string& text, const ElementQuery& q, std::string* error) {
    updateScreen();
    std::string e = typeText(text, q);
    layout();
    if (!e.empty() && error) *error = e;
    return e.empty();
}

bool ScreenHarness::pressKey(const std::string& input, long modifierFlags, std::string* error) {
    bool handled = host::pressKey(input, modifierFlags, error);
    layout();
    return handled;
}

}  // namespace host
