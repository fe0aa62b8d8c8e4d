// The table screens built on the platform's table view controller: the edit table (editing controls
// by row, reordering and indentation by section, the selection run on each switch of editing mode,
// the section index), the full-page cells (paging, rows as tall as the table, colours) and the
// configured layer cells (shadows on the cell or its content view, what reuse keeps).
#include "TableScreensSupport.h"

#include <cmath>

#include "Data/PeriodicTable.h"
#include "Tables/ConfiguredLayerCellViewController.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIColor.h"
#include "UIKit/UINavigationItem.h"
#include "support/TestNames.h"

using namespace test_support;
using T = UITableView::sel;
using C = UITableViewCell::sel;

namespace {

class TableControllerScreens : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        data = PeriodicTable();  // read from the app bundle, now the main bundle
    }
    PeriodicTable data;
};

Ref<NSIndexPath> selected(UITableView* table) { return objc::send(table, T::indexPathForSelectedRow); }

TEST_F(TableControllerScreens, EditButtonRunsTheSelectionThroughEveryRowBothWays) {
    ShownTableScreen s("Edit Table");
    UITableView* table = s.table();
    EXPECT_FALSE(bool(objc::send(s.screen.get(), UITableViewController::sel::clearsSelectionOnViewWillAppear)));
    EXPECT_TRUE(bool(objc::send(table, T::allowsSelectionDuringEditing)));
    long lastSection = table->numberOfSections() - 1;
    ASSERT_EQ(lastSection + 1, data.numberOfPeriods());
    long lastRow = table->numberOfRowsInSection(lastSection) - 1;
    const CGFloat restingOffset = table->contentOffset().y;
    Ref<UIBarButtonItem> edit = objc::send(s.screen->navigationItem(), UINavigationItem::sel::rightBarButtonItem);
    ASSERT_TRUE(edit);
    Ref<UIBarButtonItem> own = objc::send(s.screen.get(), UIViewController::sel::editButtonItem);
    EXPECT_EQ(edit, own);
    for (bool editing : {true, false}) {
        // What the Edit and Done taps send.
        objc::send(s.screen.get(), UIViewController::sel::setEditing_animated, editing, false);
        s.harness.layout();
        EXPECT_EQ(bool(objc::send(table, T::isEditing)), editing);
        Ref<NSIndexPath> p = selected(table);
        ASSERT_TRUE(p) << editing;
        EXPECT_EQ(p->section(), lastSection);
        EXPECT_EQ(p->row(), lastRow);
        EXPECT_EQ(table->contentOffset().y, restingOffset);  // the selections do not scroll
    }
}

// Editing mode, per row of section 0 (even: reorder and indentation) and section 1 (odd: neither).
struct EditRowCase {
    const char* what;
    long row, section;
    long style;    // the cell's editing style
    bool control;  // an editing control shows
};
const EditRowCase kEditRows[] = {
    {"row 0 none", 0, 0, 0, false},       {"row 1 delete", 1, 0, 1, true},       {"row 2 insert", 2, 2, 2, true},
    {"row 3 delete and insert", 3, 1, 3, true}, {"row 4 none in odd section", 4, 1, 0, false}, {"row 5 delete in odd section", 5, 1, 1, true},
    {"row 9 not editable", 9, 4, 0, false},
};
class EditTableRows : public TableControllerScreens, public ::testing::WithParamInterface<EditRowCase> {};

