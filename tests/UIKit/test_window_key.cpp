// Windows, scenes and the application: the key-window machinery through the runtime, showing and
// scenes, the root view controller's view, key commands, taps, target-action and notifications.
#include <gtest/gtest.h>

#include "support/ScopedReplacement.h"

#include "Foundation/NSNotification.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UIWindow.h"

namespace {

using W = UIWindow::sel;

using test_support::Replacement;

// Sends the initializer through the runtime and casts the result back to a window. The window
// starts hidden, so a test has to show it with makeKeyAndVisible or setHidden(false). The caller's
// reference is what keeps it alive: the scene lists its windows without owning them.
Ref<UIWindow> sceneWindow(UIWindowScene* scene) {
    return ref_cast<UIWindow>(
        objc::init(UIWindow::alloc(), W::initWithWindowScene, static_cast<NSObject*>(scene)));
}

// Registers one block observer per name, for a nil object and a nil queue, so each post is
// recorded synchronously and `seen` keeps the posting order. The blocks capture `this`, so a log
// has to stay at one address while its tokens are registered.
struct NotificationLog {
    std::vector<std::pair<std::string, id>> seen;
    std::vector<Ref<NSObject>> tokens;
    explicit NotificationLog(std::initializer_list<NSString*> names) {
        for (NSString* n : names)
            tokens.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
                n, nil, nil, [this](NSNotification* note) { seen.emplace_back(note->name()->utf8(), note->object()); }));
    }
    // Without the removal, a later post would run a block that writes into a destroyed vector.
    ~NotificationLog() {
        for (auto& t : tokens) NSNotificationCenter::defaultCenter()->removeObserver(t);
    }
};

}  // namespace

class WindowTest : public ::testing::Test {
protected:
    // Runs after the test body has returned, so the body's local windows, hooks and logs are
    // already destroyed when the shared state is reset.
    void TearDown() override { UIKitTesting::reset(); }
};

// Both hooks note whether the window was key on entry, before they call the previous
// implementation. The expected strings thus fix the order inside a switch: "resign" without the
// suffix means the old window has already lost key status, and "become(key)" means the new one
// already has it.
TEST_F(WindowTest, KeySwitchingSendsResignThenBecomeThroughTheRuntime) {
    std::vector<std::pair<std::string, id>> calls;
    // A hook's lambda needs prev() of the very object being constructed from it, so it goes
    // through a pointer that is filled in afterwards. Until that assignment the pointer is null,
    // so no window may change key status in between.
    Replacement<void()>* becomePtr = nullptr;
    Replacement<void()>* resignPtr = nullptr;
    Replacement<void()> become(UIWindow::class_(), W::becomeKeyWindow, [&](UIWindow* self) {
        calls.emplace_back(std::string("become") + (self->isKeyWindow() ? "(key)" : ""), self);
        becomePtr->prev()(self, W::becomeKeyWindow);
    });
    Replacement<void()> resign(UIWindow::class_(), W::resignKeyWindow, [&](UIWindow* self) {
        calls.emplace_back(std::string("resign") + (self->isKeyWindow() ? "(key)" : ""), self);
        resignPtr->prev()(self, W::resignKeyWindow);
    });
    becomePtr = &become;
    resignPtr = &resign;
    // Registered before the first window exists, so that window's own visible and key
    // notifications are part of the sequence checked at the end.
    NotificationLog log({UIWindowDidBecomeKeyNotification, UIWindowDidResignKeyNotification,
                         UIWindowDidBecomeVisibleNotification, UIWindowDidBecomeHiddenNotification});

    // The helper returns a window that is already visible and key. No window was key before it,
    // hence a single become call and no resign.
    auto t = UIKitTesting::makeWindow();
    UIWindow* first = t.window;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(std::string("become(key)"), static_cast<id>(first)));
    EXPECT_TRUE(first->isKeyWindow());
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), first);
    EXPECT_EQ(t.scene->keyWindow(), first);

    // A second window in the same scene, so that taking key status has to take it away from the
    // first.
    Ref<UIWindow> second = sceneWindow(t.scene);
    calls.clear();
    second->makeKeyAndVisible();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(std::string("resign"), static_cast<id>(first)));
    EXPECT_EQ(calls[1], std::make_pair(std::string("become(key)"), static_cast<id>(second.get())));
    EXPECT_FALSE(first->isKeyWindow());
    EXPECT_TRUE(second->isKeyWindow());
    second->makeKeyWindow();
    EXPECT_EQ(calls.size(), 2u) << "already key";

    // Hiding the key window makes it resign, and the visible window left in the scene becomes key.
    calls.clear();
    // The second window is key here, so hiding it must hand the status on: it resigns, then the
    // first window becomes key again without being asked to.
    second->setHidden(true);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(std::string("resign"), static_cast<id>(second.get())));
    EXPECT_EQ(calls[1], std::make_pair(std::string("become(key)"), static_cast<id>(first)));
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), first);

    // Unlike `calls`, the log was never cleared, so it covers the whole test. The first window
    // gives visible, key; showing the second gives visible, resign, key; hiding it gives resign,
    // hidden, key. That makes eight names, with the hidden notification falling between the resign
    // and the next become.
    std::vector<std::string> names;
    for (auto& [n, o] : log.seen) names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"UIWindowDidBecomeVisibleNotification", "UIWindowDidBecomeKeyNotification",
                                               "UIWindowDidBecomeVisibleNotification", "UIWindowDidResignKeyNotification",
                                               "UIWindowDidBecomeKeyNotification", "UIWindowDidResignKeyNotification",
                                               "UIWindowDidBecomeHiddenNotification", "UIWindowDidBecomeKeyNotification"}));
}

