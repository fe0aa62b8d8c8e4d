// UICollectionView on the screen: flow-layout frames for vertical and horizontal grids with insets,
// spacing, headers and footers, the delegate's sizes, pinned headers, self-sizing items, reuse,
// custom layouts by subclassing, batch updates and the faults a data source can cause.
#include "ListsTestSupport.h"

#include <map>

#include "Foundation/NSValue.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewController.h"

using CVS = UICollectionView::sel;
using FLS = UICollectionViewFlowLayout::sel;
using LS = UICollectionViewLayout::sel;
using AttrS = UICollectionViewLayoutAttributes::sel;

// A cell that counts the cells made; with `sized`, its content is a box of a width per item pinned to
// the content view's edges (self-sizing).
class ListsGridCell : public UICollectionViewCell {
    OBJC_CLASS(ListsGridCell, UICollectionViewCell)
public:
    static inline int made = 0;
    Ref<NSLayoutConstraint> width_;
};

class ListsGridSource : public NSObject {
    OBJC_CLASS(ListsGridSource, NSObject)
public:
    std::vector<long> items;
    std::function<CGSize(NSIndexPath*)> size;  // collectionView:layout:sizeForItemAtIndexPath: (when given)
    bool sized = false, nilCell = false;
};

namespace {

struct GridCellImpl {
    static Ref<UIView> initWithFrame(ListsGridCell* self, CGRect frame) {
        ++ListsGridCell::made;
        return objc::sendSuper(self, ListsGridCell::class_(), UIView::sel::initWithFrame, frame);
    }
};

struct GridSourceImpl {
    static long sections(ListsGridSource* self, UICollectionView*) { return long(self->items.size()); }
    static long items(ListsGridSource* self, UICollectionView*, long s) { return self->items[s]; }
    static Ref<UICollectionViewCell> cell(ListsGridSource* self, UICollectionView* cv, NSIndexPath* p) {
        if (self->nilCell) return nullptr;
        Ref<UICollectionViewCell> c = cv->dequeueReusableCell("cell"_ns, p);
        Ref<NSString> name = NSStr("item " + std::to_string(p->sectionValue()) + "-" + std::to_string(p->rowValue()));
        c->setAccessibilityIdentifier(name);
        auto* grid = objc::dyn<ListsGridCell>(c.get());
        if (self->sized && grid) {
            if (!grid->width_) {
                Ref<UIView> box = UIView::alloc()->initWithFrame(CGRectZero);
                box->setTranslatesAutoresizingMaskIntoConstraints(false);
                UIView* content = grid->contentView();
                content->addSubview(box);
                using A = NSLayoutAnchor::sel;
                grid->width_ = objc::send(box->widthAnchor(), A::constraintEqualToConstant, CGFloat(10));
                Ref cs = NSArray::arrayWithVector({
                    objc::send(box->topAnchor(), A::constraintEqualToAnchor, content->topAnchor()),
                    objc::send(box->bottomAnchor(), A::constraintEqualToAnchor, content->bottomAnchor()),
                    objc::send(box->leadingAnchor(), A::constraintEqualToAnchor, content->leadingAnchor()),
                    objc::send(box->trailingAnchor(), A::constraintEqualToAnchor, content->trailingAnchor()),
                    objc::send(box->heightAnchor(), A::constraintEqualToConstant, CGFloat(20)),
                    grid->width_,
                });
                NSLayoutConstraint::activateConstraints(cs);
            }
            grid->width_->setConstant(100 + 10 * p->rowValue());
        }
        return c;
    }
    static Ref<UICollectionReusableView> supplementary(ListsGridSource*, UICollectionView* cv, NSString* kind, NSIndexPath* p) {
        return objc::send(cv, CVS::dequeueReusableSupplementaryViewOfKind_withReuseIdentifier_forIndexPath, kind, "hf"_ns, p);
    }
};

}  // namespace

