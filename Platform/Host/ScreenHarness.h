// The screen harness of the tests: a controller (or a view) shown in a key window of a chosen device,
// with layout, the run loop on the virtual clock, the view and layer tree as JSON, a PNG of the
// screen, and taps, typing and key presses by accessibility identifier or label.
//
//   host::ScreenHarness screen(*host::knownDeviceProfile("iPhone 14 Pro"));
//   screen.showViewController(controller);
//   screen.tap(host::ElementQuery::withIdentifier("go"));
//   screen.swipe(host::ElementQuery::withIdentifier("card"), CGVector{-120, 0});
//   screen.runFor(0.5);                       // virtual time: costs nothing
//   EXPECT_EQ(screen.query(host::ElementQuery::withIdentifier("result")).value, "done");
//   screen.writePNG("/tmp/screen.png");      // 1179 x 2556 pixels
//
// One harness at a time, on the main thread. Making it configures the main screen with the profile,
// connects a window scene and makes its window key and visible; destroying it hides every window,
// disconnects the scenes, puts the default device back and restores the clock.
#pragma once

#include <functional>
#include <string>

#include "Host/ScreenInspector.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIScreen.h"

namespace host {

class OBJC_EXPORT ScreenHarness {
public:
    explicit ScreenHarness(const DeviceProfile& profile = DeviceProfile{}, bool virtualClock = true);
    ~ScreenHarness();
    ScreenHarness(const ScreenHarness&) = delete;
    ScreenHarness& operator=(const ScreenHarness&) = delete;

    UIWindow* window() const { return window_.get(); }
    UIWindowScene* scene() const { return scene_.get(); }
    const DeviceProfile& profile() const { return profile_; }

    // The controller becomes the window's root view controller (its view fills the window); then
    // layout and display run.
    void showViewController(NSObject* controller);
    // The view joins the window (filling it when `fill`, else at its frame); then layout and display.
    void showView(UIView* view, bool fill = false);

    // Layout and display of every shown window, after running what is due on the main queue.
    void layout();
    // Runs the main run loop for the time on the clock, then lays out.
    void runFor(double seconds);
    // Runs the main run loop until the predicate holds or the time passes; then lays out.
    bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds);

    std::string treeJSON(bool pretty = false) const;  // the harness window's tree
    Ref<CGImage> render() const;                      // the whole screen (renderScreen)
    bool writePNG(const std::string& path, std::string* error = nullptr) const;

    // Elements: the info of the first match (an empty info, element nil, when none).
    ElementInfo query(const ElementQuery& q) const;
    // Each lays out afterwards; false and an error text on failure.
    bool tap(const ElementQuery& q, std::string* error = nullptr);
    bool swipe(const ElementQuery& q, CGVector delta, std::string* error = nullptr);
    bool type(const std::string& text, const ElementQuery& q = {}, std::string* error = nullptr);
    bool pressKey(const std::string& input, long modifierFlags = 0, std::string* error = nullptr);

private:
    DeviceProfile profile_;
    Ref<UIWindowScene> scene_;
    Ref<UIWindow> window_;
    bool wasVirtual_ = false;
};

}  // namespace host
