// Child embedding and the child-controller screens.
//
// UIViewController(Embedding): add:containerView: makes a controller a child and puts its root view
// into the container (at the container's bounds of the moment) or, without one, into the parent's
// root view (its frame left alone), then tells the child it moved; remove takes a child out again.
// Neither makes constraints: a child in a container follows it through its root view's flexible
// width and height.
//
// ColorViewController: one colour filling the root view and the title ("<name> View Controller") in
// a label at its centre.
// DirectChildViewController: four children in the quadrants of the root view (the tab bar
// controller, the sectioned table with headers and footers, the "Demo" scene, an orange colour
// child), each half the root view's width and height.
// IndirectChildViewController: on green, two containers half the root view's size, 20 points in from
// opposite corners (overlapping in the middle), holding the tab bar controller and an
// IndirectChildTableViewController (the sectioned table with headers and footers, unchanged).
//
// The tab bar controller and the table screen belong to other families of the catalogue and are
// found by their run-time names; a missing one is stood in for by a plain controller titled with
// the missing class's name, so the screens still open.
#pragma once

#include "UIKit/UIColor.h"
#include "UIKit/UIViewController.h"

struct UIViewController_Embedding {
    struct sel {
        static inline const objc::Sel<void(UIViewController*, UIView*)> add_containerView{"add:containerView:"};
        static inline const objc::Sel<void()> remove{"remove"};
    };
    struct Impl;
};

// Sends add:containerView: to `parent` (container may be nil).
inline void embedChild(UIViewController* parent, UIViewController* child, UIView* container) {
    objc::send(parent, UIViewController_Embedding::sel::add_containerView, child, container);
}
inline void removeChild(UIViewController* child) { objc::send(child, UIViewController_Embedding::sel::remove); }

class ColorViewController : public UIViewController {
    OBJC_CLASS(ColorViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<ColorViewController>(UIColor*, NSString*)> initWithColor_name{"initWithColor:name:"};
        static inline const objc::Sel<void()> addTitleLabel{"addTitleLabel"};
    };
    static Ref<ColorViewController> make(const Ref<UIColor>& color, const Ref<NSString>& name) {
        return allocInit(sel::initWithColor_name, color, name);
    }
    NSString* colorName() const { return colorName_.get(); }
    UIColor* color() const { return color_.get(); }

private:
    Ref<NSString> colorName_;
    Ref<UIColor> color_;
};

class DirectChildViewController : public UIViewController {
    OBJC_CLASS(DirectChildViewController, UIViewController)
};

class IndirectChildViewController : public UIViewController {
    OBJC_CLASS(IndirectChildViewController, UIViewController)
};

// The table screen of the indirect-child screen: a subclass of the catalogue's
// HeadersFootersTableViewController made at run time (it adds nothing), nil when that class is
// missing.
Class IndirectChildTableViewControllerClass();
