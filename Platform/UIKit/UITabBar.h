// UITabBar: one button per tab bar item, one of them selected.
//
// Layout. The buttons share the bar's row (49 points, 32 in compact height) equally, from the left
// (with centred positioning, or an item width or spacing of the bar or its appearance, they take that
// width and spacing and stand centred). The bar's frame may be taller than the row: its container
// puts the bottom safe area under it. Layouts: stacked on phones in regular height (the image above
// the 10-point title), compact inline in compact height and inline on pads (the image beside the
// title); each takes the matching item appearance of the appearance in force.
//
// A button shows its item's image (its selectedImage while selected), tinted unless the image is drawn
// as itself (alwaysOriginal): the item appearance's icon colour for the button's state, else the bar's
// tint colour while selected and its unselectedItemTintColor (else the system grey) otherwise; the
// title with the item's title text attributes for the state (own, else its appearance proxies'),
// over the item appearance's, moved by the item's title offset (own, else its proxy's) and the item
// appearance's; the badge (its badgeValue: a red pill, or the item's badge colour, else the proxy's,
// else the item appearance's badge background colour; white 13-point text, or the badge text
// attributes for the state) at the image's top right, moved by the item appearance's badge offsets.
// Disabled items are drawn dimmed and cannot be selected. While the bar's tint is dimmed (an alert
// over its window) its enabled items draw their images and titles in the dimmed tint, over any colour
// their appearance or title attributes give; the badges keep theirs, and disabled items their faded look.
//
// Selection. A tap on an enabled item's button asks the delegate's private
// _tabBar:shouldSelectItem: (sent when answered; a tab bar controller answers it), selects the item and
// sends the delegate tabBar:didSelectItem: (when answered). setSelectedItem: selects without telling
// the delegate.
//
// Appearances: standardAppearance (a new UITabBarAppearance at first) and scrollEdgeAppearance (iOS 15
// on: the bar answers respondsToSelector: for it only on those systems), stored as copies. In force
// (_effectiveAppearance): for a bar whose container tells it where its content is (a tab bar
// controller), the scroll-edge one while the content shows its bottom edge, else the standard one
// drawn transparent there from iOS 15 on; otherwise the standard one. The bar replays its class's
// appearance proxies when made.
#pragma once

#include "Foundation/NSArray.h"
#include "UIKit/UIBarAppearance.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITabBarItem.h"
#include "UIKit/UIView.h"

namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}
class _UIBarBackground;
class UITabBarButton;

class OBJC_EXPORT UITabBar : public UIView {
    OBJC_CLASS(UITabBar, UIView)
public:
    ~UITabBar() override;

    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<NSArray>()> items{"items"};
        static inline const objc::Sel<void(NSArray*)> setItems{"setItems:"};
        static inline const objc::Sel<void(NSArray*, bool)> setItems_animated{"setItems:animated:"};
        static inline const objc::Sel<UITabBarItem*()> selectedItem{"selectedItem"};
        static inline const objc::Sel<void(UITabBarItem*)> setSelectedItem{"setSelectedItem:"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<Ref<UIColor>()> barTintColor{"barTintColor"};
        static inline const objc::Sel<void(UIColor*)> setBarTintColor{"setBarTintColor:"};
        static inline const objc::Sel<Ref<UIColor>()> unselectedItemTintColor{"unselectedItemTintColor"};
        static inline const objc::Sel<void(UIColor*)> setUnselectedItemTintColor{"setUnselectedItemTintColor:"};
        static inline const objc::Sel<long()> barStyle{"barStyle"};
        static inline const objc::Sel<void(long)> setBarStyle{"setBarStyle:"};
        static inline const objc::Sel<bool()> isTranslucent{"isTranslucent"};
        static inline const objc::Sel<void(bool)> setTranslucent{"setTranslucent:"};
        static inline const objc::Sel<long()> itemPositioning{"itemPositioning"};
        static inline const objc::Sel<void(long)> setItemPositioning{"setItemPositioning:"};
        static inline const objc::Sel<CGFloat()> itemWidth{"itemWidth"};
        static inline const objc::Sel<void(CGFloat)> setItemWidth{"setItemWidth:"};
        static inline const objc::Sel<CGFloat()> itemSpacing{"itemSpacing"};
        static inline const objc::Sel<void(CGFloat)> setItemSpacing{"setItemSpacing:"};
        static inline const objc::Sel<Ref<UIImage>()> selectionIndicatorImage{"selectionIndicatorImage"};
        static inline const objc::Sel<void(UIImage*)> setSelectionIndicatorImage{"setSelectionIndicatorImage:"};
        static inline const objc::Sel<Ref<UIImage>()> backgroundImage{"backgroundImage"};
        static inline const objc::Sel<void(UIImage*)> setBackgroundImage{"setBackgroundImage:"};
        static inline const objc::Sel<Ref<UIImage>()> shadowImage{"shadowImage"};
        static inline const objc::Sel<void(UIImage*)> setShadowImage{"setShadowImage:"};
        static inline const objc::Sel<Ref<UITabBarAppearance>()> standardAppearance{"standardAppearance"};
        static inline const objc::Sel<void(UITabBarAppearance*)> setStandardAppearance{"setStandardAppearance:"};
        static inline const objc::Sel<Ref<UITabBarAppearance>()> scrollEdgeAppearance{"scrollEdgeAppearance"};
        static inline const objc::Sel<void(UITabBarAppearance*)> setScrollEdgeAppearance{"setScrollEdgeAppearance:"};
        // Private: the appearance in force, whether it is drawn transparent, the buttons; what a button
        // sends the bar; what the bar asks its delegate before selecting.
        static inline const objc::Sel<Ref<UITabBarAppearance>()> _effectiveAppearance{"_effectiveAppearance"};
        static inline const objc::Sel<bool()> _usesTransparentBackground{"_usesTransparentBackground"};
        static inline const objc::Sel<Ref<NSArray>()> _buttons{"_buttons"};
        static inline const objc::Sel<void(id)> _buttonTapped{"_buttonTapped:"};
        static inline const objc::Sel<bool(UITabBar*, UITabBarItem*)> _tabBar_shouldSelectItem{"_tabBar:shouldSelectItem:"};
        // The delegate's.
        static inline const objc::Sel<void(UITabBar*, UITabBarItem*)> tabBar_didSelectItem{"tabBar:didSelectItem:"};
    };

