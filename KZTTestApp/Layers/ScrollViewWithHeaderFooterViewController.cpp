#include "Layers/ScrollViewWithHeaderFooterViewController.h"

#include "UIKit/UIView.h"

OBJC_IMPLEMENTATION(ScrollViewWithHeaderFooterViewController) {
    // The scene holds everything.
}