OBJC_IMPLEMENTATION(ListsGridCell) {
    objc::methods(cls, {objc::method<&GridCellImpl::initWithFrame>(UIView::sel::initWithFrame)});
}
OBJC_IMPLEMENTATION(ListsGridSource) {
    objc::methods(cls, {
        objc::method<&GridSourceImpl::sections>(CVS::numberOfSectionsInCollectionView),
        objc::method<&GridSourceImpl::items>(CVS::collectionView_numberOfItemsInSection),
        objc::method<&GridSourceImpl::cell>(CVS::collectionView_cellForItemAtIndexPath),
        objc::method<&GridSourceImpl::supplementary>(CVS::collectionView_viewForSupplementaryElementOfKind_atIndexPath),
    });
}

// The same source answering the flow layout's size question.
class ListsGridSizingSource : public ListsGridSource {
    OBJC_CLASS(ListsGridSizingSource, ListsGridSource)
};
OBJC_IMPLEMENTATION(ListsGridSizingSource) {
    objc::addMethod(cls, CVS::collectionView_layout_sizeForItemAtIndexPath,
                    [](ListsGridSizingSource* self, UICollectionView*, UICollectionViewLayout*, NSIndexPath* p) { return self->size(p); });
    objc::addMethod(cls, CVS::collectionView_layout_insetForSectionAtIndex,
                    [](ListsGridSizingSource*, UICollectionView*, UICollectionViewLayout*, long) { return UIEdgeInsetsZero; });
    objc::addMethod(cls, CVS::collectionView_layout_minimumLineSpacingForSectionAtIndex,
                    [](ListsGridSizingSource*, UICollectionView*, UICollectionViewLayout*, long) { return CGFloat(5); });
    objc::addMethod(cls, CVS::collectionView_layout_minimumInteritemSpacingForSectionAtIndex,
                    [](ListsGridSizingSource*, UICollectionView*, UICollectionViewLayout*, long) { return CGFloat(5); });
}

// A flow layout that moves every item 10 points to the right of where the platform put it.
class ListsShiftedFlowLayout : public UICollectionViewFlowLayout {
    OBJC_CLASS(ListsShiftedFlowLayout, UICollectionViewFlowLayout)
};
namespace {
void shift(UICollectionViewLayoutAttributes* a) {
    if (a && a->representedElementCategory() == UICollectionElementCategoryCell) a->setFrame(CGRectOffset(a->frame(), 10, 0));
}
struct ShiftedImpl {
    static Ref<NSArray> elements(ListsShiftedFlowLayout* self, CGRect r) {
        Ref<NSArray> list = objc::sendSuper(self, ListsShiftedFlowLayout::class_(), LS::layoutAttributesForElementsInRect, r);
        for (auto* a : list->of<UICollectionViewLayoutAttributes>()) shift(a);
        return list;
    }
    static Ref<UICollectionViewLayoutAttributes> item(ListsShiftedFlowLayout* self, NSIndexPath* p) {
        Ref<UICollectionViewLayoutAttributes> a = objc::sendSuper(self, ListsShiftedFlowLayout::class_(), LS::layoutAttributesForItemAtIndexPath, p);
        shift(a.get());
        return a;
    }
};
}  // namespace
OBJC_IMPLEMENTATION(ListsShiftedFlowLayout) {
    objc::methods(cls, {
        objc::method<&ShiftedImpl::elements>(LS::layoutAttributesForElementsInRect),
        objc::method<&ShiftedImpl::item>(LS::layoutAttributesForItemAtIndexPath),
    });
}

