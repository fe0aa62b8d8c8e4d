// Replaced controller and control methods catch the toolkit's own calls and an app subclass's calls to
// super; replaced initialisers see the controller before the platform's initialiser runs.
#include <algorithm>

#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UIWindow.h"
#include "support/ScopedReplacement.h"
#include "test_controller_support.h"

namespace {

using V = UIViewController::sel;

using test_support::Replacement;

// What a replaced initialiser notes on entry, before it calls the platform's. The coder hook
// stores false for both flags without reading them, so they tell something only in the entries of
// the nib hook.
struct InitSeen {
    std::string cls;
    bool nibNameAlreadySet;
    bool navigationItemMade;
};

}  // namespace

// An app controller whose designated initialiser override calls super.
class KZTAppController : public UIViewController {
    OBJC_CLASS(KZTAppController, UIViewController)
public:
    bool ranOwnInit = false;
};
OBJC_IMPLEMENTATION(KZTAppController) {
    objc::addMethod(cls, V::initWithNibName_bundle, [](KZTAppController* self, NSString* n, NSBundle* b) -> Ref<UIViewController> {
        // The search for the method starts above KZTAppController, so it finds whatever
        // UIViewController holds at that moment, including a replacement put there by a test.
        Ref<UIViewController> me = objc::sendSuper(self, KZTAppController::class_(), V::initWithNibName_bundle, n, b);
        // An initialiser may return null, so the flag is set only once super has handed back an
        // object.
        if (me) self->ranOwnInit = true;
        return me;
    });
}

using ControllerHooks = ControllerTest;

// Makes six controllers by different routes and expects one entry from each, in the order they
// were made.
TEST_F(ControllerHooks, ReplacedInitialisersSeeEveryControllerBeforeThePlatformInitialiser) {
    std::vector<InitSeen> seen;
    // The closure needs prev() of the very object being constructed with it, so it goes through
    // this pointer, captured by reference and set just after construction. No controller may be
    // made in between, or the closure would follow a null pointer. The other hooks here use the
    // same pattern.
    Replacement<Ref<UIViewController>(NSString*, NSBundle*)>* nibPtr = nullptr;
    Replacement<Ref<UIViewController>(NSString*, NSBundle*)> nib(
        UIViewController::class_(), V::initWithNibName_bundle, [&](UIViewController* self, NSString* n, NSBundle* b) {
            // Reads the class from the object, not from where the hook sits, so a subclass is
            // logged under its own name. The state has to be read before prev() runs, as that is
            // what fills it in.
            seen.push_back({objc::class_getName(objc::object_getClass(self)), self->nibNameValue() != nullptr, self->navigationItemValue() != nullptr});
            return nibPtr->prev()(self, V::initWithNibName_bundle, n, b);
        });
    nibPtr = &nib;
    Replacement<Ref<UIViewController>(NSCoder*)>* coderPtr = nullptr;
    Replacement<Ref<UIViewController>(NSCoder*)> coder(UIViewController::class_(), V::initWithCoder,
                                                       [&](UIViewController* self, NSCoder* c) {
                                                           seen.push_back({"coder:" + std::string(objc::class_getName(objc::object_getClass(self))), false, false});
                                                           return coderPtr->prev()(self, V::initWithCoder, c);
                                                       });
    coderPtr = &coder;

    Ref<UIViewController> plain = UIViewController::alloc()->init();                   // init -> initWithNibName:nil bundle:nil
    Ref<UIViewController> named = UIViewController::alloc()->initWithNibName("Main"_ns, nullptr);
    auto app = ref_cast<KZTAppController>(KZTAppController::alloc()->init());          // the app's override calls super
    Ref root = LogVC::make("A");
    Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(root);
    // The decoder is null because only the route matters. This initialiser must not pass through
    // the nib one as well, or there would be a seventh entry.
    Ref<UIViewController> decoded = objc::init(UIViewController::alloc(), V::initWithCoder, static_cast<NSCoder*>(nullptr));

    // Stops the test on a wrong count, because the lines below index up to seen[5].
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].cls, "UIViewController");
    EXPECT_EQ(seen[1].cls, "UIViewController");
    EXPECT_FALSE(seen[1].nibNameAlreadySet) << "the replacement runs before the platform stores the nib name";
    EXPECT_EQ(named->nibNameValue()->utf8(), "Main");
    EXPECT_EQ(seen[2].cls, "KZTAppController");
    EXPECT_TRUE(app->ranOwnInit);
    EXPECT_EQ(seen[3].cls, "LogVC");  // the argument is made first
    EXPECT_EQ(seen[4].cls, "UINavigationController") << "initWithRootViewController: goes through initWithNibName:bundle:";
    EXPECT_EQ(seen[5].cls, "coder:UIViewController");
    for (auto& s : seen) EXPECT_FALSE(s.navigationItemMade);
}

