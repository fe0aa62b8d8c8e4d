// Appearance proxies: the registry, the recording of setters, the replay on bars and the values
// that bars draw their items with.
#include "UIKit/UIAppearance.h"

#include <algorithm>
#include <map>

#include "Foundation/NSValue.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UITabBarItem.h"
#include "UIKit/UIViewController.h"

namespace {

using Invocation = _UIAppearance::Invocation;

// The registry's key is the customised class plus its container list. The order of the list
// counts, so the same two containers given the other way round make a second proxy, and an empty
// list stands for the class's plain proxy.
struct ProxyKey {
    Class cls;
    std::vector<Class> containers;
    // The ordering follows class addresses, so walking the registry gives no useful precedence.
    // Both itemProxies and applyAppearance therefore sort what they collect by container count.
    bool operator<(const ProxyKey& o) const {
        return cls != o.cls ? std::less<Class>()(cls, o.cls) : containers < o.containers;
    }
};

// Every proxy made, for the life of the process (as the platform keeps them).
std::map<ProxyKey, Ref<_UIAppearance>>& registry() {
    // The map is allocated once and never deleted, so it is not torn down at exit, and entries are
    // only ever added. That is why raw _UIAppearance pointers taken from it can be held while
    // proxies are applied.
    static auto* proxies = new std::map<ProxyKey, Ref<_UIAppearance>>();
    return *proxies;
}

// Looks the selector up through the target's class instead of sending respondsToSelector:, so a
// target's own override of that message has no say here.
bool responds(id target, SEL selector) { return objc::class_respondsToSelector(objc::object_getClass(target), selector); }

// The view setters that view proxies record, by the kind of their value.
struct ObjectRow {
    // The setter's name doubles as the key under which the call is recorded, and the getter reads
    // back through that same key.
    objc::Sel<void(id)> setter;
    objc::Sel<Ref<NSObject>()> getter;
};
// One row is enough to make proxies record a setter and answer its getter. Item proxies inherit
// these methods, and UIAppearanceValues looks up "setTintColor:" and "setBadgeColor:" as literal
// keys, so renaming or removing those rows would leave these lookups without a record.
const ObjectRow kObjectRows[] = {
    {"setTintColor:", "tintColor"},
    {"setBackgroundColor:", "backgroundColor"},
    {"setBarTintColor:", "barTintColor"},
    {"setTitleTextAttributes:", "titleTextAttributes"},
    {"setLargeTitleTextAttributes:", "largeTitleTextAttributes"},
    {"setStandardAppearance:", "standardAppearance"},
    {"setCompactAppearance:", "compactAppearance"},
    {"setScrollEdgeAppearance:", "scrollEdgeAppearance"},
    {"setCompactScrollEdgeAppearance:", "compactScrollEdgeAppearance"},
    {"setBackIndicatorImage:", "backIndicatorImage"},
    {"setBackIndicatorTransitionMaskImage:", "backIndicatorTransitionMaskImage"},
    {"setShadowImage:", "shadowImage"},
    {"setUnselectedItemTintColor:", "unselectedItemTintColor"},
    {"setSelectionIndicatorImage:", "selectionIndicatorImage"},
    {"setBackgroundImage:", "backgroundImage"},
    {"setBadgeColor:", "badgeColor"},
    {"setLinkTextAttributes:", "linkTextAttributes"},
};
struct IntegerRow {
    objc::Sel<void(long)> setter;
    objc::Sel<long()> getter;
};
// These values go through Invocation::number, a double, and are cast back to long by the getter.
// Whole numbers up to 2^53 in magnitude survive that trip exactly.
const IntegerRow kIntegerRows[] = {
    {"setBarStyle:", "barStyle"},
    {"setItemPositioning:", "itemPositioning"},
    {"setStyle:", "style"},
};
struct BoolRow {
    objc::Sel<void(bool)> setter;
    objc::Sel<bool()> getter;
};
const BoolRow kBoolRows[] = {
    {"setTranslucent:", "isTranslucent"},
};

// Builds the record key for a setter with key arguments:
// keyed("setBackgroundImage:forState:barMetrics:", {0, 1}) gives
// "setBackgroundImage:forState:barMetrics:|0|1". The separator keeps {1, 12} and {11, 2} apart.
// Setter, getter and UIAppearanceValues must pass the same name and the same argument order, or
// the value is not found.
std::string keyed(const char* name, std::initializer_list<long> keys) {
    std::string k = name;
    for (long v : keys) k += "|" + std::to_string(v);
    return k;
}

// The containers of a view, nearest first: each superview, then its view controller.
bool containersMatch(UIView* view, const std::vector<Class>& containers) {
    // `next` is the first container still unmatched. It only moves forward while the walk goes up,
    // so the list has to appear in order, though other views may lie between. With two containers
    // listed, a hierarchy that shows the second one below the first, and not again above it, stops
    // at next = 1 and fails.
    size_t next = 0;
    for (UIView* v = view; v && next < containers.size(); v = v->superviewValue()) {
        UIViewController* vc = uikit::viewControllerForView(v);
        // A loop rather than a single test, because one view can satisfy several entries in a row,
        // for instance one by its own class and the next by its view controller's class.
        while (next < containers.size() &&
               (objc::isKindOf(v, containers[next]) || (vc && objc::isKindOf(vc, containers[next]))))
            ++next;
    }
    // An empty list matches at once, even with a null view; a list with entries never matches a
    // null view.
    return next == containers.size();
}

// The proxies that apply to a bar item shown in a bar: for each class from the item's up to
// UIBarItem, the container proxies that match (most containers first), then the class's own.
std::vector<_UIAppearance*> itemProxies(UIBarItem* item, UIView* bar) {
    // The result is ordered by precedence, strongest first, because firstRecorded takes the first
    // hit. Class outranks containers: a plain proxy of the item's own class comes before a
    // container proxy of its superclass.
    std::vector<_UIAppearance*> out;
    for (Class c = objc::object_getClass(item); c; c = c->superclass) {
        std::vector<std::pair<size_t, _UIAppearance*>> contained;
        // The bar itself counts as a container here, since the walk starts at the bar. Without a
        // bar, only the plain proxies can apply.
        for (auto& [key, proxy] : registry())
            if (key.cls == c && !key.containers.empty() && bar && containersMatch(bar, key.containers))
                contained.emplace_back(key.containers.size(), proxy.get());
        // More containers means a more specific proxy, so a match on two goes ahead of a match on
        // one. The stable sort leaves equal counts in registry order.
        std::stable_sort(contained.begin(), contained.end(), [](auto& a, auto& b) { return a.first > b.first; });
        for (auto& p : contained) out.push_back(p.second);
        if (auto it = registry().find({c, {}}); it != registry().end()) out.push_back(it->second.get());
        // The test comes after the class has been handled, so proxies of UIBarItem itself are
        // still included while those of its superclasses are not looked for.
        if (c == UIBarItem::class_()) break;
    }
    return out;
}

// The first proxy holding the key decides, even when the value it recorded is nil or zero; proxies
// further down the list are then not asked. The pointer leads into that proxy's own vector, so use
// it before anything else is recorded there.
const Invocation* firstRecorded(UIBarItem* item, UIView* bar, const std::string& key) {
    for (_UIAppearance* p : itemProxies(item, bar))
        if (const Invocation* inv = p->invocationValue(key)) return inv;
    return nullptr;
}

}  // namespace