TEST_F(WindowTest, ShowingAndSceneChangesGoThroughReplaceableMethods) {
    std::vector<std::string> calls;
    Replacement<void(bool)>* hidePtr = nullptr;
    Replacement<void(NSObject*)>* scenePtr = nullptr;
    Replacement<void(bool)> hide(UIWindow::class_(), UIView::sel::setHidden, [&](UIWindow* self, bool h) {
        // The suffixes describe the window before the previous implementation runs. A hidden
        // window that is not key, being shown, therefore gives "setHidden:NO hidden".
        calls.push_back(std::string("setHidden:") + (h ? "YES" : "NO") + (self->isKeyWindow() ? " key" : "") +
                        (self->isHidden() ? " hidden" : ""));
        hidePtr->prev()(self, UIView::sel::setHidden, h);
    });
    Replacement<void(NSObject*)> scene(UIWindow::class_(), W::setWindowScene, [&](UIWindow* self, NSObject* s) {
        calls.push_back(s ? "setWindowScene:scene" : "setWindowScene:nil");
        scenePtr->prev()(self, W::setWindowScene, s);
    });
    hidePtr = &hide;
    scenePtr = &scene;
    // The helper must run after both pointers are set, because creating the window already goes
    // through both hooks. The exact list also shows the order: the scene is attached first, then
    // the window is shown, once each.
    auto t = UIKitTesting::makeWindow();
    EXPECT_EQ(calls, (std::vector<std::string>{"setWindowScene:scene", "setHidden:NO hidden"}))
        << "makeKeyAndVisible shows the window while it is not yet key";
    EXPECT_EQ(t.window->frame(), CGRectMake(0, 0, 390, 844)) << "the scene's reference bounds";
    EXPECT_EQ(t.window->windowScene(), t.scene.get());
    EXPECT_EQ(t.window->windowLevel(), UIWindowLevelNormal);
}

TEST_F(WindowTest, ScenesListTheirWindowsWeaklyAndTheApplicationOrdersThem) {
    auto t = UIKitTesting::makeWindow();
    Ref<UIWindow> alert = sceneWindow(t.scene);
    alert->setWindowLevel(UIWindowLevelAlert);
    // Created after the alert window but left at its default level, so the alert coming last in
    // the application's list is due to its level and not to creation order.
    Ref<UIWindow> normal = sceneWindow(t.scene);
    EXPECT_EQ(t.scene->windows()->count(), 3u);
    Ref<NSArray> all = UIApplication::sharedApplication()->windows();
    ASSERT_GE(all->count(), 3u);
    EXPECT_EQ(all->lastObject(), static_cast<id>(alert.get())) << "back to front by level";
    EXPECT_TRUE(UIApplication::sharedApplication()->connectedScenes()->containsObject(t.scene.get()));
    // The array retains its elements, so it has to go first. Otherwise dropping `normal` would not
    // release the window and the scene would still count three.
    all = nullptr;
    normal = nullptr;
    EXPECT_EQ(t.scene->windows()->count(), 2u) << "a released window leaves its scene";
    EXPECT_EQ(t.scene->activationState(), UISceneActivationStateForegroundActive);
    EXPECT_EQ(t.scene->interfaceOrientation(), UIInterfaceOrientationPortrait);
}

