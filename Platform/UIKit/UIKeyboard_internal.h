// The first responder's door to the keyboard (the toolkit's files only).
#pragma once

class UIResponder;

namespace uikit {

// Shows, changes or hides the keyboard and accessory for the new first responder (nil: none).
void firstResponderDidChange(UIResponder* current);

}  // namespace uikit
