// The list encoders on fixture screens, read back from the supplementary document (and from the
// lightweight comparison) by python3: a grouped table with sections, a header view and a selected
// row; a horizontal collection view stretched to its content during a capture; a flow-layout
// subclass that shifts its items. Also the row-height substitution shared by tables whose delegates
// are of one class, the capture state of scroll views, and reads of views without private state.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include <sys/wait.h>

#include "Documents/KZTSupplementaryDumper.h"
#include "Documents/ZvViewHierarchyDumper.h"
#include "DumpTestSupport.h"
#include "Encoders/Lists/UICollectionView+KZT.h"
#include "Encoders/Lists/UICollectionViewFlowLayout+KZT.h"
#include "Encoders/Lists/UIScrollView+KZT.h"
#include "Encoders/Lists/UITableView+KZT.h"
#include "Encoders/Lists/UITableViewCell+KZT.h"
#include "Encoders/Lists/UITableViewHeaderFooterView+KZT.h"
#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSValue.h"
#include "Support/KZTNotifications.h"
#include "UIKit/NSLayoutAnchor.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableView.h"

using T = UITableView::sel;
using CV = UICollectionView::sel;

// A table data source and delegate: two sections (3 and 2 rows) with titles, 50-point rows, a header
// view for section 0, the editing style, and a row the application asks to be the table's height.
class KZTListSource : public NSObject {
    OBJC_CLASS(KZTListSource, NSObject)
public:
    // One entry per section, so the vector's length is the section count and the default gives 5
    // rows in all. The table keeps the counts it last loaded, so writing here without reloadData
    // makes the source and the table disagree, which one test does on purpose.
    std::vector<long> rows{3, 2};
    // Zero, or anything below it, leaves row 0-1 at the ordinary 50 points. A positive value
    // replaces the height of that one row and no other.
    CGFloat tall = 0;  // the height row 0-1 answers
    // Stays null until the screen fixture fills it. The source holds a strong reference, so tests
    // can still ask for the view's pointer text and use it as a document key.
    Ref<UITableViewHeaderFooterView> header;
};

// A collection data source and flow-layout delegate (item sizes).
class KZTGridSource : public NSObject {
    OBJC_CLASS(KZTGridSource, NSObject)
public:
    // The same answer is given for whatever section is asked about. As with the table source, a
    // change takes effect in the view after a reload.
    long items = 10;
};

// A flow layout that moves every item 10 points right of the platform's place.
class KZTShiftedLayout : public UICollectionViewFlowLayout {
    OBJC_CLASS(KZTShiftedLayout, UICollectionViewFlowLayout)
};

namespace {

// Plain static functions whose first parameter is the receiver. They become methods when the class
// implementation below binds each one to a selector, so the parameters after self have to follow
// the arguments of that selector.
struct ListSourceImpl {
    static long sections(KZTListSource* self, UITableView*) { return long(self->rows.size()); }
    // The index is not checked, so the section must be one that sections() counted; a larger
    // number would read past the vector.
    static long rows(KZTListSource* self, UITableView*, long s) { return self->rows[s]; }
    static Ref<UITableViewCell> cell(KZTListSource*, UITableView* t, NSIndexPath* p) {
        // Dequeuing by index path relies on a class registered under the identifier "cell", so
        // each table that uses this source registers UITableViewCell before it loads rows.
        Ref<UITableViewCell> c = t->dequeueReusableCell("cell"_ns, p);
        c->textLabel()->setText(NSString::stringWithFormat("%ld-%ld", p->sectionValue(), p->rowValue()));
        return c;
    }
    // The null title of section 1 is deliberate: it yields a document entry without a value, which
    // the reader prints as "(no value)", distinct from a key that is not in the document.
    static Ref<NSString> title(KZTListSource*, UITableView*, long s) { return s == 0 ? NSStr("First") : nullptr; }
    static CGFloat height(KZTListSource* self, UITableView*, NSIndexPath* p) {
        // With tall at 240, path 0-1 answers 240 while 0-0 and 1-1 still answer 50. All three
        // conditions have to hold for the replacement.
        return p->sectionValue() == 0 && p->rowValue() == 1 && self->tall > 0 ? self->tall : 50;
    }
    static Ref<UIView> headerView(KZTListSource* self, UITableView*, long s) { return s == 0 ? Ref<UIView>(self->header) : nullptr; }
    // Odd rows answer 1 and even rows 0, so the value read back for path 1-1 shows that the row
    // reached the delegate: 1 % 2 is 1.
    static long editingStyle(KZTListSource*, UITableView*, NSIndexPath* p) { return p->rowValue() % 2; }
};

struct GridSourceImpl {
    static long items(KZTGridSource* self, UICollectionView*, long) { return self->items; }
    static Ref<UICollectionViewCell> cell(KZTGridSource*, UICollectionView* cv, NSIndexPath* p) { return cv->dequeueReusableCell("cell"_ns, p); }
    // The size ignores layout and path. It equals the item size the flow layout reports for itself
    // in the horizontal test, so the content width comes out the same with or without this
    // delegate.
    static CGSize size(KZTGridSource*, UICollectionView*, UICollectionViewLayout*, NSIndexPath*) { return CGSizeMake(50, 50); }
};

void shift(UICollectionViewLayoutAttributes* a) {
    // Headers and footers are left in place, so a comparison shows a difference for cells alone. A
    // null attributes object is skipped.
    if (a && a->representedElementCategory() == UICollectionElementCategoryCell) a->setFrame(CGRectOffset(a->frame(), 10, 0));
}
struct ShiftedImpl {
    static Ref<NSArray> elements(KZTShiftedLayout* self, CGRect r) {
        // The search for the method starts above KZTShiftedLayout, which yields the platform's own
        // answer; an ordinary send to self would come back into this function without end. The
        // attributes are then moved in place and the same array is returned.
        Ref<NSArray> list = objc::sendSuper(self, KZTShiftedLayout::class_(), UICollectionViewLayout::sel::layoutAttributesForElementsInRect, r);
        for (auto* a : list->of<UICollectionViewLayoutAttributes>()) shift(a);
        return list;
    }
};

}  // namespace

OBJC_IMPLEMENTATION(KZTListSource) {
    using I = ListSourceImpl;
    // What is left out counts as well: there is no footer title method and no estimated height
    // method, and the document test expects False for both. Adding either one here changes those
    // expected lines.
    objc::methods(cls, {
        objc::method<&I::sections>(T::numberOfSectionsInTableView),
        objc::method<&I::rows>(T::tableView_numberOfRowsInSection),
        objc::method<&I::cell>(T::tableView_cellForRowAtIndexPath),
        objc::method<&I::title>(T::tableView_titleForHeaderInSection),
        objc::method<&I::height>(T::tableView_heightForRowAtIndexPath),
        objc::method<&I::headerView>(T::tableView_viewForHeaderInSection),
        objc::method<&I::editingStyle>(T::tableView_editingStyleForRowAtIndexPath),
    });
}
OBJC_IMPLEMENTATION(KZTGridSource) {
    using I = GridSourceImpl;
    // No section inset method is bound, so the horizontal test expects False for that delegate
    // entry and no inset result for section 0.
    objc::methods(cls, {
        objc::method<&I::items>(CV::collectionView_numberOfItemsInSection),
        objc::method<&I::cell>(CV::collectionView_cellForItemAtIndexPath),
        objc::method<&I::size>(CV::collectionView_layout_sizeForItemAtIndexPath),
    });
}
OBJC_IMPLEMENTATION(KZTShiftedLayout) {
    // Only the query by rectangle is overridden. Everything else, such as item size, header size
    // and content size, stays with the flow layout, which is why the headers and the unshifted
    // side of a comparison keep the platform's numbers.
    objc::methods(cls, {objc::method<&ShiftedImpl::elements>(UICollectionViewLayout::sel::layoutAttributesForElementsInRect)});
}

