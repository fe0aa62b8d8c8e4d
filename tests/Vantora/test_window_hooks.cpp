// The window hooks: which windows the library attaches to (the predicates and the most likely visible
// key window), what becoming key, resigning, being shown and getting a scene give a window (the command
// view, the helper overlay, the device-screenshot observer), the local triggers, the switches, and the
// window's capture state and description.
#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "HelperOverlay/UIWindow+RiriraZARivuze.h"
#include "Messaging/VantoraView.h"
#include "Screenshots/UIWindow+Vantora.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIKeyCommand.h"
#include "WindowTestSupport.h"
#include "support/ScopedReplacement.h"
#include "support/TestNames.h"

using namespace window_test;

namespace {


const char* const kOverlayIdentifiers[] = {
    "vantora_grab_scrollable_data_button", "vantora_content_size_label", "vantora_content_offset_label",
    "vantora_content_inset_label",         "vantora_status_bar_isvisible_label", "vantora_status_bar_height_label",
    "vantora_helper_library_version_label", "vantora_logs_label",
};

// How many direct subviews of the window carry the identifier.
int subviewsWithIdentifier(UIWindow* window, const char* identifier) {
    int n = 0;
    for (UIView* sub : window->subviews()->of<UIView>()) {
        Ref<NSString> id = sub->accessibilityIdentifier();
        n += id && id->isEqualToString(identifier);
    }
    return n;
}

bool hasOverlay(UIWindow* window) {
    for (const char* identifier : kOverlayIdentifiers)
        if (subviewsWithIdentifier(window, identifier) != 1) return false;
    return true;
}

bool holdsCommandView(UIWindow* window) { return isSubviewOf(VantoraView::existingSharedView(), window); }

bool hasObserver(UIWindow* window) { return objc::objc_getAssociatedObject(window, UIWindow_KZT::sel::kzt_userScreenshotObserver.sel()) != nullptr; }

// Counts the local captures a window starts.
struct ManualActions {
    int count = 0;
    test_support::Replacement<void()> replaced{UIWindow::class_(), UIWindow_KZT::sel::kzt_manualAction, [this](UIWindow*) { ++count; }};
};

}  // namespace

// Predicates ---------------------------------------------------------------------------------------

struct ClassCase {
    const char* what;
    const char* className;
    bool system;
    bool user;
};

const ClassCase kClassCases[] = {
    {"an application window", "DemoAppWindow", false, true},
    {"a text effects window", "UITextEffectsWindow", true, false},
    {"a remote keyboard window", "UIRemoteKeyboardWindow", true, false},
    {"a private toolkit window", "_UIHostedWindow", true, false},
    {"the helper library's window", "LumenWindow", false, false},
};

class WindowClasses : public ::testing::TestWithParam<ClassCase> {};

TEST_P(WindowClasses, AreSystemOrUserWindowsByName) {
    const ClassCase& c = GetParam();
    Screen screen;
    Ref<UIWindow> window = windowOfClass(windowClassNamed(c.className), screen.tw.scene.get());
    EXPECT_EQ(objc::send(window.get(), UIWindow_Vantora::sel::isSystem), c.system);
    EXPECT_EQ(objc::send(window.get(), UIWindow_Vantora::sel::isUserWindow), c.user);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowClasses, ::testing::ValuesIn(kClassCases), test_support::NameFromWhat());

struct VisibilityCase {
    const char* what;
    std::function<void(UIWindow*)> change;
    bool visible;
};

const VisibilityCase kVisibilityCases[] = {
    {"a shown window", [](UIWindow*) {}, true},
    {"a hidden window", [](UIWindow* w) { w->setHidden(true); }, false},
    {"an alpha of 0.005", [](UIWindow* w) { w->setAlpha(0.005); }, false},
    {"an alpha of exactly 0.01", [](UIWindow* w) { w->setAlpha(0.01); }, true},
    {"an empty frame", [](UIWindow* w) { w->setFrame(CGRectMake(0, 0, 390, 0)); }, false},
    {"user interaction off", [](UIWindow* w) { w->setUserInteractionEnabled(false); }, false},
};

class WindowVisibility : public ::testing::TestWithParam<VisibilityCase> {};

TEST_P(WindowVisibility, FollowsHiddenAlphaFrameAndInteraction) {
    Screen screen;
    GetParam().change(screen.window());
    EXPECT_EQ(objc::send(screen.window(), UIWindow_Vantora::sel::isVisible), GetParam().visible);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowVisibility, ::testing::ValuesIn(kVisibilityCases), test_support::NameFromWhat());

