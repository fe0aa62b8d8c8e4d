// The navigation controller: the stack, the bar's items, title and back button, layout of the bar
// and the top view, the delegate, bar button item taps, containment callbacks.
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSError.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIWindow.h"
#include "test_controller_support.h"

namespace {

using V = UIViewController::sel;
using N = UINavigationController::sel;

// The root given here is the stack's first entry, so tests that need an empty stack build the
// controller another way, as CustomBarClassAndPlainInit does.
Ref<UINavigationController> navControllerWith(const Ref<UIViewController>& root) {
    return UINavigationController::alloc()->initWithRootViewController(root);
}

// A null target view means window coordinates, which is what the window's tapAtPoint is given. The
// midpoint is taken from the bounds, not the frame, because convertPointToView starts from the
// view's own coordinate space.
CGPoint centerInWindow(UIView* v) {
    CGRect b = v->bounds();
    return v->convertPointToView(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr);
}

}  // namespace

// Reads the navigation bar's frame from viewDidLoad, as screens do.
class KZTBarReader : public UIViewController {
    OBJC_CLASS(KZTBarReader, UIViewController)
public:
    // Stays at -1 if viewDidLoad has not run or found no navigation controller, a value that
    // cannot be mistaken for a bar's bottom edge.
    CGFloat barMaxY = -1;
};
OBJC_IMPLEMENTATION(KZTBarReader) {
    objc::addMethod(cls, V::viewDidLoad, [](KZTBarReader* self) {
        objc::sendSuper(self, KZTBarReader::class_(), V::viewDidLoad);
        // Works only if the push links the controller to its navigation controller before loading
        // the view; with the link made later, barMaxY would keep its -1.
        if (UINavigationController* nav = self->navigationController()) self->barMaxY = CGRectGetMaxY(nav->navigationBar()->frame());
    });
}

// A screen whose view is a scroll view, made in loadView without calling super.
class KZTScrollController : public UIViewController {
    OBJC_CLASS(KZTScrollController, UIViewController)
};
OBJC_IMPLEMENTATION(KZTScrollController) {
    objc::addMethod(cls, V::loadView, [](KZTScrollController* self) {
        // The frame is a placeholder: AScrollingScreenRestsBelowTheBar expects the navigation
        // controller to resize this view to the window's bounds.
        Ref<UIScrollView> sv = ref_cast<UIScrollView>(UIScrollView::alloc()->initWithFrame(CGRectMake(0, 0, 320, 480)));
        sv->setContentSize(CGSizeMake(320, 5000));
        self->setView(sv);
    });
}

// Logs the navigation delegate's calls and the actions of bar button items.
class KZTNavListener : public NSObject {
    OBJC_CLASS(KZTNavListener, NSObject)
public:
    // Entries stay in call order, and the tests join them into one string, so a missing, extra or
    // misplaced call fails the comparison.
    std::vector<std::string> calls;
};
OBJC_IMPLEMENTATION(KZTNavListener) {
    objc::addMethod(cls, N::navigationController_willShowViewController_animated,
                    [](KZTNavListener* self, UINavigationController*, UIViewController* vc, bool) {
                        // The cast is unchecked, so a navigation controller that has this listener
                        // as its delegate may show LogVC screens only; here those are A and B in
                        // DelegateAndIsMovingFlags.
                        self->calls.push_back("willShow:" + static_cast<LogVC*>(vc)->name);
                    });
    objc::addMethod(cls, N::navigationController_didShowViewController_animated,
                    [](KZTNavListener* self, UINavigationController*, UIViewController* vc, bool) {
                        self->calls.push_back("didShow:" + static_cast<LogVC*>(vc)->name);
                    });
    // The selector string must match the one the tap test registers for its bar button item.
    // Logging the sender's class shows whether the item itself or some view inside the bar was
    // passed as the sender.
    objc::addMethod(cls, objc::Sel<void(id)>{"itemTapped:"}, [](KZTNavListener* self, id sender) {
        self->calls.push_back(std::string("tapped:") + objc::class_getName(objc::object_getClass(sender)));
    });
}

using Navigation = ControllerTest;

