// UIPickerView: components, rows in view, row content precedence, selection and taps (see
// UIPickerView.h).
#include "UIKit/UIPickerView.h"
#include "UIKit/UIPickerView_internal.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSError.h"
#include "UIKit/UIControlDrawing_internal.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScrollView.h"

// A column of rows. A touch that begins over it is followed here until it ends: where it began
// (picker coordinates), to tell a drag that turns the wheel from a tap on a row.
class UIPickerTableView : public UIScrollView {
    OBJC_CLASS(UIPickerTableView, UIScrollView)
public:
    // True from touchesBegan until touchesEnded or touchesCancelled, on at most one column at a
    // time, since touchesBegan clears it on all columns before setting it on one.
    bool touched = false;
    // Meaningful only while touched is true; it isn't reset when the touch ends.
    CGPoint touchStart{};
};
OBJC_IMPLEMENTATION(UIPickerTableView) {}

namespace {


constexpr CGSize kPickerSize = {320, 216};
constexpr CGFloat kDefaultRowHeight = 32;
constexpr CGFloat kComponentSpacing = 8;
constexpr CGFloat kPickerMargin = 8;
constexpr CGFloat kRowFontSize = 21;
// Alpha lost per row of distance from the selection: 1, 0.78, 0.56, 0.34, after which
// layoutSubviews holds it at 0.2.
constexpr CGFloat kRowFade = 0.22;
constexpr CGFloat kSelectionBandRadius = 8;
// How far a touch may move, in points, and still be a tap on a row rather than a turn of the wheel.
constexpr CGFloat kTapMovement = 10;

// A null object answers false, so callers can pass the result of locking a data source or delegate
// that is gone or was never set.
bool responds(id o, SEL s) { return o && objc::send(o, NSObject::sel::respondsToSelector, s); }

}  // namespace