TEST(MostLikelyVisibleKeyWindow, IsTheKeyUserWindowElseTheLastVisibleOneAtTheNormalLevel) {
    Screen screen;
    EXPECT_EQ(KZTMostLikelyVisibleKeyWindow(), screen.window());

    // A key window that is not visible is passed over for the last visible user window at the normal level.
    Ref<UIWindow> other = windowOfClass(UIWindow::class_(), screen.tw.scene.get());
    other->setHidden(false);
    Ref<UIWindow> raised = windowOfClass(UIWindow::class_(), screen.tw.scene.get());
    raised->setWindowLevel(1000);
    raised->setHidden(false);
    screen.window()->setAlpha(0.005);
    EXPECT_EQ(KZTMostLikelyVisibleKeyWindow(), other.get());

    // A system window is never chosen.
    other->setHidden(true);
    Ref<UIWindow> effects = windowOfClass(windowClassNamed("UITextEffectsWindow"), screen.tw.scene.get());
    effects->setHidden(false);
    EXPECT_EQ(KZTMostLikelyVisibleKeyWindow(), nullptr);

    // A scene that is not active in the foreground gives no window.
    screen.window()->setAlpha(1);
    EXPECT_EQ(KZTMostLikelyVisibleKeyWindow(), screen.window());
    screen.tw.scene->setActivationStateValue(UISceneActivationStateBackground);
    EXPECT_EQ(KZTMostLikelyVisibleKeyWindow(), nullptr);
}

// Attachment ---------------------------------------------------------------------------------------

TEST(WindowHooks, AUserWindowBecomingKeyGetsTheCommandViewTheOverlayAndTheObserver) {
    Screen screen;
    EXPECT_TRUE(holdsCommandView(screen.window()));
    EXPECT_TRUE(hasOverlay(screen.window()));
    EXPECT_TRUE(hasObserver(screen.window()));

    // Another user window taking key takes the command view; the first loses its overlay and
    // observer, and the command view stays in the window it is in until then.
    Ref<UIWindow> second = windowOfClass(UIWindow::class_(), screen.tw.scene.get());
    second->makeKeyAndVisible();
    EXPECT_TRUE(holdsCommandView(second.get()));
    EXPECT_FALSE(hasOverlay(screen.window()));
    EXPECT_FALSE(hasObserver(screen.window()));
    EXPECT_TRUE(hasOverlay(second.get()));

    // A system window becoming key gets the overlay only.
    Ref<UIWindow> effects = windowOfClass(windowClassNamed("UITextEffectsWindow"), screen.tw.scene.get());
    effects->makeKeyAndVisible();
    EXPECT_TRUE(hasOverlay(effects.get()));
    EXPECT_FALSE(hasObserver(effects.get()));
    EXPECT_TRUE(holdsCommandView(second.get()));
}

TEST(WindowHooks, AWindowShownOrGivenASceneWhileAnotherIsKeyGetsBothSetUps) {
    Screen screen;
    // Shown with a scene: both set-ups.
    Ref<UIWindow> shown = windowOfClass(UIWindow::class_(), screen.tw.scene.get());
    shown->setHidden(false);
    EXPECT_TRUE(holdsCommandView(shown.get()));
    EXPECT_TRUE(hasOverlay(shown.get()));
    EXPECT_TRUE(hasObserver(shown.get()));

    // Shown without a scene: nothing.
    Ref<UIView> sceneless = UIWindow::alloc()->initWithFrame(CGRectMake(0, 0, 100, 100));
    auto* bare = objc::checked_cast<UIWindow>(sceneless.get());
    bare->setHidden(false);
    EXPECT_FALSE(hasOverlay(bare));
    EXPECT_FALSE(holdsCommandView(bare));

    // A visible window getting a scene: both set-ups; again with the command view in it: nothing more.
    bare->setWindowScene(screen.tw.scene.get());
    EXPECT_TRUE(holdsCommandView(bare));
    EXPECT_TRUE(hasOverlay(bare));
    bare->setWindowScene(screen.tw.scene.get());
    EXPECT_EQ(subviewsWithIdentifier(bare, "vantora_logs_label"), 1);
}

TEST(WindowHooks, SettingUpTheOverlayTwiceAddsNoSecondSet) {
    Screen screen;
    objc::send(screen.window(), UIWindow_RiriraZARivuze::sel::kzt_setUpHelperSubviews);
    for (const char* identifier : kOverlayIdentifiers) EXPECT_EQ(subviewsWithIdentifier(screen.window(), identifier), 1) << identifier;
}

// Local triggers -------------------------------------------------------------------------------------

struct ScreenshotTriggerCase {
    const char* what;
    const char* inserted;  // DYLD_INSERT_LIBRARIES
    const char* apiKey;
    const char* marquee;
    bool starts;
};

const ScreenshotTriggerCase kTriggerCases[] = {
    {"nothing set", nullptr, nullptr, nullptr, false},
    {"another library inserted", "/usr/lib/libOther.so", nullptr, nullptr, false},
    {"the library inserted", "/x/Vantora_iOS.framework/Vantora_iOS", nullptr, nullptr, true},
    {"an API key", nullptr, "k", nullptr, true},
    {"an empty MARQUEE_DIR", nullptr, nullptr, "", true},
};

class DeviceScreenshotTrigger : public ::testing::TestWithParam<ScreenshotTriggerCase> {};

