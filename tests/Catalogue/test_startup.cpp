// Start-up and scenes: the app delegate's engine and scene configuration, the scene delegate's
// environment switches and second window, and the Demo screen.
#include "support/CatalogueScreens.h"

#include <cstdlib>
#include <optional>

#include "Host/UIApplicationMain.h"
#include "Shell/AppDelegate.h"
#include "Shell/SceneDelegate.h"
#include "Shell/ViewController.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIScene.h"
#include "support/TestNames.h"

using namespace test_support;

namespace {

// An environment variable set for the scope of a test, then put back.
struct ScopedEnv {
    // Kept as a copy, so the destructor does not depend on the caller's pointer still being valid.
    std::string name;
    // Empty when the variable was unset beforehand. That differs from a variable set to an empty
    // string, and the destructor puts back whichever of the two it was.
    std::optional<std::string> old;
    // Saves the old value before changing anything. A null `value` removes the variable for the
    // scope instead of setting it.
    ScopedEnv(const char* n, const char* value) : name(n) {
        // The text is copied into `old` at once, because the pointer from getenv may no longer
        // hold after the setenv or unsetenv below.
        if (const char* v = std::getenv(n)) old = v;
        if (value) ::setenv(n, value, 1);
        else ::unsetenv(n);
    }
    // Runs on an early return from a failed ASSERT as well, so a broken test does not leave its
    // setting behind for the next one.
    ~ScopedEnv() {
        if (old) ::setenv(name.c_str(), old->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
};

// Plays the part of the system when a scene connects: the window is handed over first, then the
// connection message goes out with the scene, its session and null options. Tests that depend on
// an environment variable set it before calling this.
Ref<SceneDelegate> connectedDelegate(host::ScreenHarness& harness) {
    Ref<SceneDelegate> delegate = SceneDelegate::new_();
    objc::send(delegate.get(), SceneDelegate::sel::setWindow, harness.window());
    objc::send(delegate.get(), UISceneDelegateSels::scene_willConnectToSession_options, static_cast<id>(harness.scene()),
               static_cast<id>(harness.scene()->sessionValue()), static_cast<id>(nullptr));
    return delegate;
}

// One value of the switch and its outcome. When `purple` is false the window must keep the tint it
// had before the delegate connected.
struct TintCase {
    const char* what;
    const char* value;  // nullptr: unset
    bool purple;
};

// One accepted value and four near misses, among them the empty string and the unset variable,
// which ScopedEnv treats differently.
const TintCase kTints[] = {
    {"exactly YES", "YES", true},
    {"lower case", "yes", false},
    {"one", "1", false},
    {"empty", "", false},
    {"unset", nullptr, false},
};

class TintSwitch : public ::testing::TestWithParam<TintCase> {};

// The order matters: the variable is in place before the delegate connects, and the old tint is
// read before that too, since the delegate works on the harness's own window.
TEST_P(TintSwitch, OnlyTheExactValueTintsTheWindow) {
    ScopedEnv env("USE_CUSTOM_WINDOW_TINT_COLOR", GetParam().value);
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14 Pro"));
    Ref<UIColor> before = harness.window()->tintColor();
    connectedDelegate(harness);
    Ref<UIColor> after = harness.window()->tintColor();
    // The rejected values are compared with the tint read earlier, so the test does not need to
    // know the default colour.
    if (GetParam().purple) EXPECT_TRUE(after->isEqual(UIColor::systemPurpleColor()));
    else EXPECT_TRUE(after->isEqual(before));
}

INSTANTIATE_TEST_SUITE_P(Table, TintSwitch, ::testing::ValuesIn(kTints), test_support::NameFromWhat());

}  // namespace

// Follows the delegate through a launch: the engine is there but idle beforehand, runs afterwards,
// and then a connecting session asks for its configuration.
TEST_F(CatalogueTest, AppDelegateRunsOneEngineAndNamesTheConfiguration) {
    Ref<AppDelegate> app = AppDelegate::new_();
    Ref<EmbeddedEngine> engine = app->embeddedEngine();
    ASSERT_TRUE(engine);
    Ref<EmbeddedEngine> again = app->embeddedEngine();
    // Compares the pointers: a second request must return the same engine, not an equal one.
    EXPECT_EQ(again.get(), engine.get());
    // Asking for the engine does not start it. The launch message below does.
    EXPECT_FALSE(engine->isRunning());
    EXPECT_TRUE(objc::send(app.get(), UIApplicationDelegateSels::application_didFinishLaunchingWithOptions, static_cast<id>(nullptr),
                           static_cast<NSDictionary*>(nullptr)));
    EXPECT_TRUE(engine->isRunning());
    Ref<EmbeddedEngine> afterLaunch = app->embeddedEngine();
    // Launching must start the engine handed out earlier and not replace it, or holders of the
    // first reference would be left with an idle one.
    EXPECT_EQ(afterLaunch.get(), engine.get());
    Ref<UISceneSession> session = UISceneSession::sessionWithRole(UIWindowSceneSessionRoleApplication);
    Ref<NSObject> answer = objc::send(app.get(), UIApplicationDelegateSels::application_configurationForConnectingSceneSession_options,
                                      static_cast<id>(nullptr), static_cast<id>(session.get()), static_cast<id>(nullptr));
    // The reply arrives as a plain NSObject, so it is cast and checked before its members are
    // read.
    auto config = as<UISceneConfiguration>(answer);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->name()->utf8(), "Default Configuration");
    EXPECT_TRUE(config->role()->isEqual(UIWindowSceneSessionRoleApplication));
    EXPECT_FALSE(config->delegateClass());
    // The manifest fills the rest: SceneDelegate and the storyboard "Main".
    Ref<NSDictionary> info = NSBundle::mainBundle()->infoDictionary();
    // The manifest is nested: the scene manifest holds configurations keyed by session role, and
    // under each role lies an array whose first entry is examined here.
    NSArray* configs = info->get<NSDictionary>("UIApplicationSceneManifest"_ns)
                           ->get<NSDictionary>("UISceneConfigurations"_ns)
                           ->get<NSArray>(UIWindowSceneSessionRoleApplication);
    NSDictionary* entry = configs->at<NSDictionary>(0);
    EXPECT_EQ(entry->get<NSString>("UISceneConfigurationName"_ns)->utf8(), "Default Configuration");
    EXPECT_EQ(entry->get<NSString>("UISceneStoryboardFile"_ns)->utf8(), "Main");
    // The manifest stores the class as text. Resolving the name and comparing classes shows that
    // it leads to the real SceneDelegate.
    EXPECT_TRUE(UIClassFromStoryboardName(entry->get<NSString>("UISceneDelegateClassName"_ns)->utf8()) == SceneDelegate::class_());
}

TEST_F(CatalogueTest, SecondWindowIsMadeAgainAtEveryActivation) {
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14 Pro"));
    {
        // Lower case "yes" must count as off. The inner block ends this setting and its delegate
        // before the accepted value is tried.
        ScopedEnv off("USE_CUSTOM_WINDOW", "yes");
        Ref<SceneDelegate> delegate = connectedDelegate(harness);
        objc::send(delegate.get(), UISceneDelegateSels::sceneDidBecomeActive, static_cast<id>(harness.scene()));
        EXPECT_FALSE(delegate->otherWindow());
    }
    ScopedEnv on("USE_CUSTOM_WINDOW", "YES");
    Ref<SceneDelegate> delegate = connectedDelegate(harness);
    objc::send(delegate.get(), UISceneDelegateSels::sceneDidBecomeActive, static_cast<id>(harness.scene()));
    // This reference keeps the first window alive after the delegate replaces it. Without it the
    // new window could land at the same address and the pointer comparison below would mean
    // nothing.
    Ref<UIWindow> first(delegate->otherWindow());
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isHidden());
    EXPECT_EQ(first->tag(), 1234);
    EXPECT_TRUE(first->backgroundColor()->isEqual(UIColor::systemPinkColor()));
    // The extra window is visible but must not take key status from the main one.
    EXPECT_TRUE(harness.window()->isKeyWindow());
    EXPECT_FALSE(first->isKeyWindow());
    Ref<NSArray> subviews = first->subviews();
    ASSERT_EQ(subviews->count(), 1u);
    auto close = as<UIButton>(subviews->items()[0]);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->accessibilityIdentifier()->utf8(), "closeWindow");
    EXPECT_EQ(close->frame().origin.x, 100);
    EXPECT_EQ(close->frame().origin.y, 100);
    // Sends the button's action directly, without a touch. Closing takes the button out and makes
    // the window transparent, but does not hide it.
    close->sendActionsForControlEvents(UIControlEventPrimaryActionTriggered);
    EXPECT_EQ(first->subviews()->count(), 0u);
    EXPECT_EQ(first->alpha(), 0);
    EXPECT_FALSE(first->isHidden());
    // Back from the background: a new window with a new button.
    objc::send(delegate.get(), UISceneDelegateSels::sceneDidBecomeActive, static_cast<id>(harness.scene()));
    EXPECT_NE(delegate->otherWindow(), first.get());
    EXPECT_EQ(delegate->otherWindow()->subviews()->count(), 1u);
}

