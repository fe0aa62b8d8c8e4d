// The catalogue's collection screens opened from the menu on the phones they are drawn for: the frames
// of their items, headers and footers, the texts they show, and what taps, bar buttons, size changes
// and scrolling do to them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "Collections/CalculatedSizeCellsSectionedGridViewController.h"
#include "Collections/CircleLayoutViewController.h"
#include "Collections/GridViewController.h"
#include "Collections/OneRowCollectionViewViewController.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Data/PeriodicTable.h"
#include "Host/ScreenInspector.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UITabBarController.h"
#include "support/TestNames.h"
#include "support/CatalogueScreens.h"

namespace {

// The app's bundle is the main bundle, as when the app runs.
const bool kBundle = [] {
    // Runs while the program's globals are initialised, ahead of the tests, so the path is set
    // before a test asks for the main bundle. The last argument replaces a value already in the
    // environment.
    setenv("NSBUNDLE_MAIN_PATH", KZT_APP_BUNDLE, 1);
    // The value is of no interest; it gives the constant something to be initialised with, so that
    // the lambda runs.
    return true;
}();

// One periodic table shared by the tests, built at the first call. Expected texts and counts are
// taken from it instead of being written out.
const PeriodicTable& table() {
    static PeriodicTable t;
    return t;
}

// A default device profile with another size. The scale stays at the default, which the rendering
// test relies on when it expects three pixels to a point.
DeviceProfile phone(CGFloat width, CGFloat height) {
    DeviceProfile p;
    p.size = CGSizeMake(width, height);
    return p;
}

// The first collection view under `view`, depth first.
UICollectionView* firstCollection(UIView* view) {
    // The view itself is tried before its children, so passing a collection view returns that same
    // view.
    if (auto* cv = objc::dyn<UICollectionView>(view)) return cv;
    Ref<NSArray> subviews = view->subviews();
    if (subviews)
        for (auto* sub : subviews->of<UIView>())
            if (UICollectionView* found = firstCollection(sub)) return found;
    return nullptr;
}

// Takes the section first and the item second, the reverse of the UIKit call it wraps. `at(1, 0)`
// is the first item of section 1.
Ref<NSIndexPath> at(long section, long item) { return NSIndexPath::indexPathForItem(item, section); }

// The header or footer view now in the collection view, or null when there is none for that
// section. Use supplementaryFrame for sections that are scrolled away, as it asks the layout and
// needs no view.
UICollectionReusableView* supplementary(UICollectionView* cv, const char* kind, long section) {
    Ref<NSString> k = NSStr(kind);
    Ref<NSIndexPath> path = at(section, 0);
    return objc::send(cv, UICollectionView::sel::supplementaryViewForElementKind_atIndexPath, k.get(), path.get());
}

// The frame the layout gives a section's header or footer.
CGRect supplementaryFrame(UICollectionView* cv, const char* kind, long section) {
    Ref<UICollectionViewLayout> layout = cv->collectionViewLayout();
    Ref<NSString> k = NSStr(kind);
    Ref<NSIndexPath> path = at(section, 0);
    Ref<UICollectionViewLayoutAttributes> a =
        objc::send(layout.get(), UICollectionViewLayout::sel::layoutAttributesForSupplementaryViewOfKind_atIndexPath, k.get(), path.get());
    // CGRectNull stands for a section without such an element. Its origin is infinite, so callers
    // that compare positions must test for it first.
    return a ? a->frame() : CGRectNull;
}

// Compares the underlying Core Graphics colours rather than the UIColor objects. The two
// references keep those colours alive for the comparison.
bool sameColor(const Ref<UIColor>& a, const Ref<UIColor>& b) {
    Ref<CGColor> ca = a->CGColor(), cb = b->CGColor();
    return CGColorEqualToColor(ca.get(), cb.get());
}

// The text of a grid cell, header or footer. A view of another class, a missing label and a label
// without text all give an empty string, so an empty result alone does not prove that the view
// exists.
std::string labelText(UIView* view) {
    UILabel* label = nullptr;
    if (auto* cell = objc::dyn<GridCell>(view)) label = cell->label();
    if (auto* header = objc::dyn<GridHeader>(view)) label = header->label();
    if (auto* footer = objc::dyn<GridFooter>(view)) label = footer->label();
    Ref<NSString> text = label ? label->text() : nullptr;
    return text ? text->utf8() : std::string();
}

// Checks the four numbers separately, so a failure tells which one is off, and prints the whole
// actual frame beside it. A tolerance of 0 demands exact equality.
void expectFrame(CGRect actual, CGRect expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance) << what << " " << NSStringFromCGRect(actual)->utf8();
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance) << what << " " << NSStringFromCGRect(actual)->utf8();
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance) << what << " " << NSStringFromCGRect(actual)->utf8();
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance) << what << " " << NSStringFromCGRect(actual)->utf8();
}

