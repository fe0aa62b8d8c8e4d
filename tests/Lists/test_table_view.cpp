// UITableView on the screen: rows and frames per style, pinned headers, reuse while scrolling,
// self-sized and delegate heights, selection, editing (and the accessories it swaps), the section
// index, the empty rows under a plain table's content and the top line of a grouped one, and data
// sources that answer what a table cannot show.
#include "ListsTestSupport.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSError.h"
#include "Foundation/NSValue.h"
#include "Host/ScreenRotation.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScene.h"
#include "UIKit/UITableViewController.h"
#include "support/TestNames.h"

namespace {

using T = UITableView::sel;

// Rows and frames for each style: two sections of three rows with header titles.
struct StyleCase {
    const char* what;
    long style;
    // The note beside this field gives section first and row second, while IP takes the row first.
    // The order has to match `paths` in the test, which pairs the two lists by index.
    std::vector<CGRect> rows;      // (0,0) (0,2) (1,0) (1,2)
    std::vector<CGRect> headers;   // sections 0 and 1
    CGFloat contentHeight;
};

// The numbers follow from 44-point rows and the header heights. Plain: a 28-point header puts row
// 0 at 28 and row 2 at 28 + 88 = 116; section 0 ends at 160, where the next header starts, and the
// last row ends at 276 + 44 = 320. Grouped: headers take 38 points and each section is followed by
// 18 more, so section 0 ends at 170, header 1 stands at 188, and the content ends at 358 + 18 =
// 376. Inset grouped keeps those heights and takes 20 points off each side, leaving 335.
const StyleCase kStyles[] = {
    {"plain", UITableViewStylePlain,
     {{0, 28, 375, 44}, {0, 116, 375, 44}, {0, 188, 375, 44}, {0, 276, 375, 44}},
     {{0, 0, 375, 28}, {0, 160, 375, 28}}, 320},
    {"grouped", UITableViewStyleGrouped,
     {{0, 38, 375, 44}, {0, 126, 375, 44}, {0, 226, 375, 44}, {0, 314, 375, 44}},
     {{0, 0, 375, 38}, {0, 188, 375, 38}}, 376},
    {"inset grouped", UITableViewStyleInsetGrouped,
     {{20, 38, 335, 44}, {20, 126, 335, 44}, {20, 226, 335, 44}, {20, 314, 335, 44}},
     {{20, 0, 335, 38}, {20, 188, 335, 38}}, 376},
};

class TableStyles : public ::testing::TestWithParam<StyleCase> {};

// Checks the geometry twice for each row: the rectangle the table computes for a path and the
// frame of the cell it actually placed there. A table that computed well but placed its cells
// elsewhere would pass the first check and fail the second.
TEST_P(TableStyles, RowsAndFramesOfTheStyle) {
    const StyleCase& c = GetParam();
    ListsScreen s(c.style);
    Ref<ListsSource> source = makeListsSource(kTitles | kSections, {3, 3});
    source->headerTitles = {"First", "Second"};
    s.table->setDataSource(source);
    s.screen.layout();
    // First and last row of both sections. The last row shows that the row heights add up, and
    // section 1 shows that everything above it was counted.
    const Ref<NSIndexPath> paths[] = {IP(0, 0), IP(2, 0), IP(0, 1), IP(2, 1)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rectText(s.table->rectForRowAtIndexPath(paths[i])), rectText(c.rows[i])) << "row " << i;
        UITableViewCell* cell = s.table->cellForRowAtIndexPath(paths[i]);
        ASSERT_NE(cell, nullptr) << "row " << i;
        EXPECT_EQ(rectText(cell->frame()), rectText(c.rows[i])) << "cell " << i;
    }
    for (long sec = 0; sec < 2; ++sec) {
        UIView* header = objc::send(s.table.get(), T::headerViewForSection, sec);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(rectText(header->frame()), rectText(c.headers[sec])) << "header " << sec;
        auto* hf = objc::dyn<UITableViewHeaderFooterView>(header);
        ASSERT_NE(hf, nullptr);
        std::string title = hf->textLabel()->text()->utf8();
        // The plain style shows the title as the source gave it, while both grouped styles show it
        // in upper case, so the expected text is built from the source's title for the style at
        // hand.
        EXPECT_EQ(title, c.style == UITableViewStylePlain ? source->headerTitles[sec] : NSStr(source->headerTitles[sec])->uppercaseString()->utf8());
    }
    EXPECT_EQ(s.table->contentSize().height, c.contentHeight);
    EXPECT_EQ(s.table->visibleCells()->count(), 6u);
    // The section content inset of the inset style is told to the private setter.
    UIEdgeInsets inset = objc::send(s.table.get(), T::_sectionContentInset);
    EXPECT_EQ(inset.left, c.style == UITableViewStyleInsetGrouped ? 20 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, TableStyles, ::testing::ValuesIn(kStyles), test_support::NameFromWhat());

// Pinned headers in the plain style: three sections of ten rows (28-point headers); the visible area
// starts 20 points below the offset (the safe area).
struct TablePinCase {
    const char* what;
    CGFloat offset;
    // The complete set of headers that may be shown, since the test also compares the count. The y
    // is in content coordinates, so a pinned header's y grows with the offset.
    std::vector<std::pair<long, CGFloat>> headers;  // section, y
};

// Each section takes 28 + 10 * 44 = 468 points, so the headers belong at 0, 468 and 936. A pinned
// header stands at offset + 20, but never past the end of its own section: at offset 450 the
// visible area starts at 470, header 1 pins there, and header 0 is held at 468 - 28 = 440. It
// still counts as shown because the bounds begin at 450. At offset 600 section 0 has ended above
// the bounds and its header is gone.
const TablePinCase kTablePins[] = {
    {"at rest", -20, {{0, 0}, {1, 468}}},
    {"first header pinned", 100, {{0, 120}, {1, 468}}},
    {"first header pushed up by the second", 450, {{0, 440}, {1, 470}, {2, 936}}},
    {"second header pinned", 600, {{1, 620}, {2, 936}}},
    {"last section", 1000, {{2, 1020}}},
};

class TablePinnedHeaders : public ::testing::TestWithParam<TablePinCase> {};

TEST_P(TablePinnedHeaders, HeadersStayAtTheTopOfTheVisibleArea) {
    const TablePinCase& c = GetParam();
    ListsScreen s(UITableViewStylePlain);
    Ref<ListsSource> source = makeListsSource(kTitles | kSections, {10, 10, 10});
    source->headerTitles = {"A", "B", "C"};
    s.table->setDataSource(source);
    s.screen.layout();
    s.scrollTo(c.offset);
    Ref<NSDictionary> shown = objc::send(s.table.get(), T::visibleHeaderViews);
    // Comparing the count catches a header that should have been taken away, which the loop below
    // would not notice because it looks only at the expected sections.
    EXPECT_EQ(shown->count(), c.headers.size());
    for (auto [section, y] : c.headers) {
        UIView* header = objc::send(s.table.get(), T::headerViewForSection, section);
        ASSERT_NE(header, nullptr) << "section " << section;
        EXPECT_EQ(header->frame().origin.y, y) << "section " << section;
        EXPECT_EQ(shown->objectForKey(NSInt(section)), static_cast<id>(header));
        // Headers are drawn over the rows.
        Ref<NSArray> subs = s.table->subviews();
        // A later place among the subviews means drawn in front. Without this order a row
        // scrolling past would cover the pinned header.
        EXPECT_GT(subs->indexOfObject(header), subs->indexOfObject(s.table->visibleCells()->lastObject()));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TablePinnedHeaders, ::testing::ValuesIn(kTablePins), test_support::NameFromWhat());

// Reuse while scrolling: a thousand rows, walked in steps of a screen, a half screen and a few points.
struct ReuseCase {
    const char* what;
    CGFloat step;
};
// The steps differ in how many rows survive each one. 647 points replace nearly every visible row,
// 320 keep about half, and 37 are less than one 44-point row, so some steps bring in no new row at
// all.
const ReuseCase kReuse[] = {{"screen steps", 647}, {"half screen steps", 320}, {"small steps", 37}};

class TableReuse : public ::testing::TestWithParam<ReuseCase> {};

// Walks the whole table and checks at each stop that every visible cell carries the text and frame
// of the row it now stands for. A reused cell that kept its old text or place would fail here. The
// counters are judged only after the walk.
TEST_P(TableReuse, CellsAreReusedAndShowTheirOwnRow) {
    ListsScreen s(UITableViewStylePlain);
    Ref<ListsSource> source = makeListsSource(0, {1000});
    // The counters belong to the class rather than to one cell, so what earlier tests left in them
    // has to be cleared before the table makes its first cell.
    ListsCountingCell::made = ListsCountingCell::reused = 0;
    s.table->setDataSource(source);
    s.screen.layout();
    unsigned long most = 0;
    // A thousand rows make 44000 points of content. The walk starts at the resting offset of -20
    // and ends before 44000 - 647 = 43353, around the last full screen.
    for (CGFloat y = -20; y < 44000 - 647; y += GetParam().step) {
        s.scrollTo(y);
        Ref<NSArray> cells = s.table->visibleCells();
        most = std::max(most, cells->count());
        for (UITableViewCell* cell : cells->of<UITableViewCell>()) {
            Ref<NSIndexPath> path = s.table->indexPathForCell(cell);
            ASSERT_TRUE(path);
            EXPECT_EQ(cell->textLabel()->text()->utf8(), "Row 0-" + std::to_string(path->rowValue()));
            EXPECT_EQ(rectText(cell->frame()), rectText(CGRectMake(0, 44 * path->rowValue(), 375, 44)));
        }
    }
    // 667 points show at most 17 rows of 44 points (16 whole ones and two parts).
    EXPECT_LE(most, 17u);
    // A new cell is acceptable only while no used one is waiting, so the number made is bound to
    // the most cells seen at once, with one spare for a row that enters before another has been
    // given back. A table that made a cell per row would reach about a thousand.
    EXPECT_LE(ListsCountingCell::made, int(most) + 1);
    EXPECT_GT(ListsCountingCell::reused, 100);
}

INSTANTIATE_TEST_SUITE_P(Table, TableReuse, ::testing::ValuesIn(kReuse), test_support::NameFromWhat());

// Separates two kinds of state. Text and the selected look belong to the cell and must be gone
// when it is used for another row, while the selection itself belongs to the table and must come
// back with row 0, whichever cell then shows it.
TEST(TableReuseState, ReusedCellsDropTheirSelectionAndBuiltInContent) {
    ListsScreen s(UITableViewStylePlain);
    Ref<ListsSource> source = makeListsSource(0, {100});
    Ref<NSMutableArray> seen = NSMutableArray::array();
    // Notes the label's text before anything is set, so `seen` holds what each cell brought along
    // from its former row. Only row 0 is given a text, which means a cell that was not cleared
    // would turn up in the list as "first".
    source->cell = [&](UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> c = table->dequeueReusableCell("count"_ns, path);
        seen->addObject(NSStr(c->textLabel()->text() ? c->textLabel()->text()->utf8() : "(none)"));
        if (path->rowValue() == 0) c->textLabel()->setText("first"_ns);
        return c;
    };
    s.table->setDataSource(source);
    s.screen.layout();
    s.table->selectRow(IP(0, 0), false, UITableViewScrollPositionNone);
    EXPECT_TRUE(s.table->cellForRowAtIndexPath(IP(0, 0))->isSelected());
    // At offset 2000 the first row in view is 45 (2000 / 44 = 45.4), so row 0 is far out of view
    // and its cell is free for another row.
    s.scrollTo(2000);
    for (UITableViewCell* cell : s.table->visibleCells()->of<UITableViewCell>()) EXPECT_FALSE(cell->isSelected());
    // Every dequeued cell came without text (new, or cleared by prepareForReuse).
    for (NSString* t : seen->of<NSString>()) EXPECT_EQ(t->utf8(), "(none)");
    // Row 0 needs a cell again, and that cell must be marked selected from the table's own record,
    // as the loop above found no visible cell still selected.
    s.scrollTo(-20);
    EXPECT_TRUE(s.table->cellForRowAtIndexPath(IP(0, 0))->isSelected());
}

// Heights: self-sized rows from their constraints, the delegate's heights and estimates.
struct HeightCase {
    const char* what;
    unsigned optional;
    CGFloat rowHeight;
    std::vector<CGFloat> expected;  // rows 0..4
};

// The cells hold a height constraint of 10 * (row + 1), and 22 more points surround it: row 0
// gives 10 + 22 = 32 and row 4 gives 50 + 22 = 72. The delegate's plain heights are 30 * row,
// hence the 0 for row 0. In the mixed case the even rows answer automatic and measure 32, 52 and
// 72, while the odd ones keep 30 and 90. A fixed height of 80 overrides the constraints.
const HeightCase kHeights[] = {
    {"self-sized from constraints", 0, UITableViewAutomaticDimension, {32, 42, 52, 62, 72}},
    {"self-sized with delegate estimates", kEstimate, UITableViewAutomaticDimension, {32, 42, 52, 62, 72}},
    {"delegate heights", kHeight, 44, {0, 30, 60, 90, 120}},
    {"delegate automatic rows", kHeight | kEstimate, 44, {32, 30, 52, 90, 72}},
    {"fixed", 0, 80, {80, 80, 80, 80, 80}},
};

class TableHeights : public ::testing::TestWithParam<HeightCase> {};

// Each case sets up the same cells and closures, and the `optional` flags together with the row
// height decide which of them count. The rows are then checked as a stack: each must start where
// the one before it ended, and the content must end with the last.
TEST_P(TableHeights, RowsTakeTheirHeights) {
    const HeightCase& c = GetParam();
    ListsScreen s(UITableViewStylePlain);
    s.table->registerClassForCellReuseIdentifier(ListsSizedCell::class_(), "sized"_ns);
    Ref<ListsSource> source = makeListsSource(c.optional, {5});
    source->cell = [](UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> cell = table->dequeueReusableCell("sized"_ns, path);
        objc::ref_cast<ListsSizedCell>(cell)->height_->setConstant(10 * (path->rowValue() + 1));
        return cell;
    };
    // The mixed answers serve the case with both flags; the next line replaces them where there
    // are no estimates. The case with kEstimate alone carries this closure too, yet its heights
    // must not be used: row 1 is expected at its measured 42, not at 30.
    source->height = [](NSIndexPath* p) { return p->rowValue() % 2 ? CGFloat(30 * p->rowValue()) : UITableViewAutomaticDimension; };
    if (!(c.optional & kEstimate)) source->height = [](NSIndexPath* p) { return CGFloat(30 * p->rowValue()); };
    // 100 is no row's final height, so an estimate that was never replaced by the real height
    // shows up as a failure. Five estimates make 500 points, which fit on the screen, so every row
    // is shown and measured.
    source->estimate = [](NSIndexPath*) { return CGFloat(100); };
    s.table->setRowHeight(c.rowHeight);
    s.table->setDataSource(source);
    s.table->setDelegate(source);
    s.screen.layout();
    CGFloat y = 0;
    for (long r = 0; r < 5; ++r) {
        CGRect f = s.table->rectForRowAtIndexPath(IP(r, 0));
        EXPECT_EQ(f.size.height, c.expected[r]) << "row " << r;
        EXPECT_EQ(f.origin.y, y) << "row " << r;
        y += c.expected[r];
    }
    EXPECT_EQ(s.table->contentSize().height, y);
}

INSTANTIATE_TEST_SUITE_P(Table, TableHeights, ::testing::ValuesIn(kHeights), test_support::NameFromWhat());

// With estimates the table may ask for real heights only for the rows it shows. Without them it
// must ask for all thousand to know its content height. The source's log stands for the number of
// height questions.
TEST(TableHeightQueries, EstimatesDeferTheDelegateToTheRowsThatShow) {
    ListsScreen s(UITableViewStylePlain);
    Ref<ListsSource> source = makeListsSource(kHeight | kEstimate, {1000});
    source->height = [](NSIndexPath*) { return CGFloat(44); };
    source->estimate = [](NSIndexPath*) { return CGFloat(44); };
    s.table->setDataSource(source);
    s.table->setDelegate(source);
    s.screen.layout();
    // A screen shows at most 17 rows of 44 points, so 20 leaves a little room while still failing
    // a table that asks about many rows out of sight.
    EXPECT_LE(source->log.size(), 20u);
    Ref<ListsSource> eager = makeListsSource(kHeight, {1000});
    eager->height = source->height;
    s.table->setDataSource(eager);
    s.table->setDelegate(eager);
    s.screen.layout();
    // Exactly one question per row: setting a data source and then a delegate before a single
    // layout must not lead to two rounds of questions.
    EXPECT_EQ(eager->log.size(), 1000u);
}

// What a table cannot show raises with a reason that says what was answered.
struct FaultCase {
    const char* what;
    // Runs on a source that is sound until then, with one section of three rows 44 points high, so
    // the one answer changed here is what makes the table raise.
    std::function<void(ListsSource*)> configure;
    std::string reason;  // a part of the reason
};

const FaultCase kFaults[] = {
    {"nil cell", [](ListsSource* s) { s->cell = [](UITableView*, NSIndexPath*) { return Ref<UITableViewCell>(); }; },
     "failed to obtain a cell from its dataSource"},
    {"negative rows", [](ListsSource* s) { s->rows = {-3}; }, "answered -3 rows for section 0"},
    {"negative sections", [](ListsSource* s) { s->sectionsAnswer = -1000; }, "answered -1000 sections"},
    {"negative height", [](ListsSource* s) { s->height = [](NSIndexPath*) { return CGFloat(-5); }; }, "row height -5"},
    {"height not a number", [](ListsSource* s) { s->height = [](NSIndexPath*) { return CGFloat(NAN); }; }, "is not a height"},
};

class TableFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(TableFaults, RaiseWithAClearReason) {
    ListsScreen s(UITableViewStylePlain);
    Ref<ListsSource> source = makeListsSource(kSections | kHeight, {3});
    source->height = [](NSIndexPath*) { return CGFloat(44); };
    // This has to come after the default height is set, because two of the cases replace that very
    // closure.
    GetParam().configure(source.get());
    s.table->setDataSource(source);
    s.table->setDelegate(source);
    // The setters stand outside the caught block, so a raise has to come from the layout, where
    // the table asks for its counts, heights and cells.
    std::string reason = raisedReason([&] { s.table->layoutIfNeeded(); });
    EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;
    EXPECT_NE(reason.find("UITableView"), std::string::npos) << reason;
}

INSTANTIATE_TEST_SUITE_P(Table, TableFaults, ::testing::ValuesIn(kFaults), test_support::NameFromWhat());

// Inserts the same path twice, before and after the source has the row. The first attempt must
// raise, as the source still answers 5 where 5 + 1 is expected. The second must succeed, which
// also shows that the refused update left the table usable.
TEST(TableUpdates, InsertsAndDeletesMustMatchTheNewCounts) {
    ListsScreen s(UITableViewStylePlain);
    Ref<ListsSource> source = makeListsSource(0, {5});
    s.table->setDataSource(source);
    s.screen.layout();
    Ref paths = NSArray::arrayWithVector({Ref<NSObject>(IP(5, 0))});
    std::string reason = raisedReason([&] { objc::send(s.table.get(), T::insertRowsAtIndexPaths_withRowAnimation, paths.get(), 0l); });
    EXPECT_NE(reason.find("Invalid update: invalid number of rows in section 0"), std::string::npos) << reason;
    source->rows = {6};
    // An empty reason means nothing was raised. The source's count has to change before the insert
    // is announced, since the table compares the old count plus the insertions with the new
    // answer.
    EXPECT_EQ(raisedReason([&] { objc::send(s.table.get(), T::insertRowsAtIndexPaths_withRowAnimation, paths.get(), 0l); }), "");
    s.screen.layout();
    EXPECT_EQ(s.table->numberOfRowsInSection(0), 6);
    EXPECT_EQ(s.table->visibleCells()->count(), 6u);
    EXPECT_EQ(s.table->cellForRowAtIndexPath(IP(5, 0))->textLabel()->text()->utf8(), "Row 0-5");
}

TEST(TableSelection, TapsSelectRowsAndTellTheDelegate) {
    ListsScreen s(UITableViewStylePlain);
    Ref<ListsSource> source = makeListsSource(kSelect, {5});
    s.table->setDataSource(source);
    s.table->setDelegate(source);
    s.screen.layout();
    // The tap finds its target by identifier, so the cell on screen has to be marked first. The
    // mark is put on this cell object and not on the row.
    s.table->cellForRowAtIndexPath(IP(2, 0))->setAccessibilityIdentifier("row2"_ns);
    ASSERT_TRUE(s.screen.tap(host::ElementQuery::withIdentifier("row2")));
    // Comparing the whole log shows that the delegate heard of the tap exactly once and of nothing
    // else. Entries are written section first, so "0-2" is row 2 of section 0.
    ASSERT_EQ(source->log, std::vector<std::string>{"select 0-2"});
    Ref<NSArray> selected = s.table->indexPathsForSelectedRows();
    ASSERT_TRUE(selected);
    EXPECT_TRUE(static_cast<NSObject*>(selected->objectAtIndex(0))->isEqual(IP(2, 0)));
    EXPECT_TRUE(s.table->cellForRowAtIndexPath(IP(2, 0))->isSelected());
}

// Follows one table through editing: what each row shows, a delete that needs two taps, and a
// reorder. This source does not allow row 0 to be edited, which is why the first cell has style
// none and the delete is tried on row 1.
TEST(TableEditing, ControlsFollowTheDataSourceAndCommitsReachIt) {
    ListsScreen s(UITableViewStylePlain);
    Ref<ListsSource> source = makeListsSource(kEditing | kMove, {4});
    s.table->setDataSource(source);
    s.table->setDelegate(source);
    s.screen.layout();
    s.table->setEditing(true, false);
    s.screen.layout();
    UITableViewCell* first = s.table->cellForRowAtIndexPath(IP(0, 0));
    UITableViewCell* second = s.table->cellForRowAtIndexPath(IP(1, 0));
    EXPECT_EQ(objc::send(first, UITableViewCell::sel::editingStyle), UITableViewCellEditingStyleNone);
    EXPECT_EQ(objc::send(second, UITableViewCell::sel::editingStyle), UITableViewCellEditingStyleDelete);
    EXPECT_TRUE(objc::send(second, UITableViewCell::sel::showsReorderControl));
    EXPECT_NE(second->editingControlValue(), nullptr);
    // The content moves right of the editing control.
    EXPECT_EQ(second->contentView()->frame().origin.x, 38);
    second->editingControlValue()->setAccessibilityIdentifier("delete1"_ns);
    ASSERT_TRUE(s.screen.tap(host::ElementQuery::withIdentifier("delete1")));
    EXPECT_TRUE(source->log.empty()) << "the delete control asks for a confirmation first";
    ASSERT_TRUE(s.screen.tap(host::ElementQuery::withLabel("Delete")));
    EXPECT_EQ(source->log.front(), "commit 1 0-1");
    // Four rows less the committed one. The next step depends on this count, because its row 2 is
    // now the last row.
    EXPECT_EQ(s.table->numberOfRowsInSection(0), 3);
    // Calls the reorder directly instead of dragging, so only the message to the data source is
    // tested here. The log writes the paths as section-row, so IP(2, 0) reads "0-2".
    objc::send(s.table.get(), T::_reorderRowAtIndexPath_toIndexPath, IP(2, 0), IP(0, 0));
    EXPECT_EQ(source->log.back(), "move 0-2 to 0-0");
}

// Under its content a plain table without a footer view shows the separators of empty rows, of its
// row height, down to the bottom of the visible area; a footer view, no separators or another style
// show none.
struct FillerCase {
    const char* what;
    long style;
    // Runs before the table has a data source, so the setting is already in place at the first
    // layout.
    std::function<void(UITableView*)> configure;
    CGFloat spacing;  // 0: no empty rows
};
const FillerCase kFillers[] = {
    {"plain rows go on empty", UITableViewStylePlain, [](UITableView*) {}, 44},
    {"empty rows take the row height", UITableViewStylePlain, [](UITableView* t) { t->setRowHeight(60); }, 60},
    {"a footer view ends the table", UITableViewStylePlain,
     [](UITableView* t) {
         // The footer has no size at all, which shows that the mere presence of a footer view ends
         // the empty rows, not the space it takes up.
         Ref<UIView> footer = UIView::alloc()->initWithFrame(CGRectZero);
         objc::send(t, T::setTableFooterView, footer.get());
     },
     0},
    {"no separators no empty rows", UITableViewStylePlain,
     [](UITableView* t) { objc::send(t, T::setSeparatorStyle, long(UITableViewCellSeparatorStyleNone)); }, 0},
    {"a grouped table ends with its last section", UITableViewStyleGrouped, [](UITableView*) {}, 0},
};

class TableFillers : public ::testing::TestWithParam<FillerCase> {};

// Recognises the lines by shape, as the table offers no list of them, and then checks that they
// start one row under the content, keep an even distance and reach the bottom of the bounds
// without passing it.
TEST_P(TableFillers, EmptyRowsFillTheVisibleAreaUnderTheContent) {
    const FillerCase& c = GetParam();
    ListsScreen s(c.style);
    c.configure(s.table.get());
    Ref<ListsSource> source = makeListsSource(0, {3});
    s.table->setDataSource(source);
    s.screen.layout();
    CGFloat content = s.table->contentSize().height;
    std::vector<CGRect> lines;
    Ref<NSArray> subviews = s.table->subviews();
    for (unsigned long i = 0; i < subviews->count(); ++i) {
        auto* v = objc::dyn<UIView>(subviews->objectAtIndex(i));
        if (!v || v->isHidden() || objc::dyn<UITableViewCell>(v)) continue;
        CGRect f = v->frame();
        // A line of an empty row is at most 1 point high, wider than 100 and starts no higher than
        // one point above the end of the content. Cells were skipped before this, so their own
        // separators cannot be mistaken for one.
        if (f.size.height > 0 && f.size.height <= 1 && f.size.width > 100 && f.origin.y > content - 1) lines.push_back(f);
    }
    // The order of the subviews says nothing about their height on the screen, while the distances
    // below are taken between neighbours from top to bottom.
    std::sort(lines.begin(), lines.end(), [](CGRect a, CGRect b) { return a.origin.y < b.origin.y; });
    if (c.spacing == 0) {
        EXPECT_TRUE(lines.empty()) << lines.size();
        return;
    }
    CGRect b = s.table->bounds();
    ASSERT_FALSE(lines.empty());
    // The half-point line lies inside the bottom edge of its row. Three rows of 44 end at 132, so
    // the first line stands at 132 + 44 - 0.5 = 175.5; with rows of 60 it stands at 180 + 60 - 0.5
    // = 239.5.
    EXPECT_EQ(lines.front().origin.y, content + c.spacing - 0.5) << "the first empty row's bottom";
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].origin.y - lines[i - 1].origin.y, c.spacing);
    EXPECT_LT(lines.back().origin.y, CGRectGetMaxY(b));
    // Together with the line before, this pins the last one from both sides. At rest the bounds
    // end at 647: with rows of 44 the last line is at 615.5, and the next, at 659.5, would be out
    // of sight.
    EXPECT_GE(lines.back().origin.y + c.spacing, CGRectGetMaxY(b)) << "down to the bottom of the visible area";
    EXPECT_EQ(lines.front().origin.x, 16) << "inset as the rows' separators";
    EXPECT_EQ(CGRectGetMaxX(lines.front()), b.size.width);
}

