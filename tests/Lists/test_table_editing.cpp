// Editing a table by finger: the delete control asks for a confirmation whose button commits, the
// insert control commits at once, a swipe to the left shows the same button where the data source
// commits, and a reorder control drags its row (the others making room) to where the data source hears
// it moved, the row staying there on screen. What is left half done ends in a consistent table.
#include "ListsTestSupport.h"

#include "UIKit/UIButton.h"
#include "UIKit/UIWindow.h"

using T = UITableView::sel;
using C = UITableViewCell::sel;

namespace {

CGPoint centreInWindow(UIView* v) {
    CGRect r = v->convertRectToView(v->bounds(), nullptr);
    return CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r));
}

// A table (plain unless said) of one section of six rows "Row 0-0" ... in editing mode.
struct EditingScreen : ListsScreen {
    Ref<ListsSource> source;
    explicit EditingScreen(unsigned optional, std::vector<long> rows = {6}, long style = UITableViewStylePlain) : ListsScreen(style) {
        source = makeListsSource(optional, std::move(rows));
        table->setDataSource(source);
        table->setDelegate(source);
        screen.layout();
    }
    void edit(bool on) {
        table->setEditing(on, false);
        screen.layout();
    }
    UITableViewCell* cell(long row, long section = 0) { return table->cellForRowAtIndexPath(IP(row, section)); }
    // The visible cell that shows a text, or nil.
    UITableViewCell* cellShowing(const std::string& text) {
        for (auto* c : table->visibleCells()->of<UITableViewCell>())
            if (Ref<NSString> t = c->textLabel()->text(); t && t->utf8() == text) return c;
        return nullptr;
    }
    std::string commits() {
        std::string out;
        for (auto& l : source->log)
            if (l.starts_with("commit") || l.starts_with("move")) out += (out.empty() ? "" : ", ") + l;
        return out;
    }
    UIButton* confirmation() {
        host::ElementInfo found = screen.query(host::ElementQuery::withLabel(source->deleteTitle.empty() ? "Delete" : source->deleteTitle));
        return objc::dyn<UIButton>(found.element.get());
    }
    void tapAt(CGPoint p) {
        screen.window()->tapAtPoint(p);
        screen.layout();
    }
    void drag(CGPoint from, CGPoint to, int steps = 10) {
        screen.window()->dragFromPoint(from, to, steps);
        screen.layout();
    }
};

}  // namespace

// The delete confirmation: what puts it away, and what its button does.
struct ConfirmationCase {
    const char* what;
    unsigned optional;
    std::function<void(EditingScreen&)> then;  // after the confirmation shows
    const char* commits;
    long rowsAfter;
};

const ConfirmationCase kConfirmations[] = {
    {"a tap on the button commits the delete", kEditing | kDeleteTitle,
     [](EditingScreen& s) { s.tapAt(centreInWindow(s.confirmation())); }, "commit 1 0-1", 5},
    {"a tap on another row puts it away", kEditing | kDeleteTitle, [](EditingScreen& s) { s.tapAt(centreInWindow(s.cell(3))); }, "", 6},
    {"a tap on the turned control puts it away", kEditing | kDeleteTitle,
     [](EditingScreen& s) { s.tapAt(centreInWindow(s.cell(1)->editingControlValue())); }, "", 6},
    {"leaving editing mode puts it away", kEditing | kDeleteTitle, [](EditingScreen& s) { s.edit(false); }, "", 6},
    {"a reload puts it away", kEditing | kDeleteTitle,
     [](EditingScreen& s) {
         s.table->reloadData();
         s.screen.layout();
     },
     "", 6},
    {"without a commit the button changes nothing", kMove, [](EditingScreen& s) { s.tapAt(centreInWindow(s.confirmation())); }, "", 6},
};

class DeleteConfirmations : public ::testing::TestWithParam<ConfirmationCase> {};

