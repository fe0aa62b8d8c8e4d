/*
 * Sets image rendering modes side by side so that their reaction to a tint can be compared.
 * viewDidLoad first replaces images that the scene's views already hold, then builds further
 * buttons in code and hangs them below the scene's buttons by constraints. The outlets therefore
 * have to be connected before viewDidLoad runs, and the initializers only start them out empty. A
 * template image is drawn in its view's tint colour, while an original one keeps its own colours,
 * so the same green shows in one and not in the other.
 */
#include "Controls/UIImageViewController.h"

#include <limits>

#include "Foundation/NSKeyedArchiver.h"
#include "Common/ScreenSupport.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageSymbolConfiguration.h"

namespace {


// A custom button in the root view, laid out by constraints.
Ref<UIButton> addButton(UIView* root) {
    Ref<UIButton> b = ref_cast<UIButton>(UIButton::new_());
    b->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The button joins the root here because callers go on to constrain it against the root and
    // its subviews, which UIKit allows only within one view tree. The root also keeps the button
    // alive once the caller's reference is gone.
    root->addSubview(b);
    return b;
}

// Takes effect at once, so both views of the constraint must already be in the same tree.
void activateImageViews(const Ref<NSLayoutConstraint>& c) { c->setActive(true); }

}  // namespace

struct UIImageViewController::Impl {
    // The path taken when the controller is loaded from a storyboard; the outlets are connected
    // through the setters below after this returns.
    static Ref<UIViewController> initWithCoder(UIImageViewController* self, NSCoder* coder) {
        self->originalImageView_ = nullptr;
        self->templateImageView_ = nullptr;
        self->originalButton_ = nullptr;
        self->templateButton_ = nullptr;
        return objc::sendSuper(self, UIImageViewController::class_(), UIViewController::sel::initWithCoder, coder);
    }
    static Ref<UIViewController> initWithNibName_bundle(UIImageViewController* self, NSString* nib, NSBundle* bundle) {
        self->originalImageView_ = nullptr;
        self->templateImageView_ = nullptr;
        self->originalButton_ = nullptr;
        self->templateButton_ = nullptr;
        return objc::sendSuper(self, UIImageViewController::class_(), UIViewController::sel::initWithNibName_bundle, nib, bundle);
    }

    // Outlets: borrowed, as the platform's weak outlets are.
    static UIImageView* originalImageView(UIImageViewController* self) { return kzt::outlet(self->originalImageView_); }
    // The reference is weak, so the view lives on only while its superview or another owner holds
    // it. The same goes for the other three setters.
    static void setOriginalImageView(UIImageViewController* self, UIImageView* v) { self->originalImageView_ = v; }
    static UIImageView* templateImageView(UIImageViewController* self) { return kzt::outlet(self->templateImageView_); }
    static void setTemplateImageView(UIImageViewController* self, UIImageView* v) { self->templateImageView_ = v; }
    static UIButton* originalButton(UIImageViewController* self) { return kzt::outlet(self->originalButton_); }
    static void setOriginalButton(UIImageViewController* self, UIButton* v) { self->originalButton_ = v; }
    static UIButton* templateButton(UIImageViewController* self) { return kzt::outlet(self->templateButton_); }
    static void setTemplateButton(UIImageViewController* self, UIButton* v) { self->templateButton_ = v; }