// Owns the window and navigation controller of the screen under test, so both outlive the call to
// `open` and last until TearDown.
class CollectionScreens : public ::testing::Test {
protected:
    UIKitTesting::TestWindow tw_;
    Ref<UINavigationController> nav_;
    void TearDown() override {
        // The controller is let go before the UIKit state is reset, so the fixture does not hold
        // on to it across the reset.
        nav_ = nullptr;
        UIKitTesting::reset();
    }
    // Opens the item's screen in a navigation controller on a phone of the size given, as the menu
    // pushes it.
    Ref<UIViewController> open(const std::string& title, CGSize size = CGSizeMake(390, 844)) {
        tw_ = UIKitTesting::makeWindow(phone(size.width, size.height));
        // The window must exist first, as the menu is opened in it. `opened` is a local, so the
        // navigation controller is kept in the fixture and the screen is returned as a counted
        // reference.
        test_support::MenuScreen opened(title, tw_.window.get());
        nav_ = opened.navigation;
        return opened.screen;
    }
    // Runs the pending layout now. Tests call it after scrolling or changing sizes, before they
    // read frames.
    void layout() { tw_.window->layoutIfNeeded(); }
};

// Every screen opens, lays out and renders ---------------------------------------------------------

struct OpenCase {
    // `title` serves twice, as the menu entry to open and as the navigation title expected
    // afterwards. `screenClass` is the runtime class name, compared as text.
    const char* what;
    const char* title;
    const char* screenClass;
    // The layouts that place entries by their position in the list for a rectangle (not by item)
    // may put cells of the list for the bounds outside the bounds.
    bool withinBounds = true;
};

// The two rows that end in false skip the check that cells meet the bounds; the other rows take
// the default.
const OpenCase kScreens[] = {
    {"plain grid", "Plain Grid", "SimpleGridViewController"},
    {"grid sections", "Grid Sections", "SectionedGridViewController"},
    {"pinned sections", "Pinned Grid Sections", "PinnedSectionsGridViewController"},
    {"custom sections", "Grid Custom Sections", "CustomSectionsGridViewController"},
    {"multi pinned", "Multi-Pinned Grid Custom Sections", "MultiPinnedSectionsGridViewController"},
    {"image background", "Image Background Grid", "ImageBackgroundGridViewController"},
    {"collection view controller", "Collection View Controller", "CollectionViewController"},
    {"customized subviews", "Customized Cell Subviews View Controller", "CustomizedSubviewsCellViewController"},
    {"calculated size", "Calculated Size Item Grid", "CalculatedSizeCellsSectionedGridViewController"},
    {"constraint sized", "Constraint Sized Collection View Cells", "ConstraintSizedCellsCollectionViewViewController"},
    {"overridden attributes", "Collection View Flow Layout with Overridden Attributes", "AttributesOverriddenCollectionViewController", false},
    {"circle", "Circle", "CircleLayoutViewController"},
    {"one column", "One column flow layout", "OneColumnFlowLayoutTabBarController"},
    {"one row", "One row flow layout", "OneRowCollectionViewViewController", false},
};

// The fixture derives from the plain Test class, so the parameter comes in through
// WithParamInterface rather than TestWithParam.
class EveryScreen : public CollectionScreens, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(EveryScreen, OpensFromTheMenuShowsCellsOnScreenAndRenders) {
    const OpenCase& c = GetParam();
    Ref<UIViewController> screen = open(c.title);
    EXPECT_STREQ(objc::class_getName(objc::object_getClass(screen.get())), c.screenClass);
    EXPECT_EQ(screen->navigationItem()->title()->utf8(), c.title);
    UICollectionView* cv = firstCollection(screen->view());
    ASSERT_TRUE(cv);
    Ref<NSArray> cells = cv->visibleCells();
    // Stops here if nothing is shown, since the loop below would pass without checking a single
    // cell.
    ASSERT_GT(cells->count(), 0u);
    // Every visible cell has a finite frame and lies inside the collection view's bounds at least in part.
    CGRect bounds = cv->bounds();
    for (auto* cell : cells->of<UICollectionViewCell>()) {
        CGRect f = cell->frame();
        // A layout that divides by zero would give infinite or NaN numbers, which the rectangle
        // test alone might not report clearly.
        EXPECT_TRUE(std::isfinite(f.origin.x) && std::isfinite(f.origin.y) && f.size.width > 0 && f.size.height > 0);
        if (c.withinBounds) {
            EXPECT_TRUE(CGRectIntersectsRect(f, bounds)) << NSStringFromCGRect(f)->utf8();
        }
    }
    // The screen renders as the runner captures it: the window's image is the screen's size in pixels.
    Ref<CGImage> image = host::renderScreen();
    ASSERT_TRUE(image);
    // 390 points at three pixels each make an image 1170 pixels wide. `open` uses the 390-point
    // phone unless told otherwise.
    EXPECT_EQ(CGImageGetWidth(image.get()), 390u * 3);
}

