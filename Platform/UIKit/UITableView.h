// UITableView: a scroll view of rows in sections, in the plain, grouped or inset-grouped style.
//
// The data source and the delegate are asked through the runtime; an optional method is sent only
// when the object answers respondsToSelector: for it. Counts are asked at the first layout and at
// reloadData, and kept until the next reload or update (numberOfSections, numberOfRowsInSection:).
// A negative count, a negative row, header or footer height (other than the automatic dimension), or
// a nil cell raises NSInternalInconsistencyException naming the table, the index path and what was
// answered; an insert or delete whose new counts disagree with the data source raises the
// platform's "Invalid update" exception.
//
// Geometry. From the top of the content: the table header view (its height kept, the table's
// width), then each section (header, rows, footer), then the table footer view. A row's height is
// the delegate's tableView:heightForRowAtIndexPath: when it answers, else rowHeight (44). The
// automatic dimension (-1) makes a row self-sized: the cell's _heightForWidth: (constraints of its
// content view, else its built-in views) when the row gets a cell. Rows without a measured height
// use the estimate (the delegate's tableView:estimatedHeightForRowAtIndexPath:, else
// estimatedRowHeight when positive, else 44); with estimates in use the delegate's heights are asked
// row by row as rows show, else for every row at reload. A change of the table's width (a rotation)
// asks them again, and self-sized rows are measured anew. Header and footer heights: the delegate's
// answers, else sectionHeaderHeight / sectionFooterHeight when not automatic, else measured: a
// delegate's view by its constraints or frame, a title 28 points in the plain style and 38 in the
// grouped ones, nothing 0 (plain) or 18 (grouped). The inset-grouped style insets the rows and their
// headers by 20 points a side inside the table's safe area (told to _setSectionContentInset:; a phone on
// its side keeps them clear of the sensor housing) and rounds each section's corners.
// Under the content of a plain table without a table footer view, empty rows of rowHeight (44 when
// rows size themselves) fill the visible area: only their separators show. While a grouped table
// rests at its top, a line marks the top edge of its first section (an inset-grouped one has none).
//
// Cells. Only rows that intersect the bounds have cells, made by _createPreparedCellForRowAtIndexPath:
// willDisplay: (which asks the data source); a cell that leaves the bounds goes to the reuse pool of
// its identifier and dequeueReusableCellWithIdentifier: takes it back after prepareForReuse. A new cell
// comes from the class or the nib (UINib, its first top-level cell) registered for the identifier.
// Section headers and footers are direct subviews; in the plain style a section's header stays
// pinned to the top of the visible area while the section's rows pass under it (and its footer to
// the bottom). Views come from _delegateViewForHeaderInSection: / _delegateViewForFooterInSection:
// (the delegate's view), else, for a title, a header-footer view the table makes. In the plain style a
// header-footer view without a background view or colour of its own is given the platform's opaque
// header colour, so the rows that pass under a pinned header do not show through.
//
// Editing shows, per row, the control of its editing style (the delegate's answer; else delete when
// the data source lets the row be edited, which it does unless tableView:canEditRowAtIndexPath: says
// no) and a reorder control when the data source answers tableView:moveRowAtIndexPath:toIndexPath:
// and tableView:canMoveRowAtIndexPath: does not refuse; the content of a row the table may edit moves
// right by the control's room, whatever its style (none included), unless the delegate's
// tableView:shouldIndentWhileEditingRowAtIndexPath: says no; a row it may not edit shows no control
// and does not indent. Delete and insert
// together (3) show a selection circle. A tap on an insert control commits that style through
// tableView:commitEditingStyle:forRowAtIndexPath: (when the data source answers it). A tap on a delete
// control shows the row's delete confirmation: a red button at the row's trailing end (left of the
// section index, inside the safe area, where the row's accessory or reorder control was) titled by the
// delegate's tableView:titleForDeleteConfirmationButtonForRowAtIndexPath: ("Delete" without one); a tap
// on the button commits the delete the same way (and nothing else: the data source removes the row,
// or not); any other tap on the table, leaving editing mode, a reload or the row leaving the screen
// puts the confirmation away. Out of editing mode a leftward swipe on a row shows the same button
// where the platform allows it: the row's editing style is delete and the data source answers the
// commit. A finger on a reorder control drags its row: the row follows the finger (kept between the
// first and the last row), the others make room for it where it would land, the delegate's
// tableView:targetIndexPathForMoveFromRowAtIndexPath:toProposedIndexPath: may choose another place
// (a place that does not exist keeps the row where it was); on release the data source hears
// tableView:moveRowAtIndexPath:toIndexPath: and the row stays where it was dropped: cells keep what
// they show and move with their rows (as moveRowAtIndexPath:toIndexPath: moves them), so its text
// follows its new place only when it is next configured, while what a cell shows of its place (the
// separator a grouped section leaves out under its last row, an inset-grouped section's rounded
// corners) follows at once. Leaving editing mode or a reload during the
// drag puts the row back. _reorderRowAtIndexPath:toIndexPath: is such a drop without the drag. The
// section index (the data source's
// sectionIndexTitlesForTableView:) stands at the right edge (plain rows end before it); a tap on a
// title scrolls to the section that tableView:sectionForSectionIndexTitle:atIndex: names.
#pragma once

