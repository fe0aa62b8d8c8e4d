// UICollectionView on the screen: flow-layout frames for vertical and horizontal grids with insets,
// spacing, headers and footers, the delegate's sizes, pinned headers, self-sizing items, reuse,
// custom layouts by subclassing, batch updates, hit testing, display callbacks, tap recognisers,
// offsets set before the first layout, and the faults a data source or a layout can cause.
#include "ListsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Foundation/NSValue.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewController.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIWindow.h"

using CVS = UICollectionView::sel;
using FLS = UICollectionViewFlowLayout::sel;
using LS = UICollectionViewLayout::sel;
using AttrS = UICollectionViewLayoutAttributes::sel;

// A cell that counts the cells made; with `sized`, its content is a box of a width per item pinned to
// the content view's edges (self-sizing).
class ListsGridCell : public UICollectionViewCell {
    OBJC_CLASS(ListsGridCell, UICollectionViewCell)
public:
    // Shared by all the tests: one that checks it resets it first or compares it with an earlier
    // value.
    static inline int made = 0;
    // Keeps growing from test to test, so it must be cleared before the cells of interest are
    // made.
    static inline std::vector<CGRect> madeWith;  // the frame each new cell was made with
    // Null until the data source first sizes this cell; after that it also marks the box as built.
    Ref<NSLayoutConstraint> width_;
};

// Serves as both data source and delegate of a Grid. This base class answers no layout questions,
// so the flow layout's own properties apply; the subclasses below add the delegate's answers.
class ListsGridSource : public NSObject {
    OBJC_CLASS(ListsGridSource, NSObject)
public:
    // Items per section, so its length is the section count: {2, 0, 1} means three sections with
    // the middle one empty. A test that inserts or deletes items has to make this agree with the
    // update.
    std::vector<long> items;
    // Read by ListsGridSizingSource alone; with the other sources a value set here has no effect.
    std::function<CGSize(NSIndexPath*)> size;  // collectionView:layout:sizeForItemAtIndexPath: (when given)
    // Both are read when a cell is asked for, so they must be set before the first layout with
    // data.
    bool sized = false, nilCell = false;
};

