// Menu: "PickerViews" / "Picker View"
// PickerViewController ("Picker View"): four pickers in a column, 20 points in from each side, each a
// fifth of the view's height, the first 40 points below the view's top, over the same 52 verbs; each
// draws its rows another way: titles ("Create" selected), attributed titles in red, blue and green
// outlines with a purple strikethrough ("Eat"), right-aligned "Zapfino" labels with shadows
// ("Listen"), and a symbol of nature beside a "Noto Sans Kannada SemiBold" label ("Listen"). A font
// the system lacks leaves the label's default font.
//
// PickerDataSource answers one component of `titles` rows; its four subclasses each answer one of
// the delegate's row messages.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "UIKit/UIPickerView.h"
#include "UIKit/UIViewController.h"

class PickerDataSource : public NSObject {
    OBJC_CLASS(PickerDataSource, NSObject)
public:
    void setTitles(std::vector<std::string> titles) { titles_ = std::move(titles); }
    // The title of a row (none when there are no titles or the row is outside them).
    std::optional<std::string> titleAt(long row) const;

private:
    std::optional<std::vector<std::string>> titles_;
};

class TitledCellPickerDelegate : public PickerDataSource {
    OBJC_CLASS(TitledCellPickerDelegate, PickerDataSource)
};
class AttributedTitledPickerDelegate : public PickerDataSource {
    OBJC_CLASS(AttributedTitledPickerDelegate, PickerDataSource)
};
class WrapperCellPickerDelegate : public PickerDataSource {
    OBJC_CLASS(WrapperCellPickerDelegate, PickerDataSource)
};
class ComplexWrapperCellPickerDelegate : public PickerDataSource {
    OBJC_CLASS(ComplexWrapperCellPickerDelegate, PickerDataSource)
};

class PickerViewController : public UIViewController {
    OBJC_CLASS(PickerViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<void()> setupTitledPicker{"setupTitledPicker"};
        static inline const objc::Sel<void()> setupAttributedTitledPicker{"setupAttributedTitledPicker"};
        static inline const objc::Sel<void()> setupWrapperCellPicker{"setupWrapperCellPicker"};
        static inline const objc::Sel<void()> setupComplexWrapperCellPicker{"setupComplexWrapperCellPicker"};
    };
    // The 52 verbs, in the pickers' order.
    static const std::vector<std::string>& pickerTitles();
    // The pickers, top to bottom (made with the screen).
    UIPickerView* picker(size_t index) const { return index < 4 ? pickers_[index].get() : nullptr; }

private:
    Ref<UIPickerView> pickers_[4];
    Ref<PickerDataSource> delegates_[4];
};
