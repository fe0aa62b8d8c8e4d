/*
 * Shows four ways of putting extra subviews into a button. The factory of ButtonSubclass makes a
 * button and sends it the one set-up message that its configuration selects, and that message adds
 * the subviews and their constraints. The controller's viewDidLoad makes one button of each
 * configuration and hangs each below the one before, so they have to be placed in order. The first
 * two get a title and image of their own after their subviews are in.
 */
#include "Controls/ButtonSubclassViewController.h"

#include "Common/ScreenSupport.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageSymbolConfiguration.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIStackView.h"

namespace {

using kzt::activate;

using Configuration = ButtonSubclass::TestConfiguration;

// Autoresizing translation is left on here: a caller that constrains the label itself turns it
// off, while a stack view does so for the views it arranges.
Ref<UILabel> label(const char* text) {
    Ref<UILabel> l = ref_cast<UILabel>(UILabel::new_());
    l->setText(NSStr(text));
    return l;
}

// A null configuration asks for the symbol at its default size and weight.
Ref<UIImageView> symbolView(const char* name, NSObject* configuration = nullptr) {
    Ref<NSString> symbolName = NSStr(name);
    Ref<UIImage> image = UIImage::systemImageNamed(symbolName, configuration);
    return UIImageView::alloc()->initWithImage(image);
}


// Adds a button below `above` (or at the centre when there is none) in the column of 300 x 30 buttons.
void place(UIView* root, UIButton* button, UIButton* above) {
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The button joins the root view before its constraints are activated, because constraints
    // need a common ancestor. For the same reason `above` must already be in the root view.
    root->addSubview(button);
    // Only the first button is centred vertically, so the column hangs down from the centre. With
    // heights of 30 and gaps of 16, the centres lie 0, 46, 92 and 138 points below the root view's
    // centre.
    activate({button->centerXAnchor()->constraintEqualToAnchor(root->centerXAnchor()),
              above ? button->topAnchor()->constraintEqualToAnchor(above->bottomAnchor(), 16)
                    : button->centerYAnchor()->constraintEqualToAnchor(root->centerYAnchor()),
              button->widthAnchor()->constraintEqualToConstant(300), button->heightAnchor()->constraintEqualToConstant(30)});
}

}  // namespace

// ButtonSubclass ----------------------------------------------------------------------------------------

