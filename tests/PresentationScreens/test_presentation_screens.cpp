// The catalogue's presentation, page, child and window screens opened from the menu: the second
// window and the key window, the activity-indicator grid, the modal catalogue and what each of its
// rows presents (styles before and after loading, the custom sheet and its dimming view), the page
// view controller's pages, and the child-controller screens at two sizes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/Clock.h"
#include "Foundation/NSIndexPath.h"
#include "Foundation/NSRunLoop.h"
#include "Presentation/ActivityIndicatorsViewController.h"
#include "Presentation/ColorViewController.h"
#include "Presentation/UIViewController+Embedding.h"
#include "Presentation/DirectChildViewController.h"
#include "Presentation/CustomPresentation.h"
#include "Presentation/ModalViewControllers.h"
#include "Presentation/ModalsViewController.h"
#include "Presentation/PageViewController.h"
#include "Presentation/UIWindowViewController.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UIPageControl.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIStackView.h"
#include "UIKit/UITableView.h"
#include "support/TestNames.h"
#include "support/CatalogueScreens.h"

namespace {

// The lambda runs while the program starts up, ahead of the test bodies, so code that reads
// NSBUNDLE_MAIN_PATH finds it already set. The last argument, 1, replaces a value inherited from
// the shell. The returned true is there just to give the constant something to hold.
const bool kBundle = [] {
    setenv("NSBUNDLE_MAIN_PATH", KZT_APP_BUNDLE, 1);
    return true;
}();

// A null string becomes "(nil)", so a title that is absent fails as a readable mismatch instead of
// dereferencing null.
std::string text(const Ref<NSString>& s) { return s ? s->utf8() : std::string("(nil)"); }

// An absent colour compares as unequal. The null test covers just the first argument, so the
// expected colour has to exist.
bool isColor(const Ref<UIColor>& color, const Ref<UIColor>& expected) { return color && color->isEqual(expected.get()); }

// Copies the subviews into a vector in their stacking order, back to front, which is what the
// order checks below index into. The pointers are plain ones and keep nothing alive.
std::vector<UIView*> subviewsOf(UIView* v) {
    std::vector<UIView*> out;
    Ref<NSArray> subviews = v->subviews();
    for (auto* s : subviews->of<UIView>()) out.push_back(s);
    return out;
}

// Both rectangles are first grown outward to whole points, so fractions left by layout do not
// matter: x 0.2 with width 99.6 ends at 99.8 and becomes 0 to 100, equal to a plain 0 to 100. An
// edge at 100.1 would round up to 101 and differ.
bool sameRect(CGRect a, CGRect b) { return CGRectEqualToRect(CGRectIntegral(a), CGRectIntegral(b)); }

// Shared by the screen tests: a test calls open, inspects the screen inside tw_'s window, and
// TearDown then takes the presentation, the navigation controller and the window's root apart in
// that order.
class PresentationScreens : public ::testing::Test {
protected:
    // Declared first, so virtual time is in force before the window is made and is given up only
    // after the window and nav_ are destroyed; members go in reverse order.
    objc::clock::VirtualScope clock_;
    UIKitTesting::TestWindow tw_ = UIKitTesting::makeWindow();
    // Filled by open and null until then, which is why TearDown tests it before asking for a
    // presented controller.
    Ref<UINavigationController> nav_;
    void TearDown() override {
        // Dismissed without animation and followed by a turn of the run loop, so that work still
        // pending from the test runs while its controllers exist. Only then are the references
        // dropped, the queue drained once more and the UIKit state reset for the next test.
        if (nav_ && nav_->presentedViewController()) nav_->dismissViewControllerAnimated(false);
        objc::runloop::runFor(1);
        nav_ = nullptr;
        tw_.window->setRootViewController(nullptr);
        objc::runloop::drain();
        UIKitTesting::reset();
    }
    // Opens the item's screen in a navigation controller, as the menu pushes it.
    Ref<UIViewController> open(const std::string& title) {
        // The MenuScreen is a local that ends with this call, so the navigation controller is kept
        // in nav_ and the screen is handed to the caller. The drain runs whatever opening the
        // screen queued, so the caller sees it settled.
        test_support::MenuScreen opened(title, tw_.window.get());
        nav_ = opened.navigation;
        objc::runloop::drain();
        return opened.screen;
    }
};

}  // namespace

