// The table screens with views around the table or rows of their own: the huge header, the floating
// buttons, hidden cells, the collapsing header, the built-in cells, self-sized cells, the edit table,
// full-page cells and the configured layer cells.
#include "TableScreensSupport.h"

#include <cmath>
#include <optional>
#include <set>

#include "Data/PeriodicTable.h"
#include "Tables/CollapsingHeaderTableViewController.h"
#include "Tables/FABTableViewController.h"
#include "Tables/ConfiguredLayerCellViewController.h"
#include "Tables/HiddenCellsTableView.h"
#include "Tables/HugeHeaderTableViewController.h"
#include "Tables/SelfSizedCellsTableViewController.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIColor.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UISwitch.h"
#include "support/TestNames.h"

using namespace test_support;
using T = UITableView::sel;
using C = UITableViewCell::sel;

namespace {

// Keeps the tests' own copy of the elements, so that what a cell shows is compared with the data
// and not with another answer of the same screen.
class TableScreensMore : public CatalogueTest {
protected:
    void SetUp() override {
        // The base goes first because the table is read from the bundle. The member was already
        // default-constructed together with the fixture, before this ran, so the assignment below
        // replaces it.
        CatalogueTest::SetUp();
        data = PeriodicTable();  // read from the app bundle, now the main bundle
    }
    PeriodicTable data;
};

// The table's header view only reserves 350 points. The picture is a separate view under the
// table, seen through that gap.
TEST_F(TableScreensMore, HugeHeaderShowsTheImageBehindAnEmptyHeader) {
    ShownTableScreen s("Huge Header");
    auto* screen = objc::dyn<HugeHeaderTableViewController>(s.screen.get());
    EXPECT_EQ(s.screen->view(), screen->integrationView());
    UITableView* table = s.table();
    UIView* header = objc::send(table, T::tableHeaderView);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame().size.height, 350);
    EXPECT_EQ(header->frame().size.width, table->bounds().size.width);
    // The header takes up content from 0 to 350, so the first row starts exactly where it ends.
    EXPECT_EQ(table->rectForRowAtIndexPath(IP(0)).origin.y, 350);
    Ref<NSArray> subviews = s.screen->view()->subviews();
    // Subviews are ordered from back to front: the image at index 0 is drawn under the table at
    // index 1. As a sibling of the table it isn't part of the scrolled content.
    auto* image = objc::dyn<UIImageView>(subviews->items()[0].get());
    ASSERT_TRUE(image);
    EXPECT_EQ(subviews->items()[1].get(), static_cast<objc_object*>(table));
    CGFloat barBottom = CGRectGetMaxY(s.navigation->navigationBar()->frame());
    EXPECT_TRUE(CGRectEqualToRect(image->frame(), CGRectMake(0, barBottom, s.screen->view()->bounds().size.width, 350)));
    // Scrolling moves the rows over the image, which stays.
    s.scrollTo(200);
    EXPECT_EQ(image->frame().origin.y, barBottom);
}

TEST_F(TableScreensMore, FloatingButtonAndTooltipStayOverTheRows) {
    ShownTableScreen s("Floating Buttons");
    auto* screen = objc::dyn<FABTableViewController>(s.screen.get());
    UIView* root = s.screen->view();
    // Both frames are measured from the safe area, in the root view's coordinates. The button
    // starts 80 points before the right and bottom edges and is 60 wide, which leaves a margin of
    // 20; the tooltip starts 200 before the right edge and is 180 wide, again leaving 20.
    CGRect safe = root->safeAreaLayoutGuide()->layoutFrame();
    CGRect button = screen->floatingButton()->frame(), tip = screen->tooltip()->frame();
    EXPECT_TRUE(CGRectEqualToRect(button, CGRectMake(CGRectGetMaxX(safe) - 80, CGRectGetMaxY(safe) - 80, 60, 60)));
    EXPECT_TRUE(CGRectEqualToRect(tip, CGRectMake(CGRectGetMaxX(safe) - 200, safe.origin.y + 75, 180, 30)));
    EXPECT_EQ(screen->tooltip()->text()->utf8(), "You can tap anywhere!");
    EXPECT_FALSE(objc::send(screen->tooltip(), UITextView::sel::isEditable));
    EXPECT_EQ(screen->tooltip()->layer()->cornerRadius(), 12);
    EXPECT_EQ(screen->tooltip()->layer()->shadowOpacity(), 0);
    // The red disc of the symbol fills the button, over whatever row passes below (off the diagonal
    // of its plus, which is cut out of the disc).
    s.scrollTo(500);
    // Twelve points left and twelve up is about 17 points from the centre, well inside the
    // 30-point radius of a disc that fills the 60-point button.
    CGPixelRGBA middle = s.pixel(CGPointMake(CGRectGetMidX(button) - 12, CGRectGetMidY(button) - 12));
    EXPECT_GT(middle.r, 200);
    EXPECT_LT(middle.g, 60);
    // A child of the root view, not of the table, so scrolling doesn't carry it away.
    EXPECT_EQ(screen->floatingButton()->superview(), root);
}

