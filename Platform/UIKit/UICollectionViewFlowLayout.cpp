// UICollectionViewFlowLayout: lines or columns of items per section, headers and footers, pinning,
// self-sizing.
#include "UIKit/UICollectionViewFlowLayout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSError.h"
#include "UIKit/UICollectionView.h"

namespace {

using F = UICollectionView::sel;  // the delegate's flow-layout questions
using Attrs = UICollectionViewLayoutAttributes;
// Computes the frames of a sectioned flow of items once per prepareLayout and answers later
// questions from that store. Positions run along the scroll axis in one counter, while Axis turns
// them into rectangles, so the same code serves both scroll directions. Queries hand out copies,
// and headers and footers are pinned on the copy when asked for, which leaves the stored frames
// unpinned. Sizes reported by self-sizing cells are kept apart from the rest and feed the next
// preparation. The layout must be prepared before it is queried; until then the store is empty.
constexpr long kPinnedZIndex = 10;

// False for a null object, so a collection view without a delegate falls back to the layout's own
// values.
bool answers(NSObject* o, SEL s) { return o && objc::send(o, NSObject::sel::respondsToSelector, s); }

// Rectangles written along the scroll axis (a) and across it (c).
struct Axis {
    bool horizontal;
    // In a vertical layout rect(100, 0, 50, 320) gives x 0, y 100, width 320 and height 50; in a
    // horizontal one the same call gives x 100, y 0, width 50 and height 320.
    CGRect rect(CGFloat a, CGFloat c, CGFloat alongLen, CGFloat acrossLen) const {
        return horizontal ? CGRectMake(a, c, alongLen, acrossLen) : CGRectMake(c, a, acrossLen, alongLen);
    }
    CGFloat along(CGSize s) const { return horizontal ? s.width : s.height; }
    CGFloat across(CGSize s) const { return horizontal ? s.height : s.width; }
    CGFloat alongMin(CGRect r) const { return horizontal ? r.origin.x : r.origin.y; }
    CGFloat alongMax(CGRect r) const { return horizontal ? CGRectGetMaxX(r) : CGRectGetMaxY(r); }
    // start and end take the insets met while scrolling, crossStart and crossEnd those at the
    // sides of a line.
    CGFloat start(UIEdgeInsets i) const { return horizontal ? i.left : i.top; }
    CGFloat end(UIEdgeInsets i) const { return horizontal ? i.right : i.bottom; }
    CGFloat crossStart(UIEdgeInsets i) const { return horizontal ? i.top : i.left; }
    CGFloat crossEnd(UIEdgeInsets i) const { return horizontal ? i.bottom : i.right; }
};

// Raises for negative, infinite and NaN lengths; NaN fails the >= test. Zero passes. One such
// length would spread through the running position into every frame after it.
void checkSize(CGSize s, const char* what, NSIndexPath* path) {
    if (s.width >= 0 && s.height >= 0 && std::isfinite(s.width) && std::isfinite(s.height)) return;
    NSException::raise(NSInvalidArgumentException, "UICollectionViewFlowLayout: the %s size %@ at index path %@ is not a size", what,
                       NSStringFromCGSize(s), NSStringFromIndexPath(path));
}

}  // namespace

// What prepareLayout works out. The sections and the content size are rebuilt each time, but
// preferred outlives a preparation.
struct UICollectionViewFlowLayout::Computed {
    struct Section {
        Ref<Attrs> header, footer;
        std::vector<Ref<Attrs>> items;
        // Both run parallel to items. They hold the extent of the line and not of the item,
        // because items centred in a line can end out of order, and the search in
        // layoutAttributesForElementsInRect needs ordered ends.
        std::vector<CGFloat> lineStart, lineEnd;  // per item, along the axis: its line's extent (ordered)
        CGFloat start = 0, bodyEnd = 0, end = 0;  // along the axis: header top, footer top, footer bottom
    };
    std::vector<Section> sections;
    CGSize contentSize{};
    // Keyed by section and item. It must survive prepareLayout: emptying it there would bring back
    // the estimates, and the cells would be measured again without end.
    std::map<std::pair<long, long>, CGSize> preferred;  // sizes self-sizing cells asked for
};

