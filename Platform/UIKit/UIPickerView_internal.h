// What the toolkit's other files ask of pickers (UIPickerView.cpp).
#pragma once

#include "UIKit/UIView.h"

namespace uikit {

// Whether the view is a picker that draws with UIPickerView's own drawRect: (not overridden by its
// class nor replaced since the class was made), and then the rectangle of the selection band it
// draws (in its bounds' coordinates; null when it draws nothing). It draws nothing else.
bool drawsOwnPickerBand(UIView* view, CGRect* band);

}  // namespace uikit