namespace {

struct GridCellImpl {
    // Records the frame as it arrives, before the superclass can use it, so a test sees what the
    // collection view passed.
    static Ref<UIView> initWithFrame(ListsGridCell* self, CGRect frame) {
        ++ListsGridCell::made;
        ListsGridCell::madeWith.push_back(frame);
        return objc::sendSuper(self, ListsGridCell::class_(), UIView::sel::initWithFrame, frame);
    }
};

struct GridSourceImpl {
    static long sections(ListsGridSource* self, UICollectionView*) { return long(self->items.size()); }
    // Indexes without a check; sections() answers from the same vector, so the section numbers it
    // allows are in range.
    static long items(ListsGridSource* self, UICollectionView*, long s) { return self->items[s]; }
    // Dequeues a cell, names it after its item and, when sized, gives it a width that depends on
    // the item. The name is the tests' evidence: it tells for which item the data source was last
    // asked about this cell.
    static Ref<UICollectionViewCell> cell(ListsGridSource* self, UICollectionView* cv, NSIndexPath* p) {
        if (self->nilCell) return nullptr;
        Ref<UICollectionViewCell> c = cv->dequeueReusableCell("cell"_ns, p);
        Ref<NSString> name = NSStr("item " + std::to_string(p->sectionValue()) + "-" + std::to_string(p->rowValue()));
        // Set on each call, since a reused cell still carries the name of its former item.
        c->setAccessibilityIdentifier(name);
        auto* grid = objc::dyn<ListsGridCell>(c.get());
        if (self->sized && grid) {
            // Built once per cell; a reused cell keeps its box, and a second one would add
            // conflicting constraints.
            if (!grid->width_) {
                Ref<UIView> box = UIView::alloc()->initWithFrame(CGRectZero);
                // The box is placed by constraints alone; its zero frame must not become
                // constraints too.
                box->setTranslatesAutoresizingMaskIntoConstraints(false);
                UIView* content = grid->contentView();
                content->addSubview(box);
                using A = NSLayoutAnchor::sel;
                // The 10 is a starting value, replaced further down before the cell is returned.
                grid->width_ = objc::send(box->widthAnchor(), A::constraintEqualToConstant, CGFloat(10));
                // The pins on all four edges tie the content view to the box, so the cell's
                // fitting size is the box's: width_ by 20.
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
            // Runs for new and reused cells alike. Item 0 gets 100 points and item 3 gets 130.
            grid->width_->setConstant(100 + 10 * p->rowValue());
        }
        return c;
    }
    // Handles headers and footers alike, since Grid registers the identifier "hf" for both kinds.
    // The name joins kind and section, as in "UICollectionElementKindSectionHeader 1", and
    // ListsGridHeaderSource records it later.
    static Ref<UICollectionReusableView> supplementary(ListsGridSource*, UICollectionView* cv, NSString* kind, NSIndexPath* p) {
        Ref<UICollectionReusableView> v = objc::send(cv, CVS::dequeueReusableSupplementaryViewOfKind_withReuseIdentifier_forIndexPath, kind, "hf"_ns, p);
        Ref<NSString> name = NSStr(kind->utf8() + " " + std::to_string(p->sectionValue()));
        v->setAccessibilityIdentifier(name);
        return v;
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
    // Calls size without a check, so a test using this class must set it before the layout runs.
    objc::addMethod(cls, CVS::collectionView_layout_sizeForItemAtIndexPath,
                    [](ListsGridSizingSource* self, UICollectionView*, UICollectionViewLayout*, NSIndexPath* p) { return self->size(p); });
    objc::addMethod(cls, CVS::collectionView_layout_insetForSectionAtIndex,
                    [](ListsGridSizingSource*, UICollectionView*, UICollectionViewLayout*, long) { return UIEdgeInsetsZero; });
    // 5 here and for the spacing between items, where the flow layout's own default is 10, so the
    // frames show whose answer was used.
    objc::addMethod(cls, CVS::collectionView_layout_minimumLineSpacingForSectionAtIndex,
                    [](ListsGridSizingSource*, UICollectionView*, UICollectionViewLayout*, long) { return CGFloat(5); });
    objc::addMethod(cls, CVS::collectionView_layout_minimumInteritemSpacingForSectionAtIndex,
                    [](ListsGridSizingSource*, UICollectionView*, UICollectionViewLayout*, long) { return CGFloat(5); });
}

// The same source answering only the header and footer reference sizes (30 + 10 s and 15 + 5 s high),
// and recording the supplementary views it is told will show (their identifier, set by the data source).
class ListsGridHeaderSource : public ListsGridSource {
    OBJC_CLASS(ListsGridHeaderSource, ListsGridSource)
public:
    // Appended to each time a view is about to show and never shortened here, so a view that comes
    // back appears twice.
    std::vector<std::string> shown;
};
OBJC_IMPLEMENTATION(ListsGridHeaderSource) {
    // The width of 0 does not matter: in a vertical flow the layout stretches a header across the
    // collection view. Sections 0, 1 and 2 get heights of 30, 40 and 50.
    objc::addMethod(cls, CVS::collectionView_layout_referenceSizeForHeaderInSection,
                    [](ListsGridHeaderSource*, UICollectionView*, UICollectionViewLayout*, long s) { return CGSizeMake(0, 30.0 + 10 * s); });
    // Sections 0, 1 and 2 get 15, 20 and 25.
    objc::addMethod(cls, CVS::collectionView_layout_referenceSizeForFooterInSection,
                    [](ListsGridHeaderSource*, UICollectionView*, UICollectionViewLayout*, long s) { return CGSizeMake(0, 15.0 + 5 * s); });
    objc::addMethod(cls, CVS::collectionView_willDisplaySupplementaryView_forElementKind_atIndexPath,
                    [](ListsGridHeaderSource* self, UICollectionView*, UICollectionReusableView* v, NSString*, NSIndexPath*) {
                        // Reads the name that supplementary() gave the view, so an entry also
                        // shows that the data source had made the view before the delegate heard
                        // of it.
                        self->shown.push_back(v->accessibilityIdentifier()->utf8());
                    });
}

// The target of a tap recogniser: counts the taps it recognised.
class ListsTapTarget : public NSObject {
    OBJC_CLASS(ListsTapTarget, NSObject)
public:
    int taps = 0;
    CGPoint location{};  // of the last tap, in the recogniser's view
};
OBJC_IMPLEMENTATION(ListsTapTarget) {
    objc::addMethod(cls, objc::Sel<void(UIGestureRecognizer*)>{"tapped:"}, [](ListsTapTarget* self, UIGestureRecognizer* r) {
        // A tap recogniser reports a recognised tap as the ended state; calls in other states are
        // not counted.
        if (r->state() != UIGestureRecognizerStateEnded) return;
        ++self->taps;
        // Measured in the view the recogniser is attached to. For a collection view these are
        // content coordinates, which indexPathForItemAtPoint takes as they are.
        self->location = r->locationInView(r->view());
    });
}

// A layout that places one cell at a position that is not a number.
class ListsBrokenLayout : public UICollectionViewLayout {
    OBJC_CLASS(ListsBrokenLayout, UICollectionViewLayout)
};
OBJC_IMPLEMENTATION(ListsBrokenLayout) {
    // Ignores the rectangle, so the bad frame comes back whatever part is asked for. Its path {0,
    // 0} is the one the expected message names.
    objc::addMethod(cls, LS::layoutAttributesForElementsInRect, [](ListsBrokenLayout*, CGRect) {
        Ref a = UICollectionViewLayoutAttributes::forCell(NSIndexPath::indexPathForItem(0, 0));
        a->setFrame(CGRectMake(std::nan(""), 0, 70, 70));
        return Ref<NSArray>(NSArray::arrayWithVector({a}));
    });
}

// A flow layout that stacks the entries of each list it returns from the top, by their position in
// the list (not their item): what it shows depends on the rectangle asked for.
class ListsStackedFlowLayout : public UICollectionViewFlowLayout {
    OBJC_CLASS(ListsStackedFlowLayout, UICollectionViewFlowLayout)
};
OBJC_IMPLEMENTATION(ListsStackedFlowLayout) {
    // Takes the flow layout's choice of entries and replaces their frames: the first goes to y 0,
    // the second to 60, the third to 120. A list that starts at item 60 therefore puts item 60 at
    // the top, while a smaller rectangle may put another item there.
    objc::addMethod(cls, LS::layoutAttributesForElementsInRect, [](ListsStackedFlowLayout* self, CGRect r) {
        Ref<NSArray> list = objc::sendSuper(self, ListsStackedFlowLayout::class_(), LS::layoutAttributesForElementsInRect, r);
        long position = 0;
        for (auto* a : list->of<UICollectionViewLayoutAttributes>()) a->setFrame(CGRectMake(0, 60.0 * position++, 100, 50));
        return list;
    });
}

// A flow layout that moves every item 10 points to the right of where the platform put it.
class ListsShiftedFlowLayout : public UICollectionViewFlowLayout {
    OBJC_CLASS(ListsShiftedFlowLayout, UICollectionViewFlowLayout)
};
namespace {
// Takes null, as super may have no attributes for a path. Headers and footers stay where they
// were; cells alone move.
void shift(UICollectionViewLayoutAttributes* a) {
    if (a && a->representedElementCategory() == UICollectionElementCategoryCell) a->setFrame(CGRectOffset(a->frame(), 10, 0));
}
// Overrides both ways of asking, the list for a rectangle and the single item, so the two give the
// same frame for an item.
struct ShiftedImpl {
    static Ref<NSArray> elements(ListsShiftedFlowLayout* self, CGRect r) {
        Ref<NSArray> list = objc::sendSuper(self, ListsShiftedFlowLayout::class_(), LS::layoutAttributesForElementsInRect, r);
        // Changes the attributes in place, so the list goes back with the same entries in the same
        // order.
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
    // Compared before and after a layout pass to tell whether the layout was prepared again.
    int prepared = 0;
};
namespace {
struct ColumnImpl {
    static void prepare(ListsColumnLayout* self) { ++self->prepared; }
    // Lays out section 0 alone, and asks for its count only when there is a section, so an empty
    // collection gives 0.
    static long count(ListsColumnLayout* self) {
        UICollectionView* cv = self->collectionView();
        return cv->numberOfSections() ? cv->numberOfItemsInSection(0) : 0;
    }
    // 50 items give a height of 3000; the width follows the bounds, so there is nothing to scroll
    // sideways.
    static CGSize contentSize(ListsColumnLayout* self) {
        return CGSizeMake(self->collectionView()->bounds().size.width, 60.0 * count(self));
    }
    // Item 1 gets x 40 and y 60. Cells are 50 high on a 60-point pitch, which leaves gaps of 10.
    static Ref<UICollectionViewLayoutAttributes> item(ListsColumnLayout* self, NSIndexPath* p) {
        Ref a = UICollectionViewLayoutAttributes::forCell(p);
        a->setFrame(CGRectMake(p->rowValue() % 2 ? 40 : 0, 60.0 * p->rowValue(), 200, 50));
        return a;
    }
    // Works out the rows that meet the rectangle instead of testing each item, and gets each frame
    // by messaging self, so a frame has a single source.
    static Ref<NSArray> elements(ListsColumnLayout* self, CGRect r) {
        auto out = NSMutableArray::array();
        long n = count(self);
        // Dividing by 60 gives the first row, and the max keeps a negative origin, as at rest
        // under the safe area, from giving a negative item. For y from -20 to 647, row 10 starts
        // at 600 and is in, row 11 at 660 is out: 11 entries.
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


// Sets up a collection view on a simulated screen with a source that is not connected yet. A test
// first adjusts the source or the view, then calls show(), which connects them and lays out.
struct Grid {
    host::ScreenHarness screen{*host::knownDeviceProfile("iPhone SE (3rd generation)")};
    Ref<UICollectionView> view;
    Ref<ListsGridSource> source;
    // Registers the cell and view classes before there is any data, so the first dequeue finds
    // them. sourceClass must be ListsGridSource or a subclass, since the new instance is cast to
    // it.
    Grid(UICollectionViewLayout* layout, CGRect frame, Class sourceClass = ListsGridSource::class_()) {
        view = UICollectionView::make(frame, layout);
        view->registerClassForCell(ListsGridCell::class_(), "cell"_ns);
        // Registration is per kind and identifier, so "hf" has to be registered for headers and
        // again for footers.
        view->registerClassForSupplementaryView(UICollectionReusableView::class_(), UICollectionElementKindSectionHeader, "hf"_ns);
        view->registerClassForSupplementaryView(UICollectionReusableView::class_(), UICollectionElementKindSectionFooter, "hf"_ns);
        // Held here because a UIKit collection view does not keep its data source or delegate
        // alive.
        source = objc::ref_cast<ListsGridSource>(objc::newInstance(sourceClass));
        // Shown without a data source, so no cells are made until show().
        screen.showView(view, false);
    }
    // The counts go in before the source is connected, so the first question already gets the
    // final answer; the layout comes last and makes the cells.
    void show(std::vector<long> items) {
        source->items = std::move(items);
        view->setDataSource(source);
        view->setDelegate(source);
        screen.layout();
    }
    // Takes the item first and the section second. Without a visible cell it gives the null
    // rectangle, which matches none of the expected frames, so a missing cell fails the
    // comparison.
    CGRect cellFrame(long item, long section) {
        UICollectionViewCell* c = view->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, section));
        return c ? c->frame() : CGRectNull;
    }
    // As for cells, the null rectangle stands for a view that is not on the screen.
    CGRect supplementaryFrame(NSString* kind, long section) {
        UICollectionReusableView* v =
            objc::send(view.get(), CVS::supplementaryViewForElementKind_atIndexPath, kind, NSIndexPath::indexPathForItem(0, section));
        return v ? v->frame() : CGRectNull;
    }
};

// Flow-layout frames for grids: the cells and headers on the screen, and the content size.
struct FlowCase {
    const char* what;
    // Applied to the layout before a collection view uses it.
    std::function<void(UICollectionViewFlowLayout*)> configure;
    // Decides which layout questions the delegate answers; the rest come from the layout's
    // properties.
    Class source;
    CGRect frame;
    std::vector<long> items;
    // Keyed by section, then item, the reverse of cellFrame's arguments. A case lists the telling
    // cells and may leave others out.
    std::map<std::pair<long, long>, CGRect> cells;
    // Keyed by section. Sections left out are not checked, so an empty map does not assert that
    // there are no headers.
    std::map<long, CGRect> headers, footers;
    CGSize content;
};

// The x values come from sharing the space left on a full line equally between its items. Three
// 100-point items in 375 points leave 75, so the gaps are 37.5 and the second item is at 137.5. In
// the last case the final line holds two items and keeps the 10-point minimum, which puts item 4
// of section 1 at 110.
const FlowCase kFlows[] = {
    {"vertical grid with insets spacing header and footer",
     [](UICollectionViewFlowLayout* l) {
         // Insets of 15 leave 345 points. Three items take 300, and the other 45 make two gaps of
         // 22.5: x 15, 137.5 and 260. Downwards, the header's 30 and an inset of 10 give y 40,
         // then lines follow every 60. The third ends at 210, so the footer is at 220 and the
         // content ends at 240.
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
         // Lines are columns here. Of the 200 points of height, insets leave 180; three items take
         // 120, so the gaps are 30 and y is 10, 80 and 150. A fourth would need 190 with minimum
         // gaps.
         l->setItemSize({80, 40});
         // The space between columns: the first starts at 35 (header 30, inset 5) and the next at
         // 35 + 80 + 20 = 135. Section 0 ends at 220, where the second header starts.
         l->setMinimumLineSpacing(20);
         l->setSectionInset({10, 5, 10, 5});
         // In a horizontal flow the width counts and the height stretches to the collection view's
         // 200.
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
    // Only the header and footer sizes come from the delegate; items, insets and spacing are the
    // layout's. A section without items keeps its header, insets and footer.
    {"delegate header and footer sizes only",
     [](UICollectionViewFlowLayout* l) {
         // Section 0 runs from its header (0 to 30) over the items at 35 to a footer at 80, and
         // ends at 95. Empty section 1 still takes a header of 40, insets of 5 and 5 and a footer
         // of 20, so section 2 starts at 165. The content ends at 290.
         l->setItemSize({100, 40});
         l->setSectionInset({5, 0, 5, 0});
         // Must lose to the delegate's answer; no expected frame is 99 high.
         l->setHeaderReferenceSize({0, 99});
     },
     ListsGridHeaderSource::class_(), {0, 0, 375, 667}, {2, 0, 1},
     {{{0, 0}, {0, 35, 100, 40}}, {{0, 1}, {110, 35, 100, 40}}, {{2, 0}, {137.5, 220, 100, 40}}},
     {{0, {0, 0, 375, 30}}, {1, {0, 95, 375, 40}}, {2, {0, 165, 375, 50}}},
     {{0, {0, 80, 375, 15}}, {1, {0, 145, 375, 20}}, {2, {0, 265, 375, 25}}}, {375, 290}},
    // Items too wide for two on a line: each stands alone in the middle of its line, as does the
    // only item of a section.
    {"items alone on their lines",
     [](UICollectionViewFlowLayout* l) {
         // Insets leave 360 points, too few for two items of 300. The 60 left over are halved, so
         // x is 5 + 30 = 35.
         l->setItemSize({300, 50});
         // Uneven on purpose of the check: centring in the whole width would give 37.5 instead of
         // 35.
         l->setSectionInset({0, 5, 0, 10});
     },
     ListsGridSource::class_(), {0, 0, 375, 667}, {3, 1},
     {{{0, 0}, {35, 0, 300, 50}}, {{0, 1}, {35, 60, 300, 50}}, {{1, 0}, {35, 170, 300, 50}}}, {}, {}, {375, 220}},
    // A last line as full as the lines before it keeps their columns; one with room left keeps the
    // minimum spacing from its start.
    {"a full last line keeps the columns",
     [](UICollectionViewFlowLayout* l) { l->setItemSize({100, 50}); },
     ListsGridSource::class_(), {0, 0, 375, 667}, {6, 5},
     {{{0, 1}, {137.5, 0, 100, 50}}, {{0, 4}, {137.5, 60, 100, 50}}, {{0, 5}, {275, 60, 100, 50}},
      {{1, 4}, {110, 170, 100, 50}}},
     {}, {}, {375, 220}},
};

class FlowFrames : public ::testing::TestWithParam<FlowCase> {};

// Compares frames as text, so a failure prints both rectangles in readable form.
TEST_P(FlowFrames, CellsAndSupplementaryViewsWhereTheLayoutPutsThem) {
    const FlowCase& c = GetParam();
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    c.configure(layout.get());
    Grid g(layout.get(), c.frame, c.source);
    // Used by the case with ListsGridSizingSource. Widths of 50, 100 and 150 fill the first line
    // with gaps of 37.5, giving x 0, 87.5 and 225. The 200-point item goes to the next line at y
    // 35, which is 30 plus the delegate's spacing of 5.
    g.source->size = [](NSIndexPath* p) { return CGSizeMake(50.0 * (p->rowValue() + 1), 30); };
    g.show(c.items);
    // The map's key is section then item, and cellFrame wants the item first, hence the swap.
    for (auto& [path, frame] : c.cells) EXPECT_EQ(rectText(g.cellFrame(path.second, path.first)), rectText(frame)) << path.first << "-" << path.second;
    for (auto& [section, frame] : c.headers)
        EXPECT_EQ(rectText(g.supplementaryFrame(UICollectionElementKindSectionHeader, section)), rectText(frame)) << "header " << section;
    for (auto& [section, frame] : c.footers)
        EXPECT_EQ(rectText(g.supplementaryFrame(UICollectionElementKindSectionFooter, section)), rectText(frame)) << "footer " << section;
    EXPECT_EQ(NSStringFromCGSize(g.view->contentSize())->utf8(), NSStringFromCGSize(c.content)->utf8());
    // The views know the attributes they were given.
    UICollectionViewCell* first = g.view->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0));
    // Asks the cell for the attributes last applied to it; they must agree with the frame it
    // really has. Item 0 of section 0 is on the screen in all the cases.
    Ref<UICollectionViewLayoutAttributes> applied = objc::send(first, UICollectionReusableView::sel::_layoutAttributes);
    ASSERT_TRUE(applied);
    EXPECT_EQ(rectText(applied->frame()), rectText(first->frame()));
}

INSTANTIATE_TEST_SUITE_P(Collection, FlowFrames, ::testing::ValuesIn(kFlows), test_support::NameFromWhat());

// One scroll position and where the two section headers must be. Header positions are in content
// coordinates, so a pinned header's y grows with the offset.
struct PinCase {
    const char* what;
    CGFloat offset;
    CGFloat header0, header1;  // y, or -1 when not shown
};
// A section is 540 high: a header of 40 and five items of 100. The visible area starts 20 below
// the offset, so offset 300 pins the first header at 320. It cannot pass 500, where it touches the
// second header at 540, and offset 480 just reaches that. At 700 it has left the screen and the
// second is pinned at 720.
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
    // Without spacing the section heights are exact sums: 40 + 5 x 100 = 540.
    layout->setMinimumLineSpacing(0);
    layout->setHeaderReferenceSize({0, 40});
    objc::send(layout.get(), FLS::setSectionHeadersPinToVisibleBounds, true);
    Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
    // Makes the 20-point safe area count as a top inset, which is why pinned headers stand 20
    // below the offset.
    g.view->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentAlways);
    g.show({5, 5});
    // Set after show(), when the content exists. Offset 700 is past the end of the 1080-point
    // content less the 667 on the screen; setting it directly is not clamped.
    g.view->setContentOffset(CGPointMake(0, c.offset));
    g.screen.layout();
    CGRect h0 = g.supplementaryFrame(UICollectionElementKindSectionHeader, 0);
    CGRect h1 = g.supplementaryFrame(UICollectionElementKindSectionHeader, 1);
    // A negative expectation means the header must be absent; otherwise its y must match exactly.
    EXPECT_EQ(c.header0 < 0 ? CGRectIsNull(h0) : h0.origin.y == c.header0, true) << rectText(h0);
    EXPECT_EQ(c.header1 < 0 ? CGRectIsNull(h1) : h1.origin.y == c.header1, true) << rectText(h1);
}

INSTANTIATE_TEST_SUITE_P(Collection, FlowPinnedHeaders, ::testing::ValuesIn(kPins), test_support::NameFromWhat());

TEST(FlowSelfSizing, ItemsTakeTheSizeTheirCellsAskFor) {
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    // A size other than zero turns self-sizing on. The estimated height of 100 must not survive:
    // the cells ask for 20.
    objc::send(layout.get(), FLS::setEstimatedItemSize, CGSizeMake(100, 100));
    Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
    // Set before show(), because the cells get their boxes during the first layout.
    g.source->sized = true;
    g.show({4});
    // Widths 100, 110, 120, 130 at height 20: three fit a line (330 and 20 of spacing), spread over it.
    EXPECT_EQ(rectText(g.cellFrame(0, 0)), rectText(CGRectMake(0, 0, 100, 20)));
    // The three widths leave 45 of 375 points, so the gaps are 22.5: 100 + 22.5 = 122.5, and 122.5
    // + 110 + 22.5 = 255.
    EXPECT_EQ(rectText(g.cellFrame(1, 0)), rectText(CGRectMake(122.5, 0, 110, 20)));
    EXPECT_EQ(rectText(g.cellFrame(2, 0)), rectText(CGRectMake(255, 0, 120, 20)));
    // The second line starts at 20 plus the default line spacing of 10. It has room left, so its
    // item stays at the start.
    EXPECT_EQ(rectText(g.cellFrame(3, 0)), rectText(CGRectMake(0, 30, 130, 20)));
}

TEST(CollectionReuse, ScrollingReusesCellsAndEachShowsItsItem) {
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    // Three items and two gaps of 10 take 365 of 375 points, so 999 items make 333 lines on a
    // 110-point pitch.
    layout->setItemSize({115, 100});
    Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
    // Reset before show(), so the first screenful counts towards the limit below.
    ListsGridCell::made = 0;
    g.show({999});
    unsigned long most = 0;
    // Steps of 300 are less than a screen, so some cells stay while others are reused, and the
    // lines are cut at varying places because 300 is no multiple of 110.
    for (CGFloat y = -20; y < 333 * 110 - 667; y += 300) {
        g.view->setContentOffset(CGPointMake(0, y));
        g.screen.layout();
        Ref<NSArray> cells = g.view->visibleCells();
        most = std::max(most, cells->count());
        for (UICollectionViewCell* cell : cells->of<UICollectionViewCell>()) {
            Ref<NSIndexPath> p = g.view->indexPathForCell(cell);
            // The name comes from the data source's last call and the path from the collection
            // view. They differ if a cell is reused without being set up for its new item.
            EXPECT_EQ(cell->accessibilityIdentifier()->utf8(), "item 0-" + std::to_string(p->rowValue()));
        }
    }
    // An eighth line would need more than 670 points: six pitches of 110 and a gap of 10.
    EXPECT_LE(most, 21u);  // seven lines of three at most in 667 points
    // Allows one spare line of three cells beyond the fullest screen; without reuse the count
    // would run to hundreds.
    EXPECT_LE(ListsGridCell::made, int(most) + 3);
}

TEST(CollectionCustomLayouts, AFlowSubclassAndABaseSubclassPlaceTheCells) {
    Ref<UICollectionViewLayout> shifted = objc::ref_cast<UICollectionViewLayout>(ListsShiftedFlowLayout::new_());
    // Sent as a message because the variable's static type is the base layout, which has no item
    // size.
    objc::send(shifted.get(), FLS::setItemSize, CGSizeMake(100, 50));
    Grid g(shifted.get(), CGRectMake(0, 0, 375, 667));
    g.show({3});
    EXPECT_EQ(rectText(g.cellFrame(0, 0)), rectText(CGRectMake(10, 0, 100, 50)));
    // The flow layout puts item 2 at 220, two steps of 100 + 10, and the shift adds 10.
    EXPECT_EQ(rectText(g.cellFrame(2, 0)), rectText(CGRectMake(230, 0, 100, 50)));

    Ref<ListsColumnLayout> column = objc::ref_cast<ListsColumnLayout>(ListsColumnLayout::new_());
    Grid h(column.get(), CGRectMake(0, 0, 375, 667));
    h.show({50});
    EXPECT_EQ(rectText(h.cellFrame(1, 0)), rectText(CGRectMake(40, 60, 200, 50)));
    EXPECT_EQ(h.view->contentSize().height, 3000);
    EXPECT_EQ(h.view->visibleCells()->count(), 11u);  // rows 0..10 meet the bounds (-20 to 647)
    // Taken after the first display, so the test does not depend on how often that prepares the
    // layout.
    int prepared = column->prepared;
    h.screen.layout();
    EXPECT_EQ(column->prepared, prepared);  // nothing changed: no new preparation
    // Invalidation must lead to exactly one preparation at the next layout, not one per question
    // asked.
    column->invalidateLayout();
    h.screen.layout();
    EXPECT_EQ(column->prepared, prepared + 1);
}

TEST(CollectionUpdates, BatchUpdatesMustMatchTheNewCounts) {
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
    g.show({3});
    // Item 3 is an index after the insertion: it appends to the three items 0 to 2.
    Ref paths = NSArray::arrayWithVector({Ref<NSObject>(NSIndexPath::indexPathForItem(3, 0))});
    // The source still says 3 while the update inserts one, so 3 + 1 does not match and the update
    // must raise.
    std::string reason = raisedReason([&] {
        g.view->performBatchUpdates([&] { objc::send(g.view.get(), CVS::insertItemsAtIndexPaths, paths.get()); });
    });
    EXPECT_NE(reason.find("Invalid update: invalid number of items in section 0"), std::string::npos) << reason;
    bool finished = false;
    // Now the source says 4 before the update starts. The same view is used again, so the refused
    // update must have left its old count at 3.
    g.source->items = {4};
    g.view->performBatchUpdates([&] { objc::send(g.view.get(), CVS::insertItemsAtIndexPaths, paths.get()); }, [&](bool done) { finished = done; });
    // Checked straight after the call, so the completion has to run before performBatchUpdates
    // returns here.
    EXPECT_TRUE(finished);
    EXPECT_EQ(g.view->numberOfItemsInSection(0), 4);
    EXPECT_EQ(g.view->visibleCells()->count(), 4u);
}

TEST(CollectionFaults, NilCellsNegativeCountsSizesAndFramesRaise) {
    // configure runs after the grid is built and before the source is connected. The expected
    // reason is a part of the message, not all of it.
    struct Case {
        const char* what;
        std::function<void(Grid&)> configure;
        std::string reason;
    } cases[] = {
        {"nil cell", [](Grid& g) { g.source->nilCell = true; }, "returned a nil cell for the item at index path {0, 0}"},
        {"negative items", [](Grid& g) { g.source->items = {-2}; }, "answered -2 items for section 0"},
        {"negative item size", [](Grid& g) { objc::send(g.view->collectionViewLayout(), FLS::setItemSize, CGSizeMake(-5, 10)); },
         "the item size {-5, 10} at index path {0, 0} is not a size"},
        {"frame that is not finite",
         [](Grid& g) {
             // The view keeps the layout after this local reference ends. The expected text stops
             // before the frame's numbers, so their formatting is not tested.
             Ref<UICollectionViewLayout> broken = objc::ref_cast<UICollectionViewLayout>(ListsBrokenLayout::new_());
             objc::send(g.view.get(), CVS::setCollectionViewLayout, broken.get());
         },
         "the layout (ListsBrokenLayout) gave the cell at index path {0, 0} the frame"},
    };
    for (auto& c : cases) {
        Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
        Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
        // A valid count to start from; the negative case overwrites it in configure.
        g.source->items = {3};
        c.configure(g);
        // Connects the source directly instead of calling show(), which would replace the items
        // and lay out before raisedReason could catch anything.
        g.view->setDataSource(g.source);
        std::string reason = raisedReason([&] { g.view->layoutIfNeeded(); });
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }
}

TEST(CollectionSelection, ATapSelectsTheItemAndShowsItsSelectedBackground) {
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
    g.show({6});
    // Taken before the tap, so the checks below also show that selecting leaves this cell in use.
    UICollectionViewCell* cell = g.view->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(4, 0));
    Ref<UIView> selected = UIView::alloc()->initWithFrame(CGRectZero);
    objc::send(cell, UICollectionViewCell::sel::setSelectedBackgroundView, selected.get());
    // Finds the cell by the name the data source gave it, and stops here when no tap could be
    // made.
    ASSERT_TRUE(g.screen.tap(host::ElementQuery::withIdentifier("item 0-4")));
    EXPECT_TRUE(cell->isSelected());
    // The background goes into the cell itself, not into its content view.
    EXPECT_EQ(selected->superview(), static_cast<UIView*>(cell));
    Ref<NSArray> chosen = objc::send(g.view.get(), CVS::indexPathsForSelectedItems);
    // Stops on a wrong count, since reading index 0 of an empty array would raise.
    ASSERT_EQ(chosen->count(), 1u);
    EXPECT_EQ(static_cast<NSIndexPath*>(chosen->objectAtIndex(0))->rowValue(), 4);
}

TEST(CollectionController, TheCollectionViewIsTheView) {
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    // No nib or subclass is involved: the controller has to make its collection view from the
    // layout alone.
    Ref<UICollectionViewController> vc = objc::ref_cast<UICollectionViewController>(
        objc::init(UICollectionViewController::alloc(), UICollectionViewController::sel::initWithCollectionViewLayout,
                   static_cast<UICollectionViewLayout*>(layout.get())));
    Ref<UICollectionView> view = vc->collectionView();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->collectionViewLayout() == static_cast<UICollectionViewLayout*>(layout.get()));
    // The controller connects itself as delegate and data source. The casts bring both sides to
    // the same base type for the comparison.
    EXPECT_TRUE(view->delegate() == static_cast<NSObject*>(vc.get()));
    EXPECT_TRUE(objc::send(view.get(), CVS::dataSource) == static_cast<NSObject*>(vc.get()));
    // The link goes both ways: the layout knows the view it serves.
    EXPECT_EQ(layout->collectionView(), view.get());
}

TEST(CollectionUpdates, ItemsThatStayKeepTheirViewsAndTheirSelection) {
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
    g.show({5});
    // Selects without animation and with scroll position 0, so nothing moves before the update.
    objc::send(g.view.get(), CVS::selectItemAtIndexPath_animated_scrollPosition, NSIndexPath::indexPathForItem(3, 0), false, 0UL);
    // Strong references keep both cells alive, so comparing pointers after the update cannot match
    // a new cell at an old address.
    Ref<UICollectionViewCell> first(g.view->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0)));
    Ref<UICollectionViewCell> fourth(g.view->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(3, 0)));
    int made = ListsGridCell::made;
    // The first item leaves and one joins at the end: the others move up by one.
    Ref deleted = NSArray::arrayWithVector({Ref<NSObject>(NSIndexPath::indexPathForItem(0, 0))});
    Ref inserted = NSArray::arrayWithVector({Ref<NSObject>(NSIndexPath::indexPathForItem(4, 0))});
    // Deletions name items by their place before the update, insertions by their place after it.
    // The source may keep answering 5, as 5 - 1 + 1 = 5, and old item 3 becomes item 2.
    g.view->performBatchUpdates([&] {
        objc::send(g.view.get(), CVS::deleteItemsAtIndexPaths, deleted.get());
        objc::send(g.view.get(), CVS::insertItemsAtIndexPaths, inserted.get());
    });
    EXPECT_EQ(g.view->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(2, 0)), fourth.get());
    EXPECT_EQ(fourth->accessibilityIdentifier()->utf8(), "item 0-3");  // the data source was not asked again
    EXPECT_TRUE(fourth->isSelected());
    Ref<NSArray> chosen = objc::send(g.view.get(), CVS::indexPathsForSelectedItems);
    ASSERT_EQ(chosen->count(), 1u);
    // The selection follows the item: it was made at 3 and is now reported at 2.
    EXPECT_EQ(static_cast<NSIndexPath*>(chosen->objectAtIndex(0))->rowValue(), 2);
    EXPECT_EQ(g.view->visibleCells()->count(), 5u);
    // The new item took the leaving item's cell, asked of the data source for its new place.
    EXPECT_EQ(g.view->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(4, 0)), first.get());
    EXPECT_EQ(first->accessibilityIdentifier()->utf8(), "item 0-4");
    EXPECT_EQ(ListsGridCell::made, made);
}