    Ref<NSArray> items() { return objc::send(this, sel::items); }
    void setItems(const Ref<NSArray>& items, bool animated = false) { objc::send(this, sel::setItems_animated, items, animated); }
    UITabBarItem* selectedItem() { return objc::send(this, sel::selectedItem); }
    void setSelectedItem(const Ref<UITabBarItem>& i) { objc::send(this, sel::setSelectedItem, i); }
    Ref<UITabBarAppearance> standardAppearance() { return objc::send(this, sel::standardAppearance); }
    void setStandardAppearance(const Ref<UITabBarAppearance>& a) { objc::send(this, sel::setStandardAppearance, a); }
    void setScrollEdgeAppearance(const Ref<UITabBarAppearance>& a) { objc::send(this, sel::setScrollEdgeAppearance, a); }

    // The container's door: whether the content shows its bottom edge.
    void setContentState(bool atBottomEdge, const uikit::Key&);
    void setDelegateValue(NSObject* delegate, const uikit::Key&) { delegate_ = delegate; }
    // Direct reads (no dispatch; nobody replaces these).
    CGFloat rowHeightValue() const;
    const std::vector<Ref<UITabBarButton>>& buttonsValue() const { return buttons_; }
    // The layout of the items now: stacked, inline or compact inline.
    long layoutStyleValue() const;

    void itemsChanged();

private:
    Ref<NSArray> items_;
    std::vector<Ref<UITabBarButton>> buttons_;
    Ref<UITabBarItem> selected_;
    Ref<UIView> background_;  // a _UIBarBackground
    Weak<NSObject> delegate_;
    Ref<UIColor> barTint_, unselectedTint_;
    Ref<UIImage> selectionIndicatorImage_, backgroundImage_, shadowImage_;
    Ref<UITabBarAppearance> standard_, scrollEdge_;
    long barStyle_ = 0, positioning_ = 0;
    CGFloat itemWidth_ = 0, itemSpacing_ = 0;
    bool translucent_ = true, managed_ = false, atBottomEdge_ = true, containedAppearanceApplied_ = false;
    int refreshedCompact_ = -1;  // the compactness the parts were made for
};

// The button of one tab: the item's image and title, and its badge.
class OBJC_EXPORT UITabBarButton : public UIControl {
    OBJC_CLASS(UITabBarButton, UIControl)
public:
    struct sel : UIControl::sel {
        static inline const objc::Sel<UITabBarItem*()> _item{"_item"};
        static inline const objc::Sel<UIImageView*()> _imageView{"_imageView"};
        static inline const objc::Sel<UILabel*()> _label{"_label"};
        static inline const objc::Sel<UILabel*()> _badge{"_badge"};  // nil without a badge value
    };

    // The bar's door: what the button shows.
    struct Look {
        Ref<UIImage> image;
        Ref<UIColor> iconColor;   // nil: the image as it is
        Ref<NSAttributedString> title;
        UIOffset titleOffset{}, badgeOffset{}, badgeTitleOffset{};
        Ref<NSAttributedString> badge;  // nil: no badge
        Ref<UIColor> badgeColor;
        Ref<UIImage> selectionIndicator;
        Ref<UIColor> selectionIndicatorTint;
        long layout = 0;  // a UITabBarItemAppearanceStyle
        bool disabled = false;  // its icon keeps its faded colour while the bar is dimmed
    };
    void show(UITabBarItem* item, Look look, const uikit::Key&);
    UITabBarItem* itemValue() const { return item_.get(); }

private:
    Ref<UITabBarItem> item_;
    Ref<UIImageView> imageView_, indicatorView_;
    Ref<UILabel> label_, badge_;
    Look look_;
};
