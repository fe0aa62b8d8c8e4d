// UICollectionView, UICollectionReusableView and UICollectionViewCell: the layout's elements as
// views, with reuse, selection, batch updates and self-sizing cells.
#include "UIKit/UICollectionView.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSError.h"
#include "Foundation/NSKeyedArchiver.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIEvent.h"
#include "UIKit/UIStoryboard.h"
#include "objc/ScopedValue.h"

namespace {

using CV = UICollectionView::sel;
using R = UICollectionReusableView::sel;
using Attrs = UICollectionViewLayoutAttributes;
// Caps the passes in one layoutSubviews call, so cells whose preferred size changes the layout
// each time can't keep it looping for ever.
constexpr int kSelfSizingRounds = 8;

// A null object answers false, so one test covers both a missing delegate or data source and an
// optional method it leaves out.
bool answers(NSObject* o, SEL s) { return o && objc::send(o, NSObject::sel::respondsToSelector, s); }

// An element: category, kind ("" for cells), section, item.
using Key = std::tuple<unsigned long, std::string, long, long>;
// Absent parts become "" or 0, so equal elements give equal keys from one pass to the next. Tuples
// compare left to right, so maps with this key run by category, kind, section and then item.
Key keyOf(Attrs* a) {
    Ref<NSIndexPath> p = a->indexPath();
    Ref<NSString> kind = a->representedElementKind();
    return {a->representedElementCategory(), kind ? kind->utf8() : std::string(), p ? p->sectionValue() : 0, p ? p->rowValue() : 0};
}
// Category and kind are dropped. Note the swap: the key holds section before item, the factory
// takes item first.
Ref<NSIndexPath> pathOf(const Key& k) { return NSIndexPath::indexPathForItem(std::get<3>(k), std::get<2>(k)); }

}  // namespace

// UICollectionReusableView -----------------------------------------------------------------------

struct UICollectionReusableView::Impl {
    using RV = UICollectionReusableView;
    static Ref<NSString> reuseIdentifier(RV* self) { return self->reuseIdentifier_; }
    // dequeue and cellFromNib set this. A view without an identifier is not pooled when it leaves
    // the screen.
    static void _setReuseIdentifier(RV* self, NSString* identifier) { self->reuseIdentifier_ = identifier; }
    // A hook for subclasses: dequeue sends it to a pooled view before handing the view out, not to
    // a newly made one.
    static void prepareForReuse(RV*) {}
    // A hook for subclasses, sent at the end of apply, when frame, transform and alpha are already
    // in place.
    static void applyLayoutAttributes(RV*, Attrs*) {}
    // Handing back the same object means the view has no size wish of its own; cells override
    // this.
    static Ref<Attrs> preferredLayoutAttributesFittingAttributes(RV*, Attrs* attrs) { return Ref(attrs); }
    static Ref<Attrs> _layoutAttributes(RV* self) { return self->layoutAttributes_; }
    // Keeps a copy, so later changes the layout makes to its own object don't reach the view's
    // record. layoutElements reads the z index back from it when ordering views.
    static void _setLayoutAttributes(RV* self, Attrs* attrs) {
        self->layoutAttributes_ = attrs ? objc::ref_cast<Attrs>(attrs->copy()) : nullptr;
    }
    // Null until attributes have been applied to the view.
    static Ref<NSString> elementKind(RV* self) { return self->layoutAttributes_ ? self->layoutAttributes_->representedElementKind() : nullptr; }
};

// The cell class below registers its own versions of prepareForReuse and
// preferredLayoutAttributesFittingAttributes for the same selectors.
OBJC_IMPLEMENTATION(UICollectionReusableView) {
    objc::methods(cls, {
        OBJC_METHOD(reuseIdentifier),
        OBJC_METHOD(_setReuseIdentifier),
        OBJC_METHOD(prepareForReuse),
        OBJC_METHOD(applyLayoutAttributes),
        OBJC_METHOD(preferredLayoutAttributesFittingAttributes),
        OBJC_METHOD(_layoutAttributes),
        OBJC_METHOD(_setLayoutAttributes),
        OBJC_METHOD(elementKind),
    });
}

// UICollectionViewCell ---------------------------------------------------------------------------

struct UICollectionViewCell::Impl {
    using Cell = UICollectionViewCell;
    // Made on first request with the bounds the cell has at that moment; later calls return the
    // same view.
    static UIView* contentView(Cell* self) {
        if (!self->contentView_) {
            self->contentView_ = UIView::alloc()->initWithFrame(self->bounds());
            self->addSubview(self->contentView_);
        }
        return self->contentView_.get();
    }
    // Looks without creating: null as long as nobody has asked for contentView.
    static UIView* _existingContentView(Cell* self) { return self->contentView_.get(); }
    static UIView* backgroundView(Cell* self) { return self->backgroundView_.get(); }
    // The old view must leave the hierarchy before its reference is replaced. The new one goes in
    // at index 0, beneath the content and a showing selected background. Null just removes.
    static void setBackgroundView(Cell* self, UIView* v) {
        if (self->backgroundView_) self->backgroundView_->removeFromSuperview();
        self->backgroundView_ = v;
        if (v) self->insertSubviewAtIndex(v, 0);
        self->setNeedsLayout();
    }
    static UIView* selectedBackgroundView(Cell* self) { return self->selectedBackgroundView_.get(); }
    // The new view is not added here. refresh adds it at once if the cell is already selected or
    // highlighted, otherwise it waits for that.
    static void setSelectedBackgroundView(Cell* self, UIView* v) {
        if (self->selectedBackgroundView_) self->selectedBackgroundView_->removeFromSuperview();
        self->selectedBackgroundView_ = v;
        refresh(self);
    }
    // The selected background shows over the background and under the content while selected.
    static void refresh(Cell* self) {
        UIView* sel = self->selectedBackgroundView_.get();
        if (!sel) return;
        // Highlighting shows it too, so a cell that is both keeps it until both flags are off.
        bool show = self->selected_ || self->highlighted_;
        // Testing the superview makes repeated calls harmless: layoutElements sets the selection
        // on every pass, and a view already in place is not inserted again.
        if (show && sel->superview() != self) {
            if (self->backgroundView_) self->insertSubviewAboveSubview(sel, self->backgroundView_.get());
            else self->insertSubviewAtIndex(sel, 0);
        } else if (!show && sel->superview() == self) {
            sel->removeFromSuperview();
        }
        // A view just inserted has not been sized yet; layoutSubviews gives it the cell's bounds.
        self->setNeedsLayout();
    }
    static bool isSelected(Cell* self) { return self->selected_; }
    // The flag is written first because refresh decides from the flags. setHighlighted follows the
    // same order.
    static void setSelected(Cell* self, bool s) {
        self->selected_ = s;
        refresh(self);
    }
    static bool isHighlighted(Cell* self) { return self->highlighted_; }
    static void setHighlighted(Cell* self, bool h) {
        self->highlighted_ = h;
        refresh(self);
    }
    // The flags are cleared by message and not in the fields, so a subclass that overrides the
    // setters to change its look is reset as well. layoutElements puts the real selection back
    // afterwards.
    static void prepareForReuse(Cell* self) {
        objc::sendSuper(self, Cell::class_(), R::prepareForReuse);
        objc::send(self, sel::setSelected, false);
        objc::send(self, sel::setHighlighted, false);
    }
    // The selected background is sized only while it is inside the cell, and a view can opt out by
    // turning off translatesAutoresizingMaskIntoConstraints.
    static void layoutSubviews(Cell* self) {
        objc::sendSuper(self, Cell::class_(), UIView::sel::layoutSubviews);
        CGRect b = self->bounds();
        // Views laid out by constraints keep the frames their constraints give.
        for (UIView* v : {self->contentView_.get(), self->backgroundView_.get(), self->selectedBackgroundView_.get()})
            if (v && v->superview() == self && v->translatesAutoresizingMaskIntoConstraints()) v->setFrame(b);
    }
    // The size the content view's constraints ask for, starting from the size given.
    static Ref<Attrs> preferredLayoutAttributesFittingAttributes(Cell* self, Attrs* attrs) {
        // Works on a copy because layoutElements compares this result with the original; changing
        // the original would hide the difference.
        Ref<Attrs> out = objc::ref_cast<Attrs>(attrs->copy());
        // Reads the field and not contentView, so measuring a cell doesn't create a content view.
        UIView* content = self->contentView_.get();
        Ref<NSArray> cs = content ? content->constraints() : nullptr;
        // Without constraints there is nothing to measure, and the cell keeps the size the layout
        // gave it.
        if (!cs || !cs->count()) return out;
        // Both axes use the low fitting priority, so the given size is only a weak wish that the
        // content view's constraints can override.
        CGSize s = content->systemLayoutSizeFittingSize(attrs->size(), UILayoutPriorityFittingSizeLevel, UILayoutPriorityFittingSizeLevel);
        // Rounded up so that content is not cut by a fraction of a point: 100.2 by 40 becomes 101
        // by 40.
        objc::send(out.get(), Attrs::sel::setSize, CGSizeMake(std::ceil(s.width), std::ceil(s.height)));
        return out;
    }
};