namespace {

// The row comes first here, while the document writes paths as section-row. IP(1, 0) is therefore
// the row written "0-1", and IP(2, 0) is "0-2".
Ref<NSIndexPath> IP(long row, long section) { return NSIndexPath::indexPathForRow(row, section); }

using dump_test::FixtureWindow;
using dump_test::ScratchFolder;

// Writes the supplementary document of the fixture and returns what the python script prints; the
// script gets VALS (the values by key) and the keys given.
std::string dumpAndRead(const std::map<std::string, std::string>& keys, const std::string& script) {
    ZvViewHierarchyDumper::sharedDumper();
    ScratchFolder folder;
    Ref<NSError> error;
    // An EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a string. After a failed dump the function goes on, and the python
    // step then has no good file to read.
    EXPECT_TRUE(KZTSupplementaryDumper::sharedDumper()->dumpSupplementaryPropertiesToURL(
        folder.url()->URLByAppendingPathComponent("supplementary.json"), &error));
    // The helper v tells two cases apart: a key that is not in the document gives None, and an
    // entry without a propertyValue gives "(no value)". The expected texts below depend on that
    // difference.
    std::string prelude = "import json\nVALS = json.load(open(FILE + '/supplementary.json'))['topLevelPropertyDescriptions']\n"
                          "def v(k):\n    e = VALS.get(k)\n    return None if e is None else e.get('propertyValue', '(no value)')\n";
    // Each key becomes a python variable holding a single-quoted string, so a value may contain no
    // quote or backslash. The pointer texts passed by the tests meet this. The assignments come
    // before the script, which can then write T + '.name' to build a document key.
    for (auto& [name, value] : keys) prelude += name + " = '" + value + "'\n";
    return dump_test::pythonOnFile(folder.path, prelude + script);
}

// Notification centers deliver on the calling thread before they return, so a test can check the
// effect of a capture step on the line after the post.
void post(NSString* name) { NSNotificationCenter::defaultCenter()->postNotificationName(name, nullptr); }

struct TableScreen : FixtureWindow {
    Ref<UITableView> table;
    // A table does not keep its data source or delegate alive, so the fixture has to own the
    // source for as long as the table is in use.
    Ref<KZTListSource> source = objc::ref_cast<KZTListSource>(KZTListSource::new_());
    TableScreen() {
        // The height of 240 is relied on elsewhere: the scrolling test subtracts it from the
        // content height to get the lowest offset, and the row height test uses it as the height
        // of a row that fills the table.
        table = UITableView::make(CGRectMake(0, 0, 120, 240), UITableViewStyleGrouped);
        table->registerClassForCellReuseIdentifier(UITableViewCell::class_(), "cell"_ns);
        source->header = objc::ref_cast<UITableViewHeaderFooterView>(
            objc::init(UITableViewHeaderFooterView::alloc(), UITableViewHeaderFooterView::sel::initWithReuseIdentifier, "head"_ns));
        source->header->setFrame(CGRectMake(0, 0, 120, 30));
        // The cell class and the header view are in place before the source is connected, because
        // connecting it and laying out the window may ask for both at once.
        table->setDataSource(source);
        table->setDelegate(source);
        controller->view()->addSubview(table);
        // This layout pass loads the rows. Without it cellForRowAtIndexPath would have no visible
        // cell to return to the tests.
        window->layoutIfNeeded();
    }
};

TEST(TableEncoder, ATableWithSectionsAndASelectedRowInTheDocument) {
    TableScreen s;
    // The second row of the second section is chosen so that the key
    // kztIndexPathForSelectedRows-1-1 differs from the path 0-1 of the cell inspected next.
    s.table->selectRow(IP(1, 1), false, UITableViewScrollPositionNone);
    UITableViewCell* cell = s.table->cellForRowAtIndexPath(IP(1, 0));
    ASSERT_NE(cell, nullptr);
    // The pointer texts of the table, one cell and the header view serve as key prefixes, since a
    // document key is the object's pointer text, a dot and the property name.
    std::string out = dumpAndRead(
        {{"T", objc::pointerText(s.table.get())}, {"C", objc::pointerText(cell)}, {"H", objc::pointerText(s.source->header.get())}},
        R"PY(
for n in ['kztTableSectionHeaderViews', 'kztDataSourceTitleForHeaderInSection', 'kztDataSourceTitleForFooterInSection',
          'kztDelegateViewForHeaderInSection', 'kztDelegateHeightForRowAtIndexPath', 'kztDelegateEditingStyleForRowAtIndexPath',
          'kztDelegateEstimatedHeightForRowAtIndexPath', 'kztIsEditing', 'kztEstimatedRowHeight', 'kztSectionContentInset',
          'kztSeparatorInset', 'kztHasStaticDataSource', 'kztContentInsetAdjustmentBehavior',
          'kztIndexPathForSelectedRows-1-1', 'kztHeightForRowAtIndexPath-0-2', 'kztEditingStyleForRowAtIndexPath-1-1',
          'kztTitleForHeaderInSection-0', 'kztTitleForHeaderInSection-1']:
    print(n, v(T + '.' + n))
print('header map', json.loads(v(T + '.kztTableSectionHeaderViews')) == {'0': H})
print('table header', VALS[T + '.kztTableHeaderView'].get('propertyValue'))
for n in ['kztTableViewCellIndexPath', 'kztTableViewCellStyle', 'kztSeparatorInset', 'kztTableViewCellAccessoryView']:
    print('cell', n, v(C + '.' + n))
for n in ['kztHeaderFooterFlagsIsHeader', 'kztHeaderFooterIndexPathSection']:
    print('header', n, v(H + '.' + n))
)PY");
    // The table header line reads VALS directly, so its None proves that the entry exists without
    // a value; an absent key would raise an error in python. The title of section 1 likewise shows
    // "(no value)" rather than None. The section header map is a JSON text inside the document,
    // which is why the script parses it a second time to compare it with {'0': H}.
    EXPECT_EQ(out,
              "kztTableSectionHeaderViews " + std::string("{\"0\":\"") + objc::pointerText(s.source->header.get()) + "\"}\n"
              "kztDataSourceTitleForHeaderInSection True\n"
              "kztDataSourceTitleForFooterInSection False\n"
              "kztDelegateViewForHeaderInSection True\n"
              "kztDelegateHeightForRowAtIndexPath True\n"
              "kztDelegateEditingStyleForRowAtIndexPath True\n"
              "kztDelegateEstimatedHeightForRowAtIndexPath False\n"
              "kztIsEditing False\n"
              "kztEstimatedRowHeight -1\n"
              "kztSectionContentInset (no value)\n"
              "kztSeparatorInset [0, 16, 0, 0]\n"
              "kztHasStaticDataSource False\n"
              "kztContentInsetAdjustmentBehavior 0\n"
              "kztIndexPathForSelectedRows-1-1 True\n"
              "kztHeightForRowAtIndexPath-0-2 50\n"
              "kztEditingStyleForRowAtIndexPath-1-1 1\n"
              "kztTitleForHeaderInSection-0 First\n"
              "kztTitleForHeaderInSection-1 (no value)\n"
              "header map True\n"
              "table header None\n"
              "cell kztTableViewCellIndexPath 0-1\n"
              "cell kztTableViewCellStyle 0\n"
              "cell kztSeparatorInset [0, 16, 0, 0]\n"
              "cell kztTableViewCellAccessoryView (no value)\n"
              "header kztHeaderFooterFlagsIsHeader True\n"
              "header kztHeaderFooterIndexPathSection 0\n");
}

// Two conditions are removed in turn. When the counts disagree, the results asked of the source
// and delegate per row or section drop out and the selection remains; when the table also leaves
// its window, the selection goes too.
TEST(TableEncoder, AWindowlessTableOrOneWhoseCountsDisagreeGivesFewerResults) {
    TableScreen s;
    s.table->selectRow(IP(0, 0), false, UITableViewScrollPositionNone);
    // The table still counts 2 rows in section 1 while the source now answers 5. Asking for
    // heights or titles by either count could name rows the other side does not know.
    s.source->rows = {3, 5};  // the model changed without a reload
    Ref<NSArray> results = objc::send(s.table.get(), KZTObjectProtocol::sel::kzt_instanceMethodsResultsDescriptions);
    ASSERT_EQ(results->count(), 1u);  // only the selected row
    // The fixture's own reference keeps the table alive after its superview lets go of it, so it
    // can still be asked for results.
    s.table->removeFromSuperview();
    results = objc::send(s.table.get(), KZTObjectProtocol::sel::kzt_instanceMethodsResultsDescriptions);
    EXPECT_EQ(results->count(), 0u);
}

// Delegate results need the data source too; data-source results do not need the delegate.
TEST(TableEncoder, DelegateResultsNeedTheDataSourceAndNotTheOtherWayRound) {
    // The numbers follow from the fixture: 3 + 2 rows give 5 heights, and 2 sections give 2
    // titles. The title of section 1 is null but still counts, because its entry is listed without
    // a value.
    struct Case {
        const char* what;
        bool dataSource, delegate;
        size_t heights, titles;  // "kztHeightForRowAtIndexPath-..." and "kztTitleForHeaderInSection-..." entries
    } cases[] = {
        {"both", true, true, 5, 2},
        {"delegate only", false, true, 0, 0},
        {"data source only", true, false, 0, 2},
    };
    for (const Case& c : cases) {
        TableScreen s;
        if (!c.dataSource) s.table->setDataSource(nullptr);
        if (!c.delegate) s.table->setDelegate(nullptr);
        // The screen was already laid out with both objects connected. Another pass lets the table
        // settle after one was taken away, before it is asked for results.
        s.window->layoutIfNeeded();
        Ref<NSArray> results = objc::send(s.table.get(), KZTObjectProtocol::sel::kzt_instanceMethodsResultsDescriptions);
        size_t heights = 0, titles = 0;
        for (NSDictionary* d : results->of<NSDictionary>()) {
            std::string name = d->get<NSString>(KZTPropertyNameKey)->utf8();
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test; the comparison adds 1 or 0 to the count.
            heights += name.rfind("kztHeightForRowAtIndexPath-", 0) == 0;
            titles += name.rfind("kztTitleForHeaderInSection-", 0) == 0;
        }
        EXPECT_EQ(heights, c.heights) << c.what;
        EXPECT_EQ(titles, c.titles) << c.what;
    }
}

TEST(TableEncoder, CellsKeepThePathTheyWerePreparedForAndOthersHaveNone) {
    TableScreen s;
    UITableViewCell* cell = s.table->cellForRowAtIndexPath(IP(2, 0));
    // The recorded path is read directly from the cell here, not through the property, which
    // prefers the path the table gives for a listed cell.
    Ref<NSIndexPath> prepared = objc::send(cell, UITableViewCell_KZT::sel::kzt_forcePreparedIndexPath);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->rowValue(), 2);
    // A cell created by hand was neither prepared for a row nor listed by a table, so the path has
    // no source and the property is null. The style is a property of the cell itself and is still
    // available, 3 for the subtitle style.
    Ref<UITableViewCell> loose = UITableViewCell::alloc()->initWithStyle(UITableViewCellStyleSubtitle, nil);
    EXPECT_FALSE(KZTValueForProperty(loose.get(), "kztTableViewCellIndexPath"_ns));
    EXPECT_EQ(objc::ref_cast<NSNumber>(KZTValueForProperty(loose.get(), "kztTableViewCellStyle"_ns))->integerValue(), 3);
}

