// UIStepper(KZT): the control list of UIControl(KZT), then "kztBackgroundImagesEncodedString",
// "kztIncrementImagesEncodedString" and "kztDecrementImagesEncodedString": the private tables
// "_backgroundImages", "_incrementImages" and "_decrementImages" (state number -> image) encoded with
// kzt_encodedStringFromImagesForState:, nothing when a table is empty or absent. Names match by
// identity.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UIStepper.h"

extern OBJC_EXPORT NSString* const KZTBackgroundImagesEncodedStringPropertyName;  // "kztBackgroundImagesEncodedString"
extern OBJC_EXPORT NSString* const KZTIncrementImagesEncodedStringPropertyName;   // "kztIncrementImagesEncodedString"
extern OBJC_EXPORT NSString* const KZTDecrementImagesEncodedStringPropertyName;   // "kztDecrementImagesEncodedString"

struct UIStepper_KZT {
    struct Impl;
};
