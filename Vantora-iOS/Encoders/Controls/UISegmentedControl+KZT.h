// UISegmentedControl(KZT): the control list of UIControl(KZT), then the selection and what the
// control keeps in its private appearance storage:
//
//   "kztSelectedSegmentIndex"              NSInteger, Number, "integer": selectedSegmentIndex
//   "kztSelectedSegmentTintColor"          UIColor, Color, "color": selectedSegmentTintColor, or nothing
//   "kztBackgroundImagesEncodedString"     NSString, String, plain text: the map at
//       "_appearanceStorage._backgroundImages" encoded with kzt_encodedStringFromImagesForState:
//   "kztDividerImagesEncodedString"        the same for "_appearanceStorage._dividerImages"
//   "kztTitleTextAttributesEncodedString"  the map at "_appearanceStorage._textAttributesForState"
//       encoded with kzt_encodedStringFromTextAttributesForState:
//
// A map that is empty or absent (no storage yet) gives the JSON text of an empty list. Names match by
// identity. initWithItems: is hooked at load: the control is registered for the dump before the
// platform's initialiser runs.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UISegmentedControl.h"
// The entries of the same names and meanings: KZTBackgroundImagesEncodedStringPropertyName and
// KZTTitleTextAttributesEncodedStringPropertyName.
#include "Encoders/Controls/UIStepper+KZT.h"
#include "Encoders/Values/NSAttributedString+KZT.h"

extern OBJC_EXPORT NSString* const KZTSelectedSegmentIndexPropertyName;          // "kztSelectedSegmentIndex"
extern OBJC_EXPORT NSString* const KZTSelectedSegmentTintColorPropertyName;      // "kztSelectedSegmentTintColor"
extern OBJC_EXPORT NSString* const KZTSegmentDividerImagesPropertyName;          // "kztDividerImagesEncodedString"

struct UISegmentedControl_KZT {
    struct Impl;
};
