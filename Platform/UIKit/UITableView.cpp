// UITableView: counts, geometry, visible cells with reuse, section headers and footers (pinned in
// the plain style), selection, editing, updates and the section index.
#include "UIKit/UITableView.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSError.h"
#include "Foundation/NSValue.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIEvent.h"
#include "UIKit/UIFont.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UIStoryboard.h"
#include "UIKit/UIView_internal.h"
#include "objc/ScopedValue.h"

namespace {

using HF = UITableViewHeaderFooterView::sel;

constexpr CGFloat kDefaultRowHeight = 44;         // rowHeight, and the estimate of unmeasured rows
constexpr size_t kMostFillers = 200;              // empty rows drawn under a plain table's content
constexpr CGFloat kPlainTitleHeaderHeight = 28;   // a title header or footer in the plain style
constexpr CGFloat kGroupedTitleHeaderHeight = 38; // and in the grouped styles
constexpr CGFloat kGroupedSpacing = 18;           // a grouped section's header or footer without title
constexpr CGFloat kInsetGroupedMargin = 20;       // the inset-grouped rows from the sides of the safe area
constexpr CGFloat kInsetGroupedCornerRadius = 10;
constexpr int kLayoutPasses = 8;                  // self-sizing rounds of one layout
constexpr CGFloat kDeleteConfirmationMinimumWidth = 74;  // the delete confirmation's button
constexpr CGFloat kDeleteConfirmationPadding = 15;       // its title from its sides
constexpr CGFloat kSwipeToDeleteDistance = 30;           // a swipe shorter than this shows no button

// Asks by message whether an object responds to a selector, with null counted as a no. The callers
// rely on that: an unset delegate or data source takes the same path as one without the optional
// method.
bool answers(NSObject* o, SEL s) { return o && objc::send(o, NSObject::sel::respondsToSelector, s); }

Ref<NSString> describe(UITableView* t) { return NSString::stringWithFormat("UITableView (<UITableView: %s>)", objc::pointerText(t).c_str()); }

using Path = std::pair<long, long>;  // section, row
// The two orders differ: a Path is section first, while indexPathForRow takes the row first, so
// the members are swapped here. Path{2, 5} becomes the index path of row 5 in section 2, and keyOf
// turns it back.
Ref<NSIndexPath> pathOf(Path p) { return NSIndexPath::indexPathForRow(p.second, p.first); }
// Paths serve as keys because a pair compares by section and then by row. The map of visible cells
// and the binary search in layoutRows rest on that order, which is also the order of the rows down
// the table.
Path keyOf(NSIndexPath* p) { return {p->sectionValue(), p->rowValue()}; }

}  // namespace

// The index at the right edge: a label a title, one below the other; a tap names the title's index to
// the table. When the titles do not all fit at their height, the index shows a subset spread evenly
// over the list (the first and the last always among them) with a dot between each two, as the
// platform does; a tap on a dot names the title halfway between its neighbours.
class UITableViewIndex : public UIView {
    OBJC_CLASS(UITableViewIndex, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<void(NSArray*)> setTitles{"setTitles:"};
        static inline const objc::Sel<Ref<NSArray>()> titles{"titles"};
    };

private:
    friend struct UITableViewIndexImpl;
    Ref<NSArray> titles_;
    // Runs parallel to the index's subviews: the label at place i stands for slotTitles_[i], where
    // -1 marks a dot. layoutSubviews replaces both together, and titleAt reads this list with a
    // subview's place.
    std::vector<long> slotTitles_;  // the title index each shown label stands for
    // False after new titles have come in, so that the labels are made again even when the slot
    // numbers come out the same, as they do when one list of 26 titles replaces another.
    bool slotsValid_ = false;
    CGFloat width_ = 16;            // wide enough for the widest title
    Weak<UITableView> table_;
};

struct UITableViewIndexImpl {
    // Also decides how many places fit: a height of 140 points has room for 10 entries.
    static constexpr CGFloat kEntryHeight = 14;  // an entry's height: the 11-point bold line, unclipped

    static Ref<NSArray> titles(UITableViewIndex* self) { return self->titles_; }
    static CGFloat width(UITableViewIndex* self) { return self->width_; }
    static void setTitles(UITableViewIndex* self, NSArray* titles) {
        // Keeps an array of its own, so that a mutable array the data source changes later does
        // not alter the titles behind labels already made.
        self->titles_ = titles ? NSArray::arrayWithArray(titles) : nullptr;
        self->slotsValid_ = false;
        // The index is as wide as its widest title needs, 16 points at the least.
        Ref<NSDictionary> attrs = NSDictionary::dictionaryWithPairs({{NSFontAttributeName, UIFont::boldSystemFontOfSize(11)}});
        CGFloat widest = 0;
        if (self->titles_)
            for (NSString* t : self->titles_->of<NSString>()) widest = std::max(widest, UIStringDrawing::sizeWithAttributes(t, attrs.get()).width);
        // Four points are added to the rounded text width. A widest title of 9.3 points gives 10 +
        // 4 = 14, which the minimum raises to 16; one of 15.2 points gives 20. The table reads
        // this width to shorten its plain rows.
        self->width_ = std::max<CGFloat>(16, std::ceil(widest) + 4);
        self->setNeedsLayout();
    }
    // Which titles show for `slots` places: all of them, or an odd number of places alternating
    // entries and dots (-1).
    static std::vector<long> slotsFor(long count, long slots) {
        std::vector<long> out;
        if (count <= 0) return out;
        if (slots >= count) {
            for (long i = 0; i < count; ++i) out.push_back(i);
            return out;
        }
        // A row of entries with one dot between each two has an odd length, so an even number of
        // places gives one up.
        if (slots % 2 == 0) --slots;
        long entries = std::max<long>(1, (slots + 1) / 2);
        // One entry stands for the first title. The return also keeps the division below from
        // dividing by entries - 1 = 0.
        if (entries == 1) return {0};
        for (long j = 0; j < entries; ++j) {
            if (j > 0) out.push_back(-1);
            // Spreads the entries from 0 to count - 1 inclusive. As there are fewer places than
            // titles here, neighbouring entries lie more than two titles apart, so rounding cannot
            // give the same title twice.
            out.push_back(long(std::lround(double(j) * double(count - 1) / double(entries - 1))));
        }
        return out;
    }
    static Ref<UILabel> entryLabel(NSString* text) {
        Ref label = objc::ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
        label->setFont(UIFont::boldSystemFontOfSize(11));
        label->setTextColor(UIColor::systemBlueColor());
        label->setTextAlignment(1);
        label->setText(text);
        // The label takes no touches, so a tap on it reaches the index view, whose touchesEnded
        // works out the place from the point.
        label->setUserInteractionEnabled(false);
        return label;
    }
    // Chooses the slots for the present height, makes new labels when the choice or the titles
    // changed, and then places the labels. With 10 titles in 200 points, all are shown 14 points
    // high and the block of 140 starts at 30, centred.
    static void layoutSubviews(UITableViewIndex* self) {
        CGRect b = self->bounds();
        long count = self->titles_ ? long(self->titles_->count()) : 0;
        // The small addend keeps a height that rounding left a hair under a multiple of the entry
        // height from losing an entry.
        long fitting = long(std::floor(b.size.height / kEntryHeight + 1e-6));
        // At least one place is asked for, so an index too low for a full entry still shows its
        // first title, squeezed to the height there is.
        std::vector<long> slots = slotsFor(count, std::max<long>(1, fitting));
        // Labels are thrown away only when they would differ. Removing and adding subviews at each
        // layout would be wasted work while the table scrolls and sets this view's frame again.
        if (!self->slotsValid_ || slots != self->slotTitles_) {
            for (UIView* v : self->subviews()->of<UIView>()) v->removeFromSuperview();
            for (long t : slots) {
                Ref<UILabel> label = entryLabel(t < 0 ? static_cast<NSString*>("\u2022"_ns)
                                                      : static_cast<NSString*>(self->titles_->objectAtIndex(size_t(t))));
                self->addSubview(label);
            }
            self->slotTitles_ = std::move(slots);
            self->slotsValid_ = true;
        }
        Ref<NSArray> subs = self->subviews();
        unsigned long n = subs->count();
        // Without labels there is nothing to place, and the division by n below needs at least
        // one.
        if (!n) return;
        CGFloat h = std::min<CGFloat>(kEntryHeight, b.size.height / n), top = (b.size.height - h * n) / 2;
        for (unsigned long i = 0; i < n; ++i)
            static_cast<UIView*>(subs->objectAtIndex(i))->setFrame(CGRectMake(0, top + h * i, b.size.width, h));
    }
    // The title a shown place stands for: its own, or for a dot the one halfway between its neighbours.
    static long titleAt(UITableViewIndex* self, size_t slot) {
        const std::vector<long>& slots = self->slotTitles_;
        if (slot >= slots.size()) return -1;
        if (slots[slot] >= 0) return slots[slot];
        long before = slot > 0 ? slots[slot - 1] : 0, after = slot + 1 < slots.size() ? slots[slot + 1] : before;
        return (before + after) / 2;
    }
    // Turns the end of a touch into a title index and sends it to the superview, which is the
    // table, since refreshIndex adds this view to it. A touch above or below the block of labels
    // finds no entry and sends nothing.
    static void touchesEnded_withEvent(UITableViewIndex* self, NSSet* touches, UIEvent*) {
        auto* touch = objc::dyn<UITouch>(touches ? touches->anyObject() : nullptr);
        if (!touch || !self->titles_ || !self->titles_->count()) return;
        // New titles or a new height may still wait for layout. Laying out first makes the labels
        // and slotTitles_ agree before a place is looked up in both.
        self->layoutIfNeeded();
        CGPoint p = touch->locationInView(self);
        Ref<NSArray> subs = self->subviews();
        for (unsigned long i = 0; i < subs->count(); ++i) {
            CGRect f = static_cast<UIView*>(subs->objectAtIndex(i))->frame();
            if (p.y >= f.origin.y && p.y < CGRectGetMaxY(f)) {
                long title = titleAt(self, i);
                if (UIView* table = self->superview(); table && title >= 0) objc::send(table, UITableView::sel::_sectionIndexChangedToIndex, title);
                return;
            }
        }
    }
};

// Binds the Impl functions to selectors. layoutSubviews and touchesEnded are registered under the
// selectors of the base classes, which is how they replace the inherited behaviour.
OBJC_IMPLEMENTATION(UITableViewIndex) {
    using Impl = UITableViewIndexImpl;
    objc::methods(cls, {
        objc::method<&Impl::titles>(UITableViewIndex::sel::titles),
        objc::method<&Impl::setTitles>(UITableViewIndex::sel::setTitles),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        objc::method<&Impl::touchesEnded_withEvent>(UIResponder::sel::touchesEnded_withEvent),
    });
}

// The table's data in three layers: settings, the counts and heights taken from the data source
// and delegate, and the views on screen. needsReload marks the second layer as out of date and
// geometryDirty marks the positions derived from it, and both are brought up to date when next
// needed.
struct UITableView::State {
    long style = UITableViewStylePlain;
    // Held weakly, so the table does not keep its data source alive. Once that object is gone,
    // dataSource answers null and a load finds no sections.
    Weak<NSObject> dataSource;
    CGFloat rowHeight = kDefaultRowHeight, sectionHeaderHeight = UITableViewAutomaticDimension,
            sectionFooterHeight = UITableViewAutomaticDimension, estimatedRowHeight = UITableViewAutomaticDimension,
            estimatedHeaderHeight = UITableViewAutomaticDimension, estimatedFooterHeight = UITableViewAutomaticDimension;
    Ref<UIView> tableHeader, tableFooter, background, topSeparator;
    std::vector<Ref<UIView>> fillers;  // the separators of the empty rows under the content
    long separatorStyle = UITableViewCellSeparatorStyleSingleLine;
    Ref<UIColor> separatorColor;
    UIEdgeInsets separatorInset{0, 16, 0, 0};
    // separatorInsetSet tells an inset somebody chose from the default above. configureCell passes
    // the inset to cells only when it is set, so otherwise a cell keeps its own.
    bool separatorInsetSet = false, readableWidth = false;

    std::map<std::string, Class> cellClasses, headerFooterClasses;
    std::map<std::string, Ref<UINib>> cellNibs;
    // Cells off screen, by reuse identifier. A cell is either in the visible map or in a pool:
    // retire puts it here and dequeue takes it out again.
    std::map<std::string, std::vector<Ref<UITableViewCell>>> cellPool;
    std::map<std::string, std::vector<Ref<UITableViewHeaderFooterView>>> headerFooterPool;

    // One section's rows. heights and measured have one element a row and are changed together; y
    // follows at the next rebuildGeometry, so it must not be read while geometryDirty is set.
    struct Section {
        long rows = 0;
        CGFloat header = 0, footer = 0;
        std::vector<CGFloat> heights;
        // 1 when the height is final, 0 while it is an estimate that measure replaces once the row
        // has a cell.
        std::vector<char> measured;
        std::vector<double> y;  // each row's top, in content coordinates
    };
    // needsReload: the counts must be asked again. geometryDirty: the y values, section edges and
    // contentHeight no longer match the heights. lazyHeights: the delegate's row heights are asked
    // as rows show, not all at load time.
    bool needsReload = true, geometryDirty = true, lazyHeights = false;
    CGFloat laidOutWidth = 0;  // the width the row heights were asked for
    // While the scroll view's part of the table's layoutSubviews runs: a scroll to the resting offset
    // there moves the bounds before the table reads them to place its rows, so it asks no new layout.
    bool inScrollLayout = false;
    std::vector<Section> sections;
    // The top of each section's header and the bottom of its footer, in content coordinates. They
    // are filled by rebuildGeometry with one element a section.
    std::vector<double> sectionTop, sectionBottom;
    double contentHeight = 0;

    // Ordered by section and row, so walking the map gives the cells from top to bottom.
    // visibleCells and indexPathsForVisibleRows take their order from it.
    std::map<Path, Ref<UITableViewCell>> visible;
    // The pending maps hold views the delegate made while a header or footer was being measured.
    // sectionView takes them from there when the section comes on screen, so that the delegate is
    // not asked for a second view.
    std::map<long, Ref<UIView>> headers, footers, pendingHeaders, pendingFooters;
    // In the order of selection and not of the rows. selectRowAtIndexPath adds no row twice.
    std::vector<Ref<NSIndexPath>> selected;
    bool allowsSelection = true, multipleSelection = false, selectionDuringEditing = false, editing = false;
    // How many beginUpdates are open. While it is above zero, inserts and deletes gather in the
    // two lists below.
    int updateDepth = 0;
    std::vector<Path> pendingInserts, pendingDeletes;
    UIEdgeInsets sectionContentInset{};
    bool topSeparatorFlag = false;
    Ref<UITableViewIndex> indexView;

    // Editing by finger: the row a reorder control drags, the row whose delete confirmation shows.
    struct Reorder {
        // from is the row's place when the drag began. target is counted with the dragged row
        // taken out, which is the numbering moveRow expects.
        Path from{-1, -1}, target{-1, -1};
        // The cell the drag belongs to. _handleReorderGesture_forCell compares it with the sender,
        // so that a second finger on another cell's control does not steer this drag.
        Ref<UITableViewCell> cell;
        CGFloat offset = 0;  // the dragged row's way down from its place
        bool active = false;
    } reorder;
    // The row with the delete button, or {-1, -1} for none. That pair is no valid path, so looking
    // it up or committing it does nothing.
    Path confirming{-1, -1};
    Ref<UIButton> confirmButton;
    Ref<UIGestureRecognizer> swipeToDelete;
};