INSTANTIATE_TEST_SUITE_P(Table, EveryScreen, ::testing::ValuesIn(kScreens), test_support::NameFromWhat());

// Frames at the phones' widths ---------------------------------------------------------------------

enum class Element { item, header, footer };

// One element of one screen at one phone width. The frame is in the collection view's content
// coordinates, so its y counts from the top of the content, not of the screen.
struct FrameCase {
    const char* what;
    const char* title;
    CGFloat width;
    Element element;
    // `item` matters for cells alone; headers and footers are looked up by section.
    long section, item;
    CGRect frame;
    double tolerance;
};

// Flow-layout lines that are followed by another spread their items over the width: on 390 points six
// 50-point items leave 90 points for five gaps (18 each), on 375 points 75 (15 each).
const FrameCase kFrames[] = {
    {"plain grid first item", "Plain Grid", 390, Element::item, 0, 0, {{0, 0}, {50, 50}}, 0.01},
    {"plain grid spread line", "Plain Grid", 390, Element::item, 0, 1, {{68, 0}, {50, 50}}, 0.01},
    {"plain grid second line", "Plain Grid", 390, Element::item, 0, 6, {{0, 67}, {50, 50}}, 0.01},
    {"plain grid on 375 points", "Plain Grid", 375, Element::item, 0, 5, {{325, 0}, {50, 50}}, 0.01},
    {"sections header", "Grid Sections", 390, Element::header, 0, 0, {{0, 0}, {390, 70}}, 0.01},
    {"sections first item", "Grid Sections", 390, Element::item, 0, 0, {{5, 80}, {50, 50}}, 0.01},
    {"sections last line keeps the minimum spacing", "Grid Sections", 390, Element::item, 0, 1, {{68, 80}, {50, 50}}, 0.01},
    {"sections footer", "Grid Sections", 390, Element::footer, 0, 0, {{0, 150}, {390, 20}}, 0.01},
    {"sections second header", "Grid Sections", 390, Element::header, 1, 0, {{0, 170}, {390, 70}}, 0.01},
    // Items of 50 + 2i + 2s points, centred in their line; section s inset by (10, 5, 20, 8) + s.
    {"custom sections first item", "Grid Custom Sections", 390, Element::item, 0, 0, {{5, 81}, {50, 50}}, 0.01},
    {"custom sections second item", "Grid Custom Sections", 390, Element::item, 0, 1, {{68, 80}, {52, 52}}, 0.01},
    {"custom sections first footer", "Grid Custom Sections", 390, Element::footer, 0, 0, {{0, 152}, {390, 20}}, 0.01},
    {"custom sections second section header", "Grid Custom Sections", 390, Element::header, 1, 0, {{0, 172}, {390, 75}}, 0.01},
    // Five items of 52 to 60 points fill the first line of 375 points: 95 points over four gaps.
    {"custom sections second section item", "Grid Custom Sections", 390, Element::item, 1, 1, {{81.75, 261}, {54, 54}}, 0.01},
    {"calculated size on 375 points", "Calculated Size Item Grid", 375, Element::item, 0, 0, {{5, 80}, {174.5, 190.5}}, 0.01},
    {"calculated size second column", "Calculated Size Item Grid", 375, Element::item, 0, 1, {{192.5, 80}, {174.5, 190.5}}, 0.01},
    {"calculated size on 414 points", "Calculated Size Item Grid", 414, Element::item, 0, 0, {{5, 80}, {194, 127.6}}, 0.1},
    {"overridden attributes first", "Collection View Flow Layout with Overridden Attributes", 390, Element::item, 0, 0, {{6, 6}, {100, 50}}, 0.01},
    {"overridden attributes third", "Collection View Flow Layout with Overridden Attributes", 390, Element::item, 0, 2, {{188, 6}, {100, 50}}, 0.01},
    {"overridden attributes fourth", "Collection View Flow Layout with Overridden Attributes", 390, Element::item, 0, 3, {{6, 62}, {70, 50}}, 0.01},
    {"overridden attributes ninth", "Collection View Flow Layout with Overridden Attributes", 390, Element::item, 0, 8, {{188, 118}, {100, 50}}, 0.01},
    {"one column header", "One column flow layout", 390, Element::header, 0, 0, {{0, 0}, {390, 150}}, 0.01},
    // Cells sized by their constraints: the width less 20, 60 + n points high, one a line, each in the
    // middle of its line.
    {"constraint sized first", "Constraint Sized Collection View Cells", 390, Element::item, 0, 0, {{10, 0}, {370, 60}}, 0.01},
    {"constraint sized second", "Constraint Sized Collection View Cells", 390, Element::item, 0, 1, {{10, 77}, {370, 61}}, 0.01},
    {"constraint sized on 375 points", "Constraint Sized Collection View Cells", 375, Element::item, 0, 2, {{10, 155}, {355, 62}}, 0.01},
    {"collection view controller", "Collection View Controller", 390, Element::item, 0, 1, {{68, 0}, {50, 50}}, 0.01},
};