INSTANTIATE_TEST_SUITE_P(Table, TableFillers, ::testing::ValuesIn(kFillers), test_support::NameFromWhat());

// On its side, a phone with a sensor housing has a safe area inset at both sides: each style's rows
// span the table (an inset-grouped one's cards stand their margin inside the safe area) and keep their
// content, accessory, separator and section titles within the safe area.
class TableSafeArea : public ::testing::TestWithParam<long> {};

TEST_P(TableSafeArea, RowsKeepTheirContentWithinItOnTheSide) {
    host::ScreenHarness screen{*host::knownDeviceProfile("iPhone 14 Pro")};
    screen.scene()->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
    Ref<UITableView> table = UITableView::make(CGRectMake(0, 0, 852, 393), GetParam());
    Ref<ListsSource> source = makeListsSource(kTitles, {3});
    source->headerTitles = {"Title"};
    source->cell = [](UITableView*, NSIndexPath*) {
        Ref<UITableViewCell> cell = objc::send(UITableViewCell::alloc(), UITableViewCell::sel::initWithStyle_reuseIdentifier,
                                               long(UITableViewCellStyleDefault), static_cast<NSString*>(nullptr));
        cell->textLabel()->setText("Row"_ns);
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        return cell;
    };
    table->setDataSource(source);
    screen.showView(table, true);
    screen.layout();
    UIEdgeInsets safe = table->safeAreaInsets();
    // Both insets must be real for the test to mean anything: with insets of zero, the comparisons
    // against the safe area below would hold for a table that ignored it.
    ASSERT_GT(safe.left, 0);
    ASSERT_GT(safe.right, 0);
    CGFloat width = table->bounds().size.width;
    bool inset = GetParam() == UITableViewStyleInsetGrouped;
    // Only the inset style moves the row itself. In the other two the row starts at the table's
    // edge, and it is the content inside it that moves in.
    CGFloat margin = inset ? safe.left + 20 : 0;
    UITableViewCell* cell = table->cellForRowAtIndexPath(IP(0, 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().origin.x, margin) << "the row spans the table, a card stands inside the safe area";
    EXPECT_EQ(CGRectGetMaxX(cell->frame()), inset ? width - safe.right - 20 : width);
    // The views checked lie at different depths inside the cell or header, so their frames are in
    // different coordinates. Converting the bounds of each brings them all into the table's.
    auto inTable = [&](UIView* v) { return table->convertRectFromView(v->bounds(), v); };
    CGRect text = inTable(cell->textLabel()), content = inTable(cell->contentView());
    EXPECT_GE(content.origin.x, safe.left);
    // The text starts 16 points after whichever edge lies further in. For an inset grouped row
    // that is the card's edge at safe.left + 20; for the others it is the safe area, since their
    // row starts at 0.
    EXPECT_EQ(text.origin.x, std::max(margin, safe.left) + 16);
    ASSERT_TRUE(cell->builtInAccessoryValue());
    // The half point allows for rounding to pixels. For an inset grouped table this is a loose
    // limit, since its card already ends 20 points inside the safe area.
    EXPECT_LE(CGRectGetMaxX(inTable(cell->builtInAccessoryValue())), width - safe.right - 16 + 0.5);
    EXPECT_GE(inTable(cell->separatorValue()).origin.x, safe.left + 16 - 0.5);
    UIView* header = objc::send(table.get(), T::headerViewForSection, 0L);
    auto* titled = objc::dyn<UITableViewHeaderFooterView>(header);
    ASSERT_TRUE(titled);
    EXPECT_GE(inTable(titled->textLabel()).origin.x, safe.left + 16 - 0.5) << "the section title too";
}

INSTANTIATE_TEST_SUITE_P(Table, TableSafeArea,
                         ::testing::Values(UITableViewStylePlain, UITableViewStyleGrouped, UITableViewStyleInsetGrouped));

// An inset-grouped table's cards, their section titles and the section content inset it tells: 20
// points inside the safe area upright, on its side and in a window 320 points wide.
struct CardsCase {
    const char* what;
    bool onItsSide;
    CGSize scene;  // a size the window scene takes ({0, 0}: the device's)
    // Edges as positions, both measured from the window's left, so the right margin is the
    // window's width less `right`.
    CGFloat left, right;  // the cards' edges in the window
};

// Upright the window is 390 wide with no inset at the sides, giving 20 and 390 - 20 = 370. On its
// side it is 844 wide with 47 points of safe area at each end, giving 47 + 20 = 67 and 844 - 67 =
// 777. At 320 points the cards run from 20 to 300.
const CardsCase kCards[] = {
    {"upright", false, {0, 0}, 20, 370},
    {"on its side", true, {0, 0}, 67, 777},
    {"window 320 points wide", false, {320, 568}, 20, 300},
};

class InsetGroupedCards : public ::testing::TestWithParam<CardsCase> {};

TEST_P(InsetGroupedCards, CardsKeepWithinTheSafeArea) {
    const CardsCase& c = GetParam();
    host::ScreenHarness screen{*host::knownDeviceProfile("iPhone 14")};
    if (c.onItsSide) screen.scene()->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
    if (c.scene.width > 0) {
        ASSERT_EQ(host::resizeWindowScene(c.scene), "");
    }
    // The table takes the window's bounds as they are now, so the turn or the resize has to come
    // before it is made.
    Ref<UITableView> table = UITableView::make(screen.window()->bounds(), UITableViewStyleInsetGrouped);
    table->registerClassForCellReuseIdentifier(ListsCountingCell::class_(), "count"_ns);
    Ref<ListsSource> source = makeListsSource(kTitles | kSections, {2, 3});
    source->headerTitles = {"First", "Second"};
    table->setDataSource(source);
    screen.showView(table, true);
    screen.layout();
    // Confirms that the turn or the new size really reached the window. Otherwise wrong card edges
    // would point at the table when the screen was at fault.
    ASSERT_EQ(screen.window()->bounds().size.width, c.scene.width > 0 ? c.scene.width : c.onItsSide ? 844 : 390);
    auto inWindow = [](UIView* v) { return v->convertRectToView(v->bounds(), nullptr); };
    for (UITableViewCell* cell : table->visibleCells()->of<UITableViewCell>()) {
        CGRect card = inWindow(cell);
        EXPECT_EQ(card.origin.x, c.left);
        EXPECT_EQ(CGRectGetMaxX(card), c.right);
        EXPECT_EQ(inWindow(cell->textLabel()).origin.x, c.left + 16) << "the text starts inside its card";
    }
    for (long section = 0; section < 2; ++section) {
        auto* header = objc::dyn<UITableViewHeaderFooterView>(objc::send(table.get(), T::headerViewForSection, section));
        ASSERT_TRUE(header);
        EXPECT_EQ(inWindow(header).origin.x, c.left);
        EXPECT_EQ(inWindow(header->textLabel()).origin.x, c.left + 16) << "the title lines up with the rows' text";
    }
    UIEdgeInsets told = objc::send(table.get(), T::_sectionContentInset);
    EXPECT_EQ(told.left, c.left);
    // `right` is a position while the inset is a distance from the table's right edge: upright 390
    // - 370 = 20, on its side 844 - 777 = 67. The told inset therefore includes the safe area as
    // well as the margin.
    EXPECT_EQ(told.right, table->bounds().size.width - c.right);
    // At a height of 60 points the first row is hit, as it runs from 38 to 82 under its header.
    // The next line proves this just inside the card, so the miss two points outside the edge can
    // only come from the horizontal place.
    Ref<NSIndexPath> hit = objc::send(table.get(), T::indexPathForRowAtPoint, CGPointMake(c.left - 2, 60));
    EXPECT_TRUE(Ref<NSIndexPath>(objc::send(table.get(), T::indexPathForRowAtPoint, CGPointMake(c.left + 2, 60))));
    EXPECT_FALSE(hit) << "beside a card is no row";
}

INSTANTIATE_TEST_SUITE_P(Table, InsetGroupedCards, ::testing::ValuesIn(kCards), test_support::NameFromWhat());

// A change of the table's width (a rotation) asks the row heights again: a table made narrower has
// the rows of one made at that width, whether the delegate gives the heights or rows size themselves
// to wrapping text.
class TableWidthChange : public ::testing::TestWithParam<bool> {};

// Narrows a table from 375 to 250 points and compares it with a second one made at 250 from the
// start. No height is written down, so the test does not depend on font sizes; it asks only that
// the way to a width makes no difference.
TEST_P(TableWidthChange, RowHeightsFollowTheWidth) {
    const bool selfSized = GetParam();
    // Holds the screen, the table and its source together for the whole test. The height closure
    // keeps a plain pointer to the table, so the table has to live as long as the closure may be
    // asked.
    struct Shown {
        host::ScreenHarness screen{*host::knownDeviceProfile("iPhone SE (3rd generation)")};
        Ref<UITableView> table;
        Ref<ListsSource> source;
    };
    auto show = [&](Shown& s, CGFloat width) {
        s.table = UITableView::make(CGRectMake(0, 0, width, 600), UITableViewStylePlain);
        UITableView* table = s.table.get();
        table->registerClassForCellReuseIdentifier(ListsCountingCell::class_(), "count"_ns);
        s.source = makeListsSource(selfSized ? 0u : unsigned(kHeight), {4});
        // Reads the table's width at the time of the question: 375 gives 75 and 250 gives 50.
        // Heights kept from before the change would still be 75.
        s.source->height = [table](NSIndexPath*) { return std::round(table->bounds().size.width / 5); };
        if (selfSized) {
            table->setRowHeight(UITableViewAutomaticDimension);
            s.source->cell = [](UITableView*, NSIndexPath* p) {
                Ref<UITableViewCell> cell = objc::send(UITableViewCell::alloc(), UITableViewCell::sel::initWithStyle_reuseIdentifier,
                                                       long(UITableViewCellStyleDefault), static_cast<NSString*>(nullptr));
                Ref<UILabel> label = objc::ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
                label->setNumberOfLines(0);
                std::string words;
                // Row 0 gets the sentence once and row 3 four times, so the rows wrap to different
                // numbers of lines and a height measured for one row cannot pass for another's.
                for (long i = 0; i <= p->rowValue(); ++i) words += "Words that wrap over the lines of a narrow row. ";
                label->setText(NSStr(words));
                // Needed for the constraints below: with the mask translated, the label's zero
                // frame would become constraints of its own and conflict with them.
                label->setTranslatesAutoresizingMaskIntoConstraints(false);
                UIView* content = cell->contentView();
                content->addSubview(label);
                UILayoutGuide* margins = content->layoutMarginsGuide();
                using A = NSLayoutAnchor::sel;
                // Tying the label to all four margins makes the content's height follow from the
                // wrapped text. Without the bottom one, nothing would link the label's height to
                // the row's.
                Ref cs = NSArray::arrayWithVector({
                    objc::send(label->topAnchor(), A::constraintEqualToAnchor, margins->topAnchor()),
                    objc::send(label->bottomAnchor(), A::constraintEqualToAnchor, margins->bottomAnchor()),
                    objc::send(label->leadingAnchor(), A::constraintEqualToAnchor, margins->leadingAnchor()),
                    objc::send(label->trailingAnchor(), A::constraintEqualToAnchor, margins->trailingAnchor()),
                });
                NSLayoutConstraint::activateConstraints(cs);
                return cell;
            };
        }
        table->setDataSource(s.source);
        table->setDelegate(s.source);
        s.screen.showView(table);
        s.screen.layout();
    };
    Shown turned, fresh;
    show(turned, 375);
    CGFloat before = turned.table->rectForRowAtIndexPath(IP(1, 0)).size.height;
    turned.table->setFrame(CGRectMake(0, 0, 250, 600));
    turned.screen.layout();
    turned.screen.layout();  // self-sized rows measured as they show move the rows below
    show(fresh, 250);
    for (long row = 0; row < 4; ++row)
        EXPECT_EQ(turned.table->rectForRowAtIndexPath(IP(row, 0)).size.height, fresh.table->rectForRowAtIndexPath(IP(row, 0)).size.height)
            << "row " << row;
    // Guards against a comparison that proves nothing: if neither table took its width into
    // account, their heights would agree too.
    EXPECT_NE(turned.table->rectForRowAtIndexPath(IP(1, 0)).size.height, before) << "the heights changed with the width";
}

INSTANTIATE_TEST_SUITE_P(Table, TableWidthChange, ::testing::Values(false, true));

// The line over the first row of a table resting at its top: the edge of a grouped section; an
// inset-grouped section is a card with rounded corners and has none.
TEST(TableTopLine, OnlyAGroupedTableDrawsOneOverItsFirstRow) {
    struct Case {
        const char* what;
        long style;
        bool drawn;
    };
    const Case cases[] = {{"grouped", UITableViewStyleGrouped, true}, {"inset grouped", UITableViewStyleInsetGrouped, false}};
    for (const Case& c : cases) {
        ListsScreen s(c.style);
        Ref<ListsSource> source = makeListsSource(0, {3});
        s.table->setDataSource(source);
        s.screen.layout();
        CGRect first = s.table->rectForRowAtIndexPath(IP(0, 0));
        bool drawn = false;
        Ref<NSArray> subviews = s.table->subviews();
        for (unsigned long i = 0; i < subviews->count(); ++i) {
            auto* v = objc::dyn<UIView>(subviews->objectAtIndex(i));
            if (!v || v->isHidden() || objc::dyn<UITableViewCell>(static_cast<NSObject*>(v))) continue;
            CGRect f = v->frame();
            // Accepts a line just over or just under the row's top edge, as long as it is less
            // than a point away. Only direct subviews of the table are looked at, and cells are
            // left out, so a separator drawn by the row itself does not count.
            if (f.size.height <= 1 && f.size.width > 100 && std::fabs(f.origin.y - first.origin.y) < 1) drawn = true;
        }
        EXPECT_EQ(drawn, c.drawn) << c.what;
    }
}

// A settled table lays out none of its cells again: a cell that moved its frontmost view again on
// each of its layouts would mark itself for the next pass, and every pass would lay out every row.
// A view the app puts over the cell's line still goes under it on the cell's next layout, and the
// cell settles after that one move.
TEST(TableSettling, CellsAreNotMarkedForLayoutByTheirOwnLayout) {
    for (long style : {UITableViewStylePlain, UITableViewStyleGrouped, UITableViewStyleInsetGrouped}) {
        ListsScreen s(style);
        Ref<ListsSource> source = makeListsSource(0, {6});
        s.table->setDataSource(source);
        s.screen.layout();
        Ref<NSArray> cells = s.table->visibleCells();
        ASSERT_GT(cells->count(), 0u) << style;
        for (UITableViewCell* cell : cells->of<UITableViewCell>()) EXPECT_FALSE(cell->layer()->needsLayout()) << style;
        UITableViewCell* first = s.table->cellForRowAtIndexPath(IP(0, 0));
        ASSERT_TRUE(first);
        // Added last, this view lies over everything the cell had in front. The cell's next layout
        // has to bring its own view forward again, so afterwards the added one must not be the
        // last subview.
        Ref<UIView> over = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 10, 10));
        first->addSubview(over);
        first->setNeedsLayout();
        s.screen.layout();
        Ref<NSArray> subviews = first->subviews();
        EXPECT_NE(subviews->lastObject(), static_cast<id>(over.get())) << style;
        // That move marks the cell once more; the next pass settles it.
        s.screen.layout();
        EXPECT_FALSE(first->layer()->needsLayout()) << style;
    }
}

