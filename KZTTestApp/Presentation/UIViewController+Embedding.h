// UIViewController(Embedding): add:containerView: makes a controller a child and puts its root view
// into the container (at the container's bounds of the moment) or, without one, into the parent's
// root view (its frame left alone), then tells the child it moved; remove takes a child out again.
// Neither makes constraints: a child in a container follows it through its root view's flexible
// width and height.
#pragma once

#include "UIKit/UIViewController.h"

struct UIViewController_Embedding {
    struct sel {
        static inline const objc::Sel<void(UIViewController*, UIView*)> add_containerView{"add:containerView:"};
        static inline const objc::Sel<void()> remove{"remove"};
    };
    struct Impl;
};

namespace kzt {
// Sends add:containerView: to `parent` (container may be nil).
inline void embedChild(UIViewController* parent, UIViewController* child, UIView* container) {
    objc::send(parent, UIViewController_Embedding::sel::add_containerView, child, container);
}
inline void removeChild(UIViewController* child) { objc::send(child, UIViewController_Embedding::sel::remove); }
}  // namespace kzt