// A cell's index path: the table's while the table lists it, even against its recorded preparation;
// once it has left the screen, the path of the last row it showed.
TEST(TableEncoder, ACellAnswersTheTablesPathOrTheLastRowItShowed) {
    TableScreen s;
    // Twelve rows in section 1 make the content much taller than the 240-point table, at least 15
    // × 50 = 750 points, so cells leave the screen and are reused.
    s.source->rows = {3, 12};
    s.table->reloadData();
    s.window->layoutIfNeeded();
    auto text = [](UITableViewCell* cell) {
        Ref<NSString> t = objc::dyn<NSString>(KZTValueForProperty(cell, "kztTableViewCellIndexPath"_ns));
        return t ? t->utf8() : std::string("none");
    };
    UITableViewCell* listed = s.table->cellForRowAtIndexPath(IP(2, 0));
    ASSERT_NE(listed, nullptr);
    Ref<NSIndexPath> elsewhere = IP(7, 1);
    // The cell is on screen as 0-2 and its record now says 1-7. The property has to answer 0-2,
    // which shows that the table's listing comes before the record.
    objc::send(listed, UITableViewCell_KZT::sel::setKzt_forcePreparedIndexPath, elsewhere.get());
    EXPECT_EQ(text(listed), "0-2");

    // A strong reference keeps the cell valid while the table moves it off screen and back. With a
    // raw pointer the later comparison by identity could meet a released object.
    Ref<UITableViewCell> first = Ref(s.table->cellForRowAtIndexPath(IP(0, 0)));
    ASSERT_TRUE(first);
    std::string lastShown = "0-0";
    // Down in small steps, then back up, until the cell has shown another row and left again.
    std::vector<CGFloat> walk;
    // The largest offset at which the table is still filled: content height less the height of the
    // table.
    CGFloat bottom = s.table->contentSize().height - 240;
    // Steps of 20 are smaller than a 50-point row, so rows enter and leave gradually and a row the
    // cell shows is seen by at least one step of the walk. The second loop goes back up in case
    // the cell was not reused on the way down.
    for (CGFloat y = 0; y < bottom; y += 20) walk.push_back(y);
    for (CGFloat y = bottom; y > 0; y -= 20) walk.push_back(y);
    bool offAfterReuse = false;
    for (CGFloat y : walk) {
        s.table->setContentOffset(CGPointMake(0, y));
        s.window->layoutIfNeeded();
        // While the table lists the cell, its current path is noted. When it is not listed and the
        // note still says 0-0, it has not yet been seen on another row, and the walk goes on;
        // otherwise the state the test needs has been reached and the offset stays there.
        if (Ref<NSIndexPath> p = s.table->indexPathForCell(first.get()))
            lastShown = std::to_string(p->sectionValue()) + "-" + std::to_string(p->rowValue());
        else if (lastShown != "0-0") {
            offAfterReuse = true;
            break;
        }
    }
    // Without this check the test could end with a cell that was never reused, and the comparison
    // below would say nothing about the last row shown.
    ASSERT_TRUE(offAfterReuse);
    EXPECT_EQ(text(first.get()), lastShown);
}