// The views a table keeps in front of its rows (section headers, then footers, each in section order,
// and the section index over them) and its background view behind everything stay where they belong
// when something moved between two passes; each visible cell stands at its row. And a table that has
// nothing to move settles: moving a view moves its layer, which marks the table for layout again, so
// a table that put the same views in front on every pass would lay itself out pass after pass.
struct TableOrderCase {
    const char* what;
    long style;
    // Runs after a first layout has put everything in place, so the second pass has to repair what
    // was disturbed and cannot rely on building it afresh.
    std::function<void(ListsScreen&, ListsSource*)> change;  // between the two passes
};

// The index of `v` among `all` (NSNotFound when it is not there).
unsigned long placeOf(NSArray* all, id v) { return all ? all->indexOfObjectIdenticalTo(v) : NSNotFound; }

const TableOrderCase kTableOrder[] = {
    {"nothing_changed", UITableViewStylePlain, [](ListsScreen&, ListsSource*) {}},
    {"nothing_changed_grouped", UITableViewStyleGrouped, [](ListsScreen&, ListsSource*) {}},
    {"a_row_brought_over_the_headers", UITableViewStylePlain,
     [](ListsScreen& s, ListsSource*) { s.table->bringSubviewToFront(s.table->cellForRowAtIndexPath(IP(0, 0))); }},
    {"a_row_brought_over_the_headers_inset", UITableViewStyleInsetGrouped,
     [](ListsScreen& s, ListsSource*) { s.table->bringSubviewToFront(s.table->cellForRowAtIndexPath(IP(1, 1))); }},
    {"the_index_sent_under_the_rows", UITableViewStylePlain,
     [](ListsScreen& s, ListsSource*) { s.table->sendSubviewToBack(objc::send(s.table.get(), T::_sectionIndexView)); }},
    {"a_view_added_on_top", UITableViewStylePlain,
     [](ListsScreen& s, ListsSource*) {
         Ref<UIView> v = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 30, 30));
         s.table->addSubview(v);
     }},
    {"a_layer_added_on_top", UITableViewStylePlain,
     [](ListsScreen& s, ListsSource*) {
         // A bare layer has no view, so it changes the order of the sublayers and leaves the
         // subviews as they were. A table that checked only its subviews would miss it and leave
         // this layer over its headers.
         Ref<CALayer> l = CALayer::layer();
         s.table->layer()->addSublayer(l);
     }},
    {"a_layer_added_on_top_grouped", UITableViewStyleGrouped,
     [](ListsScreen& s, ListsSource*) {
         Ref<CALayer> l = CALayer::layer();
         s.table->layer()->addSublayer(l);
     }},
    {"a_view_put_under_the_background", UITableViewStylePlain,
     [](ListsScreen& s, ListsSource*) {
         Ref<UIView> v = UIView::alloc()->initWithFrame(CGRectZero);
         s.table->insertSubviewAtIndex(v, 0);
     }},
    {"the_background_layer_moved_on_top", UITableViewStylePlain,
     [](ListsScreen& s, ListsSource*) { s.table->layer()->addSublayer(objc::send(s.table.get(), T::backgroundView)->layer()); }},
    {"a_section_added", UITableViewStylePlain,
     [](ListsScreen& s, ListsSource* source) {
         // The rows and both lists of titles grow together so that the new section has its header
         // and footer. The table learns of it only through the reload that follows.
         source->rows.push_back(1);
         source->headerTitles.push_back("C");
         source->footerTitles.push_back("c");
         s.table->reloadData();
     }},
    {"the_index_removed", UITableViewStyleGrouped,
     [](ListsScreen& s, ListsSource* source) {
         source->indexTitles.clear();
         s.table->reloadData();
     }},
    {"scrolled", UITableViewStylePlain, [](ListsScreen& s, ListsSource*) { s.table->setContentOffset(CGPointMake(0, 60)); }},
};