TEST_F(Navigation, TheBarFollowsTheStackWithTitlesAndBackItems) {
    auto a = LogVC::make("A"), b = LogVC::make("B");
    a->setTitle("First"_ns);
    EXPECT_EQ(a->navigationItem()->title()->utf8(), "First") << "the title sets the navigation item's";
    // The item must be the same object on repeated calls, since the bar's items are compared with
    // it by identity below.
    EXPECT_EQ(a->navigationItem(), a->navigationItem());
    auto nav = navControllerWith(a);
    t.window->setRootViewController(nav);
    pump();
    // Here the title goes straight to the navigation item, while A's went through the controller's
    // setTitle, so both routes to the bar are covered.
    b->navigationItem()->setTitle("Second"_ns);
    nav->pushViewController(b, false);
    pump();
    UINavigationBar* bar = nav->navigationBar();
    ASSERT_EQ(bar->items()->count(), 2u);
    EXPECT_EQ(bar->topItem(), b->navigationItem());
    EXPECT_EQ(bar->backItem(), a->navigationItem());
    UILabel* title = objc::send(bar, UINavigationBar::sel::_titleLabel);
    EXPECT_EQ(title->text()->utf8(), "Second");
    UIButton* back = objc::send(bar, UINavigationBar::sel::_backButton);
    ASSERT_TRUE(back);
    // The back button is labelled with the title of the screen below, so it reads "First" while
    // the title label reads "Second".
    EXPECT_EQ(back->currentTitle()->utf8(), "First");
    EXPECT_EQ(nav->topViewController(), b.get());
    EXPECT_EQ(nav->visibleViewController(), b.get());
    EXPECT_EQ(b->navigationController(), nav.get());
    EXPECT_EQ(b->parentViewController(), static_cast<UIViewController*>(nav.get()));
    // Renaming the top item shows at once; hiding the back button removes it.
    b->setTitle("Renamed"_ns);
    // The label pointer was fetched before the rename and nothing is pumped in between, so the bar
    // must update the same label during the setTitle call.
    EXPECT_EQ(title->text()->utf8(), "Renamed");
    objc::send(b->navigationItem(), UINavigationItem::sel::setHidesBackButton, true);
    // Also checked without a pump: the button has to be gone as soon as the flag is set.
    EXPECT_EQ(objc::send(bar, UINavigationBar::sel::_backButton), nullptr);
}

// Renames made after the bar was laid out are laid out again: the back button gives way to "Back" when
// the title below grows too long for the bar and takes the title again when it fits, and the title
// label is as wide as its new text.
TEST_F(Navigation, TheBackButtonAndTheTitleFollowRenamesMadeAfterALayout) {
    auto a = LogVC::make("A"), b = LogVC::make("B");
    a->setTitle("First"_ns);
    b->setTitle("Second"_ns);
    auto nav = navControllerWith(a);
    t.window->setRootViewController(nav);
    pump();
    nav->pushViewController(b, false);
    pump();
    // The point of the test is renaming after a finished layout, so one is forced here before the
    // label and button are fetched.
    t.window->layoutIfNeeded();
    UINavigationBar* bar = nav->navigationBar();
    UILabel* title = objc::send(bar, UINavigationBar::sel::_titleLabel);
    UIButton* back = objc::send(bar, UINavigationBar::sel::_backButton);
    ASSERT_TRUE(title);
    ASSERT_TRUE(back);
    // The width the view asks for with its present text. Comparing it with the frame's width shows
    // whether a rename led to a new layout or left the old size in place.
    auto width = [](UIView* v) { return objc::send(v, UIView::sel::intrinsicContentSize).width; };
    // The steps build on each other: a name set in one row stays for the rows after it. After the
    // third row A is "Home", so the last two rows, which rename B, still expect "Home" on the back
    // button.
    struct Step {
        const char* what;
        UIViewController* renamed;
        const char* name;
        const char* backTitle;
    } steps[] = {
        {"as pushed", nullptr, nullptr, "First"},
        {"the title below too long to share the bar", a.get(), "A Title Far Too Long To Share The Bar With Any Other", "Back"},
        {"the title below short again", a.get(), "Home", "Home"},
        {"the top title longer", b.get(), "A Longer Second Title", "Home"},
        {"the top title shorter", b.get(), "Two", "Home"},
    };
    for (const Step& s : steps) {
        Ref<NSString> name = s.name ? NSStr(s.name) : nullptr;
        // The first row renames nothing and checks the layout as the push left it.
        if (s.renamed) s.renamed->setTitle(name);
        t.window->layoutIfNeeded();
        SCOPED_TRACE(s.what);
        // The bar must keep one button through the renames; if it made a new one, the checks below
        // would be reading a button no longer shown.
        ASSERT_EQ(objc::send(bar, UINavigationBar::sel::_backButton), back);
        EXPECT_EQ(back->currentTitle()->utf8(), s.backTitle);
        EXPECT_EQ(back->frame().size.width, width(back)) << "the back button as wide as its title";
        EXPECT_EQ(title->text()->utf8(), b->title()->utf8());
        EXPECT_EQ(title->frame().size.width, width(title)) << "the title as wide as its text";
        // The title may touch the back button but not overlap it.
        EXPECT_LE(CGRectGetMaxX(back->frame()), title->frame().origin.x);
    }
}