// The swipe that shows a row's delete confirmation: a pan that begins leftward.
class _UISwipeActionPanGestureRecognizer : public UIPanGestureRecognizer {
    OBJC_CLASS(_UISwipeActionPanGestureRecognizer, UIPanGestureRecognizer)
};
struct _UISwipeActionPanGestureRecognizer::Impl {
    // A movement of (-10, 6) begins the swipe; (-5, 8) is more vertical than sideways and does
    // not, nor does any movement to the right.
    static bool _mayBeginWithTranslation(_UISwipeActionPanGestureRecognizer*, CGPoint t) { return t.x < 0 && -t.x >= std::fabs(t.y); }
};
OBJC_IMPLEMENTATION(_UISwipeActionPanGestureRecognizer) {
    objc::methods(cls, {objc::method<&Impl::_mayBeginWithTranslation>(UIPanGestureRecognizer::sel::_mayBeginWithTranslation)});
}

UITableView::UITableView() : state_(std::make_unique<State>()) {}
// Defined in this file because destroying state_ needs the complete State, which is declared here.
UITableView::~UITableView() = default;

// The methods as static functions that take the table as their first argument; the register
// functions bind them to selectors. Where one function sends a message to self and does not call
// its neighbour directly, a subclass's override of that method takes part.
struct UITableView::Impl {
    using TV = UITableView;
    static void registerTable(Class cls);
    static void registerCells(Class cls);
    static void registerSelectionAndEditing(Class cls);
    static void registerPrivate(Class cls);
    static State& st(TV* self) { return *self->state_; }

    // Reads the data source by message, so a subclass that overrides the getter is honoured. The
    // returned reference keeps the object alive while the caller asks it things.
    static Ref<NSObject> dataSourceOf(TV* self) { return objc::send(self, UITableView::sel::dataSource); }
    static Ref<NSObject> delegateOf(TV* self) { return objc::send(self, UIScrollView::sel::delegate); }

    // Does not return. cellFromNib depends on this: it ends with a call to fail and has no return
    // value after it.
    [[noreturn]] static void fail(TV* self, const std::string& what) {
        NSException::raise(NSInternalInconsistencyException, "%@: %s", describe(self), what.c_str());
    }
    // Lets the automatic value through untouched and raises for a negative, infinite or
    // not-a-number height, since one such value would spoil the position of every row below it. A
    // row of -1 means a header or footer, and the message then names the section alone.
    static CGFloat checkedHeight(TV* self, CGFloat h, const char* what, long section, long row) {
        if (h == UITableViewAutomaticDimension) return h;
        // Written as !(h >= 0) and not h < 0 so that a NaN is caught as well: every comparison
        // with NaN is false.
        if (!(h >= 0) || !std::isfinite(h))
            fail(self, std::string("the ") + what + " height " + std::to_string(h) + " for section " + std::to_string(section) +
                           (row >= 0 ? ", row " + std::to_string(row) : std::string()) + " is not a height");
        return h;
    }

