// A window scene's size and orientation as the host changes them: the windows that fill the scene
// follow it (and only those), windows made later take it, safe areas stay those of the scene's edges;
// the device reports its turns; controllers say which orientations they take.
#include <gtest/gtest.h>

#include "Foundation/NSNotification.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace {

std::string text(CGRect r) {
    return std::to_string(int(r.origin.x)) + "," + std::to_string(int(r.origin.y)) + " " + std::to_string(int(r.size.width)) + "x" +
           std::to_string(int(r.size.height));
}
std::string text(UIEdgeInsets i) {
    return std::to_string(int(i.top)) + " " + std::to_string(int(i.left)) + " " + std::to_string(int(i.bottom)) + " " +
           std::to_string(int(i.right));
}

Ref<UIWindow> windowOf(UIWindowScene* scene) {
    return ref_cast<UIWindow>(objc::init(UIWindow::alloc(), UIWindow::sel::initWithWindowScene, static_cast<NSObject*>(scene)));
}

class SceneGeometry : public ::testing::Test {
protected:
    void TearDown() override {
        UIDevice::currentDevice()->setOrientationValue(UIDeviceOrientationPortrait);
        UIKitTesting::reset();
    }
};

TEST_F(SceneGeometry, AResizedSceneResizesTheWindowsThatFillIt) {
    auto t = UIKitTesting::makeWindow();  // 390 x 844
    Ref<UIWindow> small = windowOf(t.scene.get());
    small->setFrame(CGRectMake(20, 30, 100, 100));
    t.scene->setSizeValue(CGSizeMake(844, 390));
    EXPECT_EQ(text(t.window->frame()), "0,0 844x390");
    EXPECT_EQ(text(small->frame()), "20,30 100x100") << "a window of its own size stays";
    EXPECT_EQ(t.scene->sizeValue(), CGSizeMake(844, 390));
    EXPECT_EQ(text(windowOf(t.scene.get())->frame()), "0,0 844x390") << "a window made for the scene now";
    // The safe area is the scene's: a window that fills it takes every inset of the orientation.
    EXPECT_EQ(text(t.window->windowSafeAreaInsets()), "47 0 34 0");
    t.scene->setSizeValue(CGSizeZero);
    EXPECT_EQ(text(t.window->frame()), "0,0 390x844") << "the screen's size again";
    EXPECT_EQ(t.scene->givenSizeValue(), CGSizeZero);
}

TEST_F(SceneGeometry, TurningTheSceneTurnsItsGivenSize) {
    auto t = UIKitTesting::makeWindow();
    t.scene->setSizeValue(CGSizeMake(300, 600));
    t.scene->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
    EXPECT_EQ(t.scene->sizeValue(), CGSizeMake(600, 300));
    EXPECT_EQ(text(t.window->frame()), "0,0 600x300");
    t.scene->setSizeValue(CGSizeZero);
    EXPECT_EQ(t.scene->sizeValue(), CGSizeMake(844, 390)) << "the screen's size, turned";
    t.scene->setInterfaceOrientationValue(UIInterfaceOrientationPortrait);
}

// The keyboard on show follows a turn: it spans the turned screen at its bottom.
TEST_F(SceneGeometry, TheKeyboardOnShowFollowsATurn) {
    auto t = UIKitTesting::makeWindow();
    Ref<UITextField> field = ref_cast<UITextField>(UITextField::alloc()->initWithFrame(CGRectMake(20, 100, 200, 40)));
    t.window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    auto keyboardFrame = [] {
        for (auto& w : UIWindow::allWindows())
            if (objc::dyn<UITextEffectsWindow>(w.get()) && !w->isHidden()) return w->frame();
        return CGRectNull;
    };
    CGRect upright = keyboardFrame();
    EXPECT_EQ(upright.size.width, 390);
    EXPECT_EQ(CGRectGetMaxY(upright), 844);
    t.scene->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
    CGRect turned = keyboardFrame();
    EXPECT_EQ(turned.size.width, 844);
    EXPECT_EQ(CGRectGetMaxY(turned), 390);
    field->resignFirstResponder();
    t.scene->setInterfaceOrientationValue(UIInterfaceOrientationPortrait);
}

TEST_F(SceneGeometry, TheDeviceReportsEachTurnOnce) {
    int posted = 0;
    Ref<NSObject> token = NSNotificationCenter::defaultCenter()->addObserverForName(
        UIDeviceOrientationDidChangeNotification, nil, nil, [&](NSNotification*) { ++posted; });
    UIDevice* device = UIDevice::currentDevice();
    device->setOrientationValue(UIDeviceOrientationLandscapeLeft);
    device->setOrientationValue(UIDeviceOrientationLandscapeLeft);
    EXPECT_EQ(device->orientation(), UIDeviceOrientationLandscapeLeft);
    device->setOrientationValue(UIDeviceOrientationPortrait);
    NSNotificationCenter::defaultCenter()->removeObserver(token);
    EXPECT_EQ(posted, 2);
}

TEST_F(SceneGeometry, ControllersTakeEveryOrientationButUpsideDownOnAPhone) {
    struct Case {
        long idiom;
        unsigned long mask;
    };
    for (Case c : {Case{UIUserInterfaceIdiomPhone, UIInterfaceOrientationMaskAllButUpsideDown},
                   Case{UIUserInterfaceIdiomPad, UIInterfaceOrientationMaskAll}}) {
        DeviceProfile profile;
        profile.idiom = c.idiom;
        auto t = UIKitTesting::makeWindow(profile);
        Ref<UIViewController> vc = UIViewController::new_();
        t.window->setRootViewController(vc.get());
        unsigned long mask = objc::send(vc.get(), UIViewController::sel::supportedInterfaceOrientations);
        EXPECT_EQ(mask, c.mask) << c.idiom;
        UIKitTesting::reset();
    }
}

}  // namespace
