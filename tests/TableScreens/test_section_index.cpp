// The section index as it is shown and tapped: when its entries do not fit (the 118 elements of the
// edit table), a readable subset spread over the list with dots between, each entry whole; when they
// fit, every entry. Taps go through the control socket, as a user's finger.
#include "TableScreensSupport.h"

#include "Data/PeriodicTable.h"
#include "Host/ControlServer.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScene.h"
#include "UIKit/UITableViewCell.h"
#include "support/TestNames.h"

using namespace test_support;
using T = UITableView::sel;

// Five sections of twenty rows, indexed A to E.
class FiveLetters : public NSObject {
    OBJC_CLASS(FiveLetters, NSObject)
};

OBJC_IMPLEMENTATION(FiveLetters) {
    objc::methods(cls, {
        objc::method(T::numberOfSectionsInTableView, [](FiveLetters*, UITableView*) { return 5L; }),
        objc::method(T::tableView_numberOfRowsInSection, [](FiveLetters*, UITableView*, long) { return 20L; }),
        objc::method(T::tableView_cellForRowAtIndexPath,
                     [](FiveLetters*, UITableView*, NSIndexPath*) {
                         return objc::ref_cast<UITableViewCell>(objc::init(UITableViewCell::alloc(), UITableViewCell::sel::initWithStyle_reuseIdentifier,
                                                                           long(UITableViewCellStyleDefault), "row"_ns));
                     }),
        objc::method(T::sectionIndexTitlesForTableView,
                     [](FiveLetters*, UITableView*) { return NSArray::of("A"_ns, "B"_ns, "C"_ns, "D"_ns, "E"_ns); }),
    });
}

// Five sections of three rows indexed by names wider than an inset-grouped table's margin, each row with
// a disclosure indicator, every row movable.
class MovableLetters : public NSObject {
    OBJC_CLASS(MovableLetters, NSObject)
};

OBJC_IMPLEMENTATION(MovableLetters) {
    objc::methods(cls, {
        objc::method(T::numberOfSectionsInTableView, [](MovableLetters*, UITableView*) { return 5L; }),
        objc::method(T::tableView_numberOfRowsInSection, [](MovableLetters*, UITableView*, long) { return 3L; }),
        objc::method(T::tableView_cellForRowAtIndexPath,
                     [](MovableLetters*, UITableView*, NSIndexPath*) {
                         Ref<UITableViewCell> cell = objc::ref_cast<UITableViewCell>(objc::init(
                             UITableViewCell::alloc(), UITableViewCell::sel::initWithStyle_reuseIdentifier,
                             long(UITableViewCellStyleDefault), "row"_ns));
                         cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
                         cell->textLabel()->setText("A row whose text runs all the way to the trailing edge"_ns);
                         return cell;
                     }),
        objc::method(T::tableView_moveRowAtIndexPath_toIndexPath, [](MovableLetters*, UITableView*, NSIndexPath*, NSIndexPath*) {}),
        objc::method(T::sectionIndexTitlesForTableView,
                     [](MovableLetters*, UITableView*) { return NSArray::of("Alpha"_ns, "Bravo"_ns, "Charlie"_ns, "Delta"_ns, "Echo"_ns); }),
    });
}

