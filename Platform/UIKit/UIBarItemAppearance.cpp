// Bar button item and tab bar item appearances: values, copies and value equality.
#include "UIKit/UIBarItemAppearance.h"

#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSString.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIKit_internal.h"

namespace {

// Text attributes as stored: a copy, the empty dictionary for nil.
Ref<NSDictionary> storedAttributes(NSDictionary* a) {
    // The copy cuts the stored value off from a dictionary the caller may go on editing. Turning
    // nil into an empty dictionary makes "set to nil" and "never set" compare equal in isEqual.
    return a ? NSDictionary::dictionaryWithDictionary(Ref<NSDictionary>(a)) : NSDictionary::dictionary();
}

// The comparison is exact, with no tolerance: offsets of 1.0 and 1.001 count as different.
bool sameOffset(UIOffset a, UIOffset b) { return a.horizontal == b.horizontal && a.vertical == b.vertical; }

// Equality needs the very same class, so an instance of a subclass is never equal to one of its
// parent. The null test comes first, and the isEqual bodies rely on a true answer before they cast
// the other object.
template <class T>
bool sameClass(T* self, id other) {
    return other && objc::object_getClass(other) == objc::object_getClass(self);
}

}  // namespace

// The item appearances' bodies -----------------------------------------------------------------------

namespace uikit {

// The bodies of both item appearances. A keeps its ItemAppearanceParts<State> behind
// parts(uikit::key); its second state appearance answers the control state `Second` (highlighted or
// selected).
template <class A, class State, unsigned long Second>
struct ItemAppearanceBodies {
    // The parts live in the appearance object itself; this returns a reference, so writes through
    // it change the object.
    static ItemAppearanceParts<State>& parts(A* self) { return self->parts(uikit::key); }

