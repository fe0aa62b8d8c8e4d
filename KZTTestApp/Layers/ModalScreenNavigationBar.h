// ModalScreenNavigationBar: the bar of a screen's own scene for when the screen is shown without a
// navigation controller (presented): it shows the screen's navigation item, so that its items (the
// "Back" of the simple shadow screen) can be reached, and hides while a navigation controller's bar
// shows them.
#pragma once

#include "UIKit/UINavigationBar.h"

class ModalScreenNavigationBar : public UINavigationBar {
    OBJC_CLASS(ModalScreenNavigationBar, UINavigationBar)
};
