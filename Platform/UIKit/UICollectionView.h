// UICollectionView and its reusable views: a scroll view whose elements a layout places.
//
// The data source and the delegate are asked through the runtime, optional methods only when
// answered. Counts are asked at the first layout and at reloadData and kept until the next reload
// or update (numberOfSections, numberOfItemsInSection:); a negative count, a nil cell or a nil
// supplementary view raises NSInternalInconsistencyException naming the collection view and what
// was answered, and performBatchUpdates: whose inserts and deletes disagree with the new counts
// raises the platform's "Invalid update".
//
// Each layout pass: the layout is prepared when invalidated (a reload, an update, a new size, or a
// scroll its shouldInvalidateLayoutForBoundsChange: accepts), the content size is its
// collectionViewContentSize, and the elements are those of layoutAttributesForElementsInRect: for the
// bounds. Only they have views: cells from the data source (dequeued from the pool of their
// identifier after prepareForReuse), supplementary views from
// collectionView:viewForSupplementaryElementOfKind:atIndexPath: (skipped when the data source does
// not answer it), decoration views from the classes their layout registered. Each view is given its
// attributes (_setLayoutAttributes:, then applyLayoutAttributes:): frame, alpha, hidden, transform,
// and the z index as its layer's zPosition. A cell whose layout takes preferred sizes
// (shouldInvalidateLayoutForPreferredLayoutAttributes:withOriginalAttributes:) is measured with
// preferredLayoutAttributesFittingAttributes: and the layout prepared again (a bounded number of
// rounds).
//
// A reusable view keeps the attributes last applied (private "_layoutAttributes", nil before) and its
// kind (private "elementKind"). A cell makes its content view on first use ("_existingContentView"
// is nil until then) and shows its selected background view while selected.
#pragma once

#include <functional>
#include <memory>

#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UIScrollView.h"

// Declares the collection view, its reusable views and its cells as runtime classes whose methods
// are reached through typed selectors. The sel struct of a class inherits that of its superclass,
// so selector names resolve along the same chain as the classes, and the inline C++ members do no
// work beyond sending them. In use, a view is made with a layout, cell classes are registered, a
// data source is set, and that source answers the cell question by dequeuing with a registered
// identifier. What the collection view knows between calls sits in one State object that it alone
// owns.
class UINib;

// The values are single bits, so a vertical and a horizontal position can be joined: 2 | 16 = 18
// asks for an item centred both ways. The selectors that take a position declare it as unsigned
// long, which lets such a sum pass without a cast.
enum UICollectionViewScrollPosition : unsigned long {
    UICollectionViewScrollPositionNone = 0,
    UICollectionViewScrollPositionTop = 1,
    UICollectionViewScrollPositionCenteredVertically = 2,
    UICollectionViewScrollPositionBottom = 4,
    UICollectionViewScrollPositionLeft = 8,
    UICollectionViewScrollPositionCenteredHorizontally = 16,
    UICollectionViewScrollPositionRight = 32,
};

// Base of cells and of the other views a layout places. It carries what a pool and a layout pass
// need to know of a view, its identifier and its attributes, and leaves the drawing to subclasses.
class OBJC_EXPORT UICollectionReusableView : public UIView {
    OBJC_CLASS(UICollectionReusableView, UIView)
public:
    // The template argument of each Sel gives the result and argument types as the caller sees
    // them, without receiver and selector. An implementation registered under the same name has to
    // keep to that signature. Being static inline, each selector is one object however many
    // sources include the header.
    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<NSString>()> reuseIdentifier{"reuseIdentifier"};
        static inline const objc::Sel<void()> prepareForReuse{"prepareForReuse"};
        static inline const objc::Sel<void(UICollectionViewLayoutAttributes*)> applyLayoutAttributes{"applyLayoutAttributes:"};
        // The flow layout compares the size of what this returns with the size the cell was given,
        // and an equal size ends the measuring. An override whose answer changes at each call
        // keeps the layout being prepared until the rounds run out.
        static inline const objc::Sel<Ref<UICollectionViewLayoutAttributes>(UICollectionViewLayoutAttributes*)>
            preferredLayoutAttributesFittingAttributes{"preferredLayoutAttributesFittingAttributes:"};
        // Private.
        static inline const objc::Sel<Ref<UICollectionViewLayoutAttributes>()> _layoutAttributes{"_layoutAttributes"};
        // Takes effect before the overridable applyLayoutAttributes:, so an override of that
        // method can already read the new attributes through _layoutAttributes.
        static inline const objc::Sel<void(UICollectionViewLayoutAttributes*)> _setLayoutAttributes{"_setLayoutAttributes:"};
        static inline const objc::Sel<Ref<NSString>()> elementKind{"elementKind"};
        // The public interface has a getter but no setter, because changing the identifier of a
        // view in use would change the pool it belongs to.
        static inline const objc::Sel<void(NSString*)> _setReuseIdentifier{"_setReuseIdentifier:"};
    };
    // Sent through the runtime instead of reading reuseIdentifier_, so that a subclass's override
    // is honoured.
    Ref<NSString> reuseIdentifier() { return objc::send(this, sel::reuseIdentifier); }