// The second window ---------------------------------------------------------------------------------

TEST_F(PresentationScreens, TheSecondWindowIsKeyOverTheCatalogueAndItsCloseItemGivesTheKeyBack) {
    Ref<UIViewController> opened = open("UIWindow subviews order");
    // The weak reference adds no owner of its own, and each use locks it. dyn gives null for an
    // object of another class, so the assertion below also checks that the menu item opened the
    // expected kind of screen.
    Weak<UIWindowViewController> screen(objc::dyn<UIWindowViewController>(opened.get()));
    ASSERT_TRUE(screen.lock());
    // A strong reference, because the window is still questioned after the close action has made
    // the screen let go of it.
    Ref<UIWindow> second(screen.lock()->secondWindow());
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isKeyWindow());
    EXPECT_EQ(tw_.scene->windows()->count(), 2u);
    EXPECT_EQ(second->windowScene(), tw_.scene.get());
    EXPECT_TRUE(CGRectEqualToRect(second->frame(), tw_.window->frame()));

    // The size is asserted rather than expected, since both elements are indexed straight
    // afterwards.
    std::vector<UIView*> order = subviewsOf(second.get());
    ASSERT_EQ(order.size(), 2u) << "the root controller's view and the gray bar";
    Ref<NSObject> rootObject = second->rootViewController();
    auto* root = objc::dyn<UINavigationController>(rootObject.get());
    ASSERT_TRUE(root);
    EXPECT_EQ(order[0], root->view()) << "the root view is installed at the back when the window shows";
    UIView* bar = order[1];
    // The bar runs the full width of the catalogue screen from the window's top left corner and is
    // 44 points high.
    EXPECT_TRUE(sameRect(bar->frame(), CGRectMake(0, 0, opened->view()->bounds().size.width, 44)));
    EXPECT_TRUE(isColor(bar->backgroundColor(), UIColor::systemGrayColor()));

    UIViewController* top = root->topViewController();
    EXPECT_EQ(text(top->navigationItem()->title()), "Window Subviews Order");
    EXPECT_TRUE(isColor(top->view()->backgroundColor(), UIColor::systemMintColor()));
    Ref<UIBarButtonItem> close = objc::send(top->navigationItem(), UINavigationItem::sel::leftBarButtonItem);
    ASSERT_TRUE(close);
    EXPECT_EQ(objc::send(close.get(), UIBarButtonItem::sel::systemItem), UIBarButtonSystemItemClose);
    EXPECT_EQ(text(objc::send(close.get(), UIBarItem::sel::accessibilityIdentifier)), "Back");

    // The close item: the second window leaves, the catalogue's is key again, the screen is popped.
    Ref<UIViewController> under = UIViewController::new_();
    // A plain controller is placed under the screen, because a navigation controller does not pop
    // its root: without it, the close action would have nothing to go back to.
    Ref<NSArray> stack = NSArray::of(under, opened);
    nav_->setViewControllers(stack.get(), false);
    objc::runloop::drain();
    Ref<UIWindowViewController> strong = screen.lock();
    // The action is sent directly, with the close item as its sender, as a tap would deliver it.
    // The strong reference holds the screen for the length of the call and is then cleared.
    objc::send(strong.get(), UIWindowViewController::sel::backAction, close.get());
    strong = nullptr;
    // Hiding the window and handing the key status back are checked before the run loop turns, so
    // they have to happen within the action itself. The pop is checked only after runFor.
    EXPECT_TRUE(second->isHidden());
    EXPECT_TRUE(tw_.window->isKeyWindow());
    objc::runloop::runFor(1);
    EXPECT_EQ(nav_->topViewController(), under.get());
    EXPECT_EQ(screen.lock()->secondWindow(), nullptr);
    opened = nullptr;
    // The screen has already given up its window, as checked above, so this drops the test's own
    // hold on it. The scene's count can fall from 2 to 1 only if nothing else keeps the window.
    second = nullptr;
    EXPECT_EQ(tw_.scene->windows()->count(), 1u) << "the released second window left the scene";
}

// The activity-indicator grid -------------------------------------------------------------------