// Section 1 is empty, and section 2 gives rows 1, 4 and 8 no height and a hidden cell. The flag
// sits on the cell, so a reused cell must have it set again for its new row, in both directions.
TEST_F(TableScreensMore, HiddenCellsKeepTheirFlagsThroughReuse) {
    ShownTableScreen s("Hidden Cells Table");
    UITableView* table = s.table();
    EXPECT_EQ(table->numberOfRowsInSection(1), 0);
    // Three fewer than the elements, yet a row's index is still its element's index, as the symbol
    // check below relies on.
    EXPECT_EQ(table->numberOfRowsInSection(2), long(data.elements.size()) - 3);
    for (long row : {1L, 4L, 8L}) EXPECT_EQ(table->rectForRowAtIndexPath(IP(row, 2)).size.height, 0) << row;
    // Rows of section 0 count as hidden below but keep their height: the flag and the height are
    // separate things.
    EXPECT_GT(table->rectForRowAtIndexPath(IP(0, 0)).size.height, 0);
    // Scroll through the whole table and back, then check every visible row of section 2.
    for (CGFloat y = 0; y < 6000; y += 400) s.scrollTo(y);
    // Minus the top inset is the resting offset, with the start of the content just below whatever
    // covers the table's top.
    s.scrollTo(-table->adjustedContentInset().top);
    table->scrollToRow(IP(0, 2), UITableViewScrollPositionTop, false);
    s.harness.layout();
    for (NSIndexPath* p : table->indexPathsForVisibleRows()->of<NSIndexPath>()) {
        UITableViewCell* cell = table->cellForRowAtIndexPath(Ref<NSIndexPath>(p));
        // For example, a cell that served row 4 and now serves row 5 must be visible again. A data
        // source that only ever set the flag to true would leave row 5 blank.
        bool hidden = p->section() == 0 || p->row() == 1 || p->row() == 4 || p->row() == 8;
        EXPECT_EQ(cell->isHidden(), hidden) << p->section() << "-" << p->row();
        if (!hidden) {
            EXPECT_EQ(cell->textLabel()->text()->utf8(), data.elements[size_t(p->row())].symbol);
        }
    }
}

// One scroll position and the header height it must give: the negated offset, kept between 0 and
// 400. So -100 gives 100, -450 would give 450 but is capped at 400, and 250 would give -250 but
// stops at 0.
struct CollapseCase {
    const char* what;
    CGFloat offset, height;
};
const CollapseCase kCollapses[] = {
    {"resting", -300, 300}, {"pulled further, capped", -450, 400}, {"scrolled up", -100, 100},
    {"rows at the top", 0, 0}, {"rows above the top", 250, 0},
};
// Adds the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class CollapsingHeader : public TableScreensMore, public ::testing::WithParamInterface<CollapseCase> {};

TEST_P(CollapsingHeader, FollowsTheScrollPosition) {
    ShownTableScreen s("Collapsing Header");
    auto* screen = objc::dyn<CollapsingHeaderTableViewController>(s.screen.get());
    UIImageView* header = screen->headerImageView();
    EXPECT_EQ(header->superview(), s.screen->view());
    EXPECT_TRUE(header->image());
    s.scrollTo(GetParam().offset);
    EXPECT_EQ(header->frame().size.height, GetParam().height);
    // The header stays pinned to the table's top left corner at every offset; only its height
    // changes.
    EXPECT_TRUE(CGPointEqualToPoint(header->frame().origin, s.table()->frame().origin));
}

INSTANTIATE_TEST_SUITE_P(Table, CollapsingHeader, ::testing::ValuesIn(kCollapses), test_support::NameFromWhat());