class TableOrder : public ::testing::TestWithParam<TableOrderCase> {};

// Lays out, disturbs the table, lays out again and then compares the expected front views with the
// end of both the subview and the sublayer lists. A last pass with nothing changed checks that the
// table has come to rest.
TEST_P(TableOrder, FrontAndBackViewsStayInPlaceAndTheTableSettles) {
    const TableOrderCase& c = GetParam();
    ListsScreen s(c.style);
    Ref<ListsSource> source = makeListsSource(kTitles | kSections | kIndex, {5, 5});
    source->headerTitles = {"A", "B"};
    source->footerTitles = {"a", "b"};
    source->indexTitles = {"A", "B"};
    s.table->setDataSource(source);
    Ref<UIView> background = UIView::alloc()->initWithFrame(CGRectZero);
    objc::send(s.table.get(), T::setBackgroundView, background.get());
    s.screen.layout();
    c.change(s, source.get());
    s.screen.layout();

    // In front, from the back: the headers and footers in section order, then the index.
    std::vector<UIView*> front;
    // The outer loop runs over the two questions and the inner one over the sections, which gives
    // all headers before the first footer: with two sections, header A, header B, footer a, footer
    // b. A section whose view is not shown is left out.
    for (const auto* ask : {&T::headerViewForSection, &T::footerViewForSection})
        for (long section = 0; section < s.table->numberOfSections(); ++section)
            if (UIView* v = objc::send(s.table.get(), *ask, section)) front.push_back(v);
    // The loop above passes over missing views, so a lost header would go unnoticed there. This
    // one insists on a header for every section, including one added by the change.
    for (long section = 0; section < s.table->numberOfSections(); ++section) {
        UIView* header = objc::send(s.table.get(), T::headerViewForSection, section);
        EXPECT_NE(header, nullptr) << "section " << section;
    }
    if (UIView* index = objc::send(s.table.get(), T::_sectionIndexView)) front.push_back(index);
    // With index titles the index must exist and be the last entry. Once they are cleared the
    // table answers nil, which cannot equal the footer or header that is then last.
    EXPECT_EQ(front.back() == objc::send(s.table.get(), T::_sectionIndexView), !source->indexTitles.empty());
    Ref<NSArray> subviews = s.table->subviews(), sublayers = s.table->layer()->sublayers();
    // The extra one is the background view. The check also keeps the subtraction below from going
    // under zero, as the counts are unsigned.
    ASSERT_GE(subviews->count(), front.size() + 1);
    ASSERT_GE(sublayers->count(), front.size() + 1);
    for (size_t i = 0; i < front.size(); ++i) {
        // Counts from the end of each list: with 16 subviews and 5 front views they must take
        // places 11 to 15. The two lists are counted apart because a layer without a view makes
        // the second one longer.
        size_t place = size_t(subviews->count() - front.size() + i), layerPlace = size_t(sublayers->count() - front.size() + i);
        EXPECT_EQ(placeOf(subviews.get(), front[i]), place) << "front view " << i;
        EXPECT_EQ(placeOf(sublayers.get(), front[i]->layer()), layerPlace) << "front layer " << i;
    }
    EXPECT_EQ(placeOf(subviews.get(), background.get()), 0u);
    EXPECT_EQ(placeOf(sublayers.get(), background->layer()), 0u);
    for (NSIndexPath* path : s.table->indexPathsForVisibleRows()->of<NSIndexPath>())
        EXPECT_EQ(rectText(s.table->cellForRowAtIndexPath(Ref(path))->frame()), rectText(s.table->rectForRowAtIndexPath(Ref(path))))
            << NSStringFromIndexPath(path)->utf8();

    // Nothing moved since: the pass moves nothing and leaves the table settled.
    s.screen.layout();
    EXPECT_FALSE(s.table->layer()->needsLayout());
    Ref<NSArray> again = s.table->subviews();
    // The same views in the same order. A table that brought its front views forward again on
    // every pass would also mark itself for another layout, which the check before this one
    // catches.
    EXPECT_TRUE(again->isEqualToArray(subviews));
}