// The store exists from construction on, so the other methods use computed_ without a null test.
UICollectionViewFlowLayout::UICollectionViewFlowLayout() : computed_(std::make_unique<Computed>()) {}
UICollectionViewFlowLayout::~UICollectionViewFlowLayout() = default;

struct UICollectionViewFlowLayout::Impl {
    using FL = UICollectionViewFlowLayout;
    static void registerValues(Class cls);
    static void registerLayout(Class cls);

    // A zero estimate turns self-sizing off.
    static bool selfSizing(FL* self) { return !CGSizeEqualToSize(self->estimatedItemSize_, CGSizeZero); }
    // The automatic value is a marker and not a usable size, so itemSize_ stands in as the first
    // guess.
    static CGSize estimate(FL* self) {
        return CGSizeEqualToSize(self->estimatedItemSize_, UICollectionViewFlowLayoutAutomaticSize) ? self->itemSize_ : self->estimatedItemSize_;
    }

    // The per-section values: the delegate's when it answers, else the layout's.
    struct Metrics {
        UIEdgeInsets inset;
        CGFloat line, interitem;
        CGSize header, footer;
    };
    // Starts from the layout's values and replaces each one separately, so a delegate may answer
    // some questions and leave the rest.
    static Metrics metrics(FL* self, UICollectionView* cv, NSObject* d, long s) {
        Metrics m{self->sectionInset_, self->lineSpacing_, self->interitemSpacing_, self->headerSize_, self->footerSize_};
        if (answers(d, F::collectionView_layout_insetForSectionAtIndex.sel())) m.inset = objc::send(d, F::collectionView_layout_insetForSectionAtIndex, cv, self, s);
        if (answers(d, F::collectionView_layout_minimumLineSpacingForSectionAtIndex.sel()))
            m.line = objc::send(d, F::collectionView_layout_minimumLineSpacingForSectionAtIndex, cv, self, s);
        if (answers(d, F::collectionView_layout_minimumInteritemSpacingForSectionAtIndex.sel()))
            m.interitem = objc::send(d, F::collectionView_layout_minimumInteritemSpacingForSectionAtIndex, cv, self, s);
        if (answers(d, F::collectionView_layout_referenceSizeForHeaderInSection.sel()))
            m.header = objc::send(d, F::collectionView_layout_referenceSizeForHeaderInSection, cv, self, s);
        if (answers(d, F::collectionView_layout_referenceSizeForFooterInSection.sel()))
            m.footer = objc::send(d, F::collectionView_layout_referenceSizeForFooterInSection, cv, self, s);
        // Serves only to name the section in the exception text.
        Ref<NSIndexPath> path = NSIndexPath::indexPathForItem(0, s);
        checkSize(m.header, "header", path.get());
        checkSize(m.footer, "footer", path.get());
        return m;
    }
    // A measured size wins over everything. Without one, a self-sizing layout uses its estimate
    // and does not ask the delegate; a plain layout takes the delegate's size, else itemSize_.
    static CGSize itemSize(FL* self, UICollectionView* cv, NSObject* d, long s, long i) {
        if (selfSizing(self)) {
            auto it = self->computed_->preferred.find({s, i});
            if (it != self->computed_->preferred.end()) return it->second;
        }
        CGSize size = selfSizing(self) ? estimate(self) : self->itemSize_;
        Ref<NSIndexPath> path = NSIndexPath::indexPathForItem(i, s);
        if (answers(d, F::collectionView_layout_sizeForItemAtIndexPath.sel()) && !selfSizing(self))
            size = objc::send(d, F::collectionView_layout_sizeForItemAtIndexPath, cv, self, path);
        checkSize(size, "item", path.get());
        return size;
    }
    // The area the sections fill across the axis: the collection view less the reference insets.
    static UIEdgeInsets referenceInsets(FL* self, UICollectionView* cv) {
        // The content inset is part of the result in each case, and the safe area or the margins
        // are added to it. prepareLayout uses only the two sides across the scroll axis.
        UIEdgeInsets i = cv->contentInset();
        if (self->insetReference_ == UICollectionViewFlowLayoutSectionInsetFromSafeArea) {
            UIEdgeInsets safe = cv->safeAreaInsets();
            i = UIEdgeInsetsMake(i.top + safe.top, i.left + safe.left, i.bottom + safe.bottom, i.right + safe.right);
        } else if (self->insetReference_ == UICollectionViewFlowLayoutSectionInsetFromLayoutMargins) {
            UIEdgeInsets m = cv->layoutMargins();
            i = UIEdgeInsetsMake(i.top + m.top, i.left + m.left, i.bottom + m.bottom, i.right + m.right);
        }
        return i;
    }

