// Bar appearances: defaults, the configure messages, copies and value equality.
#include "UIKit/UIBarAppearance.h"

#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UIScreen.h"

namespace {

// Null turns into an empty dictionary, so after initialisation the attribute fields hold an
// object, and setting null gives the same value as the default. Non-null input goes into a new
// dictionary, so a mutable dictionary that the caller goes on changing does not alter the
// appearance.
Ref<NSDictionary> storedAttributes(NSDictionary* a) {
    return a ? NSDictionary::dictionaryWithDictionary(Ref<NSDictionary>(a)) : NSDictionary::dictionary();
}

// Exact comparison with no tolerance: two offsets that differ only by rounding count as different,
// and so make their appearances unequal.
bool sameOffset(UIOffset a, UIOffset b) { return a.horizontal == b.horizontal && a.vertical == b.vertical; }

// The system chevron, one image for every navigation bar appearance that has no back indicator of
// its own (so that pristine appearances compare equal).
UIImage* systemBackIndicator() {
    // Made on the first call and held by this static for the rest of the process, which is why a
    // raw pointer can be handed out; callers that store it take their own reference.
    static Ref<UIImage> chevron = UIImage::systemImageNamed("chevron.left"_ns);
    return chevron.get();
}

// White 0 is black, at 30% opacity. Each initialisation calls this anew, so two default
// appearances match through the colours' isEqual: and not through sharing one object.
Ref<UIColor> defaultShadowColor() { return UIColor::colorWithWhite(0, 0.3); }

// Sends copy as a message, so the object's own class decides what it makes; the cast is needed
// because copy is declared to answer a plain NSObject. Null gives null, which lets the
// initialisers pass on an empty field without a test.
template <class T>
Ref<T> copyOf(T* appearance) {
    return appearance ? ref_cast<T>(objc::send(appearance, NSObject::sel::copy)) : nullptr;
}

}  // namespace

// UIBarAppearance ---------------------------------------------------------------------------------