// The method bodies, as static functions taking the picker explicitly; the table at the end of the
// file binds those that answer messages. Column state is loaded lazily: setting the data source or
// delegate only clears loaded_, and the next layout or count query reloads through ensureLoaded.
// Layout then builds row views around each column's selected row, and the touch methods change
// that row and lay out again.
struct UIPickerView::Impl {
    static Ref<UIView> initWithFrame(UIPickerView* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, UIPickerView::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        self->setOpaque(false);
        // The selection band is placed from the bounds, so a change of size has to draw it again
        // rather than stretch the old drawing.
        self->setContentModeValue(UIViewContentModeRedraw, uikit::key);
        return me;
    }
    static Ref<NSObject> dataSource(UIPickerView* self) { return self->dataSource_.lock(); }
    static void setDataSource(UIPickerView* self, id d) {
        self->dataSource_ = static_cast<NSObject*>(d);
        // Nothing is asked of the data source here; the counts are fetched at the next layout or
        // at the first query that calls ensureLoaded.
        self->loaded_ = false;
        self->setNeedsLayout();
    }
    static Ref<NSObject> delegate(UIPickerView* self) { return self->delegate_.lock(); }
    static void setDelegate(UIPickerView* self, id d) {
        self->delegate_ = static_cast<NSObject*>(d);
        // Row content comes from the delegate, so a new one needs a full reload, which also drops
        // the row views the former one supplied.
        self->loaded_ = false;
        self->setNeedsLayout();
    }
    static void ensureLoaded(UIPickerView* self) {
        // Sent as a message rather than called directly, so a subclass's own reloadAllComponents
        // takes part in lazy loading too.
        if (!self->loaded_) objc::send(self, UIPickerView::sel::reloadAllComponents);
    }
    static long numberOfComponents(UIPickerView* self) {
        ensureLoaded(self);
        return long(self->columns_.size());
    }
    static long numberOfRowsInComponent(UIPickerView* self, long c) {
        ensureLoaded(self);
        return c >= 0 && c < long(self->columns_.size()) ? self->columns_[size_t(c)].rows : 0;
    }
    // Gives 0 when the data source is gone or doesn't answer, and raises a negative answer to 0,
    // so a column's row count is never below zero.
    static long askRows(UIPickerView* self, long c) {
        Ref<NSObject> ds = self->dataSource_.lock();
        if (!responds(ds.get(), UIPickerView::sel::pickerView_numberOfRowsInComponent.sel())) return 0;
        return std::max(0L, long(objc::send(ds.get(), UIPickerView::sel::pickerView_numberOfRowsInComponent, self, c)));
    }
    // Removes only views that still sit in this column, because a view supplied by the delegate
    // may have been moved elsewhere since. With shown empty, the next layout has no old views to
    // offer for reuse.
    static void clearColumn(UIPickerView::Column& col) {
        for (auto& [row, v] : col.shown)
            if (v && v->superviewValue() == col.view.get()) v->removeFromSuperview();
        col.shown.clear();
    }
    static void reloadAllComponents(UIPickerView* self) {
        // The data source runs code outside this class, which could let go of the picker; this
        // reference keeps it alive until the reload is done.
        Ref<UIPickerView> keep(self);
        // Set before the data source is asked: if it queries the picker from inside its answer,
        // ensureLoaded must not start another reload and recurse.
        self->loaded_ = true;
        Ref<NSObject> ds = self->dataSource_.lock();
        long n = responds(ds.get(), UIPickerView::sel::numberOfComponentsInPickerView.sel())
                     ? std::max(0L, long(objc::send(ds.get(), UIPickerView::sel::numberOfComponentsInPickerView, self)))
                     : 0;
        // Columns are dropped or added at the end only, so those that remain keep their selected
        // row and their wraps setting across a reload.
        while (long(self->columns_.size()) > n) {
            clearColumn(self->columns_.back());
            self->columns_.back().view->removeFromSuperview();
            self->columns_.pop_back();
        }
        while (long(self->columns_.size()) < n) {
            UIPickerView::Column col;
            col.view = UIPickerTableView::alloc()->initWithFrame(CGRectZero);
            col.view->setOpaque(false);
            // Touches pass by the column views and reach the picker itself, whose touch methods
            // work out the column and row.
            col.view->setUserInteractionEnabled(false);
            // Rows are placed by the column's own height, so automatic insets, such as those for
            // the safe area, must not shift them.
            objc::send(col.view.get(), UIScrollView::sel::setContentInsetAdjustmentBehavior,
                       static_cast<long>(UIScrollViewContentInsetAdjustmentNever));
            self->addSubview(col.view);
            self->columns_.push_back(std::move(col));
        }
        for (long c = 0; c < n; ++c) {
            UIPickerView::Column& col = self->columns_[size_t(c)];
            col.rows = askRows(self, c);
            // The selection survives a reload where it can: with row 4 selected, a reload to 3
            // rows gives row 2. The test for zero rows has to come first, as std::clamp is
            // undefined when its upper bound is below its lower one.
            col.selected = col.rows ? std::clamp(col.selected, 0L, col.rows - 1) : 0;
            clearColumn(col);
        }
        self->setNeedsLayout();
        // The band is drawn only while there is at least one column, so a changed number of
        // components can make it appear or vanish.
        self->setNeedsDisplay();
    }
    static void reloadComponent(UIPickerView* self, long c) {
        ensureLoaded(self);
        if (c < 0 || c >= long(self->columns_.size())) return;
        UIPickerView::Column& col = self->columns_[size_t(c)];
        col.rows = askRows(self, c);
        col.selected = col.rows ? std::clamp(col.selected, 0L, col.rows - 1) : 0;
        clearColumn(col);
        self->setNeedsLayout();
    }
    // Widths the delegate gives are used as they are, without fitting them to the picker.
    // Otherwise the columns share the space equally: 320 points with 3 columns leave 320 - 16 - 16
    // = 288, so 96 each.
    static std::vector<CGFloat> widths(UIPickerView* self) {
        size_t n = self->columns_.size();
        std::vector<CGFloat> w(n, 0);
        // Must come before the arithmetic below: n is unsigned, so n - 1 would wrap round at zero.
        if (!n) return w;
        Ref<NSObject> d = self->delegate_.lock();
        CGFloat available = self->bounds().size.width - 2 * kPickerMargin - kComponentSpacing * (n - 1);
        bool asks = responds(d.get(), UIPickerView::sel::pickerView_widthForComponent.sel());
        for (size_t i = 0; i < n; ++i)
            w[i] = asks ? CGFloat(objc::send(d.get(), UIPickerView::sel::pickerView_widthForComponent, self, long(i))) : available / n;
        return w;
    }
    // Asked afresh on every call, with nothing cached. Layout, the band and the touch methods each
    // ask separately, so they agree only while the delegate keeps giving the same answer.
    static CGFloat rowHeight(UIPickerView* self, long c) {
        Ref<NSObject> d = self->delegate_.lock();
        if (responds(d.get(), UIPickerView::sel::pickerView_rowHeightForComponent.sel()))
            return objc::send(d.get(), UIPickerView::sel::pickerView_rowHeightForComponent, self, c);
        return kDefaultRowHeight;
    }
    static CGSize rowSizeForComponent(UIPickerView* self, long c) {
        ensureLoaded(self);
        if (c < 0 || c >= long(self->columns_.size())) return CGSizeZero;
        return CGSizeMake(widths(self)[size_t(c)], rowHeight(self, c));
    }
    // The content of a row: a view, else an attributed title, else a title (see the header).
    static Ref<UIView> contentFor(UIPickerView* self, long c, long row, UIView* reusing) {
        Ref<NSObject> d = self->delegate_.lock();
        if (responds(d.get(), UIPickerView::sel::pickerView_viewForRow_forComponent_reusingView.sel())) {
            // A null view isn't final: the row falls through to the titles. The old view is
            // offered to the delegate here only; the labels below are made anew each time.
            Ref<UIView> v = objc::send(d.get(), UIPickerView::sel::pickerView_viewForRow_forComponent_reusingView, self, row, c, reusing);
            if (v) return v;
        }
        Ref<UILabel> label = ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
        label->setTextAlignment(1);
        label->setFont(UIFont::systemFontOfSize(kRowFontSize));
        if (responds(d.get(), UIPickerView::sel::pickerView_attributedTitleForRow_forComponent.sel())) {
            Ref<NSAttributedString> a = objc::send(d.get(), UIPickerView::sel::pickerView_attributedTitleForRow_forComponent, self, row, c);
            // A null attributed title falls through to the plain one. If that isn't answered
            // either, the empty label is returned, so the caller gets a view in each case.
            if (a) {
                label->setAttributedText(a);
                return label;
            }
        }
        if (responds(d.get(), UIPickerView::sel::pickerView_titleForRow_forComponent.sel())) {
            Ref<NSString> t = objc::send(d.get(), UIPickerView::sel::pickerView_titleForRow_forComponent, self, row, c);
            label->setText(t);
        }
        return label;
    }
    static void layoutSubviews(UIPickerView* self) {
        objc::sendSuper(self, UIPickerView::class_(), UIView::sel::layoutSubviews);
        ensureLoaded(self);
        // Widths, heights and row contents are asked of the delegate during the layout, so the
        // picker is kept alive throughout.
        Ref<UIPickerView> keep(self);
        CGRect b = self->bounds();
        std::vector<CGFloat> w = widths(self);
        CGFloat x = kPickerMargin;
        for (size_t c = 0; c < self->columns_.size(); ++c) {
            UIPickerView::Column& col = self->columns_[c];
            col.view->setFrame(CGRectMake(x, 0, w[c], b.size.height));
            CGFloat h = rowHeight(self, long(c));
            // Rows needed on each side of the centre one to reach the edges: for a height of 216
            // and rows of 32, (108 - 16) / 32 = 2.875, so 3. A row height of zero or less gives 0,
            // which avoids the division and leaves just the selected row.
            long around = h > 0 ? long(std::ceil((b.size.height / 2 - h / 2) / h)) : 0;
            // A looping wheel shows a row in every place around the selection; one that stops at its
            // ends, only the rows it has there.
            long first = col.wraps && col.rows > 0 ? -around : std::max(-around, -col.selected);
            // With 10 rows, row 1 selected and around 3, a wheel that stops runs from slot -1 to
            // slot 3, which is rows 0 to 4. With no rows, first is 0 and last is -1, so the loop
            // doesn't run.
            long last = col.wraps && col.rows > 0 ? around : std::min(around, col.rows - 1 - col.selected);
            // Holding the old views here keeps them alive while they are offered for reuse. The
            // clear that follows is needed because a moved-from vector has no specified content.
            std::vector<std::pair<long, Ref<UIView>>> previous = std::move(col.shown);
            col.shown.clear();
            for (long slot = first; slot <= last; ++slot) {
                // A looping wheel with few rows repeats them: 3 rows with row 0 selected and
                // around 3 give rows 0, 1, 2, 0, 1, 2, 0.
                long row = wrapped(col, col.selected + slot);
                UIView* reuse = nullptr;
                for (auto& [r, v] : previous)
                    if (r == row) reuse = v.get();
                Ref<UIView> content = contentFor(self, long(c), row, reuse);
                // Slot 0 is centred: a height of 216 with rows of 32 puts it at 92, slot -1 at 60
                // and slot 3 at 188.
                CGFloat y = b.size.height / 2 - h / 2 + CGFloat(slot) * h;
                CGSize own = content->bounds().size;
                // A delegate's view that has a size keeps it and is centred in its row: 40 by 20
                // in a column 96 wide with rows of 32 is inset by 28 and 6. Labels and views
                // without a size fill the whole row.
                CGRect f = (own.width > 0 && own.height > 0 && !objc::isKindOf(content.get(), UILabel::class_()))
                               ? CGRectMake(std::round((w[c] - own.width) / 2), y + std::round((h - own.height) / 2), own.width, own.height)
                               : CGRectMake(0, y, w[c], h);
                content->setFrame(f);
                content->setAlpha(std::max<CGFloat>(0.2, 1 - kRowFade * std::abs(slot)));
                if (content->superviewValue() != col.view.get()) col.view->addSubview(content);
                col.shown.emplace_back(row, content);
            }
            // Runs after the new rows are in place, so a view the delegate handed back stays in
            // the column and only those no longer used are taken out.
            for (auto& [r, v] : previous) {
                bool kept = false;
                for (auto& [r2, v2] : col.shown) kept = kept || v2 == v;
                if (!kept && v->superviewValue() == col.view.get()) v->removeFromSuperview();
            }
            x += w[c] + kComponentSpacing;
        }
    }
    // The change is made without animation, whatever the last argument says, and the delegate
    // isn't told; only a selection by touch tells it. A component out of range raises, while a row
    // out of range is clamped: of 10 rows, -1 selects 0 and 12 selects 9.
    static void selectRow_inComponent_animated(UIPickerView* self, long row, long c, bool) {
        ensureLoaded(self);
        if (c < 0 || c >= long(self->columns_.size()))
            NSException::raise(NSRangeException, "component %ld beyond bounds (%lu components)", c,
                               (unsigned long)self->columns_.size());
        UIPickerView::Column& col = self->columns_[size_t(c)];
        if (col.rows == 0) return;
        col.selected = std::clamp(row, 0L, col.rows - 1);
        self->setNeedsLayout();
    }
    // A row turned to from the selection: round the wheel when it loops, else stopped at its ends.
    static long wrapped(const UIPickerView::Column& col, long row) {
        if (col.rows <= 0) return 0;
        // The remainder of a negative number is negative in C++, hence the second step: with 10
        // rows, -1 % 10 is -1, plus 10 is 9, so the row before the first is the last.
        if (col.wraps) return ((row % col.rows) + col.rows) % col.rows;
        return std::clamp(row, 0L, col.rows - 1);
    }
    // Unlike selectRow, an unknown component is ignored here rather than raising. The selected row
    // stays as it is; only the rows around it are laid out differently.
    static void _setWrapsRows_inComponent(UIPickerView* self, bool wraps, long c) {
        ensureLoaded(self);
        if (c < 0 || c >= long(self->columns_.size())) return;
        self->columns_[size_t(c)].wraps = wraps;
        self->setNeedsLayout();
    }
    static bool _wrapsRowsInComponent(UIPickerView* self, long c) {
        // Doesn't load the columns, so before the first load the answer is false.
        return c >= 0 && c < long(self->columns_.size()) && self->columns_[size_t(c)].wraps;
    }
    // Gives -1 both for an unknown component and for one without rows, although the stored
    // selection is 0 in the latter.
    static long selectedRowInComponent(UIPickerView* self, long c) {
        ensureLoaded(self);
        if (c < 0 || c >= long(self->columns_.size())) return -1;
        const UIPickerView::Column& col = self->columns_[size_t(c)];
        return col.rows ? col.selected : -1;
    }
    // Finds only rows that the last layout put in view. The pointer is held by the column's shown
    // list, so a later layout or reload may release the view; a caller that needs it longer must
    // retain it.
    static UIView* viewForRow_forComponent(UIPickerView* self, long row, long c) {
        if (c < 0 || c >= long(self->columns_.size())) return nullptr;
        for (auto& [r, v] : self->columns_[size_t(c)].shown)
            if (r == row) return v.get();
        return nullptr;
    }
    static bool showsSelectionIndicator(UIPickerView* self) { return self->showsSelectionIndicator_; }
    static void setShowsSelectionIndicator(UIPickerView* self, bool b) {
        self->showsSelectionIndicator_ = b;
        self->setNeedsDisplay();
    }
    static CGSize intrinsicContentSize(UIPickerView*) { return kPickerSize; }
    static CGSize sizeThatFits(UIPickerView*, CGSize) { return kPickerSize; }
    // The selection band across the first column's selected row (null when none is drawn).
    static CGRect band(UIPickerView* self) {
        if (self->columns_.empty() || !self->showsSelectionIndicator_) return CGRectNull;
        CGRect b = self->bounds();
        // The first column's row height sets the band for the full width. With 320 by 216 bounds
        // and rows of 32 the band is at (8, 92), 304 by 32, matching slot 0 in layoutSubviews.
        CGFloat h = rowHeight(self, 0);
        return CGRectMake(kPickerMargin, b.size.height / 2 - h / 2, b.size.width - 2 * kPickerMargin, h);
    }
    static void drawRect(UIPickerView* self, CGRect) {
        CGRect r = band(self);
        if (!CGRectIsNull(r)) uikit::fillRoundedRect(r, kSelectionBandRadius, UIColor::tertiarySystemFillColor());
    }
    // The cast holds because reloadAllComponents, which adds the columns, makes each view a
    // UIPickerTableView.
    static UIPickerTableView* columnView(UIPickerView::Column& col) { return static_cast<UIPickerTableView*>(col.view.get()); }
    // The wheel under a point (picker coordinates), or -1.
    static long columnAt(UIPickerView* self, CGPoint p) {
        for (size_t c = 0; c < self->columns_.size(); ++c) {
            CGRect f = self->columns_[c].view->frame();
            // Only the horizontal position counts. The right edge is excluded, so the gaps between
            // columns belong to none, and a column without rows is passed over.
            if (p.x >= f.origin.x && p.x < f.origin.x + f.size.width && self->columns_[c].rows > 0) return long(c);
        }
        return -1;
    }
    static UITouch* anyTouch(NSSet* touches) { return touches ? dynamic_cast<UITouch*>(touches->anyObject()) : nullptr; }
    static void touchesBegan_withEvent(UIPickerView* self, NSSet* touches, UIEvent*) {
        UITouch* touch = anyTouch(touches);
        if (!touch) return;
        CGPoint p = touch->locationInView(self);
        // Clears any flag left from an earlier touch, so touchesEnded finds one column at most. A
        // touch that begins outside the columns leaves none flagged.
        for (auto& col : self->columns_) columnView(col)->touched = false;
        if (long c = columnAt(self, p); c >= 0) {
            UIPickerTableView* column = columnView(self->columns_[size_t(c)]);
            column->touched = true;
            column->touchStart = p;
        }
    }
    static void touchesCancelled_withEvent(UIPickerView* self, NSSet*, UIEvent*) {
        // Forgets the touch without changing the selection, so a cancelled drag has no effect.
        for (auto& col : self->columns_) columnView(col)->touched = false;
    }
    // The row must already be in range, which callers ensure with wrapped.
    static void select(UIPickerView* self, long c, long row) {
        UIPickerView::Column& col = self->columns_[size_t(c)];
        col.selected = row;
        self->setNeedsLayout();
        // Layout is done before the delegate hears of the change, so viewForRow:forComponent:
        // already finds the views around the new row when asked from didSelectRow.
        self->layoutIfNeeded();
        Ref<NSObject> d = self->delegate_.lock();
        if (responds(d.get(), UIPickerView::sel::pickerView_didSelectRow_inComponent.sel()))
            objc::send(d.get(), UIPickerView::sel::pickerView_didSelectRow_inComponent, self, row, c);
    }
    // A touch that stayed about where it began is a tap: the row under its end is selected. One that
    // moved further turned the wheel it began on by the distance it moved up or down, and the wheel
    // settles on the nearest row; the delegate hears of the row where the selection changed.
    static void touchesEnded_withEvent(UIPickerView* self, NSSet* touches, UIEvent*) {
        UITouch* touch = anyTouch(touches);
        if (!touch) return;
        // Selecting a row calls the delegate, which could release the picker while this method is
        // still running.
        Ref<UIPickerView> keep(self);
        CGPoint p = touch->locationInView(self);
        for (size_t c = 0; c < self->columns_.size(); ++c) {
            UIPickerTableView* column = columnView(self->columns_[c]);
            if (!column->touched) continue;
            column->touched = false;
            CGPoint start = column->touchStart;
            // Leaves the loop for the tap handling below it; a move of 6 across and 8 down is
            // exactly 10 and still counts as a tap.
            if (std::hypot(p.x - start.x, p.y - start.y) <= kTapMovement) break;
            UIPickerView::Column& col = self->columns_[c];
            CGFloat h = rowHeight(self, long(c));
            if (h <= 0 || col.rows == 0) return;
            // Moving up goes to later rows: from y 150 to 80 with rows of 32 is 70 / 32 = 2.19, so
            // two rows on. Rounding makes a drag of less than half a row leave the selection, and
            // the delegate, alone.
            long row = wrapped(col, col.selected + long(std::lround((start.y - p.y) / h)));
            if (row != col.selected) select(self, long(c), row);
            return;
        }
        // Reached by taps, and also when no column was flagged at the start. The column is the one
        // under the end of the touch, not under its beginning.
        long c = columnAt(self, p);
        if (c < 0) return;
        UIPickerView::Column& col = self->columns_[size_t(c)];
        CGRect f = col.view->frame();
        CGFloat h = rowHeight(self, c);
        // Rows from the selected one, which spans 92 to 124 in a column 216 high with rows of 32:
        // y 130 gives 1 and y 80 gives -1. Without floor, the cast would cut -0.375 to 0 and pick
        // the selected row instead.
        long offset = long(std::floor((p.y - (f.size.height / 2 - h / 2)) / h));
        // Past the ends of a wheel that doesn't loop, the nearest end row is taken. There is no
        // comparison with the old row here, so a tap on the selected row also reaches the
        // delegate.
        select(self, c, wrapped(col, col.selected + offset));
    }
};