    // Initialisers and the style.
    static Ref<UITableView> initWithFrame_style(TV* self, CGRect frame, long style) {
        // Goes to the superclass's initWithFrame:. The table's own initWithFrame: sends
        // initWithFrame:style:, so a message to self here would come back without end.
        Ref<UIView> me = objc::sendSuper(self, TV::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        st(self).style = style;
        self->setBackgroundColor(style == UITableViewStylePlain ? UIColor::systemBackgroundColor()
                                                                : UIColor::systemGroupedBackgroundColor());
        objc::send(self, UIScrollView::sel::setAlwaysBounceVertical, true);
        // Done by both this initialiser and initWithCoder, since neither passes through the other.
        addSwipeToDelete(self);
        return objc::ref_cast<UITableView>(me);
    }
    static Ref<UIView> initWithFrame(TV* self, CGRect frame) {
        // A table made with a frame alone is plain. By sending the designated form, a subclass
        // that overrides only initWithFrame:style: is still reached.
        return objc::send(self, UITableView::sel::initWithFrame_style, frame, long(UITableViewStylePlain));
    }
    // A storyboard's table: its "style" as the coder gives it.
    static Ref<UIView> initWithCoder(TV* self, NSCoder* coder) {
        Ref<UIView> me = objc::sendSuper(self, TV::class_(), UIView::sel::initWithCoder, coder);
        if (!me) return nullptr;
        long style = coder ? long(objc::send(coder, NSCoder::sel::decodeIntegerForKey, "style"_ns)) : 0;
        st(self).style = style;
        self->setBackgroundColor(style == UITableViewStylePlain ? UIColor::systemBackgroundColor()
                                                                : UIColor::systemGroupedBackgroundColor());
        objc::send(self, UIScrollView::sel::setAlwaysBounceVertical, true);
        addSwipeToDelete(self);
        return me;
    }
    static long style(TV* self) { return st(self).style; }
    static Ref<NSObject> dataSource(TV* self) { return st(self).dataSource.lock(); }
    // A new data source takes effect through reloadData, which drops the cells of the old one at
    // once. The new counts are asked later, by the next layout or the next method that needs them.
    static void setDataSource(TV* self, id d) {
        st(self).dataSource = static_cast<NSObject*>(d);
        objc::send(self, UITableView::sel::reloadData);
    }
    // The delegate gives heights, estimates and section views, so a change of delegate makes the
    // loaded figures stale. Unlike setDataSource, this leaves the cells on screen and the
    // selection in place.
    static void setDelegate(TV* self, id d) {
        objc::sendSuper(self, TV::class_(), UIScrollView::sel::setDelegate, d);
        st(self).needsReload = true;
        self->setNeedsLayout();
    }
    // Scrolling moves the origin of the bounds, so each step of a scroll comes through here and
    // asks for the layout that brings in new rows. Bounds equal to the old ones ask for nothing.
    static void setBounds(TV* self, CGRect b) {
        CGRect before = self->bounds();
        objc::sendSuper(self, TV::class_(), UIView::sel::setBounds, b);
        if (!CGRectEqualToRect(before, b) && !st(self).inScrollLayout) self->setNeedsLayout();
    }

    // Counts and heights -------------------------------------------------------------------------
    static void reloadData(TV* self) {
        State& s = st(self);
        // Comes first, while the visible cells and the geometry still belong to the row being
        // dragged or confirmed. Afterwards there would be no cell left to put back.
        endFingerEditing(self);
        // retire leaves the map alone, so the loop can walk it and the map is cleared afterwards.
        for (auto& [key, cell] : s.visible) retire(self, cell.get(), key);
        s.visible.clear();
        for (auto* map : {&s.headers, &s.footers})
            for (auto& [section, view] : *map) retireHeaderFooter(self, view.get());
        s.headers.clear();
        s.footers.clear();
        s.selected.clear();
        s.needsReload = true;
        self->setNeedsLayout();
    }
    // The entry to the loaded data: a method that reads sections or checks a path calls this
    // first. It costs one test when nothing has changed.
    static void ensureLoaded(TV* self) {
        if (st(self).needsReload) loadCounts(self);
    }
    // A data source without the row count method gives 0 rows. A negative answer raises here,
    // before it could be used as the size of a vector.
    static long askRows(TV* self, NSObject* ds, long section) {
        if (!answers(ds, UITableView::sel::tableView_numberOfRowsInSection.sel())) return 0;
        long n = objc::send(ds, UITableView::sel::tableView_numberOfRowsInSection, self, section);
        if (n < 0) fail(self, "the data source answered " + std::to_string(n) + " rows for section " + std::to_string(section));
        return n;
    }
    // No data source means no sections, while a data source that does not implement the method has
    // one, as the method is optional.
    static long askSections(TV* self, NSObject* ds) {
        if (!ds) return 0;
        if (!answers(ds, UITableView::sel::numberOfSectionsInTableView.sel())) return 1;
        long n = objc::send(ds, UITableView::sel::numberOfSectionsInTableView, self);
        if (n < 0) fail(self, "the data source answered " + std::to_string(n) + " sections");
        return n;
    }
    // Whether rows are measured as they show (estimates in use).
    static bool usesEstimates(TV* self) {
        State& s = st(self);
        Ref<NSObject> d = delegateOf(self);
        return answers(d, UITableView::sel::tableView_estimatedHeightForRowAtIndexPath.sel()) || s.estimatedRowHeight > 0 ||
               s.rowHeight == UITableViewAutomaticDimension;
    }
    // The delegate's estimate counts when it is above zero, then the table's own, and then 44.
    // With a delegate that answers 0 and an estimatedRowHeight of 80, the row is taken as 80 high.
    static CGFloat estimateFor(TV* self, NSObject* d, long section, long row) {
        if (answers(d, UITableView::sel::tableView_estimatedHeightForRowAtIndexPath.sel())) {
            CGFloat e = objc::send(d, UITableView::sel::tableView_estimatedHeightForRowAtIndexPath, self, pathOf({section, row}));
            if (e > 0) return e;
        }
        return st(self).estimatedRowHeight > 0 ? st(self).estimatedRowHeight : kDefaultRowHeight;
    }
    // The row's height as the delegate or rowHeight gives it; automatic stays automatic.
    static CGFloat declaredHeight(TV* self, NSObject* d, long section, long row) {
        if (answers(d, UITableView::sel::tableView_heightForRowAtIndexPath.sel()))
            return checkedHeight(self, objc::send(d, UITableView::sel::tableView_heightForRowAtIndexPath, self, pathOf({section, row})), "row",
                                 section, row);
        return st(self).rowHeight;
    }
    // Gives a row its first height. With rowHeight 60 and no delegate method, the row is 60 high
    // and final. With an automatic rowHeight and an estimate of 80, it is 80 high and marked
    // unmeasured, so measure sets the real height when it shows.
    static void fillRow(TV* self, NSObject* d, State::Section& sec, long section, long row, bool lazy) {
        // In lazy use the delegate's heightForRow is not called here, even though it exists. A
        // table with thousands of rows then asks for the heights of those that come on screen and
        // uses estimates for the rest.
        CGFloat h = (lazy && answers(d, UITableView::sel::tableView_heightForRowAtIndexPath.sel())) ? UITableViewAutomaticDimension
                                                                                     : declaredHeight(self, d, section, row);
        bool fixed = h != UITableViewAutomaticDimension;
        sec.heights[row] = fixed ? h : estimateFor(self, d, section, row);
        sec.measured[row] = fixed;
    }
    // The rows' heights asked again, as for a reload (self-sized rows measured anew as they show): the
    // heights a delegate gives and the ones rows size themselves to follow the table's width.
    static void refreshRowHeights(TV* self) {
        State& s = st(self);
        Ref<NSObject> d = delegateOf(self);
        for (size_t i = 0; i < s.sections.size(); ++i)
            for (long r = 0; r < s.sections[i].rows; ++r) fillRow(self, d.get(), s.sections[i], long(i), r, s.lazyHeights);
        s.geometryDirty = true;
    }
    // Takes the counts and heights from the data source and delegate in one go. Positions are not
    // worked out here; geometryDirty leaves that to rebuildGeometry.
    static void loadCounts(TV* self) {
        State& s = st(self);
        // Cleared before anything is asked. A data source or delegate that queries the table from
        // within its answer would otherwise start the load again through ensureLoaded.
        s.needsReload = false;
        Ref<NSObject> ds = dataSourceOf(self);
        Ref<NSObject> d = delegateOf(self);
        long n = askSections(self, ds.get());
        s.sections.assign(n, {});
        // Views made for the earlier load may belong to sections that no longer exist or have
        // changed.
        s.pendingHeaders.clear();
        s.pendingFooters.clear();
        // Set before the loop, since fillRow needs it to decide whether the delegate is asked for
        // each height now.
        s.lazyHeights = usesEstimates(self);
        for (long i = 0; i < n; ++i) {
            State::Section& sec = s.sections[i];
            sec.rows = askRows(self, ds.get(), i);
            sec.heights.assign(sec.rows, 0);
            sec.measured.assign(sec.rows, 0);
            for (long r = 0; r < sec.rows; ++r) fillRow(self, d.get(), sec, i, r, s.lazyHeights);
        }
        // A second loop, run after all sections have their rows. Measuring a header can call the
        // delegate for a view, and a delegate that asks the table for row counts while it makes
        // one then finds them complete.
        for (long i = 0; i < n; ++i) {
            s.sections[i].header = headerFooterHeight(self, i, true);
            s.sections[i].footer = headerFooterHeight(self, i, false);
        }
        refreshIndex(self, ds.get());
        s.geometryDirty = true;
    }
    static Ref<NSString> titleFor(TV* self, long section, bool header) {
        Ref<NSObject> ds = dataSourceOf(self);
        // Picks the question once for headers and footers. The reference avoids a copy of the
        // selector object, and both choices have the same signature.
        const auto& q = header ? UITableView::sel::tableView_titleForHeaderInSection : UITableView::sel::tableView_titleForFooterInSection;
        return answers(ds, q.sel()) ? objc::send(ds.get(), q, self, section) : nullptr;
    }
    // Tries the view's own constraints, then those of a header-footer view's content view, then
    // the height of the frame, and last 28 points. In the fitted cases the width is required and
    // the height is left to the content, rounded up to a whole point.
    static CGFloat fittedHeight(TV* self, UIView* v) {
        CGFloat w = self->bounds().size.width;
        Ref<NSArray> cs = v->constraints();
        if (cs && cs->count()) return std::ceil(v->systemLayoutSizeFittingSize(CGSizeMake(w, 0), UILayoutPriorityRequired,
                                                                                UILayoutPriorityFittingSizeLevel).height);
        if (auto* hf = objc::dyn<UITableViewHeaderFooterView>(v)) {
            Ref<NSArray> inner = hf->contentView()->constraints();
            if (inner && inner->count())
                return std::ceil(hf->contentView()->systemLayoutSizeFittingSize(CGSizeMake(w, 0), UILayoutPriorityRequired,
                                                                                 UILayoutPriorityFittingSizeLevel).height);
        }
        CGFloat h = v->frame().size.height;
        return h > 0 ? h : kPlainTitleHeaderHeight;
    }
    // A height from the delegate wins over the table's setting, and a height that is not automatic
    // ends the search. An automatic one is measured: with a title, 28 in the plain style and 38 in
    // the grouped ones; with neither view nor title, 0 and 18.
    static CGFloat headerFooterHeight(TV* self, long section, bool header) {
        State& s = st(self);
        Ref<NSObject> d = delegateOf(self);
        const auto& q = header ? UITableView::sel::tableView_heightForHeaderInSection : UITableView::sel::tableView_heightForFooterInSection;
        CGFloat h = UITableViewAutomaticDimension;
        if (answers(d, q.sel())) h = checkedHeight(self, objc::send(d.get(), q, self, section), header ? "header" : "footer", section, -1);
        else h = header ? s.sectionHeaderHeight : s.sectionFooterHeight;
        if (h != UITableViewAutomaticDimension) return h;
        // Measured: the delegate's view, else the title, else the style's spacing.
        Ref<UIView> view = objc::send(self, header ? UITableView::sel::_delegateViewForHeaderInSection : UITableView::sel::_delegateViewForFooterInSection, section);
        // The measured view is kept for sectionView. Without this the delegate would make one view
        // to be measured and another to be shown.
        if (view) {
            (header ? s.pendingHeaders : s.pendingFooters)[section] = view;
            return fittedHeight(self, view.get());
        }
        if (titleFor(self, section, header)) return s.style == UITableViewStylePlain ? kPlainTitleHeaderHeight : kGroupedTitleHeaderHeight;
        return s.style == UITableViewStylePlain ? 0 : kGroupedSpacing;
    }
    static long numberOfSections(TV* self) {
        ensureLoaded(self);
        return long(st(self).sections.size());
    }
    // Raises for a section outside the range, where the geometry methods below answer an empty
    // rectangle instead.
    static long numberOfRowsInSection(TV* self, long section) {
        ensureLoaded(self);
        State& s = st(self);
        if (section < 0 || section >= long(s.sections.size()))
            NSException::raise(NSRangeException, "%@: section %ld is beyond the %ld sections", describe(self), section,
                               long(s.sections.size()));
        return s.sections[section].rows;
    }

    // Geometry -------------------------------------------------------------------------------------
    // The sides of the rows and their headers: an inset-grouped table's sections stand a margin inside
    // its safe area (a phone on its side keeps them clear of the sensor housing); where the width leaves
    // no room for that, the margin alone, as far as the width allows.
    struct Sides {
        CGFloat left = 0, right = 0;
    };
    // At a width of 390 with no safe area insets each side is 20. At 844 with insets of 47 each
    // side is 67. At 30 the two margins of 20 do not fit, so each becomes 30 / 2 - 1 = 14 and 2
    // points remain for the rows.
    static Sides sectionSides(TV* self) {
        if (st(self).style != UITableViewStyleInsetGrouped) return {};
        UIEdgeInsets safe = self->safeAreaInsets();
        CGFloat width = self->bounds().size.width;
        Sides sides{std::max<CGFloat>(0, safe.left) + kInsetGroupedMargin, std::max<CGFloat>(0, safe.right) + kInsetGroupedMargin};
        if (sides.left + sides.right < width) return sides;
        // The lower bound of the clamp matters for a table without width: 0 / 2 - 1 is negative
        // and becomes 0.
        CGFloat margin = std::clamp<CGFloat>(width / 2 - 1, 0, kInsetGroupedMargin);
        return {margin, margin};
    }
    static CGFloat sectionsWidth(TV* self) {
        Sides sides = sectionSides(self);
        return std::max<CGFloat>(0, self->bounds().size.width - sides.left - sides.right);
    }
    // Turns heights into positions by one running sum. With a table header of 50, a section header
    // of 28 and two rows of 44, the section's top is 50, its rows stand at 78 and 122, and its
    // bottom is 166. A call while nothing is dirty returns at once, so callers need not check.
    static void rebuildGeometry(TV* self) {
        State& s = st(self);
        if (!s.geometryDirty) return;
        s.geometryDirty = false;
        // The sum is kept in double, as over a long table many small heights are added up.
        double top = s.tableHeader ? s.tableHeader->frame().size.height : 0;
        s.sectionTop.assign(s.sections.size(), 0);
        s.sectionBottom.assign(s.sections.size(), 0);
        for (size_t i = 0; i < s.sections.size(); ++i) {
            State::Section& sec = s.sections[i];
            s.sectionTop[i] = top;
            top += sec.header;
            // Brings y back to the length of the row list, which inserts, deletes and moves have
            // changed in heights and measured but not here.
            sec.y.resize(sec.rows);
            for (long r = 0; r < sec.rows; ++r) {
                sec.y[r] = top;
                top += sec.heights[r];
            }
            top += sec.footer;
            s.sectionBottom[i] = top;
        }
        // The table footer adds to the content height after the last section's bottom, so it
        // belongs to no section's rectangle.
        if (s.tableFooter) top += s.tableFooter->frame().size.height;
        s.contentHeight = top;
    }
    // Judges a path by the counts loaded so far and does not load them itself. Negative numbers
    // are refused too, which covers the {-1, -1} that stands for no row.
    static bool validPath(TV* self, Path p) {
        State& s = st(self);
        return p.first >= 0 && p.first < long(s.sections.size()) && p.second >= 0 && p.second < s.sections[p.first].rows;
    }
    // Where every row stands across the table: its left edge and its width. The same for all rows, so
    // a pass that places many rows works it out once (an inset-grouped table asks its safe area for it).
    struct RowSpan {
        CGFloat left = 0, width = 0;
    };
    // A plain table 390 wide with a 16-point index and no right inset has rows of 374. In the
    // grouped styles the rows keep their full width, and the cells are told of the overlap
    // instead.
    static RowSpan rowSpan(TV* self) {
        State& s = st(self);
        Sides sides = sectionSides(self);
        CGFloat sections = std::max<CGFloat>(0, self->bounds().size.width - sides.left - sides.right);
        // The section index takes the trailing edge: rows end before it.
        CGFloat index = s.indexView && s.style == UITableViewStylePlain
                            ? UITableViewIndexImpl::width(s.indexView.get()) + indexRightInset(self) : 0;
        return {sides.left, sections - index};
    }
    // Has no checks of its own: the path must be valid and the geometry rebuilt, or the reads from
    // y and heights go beyond or behind the data.
    static CGRect rowRect(TV* self, Path p, RowSpan span) {
        const State::Section& sec = st(self).sections[p.first];
        return CGRectMake(span.left, sec.y[p.second], span.width, sec.heights[p.second]);
    }
    static CGRect rowRect(TV* self, Path p) { return rowRect(self, p, rowSpan(self)); }
    // Answers an empty rectangle for a null path or a row that does not exist. For a row not yet
    // measured, its height and the places of the rows after it rest on estimates.
    static CGRect rectForRowAtIndexPath(TV* self, NSIndexPath* path) {
        ensureLoaded(self);
        rebuildGeometry(self);
        if (!path || !validPath(self, keyOf(path))) return CGRectZero;
        return rowRect(self, keyOf(path));
    }
    // Spans the full width of the table, also in the inset-grouped style, and includes the
    // section's header and footer.
    static CGRect rectForSection(TV* self, long section) {
        ensureLoaded(self);
        rebuildGeometry(self);
        State& s = st(self);
        if (section < 0 || section >= long(s.sections.size())) return CGRectZero;
        return CGRectMake(0, s.sectionTop[section], self->bounds().size.width, s.sectionBottom[section] - s.sectionTop[section]);
    }
    static CGRect rectForHeaderInSection(TV* self, long section) {
        CGRect r = rectForSection(self, section);
        if (CGRectIsEmpty(r) && r.size.height == 0 && section >= long(st(self).sections.size())) return CGRectZero;
        r.size.height = st(self).sections[section].header;
        return r;
    }
    // Measured back from the section's bottom: a section that ends at 500 with a footer of 18 has
    // it at 482. This is the resting place, not the one a pinned footer shows at.
    static CGRect rectForFooterInSection(TV* self, long section) {
        CGRect r = rectForSection(self, section);
        if (section < 0 || section >= long(st(self).sections.size())) return CGRectZero;
        CGFloat f = st(self).sections[section].footer;
        return CGRectMake(r.origin.x, CGRectGetMaxY(r) - f, r.size.width, f);
    }
    // The rows whose rectangles meet [top, bottom), in order.
    static std::vector<Path> rowsIn(TV* self, double top, double bottom) {
        State& s = st(self);
        std::vector<Path> out;
        for (size_t i = 0; i < s.sections.size(); ++i) {
            // A section that ends above the range or starts below it is passed over without a look
            // at its rows.
            if (s.sectionBottom[i] <= top || s.sectionTop[i] >= bottom) continue;
            const State::Section& sec = s.sections[i];
            // Finds the first row that starts after top and steps one back to the row that may
            // reach across it. With rows at 78, 122 and 166 and a top of 130, the search gives 2
            // and the walk starts at row 1. The max covers a top above the first row.
            auto it = std::upper_bound(sec.y.begin(), sec.y.end(), top);
            long r = std::max<long>(0, long(it - sec.y.begin()) - 1);
            // The walk stops at the first row that starts at or below the bottom. A row without
            // height overlaps nothing, so it is accepted by its position alone.
            for (; r < sec.rows && sec.y[r] < bottom; ++r)
                if (sec.y[r] + sec.heights[r] > top || (sec.heights[r] == 0 && sec.y[r] >= top)) out.push_back({long(i), r});
        }
        return out;
    }
    static Ref<NSIndexPath> indexPathForRowAtPoint(TV* self, CGPoint p) {
        ensureLoaded(self);
        rebuildGeometry(self);
        Sides sides = sectionSides(self);
        // In an inset-grouped table a point in the margins beside the cards is on no row.
        if (p.x < sides.left || p.x >= self->bounds().size.width - sides.right) return nullptr;
        // A point is looked up as a strip 0.001 high, because rowsIn takes a range. Rows without
        // height can turn up in it and are skipped, and a point on a header or footer finds
        // nothing.
        for (Path k : rowsIn(self, p.y, p.y + 0.001))
            if (rowRect(self, k).size.height > 0) return pathOf(k);
        return nullptr;
    }
    static Ref<NSArray> indexPathsForRowsInRect(TV* self, CGRect r) {
        ensureLoaded(self);
        rebuildGeometry(self);
        auto out = NSMutableArray::array();
        // The rectangle's vertical range decides; its x and width are not looked at.
        for (Path k : rowsIn(self, r.origin.y, CGRectGetMaxY(r))) out->addObject(pathOf(k));
        return out;
    }

    // Cells and reuse --------------------------------------------------------------------------------
    // A class and a nib registered for one identifier replace each other.
    static void registerClass_forCellReuseIdentifier(TV* self, Class c, NSString* identifier) {
        if (!identifier) return;
        // Registering a null class leaves the identifier without a source: the nib is erased here,
        // and dequeue treats a null class as none.
        st(self).cellClasses[identifier->utf8()] = c;
        st(self).cellNibs.erase(identifier->utf8());
    }
    static void registerNib_forCellReuseIdentifier(TV* self, UINib* nib, NSString* identifier) {
        if (!identifier) return;
        st(self).cellNibs[identifier->utf8()] = nib;
        st(self).cellClasses.erase(identifier->utf8());
    }
    // A new cell from a nib: its first top-level cell, which takes the identifier when it has none.
    static Ref<UITableViewCell> cellFromNib(TV* self, UINib* nib, NSString* identifier) {
        Ref<NSArray> objects = nib->instantiateWithOwner(nullptr);
        for (id o : objects->items())
            if (auto* cell = objc::dyn<UITableViewCell>(o)) {
                // Without an identifier retire could not put the cell into a pool, and each row
                // scrolled in would load the nib again. A cell that names its own identifier keeps
                // it, and is then pooled under that name.
                if (!cell->reuseIdentifier()) cell->adoptReuseIdentifier(identifier, uikit::key);
                return Ref<UITableViewCell>(cell);
            }
        fail(self, "the nib registered for " + identifier->utf8() + " holds no table view cell");
    }
    static void registerClass_forHeaderFooterViewReuseIdentifier(TV* self, Class c, NSString* identifier) {
        if (identifier) st(self).headerFooterClasses[identifier->utf8()] = c;
    }
    // Tries the pool, then a registered nib, then a registered class, and answers null when there
    // is none. Cells from the pool get prepareForReuse, and new ones do not.
    static Ref<UITableViewCell> dequeueReusableCellWithIdentifier(TV* self, NSString* identifier) {
        if (!identifier) return nullptr;
        State& s = st(self);
        // The lookup creates an empty pool for an identifier seen for the first time, so back and
        // pop_back are guarded by the test for empty.
        auto& pool = s.cellPool[identifier->utf8()];
        if (!pool.empty()) {
            Ref<UITableViewCell> cell = pool.back();
            pool.pop_back();
            objc::send(cell.get(), UITableViewCell::sel::prepareForReuse);
            return cell;
        }
        if (auto nib = s.cellNibs.find(identifier->utf8()); nib != s.cellNibs.end() && nib->second)
            return cellFromNib(self, nib->second.get(), identifier);
        auto it = s.cellClasses.find(identifier->utf8());
        if (it == s.cellClasses.end() || !it->second) return nullptr;
        // The class is known only at run time, so the cell is made through allocInstance and the
        // initialiser is sent as a message, which a registered subclass may override.
        return objc::ref_cast<UITableViewCell>(
            objc::init(objc::allocInstance(it->second), UITableViewCell::sel::initWithStyle_reuseIdentifier, long(UITableViewCellStyleDefault), identifier));
    }
    // The same search, but a missing registration raises, so a data source that uses this form
    // need not test for null.
    static Ref<UITableViewCell> dequeueReusableCellWithIdentifier_forIndexPath(TV* self, NSString* identifier, NSIndexPath*) {
        Ref<UITableViewCell> cell = objc::send(self, UITableView::sel::dequeueReusableCellWithIdentifier, identifier);
        if (!cell)
            NSException::raise(NSInternalInconsistencyException,
                               "unable to dequeue a cell with identifier %@ - must register a nib or a class for the identifier",
                               identifier);
        return cell;
    }
    // Works like the search for cells, without nibs. The table's own title headers come through
    // here too, under an identifier of their own.
    static Ref<UITableViewHeaderFooterView> dequeueReusableHeaderFooterViewWithIdentifier(TV* self, NSString* identifier) {
        if (!identifier) return nullptr;
        State& s = st(self);
        auto& pool = s.headerFooterPool[identifier->utf8()];
        if (!pool.empty()) {
            Ref<UITableViewHeaderFooterView> v = pool.back();
            pool.pop_back();
            objc::send(v.get(), HF::prepareForReuse);
            return v;
        }
        auto it = s.headerFooterClasses.find(identifier->utf8());
        if (it == s.headerFooterClasses.end() || !it->second) return nullptr;
        return objc::ref_cast<UITableViewHeaderFooterView>(
            objc::init(objc::allocInstance(it->second), HF::initWithReuseIdentifier, identifier));
    }
    // A cell leaves the screen: the delegate hears it and the cell waits in its pool.
    static void retire(TV* self, UITableViewCell* cell, Path key) {
        // Removing the cell from its superview may drop the last other reference, and the cell is
        // still needed for the delegate's message and the pool.
        Ref<UITableViewCell> keep(cell);
        // A confirmation belongs to a row on screen, so it goes with its cell. If it stayed, the
        // reused cell could carry the button to another row.
        if (st(self).confirming == key) hideDeleteConfirmation(self);
        cell->removeFromSuperview();
        Ref<NSObject> d = delegateOf(self);
        if (answers(d, UITableView::sel::tableView_didEndDisplayingCell_forRowAtIndexPath.sel()))
            objc::send(d.get(), UITableView::sel::tableView_didEndDisplayingCell_forRowAtIndexPath, self, cell, pathOf(key));
        Ref<NSString> id = cell->reuseIdentifier();
        if (id) st(self).cellPool[id->utf8()].push_back(keep);
    }
    // Views that are not header-footer views, or that have no identifier, are removed and not
    // pooled. The delegate is not told.
    static void retireHeaderFooter(TV* self, UIView* view) {
        Ref<UIView> keep(view);
        view->removeFromSuperview();
        if (auto* hf = objc::dyn<UITableViewHeaderFooterView>(view))
            if (Ref<NSString> id = hf->reuseIdentifier()) st(self).headerFooterPool[id->utf8()].push_back(Ref(hf));
    }
    // What the table makes each cell through: the data source's cell, checked, told its table.
    static Ref<UITableViewCell> _createPreparedCellForRowAtIndexPath_willDisplay(TV* self, NSIndexPath* path, bool willDisplay) {
        Ref<NSObject> ds = dataSourceOf(self);
        Ref<UITableViewCell> cell =
            answers(ds, UITableView::sel::tableView_cellForRowAtIndexPath.sel()) ? objc::send(ds.get(), UITableView::sel::tableView_cellForRowAtIndexPath, self, path) : nullptr;
        // A null cell raises here with the data source and the row in the message. Layout could
        // not go on without a cell, as it stores and measures it straight away.
        if (!cell) {
            Ref<NSString> source = ds ? ds->description() : NSStr("(null)");
            NSException::raise(NSInternalInconsistencyException, "%@ failed to obtain a cell from its dataSource (%@) for row %@",
                               describe(self), source, NSStringFromIndexPath(path));
        }
        objc::send(cell.get(), UITableViewCell::sel::_setTableView, self);
        configureCell(self, cell.get(), keyOf(path));
        if (willDisplay) {
            Ref<NSObject> d = delegateOf(self);
            if (answers(d, UITableView::sel::tableView_willDisplayCell_forRowAtIndexPath.sel()))
                objc::send(d.get(), UITableView::sel::tableView_willDisplayCell_forRowAtIndexPath, self, cell.get(), path);
        }
        return cell;
    }
    static bool isSelected(TV* self, Path p) {
        for (auto& q : st(self).selected)
            if (keyOf(q.get()) == p) return true;
        return false;
    }
    // The delegate's answer is taken as it is. Without one a row that may be edited gets the
    // delete style, and others get none.
    static long editingStyleFor(TV* self, Path p) {
        Ref<NSObject> d = delegateOf(self);
        Ref<NSIndexPath> path = pathOf(p);
        if (answers(d, UITableView::sel::tableView_editingStyleForRowAtIndexPath.sel()))
            return objc::send(d.get(), UITableView::sel::tableView_editingStyleForRowAtIndexPath, self, path.get());
        return canEdit(self, p) ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone;
    }
    // A data source that does not implement the question allows editing for all its rows.
    static bool canEdit(TV* self, Path p) {
        Ref<NSObject> ds = dataSourceOf(self);
        if (!answers(ds, UITableView::sel::tableView_canEditRowAtIndexPath.sel())) return true;
        return objc::send(ds.get(), UITableView::sel::tableView_canEditRowAtIndexPath, self, pathOf(p));
    }
    static bool shouldIndent(TV* self, Path p) {
        Ref<NSObject> d = delegateOf(self);
        const auto& ask = UITableView::sel::tableView_shouldIndentWhileEditingRowAtIndexPath;
        return !answers(d, ask.sel()) || objc::send(d.get(), ask, self, pathOf(p));
    }
    // Rows can be moved only when the data source can carry out the move. With that method and
    // without the question, each row is movable.
    static bool canMove(TV* self, Path p) {
        Ref<NSObject> ds = dataSourceOf(self);
        if (!answers(ds, UITableView::sel::tableView_moveRowAtIndexPath_toIndexPath.sel())) return false;
        if (!answers(ds, UITableView::sel::tableView_canMoveRowAtIndexPath.sel())) return true;
        return objc::send(ds.get(), UITableView::sel::tableView_canMoveRowAtIndexPath, self, pathOf(p));
    }
    // Brings a cell in line with the table's state for its row. It runs for new and reused cells
    // and again when editing or separators change, so it sets both the on and the off value of
    // what it covers: a reused cell may still carry another row's state.
    static void configureCell(TV* self, UITableViewCell* cell, Path p) {
        State& s = st(self);
        bool editing = s.editing;
        // The data source's permission is asked only in editing mode. Outside it the row counts as
        // not editable here, and _setEditableRow is passed true so that the cell is not treated as
        // locked.
        bool editable = editing && canEdit(self, p);
        objc::send(cell, UITableViewCell::sel::_setEditingStyle, editable ? editingStyleFor(self, p) : long(UITableViewCellEditingStyleNone));
        // A row the table may not edit shows no control and does not indent.
        objc::send(cell, UITableViewCell::sel::_setEditableRow, !editing || editable);
        objc::send(cell, UITableViewCell::sel::setShowsReorderControl, editing && canMove(self, p));
        objc::send(cell, UITableViewCell::sel::setShouldIndentWhileEditing, shouldIndent(self, p));
        // Comes after the style, the reorder control and the indent, so that the cell knows its
        // controls when it is told of the mode.
        objc::send(cell, UITableViewCell::sel::setEditing_animated, editing, false);
        objc::send(cell, UITableViewCell::sel::setSelected_animated, isSelected(self, p), false);
        if (s.separatorInsetSet) objc::send(cell, UITableViewCell::sel::setSeparatorInset, s.separatorInset);
        placeLooks(self, cell, p);
    }
    // What a cell shows of its row's place in the section: its separator (none under the last row of
    // a grouped section), and an inset-grouped section's rounded corners.
    static void placeLooks(TV* self, UITableViewCell* cell, Path p) {
        State& s = st(self);
        const State::Section& sec = s.sections[p.first];
        // Taken from the section's present row count, so it changes for other rows when a row is
        // moved. moveRow calls this function again for that reason.
        bool last = p.second == sec.rows - 1;
        objc::send(cell, UITableViewCell::sel::_setDrawsSeparator, s.separatorStyle != UITableViewCellSeparatorStyleNone &&
                                                  !(last && s.style != UITableViewStylePlain));
        if (s.style == UITableViewStyleInsetGrouped) {
            CALayer* layer = cell->layer();
            // Bits 1 and 2 are the layer's top corners, 4 and 8 the bottom ones. A section's first
            // row gives 3, its last 12, and a section's single row 15.
            unsigned long corners = (p.second == 0 ? 1ul | 2ul : 0ul) | (last ? 4ul | 8ul : 0ul);
            objc::send(layer, CALayer::sel::setCornerRadius, corners ? kInsetGroupedCornerRadius : CGFloat(0));
            // A middle row gets radius 0 and the full mask of 15, which puts back the layer's
            // usual state on a cell that was at an edge before.
            objc::send(layer, CALayer::sel::setMaskedCorners, static_cast<CACornerMask>(corners ? corners : 15ul));
            cell->setClipsToBounds(corners != 0);
        }
    }
    // Finds cells on screen and does not make any. A row scrolled out of view, or one not laid out
    // yet, gives null.
    static UITableViewCell* cellForRowAtIndexPath(TV* self, NSIndexPath* path) {
        if (!path) return nullptr;
        auto it = st(self).visible.find(keyOf(path));
        return it == st(self).visible.end() ? nullptr : it->second.get();
    }
    // Compares each visible cell in turn, as cells do not store their path here. A cell waiting in
    // a pool is not found.
    static Ref<NSIndexPath> indexPathForCell(TV* self, UITableViewCell* cell) {
        for (auto& [k, c] : st(self).visible)
            if (c.get() == cell) return pathOf(k);
        return nullptr;
    }
    static Ref<NSArray> visibleCells(TV* self) {
        auto out = NSMutableArray::array();
        for (auto& [k, c] : st(self).visible) out->addObject(c);
        return out;
    }
    static Ref<NSArray> indexPathsForVisibleRows(TV* self) {
        auto out = NSMutableArray::array();
        for (auto& [k, c] : st(self).visible) out->addObject(pathOf(k));
        return out;
    }
    static UIView* headerViewForSection(TV* self, long section) {
        auto it = st(self).headers.find(section);
        return it == st(self).headers.end() ? nullptr : it->second.get();
    }
    static UIView* footerViewForSection(TV* self, long section) {
        auto it = st(self).footers.find(section);
        return it == st(self).footers.end() ? nullptr : it->second.get();
    }
    // The keys are the section numbers as number objects, since a dictionary cannot hold plain
    // integers.
    static Ref<NSDictionary> mapOf(const std::map<long, Ref<UIView>>& m) {
        auto out = NSMutableDictionary::dictionary();
        for (auto& [section, view] : m) out->setObject(view, NSInt(section));
        return out;
    }
    static Ref<NSDictionary> visibleHeaderViews(TV* self) { return mapOf(st(self).headers); }
    static Ref<NSDictionary> visibleFooterViews(TV* self) { return mapOf(st(self).footers); }

    // Layout -----------------------------------------------------------------------------------------
    static void layoutSubviews(TV* self) {
        {
            // The flag is back at its earlier value when the block ends, also if the superclass's
            // layout raises.
            objc::ScopedValue inScrollLayout(st(self).inScrollLayout, true);
            objc::sendSuper(self, TV::class_(), UIView::sel::layoutSubviews);
        }
        ensureLoaded(self);
        State& s = st(self);
        // Read after the superclass's layout, which may have moved the bounds.
        CGRect b = self->bounds();
        if (s.laidOutWidth != b.size.width) {
            // A stored width of 0 means this is the first layout, and the heights just loaded
            // stand. On a later change, such as from 320 to 480 points, text wraps differently, so
            // the heights are asked again.
            if (s.laidOutWidth > 0) refreshRowHeights(self);
            s.laidOutWidth = b.size.width;
        }
        if (s.style == UITableViewStyleInsetGrouped) {
            Sides sides = sectionSides(self);
            UIEdgeInsets want = UIEdgeInsetsMake(0, sides.left, 0, sides.right);
            // Sent only when the value differs, so a subclass that overrides the setter hears of
            // real changes and not of each layout.
            if (!(s.sectionContentInset == want)) objc::send(self, UITableView::sel::_setSectionContentInset, want);
        }
        if (s.style != UITableViewStylePlain) {
            UIEdgeInsets a = self->adjustedContentInset();
            // At rest the offset is minus the top inset: with an inset of 88 the table is at its
            // top at -88 or less, which includes pulling it down past the edge.
            bool atTop = b.origin.y <= -a.top;
            // The setter asks for layout. Without the comparison each pass would cause the next
            // one.
            if (atTop != s.topSeparatorFlag) objc::send(self, UITableView::sel::_setShouldAdjustLayoutToDrawTopSeparator, atTop);
        }
        if (s.background) {
            // Set to the bounds and not to the content, so the view moves along with each scroll
            // step and appears to stand still behind the rows.
            s.background->setFrame(b);
            uikit::keepSubviewAtBack(self, s.background.get());
        }
        if (s.tableHeader) {
            CGRect f = s.tableHeader->frame();
            // The header view follows the table's width, but its height remains its owner's, and
            // rebuildGeometry takes that height as the start of the first section.
            s.tableHeader->setFrame(CGRectMake(0, 0, b.size.width, f.size.height));
        }
        // Before the footer, because self-sized rows may change contentHeight, from which the
        // footer's place is taken.
        layoutRows(self);
        rebuildGeometry(self);
        if (s.tableFooter) {
            CGRect f = s.tableFooter->frame();
            // contentHeight includes the footer's height, so its top lies that much above the end.
            s.tableFooter->setFrame(CGRectMake(0, s.contentHeight - f.size.height, b.size.width, f.size.height));
        }
        layoutHeadersAndFooters(self);
        layoutFillers(self);
        if (s.topSeparator) {
            // The edge of a grouped section; an inset-grouped section is a card with rounded corners
            // and has none.
            bool show = s.topSeparatorFlag && s.style == UITableViewStyleGrouped && !s.sections.empty() && s.sections[0].rows > 0;
            s.topSeparator->setHidden(!show);
            if (show) s.topSeparator->setFrame(CGRectMake(sectionSides(self).left, s.sections[0].y.empty() ? 0 : s.sections[0].y[0],
                                                          sectionsWidth(self), 0.5));
        }
        if (s.indexView) {
            UIEdgeInsets a = self->adjustedContentInset();
            CGFloat width = UITableViewIndexImpl::width(s.indexView.get());
            // Placed relative to the origin of the bounds, so it stays at the same place on screen
            // while the rows scroll. Its height leaves out the top and bottom insets.
            s.indexView->setFrame(CGRectMake(b.size.width - width - indexRightInset(self), b.origin.y + a.top, width,
                                             std::max<CGFloat>(0, b.size.height - a.top - a.bottom)));
            // Comes after layoutHeadersAndFooters, which may have brought headers in front of the
            // index.
            bringToFront(self, {s.indexView.get()});
        }
        CGSize content = CGSizeMake(b.size.width, s.contentHeight);
        // Setting the size only on a change avoids needless work in the scroll view at each scroll
        // step.
        if (!CGSizeEqualToSize(content, self->contentSize())) objc::send(self, UIScrollView::sel::setContentSize, content);
    }
    // The visible rows get cells (measuring self-sized rows, which may move the rows below); the
    // others go back to their pools.
    static void layoutRows(TV* self) {
        State& s = st(self);
        CGRect b = self->bounds();
        for (int pass = 0; pass < kLayoutPasses; ++pass) {
            rebuildGeometry(self);
            std::vector<Path> wanted = rowsIn(self, b.origin.y, CGRectGetMaxY(b));
            // Cells that left go to their pools first, so that the new rows reuse them.
            std::vector<Path> gone;
            // The dragged row keeps its cell even when its own place has scrolled out of view,
            // since the cell is under the finger.
            for (auto& [k, cell] : s.visible)
                if (!std::binary_search(wanted.begin(), wanted.end(), k) && !(s.reorder.active && k == s.reorder.from)) gone.push_back(k);
            for (Path k : gone) {
                // The reference is taken before the erase, which drops the map's own. By the time
                // the delegate hears of the cell it is no longer among the visible ones.
                Ref<UITableViewCell> cell = s.visible[k];
                s.visible.erase(k);
                retire(self, cell.get(), k);
            }
            bool moved = false;
            for (Path k : wanted) {
                if (s.visible.count(k)) continue;
                // Sent as a message so that a subclass can take part in making the cell.
                Ref<UITableViewCell> cell = objc::send(self, UITableView::sel::_createPreparedCellForRowAtIndexPath_willDisplay, pathOf(k), true);
                // Entered into the map before it is measured and shown, so that a lookup by path
                // or by cell finds it from here on.
                s.visible[k] = cell;
                // Asked after the data source made the cell (it may change the table).
                cell->setFrame(rowRect(self, k));
                // Cells go in at the back, so headers, footers and the index stay above them. With
                // a background view, place 0 is taken and the cells start at 1.
                self->insertSubviewAtIndex(cell, s.background ? 1 : 0);
                // The |= form calls measure for each cell whatever moved already holds; with ||
                // the later cells would be skipped.
                moved |= measure(self, cell.get(), k);
            }
            // Covers cells that were on screen already but whose heights were reset, as
            // refreshRowHeights does after a change of width. The loop above passes over those.
            for (auto& [k, cell] : s.visible)
                if (!s.sections[k.first].measured[k.second]) moved |= measure(self, cell.get(), k);
            if (!moved) break;
        }
        rebuildGeometry(self);
        // Cells placed early in a pass may have shifted when a row above them was measured, so all
        // are set again from the final geometry.
        placeVisibleCells(self);
    }
    // Each visible cell at its row, or while a row is dragged, the dragged one under the finger and
    // the others moved a row's height up or down where they make room for it.
    static void placeVisibleCells(TV* self) {
        State& s = st(self);
        // Worked out once for all cells, as it asks for the safe area and the index width.
        RowSpan span = rowSpan(self);
        for (auto& [k, cell] : s.visible) {
            CGRect r = rowRect(self, k, span);
            if (s.reorder.active) r.origin.y += k == s.reorder.from ? s.reorder.offset : reorderShift(self, k);
            cell->setFrame(r);
        }
    }
    // Measures a row that has no final height yet; true when its height changed.
    static bool measure(TV* self, UITableViewCell* cell, Path k) {
        State::Section& sec = st(self).sections[k.first];
        if (sec.measured[k.second]) return false;
        Ref<NSObject> d = delegateOf(self);
        CGFloat h = declaredHeight(self, d.get(), k.first, k.second);
        if (h == UITableViewAutomaticDimension) {
            CGFloat w = sectionsWidth(self);
            h = checkedHeight(self, objc::send(cell, UITableViewCell::sel::_heightForWidth, w), "self-sized row", k.first, k.second);
        }
        // Set even when the estimate turned out right, so the row is not measured again at each
        // layout. The result is false in that case, as no other row has to move.
        sec.measured[k.second] = 1;
        if (sec.heights[k.second] == h) return false;
        sec.heights[k.second] = h;
        st(self).geometryDirty = true;
        return true;
    }
    // Makes the view for a section coming on screen: the one kept from measuring, else the
    // delegate's, else a title view from the pool or a new one. Returns null when the section has
    // neither view nor title. The caller sets the frame.
    static UIView* sectionView(TV* self, long section, bool header) {
        State& s = st(self);
        auto& pending = header ? s.pendingHeaders : s.pendingFooters;
        Ref<UIView> view;
        if (auto it = pending.find(section); it != pending.end()) {
            view = it->second;
            // Taken out of the pending map, so the view is used once. When the section scrolls out
            // and back, the delegate is asked anew and can reuse a view from the pool.
            pending.erase(it);
        } else {
            view = objc::send(self, header ? UITableView::sel::_delegateViewForHeaderInSection : UITableView::sel::_delegateViewForFooterInSection, section);
        }
        if (!view) {
            Ref<NSString> title = titleFor(self, section, header);
            if (!title) return nullptr;
            Ref<NSString> id = NSStr("UITableViewTitleHeaderFooterView");
            Ref<UITableViewHeaderFooterView> hf = objc::send(self, UITableView::sel::dequeueReusableHeaderFooterViewWithIdentifier, id.get());
            // A pool that is still empty yields null, since the table registers no class for this
            // identifier. The view made here gets into the pool when it is retired.
            if (!hf) hf = objc::ref_cast<UITableViewHeaderFooterView>(objc::init(UITableViewHeaderFooterView::alloc(), HF::initWithReuseIdentifier, id.get()));
            // The grouped styles show the title in capitals. The height was chosen without looking
            // at the text, so this does not affect it.
            hf->textLabel()->setText(s.style == UITableViewStylePlain ? title : title->uppercaseString());
            view = hf;
        }
        if (auto* hf = objc::dyn<UITableViewHeaderFooterView>(view.get())) {
            objc::send(hf, HF::_setTable_isHeader_section, self, header, section);
            // A plain table's header-footer views are opaque in the platform's colour unless they have a
            // background of their own: the rows that pass under a pinned header do not show through.
            if (s.style == UITableViewStylePlain && !objc::send(hf, HF::backgroundView) && !hf->backgroundColor())
                hf->setBackgroundColor(UIColor::secondarySystemBackgroundColor());
        }
        (header ? s.headers : s.footers)[section] = view;
        self->addSubview(view);
        Ref<NSObject> d = delegateOf(self);
        const auto& tell = header ? UITableView::sel::tableView_willDisplayHeaderView_forSection : UITableView::sel::tableView_willDisplayFooterView_forSection;
        // Told once the view is in the table and set up, so that the delegate can change what the
        // table has set.
        if (answers(d, tell.sel())) objc::send(d.get(), tell, self, view.get(), section);
        return view.get();
    }
    // A plain table without a footer view goes on below its content with empty rows, of its row
    // height (44 where rows size themselves), down to the bottom of the visible area: only their
    // separators show, inset as the rows' are.
    static void layoutFillers(TV* self) {
        State& s = st(self);
        CGRect b = self->bounds();
        CGFloat rowHeight = s.rowHeight > 0 ? s.rowHeight : kDefaultRowHeight;
        size_t count = 0;
        double first = 0;
        if (s.style == UITableViewStylePlain && !s.tableFooter && s.separatorStyle != UITableViewCellSeparatorStyleNone) {
            // The first empty row whose separator the visible area reaches.
            first = std::max(1.0, std::ceil((b.origin.y - s.contentHeight) / rowHeight));
            double bottom = b.origin.y + b.size.height;
            while (count < kMostFillers && s.contentHeight + (first + double(count)) * rowHeight - 0.5 < bottom) ++count;
        }
        // Surplus lines go from the end, so the ones that remain keep their place in the list and
        // are simply moved.
        while (s.fillers.size() > count) {
            s.fillers.back()->removeFromSuperview();
            s.fillers.pop_back();
        }
        // Asked by message at each layout, so a colour set later reaches the lines at the next
        // layout, as does a subclass's own.
        Ref<UIColor> color = objc::send(self, UITableView::sel::separatorColor);
        UIEdgeInsets inset = s.separatorInset;
        inset.left += self->safeAreaInsets().left;  // as the rows' content keeps to the safe area
        CGFloat width = b.size.width - (s.indexView ? UITableViewIndexImpl::width(s.indexView.get()) : 0);
        for (size_t i = 0; i < count; ++i) {
            if (i == s.fillers.size()) {
                s.fillers.push_back(UIView::alloc()->initWithFrame(CGRectZero));
                // Behind the cells, which cover a line that would run through them.
                self->insertSubviewAtIndex(s.fillers.back(), 0);
            }
            UIView* line = s.fillers[i].get();
            line->setBackgroundColor(color);
            double y = s.contentHeight + (first + double(i)) * rowHeight - 0.5;
            line->setFrame(CGRectMake(inset.left, y, std::max<CGFloat>(0, width - inset.left - inset.right), 0.5));
        }
        // The new lines went in at place 0, under the background view, so that view is moved back
        // behind them.
        if (s.background) uikit::keepSubviewAtBack(self, s.background.get());
    }
    // Subview order. Moving a subview moves its layer, and a moved layer marks the table for layout
    // again: a table that put the same views in front on every pass would lay itself out pass after
    // pass. So views are moved only when they are not already where the moves would put them.
    // Whether the last subviews are `views`, in order, with their layers last among the sublayers.
    static bool endsWith(TV* self, const std::vector<UIView*>& views) {
        const auto& subs = self->subviewsValue();
        // An empty list is at the end of anything, and this order of tests lets the subtraction
        // below start from a size that fits.
        if (views.empty()) return true;
        if (views.size() > subs.size()) return false;
        size_t first = subs.size() - views.size();
        for (size_t i = 0; i < views.size(); ++i)
            if (subs[first + i].get() != views[i] || !views[i]->layerValue()) return false;
        // The sublayers are compared apart from the subviews, since the two lists can differ in
        // order and the layers decide what is drawn on top.
        Ref<NSArray> layers = self->layerValue() ? self->layerValue()->sublayers() : nullptr;
        if (!layers || layers->count() < views.size()) return false;
        size_t firstLayer = layers->count() - views.size();
        for (size_t i = 0; i < views.size(); ++i)
            if (layers->objectAtIndex(firstLayer + i) != static_cast<id>(views[i]->layerValue())) return false;
        return true;
    }
    static void bringToFront(TV* self, const std::vector<UIView*>& views) {
        if (endsWith(self, views)) return;
        // Each view goes to the very front in turn, so the last in the list ends on top.
        for (UIView* v : views) self->bringSubviewToFront(v);
    }
    // Works out which headers and footers meet the visible area and where they stand, pins those
    // of a plain table, and then either moves the views already shown or retires and makes views.
    static void layoutHeadersAndFooters(TV* self) {
        State& s = st(self);
        CGRect b = self->bounds();
        UIEdgeInsets a = self->adjustedContentInset();
        double top = b.origin.y, bottom = CGRectGetMaxY(b);
        // Pinning works within the insets, so a pinned header stands below a bar that covers the
        // table's top edge. Whether a view is needed at all is judged by the whole bounds, as
        // content shows through under such a bar.
        double pinTop = b.origin.y + a.top, pinBottom = CGRectGetMaxY(b) - a.bottom;
        bool plain = s.style == UITableViewStylePlain;
        CGFloat x = sectionSides(self).left, w = sectionsWidth(self);
        auto framesFor = [&](bool header) {
            std::map<long, CGRect> frames;
            for (size_t i = 0; i < s.sections.size(); ++i) {
                const State::Section& sec = s.sections[i];
                CGFloat h = header ? sec.header : sec.footer;
                // A section with a height of 0 here gets no view, even if the delegate would give
                // one.
                if (h <= 0) continue;
                double y = header ? s.sectionTop[i] : s.sectionBottom[i] - h;
                // The header sticks to pinTop but not past the end of its rows. For a 28-point
                // header in a section from 0 to 500, a pinTop of 100 gives y = 100, and a pinTop
                // of 490 gives 500 - 28 = 472, so the section's end pushes it out.
                if (plain && header) y = std::max(y, std::min(pinTop, s.sectionBottom[i] - sec.footer - h));
                // The mirror image for footers. For the same section with a 28-point footer and
                // header and a pinBottom of 300, the footer rests at 472 but is drawn at 272; it
                // does not rise above the bottom of the section's header.
                if (plain && !header) y = std::min(y, std::max(pinBottom - h, s.sectionTop[i] + sec.header));
                if (y + h <= top || y >= bottom) continue;
                frames[long(i)] = CGRectMake(x, y, w, h);
            }
            return frames;
        };
        // The same sections show as on the last pass: their views move to their frames, and come to
        // the front (headers, then footers, each in section order; the section index stays over them)
        // unless they are there already.
        std::map<long, CGRect> headerFrames = framesFor(true), footerFrames = framesFor(false);
        auto sameSections = [](const std::map<long, CGRect>& frames, const std::map<long, Ref<UIView>>& shown) {
            return frames.size() == shown.size() &&
                   std::equal(frames.begin(), frames.end(), shown.begin(), [](const auto& f, const auto& v) { return f.first == v.first; });
        };
        if (sameSections(headerFrames, s.headers) && sameSections(footerFrames, s.footers)) {
            std::vector<UIView*> order;
            for (bool header : {true, false})
                for (auto& [section, f] : header ? headerFrames : footerFrames) {
                    UIView* v = (header ? s.headers : s.footers)[section].get();
                    v->setFrame(f);
                    order.push_back(v);
                }
            // The index is brought in front of them after this (layoutSubviews).
            bool indexOnTop = s.indexView && s.indexView->superview() == self;
            if (indexOnTop) order.push_back(s.indexView.get());
            // The index is part of the list for this check, because it normally lies above the
            // headers. Without it, each pass would find the headers out of place and move them.
            if (!endsWith(self, order)) {
                if (indexOnTop) order.pop_back();
                for (UIView* v : order) self->bringSubviewToFront(v);
            }
            return;
        }
        for (bool header : {true, false}) {
            auto& shown = header ? s.headers : s.footers;
            // Making header views runs the delegate's code, which may change the table, so the
            // footers' frames are worked out again and not taken from above.
            std::map<long, CGRect> frames = header ? std::move(headerFrames) : framesFor(false);
            std::vector<long> gone;
            for (auto& [section, view] : shown)
                if (!frames.count(section)) gone.push_back(section);
            // Views that leave go first, so those that come in can be reused from the pool within
            // the same pass.
            for (long section : gone) {
                retireHeaderFooter(self, shown[section].get());
                shown.erase(section);
            }
            for (auto& [section, f] : frames) {
                // The lookup is by count and not by operator[], which would enter an empty
                // reference for a section that has no view yet.
                UIView* v = shown.count(section) ? shown[section].get() : sectionView(self, section, header);
                if (!v) continue;
                v->setFrame(f);
                self->bringSubviewToFront(v);
            }
        }
    }

    // Scrolling to a row -------------------------------------------------------------------------------
    static void scrollToRowAtIndexPath_atScrollPosition_animated(TV* self, NSIndexPath* path, long position, bool animated) {
        ensureLoaded(self);
        rebuildGeometry(self);
        if (!path || !validPath(self, keyOf(path)))
            NSException::raise(NSRangeException, "%@: attempt to scroll to invalid index path: %@", describe(self),
                               NSStringFromIndexPath(path));
        State& s = st(self);
        CGRect r = rowRect(self, keyOf(path));
        CGRect b = self->bounds();
        UIEdgeInsets a = self->adjustedContentInset();
        // A plain table's pinned header covers the top of the rows. A row at 500 under a 28-point
        // header, without insets, is scrolled to 472, so that it starts just below the header.
        CGFloat pinned = s.style == UITableViewStylePlain ? s.sections[path->sectionValue()].header : 0;
        CGFloat visibleHeight = b.size.height - a.top - a.bottom;
        CGFloat y = b.origin.y;
        switch (position) {
            case UITableViewScrollPositionTop: y = r.origin.y - a.top - pinned; break;
            case UITableViewScrollPositionMiddle: y = CGRectGetMidY(r) - a.top - visibleHeight / 2; break;
            case UITableViewScrollPositionBottom: y = CGRectGetMaxY(r) - a.top - visibleHeight; break;
            // Without a position the table moves as little as it can: up for a row that is hidden
            // above, down for one that reaches past the bottom, and not at all for a row in full
            // view.
            default:
                if (r.origin.y - pinned < b.origin.y + a.top) y = r.origin.y - a.top - pinned;
                else if (CGRectGetMaxY(r) > b.origin.y + a.top + visibleHeight) y = CGRectGetMaxY(r) - a.top - visibleHeight;
                break;
        }
        // Content shorter than the view would give a limit above the resting offset. Raising it to
        // -a.top keeps the lower bound of the clamp from exceeding the upper one, which std::clamp
        // does not allow.
        CGFloat maxY = std::max<CGFloat>(-a.top, s.contentHeight + a.bottom - b.size.height);
        y = std::clamp<CGFloat>(y, -a.top, maxY);
        objc::send(self, UIScrollView::sel::setContentOffset_animated, CGPointMake(b.origin.x, y), animated);
        self->layoutIfNeeded();
    }

    // Settings ---------------------------------------------------------------------------------------
    static void heightsChanged(TV* self) {
        st(self).needsReload = true;
        self->setNeedsLayout();
    }
    // One getter and one setter serve all the height settings; the template argument names the
    // field of State. The registration below pairs each with its selectors.
    template <CGFloat State::*F>
    static CGFloat getHeight(TV* self) {
        return st(self).*F;
    }
    template <CGFloat State::*F>
    static void setHeight(TV* self, CGFloat h) {
        // Assigning the same height again costs no reload.
        if (st(self).*F == h) return;
        st(self).*F = h;
        heightsChanged(self);
    }
    static UIView* tableHeaderView(TV* self) { return st(self).tableHeader.get(); }
    static void setTableHeaderView(TV* self, UIView* v) { replaceTableView(self, st(self).tableHeader, v); }
    static UIView* tableFooterView(TV* self) { return st(self).tableFooter.get(); }
    static void setTableFooterView(TV* self, UIView* v) { replaceTableView(self, st(self).tableFooter, v); }
    // slot is a reference to the field in State, so the assignment below changes the table's own
    // header or footer. Setting the view it already has does nothing, so a caller that changed
    // that view's height must cause the geometry to be rebuilt another way.
    static void replaceTableView(TV* self, Ref<UIView>& slot, UIView* v) {
        if (slot == v) return;
        if (slot) slot->removeFromSuperview();
        slot = v;
        if (v) {
            CGRect f = v->frame();
            // Takes the table's width and keeps the height, from which the content height is made.
            // The y set here is provisional; layoutSubviews places the view.
            v->setFrame(CGRectMake(0, f.origin.y, self->bounds().size.width, f.size.height));
            self->addSubview(v);
        }
        // A header's height shifts all sections and a footer's changes the content height, but no
        // row height depends on them, so the counts stay loaded.
        st(self).geometryDirty = true;
        self->setNeedsLayout();
    }
    static UIView* backgroundView(TV* self) { return st(self).background.get(); }
    static void setBackgroundView(TV* self, UIView* v) {
        State& s = st(self);
        if (s.background) s.background->removeFromSuperview();
        s.background = v;
        if (v) self->insertSubviewAtIndex(v, 0);
        self->setNeedsLayout();
    }
    static long separatorStyle(TV* self) { return st(self).separatorStyle; }
    static void setSeparatorStyle(TV* self, long v) {
        st(self).separatorStyle = v;
        // The cells draw the separators, so each visible one is told. Cells made later hear of it
        // in configureCell.
        refreshVisibleCells(self);
        self->setNeedsLayout();
    }
    static Ref<UIColor> separatorColor(TV* self) { return st(self).separatorColor ? st(self).separatorColor : UIColor::separatorColor(); }
    static void setSeparatorColor(TV* self, UIColor* c) { st(self).separatorColor = c; }
    static UIEdgeInsets separatorInset(TV* self) { return st(self).separatorInset; }
    static void setSeparatorInset(TV* self, UIEdgeInsets i) {
        st(self).separatorInset = i;
        // Set even if the value equals the default: from now on the table's inset replaces what
        // cells chose themselves.
        st(self).separatorInsetSet = true;
        refreshVisibleCells(self);
    }
    static bool cellLayoutMarginsFollowReadableWidth(TV* self) { return st(self).readableWidth; }
    static void setCellLayoutMarginsFollowReadableWidth(TV* self, bool b) { st(self).readableWidth = b; }
    static void refreshVisibleCells(TV* self) {
        for (auto& [k, cell] : st(self).visible) configureCell(self, cell.get(), k);
        self->setNeedsLayout();
    }

    // Selection ----------------------------------------------------------------------------------------
    template <bool State::*F>
    static bool getFlag(TV* self) {
        return st(self).*F;
    }
    // Stores the flag and nothing more. Turning multiple selection off leaves the rows that are
    // selected as they are until the next selection.
    template <bool State::*F>
    static void setFlag(TV* self, bool b) {
        st(self).*F = b;
    }
    // Selection by program: the delegate is not told, which is left to _userSelectRowAtIndexPath.
    // A null path clears the selection, and a path outside the table raises.
    static void selectRowAtIndexPath_animated_scrollPosition(TV* self, NSIndexPath* path, bool animated, long position) {
        State& s = st(self);
        if (!path) {
            while (!s.selected.empty()) objc::send(self, UITableView::sel::deselectRowAtIndexPath_animated, s.selected.back().get(), animated);
            return;
        }
        ensureLoaded(self);
        if (!validPath(self, keyOf(path)))
            NSException::raise(NSRangeException, "%@: attempt to select invalid index path %@", describe(self),
                               NSStringFromIndexPath(path));
        if (!s.multipleSelection) {
            // A copy, because each deselect message takes an element out of the list the loop
            // would be walking.
            std::vector<Ref<NSIndexPath>> old = s.selected;
            for (auto& p : old)
                if (keyOf(p.get()) != keyOf(path)) objc::send(self, UITableView::sel::deselectRowAtIndexPath_animated, p.get(), animated);
        }
        // A second call for the same row adds no duplicate but still updates the cell and scrolls.
        if (!isSelected(self, keyOf(path))) s.selected.push_back(Ref(path));
        // A row off screen has no cell to tell. configureCell reads the list when its cell is
        // made.
        if (UITableViewCell* cell = cellForRowAtIndexPath(self, path)) objc::send(cell, UITableViewCell::sel::setSelected_animated, true, animated);
        if (position != UITableViewScrollPositionNone) objc::send(self, UITableView::sel::scrollToRowAtIndexPath_atScrollPosition_animated, path, position, animated);
    }
    static void deselectRowAtIndexPath_animated(TV* self, NSIndexPath* path, bool animated) {
        if (!path) return;
        auto& sel = st(self).selected;
        // Compares section and row and not the objects, as callers bring index paths of their own.
        sel.erase(std::remove_if(sel.begin(), sel.end(), [&](const Ref<NSIndexPath>& p) { return keyOf(p.get()) == keyOf(path); }), sel.end());
        if (UITableViewCell* cell = cellForRowAtIndexPath(self, path)) objc::send(cell, UITableViewCell::sel::setSelected_animated, false, animated);
    }
    static Ref<NSIndexPath> indexPathForSelectedRow(TV* self) {
        auto& sel = st(self).selected;
        if (sel.empty()) return nullptr;
        // The lowest row in table order, whichever was selected first.
        return *std::min_element(sel.begin(), sel.end(), [](const Ref<NSIndexPath>& a, const Ref<NSIndexPath>& b) { return keyOf(a.get()) < keyOf(b.get()); });
    }
    // Answers null and not an empty array when nothing is selected. The paths come in the order
    // they were selected.
    static Ref<NSArray> indexPathsForSelectedRows(TV* self) {
        auto& sel = st(self).selected;
        if (sel.empty()) return nullptr;
        auto out = NSMutableArray::array();
        for (auto& p : sel) out->addObject(p);
        return out;
    }
    // A tap on a row: the delegate may redirect or refuse it, then the row is selected and told.
    static void _userSelectRowAtIndexPath(TV* self, NSIndexPath* path) {
        State& s = st(self);
        if (!path || !(s.editing ? s.selectionDuringEditing : s.allowsSelection)) return;
        Ref<NSObject> d = delegateOf(self);
        Ref<NSIndexPath> target(path);
        if (answers(d, UITableView::sel::tableView_willSelectRowAtIndexPath.sel())) target = objc::send(d.get(), UITableView::sel::tableView_willSelectRowAtIndexPath, self, path);
        if (!target) return;
        // With multiple selection, a tap on a selected row takes it out again. In single selection
        // such a tap goes on and reports didSelect once more.
        if (s.multipleSelection && isSelected(self, keyOf(target.get()))) {
            objc::send(self, UITableView::sel::deselectRowAtIndexPath_animated, target.get(), false);
            if (answers(d, UITableView::sel::tableView_didDeselectRowAtIndexPath.sel())) objc::send(d.get(), UITableView::sel::tableView_didDeselectRowAtIndexPath, self, target.get());
            return;
        }
        // Kept so that, after the selection has changed, the rows that dropped out can be found
        // and reported.
        std::vector<Ref<NSIndexPath>> before = s.selected;
        objc::send(self, UITableView::sel::selectRowAtIndexPath_animated_scrollPosition, target.get(), false, long(UITableViewScrollPositionNone));
        if (answers(d, UITableView::sel::tableView_didDeselectRowAtIndexPath.sel()))
            for (auto& p : before)
                if (!isSelected(self, keyOf(p.get()))) objc::send(d.get(), UITableView::sel::tableView_didDeselectRowAtIndexPath, self, p.get());
        if (answers(d, UITableView::sel::tableView_didSelectRowAtIndexPath.sel())) objc::send(d.get(), UITableView::sel::tableView_didSelectRowAtIndexPath, self, target.get());
    }
    static void touchesEnded_withEvent(TV* self, NSSet* touches, UIEvent* event) {
        objc::sendSuper(self, TV::class_(), UIResponder::sel::touchesEnded_withEvent, touches, event);
        // Asked after the superclass has handled the end of the touch.
        if (objc::send(self, UIScrollView::sel::_lastTouchWasDrag)) return;  // a drag selects nothing
        // A tap anywhere but on the confirmation's button puts it away, and does nothing else.
        if (st(self).confirming.first >= 0) return hideDeleteConfirmation(self);
        auto* touch = objc::dyn<UITouch>(touches ? touches->anyObject() : nullptr);
        if (!touch) return;
        CGPoint p = touch->locationInView(self);
        // Sent as a message, so a subclass that maps points to rows in its own way decides about
        // taps too.
        Ref<NSIndexPath> path = objc::send(self, UITableView::sel::indexPathForRowAtPoint, p);
        if (!path) return;
        if (UITableViewCell* cell = cellForRowAtIndexPath(self, path.get()); cell && st(self).editing) {
            if (UIView* control = cell->editingControlValue()) {
                // The control's frame is in the cell's coordinates and the touch in the table's.
                // The test below widens the frame by 8 points on each side: a control 22 points
                // wide takes touches over 38.
                CGRect f = self->convertRectFromView(control->frame(), cell);
                long style = objc::send(cell, UITableViewCell::sel::editingStyle);
                // A delete control asks for a confirmation, an insert control commits its style; a
                // selection circle selects the row.
                if (CGRectContainsPoint(CGRectInset(f, -8, -8), p)) {
                    if (style == UITableViewCellEditingStyleDelete) return showDeleteConfirmation(self, keyOf(path.get()));
                    if (style == UITableViewCellEditingStyleInsert) return commit(self, style, keyOf(path.get()));
                }
            }
        }
        objc::send(self, UITableView::sel::_userSelectRowAtIndexPath, path.get());
    }

    // Editing --------------------------------------------------------------------------------------------
    static bool isEditing(TV* self) { return st(self).editing; }
    static void setEditing(TV* self, bool e) { objc::send(self, UITableView::sel::setEditing_animated, e, false); }
    static void setEditing_animated(TV* self, bool e, bool) {
        // Setting the mode it is already in must not put away a confirmation or end a drag.
        if (st(self).editing == e) return;
        // Done while the old mode still holds: a drag is put back and a swipe's confirmation
        // removed before the cells change their controls.
        endFingerEditing(self);
        st(self).editing = e;
        refreshVisibleCells(self);
    }

    // Updates ---------------------------------------------------------------------------------------------
    static void beginUpdates(TV* self) { ++st(self).updateDepth; }
    static void endUpdates(TV* self) {
        State& s = st(self);
        // Calls nest: with two beginUpdates, the second endUpdates applies the changes. An
        // endUpdates without a beginUpdates does nothing, as the depth does not go below 0.
        if (s.updateDepth > 0 && --s.updateDepth == 0) applyUpdates(self);
    }
    // Adds the paths to the given list, one of the two in State. Outside beginUpdates and
    // endUpdates the change is applied at once, so a single insert needs no pair around it.
    static void collect(TV* self, NSArray* paths, std::vector<Path>& into) {
        ensureLoaded(self);
        if (paths)
            for (NSIndexPath* p : paths->of<NSIndexPath>()) into.push_back(keyOf(p));
        if (st(self).updateDepth == 0) applyUpdates(self);
    }
    static void insertRowsAtIndexPaths_withRowAnimation(TV* self, NSArray* paths, long) { collect(self, paths, st(self).pendingInserts); }
    static void deleteRowsAtIndexPaths_withRowAnimation(TV* self, NSArray* paths, long) { collect(self, paths, st(self).pendingDeletes); }
    // Retires the cells of the rows and gives the rows new starting heights; the next layout asks
    // for the cells again. It takes effect at once, also between beginUpdates and endUpdates, and
    // skips rows that do not exist.
    static void reloadRowsAtIndexPaths_withRowAnimation(TV* self, NSArray* paths, long) {
        ensureLoaded(self);
        State& s = st(self);
        Ref<NSObject> d = delegateOf(self);
        for (NSIndexPath* p : paths->of<NSIndexPath>()) {
            Path k = keyOf(p);
            if (!validPath(self, k)) continue;
            if (auto it = s.visible.find(k); it != s.visible.end()) {
                Ref<UITableViewCell> cell = it->second;
                s.visible.erase(it);
                retire(self, cell.get(), k);
            }
            fillRow(self, d.get(), s.sections[k.first], k.first, k.second, s.lazyHeights);
        }
        s.geometryDirty = true;
        self->setNeedsLayout();
    }
    // Applies the collected inserts and deletes: the data source's new counts must account for them.
    static void applyUpdates(TV* self) {
        State& s = st(self);
        // Taken out of State before anything is asked, so the lists are empty for updates begun
        // while this one runs. The clear calls that follow are needed because a moved-from vector
        // is not promised to be empty.
        std::vector<Path> ins = std::move(s.pendingInserts), del = std::move(s.pendingDeletes);
        s.pendingInserts.clear();
        s.pendingDeletes.clear();
        // An empty pair of beginUpdates and endUpdates asks the data source nothing and keeps
        // cells and selection.
        if (ins.empty() && del.empty()) return;
        endFingerEditing(self);
        Ref<NSObject> ds = dataSourceOf(self);
        Ref<NSObject> d = delegateOf(self);
        long sections = askSections(self, ds.get());
        if (sections != long(s.sections.size()))
            NSException::raise(NSInternalInconsistencyException,
                               "Invalid update: invalid number of sections. The number of sections contained in the table view after "
                               "the update (%ld) must be equal to the number of sections contained in the table view before the update (%ld).",
                               sections, long(s.sections.size()));
        // For each section the new count must fit: 5 rows with 2 inserted and 1 deleted must now
        // be 6. The test comes before the first edit, so a mismatch raises with heights and cells
        // still as they were.
        for (long i = 0; i < sections; ++i) {
            long inserted = std::count_if(ins.begin(), ins.end(), [&](Path p) { return p.first == i; });
            long deleted = std::count_if(del.begin(), del.end(), [&](Path p) { return p.first == i; });
            long now = askRows(self, ds.get(), i), before = s.sections[i].rows;
            if (now != before + inserted - deleted)
                NSException::raise(NSInternalInconsistencyException,
                                   "Invalid update: invalid number of rows in section %ld. The number of rows contained in an existing "
                                   "section after the update (%ld) must be equal to the number of rows contained in that section before "
                                   "the update (%ld), plus or minus the number of rows inserted or deleted from that section (%ld "
                                   "inserted, %ld deleted).",
                                   i, now, before, inserted, deleted);
        }
        // Deletes use the row numbers from before the update, so they are checked against the old
        // counts.
        for (Path p : del)
            if (!validPath(self, p)) fail(self, "attempt to delete row " + std::to_string(p.second) + " of section " + std::to_string(p.first) + ", which does not exist");
        // The keys of the cells would be wrong after the edits. All go to their pools and the next
        // layout asks for the rows again.
        for (auto& [k, cell] : s.visible) retire(self, cell.get(), k);
        s.visible.clear();
        for (long i = 0; i < sections; ++i) {
            State::Section& sec = s.sections[i];
            std::vector<long> gone;
            for (Path p : del)
                if (p.first == i) gone.push_back(p.second);
            // From the highest row down. For rows 1 and 3, erasing 3 first leaves 1 where it was;
            // erasing 1 first would move row 3 to place 2.
            std::sort(gone.rbegin(), gone.rend());
            gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
            for (long r : gone) {
                sec.heights.erase(sec.heights.begin() + r);
                sec.measured.erase(sec.measured.begin() + r);
            }
            std::vector<long> added;
            for (Path p : ins)
                if (p.first == i) added.push_back(p.second);
            // Inserts are numbered as after the update, so they go in from the lowest up: with new
            // rows 1 and 3, place 3 counts the row just put in at 1.
            std::sort(added.begin(), added.end());
            for (long r : added) {
                r = std::clamp<long>(r, 0, long(sec.heights.size()));
                // A placeholder. The height is filled in below once all rows are in, because the
                // delegate is asked with the final row numbers.
                sec.heights.insert(sec.heights.begin() + r, 0);
                sec.measured.insert(sec.measured.begin() + r, 0);
            }
            sec.rows = long(sec.heights.size());
            for (long r : added)
                if (r < sec.rows) fillRow(self, d.get(), sec, i, r, s.lazyHeights);
        }
        // The stored paths have the old numbering and would point at other rows.
        s.selected.clear();
        s.geometryDirty = true;
        self->setNeedsLayout();
    }
    // Moves a row's height and measured mark with it, so nothing is measured again. The data
    // source is not told; its callers do that. The destination is counted after the row has been
    // taken out.
    static void moveRow(TV* self, Path from, Path to) {
        State& s = st(self);
        State::Section& a = s.sections[from.first];
        CGFloat h = a.heights[from.second];
        char m = a.measured[from.second];
        a.heights.erase(a.heights.begin() + from.second);
        a.measured.erase(a.measured.begin() + from.second);
        a.rows--;
        // May be the same section as a. That is why the row is erased first and b.rows is read
        // afterwards.
        State::Section& b = s.sections[to.first];
        // A place beyond the end becomes the end, and the clamped place is used for the keys
        // below.
        long r = std::clamp<long>(to.second, 0, b.rows);
        b.heights.insert(b.heights.begin() + r, h);
        b.measured.insert(b.measured.begin() + r, m);
        b.rows++;
        // The cells on screen keep what they show and go with their rows; so does the selection.
        Path target{to.first, r};
        // Built as a second map, since changing keys one by one in the old map could overwrite a
        // cell not yet moved.
        std::map<Path, Ref<UITableViewCell>> moved;
        for (auto& [k, cell] : s.visible) moved[movedKey(k, from, target)] = cell;
        s.visible = std::move(moved);
        // Their places changed, and with them what the place shows.
        for (auto& [k, cell] : s.visible)
            if (k.first == from.first || k.first == target.first) placeLooks(self, cell.get(), k);
        for (auto& p : s.selected) p = pathOf(movedKey(keyOf(p.get()), from, target));
        s.geometryDirty = true;
        self->setNeedsLayout();
    }
    // Where a row's key goes when `from` moves to `to`.
    static Path movedKey(Path k, Path from, Path to) {
        if (k == from) return to;
        if (k.first == from.first && k.second > from.second) --k.second;
        if (k.first == to.first && k.second >= to.second) ++k.second;
        return k;
    }
    // The section must exist for both paths and the row only for the source, as moveRow limits the
    // destination's row.
    static void moveRowAtIndexPath_toIndexPath(TV* self, NSIndexPath* from, NSIndexPath* to) {
        ensureLoaded(self);
        if (!from || !to || !validPath(self, keyOf(from)) || to->sectionValue() < 0 || to->sectionValue() >= long(st(self).sections.size()))
            fail(self, "attempt to move an invalid row");
        moveRow(self, keyOf(from), keyOf(to));
    }
    // The end of a drag of a reorder control: the delegate may retarget, the data source moves.
    static void _reorderRowAtIndexPath_toIndexPath(TV* self, NSIndexPath* from, NSIndexPath* to) {
        ensureLoaded(self);
        if (!from || !to || !st(self).editing || !validPath(self, keyOf(from)) || !canMove(self, keyOf(from))) return;
        Ref<NSObject> d = delegateOf(self);
        Ref<NSIndexPath> target(to);
        const auto& retarget = UITableView::sel::tableView_targetIndexPathForMoveFromRowAtIndexPath_toProposedIndexPath;
        if (answers(d, retarget.sel())) target = objc::send(d.get(), retarget, self, from, to);
        if (!target) return;
        Ref<NSObject> ds = dataSourceOf(self);
        // The data source moves its item before the table moves the row, so that cells asked for
        // afterwards match the new order.
        objc::send(ds.get(), UITableView::sel::tableView_moveRowAtIndexPath_toIndexPath, self, from, target.get());
        objc::send(self, UITableView::sel::moveRowAtIndexPath_toIndexPath, from, target.get());
    }

    // Editing by finger ------------------------------------------------------------------------------------
    static void commit(TV* self, long style, Path p) {
        Ref<NSObject> ds = dataSourceOf(self);
        // A row that has gone in the meantime, or the {-1, -1} of no confirmation, is dropped
        // here.
        if (validPath(self, p) && answers(ds, UITableView::sel::tableView_commitEditingStyle_forRowAtIndexPath.sel()))
            objc::send(ds.get(), UITableView::sel::tableView_commitEditingStyle_forRowAtIndexPath, self, style, pathOf(p));
    }
    // Called before the rows or the mode change, as both the confirmation and the drag refer to a
    // row by its number.
    static void endFingerEditing(TV* self) {
        hideDeleteConfirmation(self);
        if (st(self).reorder.active) finishReorder(self, false);
    }
    // The delete confirmation.
    static void showDeleteConfirmation(TV* self, Path p) {
        // One confirmation at a time: the row that had it is put back first.
        hideDeleteConfirmation(self);
        State& s = st(self);
        auto it = s.visible.find(p);
        if (it == s.visible.end()) return;
        UITableViewCell* cell = it->second.get();
        Ref<NSObject> d = delegateOf(self);
        Ref<NSString> title;
        const auto& ask = UITableView::sel::tableView_titleForDeleteConfirmationButtonForRowAtIndexPath;
        if (answers(d, ask.sel())) title = objc::send(d.get(), ask, self, pathOf(p));
        if (!title || !title->length()) title = "Delete"_ns;
        Ref<UIButton> button = UIButton::buttonWithType(0);
        button->setTitle(title, UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->setBackgroundColor(UIColor::systemRedColor());
        button->addTarget(self, UITableView::sel::_commitDeleteConfirmation.sel(), UIControlEventTouchUpInside);
        CGSize fits = objc::send(button.get(), UIView::sel::sizeThatFits, CGSizeZero);
        // A title 39.4 points wide gives 40 + 30 = 70, which the minimum raises to 74; one of 60
        // gives 90.
        CGFloat w = std::max(kDeleteConfirmationMinimumWidth, std::ceil(fits.width) + 2 * kDeleteConfirmationPadding);
        // The cell places it at the end of what the row shows (clear of the section index).
        button->setFrame(CGRectMake(0, 0, w, cell->bounds().size.height));
        cell->addSubview(button);
        s.confirming = p;
        s.confirmButton = button;
        objc::send(cell, UITableViewCell::sel::_setDeleteConfirmationView, static_cast<UIView*>(button.get()));
        // Lays the cell out now, so that the button is at its place as soon as it appears and not
        // first at the zero origin it was given above.
        cell->layoutIfNeeded();
    }
    // Can be called when nothing is shown: the button is null and no cell has the key {-1, -1}.
    static void hideDeleteConfirmation(TV* self) {
        State& s = st(self);
        Path p = s.confirming;
        // The state is reset before any view is touched, so a call that comes back here finds
        // nothing to do, while the local reference keeps the button alive until the end.
        Ref<UIButton> button = std::move(s.confirmButton);
        s.confirming = {-1, -1};
        if (button) button->removeFromSuperview();
        if (auto it = s.visible.find(p); it != s.visible.end())
            objc::send(it->second.get(), UITableViewCell::sel::_setDeleteConfirmationView, static_cast<UIView*>(nullptr));
    }
    static void _commitDeleteConfirmation(TV* self, id) {
        // Deleting the row runs the data source's code, which may drop the last reference to the
        // table.
        Ref<TV> keep(self);
        // Read before hideDeleteConfirmation, which resets it. The button is put away before the
        // commit, since the data source normally answers by deleting the row.
        Path p = st(self).confirming;
        hideDeleteConfirmation(self);
        commit(self, UITableViewCellEditingStyleDelete, p);
    }
    // Swipe to delete: out of editing mode, on a row whose style is delete, when the data source commits.
    static void addSwipeToDelete(TV* self) {
        State& s = st(self);
        // A second call adds no second recogniser.
        if (s.swipeToDelete) return;
        s.swipeToDelete = ref_cast<UIGestureRecognizer>(objc::init(_UISwipeActionPanGestureRecognizer::alloc(),
                                                                   UIGestureRecognizer::sel::initWithTarget_action, static_cast<id>(self),
                                                                   UITableView::sel::_handleSwipeToDelete.sel()));
        // The table is the recogniser's delegate, so gestureRecognizerShouldBegin is asked about
        // it and can refuse rows that cannot be deleted.
        objc::send(s.swipeToDelete.get(), UIGestureRecognizer::sel::setDelegate, static_cast<id>(self));
        objc::send(static_cast<UIView*>(self), UIView::sel::addGestureRecognizer, static_cast<id>(s.swipeToDelete.get()));
    }
    // The row where the finger first came down counts, not the one it has reached. The start point
    // is converted from a null view, which stands for window coordinates. A start outside the rows
    // gives {-1, -1}.
    static Path swipedRow(TV* self, UIGestureRecognizer* g) {
        auto* pan = objc::dyn<UIPanGestureRecognizer>(static_cast<NSObject*>(g));
        if (!pan) return {-1, -1};
        CGPoint start = objc::send(static_cast<UIView*>(self), UIView::sel::convertPoint_fromView, pan->startValue(), static_cast<UIView*>(nullptr));
        Ref<NSIndexPath> path = objc::send(self, UITableView::sel::indexPathForRowAtPoint, start);
        return path ? keyOf(path.get()) : Path{-1, -1};
    }
    static bool gestureRecognizerShouldBegin(TV* self, UIGestureRecognizer* g) {
        State& s = st(self);
        // Other recognisers, such as the scroll view's own, are judged by the superclass as
        // before.
        if (!s.swipeToDelete || g != s.swipeToDelete.get())
            return objc::sendSuper(self, TV::class_(), UIGestureRecognizer::sel::gestureRecognizerShouldBegin, g);
        if (s.editing || s.reorder.active) return NO;
        Path p = swipedRow(self, g);
        // The order of the tests matters: the path is checked before the data source and the
        // delegate are asked about it.
        if (!validPath(self, p) || !canEdit(self, p) || editingStyleFor(self, p) != UITableViewCellEditingStyleDelete) return NO;
        Ref<NSObject> ds = dataSourceOf(self);
        // Without a method to commit the deletion, the button would have no effect, so the swipe
        // does not begin.
        return answers(ds, UITableView::sel::tableView_commitEditingStyle_forRowAtIndexPath.sel());
    }
    // The button appears when the swipe begins and the end decides whether it stays. Ending 45
    // points to the left keeps it, ending at 20 puts it away, and so does a cancelled swipe at any
    // distance.
    static void _handleSwipeToDelete(TV* self, UIGestureRecognizer* g) {
        long state = g->state();
        if (state == UIGestureRecognizerStateBegan) {
            Path p = swipedRow(self, g);
            if (validPath(self, p) && p != st(self).confirming) showDeleteConfirmation(self, p);
        } else if (state == UIGestureRecognizerStateEnded || state == UIGestureRecognizerStateCancelled) {
            auto* pan = objc::dyn<UIPanGestureRecognizer>(static_cast<NSObject*>(g));
            // Counted positive to the left. Ending to the right of the start gives a negative way,
            // which is below the limit.
            CGFloat way = pan ? -pan->translationInView(self).x : 0;
            // A short swipe, or one that ended moving back, leaves the row as it was.
            if (state == UIGestureRecognizerStateCancelled || way < kSwipeToDeleteDistance) hideDeleteConfirmation(self);
        }
    }
    // Reordering: the dragged row, where it would land, and the room the others make for it.
    // A row's place in the table's order of all rows.
    static long orderOf(TV* self, Path p) {
        long n = 0;
        for (long i = 0; i < p.first; ++i) n += st(self).sections[i].rows;
        return n + p.second;
    }
    // Compares a row's present number with the one it would have after the drop. Dragging row 1 of
    // 5 to place 3 moves rows 2 and 3 up by the dragged row's height and leaves 0 and 4. Dragging
    // row 3 to place 1 moves rows 1 and 2 down.
    static CGFloat reorderShift(TV* self, Path k) {
        State& s = st(self);
        const auto& r = s.reorder;
        long from = orderOf(self, r.from), at = orderOf(self, k);
        // The target's place among the other rows (the dragged one taken out).
        long target = 0;
        for (long i = 0; i < r.target.first; ++i) target += s.sections[i].rows - (i == r.from.first ? 1 : 0);
        target += r.target.second;
        // The row's number with the dragged row taken out; one is then added for rows at or after
        // the target, where the dragged row goes in.
        long among = at > from ? at - 1 : at;
        long now = among >= target ? among + 1 : among;
        CGFloat h = s.sections[r.from.first].heights[r.from.second];
        return now > at ? h : now < at ? -h : 0;
    }
    // The place under the dragged row's centre: before the first other row whose middle it has not
    // passed (a row above the dragged one's place is passed once the centre is above its middle, one
    // below once the centre is at its middle or lower), or at the end of the section it passed the
    // last row of.
    static Path proposedTarget(TV* self, CGFloat centre) {
        State& s = st(self);
        Path from = s.reorder.from, last{-1, -1};
        for (long i = 0; i < long(s.sections.size()); ++i) {
            const State::Section& sec = s.sections[i];
            long others = sec.rows - (i == from.first ? 1 : 0);
            double sectionEnd = -1;
            for (long r = 0; r < sec.rows; ++r) {
                if (Path{i, r} == from) continue;
                CGRect rr = rowRect(self, {i, r});
                // Numbers the rows of the dragged row's section as if it were not there, to match
                // the meaning of target.
                long row = (i == from.first && r > from.second) ? r - 1 : r;
                bool above = i < from.first || (i == from.first && r < from.second);
                if (above ? centre <= CGRectGetMidY(rr) : centre < CGRectGetMidY(rr)) return {i, row};
                sectionEnd = CGRectGetMaxY(rr);
            }
            // Another section without rows offers no row to compare with and is passed over, so it
            // is not proposed as a place. The dragged row's own section stays possible even when
            // that row is its only one.
            if (others <= 0 && i != from.first) continue;
            last = {i, others};
            // Below this section's last row: here, unless the next section's first row is nearer.
            double nextTop = -1;
            for (long j = i + 1; j < long(s.sections.size()) && nextTop < 0; ++j)
                for (long r = 0; r < s.sections[j].rows && nextTop < 0; ++r)
                    if (Path{j, r} != from) nextTop = CGRectGetMinY(rowRect(self, {j, r}));
            // If this section's rows end at 200 and the next row starts at 260, a centre above 230
            // stays at the end of this section and one further down goes on to the next. It also
            // ends here when no rows follow.
            if (nextTop < 0 || sectionEnd < 0 || centre < (sectionEnd + nextTop) / 2) return last;
        }
        return last.first >= 0 ? last : from;
    }
    // Called for each movement with the whole way since the drag began, not the last step, so
    // rounding does not add up. It sets the offset and the target, then places the cells.
    static void updateReorder(TV* self, CGFloat way) {
        State& s = st(self);
        auto& r = s.reorder;
        CGRect own = rowRect(self, r.from);
        // The dragged row's centre stays between the top of the first row and the bottom of the last.
        double top = -1, bottom = -1;
        for (long i = 0; i < long(s.sections.size()); ++i)
            if (s.sections[i].rows > 0) {
                if (top < 0) top = CGRectGetMinY(rowRect(self, {i, 0}));
                bottom = CGRectGetMaxY(rowRect(self, {i, s.sections[i].rows - 1}));
            }
        // The upper bound is at least top, as std::clamp requires its bounds in order.
        CGFloat centre = std::clamp<CGFloat>(CGRectGetMidY(own) + way, top, std::max(top, bottom));
        r.offset = centre - CGRectGetMidY(own);
        Path proposed = proposedTarget(self, centre), target = proposed;
        Ref<NSObject> d = delegateOf(self);
        const auto& retarget = UITableView::sel::tableView_targetIndexPathForMoveFromRowAtIndexPath_toProposedIndexPath;
        // The delegate is not asked while the row is over its own place. A null answer counts as
        // its own place too.
        if (proposed != r.from && answers(d, retarget.sel())) {
            Ref<NSIndexPath> chosen = objc::send(d.get(), retarget, self, pathOf(r.from), pathOf(proposed));
            target = chosen ? keyOf(chosen.get()) : r.from;
        }
        // A place the table does not have keeps the row where it was.
        bool valid = target.first >= 0 && target.first < long(s.sections.size()) && target.second >= 0 &&
                     target.second <= s.sections[target.first].rows - (target.first == r.from.first ? 1 : 0);
        if (!valid || (target.first == r.from.first && target.second >= s.sections[target.first].rows)) target = r.from;
        r.target = target;
        placeVisibleCells(self);
    }
    // Ends a drag either by moving the row to the target or by putting it back. In both cases the
    // cells return to their resting places by the same call.
    static void finishReorder(TV* self, bool drop) {
        State& s = st(self);
        auto r = std::move(s.reorder);
        // Cleared before the data source is told. Should it reload the table from there,
        // endFingerEditing finds no active drag and does not come back here.
        s.reorder = {};
        // A row dropped where it started is no move, and the data source is not bothered.
        if (drop && r.target != r.from && validPath(self, r.from)) {
            Ref<NSObject> ds = dataSourceOf(self);
            Ref<NSIndexPath> from = pathOf(r.from), to = pathOf(r.target);
            if (answers(ds, UITableView::sel::tableView_moveRowAtIndexPath_toIndexPath.sel()))
                objc::send(ds.get(), UITableView::sel::tableView_moveRowAtIndexPath_toIndexPath, self, from.get(), to.get());
            moveRow(self, r.from, r.target);
        }
        // moveRow leaves the geometry dirty, and placeVisibleCells reads the positions.
        rebuildGeometry(self);
        placeVisibleCells(self);
        self->setNeedsLayout();
    }
    static void _handleReorderGesture_forCell(TV* self, UIGestureRecognizer* g, UITableViewCell* cell) {
        // The data source and the delegate are called below and may release the table.
        Ref<TV> keep(self);
        State& s = st(self);
        auto* pan = objc::dyn<UIPanGestureRecognizer>(static_cast<NSObject*>(g));
        if (!pan) return;
        long state = pan->state();
        if (state == UIGestureRecognizerStateBegan) {
            // The row is found by the cell at the start of the drag, since a cell may have come to
            // another row since it was made.
            Ref<NSIndexPath> path = objc::send(self, UITableView::sel::indexPathForCell, cell);
            if (s.reorder.active || !path || !s.editing || !canMove(self, keyOf(path.get()))) return;
            hideDeleteConfirmation(self);
            s.reorder.active = true;
            s.reorder.from = s.reorder.target = keyOf(path.get());
            s.reorder.cell = cell;
            self->bringSubviewToFront(cell);
            // The dragged cell is brought above the other rows and headers, but the index stays on
            // top of it.
            if (s.indexView) self->bringSubviewToFront(s.indexView.get());
        }
        if (!s.reorder.active || s.reorder.cell.get() != cell) return;  // not this drag's (a put-back or another finger's)
        if (state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged)
            return updateReorder(self, pan->translationInView(self).y);
        // States other than began and changed end the drag, and of those only a normal end drops
        // the row; a cancelled drag puts it back.
        finishReorder(self, state == UIGestureRecognizerStateEnded);
    }

    // The section index ------------------------------------------------------------------------------------
    static void refreshIndex(TV* self, NSObject* ds) {
        State& s = st(self);
        Ref<NSArray> titles = answers(ds, UITableView::sel::sectionIndexTitlesForTableView.sel()) ? objc::send(ds, UITableView::sel::sectionIndexTitlesForTableView, self) : nullptr;
        if (!titles || !titles->count()) {
            if (s.indexView) {
                s.indexView->removeFromSuperview();
                s.indexView = nullptr;
                relayoutVisibleCells(self);
            }
            return;
        }
        // The view is kept from one load to the next and gets new titles.
        if (!s.indexView) {
            s.indexView = objc::ref_cast<UITableViewIndex>(UITableViewIndex::alloc()->initWithFrame(CGRectZero));
            // The index sends its taps to its superview, so it must be a direct subview of the
            // table.
            self->addSubview(s.indexView);
        }
        objc::send(s.indexView.get(), UITableViewIndex::sel::setTitles, titles.get());
        relayoutVisibleCells(self);
    }
    static UIView* _sectionIndexView(TV* self) { return st(self).indexView.get(); }
    // How far the index reaches over the rows' trailing edge. The plain style's rows end before the
    // index; a grouped table's rows run under it (an inset-grouped one's up to its margin), and their
    // cells keep their content, accessories and reorder controls clear of it (UITableViewCell.cpp asks).
    static CGFloat _sectionIndexOverlapForCells(TV* self) {
        State& s = st(self);
        if (!s.indexView || s.style == UITableViewStylePlain) return 0;
        CGFloat width = UITableViewIndexImpl::width(s.indexView.get());
        return std::max<CGFloat>(0, width + indexRightInset(self) - sectionSides(self).right);
    }
    // The index keeps clear of the trailing content inset and of the safe area (a phone on its side).
    static CGFloat indexRightInset(TV* self) {
        return std::max(self->adjustedContentInset().right, self->safeAreaInsets().right);
    }
    static void relayoutVisibleCells(TV* self) {
        for (auto& [path, cell] : st(self).visible) cell->setNeedsLayout();
    }
    // Scrolls to the section that belongs to a title. Without the data source's mapping, title 3
    // stands for section 3. A title or section out of range does nothing.
    static void _sectionIndexChangedToIndex(TV* self, long index) {
        State& s = st(self);
        if (!s.indexView) return;
        Ref<NSArray> titles = objc::send(s.indexView.get(), UITableViewIndex::sel::titles);
        if (!titles || index < 0 || index >= long(titles->count())) return;
        Ref<NSObject> ds = dataSourceOf(self);
        long section = index;
        const auto& ask = UITableView::sel::tableView_sectionForSectionIndexTitle_atIndex;
        if (answers(ds, ask.sel())) section = objc::send(ds.get(), ask, self, static_cast<NSString*>(titles->objectAtIndex(index)), index);
        // After the data source has been asked, because its answer may have come with a change
        // that needs a reload. Only then is the section checked against the counts.
        ensureLoaded(self);
        if (section < 0 || section >= long(s.sections.size())) return;
        rebuildGeometry(self);
        UIEdgeInsets a = self->adjustedContentInset();
        CGRect b = self->bounds();
        CGFloat maxY = std::max<CGFloat>(-a.top, s.contentHeight + a.bottom - b.size.height);
        // The header itself goes to the top edge, so no room for a pinned header is taken off,
        // unlike in scrolling to a row. Sections near the end stop at the last possible offset.
        CGFloat y = std::clamp<CGFloat>(s.sectionTop[section] - a.top, -a.top, maxY);
        objc::send(self, UIScrollView::sel::setContentOffset, CGPointMake(b.origin.x, y));
        self->layoutIfNeeded();
    }

    // Private members ----------------------------------------------------------------------------------------
    static Ref<UIView> _delegateViewForHeaderInSection(TV* self, long section) {
        Ref<NSObject> d = delegateOf(self);
        if (!answers(d, UITableView::sel::tableView_viewForHeaderInSection.sel())) return nullptr;
        return objc::send(d.get(), UITableView::sel::tableView_viewForHeaderInSection, self, section);
    }
    static Ref<UIView> _delegateViewForFooterInSection(TV* self, long section) {
        Ref<NSObject> d = delegateOf(self);
        if (!answers(d, UITableView::sel::tableView_viewForFooterInSection.sel())) return nullptr;
        return objc::send(d.get(), UITableView::sel::tableView_viewForFooterInSection, self, section);
    }
    static void _setSectionContentInset(TV* self, UIEdgeInsets i) { st(self).sectionContentInset = i; }
    static UIEdgeInsets _sectionContentInset(TV* self) { return st(self).sectionContentInset; }
    static void _setShouldAdjustLayoutToDrawTopSeparator(TV* self, bool b) {
        State& s = st(self);
        s.topSeparatorFlag = b;
        // The line is made the first time it is needed. Afterwards layoutSubviews shows or hides
        // it and the view is kept.
        if (b && !s.topSeparator) {
            s.topSeparator = UIView::alloc()->initWithFrame(CGRectZero);
            s.topSeparator->setBackgroundColor(UIColor::separatorColor());
            self->addSubview(s.topSeparator);
        }
        self->setNeedsLayout();
    }
    static bool _shouldAdjustLayoutToDrawTopSeparator(TV* self) { return st(self).topSeparatorFlag; }
    static UIEdgeInsets _separatorInset(TV* self) { return st(self).separatorInset; }
    // Starts with the table itself and climbs the superviews; the nearest one with a view delegate
    // gives the answer, and null comes back when none has one.
    static Ref<NSObject> _viewControllerForAncestor(TV* self) {
        for (UIView* v = self; v; v = v->superview())
            if (Ref<NSObject> vc = v->viewDelegate()) return vc;
        return nullptr;
    }
};

// OBJC_METHOD is used where the function has the name of one of the table's own selectors. Methods
// inherited from views, scroll views or recognisers, and the templates for settings, name their
// selector in full. A function missing from these lists cannot be reached by message.
void UITableView::Impl::registerTable(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(initWithFrame_style),
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(style),
        OBJC_METHOD(dataSource),
        OBJC_METHOD(setDataSource),
        objc::method<&Impl::setDelegate>(UIScrollView::sel::setDelegate),
        objc::method<&Impl::setBounds>(UIView::sel::setBounds),
        OBJC_METHOD(reloadData),
        OBJC_METHOD(numberOfSections),
        OBJC_METHOD(numberOfRowsInSection),
        objc::method<&Impl::getHeight<&State::rowHeight>>(sel::rowHeight),
        objc::method<&Impl::setHeight<&State::rowHeight>>(sel::setRowHeight),
        objc::method<&Impl::getHeight<&State::sectionHeaderHeight>>(sel::sectionHeaderHeight),
        objc::method<&Impl::setHeight<&State::sectionHeaderHeight>>(sel::setSectionHeaderHeight),
        objc::method<&Impl::getHeight<&State::sectionFooterHeight>>(sel::sectionFooterHeight),
        objc::method<&Impl::setHeight<&State::sectionFooterHeight>>(sel::setSectionFooterHeight),
        objc::method<&Impl::getHeight<&State::estimatedRowHeight>>(sel::estimatedRowHeight),
        objc::method<&Impl::setHeight<&State::estimatedRowHeight>>(sel::setEstimatedRowHeight),
        objc::method<&Impl::getHeight<&State::estimatedHeaderHeight>>(sel::estimatedSectionHeaderHeight),
        objc::method<&Impl::setHeight<&State::estimatedHeaderHeight>>(sel::setEstimatedSectionHeaderHeight),
        objc::method<&Impl::getHeight<&State::estimatedFooterHeight>>(sel::estimatedSectionFooterHeight),
        objc::method<&Impl::setHeight<&State::estimatedFooterHeight>>(sel::setEstimatedSectionFooterHeight),
        OBJC_METHOD(tableHeaderView),
        OBJC_METHOD(setTableHeaderView),
        OBJC_METHOD(tableFooterView),
        OBJC_METHOD(setTableFooterView),
        OBJC_METHOD(backgroundView),
        OBJC_METHOD(setBackgroundView),
        OBJC_METHOD(separatorStyle),
        OBJC_METHOD(setSeparatorStyle),
        OBJC_METHOD(separatorColor),
        OBJC_METHOD(setSeparatorColor),
        OBJC_METHOD(separatorInset),
        OBJC_METHOD(setSeparatorInset),
        OBJC_METHOD(cellLayoutMarginsFollowReadableWidth),
        OBJC_METHOD(setCellLayoutMarginsFollowReadableWidth),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        OBJC_METHOD(scrollToRowAtIndexPath_atScrollPosition_animated),
    });
}