struct UIBarAppearance::Impl {
    using A = UIBarAppearance;
    // The default background, set by the initialiser itself (not through the configure messages).
    static void setDefaultBackground(A* self) {
        // This flag is what tells the default background from the transparent one, since both have
        // no colour and no image. The content mode and the idiom are left as they were: with a
        // content mode of 2 set beforehand, it is still 2 afterwards, and the appearance is then
        // not equal to a new one, whose mode is 0.
        self->chrome_ = true;
        self->backgroundColor_ = nullptr;
        self->backgroundImage_ = nullptr;
        self->shadowImage_ = nullptr;
        self->shadowColor_ = defaultShadowColor();
    }
    // Sent as a message so that a subclass's initWithIdiom: runs. The subclasses here register no
    // init of their own: a new navigation bar appearance comes through this one, then its own
    // initWithIdiom:, which calls up to the base's.
    static Ref<NSObject> init(A* self) {
        return objc::send(self, sel::initWithIdiom, UIScreen::deviceProfile().idiom);
    }
    static Ref<A> initWithIdiom(A* self, long idiom) {
        // Must go to the superclass. A plain send of init would land in the override above, which
        // sends initWithIdiom: again, and the two would call each other without end.
        Ref<NSObject> me = objc::sendSuper(self, A::class_(), NSObject::sel::init);
        if (!me) return nullptr;
        self->idiom_ = idiom;
        setDefaultBackground(self);
        return Ref<A>(self);
    }
    static Ref<A> initWithBarAppearance(A* self, A* other) {
        // With nothing to copy, this becomes an ordinary initialisation with the device's idiom.
        // The message goes to the receiver's real class, so for a subclass its own defaults are
        // set too before control returns to its initWithBarAppearance:.
        if (!other) return objc::send(self, sel::initWithIdiom, UIScreen::deviceProfile().idiom);
        Ref<NSObject> me = objc::sendSuper(self, A::class_(), NSObject::sel::init);
        if (!me) return nullptr;
        // The idiom comes from the source, not from the device. All the base's fields are taken
        // over here, colours and images by sharing the same objects. Since copy runs through this
        // method, a field added to the class but not here would be lost in each copy.
        self->idiom_ = other->idiom_;
        self->chrome_ = other->chrome_;
        self->backgroundColor_ = other->backgroundColor_;
        self->backgroundImage_ = other->backgroundImage_;
        self->backgroundImageContentMode_ = other->backgroundImageContentMode_;
        self->shadowColor_ = other->shadowColor_;
        self->shadowImage_ = other->shadowImage_;
        return Ref<A>(self);
    }
    static Ref<A> initWithCoder(A* self, NSCoder* coder) {
        // The key is looked for first because decodeIntegerForKey: answers 0 for a missing key,
        // which could not be told from a stored 0. A null coder stops at the first test and takes
        // the device's idiom as well.
        long idiom = coder && objc::send(coder, NSCoder::sel::containsValueForKey, "UIIdiom"_ns)
                         ? objc::send(coder, NSCoder::sel::decodeIntegerForKey, "UIIdiom"_ns)
                         : UIScreen::deviceProfile().idiom;
        return objc::send(self, sel::initWithIdiom, idiom);
    }
    static void configureWithDefaultBackground(A* self) { setDefaultBackground(self); }
    // Differs from the default background in two values only: the chrome is off and the system
    // background colour is set. The shadow is the same 30% black.
    static void configureWithOpaqueBackground(A* self) {
        self->chrome_ = false;
        self->backgroundColor_ = UIColor::systemBackgroundColor();
        self->backgroundImage_ = nullptr;
        self->shadowImage_ = nullptr;
        self->shadowColor_ = defaultShadowColor();
    }
    static void configureWithTransparentBackground(A* self) {
        // Chrome has to be switched off along with the colour and image; clearing those two alone
        // would leave exactly the default background.
        self->chrome_ = false;
        self->backgroundColor_ = nullptr;
        self->backgroundImage_ = nullptr;
        self->shadowImage_ = nullptr;
        self->shadowColor_ = nullptr;
    }
    static long idiom(A* self) { return self->idiom_; }
    static Ref<UIColor> backgroundColor(A* self) { return self->backgroundColor_; }
    // Only the colour changes. On an appearance with the default background the chrome flag stays
    // true, so the drawing code can find both a colour and chrome set.
    static void setBackgroundColor(A* self, UIColor* c) { self->backgroundColor_ = c; }
    static Ref<UIImage> backgroundImage(A* self) { return self->backgroundImage_; }
    static void setBackgroundImage(A* self, UIImage* i) { self->backgroundImage_ = i; }
    static long backgroundImageContentMode(A* self) { return self->backgroundImageContentMode_; }
    static void setBackgroundImageContentMode(A* self, long m) { self->backgroundImageContentMode_ = m; }
    static Ref<UIColor> shadowColor(A* self) { return self->shadowColor_; }
    // Null is stored as null and means no shadow colour, the value the transparent set-up uses. It
    // does not bring the 30% black back; the default and opaque configure messages do that.
    static void setShadowColor(A* self, UIColor* c) { self->shadowColor_ = c; }
    static Ref<UIImage> shadowImage(A* self) { return self->shadowImage_; }
    static void setShadowImage(A* self, UIImage* i) { self->shadowImage_ = i; }
    // A copy of the receiver's class, made through initWithBarAppearance:.
    static Ref<NSObject> copy(A* self) {
        // The class is read from the object at run time, so copying a tab bar appearance allocates
        // a tab bar appearance and reaches its initWithBarAppearance:. That is how the subclasses'
        // own values get copied although they do not override copy.
        Ref<A> made = objc::init(ref_cast<A>(objc::allocInstance(objc::object_getClass(self))),
                                 sel::initWithBarAppearance, self);
        return made;
    }
    static bool isEqual(A* self, id other) {
        // Asks for exactly the same class, not a kind of it: a base appearance never equals a
        // toolbar appearance, even with the same background. The cast below depends on this test,
        // and so do the casts in the subclasses' isEqual:, which call this one first.
        if (!other || objc::object_getClass(other) != objc::object_getClass(self)) return false;
        auto* o = static_cast<A*>(other);
        // The idiom takes no part: two appearances made for idioms 0 and 1 with otherwise equal
        // values are equal.
        return self->chrome_ == o->chrome_ && objc::isEqual(self->backgroundColor_, o->backgroundColor_) &&
               objc::isEqual(self->backgroundImage_, o->backgroundImage_) &&
               self->backgroundImageContentMode_ == o->backgroundImageContentMode_ &&
               objc::isEqual(self->shadowColor_, o->shadowColor_) && objc::isEqual(self->shadowImage_, o->shadowImage_);
    }
    // Equal appearances have equal chrome flags, so they hash alike, as isEqual: requires; the
    // subclasses inherit this and only narrow equality further. The value can change: configuring
    // a default appearance as opaque takes it from 1 to 0, so an appearance must not be
    // reconfigured while it sits in a set or serves as a key.
    static unsigned long hash(A* self) { return self->chrome_ ? 1 : 0; }
};

