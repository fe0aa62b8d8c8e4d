#include "Foundation/NSKeyedArchiver.h"
#include "Layers/StackViewsViewController.h"

#include "CoreText/CTTextEngine.h"
#include "Layers/LayersSupport.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIStackView.h"

namespace {

Ref<UIImageView> velmora() {
    Ref<UIImage> image = UIImage::imageNamed("velmora"_ns);
    return objc::ref_cast<UIImageView>(objc::init(UIImageView::alloc(), UIImageView::sel::initWithImage, image.get()));
}

Ref<UILabel> label(const char* text, long alignment) {
    Ref<UILabel> l = objc::ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
    l->setText(NSStr(text));
    l->setTextAlignment(alignment);
    return l;
}

Ref<UIView> colouredView(const Ref<UIColor>& color) {
    Ref<UIView> v = UIView::alloc()->initWithFrame(CGRectZero);
    v->setBackgroundColor(color);
    return v;
}

}  // namespace

// Stack views -----------------------------------------------------------------------------------------

struct StackViewsViewController::Impl {
    static void viewDidLoad(StackViewsViewController* self) {
        objc::sendSuper(self, StackViewsViewController::class_(), UIViewController::sel::viewDidLoad);
        objc::send(self, sel::uiSetup);
    }
    static void uiSetup(StackViewsViewController* self) {
        Ref<UILabel> motto = objc::ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
        motto->setText("E pluribus unum"_ns);
        Ref<UIStackView> inner = UIStackView::make(NSArray::of(velmora()));
        inner->setAxis(UILayoutConstraintAxisVertical);
        Ref<UIStackView> outer = UIStackView::make(NSArray::of(inner));
        UIView* root = self->view();
        layers_support::addConstrained(root, outer);
        UILayoutGuide* margins = root->layoutMarginsGuide();
        layers_support::activate({outer->centerYAnchor()->constraintEqualToAnchor(margins->centerYAnchor())});
        layers_support::activate({outer->centerXAnchor()->constraintEqualToAnchor(margins->centerXAnchor())});
        Ref<UIImageView> front = velmora();
        objc::send(outer.get(), UIStackView::sel::insertArrangedSubview_atIndex, static_cast<UIView*>(front.get()), 0ul);
        objc::send(inner.get(), UIStackView::sel::insertArrangedSubview_atIndex, static_cast<UIView*>(motto.get()), 0ul);
    }
};

OBJC_IMPLEMENTATION(StackViewsViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad), OBJC_METHOD(uiSetup)});
}

struct StackViewsWithSpacingViewController::Impl {
    static void viewDidLoad(StackViewsWithSpacingViewController* self) {
        objc::sendSuper(self, StackViewsWithSpacingViewController::class_(), UIViewController::sel::viewDidLoad);
        objc::send(self, sel::uiSetup);
    }
    static void uiSetup(StackViewsWithSpacingViewController* self) {
        Ref<UILabel> lorem = label("Lorem Ipsum", NSTextAlignmentLeft), count = label("145", NSTextAlignmentRight);
        Ref<UILabel> veni = label("veni vidi vici", NSTextAlignmentLeft), small = label("32", NSTextAlignmentRight);
        Ref<UIView> bar = colouredView(UIColor::blackColor());
        Ref<UIView> firstSpacer = colouredView(UIColor::clearColor()), secondSpacer = colouredView(UIColor::clearColor());
        Ref<UIStackView> row = UIStackView::make(NSArray::of(lorem, count, firstSpacer, bar, secondSpacer, veni, small));
        row->setAxis(UILayoutConstraintAxisHorizontal);
        row->setAlignment(UIStackViewAlignmentCenter);
        row->setDistribution(UIStackViewDistributionFill);
        row->setSpacing(5);
        Ref<UIStackView> column = UIStackView::make(NSArray::of(row));
        column->setAxis(UILayoutConstraintAxisVertical);
        UIView* root = self->view();
        layers_support::addConstrained(root, column);
        UILayoutGuide* margins = root->layoutMarginsGuide();
        layers_support::activate({column->centerYAnchor()->constraintEqualToAnchor(margins->centerYAnchor()),
                                  column->centerXAnchor()->constraintEqualToAnchor(margins->centerXAnchor()),
                                  column->widthAnchor()->constraintEqualToAnchor(margins->widthAnchor()),
                                  row->heightAnchor()->constraintEqualToConstant(20),
                                  count->widthAnchor()->constraintEqualToConstant(40),
                                  small->widthAnchor()->constraintEqualToConstant(40),
                                  bar->widthAnchor()->constraintEqualToConstant(2),
                                  bar->heightAnchor()->constraintEqualToConstant(20),
                                  bar->centerXAnchor()->constraintEqualToAnchor(root->safeAreaLayoutGuide()->centerXAnchor())});
    }
};