TEST_F(ControllerHooks, HooksOnCallbacksCatchThePlatformsCallsAndSubclassSuperCalls) {
    std::vector<std::string> calls;
    // Gives a LogVC by its letter and other controllers by class name, so the pushed screen reads
    // as B.
    auto name = [](UIViewController* vc) {
        auto* l = dynamic_cast<LogVC*>(vc);
        return l ? l->name : std::string(objc::class_getName(objc::object_getClass(vc)));
    };
    Replacement<void()>* loadPtr = nullptr;
    Replacement<void()> load(UIViewController::class_(), V::viewDidLoad, [&](UIViewController* self) {
        calls.push_back("load:" + name(self));
        loadPtr->prev()(self, V::viewDidLoad);
    });
    loadPtr = &load;
    Replacement<void(bool)>* appearPtr = nullptr;
    Replacement<void(bool)> appear(UIViewController::class_(), V::viewDidAppear, [&](UIViewController* self, bool a) {
        calls.push_back("didAppear:" + name(self));
        appearPtr->prev()(self, V::viewDidAppear, a);
    });
    appearPtr = &appear;
    Replacement<void(bool)>* willPtr = nullptr;
    Replacement<void(bool)> will(UIViewController::class_(), V::viewWillDisappear, [&](UIViewController* self, bool a) {
        calls.push_back("willDisappear:" + name(self));
        willPtr->prev()(self, V::viewWillDisappear, a);
    });
    willPtr = &will;

    // Counted instead of logged, which keeps these calls out of the string compared below.
    int willAppear = 0;
    Replacement<void(bool)>* wPtr = nullptr;
    Replacement<void(bool)> willAppearHook(UIViewController::class_(), V::viewWillAppear, [&](UIViewController* self, bool a) {
        ++willAppear;
        wPtr->prev()(self, V::viewWillAppear, a);
    });
    wPtr = &willAppearHook;

    Ref<UIViewController> plain = UIViewController::alloc()->init();
    Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(plain);
    t.window->setRootViewController(nav);
    pump();
    Ref made2 = LogVC::make("B");
    nav->pushViewController(made2, false);  // LogVC calls super in each callback
    pump();
    // The container loads and appears before its root. The push then sends willDisappear to the
    // old root only, since the navigation controller stays on screen, and B is logged once per
    // callback although it reaches the hook through super.
    EXPECT_EQ(controller_test::joined(calls),
              "load:UINavigationController load:UIViewController didAppear:UINavigationController didAppear:UIViewController "
              "load:B willDisappear:UIViewController didAppear:B");
    EXPECT_EQ(willAppear, 3) << "the navigation controller, its root and the pushed subclass (calling super)";
}

TEST_F(ControllerHooks, PresentationAndDismissalGoThroughTheRuntime) {
    std::vector<std::string> calls;
    using Present = void(UIViewController*, bool, UIViewController::Completion);
    Replacement<Present>* pPtr = nullptr;
    Replacement<Present> present(UIViewController::class_(), V::presentViewController_animated_completion,
                                 [&](UIViewController* self, UIViewController* vc, bool a, UIViewController::Completion c) {
                                     calls.push_back("present");
                                     // The completion is moved along with the other arguments, so
                                     // the presentation behaves as it would without the hook.
                                     pPtr->prev()(self, V::presentViewController_animated_completion, vc, a, std::move(c));
                                 });
    pPtr = &present;
    Replacement<void(long)>* stylePtr = nullptr;
    Replacement<void(long)> style(UIViewController::class_(), V::setModalPresentationStyle, [&](UIViewController* self, long s) {
        // The old style is read by key before prev() stores the new one, so each entry shows the
        // change as old->new.
        Ref<NSObject> before = self->valueForKey("_modalPresentationStyle"_ns);
        calls.push_back("style:" + std::to_string(static_cast<NSNumber*>(before.get())->integerValue()) + "->" + std::to_string(s));
        stylePtr->prev()(self, V::setModalPresentationStyle, s);
    });
    stylePtr = &style;

    Ref<UIViewController> root = UIViewController::alloc()->init();
    t.window->setRootViewController(root);
    Ref<UIViewController> shown = UIViewController::alloc()->init();
    shown->setModalPresentationStyle(UIModalPresentationFormSheet);
    objc::send(root.get(), V::showViewController_sender, shown.get(), static_cast<id>(nullptr));  // not in a navigation stack
    pump();
    shown->setModalPresentationStyle(UIModalPresentationOverFullScreen);  // changed while presented: reads back as set
    EXPECT_EQ(shown->modalPresentationStyle(), UIModalPresentationOverFullScreen);
    // A new controller starts at -2, the automatic style. Setting a form sheet logs -2->2, showing
    // it logs present with no further style call, and the last change logs 2->5.
    EXPECT_EQ(controller_test::joined(calls), "style:-2->2 present style:2->5");
}