// A message needs its selector in the header, its function in Impl and its entry here. The entries
// that name NSObject::sel override messages inherited from NSObject. setDefaultBackground has no
// entry, as it is a helper and not a message.
OBJC_IMPLEMENTATION(UIBarAppearance) {
    objc::methods(cls, {
        objc::method<&Impl::init>(NSObject::sel::init),
        OBJC_METHOD(initWithIdiom),
        OBJC_METHOD(initWithBarAppearance),
        OBJC_METHOD(initWithCoder),
        OBJC_METHOD(configureWithDefaultBackground),
        OBJC_METHOD(configureWithOpaqueBackground),
        OBJC_METHOD(configureWithTransparentBackground),
        OBJC_METHOD(idiom),
        OBJC_METHOD(backgroundColor),
        OBJC_METHOD(setBackgroundColor),
        OBJC_METHOD(backgroundImage),
        OBJC_METHOD(setBackgroundImage),
        OBJC_METHOD(backgroundImageContentMode),
        OBJC_METHOD(setBackgroundImageContentMode),
        OBJC_METHOD(shadowColor),
        OBJC_METHOD(setShadowColor),
        OBJC_METHOD(shadowImage),
        OBJC_METHOD(setShadowImage),
        objc::method<&Impl::copy>(NSObject::sel::copy),
        objc::method<&Impl::isEqual>(NSObject::sel::isEqual),
        objc::method<&Impl::hash>(NSObject::sel::hash),
    });
}

// UINavigationBarAppearance -------------------------------------------------------------------------