OBJC_IMPLEMENTATION(StackViewsWithSpacingViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad), OBJC_METHOD(uiSetup)});
}

// Autoresizing masks and layout margins ---------------------------------------------------------------

struct AutoresizingMaskSubviewsViewController::Impl {
    static void viewDidLoad(AutoresizingMaskSubviewsViewController* self) {
        objc::sendSuper(self, AutoresizingMaskSubviewsViewController::class_(), UIViewController::sel::viewDidLoad);
        objc::send(self, sel::addSubviews);
    }
    static void addSubviews(AutoresizingMaskSubviewsViewController* self) {
        UIView* root = self->view();
        UIView* parent = root;
        Ref<UIView> red = colouredView(UIColor::redColor()->colorWithAlphaComponent(0.2));
        red->setAutoresizingMask(UIViewAutoresizingNone);
        red->setFrame(parent->bounds());
        parent->addSubview(red);
        parent = red.get();
        Ref<UIView> green = colouredView(UIColor::greenColor()->colorWithAlphaComponent(0.2));
        green->setFrame(parent->bounds());
        parent->addSubview(green);
        parent = green.get();
        Ref<UIView> blue = colouredView(UIColor::blueColor()->colorWithAlphaComponent(0.2));
        blue->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        blue->setFrame(parent->bounds());
        parent->addSubview(blue);
        parent = blue.get();
        Ref<UIImageView> image = velmora();
        image->setContentMode(UIViewContentModeScaleAspectFit);
        image->setFrame(root->bounds());
        parent->addSubview(image);
    }
};

OBJC_IMPLEMENTATION(AutoresizingMaskSubviewsViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad), OBJC_METHOD(addSubviews)});
}

OBJC_IMPLEMENTATION(LayoutMarginsViewController) {
    // The scene holds everything; the controller adds nothing.
}

// Storyboard scroll views -----------------------------------------------------------------------------

OBJC_IMPLEMENTATION(ScrollViewViewController) {
    // The scene holds everything.
}

OBJC_IMPLEMENTATION(ScrollViewWithHeaderFooterViewController) {
    // The scene holds everything.
}

// The two outlet screens: `scrollView` is strong, set to nil by both initialisers.
template <class VC>
struct ScrollOutlet {
    static Ref<UIViewController> initWithCoder(VC* self, NSCoder* coder) {
        objc::send(self, VC::sel::setScrollView, static_cast<UIScrollView*>(nullptr));
        return objc::sendSuper(self, VC::class_(), UIViewController::sel::initWithCoder, coder);
    }
    static Ref<UIViewController> initWithNibName_bundle(VC* self, NSString* nib, NSBundle* bundle) {
        objc::send(self, VC::sel::setScrollView, static_cast<UIScrollView*>(nullptr));
        return objc::sendSuper(self, VC::class_(), UIViewController::sel::initWithNibName_bundle, nib, bundle);
    }
};

struct ContentLayoutGuidesScrollViewController::Impl : ScrollOutlet<ContentLayoutGuidesScrollViewController> {
    static UIScrollView* scrollView(ContentLayoutGuidesScrollViewController* self) { return self->scrollView_.get(); }
    static void setScrollView(ContentLayoutGuidesScrollViewController* self, UIScrollView* v) { self->scrollView_ = v; }
};

OBJC_IMPLEMENTATION(ContentLayoutGuidesScrollViewController) {
    objc::methods(cls, {
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        objc::method<&Impl::initWithNibName_bundle>(UIViewController::sel::initWithNibName_bundle),
        OBJC_METHOD(scrollView),
        OBJC_METHOD(setScrollView),
    });
}

struct LegacyLayoutGuidesScrollViewViewController::Impl : ScrollOutlet<LegacyLayoutGuidesScrollViewViewController> {
    static UIScrollView* scrollView(LegacyLayoutGuidesScrollViewViewController* self) { return self->scrollView_.get(); }
    static void setScrollView(LegacyLayoutGuidesScrollViewViewController* self, UIScrollView* v) { self->scrollView_ = v; }
};

OBJC_IMPLEMENTATION(LegacyLayoutGuidesScrollViewViewController) {
    objc::methods(cls, {
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        objc::method<&Impl::initWithNibName_bundle>(UIViewController::sel::initWithNibName_bundle),
        OBJC_METHOD(scrollView),
        OBJC_METHOD(setScrollView),
    });
}
