// UIPickerView: spinning wheels of rows, one column (component) per data-source component.
//
// The data source (numberOfComponentsInPickerView:, pickerView:numberOfRowsInComponent:) is asked
// when the picker first lays out and at reloadAllComponents / reloadComponent:; numberOfComponents
// and numberOfRowsInComponent: answer the counts of the last reload. The delegate's optional
// messages are sent only when it answers them (respondsToSelector:).
//
// Layout: 320 x 216 points by default (the intrinsic size). Columns share the width less 8 points
// between them unless the delegate gives widths (pickerView:widthForComponent:); rows are 32 points
// tall unless it gives a height (pickerView:rowHeightForComponent:). Each column is a private
// UIPickerTableView holding the views of the rows in view: the selected row centred vertically and
// the rows above and below it that fit. Only those rows are asked for.
//
// Row content, in this order of precedence: pickerView:viewForRow:forComponent:reusingView: (the
// view shown for that place before is handed back for reuse; a view with no size fills the row,
// otherwise it is centred in it), else pickerView:attributedTitleForRow:forComponent: when it
// answers a title, else pickerView:titleForRow:forComponent: (both shown by a centred label, 21-point
// system font, label colour). Rows fade with their distance from the selection. A rounded band of the
// system fill marks the selection.
//
// selectRow:inComponent:animated: selects without telling the delegate; a tap on a row selects it
// and sends pickerView:didSelectRow:inComponent:. A wheel may loop (the private
// _setWrapsRows:inComponent:, which the date picker's hour and minute wheels use): past its last row
// it shows the first again and before its first the last, and a turn goes round from one end to the
// other instead of stopping there. selectedRowInComponent: is -1 for a component
// with no rows. viewForRow:forComponent: is the view shown for a row in view, nil otherwise.
#pragma once

#include "Foundation/NSAttributedString.h"
#include "UIKit/UIView.h"

class OBJC_EXPORT UIPickerView : public UIView {
    OBJC_CLASS(UIPickerView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<NSObject>()> dataSource{"dataSource"};
        static inline const objc::Sel<void(id)> setDataSource{"setDataSource:"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<long()> numberOfComponents{"numberOfComponents"};
        static inline const objc::Sel<long(long)> numberOfRowsInComponent{"numberOfRowsInComponent:"};
        static inline const objc::Sel<void()> reloadAllComponents{"reloadAllComponents"};
        static inline const objc::Sel<void(long)> reloadComponent{"reloadComponent:"};
        static inline const objc::Sel<CGSize(long)> rowSizeForComponent{"rowSizeForComponent:"};
        static inline const objc::Sel<void(long, long, bool)> selectRow_inComponent_animated{"selectRow:inComponent:animated:"};
        static inline const objc::Sel<long(long)> selectedRowInComponent{"selectedRowInComponent:"};
        static inline const objc::Sel<UIView*(long, long)> viewForRow_forComponent{"viewForRow:forComponent:"};
        static inline const objc::Sel<bool()> showsSelectionIndicator{"showsSelectionIndicator"};
        static inline const objc::Sel<void(bool)> setShowsSelectionIndicator{"setShowsSelectionIndicator:"};
        // Private: whether a wheel loops (see above).
        static inline const objc::Sel<void(bool, long)> _setWrapsRows_inComponent{"_setWrapsRows:inComponent:"};
        static inline const objc::Sel<bool(long)> _wrapsRowsInComponent{"_wrapsRowsInComponent:"};
        // The data source's.
        static inline const objc::Sel<long(UIPickerView*)> numberOfComponentsInPickerView{"numberOfComponentsInPickerView:"};
        static inline const objc::Sel<long(UIPickerView*, long)> pickerView_numberOfRowsInComponent{
            "pickerView:numberOfRowsInComponent:"};
        // The delegate's.
        static inline const objc::Sel<CGFloat(UIPickerView*, long)> pickerView_widthForComponent{"pickerView:widthForComponent:"};
        static inline const objc::Sel<CGFloat(UIPickerView*, long)> pickerView_rowHeightForComponent{
            "pickerView:rowHeightForComponent:"};
        static inline const objc::Sel<Ref<NSString>(UIPickerView*, long, long)> pickerView_titleForRow_forComponent{
            "pickerView:titleForRow:forComponent:"};
        static inline const objc::Sel<Ref<NSAttributedString>(UIPickerView*, long, long)>
            pickerView_attributedTitleForRow_forComponent{"pickerView:attributedTitleForRow:forComponent:"};
        static inline const objc::Sel<Ref<UIView>(UIPickerView*, long, long, UIView*)>
            pickerView_viewForRow_forComponent_reusingView{"pickerView:viewForRow:forComponent:reusingView:"};
        static inline const objc::Sel<void(UIPickerView*, long, long)> pickerView_didSelectRow_inComponent{
            "pickerView:didSelectRow:inComponent:"};
    };

    void setDataSource(id d) { objc::send(this, sel::setDataSource, d); }
    void setDelegate(id d) { objc::send(this, sel::setDelegate, d); }
    long numberOfComponents() { return objc::send(this, sel::numberOfComponents); }
    long numberOfRowsInComponent(long c) { return objc::send(this, sel::numberOfRowsInComponent, c); }
    void reloadAllComponents() { objc::send(this, sel::reloadAllComponents); }
    void selectRow(long row, long component, bool animated = false) {
        objc::send(this, sel::selectRow_inComponent_animated, row, component, animated);
    }
    long selectedRowInComponent(long c) { return objc::send(this, sel::selectedRowInComponent, c); }
    UIView* viewForRow(long row, long component) { return objc::send(this, sel::viewForRow_forComponent, row, component); }

    struct Column {
        Ref<UIView> view;                     // the UIPickerTableView
        long rows = 0, selected = 0;
        bool wraps = false;                   // the wheel loops
        std::vector<std::pair<long, Ref<UIView>>> shown;  // row -> its content view
    };

private:
    Weak<NSObject> dataSource_, delegate_;
    std::vector<Column> columns_;
    bool loaded_ = false, showsSelectionIndicator_ = true;
};