TEST_P(DeleteConfirmations, ShowOnTheDeleteControlAndCommitOnlyFromTheirButton) {
    const ConfirmationCase& c = GetParam();
    EditingScreen s(c.optional);
    s.source->deleteTitle = c.optional & kDeleteTitle ? "Remove" : "";
    s.edit(true);
    ASSERT_TRUE(s.cell(1)->editingControlValue());
    s.tapAt(centreInWindow(s.cell(1)->editingControlValue()));
    EXPECT_EQ(s.commits(), "") << "the control alone commits nothing";
    UIButton* button = s.confirmation();
    ASSERT_TRUE(button) << "the confirmation's button, by its title";
    EXPECT_TRUE(objc::send(s.cell(1), C::showingDeleteConfirmation));
    CGRect f = button->convertRectToView(button->bounds(), s.table);
    EXPECT_EQ(CGRectGetMaxX(f), 375) << "at the row's right edge";
    EXPECT_EQ(f.size.height, 44);
    c.then(s);
    EXPECT_EQ(s.commits(), c.commits);
    EXPECT_EQ(s.table->numberOfRowsInSection(0), c.rowsAfter);
    EXPECT_EQ(s.confirmation(), nullptr) << "put away";
    for (auto* cell : s.table->visibleCells()->of<UITableViewCell>())
        EXPECT_FALSE(objc::send(cell, C::showingDeleteConfirmation));
    EXPECT_FALSE(s.table->indexPathsForSelectedRows()) << "no tap selected a row";
}

INSTANTIATE_TEST_SUITE_P(Table, DeleteConfirmations, ::testing::ValuesIn(kConfirmations), test_support::NameFromWhat());

TEST(TableEditingByFinger, TheInsertControlCommitsAtOnce) {
    EditingScreen s(kEditing | kEditingStyle);
    s.source->editingStyle = [](NSIndexPath* p) -> long { return p->rowValue() == 2 ? long(UITableViewCellEditingStyleInsert) : 0L; };
    s.edit(true);
    s.tapAt(centreInWindow(s.cell(2)->editingControlValue()));
    EXPECT_EQ(s.commits(), "commit 2 0-2");
    EXPECT_EQ(s.confirmation(), nullptr);
}

// Indentation in editing mode: a row the table may edit moves its content right by the editing
// control's room wherever it indents while editing, whether its style shows a control or none; a row
// that does not indent keeps its content in place (its control lies over it), and a row that may not
// be edited neither shows a control nor indents. Out of editing mode no row indents.
struct IndentCase {
    const char* what;
    long row, section;  // section 0 indents while editing, section 1 does not; row 0 may not be edited
    long style;         // row 1 delete, row 2 insert, row 3 none
    bool control;
    CGFloat contentX;   // the content view's left edge in the cell while editing
};
const IndentCase kIndents[] = {
    {"a delete row that indents", 1, 0, UITableViewCellEditingStyleDelete, true, 38},
    {"an insert row that indents", 2, 0, UITableViewCellEditingStyleInsert, true, 38},
    {"a row of style none that indents keeps the control's room", 3, 0, UITableViewCellEditingStyleNone, false, 38},
    {"a delete row that does not indent", 1, 1, UITableViewCellEditingStyleDelete, true, 0},
    {"a row of style none that does not indent", 3, 1, UITableViewCellEditingStyleNone, false, 0},
    {"a row that may not be edited", 0, 0, UITableViewCellEditingStyleNone, false, 0},
};
class EditingIndents : public ::testing::TestWithParam<IndentCase> {};
TEST_P(EditingIndents, FollowTheIndentAnswerAndWhetherTheRowMayBeEdited) {
    const IndentCase& c = GetParam();
    EditingScreen s(kSections | kEditing | kEditingStyle | kIndent, {4, 4});
    s.source->editingStyle = [](NSIndexPath* p) -> long {
        const long styles[] = {UITableViewCellEditingStyleDelete, UITableViewCellEditingStyleDelete, UITableViewCellEditingStyleInsert,
                               UITableViewCellEditingStyleNone};
        return styles[p->rowValue() % 4];
    };
    s.source->indent = [](NSIndexPath* p) { return p->sectionValue() == 0; };
    s.table->reloadData();
    s.edit(true);
    UITableViewCell* cell = s.cell(c.row, c.section);
    ASSERT_TRUE(cell);
    EXPECT_EQ(long(objc::send(cell, C::editingStyle)), c.style);
    EXPECT_EQ(cell->editingControlValue() != nullptr, c.control);
    EXPECT_EQ(cell->contentView()->frame().origin.x, c.contentX);
    EXPECT_EQ(cell->contentView()->frame().size.width, 375 - c.contentX) << "the content ends at the row's end";
    EXPECT_EQ(cell->textLabel()->convertRectToView(cell->textLabel()->bounds(), cell).origin.x, c.contentX + 16);
    s.edit(false);
    cell = s.cell(c.row, c.section);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->contentView()->frame().origin.x, 0) << "out of editing mode";
}
INSTANTIATE_TEST_SUITE_P(Table, EditingIndents, ::testing::ValuesIn(kIndents), test_support::NameFromWhat());