    // Plain init is the same as style 0. It goes out as a message, so a subclass that replaces
    // initWithStyle: also sees objects made with init.
    static Ref<NSObject> init(A* self) { return objc::send(self, A::sel::initWithStyle, 0L); }
    static Ref<A> initWithStyle(A* self, long style) {
        // This must be the superclass's init. Sending init to self would run the init above, which
        // sends initWithStyle: again, without end.
        Ref<NSObject> me = objc::sendSuper(self, A::class_(), NSObject::sel::init);
        if (!me) return nullptr;
        ItemAppearanceParts<State>& p = parts(self);
        // The style is kept in this data object and not in the appearance, so it has to exist
        // before the style can be set. After this method all five parts are non-null, which the
        // other bodies count on when they follow the pointers unchecked.
        p.data = _UIBarAppearanceItemData::new_();
        p.data->setStyleValue(style, uikit::key);
        p.normal = State::new_();
        p.second = State::new_();
        p.disabled = State::new_();
        p.focused = State::new_();
        return Ref<A>(self);
    }
    static Ref<A> initWithCoder(A* self, NSCoder* coder) {
        // Only the style is read from the archive; the four state appearances start with their
        // default values. A null coder or a missing key gives style 0.
        long style = coder && objc::send(coder, NSCoder::sel::containsValueForKey, "UIStyle"_ns)
                         ? objc::send(coder, NSCoder::sel::decodeIntegerForKey, "UIStyle"_ns)
                         : 0;
        return objc::send(self, A::sel::initWithStyle, style);
    }
    static void configureWithDefaultForStyle(A* self, long style) {
        ItemAppearanceParts<State>& p = parts(self);
        p.data->setStyleValue(style, uikit::key);
        // The four state objects are reset in place and not replaced, so a pointer got earlier
        // from normal or disabled stays valid and shows the default values. Whatever was set on
        // any state is lost.
        for (State* s : {p.normal.get(), p.second.get(), p.disabled.get(), p.focused.get()}) s->resetValues(uikit::key);
    }
    // The getters hand out plain pointers to state objects that the appearance owns. Callers
    // change a state by setting values on the object they get; no setter for the state objects
    // themselves is registered.
    static State* normal(A* self) { return parts(self).normal.get(); }
    static State* second(A* self) { return parts(self).second.get(); }
    static State* disabled(A* self) { return parts(self).disabled.get(); }
    static State* focused(A* self) { return parts(self).focused.get(); }
    static _UIBarAppearanceItemData* _data(A* self) { return parts(self).data.get(); }
    // A copy is made through initWithStyle:, then takes every state's values.
    static Ref<NSObject> copy(A* self) {
        // The new object is allocated from the receiver's runtime class, so copying a subclass
        // instance gives that subclass. Passing the style here means that only the state values
        // are left to carry over.
        Ref<A> made = objc::init(objc::ref_cast<A>(objc::allocInstance(objc::object_getClass(self))), A::sel::initWithStyle,
                                 self->styleValue());
        if (!made) return nullptr;
        ItemAppearanceParts<State>&to = parts(made.get()), &from = parts(self);
        // Values are copied into the state objects the new appearance already made for itself.
        // Assigning the pointers instead would make both appearances share their states, and a
        // change to one would show in the other.
        to.normal->copyValues(from.normal, uikit::key);
        to.second->copyValues(from.second, uikit::key);
        to.disabled->copyValues(from.disabled, uikit::key);
        to.focused->copyValues(from.focused, uikit::key);
        return made;
    }
    static bool isEqual(A* self, id other) {
        // This has to come before the casts below, which are valid only for an object of the same
        // class.
        if (!sameClass(self, other)) return false;
        ItemAppearanceParts<State>&a = parts(self), &b = parts(static_cast<A*>(other));
        // The style is compared first as the cheapest test, then each state by its own isEqual, so
        // one differing offset in one state makes the whole appearances unequal.
        return self->styleValue() == static_cast<A*>(other)->styleValue() && objc::isEqual(a.normal, b.normal) &&
               objc::isEqual(a.second, b.second) && objc::isEqual(a.disabled, b.disabled) && objc::isEqual(a.focused, b.focused);
    }
    // Equal appearances have equal styles, so they hash alike as isEqual requires. Appearances
    // that differ only in their states share a hash and are told apart by isEqual.
    static unsigned long hash(A* self) { return static_cast<unsigned long>(self->styleValue()); }

    static State* stateValue(const ItemAppearanceParts<State>& p, unsigned long controlState) {
        // The whole state value is matched, not its single bits. Disabled (2) gives the disabled
        // appearance, but highlighted and disabled together (1 | 2 = 3) match no case and give the
        // normal one.
        switch (controlState) {
            // The label comes from the template argument: highlighted for bar button items,
            // selected for tab bar items. A selected bar button or a highlighted tab item
            // therefore gets the normal appearance. The argument must differ from disabled and
            // focused, since duplicate case labels do not compile.
            case Second: return p.second.get();
            case UIControlStateDisabled: return p.disabled.get();
            case UIControlStateFocused: return p.focused.get();
            default: return p.normal.get();
        }
    }

    // The table of A, the second state's getter under its own selector.
    static void registerBodies(Class cls, const objc::Sel<State*()>& secondSel) {
        // These entries are the same for both item appearances. Only the second state's selector
        // is passed in, because the two classes answer it under different names.
        objc::methods(cls, {
            objc::method<&init>(NSObject::sel::init),
            objc::method<&initWithStyle>(A::sel::initWithStyle),
            objc::method<&initWithCoder>(A::sel::initWithCoder),
            objc::method<&configureWithDefaultForStyle>(A::sel::configureWithDefaultForStyle),
            objc::method<&normal>(A::sel::normal),
            objc::method<&second>(secondSel),
            objc::method<&disabled>(A::sel::disabled),
            objc::method<&focused>(A::sel::focused),
            objc::method<&_data>(A::sel::_data),
            objc::method<&copy>(NSObject::sel::copy),
            objc::method<&isEqual>(NSObject::sel::isEqual),
            objc::method<&hash>(NSObject::sel::hash),
        });
    }
};

}  // namespace uikit

