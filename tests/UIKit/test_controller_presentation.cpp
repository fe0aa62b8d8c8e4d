// Presentation: styles and their presentation controllers (also through the private keys that tools
// read), the container, frames, the presenting and presented links, nested presentations and
// refusals.
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/Clock.h"
#include "Foundation/NSError.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIWindow.h"
#include "test_controller_support.h"

namespace {

using V = UIViewController::sel;
using PS = UIPresentationController::sel;

Ref<UIViewController> vc() { return UIViewController::alloc()->init(); }

}  // namespace

// A delegate that adapts every presentation to full screen.
class KZTAdaptiveDelegate : public NSObject {
    OBJC_CLASS(KZTAdaptiveDelegate, NSObject)
};
OBJC_IMPLEMENTATION(KZTAdaptiveDelegate) {
    // The method is added to the class at run time under this selector, with no protocol to
    // inherit. It ignores both arguments, so the answer is full screen for every trait collection.
    objc::addMethod(cls, PS::adaptivePresentationStyleForPresentationController_traitCollection,
                    [](KZTAdaptiveDelegate*, UIPresentationController*, UITraitCollection*) -> long { return UIModalPresentationFullScreen; });
}

// A custom presentation controller that places the presented view itself and logs the transition.
class KZTCustomPresentation : public UIPresentationController {
    OBJC_CLASS(KZTCustomPresentation, UIPresentationController)
public:
    // The callbacks in the order they ran. The test reads them after the dismissal, through the
    // reference its delegate keeps.
    std::vector<std::string> calls;
};
OBJC_IMPLEMENTATION(KZTCustomPresentation) {
    // None of the three methods added here calls the superclass, so the log and the placing of the
    // view come from this class alone.
    objc::addMethod(cls, PS::presentationTransitionWillBegin, [](KZTCustomPresentation* self) {
        self->calls.push_back("willBegin");
        // The frame is set before the view joins the container. It is small and away from the
        // corner, so a transition that placed the view again would show up as a different frame.
        UIView* v = self->presentedView();
        v->setFrame(CGRectMake(10, 20, 30, 40));
        self->containerView()->addSubview(v);  // the subclass puts the view in place itself
    });
    objc::addMethod(cls, PS::presentationTransitionDidEnd, [](KZTCustomPresentation* self, bool done) {
        self->calls.push_back(done ? "didEnd(YES)" : "didEnd(NO)");
    });
    objc::addMethod(cls, PS::dismissalTransitionWillBegin, [](KZTCustomPresentation* self) { self->calls.push_back("dismissWillBegin"); });
}

// Supplies the custom presentation controller when a presentation asks for one, and keeps it so
// that the test can inspect the very instance that was used.
class KZTTransitioningDelegate : public NSObject {
    OBJC_CLASS(KZTTransitioningDelegate, NSObject)
public:
    // Null until the delegate is asked, which lets a test check that it was asked at all. The
    // strong reference then keeps the controller and its log readable after the dismissal.
    Ref<KZTCustomPresentation> made;
};
OBJC_IMPLEMENTATION(KZTTransitioningDelegate) {
    objc::addMethod(cls, PS::presentationControllerForPresentedViewController_presentingViewController_sourceViewController,
                    [](KZTTransitioningDelegate* self, UIViewController* presented, UIViewController* presenting,
                       UIViewController*) -> Ref<UIPresentationController> {
                        // The result is cast back to the subclass because the test needs its log,
                        // which the base class does not have.
                        self->made = ref_cast<KZTCustomPresentation>(KZTCustomPresentation::alloc()->initWithPresentedViewController(presented, presenting));
                        return self->made;
                    });
}

// Animated transitions last their duration on the process clock, which these tests make virtual.
class Presentation : public ControllerTest {
protected:
    // As a member it is built before SetUp and destroyed after TearDown, so the window is made and
    // taken down on virtual time too.
    objc::clock::VirtualScope clock_;
    // Runs until every transition started so far has ended.
    static void settle() { objc::runloop::runFor(1); }
};

