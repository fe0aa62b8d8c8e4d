// UITableViewCell and UITableViewHeaderFooterView: the rows and the section headers and footers of
// a table.
//
// A cell has a content view (made with the cell) that holds what the row shows; the four styles
// give it built-in views, made on first use through their getters: default (an image view and a
// text label), value1 (a detail label on the right), value2 (a short blue label in a column on the
// left, the detail after it) and subtitle (the detail under the text). A subclass may answer its own
// views from textLabel, detailTextLabel and imageView: the cell lays out whatever they answer and
// leaves views it did not make alone. The content view, the accessory and the separator's start keep
// within the table's safe area at the sides (the backgrounds span the cell). The accessory (a view,
// or one of the built-in types) sits at the right edge; in editing mode the editing accessory, view
// or type, takes its place and the accessory view hides. In editing mode an editing control sits at the
// left edge (delete, insert, or for both styles together a selection circle, filled with a check
// while the cell is selected). An editing row indents while editing (shouldIndentWhileEditing, on by
// default): its content view moves right by the editing control's width whether a control shows or
// not (a row of style none keeps the room empty); a row that does not indent keeps its content in
// place and its control lies over it, and a row the table may not edit never indents. When the cell
// shows it, a reorder control replaces the accessory, and a finger that drags the control drags the
// row (the table moves it: UITableView.h). While the table shows the row's delete confirmation
// (showingDeleteConfirmation), its button stands at the trailing edge of what the row shows, in
// place of the accessory or reorder control: like them, left of the section index and inside the
// safe area. The content makes room for it and the delete control turns to a vertical bar.
// prepareForReuse (sent by
// the table before a cell is used again) clears selection, highlight and the built-in views' text
// and image, so a reused cell never shows another row's content.
//
// Private members the toolkit and the library read: "cellStyle" (the style the cell was made with),
// "tableView" (the table that shows it, weak), "_separatorInset".
//
// A header-footer view is a section header or footer with a content view (within the table's safe
// area at the sides), a text label made on first use and a reuse identifier. The table that places
// it answers for it, through private keys, "table" (weak), "sectionHeader" (a number: whether it
// stands for a header) and "_headerFooterFlags" (bit 0 set for a header).
#pragma once

#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIImageView.h"

class UITableView;

enum UITableViewCellStyle : long {
    UITableViewCellStyleDefault = 0,
    UITableViewCellStyleValue1 = 1,
    UITableViewCellStyleValue2 = 2,
    UITableViewCellStyleSubtitle = 3,
};
enum UITableViewCellAccessoryType : long {
    UITableViewCellAccessoryNone = 0,
    UITableViewCellAccessoryDisclosureIndicator = 1,
    UITableViewCellAccessoryDetailDisclosureButton = 2,
    UITableViewCellAccessoryCheckmark = 3,
    UITableViewCellAccessoryDetailButton = 4,
};
enum UITableViewCellSelectionStyle : long {
    UITableViewCellSelectionStyleNone = 0,
    UITableViewCellSelectionStyleBlue = 1,
    UITableViewCellSelectionStyleGray = 2,
    UITableViewCellSelectionStyleDefault = 3,
};
enum UITableViewCellEditingStyle : long {
    UITableViewCellEditingStyleNone = 0,
    UITableViewCellEditingStyleDelete = 1,
    UITableViewCellEditingStyleInsert = 2,
};