using BarButtonItemAppearanceBodies =
    uikit::ItemAppearanceBodies<UIBarButtonItemAppearance, UIBarButtonItemStateAppearance, UIControlStateHighlighted>;
using TabBarItemAppearanceBodies =
    uikit::ItemAppearanceBodies<UITabBarItemAppearance, UITabBarItemStateAppearance, UIControlStateSelected>;

// _UIBarAppearanceItemData ---------------------------------------------------------------------------

struct _UIBarAppearanceItemData::Impl {
    // The style is read-only by message; the appearance bodies write it through setStyleValue,
    // which takes the toolkit's key.
    static long _style(_UIBarAppearanceItemData* self) { return self->style_; }
};

OBJC_IMPLEMENTATION(_UIBarAppearanceItemData) {
    objc::methods(cls, {OBJC_METHOD(_style)});
}

// UIBarButtonItemStateAppearance --------------------------------------------------------------------

void UIBarButtonItemStateAppearance::copyValues(UIBarButtonItemStateAppearance* from, const uikit::Key&) {
    // The attributes are copied again, while the background image is shared with the source by
    // reference. A field added to this class must also be handled here, in resetValues and in
    // isEqual, or copies and comparisons will miss it.
    titleTextAttributes_ = storedAttributes(from->titleTextAttributes_);
    titlePosition_ = from->titlePosition_;
    backgroundImage_ = from->backgroundImage_;
    backgroundImagePosition_ = from->backgroundImagePosition_;
}

// These are the values of a fresh object, and configureWithDefaultForStyle: brings an object in
// use back to them. The attributes become an empty dictionary and not null, to match what the
// setter stores for nil.
void UIBarButtonItemStateAppearance::resetValues(const uikit::Key&) {
    titleTextAttributes_ = NSDictionary::dictionary();
    titlePosition_ = backgroundImagePosition_ = UIOffsetZero;
    backgroundImage_ = nullptr;
}

struct UIBarButtonItemStateAppearance::Impl {
    using State = UIBarButtonItemStateAppearance;
    static Ref<NSObject> init(State* self) {
        Ref<NSObject> me = objc::sendSuper(self, State::class_(), NSObject::sel::init);
        // The reset runs only when the superclass gave an object. It is what fills in the empty
        // attributes, so a new state equals one whose attributes were set to nil.
        if (me) self->resetValues(uikit::key);
        return me;
    }
    static Ref<NSDictionary> titleTextAttributes(State* self) { return self->titleTextAttributes_; }
    // Passing nil clears the attributes, and the getter then answers an empty dictionary.
    static void setTitleTextAttributes(State* self, NSDictionary* a) { self->titleTextAttributes_ = storedAttributes(a); }
    static UIOffset titlePositionAdjustment(State* self) { return self->titlePosition_; }
    static void setTitlePositionAdjustment(State* self, UIOffset o) { self->titlePosition_ = o; }
    static Ref<UIImage> backgroundImage(State* self) { return self->backgroundImage_; }
    // The image is held by reference, and null means that this state has no background image of
    // its own.
    static void setBackgroundImage(State* self, UIImage* i) { self->backgroundImage_ = i; }
    static UIOffset backgroundImagePositionAdjustment(State* self) { return self->backgroundImagePosition_; }
    static void setBackgroundImagePositionAdjustment(State* self, UIOffset o) { self->backgroundImagePosition_ = o; }
    static bool isEqual(State* self, id other) {
        if (!sameClass(self, other)) return false;
        auto* o = static_cast<State*>(other);
        // All four values take part. The attributes and the image are compared as objects by
        // isEqual, the offsets number by number.
        return objc::isEqual(self->titleTextAttributes_, o->titleTextAttributes_) &&
               sameOffset(self->titlePosition_, o->titlePosition_) &&
               objc::isEqual(self->backgroundImage_, o->backgroundImage_) &&
               sameOffset(self->backgroundImagePosition_, o->backgroundImagePosition_);
    }
    // Equal dictionaries have equal counts, so equal states hash alike. Two states with one
    // attribute each both hash to 1 even if the attributes differ, and isEqual then decides.
    static unsigned long hash(State* self) { return self->titleTextAttributes_ ? self->titleTextAttributes_->count() : 0; }
};