// A controller stand-in: anything that answers `view`.
class KZTRootController : public NSObject {
    OBJC_CLASS(KZTRootController, NSObject)
public:
    // Created without a frame, so a frame equal to the window's bounds must come from the window.
    // The controller keeps its own reference, so the view can still be inspected after a window
    // has removed it.
    Ref<UIView> view = UIView::alloc()->init();
    static inline const objc::Sel<Ref<NSObject>()> viewSel{"view"};
};
OBJC_IMPLEMENTATION(KZTRootController) {
    // Wraps the same view in the base type the selector declares. The window is handed a plain
    // NSObject, so it gets at the view through this message and not through the C++ field.
    objc::addMethod(cls, viewSel, [](KZTRootController* self) { return Ref<NSObject>(self->view.get()); });
}

TEST_F(WindowTest, RootViewControllerViewFillsTheWindowAtTheBack) {
    auto t = UIKitTesting::makeWindow();
    // Added before the controller is set, so that finding the controller's view first among the
    // subviews proves it was inserted at the back and not appended.
    Ref<UIView> direct = UIView::alloc()->init();
    t.window->addSubview(direct);
    Ref<KZTRootController> vc = KZTRootController::new_();
    t.window->setRootViewController(vc);
    EXPECT_EQ(t.window->rootViewController(), static_cast<NSObject*>(vc.get()));
    ASSERT_EQ(vc->view->superview(), static_cast<UIView*>(t.window.get()));
    EXPECT_EQ(t.window->subviews()->firstObject(), static_cast<id>(vc->view.get()));
    EXPECT_EQ(vc->view->frame(), t.window->bounds());
    t.window->setFrame(CGRectMake(0, 0, 300, 500));
    EXPECT_EQ(vc->view->frame(), CGRectMake(0, 0, 300, 500)) << "it follows the window";
    Ref<KZTRootController> other = KZTRootController::new_();
    // Replacing the controller takes the old view out of the window as well as installing the new
    // one; otherwise both would stay in the hierarchy.
    t.window->setRootViewController(other);
    EXPECT_EQ(vc->view->superview(), nullptr);
    EXPECT_EQ(other->view->superview(), static_cast<UIView*>(t.window.get()));
    // A hidden window installs the view when it is shown.
    Ref<UIWindow> hidden = sceneWindow(t.scene);
    // Setting the controller on a hidden window leaves its view without a superview;
    // setHidden(false) is what installs it.
    Ref<KZTRootController> later = KZTRootController::new_();
    hidden->setRootViewController(later);
    EXPECT_EQ(later->view->superview(), nullptr);
    hidden->setHidden(false);
    EXPECT_EQ(later->view->superview(), static_cast<UIView*>(hidden.get()));
}

