/*
 * Lays out two stacked views inside a root view's safe area by activating one batch of
 * constraints.
 */
#include "Media/MediaSupport.h"

#include "Common/ScreenSupport.h"
#include "UIKit/UILayoutGuide.h"

namespace kzt {

// Both views must already be under root, because activating a constraint between views with no
// common ancestor raises an exception. The height split is left to the views' own content sizes.
void pinAnimationViews(UIView* root, UIView* upper, UIView* lower, double side, double gap) {
    UILayoutGuide* safe = root->safeAreaLayoutGuide();
    activate({upper->topAnchor()->constraintEqualToAnchor(safe->topAnchor(), 5),
              upper->leadingAnchor()->constraintEqualToAnchor(safe->leadingAnchor(), side),
              upper->trailingAnchor()->constraintEqualToAnchor(safe->trailingAnchor(), -side),
              lower->topAnchor()->constraintEqualToAnchor(upper->bottomAnchor(), gap),
              lower->leadingAnchor()->constraintEqualToAnchor(safe->leadingAnchor(), side),
              lower->bottomAnchor()->constraintEqualToAnchor(safe->bottomAnchor(), -5),
              lower->trailingAnchor()->constraintEqualToAnchor(safe->trailingAnchor(), -side)});
}

}  // namespace kzt