// _UIAppearanceCustomizableClassInfo -------------------------------------------------------------------

struct _UIAppearanceCustomizableClassInfo::Impl {
    static Ref<NSString> _classReferenceKey(_UIAppearanceCustomizableClassInfo* self) {
        return self->customized_ ? NSStr(objc::class_getName(self->customized_)) : nullptr;
    }
    static Class _customizableClass(_UIAppearanceCustomizableClassInfo* self) { return self->customized_; }
    // A fresh info object is made for each request; it carries nothing but the class, so two of
    // them for one proxy are interchangeable.
    static Ref<_UIAppearanceCustomizableClassInfo> infoFor(Class cls) {
        Ref<_UIAppearanceCustomizableClassInfo> info = _UIAppearanceCustomizableClassInfo::new_();
        info->customized_ = cls;
        return info;
    }
};

OBJC_IMPLEMENTATION(_UIAppearanceCustomizableClassInfo) {
    objc::methods(cls, {
        OBJC_METHOD(_classReferenceKey),
        OBJC_METHOD(_customizableClass),
    });
}

// _UIAppearance ---------------------------------------------------------------------------------------

_UIAppearance::~_UIAppearance() = default;

// A linear search is enough because record keeps at most one entry per key. The returned pointer
// is into invocations_ and may dangle after the next record on this proxy, so callers read it
// straight away and do not store it.
const _UIAppearance::Invocation* _UIAppearance::invocationValue(const std::string& key) const {
    for (auto& inv : invocations_)
        if (inv.key == key) return &inv;
    return nullptr;
}

