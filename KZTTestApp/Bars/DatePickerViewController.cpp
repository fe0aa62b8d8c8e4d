/*
 * Shows a count-down picker that exists before the view does. Both initialisers create it, so
 * whether the screen is made in code or decoded from an archive, viewDidLoad finds it in the field
 * and only has to add, configure and constrain it.
 */
#include "Bars/DatePickerViewController.h"

#include "Bars/BarsSupport.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UIColor.h"

namespace {
using V = UIViewController;
}  // namespace

struct DatePickerViewController::Impl {
    static Ref<V> initWithNibName_bundle(DatePickerViewController* self, NSString* nib, NSBundle* bundle) {
        // Made ahead of the superclass initialiser so that the field is filled even if the view is
        // loaded from within it.
        self->datePicker_ = ref_cast<UIDatePicker>(UIDatePicker::alloc()->initWithFrame(CGRectZero));
        return objc::sendSuper(self, DatePickerViewController::class_(), V::sel::initWithNibName_bundle, nib, bundle);
    }
    static Ref<V> initWithCoder(DatePickerViewController* self, NSCoder* coder) {
        self->datePicker_ = ref_cast<UIDatePicker>(UIDatePicker::alloc()->initWithFrame(CGRectZero));
        return objc::sendSuper(self, DatePickerViewController::class_(), V::sel::initWithCoder, coder);
    }
    static void viewDidLoad(DatePickerViewController* self) {
        objc::sendSuper(self, DatePickerViewController::class_(), V::sel::viewDidLoad);
        UIView* view = self->view();
        view->setBackgroundColor(UIColor::whiteColor());
        UIDatePicker* picker = self->datePicker_.get();
        view->addSubview(picker);
        picker->setDatePickerMode(UIDatePickerModeCountDownTimer);
        // UIKit wants an interval that divides 60 evenly; 5 gives 12 steps an hour.
        picker->setMinuteInterval(5);
        picker->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Sizes follow the view: one of 400 by 800 points gives a picker of 264 by 400.
        kzt::activate({
            picker->centerXAnchor()->constraintEqualToAnchor(view->centerXAnchor()),
            picker->centerYAnchor()->constraintEqualToAnchor(view->centerYAnchor()),
            picker->widthAnchor()->constraintEqualToAnchor(view->widthAnchor(), 0.66, 0),
            picker->heightAnchor()->constraintEqualToAnchor(view->heightAnchor(), 0.5, 0),
        });
    }
};

OBJC_IMPLEMENTATION(DatePickerViewController) {
    objc::methods(cls, {
        objc::method<&Impl::initWithNibName_bundle>(V::sel::initWithNibName_bundle),
        objc::method<&Impl::initWithCoder>(V::sel::initWithCoder),
        objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad),
    });
}
