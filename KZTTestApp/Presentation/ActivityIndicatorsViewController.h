// Menu: "Activity Indicators" / "Activity Indicators"
// The activity-indicator grid: a header row naming four properties ("style", "hidesWhenStopped",
// "animating", "hidden") over four rows of four green labels, each holding an indicator (medium in
// rows 0 and 1, large in rows 2 and 3; hiding when stopped in odd columns; started and stopped in
// column 2, stopped in column 3 and then hidden in odd rows) and printing the states the indicator
// reports after its set-up. The outer stack fills the safe area.
#pragma once

#include "UIKit/UIViewController.h"

class ActivityIndicatorsViewController : public UIViewController {
    OBJC_CLASS(ActivityIndicatorsViewController, UIViewController)
};