// Each round takes a new controller, because the presentation controller is kept once made and the
// first check needs a controller that has none yet.
TEST_F(Presentation, StylesPickTheirPresentationControllersAndPrivateKeysReadThem) {
    struct Case {
        long style;
        const char* controllerClass;
        bool popover, sheet;
    } cases[] = {
        {UIModalPresentationAutomatic, "UISheetPresentationController", false, true},
        {UIModalPresentationPageSheet, "UISheetPresentationController", false, true},
        {UIModalPresentationFormSheet, "UISheetPresentationController", false, true},
        {UIModalPresentationFullScreen, "UIPresentationController", false, false},
        {UIModalPresentationOverFullScreen, "UIPresentationController", false, false},
        {UIModalPresentationPopover, "UIPopoverPresentationController", true, false},
    };
    for (const Case& c : cases) {
        Ref<UIViewController> v = vc();
        v->setModalPresentationStyle(c.style);
        // This has to come before presentationController() is called: that call makes the object,
        // while the private key only reports what is already there.
        EXPECT_EQ(v->valueForKey("_presentationController"_ns), nullptr) << "made only on request";
        // The number is the style as set, not the one it leads to: the automatic style reads back
        // as automatic although it picks the sheet class below.
        Ref<NSNumber> raw = objc::dyn<NSNumber>(v->valueForKey("_modalPresentationStyle"_ns));
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->integerValue(), c.style);
        Ref<UIPresentationController> pc = v->presentationController();
        ASSERT_TRUE(pc);
        // The exact class name is compared, since a test for the kind of class would accept a
        // sheet or popover controller where the plain base class is expected.
        EXPECT_STREQ(objc::class_getName(objc::object_getClass(pc.get())), c.controllerClass) << c.style;
        EXPECT_EQ(v->valueForKey("_presentationController"_ns), static_cast<NSObject*>(pc.get()));
        EXPECT_EQ(pc->presentedViewController(), v.get());
        EXPECT_EQ(pc->presentingViewController(), nullptr) << "no presenter before the presentation";
        // Each typed accessor answers null when the style leads to another kind of controller, so
        // a page sheet gives false here and true on the next line.
        EXPECT_EQ(bool(objc::send(v.get(), V::popoverPresentationController)), c.popover);
        EXPECT_EQ(bool(objc::send(v.get(), V::sheetPresentationController)), c.sheet);
    }
}

TEST_F(Presentation, TheDelegateSetBeforePresentingSurvivesAStyleChangeAndAdaptsTheStyle) {
    Ref<UIViewController> root = vc();
    t.window->setRootViewController(root);
    Ref<UIViewController> v = vc();
    Ref<NSObject> delegate = KZTAdaptiveDelegate::new_();
    // Asking for the controller makes it while the style is still the default. The style changes
    // on the next line, so the delegate has to carry over to whichever controller then serves the
    // form sheet.
    v->presentationController()->setDelegate(delegate);  // as an initialiser would
    v->setModalPresentationStyle(UIModalPresentationFormSheet);
    Ref<UIPresentationController> pc = v->presentationController();
    EXPECT_EQ(pc->delegate(), delegate.get());
    root->presentViewController(v, false);
    pump();
    EXPECT_EQ(v->presentationController()->presentationStyle(), UIModalPresentationFullScreen)
        << "the delegate's adaptive style replaces the form sheet";
    // A second sign of the adapted style: a full-screen presentation takes the presenter off the
    // screen, while a form sheet would have left it appeared.
    EXPECT_EQ(root->appearState(), UIViewControllerDisappeared);
    EXPECT_EQ(v->modalPresentationStyle(), UIModalPresentationFormSheet) << "the style reads back as set";
}