// Some of the sums behind the table. In "Grid Sections" the 70-point header plus an inset of 10
// puts items at 80; 50 points of item and 20 of bottom inset put the footer at 150. In the
// constraint-sized screen the lines are 17 apart: 60 + 17 = 77, then 77 + 61 + 17 = 155.
class ScreenFrames : public CollectionScreens, public ::testing::WithParamInterface<FrameCase> {};

// The second custom section shows how the rules combine. Insets of 6 and 9 leave 375 points, items
// of 52 to 60 take 280, and the remaining 95 make gaps of 23.75, so item 1 starts at 6 + 52 +
// 23.75 = 81.75. Its line starts at 172 + 75 + 11 = 258, and centring 54 in 60 adds 3, giving 261.
TEST_P(ScreenFrames, MatchTheScreensLayout) {
    const FrameCase& c = GetParam();
    // The height is the same for all rows; the width is what decides how the lines break and
    // spread.
    Ref<UIViewController> screen = open(c.title, CGSizeMake(c.width, 844));
    UICollectionView* cv = firstCollection(screen->view());
    ASSERT_TRUE(cv);
    UIView* view = nullptr;
    switch (c.element) {
        // A collection view returns no cell for an item that is off screen, so a row must name
        // something visible right after opening.
        case Element::item: view = cv->cellForItemAtIndexPath(at(c.section, c.item)); break;
        case Element::header: view = supplementary(cv, "UICollectionElementKindSectionHeader", c.section); break;
        case Element::footer: view = supplementary(cv, "UICollectionElementKindSectionFooter", c.section); break;
    }
    // A missing view ends the case here, before its frame is read.
    ASSERT_TRUE(view) << c.what;
    expectFrame(view->frame(), c.frame, c.tolerance, c.what);
}

INSTANTIATE_TEST_SUITE_P(Table, ScreenFrames, ::testing::ValuesIn(kFrames), test_support::NameFromWhat());

// Texts ------------------------------------------------------------------------------------------------

TEST_F(CollectionScreens, SectionedGridsShowPeriodTitlesSymbolsAndCounts) {
    Ref<UIViewController> screen = open("Grid Sections");
    UICollectionView* cv = firstCollection(screen->view());
    // Sections correspond to periods. They count from 0 while the titles count from 1, so section
    // 0 reads "Period 1".
    ASSERT_EQ(cv->numberOfSections(), table().numberOfPeriods());
    EXPECT_EQ(labelText(supplementary(cv, "UICollectionElementKindSectionHeader", 0)), "Period 1");
    EXPECT_EQ(labelText(supplementary(cv, "UICollectionElementKindSectionFooter", 0)), table().subtitleOfPeriod(0));
    EXPECT_EQ(labelText(cv->cellForItemAtIndexPath(at(0, 0))), table().elementAt(0, 0)->symbol);
    EXPECT_EQ(labelText(cv->cellForItemAtIndexPath(at(0, 1))), table().elementAt(0, 1)->symbol);
    auto* header = supplementary(cv, "UICollectionElementKindSectionHeader", 0);
    EXPECT_TRUE(sameColor(header->backgroundColor(), UIColor::yellowColor()));
    auto* cell = objc::dyn<GridCell>(cv->cellForItemAtIndexPath(at(0, 0)));
    ASSERT_TRUE(cell);
    // The colour sits on the cell's content view, not on the cell itself, whereas the header above
    // carries its own.
    EXPECT_TRUE(sameColor(cell->contentView()->backgroundColor(), UIColor::cyanColor()));
}