#include <memory>

#include "Foundation/NSIndexPath.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITableViewCell.h"

enum UITableViewStyle : long { UITableViewStylePlain = 0, UITableViewStyleGrouped = 1, UITableViewStyleInsetGrouped = 2 };
enum UITableViewScrollPosition : long {
    UITableViewScrollPositionNone = 0,
    UITableViewScrollPositionTop = 1,
    UITableViewScrollPositionMiddle = 2,
    UITableViewScrollPositionBottom = 3,
};
enum UITableViewCellSeparatorStyle : long { UITableViewCellSeparatorStyleNone = 0, UITableViewCellSeparatorStyleSingleLine = 1 };
enum UITableViewRowAnimation : long { UITableViewRowAnimationFade = 0, UITableViewRowAnimationNone = 5, UITableViewRowAnimationAutomatic = 100 };
inline constexpr CGFloat UITableViewAutomaticDimension = -1;

class UINib;

class OBJC_EXPORT UITableView : public UIScrollView {
    OBJC_CLASS(UITableView, UIScrollView)
public:
    struct sel : UIScrollView::sel {
        static inline const objc::Sel<Ref<UITableView>(CGRect, long)> initWithFrame_style{"initWithFrame:style:"};
        static inline const objc::Sel<long()> style{"style"};
        static inline const objc::Sel<Ref<NSObject>()> dataSource{"dataSource"};
        static inline const objc::Sel<void(id)> setDataSource{"setDataSource:"};
        static inline const objc::Sel<void()> reloadData{"reloadData"};
        static inline const objc::Sel<long()> numberOfSections{"numberOfSections"};
        static inline const objc::Sel<long(long)> numberOfRowsInSection{"numberOfRowsInSection:"};
        // Heights.
        static inline const objc::Sel<CGFloat()> rowHeight{"rowHeight"};
        static inline const objc::Sel<void(CGFloat)> setRowHeight{"setRowHeight:"};
        static inline const objc::Sel<CGFloat()> sectionHeaderHeight{"sectionHeaderHeight"};
        static inline const objc::Sel<void(CGFloat)> setSectionHeaderHeight{"setSectionHeaderHeight:"};
        static inline const objc::Sel<CGFloat()> sectionFooterHeight{"sectionFooterHeight"};
        static inline const objc::Sel<void(CGFloat)> setSectionFooterHeight{"setSectionFooterHeight:"};
        static inline const objc::Sel<CGFloat()> estimatedRowHeight{"estimatedRowHeight"};
        static inline const objc::Sel<void(CGFloat)> setEstimatedRowHeight{"setEstimatedRowHeight:"};
        static inline const objc::Sel<CGFloat()> estimatedSectionHeaderHeight{"estimatedSectionHeaderHeight"};
        static inline const objc::Sel<void(CGFloat)> setEstimatedSectionHeaderHeight{"setEstimatedSectionHeaderHeight:"};
        static inline const objc::Sel<CGFloat()> estimatedSectionFooterHeight{"estimatedSectionFooterHeight"};
        static inline const objc::Sel<void(CGFloat)> setEstimatedSectionFooterHeight{"setEstimatedSectionFooterHeight:"};
        // Views of the table.
        static inline const objc::Sel<UIView*()> tableHeaderView{"tableHeaderView"};
        static inline const objc::Sel<void(UIView*)> setTableHeaderView{"setTableHeaderView:"};
        static inline const objc::Sel<UIView*()> tableFooterView{"tableFooterView"};
        static inline const objc::Sel<void(UIView*)> setTableFooterView{"setTableFooterView:"};
        static inline const objc::Sel<UIView*()> backgroundView{"backgroundView"};
        static inline const objc::Sel<void(UIView*)> setBackgroundView{"setBackgroundView:"};
        static inline const objc::Sel<long()> separatorStyle{"separatorStyle"};
        static inline const objc::Sel<void(long)> setSeparatorStyle{"setSeparatorStyle:"};
        static inline const objc::Sel<Ref<UIColor>()> separatorColor{"separatorColor"};
        static inline const objc::Sel<void(UIColor*)> setSeparatorColor{"setSeparatorColor:"};
        static inline const objc::Sel<UIEdgeInsets()> separatorInset{"separatorInset"};
        static inline const objc::Sel<void(UIEdgeInsets)> setSeparatorInset{"setSeparatorInset:"};
        static inline const objc::Sel<bool()> cellLayoutMarginsFollowReadableWidth{"cellLayoutMarginsFollowReadableWidth"};
        static inline const objc::Sel<void(bool)> setCellLayoutMarginsFollowReadableWidth{
            "setCellLayoutMarginsFollowReadableWidth:"};
        // Cells and reuse.
        static inline const objc::Sel<void(Class, NSString*)> registerClass_forCellReuseIdentifier{
            "registerClass:forCellReuseIdentifier:"};
        static inline const objc::Sel<void(UINib*, NSString*)> registerNib_forCellReuseIdentifier{
            "registerNib:forCellReuseIdentifier:"};
        static inline const objc::Sel<void(Class, NSString*)> registerClass_forHeaderFooterViewReuseIdentifier{
            "registerClass:forHeaderFooterViewReuseIdentifier:"};
        static inline const objc::Sel<Ref<UITableViewCell>(NSString*)> dequeueReusableCellWithIdentifier{
            "dequeueReusableCellWithIdentifier:"};
        static inline const objc::Sel<Ref<UITableViewCell>(NSString*, NSIndexPath*)> dequeueReusableCellWithIdentifier_forIndexPath{
            "dequeueReusableCellWithIdentifier:forIndexPath:"};
        static inline const objc::Sel<Ref<UITableViewHeaderFooterView>(NSString*)> dequeueReusableHeaderFooterViewWithIdentifier{
            "dequeueReusableHeaderFooterViewWithIdentifier:"};
        static inline const objc::Sel<UITableViewCell*(NSIndexPath*)> cellForRowAtIndexPath{"cellForRowAtIndexPath:"};
        static inline const objc::Sel<Ref<NSIndexPath>(UITableViewCell*)> indexPathForCell{"indexPathForCell:"};
        static inline const objc::Sel<Ref<NSArray>()> visibleCells{"visibleCells"};
        static inline const objc::Sel<Ref<NSArray>()> indexPathsForVisibleRows{"indexPathsForVisibleRows"};
        static inline const objc::Sel<UIView*(long)> headerViewForSection{"headerViewForSection:"};
        static inline const objc::Sel<UIView*(long)> footerViewForSection{"footerViewForSection:"};
        // Geometry.
        static inline const objc::Sel<CGRect(NSIndexPath*)> rectForRowAtIndexPath{"rectForRowAtIndexPath:"};
        static inline const objc::Sel<CGRect(long)> rectForSection{"rectForSection:"};
        static inline const objc::Sel<CGRect(long)> rectForHeaderInSection{"rectForHeaderInSection:"};
        static inline const objc::Sel<CGRect(long)> rectForFooterInSection{"rectForFooterInSection:"};
        static inline const objc::Sel<Ref<NSIndexPath>(CGPoint)> indexPathForRowAtPoint{"indexPathForRowAtPoint:"};
        static inline const objc::Sel<Ref<NSArray>(CGRect)> indexPathsForRowsInRect{"indexPathsForRowsInRect:"};
        static inline const objc::Sel<void(NSIndexPath*, long, bool)> scrollToRowAtIndexPath_atScrollPosition_animated{
            "scrollToRowAtIndexPath:atScrollPosition:animated:"};
        // Selection.
        static inline const objc::Sel<bool()> allowsSelection{"allowsSelection"};
        static inline const objc::Sel<void(bool)> setAllowsSelection{"setAllowsSelection:"};
        static inline const objc::Sel<bool()> allowsMultipleSelection{"allowsMultipleSelection"};
        static inline const objc::Sel<void(bool)> setAllowsMultipleSelection{"setAllowsMultipleSelection:"};
        static inline const objc::Sel<bool()> allowsSelectionDuringEditing{"allowsSelectionDuringEditing"};
        static inline const objc::Sel<void(bool)> setAllowsSelectionDuringEditing{"setAllowsSelectionDuringEditing:"};
        static inline const objc::Sel<void(NSIndexPath*, bool, long)> selectRowAtIndexPath_animated_scrollPosition{
            "selectRowAtIndexPath:animated:scrollPosition:"};
        static inline const objc::Sel<void(NSIndexPath*, bool)> deselectRowAtIndexPath_animated{"deselectRowAtIndexPath:animated:"};
        static inline const objc::Sel<Ref<NSIndexPath>()> indexPathForSelectedRow{"indexPathForSelectedRow"};
        static inline const objc::Sel<Ref<NSArray>()> indexPathsForSelectedRows{"indexPathsForSelectedRows"};
        // Updates and editing.
        static inline const objc::Sel<void(NSArray*, long)> insertRowsAtIndexPaths_withRowAnimation{
            "insertRowsAtIndexPaths:withRowAnimation:"};
        static inline const objc::Sel<void(NSArray*, long)> deleteRowsAtIndexPaths_withRowAnimation{
            "deleteRowsAtIndexPaths:withRowAnimation:"};
        static inline const objc::Sel<void(NSArray*, long)> reloadRowsAtIndexPaths_withRowAnimation{
            "reloadRowsAtIndexPaths:withRowAnimation:"};
        static inline const objc::Sel<void(NSIndexPath*, NSIndexPath*)> moveRowAtIndexPath_toIndexPath{
            "moveRowAtIndexPath:toIndexPath:"};
        static inline const objc::Sel<void()> beginUpdates{"beginUpdates"};
        static inline const objc::Sel<void()> endUpdates{"endUpdates"};
        static inline const objc::Sel<bool()> isEditing{"isEditing"};
        static inline const objc::Sel<void(bool)> setEditing{"setEditing:"};
        static inline const objc::Sel<void(bool, bool)> setEditing_animated{"setEditing:animated:"};

