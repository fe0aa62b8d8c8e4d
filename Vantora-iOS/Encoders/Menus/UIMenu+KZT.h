// UIMenu(KZT): the root list of UIMenuElement(KZT), then "kztMenuPreferredElementSize" (from OS 16:
// the value for the key "preferredElementSize"), "kztMenuChildren" (from OS 15: the children's kzt_id,
// in order), "kztMenuIdentifier" and "kztMenuOptions". Other names go to UIMenuElement(KZT).
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UIMenu.h"

extern OBJC_EXPORT NSString* const KZTMenuPreferredElementSizePropertyName;  // "kztMenuPreferredElementSize"
extern OBJC_EXPORT NSString* const KZTMenuChildrenPropertyName;             // "kztMenuChildren"
extern OBJC_EXPORT NSString* const KZTMenuIdentifierPropertyName;           // "kztMenuIdentifier"
extern OBJC_EXPORT NSString* const KZTMenuOptionsPropertyName;              // "kztMenuOptions"

struct UIMenu_KZT {
    struct sel {
        static inline const objc::Sel<Ref<NSObject>()> kzt_preferredElementSize{"kzt_preferredElementSize"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_childrenIds{"kzt_childrenIds"};
    };
    struct Impl;
};
