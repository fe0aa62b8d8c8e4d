// Presentation transitions on the process clock: the transition coordinator and its alongside
// blocks, dismissals asked for while a transition runs, adaptation by size class through the
// delegate, sheet frames and dimming views; the key window when the key one leaves; activity
// indicators' state rules; colours' spoken names; rows that size themselves through sizeThatFits:.
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/Clock.h"
#include "Foundation/NSIndexPath.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIColor+Accessibility.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIViewControllerTransitionCoordinator.h"
#include "support/TestNames.h"
#include "test_controller_support.h"

namespace {

using V = UIViewController::sel;
using PS = UIPresentationController::sel;
using TC = UIViewControllerTransitionCoordinator;

Ref<UIViewController> plain() { return UIViewController::alloc()->init(); }

// Answers null when no transition runs. The local Ref lets go of its hold on return, so the raw
// pointer is good only while the transition lasts. Tests that use the coordinator after that wrap
// the result in a Ref of their own at once.
TC* coordinatorOf(UIViewController* vc) {
    Ref<NSObject> c = objc::send(vc, V::transitionCoordinator);
    return objc::dyn<TC>(c.get());  // kept by the presentation controller while the transition runs
}

// The views of class `name` among the subviews of `view`.
long countSubviewsOfClass(UIView* view, const char* name) {
    // Looks at direct subviews only and compares the exact class name, so neither a deeper view
    // nor an instance of a subclass is counted.
    long n = 0;
    Ref<NSArray> subviews = view->subviews();
    for (auto* v : subviews->of<UIView>())
        if (std::string(objc::class_getName(objc::object_getClass(v))) == name) ++n;
    return n;
}

}  // namespace

// A delegate answering form sheet for a regular width and full screen otherwise, as the catalogue's
// adaptive screen does.
class KZTSizeClassDelegate : public NSObject {
    OBJC_CLASS(KZTSizeClassDelegate, NSObject)
public:
    // One entry per question, in order, so a test can check how often the delegate was asked as
    // well as what about.
    std::vector<long> asked;  // the horizontal size classes it was asked about
};
OBJC_IMPLEMENTATION(KZTSizeClassDelegate) {
    // The answer rests only on the traits handed in, not on the screen or the device. Anything
    // that is not regular, an unspecified size class included, gets full screen.
    objc::addMethod(cls, PS::adaptivePresentationStyleForPresentationController_traitCollection,
                    [](KZTSizeClassDelegate* self, UIPresentationController*, UITraitCollection* traits) -> long {
                        long sizeClass = traits->horizontalSizeClass();
                        self->asked.push_back(sizeClass);
                        return sizeClass == UIUserInterfaceSizeClassRegular ? UIModalPresentationFormSheet
                                                                            : UIModalPresentationFullScreen;
                    });
}

class PresentationTransitions : public ControllerTest {
protected:
    // As the first member it is in place before root_ is made and before SetUp runs, and it is
    // destroyed after root_. Transitions in these tests therefore start and end on this clock,
    // which the tests move on with runFor.
    objc::clock::VirtualScope clock_;
    Ref<UIViewController> root_ = plain();
    // The base set-up goes first because the lines after it use t.window. The layout and the pump
    // let the work of installing the root controller finish, so that each test begins with nothing
    // pending.
    void SetUp() override {
        ControllerTest::SetUp();
        t.window->setRootViewController(root_.get());
        t.window->layoutIfNeeded();
        pump();
    }
};

