// What the media screens share.
#pragma once

#include "UIKit/UIView.h"

namespace kzt {

// The seven constraints of both vector-animation screens: the upper view 5 points under the safe
// area's top, the lower one `gap` points below it down to 5 points above the safe area's bottom, both
// `side` points in from the safe area's sides.
void pinAnimationViews(UIView* root, UIView* upper, UIView* lower, double side, double gap);

}  // namespace kzt