// A responder view that takes key commands and taps.
class KZTKeyView : public UIView {
    OBJC_CLASS(KZTKeyView, UIView)
public:
    // Actions and touches share one list, so a test can check their order as well as their number.
    std::vector<std::string> events;
    id lastSender = nullptr;
    static inline const objc::Sel<void(id)> save{"save:"};
};
OBJC_IMPLEMENTATION(KZTKeyView) {
    // Needed for becomeFirstResponder to succeed; the key command and nil-target tests both start
    // from this view as first responder.
    objc::addMethod(cls, sel::canBecomeFirstResponder, [](KZTKeyView*) { return YES; });
    objc::addMethod(cls, save, [](KZTKeyView* self, id sender) {
        self->events.push_back("save");
        self->lastSender = sender;
    });
    objc::addMethod(cls, sel::touchesBegan_withEvent, [](KZTKeyView* self, NSSet* touches, UIEvent*) {
        auto* touch = static_cast<UITouch*>(touches->anyObject());
        // The point is converted to this view's coordinates and cut to whole numbers: a tap at
        // 110,230 on a view placed at 100,200 is recorded as "began 10,30".
        CGPoint p = touch->locationInView(self);
        self->events.push_back("began " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    });
    objc::addMethod(cls, sel::touchesEnded_withEvent, [](KZTKeyView* self, NSSet*, UIEvent*) { self->events.push_back("ended"); });
}

// The window's own action for a command the window offers.
static int gWindowActions = 0;
// The category adds the action to UIWindow itself, so it stays for the whole process and every
// window answers it. The action keeps its count in a global, which a test must reset before
// counting.
OBJC_CATEGORY(UIWindow, KZTTestActions) {
    static const objc::Sel<void(id)> manual{"kzt_testManualAction:"};
    objc::addMethod(cls, manual, [](UIWindow*, id) { ++gWindowActions; });
}

TEST_F(WindowTest, KeyCommandsReachTheirActionThroughTheResponderChain) {
    auto t = UIKitTesting::makeWindow();
    Ref<KZTKeyView> field = ref_cast<KZTKeyView>(KZTKeyView::alloc()->initWithFrame(CGRectMake(0, 100, 50, 50)));
    Ref<UIView> holder = UIView::alloc()->init();
    t.window->addSubview(holder);
    holder->addSubview(field);
    Ref<UIKeyCommand> save = UIKeyCommand::keyCommandWithInput("s"_ns, UIKeyModifierCommand, KZTKeyView::save);
    holder->addKeyCommand(save);  // offered by an ancestor, performed by the first responder
    ASSERT_TRUE(field->becomeFirstResponder());
    // The same input with another modifier is tried first and must go unhandled; the single "save"
    // checked below shows that it did not run the action.
    EXPECT_FALSE(t.window->handleKeyInput("s"_ns, UIKeyModifierControl)) << "flags must match";
    EXPECT_TRUE(t.window->handleKeyInput("s"_ns, UIKeyModifierCommand));
    EXPECT_EQ(field->events, std::vector<std::string>{"save"});
    // The action receives the key command itself as its sender, not the window or the view that
    // offered it.
    EXPECT_EQ(field->lastSender, static_cast<id>(save.get()));

    // The window's keyCommands, replaced the way a library extends them.
    static const objc::Sel<void(id)> manual{"kzt_testManualAction:"};
    Replacement<Ref<NSArray>()>* hookPtr = nullptr;
    // The method is inherited from UIResponder, so the replacement serves every responder: it adds
    // the command for windows only.
    Replacement<Ref<NSArray>()> hook(UIWindow::class_(), UIResponder::sel::keyCommands, [&hookPtr](UIResponder* self) {
        // The previous implementation may answer null, which is why the code below starts from an
        // empty array in that case. Otherwise it copies, leaving the array it was given unchanged.
        Ref<NSArray> base = hookPtr->prev()(self, UIResponder::sel::keyCommands);
        if (!objc::isKindOf<UIWindow>(self)) return base;
        Ref<NSMutableArray> all = base ? NSMutableArray::arrayWithArray(base) : NSMutableArray::array();
        all->addObject(UIKeyCommand::keyCommandWithInput("s"_ns, UIKeyModifierControl | UIKeyModifierShift, manual));
        return Ref<NSArray>(all.get());
    });
    hookPtr = &hook;
    gWindowActions = 0;
    // The raw flags are Control and Shift together, 0x40000 | 0x20000, matching the command the
    // hook adds. The field is still first responder but has no such action, so the command is
    // performed further up the chain, by the window.
    EXPECT_TRUE(t.window->handleKeyInput("s"_ns, 0x60000));
    EXPECT_EQ(gWindowActions, 1);
    field->resignFirstResponder();
}

TEST_F(WindowTest, TapsReachTheHitViewThroughSendEvent) {
    auto t = UIKitTesting::makeWindow();
    Ref<KZTKeyView> target = ref_cast<KZTKeyView>(KZTKeyView::alloc()->initWithFrame(CGRectMake(100, 200, 50, 50)));
    t.window->addSubview(target);
    int sent = 0;
    Replacement<void(UIEvent*)>* hookPtr = nullptr;
    Replacement<void(UIEvent*)> hook(UIWindow::class_(), W::sendEvent, [&](UIWindow* self, UIEvent* e) {
        ++sent;
        hookPtr->prev()(self, W::sendEvent, e);
    });
    hookPtr = &hook;
    EXPECT_EQ(t.window->tapAtPoint(CGPointMake(110, 230)), target.get());
    // One tap passes through sendEvent twice, once for the touch beginning and once for it ending.
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(target->events, (std::vector<std::string>{"began 10,30", "ended"}));
    // No subview covers this point, so the hit view is the window itself.
    EXPECT_EQ(t.window->tapAtPoint(CGPointMake(5, 5)), static_cast<UIView*>(t.window.get()));
}

TEST_F(WindowTest, ApplicationTargetActionStateAndScreenshotNotification) {
    auto t = UIKitTesting::makeWindow();
    UIApplication* app = UIApplication::sharedApplication();
    Ref<KZTKeyView> field = ref_cast<KZTKeyView>(KZTKeyView::alloc()->initWithFrame(CGRectMake(0, 0, 10, 10)));
    t.window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    Ref<NSObject> sender = NSObject::new_();
    EXPECT_TRUE(app->sendAction(KZTKeyView::save, nil, sender, nullptr)) << "nil target: the first responder's chain";
    EXPECT_EQ(field->lastSender, static_cast<id>(sender.get()));
    // No responder in the chain implements this selector, so the send reports failure instead of
    // raising an error.
    EXPECT_FALSE(app->sendAction(objc::sel_registerName("noSuchAction:"), nil, sender, nullptr));
    field->resignFirstResponder();

    // Created after the window is up, so the log starts with the screenshot. Going to the
    // background then adds two names, resign before background, and coming back adds two more,
    // foreground before active: five in all.
    NotificationLog log({UIApplicationUserDidTakeScreenshotNotification, UIApplicationWillResignActiveNotification,
                         UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification,
                         UIApplicationDidBecomeActiveNotification});
    app->simulateUserScreenshot();
    app->setApplicationStateValue(UIApplicationStateBackground);
    EXPECT_EQ(app->applicationState(), UIApplicationStateBackground);
    EXPECT_EQ(t.scene->activationState(), UISceneActivationStateBackground);
    app->setApplicationStateValue(UIApplicationStateActive);
    std::vector<std::string> names;
    for (auto& [n, o] : log.seen) names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"UIApplicationUserDidTakeScreenshotNotification",
                                               "UIApplicationWillResignActiveNotification",
                                               "UIApplicationDidEnterBackgroundNotification",
                                               "UIApplicationWillEnterForegroundNotification",
                                               "UIApplicationDidBecomeActiveNotification"}));
}

