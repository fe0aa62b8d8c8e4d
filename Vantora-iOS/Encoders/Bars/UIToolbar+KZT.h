// UIToolbar(KZT): after the view root's list, the identifiers of the toolbar's items (nil without
// items), its bar position, and the identifiers of its standard, compact and (from iOS 15 on, when
// the toolbar answers them) scroll-edge and compact scroll-edge appearances (nil for none or one
// equal to the catalogue's pristine toolbar appearance). Six entries.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UIToolbar.h"

extern OBJC_EXPORT NSString* const KZTItemsIDsPropertyName;    // "kztItemsIDs"
extern OBJC_EXPORT NSString* const KZTBarPositionPropertyName;  // "kztBarPosition"

struct UIToolbar_KZT {
    struct Impl;
};