TEST(CollectionUpdates, IndexPathsOutsideTheCountsRaiseWithTheirReason) {
    struct Case {
        const char* what;
        // The count the source gives after the update; before it, section 0 has 3 items. It equals
        // 3 less the deletions plus the insertions in each case, so the bad path has to be what
        // raises, not the total.
        long after;
        // Pairs of section, then item.
        std::vector<std::pair<long, long>> deletes, inserts;
        std::string reason;
    } cases[] = {
        {"delete past the end", 2, {{0, 3}}, {}, "attempt to delete item 3 of section 0, which only contains 3 items before the update"},
        {"insert past the end", 4, {}, {{0, 5}}, "attempt to insert item 5 of section 0, which only contains 4 items after the update"},
        {"delete twice", 1, {{0, 1}, {0, 1}}, {}, "attempt to delete item 1 of section 0 twice in one update"},
        {"delete in a section that is not there", 3, {{1, 0}}, {{0, 0}},
         "attempt to delete item 0 of section 1, but there are only 1 sections before the update"},
    };
    for (const Case& c : cases) {
        Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
        Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
        g.show({3});
        // Changed after show(), so the view still knows 3 items as the state before the update.
        g.source->items = {c.after};
        // Swaps each pair into the item-first order of indexPathForItem, and keeps duplicates,
        // which the "delete twice" case needs.
        auto paths = [](const std::vector<std::pair<long, long>>& list) {
            auto out = NSMutableArray::array();
            for (auto [s, i] : list) out->addObject(NSIndexPath::indexPathForItem(i, s));
            return out;
        };
        // Made outside the update block; a case without deletions or insertions sends an empty
        // array for them.
        Ref<NSArray> del = paths(c.deletes), ins = paths(c.inserts);
        std::string reason = raisedReason([&] {
            g.view->performBatchUpdates([&] {
                objc::send(g.view.get(), CVS::deleteItemsAtIndexPaths, del.get());
                objc::send(g.view.get(), CVS::insertItemsAtIndexPaths, ins.get());
            });
        });
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }
}