// A custom layout from the base class: one column of 60-point rows, every other one indented.
class ListsColumnLayout : public UICollectionViewLayout {
    OBJC_CLASS(ListsColumnLayout, UICollectionViewLayout)
public:
    int prepared = 0;
};
namespace {
struct ColumnImpl {
    static void prepare(ListsColumnLayout* self) { ++self->prepared; }
    static long count(ListsColumnLayout* self) {
        UICollectionView* cv = self->collectionView();
        return cv->numberOfSections() ? cv->numberOfItemsInSection(0) : 0;
    }
    static CGSize contentSize(ListsColumnLayout* self) {
        return CGSizeMake(self->collectionView()->bounds().size.width, 60.0 * count(self));
    }
    static Ref<UICollectionViewLayoutAttributes> item(ListsColumnLayout* self, NSIndexPath* p) {
        Ref a = UICollectionViewLayoutAttributes::forCell(p);
        a->setFrame(CGRectMake(p->rowValue() % 2 ? 40 : 0, 60.0 * p->rowValue(), 200, 50));
        return a;
    }
    static Ref<NSArray> elements(ListsColumnLayout* self, CGRect r) {
        auto out = NSMutableArray::array();
        long n = count(self);
        for (long i = std::max(0L, long(r.origin.y / 60)); i < n && 60.0 * i < CGRectGetMaxY(r); ++i)
            out->addObject(objc::send(self, LS::layoutAttributesForItemAtIndexPath, NSIndexPath::indexPathForItem(i, 0)));
        return out;
    }
};
}  // namespace
OBJC_IMPLEMENTATION(ListsColumnLayout) {
    objc::methods(cls, {
        objc::method<&ColumnImpl::prepare>(LS::prepareLayout),
        objc::method<&ColumnImpl::contentSize>(LS::collectionViewContentSize),
        objc::method<&ColumnImpl::item>(LS::layoutAttributesForItemAtIndexPath),
        objc::method<&ColumnImpl::elements>(LS::layoutAttributesForElementsInRect),
    });
}

namespace {

std::string rectText(CGRect r) { return NSStringFromCGRect(r)->utf8(); }

struct Grid {
    host::ScreenHarness screen{*host::knownDeviceProfile("iPhone SE (3rd generation)")};
    Ref<UICollectionView> view;
    Ref<ListsGridSource> source;
    Grid(UICollectionViewLayout* layout, CGRect frame, Class sourceClass = ListsGridSource::class_()) {
        view = UICollectionView::make(frame, layout);
        view->registerClassForCell(ListsGridCell::class_(), "cell"_ns);
        view->registerClassForSupplementaryView(UICollectionReusableView::class_(), UICollectionElementKindSectionHeader, "hf"_ns);
        view->registerClassForSupplementaryView(UICollectionReusableView::class_(), UICollectionElementKindSectionFooter, "hf"_ns);
        source = objc::ref_cast<ListsGridSource>(objc::newInstance(sourceClass));
        screen.showView(view, false);
    }
    void show(std::vector<long> items) {
        source->items = std::move(items);
        view->setDataSource(source);
        view->setDelegate(source);
        screen.layout();
    }
    CGRect cellFrame(long item, long section) {
        UICollectionViewCell* c = view->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, section));
        return c ? c->frame() : CGRectNull;
    }
    CGRect supplementaryFrame(NSString* kind, long section) {
        UICollectionReusableView* v =
            objc::send(view.get(), CVS::supplementaryViewForElementKind_atIndexPath, kind, NSIndexPath::indexPathForItem(0, section));
        return v ? v->frame() : CGRectNull;
    }
};

// Flow-layout frames for grids: the cells and headers on the screen, and the content size.
struct FlowCase {
    const char* what;
    std::function<void(UICollectionViewFlowLayout*)> configure;
    Class source;
    CGRect frame;
    std::vector<long> items;
    std::map<std::pair<long, long>, CGRect> cells;
    std::map<long, CGRect> headers, footers;
    CGSize content;
};

