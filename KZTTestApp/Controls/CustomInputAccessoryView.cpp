/*
 * Builds a message bar: a scrolling strip of suggestion buttons above a text field with a Send
 * button. Both initialisers send commonInit, which fetches the three parts from getters that make
 * them on first use and keep them in fields, and stacks them to fill the view. The height is
 * reported through intrinsicContentSize, which reads the same parts. A category on UITextField
 * supplies the image button at the field's trailing side.
 */
#include "Controls/CustomInputAccessoryView.h"

#include <algorithm>

#include "Common/ScreenSupport.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIStackView.h"

namespace {

using kzt::activate;

using V = CustomInputAccessoryView;
// Used both as the height of the strip's content and as its share of the intrinsic height, so the
// two stay equal.
constexpr CGFloat kStripHeight = 50;

Ref<UIButton> coloredButton(const Ref<UIColor>& background, const char* title) {
    Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeCustom);
    b->setBackgroundColor(background);
    b->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    b->setTitle(NSStr(title), UIControlStateNormal);
    return b;
}


}  // namespace

struct CustomInputAccessoryView::Impl {
    // commonInit is sent only when the inherited initialiser succeeds; the coder path does the
    // same, so both ways of making the view end up alike.
    static Ref<UIView> initWithFrame(V* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, V::class_(), UIView::sel::initWithFrame, frame);
        if (me) objc::send(self, sel::commonInit);
        return me;
    }
    static Ref<UIView> initWithCoder(V* self, NSCoder* coder) {
        Ref<UIView> me = objc::sendSuper(self, V::class_(), UIView::sel::initWithCoder, coder);
        if (me) objc::send(self, sel::commonInit);
        return me;
    }
    static void commonInit(V* self) {
        // With a flexible height, an input accessory view can take its height from its intrinsic
        // content size instead of keeping its initial frame.
        self->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
        UIScrollView* strip = self->suggestionsStrip();
        UITextField* field = self->textField();
        UIButton* send = self->sendButton();
        // The parts are wrapped as plain views so that the array has one element type. No axis is
        // set for this row because a stack view is horizontal by default.
        Ref<UIStackView> row = UIStackView::make(NSArray::of(Ref<UIView>(field), Ref<UIView>(send)));
        Ref<UIStackView> column = UIStackView::make(NSArray::of(Ref<UIView>(strip), row));
        column->setAxis(UILayoutConstraintAxisVertical);
        self->addSubview(column);
        column->setTranslatesAutoresizingMaskIntoConstraints(false);
        activate({column->leadingAnchor()->constraintEqualToAnchor(self->leadingAnchor()),
                  column->trailingAnchor()->constraintEqualToAnchor(self->trailingAnchor()),
                  column->topAnchor()->constraintEqualToAnchor(self->topAnchor()),
                  column->bottomAnchor()->constraintEqualToAnchor(self->bottomAnchor())});
    }
    // The first call builds the strip and later calls return the same one. The pointer is
    // borrowed: the field owns the strip.
    static UIScrollView* suggestionsStrip(V* self) {
        if (self->suggestionsStrip_) return self->suggestionsStrip_.get();
        Ref<UIScrollView> strip = ref_cast<UIScrollView>(UIScrollView::new_());
        // Keeps a drag that starts along one axis from also scrolling along the other.
        objc::send(strip.get(), UIScrollView::sel::setDirectionalLockEnabled, true);
        objc::send(strip.get(), UIScrollView::sel::setShowsVerticalScrollIndicator, false);
        objc::send(strip.get(), UIScrollView::sel::setShowsHorizontalScrollIndicator, false);
        strip->setTranslatesAutoresizingMaskIntoConstraints(false);
        Ref<UIStackView> stack = ref_cast<UIStackView>(UIStackView::new_());
        stack->setAlignment(UIStackViewAlignmentFill);
        stack->setDistribution(UIStackViewDistributionEqualSpacing);
        // With equal spacing this is the minimum gap; the gaps grow when the stack is wider than
        // its buttons need.
        objc::send(stack.get(), UIStackView::sel::setSpacing, CGFloat(10));
        stack->setTranslatesAutoresizingMaskIntoConstraints(false);
        for (const char* title : {"Update Amount Covered", "Policy Premium", "Renewal Date"}) {
            Ref<UIButton> suggestion = coloredButton(UIColor::cyanColor(), title);
            stack->addArrangedSubview(suggestion);
        }
        strip->addSubview(stack);
        // Pinning the stack to the scroll view's edges makes the stack's size the scrollable
        // content size. The width rule keeps it from being narrower than the strip: in a strip 390
        // wide, buttons needing 300 are spread over 390, while buttons needing 420 make the
        // content 30 points wider than the strip, so it scrolls.
        activate({stack->leadingAnchor()->constraintEqualToAnchor(strip->leadingAnchor()),
                  stack->trailingAnchor()->constraintEqualToAnchor(strip->trailingAnchor()),
                  stack->topAnchor()->constraintEqualToAnchor(strip->topAnchor()),
                  stack->bottomAnchor()->constraintEqualToAnchor(strip->bottomAnchor()),
                  stack->widthAnchor()->constraintGreaterThanOrEqualToAnchor(strip->widthAnchor()),
                  stack->heightAnchor()->constraintEqualToConstant(kStripHeight)});
        // Stored before returning, because the local reference ends with this method and the
        // caller gets only a plain pointer.
        self->suggestionsStrip_ = strip;
        return strip.get();
    }
    static UITextField* textField(V* self) {
        if (self->textField_) return self->textField_.get();
        Ref<UITextField> field = ref_cast<UITextField>(UITextField::new_());
        field->setPlaceholder("Type a message"_ns);
        // Without the symbol the field is left with no trailing button.
        if (Ref<UIImage> clear = UIImage::systemImageNamed("xmark.app"_ns)) kzt::modifyClearButton(field, clear);
        self->textField_ = field;
        return field.get();
    }
    // Required hugging and compression resistance hold the button at its natural width, so the
    // text field takes up the difference. In a row 375 wide with a button of 45, the field gets
    // 330.
    static UIButton* sendButton(V* self) {
        if (self->sendButton_) return self->sendButton_.get();
        Ref<UIButton> send = coloredButton(UIColor::yellowColor(), "Send");
        send->setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
        send->setContentHuggingPriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
        self->sendButton_ = send;
        return send.get();
    }
    // Measures with the current bounds. For a width of 375, a button of 50 x 34 and a field that
    // fits in a height of 40, the field is offered 325 and the result is 375 x 90: the taller of
    // the two, 40, plus 50 for the strip. Before the first layout the button's bounds are still
    // empty, so the field alone decides the first part.
    static CGSize intrinsicContentSize(V* self) {
        CGFloat width = self->bounds().size.width;
        // Goes through the getters, so the parts exist even if the size is asked for before
        // commonInit has run.
        UITextField* field = self->textField();
        UIButton* send = self->sendButton();
        CGSize fitted = field->sizeThatFits(CGSizeMake(width - send->bounds().size.width, field->bounds().size.height));
        return CGSizeMake(width, std::max(fitted.height, send->bounds().size.height) + kStripHeight);
    }
};