// The item a point names is the one the window shows there, also for a layout whose list depends on
// the rectangle asked for; outside the bounds the layout answers for the point alone.
TEST(CollectionHitTesting, TheItemAtAPointIsTheOneShownThere) {
    // The plain flow layout is the ordinary case; the stacked one gives different places for
    // different rectangles, so asking it about the point alone could name another item than the
    // one shown.
    for (Class cls : {UICollectionViewFlowLayout::class_(), ListsStackedFlowLayout::class_()}) {
        Ref<UICollectionViewLayout> layout = objc::ref_cast<UICollectionViewLayout>(objc::newInstance(cls));
        Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
        g.show({300});
        // Away from the top, the stacked layout's list no longer begins at item 0.
        g.view->setContentOffset(CGPointMake(0, 600));
        g.screen.layout();
        // In content coordinates, all within the bounds from 600 to 1267. With default 50-point
        // items in the flow layout, six to a line and x steps of 65, the point at x 60 falls in a
        // gap, so no item is also tested.
        for (CGPoint p : {CGPointMake(20, 610), CGPointMake(60, 700), CGPointMake(20, 1000)}) {
            // Gives the deepest view at the point, which may be inside a cell, so the loop below
            // climbs until it meets the cell.
            UIView* hit = g.view->hitTest(p);
            while (hit && !objc::dyn<UICollectionViewCell>(hit)) hit = hit->superview();
            Ref<NSIndexPath> shown = hit ? g.view->indexPathForCell(static_cast<UICollectionViewCell*>(hit)) : nullptr;
            Ref<NSIndexPath> named = objc::send(g.view.get(), CVS::indexPathForItemAtPoint, p);
            // -1 stands for no item, so the two ways also have to agree on an empty place.
            EXPECT_EQ(shown ? shown->rowValue() : -1, named ? named->rowValue() : -1) << objc::class_getName(cls) << " at " << p.y;
        }
        // y 5 is above the bounds, where no cell is shown, so the layout has to answer. In both
        // layouts the first entry covers the point.
        Ref<NSIndexPath> above = objc::send(g.view.get(), CVS::indexPathForItemAtPoint, CGPointMake(20, 5));
        ASSERT_TRUE(above) << objc::class_getName(cls);
        EXPECT_EQ(above->rowValue(), 0);
    }
}

