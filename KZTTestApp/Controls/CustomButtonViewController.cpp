/*
 * Completes a storyboard scene with extra button content and two buttons that show their image
 * above their title. A VerticalButton prepares its image view and label once, when it is
 * initialised, and then rebuilds its inner constraints on each update pass. The controller empties
 * its weak outlet before the inherited initialiser runs, the storyboard fills it while the view
 * loads, and viewDidLoad then decorates that button and uses it as an anchor. The outlet must
 * therefore be connected by the time viewDidLoad runs.
 */
#include "Controls/CustomButtonViewController.h"

#include "Foundation/NSKeyedArchiver.h"
#include "Common/ScreenSupport.h"
#include "UIKit/NSParagraphStyle.h"
#include "UIKit/NSTextAttachment.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

namespace {

using kzt::activate;

// The asset of that name; the app ships it, so a missing one is a broken bundle: a fatal error.
Ref<UIImage> requiredImage(const char* name) {
    Ref<NSString> imageName = NSStr(name);
    Ref<UIImage> image = UIImage::imageNamed(imageName);
    // The joined string is a temporary that lives until the end of this statement. That is long
    // enough, as fatalError does not return, and so callers get a non-null image.
    if (!image) kzt::fatalError(("Could not find an image named \"" + std::string(name) + "\".").c_str());
    return image;
}

// The initialiser has already sent configure when the title and image are set. The image is looked
// up without requiredImage, so a missing one does not stop the program.
Ref<VerticalButton> verticalButton(CGRect frame, const char* title, const Ref<UIColor>& color) {
    Ref<VerticalButton> b = ref_cast<VerticalButton>(VerticalButton::alloc()->initWithFrame(frame));
    b->setTitle(NSStr(title), UIControlStateNormal);
    b->setTitleColor(color, UIControlStateNormal);
    b->setImage(UIImage::imageNamed("TabBarProfileSelected"_ns), UIControlStateNormal);
    return b;
}

}  // namespace

// VerticalButton ----------------------------------------------------------------------------------------

struct VerticalButton::Impl {
    // For buttons made in code. configure is sent as a message, so a subclass can override it, and
    // it is skipped when the inherited initialiser returns null.
    static Ref<UIView> initWithFrame(VerticalButton* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, VerticalButton::class_(), UIView::sel::initWithFrame, frame);
        if (me) objc::send(self, sel::configure);
        return me;
    }
    // The same set-up for buttons decoded from a storyboard or archive, which do not pass through
    // initWithFrame.
    static Ref<UIView> initWithCoder(VerticalButton* self, NSCoder* coder) {
        Ref<UIView> me = objc::sendSuper(self, VerticalButton::class_(), UIView::sel::initWithCoder, coder);
        if (me) objc::send(self, sel::configure);
        return me;
    }
    // Autoresizing translation has to be off for both views, or the constraints derived from their
    // frames would compete with those made on each update pass. If either view is missing nothing
    // is changed, and the constraint method makes the same test. Word wrapping lets a long title
    // break between words.
    static void configure(VerticalButton* self) {
        UIImageView* imageView = self->imageView();
        UILabel* titleLabel = self->titleLabel();
        if (!imageView || !titleLabel) return;
        imageView->setTranslatesAutoresizingMaskIntoConstraints(false);
        titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
        objc::send(titleLabel, UILabel::sel::setLineBreakMode, long(NSLineBreakByWordWrapping));
    }
    // The old constraints go first: without that, each pass would add another seven. Constraints
    // the button holds for its own width or height go with them, whereas those tying it to its
    // superview are held further up and stay. Deactivating before super also spares whatever super
    // adds in this pass.
    static void updateConstraints(VerticalButton* self) {
        Ref<NSArray> held = self->constraints();
        NSLayoutConstraint::deactivateConstraints(held);
        objc::sendSuper(self, VerticalButton::class_(), UIView::sel::updateConstraints);
        objc::send(self, sel::setButtonImageAndTitleWithConstraints);
    }
    static void setButtonImageAndTitleWithConstraints(VerticalButton* self) {
        UIImageView* imageView = self->imageView();
        UILabel* titleLabel = self->titleLabel();
        if (!imageView || !titleLabel) return;
        // The chain runs from the top edge down: with an image 40 high and a title 20 high, the
        // image spans 16 to 56 and the title 66 to 86, so the button is at least 86 high. The last
        // three are inequalities, so the button may be larger than its title needs. The image does
        // not widen the button, as only the title is tied to its sides.
        activate({
            imageView->topAnchor()->constraintEqualToAnchor(self->topAnchor(), 16),
            imageView->centerXAnchor()->constraintEqualToAnchor(self->centerXAnchor()),
            titleLabel->centerXAnchor()->constraintEqualToAnchor(self->centerXAnchor()),
            titleLabel->topAnchor()->constraintEqualToAnchor(imageView->bottomAnchor(), 10),
            self->trailingAnchor()->constraintGreaterThanOrEqualToAnchor(titleLabel->trailingAnchor()),
            titleLabel->leadingAnchor()->constraintGreaterThanOrEqualToAnchor(self->leadingAnchor()),
            self->bottomAnchor()->constraintGreaterThanOrEqualToAnchor(titleLabel->bottomAnchor())});
    }
};

