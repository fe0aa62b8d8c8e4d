// Helpers of the snapshot-document tests: a scratch folder, a fixture window, and python3 as the
// independent reader of the documents written.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/python_reader.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace dump_test {

// A fresh folder under the temporary folder, removed with the object.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        char templ[] = "/tmp/vantora-dump-XXXXXX";
        const char* made = mkdtemp(templ);
        path = made ? made : "/tmp";
    }
    ~ScratchFolder() { NSFileManager::defaultManager()->removeItemAtPath(NSStr(path)); }
    Ref<NSURL> url() const { return NSURL::fileURLWithPath(path, true); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    bool exists(const std::string& name) const { return NSFileManager::defaultManager()->fileExistsAtPath(NSStr(*this / name)); }
};

// Runs a python3 script with the path of a file as argv[1]'s content: the script reads the path
// from that file (FILE is defined as that path) and prints what it finds.
inline std::string pythonOnFile(const std::string& path, const std::string& script) {
    return testsupport::runPython("import sys\nFILE = open(sys.argv[1]).read()\n" + script, path);
}

// A scene with a key window (120 x 240) whose root controller's view holds a label and a plain view.
struct FixtureWindow {
    Ref<UIWindowScene> scene = UIWindowScene::makeConnectedScene();
    Ref<UIWindow> window;
    Ref<UIViewController> controller = UIViewController::new_();
    Ref<UILabel> label;
    Ref<UIView> plain;

    FixtureWindow() {
        window = objc::ref_cast<UIWindow>(
            objc::init(UIWindow::alloc(), UIWindow::sel::initWithWindowScene, static_cast<NSObject*>(scene.get())));
        window->setFrame(CGRectMake(0, 0, 120, 240));
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        label = objc::ref_cast<UILabel>(objc::init(UILabel::alloc(), UIView::sel::initWithFrame, CGRectMake(10, 10, 100, 20)));
        label->setText("Hello"_ns);
        plain = UIView::alloc()->initWithFrame(CGRectMake(10, 40, 50, 50));
        controller->view()->addSubview(label);
        controller->view()->addSubview(plain);
    }
    ~FixtureWindow() {
        window->setHidden(true);
        window->setRootViewController(nil);
        UIApplication::sharedApplication()->disconnectScene(scene);  // the application lets it go
    }
};

}  // namespace dump_test