    static void prepareLayout(FL* self) {
        // The superclass prepares first, then the old result is dropped, so without a collection
        // view the layout is left empty instead of stale.
        objc::sendSuper(self, FL::class_(), UICollectionViewLayout::sel::prepareLayout);
        Computed& c = *self->computed_;
        c.sections.clear();
        c.contentSize = CGSizeZero;
        UICollectionView* cv = self->collectionView();
        if (!cv) return;
        Axis ax{self->scrollDirection_ == UICollectionViewScrollDirectionHorizontal};
        Ref<NSObject> d = cv->delegate();
        CGSize bounds = cv->bounds().size;
        UIEdgeInsets content = cv->contentInset();
        UIEdgeInsets ref = referenceInsets(self, cv);
        // Content coordinates begin inside the content inset, hence the subtraction in refStart.
        // With a width of 320, content insets of 10 and safe areas of 20 at both sides, fullAcross
        // is 300, refStart is 30 - 10 = 20 and refAcross is 320 - 30 - 30 = 260.
        CGFloat fullAcross = ax.across(bounds) - ax.crossStart(content) - ax.crossEnd(content);
        CGFloat refStart = ax.crossStart(ref) - ax.crossStart(content);
        CGFloat refAcross = ax.across(bounds) - ax.crossStart(ref) - ax.crossEnd(ref);
        // Asked of the object's runtime class, so a subclass can have its own attributes class
        // created here.
        Class attrsClass = objc::send(objc::object_getClass(self), UICollectionViewLayout::sel::layoutAttributesClass);
        CGFloat pos = 0;
        long sections = cv->numberOfSections();
        for (long s = 0; s < sections; ++s) {
            Computed::Section sec;
            Metrics m = metrics(self, cv, d.get(), s);
            sec.start = pos;
            Ref<NSIndexPath> first = NSIndexPath::indexPathForItem(0, s);
            // Without a length along the axis no attributes are made, and the null header is what
            // later tells placed there is nothing to show.
            if (ax.along(m.header) > 0) {
                sec.header = objc::send(attrsClass, Attrs::sel::layoutAttributesForSupplementaryViewOfKind_withIndexPath,
                                        UICollectionElementKindSectionHeader, first);
                // Headers and footers span fullAcross: neither the section inset nor the inset
                // reference narrows them.
                sec.header->setFrame(ax.rect(pos, 0, ax.along(m.header), fullAcross));
                pos += ax.along(m.header);
            }
            pos += ax.start(m.inset);
            CGFloat crossOrigin = refStart + ax.crossStart(m.inset);
            // Insets wider than the view would make this negative; clamped to 0, each line simply
            // takes one item.
            CGFloat available = std::max<CGFloat>(0, refAcross - ax.crossStart(m.inset) - ax.crossEnd(m.inset));
            long count = cv->numberOfItemsInSection(s);
            std::vector<CGSize> sizes(count);
            // All sizes are fetched before lines are broken, because breaking looks one item ahead
            // and each size should be asked for only once.
            for (long i = 0; i < count; ++i) sizes[i] = itemSize(self, cv, d.get(), s, i);
            // Lines: as many items as fit, at least one.
            long i = 0;
            bool firstLine = true;
            while (i < count) {
                long j = i;
                // The first item is taken without a test, so a line is never empty and the loop
                // moves on even when an item is wider than the view. The 1e-9 in the next test
                // absorbs rounding, so that fractional widths meant to fill a line exactly still
                // fit.
                CGFloat used = ax.across(sizes[j++]);
                while (j < count && used + m.interitem + ax.across(sizes[j]) <= available + 1e-9) used += m.interitem + ax.across(sizes[j++]);
                long n = j - i;
                CGFloat lineLength = 0;
                // The longest item along the axis sets the length of the whole line.
                for (long k = i; k < j; ++k) lineLength = std::max(lineLength, ax.along(sizes[k]));
                bool last = j == count;
                // A last line after others, with no room for another item like its last, is spread as
                // the lines before it are, so that a full last line of a grid keeps its columns.
                bool full = n > 1 && !firstLine && used + m.interitem + ax.across(sizes[j - 1]) > available + 1e-9;
                // Take 350 available, items 100 wide and a spacing of 10. Three items use 320 and
                // a fourth would need 430, so the gap is 10 + 30 / 2 = 25. A last line of two uses
                // 210, has room for a third at 320 and keeps the gap of 10. The n > 1 test also
                // guards the division by n - 1.
                CGFloat gap = (n > 1 && (!last || full)) ? m.interitem + (available - used) / (n - 1) : m.interitem;
                // Spacing goes before each line but the first, so none trails the last one.
                if (!firstLine) pos += m.line;
                // Items share out a line's room between them: an item alone on a full-width line (or
                // alone in its section) stands in the line's middle. A last line after others keeps
                // its items at its start.
                bool centred = n == 1 && (!last || firstLine);
                // An item 200 wide in 300 available starts 50 in. The clamp keeps an item wider
                // than the line at the origin instead of moving it to a negative offset.
                CGFloat cross = centred ? crossOrigin + std::max<CGFloat>(0, (available - used) / 2) : crossOrigin;
                for (long k = i; k < j; ++k) {
                    Ref<Attrs> a = objc::send(attrsClass, Attrs::sel::layoutAttributesForCellWithIndexPath, NSIndexPath::indexPathForItem(k, s));
                    // Shorter items stand in the middle of their line: in a line of 50, an item of
                    // 30 is moved by 10.
                    CGFloat offset = (lineLength - ax.along(sizes[k])) / 2;
                    a->setFrame(ax.rect(pos + offset, cross, ax.along(sizes[k]), ax.across(sizes[k])));
                    cross += ax.across(sizes[k]) + gap;
                    sec.items.push_back(a);
                    // pos has not yet moved past the line, so each item of the line records the
                    // same start and end.
                    sec.lineStart.push_back(pos);
                    sec.lineEnd.push_back(pos + lineLength);
                }
                pos += lineLength;
                firstLine = false;
                i = j;
            }
            // Added for an empty section too, so its insets still take up room.
            pos += ax.end(m.inset);
            sec.bodyEnd = pos;
            if (ax.along(m.footer) > 0) {
                sec.footer = objc::send(attrsClass, Attrs::sel::layoutAttributesForSupplementaryViewOfKind_withIndexPath,
                                        UICollectionElementKindSectionFooter, first);
                sec.footer->setFrame(ax.rect(pos, 0, ax.along(m.footer), fullAcross));
                pos += ax.along(m.footer);
            }
            sec.end = pos;
            // Sections are stored in order with none skipped, so the index in the vector is the
            // section number that later lookups rely on.
            c.sections.push_back(std::move(sec));
        }
        // Across the axis the content is exactly as wide as the room inside the content insets, so
        // the layout does not ask for scrolling that way.
        c.contentSize = ax.horizontal ? CGSizeMake(pos, std::max<CGFloat>(0, fullAcross)) : CGSizeMake(std::max<CGFloat>(0, fullAcross), pos);
    }
    static CGSize collectionViewContentSize(FL* self) { return self->computed_->contentSize; }