struct UINavigationBarAppearance::Impl {
    using A = UINavigationBarAppearance;
    // Shared by both initialisers, and touches only this class's own fields. The background and
    // shadow belong to the superclass, which has set them by the time this runs; when initialising
    // from another kind of bar they hold that bar's values and must stay.
    static void setDefaults(A* self) {
        self->titleTextAttributes_ = NSDictionary::dictionary();
        self->largeTitleTextAttributes_ = NSDictionary::dictionary();
        self->titlePosition_ = UIOffsetZero;
        self->backIndicatorImage_ = systemBackIndicator();
        self->backIndicatorTransitionMaskImage_ = systemBackIndicator();
        // Style 0 is the plain button and 2 the done button. The setters below use the same
        // numbers when given null, so a change here has to be made there too.
        self->buttonAppearance_ = UIBarButtonItemAppearance::appearanceWithStyle(0);
        self->doneButtonAppearance_ = UIBarButtonItemAppearance::appearanceWithStyle(2);
        self->backButtonAppearance_ = UIBarButtonItemAppearance::appearanceWithStyle(0);
    }
    // The superclass goes first and its null result is passed on without touching the fields.
    // Defaults are written straight to the fields, so a setter overridden further down is not
    // called on a half-made object.
    static Ref<UIBarAppearance> initWithIdiom(A* self, long idiom) {
        Ref<UIBarAppearance> me = objc::sendSuper(self, A::class_(), UIBarAppearance::sel::initWithIdiom, idiom);
        if (me) setDefaults(self);
        return me;
    }
    static Ref<UIBarAppearance> initWithBarAppearance(A* self, UIBarAppearance* other) {
        Ref<UIBarAppearance> me = objc::sendSuper(self, A::class_(), UIBarAppearance::sel::initWithBarAppearance, other);
        if (!me) return nullptr;
        // The superclass has already taken the background and shadow from any bar appearance; this
        // asks whether the source has navigation bar values as well. Given a toolbar appearance
        // with a red background, the result keeps the red and gets empty title attributes, the
        // chevron and default buttons.
        auto* o = objc::dyn<A>(other);
        if (!o) {
            setDefaults(self);
            return me;
        }
        self->titleTextAttributes_ = storedAttributes(o->titleTextAttributes_);
        self->largeTitleTextAttributes_ = storedAttributes(o->largeTitleTextAttributes_);
        self->titlePosition_ = o->titlePosition_;
        // The images are shared and not copied, so a copy of a pristine appearance still holds the
        // one system chevron and compares equal to it.
        self->backIndicatorImage_ = o->backIndicatorImage_;
        self->backIndicatorTransitionMaskImage_ = o->backIndicatorTransitionMaskImage_;
        // Nested appearances can be changed through the getters, so each owner needs its own. Were
        // they shared, changing the copy's buttonAppearance would change the source's too.
        self->buttonAppearance_ = copyOf(o->buttonAppearance_.get());
        self->doneButtonAppearance_ = copyOf(o->doneButtonAppearance_.get());
        self->backButtonAppearance_ = copyOf(o->backButtonAppearance_.get());
        return me;
    }
    static Ref<NSDictionary> titleTextAttributes(A* self) { return self->titleTextAttributes_; }
    // Null clears the attributes to an empty dictionary, which makes this value equal to that of a
    // new appearance.
    static void setTitleTextAttributes(A* self, NSDictionary* a) { self->titleTextAttributes_ = storedAttributes(a); }
    static Ref<NSDictionary> largeTitleTextAttributes(A* self) { return self->largeTitleTextAttributes_; }
    static void setLargeTitleTextAttributes(A* self, NSDictionary* a) { self->largeTitleTextAttributes_ = storedAttributes(a); }
    static UIOffset titlePositionAdjustment(A* self) { return self->titlePosition_; }
    static void setTitlePositionAdjustment(A* self, UIOffset o) { self->titlePosition_ = o; }
    static Ref<UIImage> backIndicatorImage(A* self) { return self->backIndicatorImage_; }
    static Ref<UIImage> backIndicatorTransitionMaskImage(A* self) { return self->backIndicatorTransitionMaskImage_; }
    // Both images, or neither: one alone puts the system chevron back for both.
    static void setBackIndicatorImage_transitionMaskImage(A* self, UIImage* image, UIImage* mask) {
        // Null for both arguments is therefore the way back to the default, and it restores the
        // shared chevron that a new appearance holds, so the two compare equal again.
        bool both = image && mask;
        self->backIndicatorImage_ = both ? Ref<UIImage>(image) : Ref<UIImage>(systemBackIndicator());
        self->backIndicatorTransitionMaskImage_ = both ? Ref<UIImage>(mask) : Ref<UIImage>(systemBackIndicator());
    }
    // The pointer is owned by the appearance, and changes made through it take effect on the
    // appearance itself. A caller that needs the object beyond the next setButtonAppearance: must
    // keep its own reference.
    static UIBarButtonItemAppearance* buttonAppearance(A* self) { return self->buttonAppearance_.get(); }
    static void setButtonAppearance(A* self, UIBarButtonItemAppearance* a) {
        // The copy cuts the tie to the caller's object: changing that object after the call has no
        // effect here, while changing what the getter answers does. Null restores the plain
        // default, so the field does not become empty.
        self->buttonAppearance_ = a ? copyOf(a) : UIBarButtonItemAppearance::appearanceWithStyle(0);
    }
    static UIBarButtonItemAppearance* doneButtonAppearance(A* self) { return self->doneButtonAppearance_.get(); }
    static void setDoneButtonAppearance(A* self, UIBarButtonItemAppearance* a) {
        // The fallback must be the done style, 2; with 0 a reset done button would no longer equal
        // the one in a new appearance.
        self->doneButtonAppearance_ = a ? copyOf(a) : UIBarButtonItemAppearance::appearanceWithStyle(2);
    }
    static UIBarButtonItemAppearance* backButtonAppearance(A* self) { return self->backButtonAppearance_.get(); }
    static void setBackButtonAppearance(A* self, UIBarButtonItemAppearance* a) {
        // A reset goes to the plain style and not to the current buttonAppearance: the back
        // button's look is independent of the other buttons.
        self->backButtonAppearance_ = a ? copyOf(a) : UIBarButtonItemAppearance::appearanceWithStyle(0);
    }
    static bool isEqual(A* self, id other) {
        // Comes first because it turns away null and objects of another class, which makes the
        // cast on the next line valid. It also compares the background and shadow, so only this
        // class's fields are left.
        if (!objc::sendSuper(self, A::class_(), NSObject::sel::isEqual, other)) return false;
        auto* o = static_cast<A*>(other);
        // The buttons are compared through their own isEqual:, so a copy equals its source
        // although its nested appearances are different objects.
        return objc::isEqual(self->titleTextAttributes_, o->titleTextAttributes_) &&
               objc::isEqual(self->largeTitleTextAttributes_, o->largeTitleTextAttributes_) &&
               sameOffset(self->titlePosition_, o->titlePosition_) &&
               objc::isEqual(self->backIndicatorImage_, o->backIndicatorImage_) &&
               objc::isEqual(self->backIndicatorTransitionMaskImage_, o->backIndicatorTransitionMaskImage_) &&
               objc::isEqual(self->buttonAppearance_, o->buttonAppearance_) &&
               objc::isEqual(self->doneButtonAppearance_, o->doneButtonAppearance_) &&
               objc::isEqual(self->backButtonAppearance_, o->backButtonAppearance_);
    }
};