struct _UIAppearance::Impl {
    // A second call of a setter (with the same key arguments) replaces the first.
    static void record(_UIAppearance* self, Invocation inv) {
        auto it = std::find_if(self->invocations_.begin(), self->invocations_.end(),
                               [&](const Invocation& i) { return i.key == inv.key; });
        // The old entry is erased and the new one appended, not overwritten in place, so a
        // repeated setter moves to the end of the replay order. Recording tint, bar tint, tint
        // again replays bar tint first and tint last.
        if (it != self->invocations_.end()) self->invocations_.erase(it);
        self->invocations_.push_back(std::move(inv));
    }
    static Ref<_UIAppearanceCustomizableClassInfo> _customizableClassInfo(_UIAppearance* self) {
        return _UIAppearanceCustomizableClassInfo::Impl::infoFor(self->customized_);
    }
    static Ref<NSArray> _containerClasses(_UIAppearance* self) {
        NSArray::Items items;
        for (Class c : self->containers_) items.emplace_back(NSStr(objc::class_getName(c)));
        return NSArray::arrayWithVector(std::move(items));
    }
    // The proxy of a class and a container list, made on first request with alloc and init.
    static Ref<NSObject> proxyFor(Class cls, std::vector<Class> containers) {
        // The key takes its own copy of the list, because `containers` is moved into the new proxy
        // further down while the key is still needed to store it.
        ProxyKey key{cls, containers};
        auto& proxies = registry();
        if (auto it = proxies.find(key); it != proxies.end()) return it->second;
        // The proxy's class decides which setters it understands: UIBarItem and its subclasses get
        // the one with per-state and per-metrics setters, other classes the basic one.
        bool item = objc::class_isSubclassOf(cls, UIBarItem::class_());
        Class proxyClass = item ? _UIBarItemAppearance::class_() : _UIAppearance::class_();
        Ref<_UIAppearance> made = ref_cast<_UIAppearance>(objc::send(objc::allocInstance(proxyClass), NSObject::sel::init));
        // A failed init stores nothing, so the next request for the same key tries again.
        if (!made) return nullptr;
        made->customized_ = cls;
        made->containers_ = std::move(containers);
        proxies[key] = made;
        return made;
    }
    static Ref<NSObject> appearance(Class self) { return proxyFor(self, {}); }
    static Ref<NSObject> appearanceWhenContainedInInstancesOfClasses(Class self, NSArray* classes) {
        std::vector<Class> containers;
        // Only class objects are taken, recognised by their own class being a metaclass; null
        // entries and ordinary instances are skipped. If nothing remains, or the array is null,
        // the empty list makes this answer the same proxy as `appearance`.
        if (classes)
            for (auto& o : *classes)
                if (o && objc::object_getClass(o.get())->isMeta) containers.push_back(static_cast<Class>(o.get()));
        return proxyFor(self, std::move(containers));
    }
    static void registerValueSetters(Class cls);
    static void registerItemSetters(Class cls);
    static void registerItemStyling(Class cls);
};