INSTANTIATE_TEST_SUITE_P(Table, TableOrder, ::testing::ValuesIn(kTableOrder), test_support::NameFromWhat());

// A cell's layout makes none of its built-in views: a row of its own views has no labels, one of text
// alone no image view; the views its code asked for are laid out side by side.
struct BuiltInViewsCase {
    std::string what;
    long style;
    bool text, detail, image;
};
const BuiltInViewsCase kBuiltInViews[] = {
    {"nothing_asked", UITableViewCellStyleDefault, false, false, false},
    {"text_alone", UITableViewCellStyleDefault, true, false, false},
    {"text_and_image", UITableViewCellStyleDefault, true, false, true},
    {"subtitle_without_image", UITableViewCellStyleSubtitle, true, true, false},
    {"value1_image_alone", UITableViewCellStyleValue1, false, false, true},
};

class CellBuiltInViews : public ::testing::TestWithParam<BuiltInViewsCase> {};

TEST_P(CellBuiltInViews, OnlyThoseAskedForAreMadeAndLaidOut) {
    const BuiltInViewsCase& c = GetParam();
    ListsScreen s(UITableViewStylePlain);
    Ref<ListsSource> source = makeListsSource(0, {3});
    source->cell = [&](UITableView*, NSIndexPath*) {
        Ref<UITableViewCell> cell = objc::send(UITableViewCell::alloc(), UITableViewCell::sel::initWithStyle_reuseIdentifier,
                                               c.style, static_cast<NSString*>(nullptr));
        // Each label or image view is touched only if the case asks for it. Asking the cell for
        // one is what makes it, so an unconditional call here would spoil the count below.
        if (c.text) cell->textLabel()->setText("Row"_ns);
        if (c.detail) cell->detailTextLabel()->setText("Detail"_ns);
        if (c.image) cell->imageView()->setImage(UIImage::systemImageNamed("plus"_ns));
        return cell;
    };
    s.table->setDataSource(source);
    s.screen.layout();
    UITableViewCell* cell = s.table->cellForRowAtIndexPath(IP(0, 0));
    ASSERT_TRUE(cell);
    size_t labels = 0, images = 0;
    // Counted before the test asks the cell for any of its labels, because such a question could
    // itself add a view.
    for (UIView* v : cell->contentView()->subviews()->of<UIView>()) {
        labels += objc::dyn<UILabel>(v) != nullptr;
        images += objc::dyn<UIImageView>(v) != nullptr;
    }
    EXPECT_EQ(labels, size_t(c.text) + size_t(c.detail));
    EXPECT_EQ(images, size_t(c.image));
    // Without a text there is nothing to place, and asking for the label now would make the very
    // view that the count has just shown to be absent.
    if (!c.text) return;
    CGRect text = cell->textLabel()->frame();
    EXPECT_GT(text.size.height, 0) << "the text is measured and placed";
    if (c.image) {
        CGRect image = cell->imageView()->frame();
        EXPECT_GT(image.size.width, 0);
        EXPECT_GE(text.origin.x, CGRectGetMaxX(image)) << "the text stands beside the image";
    } else {
        EXPECT_EQ(text.origin.x, 16);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CellBuiltInViews, ::testing::ValuesIn(kBuiltInViews), test_support::NameFromWhat());

// The accessory a cell shows in and out of editing mode: out of it the accessory view or type; in it
// the editing accessory view or type, the accessory view hidden.
struct AccessoryCase {
    const char* what;
    bool view, editingView;
    long type, editingType;
    bool editing;
    const char* shown;  // "view", "editing view", "built-in" or "none"
};
const AccessoryCase kAccessories[] = {
    {"a view shows out of editing", true, false, 0, 0, false, "view"},
    {"a view hides while editing", true, false, 0, 0, true, "none"},
    {"the editing view stands for it while editing", true, true, 0, 0, true, "editing view"},
    {"the editing view hides out of editing", true, true, 0, 0, false, "view"},
    {"the editing type stands for a view while editing", true, false, 0, UITableViewCellAccessoryCheckmark, true, "built-in"},
    {"a type shows out of editing", false, false, UITableViewCellAccessoryDisclosureIndicator, 0, false, "built-in"},
    {"a type hides while editing", false, false, UITableViewCellAccessoryDisclosureIndicator, 0, true, "none"},
};

class CellAccessories : public ::testing::TestWithParam<AccessoryCase> {};

// Works on a single cell without a table. Everything is set before the one layout, so the result
// shows which accessory wins for a given mode and not how the cell gets from one to the other.
TEST_P(CellAccessories, FollowTheEditingMode) {
    const AccessoryCase& c = GetParam();
    Ref<UITableViewCell> cell = objc::send(UITableViewCell::alloc(), UITableViewCell::sel::initWithStyle_reuseIdentifier,
                                           long(UITableViewCellStyleDefault), static_cast<NSString*>(nullptr));
    cell->setFrame(CGRectMake(0, 0, 320, 44));
    Ref<UIView> view = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 50, 30));
    Ref<UIView> editingView = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 40, 30));
    if (c.view) cell->setAccessoryView(view);
    if (c.editingView) cell->setEditingAccessoryView(editingView);
    cell->setAccessoryType(c.type);
    objc::send(cell.get(), UITableViewCell::sel::setEditingAccessoryType, c.editingType);
    objc::send(cell.get(), UITableViewCell::sel::setEditing_animated, c.editing, false);
    cell->layoutIfNeeded();
    std::vector<std::string> shown;
    // An accessory counts as shown only if it sits directly in the cell and is not hidden. A
    // replaced view may thus be either removed or hidden; both pass.
    auto note = [&](UIView* v, const char* name) {
        if (v && v->superview() == cell.get() && !v->isHidden()) shown.push_back(name);
    };
    note(view, "view");
    note(editingView, "editing view");
    note(cell->builtInAccessoryValue(), "built-in");
    // Comparing the whole list also fails a cell that shows two accessories at once, such as the
    // view beside the editing view.
    EXPECT_EQ(shown, std::string(c.shown) == "none" ? std::vector<std::string>{} : std::vector<std::string>{c.shown});
    if (std::string(c.shown) == "view") {
        EXPECT_EQ(CGRectGetMaxX(view->frame()), 320 - 16);
    } else if (std::string(c.shown) == "editing view") {
        EXPECT_EQ(CGRectGetMaxX(editingView->frame()), 320 - 16);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CellAccessories, ::testing::ValuesIn(kAccessories), test_support::NameFromWhat());