OBJC_IMPLEMENTATION(UIBarButtonItemStateAppearance) {
    objc::methods(cls, {
        objc::method<&Impl::init>(NSObject::sel::init),
        OBJC_METHOD(titleTextAttributes),
        OBJC_METHOD(setTitleTextAttributes),
        OBJC_METHOD(titlePositionAdjustment),
        OBJC_METHOD(setTitlePositionAdjustment),
        OBJC_METHOD(backgroundImage),
        OBJC_METHOD(setBackgroundImage),
        OBJC_METHOD(backgroundImagePositionAdjustment),
        OBJC_METHOD(setBackgroundImagePositionAdjustment),
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
    });
}

// UIBarButtonItemAppearance --------------------------------------------------------------------------

UIBarButtonItemStateAppearance* UIBarButtonItemAppearance::stateValue(unsigned long controlState) const {
    // The shared chooser is used with this class's parts, so toolkit code gets the state object
    // without a message. The appearance still owns the pointer it returns.
    return BarButtonItemAppearanceBodies::stateValue(parts_, controlState);
}

// The second state is registered as highlighted, in step with the highlighted case that the alias
// above gives to stateValue.
OBJC_IMPLEMENTATION(UIBarButtonItemAppearance) { BarButtonItemAppearanceBodies::registerBodies(cls, sel::highlighted); }

// UITabBarItemStateAppearance ----------------------------------------------------------------------

void UITabBarItemStateAppearance::copyValues(UITabBarItemStateAppearance* from, const uikit::Key&) {
    // Both attribute dictionaries are copied, while the two colours below are shared by reference.
    // The offsets are plain values.
    titleTextAttributes_ = storedAttributes(from->titleTextAttributes_);
    badgeTextAttributes_ = storedAttributes(from->badgeTextAttributes_);
    iconColor_ = from->iconColor_;
    badgeBackgroundColor_ = from->badgeBackgroundColor_;
    titlePosition_ = from->titlePosition_;
    badgePosition_ = from->badgePosition_;
    badgeTitlePosition_ = from->badgeTitlePosition_;
}

void UITabBarItemStateAppearance::resetValues(const uikit::Key&) {
    titleTextAttributes_ = NSDictionary::dictionary();
    badgeTextAttributes_ = NSDictionary::dictionary();
    // Null colours mean that none was set for the icon or the badge, which differs from a clear
    // colour set on purpose.
    iconColor_ = badgeBackgroundColor_ = nullptr;
    titlePosition_ = badgePosition_ = badgeTitlePosition_ = UIOffsetZero;
}

