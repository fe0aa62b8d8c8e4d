// The window's door to the gesture recognisers (the toolkit's files only).
#pragma once

#include "UIKit/UIGestureRecognizer.h"

namespace uikit {

// What the touched view gets of a touch after the recognisers saw it.
enum class TouchDelivery {
    Deliver,  // the touch, as usual
    Cancel,   // touchesCancelled:withEvent: instead (a recogniser took the sequence)
    Skip,     // nothing (the sequence was taken earlier)
};

// Gives the touch to the recognisers of its view and the view's ancestors (see UIGestureRecognizer.h)
// and answers what its view gets.
TouchDelivery deliverTouchToGestureRecognizers(UITouch* touch, UIEvent* event);

}  // namespace uikit