TEST_F(Navigation, BarAndTopViewLayoutWithSafeAreaOverlay) {
    auto reader = ref_cast<KZTBarReader>(KZTBarReader::alloc()->init());
    auto a = LogVC::make("A");
    auto nav = navControllerWith(a);
    t.window->setRootViewController(nav);
    t.window->layoutIfNeeded();
    pump();
    // Read from the window so the expectations hold for whatever top inset it has. With a top of
    // 20, for example, the 44 point bar runs from y 20 to y 64.
    CGFloat top = t.window->safeAreaInsets().top;
    CGRect wb = t.window->bounds();
    UINavigationBar* bar = nav->navigationBar();
    EXPECT_EQ(bar->superview(), nav->view()) << "the bar is a real subview of the controller's view";
    EXPECT_EQ(bar->frame(), CGRectMake(0, top, wb.size.width, 44));
    EXPECT_EQ(a->view()->frame(), wb) << "content extends under the bar by default";
    UIEdgeInsets overlay = objc::send(a.get(), V::_contentOverlayInsets);
    EXPECT_EQ(overlay.top, top + 44);
    UIEdgeInsets o2, add;
    // Asks for the same insets starting from the view instead of the controller; the overlay
    // returned must equal the one the controller reports.
    EXPECT_TRUE(uikit::controllerSafeAreaAdjustments(a->view(), &o2, &add));
    EXPECT_EQ(o2, overlay);
    EXPECT_EQ(a->view()->safeAreaInsets().top, top + 44) << "the child's safe area reaches the bar's bottom";
    a->setAdditionalSafeAreaInsets(UIEdgeInsetsMake(10, 0, 0, 0));
    t.window->layoutIfNeeded();
    EXPECT_EQ(a->view()->safeAreaInsets().top, top + 44 + 10) << "additional insets add to it";
    a->setAdditionalSafeAreaInsets(UIEdgeInsetsZero);

    // Set before the push, so the first layout of this screen already places it below the bar.
    objc::send(reader.get(), V::setEdgesForExtendedLayout, static_cast<unsigned long>(UIRectEdgeNone));
    nav->pushViewController(reader, false);
    pump();
    t.window->layoutIfNeeded();
    EXPECT_EQ(reader->barMaxY, top + 44) << "the bar's frame is readable in a pushed controller's viewDidLoad";
    // The frame starts at the bar's bottom and loses that much height: in a 480 point window with
    // a top of 20, y is 64 and the height is 416.
    EXPECT_EQ(reader->view()->frame(), CGRectMake(0, top + 44, wb.size.width, wb.size.height - top - 44));
    // The bar is accounted for once, either by the frame or by the overlay. This view starts below
    // the bar, so nothing covers it and its overlay is zero.
    EXPECT_EQ(static_cast<UIEdgeInsets>(objc::send(reader.get(), V::_contentOverlayInsets)).top, 0);

    nav->setNavigationBarHidden(true);
    t.window->layoutIfNeeded();
    EXPECT_TRUE(bar->isHidden());
    // The screen still has no extended edges, yet it fills the whole window: with the bar hidden,
    // the window's own top inset is not taken off the frame either.
    EXPECT_EQ(reader->view()->frame(), wb) << "without the bar the content fills the view";
}

