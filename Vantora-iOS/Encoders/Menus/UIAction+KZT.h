// UIAction(KZT): the root list of UIMenuElement(KZT), then "kztMenuActionIdentifier",
// "kztMenuActionDiscoverabilityTitle", "kztMenuActionAttributes" (unsigned) and "kztMenuActionState"
// (signed). Other names go to UIMenuElement(KZT).
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UIMenu.h"

extern OBJC_EXPORT NSString* const KZTMenuActionIdentifierPropertyName;            // "kztMenuActionIdentifier"
extern OBJC_EXPORT NSString* const KZTMenuActionDiscoverabilityTitlePropertyName;  // "kztMenuActionDiscoverabilityTitle"
extern OBJC_EXPORT NSString* const KZTMenuActionAttributesPropertyName;           // "kztMenuActionAttributes"
extern OBJC_EXPORT NSString* const KZTMenuActionStatePropertyName;                // "kztMenuActionState"

struct UIAction_KZT {
    struct Impl;
};
