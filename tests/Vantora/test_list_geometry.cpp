// The list geometry of tables and collections: visible index paths, the first visible cell, the
// tallest header a list can pin, for the delegates and layouts that give header heights.
#include <gtest/gtest.h>

#include <string>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSIndexPath.h"
#include "Screenshots/UIScrollView+Listable.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "support/TestNames.h"

namespace {

using T = UITableView::sel;
using CV = UICollectionView::sel;

// Table sources, one class per set of optional answers: 4 sections of 20 rows; header heights of 28
// (56 for section 3); header views 70 points high.
enum TableAnswers : unsigned { kHeaderHeights = 1, kHeaderViews = 2 };

// Builds a source class at run time that answers just the optional header questions named in the
// mask. The mask is part of the class name, so mask 2 yields "KZTGeometryTableSource2", which has
// header views but does not respond to the height question.
Class tableSourceClass(unsigned answers) {
    std::string name = "KZTGeometryTableSource" + std::to_string(answers);
    // Class names are shared by the whole process and several cases use the same mask, so a class
    // registered by an earlier case has to be found and reused before a new pair is allocated.
    if (Class existing = objc::objc_getClass(name)) return existing;
    Class cls = objc::objc_allocateClassPair(NSObject::class_(), name);
    objc::addMethod(cls, T::numberOfSectionsInTableView, [](NSObject*, UITableView*) -> long { return 4; });
    objc::addMethod(cls, T::tableView_numberOfRowsInSection, [](NSObject*, UITableView*, long) -> long { return 20; });
    objc::addMethod(cls, T::tableView_cellForRowAtIndexPath, [](NSObject*, UITableView* table, NSIndexPath* path) {
        return table->dequeueReusableCell("cell"_ns, Ref<NSIndexPath>(path));
    });
    // Leaving the method out is what the case tests: a delegate that does not respond to the
    // question is different from one that answers 0.
    if (answers & kHeaderHeights)
        objc::addMethod(cls, T::tableView_heightForHeaderInSection,
                        [](NSObject*, UITableView*, long section) -> CGFloat { return section == 3 ? 56 : 28; });
    if (answers & kHeaderViews)
        objc::addMethod(cls, T::tableView_viewForHeaderInSection, [](NSObject*, UITableView*, long) {
            return UIView::alloc()->initWithFrame(CGRectMake(0, 0, 100, 70));
        });
    objc::objc_registerClassPair(cls);
    return cls;
}

// Puts a table in a window with one object as both data source and delegate. The table is handed
// raw pointers to that object, so the source member keeps it alive as long as the screen lives.
struct GeometryTableScreen {
    UIKitTesting::TestWindow tw = UIKitTesting::makeWindow();
    Ref<UITableView> table;
    Ref<NSObject> source;
    // With delegate false the same object still supplies sections and rows, but the table has no
    // delegate to ask about headers.
    GeometryTableScreen(long style, unsigned answers, bool delegate = true) {
        table = UITableView::make(CGRectMake(0, 0, 375, 600), style);
        // The identifier must match the one the source dequeues, and it has to be registered
        // before the layout below, which asks for cells.
        table->registerClassForCellReuseIdentifier(UITableViewCell::class_(), "cell"_ns);
        source = objc::ref_cast<NSObject>(objc::allocInstance(tableSourceClass(answers)));
        table->setDataSource(source.get());
        if (delegate) table->setDelegate(source.get());
        tw.window->addSubview(table);
        tw.window->layoutIfNeeded();
    }
    // A destructor body runs before the members are destroyed, so the reset happens while the
    // window, table and source still exist.
    ~GeometryTableScreen() { UIKitTesting::reset(); }
    double pinned() { return objc::send(table.get(), UIScrollView_Listable::sel::maxPinnedHeaderHeight); }
};

struct PinnedCase {
    const char* what;
    long style;
    unsigned answers;
    bool delegate;
    double fixed, estimated;  // NAN: as the table has them
    double expected;
};

// The grouped rows offer delegate heights up to 56 and a fixed 40 yet expect 0, so style outranks
// both. In the plain delegate row the heights are 28, 28, 28 and 56; the 56 belongs to section 3,
// behind 60 rows, so looking at the first sections alone would give 28. In the last row the
// automatic value must not leak out as a height, which leaves 0.
const PinnedCase kPinnedCases[] = {
    {"a grouped table pins nothing", UITableViewStyleGrouped, kHeaderHeights, true, 40, 0, 0},
    {"an inset grouped table pins nothing", UITableViewStyleInsetGrouped, kHeaderHeights, true, 40, 0, 0},
    {"the delegate's tallest header over every section", UITableViewStylePlain, kHeaderHeights, true, 0, 0, 56},
    {"a fixed height: header views are not asked for", UITableViewStylePlain, kHeaderViews, true, 40, 0, 40},
    {"automatic heights: the header views' height", UITableViewStylePlain, kHeaderViews, true,
     UITableViewAutomaticDimension, 0, 70},
    {"no delegate: the greater fixed height", UITableViewStylePlain, 0, false, 12, 30, 30},
    {"no delegate and automatic heights: no height, never the automatic value", UITableViewStylePlain, 0, false,
     UITableViewAutomaticDimension, UITableViewAutomaticDimension, 0},
};

class TablePinnedHeader : public ::testing::TestWithParam<PinnedCase> {};

TEST_P(TablePinnedHeader, IsTheTallestHeaderAPlainTableCanPin) {
    const PinnedCase& c = GetParam();
    GeometryTableScreen s(c.style, c.answers, c.delegate);
    // Both heights are written for every case, after the first layout, so a table's own defaults
    // cannot supply the expected number.
    objc::send(s.table.get(), T::setSectionHeaderHeight, c.fixed);
    objc::send(s.table.get(), T::setEstimatedSectionHeaderHeight, c.estimated);
    EXPECT_EQ(s.pinned(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, TablePinnedHeader, ::testing::ValuesIn(kPinnedCases), test_support::NameFromWhat());

// Mask 0 gives a delegate without header answers. The test first sees a row as the first visible
// cell, then adds a table header view that takes its place, and last compares the list scroll with
// the platform's.
TEST(TableGeometry, TheHeaderViewComesFirstAndRowsGoToTheTop) {
    GeometryTableScreen s(UITableViewStylePlain, 0);
    EXPECT_TRUE(s.table->conformsToProtocol(UIScrollView_Listable::listableProtocol()));
    EXPECT_TRUE(s.table->conformsToProtocol(UIScrollView_Listable::pinnableProtocol()));
    EXPECT_TRUE(s.table->conformsToProtocol(UIScrollView_Listable::scrollableProtocol()));
    Ref<UIView> first = objc::send(s.table.get(), UIScrollView_Listable::sel::firstVisibleCell);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(objc::isKindOf<UITableViewCell>(first.get()));
    Ref<NSArray> visible = objc::send(s.table.get(), UIScrollView_Listable::sel::visibleIndexPaths);
    Ref<NSArray> platform = objc::send(s.table.get(), T::indexPathsForVisibleRows);
    EXPECT_TRUE(visible->isEqual(platform));

    Ref<UIView> header = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 375, 80));
    objc::send(s.table.get(), T::setTableHeaderView, header.get());
    // The new header needs a layout before the question is repeated; at offset 0 it then lies
    // above the first row.
    s.tw.window->layoutIfNeeded();
    first = objc::send(s.table.get(), UIScrollView_Listable::sel::firstVisibleCell);
    EXPECT_EQ(first.get(), header.get());

    // The row goes to the top as the platform's own call puts it there (below a pinned header).
    Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(1, 2);
    objc::send(s.table.get(), UIScrollView_Listable::sel::scrollListToIndexPath, static_cast<id>(path.get()));
    s.tw.window->layoutIfNeeded();
    double listed = s.table->contentOffset().y;
    EXPECT_GT(listed, 0);
    // Going back to the top makes the platform call start where the first scroll did. Without it
    // the offsets would match even if the second call did nothing.
    s.table->setContentOffset(CGPointZero, false);
    objc::send(s.table.get(), T::scrollToRowAtIndexPath_atScrollPosition_animated, path.get(),
               static_cast<long>(UITableViewScrollPositionTop), false);
    EXPECT_EQ(s.table->contentOffset().y, listed);
    Ref<NSArray> after = objc::send(s.table.get(), UIScrollView_Listable::sel::visibleIndexPaths);
    EXPECT_NE(after->indexOfObject(path.get()), NSNotFound);
}

// Collections ---------------------------------------------------------------------------------

Class collectionSourceClass() {
    // The static local builds and registers the class on the first call and hands out the same one
    // afterwards, so no lookup by name is needed here.
    static Class cls = [] {
        Class made = objc::objc_allocateClassPair(NSObject::class_(), "KZTGeometryCollectionSource");
        objc::addMethod(made, CV::numberOfSectionsInCollectionView, [](NSObject*, UICollectionView*) -> long { return 2; });
        objc::addMethod(made, CV::collectionView_numberOfItemsInSection, [](NSObject*, UICollectionView*, long) -> long { return 6; });
        objc::addMethod(made, CV::collectionView_cellForItemAtIndexPath, [](NSObject*, UICollectionView* view, NSIndexPath* path) {
            return view->dequeueReusableCell("cell"_ns, Ref<NSIndexPath>(path));
        });
        // Headers and footers share one reuse identifier; the kind passed along tells their
        // registrations apart.
        objc::addMethod(made, CV::collectionView_viewForSupplementaryElementOfKind_atIndexPath,
                        [](NSObject*, UICollectionView* view, NSString* kind, NSIndexPath* path) -> Ref<UICollectionReusableView> {
                            return objc::send(view, CV::dequeueReusableSupplementaryViewOfKind_withReuseIdentifier_forIndexPath,
                                              kind, "supplementary"_ns, path);
                        });
        // Heights grow with the section: 40 for section 0 and 50 for section 1. There is no
        // matching footer method, so footers take their size from the layout.
        objc::addMethod(made, CV::collectionView_layout_referenceSizeForHeaderInSection,
                        [](NSObject*, UICollectionView*, UICollectionViewLayout*, long section) {
                            return CGSizeMake(0, 40 + 10 * section);
                        });
        objc::objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

// The collection counterpart of the table screen. The source is a member initializer, so it exists
// before the constructor body passes it on as data source and delegate.
struct CollectionScreen {
    UIKitTesting::TestWindow tw = UIKitTesting::makeWindow();
    Ref<UICollectionView> view;
    Ref<NSObject> source = objc::ref_cast<NSObject>(objc::allocInstance(collectionSourceClass()));
    explicit CollectionScreen(UICollectionViewLayout* layout) {
        view = UICollectionView::make(CGRectMake(0, 0, 375, 600), layout);
        view->registerClassForCell(UICollectionViewCell::class_(), "cell"_ns);
        // Both kinds are registered because the flow layout test gives footers a size too, and the
        // source dequeues whichever kind it is asked for.
        view->registerClassForSupplementaryView(UICollectionReusableView::class_(), UICollectionElementKindSectionHeader,
                                                "supplementary"_ns);
        view->registerClassForSupplementaryView(UICollectionReusableView::class_(), UICollectionElementKindSectionFooter,
                                                "supplementary"_ns);
        view->setDataSource(source.get());
        view->setDelegate(source.get());
        tw.window->addSubview(view);
        tw.window->layoutIfNeeded();
    }
    ~CollectionScreen() { UIKitTesting::reset(); }
};

// Three heights compete: 30 from the layout's header size, 40 and 50 from the delegate, and 90
// from the footers. The answer 50 shows that the delegate beats the layout's own header size and
// that footers are ignored.
TEST(CollectionGeometry, OnlySectionHeadersOfAFlowLayoutArePinned) {
    Ref<UICollectionViewFlowLayout> flow = UICollectionViewFlowLayout::make();
    flow->setItemSize(CGSizeMake(100, 100));
    flow->setHeaderReferenceSize(CGSizeMake(0, 30));
    flow->setFooterReferenceSize(CGSizeMake(0, 90));  // taller footers count for nothing
    CollectionScreen s(flow.get());
    // The delegate's section 1 header (50) is the tallest.
    EXPECT_EQ(objc::send(s.view.get(), UIScrollView_Listable::sel::maxPinnedHeaderHeight), 50);
    Ref<UIView> first = objc::send(s.view.get(), UIScrollView_Listable::sel::firstVisibleCell);
    ASSERT_NE(first, nullptr);
    Ref<NSArray> cells = s.view->visibleCells();
    // Less-or-equal is needed because 100-point items share a line in a 375-point width, so
    // several cells tie with the first one.
    for (auto* cell : cells->of<UIView>()) EXPECT_LE(first->frame().origin.y, cell->frame().origin.y);

    Ref<UICollectionViewLayout> custom = UICollectionViewLayout::new_();
    // The same source class still offers 40 and 50 here, so the 0 comes from the layout not being
    // a flow layout.
    CollectionScreen other(custom.get());
    EXPECT_EQ(objc::send(other.view.get(), UIScrollView_Listable::sel::maxPinnedHeaderHeight), 0);
}

TEST(CollectionGeometry, VisibleIndexPathsComeBySectionThenItem) {
    Class unordered = objc::objc_getClass("KZTUnorderedCollectionView");
    // The lookup keeps a repeated run of this test in one process from allocating the same class
    // name twice.
    if (!unordered) {
        unordered = objc::objc_allocateClassPair(UICollectionView::class_(), "KZTUnorderedCollectionView");
        // The override fixes a shuffled order, so the view needs neither a data source nor a
        // layout pass to have visible paths.
        objc::addMethod(unordered, CV::indexPathsForVisibleItems, [](UICollectionView*) {
            return NSArray::of(NSIndexPath::indexPathForItem(0, 1), NSIndexPath::indexPathForItem(5, 0),
                               NSIndexPath::indexPathForItem(2, 0), NSIndexPath::indexPathForItem(3, 1));
        });
        objc::objc_registerClassPair(unordered);
    }
    Ref<UICollectionViewFlowLayout> flow = UICollectionViewFlowLayout::make();
    // The class is known only at run time, so the object is allocated from it and then sent the
    // initializer, instead of going through UICollectionView::make.
    Ref<UICollectionView> view = objc::ref_cast<UICollectionView>(objc::init(
        objc::ref_cast<UICollectionView>(objc::allocInstance(unordered)), CV::initWithFrame_collectionViewLayout,
        CGRectMake(0, 0, 375, 600), static_cast<UICollectionViewLayout*>(flow.get())));
    Ref<NSArray> paths = objc::send(view.get(), UIScrollView_Listable::sel::visibleIndexPaths);
    ASSERT_EQ(paths->count(), 4u);
    // These pairs are section then item, while indexPathForItem above takes the item first: its
    // (5, 0) appears here as {0, 5}.
    const long expected[4][2] = {{0, 2}, {0, 5}, {1, 0}, {1, 3}};
    for (unsigned long i = 0; i < 4; ++i) {
        auto* path = objc::dyn<NSIndexPath>(paths->objectAtIndex(i));
        EXPECT_EQ(objc::send(path, NSIndexPath::sel::section), expected[i][0]);
        EXPECT_EQ(objc::send(path, NSIndexPath::sel::item), expected[i][1]);
    }
}

}  // namespace