// The first three periods are left without items on this screen, yet their headers remain.
TEST_F(CollectionScreens, MultiPinnedEmptySectionsShowOnlyGrowingHeaders) {
    Ref<UIViewController> screen = open("Multi-Pinned Grid Custom Sections");
    UICollectionView* cv = firstCollection(screen->view());
    for (long s = 0; s < 3; ++s) {
        EXPECT_EQ(cv->numberOfItemsInSection(s), 0);
        UIView* header = supplementary(cv, "UICollectionElementKindSectionHeader", s);
        ASSERT_TRUE(header) << s;
        // Headers grow by five points a section: 70, 75 and 80 for sections 0 to 2.
        EXPECT_DOUBLE_EQ(header->frame().size.height, 70 + 5 * s);
        EXPECT_FALSE(supplementary(cv, "UICollectionElementKindSectionFooter", s)) << s;
    }
    // The fourth section is the first with items, and it has its period's full number.
    EXPECT_EQ(cv->numberOfItemsInSection(3), table().numberOfElementsInPeriod(3));
}

TEST_F(CollectionScreens, ImageBackgroundGridShowsTheFirstEighteenElements) {
    Ref<UIViewController> screen = open("Image Background Grid");
    UICollectionView* cv = firstCollection(screen->view());
    ASSERT_TRUE(cv);
    // The count is fixed by the screen and does not follow the table's size.
    ASSERT_EQ(cv->numberOfItemsInSection(0), 18);
    UIView* background = objc::send(cv, UICollectionView::sel::backgroundView);
    EXPECT_TRUE(background) << "the storyboard's background image";
}

// The prototype's constraints centre each symbol in its cell, as the storyboard says.
TEST_F(CollectionScreens, ImageBackgroundGridCentresEachSymbolInItsCell) {
    Ref<UIViewController> screen = open("Image Background Grid");
    UICollectionView* cv = firstCollection(screen->view());
    ASSERT_TRUE(cv);
    // Counts the cells really checked, as the loop passes over items that have none.
    int seen = 0;
    for (long item = 0; item < cv->numberOfItemsInSection(0); ++item) {
        UICollectionViewCell* cell = cv->cellForItemAtIndexPath(at(0, item));
        // Items beyond the visible area have no cell to measure.
        if (!cell) continue;
        UILabel* label = nullptr;
        for (UIView* v : cell->contentView()->subviews()->of<UIView>())
            if (auto* l = objc::dyn<UILabel>(v)) label = l;
        ASSERT_TRUE(label) << item;
        // A label's frame is relative to its superview. Converting it to the cell's coordinates
        // also takes in an offset of the content view, which comparing the raw frames would miss.
        CGRect inCell = label->superview()->convertRectToView(label->frame(), cell);
        CGRect bounds = cell->bounds();
        EXPECT_GT(inCell.size.width, 0) << item;
        // Half a point of tolerance leaves room for label frames rounded to whole pixels.
        EXPECT_NEAR(CGRectGetMidX(inCell), CGRectGetMidX(bounds), 0.5) << item << " " << label->text()->utf8();
        EXPECT_NEAR(CGRectGetMidY(inCell), CGRectGetMidY(bounds), 0.5) << item << " " << label->text()->utf8();
        ++seen;
    }
    // Without this the test would pass with no cell on screen at all.
    EXPECT_GT(seen, 10) << "the cells on screen";
}

// The first label of a view with the text given, depth first.
UILabel* labelWithText(UIView* view, const std::string& text) {
    // A label with another text does not end the search; its own subviews are looked at too.
    if (auto* label = objc::dyn<UILabel>(view)) {
        Ref<NSString> t = label->text();
        if (t && t->utf8() == text) return label;
    }
    Ref<NSArray> subviews = view->subviews();
    if (subviews)
        for (auto* sub : subviews->of<UIView>())
            if (UILabel* found = labelWithText(sub, text)) return found;
    return nullptr;
}

