// KZTBarButtonItemAppearanceManager.applyCustomAppearanceByProxy (a class message; the scene delegate
// sends it when USE_CUSTOM_BAR_BUTTON_ITEM_PROXY_APPEARANCE is "YES"): every titled bar button item's
// title in "Baby Coffee" 25, red, with a grey shadow offset 5 and 5, moved 5 right and 5 down. Without
// the font it falls back to the system font of that size, with a log line.
#pragma once

#include "objc/NSObject.h"

class KZTBarButtonItemAppearanceManager : public NSObject {
    OBJC_CLASS(KZTBarButtonItemAppearanceManager, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<void()> applyCustomAppearanceByProxy{"applyCustomAppearanceByProxy"};
    };
    static void applyCustomAppearanceByProxy() { objc::send(class_(), sel::applyCustomAppearanceByProxy); }
};
