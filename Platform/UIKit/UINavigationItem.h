// UINavigationItem: what a navigation bar shows for one controller: the title (or a title view), the
// prompt, the back item and back button settings, the left and right bar button items, the large
// title mode, the search controller, and the bar appearances that apply while the item is on top
// (standard, compact, scroll edge and, from iOS 15 on, compact scroll edge: the item answers
// respondsToSelector: for it only on those systems), stored as copies. Values only; the bar that
// shows the item refreshes when one changes and draws them. The back bar button item is also read by
// key-value coding under the private key "_backBarButtonItem".
#pragma once

#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"
#include "UIKit/UIBarAppearance.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIView.h"
#include "objc/NSObject.h"

// Settings sit in private fields and can be reached in two ways. App code goes through the
// selectors in sel, wrapped by small methods that send a message, so an override in a subclass
// takes part. Toolkit code uses the readers ending in Value, which return the field itself. The
// bar makes itself known through setBar, the item keeps a weak reference to it, and barValue turns
// that into a strong one while the caller works with it. A setter that alters something visible
// has changed() to pass the news on to that bar.
class NSCoder;
class UIView;
class UIBarButtonItem;

// A forward declaration is enough for this header, which handles appearances just as pointers and
// Refs and calls nothing on them.
class UINavigationBarAppearance;

// The underlying type is long because the selectors carry the mode as a plain long. The compiler
// therefore does not stop a number outside these three from reaching setBackButtonDisplayMode, and
// code that switches on the mode should cope with one.
enum UINavigationItemBackButtonDisplayMode : long {
    UINavigationItemBackButtonDisplayModeDefault = 0,
    UINavigationItemBackButtonDisplayModeGeneric = 1,
    UINavigationItemBackButtonDisplayModeMinimal = 2,
};

// As with the back button mode, the value travels as a long through setLargeTitleDisplayMode. A
// new item starts at Automatic, see the field's initial value.
enum UINavigationItemLargeTitleDisplayMode : long {
    UINavigationItemLargeTitleDisplayModeAutomatic = 0,
    UINavigationItemLargeTitleDisplayModeAlways = 1,
    UINavigationItemLargeTitleDisplayModeNever = 2,
};

namespace uikit {
// Declared without its definition on purpose: setBar takes the key by const reference, which needs
// no complete type, so this public header does not pull in the internal one.
struct Key;  // the toolkit's key (UIKit_internal.h)
}

class OBJC_EXPORT UINavigationItem : public NSObject {
    OBJC_CLASS(UINavigationItem, NSObject)
public:
    // Defined out of line, so the code that releases the Ref fields is built where the definition
    // stands and not in every file that includes this header.
    ~UINavigationItem() override;

    // Deriving from NSObject::sel keeps the base selectors reachable under the same name. In each
    // constant the template argument gives the C++ signature and the string gives the runtime
    // name, with one colon per argument; the two must agree, since send takes its argument and
    // result types from the signature.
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
        // The single item selectors have no field of their own: the class stores just leftItems_
        // and rightItems_, so the single and the array forms describe the same state.
        static inline const objc::Sel<Ref<UIBarButtonItem>()> leftBarButtonItem{"leftBarButtonItem"};
        static inline const objc::Sel<void(UIBarButtonItem*)> setLeftBarButtonItem{"setLeftBarButtonItem:"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> rightBarButtonItem{"rightBarButtonItem"};
        static inline const objc::Sel<void(UIBarButtonItem*)> setRightBarButtonItem{"setRightBarButtonItem:"};
        static inline const objc::Sel<long()> largeTitleDisplayMode{"largeTitleDisplayMode"};
        static inline const objc::Sel<void(long)> setLargeTitleDisplayMode{"setLargeTitleDisplayMode:"};
        // Typed as a plain NSObject, and as id in the setter, so the header does not depend on the
        // search controller's class. Code that needs more than NSObject offers has to cast.
        static inline const objc::Sel<Ref<NSObject>()> searchController{"searchController"};
        static inline const objc::Sel<void(id)> setSearchController{"setSearchController:"};
        static inline const objc::Sel<bool()> hidesSearchBarWhenScrolling{"hidesSearchBarWhenScrolling"};
        static inline const objc::Sel<void(bool)> setHidesSearchBarWhenScrolling{"setHidesSearchBarWhenScrolling:"};
        static inline const objc::Sel<Ref<UINavigationBarAppearance>()> standardAppearance{"standardAppearance"};
        static inline const objc::Sel<void(UINavigationBarAppearance*)> setStandardAppearance{"setStandardAppearance:"};
        static inline const objc::Sel<Ref<UINavigationBarAppearance>()> compactAppearance{"compactAppearance"};
        static inline const objc::Sel<void(UINavigationBarAppearance*)> setCompactAppearance{"setCompactAppearance:"};
        static inline const objc::Sel<Ref<UINavigationBarAppearance>()> scrollEdgeAppearance{"scrollEdgeAppearance"};
        static inline const objc::Sel<void(UINavigationBarAppearance*)> setScrollEdgeAppearance{"setScrollEdgeAppearance:"};
        static inline const objc::Sel<Ref<UINavigationBarAppearance>()> compactScrollEdgeAppearance{
            "compactScrollEdgeAppearance"};
        static inline const objc::Sel<void(UINavigationBarAppearance*)> setCompactScrollEdgeAppearance{
            "setCompactScrollEdgeAppearance:"};
    };

    static Ref<UINavigationItem> itemWithTitle(NSString* title);

