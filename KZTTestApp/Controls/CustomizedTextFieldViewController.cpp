/*
 * Lays out two stacked text fields in code and defines the field class they use. Either
 * initializer of the field leads to commonInit, which adds the small label. Later, when UIKit asks
 * for the text, editing or placeholder area, the override takes the superclass's rectangle and
 * hands it to one shared helper that replaces the origin. The controller creates both fields
 * through a second helper and makes itself their delegate, which is how the Return key reaches it.
 */
#include "Controls/CustomizedTextFieldViewController.h"

#include "Common/ScreenSupport.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILayoutGuide.h"

namespace {

using kzt::activate;

using F = CustomizedTextField;

// The standard rectangle of the superclass, moved to an origin proportional to the bounds' size.
CGRect shifted(CGRect standard, CGRect bounds) {
    // Only the size of the standard rectangle survives; its origin is dropped. For bounds of 300 x
    // 50 the result starts at (30, 10), whatever x and y the superclass chose.
    return CGRectMake(0.1 * bounds.size.width, 0.2 * bounds.size.height, standard.size.width, standard.size.height);
}

// Returns a field that is already inside root but has a zero frame, so the caller must add
// constraints for its place and size.
Ref<CustomizedTextField> addField(UIView* root, id delegate) {
    Ref<CustomizedTextField> f = ref_cast<CustomizedTextField>(CustomizedTextField::alloc()->initWithFrame(CGRectZero));
    f->setDelegate(delegate);
    // Without this the zero frame would be turned into constraints of its own, which would
    // conflict with the ones the caller activates.
    f->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(f);
    return f;
}

}  // namespace

// CustomizedTextField -----------------------------------------------------------------------------------

struct CustomizedTextField::Impl {
    // The label reference is emptied before the superclass initializer runs, so label() answers
    // null until commonInit has filled it. The setup is skipped when the superclass returns
    // nothing.
    static Ref<UIView> initWithFrame(F* self, CGRect frame) {
        self->label_ = nullptr;
        Ref<UIView> me = objc::sendSuper(self, F::class_(), UIView::sel::initWithFrame, frame);
        if (me) objc::send(self, sel::commonInit);
        return me;
    }
    // The same steps for a field that is loaded from an archive, so both ways of creation end with
    // a label.
    static Ref<UIView> initWithCoder(F* self, NSCoder* coder) {
        self->label_ = nullptr;
        Ref<UIView> me = objc::sendSuper(self, F::class_(), UIView::sel::initWithCoder, coder);
        if (me) objc::send(self, sel::commonInit);
        return me;
    }
    static void commonInit(F* self) {
        Ref<UILabel> label = ref_cast<UILabel>(UILabel::new_());
        self->label_ = label;
        label->setText("Label text"_ns);
        label->setFont(UIFont::systemFontOfSize(10));
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The label has to be a subview before the constraints are activated, because UIKit raises
        // an exception when two constrained views share no ancestor.
        self->addSubview(label);
        // Only the position is fixed here; the width and height follow from the label's text and
        // font.
        activate({label->leadingAnchor()->constraintEqualToAnchor(self->leadingAnchor(), 8),
                  label->topAnchor()->constraintEqualToAnchor(self->topAnchor(), 8)});
    }
    static UILabel* label(F* self) { return self->label_.get(); }
    static CGRect textRectForBounds(F* self, CGRect bounds) {
        CGRect standard = objc::sendSuper(self, F::class_(), UITextField::sel::textRectForBounds, bounds);
        return shifted(standard, bounds);
    }
    // Uses the same origin as textRectForBounds, so the text keeps its starting point when editing
    // begins.
    static CGRect editingRectForBounds(F* self, CGRect bounds) {
        CGRect standard = objc::sendSuper(self, F::class_(), UITextField::sel::editingRectForBounds, bounds);
        return shifted(standard, bounds);
    }
    // The placeholder starts where typed text will start, so the two line up.
    static CGRect placeholderRectForBounds(F* self, CGRect bounds) {
        CGRect standard = objc::sendSuper(self, F::class_(), UITextField::sel::placeholderRectForBounds, bounds);
        return shifted(standard, bounds);
    }
};

OBJC_IMPLEMENTATION(CustomizedTextField) {
    // The three rectangle methods are registered under UITextField's own selectors, which is what
    // lets UIKit's calls reach them.
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(commonInit),
        OBJC_METHOD(label),
        objc::method<&Impl::textRectForBounds>(UITextField::sel::textRectForBounds),
        objc::method<&Impl::editingRectForBounds>(UITextField::sel::editingRectForBounds),
        objc::method<&Impl::placeholderRectForBounds>(UITextField::sel::placeholderRectForBounds),
    });
}

// CustomizedTextFieldViewController ---------------------------------------------------------------------

struct CustomizedTextFieldViewController::Impl {
    using VC = CustomizedTextFieldViewController;
    static void viewDidLoad(VC* self) {
        objc::sendSuper(self, VC::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        root->setBackgroundColor(UIColor::whiteColor());
        Ref<CustomizedTextField> first = addField(root, self);
        // The trailing offset is negative because it is measured from the root's trailing edge
        // inwards. In the height constraint 0.1 is the multiplier and 0 the constant, so a root
        // 800 points high gives a field of 80.
        activate({first->topAnchor()->constraintEqualToAnchor(root->safeAreaLayoutGuide()->topAnchor(), 16),
                  first->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor(), 16),
                  first->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor(), -16),
                  first->heightAnchor()->constraintEqualToAnchor(root->heightAnchor(), 0.1, 0)});
        first->setBorderStyle(UITextBorderStyleRoundedRect);
        first->setPlaceholder("TextField placeholder"_ns);
        Ref<CustomizedTextField> second = addField(root, self);
        // Position and height both come from the first field, so a change to its height ratio
        // resizes the two together and moves this one.
        activate({second->topAnchor()->constraintEqualToAnchor(first->bottomAnchor(), 16),
                  second->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor(), 16),
                  second->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor(), -16),
                  second->heightAnchor()->constraintEqualToAnchor(first->heightAnchor())});
        second->setBorderStyle(UITextBorderStyleRoundedRect);
        second->setText("TextField Text"_ns);
    }
    // Return ends editing in the field (and so puts the keyboard away).
    static bool textFieldShouldReturn(VC*, UITextField* field) {
        bool resigned = objc::send(field, UIResponder::sel::resignFirstResponder);
        (void)resigned;  // the answer does not matter: Return always ends here
        return true;
    }
};

OBJC_IMPLEMENTATION(CustomizedTextFieldViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::textFieldShouldReturn>(UITextField::sel::textFieldShouldReturn),
    });
}