void UITableView::Impl::registerCells(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(registerClass_forCellReuseIdentifier),
        OBJC_METHOD(registerNib_forCellReuseIdentifier),
        OBJC_METHOD(registerClass_forHeaderFooterViewReuseIdentifier),
        OBJC_METHOD(dequeueReusableCellWithIdentifier),
        OBJC_METHOD(dequeueReusableCellWithIdentifier_forIndexPath),
        OBJC_METHOD(dequeueReusableHeaderFooterViewWithIdentifier),
        OBJC_METHOD(cellForRowAtIndexPath),
        OBJC_METHOD(indexPathForCell),
        OBJC_METHOD(visibleCells),
        OBJC_METHOD(indexPathsForVisibleRows),
        OBJC_METHOD(headerViewForSection),
        OBJC_METHOD(footerViewForSection),
        OBJC_METHOD(rectForRowAtIndexPath),
        OBJC_METHOD(rectForSection),
        OBJC_METHOD(rectForHeaderInSection),
        OBJC_METHOD(rectForFooterInSection),
        OBJC_METHOD(indexPathForRowAtPoint),
        OBJC_METHOD(indexPathsForRowsInRect),
    });
}

void UITableView::Impl::registerSelectionAndEditing(Class cls) {
    objc::methods(cls, {
        objc::method<&Impl::getFlag<&State::allowsSelection>>(sel::allowsSelection),
        objc::method<&Impl::setFlag<&State::allowsSelection>>(sel::setAllowsSelection),
        objc::method<&Impl::getFlag<&State::multipleSelection>>(sel::allowsMultipleSelection),
        objc::method<&Impl::setFlag<&State::multipleSelection>>(sel::setAllowsMultipleSelection),
        objc::method<&Impl::getFlag<&State::selectionDuringEditing>>(sel::allowsSelectionDuringEditing),
        objc::method<&Impl::setFlag<&State::selectionDuringEditing>>(sel::setAllowsSelectionDuringEditing),
        OBJC_METHOD(selectRowAtIndexPath_animated_scrollPosition),
        OBJC_METHOD(deselectRowAtIndexPath_animated),
        OBJC_METHOD(indexPathForSelectedRow),
        OBJC_METHOD(indexPathsForSelectedRows),
        objc::method<&Impl::touchesEnded_withEvent>(UIResponder::sel::touchesEnded_withEvent),
        OBJC_METHOD(isEditing),
        OBJC_METHOD(setEditing),
        OBJC_METHOD(setEditing_animated),
        OBJC_METHOD(beginUpdates),
        OBJC_METHOD(endUpdates),
        OBJC_METHOD(insertRowsAtIndexPaths_withRowAnimation),
        OBJC_METHOD(deleteRowsAtIndexPaths_withRowAnimation),
        OBJC_METHOD(reloadRowsAtIndexPaths_withRowAnimation),
        OBJC_METHOD(moveRowAtIndexPath_toIndexPath),
    });
}