OBJC_IMPLEMENTATION(UICollectionViewCell) {
    objc::methods(cls, {
        OBJC_METHOD(contentView),
        OBJC_METHOD(_existingContentView),
        OBJC_METHOD(backgroundView),
        OBJC_METHOD(setBackgroundView),
        OBJC_METHOD(selectedBackgroundView),
        OBJC_METHOD(setSelectedBackgroundView),
        OBJC_METHOD(isSelected),
        OBJC_METHOD(setSelected),
        OBJC_METHOD(isHighlighted),
        OBJC_METHOD(setHighlighted),
        objc::method<&Impl::prepareForReuse>(R::prepareForReuse),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        objc::method<&Impl::preferredLayoutAttributesFittingAttributes>(R::preferredLayoutAttributesFittingAttributes),
    });
}

// UICollectionView --------------------------------------------------------------------------------

struct UICollectionView::State {
    // Held strongly. setCollectionViewLayout also tells the layout which view it serves, and tells
    // the former one that it serves none.
    Ref<UICollectionViewLayout> layout;
    // Weak, so the view doesn't keep its data source alive. Once it is gone, askSections answers
    // zero sections.
    Weak<NSObject> dataSource;
    Ref<UIView> background;
    std::map<std::string, Class> cellClasses, supplementaryClasses;  // identifier / "kind|identifier"
    std::map<std::string, Ref<UINib>> cellNibs;                      // identifier (a class replaces a nib and back)
    CGRect makingFrame = CGRectZero;  // the frame of the element whose view is being asked for (new views start with it)
    std::map<std::string, std::vector<Ref<UICollectionReusableView>>> pools;  // "kind|identifier" ("|identifier" for cells)
    // Starts true so that the first use of the counts asks the data source.
    bool needsReload = true;
    // Items per section as last accepted; its length is the number of sections. During a batch it
    // still holds the numbers from before the update, which applyUpdates needs for its checks.
    std::vector<long> counts;
    // No real size is negative, so the first comparison in prepareIfNeeded always differs and the
    // layout gets prepared.
    CGSize preparedSize{-1, -1};
    // The views in place now, one per element. The key order lists cells by section and then by
    // item.
    std::map<Key, Ref<UICollectionReusableView>> visible;
    // In the order of selection and without duplicates. It covers items off screen too; cells
    // merely mirror it.
    std::vector<Ref<NSIndexPath>> selected;
    bool allowsSelection = true, multipleSelection = false;
    // Counts nested batches. While it is above zero, inserts and deletes are collected and not
    // applied.
    int updateDepth = 0;
    // Pairs of section and item. Deletes use the numbering before the update, inserts the
    // numbering after it.
    std::vector<std::pair<long, long>> pendingInserts, pendingDeletes;
};

// Defined here, after State, because unique_ptr needs the complete type to create and destroy it.
UICollectionView::UICollectionView() : state_(std::make_unique<State>()) {}
UICollectionView::~UICollectionView() = default;

// ensureLoaded turns the data source's answers into counts; layoutSubviews asks the layout for the
// attributes in the bounds and matches them with the visible map; views that drop out go through
// retire into the pools that dequeue draws from. Changes of data, layout or delegate adjust this
// state and call invalidate, and the next layout pass places the views. Messages are sent with
// objc::send where a subclass's override should count.
struct UICollectionView::Impl {
    using View = UICollectionView;
    static void registerView(Class cls);
    static void registerElements(Class cls);
    static void registerSelectionAndUpdates(Class cls);
    static State& st(View* self) { return *self->state_; }
    // Asks by message, so an overridden dataSource is respected. The returned reference keeps the
    // object alive while its methods are being called.
    static Ref<NSObject> dataSourceOf(View* self) { return objc::send(self, CV::dataSource); }
    static Ref<NSObject> delegateOf(View* self) { return objc::send(self, UIScrollView::sel::delegate); }
    static Ref<NSString> describe(View* self) {
        return NSString::stringWithFormat("UICollectionView (<UICollectionView: %s>)", objc::pointerText(self).c_str());
    }