        // Private: what the table itself sends, and what it answers for the toolkit and the library.
        static inline const objc::Sel<Ref<UIView>(long)> _delegateViewForHeaderInSection{"_delegateViewForHeaderInSection:"};
        static inline const objc::Sel<Ref<UIView>(long)> _delegateViewForFooterInSection{"_delegateViewForFooterInSection:"};
        static inline const objc::Sel<void(UIEdgeInsets)> _setSectionContentInset{"_setSectionContentInset:"};
        static inline const objc::Sel<UIEdgeInsets()> _sectionContentInset{"_sectionContentInset"};
        static inline const objc::Sel<void(bool)> _setShouldAdjustLayoutToDrawTopSeparator{
            "_setShouldAdjustLayoutToDrawTopSeparator:"};
        static inline const objc::Sel<bool()> _shouldAdjustLayoutToDrawTopSeparator{"_shouldAdjustLayoutToDrawTopSeparator"};
        static inline const objc::Sel<Ref<UITableViewCell>(NSIndexPath*, bool)> _createPreparedCellForRowAtIndexPath_willDisplay{
            "_createPreparedCellForRowAtIndexPath:willDisplay:"};
        static inline const objc::Sel<UIEdgeInsets()> _separatorInset{"_separatorInset"};
        static inline const objc::Sel<Ref<NSObject>()> _viewControllerForAncestor{"_viewControllerForAncestor"};
        static inline const objc::Sel<Ref<NSDictionary>()> visibleHeaderViews{"visibleHeaderViews"};
        static inline const objc::Sel<Ref<NSDictionary>()> visibleFooterViews{"visibleFooterViews"};
        static inline const objc::Sel<void(NSIndexPath*)> _userSelectRowAtIndexPath{"_userSelectRowAtIndexPath:"};
        static inline const objc::Sel<void(NSIndexPath*, NSIndexPath*)> _reorderRowAtIndexPath_toIndexPath{
            "_reorderRowAtIndexPath:toIndexPath:"};
        static inline const objc::Sel<void(long)> _sectionIndexChangedToIndex{"_sectionIndexChangedToIndex:"};
        static inline const objc::Sel<UIView*()> _sectionIndexView{"_sectionIndexView"};
        // How far the section index reaches over the rows' trailing edge (their cells keep clear of it).
        static inline const objc::Sel<CGFloat()> _sectionIndexOverlapForCells{"_sectionIndexOverlapForCells"};
        // Private: editing by finger (the reorder control's drag, the swipe to delete, the delete
        // confirmation's button).
        static inline const objc::Sel<void(UIGestureRecognizer*, UITableViewCell*)> _handleReorderGesture_forCell{
            "_handleReorderGesture:forCell:"};
        static inline const objc::Sel<void(UIGestureRecognizer*)> _handleSwipeToDelete{"_handleSwipeToDelete:"};
        static inline const objc::Sel<void(id)> _commitDeleteConfirmation{"_commitDeleteConfirmation:"};