struct IndicatorCell {
    const char* what;
    // Counted from zero and without the header: row 0 is the first row of indicators, and the test
    // adds 1 to step over the header row.
    int row, column;
    // The label's whole text, line breaks included, compared exactly.
    const char* text;
    // Repeats the last line of the text as a value, so the indicator itself is checked as well as
    // what the label says about it.
    bool hidden;
};

// Rows 0 and 1 hold medium indicators, 2 and 3 large ones. The pair to compare is row 0, columns 1
// and 3: both have HWS true and are not animating, but the one unhidden after it stopped reads
// hidden: false, so an explicit unhide outlasts the hiding that came from stopping.
const IndicatorCell kIndicatorCells[] = {
    {"medium shown", 0, 0, "style: medium\nHWS: false\nanimating: false\nhidden: false", false},
    {"medium hiding when stopped", 0, 1, "style: medium\nHWS: true\nanimating: false\nhidden: true", true},
    {"medium started and stopped", 0, 2, "style: medium\nHWS: false\nanimating: false\nhidden: false", false},
    {"medium stopped then unhidden", 0, 3, "style: medium\nHWS: true\nanimating: false\nhidden: false", false},
    {"medium started stopped and hidden", 1, 2, "style: medium\nHWS: false\nanimating: false\nhidden: true", true},
    {"medium stopped and hidden", 1, 3, "style: medium\nHWS: true\nanimating: false\nhidden: true", true},
    {"large shown", 2, 0, "style: large\nHWS: false\nanimating: false\nhidden: false", false},
    {"large stopped then unhidden", 2, 3, "style: large\nHWS: true\nanimating: false\nhidden: false", false},
    {"large started stopped and hidden", 3, 2, "style: large\nHWS: false\nanimating: false\nhidden: true", true},
};

// WithParamInterface is used instead of TestWithParam because PresentationScreens already derives
// from Test, and a second Test base would be ambiguous.
class IndicatorGrid : public PresentationScreens, public ::testing::WithParamInterface<IndicatorCell> {};