    // A null layout raises before the superclass initializer runs. The layout is set by message,
    // which also attaches it to this view and marks it for preparation.
    static Ref<UICollectionView> initWithFrame_collectionViewLayout(View* self, CGRect frame, UICollectionViewLayout* layout) {
        if (!layout) NSException::raise(NSInvalidArgumentException, "UICollectionView must be initialized with a non-nil layout parameter");
        Ref<UIView> me = objc::sendSuper(self, View::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        objc::send(self, CV::setCollectionViewLayout, layout);
        self->setBackgroundColor(UIColor::systemBackgroundColor());
        return objc::ref_cast<UICollectionView>(me);
    }
    // A plain frame initializer has no layout to pass on, so it supplies a flow layout and joins
    // the main initializer.
    static Ref<UIView> initWithFrame(View* self, CGRect frame) {
        Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
        return objc::send(self, CV::initWithFrame_collectionViewLayout, frame, static_cast<UICollectionViewLayout*>(layout.get()));
    }
    static Ref<UIView> initWithCoder(View* self, NSCoder* coder) {
        Ref<UIView> me = objc::sendSuper(self, View::class_(), UIView::sel::initWithCoder, coder);
        // A layout already set by the time the superclass has decoded is kept; the flow layout is
        // only the fallback.
        if (me && !st(self).layout) {
            Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
            objc::send(self, CV::setCollectionViewLayout, static_cast<UICollectionViewLayout*>(layout.get()));
        }
        return me;
    }
    static Ref<UICollectionViewLayout> collectionViewLayout(View* self) { return st(self).layout; }
    static void setCollectionViewLayout(View* self, UICollectionViewLayout* layout) {
        State& s = st(self);
        // Setting the same layout again must not throw away the views in place.
        if (s.layout == layout) return;
        // The old layout is detached while the reference still holds it, so it doesn't go on
        // pointing at a view it no longer lays out.
        if (s.layout) objc::send(s.layout.get(), UICollectionViewLayout::sel::_setCollectionView, static_cast<UIView*>(nullptr));
        s.layout = layout;
        if (layout) objc::send(layout, UICollectionViewLayout::sel::_setCollectionView, static_cast<UIView*>(self));
        // The views in place were chosen and positioned by the old layout. They go to the pools,
        // while counts and selection stay, since the data has not changed.
        retireAll(self);
        invalidate(self);
    }
    static Ref<NSObject> dataSource(View* self) { return st(self).dataSource.lock(); }
    // Reloads even if the object is the same one, which drops the selection and makes the counts
    // be asked for again.
    static void setDataSource(View* self, id d) {
        st(self).dataSource = static_cast<NSObject*>(d);
        objc::send(self, CV::reloadData);
    }
    // A flow layout can take its item sizes from the delegate, so a new delegate means laying out
    // again.
    static void setDelegate(View* self, id d) {
        objc::sendSuper(self, View::class_(), UIScrollView::sel::setDelegate, d);
        invalidate(self);
    }
    static UIView* backgroundView(View* self) { return st(self).background.get(); }
    // Inserted lowest; layoutSubviews keeps it there and fits it to the bounds on each pass.
    static void setBackgroundView(View* self, UIView* v) {
        State& s = st(self);
        if (s.background) s.background->removeFromSuperview();
        s.background = v;
        if (v) self->insertSubviewAtIndex(v, 0);
        self->setNeedsLayout();
    }
    // Marks the layout as out of date and the view as needing a pass. Nothing is computed here, so
    // several changes in a row cost one pass.
    static void invalidate(View* self) {
        if (st(self).layout) objc::send(st(self).layout.get(), UICollectionViewLayout::sel::invalidateLayout);
        self->setNeedsLayout();
    }
    // Scrolling changes the origin of the bounds, so this runs as the view scrolls. Each real
    // change asks for a pass that brings elements in and out, but the layout is invalidated only
    // if it says the new bounds require it.
    static void setBounds(View* self, CGRect b) {
        CGRect before = self->bounds();
        objc::sendSuper(self, View::class_(), UIView::sel::setBounds, b);
        if (CGRectEqualToRect(before, b)) return;
        State& s = st(self);
        if (s.layout && objc::send(s.layout.get(), UICollectionViewLayout::sel::shouldInvalidateLayoutForBoundsChange, b)) objc::send(s.layout.get(), UICollectionViewLayout::sel::invalidateLayout);
        self->setNeedsLayout();
    }

    // Counts -----------------------------------------------------------------------------------------
    static long askItems(View* self, NSObject* ds, long section) {
        if (!answers(ds, CV::collectionView_numberOfItemsInSection.sel())) return 0;
        long n = objc::send(ds, CV::collectionView_numberOfItemsInSection, self, section);
        if (n < 0) NSException::raise(NSInternalInconsistencyException, "%@: the data source answered %ld items for section %ld", describe(self), n, section);
        return n;
    }
    // No data source means no sections, while one that doesn't implement the method means a single
    // section. A negative answer raises.
    static long askSections(View* self, NSObject* ds) {
        if (!ds) return 0;
        if (!answers(ds, CV::numberOfSectionsInCollectionView.sel())) return 1;
        long n = objc::send(ds, CV::numberOfSectionsInCollectionView, self);
        if (n < 0) NSException::raise(NSInternalInconsistencyException, "%@: the data source answered %ld sections", describe(self), n);
        return n;
    }
    static void ensureLoaded(View* self) {
        State& s = st(self);
        if (!s.needsReload) return;
        // Cleared before asking, so a data source that queries the view from inside its own
        // methods doesn't start the loading again.
        s.needsReload = false;
        Ref<NSObject> ds = dataSourceOf(self);
        long n = askSections(self, ds.get());
        // All sections exist with zero items before the first is asked for, so such a nested query
        // finds a valid list.
        s.counts.assign(n, 0);
        for (long i = 0; i < n; ++i) s.counts[i] = askItems(self, ds.get(), i);
    }
    // The views are retired first, while the old counts still stand for a delegate that hears of
    // cells leaving. The new counts are fetched on next use, not here.
    static void reloadData(View* self) {
        retireAll(self);
        st(self).selected.clear();
        st(self).needsReload = true;
        invalidate(self);
    }
    static long numberOfSections(View* self) {
        ensureLoaded(self);
        return long(st(self).counts.size());
    }
    // Loads the counts if needed, then raises for a section outside them: with two sections, 0 and
    // 1 are accepted, -1 and 2 are not.
    static long numberOfItemsInSection(View* self, long section) {
        ensureLoaded(self);
        State& s = st(self);
        if (section < 0 || section >= long(s.counts.size()))
            NSException::raise(NSRangeException, "%@: section %ld is beyond the %ld sections", describe(self), section, long(s.counts.size()));
        return s.counts[section];
    }

    // Registration and reuse ---------------------------------------------------------------------------
    static std::string poolKey(NSString* kind, NSString* identifier) {
        // A cell has no kind, so the identifier "row" gives "|row", while a supplementary view of
        // kind "H" gives "H|row". The two never share a pool.
        return (kind ? kind->utf8() : std::string()) + "|" + (identifier ? identifier->utf8() : std::string());
    }
    // The latest registration wins, so the nib entry is removed. Views already pooled under the
    // identifier stay and are reused before the new class is used. A null identifier is ignored.
    static void registerClass_forCellWithReuseIdentifier(View* self, Class c, NSString* identifier) {
        if (!identifier) return;
        st(self).cellClasses[identifier->utf8()] = c;
        st(self).cellNibs.erase(identifier->utf8());
    }
    static void registerNib_forCellWithReuseIdentifier(View* self, UINib* nib, NSString* identifier) {
        if (!identifier) return;
        st(self).cellNibs[identifier->utf8()] = nib;
        st(self).cellClasses.erase(identifier->utf8());
    }
    // A new cell from a nib: its first top-level collection view cell, which takes the identifier.
    static Ref<UICollectionViewCell> cellFromNib(View* self, UINib* nib, NSString* identifier) {
        Ref<NSArray> objects = nib->instantiateWithOwner(nullptr);
        for (id o : objects->items())
            if (auto* cell = objc::dyn<UICollectionViewCell>(o)) {
                // Without the identifier, retire would drop the cell and not pool it, and the nib
                // would be loaded again each time.
                objc::send(cell, R::_setReuseIdentifier, identifier);
                return Ref<UICollectionViewCell>(cell);
            }
        // Raising ends the function, so a nib without a cell never yields a null result.
        NSException::raise(NSInternalInconsistencyException, "%@: the nib registered for the identifier %@ holds no collection view cell",
                           describe(self), identifier);
    }
    static void registerClass_forSupplementaryViewOfKind_withReuseIdentifier(View* self, Class c, NSString* kind, NSString* identifier) {
        // Stored under the same combined key as the pool, so one string serves both lookups.
        st(self).supplementaryClasses[poolKey(kind, identifier)] = c;
    }
    // Takes the view pooled last, or makes one from the class. The class is needed only when the
    // pool is empty, so a null class is an error only then.
    static Ref<UICollectionReusableView> dequeue(View* self, const std::string& key, Class cls, NSString* identifier, const char* what) {
        auto& pool = st(self).pools[key];
        if (!pool.empty()) {
            Ref<UICollectionReusableView> v = pool.back();
            // Removed from the pool before prepareForReuse runs, so code in there that dequeues
            // again can't receive the same view.
            pool.pop_back();
            objc::send(v.get(), R::prepareForReuse);
            return v;
        }
        if (!cls)
            NSException::raise(NSInternalInconsistencyException,
                               "could not dequeue a view of kind: %s with identifier %@ - must register a nib or a class for the identifier",
                               what, identifier);
        // Outside makeView the frame is zero. Within it, the view starts with its element's frame,
        // so what it builds from its bounds has the right size.
        Ref<UICollectionReusableView> v =
            objc::ref_cast<UICollectionReusableView>(objc::init(objc::allocInstance(cls), UIView::sel::initWithFrame, st(self).makingFrame));
        // Set after the initializer, so the view can't read its identifier while it is being
        // created.
        objc::send(v.get(), R::_setReuseIdentifier, identifier);
        return v;
    }
    static Ref<UICollectionViewCell> dequeueReusableCellWithReuseIdentifier_forIndexPath(View* self, NSString* identifier, NSIndexPath*) {
        Class cls = nullptr;
        std::string key = poolKey(nullptr, identifier);
        if (identifier) {
            State& s = st(self);
            auto nib = s.cellNibs.find(identifier->utf8());
            // The nib is used only when nothing is pooled. With a pooled cell the code falls
            // through with a null class, which is fine because dequeue takes the pooled cell
            // before it looks at the class.
            if (nib != s.cellNibs.end() && nib->second && s.pools[key].empty()) return cellFromNib(self, nib->second.get(), identifier);
            if (auto it = s.cellClasses.find(identifier->utf8()); it != s.cellClasses.end()) cls = it->second;
        }
        return objc::ref_cast<UICollectionViewCell>(dequeue(self, key, cls, identifier, "UICollectionElementKindCell"));
    }
    static Ref<UICollectionReusableView> dequeueReusableSupplementaryViewOfKind_withReuseIdentifier_forIndexPath(View* self, NSString* kind,
                                                                                                               NSString* identifier, NSIndexPath*) {
        std::string key = poolKey(kind, identifier);
        auto it = st(self).supplementaryClasses.find(key);
        // An unregistered kind passes a null class, which raises in dequeue unless a view is
        // pooled. The temporary string behind c_str() lives until this call has finished.
        return dequeue(self, key, it == st(self).supplementaryClasses.end() ? nullptr : it->second, identifier,
                       kind ? kind->utf8().c_str() : "(null)");
    }
    // A view leaves the screen: the delegate hears of a cell, the view waits in its pool.
    static void retire(View* self, const Key& k, UICollectionReusableView* v) {
        // Leaving the superview gives up a reference; this one keeps the view alive through the
        // delegate call and into the pool.
        Ref<UICollectionReusableView> keep(v);
        v->removeFromSuperview();
        if (std::get<0>(k) == UICollectionElementCategoryCell) {
            Ref<NSObject> d = delegateOf(self);
            const auto& tell = CV::collectionView_didEndDisplayingCell_forItemAtIndexPath;
            if (answers(d, tell.sel())) objc::send(d.get(), tell, self, static_cast<UICollectionViewCell*>(v), pathOf(k));
        }
        // A view with no identifier could not be found again, so it is let go here.
        Ref<NSString> id = v->reuseIdentifier();
        if (!id) return;
        // Must build the same text as poolKey. A decoration view's identifier is its kind, so it
        // returns to "kind|kind", the key makeView uses for it.
        std::string kind = std::get<0>(k) == UICollectionElementCategoryCell ? std::string() : std::get<1>(k);
        st(self).pools[kind + "|" + id->utf8()].push_back(keep);
    }
    static void retireAll(View* self) {
        State& s = st(self);
        std::map<Key, Ref<UICollectionReusableView>> old;
        // The map is emptied before the loop, so a delegate called from retire sees no visible
        // elements and can't disturb the iteration.
        old.swap(s.visible);
        for (auto& [k, v] : old) retire(self, k, v.get());
    }

    // Views for elements ----------------------------------------------------------------------------------
    // A new view is made with the frame of the element it is asked for, as a view made for a place
    // starts there (what a cell builds from its bounds at creation takes that size).
    static Ref<UICollectionReusableView> makeView(View* self, Attrs* attrs, const Key& k) {
        // The data source calls the dequeue methods from inside its own, and those have no
        // attributes to look at; they read the frame from here.
        objc::ScopedValue making(st(self).makingFrame, attrs->frame());
        Ref<NSObject> ds = dataSourceOf(self);
        Ref<NSIndexPath> path = attrs->indexPath();
        Ref<NSString> kind = attrs->representedElementKind();
        switch (std::get<0>(k)) {
            case UICollectionElementCategoryCell: {
                // A data source without this method is treated like one that returned null: a cell
                // in the layout has to have a view.
                Ref<UICollectionViewCell> cell = answers(ds, CV::collectionView_cellForItemAtIndexPath.sel())
                                                     ? objc::send(ds.get(), CV::collectionView_cellForItemAtIndexPath, self, path)
                                                     : nullptr;
                if (!cell) {
                    Ref<NSString> source = ds ? ds->description() : NSStr("(null)");
                    NSException::raise(NSInternalInconsistencyException, "%@: the data source (%@) returned a nil cell for the item at index path %@",
                                       describe(self), source, NSStringFromIndexPath(path.get()));
                }
                return cell;
            }
            case UICollectionElementCategorySupplementaryView: {
                const auto& ask = CV::collectionView_viewForSupplementaryElementOfKind_atIndexPath;
                // Not implementing the method is allowed and gives null, on which layoutElements
                // skips the element. Implementing it and returning null raises.
                if (!answers(ds, ask.sel())) return nullptr;
                Ref<UICollectionReusableView> v = objc::send(ds.get(), ask, self, kind, path);
                if (!v)
                    NSException::raise(NSInternalInconsistencyException,
                                       "%@: the data source returned a nil view for the supplementary element of kind %@ at index path %@",
                                       describe(self), kind, NSStringFromIndexPath(path.get()));
                return v;
            }
            default: {
                // Decoration views come from the layout's registered classes and not from the data
                // source. The kind doubles as the reuse identifier.
                Class cls = objc::send(st(self).layout.get(), UICollectionViewLayout::sel::_decorationViewClassForKind, kind.get());
                return dequeue(self, poolKey(kind.get(), kind.get()), cls, kind.get(), kind ? kind->utf8().c_str() : "(null)");
            }
        }
    }
    // Runs for new and existing views alike, since an element already on screen may have been
    // moved.
    static void apply(UICollectionReusableView* v, Attrs* a) {
        objc::send(v, R::_setLayoutAttributes, a);
        // The frame of a transformed view depends on its transform, so a transform left from an
        // earlier pass is cleared before the frame is set. The new one follows, turning or scaling
        // the view about the place it was given.
        v->setTransform(CGAffineTransformIdentity);
        v->setFrame(a->frame());
        v->setTransform(objc::send(a, Attrs::sel::transform));
        v->setAlpha(objc::send(a, Attrs::sel::alpha));
        v->setHidden(objc::send(a, Attrs::sel::isHidden));
        objc::send(v->layer(), CALayer::sel::setZPosition, CGFloat(a->zIndex()));
        // Comes after the standard properties, so a subclass sees the final state and can adjust
        // it.
        objc::send(v, R::applyLayoutAttributes, a);
    }
    // A frame the view cannot take (NaN or infinite) is the layout's fault, named with the element.
    static void checkFrame(View* self, Attrs* a) {
        CGRect f = a->frame();
        if (std::isfinite(f.origin.x) && std::isfinite(f.origin.y) && std::isfinite(f.size.width) && std::isfinite(f.size.height)) return;
        Ref<NSIndexPath> path = a->indexPath();
        Ref<NSString> kind = a->representedElementKind();
        // The layout's class is named as well, because that is where the faulty numbers come from.
        NSException::raise(NSInternalInconsistencyException, "%@: the layout (%s) gave the %@ at index path %@ the frame %@, which is not finite",
                           describe(self), objc::class_getName(objc::object_getClass(st(self).layout.get())), kind ? kind : NSStr("cell"),
                           NSStringFromIndexPath(path.get()), NSStringFromCGRect(f));
    }
    // Filters out attributes that don't fit the current counts. With three items in a section,
    // item 2 passes and item 3 does not. For other categories only the section is checked, as
    // their item number is not an index into the data.
    static bool validElement(View* self, const Key& k) {
        State& s = st(self);
        long section = std::get<2>(k), item = std::get<3>(k);
        if (section < 0 || section >= long(s.counts.size())) return false;
        return std::get<0>(k) != UICollectionElementCategoryCell || (item >= 0 && item < s.counts[section]);
    }

    // Layout -----------------------------------------------------------------------------------------------
    static void layoutSubviews(View* self) {
        objc::sendSuper(self, View::class_(), UIView::sel::layoutSubviews);
        State& s = st(self);
        if (!s.layout) return;
        // Must precede the passes, since validElement reads the counts directly.
        ensureLoaded(self);
        if (s.background) {
            // The bounds move with scrolling, so following them keeps the background still on
            // screen.
            s.background->setFrame(self->bounds());
            self->sendSubviewToBack(s.background.get());
        }
        // Usually ends after the first pass; another follows only if a cell's preferred size
        // invalidated the layout.
        for (int round = 0; round < kSelfSizingRounds; ++round)
            if (!layoutElements(self)) break;
    }
    // The layout is prepared after an invalidation and when the size changed since it last was.
    static void prepareIfNeeded(View* self) {
        State& s = st(self);
        CGSize size = self->bounds().size;
        if (objc::send(s.layout.get(), UICollectionViewLayout::sel::_needsPrepare) || !CGSizeEqualToSize(size, s.preparedSize)) {
            // Recorded before prepareLayout runs, so a call that comes back here from inside it
            // already finds the size matching.
            s.preparedSize = size;
            objc::send(s.layout.get(), UICollectionViewLayout::sel::_didPrepare);
            objc::send(s.layout.get(), UICollectionViewLayout::sel::prepareLayout);
        }
    }
    // One pass; true when a self-sizing cell changed the layout (another pass is due).
    static bool layoutElements(View* self) {
        State& s = st(self);
        UICollectionViewLayout* layout = s.layout.get();
        prepareIfNeeded(self);
        CGSize content = objc::send(layout, UICollectionViewLayout::sel::collectionViewContentSize);
        // The size is sent on only when it differs, which spares the scroll view needless work on
        // each pass.
        if (!CGSizeEqualToSize(content, self->contentSize())) objc::send(self, UIScrollView::sel::setContentSize, content);
        CGRect b = self->bounds();
        // The origin of the bounds is the scroll offset, so this asks for what can be seen now, in
        // content coordinates.
        Ref<NSArray> elements = objc::send(layout, UICollectionViewLayout::sel::layoutAttributesForElementsInRect, b);
        std::map<Key, Ref<Attrs>> wanted;
        if (elements)
            for (Attrs* a : elements->of<Attrs>()) {
                Key k = keyOf(a);
                if (!validElement(self, k)) continue;
                checkFrame(self, a);
                // If the layout lists an element twice, the later attributes replace the earlier
                // ones.
                wanted[k] = Ref(a);
            }
        // Collected first because erasing from the map during the loop would invalidate its
        // iterator. Retiring before any view is made also lets new elements reuse views that leave
        // in the same pass.
        std::vector<Key> gone;
        for (auto& [k, v] : s.visible)
            if (!wanted.count(k)) gone.push_back(k);
        for (const Key& k : gone) {
            Ref<UICollectionReusableView> v = s.visible[k];
            // Erased before retire, so a delegate that asks for visible cells no longer finds this
            // one. The local reference keeps the view alive.
            s.visible.erase(k);
            retire(self, k, v.get());
        }
        Ref<NSObject> d = delegateOf(self);
        bool invalidated = false;
        for (auto& [k, a] : wanted) {
            Ref<UICollectionReusableView> v;
            bool fresh = false;
            if (auto it = s.visible.find(k); it != s.visible.end()) {
                v = it->second;
            } else {
                v = makeView(self, a.get(), k);
                // A supplementary view the data source doesn't provide is left out.
                if (!v) continue;
                fresh = true;
                s.visible[k] = v;
                // New views start at the bottom, just above the background if there is one; the
                // ordering step below raises those that belong higher.
                if (s.background) self->insertSubviewAboveSubview(v, s.background.get());
                else self->insertSubviewAtIndex(v, 0);
            }
            apply(v.get(), a.get());
            if (std::get<0>(k) == UICollectionElementCategoryCell) {
                auto* cell = static_cast<UICollectionViewCell*>(v.get());
                // Taken from the selection list on every pass, because a reused cell was reset and
                // an item may have been selected while off screen.
                objc::send(cell, UICollectionViewCell::sel::setSelected, isSelected(self, std::get<2>(k), std::get<3>(k)));
                Ref<Attrs> preferred = objc::send(v.get(), R::preferredLayoutAttributesFittingAttributes, a.get());
                // The cell states its wish and the layout decides whether it matters.
                if (objc::send(s.layout.get(), UICollectionViewLayout::sel::shouldInvalidateLayoutForPreferredLayoutAttributes_withOriginalAttributes, preferred.get(), a.get())) {
                    // Only noted here. The remaining cells are still handled with the same set of
                    // attributes, and the layout is invalidated once after the loop.
                    invalidated = true;
                }
                // Told once per appearance, after the cell is in place with its frame and
                // selection. Cells that stay on screen are not announced again.
                if (fresh) {
                    const auto& tell = CV::collectionView_willDisplayCell_forItemAtIndexPath;
                    if (answers(d, tell.sel())) objc::send(d.get(), tell, self, cell, pathOf(k));
                }
            } else if (fresh && std::get<0>(k) == UICollectionElementCategorySupplementaryView) {
                // Decoration views are not reported to the delegate.
                const auto& tell = CV::collectionView_willDisplaySupplementaryView_forElementKind_atIndexPath;
                if (answers(d, tell.sel())) objc::send(d.get(), tell, self, v.get(), NSStr(std::get<1>(k)), pathOf(k));
            }
        }
        // Supplementary and decoration views over the cells, then by z index.
        std::vector<std::pair<std::pair<long, int>, UIView*>> order;
        for (auto& [k, v] : s.visible) {
            Ref<Attrs> a = objc::send(v.get(), R::_layoutAttributes);
            int rank = std::get<0>(k) == UICollectionElementCategoryCell ? 0 : 1;
            // Pairs compare z index first, then rank. At the same z index a header (0, 1) comes
            // after a cell (0, 0); a cell with z index 1 gives (1, 0) and comes after both.
            order.push_back({{a ? a->zIndex() : 0, rank}, v.get()});
        }
        // A stable sort leaves equal entries in key order, so the stacking doesn't change from
        // pass to pass.
        std::stable_sort(order.begin(), order.end(), [](auto& x, auto& y) { return x.first < y.first; });
        // Views are brought forward one by one, so a later entry ends above an earlier one. Cells
        // with z index 0 are left where they are, which saves moving most views.
        for (auto& [rank, v] : order)
            if (rank.first != 0 || rank.second != 0) self->bringSubviewToFront(v);
        if (invalidated) objc::send(layout, UICollectionViewLayout::sel::invalidateLayout);
        return invalidated;
    }

    // Queries ----------------------------------------------------------------------------------------------
    static Ref<NSArray> visibleCells(View* self) {
        // Listed by section and item, following the key order of the map.
        // indexPathsForVisibleItems uses the same order, so the two arrays match position by
        // position.
        auto out = NSMutableArray::array();
        for (auto& [k, v] : st(self).visible)
            if (std::get<0>(k) == UICollectionElementCategoryCell) out->addObject(v);
        return out;
    }
    static Ref<NSArray> indexPathsForVisibleItems(View* self) {
        auto out = NSMutableArray::array();
        for (auto& [k, v] : st(self).visible)
            if (std::get<0>(k) == UICollectionElementCategoryCell) out->addObject(pathOf(k));
        return out;
    }
    // Finds cells in place only; an item off screen gives null even if it exists. The empty kind
    // must match what keyOf writes for cells.
    static UICollectionViewCell* cellForItemAtIndexPath(View* self, NSIndexPath* p) {
        if (!p) return nullptr;
        auto it = st(self).visible.find(Key{UICollectionElementCategoryCell, std::string(), p->sectionValue(), p->rowValue()});
        return it == st(self).visible.end() ? nullptr : static_cast<UICollectionViewCell*>(it->second.get());
    }
    // Compares pointers through the visible cells. applyUpdates moves the keys, so the path is
    // current after inserts and deletes, and a cell waiting in a pool gives null.
    static Ref<NSIndexPath> indexPathForCell(View* self, UICollectionViewCell* cell) {
        for (auto& [k, v] : st(self).visible)
            if (v.get() == cell && std::get<0>(k) == UICollectionElementCategoryCell) return pathOf(k);
        return nullptr;
    }
    // The item at a point: among the layout's elements for the rectangle a layout pass asks for (the
    // bounds) when the point lies inside the bounds, else for a one-point rectangle at the point, the
    // frontmost cell whose frame holds the point (the higher z index, then the later in the list).
    static Ref<NSIndexPath> indexPathForItemAtPoint(View* self, CGPoint p) {
        if (!st(self).layout) return nullptr;
        // The question can come before the first layout pass, so counts and layout are brought up
        // to date here.
        ensureLoaded(self);
        prepareIfNeeded(self);
        CGRect b = self->bounds();
        CGRect r = CGRectContainsPoint(b, p) ? b : CGRectMake(p.x, p.y, 1, 1);
        Ref<NSArray> elements = objc::send(st(self).layout.get(), UICollectionViewLayout::sel::layoutAttributesForElementsInRect, r);
        Ref<NSIndexPath> found;
        // Has no meaning until something is found, which is why the test checks found before
        // comparing.
        long front = 0;
        if (elements)
            for (Attrs* a : elements->of<Attrs>())
                if (a->representedElementCategory() == UICollectionElementCategoryCell && CGRectContainsPoint(a->frame(), p) &&
                    validElement(self, keyOf(a)) && (!found || a->zIndex() >= front)) {
                    found = a->indexPath();
                    front = a->zIndex();
                }
        return found;
    }
    // A null kind gives an empty array.
    static Ref<NSArray> visibleSupplementaryViewsOfKind(View* self, NSString* kind) {
        auto out = NSMutableArray::array();
        for (auto& [k, v] : st(self).visible)
            if (std::get<0>(k) == UICollectionElementCategorySupplementaryView && kind && std::get<1>(k) == kind->utf8()) out->addObject(v);
        return out;
    }
    // The path must match the item number the layout gave the view, not only its section.
    static UICollectionReusableView* supplementaryViewForElementKind_atIndexPath(View* self, NSString* kind, NSIndexPath* p) {
        if (!kind || !p) return nullptr;
        auto it = st(self).visible.find(Key{UICollectionElementCategorySupplementaryView, kind->utf8(), p->sectionValue(), p->rowValue()});
        return it == st(self).visible.end() ? nullptr : it->second.get();
    }
    // Asks the layout itself, so unlike cellForItemAtIndexPath it can answer for items that are
    // off screen.
    static Ref<Attrs> layoutAttributesForItemAtIndexPath(View* self, NSIndexPath* p) {
        return st(self).layout ? objc::send(st(self).layout.get(), UICollectionViewLayout::sel::layoutAttributesForItemAtIndexPath, p) : nullptr;
    }
    static void scrollToItemAtIndexPath_atScrollPosition_animated(View* self, NSIndexPath* p, unsigned long position, bool animated) {
        ensureLoaded(self);
        // Brings the content size and the layout up to date first, as the target and its limits
        // are computed from them.
        self->layoutIfNeeded();
        Ref<Attrs> a = objc::send(self, CV::layoutAttributesForItemAtIndexPath, p);
        if (!a) NSException::raise(NSRangeException, "%@: attempt to scroll to invalid index path: %@", describe(self), NSStringFromIndexPath(p));
        CGRect f = a->frame(), b = self->bounds();
        UIEdgeInsets in = self->adjustedContentInset();
        CGSize c = self->contentSize();
        CGPoint o = b.origin;
        // The width and height left between the insets, in which the item is to be placed.
        CGFloat vw = b.size.width - in.left - in.right, vh = b.size.height - in.top - in.bottom;
        // An axis with no bit set keeps its current offset. Take an item from y 500 to 600, a top
        // inset of 20 and bounds 420 high, so vh is 400: top gives 480, centred 550 - 20 - 200 =
        // 330, and bottom 600 - 20 - 400 = 180.
        if (position & UICollectionViewScrollPositionTop) o.y = f.origin.y - in.top;
        if (position & UICollectionViewScrollPositionCenteredVertically) o.y = CGRectGetMidY(f) - in.top - vh / 2;
        if (position & UICollectionViewScrollPositionBottom) o.y = CGRectGetMaxY(f) - in.top - vh;
        if (position & UICollectionViewScrollPositionLeft) o.x = f.origin.x - in.left;
        if (position & UICollectionViewScrollPositionCenteredHorizontally) o.x = CGRectGetMidX(f) - in.left - vw / 2;
        if (position & UICollectionViewScrollPositionRight) o.x = CGRectGetMaxX(f) - in.left - vw;
        // Keeps the offset within the scrollable range. The inner max matters when the content is
        // smaller than the view: content 200 wide in bounds of 320 without insets gives an upper
        // limit of -120, raised to 0, since clamp needs its limits in order.
        o.x = std::clamp<CGFloat>(o.x, -in.left, std::max<CGFloat>(-in.left, c.width + in.right - b.size.width));
        o.y = std::clamp<CGFloat>(o.y, -in.top, std::max<CGFloat>(-in.top, c.height + in.bottom - b.size.height));
        objc::send(self, UIScrollView::sel::setContentOffset_animated, o, animated);
        // Places the elements for an offset that has already changed before the caller goes on to
        // look for cells.
        self->layoutIfNeeded();
    }

    // Selection ----------------------------------------------------------------------------------------------
    static bool isSelected(View* self, long section, long item) {
        // Compares section and item numbers, so it makes no difference which index path object was
        // used to select.
        for (auto& p : st(self).selected)
            if (p->sectionValue() == section && p->rowValue() == item) return true;
        return false;
    }
    template <bool State::*Field>
    static bool getFlag(View* self) {
        return st(self).*Field;
    }
    template <bool State::*Field>
    static void setFlag(View* self, bool b) {
        // Only the flag changes: items already selected stay selected when a flag is turned off.
        st(self).*Field = b;
    }
    // Selection by code: the delegate is not told. Reports to it are made by
    // _userSelectItemAtIndexPath.
    static void selectItemAtIndexPath_animated_scrollPosition(View* self, NSIndexPath* p, bool animated, unsigned long position) {
        State& s = st(self);
        if (!p) {
            while (!s.selected.empty()) objc::send(self, CV::deselectItemAtIndexPath_animated, s.selected.back().get(), animated);
            return;
        }
        if (!s.multipleSelection) {
            // Loops over a copy because each deselect erases from the list. The item being
            // selected is skipped, so selecting it again doesn't make it flicker off.
            std::vector<Ref<NSIndexPath>> old = s.selected;
            for (auto& q : old)
                if (!q->isEqual(Ref<objc_object>(p))) objc::send(self, CV::deselectItemAtIndexPath_animated, q.get(), animated);
        }
        // Guards against a second entry for the same item.
        if (!isSelected(self, p->sectionValue(), p->rowValue())) s.selected.push_back(Ref(p));
        // A cell off screen gets its state from the list when layoutElements brings it in.
        if (UICollectionViewCell* cell = cellForItemAtIndexPath(self, p)) objc::send(cell, UICollectionViewCell::sel::setSelected, true);
        if (position != UICollectionViewScrollPositionNone) objc::send(self, CV::scrollToItemAtIndexPath_atScrollPosition_animated, p, position, animated);
    }
    static void deselectItemAtIndexPath_animated(View* self, NSIndexPath* p, bool) {
        if (!p) return;
        auto& sel = st(self).selected;
        // Removes entries by equality, not identity. A path that is not selected changes nothing
        // in the list.
        sel.erase(std::remove_if(sel.begin(), sel.end(), [&](const Ref<NSIndexPath>& q) { return q->isEqual(Ref<objc_object>(p)); }), sel.end());
        if (UICollectionViewCell* cell = cellForItemAtIndexPath(self, p)) objc::send(cell, UICollectionViewCell::sel::setSelected, false);
    }
    // A new array in the order of selection, so the caller may keep it while the selection
    // changes.
    static Ref<NSArray> indexPathsForSelectedItems(View* self) {
        auto out = NSMutableArray::array();
        for (auto& p : st(self).selected) out->addObject(p);
        return out;
    }
    // Selection by touch, with the delegate involved: it may refuse first and is told afterwards.
    // A delegate without the should-select method counts as agreeing.
    static void _userSelectItemAtIndexPath(View* self, NSIndexPath* p) {
        State& s = st(self);
        if (!p || !s.allowsSelection) return;
        Ref<NSObject> d = delegateOf(self);
        if (answers(d, CV::collectionView_shouldSelectItemAtIndexPath.sel()) &&
            !objc::send(d.get(), CV::collectionView_shouldSelectItemAtIndexPath, self, p))
            return;
        // With multiple selection, touching a selected item deselects it. In single mode the item
        // stays selected and the delegate hears of the selection again.
        if (s.multipleSelection && isSelected(self, p->sectionValue(), p->rowValue())) {
            objc::send(self, CV::deselectItemAtIndexPath_animated, p, false);
            if (answers(d, CV::collectionView_didDeselectItemAtIndexPath.sel())) objc::send(d.get(), CV::collectionView_didDeselectItemAtIndexPath, self, p);
            return;
        }
        objc::send(self, CV::selectItemAtIndexPath_animated_scrollPosition, p, false, static_cast<unsigned long>(UICollectionViewScrollPositionNone));
        if (answers(d, CV::collectionView_didSelectItemAtIndexPath.sel())) objc::send(d.get(), CV::collectionView_didSelectItemAtIndexPath, self, p);
    }
    static void touchesEnded_withEvent(View* self, NSSet* touches, UIEvent* event) {
        // The scroll view handles the touch first, and its drag flag is read after that.
        objc::sendSuper(self, View::class_(), UIResponder::sel::touchesEnded_withEvent, touches, event);
        if (objc::send(self, UIScrollView::sel::_lastTouchWasDrag)) return;  // a drag selects nothing
        auto* touch = objc::dyn<UITouch>(touches ? touches->anyObject() : nullptr);
        if (!touch) return;
        // The location is in the view's own coordinates, which include the scroll offset just as
        // the layout's frames do. A touch between items finds no path and leaves the selection
        // alone.
        Ref<NSIndexPath> p = objc::send(self, CV::indexPathForItemAtPoint, touch->locationInView(self));
        if (p) objc::send(self, CV::_userSelectItemAtIndexPath, p.get());
    }

    // Updates ----------------------------------------------------------------------------------------------
    static void performBatchUpdates_completion(View* self, std::function<void()> updates, std::function<void(bool)> completion) {
        // The old counts must be known before the block changes the data; afterwards the data
        // source already answers the new numbers.
        ensureLoaded(self);
        ++st(self).updateDepth;
        try {
            if (updates) updates();
        } catch (...) {
            // An exception from the block must not leave the depth raised, or later inserts and
            // deletes would be collected and never applied by themselves.
            --st(self).updateDepth;
            throw;
        }
        --st(self).updateDepth;
        applyUpdates(self);
        // The pass runs before the completion, so the completion finds the new cells in place.
        self->layoutIfNeeded();
        if (completion) completion(true);
    }
    static void collect(View* self, NSArray* paths, std::vector<std::pair<long, long>>& into) {
        ensureLoaded(self);
        if (paths)
            for (NSIndexPath* p : paths->of<NSIndexPath>()) into.push_back({p->sectionValue(), p->rowValue()});
        // Outside a batch each call is a whole update, so the data source must already answer the
        // new count when it is made.
        if (st(self).updateDepth == 0) applyUpdates(self);
    }
    static void insertItemsAtIndexPaths(View* self, NSArray* paths) { collect(self, paths, st(self).pendingInserts); }
    static void deleteItemsAtIndexPaths(View* self, NSArray* paths) { collect(self, paths, st(self).pendingDeletes); }
    // Retires the cells on screen, and the next pass asks the data source for them again. Items
    // off screen need nothing, as their cells are requested when they appear. Counts and selection
    // are untouched.
    static void reloadItemsAtIndexPaths(View* self, NSArray* paths) {
        State& s = st(self);
        for (NSIndexPath* p : paths->of<NSIndexPath>()) {
            Key k{UICollectionElementCategoryCell, std::string(), p->sectionValue(), p->rowValue()};
            if (auto it = s.visible.find(k); it != s.visible.end()) {
                Ref<UICollectionReusableView> v = it->second;
                s.visible.erase(it);
                retire(self, k, v.get());
            }
        }
        invalidate(self);
    }
    // An update's index paths against the counts before it (deletes) or after it (inserts): each in
    // range and named once.
    using Paths = std::vector<std::pair<long, long>>;
    static void checkPaths(View* self, const Paths& paths, const std::vector<long>& counts, const char* verb, const char* when) {
        std::set<std::pair<long, long>> seen;
        for (auto [section, item] : paths) {
            if (section < 0 || section >= long(counts.size()))
                NSException::raise(NSInternalInconsistencyException, "%@: attempt to %s item %ld of section %ld, but there are only %ld sections %s the update",
                                   describe(self), verb, item, section, long(counts.size()), when);
            if (item < 0 || item >= counts[section])
                NSException::raise(NSInternalInconsistencyException,
                                   "%@: attempt to %s item %ld of section %ld, which only contains %ld items %s the update", describe(self), verb,
                                   item, section, counts[section], when);
            // insert reports false when the pair is already in the set, which marks a duplicate.
            if (!seen.insert({section, item}).second)
                NSException::raise(NSInternalInconsistencyException, "%@: attempt to %s item %ld of section %ld twice in one update",
                                   describe(self), verb, item, section);
        }
    }
    // Where each item of a section goes: the items that stay keep their order and fill the places
    // the inserted items leave free; -1 for a deleted item.
    static std::vector<long> moves(long before, long section, const Paths& ins, const Paths& del) {
        // Say four items, with item 1 deleted and a new item inserted at 0. Place 0 is taken, so
        // old item 0 goes to 1; item 1 stays at -1; items 2 and 3 go to 2 and 3. The result is {1,
        // -1, 2, 3}.
        std::set<long> inserted, deleted;
        for (auto [s, i] : ins)
            if (s == section) inserted.insert(i);
        for (auto [s, i] : del)
            if (s == section) deleted.insert(i);
        std::vector<long> to(before, -1);
        long next = 0;
        for (long i = 0; i < before; ++i) {
            if (deleted.count(i)) continue;
            while (inserted.count(next)) ++next;
            to[i] = next++;
        }
        return to;
    }
    // An index outside the table gives -1, just like a deleted item, so callers have a single case
    // to drop.
    static long destination(const std::vector<std::vector<long>>& to, long section, long item) {
        if (section < 0 || section >= long(to.size()) || item < 0 || item >= long(to[section].size())) return -1;
        return to[section][item];
    }
    // The inserts and deletes collected: checked against the data source's new counts, then the
    // views and the selection of the items that stay move to their new index paths (the data source
    // is not asked for them again) and the deleted items' views leave.
    static void applyUpdates(View* self) {
        State& s = st(self);
        // Taken out and cleared before the checks, so an update that raises doesn't leave its
        // paths for the next one. The explicit clear is there because a moved-from vector has no
        // guaranteed content.
        Paths ins = std::move(s.pendingInserts), del = std::move(s.pendingDeletes);
        s.pendingInserts.clear();
        s.pendingDeletes.clear();
        if (ins.empty() && del.empty()) return;
        // Deletes refer to the old numbering, so they can be checked before the data source is
        // asked.
        checkPaths(self, del, s.counts, "delete", "before");
        Ref<NSObject> ds = dataSourceOf(self);
        long sections = askSections(self, ds.get());
        // Updates insert and delete items, not sections, so the number of sections must not
        // change.
        if (sections != long(s.counts.size()))
            NSException::raise(NSInternalInconsistencyException,
                               "Invalid update: invalid number of sections. The number of sections contained in the collection view after "
                               "the update (%ld) must be equal to the number of sections contained in the collection view before the update (%ld).",
                               sections, long(s.counts.size()));
        std::vector<long> now(sections);
        for (long i = 0; i < sections; ++i) {
            long inserted = std::count_if(ins.begin(), ins.end(), [&](auto& p) { return p.first == i; });
            long deleted = std::count_if(del.begin(), del.end(), [&](auto& p) { return p.first == i; });
            now[i] = askItems(self, ds.get(), i);
            // With 5 items before, 2 inserted and 1 deleted, the data source has to answer 6.
            if (now[i] != s.counts[i] + inserted - deleted)
                NSException::raise(NSInternalInconsistencyException,
                                   "Invalid update: invalid number of items in section %ld. The number of items contained in an existing "
                                   "section after the update (%ld) must be equal to the number of items contained in that section before "
                                   "the update (%ld), plus or minus the number of items inserted or deleted from that section (%ld "
                                   "inserted, %ld deleted).",
                                   i, now[i], s.counts[i], inserted, deleted);
        }
        checkPaths(self, ins, now, "insert", "after");
        std::vector<std::vector<long>> to(sections);
        for (long i = 0; i < sections; ++i) to[i] = moves(s.counts[i], i, ins, del);
        // Replaced only after all checks have passed; a raise before this leaves counts, views and
        // selection as they were.
        s.counts = now;
        std::map<Key, Ref<UICollectionReusableView>> old;
        // The map is rebuilt from empty, because moving keys in place could overwrite a view that
        // has not moved yet, as when item 1 goes to 2 while 2 goes to 3.
        old.swap(s.visible);
        for (auto& [k, v] : old) {
            // Supplementary and decoration views keep their keys; the next pass repositions or
            // retires them.
            if (std::get<0>(k) != UICollectionElementCategoryCell) {
                s.visible[k] = v;
                continue;
            }
            long moved = destination(to, std::get<2>(k), std::get<3>(k));
            // The delegate gets the index path the cell had before the update. A cell that stays
            // is stored under its new item number, without a new request to the data source.
            if (moved < 0) retire(self, k, v.get());
            else s.visible[Key{std::get<0>(k), std::get<1>(k), std::get<2>(k), moved}] = v;
        }
        // Selected items move in the same way, off screen ones included, and deleted ones drop
        // out. The order of selection is kept.
        std::vector<Ref<NSIndexPath>> selected;
        for (auto& p : s.selected)
            if (long moved = destination(to, p->sectionValue(), p->rowValue()); moved >= 0) selected.push_back(NSIndexPath::indexPathForItem(moved, p->sectionValue()));
        s.selected = std::move(selected);
        // The keys have changed but the frames have not; the next pass moves the views.
        invalidate(self);
    }
};

// Functions for selectors owned by a superclass name that selector explicitly, which makes them
// overrides; the others use this class's own selectors.
void UICollectionView::Impl::registerView(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(initWithFrame_collectionViewLayout),
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(collectionViewLayout),
        OBJC_METHOD(setCollectionViewLayout),
        OBJC_METHOD(dataSource),
        OBJC_METHOD(setDataSource),
        objc::method<&Impl::setDelegate>(UIScrollView::sel::setDelegate),
        objc::method<&Impl::setBounds>(UIView::sel::setBounds),
        OBJC_METHOD(backgroundView),
        OBJC_METHOD(setBackgroundView),
        OBJC_METHOD(reloadData),
        OBJC_METHOD(numberOfSections),
        OBJC_METHOD(numberOfItemsInSection),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
    });
}