// The first two entries use the superclass's selectors and so override its initialisers. init,
// initWithCoder:, copy and hash are inherited; the first three work for this class because they
// send one of those two initialisers to the object.
OBJC_IMPLEMENTATION(UINavigationBarAppearance) {
    objc::methods(cls, {
        objc::method<&Impl::initWithIdiom>(UIBarAppearance::sel::initWithIdiom),
        objc::method<&Impl::initWithBarAppearance>(UIBarAppearance::sel::initWithBarAppearance),
        OBJC_METHOD(titleTextAttributes),
        OBJC_METHOD(setTitleTextAttributes),
        OBJC_METHOD(largeTitleTextAttributes),
        OBJC_METHOD(setLargeTitleTextAttributes),
        OBJC_METHOD(titlePositionAdjustment),
        OBJC_METHOD(setTitlePositionAdjustment),
        OBJC_METHOD(backIndicatorImage),
        OBJC_METHOD(backIndicatorTransitionMaskImage),
        OBJC_METHOD(setBackIndicatorImage_transitionMaskImage),
        OBJC_METHOD(buttonAppearance),
        OBJC_METHOD(setButtonAppearance),
        OBJC_METHOD(doneButtonAppearance),
        OBJC_METHOD(setDoneButtonAppearance),
        OBJC_METHOD(backButtonAppearance),
        OBJC_METHOD(setBackButtonAppearance),
        objc::method<&Impl::isEqual>(NSObject::sel::isEqual),
    });
}