    // A pinned header or footer moves with the visible area within its section.
    static Ref<Attrs> placed(FL* self, const Computed::Section& sec, bool header) {
        const Ref<Attrs>& base = header ? sec.header : sec.footer;
        if (!base) return nullptr;
        // Works on a copy: each scroll must start from the natural position, and pinning the
        // stored attributes would let the moves add up.
        Ref<Attrs> a = objc::ref_cast<Attrs>(base->copy());
        bool pin = header ? self->pinHeaders_ : self->pinFooters_;
        UICollectionView* cv = self->collectionView();
        if (!pin || !cv) return a;
        Axis ax{self->scrollDirection_ == UICollectionViewScrollDirectionHorizontal};
        CGRect b = cv->bounds();
        UIEdgeInsets adj = cv->adjustedContentInset();
        CGRect f = a->frame();
        CGFloat len = ax.along(f.size), at = ax.alongMin(f);
        if (header) {
            CGFloat top = ax.alongMin(b) + ax.start(adj);
            CGFloat footerLen = sec.footer ? ax.along(sec.footer->size()) : 0;
            // The header follows the visible top but stays between its natural place and the
            // footer. At 100 with length 40, in a section ending at 500 with no footer, a top of
            // 50 leaves it at 100, a top of 300 moves it to 300, and a top of 480 stops it at 460,
            // where it is pushed out with the section.
            at = std::max(at, std::min(top, sec.end - footerLen - len));
        } else {
            CGFloat bottom = ax.alongMax(b) - ax.end(adj);
            CGFloat headerLen = sec.header ? ax.along(sec.header->size()) : 0;
            // The mirror of the header's rule. A footer at 460 with length 40, in a section
            // starting at 0 with a header of 40, stands at 260 when the visible bottom is 300, and
            // stops at 40 when the bottom is 60 so as not to cover the header.
            at = std::min(at, std::max(bottom - len, sec.start + headerLen));
        }
        a->setFrame(ax.rect(at, ax.horizontal ? f.origin.y : f.origin.x, len, ax.across(f.size)));
        // A pinned view overlaps the items scrolling beneath it and has to be drawn above them.
        // This is set whether or not it has left its natural place.
        objc::send(a.get(), Attrs::sel::setZIndex, kPinnedZIndex);
        return a;
    }
    static Ref<NSArray> layoutAttributesForElementsInRect(FL* self, CGRect rect) {
        auto out = NSMutableArray::array();
        Axis ax{self->scrollDirection_ == UICollectionViewScrollDirectionHorizontal};
        for (const Computed::Section& sec : self->computed_->sections) {
            // Pinning keeps a header or footer within its section, so a section outside the
            // rectangle can be skipped without placing them.
            bool sectionMeets = sec.end > ax.alongMin(rect) && sec.start < ax.alongMax(rect);
            if (!sectionMeets) continue;
            if (Ref<Attrs> h = placed(self, sec, true); h && CGRectIntersectsRect(h->frame(), rect)) out->addObject(h);
            // Finds the first item whose line ends at or after the start of the rectangle, without
            // walking those before it. With line ends 50, 50, 110, 110 and a start of 60, k is 2.
            size_t k = std::lower_bound(sec.lineEnd.begin(), sec.lineEnd.end(), ax.alongMin(rect)) - sec.lineEnd.begin();
            // Stops at the first line beginning past the rectangle. The lines are only a coarse
            // choice: each item is still tested by its own frame, since it may be shorter than its
            // line or lie to the side.
            for (; k < sec.items.size() && sec.lineStart[k] <= ax.alongMax(rect); ++k)
                if (CGRectIntersectsRect(sec.items[k]->frame(), rect)) out->addObject(sec.items[k]->copy());
            if (Ref<Attrs> f = placed(self, sec, false); f && CGRectIntersectsRect(f->frame(), rect)) out->addObject(f);
        }
        return out;
    }
    // A null path or one out of range gives null and does not raise, as does any path before the
    // first preparation. The result is a copy, so changing it leaves the layout as it was.
    static Ref<Attrs> layoutAttributesForItemAtIndexPath(FL* self, NSIndexPath* path) {
        auto& secs = self->computed_->sections;
        if (!path || path->sectionValue() < 0 || path->sectionValue() >= long(secs.size())) return nullptr;
        auto& items = secs[path->sectionValue()].items;
        if (path->rowValue() < 0 || path->rowValue() >= long(items.size())) return nullptr;
        return objc::ref_cast<Attrs>(items[path->rowValue()]->copy());
    }
    // Only item 0 of a section has a header or footer, and kinds are compared by their text. The
    // result is pinned in the same way as in layoutAttributesForElementsInRect, so both queries
    // agree on the frame.
    static Ref<Attrs> layoutAttributesForSupplementaryViewOfKind_atIndexPath(FL* self, NSString* kind, NSIndexPath* path) {
        auto& secs = self->computed_->sections;
        if (!kind || !path || path->sectionValue() < 0 || path->sectionValue() >= long(secs.size()) || path->rowValue() != 0) return nullptr;
        if (kind->isEqualToString(UICollectionElementKindSectionHeader)) return placed(self, secs[path->sectionValue()], true);
        if (kind->isEqualToString(UICollectionElementKindSectionFooter)) return placed(self, secs[path->sectionValue()], false);
        return nullptr;
    }
    static bool shouldInvalidateLayoutForBoundsChange(FL* self, CGRect r) {
        // Pinned frames depend on the bounds, so each scroll has to refresh them. Otherwise the
        // superclass decides.
        if (self->pinHeaders_ || self->pinFooters_) return true;
        return objc::sendSuper(self, FL::class_(), UICollectionViewLayout::sel::shouldInvalidateLayoutForBoundsChange, r);
    }
    // A self-sizing cell's preferred size is kept when it differs from the size it was given.
    static bool shouldInvalidateLayoutForPreferredLayoutAttributes_withOriginalAttributes(FL* self, Attrs* preferred, Attrs* original) {
        // Without self-sizing the answer is false, which keeps cells from being measured at all.
        if (!selfSizing(self) || !preferred || !original) return false;
        if (preferred->representedElementCategory() != UICollectionElementCategoryCell) return false;
        CGSize s = preferred->size();
        // This ends the rounds: once the cell asks for the size it was given, nothing is left to
        // change.
        if (CGSizeEqualToSize(s, original->size())) return false;
        Ref<NSIndexPath> path = original->indexPath();
        checkSize(s, "preferred item", path.get());
        // Stored before true is returned, since the preparation that follows reads it in itemSize.
        // A size that is not valid has raised by then and is not kept.
        self->computed_->preferred[{path->sectionValue(), path->rowValue()}] = s;
        return true;
    }