struct ButtonSubclass::Impl {
    // Runs as a class method, so self is the class. The configuration travels as a long because
    // that is what the selector's signature carries, and is turned back into the enum for the
    // switch. A value that matches no case gives a white button without extra subviews.
    static Ref<UIButton> withSubviewsConfiguration_andButtonType(Class self, long configuration, long buttonType) {
        // Sent to the class that received the factory message, so the new button is of that class
        // and answers the set-up messages below, which a plain UIButton would not.
        Ref<UIButton> button = objc::send(static_cast<id>(self), UIButton::sel::buttonWithType, buttonType);
        button->setBackgroundColor(UIColor::whiteColor());
        switch (Configuration(configuration)) {
            case Configuration::stackView: objc::send(button.get(), sel::setupStackView); break;
            case Configuration::imageAndText: objc::send(button.get(), sel::setupImageAndText); break;
            case Configuration::userAddedImageView: objc::send(button.get(), sel::setupUserAddedImageView); break;
            case Configuration::systemAndUserViews: objc::send(button.get(), sel::setupSystemAndUserViews); break;
        }
        return button;
    }
    // The stack view is pinned to all four edges, so it covers the whole button and follows its
    // size, which is set later when the button is placed.
    static void setupStackView(ButtonSubclass* self) {
        Ref<UILabel> left = label("Left Label"), right = label("Right Label");
        left->setTextColor(UIColor::blackColor());
        right->setTextColor(UIColor::blackColor());
        // The array's order is the order along the axis: the left label comes first.
        Ref<UIStackView> stack = UIStackView::make(NSArray::of(left, right));
        stack->setAxis(UILayoutConstraintAxisHorizontal);
        stack->setAlignment(1);  // leading (the same value as top)
        stack->setDistribution(UIStackViewDistributionFill);
        stack->setTranslatesAutoresizingMaskIntoConstraints(false);
        self->addSubview(stack);
        activate({stack->leadingAnchor()->constraintEqualToAnchor(self->leadingAnchor()),
                  stack->trailingAnchor()->constraintEqualToAnchor(self->trailingAnchor()),
                  stack->topAnchor()->constraintEqualToAnchor(self->topAnchor()),
                  stack->bottomAnchor()->constraintEqualToAnchor(self->bottomAnchor())});
    }
    // Both views hang from the button's centre, so they keep their distance whatever its width. In
    // a button 300 wide the centre is at 150: the label is centred at 50, and the image view is
    // centred at 250 and spans 237.5 to 262.5. The label has no size constraints and takes its
    // size from its text.
    static void setupImageAndText(ButtonSubclass* self) {
        Ref<UILabel> text = label("Label");
        text->setTextColor(UIColor::blackColor());
        text->setTranslatesAutoresizingMaskIntoConstraints(false);
        Ref<UIImageView> image = symbolView("plus");
        image->setTranslatesAutoresizingMaskIntoConstraints(false);
        self->addSubview(text);
        self->addSubview(image);
        activate({text->centerYAnchor()->constraintEqualToAnchor(self->centerYAnchor()),
                  text->centerXAnchor()->constraintEqualToAnchor(self->centerXAnchor(), -100),
                  image->centerYAnchor()->constraintEqualToAnchor(self->centerYAnchor()),
                  image->centerXAnchor()->constraintEqualToAnchor(self->centerXAnchor(), 100),
                  image->widthAnchor()->constraintEqualToConstant(25), image->heightAnchor()->constraintEqualToConstant(25)});
    }
    // The image view is fixed at the trailing margin and the label stretches from the leading
    // margin to it, so the label's width follows from the button's. With a width of 300 and
    // margins of 8, the image view starts at 268 and the label runs from 8 to 276.
    static void setupUserAddedImageView(ButtonSubclass* self) {
        Ref<UILabel> text = label("Label Text");
        // The point size affects only the symbol; the frame of its view is set by the 24 x 24
        // constraints below.
        Ref<UIImageSymbolConfiguration> small = UIImageSymbolConfiguration::configurationWithPointSize(8);
        Ref<UIImageView> image = symbolView("minus.plus.batteryblock", small.get());
        text->setTranslatesAutoresizingMaskIntoConstraints(false);
        image->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Both views must be in the button before the label is tied to the image view.
        self->addSubview(text);
        self->addSubview(image);
        UILayoutGuide* margins = self->layoutMarginsGuide();
        // The label's trailing edge lies 8 points past the image view's leading edge.
        activate({text->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
                  text->heightAnchor()->constraintEqualToConstant(18),
                  text->trailingAnchor()->constraintEqualToAnchor(image->leadingAnchor(), 8),
                  text->centerYAnchor()->constraintEqualToAnchor(image->centerYAnchor())});
        // These constraints anchor the pair: the label takes its vertical centre and its trailing
        // edge from the image view, so without them neither view would have a settled position.
        activate({image->heightAnchor()->constraintEqualToConstant(24), image->widthAnchor()->constraintEqualToConstant(24),
                  image->centerYAnchor()->constraintEqualToAnchor(self->centerYAnchor()),
                  image->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor())});
    }
    // Mixes two kinds of content: the title and image given to the button, which it lays out
    // itself, and two added subviews held near its edges by constraints.
    static void setupSystemAndUserViews(ButtonSubclass* self) {
        Ref<UILabel> text = label("Custom");
        text->setFont(UIFont::systemFontOfSize(15));
        Ref<UIImageView> image = symbolView("plus");
        self->setTitle("System"_ns, UIControlStateNormal);
        self->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
        // Gives the button's own title the same 15-point font as the added label; a button without
        // a title label is left as it is.
        if (UILabel* title = self->titleLabel()) title->setFont(UIFont::systemFontOfSize(15));
        self->setImage(UIImage::systemImageNamed("minus.plus.batteryblock"_ns), UIControlStateNormal);
        // The casts give the list a single element type, as the label and image view pointers
        // differ.
        for (UIView* v : {static_cast<UIView*>(text.get()), static_cast<UIView*>(image.get())}) {
            v->setTranslatesAutoresizingMaskIntoConstraints(false);
            self->addSubview(v);
        }
        // Only the position is fixed; the label's width and height come from its text.
        activate({text->leadingAnchor()->constraintEqualToAnchor(self->leadingAnchor(), 8),
                  text->centerYAnchor()->constraintEqualToAnchor(self->centerYAnchor())});
        // In a button 300 wide the image view spans 268 to 292.
        activate({image->trailingAnchor()->constraintEqualToAnchor(self->trailingAnchor(), -8),
                  image->centerYAnchor()->constraintEqualToAnchor(self->centerYAnchor()),
                  image->widthAnchor()->constraintEqualToConstant(24), image->heightAnchor()->constraintEqualToConstant(24)});
    }
};