// UIToolbarAppearance ---------------------------------------------------------------------------------

struct UIToolbarAppearance::Impl {
    using A = UIToolbarAppearance;
    // Also reached from plain init, which the base class turns into this message. The buttons are
    // set only after the superclass has succeeded.
    static Ref<UIBarAppearance> initWithIdiom(A* self, long idiom) {
        Ref<UIBarAppearance> me = objc::sendSuper(self, A::class_(), UIBarAppearance::sel::initWithIdiom, idiom);
        if (!me) return nullptr;
        self->buttonAppearance_ = UIBarButtonItemAppearance::appearanceWithStyle(0);
        self->doneButtonAppearance_ = UIBarButtonItemAppearance::appearanceWithStyle(2);
        return me;
    }
    static Ref<UIBarAppearance> initWithBarAppearance(A* self, UIBarAppearance* other) {
        Ref<UIBarAppearance> me = objc::sendSuper(self, A::class_(), UIBarAppearance::sel::initWithBarAppearance, other);
        if (!me) return nullptr;
        // Empty when the source is another kind of bar. Each button then takes its default style,
        // while the background and shadow already copied by the superclass stay.
        auto* o = objc::dyn<A>(other);
        self->buttonAppearance_ = o ? copyOf(o->buttonAppearance_.get()) : UIBarButtonItemAppearance::appearanceWithStyle(0);
        self->doneButtonAppearance_ =
            o ? copyOf(o->doneButtonAppearance_.get()) : UIBarButtonItemAppearance::appearanceWithStyle(2);
        return me;
    }
    static UIBarButtonItemAppearance* buttonAppearance(A* self) { return self->buttonAppearance_.get(); }
    static void setButtonAppearance(A* self, UIBarButtonItemAppearance* a) {
        // Stores a copy, or the plain default for null, so that a toolbar and the navigation bar
        // given the same button appearance can later be changed apart.
        self->buttonAppearance_ = a ? copyOf(a) : UIBarButtonItemAppearance::appearanceWithStyle(0);
    }
    static UIBarButtonItemAppearance* doneButtonAppearance(A* self) { return self->doneButtonAppearance_.get(); }
    static void setDoneButtonAppearance(A* self, UIBarButtonItemAppearance* a) {
        self->doneButtonAppearance_ = a ? copyOf(a) : UIBarButtonItemAppearance::appearanceWithStyle(2);
    }
    static bool isEqual(A* self, id other) {
        // Settles null, class and background before the cast; a toolbar appearance adds just its
        // two buttons to the comparison.
        if (!objc::sendSuper(self, A::class_(), NSObject::sel::isEqual, other)) return false;
        auto* o = static_cast<A*>(other);
        return objc::isEqual(self->buttonAppearance_, o->buttonAppearance_) &&
               objc::isEqual(self->doneButtonAppearance_, o->doneButtonAppearance_);
    }
};

// As for the navigation bar, overriding the two initialisers is enough for the inherited init and
// copy to handle the buttons.
OBJC_IMPLEMENTATION(UIToolbarAppearance) {
    objc::methods(cls, {
        objc::method<&Impl::initWithIdiom>(UIBarAppearance::sel::initWithIdiom),
        objc::method<&Impl::initWithBarAppearance>(UIBarAppearance::sel::initWithBarAppearance),
        OBJC_METHOD(buttonAppearance),
        OBJC_METHOD(setButtonAppearance),
        OBJC_METHOD(doneButtonAppearance),
        OBJC_METHOD(setDoneButtonAppearance),
        objc::method<&Impl::isEqual>(NSObject::sel::isEqual),
    });
}