void _UIAppearance::Impl::registerValueSetters(Class cls) {
    for (const ObjectRow& row : kObjectRows) {
        // The closures keep this pointer for as long as the methods exist, which works because the
        // row lives in a static table. A row built on the stack would be gone by the time a setter
        // is called.
        const ObjectRow* r = &row;
        objc::methods(cls, {
            objc::method(r->setter, [r](_UIAppearance* self, id value) {
                Ref<NSObject> object(static_cast<NSObject*>(value));
                // The replay closure captures the value by reference count, so it stays alive
                // until the call is replaced. A nil value is recorded too, and is sent to the
                // target as nil on replay.
                record(self, {r->setter.name(),
                              [r, object](id target) {
                                  // The same rows serve views of different classes, so a setter
                                  // that the target does not implement is skipped instead of being
                                  // sent.
                                  if (responds(target, r->setter.sel())) objc::send(target, r->setter, static_cast<id>(object.get()));
                              },
                              object, 0, {}});
            }),
            objc::method(r->getter, [r](_UIAppearance* self) -> Ref<NSObject> {
                const Invocation* inv = self->invocationValue(r->setter.name());
                return inv ? inv->object : nullptr;
            }),
        });
    }
    for (const IntegerRow& row : kIntegerRows) {
        const IntegerRow* r = &row;
        objc::methods(cls, {
            objc::method(r->setter, [r](_UIAppearance* self, long value) {
                record(self, {r->setter.name(),
                              [r, value](id target) {
                                  if (responds(target, r->setter.sel())) objc::send(target, r->setter, value);
                              },
                              nullptr, double(value), {}});
            }),
            objc::method(r->getter, [r](_UIAppearance* self) -> long {
                const Invocation* inv = self->invocationValue(r->setter.name());
                return inv ? long(inv->number) : 0;
            }),
        });
    }
    for (const BoolRow& row : kBoolRows) {
        const BoolRow* r = &row;
        objc::methods(cls, {
            objc::method(r->setter, [r](_UIAppearance* self, bool value) {
                // The flag is kept twice: as a bool inside the closure for the replay, and as 1.0
                // or 0.0 in `number` for the getter, which answers false when nothing was
                // recorded.
                record(self, {r->setter.name(),
                              [r, value](id target) {
                                  if (responds(target, r->setter.sel())) objc::send(target, r->setter, value);
                              },
                              nullptr, value ? 1.0 : 0.0, {}});
            }),
            objc::method(r->getter, [r](_UIAppearance* self) -> bool {
                const Invocation* inv = self->invocationValue(r->setter.name());
                return inv && inv->number != 0;
            }),
        });
    }
}

OBJC_IMPLEMENTATION(_UIAppearance) {
    objc::methods(cls, {
        OBJC_METHOD(_customizableClassInfo),
        OBJC_METHOD(_containerClasses),
    });
    Impl::registerValueSetters(cls);
}

// _UIBarItemAppearance: the bar items' setters with key arguments --------------------------------------

namespace {
using BBS = UIBarButtonItem::sel;
using TIS = UITabBarItem::sel;

// The replay function is left empty, since item values are looked up when a bar draws and not
// pushed onto items. applyAppearance tests for an empty function before calling it.
Invocation objectInvocation(std::string key, id value) {
    return {std::move(key), {}, Ref<NSObject>(static_cast<NSObject*>(value)), 0, {}};
}
// A null answer can mean either that nothing was recorded or that nil was; callers that must tell
// the two apart use invocationValue.
Ref<NSObject> recordedObject(_UIAppearance* self, const std::string& key) {
    const Invocation* inv = self->invocationValue(key);
    return inv ? inv->object : nullptr;
}
}  // namespace

