// UISlider(KZT): the control list of UIControl(KZT), then "kztTrackColor" (the first colour of the
// private "_visualElement._trackColors"; nothing when the list is empty or absent),
// "kztTrackIsArtworkBased" and "kztThumbIsArtworkBased" (the visual element's flags; NO when
// absent). Names compare by string equality; private keys the platform lacks give those answers
// instead of ending the capture.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UISlider.h"

extern OBJC_EXPORT NSString* const KZTTrackColorPropertyName;           // "kztTrackColor"
extern OBJC_EXPORT NSString* const KZTTrackIsArtworkBasedPropertyName;  // "kztTrackIsArtworkBased"
extern OBJC_EXPORT NSString* const KZTThumbIsArtworkBasedPropertyName;  // "kztThumbIsArtworkBased"

struct UISlider_KZT {
    struct Impl;
};