TEST(CollectionSupplementary, TheDelegateHearsOfEachViewOnceItShowsAfterTheDataSourceMadeIt) {
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    // With the default spacing of 10, section 0's items end at 620, its footer at 635, and the
    // next header starts there, just inside the lower edge at 647.
    layout->setItemSize({375, 290});
    Grid g(layout.get(), CGRectMake(0, 0, 375, 667), ListsGridHeaderSource::class_());
    auto* source = objc::dyn<ListsGridHeaderSource>(g.source.get());
    g.show({2, 2});
    // Section 0 (header 30, two 290-point items, footer 15) and the header of section 1 meet the screen.
    std::vector<std::string> first = {"UICollectionElementKindSectionFooter 0", "UICollectionElementKindSectionHeader 0",
                                      "UICollectionElementKindSectionHeader 1"};
    // Sorted in a copy, as the order of the calls is not part of the test; the source's own record
    // stays as it was.
    std::vector<std::string> shown = source->shown;
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, first);
    g.screen.layout();
    EXPECT_EQ(source->shown.size(), 3u);  // nothing new to show
    // From 700 down, section 0 is off the screen, so going back has to show its header anew.
    g.view->setContentOffset(CGPointMake(0, 700));
    g.screen.layout();
    g.view->setContentOffset(CGPointMake(0, -20));
    g.screen.layout();
    // One entry for the first showing and one for the return, with none for the layouts in
    // between.
    EXPECT_EQ(std::count(source->shown.begin(), source->shown.end(), "UICollectionElementKindSectionHeader 0"), 2);
}