TEST_F(Presentation, ContainerAndFramesPerStyle) {
    Ref<UIViewController> root = vc();
    t.window->setRootViewController(root);
    // The layout comes first because the bounds and insets read next are built into the expected
    // frames below, once for all cases.
    t.window->layoutIfNeeded();
    CGRect wb = t.window->bounds();
    UIEdgeInsets safe = t.window->safeAreaInsets();
    // The page sheet begins 10 points under the top safe area and runs to the bottom. With a top
    // inset of 47 in a window 844 points high, that is y = 57 and a height of 787.
    struct Case {
        long style;
        CGRect expected;
        bool dimming;
    } cases[] = {
        {UIModalPresentationFullScreen, wb, false},
        {UIModalPresentationOverFullScreen, wb, false},
        {UIModalPresentationPageSheet, CGRectMake(0, safe.top + 10, wb.size.width, wb.size.height - safe.top - 10), true},
    };
    for (const Case& c : cases) {
        Ref<UIViewController> v = vc();
        v->setModalPresentationStyle(c.style);
        root->presentViewController(v, true);
        settle();
        Ref<UIPresentationController> pc = v->presentationController();
        // A strong reference, so that the container can still be asked for its superview after the
        // dismissal has taken it out of the window.
        Ref<UIView> container(pc->containerView());
        ASSERT_TRUE(container);
        EXPECT_STREQ(objc::class_getName(objc::object_getClass(container)), "UITransitionView");
        EXPECT_EQ(container->superview(), static_cast<UIView*>(t.window.get()));
        EXPECT_EQ(v->view()->superview(), container.get());
        EXPECT_EQ(v->view()->frame(), c.expected) << c.style;
        // The line above checks the frame the view was given, this one the frame the presentation
        // controller computes. The two have to agree, as layout may place the view again later.
        EXPECT_EQ(pc->frameOfPresentedViewInContainerView(), c.expected);
        // Only direct subviews of the container are searched, so a dimming view nested deeper
        // would not count.
        bool hasDimming = false;
        for (auto& sub : container->subviewsValue())
            hasDimming = hasDimming || std::string(objc::class_getName(objc::object_getClass(sub.get()))) == "UIDimmingView";
        EXPECT_EQ(hasDimming, c.dimming);
        EXPECT_EQ(v->presentingViewController(), root.get());
        EXPECT_EQ(root->presentedViewController(), v.get());
        EXPECT_EQ(root->valueForKey("_presentationController"_ns), static_cast<NSObject*>(pc.get()))
            << "the presenter's private key reaches the presentation it made";
        EXPECT_EQ(v->valueForKey("_presentationController"_ns), static_cast<NSObject*>(pc.get()));
        // The presenter carries one presentation at a time, so each round has to end its own
        // before the next style can be presented.
        root->dismissViewControllerAnimated(false);
        pump();
        EXPECT_EQ(container->superview(), nullptr) << "the container leaves with the dismissal";
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(v->presentingViewController(), nullptr);
    }
}

// A sheet follows a turn of the device: placed again from the turned container's size and traits, as it
// would be if it had been presented turned (on a phone on its side, a compact height, it fills the
// container as a full-screen presentation does).
TEST_F(Presentation, ASheetIsPlacedAgainWhenTheDeviceTurns) {
    Ref<UIViewController> root = vc();
    t.window->setRootViewController(root);
    t.window->layoutIfNeeded();
    // Full screen runs beside the two sheets for comparison: turned, all three fill the container,
    // and only upright do the sheets differ from it.
    for (long style : {UIModalPresentationPageSheet, UIModalPresentationFormSheet, UIModalPresentationFullScreen}) {
        Ref<UIViewController> v = vc();
        v->setModalPresentationStyle(style);
        root->presentViewController(v, false);
        settle();
        Ref<UIPresentationController> pc = v->presentationController();
        // The orientation is set on the scene, and the layout pass that follows brings the new
        // size to the container and the presented view. The frames are therefore read only after
        // that pass.
        t.scene->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
        t.window->layoutIfNeeded();
        CGRect turned = pc->frameOfPresentedViewInContainerView();
        // The sides have changed places: a window of 390 by 844 upright gives a container of 844
        // by 390.
        EXPECT_EQ(pc->containerView()->bounds().size, CGSizeMake(844, 390)) << style;
        EXPECT_EQ(v->view()->frame(), turned) << style;
        EXPECT_EQ(turned, CGRectMake(0, 0, 844, 390)) << style << ": the whole container in a compact height";
        t.scene->setInterfaceOrientationValue(UIInterfaceOrientationPortrait);
        t.window->layoutIfNeeded();
        EXPECT_EQ(v->view()->frame(), pc->frameOfPresentedViewInContainerView()) << style << ", upright again";
        if (style != UIModalPresentationFullScreen) {
            // The insets are read again after the turn back, and the sheet has to use these
            // values. A top inset left over from landscape would move its upper edge and change
            // its height by the same amount.
            EXPECT_EQ(v->view()->frame(), CGRectMake(0, t.window->safeAreaInsets().top + 10, 390, 844 - t.window->safeAreaInsets().top - 10))
                << style << ": the upright safe area, not the turned one";
        }
        root->dismissViewControllerAnimated(false);
        pump();
    }
}