OBJC_IMPLEMENTATION(VerticalButton) {
    // The initialisers and updateConstraints go under UIKit's selectors and so override the
    // inherited methods; the other two are the class's own messages.
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(configure),
        objc::method<&Impl::updateConstraints>(UIView::sel::updateConstraints),
        OBJC_METHOD(setButtonImageAndTitleWithConstraints),
    });
}

// CustomButtonViewController --------------------------------------------------------------------------

struct CustomButtonViewController::Impl {
    using VC = CustomButtonViewController;
    static Ref<UIViewController> initWithCoder(VC* self, NSCoder* coder) {
        // Emptied before super runs, so that an outlet set during the inherited initialiser would
        // not be wiped afterwards.
        self->customButton_ = nullptr;
        return objc::sendSuper(self, VC::class_(), UIViewController::sel::initWithCoder, coder);
    }
    // The other way in, for a controller made from a nib name or with plain init, which UIKit
    // routes here.
    static Ref<UIViewController> initWithNibName_bundle(VC* self, NSString* nib, NSBundle* bundle) {
        self->customButton_ = nullptr;
        return objc::sendSuper(self, VC::class_(), UIViewController::sel::initWithNibName_bundle, nib, bundle);
    }
    // The pointer is borrowed and does not keep the button alive; it is null when the outlet is
    // unset or the button has gone.
    static UIButton* customButton(VC* self) { return kzt::outlet(self->customButton_); }
    // The storyboard connects the outlet through this setter, so its selector has to match the
    // outlet's name.
    static void setCustomButton(VC* self, UIButton* b) { self->customButton_ = b; }

    static void viewDidLoad(VC* self) {
        objc::sendSuper(self, VC::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        UIButton* custom = self->customButton();
        Ref<UIImage> picture = requiredImage("image");
        // The image view takes its size from the picture and gets no constraints, so it stays at
        // the button's origin.
        Ref<UIImageView> inner = UIImageView::alloc()->initWithImage(picture);
        custom->addSubview(inner);

        // Works on a mutable copy of the button's title. The attachment is appended as one more
        // character, and the finished string is set as the attributed title, which takes
        // precedence over the plain one for this state.
        Ref<NSMutableAttributedString> title = NSMutableAttributedString::attributedString(custom->titleForState(UIControlStateNormal));
        Ref<NSTextAttachment> attachment = NSTextAttachment::new_();
        Ref<UIImage> cart = requiredImage("TabBarCartSelected");
        // As a template the cart is drawn in a tint colour instead of its own colours.
        Ref<UIImage> templateCart = cart->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
        attachment->setImage(templateCart);
        title->appendAttributedString(NSTextAttachment::attributedStringWithAttachment(attachment));
        objc::send(custom, UIButton::sel::setAttributedTitle_forState, title.get(), static_cast<unsigned long>(UIControlStateNormal));

        // The zero frame is only a starting value: with autoresizing translation off, the
        // constraints decide the position, and the size follows from the button's content.
        Ref<VerticalButton> passenger = verticalButton(CGRectZero, "Passenger", UIColor::blackColor());
        passenger->setClipsToBounds(true);
        passenger->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(passenger);
        activate({passenger->centerYAnchor()->constraintEqualToAnchor(root->centerYAnchor()),
                  passenger->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor(), 8)});

        // The root view's bounds are again only a starting frame, replaced by the constraints.
        Ref<VerticalButton> driver = verticalButton(root->bounds(), "Driver", UIColor::orangeColor());
        driver->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(driver);
        // Ties the button to the scene's own button, so both must share an ancestor when this is
        // activated.
        activate({driver->centerYAnchor()->constraintEqualToAnchor(root->centerYAnchor()),
                  driver->leadingAnchor()->constraintEqualToAnchor(custom->trailingAnchor(), 8)});
    }
};

OBJC_IMPLEMENTATION(CustomButtonViewController) {
    objc::methods(cls, {
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        objc::method<&Impl::initWithNibName_bundle>(UIViewController::sel::initWithNibName_bundle),
        OBJC_METHOD(customButton),
        OBJC_METHOD(setCustomButton),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
    });
}
