// The appearances of the items of bars: a bar button item appearance (plain or done style) holds one
// state appearance each for normal, highlighted, disabled and focused; a tab bar item appearance
// (stacked, inline or compact inline layout) one each for normal, selected, disabled and focused.
//
// Values. A state appearance starts with empty title (and badge) text attributes, zero offsets and
// no images or colours; setting nil attributes stores the empty dictionary again, so the getters
// never answer nil. init sends initWithStyle: with style 0; initWithCoder: sends initWithStyle: with
// the decoded "UIStyle" (0 when absent). The style is private: key-value coding reads it with the key
// path "_data._style". copy makes an appearance of the same style through initWithStyle: and copies
// every state's values; isEqual: is value equality (same class, style and state values; images and
// colours by isEqual:).
#pragma once

#include "Foundation/NSDictionary.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGeometry.h"
#include "UIKit/UIImage.h"
#include "objc/NSObject.h"

class NSCoder;

namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}

enum UITabBarItemAppearanceStyle : long {
    UITabBarItemAppearanceStyleStacked = 0,
    UITabBarItemAppearanceStyleInline = 1,
    UITabBarItemAppearanceStyleCompactInline = 2,
};

// The private data of an item appearance ("_data"): its style ("_style").
class OBJC_EXPORT _UIBarAppearanceItemData : public NSObject {
    OBJC_CLASS(_UIBarAppearanceItemData, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<long()> _style{"_style"};
    };
    long styleValue() const { return style_; }
    void setStyleValue(long style, const uikit::Key&) { style_ = style; }

private:
    long style_ = 0;
};

namespace uikit {
// What an item appearance holds: its private data and its four state appearances, the second being
// the highlighted one of a bar button item appearance and the selected one of a tab bar item
// appearance. Both classes keep it behind the toolkit's door, `parts(uikit::key)`, and share their
// bodies (UIBarItemAppearance.cpp).
template <class State>
struct ItemAppearanceParts {
    Ref<_UIBarAppearanceItemData> data;
    Ref<State> normal, second, disabled, focused;
};
}  // namespace uikit

class OBJC_EXPORT UIBarButtonItemStateAppearance : public NSObject {
    OBJC_CLASS(UIBarButtonItemStateAppearance, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSDictionary>()> titleTextAttributes{"titleTextAttributes"};
        static inline const objc::Sel<void(NSDictionary*)> setTitleTextAttributes{"setTitleTextAttributes:"};
        static inline const objc::Sel<UIOffset()> titlePositionAdjustment{"titlePositionAdjustment"};
        static inline const objc::Sel<void(UIOffset)> setTitlePositionAdjustment{"setTitlePositionAdjustment:"};
        static inline const objc::Sel<Ref<UIImage>()> backgroundImage{"backgroundImage"};
        static inline const objc::Sel<void(UIImage*)> setBackgroundImage{"setBackgroundImage:"};
        static inline const objc::Sel<UIOffset()> backgroundImagePositionAdjustment{"backgroundImagePositionAdjustment"};
        static inline const objc::Sel<void(UIOffset)> setBackgroundImagePositionAdjustment{
            "setBackgroundImagePositionAdjustment:"};
    };

    Ref<NSDictionary> titleTextAttributes() { return objc::send(this, sel::titleTextAttributes); }
    void setTitleTextAttributes(const Ref<NSDictionary>& a) { objc::send(this, sel::setTitleTextAttributes, a); }
    UIOffset titlePositionAdjustment() { return objc::send(this, sel::titlePositionAdjustment); }
    void setTitlePositionAdjustment(UIOffset o) { objc::send(this, sel::setTitlePositionAdjustment, o); }
    Ref<UIImage> backgroundImage() { return objc::send(this, sel::backgroundImage); }
    void setBackgroundImage(const Ref<UIImage>& i) { objc::send(this, sel::setBackgroundImage, i); }
    UIOffset backgroundImagePositionAdjustment() { return objc::send(this, sel::backgroundImagePositionAdjustment); }
    void setBackgroundImagePositionAdjustment(UIOffset o) { objc::send(this, sel::setBackgroundImagePositionAdjustment, o); }

