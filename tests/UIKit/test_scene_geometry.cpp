// A window scene's size and orientation as the host changes them: the windows that fill the scene
// follow it (and only those), windows made later take it, safe areas stay those of the scene's edges,
// the size classes follow its size and the views and controllers hear when they change; the device
// reports its turns; controllers say which orientations they take.
#include <gtest/gtest.h>

#include "Foundation/NSNotification.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "support/TestNames.h"

// A controller that notes the horizontal size class of every change of traits it hears.
class KZTTraitsController : public UIViewController {
    OBJC_CLASS(KZTTraitsController, UIViewController)
public:
    std::vector<std::string> heard;  // "<previous horizontal> -> <now horizontal>"
};
OBJC_IMPLEMENTATION(KZTTraitsController) {
    objc::addMethod(cls, UIViewController::sel::traitCollectionDidChange, [](KZTTraitsController* self, UITraitCollection* previous) {
        Ref<UITraitCollection> now = objc::send(static_cast<UIViewController*>(self), UIViewController::sel::traitCollection);
        self->heard.push_back(std::to_string(previous ? previous->horizontalSizeClass() : -1) + " -> " +
                              std::to_string(now->horizontalSizeClass()));
    });
}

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

constexpr long C = UIUserInterfaceSizeClassCompact, Regular = UIUserInterfaceSizeClassRegular;

struct SizeClassCase {
    const char* what;
    long idiom;
    CGSize screen;       // the device's screen, upright
    long orientation;    // the interface's
    CGSize scene;        // the size given to the scene ({0, 0}: the screen's)
    long horizontal, vertical;
};

const SizeClassCase kSizeClasses[] = {
    {"tablet upright", UIUserInterfaceIdiomPad, {834, 1194}, UIInterfaceOrientationPortrait, {}, Regular, Regular},
    {"tablet on its side", UIUserInterfaceIdiomPad, {834, 1194}, UIInterfaceOrientationLandscapeLeft, {}, Regular, Regular},
    {"tablet scene a third wide", UIUserInterfaceIdiomPad, {834, 1194}, UIInterfaceOrientationPortrait, {400, 1194}, C, Regular},
    {"tablet scene a point under the regular width", UIUserInterfaceIdiomPad, {1024, 1366}, UIInterfaceOrientationLandscapeLeft,
     {677, 1024}, C, Regular},
    {"tablet scene half the largest screen on its side", UIUserInterfaceIdiomPad, {1024, 1366}, UIInterfaceOrientationLandscapeLeft,
     {678, 1024}, Regular, Regular},
    {"phone upright", UIUserInterfaceIdiomPhone, {390, 844}, UIInterfaceOrientationPortrait, {}, C, Regular},
    {"phone on its side", UIUserInterfaceIdiomPhone, {390, 844}, UIInterfaceOrientationLandscapeRight, {}, C, C},
    {"large phone on its side", UIUserInterfaceIdiomPhone, {430, 932}, UIInterfaceOrientationLandscapeRight, {}, Regular, C},
    {"phone scene wider than high", UIUserInterfaceIdiomPhone, {390, 844}, UIInterfaceOrientationPortrait, {600, 400}, C, C},
};

class SceneSizeClasses : public SceneGeometry, public ::testing::WithParamInterface<SizeClassCase> {};

// The scene's size classes come from its size, whatever the device: its windows, their views and
// controllers answer them; the screen keeps those of its whole size.
TEST_P(SceneSizeClasses, FollowTheScenesSize) {
    const SizeClassCase& c = GetParam();
    DeviceProfile profile;
    profile.idiom = c.idiom;
    profile.size = c.screen;
    auto t = UIKitTesting::makeWindow(profile);
    Ref<UIViewController> vc = UIViewController::new_();
    t.window->setRootViewController(vc.get());
    t.scene->setInterfaceOrientationValue(c.orientation);
    if (c.scene.width > 0) t.scene->setSizeValue(c.scene);
    t.window->layoutIfNeeded();
    Ref<UITraitCollection> sceneTraits = t.scene->traitCollection(), windowTraits = t.window->traitCollection();
    Ref<UITraitCollection> controllerTraits = objc::send(vc.get(), UIViewController::sel::traitCollection);
    for (UITraitCollection* traits : {sceneTraits.get(), windowTraits.get(), controllerTraits.get()}) {
        EXPECT_EQ(traits->horizontalSizeClass(), c.horizontal);
        EXPECT_EQ(traits->verticalSizeClass(), c.vertical);
        EXPECT_EQ(traits->userInterfaceIdiom(), c.idiom);
    }
    if (c.scene.width > 0) {
        t.scene->setSizeValue(CGSizeZero);
        Ref<UITraitCollection> whole = UIScreen::mainScreen()->traitCollection(), now = t.scene->traitCollection();
        EXPECT_TRUE(now->values() == whole->values()) << "the screen's size, the screen's classes";
    }
    t.scene->setInterfaceOrientationValue(UIInterfaceOrientationPortrait);
}

INSTANTIATE_TEST_SUITE_P(Table, SceneSizeClasses, ::testing::ValuesIn(kSizeClasses), test_support::NameFromWhat());

// One process going through every case of the table and back: the traits answered follow each
// device, turn and size, whatever was answered before.
TEST_F(SceneGeometry, SizeClassesFollowEachDeviceInTurn) {
    std::vector<const SizeClassCase*> order;
    for (const SizeClassCase& c : kSizeClasses) order.push_back(&c);
    for (auto it = std::rbegin(kSizeClasses); it != std::rend(kSizeClasses); ++it) order.push_back(&*it);
    for (const SizeClassCase* c : order) {
        SCOPED_TRACE(c->what);
        DeviceProfile profile;
        profile.idiom = c->idiom;
        profile.size = c->screen;
        auto t = UIKitTesting::makeWindow(profile);
        t.scene->setInterfaceOrientationValue(c->orientation);
        if (c->scene.width > 0) t.scene->setSizeValue(c->scene);
        Ref<UITraitCollection> traits = t.scene->traitCollection();
        EXPECT_EQ(traits->horizontalSizeClass(), c->horizontal);
        EXPECT_EQ(traits->verticalSizeClass(), c->vertical);
        EXPECT_EQ(traits->userInterfaceIdiom(), c->idiom);
        EXPECT_EQ(UIScreen::mainScreen()->traitCollection()->userInterfaceIdiom(), c->idiom);
        t.scene->setInterfaceOrientationValue(UIInterfaceOrientationPortrait);
        UIKitTesting::reset();
    }
}

// A size that changes a size class is heard once by the controllers of the scene's windows, with
// the traits before; a size that changes none is not.
TEST_F(SceneGeometry, ControllersHearTheSizeClassesASizeChanges) {
    DeviceProfile pad;
    pad.idiom = UIUserInterfaceIdiomPad;
    pad.size = CGSizeMake(834, 1194);
    auto t = UIKitTesting::makeWindow(pad);
    Ref<KZTTraitsController> vc = KZTTraitsController::new_();
    t.window->setRootViewController(vc.get());
    t.window->layoutIfNeeded();
    vc->heard.clear();
    t.scene->setSizeValue(CGSizeMake(400, 1194));
    t.scene->setSizeValue(CGSizeMake(320, 1194));
    t.scene->setSizeValue(CGSizeZero);
    t.scene->setSizeValue(CGSizeMake(800, 1194));
    EXPECT_EQ(vc->heard, (std::vector<std::string>{"2 -> 1", "1 -> 2"}));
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