// Swipe to delete, out of editing mode: only where the row's style is delete and the source commits.
struct SwipeCase {
    const char* what;
    unsigned optional;
    CGFloat way;  // leftward, points
    bool shows;
};
const SwipeCase kSwipes[] = {
    {"a swipe left shows the button", kEditing, 150, true},
    {"a short swipe shows nothing", kEditing, 20, false},
    {"no commit, no swipe", kMove, 150, false},
    {"a row that may not be edited", kEditing, 150, false},  // row 0 of this source
};
class SwipesToDelete : public ::testing::TestWithParam<SwipeCase> {};
TEST_P(SwipesToDelete, ShowTheConfirmationWhereTheSourceCommits) {
    const SwipeCase& c = GetParam();
    EditingScreen s(c.optional);
    long row = std::string(c.what).starts_with("a row that") ? 0 : 2;
    CGPoint centre = centreInWindow(s.cell(row));
    s.drag(centre, CGPointMake(centre.x - c.way, centre.y));
    EXPECT_EQ(s.table->contentOffset().y, -20) << "a sideways swipe does not scroll";
    UIButton* button = s.confirmation();
    EXPECT_EQ(button != nullptr, c.shows);
    if (!button) return;
    s.tapAt(centreInWindow(button));
    EXPECT_EQ(s.commits(), "commit 1 0-2");
    EXPECT_EQ(s.table->numberOfRowsInSection(0), 5);
}
INSTANTIATE_TEST_SUITE_P(Table, SwipesToDelete, ::testing::ValuesIn(kSwipes), test_support::NameFromWhat());

// Reordering: the row is dropped where the finger leaves it, within what the source and delegate allow.
struct ReorderCase {
    const char* what;
    std::vector<long> rows;
    std::function<Ref<NSIndexPath>(NSIndexPath*, NSIndexPath*)> retarget;  // none: the proposal stands
    long fromRow, fromSection;
    CGFloat way;            // down, points (the rows are 44 high)
    const char* moves;      // what the data source hears
    long landsRow, landsSection;  // where the dragged cell shows afterwards
};
const ReorderCase kReorders[] = {
    {"down three rows", {6}, {}, 0, 0, 132, "move 0-0 to 0-3", 3, 0},
    {"up two rows", {6}, {}, 4, 0, -88, "move 0-4 to 0-2", 2, 0},
    {"a little stays put", {6}, {}, 2, 0, 15, "", 2, 0},
    {"past the table's end lands last", {6}, {}, 1, 0, 2000, "move 0-1 to 0-5", 5, 0},
    {"above the table lands first", {6}, {}, 3, 0, -2000, "move 0-3 to 0-0", 0, 0},
    {"into the next section", {2, 4}, {}, 0, 0, 140, "move 0-0 to 1-1", 1, 1},
    {"a section that may not take it", {2, 4},
     [](NSIndexPath* from, NSIndexPath* proposed) -> Ref<NSIndexPath> {
         return proposed->sectionValue() == from->sectionValue() ? Ref<NSIndexPath>(proposed) : Ref<NSIndexPath>(from);
     },
     0, 0, 140, "", 0, 0},
    {"a delegate that names no row of the table", {6}, [](NSIndexPath*, NSIndexPath*) { return IP(0, 9); }, 0, 0, 132, "", 0, 0},
    {"a delegate that moves it elsewhere", {6}, [](NSIndexPath*, NSIndexPath*) { return IP(1, 0); }, 0, 0, 132, "move 0-0 to 0-1", 1, 0},
};
class Reorders : public ::testing::TestWithParam<ReorderCase> {};
TEST_P(Reorders, TheRowStaysWhereItWasDropped) {
    const ReorderCase& c = GetParam();
    EditingScreen s(kSections | kMove | kTitles | (c.retarget ? kRetarget : 0u), c.rows);
    s.source->headerTitles = {"First", "Second"};
    s.source->retarget = c.retarget;
    s.table->reloadData();
    s.edit(true);
    UIView* grip = s.cell(c.fromRow, c.fromSection)->reorderControlValue();
    ASSERT_TRUE(grip);
    std::string text = s.cell(c.fromRow, c.fromSection)->textLabel()->text()->utf8();
    CGPoint from = centreInWindow(grip);
    s.drag(from, CGPointMake(from.x, from.y + c.way), 12);
    EXPECT_EQ(s.commits(), c.moves);
    UITableViewCell* dropped = s.cellShowing(text);
    ASSERT_TRUE(dropped) << "the dragged row's cell keeps its text";
    EXPECT_EQ(dropped, s.cell(c.landsRow, c.landsSection));
    EXPECT_EQ(dropped->frame(), s.table->rectForRowAtIndexPath(IP(c.landsRow, c.landsSection))) << "and stands at its row";
    EXPECT_EQ(s.table->contentOffset().y, -20) << "the drag moved the row, not the table";
}
INSTANTIATE_TEST_SUITE_P(Table, Reorders, ::testing::ValuesIn(kReorders), test_support::NameFromWhat());