TEST_F(PresentationTransitions, AnAnimatedPresentationLastsItsDurationOnTheClockWithItsCoordinator) {
    Ref<UIViewController> sheet = plain();
    std::vector<std::string> order;
    root_->presentViewController(sheet.get(), true, [&] { order.push_back("completion"); });
    // This Ref keeps the coordinator past the end of its transition, which the last check needs:
    // it asks the ended coordinator to take more blocks.
    Ref<TC> coordinator(coordinatorOf(root_.get()));
    ASSERT_TRUE(coordinator) << "the presenting controller has the coordinator while the transition runs";
    EXPECT_EQ(coordinatorOf(sheet.get()), coordinator.get()) << "and so has the presented one";
    EXPECT_TRUE(coordinator->isAnimated());
    EXPECT_DOUBLE_EQ(coordinator->transitionDuration(), 0.35);
    // No style was set on the sheet, so this is the style that the automatic one resolves to on
    // the default phone.
    EXPECT_EQ(objc::send(coordinator.get(), TC::sel::presentationStyle), UIModalPresentationPageSheet);
    // The block is handed the coordinator itself as its context; any other object would put "?"
    // into the order and fail the comparison below.
    bool ran = coordinator->animateAlongsideTransition([&](id context) { order.push_back(context == coordinator.get() ? "alongside" : "?"); },
                                                       [&](id) { order.push_back("alongside completion"); });
    EXPECT_TRUE(ran);
    EXPECT_EQ(order, std::vector<std::string>{"alongside"}) << "added while the transition runs: applied at once";

    objc::runloop::runFor(0.3);
    EXPECT_TRUE(sheet->isBeingPresented()) << "0.3 s into a 0.35 s transition";
    // Now 0.3 + 0.1 = 0.4 s have passed, more than the 0.35 s of the transition, so it has ended.
    // The alongside completion has to come before the completion given to presentViewController.
    objc::runloop::runFor(0.1);
    EXPECT_FALSE(sheet->isBeingPresented());
    EXPECT_EQ(order, (std::vector<std::string>{"alongside", "alongside completion", "completion"}));
    EXPECT_EQ(coordinatorOf(root_.get()), nullptr) << "no coordinator between transitions";
    EXPECT_FALSE(coordinator->animateAlongsideTransition([](id) {}, [](id) {})) << "an ended transition takes nothing";
}

TEST_F(PresentationTransitions, WithoutAnimationATransitionEndsOnTheNextTurn) {
    Ref<UIViewController> sheet = plain();
    bool done = false;
    root_->presentViewController(sheet.get(), false, [&] { done = true; });
    // A coordinator exists even without animation, with a duration of 0, and lasts until the next
    // turn of the run loop. It has to be fetched before the pump, after which the controller
    // answers null.
    Ref<TC> coordinator(coordinatorOf(root_.get()));
    ASSERT_TRUE(coordinator);
    EXPECT_FALSE(coordinator->isAnimated());
    EXPECT_DOUBLE_EQ(coordinator->transitionDuration(), 0);
    pump();
    EXPECT_TRUE(done);
    EXPECT_EQ(coordinatorOf(root_.get()), nullptr);
}

TEST_F(PresentationTransitions, ADismissalAskedForWhileThePresentationRunsWaitsForItsEnd) {
    Ref<UIViewController> sheet = plain();
    int dismissed = 0;
    root_->presentViewController(sheet.get(), true);
    // Asked for without animation, so if it did not wait it would be over after the single pump
    // below. That is why the checks after the pump can tell waiting from cutting the presentation
    // short.
    sheet->dismissViewControllerAnimated(false, [&] { ++dismissed; });
    pump();
    EXPECT_EQ(root_->presentedViewController(), sheet.get()) << "the presentation is not cut short";
    EXPECT_EQ(dismissed, 0);
    // 0.5 s covers the 0.35 s presentation and then the held dismissal, which takes no time of its
    // own. The completion must have run exactly once by then.
    objc::runloop::runFor(0.5);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(root_->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->presentingViewController(), nullptr);
    EXPECT_FALSE(sheet->isBeingPresented());
    EXPECT_FALSE(sheet->isBeingDismissed());
    EXPECT_EQ(countSubviewsOfClass(t.window.get(), "UITransitionView"), 0) << "the container left the window";

    // Asked twice while the dismissal runs: both completions run, once each, when it ends.
    root_->presentViewController(sheet.get(), false);
    // The presentation has to be over before the two dismissals are asked for. Otherwise both
    // would be waiting for it, and the test would not show what a second request does during a
    // running dismissal.
    pump();
    int first = 0, second = 0;
    sheet->dismissViewControllerAnimated(true, [&] { ++first; });
    sheet->dismissViewControllerAnimated(true, [&] { ++second; });
    objc::runloop::runFor(0.5);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(root_->presentedViewController(), nullptr);
}

TEST_F(PresentationTransitions, TheDismissalHasItsOwnCoordinatorAndItsAlongsideCompletionsRunBeforeTheCompletion) {
    Ref<UIViewController> sheet = plain();
    root_->presentViewController(sheet.get(), false);
    pump();
    std::vector<std::string> order;
    sheet->dismissViewControllerAnimated(true, [&] { order.push_back("completion"); });
    Ref<TC> coordinator(coordinatorOf(sheet.get()));
    ASSERT_TRUE(coordinator);
    // A dismissal goes the other way from a presentation: the sheet is the "from" controller and
    // the one that presented it is the "to" controller.
    EXPECT_EQ(objc::send(coordinator.get(), TC::sel::viewControllerForKey, UITransitionContextFromViewControllerKey), sheet.get());
    EXPECT_EQ(objc::send(coordinator.get(), TC::sel::viewControllerForKey, UITransitionContextToViewControllerKey), root_.get());
    // The animation block may be null; the completion is still kept and run at the end of the
    // transition.
    coordinator->animateAlongsideTransition(nullptr, [&](id) { order.push_back("alongside completion"); });
    objc::runloop::runFor(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"alongside completion", "completion"}));
}