private:
    Ref<NSString> reuseIdentifier_;
    // A strong reference. The flow layout hands out copies of its attributes, so holding one here
    // does not tie the view to the layout's own store.
    Ref<UICollectionViewLayoutAttributes> layoutAttributes_;
};

// Adds to the reusable view a content view, two background views and the selected and highlighted
// flags.
class OBJC_EXPORT UICollectionViewCell : public UICollectionReusableView {
    OBJC_CLASS(UICollectionViewCell, UICollectionReusableView)
public:
    struct sel : UICollectionReusableView::sel {
        // The view getters of a cell return plain pointers: the cell keeps the ownership, and a
        // caller that needs the view for longer than the cell lives must take its own reference.
        static inline const objc::Sel<UIView*()> contentView{"contentView"};
        // Use this one to look for content without causing it: asking contentView has the side
        // effect of creating the view.
        static inline const objc::Sel<UIView*()> _existingContentView{"_existingContentView"};
        static inline const objc::Sel<UIView*()> backgroundView{"backgroundView"};
        static inline const objc::Sel<void(UIView*)> setBackgroundView{"setBackgroundView:"};
        static inline const objc::Sel<UIView*()> selectedBackgroundView{"selectedBackgroundView"};
        static inline const objc::Sel<void(UIView*)> setSelectedBackgroundView{"setSelectedBackgroundView:"};
        static inline const objc::Sel<bool()> isSelected{"isSelected"};
        // A cell object shows different items over its life, so this flag speaks for the item
        // shown at the moment. The lasting selection belongs to the collection view's State, which
        // is what survives when the cell goes back to its pool.
        static inline const objc::Sel<void(bool)> setSelected{"setSelected:"};
        static inline const objc::Sel<bool()> isHighlighted{"isHighlighted"};
        static inline const objc::Sel<void(bool)> setHighlighted{"setHighlighted:"};
    };
    // Not a plain read: the first call adds a view to the cell.
    UIView* contentView() { return objc::send(this, sel::contentView); }
    bool isSelected() { return objc::send(this, sel::isSelected); }

private:
    // Strong references, each null until there is such a view. A null contentView_ is what lets
    // _existingContentView answer nil.
    Ref<UIView> contentView_, backgroundView_, selectedBackgroundView_;
    bool selected_ = false, highlighted_ = false;
};