TEST_P(DeviceScreenshotTrigger, StartsALocalCaptureOnlyInAnInstrumentedProcess) {
    const ScreenshotTriggerCase& c = GetParam();
    // The screen first: were the process's command view made while an API key is set, its messenger
    // would ask the default service for a session, and wait for it for good.
    Screen screen;
    ScopedEnv inserted("DYLD_INSERT_LIBRARIES", c.inserted);
    ScopedEnv key("VANTORA_API_KEY", c.apiKey);
    ScopedEnv marquee("MARQUEE_DIR", c.marquee);
    ManualActions actions;
    UIApplication::sharedApplication()->simulateUserScreenshot();
    EXPECT_EQ(actions.count, c.starts ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, DeviceScreenshotTrigger, ::testing::ValuesIn(kTriggerCases), test_support::NameFromWhat());

TEST(WindowHooks, AWindowThatResignedKeyStartsNoCaptureOnADeviceScreenshot) {
    // The screen before the key, as above.
    Screen screen;
    Ref<UIWindow> second = windowOfClass(UIWindow::class_(), screen.tw.scene.get());
    second->makeKeyAndVisible();
    ScopedEnv key("VANTORA_API_KEY", "k");
    std::vector<UIWindow*> started;
    test_support::Replacement<void()> replaced(UIWindow::class_(), UIWindow_KZT::sel::kzt_manualAction, [&](UIWindow* w) { started.push_back(w); });
    UIApplication::sharedApplication()->simulateUserScreenshot();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], second.get());
}

TEST(WindowHooks, KeyCommandsAreControlSectionAndControlShiftS) {
    Screen screen;
    Ref<NSArray> commands = objc::send(screen.window(), UIWindow_KZT::sel::kzt_keyCommands);
    ASSERT_EQ(commands->count(), 2u);
    auto* first = commands->at<UIKeyCommand>(0);
    auto* second = commands->at<UIKeyCommand>(1);
    EXPECT_EQ(first->input()->utf8(), "§");
    EXPECT_EQ(first->modifierFlags(), 0x40000);
    EXPECT_EQ(second->input()->utf8(), "s");
    EXPECT_EQ(second->modifierFlags(), 0x60000);
    EXPECT_EQ(first->action(), UIWindow_KZT::sel::kzt_manualAction.sel());
    EXPECT_EQ(second->action(), UIWindow_KZT::sel::kzt_manualAction.sel());
    // Without MARQUEE_DIR when the library loaded, the window's own key commands are the app's.
    if (!std::getenv("MARQUEE_DIR")) {
        ManualActions actions;
        EXPECT_FALSE(screen.window()->handleKeyInput("s"_ns, 0x60000));
        EXPECT_EQ(actions.count, 0);
    }
}

TEST(WindowHooks, TheAnimationSwitchTurnsAnimationsOffAtAttachment) {
    bool before = UIView::areAnimationsEnabled();
    {
        ScopedEnv off("KZT_DISABLE_ANIMATIONS", "YES");
        Screen screen;
        EXPECT_FALSE(UIView::areAnimationsEnabled());
    }
    UIView::setAnimationsEnabled(true);
    {
        ScopedEnv on("KZT_DISABLE_ANIMATIONS", "yes");
        Screen screen;
        EXPECT_TRUE(UIView::areAnimationsEnabled());
    }
    UIView::setAnimationsEnabled(before);
}

// State and description ------------------------------------------------------------------------------

TEST(WindowState, FlagsFrameAndDescription) {
    Screen screen;
    UIWindow* w = screen.window();
    EXPECT_FALSE(objc::send(w, UIWindow_KZT::sel::kzt_capturing));
    EXPECT_TRUE(CGRectIsNull(objc::send(w, UIWindow_KZT::sel::kzt_originalFrame)));
    objc::send(w, UIWindow_KZT::sel::setKzt_isSnapshot, true);
    objc::send(w, UIWindow_KZT::sel::setKzt_capturing, true);
    EXPECT_TRUE(objc::send(w, UIWindow_KZT::sel::kzt_isSnapshot));  // setting capturing on leaves the snapshot flag
    objc::send(w, UIWindow_KZT::sel::setKzt_capturing, false);
    EXPECT_FALSE(objc::send(w, UIWindow_KZT::sel::kzt_isSnapshot));  // and setting it off clears it

    Ref<NSArray> descriptions = KZTPropertyDescriptionsOf(w);
    auto* last = objc::dyn<NSDictionary>(descriptions->lastObject());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(objc::describe(last->objectForKey(KZTPropertyNameKey)), "kztIsMaxHeight");
    EXPECT_EQ(objc::describe(last->objectForKey(KZTPropertyFormatKey)), "b");
    NSString* name = objc::dyn<NSString>(last->objectForKey(KZTPropertyNameKey));
    Ref<NSNumber> value = objc::dyn<NSNumber>(KZTValueForProperty(w, name));
    ASSERT_NE(value, nullptr);
    EXPECT_FALSE(value->boolValue());
    objc::send(w, UIWindow_KZT::sel::setKzt_isMaxHeight, true);
    value = objc::dyn<NSNumber>(KZTValueForProperty(w, name));
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->boolValue());
    // A window has no superview, and is described all the same.
    EXPECT_FALSE(objc::send(w, NSObject_KZT::sel::kzt_shouldSkipSerialization));
}