// Walks from the screen's single outer stack to the row, from the row to the label, and from the
// label to the indicator inside it. Each table entry opens a new screen, so a cell cannot be
// affected by an earlier one.
TEST_P(IndicatorGrid, EachLabelPrintsItsIndicatorsStates) {
    const IndicatorCell& c = GetParam();
    Ref<UIViewController> screen = open("Activity Indicators");
    std::vector<UIView*> top = subviewsOf(screen->view());
    ASSERT_EQ(top.size(), 1u);
    auto* outer = objc::dyn<UIStackView>(top[0]);
    ASSERT_TRUE(outer);
    Ref<NSArray> rows = outer->arrangedSubviews();
    ASSERT_EQ(rows->count(), 5u) << "the header row and four rows";
    auto* header = objc::dyn<UIStackView>(rows->objectAtIndex(0));
    EXPECT_EQ(text(objc::dyn<UILabel>(header->arrangedSubviews()->objectAtIndex(1))->text()), "hidesWhenStopped");
    auto* row = objc::dyn<UIStackView>(rows->objectAtIndex(size_t(c.row + 1)));
    auto* label = objc::dyn<UILabel>(row->arrangedSubviews()->objectAtIndex(size_t(c.column)));
    ASSERT_TRUE(label);
    EXPECT_EQ(text(label->text()), c.text);
    EXPECT_TRUE(isColor(label->backgroundColor(), UIColor::greenColor()));
    std::vector<UIView*> inside = subviewsOf(label);
    // The indicator is looked for as the label's front subview. An empty label gives null, which
    // the assertion reports, instead of a read past the end of the vector.
    auto* indicator = inside.empty() ? nullptr : objc::dyn<UIActivityIndicatorView>(inside.back());
    ASSERT_TRUE(indicator);
    EXPECT_EQ(indicator->isHidden(), c.hidden);
    EXPECT_EQ(indicator->frame().origin.x, 0);
    EXPECT_EQ(indicator->frame().origin.y, 0);
    // Five rows of equal height with 2-point gaps fill the safe area.
    UIEdgeInsets safe = screen->view()->safeAreaInsets();
    // Five rows have four gaps of 2 points between them, hence the 8. A safe height of 708 would
    // give rows of (708 - 8) / 5 = 140 points. The half point of tolerance leaves room for frames
    // rounded in layout.
    CGFloat height = screen->view()->bounds().size.height - safe.top - safe.bottom;
    EXPECT_NEAR(row->frame().size.height, (height - 8) / 5, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Table, IndicatorGrid, ::testing::ValuesIn(kIndicatorCells), test_support::NameFromWhat());

// The modal catalogue ---------------------------------------------------------------------------

struct ModalRow {
    const char* what;
    // The same index is used in both sections of the table and in the screen's items, so the three
    // must keep one order.
    long row;
    const char* presentedClass;
    // The two values are read from different objects: the first from a new instance that has only
    // been initialised, the second from the one the row presented.
    long styleBeforeLoad, styleAfterLoad;  // the presented controller's modalPresentationStyle
    long presentedWith;                    // the style its presentation controller presents with (phone)
};

// In the adaptive row the style stays automatic and the full screen comes from the controller's
// delegate. In the bogus row the style turns to full screen once the view loads, yet the
// presentation keeps the page sheet: a style set that late no longer changes a presentation
// already chosen.
const ModalRow kModalRows[] = {
    {"default", 0, "NonAdaptiveViewController", UIModalPresentationAutomatic, UIModalPresentationAutomatic, UIModalPresentationPageSheet},
    {"adaptive", 1, "AdaptivePresentationViewController", UIModalPresentationAutomatic, UIModalPresentationAutomatic,
     UIModalPresentationFullScreen},
    {"custom", 2, "CustomPresentationViewController", UIModalPresentationCustom, UIModalPresentationCustom, UIModalPresentationCustom},
    {"bogus", 3, "BogusModalViewController", UIModalPresentationAutomatic, UIModalPresentationFullScreen, UIModalPresentationPageSheet},
};

class ModalCatalogue : public PresentationScreens, public ::testing::WithParamInterface<ModalRow> {};

// Drives the table through its data source and delegate messages, so neither touches nor visible
// cells are needed. The row's cell is read from both sections, but only the one in section 0 is
// selected.
TEST_P(ModalCatalogue, EachRowPresentsANewScreenThatSetsUpItsOwnPresentation) {
    const ModalRow& c = GetParam();
    Ref<UIViewController> screen = open("Modal Presentation");
    auto* modals = objc::dyn<ModalsViewController>(screen.get());
    ASSERT_TRUE(modals);
    Ref<UITableView> table = modals->tableView();
    EXPECT_EQ(table->numberOfSections(), 2);
    for (long section = 0; section < 2; ++section) {
        Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(c.row, section);
        EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath(path).size.height, 300);
    }
    Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(c.row, 0);
    Ref<UITableViewCell> cell = objc::send(modals, UITableView::sel::tableView_cellForRowAtIndexPath, table.get(), path.get());
    std::string title = modals->items()[size_t(c.row)].title;
    // The first section wraps the item's title in double angle brackets and the second shows it
    // bare. The expected text is built from items(), so renaming an item does not break the check.
    EXPECT_EQ(text(cell->textLabel()->text()), "<<" + title + ">>");
    Ref<NSIndexPath> plainPath = NSIndexPath::indexPathForRow(c.row, 1);
    Ref<UITableViewCell> plainCell = objc::send(modals, UITableView::sel::tableView_cellForRowAtIndexPath, table.get(), plainPath.get());
    EXPECT_EQ(text(plainCell->textLabel()->text()), title);

    objc::send(modals, UITableView::sel::tableView_didSelectRowAtIndexPath, table.get(), path.get());
    // Asked of the navigation controller, not of the catalogue screen inside it: the presentation
    // is expected to be found on the container.
    UIViewController* presented = nav_->presentedViewController();
    ASSERT_TRUE(presented);
    // Compares the name of the object's own runtime class, so a subclass or a parent class would
    // not pass.
    EXPECT_STREQ(objc::class_getName(objc::object_getClass(presented)), c.presentedClass);
    EXPECT_EQ(presented->modalPresentationStyle(), c.styleAfterLoad);
    Ref<UIPresentationController> pc = objc::send(presented, UIViewController::sel::presentationController);
    EXPECT_EQ(pc->presentationStyle(), c.presentedWith);
    objc::runloop::drain();
    EXPECT_FALSE(presented->isBeingPresented()) << "presented without animation";

    // A second instance, not yet presented, reads the style its initialiser set.
    Ref<UIViewController> fresh = objc::ref_cast<UIViewController>(
        objc::send(objc::allocInstance(modals->items()[size_t(c.row)].viewController), NSObject::sel::init));
    // Nothing has asked this instance for its view. For the bogus row it still reads automatic
    // where the presented one read full screen, which places the change in loading and not in the
    // initialiser.
    EXPECT_EQ(fresh->modalPresentationStyle(), c.styleBeforeLoad);
}