// The per-row state a table gives each cell it places: a laid-out cell given the value it has is not
// laid out again, nor is its text redrawn; a new value lays it out again, and the text's highlight
// follows the selection.
struct RowStateCase {
    const char* what;
    // With `changed` false this sets the value a new cell already has; with true, a different one.
    // A plain function pointer is enough because none of the closures captures anything.
    void (*set)(UITableViewCell*, bool changed);
    bool redrawsText;  // whether a new value redraws the text
};
using C = UITableViewCell::sel;
// Two entries pass `!n`, since indenting while editing and drawing the separator are on in a new
// cell. There the value it has is true and the change is to switch it off. Likewise 16 is the left
// separator inset a new cell starts with.
const RowStateCase kRowStates[] = {
    {"editing", [](UITableViewCell* c, bool n) { objc::send(c, C::setEditing_animated, n, false); }, false},
    {"editing_style", [](UITableViewCell* c, bool n) { objc::send(c, C::_setEditingStyle, long(n ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone)); }, false},
    {"reorder_control", [](UITableViewCell* c, bool n) { objc::send(c, C::setShowsReorderControl, n); }, false},
    {"indent_while_editing", [](UITableViewCell* c, bool n) { objc::send(c, C::setShouldIndentWhileEditing, !n); }, false},
    {"indentation_level", [](UITableViewCell* c, bool n) { objc::send(c, C::setIndentationLevel, long(n ? 2 : 0)); }, false},
    {"separator_inset", [](UITableViewCell* c, bool n) { objc::send(c, C::setSeparatorInset, UIEdgeInsetsMake(0, n ? 40 : 16, 0, 0)); }, false},
    {"separator_drawn", [](UITableViewCell* c, bool n) { objc::send(c, C::_setDrawsSeparator, !n); }, false},
    {"selected", [](UITableViewCell* c, bool n) { objc::send(c, C::setSelected_animated, n, false); }, true},
};