// Tables whose delegates are one class: one graft, and only the captured table with a row as high as
// its frame gets its viewport's height.
TEST(TableRowHeights, TheSubstitutionIsGraftedOnceAndActsOnlyDuringACapture) {
    TableScreen a;
    Ref<UITableView> other = UITableView::make(CGRectMake(0, 0, 100, 300), UITableViewStylePlain);
    Ref<KZTListSource> otherSource = objc::ref_cast<KZTListSource>(KZTListSource::new_());
    other->registerClassForCellReuseIdentifier(UITableViewCell::class_(), "cell"_ns);
    other->setDataSource(otherSource);
    for (int i = 0; i < 5; ++i) other->setDelegate(otherSource);  // setting it again grafts nothing more
    // The implementation is looked up after five identical setDelegate calls on one table and
    // compared after a call on another table. A second graft on the shared class would put a
    // different function in its place and wrap the first one.
    IMP grafted = objc::lookUpImp(KZTListSource::class_(), T::tableView_heightForRowAtIndexPath.sel());
    a.table->setDelegate(a.source);
    EXPECT_EQ(objc::lookUpImp(KZTListSource::class_(), T::tableView_heightForRowAtIndexPath.sel()), grafted);

    // Both sources now answer 240 for row 0-1. That equals the height of table a but not that of
    // the other table, so the same delegate class has to give different results depending on the
    // table that asks.
    a.source->tall = 240;         // the table's frame height
    otherSource->tall = 240;      // not the other table's (300)
    // The delegate is called the way a table calls it, with the table as an argument, because the
    // substitution judges the table passed in. The path is 0-1, the one row whose height the tall
    // field controls.
    auto height = [](UITableView* t, NSObject* d) { return CGFloat(objc::send(d, T::tableView_heightForRowAtIndexPath, t, IP(1, 0))); };
    EXPECT_EQ(height(a.table.get(), a.source.get()), 240);  // outside a capture: the delegate's own answer
    // This notification fixes the viewport that the substitution uses, here 240 points high. It
    // has to come before the frame is enlarged, or the viewport would be taken as 900.
    post(KZTPreCaptureNotification);
    a.table->setFrame(CGRectMake(0, 0, 120, 900));  // a capture stretched it
    // The row again fills its table: 900 equals the stretched frame, so the answer becomes the
    // viewport height of 240. A value different from the frame height would pass through
    // unchanged.
    a.source->tall = 900;
    EXPECT_EQ(height(a.table.get(), a.source.get()), 240);  // one viewport high
    EXPECT_EQ(height(other.get(), otherSource.get()), 240);  // not stretched to 240: passes through
    otherSource->tall = 300;
    EXPECT_EQ(height(other.get(), otherSource.get()), 300);  // its own frame, but its viewport is its frame
    post(KZTPostCaptureNotification);
    // The frame is still 900 and the delegate still answers 900, so a substitution that stayed
    // active would give 240 here. The plain answer shows that it ends with the post-capture
    // notification.
    EXPECT_EQ(height(a.table.get(), a.source.get()), 900);
}

// The top-separator flag of a grouped table is held during a capture inside nested navigation
// controllers: each of the three conditions alone lets the call through.
bool gWindowCapturing = false;
// Sets the capturing state by whichever way the window class offers. If it has the setter, that is
// called. Otherwise a getter reading the global is added to UIWindow, once, since later calls find
// it there; from then on the state is shared by all windows and a caller has to switch it off
// again.
void setWindowCapturing(UIWindow* window, bool on) {
    static SEL getter = objc::sel_registerName("kzt_capturing"), setter = objc::sel_registerName("setKzt_capturing:");
    if (objc::class_respondsToSelector(UIWindow::class_(), setter)) return objc::sendNamed<void, bool>(window, setter, on);
    if (!objc::class_respondsToSelector(UIWindow::class_(), getter))
        objc::addMethod(UIWindow::class_(), objc::Sel<bool()>{"kzt_capturing"}, [](UIWindow*) { return gWindowCapturing; });
    gWindowCapturing = on;
}

// Whether a call that clears the flag is dropped for a table of the style, in one or two navigation
// controllers, while its window captures or not.
bool topSeparatorHeld(long style, bool capturing, bool nested) {
    FixtureWindow fixture;
    Ref<UIViewController> content = UIViewController::new_();
    Ref<UIViewController> container = UIViewController::new_();
    Ref<UINavigationController> inner;
    // The inner navigation controller sits in a plain container because UIKit refuses a navigation
    // controller as the direct content of another one. The parent chain from the table's
    // controller still passes through two of them.
    if (nested) {  // outer > container > inner > content
        inner = UINavigationController::alloc()->initWithRootViewController(content.get());
        objc::send(container.get(), UIViewController::sel::addChildViewController, static_cast<UIViewController*>(inner.get()));
        // Adding the child controller alone does not bring its view on screen. Without this line
        // the content view, and the table in it, would not be in the window whose capturing state
        // is tested.
        container->view()->addSubview(inner->view());
    }
    Ref<UINavigationController> outer = UINavigationController::alloc()->initWithRootViewController(nested ? container.get() : content.get());
    fixture.window->setRootViewController(outer);
    Ref<UITableView> table = UITableView::make(CGRectMake(0, 0, 100, 100), style);
    content->view()->addSubview(table);
    fixture.window->layoutIfNeeded();
    // The flag is raised before the capture starts. A later call that clears it then leaves a
    // visible trace: true afterwards means the call was dropped, false means it went through.
    objc::send(table.get(), T::_setShouldAdjustLayoutToDrawTopSeparator, true);
    setWindowCapturing(fixture.window.get(), capturing);
    objc::send(table.get(), T::_setShouldAdjustLayoutToDrawTopSeparator, false);
    bool held = objc::send(table.get(), T::_shouldAdjustLayoutToDrawTopSeparator);
    // The state may live in a global that outlasts this fixture, so it is reset before returning;
    // otherwise the next case would start as if a capture were running.
    setWindowCapturing(fixture.window.get(), false);
    return held;
}