        // The data source's (UITableViewDataSource).
        static inline const objc::Sel<long(UITableView*)> numberOfSectionsInTableView{"numberOfSectionsInTableView:"};
        static inline const objc::Sel<long(UITableView*, long)> tableView_numberOfRowsInSection{"tableView:numberOfRowsInSection:"};
        static inline const objc::Sel<Ref<UITableViewCell>(UITableView*, NSIndexPath*)> tableView_cellForRowAtIndexPath{
            "tableView:cellForRowAtIndexPath:"};
        static inline const objc::Sel<Ref<NSString>(UITableView*, long)> tableView_titleForHeaderInSection{
            "tableView:titleForHeaderInSection:"};
        static inline const objc::Sel<Ref<NSString>(UITableView*, long)> tableView_titleForFooterInSection{
            "tableView:titleForFooterInSection:"};
        static inline const objc::Sel<Ref<NSArray>(UITableView*)> sectionIndexTitlesForTableView{"sectionIndexTitlesForTableView:"};
        static inline const objc::Sel<long(UITableView*, NSString*, long)> tableView_sectionForSectionIndexTitle_atIndex{
            "tableView:sectionForSectionIndexTitle:atIndex:"};
        static inline const objc::Sel<bool(UITableView*, NSIndexPath*)> tableView_canEditRowAtIndexPath{
            "tableView:canEditRowAtIndexPath:"};
        static inline const objc::Sel<bool(UITableView*, NSIndexPath*)> tableView_canMoveRowAtIndexPath{
            "tableView:canMoveRowAtIndexPath:"};
        static inline const objc::Sel<void(UITableView*, long, NSIndexPath*)> tableView_commitEditingStyle_forRowAtIndexPath{
            "tableView:commitEditingStyle:forRowAtIndexPath:"};
        static inline const objc::Sel<void(UITableView*, NSIndexPath*, NSIndexPath*)> tableView_moveRowAtIndexPath_toIndexPath{
            "tableView:moveRowAtIndexPath:toIndexPath:"};

