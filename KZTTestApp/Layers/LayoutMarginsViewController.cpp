#include "Layers/LayoutMarginsViewController.h"

#include "UIKit/UIView.h"

OBJC_IMPLEMENTATION(LayoutMarginsViewController) {
    // The scene holds everything; the controller adds nothing.
}
