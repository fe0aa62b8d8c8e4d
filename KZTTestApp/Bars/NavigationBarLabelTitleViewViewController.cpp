/*
 * Shows a label in place of the title text, by installing it as the title view of the screen's own
 * navigation item once the view has loaded.
 */
#include "Bars/NavigationBarLabelTitleViewViewController.h"

#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"

namespace {
using V = UIViewController;
}  // namespace

struct NavigationBarLabelTitleViewViewController::Impl {
    static void viewDidLoad(NavigationBarLabelTitleViewViewController* self) {
        objc::sendSuper(self, NavigationBarLabelTitleViewViewController::class_(), V::sel::viewDidLoad);
        self->setTitle("Nav Bar Label TitleView"_ns);
        // The cast restores the label type, since initWithFrame is declared by UIView; the frame
        // supplies the title view's size.
        Ref<UILabel> label = ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectMake(0, 0, 60, 30)));
        label->setText("This Is A Label"_ns);
        label->setFont(UIFont::systemFontOfSize(20));
        objc::send(self->navigationItem(), UINavigationItem::sel::setTitleView, static_cast<UIView*>(label.get()));
    }
};

OBJC_IMPLEMENTATION(NavigationBarLabelTitleViewViewController) {
    objc::methods(cls, {objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad)});
}