// The first row meets all three conditions. In each of the others one condition fails, and the
// flag is then cleared as requested.
TEST(TableTopSeparator, HeldOnlyForAGroupedTableCapturedInNestedNavigationControllers) {
    struct Case {
        const char* what;
        long style;
        bool capturing, nested;
        bool held;
    } cases[] = {
        {"all three", UITableViewStyleGrouped, true, true, true},
        {"plain style", UITableViewStylePlain, true, true, false},
        {"no capture", UITableViewStyleInsetGrouped, false, true, false},
        {"one navigation controller", UITableViewStyleGrouped, true, false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(topSeparatorHeld(c.style, c.capturing, c.nested), c.held) << c.what;
}

// On a system older than 15 the library leaves the flag alone: this test binary, started again on
// such a system, is the other process.
TEST(TableTopSeparatorOlderSystem, Act) {
    // In an ordinary run the variable is not set and the test is skipped. It does its work when
    // the next test starts this binary with the variable in the environment.
    if (!std::getenv("VANTORA_TABLE_OLDER_SYSTEM_CHILD")) GTEST_SKIP() << "runs only as the other process of the older-system test";
    // Confirms that the simulated version took effect. On a newer system the expectation below
    // would be testing the wrong branch.
    ASSERT_FALSE(NSProcessInfo::processInfo()->isOperatingSystemAtLeastVersion({15, 0, 0}));
    EXPECT_FALSE(topSeparatorHeld(UITableViewStyleGrouped, true, true));
}

TEST(TableTopSeparator, OnAnOlderSystemEveryCallPassesThrough) {
    // The link /proc/self/exe gives the path of the running binary, quoted in case it contains
    // spaces. The filter picks the one test meant for the child, timeout ends a child that hangs
    // after 120 seconds, and error output joins the text shown when an expectation fails.
    std::string cmd = "VANTORA_TABLE_OLDER_SYSTEM_CHILD=1 SIMULATOR_RUNTIME_VERSION=14.5 OBJC_LOG_QUIET=1 timeout 120 '" +
                      std::filesystem::read_symlink("/proc/self/exe").string() + "' --gtest_filter=TableTopSeparatorOlderSystem.Act 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    // The output is read to its end before this call, so the child cannot block on a full pipe
    // while the parent waits for it to exit.
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    // The exit status is not enough, because a run in which the test was skipped also ends with 0.
    // Such a run reports 0 passed tests, so the text with 1 shows that the child really did the
    // check.
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

// A horizontal collection view pinned by a width constraint and a trailing constraint to its
// superview, scrolled away from its start.
struct GridScreen : FixtureWindow {
    Ref<UICollectionView> view;
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    Ref<KZTGridSource> source = objc::ref_cast<KZTGridSource>(KZTGridSource::new_());
    // Both stay null when the screen is built without constraints, so tests read them only after
    // asking for the constrained form.
    Ref<NSLayoutConstraint> width, trailing;
    explicit GridScreen(bool constrained) {
        layout->setScrollDirection(UICollectionViewScrollDirectionHorizontal);
        // The y of 10 survives only in the form without constraints. With them, the top anchor
        // moves the view to y 0, so the viewport reads [0, 0, 100, 100] in one test and the frame
        // reads {{0, 10}, {100, 100}} in the other.
        view = UICollectionView::make(CGRectMake(0, 10, 100, 100), layout.get());
        view->registerClassForCell(UICollectionViewCell::class_(), "cell"_ns);
        view->setDataSource(source);
        view->setDelegate(source);
        UIView* root = controller->view();
        root->addSubview(view);
        if (constrained) {
            using A = NSLayoutAnchor::sel;
            // With the translation left on, the frame would produce constraints of its own that
            // compete with the ones activated below.
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
            width = objc::send(view->widthAnchor(), A::constraintEqualToConstant, CGFloat(100));
            // This constraint joins the view and its superview, so it is held by the superview,
            // not by the collection view. The test uses that to check that its old priority is
            // recorded there as well.
            trailing = objc::send(root->trailingAnchor(), A::constraintGreaterThanOrEqualToAnchor, view->trailingAnchor());
            // A priority other than the default 1000 lets the tests tell whether each constraint
            // got its own value back. It is set before activation, since UIKit does not allow a
            // required constraint to become optional once installed.
            trailing->setPriority(750);
            Ref cs = NSArray::arrayWithVector({objc::send(view->leadingAnchor(), A::constraintEqualToAnchor, root->leadingAnchor()),
                                               objc::send(view->topAnchor(), A::constraintEqualToAnchor, root->topAnchor()),
                                               objc::send(view->heightAnchor(), A::constraintEqualToConstant, CGFloat(100)), width, trailing});
            NSLayoutConstraint::activateConstraints(cs);
        }
        window->layoutIfNeeded();
        // The content has to be laid out first for this offset to lie within it. It must not be 0,
        // because a row at its start is not stretched, and 20 is also the position the restore is
        // checked against.
        view->setContentOffset(CGPointMake(20, 0));
        window->layoutIfNeeded();
    }
    // Finds the width constraint added by a stretch by its identifier, since it carries no other
    // mark. Null means that no stretch is in force, which the tests check after the post-capture
    // notification.
    Ref<NSLayoutConstraint> service() {
        for (auto* c : view->constraints()->of<NSLayoutConstraint>())
            if (Ref<NSString> id = objc::send(c, NSLayoutConstraint::sel::identifier); id && id->isEqualToString(KZTServiceConstraintIdentifier))
                return Ref(c);
        return nullptr;
    }
};

TEST(CollectionEncoder, AHorizontalCollectionIsStretchedToItsContentAndPutBack) {
    GridScreen g(true);
    ASSERT_TRUE(objc::send(g.view.get(), UIScrollView_KZT::sel::kzt_isHorizontalScrollDirection));
    post(KZTPreCaptureNotification);
    // The capture notes every scroll view's offset as it finds them (kzt_allScrollViews), then
    // stretches the scrolled row.
    objc::send(static_cast<UIView*>(g.window.get()), UIView_KZT::sel::kzt_allScrollViews);
    objc::send(g.view.get(), UIScrollView_KZT::sel::kzt_resizeIfNeeded);
    // The stretch changes constraints; the frame follows with this layout pass. Checks on the
    // width before it would still see 100.
    g.window->layoutIfNeeded();
    EXPECT_EQ(g.view->contentOffset().x, 0) << "stretched to its content, the row shows it from its start";
    Ref<NSLayoutConstraint> service = g.service();
    ASSERT_TRUE(service);
    // The width is 10 × 50 + 9 × 10 = 590. Two 50-point items with a gap of 10 would need 110
    // points and the view is 100 high, so there is one item per column and the row is as long as
    // all ten.
    EXPECT_EQ(service->constant(), 590);  // ten 50-point items, 10 apart
    EXPECT_EQ(g.view->frame().size.width, 590);
    EXPECT_EQ(g.width->priority(), 1);
    EXPECT_EQ(g.trailing->priority(), 1);
    // The document is written while the view is stretched, yet it reports the viewport of 100
    // points and the offset of 20 from before, although the live width is 590 and the live offset
    // 0. The map gives each lowered constraint its earlier priority, not the current 1.
    std::string out = dumpAndRead({{"V", objc::pointerText(g.view.get())}, {"W", objc::pointerText(g.width.get())},
                                   {"R", objc::pointerText(g.trailing.get())}, {"L", objc::pointerText(g.layout.get())}},
                                  R"PY(
print(v(V + '.kztDeprioritizedConstraints') == {W: 1000, R: 750}, v(V + '.kztViewportFrame'), v(V + '.kztContentOffset'))
print(v(V + '.kztDelegateFlowLayoutSizeForItemAtIndexPath'), v(V + '.kztDelegateFlowLayoutInsetForSectionAtIndex'))
print(v(V + '.kztSizeForItemAtIndexPath-0-9'), (V + '.kztInsetForSectionAtIndex-0') in VALS)
print(v(L + '.kztScrollDirection'), v(L + '.kztItemSize'), v(L + '.kztSectionInset'), v(L + '.kztSectionHeadersPinToVisibleBounds'))
)PY");
    EXPECT_EQ(out, "True [0, 0, 100, 100] [20, 0]\nTrue False\n[50, 50] False\n1 [50, 50] [0, 0, 0, 0] False\n");
    // The superview's trailing constraint was recorded on the superview.
    Ref<NSDictionary> superMap = objc::send(g.controller->view(), UIView_KZT::sel::kzt_deprioritizedConstraints);
    ASSERT_TRUE(superMap);
    EXPECT_EQ(superMap->get<NSNumber>(kzt_id(g.trailing.get()))->floatValue(), 750);
    post(KZTPostCaptureNotification);
    EXPECT_FALSE(g.service());
    EXPECT_EQ(g.width->priority(), 1000);
    EXPECT_EQ(g.trailing->priority(), 750);
    EXPECT_EQ(g.view->frame().size.width, 100);
    // Checked once before and once after a layout pass, because a pass that still used the
    // stretched geometry could move the offset away from 20 again.
    EXPECT_EQ(g.view->contentOffset(), CGPointMake(20, 0)) << "back where the capture found it";
    g.window->layoutIfNeeded();
    EXPECT_EQ(g.view->contentOffset(), CGPointMake(20, 0));
}

TEST(CollectionEncoder, AFrameStretchComesBackToTheFirstFrameAndIsForgottenWhenTheCaptureEnds) {
    // Without constraints the stretch has no width to lower and sets the frame itself. The service
    // constraint plays no part, and the restore depends on the frame saved before the change.
    GridScreen g(false);
    post(KZTPreCaptureNotification);
    objc::send(static_cast<UIView*>(g.window.get()), UIView_KZT::sel::kzt_allScrollViews);
    objc::send(g.view.get(), UIScrollView_KZT::sel::kzt_resizeIfNeeded);
    EXPECT_EQ(NSStringFromCGRect(g.view->frame())->utf8(), "{{0, 10}, {590, 100}}");
    EXPECT_EQ(NSStringFromCGRect(objc::send(g.view.get(), UIScrollView_KZT::sel::kzt_originalFrame))->utf8(), "{{0, 10}, {100, 100}}");
    post(KZTPostCaptureNotification);
    EXPECT_EQ(NSStringFromCGRect(g.view->frame())->utf8(), "{{0, 10}, {100, 100}}");
    EXPECT_EQ(g.view->contentOffset(), CGPointMake(20, 0)) << "back where the capture found it";
    // The saved frame stays readable for the packages still to come in this capture.
    auto original = [&] { return KZTValueForProperty(g.view.get(), KZTOriginalFramePropertyName); };
    ASSERT_TRUE(original());
    EXPECT_EQ(NSStringFromCGRect(objc::ref_cast<NSValue>(original())->value<CGRect>())->utf8(), "{{0, 10}, {100, 100}}");
    // Another pair of notifications within the same capture must not drop the saved frame. It goes
    // when kzt_forgetCaptureState is sent, which stands for the end of the capture as a whole.
    post(KZTPreCaptureNotification);
    post(KZTPostCaptureNotification);
    ASSERT_TRUE(original());
    // The capture ends; the application moves the view; a later capture's post-capture leaves it there.
    objc::send(g.view.get(), UIScrollView_KZT::sel::kzt_forgetCaptureState);
    EXPECT_FALSE(original());
    // A frame unlike the saved one, in both x and width, shows whether the later post-capture step
    // still writes the old frame: it would give {{0, 10}, {100, 100}} instead.
    g.view->setFrame(CGRectMake(5, 10, 80, 100));
    post(KZTPreCaptureNotification);
    post(KZTPostCaptureNotification);
    EXPECT_EQ(NSStringFromCGRect(g.view->frame())->utf8(), "{{5, 10}, {80, 100}}");
    // A second stretch in one capture, after the content outgrew the first, comes back to the frame
    // of before the first.
    g.view->setFrame(CGRectMake(0, 10, 100, 100));
    g.window->layoutIfNeeded();
    g.view->setContentOffset(CGPointMake(20, 0));
    post(KZTPreCaptureNotification);
    objc::send(g.view.get(), UIScrollView_KZT::sel::kzt_resizeIfNeeded);
    // Fifteen items need 15 × 50 + 14 × 10 = 890 points, more than the 590 of the first stretch,
    // so the content can scroll again and a second stretch has something to do.
    g.source->items = 15;
    g.view->reloadData();
    g.view->layoutIfNeeded();
    // The first stretch showed the row from its start, and a row at offset 0 is left alone, so the
    // view is moved a little before it is asked again.
    g.view->setContentOffset(CGPointMake(5, 0));
    objc::send(g.view.get(), UIScrollView_KZT::sel::kzt_resizeIfNeeded);
    EXPECT_EQ(NSStringFromCGRect(g.view->frame())->utf8(), "{{0, 10}, {890, 100}}");
    post(KZTPostCaptureNotification);
    // The frame saved by the second stretch must not be the one the first stretch had set. A
    // restore to 590 would mean that the saved frame had been overwritten.
    EXPECT_EQ(NSStringFromCGRect(g.view->frame())->utf8(), "{{0, 10}, {100, 100}}");
    objc::send(g.view.get(), UIScrollView_KZT::sel::kzt_forgetCaptureState);
    g.source->items = 10;
    g.view->reloadData();
    g.view->layoutIfNeeded();
    // At horizontal offset 0 nothing is stretched.
    g.view->setContentOffset(CGPointZero);
    objc::send(g.view.get(), UIScrollView_KZT::sel::kzt_resizeIfNeeded);
    EXPECT_EQ(g.view->frame().size.width, 100);
}

// The stretch reloads the collection view; the application's selection survives it, shown on the
// selected item's cell only, and lasts past the capture.
TEST(CollectionEncoder, TheStretchKeepsTheApplicationsSelection) {
    struct Case {
        const char* what;
        bool constrained;
        long item;
    };
    // At offset 20 the view shows x from 20 to 120. Item 1 covers 60 to 110 and is on screen,
    // while items 7 and 8 start at 420 and 480 and have no visible cell when the stretch begins.
    const Case cases[] = {
        {"constraint stretch, item on screen before", true, 1},
        {"constraint stretch, item off screen before", true, 7},
        {"frame stretch, item off screen before", false, 8},
    };
    for (const Case& c : cases) {
        GridScreen g(c.constrained);
        Ref<NSIndexPath> chosen = NSIndexPath::indexPathForItem(c.item, 0);
        // The position None keeps the view from scrolling to the item, so the offset stays at 20
        // and the stretch still applies.
        objc::send(g.view.get(), UICollectionView::sel::selectItemAtIndexPath_animated_scrollPosition, chosen.get(), false,
                   static_cast<unsigned long>(UICollectionViewScrollPositionNone));
        post(KZTPreCaptureNotification);
        objc::send(g.view.get(), UIScrollView_KZT::sel::kzt_resizeIfNeeded);
        g.window->layoutIfNeeded();
        Ref<NSArray> selected = objc::send(g.view.get(), UICollectionView::sel::indexPathsForSelectedItems);
        ASSERT_EQ(selected->count(), 1u) << c.what;
        EXPECT_TRUE(selected->at<NSIndexPath>(0)->isEqual(Ref<objc_object>(chosen))) << c.what;
        for (long i = 0; i < 10; ++i) {
            // At 590 points wide the whole row is visible, so a cell has to exist for each of the
            // ten items. Checking all of them also catches a selected look left on a cell that was
            // reused for another item.
            UICollectionViewCell* cell = g.view->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(i, 0));
            ASSERT_TRUE(cell) << c.what << " item " << i;
            EXPECT_EQ(cell->isSelected(), i == c.item) << c.what << " item " << i;
        }
        post(KZTPostCaptureNotification);
        selected = objc::send(g.view.get(), UICollectionView::sel::indexPathsForSelectedItems);
        EXPECT_EQ(selected->count(), 1u) << c.what;
    }
}

// A second stretch within one capture (the content outgrew the stretched view) replaces the first
// one's added width and keeps the priorities of before the first: the restore gives them back, not
// the lowered 1, and leaves no added width behind.
TEST(CollectionEncoder, ASecondStretchInOneCaptureReplacesTheFirstAndKeepsItsPriorities) {
    GridScreen g(true);
    post(KZTPreCaptureNotification);
    objc::send(g.view.get(), UIScrollView_KZT::sel::kzt_resizeIfNeeded);
    g.window->layoutIfNeeded();
    g.source->items = 15;  // the content outgrows the stretched view
    g.view->reloadData();
    g.window->layoutIfNeeded();
    // Needed for the second stretch: the first one left the row at offset 0, where the resize does
    // nothing.
    g.view->setContentOffset(CGPointMake(5, 0));
    ASSERT_TRUE(objc::send(g.view.get(), UIScrollView_KZT::sel::kzt_isHorizontalScrollDirection));
    objc::send(g.view.get(), UIScrollView_KZT::sel::kzt_resizeIfNeeded);
    g.window->layoutIfNeeded();
    // With 15 items the width is 15 × 50 + 14 × 10 = 890. If the 590-point constraint were still
    // present beside the new one, the two equal widths would contradict each other.
    EXPECT_EQ(g.view->frame().size.width, 890);
    long added = 0;
    for (auto* c : g.view->constraints()->of<NSLayoutConstraint>())
        if (Ref<NSString> id = objc::send(c, NSLayoutConstraint::sel::identifier); id && id->isEqualToString(KZTServiceConstraintIdentifier)) ++added;
    EXPECT_EQ(added, 1);  // the first stretch's width is gone
    EXPECT_EQ(g.width->priority(), 1);
    post(KZTPostCaptureNotification);
    EXPECT_FALSE(g.service());
    // During the second stretch both constraints already stand at priority 1. Had it recorded the
    // priorities as it found them, the values restored here would be 1 instead of 1000 and 750.
    EXPECT_EQ(g.width->priority(), 1000);
    EXPECT_EQ(g.trailing->priority(), 750);
}

// The collection view's instance results and lightweight values by what it has: the delegate is
// asked only with a flow layout, a delegate and a data source that agrees with the view's counts.
TEST(CollectionEncoder, ResultsNeedAFlowLayoutADelegateAndAgreeingCounts) {
    enum Setup { kAll, kNoDataSource, kNoDelegate, kCountsDisagree, kOtherLayout };
    struct Case {
        const char* what;
        Setup setup;
        std::vector<std::string> results;  // names, in order
        bool flowValues;                    // "kztLayoutAttributes" given and a content size
    } cases[] = {
        {"flow layout, delegate, data source", kAll,
         {"kztSizeForItemAtIndexPath-0-0", "kztSizeForItemAtIndexPath-0-1", "kztSizeForItemAtIndexPath-0-2"}, true},
        {"no data source: the view's own counts", kNoDataSource, {}, true},
        {"no delegate", kNoDelegate, {}, true},
        {"a model changed without a reload", kCountsDisagree, {}, true},
        {"a layout that is not a flow layout", kOtherLayout, {}, false},
    };
    for (const Case& c : cases) {
        FixtureWindow fixture;
        // The base layout class places no items and is not a flow layout. The conversion gives
        // both branches the same reference type.
        Ref<UICollectionViewLayout> layout = c.setup == kOtherLayout ? UICollectionViewLayout::new_()
                                                                     : Ref<UICollectionViewLayout>(UICollectionViewFlowLayout::make());
        Ref<UICollectionView> view = UICollectionView::make(CGRectMake(0, 0, 200, 200), layout.get());
        Ref<KZTGridSource> source = objc::ref_cast<KZTGridSource>(KZTGridSource::new_());
        source->items = 3;
        view->registerClassForCell(UICollectionViewCell::class_(), "cell"_ns);
        if (c.setup != kNoDataSource) view->setDataSource(source);
        if (c.setup != kNoDelegate) view->setDelegate(source);
        fixture.controller->view()->addSubview(view);
        fixture.window->layoutIfNeeded();
        // Changed after the layout pass, so the view still counts 3 items while the source answers
        // 5. The sizes are then not asked for, but the layout values remain.
        if (c.setup == kCountsDisagree) source->items = 5;
        Ref<NSArray> results = objc::send(view.get(), KZTObjectProtocol::sel::kzt_instanceMethodsResultsDescriptions);
        std::vector<std::string> names;
        for (NSDictionary* d : results->of<NSDictionary>()) names.push_back(d->get<NSString>(KZTPropertyNameKey)->utf8());
        EXPECT_EQ(names, c.results) << c.what;
        if (!c.results.empty()) {
            Ref<NSValue> size = objc::dyn<NSValue>(results->at<NSDictionary>(0)->objectForKey("propertyValue"_ns));
            ASSERT_TRUE(size) << c.what;
            EXPECT_EQ(NSStringFromCGSize(size->value<CGSize>())->utf8(), "{50, 50}") << c.what;
        }
        // The six delegate entries answer whatever the layout.
        Ref<NSNumber> answersSize = objc::dyn<NSNumber>(KZTValueForProperty(view.get(), "kztDelegateFlowLayoutSizeForItemAtIndexPath"_ns));
        ASSERT_TRUE(answersSize) << c.what;
        EXPECT_EQ(answersSize->boolValue(), c.setup != kNoDelegate) << c.what;
        // For a flow layout a value is expected even when there is nothing to compare; without one
        // the property is null.
        EXPECT_EQ(bool(KZTValueForProperty(view.get(), KZTLayoutAttributesPropertyName)), c.flowValues) << c.what;
        Ref<NSValue> contentSize = objc::dyn<NSValue>(KZTValueForProperty(view.get(), KZTFlowLayoutCollectionViewContentSizePropertyName));
        ASSERT_TRUE(contentSize) << c.what;
        // A size is returned in all five cases. Its height is 0 when the layout is not a flow
        // layout, and also without a data source, because there are no items to take up room.
        EXPECT_EQ(contentSize->value<CGSize>().height > 0, c.flowValues && c.setup != kNoDataSource) << c.what;
    }
}

// The flow-layout subclass that shifts its items: both sides recorded, compared per index path.
TEST(FlowLayoutRecorder, ASubclassThatShiftsItsItemsIsComparedWithThePlatformsLayout) {
    FixtureWindow fixture;
    Ref<UICollectionViewLayout> shifted = objc::ref_cast<UICollectionViewLayout>(KZTShiftedLayout::new_());
    objc::send(shifted.get(), UICollectionViewFlowLayout::sel::setItemSize, CGSizeMake(30, 20));
    // In a vertical flow layout the header takes the collection view's width and uses only the
    // height given here, so the width of 0 still results in a header of 120 by 15.
    objc::send(shifted.get(), UICollectionViewFlowLayout::sel::setHeaderReferenceSize, CGSizeMake(0, 15));
    Ref<UICollectionView> view = UICollectionView::make(CGRectMake(0, 0, 120, 200), shifted.get());
    Ref<KZTGridSource> source = objc::ref_cast<KZTGridSource>(KZTGridSource::new_());
    source->items = 3;
    view->registerClassForCell(UICollectionViewCell::class_(), "cell"_ns);
    view->setDataSource(source);
    fixture.controller->view()->addSubview(view);
    fixture.window->layoutIfNeeded();
    // Each geometry value is a pair joined by a dash, with the platform's answer first and the
    // subclass's second. Item 1 starts at 30 + 10 = 40 and moves to 50, item 2 at 80 and moves to
    // 90; y is 15 because the header lies above them.
    Ref<NSObject> comparison = KZTValueForProperty(view.get(), KZTLayoutAttributesPropertyName);
    ScratchFolder folder;
    Ref<NSData> json = NSJSONSerialization::dataWithJSONObject(Ref<objc_object>(comparison), 0);
    ASSERT_TRUE(json);
    json->writeToFile(NSStr(folder / "comparison.json"), true);
    std::string out = dump_test::pythonOnFile(folder.path, R"PY(
import json
d = json.load(open(FILE + '/comparison.json'))
print(sorted(d.keys()))
for k in sorted(d.keys()):
    e = d[k]
    print(k, e.get('kind'), e['frame'], e['alpha'], e['zIndex'], e['isHidden'])
print(sorted(d['0-2'].keys()))
)PY");
    // The header shares the key of cell 0-0 and wins the merge; it is not shifted.
    EXPECT_EQ(out,
              "['0-0', '0-1', '0-2']\n"
              "0-0 UICollectionElementKindSectionHeader {{0, 0}, {120, 15}}-{{0, 0}, {120, 15}} 1-1 0-0 0-0\n"
              "0-1 None {{40, 15}, {30, 20}}-{{50, 15}, {30, 20}} 1-1 0-0 0-0\n"
              "0-2 None {{80, 15}, {30, 20}}-{{90, 15}, {30, 20}} 1-1 0-0 0-0\n"
              "['alpha', 'center', 'frame', 'isHidden', 'size', 'transform', 'transform3D', 'zIndex']\n");
    // The cell dictionaries hold cells only; a plain flow layout compares nothing.
    Ref<NSDictionary> cells = objc::send(shifted.get(), UICollectionViewFlowLayout_KZT::sel::kzt_layoutAttributesWithCategory, 0ul);
    EXPECT_EQ(cells->count(), 3u);
    EXPECT_EQ(objc::send(shifted.get(), UICollectionViewFlowLayout_KZT::sel::kzt_layoutAttributesWithCategory, 3ul)->count(), 0u);
    Ref<UICollectionViewFlowLayout> plain = UICollectionViewFlowLayout::make();
    Ref<UICollectionView> plainView = UICollectionView::make(CGRectMake(0, 0, 120, 200), plain.get());
    plainView->registerClassForCell(UICollectionViewCell::class_(), "cell"_ns);
    plainView->setDataSource(source);
    // This view is not in a window, so it is laid out directly. The layout has then really been
    // asked for attributes, and the count of 0 does not come from a layout that did no work.
    plainView->layoutIfNeeded();
    EXPECT_EQ(objc::send(plain.get(), UICollectionViewFlowLayout_KZT::sel::kzt_allLayoutAttributes)->count(), 0u);
    EXPECT_EQ(KZTPropertyDescriptionsOf(plain.get())->count(), 11u);
}

// The recorded answers start again with each layout pass: items a reload removed are not compared.
TEST(FlowLayoutRecorder, ItemsRemovedByAReloadAreNotCompared) {
    FixtureWindow fixture;
    Ref<UICollectionViewLayout> shifted = objc::ref_cast<UICollectionViewLayout>(KZTShiftedLayout::new_());
    objc::send(shifted.get(), UICollectionViewFlowLayout::sel::setItemSize, CGSizeMake(30, 20));
    Ref<UICollectionView> view = UICollectionView::make(CGRectMake(0, 0, 120, 200), shifted.get());
    Ref<KZTGridSource> source = objc::ref_cast<KZTGridSource>(KZTGridSource::new_());
    source->items = 3;
    view->registerClassForCell(UICollectionViewCell::class_(), "cell"_ns);
    view->setDataSource(source);
    fixture.controller->view()->addSubview(view);
    fixture.window->layoutIfNeeded();
    // Asks the layout again at each use, so the count after the reload is not one kept from before
    // it.
    auto compared = [&] { return objc::send(shifted.get(), UICollectionViewFlowLayout_KZT::sel::kzt_layoutAttributesWithCategory, 0ul)->count(); };
    EXPECT_EQ(compared(), 3u);
    source->items = 1;
    view->reloadData();
    fixture.window->layoutIfNeeded();
    // Entries left over from the first pass would keep this at 3, with two paths that no longer
    // exist in the view.
    EXPECT_EQ(compared(), 1u);
}

TEST(ReusableViewEncoder, AttributesOfShownViewsAndZeroValuesWithoutThem) {
    FixtureWindow fixture;
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    layout->setHeaderReferenceSize(CGSizeMake(0, 15));
    Ref<UICollectionView> view = UICollectionView::make(CGRectMake(0, 0, 120, 200), layout.get());
    Ref<KZTGridSource> source = objc::ref_cast<KZTGridSource>(KZTGridSource::new_());
    source->items = 2;
    view->registerClassForCell(UICollectionViewCell::class_(), "cell"_ns);
    // The source is connected as data source but not as delegate, so the 50-by-50 size comes from
    // the layout's own item size. Item 1 therefore starts at x 50 + 10 = 60, below the 15-point
    // header.
    view->setDataSource(source);
    fixture.controller->view()->addSubview(view);
    fixture.window->layoutIfNeeded();
    UICollectionViewCell* cell = view->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 0));
    ASSERT_NE(cell, nullptr);
    // The value for the name object of the object's own list (extensions match names by identity).
    auto text = [](id o, const char* name) {
        for (NSDictionary* d : KZTPropertyDescriptionsOf(o)->of<NSDictionary>()) {
            auto* n = d->get<NSString>(KZTPropertyNameKey);
            if (!n || n->utf8() != name) continue;
            // The name found in the list is passed on, not a new string with the same text, since
            // the lookup goes by identity. The result "nil" means listed without a value, while
            // "not listed" means that the name does not belong to the object.
            Ref<NSObject> value = KZTValueForProperty(o, n);
            return value ? value->description()->utf8() : std::string("nil");
        }
        return std::string("not listed");
    };
    EXPECT_EQ(text(cell, "kztLayoutAttributesFrame"), "{{60, 15}, {50, 50}}");
    EXPECT_EQ(text(cell, "kztLayoutAttributesIndexPathItem"), "1");
    EXPECT_EQ(text(cell, "kztLayoutAttributesRepresentedElementCategory"), "0");
    EXPECT_EQ(text(cell, "kztLayoutAttributesRepresentedElementKind"), "nil");
    EXPECT_EQ(text(cell, "kztLayoutAttributesAlpha"), "1");
    // The cell's content view is made only by whoever asks for it; reading the property makes none.
    EXPECT_EQ(text(cell, "kztCollectionViewCellContentView"), "nil");
    // Asks for the content view without creating it. The ordinary accessor would make one and hide
    // whether the property read had already done so.
    EXPECT_EQ(objc::send(cell, UICollectionViewCell::sel::_existingContentView), nullptr);
    // This view was never placed by a layout and has no attributes. The values are then plain
    // zeros, not the usual defaults: alpha is 0 rather than 1, and the transform is all zeros
    // rather than the identity.
    Ref<UICollectionReusableView> loose = objc::ref_cast<UICollectionReusableView>(UICollectionReusableView::alloc()->initWithFrame(CGRectZero));
    EXPECT_EQ(text(loose.get(), "kztLayoutAttributesAlpha"), "0");
    EXPECT_EQ(text(loose.get(), "kztLayoutAttributesTransform"), "{0, 0, 0, 0, 0, 0}");
    EXPECT_EQ(text(loose.get(), "kztLayoutAttributesIsHidden"), "0");
}