// UITabBarAppearance --------------------------------------------------------------------------------

struct UITabBarAppearance::Impl {
    using A = UITabBarAppearance;
    static Ref<UITabBarItemAppearance> layout(long style) { return UITabBarItemAppearance::appearanceWithStyle(style); }
    // Each layout gets the style that belongs to its slot, and the setters fall back to the same
    // styles for null. Clearing the tint and image and zeroing the sizes gives the values the
    // field initialisers in the header have, so the two places should be kept in step.
    static void setDefaults(A* self) {
        self->stacked_ = layout(UITabBarItemAppearanceStyleStacked);
        self->inline_ = layout(UITabBarItemAppearanceStyleInline);
        self->compactInline_ = layout(UITabBarItemAppearanceStyleCompactInline);
        self->selectionIndicatorTintColor_ = nullptr;
        self->selectionIndicatorImage_ = nullptr;
        self->stackedItemPositioning_ = UITabBarItemPositioningAutomatic;
        self->stackedItemWidth_ = self->stackedItemSpacing_ = 0;
    }
    // Background first, through the superclass, then the tab bar's own values; a null from the
    // superclass is returned without setting them.
    static Ref<UIBarAppearance> initWithIdiom(A* self, long idiom) {
        Ref<UIBarAppearance> me = objc::sendSuper(self, A::class_(), UIBarAppearance::sel::initWithIdiom, idiom);
        if (me) setDefaults(self);
        return me;
    }
    static Ref<UIBarAppearance> initWithBarAppearance(A* self, UIBarAppearance* other) {
        Ref<UIBarAppearance> me = objc::sendSuper(self, A::class_(), UIBarAppearance::sel::initWithBarAppearance, other);
        if (!me) return nullptr;
        auto* o = objc::dyn<A>(other);
        // For a source that is not a tab bar appearance only the background and shadow carry over.
        // Returning here also keeps the code below from reading through an empty pointer.
        if (!o) {
            setDefaults(self);
            return me;
        }
        // The three layouts are copied because callers can change them through the getters; the
        // tint colour and indicator image below are shared references, and stay null if the source
        // has none.
        self->stacked_ = copyOf(o->stacked_.get());
        self->inline_ = copyOf(o->inline_.get());
        self->compactInline_ = copyOf(o->compactInline_.get());
        self->selectionIndicatorTintColor_ = o->selectionIndicatorTintColor_;
        self->selectionIndicatorImage_ = o->selectionIndicatorImage_;
        self->stackedItemPositioning_ = o->stackedItemPositioning_;
        self->stackedItemWidth_ = o->stackedItemWidth_;
        self->stackedItemSpacing_ = o->stackedItemSpacing_;
        return me;
    }
    static UITabBarItemAppearance* stackedLayoutAppearance(A* self) { return self->stacked_.get(); }
    static void setStackedLayoutAppearance(A* self, UITabBarItemAppearance* a) {
        // The fallback names this slot's own style, so resetting the stacked layout leaves the
        // inline and compact inline ones alone and gives back what a new appearance has.
        self->stacked_ = a ? copyOf(a) : layout(UITabBarItemAppearanceStyleStacked);
    }
    static UITabBarItemAppearance* inlineLayoutAppearance(A* self) { return self->inline_.get(); }
    static void setInlineLayoutAppearance(A* self, UITabBarItemAppearance* a) {
        self->inline_ = a ? copyOf(a) : layout(UITabBarItemAppearanceStyleInline);
    }
    static UITabBarItemAppearance* compactInlineLayoutAppearance(A* self) { return self->compactInline_.get(); }
    static void setCompactInlineLayoutAppearance(A* self, UITabBarItemAppearance* a) {
        self->compactInline_ = a ? copyOf(a) : layout(UITabBarItemAppearanceStyleCompactInline);
    }
    static Ref<UIColor> selectionIndicatorTintColor(A* self) { return self->selectionIndicatorTintColor_; }
    // Null is kept as null here, which is the default; unlike the layouts, no object is made to
    // stand in for it.
    static void setSelectionIndicatorTintColor(A* self, UIColor* c) { self->selectionIndicatorTintColor_ = c; }
    static Ref<UIImage> selectionIndicatorImage(A* self) { return self->selectionIndicatorImage_; }
    static void setSelectionIndicatorImage(A* self, UIImage* i) { self->selectionIndicatorImage_ = i; }
    static long stackedItemPositioning(A* self) { return self->stackedItemPositioning_; }
    static void setStackedItemPositioning(A* self, long p) { self->stackedItemPositioning_ = p; }
    static CGFloat stackedItemWidth(A* self) { return self->stackedItemWidth_; }
    static void setStackedItemWidth(A* self, CGFloat w) { self->stackedItemWidth_ = w; }
    static CGFloat stackedItemSpacing(A* self) { return self->stackedItemSpacing_; }
    static void setStackedItemSpacing(A* self, CGFloat s) { self->stackedItemSpacing_ = s; }
    static bool isEqual(A* self, id other) {
        // Has to precede the cast, since it is the check that the other object is of exactly this
        // class.
        if (!objc::sendSuper(self, A::class_(), NSObject::sel::isEqual, other)) return false;
        auto* o = static_cast<A*>(other);
        // Layouts, colour and image are compared by value through isEqual:, the numbers by ==.
        // Width and spacing have no tolerance, so a spacing of 8 and one of 8.5 make two otherwise
        // equal appearances differ.
        return objc::isEqual(self->stacked_, o->stacked_) && objc::isEqual(self->inline_, o->inline_) &&
               objc::isEqual(self->compactInline_, o->compactInline_) &&
               objc::isEqual(self->selectionIndicatorTintColor_, o->selectionIndicatorTintColor_) &&
               objc::isEqual(self->selectionIndicatorImage_, o->selectionIndicatorImage_) &&
               self->stackedItemPositioning_ == o->stackedItemPositioning_ &&
               self->stackedItemWidth_ == o->stackedItemWidth_ && self->stackedItemSpacing_ == o->stackedItemSpacing_;
    }
};