TEST(CollectionGestures, ATapRecogniserOnTheCollectionTakesTheTapFromSelection) {
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
    g.show({6});
    // Held for the whole test, since a gesture recogniser does not keep its target alive.
    Ref<ListsTapTarget> target = objc::ref_cast<ListsTapTarget>(ListsTapTarget::new_());
    // The selector name must match the one ListsTapTarget registers, or the action would find no
    // method.
    Ref<NSObject> tap = objc::init(UITapGestureRecognizer::alloc(), UIGestureRecognizer::sel::initWithTarget_action, static_cast<id>(target.get()),
                                   objc::sel_registerName("tapped:"));
    objc::send(g.view.get(), UIView::sel::addGestureRecognizer, static_cast<id>(tap.get()));
    ASSERT_TRUE(g.screen.tap(host::ElementQuery::withIdentifier("item 0-4")));
    EXPECT_EQ(target->taps, 1);
    // The recogniser sits on the collection view, so the recorded location can be passed on
    // without conversion.
    Ref<NSIndexPath> tapped = objc::send(g.view.get(), CVS::indexPathForItemAtPoint, target->location);
    ASSERT_TRUE(tapped);
    EXPECT_EQ(tapped->rowValue(), 4);
    // A recognised tap cancels the touches for the view below, so the collection view must not
    // select as well.
    EXPECT_FALSE(g.view->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(4, 0))->isSelected());
}