TEST(HeaderFooterEncoder, AFalseNumberIsAFooterAndAViewOutsideATableHasNoSection) {
    Ref<UITableViewHeaderFooterView> loose = objc::ref_cast<UITableViewHeaderFooterView>(
        objc::init(UITableViewHeaderFooterView::alloc(), UITableViewHeaderFooterView::sel::initWithReuseIdentifier, "x"_ns));
    // A view that was never told its role counts as a footer, the same answer as for one told so
    // explicitly below. The section differs: without a table it has no value at all.
    EXPECT_FALSE(objc::send(loose.get(), UITableViewHeaderFooterView_KZT::sel::vantora_isHeader));
    EXPECT_FALSE(KZTValueForProperty(loose.get(), "kztHeaderFooterIndexPathSection"_ns));
    objc::send(loose.get(), UITableViewHeaderFooterView::sel::_setTable_isHeader_section, static_cast<UITableView*>(nullptr), false, 0l);
    EXPECT_FALSE(objc::send(loose.get(), UITableViewHeaderFooterView_KZT::sel::vantora_isHeader));  // "sectionHeader" is NO
    objc::send(loose.get(), UITableViewHeaderFooterView::sel::_setTable_isHeader_section, static_cast<UITableView*>(nullptr), true, 0l);
    EXPECT_TRUE(objc::send(loose.get(), UITableViewHeaderFooterView_KZT::sel::vantora_isHeader));
}