// Adaptation by size class --------------------------------------------------------------------------

struct AdaptationCase {
    const char* what;
    bool pad;
    bool delegate;
    // Compared with the presentation controller's style, not with the controller's
    // modalPresentationStyle, which stays automatic in every case.
    long style;           // the resolved style
    bool dimmed;          // a dimming view behind the presented view
    CGRect frame;         // the presented view's frame in its container
};

// Page sheets span the width and reach the bottom: 57 + 787 = 844 on the phone, 34 + 1146 = 1180
// on the pad. Their top is 10 below the top safe area, 47 + 10 and 24 + 10. The form sheet is
// centred: (820 - 540) / 2 = 140 and (1180 - 620) / 2 = 280. A change to the pad's size or insets
// in SetUp changes these numbers too.
const AdaptationCase kAdaptationCases[] = {
    {"phone without delegate keeps the page sheet", false, false, UIModalPresentationPageSheet, true, {{0, 57}, {390, 787}}},
    {"phone with delegate adapts to full screen", false, true, UIModalPresentationFullScreen, false, {{0, 0}, {390, 844}}},
    {"pad without delegate keeps the page sheet", true, false, UIModalPresentationPageSheet, true, {{0, 34}, {820, 1146}}},
    {"pad with delegate adapts to a form sheet", true, true, UIModalPresentationFormSheet, true, {{140, 280}, {540, 620}}},
};

class Adaptation : public ControllerTest, public ::testing::WithParamInterface<AdaptationCase> {
protected:
    // Does not call the base's SetUp: the window depends on the case's device, so it is made here,
    // and the shared log is cleared here as well.
    void SetUp() override {
        if (GetParam().pad) {
            DeviceProfile pad;
            pad.idiom = UIUserInterfaceIdiomPad;
            pad.size = {820, 1180};
            pad.safeAreaPortrait = {24, 0, 20, 0};
            pad.statusBarHeightPortrait = 24;
            t = UIKitTesting::makeWindow(pad);
        } else {
            t = UIKitTesting::makeWindow();
        }
        controller_test::log().clear();
    }
};

TEST_P(Adaptation, TheDelegateAnswersForTheWindowsSizeClassAndTheSheetFollows) {
    const AdaptationCase& c = GetParam();
    Ref<UIViewController> root = plain();
    t.window->setRootViewController(root.get());
    t.window->layoutIfNeeded();
    Ref<KZTSizeClassDelegate> delegate = KZTSizeClassDelegate::new_();
    Ref<UIViewController> presented = plain();
    // The delegate must be set before presenting, since the style is settled as the presentation
    // starts. The presentation controller can be asked for this early, and the delegate given to
    // it here is the one the presentation then asks.
    if (c.delegate) objc::send(presented.get(), V::presentationController)->setDelegate(delegate.get());
    root->presentViewController(presented.get(), false);
    pump();
    Ref<UIPresentationController> pc = objc::send(presented.get(), V::presentationController);
    EXPECT_EQ(pc->presentationStyle(), c.style);
    EXPECT_EQ(presented->modalPresentationStyle(), UIModalPresentationAutomatic) << "the property keeps what was set";
    if (c.delegate) {
        // Exactly one question per presentation: asking again during layout would add an entry.
        // The ASSERT also guards the index on the next line.
        ASSERT_EQ(delegate->asked.size(), 1u);
        // The 820 point wide pad counts as regular and the 390 point wide phone as compact, which
        // leads to the form sheet and to full screen in turn.
        EXPECT_EQ(delegate->asked[0], c.pad ? UIUserInterfaceSizeClassRegular : UIUserInterfaceSizeClassCompact);
    }
    UIView* container = pc->containerView();
    ASSERT_TRUE(container);
    EXPECT_EQ(countSubviewsOfClass(container, "UIDimmingView"), c.dimmed ? 1 : 0);
    EXPECT_TRUE(CGRectEqualToRect(presented->view()->frame(), c.frame))
        << NSStringFromCGRect(presented->view()->frame())->utf8();
    // Taken down without animation and pumped once, so that the case ends with nothing presented.
    presented->dismissViewControllerAnimated(false);
    pump();
}

INSTANTIATE_TEST_SUITE_P(Table, Adaptation, ::testing::ValuesIn(kAdaptationCases), test_support::NameFromWhat());

