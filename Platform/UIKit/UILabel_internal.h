// What the toolkit's other files ask of labels (UILabel.cpp).
#pragma once

#include "UIKit/UIView.h"

namespace uikit {

// Whether the view is a label that draws with UILabel's own drawRect: and drawTextInRect: (neither
// overridden by its class nor replaced since the class was made): it draws its text and nothing else.
bool drawsOwnLabelText(UIView* view);

}  // namespace uikit
