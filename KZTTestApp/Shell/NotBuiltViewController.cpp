/*
 * Builds the placeholder page in two stages. The initialiser stores the item's title and the
 * missing class name and sets the headings; viewDidLoad later reads the same two strings to fill
 * the label. The strings must therefore be stored before the view loads.
 */
#include "Shell/NotBuiltViewController.h"

#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIColor.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"

struct NotBuiltViewController::Impl {
    static Ref<NotBuiltViewController> initWithItemTitle_missing(NotBuiltViewController* self, NSString* title, NSString* missing) {
        // Sent to self rather than to super, so an override in the object's own class would run. A
        // null result ends the initialiser before either string is stored.
        Ref<UIViewController> me = objc::send(self, UIViewController::sel::initWithNibName_bundle, static_cast<NSString*>(nullptr),
                                              static_cast<NSBundle*>(nullptr));
        if (!me) return nullptr;
        self->itemTitle_ = title;
        self->missing_ = missing;
        // For the title "Map Views" this gives "Map Views (not built yet)".
        Ref<NSString> heading = NSString::stringWithFormat("%@ (not built yet)", title);
        self->setTitle(heading);
        self->navigationItem()->setTitle(heading);
        return objc::ref_cast<NotBuiltViewController>(me);
    }
    static Ref<NSString> itemTitle(NotBuiltViewController* self) { return self->itemTitle_; }
    static Ref<NSString> missing(NotBuiltViewController* self) { return self->missing_; }
    static void viewDidLoad(NotBuiltViewController* self) {
        objc::sendSuper(self, NotBuiltViewController::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        root->setBackgroundColor(UIColor::systemBackgroundColor());
        Ref<UILabel> label = objc::ref_cast<UILabel>(objc::init(UILabel::alloc(), UIView::sel::initWithFrame, CGRectZero));
        label->setText(NSString::stringWithFormat("%@\nnot built yet\n(%@)", self->itemTitle_, self->missing_));
        // Zero lifts the limit on lines. The text holds two line breaks, so a one-line label would
        // cut it off.
        label->setNumberOfLines(0);
        label->setTextAlignment(1);  // centred
        label->setTextColor(UIColor::secondaryLabelColor());
        label->setAccessibilityIdentifier("notBuiltYet"_ns);
        // Without this, constraints derived from the zero frame would conflict with the anchors
        // below.
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The label must be in the root before activation, since constraints between views need a
        // common ancestor.
        root->addSubview(label);
        // On a root 390 wide the label may reach 358, and being centred it keeps at least 16 free
        // on each side.
        Ref<NSArray> constraints = NSArray::of(label->centerXAnchor()->constraintEqualToAnchor(root->centerXAnchor()),
                                               label->centerYAnchor()->constraintEqualToAnchor(root->centerYAnchor()),
                                               label->widthAnchor()->constraintLessThanOrEqualToAnchor(root->widthAnchor(), -32));
        NSLayoutConstraint::activateConstraints(constraints);
    }
};

OBJC_IMPLEMENTATION(NotBuiltViewController) {
    objc::methods(cls, {
        OBJC_METHOD(initWithItemTitle_missing),
        OBJC_METHOD(itemTitle),
        OBJC_METHOD(missing),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
    });
}