// The bar reaches the safe area of every view inside the top controller's view, not only of the
// controller's root view: views pinned to an inner view's safe-area guide rest below the bar.
TEST_F(Navigation, ViewsInsideTheTopViewSeeTheBarInTheirSafeArea) {
    auto a = LogVC::make("A");
    auto nav = navControllerWith(a);
    t.window->setRootViewController(nav);
    t.window->layoutIfNeeded();
    pump();
    CGFloat barBottom = CGRectGetMaxY(nav->navigationBar()->frame());
    // Without this the checks below could pass on the window's own inset alone, with the bar
    // adding nothing.
    ASSERT_GT(barBottom, t.window->safeAreaInsets().top);

    // A full-size container in the child's view, and a view pinned to the container's guide.
    Ref<UIView> box = UIView::alloc()->initWithFrame(a->view()->bounds());
    a->view()->addSubview(box);
    Ref<UIView> pinned = UIView::alloc()->initWithFrame(CGRectZero);
    // Otherwise the zero frame would be turned into constraints of its own, which conflict with
    // the ones made below.
    pinned->setTranslatesAutoresizingMaskIntoConstraints(false);
    box->addSubview(pinned);
    UILayoutGuide* g = box->safeAreaLayoutGuide();
    std::vector<Ref<NSLayoutConstraint>> cs{pinned->topAnchor()->constraintEqualToAnchor(g->topAnchor()),
                                            pinned->leadingAnchor()->constraintEqualToAnchor(g->leadingAnchor()),
                                            pinned->trailingAnchor()->constraintEqualToAnchor(g->trailingAnchor()),
                                            pinned->heightAnchor()->constraintEqualToConstant(30)};
    // Activated after both views are in the hierarchy, because constraints between views need a
    // common ancestor.
    for (auto& c : cs) c->setActive(true);
    t.window->layoutIfNeeded();
    EXPECT_EQ(box->safeAreaInsets().top, barBottom);
    EXPECT_EQ(pinned->frame().origin.y, barBottom) << "the pinned view starts below the bar";
    EXPECT_EQ(pinned->frame().size.width, box->bounds().size.width);

    // A container that starts lower inherits only what is left of the bar over it.
    box->setFrame(CGRectMake(0, 20, a->view()->bounds().size.width, 200));
    t.window->layoutIfNeeded();
    // With the bar's bottom at 64 and the box starting at 20, 44 points of the box lie under the
    // bar. The pinned view's y is measured in the box, so it is 44 too, which is still 64 in the
    // outer view.
    EXPECT_EQ(box->safeAreaInsets().top, barBottom - 20);
    EXPECT_EQ(pinned->frame().origin.y, barBottom - 20);

    // The controller's additional insets reach the views inside too.
    a->setAdditionalSafeAreaInsets(UIEdgeInsetsMake(10, 0, 0, 0));
    t.window->layoutIfNeeded();
    // The 10 extra points move the edge from 64 to 74 in the outer view, which leaves 54 inside a
    // box that starts at 20.
    EXPECT_EQ(box->safeAreaInsets().top, barBottom + 10 - 20);
    EXPECT_EQ(pinned->frame().origin.y, barBottom + 10 - 20);
}