TEST_F(Presentation, ChildrenPresentFromTheTopOfTheirChainAndFindThePresenter) {
    auto child = LogVC::make("C");
    Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(child);
    t.window->setRootViewController(nav);
    pump();
    Ref<UIViewController> v = vc();
    // The child asks, but the navigation controller at the top of its parent chain becomes the
    // presenter. Both ends of the link are checked below.
    child->presentViewController(v, false);
    pump();
    EXPECT_EQ(v->presentingViewController(), static_cast<UIViewController*>(nav.get()));
    EXPECT_EQ(child->presentedViewController(), v.get()) << "a child answers its ancestor's presented controller";
    // A controller inside the presented one dismisses the presentation it belongs to.
    auto inner = LogVC::make("I");
    Ref<UINavigationController> presentedNav = UINavigationController::alloc()->initWithRootViewController(inner);
    v->presentViewController(presentedNav, false);
    pump();
    // The inner controller was never presented itself. It answers through the navigation
    // controller that holds it, whose presenter is v.
    EXPECT_EQ(inner->presentingViewController(), v.get());
    bool done = false;
    // The inner controller has presented nothing, so the request goes up to the presentation that
    // contains it. The completion captures a local by reference and has to run before the test
    // returns, which pump() sees to.
    inner->dismissViewControllerAnimated(false, [&] { done = true; });
    // Checked before pump(): even without animation the dismissal ends on a later turn of the run
    // loop, so the state in between can be seen here.
    EXPECT_TRUE(presentedNav->isBeingDismissed());
    pump();
    EXPECT_TRUE(done);
    EXPECT_EQ(v->presentedViewController(), nullptr);
    EXPECT_EQ(nav->presentedViewController(), v.get()) << "only the inner presentation ended";
}

TEST_F(Presentation, RefusalsAndErrors) {
    Ref<UIViewController> root = vc();
    t.window->setRootViewController(root);
    EXPECT_THROW(root->presentViewController(nullptr, false), objc::Exception);
    Ref<UIViewController> a = vc(), b = vc();
    root->presentViewController(a, false);
    // The presentation is still under way until the queue is drained, so the flag is true here and
    // false after pump().
    EXPECT_TRUE(a->isBeingPresented());
    pump();
    EXPECT_FALSE(a->isBeingPresented());
    EXPECT_THROW(root->presentViewController(a, false), objc::Exception) << "already presented";
    bool called = false;
    // Unlike the two misuses that throw, a busy presenter turns the request down quietly: no
    // exception, no link to b, and the completion is never called.
    root->presentViewController(b, false, [&] { called = true; });  // root already presents: refused
    pump();
    EXPECT_FALSE(called);
    EXPECT_EQ(b->presentingViewController(), nullptr);
    // Dismissing with nothing to dismiss still calls the completion once.
    int count = 0;
    // The refused controller b has neither a presenter nor a presented controller. A counter is
    // used rather than a flag so that a second call would be noticed.
    b->dismissViewControllerAnimated(false, [&] { ++count; });
    pump();
    EXPECT_EQ(count, 1);
}

TEST_F(Presentation, CustomStyleAsksTheTransitioningDelegateAndKeepsTheViewItPlaced) {
    Ref<UIViewController> root = vc();
    t.window->setRootViewController(root);
    Ref<UIViewController> v = vc();
    Ref<KZTTransitioningDelegate> td = ref_cast<KZTTransitioningDelegate>(KZTTransitioningDelegate::new_());
    objc::send(v.get(), V::setTransitioningDelegate, static_cast<id>(td.get()));
    v->setModalPresentationStyle(UIModalPresentationCustom);
    root->presentViewController(v, true);
    settle();
    // Stops the test if the delegate was never asked, since the lines below read through this
    // reference.
    ASSERT_TRUE(td->made);
    EXPECT_EQ(v->presentationController(), static_cast<UIPresentationController*>(td->made.get()));
    EXPECT_EQ(v->view()->frame(), CGRectMake(10, 20, 30, 40)) << "the transition does not move a view already in place";
    EXPECT_EQ(root->appearState(), UIViewControllerAppeared) << "a custom presentation keeps the presenter";
    v->dismissViewControllerAnimated(false);
    pump();
    // The one string covers the presentation and the dismissal. It ends at the start of the
    // dismissal because the class logs no callback for its end.
    EXPECT_EQ(controller_test::joined(td->made->calls), "willBegin didEnd(YES) dismissWillBegin");
}