// Each setter here stores under a key that the getter beside it rebuilds. Values are held per
// exact state: attributes recorded for state 0 are not found when state 1 is asked for.
void _UIAppearance::Impl::registerItemSetters(Class cls) {
    objc::methods(cls, {
        objc::method(UIBarItem::sel::setTitleTextAttributes_forState, [](_UIAppearance* self, NSDictionary* a, unsigned long s) {
            record(self, objectInvocation(keyed("setTitleTextAttributes:forState:", {long(s)}), a));
        }),
        objc::method(UIBarItem::sel::titleTextAttributesForState, [](_UIAppearance* self, unsigned long s) {
            return ref_cast<NSDictionary>(recordedObject(self, keyed("setTitleTextAttributes:forState:", {long(s)})));
        }),
        objc::method(TIS::setBadgeTextAttributes_forState, [](_UIAppearance* self, NSDictionary* a, unsigned long s) {
            record(self, objectInvocation(keyed("setBadgeTextAttributes:forState:", {long(s)}), a));
        }),
        objc::method(TIS::badgeTextAttributesForState, [](_UIAppearance* self, unsigned long s) {
            return ref_cast<NSDictionary>(recordedObject(self, keyed("setBadgeTextAttributes:forState:", {long(s)})));
        }),
        objc::method(TIS::setTitlePositionAdjustment, [](_UIAppearance* self, UIOffset o) {
            record(self, {"setTitlePositionAdjustment:", {}, nullptr, 0, o});
        }),
        objc::method(TIS::titlePositionAdjustment, [](_UIAppearance* self) {
            const Invocation* inv = self->invocationValue("setTitlePositionAdjustment:");
            return inv ? inv->offset : UIOffsetZero;
        }),
    });
}