OBJC_IMPLEMENTATION(CustomInputAccessoryView) {
    // The initialisers and intrinsicContentSize override UIKit's methods. The getters are
    // registered too, because commonInit and the size calculation reach them through messages.
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(commonInit),
        OBJC_METHOD(suggestionsStrip),
        OBJC_METHOD(textField),
        OBJC_METHOD(sendButton),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
    });
}

// UITextField(ClearButton) -----------------------------------------------------------------------------

struct UITextField_ClearButton::Impl {
    // A button with the image, shown at the field's trailing side at all times; it has no action.
    static void modifyClearButtonWith(UITextField* self, UIImage* image) {
        Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setImage(image, UIControlStateNormal);
        // The frame gives the button its size, as nothing here constrains it.
        button->setFrame(CGRectMake(0, 0, 30, 30));
        button->setContentMode(UIViewContentModeScaleAspectFit);
        self->setRightView(button);
        // Needed because a text field's right view mode is never by default, which would keep the
        // button hidden.
        self->setRightViewMode(UITextFieldViewModeAlways);
    }
};

OBJC_CATEGORY(UITextField, ClearButton) {
    using Impl = UITextField_ClearButton::Impl;
    using sel = UITextField_ClearButton::sel;
    // Added to UITextField itself, so text fields throughout the process answer this message, not
    // just the one in the bar.
    objc::methods(cls, {
        OBJC_METHOD(modifyClearButtonWith),
    });
}
