// Small helpers of the layer and layout screens' code.
#pragma once

#include <initializer_list>

#include "Common/ScreenSupport.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIView.h"

namespace layers_support {

// Adds the view to the parent and leaves its placement to constraints.
inline void addConstrained(UIView* parent, UIView* view) {
    parent->addSubview(view);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
}

using kzt::activate;
using kzt::fatalError;

}  // namespace layers_support