TEST_F(WindowTest, DeviceProfileFeedsScreenDeviceAndTraits) {
    DeviceProfile pad;
    pad.name = "iPad";
    pad.model = "iPad";
    pad.idiom = UIUserInterfaceIdiomPad;
    pad.size = CGSizeMake(820, 1180);
    pad.scale = 2;
    pad.safeAreaPortrait = UIEdgeInsetsMake(24, 0, 20, 0);
    pad.statusBarHeightPortrait = 24;
    pad.systemVersion = "16.4.1";
    // The profile is passed when the window is made, and the screen, device, traits, window and
    // status bar are all expected to answer from it. Native bounds are the size times the scale:
    // 820 x 1180 at 2 gives 1640 x 2360.
    auto t = UIKitTesting::makeWindow(pad);
    EXPECT_EQ(UIScreen::mainScreen()->bounds(), CGRectMake(0, 0, 820, 1180));
    EXPECT_EQ(UIScreen::mainScreen()->nativeBounds(), CGRectMake(0, 0, 1640, 2360));
    EXPECT_EQ(UIScreen::mainScreen()->scale(), 2);
    UIDevice* device = UIDevice::currentDevice();
    EXPECT_EQ(device->systemName()->utf8(), "iOS");
    EXPECT_EQ(device->systemVersion()->utf8(), "16.4.1");
    EXPECT_EQ(device->userInterfaceIdiom(), UIUserInterfaceIdiomPad);
    EXPECT_EQ(device->model()->utf8(), "iPad");
    Ref<UITraitCollection> traits = t.window->traitCollection();
    EXPECT_EQ(traits->userInterfaceIdiom(), UIUserInterfaceIdiomPad);
    EXPECT_EQ(traits->horizontalSizeClass(), UIUserInterfaceSizeClassRegular);
    EXPECT_EQ(traits->displayScale(), 2);
    EXPECT_EQ(t.window->frame(), CGRectMake(0, 0, 820, 1180));
    EXPECT_EQ(t.window->safeAreaInsets(), UIEdgeInsetsMake(24, 0, 20, 0));
    EXPECT_EQ(t.scene->statusBarManager()->statusBarFrame(), CGRectMake(0, 0, 820, 24));
    // Combining collections: later specified traits win.
    Ref<UITraitCollection> dark = UITraitCollection::traitCollectionWithUserInterfaceStyle(UIUserInterfaceStyleDark);
    // The dark collection comes last and specifies just the style, so the merge takes its style
    // from there and keeps the iPad idiom from the window's traits.
    Ref collections2 = NSArray::of(traits.get(), dark.get());
    Ref<UITraitCollection> merged = UITraitCollection::traitCollectionWithTraitsFromCollections(collections2);
    EXPECT_EQ(merged->userInterfaceStyle(), UIUserInterfaceStyleDark);
    EXPECT_EQ(merged->userInterfaceIdiom(), UIUserInterfaceIdiomPad);
    EXPECT_TRUE(merged->containsTraitsInCollection(dark));
    EXPECT_FALSE(traits->containsTraitsInCollection(dark));
}