TEST_F(Navigation, StackEdgesAndErrors) {
    auto a = LogVC::make("A"), b = LogVC::make("B"), c = LogVC::make("C");
    auto nav = navControllerWith(a);
    t.window->setRootViewController(nav);
    pump();
    // Drops the calls logged while the root appeared, so the empty log expected below speaks for
    // the two pops alone.
    take();
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr) << "popping the root does nothing";
    EXPECT_EQ(nav->popToRootViewControllerAnimated(true), nullptr);
    pump();
    EXPECT_EQ(take(), "");
    EXPECT_THROW(nav->pushViewController(a, false), objc::Exception) << "already in the stack";
    EXPECT_THROW(nav->pushViewController(nullptr, false), objc::Exception);
    Ref navWith2 = navControllerWith(LogVC::make("X"));
    // A navigation controller cannot be pushed onto another one. After the three refused pushes
    // the stack must still hold A alone, as the log of the replacement below relies on.
    EXPECT_THROW(nav->pushViewController(navWith2, false), objc::Exception);
    nav->pushViewController(b, false);
    pump();
    take();
    // Replacing the stack: leavers get will/didMove(nil), the newcomer becomes the top and appears.
    Ref vcs = NSArray::of(c.get());
    nav->setViewControllers(vcs, false);
    pump();
    // The stack goes from A, B to C. A gets no disappear calls because B already covered it, yet
    // it still gets both move callbacks as it leaves. The willMove calls come before C loads its
    // view, and the didMove calls wait until the appearance calls are over.
    EXPECT_EQ(take(),
              "A:willMove(nil) B:willMove(nil) C:willMove(UINavigationController) C:load B:willDisappear C:willAppear "
              "B:didDisappear C:didAppear A:didMove(nil) B:didMove(nil) C:didMove(UINavigationController)");
    EXPECT_EQ(nav->viewControllers()->count(), 1u);
    EXPECT_EQ(a->parentViewController(), nullptr);
    EXPECT_EQ(nav->navigationBar()->items()->count(), 1u);
}

TEST_F(Navigation, DelegateAndIsMovingFlags) {
    auto a = LogVC::make("A"), b = LogVC::make("B");
    auto nav = navControllerWith(a);
    Ref<KZTNavListener> listener = ref_cast<KZTNavListener>(KZTNavListener::new_());
    // The delegate is set before the window shows the stack, yet the log expected at the end
    // starts with B: the root's first appearance is not reported to it.
    objc::send(nav.get(), N::setDelegate, static_cast<id>(listener.get()));
    t.window->setRootViewController(nav);
    pump();
    nav->pushViewController(b, true);
    // Read between the push and the pump, while the transition is still under way; the pump
    // finishes it and clears the flag.
    EXPECT_TRUE(b->isMovingToParentViewController());
    pump();
    EXPECT_FALSE(b->isMovingToParentViewController());
    nav->popViewControllerAnimated(true);
    // B has left the stack, but the local reference keeps it alive, so its flag can still be read.
    EXPECT_TRUE(b->isMovingFromParentViewController());
    // A is uncovered, not added: it stayed in the stack, so it is not moving to a parent although
    // it is about to appear.
    EXPECT_FALSE(a->isMovingToParentViewController());
    pump();
    EXPECT_EQ(controller_test::joined(listener->calls), "willShow:B didShow:B willShow:A didShow:A");
}

TEST_F(Navigation, TapsOnTheBackButtonAndOnBarButtonItems) {
    auto a = LogVC::make("A"), b = LogVC::make("B");
    auto nav = navControllerWith(a);
    t.window->setRootViewController(nav);
    Ref<KZTNavListener> listener = ref_cast<KZTNavListener>(KZTNavListener::new_());
    Ref<UIBarButtonItem> item = UIBarButtonItem::itemWithTitle("Add"_ns, UIBarButtonItemStylePlain, listener,
                                                               objc::sel_registerName("itemTapped:"));
    b->navigationItem()->setRightBarButtonItem(item);
    nav->pushViewController(b, false);
    pump();
    // The taps below are aimed at the centres of laid-out views, so the frames must be final
    // first.
    t.window->layoutIfNeeded();
    UINavigationBar* bar = nav->navigationBar();
    ASSERT_EQ(bar->rightViewsValue().size(), 1u);
    UIView* right = bar->rightViewsValue()[0];
    EXPECT_GT(right->frame().origin.x, bar->bounds().size.width / 2) << "right items sit at the trailing edge";
    t.window->tapAtPoint(centerInWindow(right));
    // The action has to run within the tap itself, since nothing is pumped before the log is read.
    // The exact match also rules out a second call.
    EXPECT_EQ(controller_test::joined(listener->calls), "tapped:UIBarButtonItem") << "the item is the sender";

    UIButton* back = objc::send(bar, UINavigationBar::sel::_backButton);
    ASSERT_TRUE(back);
    t.window->tapAtPoint(centerInWindow(back));
    // The pop started by the tap is given time to finish before the stack and the bar's items are
    // checked.
    pump();
    EXPECT_EQ(nav->topViewController(), a.get()) << "the back button pops";
    EXPECT_EQ(bar->items()->count(), 1u);
}

