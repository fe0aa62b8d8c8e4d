// Small helpers of the layer and layout screens' code.
#pragma once

#include <initializer_list>

#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIView.h"

namespace layers_support {

// Adds the view to the parent and leaves its placement to constraints.
inline void addConstrained(UIView* parent, UIView* view) {
    parent->addSubview(view);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
}

// Stops the program with the message (for initialisers a class does not support).
[[noreturn]] void fatalError(const char* message);

// Activates the constraints together.
void activate(std::initializer_list<Ref<NSLayoutConstraint>> constraints);

}  // namespace layers_support