// Registers the setters whose values vary by bar metrics. Images go into `object`, vertical
// positions into `number` and title positions into `offset`, so each getter has to read the field
// that its setter filled.
void _UIAppearance::Impl::registerItemStyling(Class cls) {
    auto offsetAt = [](_UIAppearance* self, const std::string& key) {
        const Invocation* inv = self->invocationValue(key);
        return inv ? inv->offset : UIOffsetZero;
    };
    auto numberAt = [](_UIAppearance* self, const std::string& key) {
        const Invocation* inv = self->invocationValue(key);
        return inv ? CGFloat(inv->number) : CGFloat(0);
    };
    objc::methods(cls, {
        objc::method(BBS::setBackgroundImage_forState_style_barMetrics,
                     [](_UIAppearance* self, UIImage* i, unsigned long s, long style, long m) {
                         // The key arguments go in as state, style, metrics. The setter without a
                         // style uses a different name with two arguments, so the two kinds of
                         // image are stored side by side and neither replaces the other.
                         record(self, objectInvocation(keyed("setBackgroundImage:forState:style:barMetrics:", {long(s), style, m}), i));
                     }),
        // As an item answers: the image for that style, else the one for every style.
        objc::method(BBS::backgroundImageForState_style_barMetrics, [](_UIAppearance* self, unsigned long s, long style, long m) {
            Ref<NSObject> own = recordedObject(self, keyed("setBackgroundImage:forState:style:barMetrics:", {long(s), style, m}));
            if (!own) own = recordedObject(self, keyed("setBackgroundImage:forState:barMetrics:", {long(s), m}));
            return ref_cast<UIImage>(own);
        }),
        objc::method(BBS::setBackgroundImage_forState_barMetrics, [](_UIAppearance* self, UIImage* i, unsigned long s, long m) {
            record(self, objectInvocation(keyed("setBackgroundImage:forState:barMetrics:", {long(s), m}), i));
        }),
        objc::method(BBS::backgroundImageForState_barMetrics, [](_UIAppearance* self, unsigned long s, long m) {
            return ref_cast<UIImage>(recordedObject(self, keyed("setBackgroundImage:forState:barMetrics:", {long(s), m})));
        }),
        objc::method(BBS::setBackButtonBackgroundImage_forState_barMetrics, [](_UIAppearance* self, UIImage* i, unsigned long s, long m) {
            record(self, objectInvocation(keyed("setBackButtonBackgroundImage:forState:barMetrics:", {long(s), m}), i));
        }),
        objc::method(BBS::backButtonBackgroundImageForState_barMetrics, [](_UIAppearance* self, unsigned long s, long m) {
            return ref_cast<UIImage>(recordedObject(self, keyed("setBackButtonBackgroundImage:forState:barMetrics:", {long(s), m})));
        }),
        objc::method(BBS::setBackgroundVerticalPositionAdjustment_forBarMetrics, [](_UIAppearance* self, CGFloat v, long m) {
            record(self, {keyed("setBackgroundVerticalPositionAdjustment:forBarMetrics:", {m}), {}, nullptr, v, {}});
        }),
        objc::method(BBS::backgroundVerticalPositionAdjustmentForBarMetrics, [numberAt](_UIAppearance* self, long m) {
            return numberAt(self, keyed("setBackgroundVerticalPositionAdjustment:forBarMetrics:", {m}));
        }),
        objc::method(BBS::setBackButtonBackgroundVerticalPositionAdjustment_forBarMetrics, [](_UIAppearance* self, CGFloat v, long m) {
            record(self, {keyed("setBackButtonBackgroundVerticalPositionAdjustment:forBarMetrics:", {m}), {}, nullptr, v, {}});
        }),
        objc::method(BBS::backButtonBackgroundVerticalPositionAdjustmentForBarMetrics, [numberAt](_UIAppearance* self, long m) {
            return numberAt(self, keyed("setBackButtonBackgroundVerticalPositionAdjustment:forBarMetrics:", {m}));
        }),
        objc::method(BBS::setTitlePositionAdjustment_forBarMetrics, [](_UIAppearance* self, UIOffset o, long m) {
            record(self, {keyed("setTitlePositionAdjustment:forBarMetrics:", {m}), {}, nullptr, 0, o});
        }),
        objc::method(BBS::titlePositionAdjustmentForBarMetrics, [offsetAt](_UIAppearance* self, long m) {
            return offsetAt(self, keyed("setTitlePositionAdjustment:forBarMetrics:", {m}));
        }),
        objc::method(BBS::setBackButtonTitlePositionAdjustment_forBarMetrics, [](_UIAppearance* self, UIOffset o, long m) {
            record(self, {keyed("setBackButtonTitlePositionAdjustment:forBarMetrics:", {m}), {}, nullptr, 0, o});
        }),
        objc::method(BBS::backButtonTitlePositionAdjustmentForBarMetrics, [offsetAt](_UIAppearance* self, long m) {
            return offsetAt(self, keyed("setBackButtonTitlePositionAdjustment:forBarMetrics:", {m}));
        }),
    });
}

// Only the additions are registered here; the plain value setters, tint and badge colour among
// them, come from the superclass _UIAppearance.
OBJC_IMPLEMENTATION(_UIBarItemAppearance) {
    _UIAppearance::Impl::registerItemSetters(cls);
    _UIAppearance::Impl::registerItemStyling(cls);
}

// The class messages -----------------------------------------------------------------------------------

struct UIView_UIAppearance {
    // One pair of class methods serves both categories below. `self` is the class that received
    // the message, so a subclass gets a proxy of its own and not that of UIView or UIBarItem.
    struct Impl {
        static Ref<NSObject> appearance(Class self) { return _UIAppearance::Impl::appearance(self); }
        static Ref<NSObject> appearanceWhenContainedInInstancesOfClasses(Class self, NSArray* classes) {
            return _UIAppearance::Impl::appearanceWhenContainedInInstancesOfClasses(self, classes);
        }
    };
};