INSTANTIATE_TEST_SUITE_P(Table, ModalCatalogue, ::testing::ValuesIn(kModalRows), test_support::NameFromWhat());

// Turned after it was presented, the default sheet sits where it would had it been presented turned:
// on a phone on its side it fills the screen.
TEST_F(PresentationScreens, TheDefaultSheetFollowsATurnOfTheDevice) {
    Ref<UIViewController> screen = open("Modal Presentation");
    auto* modals = objc::dyn<ModalsViewController>(screen.get());
    ASSERT_TRUE(modals);
    Ref<UITableView> table = modals->tableView();
    Ref<NSIndexPath> first = NSIndexPath::indexPathForRow(0, 0);
    objc::send(modals, UITableView::sel::tableView_didSelectRowAtIndexPath, table.get(), first.get());
    objc::runloop::drain();
    UIViewController* presented = nav_->presentedViewController();
    ASSERT_TRUE(presented);
    tw_.scene->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeRight);
    tw_.window->layoutIfNeeded();
    // Kept as a value, because turning the device back lays the same view out again. Both turns
    // need layoutIfNeeded, or the frame read would be the one from before the turn.
    CGRect frame = presented->view()->frame();
    tw_.scene->setInterfaceOrientationValue(UIInterfaceOrientationPortrait);
    tw_.window->layoutIfNeeded();
    EXPECT_EQ(frame, CGRectMake(0, 0, 844, 390)) << "a sheet in a compact height fills the screen";
    // Upright, the card starts 10 points below the safe area's top: with a top inset of 47 that is
    // y = 57.
    EXPECT_EQ(presented->view()->frame().origin.y, 10 + tw_.window->safeAreaInsets().top) << "a card again upright";
}

struct SizeClassCase {
    const char* what;
    long sizeClass;
    long answer;
};
// Only the regular width gives a sheet. Unspecified sits with compact, so the answer has to test
// for regular and not for compact.
const SizeClassCase kSizeClasses[] = {
    {"regular gives a form sheet", UIUserInterfaceSizeClassRegular, UIModalPresentationFormSheet},
    {"compact gives full screen", UIUserInterfaceSizeClassCompact, UIModalPresentationFullScreen},
    {"unspecified gives full screen", UIUserInterfaceSizeClassUnspecified, UIModalPresentationFullScreen},
};
class AdaptiveAnswers : public ::testing::TestWithParam<SizeClassCase> {};