TEST_F(Presentation, LayoutGuidesAndPrivateKeys) {
    Ref<UIViewController> v = vc();
    t.window->setRootViewController(v);
    t.window->layoutIfNeeded();
    // The private keys make no guide: reading them leaves the view's constraints as they were.
    size_t constraints = v->view()->constraints()->count();
    // Checked before the public accessors are called, as those make the guides and add to the
    // view's constraints.
    EXPECT_FALSE(v->valueForKey("_topLayoutGuide"_ns));
    EXPECT_FALSE(v->valueForKey("_bottomLayoutGuide"_ns));
    EXPECT_EQ(v->view()->constraints()->count(), constraints);
    UILayoutGuide* made = objc::send(v.get(), V::topLayoutGuide);
    // Called only for its effect: it makes the bottom guide, which the private key can then
    // return.
    objc::send(v.get(), V::bottomLayoutGuide);
    Ref<NSObject> top = v->valueForKey("_topLayoutGuide"_ns);
    Ref<NSObject> bottom = v->valueForKey("_bottomLayoutGuide"_ns);
    ASSERT_TRUE(objc::isKindOf<UILayoutGuide>(top.get()));
    ASSERT_TRUE(objc::isKindOf<UILayoutGuide>(bottom.get()));
    EXPECT_EQ(top.get(), static_cast<NSObject*>(made)) << "made once";
    // The guides are new since the last layout, so another pass is needed before their frames
    // match the insets.
    t.window->layoutIfNeeded();
    UIEdgeInsets safe = v->view()->safeAreaInsets();
    EXPECT_EQ(static_cast<UILayoutGuide*>(top.get())->layoutFrame().size.height, safe.top);
    EXPECT_EQ(static_cast<UILayoutGuide*>(bottom.get())->layoutFrame().size.height, safe.bottom);
}

TEST_F(Presentation, ContextStylesPresentOverTheControllerDefiningTheContext) {
    // P contains C, whose view covers the area from y = 400 to y = 700, and C contains D. Each
    // step adds the child, then its view, then reports the move to the parent.
    auto root = LogVC::make("P");
    t.window->setRootViewController(root);
    auto context = LogVC::make("C"), inner = LogVC::make("D");
    root->addChildViewController(context);
    context->view()->setFrame(CGRectMake(0, 400, 390, 300));
    root->view()->addSubview(context->view());
    context->didMoveToParentViewController(root);
    // With this set, the search for a context that starts at D and goes up the parents stops at C
    // instead of carrying on to the root.
    objc::send(context.get(), V::setDefinesPresentationContext, true);
    context->addChildViewController(inner);
    context->view()->addSubview(inner->view());
    inner->didMoveToParentViewController(context);
    pump();
    // Throws away what the set-up logged, so that the next take() holds only what the presentation
    // causes.
    take();
    auto e = LogVC::make("E");
    e->setModalPresentationStyle(UIModalPresentationOverCurrentContext);
    inner->presentViewController(e, false);
    pump();
    EXPECT_EQ(e->presentingViewController(), static_cast<UIViewController*>(context.get()));
    UIView* container = e->presentationController()->containerView();
    EXPECT_EQ(container->frame(), CGRectMake(0, 400, 390, 300)) << "the container covers the context's view";
    // The container goes in beside the context's view, inside the root's view, and not into the
    // window as for the full-screen and sheet styles.
    EXPECT_EQ(container->superview(), root->view());
    EXPECT_EQ(take(), "E:load E:willAppear E:didAppear") << "over the context: the context stays";
    e->dismissViewControllerAnimated(false);
    pump();
    EXPECT_EQ(take(), "E:willDisappear E:didDisappear");
}