OBJC_CATEGORY(UIView, UIAppearance) {
    using Impl = UIView_UIAppearance::Impl;
    using sel = UIAppearance::sel;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(appearance),
        OBJC_CLASS_METHOD(appearanceWhenContainedInInstancesOfClasses),
    });
}

OBJC_CATEGORY(UIBarItem, UIAppearance) {
    using Impl = UIView_UIAppearance::Impl;
    using sel = UIAppearance::sel;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(appearance),
        OBJC_CLASS_METHOD(appearanceWhenContainedInInstancesOfClasses),
    });
}

// Wraps the classes in an array and goes through the class message, so a class that overrides the
// message is respected.
Ref<NSObject> UIAppearance::appearanceWhenContainedIn(Class cls, std::vector<Class> containers) {
    NSArray::Items items;
    for (Class c : containers) items.emplace_back(static_cast<id>(c));
    return objc::send(cls, sel::appearanceWhenContainedInInstancesOfClasses, NSArray::arrayWithVector(std::move(items)));
}

// The replay on bars and the values of items -------------------------------------------------------------

void uikit::applyAppearance(UIView* bar, bool containedProxies) {
    if (!bar) return;
    std::vector<Class> chain;  // base classes first
    // Inserting at the front turns the upward walk into base-first order, stopping before
    // UIResponder. For a direct subclass of UIView the chain is UIView, then the subclass, so the
    // subclass's values are set last and win.
    for (Class c = objc::object_getClass(bar); c && c != UIResponder::class_(); c = c->superclass) chain.insert(chain.begin(), c);
    for (Class c : chain) {
        std::vector<std::pair<size_t, _UIAppearance*>> proxies;
        for (auto& [key, proxy] : registry()) {
            // Skips proxies of the other kind: with containedProxies false those that have
            // containers, with it true those that have none. The two passes together therefore
            // never replay a proxy twice.
            if (key.cls != c || key.containers.empty() != !containedProxies) continue;
            // The walk starts at the superview, so a bar does not count as its own container.
            if (containedProxies && !containersMatch(bar->superviewValue(), key.containers)) continue;
            proxies.emplace_back(key.containers.size(), proxy.get());
        }
        // Fewest containers first, the reverse of itemProxies: here each later call overwrites an
        // earlier one, so the most specific proxy has to be replayed last.
        std::stable_sort(proxies.begin(), proxies.end(), [](auto& a, auto& b) { return a.first < b.first; });
        Ref<UIView> keep(bar);
        for (auto& p : proxies) {
            // The calls are copied because a replayed setter runs code of the target, and a new
            // record on this proxy during the loop would otherwise invalidate the iteration.
            std::vector<Invocation> calls = p.second->invocationsValue();  // a replay may record nothing new
            for (auto& inv : calls)
                if (inv.replay) inv.replay(bar);
        }
    }
}

void uikit::applyContainedAppearanceOnce(UIView* bar, UIView* window, bool& applied) {
    if (!window || applied) return;
    // Set before the replay so that a setter which leads back here does not start a second one. It
    // is also set when no proxy matches, so a later move to other containers replays nothing; the
    // bar must already have its superview when this is called.
    applied = true;
    applyAppearance(bar, true);
}

Ref<NSDictionary> uikit::UIAppearanceValues::titleTextAttributes(UIBarItem* item, UIView* bar, unsigned long state) {
    Ref<NSDictionary> own = objc::send(item, UIBarItem::sel::titleTextAttributesForState, state);
    // An empty dictionary counts as unset. The item's dictionary is used whole and never merged
    // with a proxy's, so an item that sets only a font does not pick up a proxy's colour.
    if (own && own->count()) return own;
    const Invocation* inv = firstRecorded(item, bar, keyed("setTitleTextAttributes:forState:", {long(state)}));
    return inv ? ref_cast<NSDictionary>(inv->object) : nullptr;
}

