// KZTDefaultAppearanceCatalog: the pristine appearances that the bar encoders compare with. One
// navigation bar, tab bar and toolbar appearance per process, each made on first request (once, safe
// across threads) with the platform's plain initialiser and never changed; and the default state
// appearances of bar button items and tab bar items, read from them at each call.
//
//   defaultBarButtonItemStateAppearanceForStyle:state:   of the pristine navigation bar appearance's
//       doneButtonAppearance for style 2, of its buttonAppearance for any other style; normal (0),
//       highlighted (1), disabled (2), focused (8); nil for any other state, without a log
//   defaultTabBarItemStateAppearanceForStyle:state:      of the pristine tab bar appearance's stacked
//       (style 0), inline (1) or compact inline (any other style) layout appearance; normal (0),
//       disabled (2), selected (4), focused (8); nil for any other state
//
// KZTBarMetrics: allExistingBarMetrics, the constant list 0, 1, 101, 102 (default, compact, default
// prompt, compact prompt).
#pragma once

#include "Foundation/NSArray.h"
#include "UIKit/UIBarAppearance.h"

class OBJC_EXPORT KZTDefaultAppearanceCatalog : public NSObject {
    OBJC_CLASS(KZTDefaultAppearanceCatalog, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<UINavigationBarAppearance*()> defaultNavigationBarAppearance{"defaultNavigationBarAppearance"};
        static inline const objc::Sel<UITabBarAppearance*()> defaultTabBarAppearance{"defaultTabBarAppearance"};
        static inline const objc::Sel<UIToolbarAppearance*()> defaultToolbarAppearance{"defaultToolbarAppearance"};
        static inline const objc::Sel<UIBarButtonItemStateAppearance*(long, unsigned long)>
            defaultBarButtonItemStateAppearanceForStyle_state{"defaultBarButtonItemStateAppearanceForStyle:state:"};
        static inline const objc::Sel<UITabBarItemStateAppearance*(long, unsigned long)>
            defaultTabBarItemStateAppearanceForStyle_state{"defaultTabBarItemStateAppearanceForStyle:state:"};
    };
    static UINavigationBarAppearance* defaultNavigationBarAppearance() { return objc::send(class_(), sel::defaultNavigationBarAppearance); }
    static UITabBarAppearance* defaultTabBarAppearance() { return objc::send(class_(), sel::defaultTabBarAppearance); }
    static UIToolbarAppearance* defaultToolbarAppearance() { return objc::send(class_(), sel::defaultToolbarAppearance); }
    static UIBarButtonItemStateAppearance* defaultBarButtonItemStateAppearance(long style, unsigned long state) {
        return objc::send(class_(), sel::defaultBarButtonItemStateAppearanceForStyle_state, style, state);
    }
    static UITabBarItemStateAppearance* defaultTabBarItemStateAppearance(long style, unsigned long state) {
        return objc::send(class_(), sel::defaultTabBarItemStateAppearanceForStyle_state, style, state);
    }
};

class OBJC_EXPORT KZTBarMetrics : public NSObject {
    OBJC_CLASS(KZTBarMetrics, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSArray>()> allExistingBarMetrics{"allExistingBarMetrics"};
    };
    static Ref<NSArray> allExistingBarMetrics() { return objc::send(class_(), sel::allExistingBarMetrics); }
};

// The comparison rules of the default tests (shared by the state-appearance predicates and the bar
// appearance encoders). Text attributes: equal dictionaries, an absent dictionary counting as an empty
// one. Offsets: both components equal. Colours: both absent, or the left one equal to the right one
// (kzt_isEqualToColor:). Images: both absent, or the left one's PNG equal to the right one's.
OBJC_EXPORT bool KZTSameAttributes(const Ref<NSDictionary>& left, const Ref<NSDictionary>& right);
OBJC_EXPORT bool KZTSameOffset(UIOffset left, UIOffset right);
OBJC_EXPORT bool KZTSameColor(const Ref<UIColor>& left, const Ref<UIColor>& right);
OBJC_EXPORT bool KZTSameImage(const Ref<UIImage>& left, const Ref<UIImage>& right);