class OBJC_EXPORT UITableViewCell : public UIView {
    OBJC_CLASS(UITableViewCell, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<UITableViewCell>(long, NSString*)> initWithStyle_reuseIdentifier{
            "initWithStyle:reuseIdentifier:"};
        static inline const objc::Sel<Ref<NSString>()> reuseIdentifier{"reuseIdentifier"};
        static inline const objc::Sel<void()> prepareForReuse{"prepareForReuse"};
        static inline const objc::Sel<UIView*()> contentView{"contentView"};
        static inline const objc::Sel<UILabel*()> textLabel{"textLabel"};
        static inline const objc::Sel<UILabel*()> detailTextLabel{"detailTextLabel"};
        static inline const objc::Sel<UIImageView*()> imageView{"imageView"};
        static inline const objc::Sel<long()> accessoryType{"accessoryType"};
        static inline const objc::Sel<void(long)> setAccessoryType{"setAccessoryType:"};
        static inline const objc::Sel<UIView*()> accessoryView{"accessoryView"};
        static inline const objc::Sel<void(UIView*)> setAccessoryView{"setAccessoryView:"};
        static inline const objc::Sel<long()> editingAccessoryType{"editingAccessoryType"};
        static inline const objc::Sel<void(long)> setEditingAccessoryType{"setEditingAccessoryType:"};
        static inline const objc::Sel<UIView*()> editingAccessoryView{"editingAccessoryView"};
        static inline const objc::Sel<void(UIView*)> setEditingAccessoryView{"setEditingAccessoryView:"};
        static inline const objc::Sel<long()> selectionStyle{"selectionStyle"};
        static inline const objc::Sel<void(long)> setSelectionStyle{"setSelectionStyle:"};
        static inline const objc::Sel<UIView*()> backgroundView{"backgroundView"};
        static inline const objc::Sel<void(UIView*)> setBackgroundView{"setBackgroundView:"};
        static inline const objc::Sel<UIView*()> selectedBackgroundView{"selectedBackgroundView"};
        static inline const objc::Sel<void(UIView*)> setSelectedBackgroundView{"setSelectedBackgroundView:"};
        static inline const objc::Sel<bool()> isSelected{"isSelected"};
        static inline const objc::Sel<void(bool)> setSelected{"setSelected:"};
        static inline const objc::Sel<void(bool, bool)> setSelected_animated{"setSelected:animated:"};
        static inline const objc::Sel<bool()> isHighlighted{"isHighlighted"};
        static inline const objc::Sel<void(bool)> setHighlighted{"setHighlighted:"};
        static inline const objc::Sel<void(bool, bool)> setHighlighted_animated{"setHighlighted:animated:"};
        static inline const objc::Sel<bool()> isEditing{"isEditing"};
        static inline const objc::Sel<void(bool)> setEditing{"setEditing:"};
        static inline const objc::Sel<void(bool, bool)> setEditing_animated{"setEditing:animated:"};
        static inline const objc::Sel<bool()> showsReorderControl{"showsReorderControl"};
        static inline const objc::Sel<void(bool)> setShowsReorderControl{"setShowsReorderControl:"};
        static inline const objc::Sel<long()> editingStyle{"editingStyle"};
        static inline const objc::Sel<bool()> showingDeleteConfirmation{"showingDeleteConfirmation"};
        static inline const objc::Sel<bool()> shouldIndentWhileEditing{"shouldIndentWhileEditing"};
        static inline const objc::Sel<void(bool)> setShouldIndentWhileEditing{"setShouldIndentWhileEditing:"};
        static inline const objc::Sel<long()> indentationLevel{"indentationLevel"};
        static inline const objc::Sel<void(long)> setIndentationLevel{"setIndentationLevel:"};
        static inline const objc::Sel<CGFloat()> indentationWidth{"indentationWidth"};
        static inline const objc::Sel<UIEdgeInsets()> separatorInset{"separatorInset"};
        static inline const objc::Sel<void(UIEdgeInsets)> setSeparatorInset{"setSeparatorInset:"};
        // Private: the style the cell was made with, the table that shows it, the separator inset.
        static inline const objc::Sel<long()> cellStyle{"cellStyle"};
        static inline const objc::Sel<UITableView*()> tableView{"tableView"};
        static inline const objc::Sel<UIEdgeInsets()> _separatorInset{"_separatorInset"};
        // Private, set by the table: the table, the editing style of the row, whether the table may
        // edit the row, whether the separator shows, and the height the cell wants at a width
        // (self-sizing rows).
        static inline const objc::Sel<void(UITableView*)> _setTableView{"_setTableView:"};
        static inline const objc::Sel<void(long)> _setEditingStyle{"_setEditingStyle:"};
        static inline const objc::Sel<void(bool)> _setEditableRow{"_setEditableRow:"};
        static inline const objc::Sel<void(bool)> _setDrawsSeparator{"_setDrawsSeparator:"};
        static inline const objc::Sel<CGFloat(CGFloat)> _heightForWidth{"_heightForWidth:"};
        // Private: the table's delete confirmation button, a subview of the cell that the cell places
        // at its trailing edge at the width the table gave it (nil: none shown), and the action of the
        // reorder control's drag (handed to the table).
        static inline const objc::Sel<void(UIView*)> _setDeleteConfirmationView{"_setDeleteConfirmationView:"};
        static inline const objc::Sel<void(UIGestureRecognizer*)> _handleReorderPan{"_handleReorderPan:"};
    };

