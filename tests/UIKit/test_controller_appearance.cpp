// Appearance callbacks in the platform's order for the window's root, navigation pushes and pops,
// presentations and dismissals, and child containment. Each case sets a scene up, acts, and checks
// the callbacks sent at once and those sent when the main queue runs (transitions end there).
#include <functional>

#include "Foundation/Clock.h"

#include "test_controller_support.h"
#include "support/TestNames.h"

namespace {

// Everything a case may touch. The test fills it by position, so the order of the fields has to
// match its braces: window, A, B, C, P, then two nulls. It is handed on by reference, which lets a
// setup store the navigation controller it makes in nav for act to use.
struct Scene {
    UIKitTesting::TestWindow* t;
    Ref<LogVC> a, b, c, p;
    Ref<UINavigationController> nav;
    std::vector<std::string>* extra;
};

// One row of the table. The two strings are the log's entries joined by spaces and compared whole,
// so a missing, extra or reordered callback fails the case.
struct AppearanceCase {
    const char* what;
    std::function<void(Scene&)> setup;
    std::function<void(Scene&)> act;
    const char* atOnce;
    const char* afterTurn;
};

Ref<UINavigationController> navWith(UIViewController* root) {
    return ref_cast<UINavigationController>(objc::init(UINavigationController::alloc(),
                                                       UINavigationController::sel::initWithRootViewController, root));
}

// The completion block writes to the same log as the callbacks, so its place among them is checked
// too: for a full-screen presentation it must come after both C:didAppear and P:didDisappear.
void present(UIViewController* presenter, UIViewController* vc, long style) {
    vc->setModalPresentationStyle(style);
    presenter->presentViewController(vc, true, [] { controller_test::log().push_back("completion"); });
}

// With a visible parent the log follows these lines: willMove(P) from adding the child, load from
// asking for its view, willAppear as that view joins the parent's, then didMove(P).
void addChild(UIViewController* parent, UIViewController* child) {
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    // Adding a child sends only willMove by itself; the caller has to send didMove once the view
    // is in place.
    child->didMoveToParentViewController(parent);
}

const AppearanceCase kCases[] = {
    {"RootOnVisibleWindow", [](Scene&) {}, [](Scene& s) { s.t->window->setRootViewController(s.a); },
     "A:load A:willAppear", "A:didAppear"},
    {"RootShownWithItsWindow",
     [](Scene& s) {
         // Hidden before the root is set, so that A is neither loaded nor told to appear until act
         // shows the window.
         s.t->window->setHidden(true);
         s.t->window->setRootViewController(s.a);
     },
     [](Scene& s) { s.t->window->makeKeyAndVisible(); }, "A:load A:willAppear", "A:didAppear"},
    {"RootHiddenWithItsWindow", [](Scene& s) { s.t->window->setRootViewController(s.a); },
     [](Scene& s) { s.t->window->setHidden(true); }, "A:willDisappear", "A:didDisappear"},
    {"RootReplaced", [](Scene& s) { s.t->window->setRootViewController(s.a); },
     [](Scene& s) { s.t->window->setRootViewController(s.b); }, "A:willDisappear B:load B:willAppear",
     "A:didDisappear B:didAppear"},
    {"NavigationRoot", [](Scene& s) { s.nav = navWith(s.a); },
     [](Scene& s) { s.t->window->setRootViewController(s.nav); }, "A:load A:willAppear", "A:didAppear"},
    {"Push",
     [](Scene& s) {
         s.nav = navWith(s.a);
         s.t->window->setRootViewController(s.nav);
     },
     [](Scene& s) { s.nav->pushViewController(s.b, true); },
     "B:willMove(UINavigationController) B:load A:willDisappear B:willAppear",
     "A:didDisappear B:didAppear B:didMove(UINavigationController)"},
    {"Pop",
     [](Scene& s) {
         s.nav = navWith(s.a);
         s.t->window->setRootViewController(s.nav);
         // B is loaded and on screen before act, so the pop logs no load for either screen.
         s.nav->pushViewController(s.b, false);
     },
     [](Scene& s) { s.nav->popViewControllerAnimated(true); }, "B:willMove(nil) B:willDisappear A:willAppear",
     "B:didDisappear A:didAppear B:didMove(nil)"},
    {"PopToRootSkipsTheHiddenMiddle",
     [](Scene& s) {
         s.nav = navWith(s.a);
         s.t->window->setRootViewController(s.nav);
         s.nav->pushViewController(s.b, false);
         objc::runloop::runFor(1);  // the presentation's transition, on the virtual clock
         // Settled in between, B has been on screen and is covered again by C. Popping to the root
         // therefore sends B its two moves but no appearance calls. The willMove(nil) calls run
         // from the top down, C then B, and the didMove(nil) calls the other way.
         s.nav->pushViewController(s.c, false);
     },
     [](Scene& s) { s.nav->popToRootViewControllerAnimated(false); },
     "C:willMove(nil) B:willMove(nil) C:willDisappear A:willAppear",
     "C:didDisappear A:didAppear B:didMove(nil) C:didMove(nil)"},
    {"PresentFullScreen", [](Scene& s) { s.t->window->setRootViewController(s.p); },
     [](Scene& s) { present(s.p, s.c, UIModalPresentationFullScreen); }, "C:load P:willDisappear C:willAppear",
     "C:didAppear P:didDisappear completion"},
    {"PresentPageSheet", [](Scene& s) { s.t->window->setRootViewController(s.p); },
     [](Scene& s) { present(s.p, s.c, UIModalPresentationPageSheet); }, "C:load C:willAppear", "C:didAppear completion"},
    {"PresentAutomaticIsASheet", [](Scene& s) { s.t->window->setRootViewController(s.p); },
     [](Scene& s) { present(s.p, s.c, UIModalPresentationAutomatic); }, "C:load C:willAppear", "C:didAppear completion"},
    {"PresentOverFullScreen", [](Scene& s) { s.t->window->setRootViewController(s.p); },
     [](Scene& s) { present(s.p, s.c, UIModalPresentationOverFullScreen); }, "C:load C:willAppear",
     "C:didAppear completion"},
    {"DismissFullScreen",
     [](Scene& s) {
         // Full screen took P off the screen, so the dismissal brings P back with willAppear and
         // didAppear. Under the page sheet of the next case P stayed visible and hears nothing.
         s.t->window->setRootViewController(s.p);
         present(s.p, s.c, UIModalPresentationFullScreen);
     },
     [](Scene& s) { s.c->dismissViewControllerAnimated(true, [] { controller_test::log().push_back("completion"); }); },
     "C:willDisappear P:willAppear", "C:didDisappear P:didAppear completion"},
    {"DismissPageSheetFromThePresenter",
     [](Scene& s) {
         s.t->window->setRootViewController(s.p);
         present(s.p, s.c, UIModalPresentationPageSheet);
     },
     [](Scene& s) { s.p->dismissViewControllerAnimated(true, [] { controller_test::log().push_back("completion"); }); },
     "C:willDisappear", "C:didDisappear completion"},
    {"DismissTwoLevelsFromTheRoot",
     [](Scene& s) {
         // Dismissing from P takes down everything above it, topmost first: C, then B, and then P
         // returns. B still has a willDisappear to hear because the sheet over it left it visible.
         s.t->window->setRootViewController(s.p);
         present(s.p, s.b, UIModalPresentationFullScreen);
         objc::runloop::runFor(1);  // the presentation's transition, on the virtual clock
         present(s.b, s.c, UIModalPresentationPageSheet);
     },
     [](Scene& s) { s.p->dismissViewControllerAnimated(false, nullptr); },
     "C:willDisappear B:willDisappear P:willAppear", "C:didDisappear B:didDisappear P:didAppear"},
    {"ChildAddedToAVisibleParent", [](Scene& s) { s.t->window->setRootViewController(s.p); },
     [](Scene& s) { addChild(s.p, s.c); }, "C:willMove(P) C:load C:willAppear C:didMove(P)", "C:didAppear"},
    {"ChildRemovedFromAVisibleParent",
     [](Scene& s) {
         s.t->window->setRootViewController(s.p);
         addChild(s.p, s.c);
     },
     [](Scene& s) {
         // Removal mirrors adding: here the caller sends willMove(nil), and
         // removeFromParentViewController sends didMove(nil) itself. That move is logged during
         // the call, ahead of didDisappear, which waits for the run loop.
         s.c->willMoveToParentViewController(nullptr);
         s.c->view()->removeFromSuperview();
         s.c->removeFromParentViewController();
     },
     "C:willMove(nil) C:willDisappear C:didMove(nil)", "C:didDisappear"},
    {"ChildrenFollowTheirParent",
     [](Scene& s) {
         s.t->window->setHidden(true);
         // Adding the child asks for both views while the window is hidden, so the loads fall in
         // setup and act logs only the appearance calls, parent before child.
         addChild(s.p, s.c);
         s.t->window->setRootViewController(s.p);
     },
     [](Scene& s) { s.t->window->makeKeyAndVisible(); }, "P:willAppear C:willAppear", "P:didAppear C:didAppear"},
};

// Animated presentations last their duration on the process clock, virtual here: a transition ends
// within a second of it.
class AppearanceOrder : public ControllerTest, public ::testing::WithParamInterface<AppearanceCase> {
protected:
    // As a member it covers setup, act and both settles, and it is destroyed before the
    // ControllerTest base.
    objc::clock::VirtualScope clock_;
    static void settle() { objc::runloop::runFor(1); }
};

TEST_P(AppearanceOrder, CallbacksArriveInThePlatformsOrder) {
    const AppearanceCase& c = GetParam();
    Scene s{&t, LogVC::make("A"), LogVC::make("B"), LogVC::make("C"), LogVC::make("P"), nullptr, nullptr};
    c.setup(s);
    // Ends whatever setup started; otherwise its didAppear calls and completions would be counted
    // as act's. The take() after it empties the log.
    settle();
    take();
    c.act(s);
    // Read before the run loop turns, since settle() would add the closing callbacks to the same
    // log.
    EXPECT_EQ(take(), c.atOnce) << "sent during the call";
    settle();
    EXPECT_EQ(take(), c.afterTurn) << "sent when the transition ends";
}

INSTANTIATE_TEST_SUITE_P(Controllers, AppearanceOrder, ::testing::ValuesIn(kCases), test_support::NameFromWhat());

}  // namespace