TEST_P(EditTableRows, ShowTheirControlsInEditingMode) {
    const EditRowCase& c = GetParam();
    ShownTableScreen s("Edit Table");
    UITableView* table = s.table();
    objc::send(s.screen.get(), UIViewController::sel::setEditing_animated, true, false);
    table->scrollToRow(IP(c.row, c.section), UITableViewScrollPositionMiddle, false);
    s.harness.layout();
    UITableViewCell* cell = s.cell(c.row, c.section);
    ASSERT_TRUE(cell);
    // Every section starts again from the first names of the list.
    EXPECT_EQ(s.text(c.row, c.section), data.elements[size_t(c.row)].name);
    EXPECT_EQ(long(objc::send(cell, C::editingStyle)), c.style);
    EXPECT_EQ(cell->editingControlValue() != nullptr, c.control);
    bool even = c.section % 2 == 0;
    bool editable = c.row < 8;
    if (editable) {
        EXPECT_EQ(bool(objc::send(cell, C::showsReorderControl)), even);
    }
    EXPECT_EQ(bool(objc::send(cell, C::shouldIndentWhileEditing)), even);
    // Rows of odd sections keep their content in place, whatever control they show; editable rows of
    // even sections move it right by the control's room, those of style none too.
    EXPECT_EQ(cell->contentView()->frame().origin.x, even && editable ? 38 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, EditTableRows, ::testing::ValuesIn(kEditRows), test_support::NameFromWhat());

TEST_F(TableControllerScreens, EditTableIndexHasAnEntryPerElementAndLeadsToItsPeriod) {
    ShownTableScreen s("Edit Table");
    UITableView* table = s.table();
    Ref<NSArray> titles = objc::send(s.screen.get(), T::sectionIndexTitlesForTableView, table);
    ASSERT_EQ(titles->count(), data.elements.size());
    EXPECT_TRUE(objc::send(table, T::_sectionIndexView));
    struct Tap {
        size_t element;
        long section;
    };
    for (Tap t : {Tap{0, 0}, Tap{1, 0}, Tap{2, 1}, Tap{data.elements.size() - 1, data.numberOfPeriods() - 1}}) {
        long answer = objc::send(s.screen.get(), T::tableView_sectionForSectionIndexTitle_atIndex, table,
                                 static_cast<NSString*>(titles->objectAtIndex(t.element)), long(t.element));
        EXPECT_EQ(answer, t.section) << t.element;
    }
    // A tap on the last element's entry shows the last section.
    objc::send(table, T::_sectionIndexChangedToIndex, long(data.elements.size() - 1));
    s.harness.layout();
    long last = data.numberOfPeriods() - 1;
    bool shown = false;
    for (NSIndexPath* p : table->indexPathsForVisibleRows()->of<NSIndexPath>()) shown |= p->section() == last;
    EXPECT_TRUE(shown);
    // Moving a row changes no data: the row shows its position's name once configured again.
    objc::send(table, T::_reorderRowAtIndexPath_toIndexPath, IP(0, 0), IP(1, 0));
    table->reloadData();
    s.harness.layout();
    table->scrollToRow(IP(0, 0), UITableViewScrollPositionTop, false);
    s.harness.layout();
    EXPECT_EQ(s.text(0, 0), data.elements[0].name);
    EXPECT_EQ(s.text(1, 0), data.elements[1].name);
}

TEST_F(TableControllerScreens, FullPageRowsFillTheTableAndPage) {
    ShownTableScreen s("Full Page Cell");
    UITableView* table = s.table();
    EXPECT_TRUE(bool(objc::send(table, UIScrollView::sel::isPagingEnabled)));
    ASSERT_EQ(table->numberOfRowsInSection(0), 6);
    CGFloat height = table->frame().size.height;
    const char* colours[] = {"red", "green", "blue"};
    for (long row = 0; row < 6; ++row) {
        EXPECT_EQ(table->rectForRowAtIndexPath(IP(row)).size.height, height) << row;
        table->scrollToRow(IP(row), UITableViewScrollPositionTop, false);
        s.harness.layout();
        UITableViewCell* cell = s.cell(row);
        ASSERT_TRUE(cell) << row;
        Ref<UIColor> expected = row % 3 == 0 ? UIColor::redColor() : row % 3 == 1 ? UIColor::greenColor() : UIColor::blueColor();
        EXPECT_TRUE(cell->backgroundColor()->isEqual(expected)) << colours[row % 3];
        EXPECT_EQ(s.text(row), "");
    }
    // A swipe up from the top moves by one whole page.
    table->scrollToRow(IP(0), UITableViewScrollPositionTop, false);
    s.harness.layout();
    CGFloat start = table->contentOffset().y;
    s.cell(0)->setAccessibilityIdentifier("page"_ns);
    ASSERT_TRUE(s.harness.swipe(host::ElementQuery::withIdentifier("page"), CGVector{0, -200}));
    s.harness.runFor(2);
    CGFloat end = table->contentOffset().y;
    EXPECT_GT(end, start);
    EXPECT_NEAR(std::fmod(end, table->bounds().size.height), 0, 0.5) << end;  // a page boundary
}

TEST_F(TableControllerScreens, ConfiguredLayerShadowsAndTheirReuse) {
    ShownTableScreen s("Configured Layer Cell");
    UITableView* table = s.table();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    for (long row = 0; row < 3; ++row) {
        auto* cell = objc::dyn<CellWithConfiguredLayer>(s.cell(row));
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(table->rectForRowAtIndexPath(IP(row)).size.height, 80);
        CALayer* shadowed = row == 0 ? cell->layer() : cell->contentView()->layer();
        CALayer* other = row == 0 ? cell->contentView()->layer() : cell->layer();
        EXPECT_TRUE(CGSizeEqualToSize(shadowed->shadowOffset(), CGSizeMake(10, 10))) << row;
        EXPECT_EQ(shadowed->shadowRadius(), 5);
        EXPECT_FLOAT_EQ(shadowed->shadowOpacity(), 0.3f);
        EXPECT_EQ(other->shadowOpacity(), 0);
        EXPECT_EQ(cell->backgroundColor() && cell->backgroundColor()->isEqual(UIColor::systemMintColor()), row == 0) << row;
        // The blue view 8 points inside the content view's edges.
        CGRect blue = cell->viewWithBackground()->frame(), content = cell->contentView()->bounds();
        EXPECT_TRUE(CGRectEqualToRect(blue, CGRectInset(content, 8, 8))) << row;
        EXPECT_TRUE(cell->viewWithBackground()->backgroundColor()->isEqual(UIColor::systemBlueColor()));
    }
    // A cell that was row 0 and is configured for another row keeps neither the mint nor its own shadow.
    auto* first = objc::dyn<CellWithConfiguredLayer>(s.cell(0));
    first->configureShadow(CellWithConfiguredLayer::View::contentView);
    EXPECT_EQ(first->layer()->shadowOpacity(), 0);
    EXPECT_FLOAT_EQ(first->contentView()->layer()->shadowOpacity(), 0.3f);
    EXPECT_FALSE(first->backgroundColor() && first->backgroundColor()->isEqual(UIColor::systemMintColor()));
    // The shadow shows: darker below and right of row 1's blue view than above it.
    s.harness.layout();
    UIView* inner = objc::dyn<CellWithConfiguredLayer>(s.cell(1))->viewWithBackground();
    CGRect blue = inner->convertRectToView(inner->bounds(), nullptr);
    CGPixelRGBA below = s.pixel(CGPointMake(CGRectGetMidX(blue), CGRectGetMaxY(blue) + 5));
    CGPixelRGBA above = s.pixel(CGPointMake(CGRectGetMidX(blue), CGRectGetMinY(blue) - 4));
    EXPECT_LT(int(below.r) + below.g + below.b, int(above.r) + above.g + above.b);
}

}  // namespace
