// Shared pieces of the controller tests: a controller class that logs its callbacks, and a window.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/NSRunLoop.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIPresentationController.h"
#include "UIKit/UIViewController.h"

namespace controller_test {

// The callbacks seen, as "name:event" lines.
std::vector<std::string>& log();
std::string joined(const std::vector<std::string>& lines);

}  // namespace controller_test

// A controller that logs viewDidLoad, the four appearance callbacks and the containment callbacks,
// each after calling the platform's implementation.
class LogVC : public UIViewController {
    OBJC_CLASS(LogVC, UIViewController)
public:
    std::string name;
    static Ref<LogVC> make(const std::string& name);
};

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        t = UIKitTesting::makeWindow();
        controller_test::log().clear();
    }
    void TearDown() override {
        t.window->setRootViewController(nullptr);
        pump();
        UIKitTesting::reset();
        controller_test::log().clear();
    }
    // Runs the main queue until nothing is left (transitions end on the next turn).
    static void pump() { objc::runloop::drain(); }
    // The log since the last call, then cleared.
    static std::string take() {
        std::string s = controller_test::joined(controller_test::log());
        controller_test::log().clear();
        return s;
    }
    UIKitTesting::TestWindow t;
};