TEST_F(Navigation, AScrollingScreenRestsBelowTheBar) {
    auto screen = ref_cast<KZTScrollController>(KZTScrollController::alloc()->init());
    auto nav = navControllerWith(screen);
    t.window->setRootViewController(nav);
    t.window->layoutIfNeeded();
    pump();
    // The cast confirms that the view made in loadView is the one in use, not a default view put
    // in its place.
    auto* sv = dynamic_cast<UIScrollView*>(screen->view());
    ASSERT_TRUE(sv);
    CGFloat top = t.window->safeAreaInsets().top;
    // The view was made at 320 by 480, so this shows that the navigation controller sized it,
    // reaching under the bar.
    EXPECT_EQ(sv->frame(), t.window->bounds());
    EXPECT_EQ(sv->adjustedContentInset().top, top + 44) << "the bar adds to the adjusted inset";
    EXPECT_EQ(sv->adjustedContentInset().bottom, t.window->safeAreaInsets().bottom);
    // The offset is the negated top inset: with a top of 20 the inset is 64 and the offset -64, so
    // the content's first row is drawn at y 64, right at the bar's bottom edge.
    EXPECT_EQ(sv->contentOffset(), CGPointMake(0, -(top + 44))) << "resting under the bar";
    EXPECT_EQ(uikit::viewControllerForView(sv), screen.get());
    // The responder chain goes from a controller's root view to the controller itself before
    // reaching the views around it.
    EXPECT_EQ(objc::send(static_cast<UIResponder*>(sv), UIResponder::sel::nextResponder), static_cast<UIResponder*>(screen.get()));
}

// Counts its layout passes, to show that a bar class handed to the navigation controller is
// created as that class and that its method overrides are called.
class KZTCustomBar : public UINavigationBar {
    OBJC_CLASS(KZTCustomBar, UINavigationBar)
public:
    int layouts = 0;
};
OBJC_IMPLEMENTATION(KZTCustomBar) {
    objc::addMethod(cls, UIView::sel::layoutSubviews, [](KZTCustomBar* self) {
        // The inherited layout runs first, so a pass is counted once the bar has placed its own
        // views.
        objc::sendSuper(self, KZTCustomBar::class_(), UIView::sel::layoutSubviews);
        ++self->layouts;
    });
}

TEST_F(Navigation, CustomBarClassAndPlainInit) {
    // The toolbar class is left null; the cast gives the argument the type Class, which a bare
    // nullptr would not have.
    Ref<UINavigationController> nav = ref_cast<UINavigationController>(objc::init(
        UINavigationController::alloc(), N::initWithNavigationBarClass_toolbarClass, KZTCustomBar::class_(), static_cast<Class>(nullptr)));
    auto* bar = dynamic_cast<KZTCustomBar*>(nav->navigationBar());
    ASSERT_TRUE(bar);
    EXPECT_EQ(nav->viewControllers()->count(), 0u) << "an empty stack";
    Ref vcs = NSArray::of(LogVC::make("A"));
    nav->setViewControllers(vcs);
    t.window->setRootViewController(nav);
    t.window->layoutIfNeeded();
    // The test asks for at least one pass and not an exact number, because how many the window
    // makes is not part of the rule.
    EXPECT_GT(bar->layouts, 0) << "the subclass's layoutSubviews runs in the layout pass";
    Ref<UINavigationController> plain = ref_cast<UINavigationController>(UINavigationController::alloc()->init());
    EXPECT_EQ(plain->topViewController(), nullptr);
    // Compares the runtime class name, so a subclass of the bar would fail here where a cast would
    // let it through. The bar is there although the stack is empty.
    EXPECT_STREQ(objc::class_getName(objc::object_getClass(plain->navigationBar())), "UINavigationBar");
}
