#include "Layers/ScrollViewViewController.h"

#include "UIKit/UIView.h"

OBJC_IMPLEMENTATION(ScrollViewViewController) {
    // The scene holds everything.
}