// The key window when the key one leaves ----------------------------------------------------------

TEST_F(PresentationTransitions, TheFrontWindowLeftBecomesKeyWhenTheKeyWindowIsHiddenOrReleased) {
    Ref<UIWindow> second = UIWindow::alloc()->initWithWindowScene(t.scene.get());
    second->makeKeyAndVisible();
    EXPECT_TRUE(second->isKeyWindow());
    // The fixture's own window and this one.
    EXPECT_EQ(t.scene->windows()->count(), 2u);
    second->setHidden(true);
    EXPECT_TRUE(t.window->isKeyWindow()) << "hiding the key window gives the key to the window left";

    second->makeKeyAndVisible();
    EXPECT_EQ(t.scene->keyWindow(), second.get());
    // Drops the last reference, which works only because the scene does not keep its windows
    // alive. If it held them strongly, the window would stay key and the count below would stay at
    // 2.
    second = nullptr;  // released while key
    EXPECT_TRUE(t.window->isKeyWindow());
    EXPECT_EQ(t.scene->keyWindow(), t.window.get());
    EXPECT_EQ(t.scene->windows()->count(), 1u) << "a released window leaves its scene";
}

// Activity indicators -------------------------------------------------------------------------------

struct IndicatorCase {
    const char* what;
    bool hidesWhenStopped;
    bool start, stop;
    // Applied after any start and stop, so it has the last word on whether the indicator is
    // hidden.
    int explicitHidden;  // -1: not set
    bool animating, hidden;
};

// The last row shows that hiding is done at the stop and not worked out at each question: the
// indicator is stopped and hides when stopped, yet setHidden(false) afterwards leaves it shown. In
// the row before it, an indicator that does not hide by itself stays hidden once told to.
const IndicatorCase kIndicatorCases[] = {
    {"new indicator hides while stopped", true, false, false, -1, false, true},
    {"not hiding when stopped shows it", false, false, false, -1, false, false},
    {"started shows it", true, true, false, -1, true, false},
    {"started then stopped hides it again", true, true, true, -1, false, true},
    {"started then stopped without hiding stays shown", false, true, true, -1, false, false},
    {"explicitly hidden after stopping stays hidden", false, true, true, 1, false, true},
    {"explicitly shown after a stop holds", true, false, true, 0, false, false},
};

class IndicatorStates : public ::testing::TestWithParam<IndicatorCase> {};

TEST_P(IndicatorStates, ReadBackAfterTheirSetUp) {
    const IndicatorCase& c = GetParam();
    Ref<UIActivityIndicatorView> indicator = UIActivityIndicatorView::indicator(UIActivityIndicatorViewStyleMedium);
    // The order of these calls is part of what the table states: the rule for stopping comes
    // first, then start, then stop, then the explicit value. Moving setHidden before stopAnimating
    // would let the stop override it.
    indicator->setHidesWhenStopped(c.hidesWhenStopped);
    if (c.start) indicator->startAnimating();
    if (c.stop) indicator->stopAnimating();
    if (c.explicitHidden >= 0) indicator->setHidden(c.explicitHidden == 1);
    EXPECT_EQ(indicator->isAnimating(), c.animating);
    EXPECT_EQ(indicator->isHidden(), c.hidden);
}

INSTANTIATE_TEST_SUITE_P(Table, IndicatorStates, ::testing::ValuesIn(kIndicatorCases), test_support::NameFromWhat());

// Colour names ----------------------------------------------------------------------------------

struct ColorNameCase {
    const char* what;
    // Components from 0 to 1.
    CGFloat r, g, b, a;
    const char* name;
};

// Alpha goes before hue: "clear" has the components of red with alpha 0. Brightness adds a word to
// the hue, as for red at 0.4, which is "dark red", and 0.7, 0.8, 1, which is "light blue". Equal
// components give white, gray or black with no hue.
const ColorNameCase kColorNames[] = {
    {"red", 1, 0, 0, 1, "red"},           {"green", 0, 1, 0, 1, "green"},        {"blue", 0, 0, 1, 1, "blue"},
    {"orange", 1, 0.5, 0, 1, "orange"},   {"dark red", 0.4, 0, 0, 1, "dark red"}, {"light blue", 0.7, 0.8, 1, 1, "light blue"},
    {"white", 1, 1, 1, 1, "white"},       {"black", 0, 0, 0, 1, "black"},        {"gray", 0.5, 0.5, 0.5, 1, "gray"},
    {"clear", 1, 0, 0, 0, "clear"},       {"purple", 0.5, 0, 0.9, 1, "purple"},  {"yellow", 1, 1, 0, 1, "yellow"},
};