const FlowCase kFlows[] = {
    {"vertical grid with insets spacing header and footer",
     [](UICollectionViewFlowLayout* l) {
         l->setItemSize({100, 50});
         l->setSectionInset({10, 15, 10, 15});
         l->setHeaderReferenceSize({0, 30});
         l->setFooterReferenceSize({0, 20});
     },
     ListsGridSource::class_(), {0, 0, 375, 667}, {7},
     {{{0, 0}, {15, 40, 100, 50}}, {{0, 1}, {137.5, 40, 100, 50}}, {{0, 2}, {260, 40, 100, 50}}, {{0, 3}, {15, 100, 100, 50}},
      {{0, 6}, {15, 160, 100, 50}}},
     {{0, {0, 0, 375, 30}}}, {{0, {0, 220, 375, 20}}}, {375, 240}},
    {"horizontal grid with headers",
     [](UICollectionViewFlowLayout* l) {
         l->setScrollDirection(UICollectionViewScrollDirectionHorizontal);
         l->setItemSize({80, 40});
         l->setMinimumLineSpacing(20);
         l->setSectionInset({10, 5, 10, 5});
         l->setHeaderReferenceSize({30, 0});
     },
     ListsGridSource::class_(), {0, 100, 375, 200}, {4, 4},
     {{{0, 0}, {35, 10, 80, 40}}, {{0, 1}, {35, 80, 80, 40}}, {{0, 2}, {35, 150, 80, 40}}, {{0, 3}, {135, 10, 80, 40}},
      {{1, 0}, {255, 10, 80, 40}}, {{1, 3}, {355, 10, 80, 40}}},
     {{0, {0, 0, 30, 200}}, {1, {220, 0, 30, 200}}}, {}, {440, 200}},
    {"delegate sizes insets and spacing",
     [](UICollectionViewFlowLayout*) {}, ListsGridSizingSource::class_(), {0, 0, 375, 667}, {4},
     {{{0, 0}, {0, 0, 50, 30}}, {{0, 1}, {87.5, 0, 100, 30}}, {{0, 2}, {225, 0, 150, 30}}, {{0, 3}, {0, 35, 200, 30}}}, {}, {},
     {375, 65}},
};

class FlowFrames : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowFrames, CellsAndSupplementaryViewsWhereTheLayoutPutsThem) {
    const FlowCase& c = GetParam();
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    c.configure(layout.get());
    Grid g(layout.get(), c.frame, c.source);
    g.source->size = [](NSIndexPath* p) { return CGSizeMake(50.0 * (p->rowValue() + 1), 30); };
    g.show(c.items);
    for (auto& [path, frame] : c.cells) EXPECT_EQ(rectText(g.cellFrame(path.second, path.first)), rectText(frame)) << path.first << "-" << path.second;
    for (auto& [section, frame] : c.headers)
        EXPECT_EQ(rectText(g.supplementaryFrame(UICollectionElementKindSectionHeader, section)), rectText(frame)) << "header " << section;
    for (auto& [section, frame] : c.footers)
        EXPECT_EQ(rectText(g.supplementaryFrame(UICollectionElementKindSectionFooter, section)), rectText(frame)) << "footer " << section;
    EXPECT_EQ(NSStringFromCGSize(g.view->contentSize())->utf8(), NSStringFromCGSize(c.content)->utf8());
    // The views know the attributes they were given.
    UICollectionViewCell* first = g.view->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0));
    Ref<UICollectionViewLayoutAttributes> applied = objc::send(first, UICollectionReusableView::sel::_layoutAttributes);
    ASSERT_TRUE(applied);
    EXPECT_EQ(rectText(applied->frame()), rectText(first->frame()));
}

INSTANTIATE_TEST_SUITE_P(Collection, FlowFrames, ::testing::ValuesIn(kFlows), test_support::NameFromWhat());

struct PinCase {
    const char* what;
    CGFloat offset;
    CGFloat header0, header1;  // y, or -1 when not shown
};
const PinCase kPins[] = {
    {"at rest", -20, 0, 540},
    {"first header pinned", 300, 320, 540},
    {"first header pushed up", 480, 500, 540},
    {"second header pinned", 700, -1, 720},
};

class FlowPinnedHeaders : public ::testing::TestWithParam<PinCase> {};

