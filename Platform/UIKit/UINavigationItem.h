// UINavigationItem: what a navigation bar shows for one controller: the title (or a title view),
// the back item and the left and right bar button items. Values only; the bar draws them.
#pragma once

#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIView.h"
#include "objc/NSObject.h"

class NSCoder;
class UIView;
class UIBarButtonItem;

enum UINavigationItemLargeTitleDisplayMode : long {
    UINavigationItemLargeTitleDisplayModeAutomatic = 0,
    UINavigationItemLargeTitleDisplayModeAlways = 1,
    UINavigationItemLargeTitleDisplayModeNever = 2,
};

namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}

class OBJC_EXPORT UINavigationItem : public NSObject {
    OBJC_CLASS(UINavigationItem, NSObject)
public:
    ~UINavigationItem() override;

    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UINavigationItem>(NSString*)> initWithTitle{"initWithTitle:"};
        static inline const objc::Sel<Ref<UINavigationItem>(NSCoder*)> initWithCoder{"initWithCoder:"};
        static inline const objc::Sel<Ref<NSString>()> title{"title"};
        static inline const objc::Sel<void(NSString*)> setTitle{"setTitle:"};
        static inline const objc::Sel<Ref<NSString>()> prompt{"prompt"};
        static inline const objc::Sel<void(NSString*)> setPrompt{"setPrompt:"};
        static inline const objc::Sel<UIView*()> titleView{"titleView"};
        static inline const objc::Sel<void(UIView*)> setTitleView{"setTitleView:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> backBarButtonItem{"backBarButtonItem"};
        static inline const objc::Sel<void(UIBarButtonItem*)> setBackBarButtonItem{"setBackBarButtonItem:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> _backBarButtonItem{"_backBarButtonItem"};
        static inline const objc::Sel<Ref<NSString>()> backButtonTitle{"backButtonTitle"};
        static inline const objc::Sel<void(NSString*)> setBackButtonTitle{"setBackButtonTitle:"};
        static inline const objc::Sel<bool()> hidesBackButton{"hidesBackButton"};
        static inline const objc::Sel<void(bool)> setHidesBackButton{"setHidesBackButton:"};
        static inline const objc::Sel<long()> backButtonDisplayMode{"backButtonDisplayMode"};
        static inline const objc::Sel<void(long)> setBackButtonDisplayMode{"setBackButtonDisplayMode:"};
        static inline const objc::Sel<bool()> leftItemsSupplementBackButton{"leftItemsSupplementBackButton"};
        static inline const objc::Sel<void(bool)> setLeftItemsSupplementBackButton{"setLeftItemsSupplementBackButton:"};
        static inline const objc::Sel<Ref<NSArray>()> leftBarButtonItems{"leftBarButtonItems"};
        static inline const objc::Sel<void(NSArray*)> setLeftBarButtonItems{"setLeftBarButtonItems:"};
        static inline const objc::Sel<Ref<NSArray>()> rightBarButtonItems{"rightBarButtonItems"};
        static inline const objc::Sel<void(NSArray*)> setRightBarButtonItems{"setRightBarButtonItems:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> leftBarButtonItem{"leftBarButtonItem"};
        static inline const objc::Sel<void(UIBarButtonItem*)> setLeftBarButtonItem{"setLeftBarButtonItem:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> rightBarButtonItem{"rightBarButtonItem"};
        static inline const objc::Sel<void(UIBarButtonItem*)> setRightBarButtonItem{"setRightBarButtonItem:"};
        static inline const objc::Sel<long()> largeTitleDisplayMode{"largeTitleDisplayMode"};
        static inline const objc::Sel<void(long)> setLargeTitleDisplayMode{"setLargeTitleDisplayMode:"};
        static inline const objc::Sel<Ref<NSObject>()> searchController{"searchController"};
        static inline const objc::Sel<void(id)> setSearchController{"setSearchController:"};
        static inline const objc::Sel<bool()> hidesSearchBarWhenScrolling{"hidesSearchBarWhenScrolling"};
        static inline const objc::Sel<void(bool)> setHidesSearchBarWhenScrolling{"setHidesSearchBarWhenScrolling:"};
    };

    static Ref<UINavigationItem> itemWithTitle(NSString* title);

    Ref<NSString> title() { return objc::send(this, sel::title); }
    void setTitle(NSString* t) { objc::send(this, sel::setTitle, t); }
    UIView* titleView() { return objc::send(this, sel::titleView); }
    Ref<UIBarButtonItem> backBarButtonItem() { return objc::send(this, sel::backBarButtonItem); }
    Ref<NSArray> leftBarButtonItems() { return objc::send(this, sel::leftBarButtonItems); }
    Ref<NSArray> rightBarButtonItems() { return objc::send(this, sel::rightBarButtonItems); }
    void setLeftBarButtonItem(UIBarButtonItem* i) { objc::send(this, sel::setLeftBarButtonItem, i); }
    void setRightBarButtonItem(UIBarButtonItem* i) { objc::send(this, sel::setRightBarButtonItem, i); }
    bool hidesBackButton() { return objc::send(this, sel::hidesBackButton); }

    // Called when a value the bar shows changes (the bar that shows the item relays itself out).
    void changed();

    // Direct reads for the toolkit's own code (no dispatch; nobody replaces these).
    const Ref<NSString>& titleValue() const { return title_; }
    const Ref<UIView>& titleViewValue() const { return titleView_; }
    const Ref<NSArray>& leftItemsValue() const { return leftItems_; }
    const Ref<NSArray>& rightItemsValue() const { return rightItems_; }
    bool hidesBackButtonValue() const { return hidesBackButton_; }
    const Ref<UIBarButtonItem>& backBarButtonItemValue() const { return backBarButtonItem_; }
    const Ref<NSString>& backButtonTitleValue() const { return backButtonTitle_; }
    bool leftItemsSupplementBackButtonValue() const { return leftItemsSupplementBackButton_; }
    Ref<NSObject> barValue() const { return bar_.lock(); }

    // The bar's door: the navigation bar showing the item.
    void setBar(NSObject* bar, const uikit::Key&) { bar_ = bar; }

private:
    Ref<NSString> title_, prompt_, backButtonTitle_;
    Ref<UIView> titleView_;
    Ref<UIBarButtonItem> backBarButtonItem_;
    Ref<NSArray> leftItems_, rightItems_;
    Ref<NSObject> searchController_;
    Weak<NSObject> bar_;  // the navigation bar showing this item, if any
    long largeTitleDisplayMode_ = UINavigationItemLargeTitleDisplayModeAutomatic;
    long backButtonDisplayMode_ = 0;
    bool hidesBackButton_ = false, leftItemsSupplementBackButton_ = false, hidesSearchBarWhenScrolling_ = true;
};
