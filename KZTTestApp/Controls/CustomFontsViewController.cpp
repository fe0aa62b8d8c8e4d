#include "Controls/CustomFontsViewController.h"

#include "UIKit/UIView.h"

OBJC_IMPLEMENTATION(CustomFontsViewController) {
    // The scene holds everything.
}