namespace {
// UIPickerView's own drawRect:, as the class was made.
IMP gOwnDrawRect = nullptr;
}  // namespace

// True only while the view's class resolves drawRect: to UIPickerView's own; a subclass that
// overrides it gives false and leaves band untouched. On true the band may still be CGRectNull,
// when there are no columns or the indicator is off, so the caller has to check for it.
bool uikit::drawsOwnPickerBand(UIView* view, CGRect* band) {
    if (!view || !gOwnDrawRect || !objc::isKindOf(view, UIPickerView::class_()) ||
        objc::lookUpImp(objc::object_getClass(view), UIView::sel::drawRect) != gOwnDrawRect)
        return false;
    *band = UIPickerView::Impl::band(static_cast<UIPickerView*>(view));
    return true;
}

OBJC_IMPLEMENTATION(UIPickerView) {
    // Its destructor runs as this block ends, after objc::methods has added drawRect:, so the
    // lookup finds the picker's own drawing. Read any earlier, it would give the inherited one,
    // and drawsOwnPickerBand would compare against the wrong method.
    struct OwnDrawing {
        Class cls;
        ~OwnDrawing() { gOwnDrawRect = objc::class_getMethodImplementation(cls, UIView::sel::drawRect); }
    } own{cls};
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(dataSource),
        OBJC_METHOD(setDataSource),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(numberOfComponents),
        OBJC_METHOD(numberOfRowsInComponent),
        OBJC_METHOD(reloadAllComponents),
        OBJC_METHOD(reloadComponent),
        OBJC_METHOD(rowSizeForComponent),
        OBJC_METHOD(selectRow_inComponent_animated),
        OBJC_METHOD(selectedRowInComponent),
        OBJC_METHOD(viewForRow_forComponent),
        OBJC_METHOD(showsSelectionIndicator),
        OBJC_METHOD(setShowsSelectionIndicator),
        OBJC_METHOD(_setWrapsRows_inComponent),
        OBJC_METHOD(_wrapsRowsInComponent),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
        objc::method<&Impl::touchesBegan_withEvent>(UIResponder::sel::touchesBegan_withEvent),
        objc::method<&Impl::touchesEnded_withEvent>(UIResponder::sel::touchesEnded_withEvent),
        objc::method<&Impl::touchesCancelled_withEvent>(UIResponder::sel::touchesCancelled_withEvent),
    });
}