    Ref<UITableViewCell> initWithStyle(long style, NSString* reuseIdentifier) {
        return objc::send(this, sel::initWithStyle_reuseIdentifier, style, reuseIdentifier);
    }
    Ref<NSString> reuseIdentifier() { return objc::send(this, sel::reuseIdentifier); }
    UIView* contentView() { return objc::send(this, sel::contentView); }
    UILabel* textLabel() { return objc::send(this, sel::textLabel); }
    UILabel* detailTextLabel() { return objc::send(this, sel::detailTextLabel); }
    UIImageView* imageView() { return objc::send(this, sel::imageView); }
    long accessoryType() { return objc::send(this, sel::accessoryType); }
    void setAccessoryType(long t) { objc::send(this, sel::setAccessoryType, t); }
    UIView* accessoryView() { return objc::send(this, sel::accessoryView); }
    void setAccessoryView(UIView* v) { objc::send(this, sel::setAccessoryView, v); }
    UIView* editingAccessoryView() { return objc::send(this, sel::editingAccessoryView); }
    void setEditingAccessoryView(UIView* v) { objc::send(this, sel::setEditingAccessoryView, v); }
    bool isSelected() { return objc::send(this, sel::isSelected); }
    void setSelected(bool s) { objc::send(this, sel::setSelected, s); }
    bool isEditing() { return objc::send(this, sel::isEditing); }

    // Plain reads for the toolkit's layout (nobody replaces them).
    long styleValue() const { return style_; }
    UIView* editingControlValue() const { return editingControl_.get(); }
    UIView* reorderControlValue() const { return reorderControl_.get(); }
    UIView* builtInAccessoryValue() const { return builtInAccessory_.get(); }
    UIView* separatorValue() const { return separator_.get(); }
    // The table's door: a cell made from a nib without a reuse identifier takes the one it was
    // dequeued for.
    void adoptReuseIdentifier(NSString* identifier, const uikit::Key&) { reuseIdentifier_ = identifier; }

private:
    long style_ = UITableViewCellStyleDefault;
    Ref<NSString> reuseIdentifier_;
    Ref<UIView> contentView_, accessoryView_, editingAccessoryView_, backgroundView_, selectedBackgroundView_;
    Ref<UILabel> textLabel_, detailTextLabel_;
    Ref<UIImageView> imageView_;
    Ref<UIView> builtInAccessory_, editingControl_, reorderControl_, separator_, defaultSelectedBackground_;
    Weak<UIView> tableView_;  // a UITableView
    long accessoryType_ = UITableViewCellAccessoryNone, editingAccessoryType_ = UITableViewCellAccessoryNone;
    long selectionStyle_ = UITableViewCellSelectionStyleDefault, editingStyle_ = UITableViewCellEditingStyleNone;
    long indentationLevel_ = 0;
    UIEdgeInsets separatorInset_{0, 16, 0, 0};
    Ref<UIView> deleteConfirmation_;
    bool selected_ = false, highlighted_ = false, editing_ = false, showsReorderControl_ = false, drawsSeparator_ = true;
    bool shouldIndentWhileEditing_ = true, editableRow_ = true;
};

class OBJC_EXPORT UITableViewHeaderFooterView : public UIView {
    OBJC_CLASS(UITableViewHeaderFooterView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<UITableViewHeaderFooterView>(NSString*)> initWithReuseIdentifier{
            "initWithReuseIdentifier:"};
        static inline const objc::Sel<Ref<NSString>()> reuseIdentifier{"reuseIdentifier"};
        static inline const objc::Sel<void()> prepareForReuse{"prepareForReuse"};
        static inline const objc::Sel<UIView*()> contentView{"contentView"};
        static inline const objc::Sel<UILabel*()> textLabel{"textLabel"};
        static inline const objc::Sel<UILabel*()> detailTextLabel{"detailTextLabel"};
        static inline const objc::Sel<UIView*()> backgroundView{"backgroundView"};
        static inline const objc::Sel<void(UIView*)> setBackgroundView{"setBackgroundView:"};
        // Private: the table, whether it stands for a header, the flag field.
        static inline const objc::Sel<UITableView*()> table{"table"};
        static inline const objc::Sel<Ref<NSObject>()> sectionHeader{"sectionHeader"};
        static inline const objc::Sel<unsigned short()> _headerFooterFlags{"_headerFooterFlags"};
        static inline const objc::Sel<void(UITableView*, bool, long)> _setTable_isHeader_section{
            "_setTable:isHeader:section:"};
    };

    Ref<UITableViewHeaderFooterView> initWithReuseIdentifier(NSString* identifier) {
        return objc::send(this, sel::initWithReuseIdentifier, identifier);
    }
    UIView* contentView() { return objc::send(this, sel::contentView); }
    UILabel* textLabel() { return objc::send(this, sel::textLabel); }
    Ref<NSString> reuseIdentifier() { return objc::send(this, sel::reuseIdentifier); }

private:
    Ref<NSString> reuseIdentifier_;
    Ref<UIView> contentView_, backgroundView_;
    Ref<UILabel> textLabel_, detailTextLabel_;
    Weak<UIView> table_;  // a UITableView
    bool placed_ = false;
    unsigned short flags_ = 0;
};