    // Values: each change invalidates the layout.
    template <class V, V FL::*Field>
    static V get(FL* self) {
        return self->*Field;
    }
    template <class V, V FL::*Field>
    static void set(FL* self, V v) {
        // Stores first and invalidates afterwards, even when the value is the same. Invalidating
        // is sent as a message, so a subclass's override sees the change with the new value in
        // place.
        self->*Field = v;
        objc::send(self, UICollectionViewLayout::sel::invalidateLayout);
    }
    // Has its own setter because sizes measured under the old estimate must be forgotten too;
    // kept, they would go on winning in itemSize.
    static void setEstimatedItemSize(FL* self, CGSize s) {
        self->estimatedItemSize_ = s;
        self->computed_->preferred.clear();
        objc::send(self, UICollectionViewLayout::sel::invalidateLayout);
    }
};

// Binds accessor pairs to fields, each a get and a set instance for one member. A new value needs
// its field, its two selectors and a pair here; estimatedItemSize alone departs from the pattern
// on the set side.
void UICollectionViewFlowLayout::Impl::registerValues(Class cls) {
    objc::methods(cls, {
        objc::method<&Impl::get<CGFloat, &FL::lineSpacing_>>(sel::minimumLineSpacing),
        objc::method<&Impl::set<CGFloat, &FL::lineSpacing_>>(sel::setMinimumLineSpacing),
        objc::method<&Impl::get<CGFloat, &FL::interitemSpacing_>>(sel::minimumInteritemSpacing),
        objc::method<&Impl::set<CGFloat, &FL::interitemSpacing_>>(sel::setMinimumInteritemSpacing),
        objc::method<&Impl::get<CGSize, &FL::itemSize_>>(sel::itemSize),
        objc::method<&Impl::set<CGSize, &FL::itemSize_>>(sel::setItemSize),
        objc::method<&Impl::get<CGSize, &FL::estimatedItemSize_>>(sel::estimatedItemSize),
        OBJC_METHOD(setEstimatedItemSize),
        objc::method<&Impl::get<long, &FL::scrollDirection_>>(sel::scrollDirection),
        objc::method<&Impl::set<long, &FL::scrollDirection_>>(sel::setScrollDirection),
        objc::method<&Impl::get<CGSize, &FL::headerSize_>>(sel::headerReferenceSize),
        objc::method<&Impl::set<CGSize, &FL::headerSize_>>(sel::setHeaderReferenceSize),
        objc::method<&Impl::get<CGSize, &FL::footerSize_>>(sel::footerReferenceSize),
        objc::method<&Impl::set<CGSize, &FL::footerSize_>>(sel::setFooterReferenceSize),
        objc::method<&Impl::get<UIEdgeInsets, &FL::sectionInset_>>(sel::sectionInset),
        objc::method<&Impl::set<UIEdgeInsets, &FL::sectionInset_>>(sel::setSectionInset),
        objc::method<&Impl::get<long, &FL::insetReference_>>(sel::sectionInsetReference),
        objc::method<&Impl::set<long, &FL::insetReference_>>(sel::setSectionInsetReference),
        objc::method<&Impl::get<bool, &FL::pinHeaders_>>(sel::sectionHeadersPinToVisibleBounds),
        objc::method<&Impl::set<bool, &FL::pinHeaders_>>(sel::setSectionHeadersPinToVisibleBounds),
        objc::method<&Impl::get<bool, &FL::pinFooters_>>(sel::sectionFootersPinToVisibleBounds),
        objc::method<&Impl::set<bool, &FL::pinFooters_>>(sel::setSectionFootersPinToVisibleBounds),
    });
}

