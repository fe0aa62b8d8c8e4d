// Child embedding, the colour child and the two child-controller screens.
#include "Presentation/DirectChildViewController.h"

#include "PresentationSupport.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Common/ScreenSupport.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIStoryboard.h"

namespace {

using CV = ColorViewController;
using V = UIViewController;

// A new controller of the class named `name` (plain initialiser); a stand-in titled with the name
// when the app lacks the class.
Ref<V> controllerNamed(const char* name) {
    if (Class cls = objc::objc_getClass(name))
        return objc::ref_cast<V>(objc::send(objc::allocInstance(cls), NSObject::sel::init));
    Ref<V> standIn = V::new_();
    Ref<NSString> title = NSString::stringWithUTF8String(name);
    standIn->setTitle(title.get());
    return standIn;
}

Ref<V> demoScene() {
    Ref<UIStoryboard> main = UIStoryboard::storyboardWithName("Main"_ns, nullptr);
    Ref<NSObject> scene = main ? main->instantiateViewControllerWithIdentifier("Demo"_ns) : nullptr;
    return scene ? objc::ref_cast<V>(scene) : controllerNamed("ViewController");
}

using kzt::activate;

}  // namespace

// UIViewController(Embedding) ---------------------------------------------------------------------

struct UIViewController_Embedding::Impl {
    static void add_containerView(V* self, V* child, UIView* container) {
        self->addChildViewController(child);
        if (container) {
            CGRect bounds = container->bounds();
            UIView* root = child->view();
            root->setFrame(bounds);
            container->addSubview(root);
        } else {
            self->view()->addSubview(child->view());
        }
        child->didMoveToParentViewController(self);
    }
    static void remove(V* self) {
        self->willMoveToParentViewController(nullptr);
        if (Ref<UIView> root = self->viewIfLoaded()) root->removeFromSuperview();
        self->removeFromParentViewController();
    }
};

OBJC_CATEGORY(UIViewController, Embedding) {
    using Impl = UIViewController_Embedding::Impl;
    using sel = UIViewController_Embedding::sel;
    objc::methods(cls, {OBJC_METHOD(add_containerView), OBJC_METHOD(remove)});
}

// ColorViewController -----------------------------------------------------------------------------

struct ColorViewController::Impl {
    static Ref<CV> initWithColor_name(CV* self, UIColor* color, NSString* name) {
        self->color_ = color;
        self->colorName_ = name ? Ref<NSString>(name) : NSString::string();
        Ref<V> me = objc::sendSuper(self, CV::class_(), V::sel::initWithNibName_bundle, static_cast<NSString*>(nullptr),
                                    static_cast<NSBundle*>(nullptr));
        return me ? Ref<CV>(self) : nullptr;
    }
    static Ref<V> initWithCoder(CV*, NSCoder*) { presentation::initWithCoderNotImplemented(); }
    static void viewDidLoad(CV* self) {
        objc::sendSuper(self, CV::class_(), V::sel::viewDidLoad);
        Ref<NSString> title = NSString::stringWithFormat("%@ View Controller", self->colorName_.get());
        self->setTitle(title.get());
        self->view()->setBackgroundColor(self->color_);
        objc::send(self, sel::addTitleLabel);
    }
    static void addTitleLabel(CV* self) {
        Ref<UILabel> label = objc::ref_cast<UILabel>(UILabel::new_());
        label->setText(self->title());
        UIView* root = self->view();
        root->addSubview(label.get());
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        activate({label->centerXAnchor()->constraintEqualToAnchor(root->centerXAnchor()),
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

// DirectChildViewController -----------------------------------------------------------------------

struct DirectChildViewController::Impl {
    static void viewDidLoad(DirectChildViewController* self) {
        objc::sendSuper(self, DirectChildViewController::class_(), V::sel::viewDidLoad);
        Ref<V> tabs = controllerNamed("TabBarController");
        Ref<V> table = controllerNamed("HeadersFootersTableViewController");
        Ref<V> demo = demoScene();
        Ref<V> orange = ColorViewController::make(UIColor::orangeColor(), "Orange"_ns);
        UIView* root = self->view();
        for (const Ref<V>& child : {tabs, table, demo, orange}) {
            embedChild(self, child.get(), nullptr);
            UIView* view = child->view();
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
            activate({view->heightAnchor()->constraintEqualToAnchor(root->heightAnchor(), 0.5, 0),
                      view->widthAnchor()->constraintEqualToAnchor(root->widthAnchor(), 0.5, 0)});
        }
        activate({tabs->view()->topAnchor()->constraintEqualToAnchor(root->topAnchor()),
                  table->view()->topAnchor()->constraintEqualToAnchor(root->topAnchor()),
                  demo->view()->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor()),
                  orange->view()->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor()),
                  tabs->view()->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor()),
                  table->view()->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor()),
                  demo->view()->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor()),
                  orange->view()->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor())});
    }
};

OBJC_IMPLEMENTATION(DirectChildViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad)});
}

// IndirectChildViewController ---------------------------------------------------------------------

Class IndirectChildTableViewControllerClass() {
    static Class cls = [] {
        if (Class made = objc::objc_getClass("IndirectChildTableViewController")) return made;
        Class base = objc::objc_getClass("HeadersFootersTableViewController");
        if (!base) return Class(nullptr);
        Class made = objc::objc_allocateClassPair(base, "IndirectChildTableViewController");
        objc::objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

struct IndirectChildViewController::Impl {
    static void viewDidLoad(IndirectChildViewController* self) {
        objc::sendSuper(self, IndirectChildViewController::class_(), V::sel::viewDidLoad);
        UIView* root = self->view();
        root->setBackgroundColor(UIColor::greenColor());
        Ref<UIView> first = UIView::new_(), second = UIView::new_();
        for (const Ref<UIView>& container : {first, second}) {
            root->addSubview(container.get());
            container->setTranslatesAutoresizingMaskIntoConstraints(false);
            activate({container->heightAnchor()->constraintEqualToAnchor(root->heightAnchor(), 0.5, 0),
                      container->widthAnchor()->constraintEqualToAnchor(root->widthAnchor(), 0.5, 0)});
        }
        activate({first->topAnchor()->constraintEqualToAnchor(root->topAnchor(), 20),
                  second->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor(), -20),
                  first->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor(), 20),
                  second->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor(), -20)});
        Ref<V> tabs = controllerNamed("TabBarController");
        Class tableClass = IndirectChildTableViewControllerClass();
        Ref<V> table = tableClass ? objc::ref_cast<V>(objc::send(objc::allocInstance(tableClass), NSObject::sel::init))
                                  : controllerNamed("IndirectChildTableViewController");
        embedChild(self, tabs.get(), first.get());
        embedChild(self, table.get(), second.get());
    }
};

OBJC_IMPLEMENTATION(IndirectChildViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad)});
}