// A grouped section draws no separator under its last row: after a drop, under the row that is last
// now, in the section the row left and in the one it joined.
TEST(TableEditingByFinger, ADroppedRowLeavesTheSeparatorsToTheRowsPlaces) {
    for (CGFloat way : {44.0, 140.0}) {
        SCOPED_TRACE(way);
        EditingScreen s(kSections | kMove, {2, 4}, UITableViewStyleGrouped);
        s.edit(true);
        CGPoint from = centreInWindow(s.cell(0, 0)->reorderControlValue());
        s.drag(from, CGPointMake(from.x, from.y + way), 12);
        ASSERT_FALSE(s.commits().empty()) << "the row moved";
        for (long section : {0, 1}) {
            long rows = s.table->numberOfRowsInSection(section);
            for (long row = 0; row < rows; ++row) {
                UITableViewCell* cell = s.cell(row, section);
                ASSERT_TRUE(cell);
                EXPECT_EQ(cell->separatorValue()->isHidden(), row == rows - 1) << "row " << row << " of section " << section;
            }
        }
    }
}

// While the finger holds a row, the others make room where it would land; leaving editing mode meanwhile
// (another finger on Done) puts it back and moves nothing.
TEST(TableEditingByFinger, AHeldRowMakesRoomAndLeavingEditingPutsItBack) {
    EditingScreen s(kMove);
    s.edit(true);
    UIWindow* w = s.screen.window();
    CGPoint grip = centreInWindow(s.cell(0)->reorderControlValue());
    Ref<UITouch> touch = w->beginTouch(grip);
    w->moveTouch(touch.get(), CGPointMake(grip.x, grip.y + 20));
    w->moveTouch(touch.get(), CGPointMake(grip.x, grip.y + 100));
    s.screen.layout();  // a frame drawn meanwhile keeps the rows where the drag has them
    CGRect row0 = s.table->rectForRowAtIndexPath(IP(0, 0));
    EXPECT_EQ(s.cellShowing("Row 0-0")->frame().origin.y, row0.origin.y + 100);
    EXPECT_EQ(s.cellShowing("Row 0-1")->frame().origin.y, row0.origin.y) << "moved up to make room";
    EXPECT_EQ(s.cellShowing("Row 0-2")->frame().origin.y, row0.origin.y + 44);
    EXPECT_EQ(s.cellShowing("Row 0-3")->frame().origin.y, row0.origin.y + 3 * 44) << "below the landing place: where it was";
    s.edit(false);
    w->moveTouch(touch.get(), CGPointMake(grip.x, grip.y + 150));
    w->endTouch(touch.get());
    s.screen.layout();
    EXPECT_EQ(s.commits(), "");
    for (long r = 0; r < 6; ++r) EXPECT_EQ(s.cellShowing("Row 0-" + std::to_string(r))->frame(), s.table->rectForRowAtIndexPath(IP(r, 0)));
}
