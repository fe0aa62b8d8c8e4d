// UINavigationBar: the bar of a navigation controller, showing the top item's title (or title view),
// its left and right bar button items, and a back button titled after the item below (the item's
// backButtonTitle or backBarButtonItem title, else the previous item's title, else "Back"), unless
// hidesBackButton or left items replace it. The bar lays its parts out in layoutSubviews (a runtime
// method subclasses override): back button or left items from the leading edge, right items from the
// trailing edge (first = outermost), the title centred. Tapping the back button pops the controller.
#pragma once

#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIView.h"

namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}

class OBJC_EXPORT UINavigationBar : public UIView {
    OBJC_CLASS(UINavigationBar, UIView)
public:
    ~UINavigationBar() override;

    struct sel : UIView::sel {
        // The back button's action.
        static inline const objc::Sel<void(id)> _backButtonTapped{"_backButtonTapped:"};
        static inline const objc::Sel<Ref<NSArray>()> items{"items"};
        static inline const objc::Sel<void(NSArray*, bool)> setItems_animated{"setItems:animated:"};
        static inline const objc::Sel<void(NSArray*)> setItems{"setItems:"};
        static inline const objc::Sel<void(UINavigationItem*, bool)> pushNavigationItem_animated{"pushNavigationItem:animated:"};
        static inline const objc::Sel<Ref<UINavigationItem>(bool)> popNavigationItemAnimated{"popNavigationItemAnimated:"};
        static inline const objc::Sel<UINavigationItem*()> topItem{"topItem"};
        static inline const objc::Sel<UINavigationItem*()> backItem{"backItem"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<bool()> prefersLargeTitles{"prefersLargeTitles"};
        static inline const objc::Sel<void(bool)> setPrefersLargeTitles{"setPrefersLargeTitles:"};
        static inline const objc::Sel<bool()> isTranslucent{"isTranslucent"};
        static inline const objc::Sel<void(bool)> setTranslucent{"setTranslucent:"};
        static inline const objc::Sel<Ref<UIColor>()> barTintColor{"barTintColor"};
        static inline const objc::Sel<void(UIColor*)> setBarTintColor{"setBarTintColor:"};
        static inline const objc::Sel<long()> barStyle{"barStyle"};
        static inline const objc::Sel<void(long)> setBarStyle{"setBarStyle:"};
        static inline const objc::Sel<Ref<NSDictionary>()> titleTextAttributes{"titleTextAttributes"};
        static inline const objc::Sel<void(NSDictionary*)> setTitleTextAttributes{"setTitleTextAttributes:"};
        static inline const objc::Sel<Ref<NSDictionary>()> largeTitleTextAttributes{"largeTitleTextAttributes"};
        static inline const objc::Sel<void(NSDictionary*)> setLargeTitleTextAttributes{"setLargeTitleTextAttributes:"};
        // Private: the bar's title label and back button (nil while there is none).
        static inline const objc::Sel<UILabel*()> _titleLabel{"_titleLabel"};
        static inline const objc::Sel<UIButton*()> _backButton{"_backButton"};
        // The bar delegate's (sent when it answers): whether the top item may pop.
        static inline const objc::Sel<bool(UINavigationBar*, UINavigationItem*)> navigationBar_shouldPopItem{
            "navigationBar:shouldPopItem:"};
    };

    Ref<NSArray> items() { return objc::send(this, sel::items); }
    UINavigationItem* topItem() { return objc::send(this, sel::topItem); }
    UINavigationItem* backItem() { return objc::send(this, sel::backItem); }
    void setItems(NSArray* items, bool animated = false) { objc::send(this, sel::setItems_animated, items, animated); }

    // The bar refreshes its parts from the items (title, buttons).
    void itemsChanged();

    // The navigation controller's door: the items of its controllers (the bar becomes their bar), and
    // the bar's delegate.
    void replaceItems(std::vector<Ref<UINavigationItem>> items, const uikit::Key&);
    void setDelegateValue(NSObject* delegate, const uikit::Key&) { delegate_ = delegate; }

    // Direct reads for the toolkit's own code (no dispatch; nobody replaces these).
    const std::vector<Ref<UINavigationItem>>& itemsValue() const { return items_; }
    const std::vector<Ref<UIView>>& rightViewsValue() const { return rightViews_; }
    const std::vector<Ref<UIView>>& leftViewsValue() const { return leftViews_; }

private:
    std::vector<Ref<UINavigationItem>> items_;
    Weak<NSObject> delegate_;
    Ref<UILabel> titleLabel_;
    Ref<UIButton> backButton_;
    std::vector<Ref<UIView>> leftViews_, rightViews_;  // the views of the shown bar button items
    Ref<UIView> shownTitleView_;                       // the top item's title view, when it has one
    Ref<UIColor> barTintColor_;
    Ref<NSDictionary> titleTextAttributes_, largeTitleTextAttributes_;
    long barStyle_ = 0;
    bool prefersLargeTitles_ = false, translucent_ = true;
};