        // The delegate's (UITableViewDelegate).
        static inline const objc::Sel<CGFloat(UITableView*, NSIndexPath*)> tableView_heightForRowAtIndexPath{
            "tableView:heightForRowAtIndexPath:"};
        static inline const objc::Sel<CGFloat(UITableView*, NSIndexPath*)> tableView_estimatedHeightForRowAtIndexPath{
            "tableView:estimatedHeightForRowAtIndexPath:"};
        static inline const objc::Sel<CGFloat(UITableView*, long)> tableView_heightForHeaderInSection{
            "tableView:heightForHeaderInSection:"};
        static inline const objc::Sel<CGFloat(UITableView*, long)> tableView_heightForFooterInSection{
            "tableView:heightForFooterInSection:"};
        static inline const objc::Sel<Ref<UIView>(UITableView*, long)> tableView_viewForHeaderInSection{
            "tableView:viewForHeaderInSection:"};
        static inline const objc::Sel<Ref<UIView>(UITableView*, long)> tableView_viewForFooterInSection{
            "tableView:viewForFooterInSection:"};
        static inline const objc::Sel<void(UITableView*, UITableViewCell*, NSIndexPath*)> tableView_willDisplayCell_forRowAtIndexPath{
            "tableView:willDisplayCell:forRowAtIndexPath:"};
        static inline const objc::Sel<void(UITableView*, UITableViewCell*, NSIndexPath*)> tableView_didEndDisplayingCell_forRowAtIndexPath{
            "tableView:didEndDisplayingCell:forRowAtIndexPath:"};
        static inline const objc::Sel<void(UITableView*, UIView*, long)> tableView_willDisplayHeaderView_forSection{
            "tableView:willDisplayHeaderView:forSection:"};
        static inline const objc::Sel<void(UITableView*, UIView*, long)> tableView_willDisplayFooterView_forSection{
            "tableView:willDisplayFooterView:forSection:"};
        static inline const objc::Sel<Ref<NSIndexPath>(UITableView*, NSIndexPath*)> tableView_willSelectRowAtIndexPath{
            "tableView:willSelectRowAtIndexPath:"};
        static inline const objc::Sel<void(UITableView*, NSIndexPath*)> tableView_didSelectRowAtIndexPath{
            "tableView:didSelectRowAtIndexPath:"};
        static inline const objc::Sel<void(UITableView*, NSIndexPath*)> tableView_didDeselectRowAtIndexPath{
            "tableView:didDeselectRowAtIndexPath:"};
        static inline const objc::Sel<long(UITableView*, NSIndexPath*)> tableView_editingStyleForRowAtIndexPath{
            "tableView:editingStyleForRowAtIndexPath:"};
        static inline const objc::Sel<Ref<NSString>(UITableView*, NSIndexPath*)> tableView_titleForDeleteConfirmationButtonForRowAtIndexPath{
            "tableView:titleForDeleteConfirmationButtonForRowAtIndexPath:"};
        static inline const objc::Sel<bool(UITableView*, NSIndexPath*)> tableView_shouldIndentWhileEditingRowAtIndexPath{
            "tableView:shouldIndentWhileEditingRowAtIndexPath:"};
        static inline const objc::Sel<Ref<NSIndexPath>(UITableView*, NSIndexPath*, NSIndexPath*)>
            tableView_targetIndexPathForMoveFromRowAtIndexPath_toProposedIndexPath{
                "tableView:targetIndexPathForMoveFromRowAtIndexPath:toProposedIndexPath:"};
    };