void UITableView::Impl::registerPrivate(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(_delegateViewForHeaderInSection),
        OBJC_METHOD(_delegateViewForFooterInSection),
        OBJC_METHOD(_setSectionContentInset),
        OBJC_METHOD(_sectionContentInset),
        OBJC_METHOD(_setShouldAdjustLayoutToDrawTopSeparator),
        OBJC_METHOD(_shouldAdjustLayoutToDrawTopSeparator),
        OBJC_METHOD(_createPreparedCellForRowAtIndexPath_willDisplay),
        OBJC_METHOD(_separatorInset),
        OBJC_METHOD(_viewControllerForAncestor),
        OBJC_METHOD(visibleHeaderViews),
        OBJC_METHOD(visibleFooterViews),
        OBJC_METHOD(_userSelectRowAtIndexPath),
        OBJC_METHOD(_reorderRowAtIndexPath_toIndexPath),
        OBJC_METHOD(_sectionIndexChangedToIndex),
        OBJC_METHOD(_sectionIndexView),
        OBJC_METHOD(_sectionIndexOverlapForCells),
        // Editing by finger.
        OBJC_METHOD(_handleReorderGesture_forCell),
        OBJC_METHOD(_handleSwipeToDelete),
        OBJC_METHOD(_commitDeleteConfirmation),
        objc::method<&Impl::gestureRecognizerShouldBegin>(UIGestureRecognizer::sel::gestureRecognizerShouldBegin),
    });
}

// Runs with the class being set up. The methods are registered in four groups, whose order does
// not matter as long as no selector stands in two of them.
OBJC_IMPLEMENTATION(UITableView) {
    Impl::registerTable(cls);
    Impl::registerCells(cls);
    Impl::registerSelectionAndEditing(cls);
    Impl::registerPrivate(cls);
}