void UICollectionView::Impl::registerElements(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(registerClass_forCellWithReuseIdentifier),
        OBJC_METHOD(registerClass_forSupplementaryViewOfKind_withReuseIdentifier),
        OBJC_METHOD(registerNib_forCellWithReuseIdentifier),
        OBJC_METHOD(dequeueReusableCellWithReuseIdentifier_forIndexPath),
        OBJC_METHOD(dequeueReusableSupplementaryViewOfKind_withReuseIdentifier_forIndexPath),
        OBJC_METHOD(visibleCells),
        OBJC_METHOD(indexPathsForVisibleItems),
        OBJC_METHOD(cellForItemAtIndexPath),
        OBJC_METHOD(indexPathForCell),
        OBJC_METHOD(indexPathForItemAtPoint),
        OBJC_METHOD(visibleSupplementaryViewsOfKind),
        OBJC_METHOD(supplementaryViewForElementKind_atIndexPath),
        OBJC_METHOD(layoutAttributesForItemAtIndexPath),
        OBJC_METHOD(scrollToItemAtIndexPath_atScrollPosition_animated),
    });
}

// One pair of templates serves both flags, with the State field chosen by the template argument.
void UICollectionView::Impl::registerSelectionAndUpdates(Class cls) {
    objc::methods(cls, {
        objc::method<&Impl::getFlag<&State::allowsSelection>>(sel::allowsSelection),
        objc::method<&Impl::setFlag<&State::allowsSelection>>(sel::setAllowsSelection),
        objc::method<&Impl::getFlag<&State::multipleSelection>>(sel::allowsMultipleSelection),
        objc::method<&Impl::setFlag<&State::multipleSelection>>(sel::setAllowsMultipleSelection),
        OBJC_METHOD(selectItemAtIndexPath_animated_scrollPosition),
        OBJC_METHOD(deselectItemAtIndexPath_animated),
        OBJC_METHOD(indexPathsForSelectedItems),
        OBJC_METHOD(_userSelectItemAtIndexPath),
        objc::method<&Impl::touchesEnded_withEvent>(UIResponder::sel::touchesEnded_withEvent),
        OBJC_METHOD(performBatchUpdates_completion),
        OBJC_METHOD(insertItemsAtIndexPaths),
        OBJC_METHOD(deleteItemsAtIndexPaths),
        OBJC_METHOD(reloadItemsAtIndexPaths),
    });
}

// All three groups are needed: a function left out of them can't be reached by message.
OBJC_IMPLEMENTATION(UICollectionView) {
    Impl::registerView(cls);
    Impl::registerElements(cls);
    Impl::registerSelectionAndUpdates(cls);
}