// The scroll view that joins a layout, which decides where elements stand, with a data source,
// which supplies their views. It inherits bounds, insets and the delegate from UIScrollView, and
// the flow layout reads all three.
class OBJC_EXPORT UICollectionView : public UIScrollView {
    OBJC_CLASS(UICollectionView, UIScrollView)
public:
    // Besides the view's own methods this struct holds questions put to the data source and the
    // delegate. The flow layout takes its delegate selectors from here as well, so a changed
    // signature reaches both sides.
    struct sel : UIScrollView::sel {
        static inline const objc::Sel<Ref<UICollectionView>(CGRect, UICollectionViewLayout*)> initWithFrame_collectionViewLayout{
            "initWithFrame:collectionViewLayout:"};
        static inline const objc::Sel<Ref<UICollectionViewLayout>()> collectionViewLayout{"collectionViewLayout"};
        static inline const objc::Sel<void(UICollectionViewLayout*)> setCollectionViewLayout{"setCollectionViewLayout:"};
        // Returned as a strong reference, so the data source cannot go away while the caller is
        // still using the result.
        static inline const objc::Sel<Ref<NSObject>()> dataSource{"dataSource"};
        static inline const objc::Sel<void(id)> setDataSource{"setDataSource:"};
        static inline const objc::Sel<UIView*()> backgroundView{"backgroundView"};
        static inline const objc::Sel<void(UIView*)> setBackgroundView{"setBackgroundView:"};
        static inline const objc::Sel<void()> reloadData{"reloadData"};
        // The flow layout reads the counts through these two methods and does not ask the data
        // source itself, so both work from the same kept numbers within a pass.
        static inline const objc::Sel<long()> numberOfSections{"numberOfSections"};
        static inline const objc::Sel<long(long)> numberOfItemsInSection{"numberOfItemsInSection:"};
        static inline const objc::Sel<void(Class, NSString*)> registerClass_forCellWithReuseIdentifier{
            "registerClass:forCellWithReuseIdentifier:"};
        // A supplementary view is known by its kind and its identifier together, and the dequeue
        // call has to name the same pair.
        static inline const objc::Sel<void(Class, NSString*, NSString*)> registerClass_forSupplementaryViewOfKind_withReuseIdentifier{
            "registerClass:forSupplementaryViewOfKind:withReuseIdentifier:"};
        static inline const objc::Sel<void(UINib*, NSString*)> registerNib_forCellWithReuseIdentifier{
            "registerNib:forCellWithReuseIdentifier:"};
        static inline const objc::Sel<Ref<UICollectionViewCell>(NSString*, NSIndexPath*)> dequeueReusableCellWithReuseIdentifier_forIndexPath{
            "dequeueReusableCellWithReuseIdentifier:forIndexPath:"};
        static inline const objc::Sel<Ref<UICollectionReusableView>(NSString*, NSString*, NSIndexPath*)>
            dequeueReusableSupplementaryViewOfKind_withReuseIdentifier_forIndexPath{
                "dequeueReusableSupplementaryViewOfKind:withReuseIdentifier:forIndexPath:"};
        static inline const objc::Sel<Ref<NSArray>()> visibleCells{"visibleCells"};
        static inline const objc::Sel<Ref<NSArray>()> indexPathsForVisibleItems{"indexPathsForVisibleItems"};
        // Gives a plain pointer, and null for an item that has no view at present. Callers must
        // test it, since scrolling alone can take the view away.
        static inline const objc::Sel<UICollectionViewCell*(NSIndexPath*)> cellForItemAtIndexPath{"cellForItemAtIndexPath:"};
        static inline const objc::Sel<Ref<NSIndexPath>(UICollectionViewCell*)> indexPathForCell{"indexPathForCell:"};
        static inline const objc::Sel<Ref<NSIndexPath>(CGPoint)> indexPathForItemAtPoint{"indexPathForItemAtPoint:"};
        static inline const objc::Sel<Ref<NSArray>(NSString*)> visibleSupplementaryViewsOfKind{"visibleSupplementaryViewsOfKind:"};
        static inline const objc::Sel<UICollectionReusableView*(NSString*, NSIndexPath*)> supplementaryViewForElementKind_atIndexPath{
            "supplementaryViewForElementKind:atIndexPath:"};
        static inline const objc::Sel<Ref<UICollectionViewLayoutAttributes>(NSIndexPath*)> layoutAttributesForItemAtIndexPath{
            "layoutAttributesForItemAtIndexPath:"};
        // The position is a mask of UICollectionViewScrollPosition bits, so one call can place the
        // item along both axes.
        static inline const objc::Sel<void(NSIndexPath*, unsigned long, bool)> scrollToItemAtIndexPath_atScrollPosition_animated{
            "scrollToItemAtIndexPath:atScrollPosition:animated:"};
        static inline const objc::Sel<bool()> allowsSelection{"allowsSelection"};
        static inline const objc::Sel<void(bool)> setAllowsSelection{"setAllowsSelection:"};
        static inline const objc::Sel<bool()> allowsMultipleSelection{"allowsMultipleSelection"};
        static inline const objc::Sel<void(bool)> setAllowsMultipleSelection{"setAllowsMultipleSelection:"};
        static inline const objc::Sel<void(NSIndexPath*, bool, unsigned long)> selectItemAtIndexPath_animated_scrollPosition{
            "selectItemAtIndexPath:animated:scrollPosition:"};
        static inline const objc::Sel<void(NSIndexPath*, bool)> deselectItemAtIndexPath_animated{"deselectItemAtIndexPath:animated:"};
        static inline const objc::Sel<Ref<NSArray>()> indexPathsForSelectedItems{"indexPathsForSelectedItems"};
        // The data source must report the new counts by the time the updates have run. With 5
        // items in a section, 2 inserts and 1 delete it has to answer 6; an answer of 5 raises.
        static inline const objc::Sel<void(std::function<void()>, std::function<void(bool)>)> performBatchUpdates_completion{
            "performBatchUpdates:completion:"};
        // The arrays hold NSIndexPath objects. Inserts and deletes change the count that is
        // checked, whereas a reload leaves the count of its section as it was.
        static inline const objc::Sel<void(NSArray*)> insertItemsAtIndexPaths{"insertItemsAtIndexPaths:"};
        static inline const objc::Sel<void(NSArray*)> deleteItemsAtIndexPaths{"deleteItemsAtIndexPaths:"};
        static inline const objc::Sel<void(NSArray*)> reloadItemsAtIndexPaths{"reloadItemsAtIndexPaths:"};
        static inline const objc::Sel<void(NSIndexPath*)> _userSelectItemAtIndexPath{"_userSelectItemAtIndexPath:"};