    // The toolkit's door: the values of another state appearance, and the values back to the start.
    void copyValues(UIBarButtonItemStateAppearance* from, const uikit::Key&);
    void resetValues(const uikit::Key&);

private:
    Ref<NSDictionary> titleTextAttributes_;
    Ref<UIImage> backgroundImage_;
    UIOffset titlePosition_{}, backgroundImagePosition_{};
};

class OBJC_EXPORT UIBarButtonItemAppearance : public NSObject {
    OBJC_CLASS(UIBarButtonItemAppearance, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UIBarButtonItemAppearance>(long)> initWithStyle{"initWithStyle:"};
        static inline const objc::Sel<Ref<UIBarButtonItemAppearance>(NSCoder*)> initWithCoder{"initWithCoder:"};
        static inline const objc::Sel<void(long)> configureWithDefaultForStyle{"configureWithDefaultForStyle:"};
        static inline const objc::Sel<UIBarButtonItemStateAppearance*()> normal{"normal"};
        static inline const objc::Sel<UIBarButtonItemStateAppearance*()> highlighted{"highlighted"};
        static inline const objc::Sel<UIBarButtonItemStateAppearance*()> disabled{"disabled"};
        static inline const objc::Sel<UIBarButtonItemStateAppearance*()> focused{"focused"};
        // Private: the data holding the style.
        static inline const objc::Sel<_UIBarAppearanceItemData*()> _data{"_data"};
    };

    static Ref<UIBarButtonItemAppearance> appearanceWithStyle(long style) { return allocInit(sel::initWithStyle, style); }
    UIBarButtonItemStateAppearance* normal() { return objc::send(this, sel::normal); }
    UIBarButtonItemStateAppearance* highlighted() { return objc::send(this, sel::highlighted); }
    UIBarButtonItemStateAppearance* disabled() { return objc::send(this, sel::disabled); }
    UIBarButtonItemStateAppearance* focused() { return objc::send(this, sel::focused); }

    // Direct reads for the toolkit's own code (no dispatch; nobody replaces these).
    long styleValue() const { return parts_.data ? parts_.data->styleValue() : 0; }
    // The state appearance for a control state (normal for a state without one of its own).
    UIBarButtonItemStateAppearance* stateValue(unsigned long controlState) const;
    // The toolkit's door.
    uikit::ItemAppearanceParts<UIBarButtonItemStateAppearance>& parts(const uikit::Key&) { return parts_; }

private:
    uikit::ItemAppearanceParts<UIBarButtonItemStateAppearance> parts_;  // the second: highlighted
};

class OBJC_EXPORT UITabBarItemStateAppearance : public NSObject {
    OBJC_CLASS(UITabBarItemStateAppearance, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSDictionary>()> titleTextAttributes{"titleTextAttributes"};
        static inline const objc::Sel<void(NSDictionary*)> setTitleTextAttributes{"setTitleTextAttributes:"};
        static inline const objc::Sel<UIOffset()> titlePositionAdjustment{"titlePositionAdjustment"};
        static inline const objc::Sel<void(UIOffset)> setTitlePositionAdjustment{"setTitlePositionAdjustment:"};
        static inline const objc::Sel<Ref<UIColor>()> iconColor{"iconColor"};
        static inline const objc::Sel<void(UIColor*)> setIconColor{"setIconColor:"};
        static inline const objc::Sel<UIOffset()> badgePositionAdjustment{"badgePositionAdjustment"};
        static inline const objc::Sel<void(UIOffset)> setBadgePositionAdjustment{"setBadgePositionAdjustment:"};
        static inline const objc::Sel<Ref<UIColor>()> badgeBackgroundColor{"badgeBackgroundColor"};
        static inline const objc::Sel<void(UIColor*)> setBadgeBackgroundColor{"setBadgeBackgroundColor:"};
        static inline const objc::Sel<Ref<NSDictionary>()> badgeTextAttributes{"badgeTextAttributes"};
        static inline const objc::Sel<void(NSDictionary*)> setBadgeTextAttributes{"setBadgeTextAttributes:"};
        static inline const objc::Sel<UIOffset()> badgeTitlePositionAdjustment{"badgeTitlePositionAdjustment"};
        static inline const objc::Sel<void(UIOffset)> setBadgeTitlePositionAdjustment{"setBadgeTitlePositionAdjustment:"};
    };