Ref<NSDictionary> uikit::UIAppearanceValues::badgeTextAttributes(UIBarItem* item, UIView* bar, unsigned long state) {
    // Only a UITabBarItem has badge attributes of its own; for another kind of item the cast gives
    // null and the proxies are asked directly.
    auto* tab = objc::dyn<UITabBarItem>(item);
    if (NSDictionary* own = tab ? tab->badgeTextAttributesValue(state) : nullptr) return Ref<NSDictionary>(own);
    const Invocation* inv = firstRecorded(item, bar, keyed("setBadgeTextAttributes:forState:", {long(state)}));
    return inv ? ref_cast<NSDictionary>(inv->object) : nullptr;
}

Ref<UIColor> uikit::UIAppearanceValues::badgeColor(UIBarItem* item, UIView* bar) {
    auto* tab = objc::dyn<UITabBarItem>(item);
    if (tab && tab->badgeColorValue()) return tab->badgeColorValue();
    const Invocation* inv = firstRecorded(item, bar, "setBadgeColor:");
    return inv ? ref_cast<UIColor>(inv->object) : nullptr;
}

UIOffset uikit::UIAppearanceValues::tabTitlePositionAdjustment(UIBarItem* item, UIView* bar) {
    auto* tab = objc::dyn<UITabBarItem>(item);
    // The zero offset means unset. An item at (0, 0) under a proxy that recorded (0, -3) is drawn
    // at (0, -3), while an item at (0, 2) keeps (0, 2).
    if (tab && !(tab->titlePositionAdjustmentValue() == UIOffsetZero)) return tab->titlePositionAdjustmentValue();
    const Invocation* inv = firstRecorded(item, bar, "setTitlePositionAdjustment:");
    return inv ? inv->offset : UIOffsetZero;
}

Ref<UIColor> uikit::UIAppearanceValues::tintColor(UIBarItem* item, UIView* bar) {
    auto* button = objc::dyn<UIBarButtonItem>(item);
    if (button && button->tintColorValue()) return button->tintColorValue();
    const Invocation* inv = firstRecorded(item, bar, "setTintColor:");
    return inv ? ref_cast<UIColor>(inv->object) : nullptr;
}

UIOffset uikit::UIAppearanceValues::titlePositionAdjustment(UIBarItem* item, UIView* bar, long metrics) {
    UIOffset own = objc::send(item, BBS::titlePositionAdjustmentForBarMetrics, metrics);
    if (!(own == UIOffsetZero)) return own;
    // The key includes the metrics, so this never picks up the tab bar item's
    // "setTitlePositionAdjustment:", which is recorded without them.
    const Invocation* inv = firstRecorded(item, bar, keyed("setTitlePositionAdjustment:forBarMetrics:", {metrics}));
    return inv ? inv->offset : UIOffsetZero;
}

Ref<UIImage> uikit::UIAppearanceValues::backgroundImage(UIBarItem* item, UIView* bar, unsigned long state, long style,
                                                         long metrics) {
    // The item's own image for its style, then for every style; then its proxies' in the same order.
    Ref<UIImage> own = objc::send(item, BBS::backgroundImageForState_style_barMetrics, state, style, metrics);
    if (!own) own = objc::send(item, BBS::backgroundImageForState_barMetrics, state, metrics);
    if (own) return own;
    // The whole proxy list is searched for the exact style before the second search ignores style.
    // An image recorded for this style on a superclass's proxy thus beats a style-free image on
    // the item's own class.
    const Invocation* inv = firstRecorded(item, bar, keyed("setBackgroundImage:forState:style:barMetrics:", {long(state), style, metrics}));
    if (!inv) inv = firstRecorded(item, bar, keyed("setBackgroundImage:forState:barMetrics:", {long(state), metrics}));
    return inv ? ref_cast<UIImage>(inv->object) : nullptr;
}
