// The window's door to the gesture recognisers, and what the toolkit's own gestures ask of a touch in
// flight (the toolkit's files only).
#pragma once

#include <vector>

#include "UIKit/UIGestureRecognizer.h"

namespace uikit {

// Gives one touch of an event to the recognisers of its view and the view's ancestors, then to its
// view as they let it through (see UIGestureRecognizer.h).
void deliverTouch(UITouch* touch, UIEvent* event);

// Whether the touch's view has had the touch's beginning (not held back, not cancelled since).
bool touchReachedView(UITouch* touch);

// The recognisers the recogniser's touch went to (itself among them), innermost first; empty when it
// follows no touch.
std::vector<Ref<UIGestureRecognizer>> recognizersSharingTouch(UIGestureRecognizer* recognizer);

}  // namespace uikit