TEST_F(CatalogueTest, DemoScreenLabelSwitchColoursAndSwipe) {
    ShownCatalogue shown("iPhone 14 Pro");
    Ref<MainMenuViewController> menu = shown.menu();
    // Presents the Demo screen through the menu's own action. The layout pass after it settles the
    // views before they are read.
    objc::send(menu.get(), MainMenuViewController::sel::presentModal);
    shown.harness.layout();
    auto demo = as<ViewController>(Ref<UIViewController>(shown.menu()->presentedViewController()));
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->modalPresentationStyle(), UIModalPresentationFullScreen);
    EXPECT_EQ(demo->label()->text()->utf8(), "Torvane");
    EXPECT_EQ(demo->label()->accessibilityIdentifier()->utf8(), "Demo Label");
    EXPECT_EQ(demo->button()->accessibilityIdentifier()->utf8(), "Demo Button");
    EXPECT_TRUE(demo->imageView()->isHidden());
    EXPECT_FALSE(demo->switchControl()->isOn());
    // Asks again at each call, as taps change the colour. State 0 is the normal control state.
    auto titleColor = [&] { return Ref<UIColor>(objc::send(demo->button(), UIButton::sel::titleColorForState, 0ul)); };
    EXPECT_TRUE(titleColor()->isEqual(UIColor::systemYellowColor()));

    demo->switchControl()->setOn(true, false);
    // Setting a switch in code sends no action, so the value-changed event is sent by hand to make
    // the screen react.
    demo->switchControl()->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_FALSE(demo->imageView()->isHidden());
    EXPECT_EQ(demo->label()->text()->utf8(), "Velmora");
    demo->switchControl()->setOn(false, false);
    demo->switchControl()->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_TRUE(demo->imageView()->isHidden());
    EXPECT_EQ(demo->label()->text()->utf8(), "Torvane");

    std::vector<Ref<UIColor>> cycle = ViewController::colorCycle();
    // The title runs one colour ahead of the background. Tap 1 gives background 1 and title 2, tap
    // 2 gives 2 and 0, tap 3 gives 0 and 1, and tap 4 repeats tap 1, which proves the wrap.
    for (int tap = 1; tap <= 4; ++tap) {
        ASSERT_TRUE(shown.harness.tap(host::ElementQuery::withIdentifier("Demo Button")));
        EXPECT_TRUE(demo->view()->backgroundColor()->isEqual(cycle[tap % 3])) << "tap " << tap;
        EXPECT_TRUE(titleColor()->isEqual(cycle[(tap + 1) % 3])) << "tap " << tap;
    }
    // A swipe to the left does nothing; one to the right dismisses the screen.
    ASSERT_TRUE(shown.harness.swipe(host::ElementQuery::withIdentifier("Demo Label"), CGVector{-150, 0}));
    EXPECT_EQ(shown.menu()->presentedViewController(), static_cast<UIViewController*>(demo.get()));
    ASSERT_TRUE(shown.harness.swipe(host::ElementQuery::withIdentifier("Demo Label"), CGVector{150, 0}));
    // Gives the dismissal time to finish before the menu is asked what it presents.
    shown.harness.runFor(1);
    EXPECT_FALSE(shown.menu()->presentedViewController());
}
