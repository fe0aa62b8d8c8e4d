// KZTTabBarItemAppearanceManager.applyProxyAppearance (a class message; the scene delegate sends it
// when USE_CUSTOM_TAB_BAR_ITEM_APPEARANCE_PROXY is "YES"): the tab bar item proxy's titles in
// "Baby Coffee" 20 (yellow, purple when selected), 3 points higher, green badges with the same font
// and colours. Without the font it falls back to the system font of that size, with a log line.
#pragma once

#include "objc/NSObject.h"

class KZTTabBarItemAppearanceManager : public NSObject {
    OBJC_CLASS(KZTTabBarItemAppearanceManager, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<void()> applyProxyAppearance{"applyProxyAppearance"};
    };
    static void applyProxyAppearance() { objc::send(class_(), sel::applyProxyAppearance); }
};