// Two kinds of cell are told apart by where their label hangs: one adds it straight to the cell,
// the other to the content view. Both labels must fill the 50-point square exactly.
TEST_F(CollectionScreens, CustomizedSubviewCellsBuildTheirLabelsFromTheirBoundsAtCreation) {
    Ref<UIViewController> screen = open("Customized Cell Subviews View Controller");
    UICollectionView* cv = firstCollection(screen->view());
    ASSERT_TRUE(cv);
    ASSERT_EQ(cv->numberOfItemsInSection(0), 4);
    UICollectionViewCell* direct = cv->cellForItemAtIndexPath(at(0, 0));
    UICollectionViewCell* content = cv->cellForItemAtIndexPath(at(0, 1));
    // Both cells must be on screen before their view trees are searched.
    ASSERT_TRUE(direct && content);
    UILabel* directLabel = labelWithText(direct, "Direct");
    ASSERT_TRUE(directLabel);
    EXPECT_EQ(directLabel->superview(), static_cast<UIView*>(direct)) << "added to the cell, above the content view";
    expectFrame(directLabel->frame(), CGRectMake(0, 0, 50, 50), 0, "direct label");
    UILabel* contentLabel = labelWithText(content, "Content");
    ASSERT_TRUE(contentLabel);
    EXPECT_EQ(contentLabel->superview(), content->contentView());
    expectFrame(contentLabel->frame(), CGRectMake(0, 0, 50, 50), 0, "content label");
    EXPECT_TRUE(sameColor(contentLabel->backgroundColor(), UIColor::greenColor()));
}

// Interaction ------------------------------------------------------------------------------------------

TEST_F(CollectionScreens, PinnedHeadersStayAtTheTopWhileTheirSectionScrolls) {
    Ref<UIViewController> screen = open("Pinned Grid Sections");
    UICollectionView* cv = firstCollection(screen->view());
    // Bars over the collection view push its visible area down by this inset, so it goes into the
    // offset below.
    UIEdgeInsets inset = cv->adjustedContentInset();
    // Scroll into the fourth period: its header stands at the top of the visible area.
    CGFloat sectionTop = supplementaryFrame(cv, "UICollectionElementKindSectionHeader", 3).origin.y;
    // The visible area begins at offset plus top inset, so this puts its upper edge 40 points
    // below the header's natural place. With an inset of 100 and a header at 500, the offset is
    // 440 and the edge lies at 540.
    cv->setContentOffset(CGPointMake(0, sectionTop + 40 - inset.top));
    layout();
    UIView* header = supplementary(cv, "UICollectionElementKindSectionHeader", 3);
    ASSERT_TRUE(header);
    // An unpinned header would still be at `sectionTop`; the pinned one has moved down by the 40
    // points scrolled. That is why `sectionTop` had to be read before scrolling.
    EXPECT_DOUBLE_EQ(header->frame().origin.y, sectionTop + 40);
    EXPECT_EQ(labelText(header), "Period 4");
}