        // The data source's (UICollectionViewDataSource).
        static inline const objc::Sel<long(UICollectionView*)> numberOfSectionsInCollectionView{"numberOfSectionsInCollectionView:"};
        // An answer of 0 is valid: the flow layout then gives the section its header, insets and
        // footer and no lines between them.
        static inline const objc::Sel<long(UICollectionView*, long)> collectionView_numberOfItemsInSection{
            "collectionView:numberOfItemsInSection:"};
        // Must not answer nil. The usual answer is the cell that the dequeue method returns for
        // the same index path.
        static inline const objc::Sel<Ref<UICollectionViewCell>(UICollectionView*, NSIndexPath*)> collectionView_cellForItemAtIndexPath{
            "collectionView:cellForItemAtIndexPath:"};
        // The flow layout makes at most one header and one footer per section, both with item 0 in
        // their path, so the kind and the path's section tell them apart. To have no header,
        // answer a reference size of zero instead of a nil view here, which raises.
        static inline const objc::Sel<Ref<UICollectionReusableView>(UICollectionView*, NSString*, NSIndexPath*)>
            collectionView_viewForSupplementaryElementOfKind_atIndexPath{"collectionView:viewForSupplementaryElementOfKind:atIndexPath:"};
        // The delegate's (UICollectionViewDelegate).
        static inline const objc::Sel<void(UICollectionView*, UICollectionViewCell*, NSIndexPath*)> collectionView_willDisplayCell_forItemAtIndexPath{
            "collectionView:willDisplayCell:forItemAtIndexPath:"};
        static inline const objc::Sel<void(UICollectionView*, UICollectionReusableView*, NSString*, NSIndexPath*)>
            collectionView_willDisplaySupplementaryView_forElementKind_atIndexPath{
                "collectionView:willDisplaySupplementaryView:forElementKind:atIndexPath:"};
        static inline const objc::Sel<void(UICollectionView*, UICollectionViewCell*, NSIndexPath*)>
            collectionView_didEndDisplayingCell_forItemAtIndexPath{"collectionView:didEndDisplayingCell:forItemAtIndexPath:"};
        static inline const objc::Sel<bool(UICollectionView*, NSIndexPath*)> collectionView_shouldSelectItemAtIndexPath{
            "collectionView:shouldSelectItemAtIndexPath:"};
        static inline const objc::Sel<void(UICollectionView*, NSIndexPath*)> collectionView_didSelectItemAtIndexPath{
            "collectionView:didSelectItemAtIndexPath:"};
        static inline const objc::Sel<void(UICollectionView*, NSIndexPath*)> collectionView_didDeselectItemAtIndexPath{
            "collectionView:didDeselectItemAtIndexPath:"};
        // The delegate's (UICollectionViewDelegateFlowLayout).
        static inline const objc::Sel<CGSize(UICollectionView*, UICollectionViewLayout*, NSIndexPath*)>
            collectionView_layout_sizeForItemAtIndexPath{"collectionView:layout:sizeForItemAtIndexPath:"};
        // The flow layout asks this and the four questions below once per section at each
        // prepareLayout, and the item size above once per item unless it is self-sizing. Answers
        // should therefore be cheap and agree with each other within a pass.
        static inline const objc::Sel<UIEdgeInsets(UICollectionView*, UICollectionViewLayout*, long)>
            collectionView_layout_insetForSectionAtIndex{"collectionView:layout:insetForSectionAtIndex:"};
        // Applied between lines only: three lines with a spacing of 10 add 20 to the section, with
        // nothing before the first line or after the last.
        static inline const objc::Sel<CGFloat(UICollectionView*, UICollectionViewLayout*, long)>
            collectionView_layout_minimumLineSpacingForSectionAtIndex{"collectionView:layout:minimumLineSpacingForSectionAtIndex:"};
        // A lower bound. It decides how many items fit on a line, and the room left over then
        // widens the gaps of a filled line.
        static inline const objc::Sel<CGFloat(UICollectionView*, UICollectionViewLayout*, long)>
            collectionView_layout_minimumInteritemSpacingForSectionAtIndex{
                "collectionView:layout:minimumInteritemSpacingForSectionAtIndex:"};
        // Only the length along the scroll axis is used. In a vertical layout a size of 0 by 50
        // gives a header 50 high over the full width, while 50 by 0 gives none.
        static inline const objc::Sel<CGSize(UICollectionView*, UICollectionViewLayout*, long)>
            collectionView_layout_referenceSizeForHeaderInSection{"collectionView:layout:referenceSizeForHeaderInSection:"};
        // Follows the rule of the header: a length of 0 along the scroll axis leaves the section
        // without a footer.
        static inline const objc::Sel<CGSize(UICollectionView*, UICollectionViewLayout*, long)>
            collectionView_layout_referenceSizeForFooterInSection{"collectionView:layout:referenceSizeForFooterInSection:"};
    };