TEST_P(FlowPinnedHeaders, HeadersStayAtTheTopOfTheVisibleArea) {
    const PinCase& c = GetParam();
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    layout->setItemSize({375, 100});
    layout->setMinimumLineSpacing(0);
    layout->setHeaderReferenceSize({0, 40});
    objc::send(layout.get(), FLS::setSectionHeadersPinToVisibleBounds, true);
    Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
    g.view->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentAlways);
    g.show({5, 5});
    g.view->setContentOffset(CGPointMake(0, c.offset));
    g.screen.layout();
    CGRect h0 = g.supplementaryFrame(UICollectionElementKindSectionHeader, 0);
    CGRect h1 = g.supplementaryFrame(UICollectionElementKindSectionHeader, 1);
    EXPECT_EQ(c.header0 < 0 ? CGRectIsNull(h0) : h0.origin.y == c.header0, true) << rectText(h0);
    EXPECT_EQ(c.header1 < 0 ? CGRectIsNull(h1) : h1.origin.y == c.header1, true) << rectText(h1);
}

INSTANTIATE_TEST_SUITE_P(Collection, FlowPinnedHeaders, ::testing::ValuesIn(kPins), test_support::NameFromWhat());

TEST(FlowSelfSizing, ItemsTakeTheSizeTheirCellsAskFor) {
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    objc::send(layout.get(), FLS::setEstimatedItemSize, CGSizeMake(100, 100));
    Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
    g.source->sized = true;
    g.show({4});
    // Widths 100, 110, 120, 130 at height 20: three fit a line (330 and 20 of spacing), spread over it.
    EXPECT_EQ(rectText(g.cellFrame(0, 0)), rectText(CGRectMake(0, 0, 100, 20)));
    EXPECT_EQ(rectText(g.cellFrame(1, 0)), rectText(CGRectMake(122.5, 0, 110, 20)));
    EXPECT_EQ(rectText(g.cellFrame(2, 0)), rectText(CGRectMake(255, 0, 120, 20)));
    EXPECT_EQ(rectText(g.cellFrame(3, 0)), rectText(CGRectMake(0, 30, 130, 20)));
}

TEST(CollectionReuse, ScrollingReusesCellsAndEachShowsItsItem) {
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    layout->setItemSize({115, 100});
    Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
    ListsGridCell::made = 0;
    g.show({999});
    unsigned long most = 0;
    for (CGFloat y = -20; y < 333 * 110 - 667; y += 300) {
        g.view->setContentOffset(CGPointMake(0, y));
        g.screen.layout();
        Ref<NSArray> cells = g.view->visibleCells();
        most = std::max(most, cells->count());
        for (UICollectionViewCell* cell : cells->of<UICollectionViewCell>()) {
            Ref<NSIndexPath> p = g.view->indexPathForCell(cell);
            EXPECT_EQ(cell->accessibilityIdentifier()->utf8(), "item 0-" + std::to_string(p->rowValue()));
        }
    }
    EXPECT_LE(most, 21u);  // seven lines of three at most in 667 points
    EXPECT_LE(ListsGridCell::made, int(most) + 3);
}

TEST(CollectionCustomLayouts, AFlowSubclassAndABaseSubclassPlaceTheCells) {
    Ref<UICollectionViewLayout> shifted = objc::ref_cast<UICollectionViewLayout>(ListsShiftedFlowLayout::new_());
    objc::send(shifted.get(), FLS::setItemSize, CGSizeMake(100, 50));
    Grid g(shifted.get(), CGRectMake(0, 0, 375, 667));
    g.show({3});
    EXPECT_EQ(rectText(g.cellFrame(0, 0)), rectText(CGRectMake(10, 0, 100, 50)));
    EXPECT_EQ(rectText(g.cellFrame(2, 0)), rectText(CGRectMake(230, 0, 100, 50)));

    Ref<ListsColumnLayout> column = objc::ref_cast<ListsColumnLayout>(ListsColumnLayout::new_());
    Grid h(column.get(), CGRectMake(0, 0, 375, 667));
    h.show({50});
    EXPECT_EQ(rectText(h.cellFrame(1, 0)), rectText(CGRectMake(40, 60, 200, 50)));
    EXPECT_EQ(h.view->contentSize().height, 3000);
    EXPECT_EQ(h.view->visibleCells()->count(), 11u);  // rows 0..10 meet the bounds (-20 to 647)
    int prepared = column->prepared;
    h.screen.layout();
    EXPECT_EQ(column->prepared, prepared);  // nothing changed: no new preparation
    column->invalidateLayout();
    h.screen.layout();
    EXPECT_EQ(column->prepared, prepared + 1);
}