TEST_F(ControllerHooks, LayoutSubviewsHookCatchesControlsAndScrollViewsCallingSuper) {
    std::vector<std::string> classes;
    Replacement<void()>* ptr = nullptr;
    Replacement<void()> layout(UIView::class_(), UIView::sel::layoutSubviews, [&](UIView* self) {
        // The hook sits on UIView alone, so a button or scroll view shows up here only if its own
        // layoutSubviews calls super or it has none.
        classes.push_back(objc::class_getName(objc::object_getClass(self)));
        ptr->prev()(self, UIView::sel::layoutSubviews);
    });
    ptr = &layout;
    Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeSystem);
    b->setTitle("Go"_ns, UIControlStateNormal);
    b->setFrame(CGRectMake(0, 0, 100, 40));
    Ref<UIScrollView> s = ref_cast<UIScrollView>(UIScrollView::alloc()->initWithFrame(CGRectMake(0, 100, 100, 100)));
    t.window->addSubview(b);
    t.window->addSubview(s);
    t.window->layoutIfNeeded();
    // Looks for presence, not for a count or an order, as a view may be laid out more than once.
    auto has = [&](const char* n) { return std::find(classes.begin(), classes.end(), n) != classes.end(); };
    EXPECT_TRUE(has("UIButton"));
    EXPECT_TRUE(has("UIScrollView"));
    EXPECT_TRUE(has("UIWindow"));
}

// The capture library tracks the controllers on screen per window from viewDidAppear: and
// viewWillDisappear:, so the view must be in its window at both.
TEST_F(ControllerHooks, ViewsAreInTheirWindowAtDidAppearAndWillDisappear) {
    // Holds the callbacks that came while the view had no window, so an empty list is a pass.
    std::vector<std::string> missing;
    int calls = 0;
    Replacement<void(bool)>* aPtr = nullptr;
    Replacement<void(bool)> appear(UIViewController::class_(), V::viewDidAppear, [&](UIViewController* self, bool a) {
        ++calls;
        if (!self->view()->window()) missing.push_back("didAppear:" + static_cast<LogVC*>(self)->name);
        aPtr->prev()(self, V::viewDidAppear, a);
    });
    aPtr = &appear;
    Replacement<void(bool)>* dPtr = nullptr;
    Replacement<void(bool)> disappear(UIViewController::class_(), V::viewWillDisappear, [&](UIViewController* self, bool a) {
        ++calls;
        if (!self->view()->window()) missing.push_back("willDisappear:" + static_cast<LogVC*>(self)->name);
        dPtr->prev()(self, V::viewWillDisappear, a);
    });
    dPtr = &disappear;
    auto a = LogVC::make("A"), b = LogVC::make("B"), c = LogVC::make("C"), d = LogVC::make("D");
    t.window->setRootViewController(a);
    pump();
    // Full screen, so that a leaves the screen and hears viewWillDisappear, and later
    // viewDidAppear again; under a sheet it would stay visible.
    c->setModalPresentationStyle(UIModalPresentationFullScreen);
    a->presentViewController(c, true);
    pump();
    c->dismissViewControllerAnimated(true);
    pump();
    t.window->setRootViewController(d);  // replacing the root
    pump();
    auto nav = UINavigationController::alloc()->initWithRootViewController(b);
    t.window->setRootViewController(nav);
    pump();
    Ref made2 = LogVC::make("E");
    nav->pushViewController(made2, false);
    pump();
    nav->popViewControllerAnimated(false);
    pump();
    // An empty list would also come from hooks that never ran, hence a floor on the calls.
    // Presenting and dismissing c alone should give four: a and c each disappear once and appear
    // once.
    EXPECT_GE(calls, 10);
    EXPECT_EQ(controller_test::joined(missing), "");
}

// Counts the layout and safe-area callbacks of its view.
class KZTLayoutListener : public UIViewController {
    OBJC_CLASS(KZTLayoutListener, UIViewController)
public:
    std::vector<std::string> calls;
};
// These methods only log and do not call super, so the list holds what the toolkit sends to the
// controller, in order.
OBJC_IMPLEMENTATION(KZTLayoutListener) {
    objc::addMethod(cls, V::viewWillLayoutSubviews, [](KZTLayoutListener* self) { self->calls.push_back("willLayout"); });
    objc::addMethod(cls, V::viewDidLayoutSubviews, [](KZTLayoutListener* self) { self->calls.push_back("didLayout"); });
    objc::addMethod(cls, V::viewSafeAreaInsetsDidChange, [](KZTLayoutListener* self) { self->calls.push_back("safeArea"); });
}