// A field added to this class needs its accessors listed here, and also a place in setDefaults,
// initWithBarAppearance and isEqual; otherwise copies lose it or unequal appearances pass as
// equal.
OBJC_IMPLEMENTATION(UITabBarAppearance) {
    objc::methods(cls, {
        objc::method<&Impl::initWithIdiom>(UIBarAppearance::sel::initWithIdiom),
        objc::method<&Impl::initWithBarAppearance>(UIBarAppearance::sel::initWithBarAppearance),
        OBJC_METHOD(stackedLayoutAppearance),
        OBJC_METHOD(setStackedLayoutAppearance),
        OBJC_METHOD(inlineLayoutAppearance),
        OBJC_METHOD(setInlineLayoutAppearance),
        OBJC_METHOD(compactInlineLayoutAppearance),
        OBJC_METHOD(setCompactInlineLayoutAppearance),
        OBJC_METHOD(selectionIndicatorTintColor),
        OBJC_METHOD(setSelectionIndicatorTintColor),
        OBJC_METHOD(selectionIndicatorImage),
        OBJC_METHOD(setSelectionIndicatorImage),
        OBJC_METHOD(stackedItemPositioning),
        OBJC_METHOD(setStackedItemPositioning),
        OBJC_METHOD(stackedItemWidth),
        OBJC_METHOD(setStackedItemWidth),
        OBJC_METHOD(stackedItemSpacing),
        OBJC_METHOD(setStackedItemSpacing),
        objc::method<&Impl::isEqual>(NSObject::sel::isEqual),
    });
}
