// UICommand(KZT): the root list of UIMenuElement(KZT), then "kztMenuCommandDiscoverabilityTitle",
// "kztMenuCommandAttributes" (unsigned) and "kztMenuCommandState" (signed). Other names go to
// UIMenuElement(KZT).
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UIMenu.h"

extern OBJC_EXPORT NSString* const KZTMenuCommandDiscoverabilityTitlePropertyName;  // "kztMenuCommandDiscoverabilityTitle"
extern OBJC_EXPORT NSString* const KZTMenuCommandAttributesPropertyName;           // "kztMenuCommandAttributes"
extern OBJC_EXPORT NSString* const KZTMenuCommandStatePropertyName;                // "kztMenuCommandState"

struct UICommand_KZT {
    struct Impl;
};