TEST_F(ControllerHooks, LayoutAndSafeAreaCallbacksReachTheController) {
    auto vc = ref_cast<KZTLayoutListener>(KZTLayoutListener::alloc()->init());
    t.window->setRootViewController(vc);
    t.window->layoutIfNeeded();
    pump();
    // The view learns the window's safe area before its first layout, and is laid out once for it.
    ASSERT_GE(vc->calls.size(), 3u);
    EXPECT_EQ(vc->calls[0], "safeArea") << "the window's safe area reached the view before its layout";
    EXPECT_EQ(vc->calls[1], "willLayout");
    EXPECT_EQ(vc->calls[2], "didLayout");
    // Exactly one pass: a safe area that arrived after the first layout would call for a second.
    EXPECT_EQ(std::count(vc->calls.begin(), vc->calls.end(), "willLayout"), 1);
    // Cleared so that the safeArea entry looked for below can only come from the new insets.
    vc->calls.clear();
    vc->setAdditionalSafeAreaInsets(UIEdgeInsetsMake(0, 0, 20, 0));
    t.window->layoutIfNeeded();
    EXPECT_NE(std::find(vc->calls.begin(), vc->calls.end(), "safeArea"), vc->calls.end());
    // The controller's own insets add to the window's, so the bottom grows by 20 over what the
    // window reports.
    EXPECT_EQ(vc->view()->safeAreaInsets().bottom, t.window->safeAreaInsets().bottom + 20);
}

// The capture library takes the last controller to hear viewDidAppear: as the one the user sees, so a
// container must hear it before the child it shows, also where the child's view reaches the window
// only as the container lays out (a tab's navigation controller, the selected tab).
TEST_F(ControllerHooks, AContainerHearsViewDidAppearBeforeTheChildItShows) {
    std::vector<std::string> order;
    // Raw pointers, used for comparing addresses; the Refs below keep the controllers alive
    // meanwhile.
    std::vector<UIViewController*> mine;  // controllers that other tests left in the process are not counted
    Replacement<void(bool)>* aPtr = nullptr;
    Replacement<void(bool)> appear(UIViewController::class_(), V::viewDidAppear, [&](UIViewController* self, bool a) {
        auto* named = objc::dyn<LogVC>(self);
        if (std::find(mine.begin(), mine.end(), self) != mine.end())
            order.push_back(named ? named->name : objc::class_getName(objc::object_getClass(self)));
        // Called for controllers outside the list too: the filter decides what is logged, not who
        // gets the callback.
        aPtr->prev()(self, V::viewDidAppear, a);
    });
    aPtr = &appear;
    auto a = LogVC::make("A"), b = LogVC::make("B"), menu = LogVC::make("Menu");
    auto navWith = [](UIViewController* root) {
        return ref_cast<UINavigationController>(objc::init(UINavigationController::alloc(),
                                                           UINavigationController::sel::initWithRootViewController, root));
    };
    Ref<UINavigationController> tabNav = navWith(b);
    Ref<UITabBarController> tabs = UITabBarController::new_();
    tabs->setViewControllers(NSArray::of(a, tabNav));
    Ref<UINavigationController> outer = navWith(menu);
    // Filled before the window gets its root, since a controller missing from the list is dropped
    // from the log.
    mine = {a.get(), b.get(), menu.get(), tabNav.get(), tabs.get(), outer.get()};
    t.window->setRootViewController(outer);
    pump();
    // The steps share one scene and run in order, each starting where the last one ended. The tab
    // bar controller opens on its first tab, so the push shows A, selecting index 1 shows the
    // navigation controller and then B inside it, and index 0 brings back A alone.
    struct Step { const char* what; std::function<void()> act; const char* order; };
    const Step steps[] = {
        {"a tab bar controller pushed", [&] { outer->pushViewController(tabs, false); }, "UITabBarController A"},
        {"the tab of a navigation controller selected", [&] { tabs->setSelectedIndex(1); }, "UINavigationController B"},
        {"back to the first tab", [&] { tabs->setSelectedIndex(0); }, "A"},
    };
    for (const Step& step : steps) {
        // Drops the previous step's entries, and on the first round those of the menu screen being
        // shown.
        order.clear();
        step.act();
        pump();
        EXPECT_EQ(controller_test::joined(order), step.order) << step.what;
    }
}