class CellRowState : public ::testing::TestWithParam<RowStateCase> {};

// Sets a value three times on a settled cell: first the one it has, which must mark nothing, then
// a new one, which must mark the layout or the text, and last the old one again, after which the
// text must not be highlighted.
TEST_P(CellRowState, TheValueItHasChangesNothing) {
    const RowStateCase& c = GetParam();
    Ref<UITableViewCell> cell = objc::send(UITableViewCell::alloc(), UITableViewCell::sel::initWithStyle_reuseIdentifier,
                                           long(UITableViewCellStyleDefault), static_cast<NSString*>(nullptr));
    cell->setFrame(CGRectMake(0, 0, 320, 44));
    UILabel* text = cell->textLabel();
    text->setText("Row"_ns);
    // The order matters: the layout places and sizes the label, which can mark its text for
    // drawing, so the drawing has to come second to leave both marks clear.
    auto settle = [&] {
        cell->layoutIfNeeded();
        text->layer()->displayIfNeeded();
    };
    settle();
    ASSERT_FALSE(cell->layer()->needsLayout());
    ASSERT_FALSE(text->layer()->needsDisplay());
    c.set(cell, false);
    EXPECT_FALSE(cell->layer()->needsLayout());
    EXPECT_FALSE(text->layer()->needsDisplay());
    c.set(cell, true);
    EXPECT_EQ(cell->layer()->needsLayout() || text->layer()->needsDisplay(), true);
    EXPECT_EQ(text->layer()->needsDisplay(), c.redrawsText);
    // In every case but "selected" both sides are false, which shows that the other settings leave
    // the highlight alone.
    EXPECT_EQ(objc::send(text, UILabel::sel::isHighlighted), cell->isSelected());
    settle();
    c.set(cell, false);
    EXPECT_EQ(objc::send(text, UILabel::sel::isHighlighted), false);
}