class ColorNames : public ::testing::TestWithParam<ColorNameCase> {};

TEST_P(ColorNames, AreSpokenByHueAndBrightness) {
    const ColorNameCase& c = GetParam();
    Ref<UIColor> color = UIColor::colorWithRed(c.r, c.g, c.b, c.a);
    EXPECT_EQ(UIColorAccessibilityName(color.get())->utf8(), c.name);
}

INSTANTIATE_TEST_SUITE_P(Table, ColorNames, ::testing::ValuesIn(kColorNames), test_support::NameFromWhat());

namespace {
// Taking the Ref by const reference keeps a temporary colour, such as the result of redColor(),
// alive until its name has been worked out.
Ref<NSString> nameOf(const Ref<UIColor>& color) { return UIColorAccessibilityName(color.get()); }
}  // namespace

TEST(ColorNamesOfFixedColors, NameTheirHueAlone) {
    EXPECT_EQ(nameOf(UIColor::redColor())->utf8(), "red");
    EXPECT_EQ(nameOf(UIColor::greenColor())->utf8(), "green");
    EXPECT_EQ(nameOf(UIColor::blueColor())->utf8(), "blue");
}

// Rows that size themselves ---------------------------------------------------------------------------

class KZTTallCell : public UITableViewCell {
    OBJC_CLASS(KZTTallCell, UITableViewCell)
};
OBJC_IMPLEMENTATION(KZTTallCell) {
    // The super call names KZTTallCell rather than the class of self, so the search starts above
    // this class even for an instance of a subclass. The width stays the one the superclass
    // answers; only the height is replaced, by a value that a row would not get by default.
    objc::addMethod(cls, UIView::sel::sizeThatFits, [](KZTTallCell* self, CGSize size) -> CGSize {
        CGSize base = objc::sendSuper(self, KZTTallCell::class_(), UIView::sel::sizeThatFits, size);
        return CGSizeMake(base.width, 123);
    });
}

class KZTTallRows : public NSObject {
    OBJC_CLASS(KZTTallRows, NSObject)
};
OBJC_IMPLEMENTATION(KZTTallRows) {
    objc::addMethod(cls, UITableView::sel::tableView_numberOfRowsInSection, [](KZTTallRows*, UITableView*, long) -> long { return 3; });
    // Dequeues by the identifier "Tall", so the table must have a class registered under it before
    // it asks for its first cell.
    objc::addMethod(cls, UITableView::sel::tableView_cellForRowAtIndexPath,
                    [](KZTTallRows*, UITableView* table, NSIndexPath* path) -> Ref<UITableViewCell> {
                        return objc::send(table, UITableView::sel::dequeueReusableCellWithIdentifier_forIndexPath, "Tall"_ns, path);
                    });
}

TEST_F(PresentationTransitions, AutomaticRowsTakeTheHeightTheirCellsSizeThatFitsAnswers) {
    Ref<UITableView> table = UITableView::make(CGRectMake(0, 0, 390, 800), UITableViewStylePlain);
    // Held here for the whole test, as a table view in UIKit does not own its data source.
    Ref<KZTTallRows> rows = KZTTallRows::new_();
    // Registration, automatic height and data source all come before the layout pass, which is
    // when the table asks for its cells and measures them.
    objc::send(table.get(), UITableView::sel::registerClass_forCellReuseIdentifier, KZTTallCell::class_(), "Tall"_ns);
    objc::send(table.get(), UITableView::sel::setRowHeight, UITableViewAutomaticDimension);
    objc::send(table.get(), UITableView::sel::setDataSource, static_cast<id>(rows.get()));
    root_->view()->addSubview(table.get());
    // Three rows of 123 make 369, less than the table's 800, so all three are in view and have
    // real cells to measure in this one pass.
    table->layoutIfNeeded();
    for (long row = 0; row < 3; ++row) {
        Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(row, 0);
        EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath(path).size.height, 123) << row;
    }
    // A plain cell answers the width it is given and its built-in views' height.
    Ref<UITableViewCell> cell = UITableViewCell::alloc()->initWithStyle(UITableViewCellStyleDefault, nullptr);
    // The height of 0 passed in is not a limit: the cell answers at least 44 all the same, while
    // the width comes back as given.
    CGSize fitted = objc::send(static_cast<UIView*>(cell.get()), UIView::sel::sizeThatFits, CGSizeMake(300, 0));
    EXPECT_DOUBLE_EQ(fitted.width, 300);
    EXPECT_GE(fitted.height, 44);
}