TEST(ScrollViewCapture, TheViewportLastsFromPreToPostCaptureAndTheRememberedOffsetToTheCapturesEnd) {
    FixtureWindow fixture;
    Ref<UIScrollView> sv = objc::ref_cast<UIScrollView>(UIScrollView::alloc()->initWithFrame(CGRectMake(0, 0, 100, 100)));
    fixture.controller->view()->addSubview(sv);
    // The offset is set by hand to a value the scroll view does not have, so the later reads can
    // tell the remembered offset of 300 from the live one.
    objc::send(sv.get(), UIScrollView_KZT::sel::setKztContentOffset, NSValue::valueWith(CGPointMake(0, 300)));
    auto offset = [&] { return objc::ref_cast<NSValue>(KZTValueForProperty(sv.get(), KZTContentOffsetPropertyName))->value<CGPoint>(); };
    EXPECT_EQ(offset().y, 300);
    EXPECT_FALSE(KZTValueForProperty(sv.get(), KZTViewportFramePropertyName));
    post(KZTPreCaptureNotification);
    sv->setFrame(CGRectMake(0, 0, 100, 900));
    Ref<NSValue> viewport = objc::ref_cast<NSValue>(KZTValueForProperty(sv.get(), KZTViewportFramePropertyName));
    ASSERT_TRUE(viewport);
    // The saved viewport keeps the 100-point height although the frame is now 900, because it was
    // taken when the pre-capture notification arrived.
    EXPECT_EQ(NSStringFromCGRect(viewport->value<CGRect>())->utf8(), "{{0, 0}, {100, 100}}");
    sv->setContentOffset(CGPointMake(0, 40));
    EXPECT_EQ(offset().y, 300);  // the remembered offset, whatever the steps of the capture did
    post(KZTPostCaptureNotification);
    // A scrolled capture posts the pair of notifications once per step. The remembered offset has
    // to survive the gap between two steps, so neither notification may clear it.
    post(KZTPreCaptureNotification);  // the next step of a scrolled capture
    EXPECT_EQ(offset().y, 300);
    post(KZTPostCaptureNotification);
    EXPECT_FALSE(KZTValueForProperty(sv.get(), KZTViewportFramePropertyName));
    objc::send(sv.get(), UIScrollView_KZT::sel::kzt_forgetCaptureState);
    EXPECT_EQ(offset().y, 40);  // after the capture, the live offset
    // The count is compared with that of a plain view in the same fixture, so properties added to
    // all views do not disturb it. A property added to scroll views does change the 6.
    EXPECT_EQ(KZTPropertyDescriptionsOf(sv.get())->count(), KZTPropertyDescriptionsOf(fixture.plain.get())->count() + 6);
}

}  // namespace