TEST(CollectionUpdates, BatchUpdatesMustMatchTheNewCounts) {
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
    g.show({3});
    Ref paths = NSArray::arrayWithVector({Ref<NSObject>(NSIndexPath::indexPathForItem(3, 0))});
    std::string reason = raisedReason([&] {
        g.view->performBatchUpdates([&] { objc::send(g.view.get(), CVS::insertItemsAtIndexPaths, paths.get()); });
    });
    EXPECT_NE(reason.find("Invalid update: invalid number of items in section 0"), std::string::npos) << reason;
    bool finished = false;
    g.source->items = {4};
    g.view->performBatchUpdates([&] { objc::send(g.view.get(), CVS::insertItemsAtIndexPaths, paths.get()); }, [&](bool done) { finished = done; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(g.view->numberOfItemsInSection(0), 4);
    EXPECT_EQ(g.view->visibleCells()->count(), 4u);
}

TEST(CollectionFaults, NilCellsNegativeCountsAndSizesRaise) {
    struct Case {
        const char* what;
        std::function<void(Grid&)> configure;
        std::string reason;
    } cases[] = {
        {"nil cell", [](Grid& g) { g.source->nilCell = true; }, "returned a nil cell for the item at index path {0, 0}"},
        {"negative items", [](Grid& g) { g.source->items = {-2}; }, "answered -2 items for section 0"},
        {"negative item size", [](Grid& g) { objc::send(g.view->collectionViewLayout(), FLS::setItemSize, CGSizeMake(-5, 10)); },
         "the item size {-5, 10} at index path {0, 0} is not a size"},
    };
    for (auto& c : cases) {
        Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
        Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
        g.source->items = {3};
        c.configure(g);
        g.view->setDataSource(g.source);
        std::string reason = raisedReason([&] { g.view->layoutIfNeeded(); });
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }
}

TEST(CollectionSelection, ATapSelectsTheItemAndShowsItsSelectedBackground) {
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
    g.show({6});
    UICollectionViewCell* cell = g.view->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(4, 0));
    Ref<UIView> selected = UIView::alloc()->initWithFrame(CGRectZero);
    objc::send(cell, UICollectionViewCell::sel::setSelectedBackgroundView, selected.get());
    ASSERT_TRUE(g.screen.tap(host::ElementQuery::withIdentifier("item 0-4")));
    EXPECT_TRUE(cell->isSelected());
    EXPECT_EQ(selected->superview(), static_cast<UIView*>(cell));
    Ref<NSArray> chosen = objc::send(g.view.get(), CVS::indexPathsForSelectedItems);
    ASSERT_EQ(chosen->count(), 1u);
    EXPECT_EQ(static_cast<NSIndexPath*>(chosen->objectAtIndex(0))->rowValue(), 4);
}

TEST(CollectionController, TheCollectionViewIsTheView) {
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    Ref<UICollectionViewController> vc = objc::ref_cast<UICollectionViewController>(
        objc::init(UICollectionViewController::alloc(), UICollectionViewController::sel::initWithCollectionViewLayout,
                   static_cast<UICollectionViewLayout*>(layout.get())));
    Ref<UICollectionView> view = vc->collectionView();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->collectionViewLayout() == static_cast<UICollectionViewLayout*>(layout.get()));
    EXPECT_TRUE(view->delegate() == static_cast<NSObject*>(vc.get()));
    EXPECT_TRUE(objc::send(view.get(), CVS::dataSource) == static_cast<NSObject*>(vc.get()));
    EXPECT_EQ(layout->collectionView(), view.get());
}

}  // namespace
