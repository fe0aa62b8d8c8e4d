/*
 * Builds a plain coloured screen in code: the initialiser stores the colour and the name, and view
 * loading turns them into a title, a background and a centred label. Both values must be stored
 * before the view loads, because viewDidLoad reads them. The label takes its text from the title,
 * so the title is set before addTitleLabel is sent.
 */
#include "Presentation/ColorViewController.h"

#include "Common/ScreenSupport.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UILabel.h"

namespace {
using V = UIViewController;
}  // namespace

struct ColorViewController::Impl {
    static Ref<ColorViewController> initWithColor_name(ColorViewController* self, UIColor* color, NSString* name) {
        self->color_ = color;
        // A null name is replaced by NSString::string(), so the title format in viewDidLoad gets
        // an object to print.
        self->colorName_ = name ? Ref<NSString>(name) : NSString::string();
        Ref<V> me = objc::sendSuper(self, ColorViewController::class_(), V::sel::initWithNibName_bundle, static_cast<NSString*>(nullptr),
                                    static_cast<NSBundle*>(nullptr));
        return me ? Ref<ColorViewController>(self) : nullptr;
    }
    static Ref<V> initWithCoder(ColorViewController*, NSCoder*) { kzt::initWithCoderNotImplemented(); }
    static void viewDidLoad(ColorViewController* self) {
        objc::sendSuper(self, ColorViewController::class_(), V::sel::viewDidLoad);
        Ref<NSString> title = NSString::stringWithFormat("%@ View Controller", self->colorName_.get());
        self->setTitle(title.get());
        self->view()->setBackgroundColor(self->color_);
        // Sent as a message, not called directly, so a subclass's addTitleLabel would be used.
        objc::send(self, sel::addTitleLabel);
    }
    static void addTitleLabel(ColorViewController* self) {
        Ref<UILabel> label = objc::ref_cast<UILabel>(UILabel::new_());
        label->setText(self->title());
        UIView* root = self->view();
        root->addSubview(label.get());
        // Otherwise the autoresizing mask would turn into constraints that conflict with the
        // centring ones.
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        kzt::activate({label->centerXAnchor()->constraintEqualToAnchor(root->centerXAnchor()),
                       label->centerYAnchor()->constraintEqualToAnchor(root->centerYAnchor())});
    }
};

OBJC_IMPLEMENTATION(ColorViewController) {
    objc::methods(cls, {
        OBJC_METHOD(initWithColor_name),
        OBJC_METHOD(initWithCoder),
        OBJC_METHOD(viewDidLoad),
        OBJC_METHOD(addTitleLabel),
    });
}
