// UIToolbar: a bar of bar button items, usually at the bottom of the screen.
//
// Items are laid out left to right in one row (44 points, 32 in compact height) from the side
// margins: each item's view at its fitting width (a button with the item's title or image, or its
// custom view; an item with a width takes it), 8 points between two neighbours that are not spaces;
// fixed spaces take their width; flexible spaces share what is left of the width equally. sizeThatFits:
// answers the row's height.
//
// barPosition: the delegate's positionForBar: when it answers it, else the position its container
// gave (a navigation controller's toolbar is at the bottom), else any. The shadow hairline is drawn
// along the top edge, unless the bar is at the top.
//
// Appearances: standardAppearance (a new UIToolbarAppearance at first), compactAppearance,
// scrollEdgeAppearance and compactScrollEdgeAppearance (the last two from iOS 15 on: the toolbar
// answers respondsToSelector: for them only on those systems), stored as copies. In force
// (_effectiveAppearance): in a container that tells the toolbar whether its content shows its bottom
// edge (a navigation controller), the scroll-edge one there (compact scroll-edge first in compact
// height), else the standard one drawn transparent from iOS 15 on; elsewhere, the compact one in
// compact height, else the standard one. The toolbar replays its class's appearance proxies when made.
#pragma once

#include "Foundation/NSArray.h"
#include "UIKit/UIBarAppearance.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIView.h"

namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}
class _UIBarBackground;

class OBJC_EXPORT UIToolbar : public UIView {
    OBJC_CLASS(UIToolbar, UIView)
public:
    ~UIToolbar() override;

    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<NSArray>()> items{"items"};
        static inline const objc::Sel<void(NSArray*)> setItems{"setItems:"};
        static inline const objc::Sel<void(NSArray*, bool)> setItems_animated{"setItems:animated:"};
        static inline const objc::Sel<long()> barStyle{"barStyle"};
        static inline const objc::Sel<void(long)> setBarStyle{"setBarStyle:"};
        static inline const objc::Sel<bool()> isTranslucent{"isTranslucent"};
        static inline const objc::Sel<void(bool)> setTranslucent{"setTranslucent:"};
        static inline const objc::Sel<Ref<UIColor>()> barTintColor{"barTintColor"};
        static inline const objc::Sel<void(UIColor*)> setBarTintColor{"setBarTintColor:"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<long()> barPosition{"barPosition"};
        static inline const objc::Sel<Ref<UIToolbarAppearance>()> standardAppearance{"standardAppearance"};
        static inline const objc::Sel<void(UIToolbarAppearance*)> setStandardAppearance{"setStandardAppearance:"};
        static inline const objc::Sel<Ref<UIToolbarAppearance>()> compactAppearance{"compactAppearance"};
        static inline const objc::Sel<void(UIToolbarAppearance*)> setCompactAppearance{"setCompactAppearance:"};
        static inline const objc::Sel<Ref<UIToolbarAppearance>()> scrollEdgeAppearance{"scrollEdgeAppearance"};
        static inline const objc::Sel<void(UIToolbarAppearance*)> setScrollEdgeAppearance{"setScrollEdgeAppearance:"};
        static inline const objc::Sel<Ref<UIToolbarAppearance>()> compactScrollEdgeAppearance{"compactScrollEdgeAppearance"};
        static inline const objc::Sel<void(UIToolbarAppearance*)> setCompactScrollEdgeAppearance{
            "setCompactScrollEdgeAppearance:"};
        // Private: the appearance in force, whether it is drawn transparent, the items' views.
        static inline const objc::Sel<Ref<UIToolbarAppearance>()> _effectiveAppearance{"_effectiveAppearance"};
        static inline const objc::Sel<bool()> _usesTransparentBackground{"_usesTransparentBackground"};
        static inline const objc::Sel<Ref<NSArray>()> _itemViews{"_itemViews"};
        // The delegate's (UIBarPositioningDelegate).
        static constexpr const auto& positionForBar = UIBarPositioning::sel::positionForBar;
    };

    Ref<NSArray> items() { return objc::send(this, sel::items); }
    void setItems(const Ref<NSArray>& items, bool animated = false) { objc::send(this, sel::setItems_animated, items, animated); }
    Ref<UIToolbarAppearance> standardAppearance() { return objc::send(this, sel::standardAppearance); }
    void setStandardAppearance(const Ref<UIToolbarAppearance>& a) { objc::send(this, sel::setStandardAppearance, a); }
    long barPosition() { return objc::send(this, sel::barPosition); }

    // The container's door: its bar position for the toolbar, whether the content under the toolbar
    // shows its bottom edge, and how far the background reaches down (over the home indicator).
    void setContainerState(long position, bool atBottomEdge, CGFloat bottomExtension, const uikit::Key&);
    // Direct reads (no dispatch; nobody replaces these).
    CGFloat rowHeightValue() const;
    const std::vector<Ref<UIView>>& itemViewsValue() const { return itemViews_; }

    void itemsChanged();

private:
    Ref<NSArray> items_;
    std::vector<Ref<UIView>> itemViews_;  // one per item; spaces have none (nil)
    Ref<UIView> background_;  // a _UIBarBackground
    Ref<UIColor> barTint_;
    Weak<NSObject> delegate_;
    Ref<UIToolbarAppearance> standard_, compact_, scrollEdge_, compactScrollEdge_;
    long barStyle_ = 0, containerPosition_ = UIBarPositionAny;
    CGFloat bottomExtension_ = 0;
    bool translucent_ = true, managed_ = false, atBottomEdge_ = true, containedAppearanceApplied_ = false;
    int refreshedCompact_ = -1;  // the compactness the parts were made for
};