TEST_F(CollectionScreens, CalculatedGridBarButtonsChangeSizesAndTitle) {
    Ref<UIViewController> screen = open("Calculated Size Item Grid", CGSizeMake(414, 896));
    auto* grid = objc::dyn<CalculatedSizeCellsSectionedGridViewController>(screen.get());
    ASSERT_TRUE(grid);
    UICollectionView* cv = grid->collectionView();
    Ref<NSArray> buttons = screen->navigationItem()->rightBarButtonItems();
    // The taps below go by position in this array: 0 raises the power and 2 the bias.
    ASSERT_EQ(buttons->count(), 4u);
    // Acts as a bar button does, without a touch: it reads the button's target and action and
    // sends the action with the button as sender. The layout pass afterwards makes the new sizes
    // readable.
    auto tap = [&](long index) {
        auto* b = objc::dyn<UIBarButtonItem>(buttons->objectAtIndex(index));
        Ref<NSObject> target = objc::send(b, UIBarButtonItem::sel::target);
        SEL action = objc::send(b, UIBarButtonItem::sel::action);
        objc::sendNamed<void, id>(target.get(), action, static_cast<id>(b));
        layout();
    };
    // Held as a value, since the cell's frame changes with the taps.
    CGSize before = cv->cellForItemAtIndexPath(at(0, 0))->frame().size;
    tap(2);  // bias "+"
    CGSize raised = cv->cellForItemAtIndexPath(at(0, 0))->frame().size;
    EXPECT_DOUBLE_EQ(raised.width, before.width);
    // The bias is added to the height after scaling, so one step is worth exactly one point, and
    // the width stays as it was.
    EXPECT_NEAR(raised.height, before.height + 1, 1e-9);
    tap(0);  // power "+": the factor is below 1 on 414 points, so items get lower
    EXPECT_LT(cv->cellForItemAtIndexPath(at(0, 0))->frame().size.height, raised.height);
    // The title the screen opened with has given way to the settings in force after the two taps.
    EXPECT_EQ(screen->navigationItem()->title()->utf8(), "17.0 - 5.45");

    // Footers further down than 8192 pixels (on this 3x phone) show no text; those above keep theirs.
    CGFloat limit = 8192.0 / 3, top = cv->adjustedContentInset().top;
    // Stays at -1 until a footer beyond the limit is found. The limit is 8192 / 3, about 2730.67
    // points.
    long below = -1;
    for (long s = 0; s < cv->numberOfSections() && below < 0; ++s) {
        CGRect f = supplementaryFrame(cv, "UICollectionElementKindSectionFooter", s);
        // The null rectangle has an infinite origin and would count as beyond the limit, so it is
        // ruled out first. The top inset is added because the limit is measured with it included.
        if (!CGRectIsNull(f) && f.origin.y + top > limit) below = s;
    }
    // Section 0 would not do either: the test also needs the footer of the section before.
    ASSERT_GT(below, 0);
    // Brings a footer on screen, 300 points below the offset, lays out, and then asks for its
    // view, which would not be there while the footer is scrolled away.
    auto footerOf = [&](long s) {
        cv->setContentOffset(CGPointMake(0, supplementaryFrame(cv, "UICollectionElementKindSectionFooter", s).origin.y - 300));
        layout();
        return supplementary(cv, "UICollectionElementKindSectionFooter", s);
    };
    UIView* blank = footerOf(below);
    ASSERT_TRUE(blank);
    // The footer view is still made beyond the limit; just its text is missing.
    EXPECT_EQ(labelText(blank), "");
    // The neighbour directly above lies on the near side of the limit, so the two checks close in
    // on the boundary from both sides.
    UIView* kept = footerOf(below - 1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(labelText(kept), table().subtitleOfPeriod(below - 1));
}

// Removes an item and adds one by real taps. After both, the screen's own count, the data source
// and the visible cells have to agree.
TEST_F(CollectionScreens, CircleTapsRemoveTheItemHitAndAddOneOnAMiss) {
    Ref<UIViewController> screen = open("Circle");
    auto* circle = objc::dyn<CircleLayoutViewController>(screen.get());
    ASSERT_TRUE(circle);
    Ref<UICollectionView> circleView = circle->collectionView();
    UICollectionView* cv = circleView.get();
    Ref<UICollectionViewLayout> circleLayout = cv->collectionViewLayout();
    auto* layoutObject = objc::dyn<CircleLayout>(circleLayout.get());
    ASSERT_TRUE(layoutObject);
    CGRect f = cv->frame();
    // The circle follows the shorter side: a view 390 points wide and taller than that has a
    // radius of 390 / 2.5 = 156.
    EXPECT_DOUBLE_EQ(layoutObject->radius(), std::min(f.size.width, f.size.height) / 2.5);
    UIView* first = cv->cellForItemAtIndexPath(at(0, 0));
    ASSERT_TRUE(first);
    CGPoint centre = layoutObject->center();
    // Item 0 sits at angle zero, straight to the right of the centre and level with it.
    EXPECT_NEAR(CGRectGetMidX(first->frame()), centre.x + layoutObject->radius(), 1e-9);
    EXPECT_NEAR(CGRectGetMidY(first->frame()), centre.y, 1e-9);
    EXPECT_DOUBLE_EQ(first->frame().size.width, 70);

    // A tap in a corner of item 0's square (outside its disc) removes it.
    CGPoint corner = cv->convertPointToView(CGPointMake(CGRectGetMaxX(first->frame()) - 2, CGRectGetMinY(first->frame()) + 2), nullptr);
    // The point is 33 points from the item's middle on both axes, about 46.7 in a straight line,
    // while a disc 70 points wide reaches 35. The tap therefore counts by the item's square frame.
    host::TapResult hit = host::tapScreenPoint(corner);
    EXPECT_TRUE(hit.error.empty()) << hit.error;
    layout();
    EXPECT_EQ(circle->cellCount(), 9);
    EXPECT_EQ(cv->numberOfItemsInSection(0), 9);
    // Checks the views as well as the numbers: a cell left behind after the removal would show up
    // here.
    EXPECT_EQ(cv->visibleCells()->count(), 9u);
    // A tap on the empty centre adds one.
    host::tapScreenPoint(cv->convertPointToView(centre, nullptr));
    layout();
    // The centre of the circle belongs to no item, so the tap counts as a miss and brings the
    // number back to ten.
    EXPECT_EQ(circle->cellCount(), 10);
    EXPECT_EQ(cv->visibleCells()->count(), 10u);
    // An empty content size leaves nothing to scroll; the items are placed within the view alone.
    EXPECT_TRUE(CGSizeEqualToSize(cv->contentSize(), CGSizeZero));
}

TEST_F(CollectionScreens, OneRowScreenScrollsBothViewsAtItsFirstLayout) {
    Ref<UIViewController> screen = open("One row flow layout");
    // Looks at the direct subviews, as firstCollection would stop at the first of the two views.
    Ref<NSArray> subviews = screen->view()->subviews();
    std::vector<UICollectionView*> views;
    for (auto* v : subviews->of<UIView>())
        if (auto* cv = objc::dyn<UICollectionView>(v)) views.push_back(cv);
    // The two are taken by index next, so a different number must end the test here.
    ASSERT_EQ(views.size(), 2u);
    UICollectionView *upper = views[0], *lower = views[1];
    // No layout call comes before these checks: both offsets must already be in place when the
    // screen has opened.
    EXPECT_DOUBLE_EQ(upper->contentOffset().x, 500);
    EXPECT_DOUBLE_EQ(lower->contentOffset().x, 1000);
    EXPECT_DOUBLE_EQ(upper->contentSize().width, 1000);
    // The lower view follows the upper one's bottom edge with a gap of 10 points, wherever that
    // edge falls.
    EXPECT_DOUBLE_EQ(lower->frame().origin.y, CGRectGetMaxY(upper->frame()) + 10);
    EXPECT_DOUBLE_EQ(lower->frame().size.height, 300);
    // The first entry of the list for the area shown is placed at x = 0, 100 wide and the full height.
    bool atZero = false;
    for (auto* cell : upper->visibleCells()->of<UICollectionViewCell>()) {
        EXPECT_DOUBLE_EQ(cell->frame().size.width, 100);
        EXPECT_DOUBLE_EQ(cell->frame().size.height, 300);
        // The upper view is scrolled to 500, so a cell at x = 0 is left of what is shown. That is
        // the effect of placing by position in the list, and the reason this screen is exempt from
        // the bounds check in kScreens.
        atZero = atZero || cell->frame().origin.x == 0;
    }
    EXPECT_TRUE(atZero);
}

TEST_F(CollectionScreens, OneColumnTabShowsTheHistoryItemAndStretchesCells) {
    Ref<UIViewController> screen = open("One column flow layout");
    auto* tabs = objc::dyn<UITabBarController>(screen.get());
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->viewControllers()->count(), 1u);
    // The search starts at the tab controller's view and goes down into the tab shown.
    UICollectionView* cv = firstCollection(screen->view());
    ASSERT_TRUE(cv);
    EXPECT_EQ(cv->numberOfItemsInSection(1), 16);
    // The 150-point header, the 5-point empty header of section 1, then the cells 10 points apart.
    UIView* first = cv->cellForItemAtIndexPath(at(1, 0));
    UIView* second = cv->cellForItemAtIndexPath(at(1, 1));
    ASSERT_TRUE(first && second);
    // 150 points of header and 5 of empty header make 155, so section 0 adds no cells of its own
    // above.
    EXPECT_DOUBLE_EQ(first->frame().origin.y, 155);
    EXPECT_DOUBLE_EQ(second->frame().origin.y, CGRectGetMaxY(first->frame()) + 10);
    EXPECT_EQ(labelText(first), table().elements[0].symbol);
    // Cells take the full width of the view whatever their content.
    for (auto* cell : cv->visibleCells()->of<UICollectionViewCell>()) EXPECT_DOUBLE_EQ(cell->frame().size.width, cv->bounds().size.width);
    // A horizontal content inset narrows every cell by the inset.
    cv->setContentInset(UIEdgeInsetsMake(0, 20, 0, 20));
    // The layout is told to start over, so that the cells are sized again with the new inset when
    // the next pass runs.
    cv->collectionViewLayout()->invalidateLayout();
    layout();
    // The inset leaves the bounds as they are, so 20 points on both sides come off the cells: 390
    // becomes 350. The cells are fetched anew, since the layout pass may have changed which ones
    // are visible.
    for (auto* cell : cv->visibleCells()->of<UICollectionViewCell>()) EXPECT_DOUBLE_EQ(cell->frame().size.width, cv->bounds().size.width - 40);
}

}  // namespace