    // Allocates and then sends the designated initialiser, so the layout is known before the first
    // layout pass can run.
    static Ref<UICollectionView> make(CGRect frame, UICollectionViewLayout* layout) {
        return objc::ref_cast<UICollectionView>(objc::init(UICollectionView::alloc(), sel::initWithFrame_collectionViewLayout, frame, layout));
    }
    Ref<UICollectionViewLayout> collectionViewLayout() { return objc::send(this, sel::collectionViewLayout); }
    // Takes any object. Conformance is not checked by the compiler, so a missing method shows only
    // when it is asked for.
    void setDataSource(id d) { objc::send(this, sel::setDataSource, d); }
    // Needed after the data changes outside performBatchUpdates, since the kept counts would
    // otherwise go on describing the old data.
    void reloadData() { objc::send(this, sel::reloadData); }
    long numberOfSections() { return objc::send(this, sel::numberOfSections); }
    long numberOfItemsInSection(long s) { return objc::send(this, sel::numberOfItemsInSection, s); }
    void registerClassForCell(Class c, NSString* identifier) { objc::send(this, sel::registerClass_forCellWithReuseIdentifier, c, identifier); }
    void registerClassForSupplementaryView(Class c, NSString* kind, NSString* identifier) {
        objc::send(this, sel::registerClass_forSupplementaryViewOfKind_withReuseIdentifier, c, kind, identifier);
    }
    // Register a class or nib for the identifier before the first layout pass, because the data
    // source calls this from inside that pass.
    Ref<UICollectionViewCell> dequeueReusableCell(const Ref<NSString>& identifier, const Ref<NSIndexPath>& path) {
        return objc::send(this, sel::dequeueReusableCellWithReuseIdentifier_forIndexPath, identifier, path);
    }
    Ref<NSArray> visibleCells() { return objc::send(this, sel::visibleCells); }
    Ref<NSArray> indexPathsForVisibleItems() { return objc::send(this, sel::indexPathsForVisibleItems); }
    UICollectionViewCell* cellForItemAtIndexPath(const Ref<NSIndexPath>& p) { return objc::send(this, sel::cellForItemAtIndexPath, p); }
    Ref<NSIndexPath> indexPathForCell(UICollectionViewCell* c) { return objc::send(this, sel::indexPathForCell, c); }
    // Both functions are taken by value and moved on, so nothing is copied when the caller passes
    // temporaries. The default completion is an empty std::function, and calling an empty one
    // throws, so the receiver has to test it first.
    void performBatchUpdates(std::function<void()> updates, std::function<void(bool)> completion = {}) {
        objc::send(this, sel::performBatchUpdates_completion, std::move(updates), std::move(completion));
    }

    UICollectionView();
    // Defined in the source file, where State is complete: unique_ptr needs the full type to
    // delete it, and a defaulted destructor here would not compile.
    ~UICollectionView() override;

private:
    struct State;  // counts, visible views, pools and selection (UICollectionView.cpp)
    // Sole owner of the state. Keeping it behind a pointer lets its members change without
    // recompiling the users of this header.
    std::unique_ptr<State> state_;
};