TEST_F(TableScreensMore, CollapsingHeaderFitsWhereTheTableRestsOnceShown) {
    ShownTableScreen s("Collapsing Header");
    s.harness.runFor(0.2);
    auto* screen = objc::dyn<CollapsingHeaderTableViewController>(s.screen.get());
    // The resting offset is negative, so its negation is the space above the first row. That space
    // can exceed the content inset of 300, since the adjusted inset adds the safe area to it.
    CGFloat rest = -objc::send(s.table(), UIScrollView::sel::contentOffset).y;
    EXPECT_EQ(screen->headerImageView()->frame().size.height, std::min<CGFloat>(400, rest));
    EXPECT_EQ(s.table()->contentInset().top, 300);
}

// A finger pulls the table down 400 points from its rest and holds: the table resists, moving 174.9
// points of the 852-point screen (the band), the header stays at its cap; the lift puts the table back.
TEST_F(TableScreensMore, CollapsingHeaderHeldPulledDownResists) {
    ShownTableScreen s("Collapsing Header");
    s.harness.runFor(0.2);
    auto* screen = objc::dyn<CollapsingHeaderTableViewController>(s.screen.get());
    UIImageView* header = screen->headerImageView();
    // The resistance depends on the table's height, so the distance expected below holds only for
    // 852 points.
    ASSERT_EQ(s.table()->bounds().size.height, 852);
    CGFloat rest = objc::send(s.table(), UIScrollView::sel::contentOffset).y;
    // Both stay empty if the callback never runs, which the assertion after the drag reports
    // instead of comparing made-up zeros.
    std::optional<CGFloat> held, headerHeld;
    s.harness.window()->dragFromPoint(CGPointMake(196, 300), CGPointMake(196, 700), 20, [&] {
        // Half a second with the finger still down shows that the table doesn't spring back before
        // the lift.
        s.harness.runFor(0.5);
        held = objc::send(s.table(), UIScrollView::sel::contentOffset).y;
        headerHeld = header->frame().size.height;
    });
    ASSERT_TRUE(held && headerHeld);
    // The distance equals 852 * 220 / (852 + 220), where 220 is 0.55 times the 400-point pull.
    // Pulling down lowers the offset, hence the subtraction.
    EXPECT_NEAR(*held, rest - 174.850746, 1e-4) << "one to one would be " << rest - 400;
    EXPECT_EQ(*headerHeld, 400);
    s.harness.layout();
    EXPECT_EQ(objc::send(s.table(), UIScrollView::sel::contentOffset).y, rest);
    // The cap applies at rest too, so the header is as tall after the lift as during the pull.
    EXPECT_EQ(header->frame().size.height, 400);
}

TEST_F(TableScreensMore, BuiltInCellsShowEachStyleAndSymbol) {
    ShownTableScreen s("Built-in Cells", "iPad Pro (11-inch) (4th generation)");
    UITableView* table = s.table();
    for (long section = 0; section < 2; ++section)
        for (long row = 0; row < 6; ++row) {
            UITableViewCell* cell = s.cell(row, section);
            ASSERT_TRUE(cell) << section << "-" << row;
            EXPECT_EQ(cell->textLabel()->text()->utf8(), "Hello");
            // Indexed by row. The styles are default, value1, value2 and then subtitle three
            // times; the accessories run from none through disclosure, detail disclosure and
            // checkmark to detail button. Row 5 has type none because its switch is an accessory
            // view.
            const long styles[] = {0, 1, 2, 3, 3, 3}, accessories[] = {0, 1, 2, 3, 4, 0};
            EXPECT_EQ(long(objc::send(cell, C::cellStyle)), styles[row]);
            UILabel* detail = cell->detailTextLabel();
            // A missing detail label and one without text both count as empty, which is what row 0
            // in the default style must give.
            EXPECT_EQ(detail && detail->text() ? detail->text()->utf8() : "", row == 0 ? "" : "World");
            EXPECT_EQ(cell->accessoryType(), accessories[row]);
            EXPECT_EQ(objc::dyn<UISwitch>(cell->accessoryView()) != nullptr, row == 5);
            Ref<UIImage> image = row == 2 ? nullptr : Ref<UIImage>(objc::send(cell->imageView(), UIImageView::sel::image));
            // Only section 1 is checked for symbols, and its row 2 is left out as well.
            if (section == 0 || row == 2) continue;
            EXPECT_EQ(image->symbolName(), "sunrise");
            Ref<UIColor> tint = cell->imageView()->tintColor();
            EXPECT_TRUE(tint->isEqual(row % 3 == 0 ? UIColor::redColor() : row % 3 == 1 ? UIColor::greenColor() : UIColor::blueColor()));
            CGAffineTransform t = cell->imageView()->transform();
            // Each row turns its symbol by a quarter more, starting over after four. atan2 answers
            // between -pi and pi, so the expected angle is folded the same way: row 3 turns by
            // 3*pi/2 and reads as -pi/2, while row 5 turns by pi/2.
            EXPECT_NEAR(std::atan2(t.b, t.a), std::remainder((row % 4) * M_PI / 2, 2 * M_PI), 1e-9) << row;
        }
    EXPECT_FALSE(objc::send(table, UIScrollView::sel::delegate));
}