OBJC_IMPLEMENTATION(ButtonSubclass) {
    // The factory is registered on the class and the set-ups on its instances, matching how each
    // message is sent. Each entry pairs an Impl function with the selector constant of the same
    // name.
    objc::methods(cls, {
        OBJC_CLASS_METHOD(withSubviewsConfiguration_andButtonType),
        OBJC_METHOD(setupStackView),
        OBJC_METHOD(setupImageAndText),
        OBJC_METHOD(setupUserAddedImageView),
        OBJC_METHOD(setupSystemAndUserViews),
    });
}

// ButtonSubclassViewController -----------------------------------------------------------------------

struct ButtonSubclassViewController::Impl {
    static void viewDidLoad(ButtonSubclassViewController* self) {
        objc::sendSuper(self, ButtonSubclassViewController::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        root->setBackgroundColor(UIColor::whiteColor());
        // Shared by the first two buttons, so their own symbols come out at the same size.
        Ref<UIImageSymbolConfiguration> configuration = UIImageSymbolConfiguration::configurationWithPointSize(16);

        // No type is passed, so the factory's default, the system type, applies; the next two
        // buttons rely on it as well.
        Ref<UIButton> a = ButtonSubclass::withSubviewsConfiguration(Configuration::stackView);
        a->setImage(UIImage::systemImageNamed("minus.plus.batteryblock"_ns, configuration.get()), UIControlStateNormal);
        a->setTitle("StackView"_ns, UIControlStateNormal);
        place(root, a, nullptr);

        Ref<UIButton> b = ButtonSubclass::withSubviewsConfiguration(Configuration::imageAndText);
        b->setImage(UIImage::systemImageNamed("minus.plus.batteryblock"_ns, configuration.get()), UIControlStateNormal);
        b->setTitle("ImageAndText"_ns, UIControlStateNormal);
        place(root, b, a);

        // Gets no title or image here: its content is just the subviews from its set-up.
        Ref<UIButton> c = ButtonSubclass::withSubviewsConfiguration(Configuration::userAddedImageView);
        place(root, c, b);

        // The custom type is passed explicitly. The set-up has already given this button its title
        // and image, so it only needs placing.
        Ref<UIButton> d = ButtonSubclass::withSubviewsConfiguration(Configuration::systemAndUserViews, UIButtonTypeCustom);
        place(root, d, c);
    }
};

// Registered under UIKit's own selector, so this replaces the inherited viewDidLoad and has to
// call super itself.
OBJC_IMPLEMENTATION(ButtonSubclassViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
    });
}
