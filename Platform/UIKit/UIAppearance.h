// Appearance proxies: `appearance` and `appearanceWhenContainedInInstancesOfClasses:`, class messages
// of UIView and UIBarItem (and their subclasses), answer the one proxy of the receiving class (and of
// that list of container classes), made on first request with alloc and init.
//
// View proxies (class "_UIAppearance") record the appearance setters sent to them, in order (a second
// call of a setter replaces the first), and answer the matching getters with the recorded values.
// The setters recorded are the bars' appearance setters: tint and background colour, bar tint
// colour, bar style, translucency, the navigation bar's title and large-title text attributes and
// back indicator images, the four bar appearances, the shadow image, the tab bar's unselected item
// tint colour, selection indicator image, background image and item positioning, and the text
// view's link text attributes (replayed by text views entering a window, UITextView.h). A bar (navigation
// bar, toolbar, tab bar, search bar) replays the calls of its class's proxies (the bar's class and
// every superclass that has a proxy, base classes first) at the end of its initialiser, so that what
// the application sets on the bar later wins; the calls of proxies with container classes are
// replayed the first time the bar enters a window, when its containers (its superviews and their
// view controllers, nearest first, in the order of the list) match.
//
// Bar item proxies (class "_UIBarItemAppearance", a subclass) record the bar items' appearance
// setters: title text attributes per state, the tab bar item's title offset, badge colour and badge
// text attributes per state, and the bar button item's tint colour, style, background images (by
// state, style and metrics), background vertical positions and title positions (by metrics) and the
// back button's variants; the getters answer the recorded values (nil, 0 or the zero offset when none
// was recorded). They are not replayed onto items: a bar draws an item with the item's own values,
// else the values of the proxies that apply to it (UIAppearanceValues below). Both kinds answer the
// private key path "_customizableClassInfo._classReferenceKey" with the name of the class they
// customise.
#pragma once

#include <functional>
#include <vector>

#include "Foundation/NSArray.h"
#include "Foundation/NSDictionary.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIView.h"

// The class messages (on UIView and UIBarItem).
struct UIAppearance {
    struct sel {
        static inline const objc::Sel<Ref<NSObject>()> appearance{"appearance"};
        static inline const objc::Sel<Ref<NSObject>(NSArray*)> appearanceWhenContainedInInstancesOfClasses{
            "appearanceWhenContainedInInstancesOfClasses:"};
    };
    static Ref<NSObject> appearance(Class cls) { return objc::send(cls, sel::appearance); }
    static Ref<NSObject> appearanceWhenContainedIn(Class cls, std::vector<Class> containers);
};

// What a proxy answers for "_customizableClassInfo".
class OBJC_EXPORT _UIAppearanceCustomizableClassInfo : public NSObject {
    OBJC_CLASS(_UIAppearanceCustomizableClassInfo, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSString>()> _classReferenceKey{"_classReferenceKey"};
        static inline const objc::Sel<Class()> _customizableClass{"_customizableClass"};
    };

private:
    Class customized_ = nullptr;
};

class OBJC_EXPORT _UIAppearance : public NSObject {
    OBJC_CLASS(_UIAppearance, NSObject)
public:
    ~_UIAppearance() override;
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<_UIAppearanceCustomizableClassInfo>()> _customizableClassInfo{
            "_customizableClassInfo"};
        static inline const objc::Sel<Ref<NSArray>()> _containerClasses{"_containerClasses"};
    };

    // One recorded call: the setter's name (with its key arguments), what replays it on a target, and
    // the value the getters answer.
    struct Invocation {
        std::string key;
        std::function<void(id target)> replay;
        Ref<NSObject> object;        // an object value
        double number = 0;           // a scalar value
        UIOffset offset{};           // an offset value
    };

    Class customizableClassValue() const { return customized_; }
    const std::vector<Class>& containersValue() const { return containers_; }
    const std::vector<Invocation>& invocationsValue() const { return invocations_; }
    const Invocation* invocationValue(const std::string& key) const;

private:
    Class customized_ = nullptr;
    std::vector<Class> containers_;
    std::vector<Invocation> invocations_;
};

class OBJC_EXPORT _UIBarItemAppearance : public _UIAppearance {
    OBJC_CLASS(_UIBarItemAppearance, _UIAppearance)
};

namespace uikit {

// Replays onto a new bar the calls of its class's proxies without containers (the bar's
// initialiser), or, once, those of the proxies with containers that match (the bar entering a window).
OBJC_EXPORT void applyAppearance(UIView* bar, bool containedProxies);

// A bar about to enter `window`: the first time it enters one, replays the container proxies that
// match it (`applied` is the bar's own record of that).
OBJC_EXPORT void applyContainedAppearanceOnce(UIView* bar, UIView* window, bool& applied);

// The values a bar draws an item with: the item's own, else those of the proxies that apply to it in
// that bar (container proxies that match first, then the class proxies, most derived class first).
struct UIAppearanceValues {
    static Ref<NSDictionary> titleTextAttributes(UIBarItem* item, UIView* bar, unsigned long state);
    static Ref<NSDictionary> badgeTextAttributes(UIBarItem* item, UIView* bar, unsigned long state);
    static Ref<UIColor> badgeColor(UIBarItem* item, UIView* bar);
    static UIOffset tabTitlePositionAdjustment(UIBarItem* item, UIView* bar);
    static Ref<UIColor> tintColor(UIBarItem* item, UIView* bar);
    static UIOffset titlePositionAdjustment(UIBarItem* item, UIView* bar, long metrics);
    static Ref<UIImage> backgroundImage(UIBarItem* item, UIView* bar, unsigned long state, long style, long metrics);
};

}  // namespace uikit