TEST_F(TableScreensMore, EditVariantForwardsEditingToTheTable) {
    ShownTableScreen s("Edit Inset Grouped Built-in Cells");
    Ref<UIBarButtonItem> edit = objc::send(s.screen->navigationItem(), UINavigationItem::sel::rightBarButtonItem);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->title()->utf8(), "Edit");
    objc::send(s.screen.get(), UIViewController::sel::setEditing_animated, true, false);  // what the tap sends
    // The delete control and the hidden switch are read only after this layout pass.
    s.harness.layout();
    EXPECT_TRUE(bool(objc::send(s.table(), T::isEditing)));
    EXPECT_EQ(edit->title()->utf8(), "Done");
    EXPECT_TRUE(s.cell(0)->editingControlValue());  // rows of a source that answers nothing: delete controls
    // Row 5 holds the switch. Editing must hide it but leave it in place as the accessory view, so
    // that it can return afterwards.
    UIView* toggle = s.cell(5)->accessoryView();
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isHidden()) << "the switch is the row's accessory out of editing only";
    objc::send(s.screen.get(), UIViewController::sel::setEditing_animated, false, false);
    EXPECT_FALSE(bool(objc::send(s.table(), T::isEditing)));
    s.harness.layout();
    EXPECT_FALSE(s.cell(5)->accessoryView()->isHidden());
}

TEST_F(TableScreensMore, SelfSizedRowsFollowTheirText) {
    ShownTableScreen s("Self Sized Cell");
    UITableView* table = s.table();
    EXPECT_EQ(long(objc::send(table, T::separatorStyle)), long(UITableViewCellSeparatorStyleNone));
    // Collects the distinct row heights. More than one at the end proves that the rows don't share
    // a fixed height.
    std::set<CGFloat> heights;
    for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
        auto* cell = objc::dyn<ElementDetailsTableViewCell>(s.cell(row));
        ASSERT_TRUE(cell) << row;
        const Element& e = data.elements[size_t(row)];
        ElementDetailsView* details = cell->elementDetailsView();
        EXPECT_EQ(details->nameLabel()->text()->utf8(), e.name + " (" + e.symbol + ")");
        EXPECT_EQ(details->summaryLabel()->text()->utf8(), e.summary);
        Ref<NSString> appearance = details->appearanceLabel()->text();
        // An element without an appearance must leave the label without text, and both sides then
        // compare as empty strings.
        EXPECT_EQ(appearance ? appearance->utf8() : "", e.appearance.value_or(""));
        // The row holds the stacked labels, 6 points apart, 10 points inside the cell.
        CGRect summary = cell->convertRectFromView(details->summaryLabel()->frame(), details->summaryLabel()->superview());
        CGFloat rowHeight = table->rectForRowAtIndexPath(IP(row)).size.height;
        // The summary is the lowest label, so its bottom edge plus the 10-point margin must meet
        // the row's height, give or take a point.
        EXPECT_NEAR(CGRectGetMaxY(summary) + 10, rowHeight, 1) << row;
        // A summary cut to a single line of similar size would fail here, even if the row fitted
        // it.
        EXPECT_GT(details->summaryLabel()->frame().size.height, details->nameLabel()->frame().size.height) << row;
        heights.insert(rowHeight);
    }
    EXPECT_GT(heights.size(), 1u);
}

}  // namespace
