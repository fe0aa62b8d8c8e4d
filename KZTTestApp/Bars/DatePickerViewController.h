// Menu: "PickerViews" / "Date Picker"
// DatePickerViewController ("Date Picker"): a count-down date picker in 5-minute steps, centred, 66%
// of the view's width and half its height.
#pragma once

#include "UIKit/UIDatePicker.h"
#include "UIKit/UIPickerView.h"
#include "UIKit/UIViewController.h"

class DatePickerViewController : public UIViewController {
    OBJC_CLASS(DatePickerViewController, UIViewController)
public:
    UIDatePicker* datePicker() const { return datePicker_.get(); }

private:
    Ref<UIDatePicker> datePicker_;
};