struct UITabBarItemStateAppearance::Impl {
    using State = UITabBarItemStateAppearance;
    static Ref<NSObject> init(State* self) {
        Ref<NSObject> me = objc::sendSuper(self, State::class_(), NSObject::sel::init);
        // Without this reset the two dictionaries would not start out empty, and a new state would
        // not match one that configureWithDefaultForStyle: has reset.
        if (me) self->resetValues(uikit::key);
        return me;
    }
    static Ref<NSDictionary> titleTextAttributes(State* self) { return self->titleTextAttributes_; }
    static void setTitleTextAttributes(State* self, NSDictionary* a) { self->titleTextAttributes_ = storedAttributes(a); }
    static UIOffset titlePositionAdjustment(State* self) { return self->titlePosition_; }
    static void setTitlePositionAdjustment(State* self, UIOffset o) { self->titlePosition_ = o; }
    static Ref<UIColor> iconColor(State* self) { return self->iconColor_; }
    static void setIconColor(State* self, UIColor* c) { self->iconColor_ = c; }
    static UIOffset badgePositionAdjustment(State* self) { return self->badgePosition_; }
    static void setBadgePositionAdjustment(State* self, UIOffset o) { self->badgePosition_ = o; }
    static Ref<UIColor> badgeBackgroundColor(State* self) { return self->badgeBackgroundColor_; }
    static void setBadgeBackgroundColor(State* self, UIColor* c) { self->badgeBackgroundColor_ = c; }
    static Ref<NSDictionary> badgeTextAttributes(State* self) { return self->badgeTextAttributes_; }
    // Badge attributes follow the same rule as the title's: a copy is stored, and nil becomes the
    // empty dictionary.
    static void setBadgeTextAttributes(State* self, NSDictionary* a) { self->badgeTextAttributes_ = storedAttributes(a); }
    static UIOffset badgeTitlePositionAdjustment(State* self) { return self->badgeTitlePosition_; }
    static void setBadgeTitlePositionAdjustment(State* self, UIOffset o) { self->badgeTitlePosition_ = o; }
    static bool isEqual(State* self, id other) {
        if (!sameClass(self, other)) return false;
        auto* o = static_cast<State*>(other);
        // All seven values are compared, so two states with the same title settings still differ
        // if only the badge's title offset does.
        return objc::isEqual(self->titleTextAttributes_, o->titleTextAttributes_) &&
               sameOffset(self->titlePosition_, o->titlePosition_) && objc::isEqual(self->iconColor_, o->iconColor_) &&
               sameOffset(self->badgePosition_, o->badgePosition_) &&
               objc::isEqual(self->badgeBackgroundColor_, o->badgeBackgroundColor_) &&
               objc::isEqual(self->badgeTextAttributes_, o->badgeTextAttributes_) &&
               sameOffset(self->badgeTitlePosition_, o->badgeTitlePosition_);
    }
    // Only the number of title attributes is used. States that differ just in icon or badge values
    // share a hash, which is allowed because isEqual compares those too.
    static unsigned long hash(State* self) { return self->titleTextAttributes_ ? self->titleTextAttributes_->count() : 0; }
};

OBJC_IMPLEMENTATION(UITabBarItemStateAppearance) {
    objc::methods(cls, {
        objc::method<&Impl::init>(NSObject::sel::init),
        OBJC_METHOD(titleTextAttributes),
        OBJC_METHOD(setTitleTextAttributes),
        OBJC_METHOD(titlePositionAdjustment),
        OBJC_METHOD(setTitlePositionAdjustment),
        OBJC_METHOD(iconColor),
        OBJC_METHOD(setIconColor),
        OBJC_METHOD(badgePositionAdjustment),
        OBJC_METHOD(setBadgePositionAdjustment),
        OBJC_METHOD(badgeBackgroundColor),
        OBJC_METHOD(setBadgeBackgroundColor),
        OBJC_METHOD(badgeTextAttributes),
        OBJC_METHOD(setBadgeTextAttributes),
        OBJC_METHOD(badgeTitlePositionAdjustment),
        OBJC_METHOD(setBadgeTitlePositionAdjustment),
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
    });
}

// UITabBarItemAppearance -----------------------------------------------------------------------------

UITabBarItemStateAppearance* UITabBarItemAppearance::stateValue(unsigned long controlState) const {
    // For tab items the chooser's second case is the selected state; a highlighted state falls
    // through to normal.
    return TabBarItemAppearanceBodies::stateValue(parts_, controlState);
}

// The shared bodies are registered with selected as the second state's selector, matching the
// selected case in TabBarItemAppearanceBodies.
OBJC_IMPLEMENTATION(UITabBarItemAppearance) { TabBarItemAppearanceBodies::registerBodies(cls, sel::selected); }