    static void viewDidLoad(UIImageViewController* self) {
        objc::sendSuper(self, UIImageViewController::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        UIImageView* templateImageView = self->templateImageView();
        // imageWithRenderingMode returns a new image and leaves the old one as it was, so the
        // result has to be set again. A view without an image is left alone. No tint is set here,
        // so the picture takes whatever tint the view already has or inherits.
        if (Ref<UIImage> image = templateImageView->image())
            templateImageView->setImage(image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate));
        UIButton* templateButton = self->templateButton();
        // Reads the image of the button's current state but stores the result for the normal
        // state.
        if (Ref<UIImage> image = objc::send(templateButton, UIButton::sel::currentImage))
            templateButton->setImage(image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate), UIControlStateNormal);
        UIImageView* originalImageView = self->originalImageView();
        if (Ref<UIImage> image = originalImageView->image()) {
            originalImageView->setImage(image->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal));
            // An always-original image ignores this tint, which is the point of the comparison.
            originalImageView->setTintColor(UIColor::greenColor());
        }

        Ref<UIImageSymbolConfiguration> configuration = UIImageSymbolConfiguration::configurationWithPointSize(32);
        // The lookup gives null for a name the system does not know, so both uses below test it.
        // The one symbol serves both buttons, each taking its own variant with a rendering mode.
        Ref<UIImage> symbol = UIImage::systemImageNamed("minus.square"_ns, configuration.get());
        // A line limit that no title reaches, so the titles wrap into as many lines as the
        // button's width calls for.
        const long manyLines = std::numeric_limits<long>::max();

        Ref<UIButton> templateCode = addButton(root);
        // This button forms the left column: 16 points from the leading edge, 32 points below the
        // scene's template button and exactly as wide as it.
        activateImageViews(templateCode->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor(), 16));
        activateImageViews(templateCode->topAnchor()->constraintEqualToAnchor(templateButton->bottomAnchor(), 32));
        activateImageViews(templateCode->widthAnchor()->constraintEqualToAnchor(templateButton->widthAnchor()));
        templateCode->setTitle("Button With Template Mode"_ns, UIControlStateNormal);
        // The title colour is set explicitly because a custom button's title is white by default
        // and does not follow the tint.
        templateCode->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
        templateCode->titleLabel()->setNumberOfLines(manyLines);
        templateCode->titleLabel()->setFont(UIFont::systemFontOfSize(14));
        // Without a symbol the button gets a null image and shows its title alone.
        templateCode->setImage(symbol ? symbol->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate) : nullptr,
                               UIControlStateNormal);
        templateCode->setTintColor(UIColor::greenColor());

        // This outlet serves only as a layout reference for the button below; its image is not
        // touched here.
        UIButton* originalButton = self->originalButton();
        Ref<UIButton> originalCode = addButton(root);
        // Mirrors the left column from the trailing edge, hence the negative offset.
        activateImageViews(originalCode->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor(), -16));
        activateImageViews(originalCode->topAnchor()->constraintEqualToAnchor(originalButton->bottomAnchor(), 32));
        activateImageViews(originalCode->widthAnchor()->constraintEqualToAnchor(originalButton->widthAnchor()));
        originalCode->setTitle("Button With Original Mode"_ns, UIControlStateNormal);
        originalCode->titleLabel()->setFont(UIFont::systemFontOfSize(14));
        originalCode->titleLabel()->setNumberOfLines(manyLines);
        originalCode->setImage(symbol ? symbol->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal) : nullptr,
                               UIControlStateNormal);
        // The same tint as on the left button, but here the symbol does not take it up, since its
        // mode is always original.
        originalCode->setTintColor(UIColor::greenColor());
        originalCode->setTitleColor(UIColor::blackColor(), UIControlStateNormal);

        Ref<UIButton> icon = addButton(root);
        Ref<UIImage> info = UIImage::imageNamed("icons8-information-50"_ns);
        // A background image is stretched to the button's bounds, so the constraints below, not
        // the asset's own size, decide how large the icon appears.
        icon->setBackgroundImage(info ? info->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate) : nullptr,
                                 UIControlStateNormal);
        icon->setTintColor(UIColor::greenColor());
        // Centred under the left button, which must therefore have been added before this point.
        activateImageViews(icon->centerXAnchor()->constraintEqualToAnchor(templateCode->centerXAnchor()));
        activateImageViews(icon->heightAnchor()->constraintEqualToConstant(32));
        // The width follows the height, so the icon is 32 x 32 and stays square if the constant
        // above changes.
        activateImageViews(icon->widthAnchor()->constraintEqualToAnchor(icon->heightAnchor()));
        activateImageViews(icon->topAnchor()->constraintEqualToAnchor(templateCode->bottomAnchor(), 8));
    }
};

OBJC_IMPLEMENTATION(UIImageViewController) {
    // The setters are registered as well as the getters, because storyboard loading connects each
    // outlet by its setter's name.
    objc::methods(cls, {
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        objc::method<&Impl::initWithNibName_bundle>(UIViewController::sel::initWithNibName_bundle),
        OBJC_METHOD(originalImageView),
        OBJC_METHOD(setOriginalImageView),
        OBJC_METHOD(templateImageView),
        OBJC_METHOD(setTemplateImageView),
        OBJC_METHOD(originalButton),
        OBJC_METHOD(setOriginalButton),
        OBJC_METHOD(templateButton),
        OBJC_METHOD(setTemplateButton),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
    });
}