TEST(CollectionOffsets, AnOffsetSetBeforeTheFirstLayoutIsKept) {
    // Set up by hand, because Grid shows its view at once and the offset has to be set before
    // that.
    host::ScreenHarness screen{*host::knownDeviceProfile("iPhone SE (3rd generation)")};
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    layout->setScrollDirection(UICollectionViewScrollDirectionHorizontal);
    Ref<UICollectionView> view = UICollectionView::make(CGRectMake(0, 100, 375, 300), layout.get());
    view->registerClassForCell(ListsGridCell::class_(), "cell"_ns);
    Ref<ListsGridSource> source = objc::ref_cast<ListsGridSource>(ListsGridSource::new_());
    source->items = {100};
    view->setDataSource(source);
    // At this point nothing has been laid out and the content size is not known, so the offset
    // must neither be refused nor pulled back to the start.
    view->setContentOffset(CGPointMake(1000, 0));
    // The display includes the first layout: the checks follow without another layout call.
    screen.showView(view, false);
    EXPECT_EQ(view->contentOffset().x, 1000);
    EXPECT_EQ(view->contentOffset().y, 0);
    Ref<NSArray> cells = view->visibleCells();
    // Without this check, an empty list would let the loop below pass without testing anything.
    ASSERT_GT(cells->count(), 0u);
    // The cells must belong to the area at x 1000; cells made for offset 0 would not meet the
    // bounds.
    for (UICollectionViewCell* cell : cells->of<UICollectionViewCell>())
        EXPECT_TRUE(CGRectIntersectsRect(cell->frame(), view->bounds())) << rectText(cell->frame());
}