// The selectors are those of UICollectionViewLayout, so these implementations replace the
// superclass's and the collection view reaches them without knowing which layout it has.
void UICollectionViewFlowLayout::Impl::registerLayout(Class cls) {
    objc::methods(cls, {
        objc::method<&Impl::prepareLayout>(UICollectionViewLayout::sel::prepareLayout),
        objc::method<&Impl::collectionViewContentSize>(UICollectionViewLayout::sel::collectionViewContentSize),
        objc::method<&Impl::layoutAttributesForElementsInRect>(UICollectionViewLayout::sel::layoutAttributesForElementsInRect),
        objc::method<&Impl::layoutAttributesForItemAtIndexPath>(UICollectionViewLayout::sel::layoutAttributesForItemAtIndexPath),
        objc::method<&Impl::layoutAttributesForSupplementaryViewOfKind_atIndexPath>(
            UICollectionViewLayout::sel::layoutAttributesForSupplementaryViewOfKind_atIndexPath),
        objc::method<&Impl::shouldInvalidateLayoutForBoundsChange>(UICollectionViewLayout::sel::shouldInvalidateLayoutForBoundsChange),
        objc::method<&Impl::shouldInvalidateLayoutForPreferredLayoutAttributes_withOriginalAttributes>(
            UICollectionViewLayout::sel::shouldInvalidateLayoutForPreferredLayoutAttributes_withOriginalAttributes),
    });
}

// Runs both registrations on the one class object; a method left out of them would not be found
// here by a message.
OBJC_IMPLEMENTATION(UICollectionViewFlowLayout) {
    Impl::registerValues(cls);
    Impl::registerLayout(cls);
}