// Needs no window: the presentation controller exists as soon as it is asked for, and the
// delegate's answer is fetched by sending the message with traits made for the case.
TEST_P(AdaptiveAnswers, ComeFromTheHorizontalSizeClassOnly) {
    Ref<AdaptivePresentationViewController> adaptive = objc::ref_cast<AdaptivePresentationViewController>(AdaptivePresentationViewController::new_());
    Ref<UIPresentationController> pc = objc::send(adaptive.get(), UIViewController::sel::presentationController);
    Ref<NSObject> delegate = pc->delegate();
    EXPECT_EQ(delegate.get(), static_cast<NSObject*>(adaptive.get())) << "its own delegate from its initialiser";
    // Only the horizontal class is set on these traits, so the answer cannot lean on a vertical
    // one.
    Ref<UITraitCollection> traits = UITraitCollection::traitCollectionWithHorizontalSizeClass(GetParam().sizeClass);
    long answer = objc::send(adaptive.get(), UIPresentationController::sel::adaptivePresentationStyleForPresentationController_traitCollection,
                             pc.get(), traits.get());
    EXPECT_EQ(answer, GetParam().answer);
    Ref<NonAdaptiveViewController> plain = objc::ref_cast<NonAdaptiveViewController>(NonAdaptiveViewController::new_());
    Ref<UIPresentationController> plainPC = objc::send(plain.get(), UIViewController::sel::presentationController);
    // The contrast case: a controller that does not adapt leaves its presentation controller
    // without a delegate.
    EXPECT_EQ(plainPC->delegate(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, AdaptiveAnswers, ::testing::ValuesIn(kSizeClasses), test_support::NameFromWhat());

// Presents without animation, checks the container's stacking and the sheet's geometry, then
// dismisses with animation to see the dimming view fade first and leave afterwards.
TEST_F(PresentationScreens, TheCustomSheetSitsOnTheBottomEdgeOverADimmingViewThatFadesInAndLeaves) {
    Ref<UIViewController> screen = open("Modal Presentation");
    Ref<CustomPresentationViewController> custom = objc::ref_cast<CustomPresentationViewController>(CustomPresentationViewController::new_());
    Ref<NSObject> transitioning = objc::send(custom.get(), UIViewController::sel::transitioningDelegate);
    EXPECT_EQ(transitioning.get(), static_cast<NSObject*>(custom->customTransitioningDelegate()));
    screen->presentViewController(custom.get(), false);
    Ref<UIPresentationController> made = objc::send(custom.get(), UIViewController::sel::presentationController);
    // pc is a plain pointer to the object that made holds, so made has to last for as long as pc
    // is used.
    auto* pc = objc::dyn<CustomPresentationController>(made.get());
    ASSERT_TRUE(pc);
    UIView* container = pc->containerView();
    ASSERT_TRUE(container);
    UIView* dimming = pc->backgroundView();
    std::vector<UIView*> inContainer = subviewsOf(container);
    ASSERT_EQ(inContainer.size(), 2u);
    EXPECT_EQ(inContainer[0], dimming) << "the dimming view lies under the sheet";
    EXPECT_EQ(inContainer[1], custom->view());
    // No time has passed since the presentation, yet the alpha is at its end value: without
    // animation, the work that runs alongside the transition is applied at once.
    EXPECT_NEAR(dimming->alpha(), 0.3, 1e-6) << "faded in alongside the transition";
    EXPECT_TRUE(CGRectEqualToRect(dimming->frame(), container->bounds()));
    objc::runloop::drain();
    tw_.window->layoutIfNeeded();

    CGRect sheet = custom->view()->frame();
    CGRect bounds = container->bounds();
    EXPECT_DOUBLE_EQ(sheet.size.width, bounds.size.width);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(sheet), CGRectGetMaxY(bounds));
    // The sheet may not come nearer than 24 points to the safe area's top, less half a point for
    // rounding. With an inset of 47, y must be at least 70.5, and the next check wants it beyond
    // 171, which shows that the content and not the limit decides the height.
    EXPECT_GE(sheet.origin.y, container->safeAreaInsets().top + 24 - 0.5);
    EXPECT_GT(sheet.origin.y, container->safeAreaInsets().top + 24 + 100) << "only as tall as its content";
    CALayer* layer = custom->view()->layer();
    EXPECT_DOUBLE_EQ(layer->cornerRadius(), 10);
    EXPECT_FLOAT_EQ(layer->shadowOpacity(), 0.3f);
    EXPECT_DOUBLE_EQ(layer->shadowRadius(), 10);
    EXPECT_TRUE(CGSizeEqualToSize(layer->shadowOffset(), CGSizeMake(0, 0)));
    // The shadow is drawn outside the view's bounds, so clipping would cut it off.
    EXPECT_FALSE(custom->view()->clipsToBounds());

    // "Dismiss" dismisses with animation; the dimming view fades out and leaves at the end.
    custom->dismissButton()->sendActionsForControlEvents(UIControlEventPrimaryActionTriggered);
    // The model value drops to 0 as soon as the fade starts, while the view stays in the container
    // until the transition has ended. That is why the superview is checked on both sides of
    // runFor.
    EXPECT_DOUBLE_EQ(dimming->alpha(), 0);
    EXPECT_TRUE(dimming->superview()) << "until the transition ends";
    objc::runloop::runFor(1);
    EXPECT_FALSE(dimming->superview());
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

// The page view controller ------------------------------------------------------------------------

TEST_F(PresentationScreens, ThePagesAreTitledFromTheirColoursNamesAndDoNotWrap) {
    Ref<UIViewController> opened = open("Page View Controller");
    auto* screen = objc::dyn<PageViewController>(opened.get());
    ASSERT_TRUE(screen);
    const auto& pages = screen->pages();
    ASSERT_EQ(pages.size(), 3u);
    const char* titles[] = {"Red page", "Green page", "Blue page"};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(text(pages[i]->title()), titles[i]);
    Ref<NSArray> shown = screen->viewControllers();
    EXPECT_EQ(shown->objectAtIndex(0), pages[0].get());
    using PS = UIPageViewController::sel;
    // The first page has nothing before it and, below, the last has nothing after it. A null
    // answer is how a page view controller's data source says that the paging stops there.
    EXPECT_EQ(objc::send(screen, PS::pageViewController_viewControllerBeforeViewController, screen, pages[0].get()), nullptr);
    Ref<UIViewController> second = objc::send(screen, PS::pageViewController_viewControllerAfterViewController, screen, pages[0].get());
    EXPECT_EQ(second.get(), pages[1].get());
    EXPECT_EQ(objc::send(screen, PS::pageViewController_viewControllerAfterViewController, screen, pages[2].get()), nullptr);
    // A controller that is not among the pages has no place in the order, so it gets no neighbour
    // instead of, say, the first page.
    Ref<UIViewController> stranger = UIViewController::new_();
    EXPECT_EQ(objc::send(screen, PS::pageViewController_viewControllerAfterViewController, screen, stranger.get()), nullptr);
    // The count and index are what the page view controller reads to set up its dots. The same 3
    // and 0 are looked for on the page control further down.
    EXPECT_EQ(objc::send(screen, PS::presentationCountForPageViewController, screen), 3);
    EXPECT_EQ(objc::send(screen, PS::presentationIndexForPageViewController, screen), 0);
    EXPECT_TRUE(isColor(pages[0]->view()->backgroundColor(), UIColor::redColor()));
    UIPageControl* dots = nullptr;
    for (UIView* v : subviewsOf(screen->view()))
        if (auto* control = objc::dyn<UIPageControl>(v)) dots = control;
    ASSERT_TRUE(dots) << "the page indicator shows, a page control";
    EXPECT_EQ(dots->numberOfPages(), 3);
    EXPECT_EQ(dots->currentPage(), 0);
    // The valid indices are 0 to 2; one step outside at either end gives null.
    EXPECT_EQ(PageContentViewController::page(3), nullptr);
    EXPECT_EQ(PageContentViewController::page(-1), nullptr);
}

struct TitleCase {
    const char* what;
    const char* name;
    const char* title;
};
// The title is the part after the last space, capitalised, with " page" added: "dark red" keeps
// "red" and gives "Red page". In "red " nothing follows the last space, so only " page" is left.
const TitleCase kTitles[] = {
    {"one word", "red", "Red page"},
    {"last word of several", "dark red", "Red page"},
    {"empty name", "", " page"},
    {"trailing space", "red ", " page"},
};
class PageTitles : public ::testing::TestWithParam<TitleCase> {};
TEST_P(PageTitles, TakeTheLastCapitalisedWord) {
    Ref<NSString> name = NSString::stringWithUTF8String(GetParam().name);
    EXPECT_EQ(text(PageContentViewController::titleForColorName(name.get())), GetParam().title);
}
INSTANTIATE_TEST_SUITE_P(Table, PageTitles, ::testing::ValuesIn(kTitles), test_support::NameFromWhat());

// Child controllers -----------------------------------------------------------------------------

class ChildScreens : public PresentationScreens, public ::testing::WithParamInterface<CGSize> {
protected:
    // Called after the screen is open, so the tests check that the children follow a change of
    // size, not just that they start out right. The layout is forced here because frames are read
    // straight after.
    void resize(CGSize size) {
        tw_.window->setFrame(CGRectMake(0, 0, size.width, size.height));
        tw_.window->layoutIfNeeded();
    }
};

TEST_P(ChildScreens, DirectChildrenFillTheFourQuadrants) {
    Ref<UIViewController> screen = open("Direct child");
    resize(GetParam());
    Ref<NSArray> children = screen->childViewControllers();
    ASSERT_EQ(children->count(), 4u);
    auto* orange = objc::dyn<ColorViewController>(children->objectAtIndex(3));
    ASSERT_TRUE(orange);
    EXPECT_EQ(text(orange->title()), "Orange View Controller");
    CGRect b = screen->view()->bounds();
    CGFloat w = b.size.width / 2, h = b.size.height / 2;
    // In the order of the children: top left, top right, bottom left, bottom right. For a view of
    // 390 by 844, w is 195 and h is 422, so the orange one, last, starts at (195, 422).
    CGRect expected[] = {CGRectMake(0, 0, w, h), CGRectMake(w, 0, w, h), CGRectMake(0, h, w, h), CGRectMake(w, h, w, h)};
    std::vector<UIView*> order = subviewsOf(screen->view());
    for (size_t i = 0; i < 4; ++i) {
        auto* child = objc::dyn<UIViewController>(children->objectAtIndex(i));
        EXPECT_EQ(child->parentViewController(), screen.get());
        EXPECT_EQ(order[i], child->view()) << "back to front in the order of adding";
        EXPECT_TRUE(sameRect(child->view()->frame(), expected[i])) << i << " " << NSStringFromCGRect(child->view()->frame())->utf8();
    }
}

TEST_P(ChildScreens, IndirectChildrenFillTheirOverlappingContainers) {
    Ref<UIViewController> screen = open("Indirect child");
    resize(GetParam());
    Ref<NSArray> children = screen->childViewControllers();
    ASSERT_EQ(children->count(), 2u);
    CGRect b = screen->view()->bounds();
    CGFloat w = b.size.width / 2, h = b.size.height / 2;
    // Each container is half the view's size and stands 20 points in from its own corner. At 390
    // by 844 the first covers x 20 to 215 and y 20 to 442, the second x 175 to 370 and y 402 to
    // 824, so they overlap in a 40 by 40 square.
    CGRect containers[] = {CGRectMake(20, 20, w, h), CGRectMake(w - 20, h - 20, w, h)};
    std::vector<UIView*> order = subviewsOf(screen->view());
    ASSERT_EQ(order.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        auto* child = objc::dyn<UIViewController>(children->objectAtIndex(i));
        // The child's view hangs in a container and not directly in the screen's view, so its
        // frame is compared with the container's bounds.
        EXPECT_EQ(child->view()->superview(), order[i]);
        EXPECT_TRUE(sameRect(order[i]->frame(), containers[i])) << NSStringFromCGRect(order[i]->frame())->utf8();
        EXPECT_TRUE(sameRect(child->view()->frame(), order[i]->bounds())) << NSStringFromCGRect(child->view()->frame())->utf8();
    }
    EXPECT_TRUE(isColor(screen->view()->backgroundColor(), UIColor::greenColor()));
}

// The same points upright and on their side, so a layout that mixes up width and height fails in
// one of the two.
INSTANTIATE_TEST_SUITE_P(Sizes, ChildScreens, ::testing::Values(CGSize{390, 844}, CGSize{844, 390}));

TEST(ChildEmbedding, AContainerWithZeroBoundsGivesAZeroFrameAndRemoveUndoesTheEmbedding) {
    Ref<UIViewController> parent = UIViewController::new_();
    // A new view has a zero frame, and it is embedded into before it gets a size. The child must
    // take that zero size without complaint and still follow later.
    Ref<UIView> container = UIView::new_();
    parent->view()->addSubview(container.get());
    Ref<ColorViewController> child = ColorViewController::make(UIColor::orangeColor(), ""_ns);
    kzt::embedChild(parent.get(), child.get(), container.get());
    EXPECT_TRUE(CGRectEqualToRect(child->view()->frame(), CGRectZero));
    EXPECT_EQ(text(child->title()), " View Controller");
    container->setFrame(CGRectMake(0, 0, 200, 100));
    // There is no window here to run a layout pass, so the container is laid out by hand before
    // the child's frame is read.
    container->layoutIfNeeded();
    EXPECT_TRUE(CGRectEqualToRect(child->view()->frame(), CGRectMake(0, 0, 200, 100))) << "it grows with its container";
    // Removing undoes each side of the embedding: the link to the parent, the place in the
    // container and the entry in the parent's list of children.
    kzt::removeChild(child.get());
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_EQ(child->view()->superview(), nullptr);
    EXPECT_EQ(parent->childViewControllers()->count(), 0u);
}