TEST(CollectionCells, BackgroundViewsLaidOutByConstraintsKeepTheirFrames) {
    // A cell on its own, without a collection view, so its own layout alone decides the frames.
    Ref<UICollectionViewCell> cell = objc::ref_cast<UICollectionViewCell>(
        objc::init(UICollectionViewCell::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 0, 100, 80)));
    // Both start with a zero frame, so any size they have at the end was given to them by the
    // layout.
    Ref<UIView> plain = UIView::alloc()->initWithFrame(CGRectZero), constrained = UIView::alloc()->initWithFrame(CGRectZero);
    objc::send(cell.get(), UICollectionViewCell::sel::setBackgroundView, plain.get());
    objc::send(cell.get(), UICollectionViewCell::sel::setSelectedBackgroundView, constrained.get());
    // Selecting puts the selected background into the cell, which the constraints below need: both
    // views must be in one hierarchy when they are activated.
    objc::send(cell.get(), UICollectionViewCell::sel::setSelected, true);
    // Switched off after the view was handed over, so the cell has to consider it when laying out,
    // not just when the background is set.
    constrained->setTranslatesAutoresizingMaskIntoConstraints(false);
    using A = NSLayoutAnchor::sel;
    Ref cs = NSArray::arrayWithVector({
        Ref<NSObject>(objc::send(constrained->leadingAnchor(), A::constraintEqualToAnchor_constant, cell->leadingAnchor(), CGFloat(5))),
        Ref<NSObject>(objc::send(constrained->topAnchor(), A::constraintEqualToAnchor_constant, cell->topAnchor(), CGFloat(6))),
        Ref<NSObject>(objc::send(constrained->widthAnchor(), A::constraintEqualToConstant, CGFloat(40))),
        Ref<NSObject>(objc::send(constrained->heightAnchor(), A::constraintEqualToConstant, CGFloat(20))),
    });
    NSLayoutConstraint::activateConstraints(cs);
    cell->layoutIfNeeded();
    // The plain background still follows the cell and fills its 100 by 80, and so does the content
    // view; the constrained one keeps what its constraints say.
    EXPECT_EQ(rectText(plain->frame()), rectText(CGRectMake(0, 0, 100, 80)));
    EXPECT_EQ(rectText(constrained->frame()), rectText(CGRectMake(5, 6, 40, 20)));
    EXPECT_EQ(rectText(cell->contentView()->frame()), rectText(CGRectMake(0, 0, 100, 80)));
}

// A cell that builds subviews from its bounds at creation gets the size of the place it is made for.
TEST(CollectionCells, NewCellsAreMadeWithTheFrameOfTheirItem) {
    Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
    layout->setItemSize({80, 40});
    Grid g(layout.get(), CGRectMake(0, 0, 375, 667));
    // Cleared before show(), which makes the first cells; frames from earlier tests would shift
    // the indexes.
    ListsGridCell::madeWith.clear();
    g.show({2});
    ASSERT_EQ(ListsGridCell::madeWith.size(), 2u);
    // Expects the cells to be made in item order. The two frames differ, as item 1 stands to the
    // right of item 0, so a swap would be noticed.
    for (long i = 0; i < 2; ++i)
        EXPECT_EQ(rectText(ListsGridCell::madeWith[i]), rectText(g.view->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(i, 0))->frame()));
    // A fixed value as well, since the comparison above would also hold if cell and record shared
    // the same wrong frame.
    EXPECT_EQ(rectText(ListsGridCell::madeWith[0]), rectText(CGRectMake(0, 0, 80, 40)));
}

}  // namespace