INSTANTIATE_TEST_SUITE_P(Table, CellRowState, ::testing::ValuesIn(kRowStates), test_support::NameFromWhat());

TEST(TableSectionIndex, ATapOnATitleScrollsToTheSectionTheDataSourceNames) {
    ListsScreen s(UITableViewStylePlain);
    Ref<ListsSource> source = makeListsSource(kTitles | kSections | kIndex, {10, 10, 10});
    source->headerTitles = {"A", "B", "C"};
    source->indexTitles = {"x", "y", "z"};
    s.table->setDataSource(source);
    s.screen.layout();
    UIView* index = objc::send(s.table.get(), T::_sectionIndexView);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->frame().origin.x, 375 - 16);
    EXPECT_EQ(s.table->rectForRowAtIndexPath(IP(0, 0)).size.width, 375 - 16);  // rows end before the index
    // The index keeps one subview per title in their order, so place 1 is "y". The mark gives the
    // tap a target of its own inside the index.
    static_cast<UIView*>(index->subviews()->objectAtIndex(1))->setAccessibilityIdentifier("y"_ns);
    ASSERT_TRUE(s.screen.tap(host::ElementQuery::withIdentifier("y")));
    EXPECT_EQ(source->log, std::vector<std::string>{"index y"});
    // "y" names section 1 (from the end): its top under the safe area.
    EXPECT_EQ(s.table->contentOffset().y, 468 - 20);
}

TEST(TableController, TheTableIsTheViewAndTheControllerItsDataSourceAndDelegate) {
    Ref<UITableViewController> vc = objc::ref_cast<UITableViewController>(UITableViewController::alloc()->initWithStyle(UITableViewStyleGrouped));
    Ref<UITableView> table = vc->tableView();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->style(), UITableViewStyleGrouped);
    // Compares identity: the controller itself must be the data source and, on the next line, the
    // delegate, without anyone having set them.
    EXPECT_TRUE(table->dataSource() == static_cast<NSObject*>(vc.get()));
    EXPECT_TRUE(table->delegate() == static_cast<NSObject*>(vc.get()));
    EXPECT_FALSE(objc::send(vc.get(), UITableViewController::sel::_staticDataSource));
    // Sent to the controller and read back from the table, so the controller has to pass its
    // editing state on.
    objc::send(vc.get(), UIViewController::sel::setEditing_animated, true, false);
    EXPECT_TRUE(objc::send(table.get(), T::isEditing));
}

}  // namespace