    static Ref<UITableView> make(CGRect frame, long style) {
        return objc::ref_cast<UITableView>(objc::init(UITableView::alloc(), sel::initWithFrame_style, frame, style));
    }
    long style() { return objc::send(this, sel::style); }
    Ref<NSObject> dataSource() { return objc::send(this, sel::dataSource); }
    void setDataSource(id d) { objc::send(this, sel::setDataSource, d); }
    void reloadData() { objc::send(this, sel::reloadData); }
    long numberOfSections() { return objc::send(this, sel::numberOfSections); }
    long numberOfRowsInSection(long s) { return objc::send(this, sel::numberOfRowsInSection, s); }
    void setRowHeight(CGFloat h) { objc::send(this, sel::setRowHeight, h); }
    void setEstimatedRowHeight(CGFloat h) { objc::send(this, sel::setEstimatedRowHeight, h); }
    void registerClassForCellReuseIdentifier(Class c, NSString* identifier) {
        objc::send(this, sel::registerClass_forCellReuseIdentifier, c, identifier);
    }
    Ref<UITableViewCell> dequeueReusableCell(const Ref<NSString>& identifier, const Ref<NSIndexPath>& path) {
        return objc::send(this, sel::dequeueReusableCellWithIdentifier_forIndexPath, identifier, path);
    }
    Ref<NSArray> visibleCells() { return objc::send(this, sel::visibleCells); }
    Ref<NSArray> indexPathsForVisibleRows() { return objc::send(this, sel::indexPathsForVisibleRows); }
    UITableViewCell* cellForRowAtIndexPath(const Ref<NSIndexPath>& p) { return objc::send(this, sel::cellForRowAtIndexPath, p); }
    Ref<NSIndexPath> indexPathForCell(UITableViewCell* c) { return objc::send(this, sel::indexPathForCell, c); }
    CGRect rectForRowAtIndexPath(const Ref<NSIndexPath>& p) { return objc::send(this, sel::rectForRowAtIndexPath, p); }
    void scrollToRow(const Ref<NSIndexPath>& p, long position, bool animated) {
        objc::send(this, sel::scrollToRowAtIndexPath_atScrollPosition_animated, p, position, animated);
    }
    void selectRow(const Ref<NSIndexPath>& p, bool animated, long position) {
        objc::send(this, sel::selectRowAtIndexPath_animated_scrollPosition, p, animated, position);
    }
    Ref<NSArray> indexPathsForSelectedRows() { return objc::send(this, sel::indexPathsForSelectedRows); }
    void setEditing(bool e, bool animated) { objc::send(this, sel::setEditing_animated, e, animated); }

    UITableView();
    ~UITableView() override;

private:
    struct State;  // the table's counts, geometry, cells, pools and selection (UITableView.cpp)
    std::unique_ptr<State> state_;
};