    Ref<NSDictionary> titleTextAttributes() { return objc::send(this, sel::titleTextAttributes); }
    void setTitleTextAttributes(const Ref<NSDictionary>& a) { objc::send(this, sel::setTitleTextAttributes, a); }
    UIOffset titlePositionAdjustment() { return objc::send(this, sel::titlePositionAdjustment); }
    void setTitlePositionAdjustment(UIOffset o) { objc::send(this, sel::setTitlePositionAdjustment, o); }
    Ref<UIColor> iconColor() { return objc::send(this, sel::iconColor); }
    void setIconColor(const Ref<UIColor>& c) { objc::send(this, sel::setIconColor, c); }
    UIOffset badgePositionAdjustment() { return objc::send(this, sel::badgePositionAdjustment); }
    void setBadgePositionAdjustment(UIOffset o) { objc::send(this, sel::setBadgePositionAdjustment, o); }
    Ref<UIColor> badgeBackgroundColor() { return objc::send(this, sel::badgeBackgroundColor); }
    void setBadgeBackgroundColor(const Ref<UIColor>& c) { objc::send(this, sel::setBadgeBackgroundColor, c); }
    Ref<NSDictionary> badgeTextAttributes() { return objc::send(this, sel::badgeTextAttributes); }
    void setBadgeTextAttributes(const Ref<NSDictionary>& a) { objc::send(this, sel::setBadgeTextAttributes, a); }
    UIOffset badgeTitlePositionAdjustment() { return objc::send(this, sel::badgeTitlePositionAdjustment); }
    void setBadgeTitlePositionAdjustment(UIOffset o) { objc::send(this, sel::setBadgeTitlePositionAdjustment, o); }

    void copyValues(UITabBarItemStateAppearance* from, const uikit::Key&);
    void resetValues(const uikit::Key&);

private:
    Ref<NSDictionary> titleTextAttributes_, badgeTextAttributes_;
    Ref<UIColor> iconColor_, badgeBackgroundColor_;
    UIOffset titlePosition_{}, badgePosition_{}, badgeTitlePosition_{};
};

class OBJC_EXPORT UITabBarItemAppearance : public NSObject {
    OBJC_CLASS(UITabBarItemAppearance, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UITabBarItemAppearance>(long)> initWithStyle{"initWithStyle:"};
        static inline const objc::Sel<Ref<UITabBarItemAppearance>(NSCoder*)> initWithCoder{"initWithCoder:"};
        static inline const objc::Sel<void(long)> configureWithDefaultForStyle{"configureWithDefaultForStyle:"};
        static inline const objc::Sel<UITabBarItemStateAppearance*()> normal{"normal"};
        static inline const objc::Sel<UITabBarItemStateAppearance*()> selected{"selected"};
        static inline const objc::Sel<UITabBarItemStateAppearance*()> disabled{"disabled"};
        static inline const objc::Sel<UITabBarItemStateAppearance*()> focused{"focused"};
        static inline const objc::Sel<_UIBarAppearanceItemData*()> _data{"_data"};
    };

    static Ref<UITabBarItemAppearance> appearanceWithStyle(long style) { return allocInit(sel::initWithStyle, style); }
    UITabBarItemStateAppearance* normal() { return objc::send(this, sel::normal); }
    UITabBarItemStateAppearance* selected() { return objc::send(this, sel::selected); }
    UITabBarItemStateAppearance* disabled() { return objc::send(this, sel::disabled); }
    UITabBarItemStateAppearance* focused() { return objc::send(this, sel::focused); }

    long styleValue() const { return parts_.data ? parts_.data->styleValue() : 0; }
    UITabBarItemStateAppearance* stateValue(unsigned long controlState) const;
    uikit::ItemAppearanceParts<UITabBarItemStateAppearance>& parts(const uikit::Key&) { return parts_; }

private:
    uikit::ItemAppearanceParts<UITabBarItemStateAppearance> parts_;  // the second: selected
};