    Ref<NSString> title() { return objc::send(this, sel::title); }
    void setTitle(NSString* t) { objc::send(this, sel::setTitle, t); }
    // Unlike title(), this hands back a bare pointer that does not keep the view alive. Hold it in
    // a Ref if the title view may be replaced while it is in use.
    UIView* titleView() { return objc::send(this, sel::titleView); }
    Ref<UIBarButtonItem> backBarButtonItem() { return objc::send(this, sel::backBarButtonItem); }
    Ref<NSArray> leftBarButtonItems() { return objc::send(this, sel::leftBarButtonItems); }
    Ref<NSArray> rightBarButtonItems() { return objc::send(this, sel::rightBarButtonItems); }
    void setLeftBarButtonItem(UIBarButtonItem* i) { objc::send(this, sel::setLeftBarButtonItem, i); }
    void setRightBarButtonItem(UIBarButtonItem* i) { objc::send(this, sel::setRightBarButtonItem, i); }
    bool hidesBackButton() { return objc::send(this, sel::hidesBackButton); }
    // The caller's Ref keeps the object alive for the length of the send, which itself takes a
    // bare pointer.
    void setPrompt(const Ref<NSString>& p) { objc::send(this, sel::setPrompt, p); }
    void setLargeTitleDisplayMode(long m) { objc::send(this, sel::setLargeTitleDisplayMode, m); }
    void setSearchController(const Ref<NSObject>& c) { objc::send(this, sel::setSearchController, c); }
    void setHidesSearchBarWhenScrolling(bool h) { objc::send(this, sel::setHidesSearchBarWhenScrolling, h); }
    void setStandardAppearance(const Ref<UINavigationBarAppearance>& a) { objc::send(this, sel::setStandardAppearance, a); }
    void setScrollEdgeAppearance(const Ref<UINavigationBarAppearance>& a) { objc::send(this, sel::setScrollEdgeAppearance, a); }
    void setRightBarButtonItems(const Ref<NSArray>& items) { objc::send(this, sel::setRightBarButtonItems, items); }
    void setLeftBarButtonItems(const Ref<NSArray>& items) { objc::send(this, sel::setLeftBarButtonItems, items); }

    // Called when a value the bar shows changes (the bar that shows the item relays itself out).
    void changed();

    // Direct reads for the toolkit's own code (no dispatch; nobody replaces these).
    const Ref<NSString>& titleValue() const { return title_; }
    // Returns a reference to the field, not a copy. It follows later changes and dies with the
    // item, so copy it into a Ref before running code that could set a new title view or drop the
    // item.
    const Ref<UIView>& titleViewValue() const { return titleView_; }
    const Ref<NSArray>& leftItemsValue() const { return leftItems_; }
    const Ref<NSArray>& rightItemsValue() const { return rightItems_; }
    bool hidesBackButtonValue() const { return hidesBackButton_; }
    const Ref<UIBarButtonItem>& backBarButtonItemValue() const { return backBarButtonItem_; }
    const Ref<NSString>& backButtonTitleValue() const { return backButtonTitle_; }
    bool leftItemsSupplementBackButtonValue() const { return leftItemsSupplementBackButton_; }
    const Ref<NSString>& promptValue() const { return prompt_; }
    long largeTitleDisplayModeValue() const { return largeTitleDisplayMode_; }
    long backButtonDisplayModeValue() const { return backButtonDisplayMode_; }
    const Ref<NSObject>& searchControllerValue() const { return searchController_; }
    bool hidesSearchBarWhenScrollingValue() const { return hidesSearchBarWhenScrolling_; }
    // The four appearance readers return bare pointers, null while nothing is stored, so check
    // before use.
    UINavigationBarAppearance* standardAppearanceValue() const { return standard_.get(); }
    UINavigationBarAppearance* compactAppearanceValue() const { return compact_.get(); }
    UINavigationBarAppearance* scrollEdgeAppearanceValue() const { return scrollEdge_.get(); }
    UINavigationBarAppearance* compactScrollEdgeAppearanceValue() const { return compactScrollEdge_.get(); }
    // Empty when no bar shows the item or the bar has been destroyed. The returned Ref keeps the
    // bar alive as long as the caller holds it.
    Ref<NSObject> barValue() const { return bar_.lock(); }

    // The bar's door: the navigation bar showing the item.
    void setBar(NSObject* bar, const uikit::Key&) { bar_ = bar; }

private:
    Ref<NSString> title_, prompt_, backButtonTitle_;
    Ref<UIView> titleView_;
    Ref<UIBarButtonItem> backBarButtonItem_;
    // Both start as null rather than as empty arrays, so direct readers must accept null as well
    // as a count of 0.
    Ref<NSArray> leftItems_, rightItems_;
    Ref<NSObject> searchController_;
    Ref<UINavigationBarAppearance> standard_, compact_, scrollEdge_, compactScrollEdge_;
    // Weak so that an item, which may outlive its bar, does not keep the bar alive.
    Weak<NSObject> bar_;  // the navigation bar showing this item, if any
    long largeTitleDisplayMode_ = UINavigationItemLargeTitleDisplayModeAutomatic;
    // The 0 is UINavigationItemBackButtonDisplayModeDefault.
    long backButtonDisplayMode_ = 0;
    // The search bar flag is the one that starts as true: hiding on scroll is the default and an
    // app has to switch it off.
    bool hidesBackButton_ = false, leftItemsSupplementBackButton_ = false, hidesSearchBarWhenScrolling_ = true;
};