namespace {

std::string tapAt(CGPoint p) {
    return host::handleControlRequest(R"({"cmd": "tap", "x": )" + std::to_string(p.x) + R"(, "y": )" + std::to_string(p.y) + "}");
}
bool ok(const std::string& answer) {
    return answer.find("\"ok\":true") != std::string::npos || answer.find("\"ok\": true") != std::string::npos;
}

std::vector<UILabel*> entries(UIView* index) {
    std::vector<UILabel*> out;
    for (UIView* v : index->subviews()->of<UIView>())
        if (auto* l = objc::dyn<UILabel>(v)) out.push_back(l);
    return out;
}

const std::string kDot = "\u2022";

class SectionIndex : public CatalogueTest {};

TEST_F(SectionIndex, ShowsAReadableSubsetWithDotsWhenTheEntriesDoNotFit) {
    PeriodicTable data;
    ShownTableScreen s("Edit Table", "iPhone 14");
    UITableView* table = s.table();
    UIView* index = objc::send(table, T::_sectionIndexView);
    ASSERT_TRUE(index);
    s.harness.layout();
    std::vector<UILabel*> shown = entries(index);
    ASSERT_GT(shown.size(), 2u);
    EXPECT_LT(shown.size(), data.elements.size()) << "118 entries cannot all be readable in one column";
    EXPECT_EQ(shown.size() % 2, 1u) << "entries at both ends, a dot between each two";
    EXPECT_EQ(shown.front()->text()->utf8(), data.elements.front().symbol);
    EXPECT_EQ(shown.back()->text()->utf8(), data.elements.back().symbol);
    size_t previous = 0;
    CGRect bounds = index->bounds();
    for (size_t i = 0; i < shown.size(); ++i) {
        std::string t = shown[i]->text()->utf8();
        if (i % 2) {
            EXPECT_EQ(t, kDot) << i;
        } else {
            // Entries keep the list's order.
            size_t at = previous;
            while (at < data.elements.size() && data.elements[at].symbol != t) ++at;
            EXPECT_LT(at, data.elements.size()) << t << " out of order";
            previous = at;
        }
        // Whole: the line's height fits, inside the index.
        CGRect f = shown[i]->frame();
        EXPECT_GE(f.size.height + 0.01, shown[i]->font()->lineHeight()) << t << " is clipped";
        CGSize wanted = objc::send(static_cast<UIView*>(shown[i]), UIView::sel::intrinsicContentSize);
        EXPECT_GE(f.size.width + 0.01, wanted.width) << t << " is cut at the side";
        EXPECT_TRUE(CGRectContainsRect(CGRectInset(bounds, -0.01, -0.01), f)) << t;
        if (i) {
            EXPECT_GE(f.origin.y + 0.01, CGRectGetMaxY(shown[i - 1]->frame())) << t << " overlaps the entry above";
        }
    }
}

TEST_F(SectionIndex, TapsOnEntriesDotsAndOutsideThem) {
    PeriodicTable data;
    ShownTableScreen s("Edit Table", "iPhone 14");
    UITableView* table = s.table();
    UIView* index = objc::send(table, T::_sectionIndexView);
    ASSERT_TRUE(index);
    s.harness.layout();
    std::vector<UILabel*> shown = entries(index);
    ASSERT_GE(shown.size(), 3u);
    auto centre = [&](UIView* v) {
        CGRect f = v->convertRectToView(v->bounds(), nullptr);
        return CGPointMake(CGRectGetMidX(f), CGRectGetMidY(f));
    };
    auto topSection = [&] {
        Ref<NSArray> visible = table->indexPathsForVisibleRows();
        return visible->count() ? static_cast<NSIndexPath*>(visible->firstObject())->section() : -1L;
    };
    // The last entry leads to the last period.
    std::string answer = tapAt(centre(shown.back()));
    ASSERT_TRUE(ok(answer)) << answer;
    s.harness.layout();
    long last = data.numberOfPeriods() - 1;
    bool lastShown = false;
    for (NSIndexPath* p : table->indexPathsForVisibleRows()->of<NSIndexPath>()) lastShown |= p->section() == last;
    EXPECT_TRUE(lastShown);
    // A dot leads to a section between its neighbours' sections.
    answer = tapAt(centre(shown[1]));
    ASSERT_TRUE(ok(answer)) << answer;
    s.harness.layout();
    EXPECT_GE(topSection(), 0);
    EXPECT_LT(topSection(), last);
    // Above and below the entries: nothing moves, nothing breaks.
    CGPoint before = table->contentOffset();
    CGRect f = index->convertRectToView(index->bounds(), nullptr);
    CGFloat firstTop = shown.front()->convertRectToView(shown.front()->bounds(), nullptr).origin.y;
    if (firstTop - f.origin.y > 2) {
        answer = tapAt(CGPointMake(CGRectGetMidX(f), f.origin.y + 1));
        EXPECT_TRUE(ok(answer)) << answer;
        s.harness.layout();
        EXPECT_EQ(table->contentOffset().y, before.y);
    }
    objc::send(table, T::_sectionIndexChangedToIndex, long(data.elements.size() + 5));
    objc::send(table, T::_sectionIndexChangedToIndex, -1L);
    s.harness.layout();
    EXPECT_EQ(table->contentOffset().y, before.y);
}

TEST_F(SectionIndex, ShowsEveryEntryWhenTheyFit) {
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14"));
    Ref<FiveLetters> letters = FiveLetters::new_();
    Ref<UITableView> table = UITableView::make(CGRectMake(0, 0, 390, 844), UITableViewStylePlain);
    table->setDataSource(letters.get());
    harness.showView(table.get(), true);
    UIView* index = objc::send(table.get(), T::_sectionIndexView);
    ASSERT_TRUE(index);
    std::string shown;
    for (UILabel* l : entries(index)) shown += l->text()->utf8();
    EXPECT_EQ(shown, "ABCDE");
    // A tap on the fourth letter shows its section.
    UILabel* d = entries(index)[3];
    CGRect f = d->convertRectToView(d->bounds(), nullptr);
    std::string answer = tapAt(CGPointMake(CGRectGetMidX(f), CGRectGetMidY(f)));
    ASSERT_TRUE(ok(answer)) << answer;
    harness.layout();
    // Rows of 44 points and no headers: the fourth section starts after 60 rows, at the top of the
    // area under the status bar.
    UIEdgeInsets inset = table->adjustedContentInset();
    EXPECT_NEAR(table->contentOffset().y + inset.top, 60 * 44, 0.5);
}

// The index lies over the trailing edge of every style's rows: the cells keep their content, accessory
// and reorder control clear of it, editing or not, and so does a row's delete confirmation (a grouped
// table's rows, and their separators, run on under the index; the plain style's rows end before it).
// On its side the index also keeps within the safe area, clear of the sensor housing.
struct IndexOverlapCase {
    const char* what;
    long style;
    bool editing;
    bool onItsSide = false;
};

const IndexOverlapCase kIndexOverlapCases[] = {
    {"plain", UITableViewStylePlain, false},
    {"plain editing", UITableViewStylePlain, true},
    {"grouped", UITableViewStyleGrouped, false},
    {"grouped editing", UITableViewStyleGrouped, true},
    {"inset grouped", UITableViewStyleInsetGrouped, false},
    {"inset grouped editing", UITableViewStyleInsetGrouped, true},
    {"plain on its side", UITableViewStylePlain, false, true},
    {"grouped on its side editing", UITableViewStyleGrouped, true, true},
    {"inset grouped on its side", UITableViewStyleInsetGrouped, false, true},
};

CGRect inWindow(UIView* v) { return v->convertRectToView(v->bounds(), nullptr); }

// Every visible cell's content, accessory and reorder control end before the index begins.
void expectClearOfIndex(UITableView* table, bool editing) {
    UIView* index = objc::send(table, T::_sectionIndexView);
    ASSERT_TRUE(index);
    CGFloat indexLeft = inWindow(index).origin.x;
    Ref<NSArray> cells = table->visibleCells();
    ASSERT_GT(cells->count(), 0u);
    for (UITableViewCell* cell : cells->of<UITableViewCell>()) {
        EXPECT_LE(CGRectGetMaxX(inWindow(cell->contentView())), indexLeft + 0.5) << "content under the index";
        UIView* reorder = cell->reorderControlValue();
        UIView* accessory = cell->builtInAccessoryValue();
        if (editing) {
            ASSERT_TRUE(reorder);
            EXPECT_LE(CGRectGetMaxX(inWindow(reorder)), indexLeft + 0.5) << "reorder control under the index";
        } else {
            ASSERT_TRUE(accessory);
            EXPECT_LE(CGRectGetMaxX(inWindow(accessory)), indexLeft + 0.5) << "accessory under the index";
        }
        UILabel* text = cell->textLabel();
        EXPECT_LE(CGRectGetMaxX(inWindow(text)), indexLeft + 0.5) << "text under the index";
    }
}

// A tap on the first visible row's delete control shows its confirmation: the button ends where the
// index begins, inside the safe area, as tall as the row, and the row's content ends at the button; a
// tap elsewhere puts it away.
void expectConfirmationClearOfIndex(host::ScreenHarness& harness, UITableView* table) {
    auto* cell = static_cast<UITableViewCell*>(table->visibleCells()->firstObject());
    ASSERT_TRUE(cell && cell->editingControlValue());
    CGRect control = inWindow(cell->editingControlValue());
    harness.window()->tapAtPoint(CGPointMake(CGRectGetMidX(control), CGRectGetMidY(control)));
    harness.layout();
    host::ElementInfo found = harness.query(host::ElementQuery::withLabel("Delete"));
    auto* button = objc::dyn<UIButton>(found.element.get());
    ASSERT_TRUE(button) << "the confirmation's button";
    ASSERT_TRUE(objc::send(cell, UITableViewCell::sel::showingDeleteConfirmation));
    UIView* index = objc::send(table, T::_sectionIndexView);
    CGRect f = inWindow(button);
    EXPECT_NEAR(CGRectGetMaxX(f), inWindow(index).origin.x, 0.5) << "the button under the index, or short of it";
    EXPECT_LE(CGRectGetMaxX(f), table->window()->bounds().size.width - table->safeAreaInsets().right + 0.5) << "under the housing";
    EXPECT_EQ(f.size.height, inWindow(cell).size.height);
    EXPECT_LE(CGRectGetMaxX(inWindow(cell->contentView())), f.origin.x + 0.5) << "the content makes room for it";
    // A tap elsewhere puts it away.
    CGRect text = inWindow(cell->textLabel());
    harness.window()->tapAtPoint(CGPointMake(text.origin.x + 4, CGRectGetMidY(text)));
    harness.layout();
    EXPECT_FALSE(objc::send(cell, UITableViewCell::sel::showingDeleteConfirmation));
}

class IndexOverCells : public CatalogueTest, public ::testing::WithParamInterface<IndexOverlapCase> {};

TEST_P(IndexOverCells, CellsKeepTheirPartsClearOfTheIndex) {
    const IndexOverlapCase& c = GetParam();
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14"));
    if (c.onItsSide) harness.scene()->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
    Ref<MovableLetters> letters = MovableLetters::new_();
    Ref<UITableView> table = UITableView::make(c.onItsSide ? CGRectMake(0, 0, 844, 390) : CGRectMake(0, 0, 390, 844), c.style);
    table->setDataSource(letters.get());
    harness.showView(table.get(), true);
    table->setEditing(c.editing, false);
    harness.layout();
    expectClearOfIndex(table.get(), c.editing);
    if (c.editing) expectConfirmationClearOfIndex(harness, table.get());
    if (c.onItsSide) {
        UIView* index = objc::send(table.get(), T::_sectionIndexView);
        CGFloat safeRight = table->safeAreaInsets().right;
        ASSERT_GT(safeRight, 0);
        EXPECT_LE(CGRectGetMaxX(inWindow(index)), table->window()->bounds().size.width - safeRight + 0.5) << "index under the housing";
    }
    if (c.style != UITableViewStylePlain) {
        // The rows' backgrounds still run under the index.
        auto* first = static_cast<UITableViewCell*>(table->visibleCells()->firstObject());
        UIView* index = objc::send(table.get(), T::_sectionIndexView);
        EXPECT_GT(CGRectGetMaxX(inWindow(first)), inWindow(index).origin.x);
    }
    // Editing toggled back: the accessories come back clear of the index too.
    table->setEditing(!c.editing, false);
    harness.layout();
    expectClearOfIndex(table.get(), !c.editing);
}

INSTANTIATE_TEST_SUITE_P(Table, IndexOverCells, ::testing::ValuesIn(kIndexOverlapCases), NameFromWhat());

// The catalogue's edit table (grouped, indexed, with movable rows) with Edit tapped through the control
// socket, as a user does, upright and on its side: the grips stay clear of the index; a delete control
// tapped through the socket shows its confirmation where the grip was, ending where the index begins;
// the rows of the first period indent, those of the second keep their content in place.
class EditTableWithIndex : public SectionIndex, public ::testing::WithParamInterface<bool> {};

TEST_P(EditTableWithIndex, ControlsAndConfirmationStayClearOfTheIndex) {
    const bool onItsSide = GetParam();
    ShownTableScreen s("Edit Table", "iPhone 14");
    if (onItsSide) {
        std::string turned = host::handleControlRequest(R"({"cmd": "orientation", "orientation": "landscapeLeft"})");
        ASSERT_TRUE(ok(turned)) << turned;
        s.harness.runFor(0.5);
    }
    UITableView* table = s.table();
    ASSERT_TRUE(objc::send(table, T::_sectionIndexView));
    std::string answer = host::handleControlRequest(R"({"cmd": "tap", "label": "Edit"})");
    ASSERT_TRUE(ok(answer)) << answer;
    s.harness.runFor(0.5);
    ASSERT_TRUE(objc::send(table, T::isEditing));
    UIView* index = objc::send(table, T::_sectionIndexView);
    CGFloat indexLeft = inWindow(index).origin.x;
    long reorders = 0;
    for (UITableViewCell* cell : table->visibleCells()->of<UITableViewCell>()) {
        EXPECT_LE(CGRectGetMaxX(inWindow(cell->contentView())), indexLeft + 0.5);
        if (UIView* reorder = cell->reorderControlValue()) {
            ++reorders;
            EXPECT_LE(CGRectGetMaxX(inWindow(reorder)), indexLeft + 0.5) << "reorder control under the index";
        }
    }
    EXPECT_GT(reorders, 0) << "the first period's rows move while editing";
    // Section 0 (period 1: two rows) indents both, its row 0 of style none included; section 1 indents none.
    UITableViewCell* none = s.cell(0, 0);
    UITableViewCell* remove = s.cell(1, 0);
    UITableViewCell* oddNone = s.cell(0, 1);
    ASSERT_TRUE(none && remove && oddNone);
    EXPECT_EQ(none->contentView()->frame().origin.x, remove->contentView()->frame().origin.x) << "a row of style none indents as its neighbour";
    EXPECT_GT(none->contentView()->frame().origin.x, oddNone->contentView()->frame().origin.x);
    // Row 1 of period 1 asks for a confirmation through the socket.
    CGRect control = inWindow(remove->editingControlValue());
    std::string tapped = tapAt(CGPointMake(CGRectGetMidX(control), CGRectGetMidY(control)));
    ASSERT_TRUE(ok(tapped)) << tapped;
    s.harness.layout();
    host::ElementInfo found = s.harness.query(host::ElementQuery::withLabel("Delete"));
    auto* button = objc::dyn<UIButton>(found.element.get());
    ASSERT_TRUE(button) << "the confirmation's button";
    CGRect f = inWindow(button);
    EXPECT_NEAR(CGRectGetMaxX(f), indexLeft, 0.5) << "the button ends where the index begins";
    EXPECT_LE(CGRectGetMaxX(f), s.harness.window()->bounds().size.width - s.harness.window()->safeAreaInsets().right + 0.5);
    EXPECT_EQ(f.size.height, inWindow(remove).size.height);
    EXPECT_LE(CGRectGetMaxX(inWindow(remove->contentView())), f.origin.x + 0.5);
}

INSTANTIATE_TEST_SUITE_P(Table, EditTableWithIndex, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return std::string(i.param ? "on_its_side" : "upright"); });

}  // namespace
