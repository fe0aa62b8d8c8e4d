// Bar button item and tab bar item appearances: values, copies and value equality.
#include "UIKit/UIBarItemAppearance.h"

#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSString.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIKit_internal.h"

namespace {

// Text attributes as stored: a copy, the empty dictionary for nil.
Ref<NSDictionary> storedAttributes(NSDictionary* a) {
    return a ? NSDictionary::dictionaryWithDictionary(Ref<NSDictionary>(a)) : NSDictionary::dictionary();
}

bool sameOffset(UIOffset a, UIOffset b) { return a.horizontal == b.horizontal && a.vertical == b.vertical; }

template <class T>
bool sameClass(T* self, id other) {
    return other && objc::object_getClass(other) == objc::object_getClass(self);
}

}  // namespace

// _UIBarAppearanceItemData ---------------------------------------------------------------------------

struct _UIBarAppearanceItemData::Impl {
    static long _style(_UIBarAppearanceItemData* self) { return self->style_; }
};

OBJC_IMPLEMENTATION(_UIBarAppearanceItemData) {
    objc::methods(cls, {OBJC_METHOD(_style)});
}

// UIBarButtonItemStateAppearance --------------------------------------------------------------------

void UIBarButtonItemStateAppearance::copyValues(UIBarButtonItemStateAppearance* from, const uikit::Key&) {
    titleTextAttributes_ = storedAttributes(from->titleTextAttributes_);
    titlePosition_ = from->titlePosition_;
    backgroundImage_ = from->backgroundImage_;
    backgroundImagePosition_ = from->backgroundImagePosition_;
}

void UIBarButtonItemStateAppearance::resetValues(const uikit::Key&) {
    titleTextAttributes_ = NSDictionary::dictionary();
    titlePosition_ = backgroundImagePosition_ = UIOffsetZero;
    backgroundImage_ = nullptr;
}

struct UIBarButtonItemStateAppearance::Impl {
    using State = UIBarButtonItemStateAppearance;
    static Ref<NSObject> init(State* self) {
        Ref<NSObject> me = objc::sendSuper(self, State::class_(), NSObject::sel::init);
        if (me) self->resetValues(uikit::key);
        return me;
    }
    static Ref<NSDictionary> titleTextAttributes(State* self) { return self->titleTextAttributes_; }
    static void setTitleTextAttributes(State* self, NSDictionary* a) { self->titleTextAttributes_ = storedAttributes(a); }
    static UIOffset titlePositionAdjustment(State* self) { return self->titlePosition_; }
    static void setTitlePositionAdjustment(State* self, UIOffset o) { self->titlePosition_ = o; }
    static Ref<UIImage> backgroundImage(State* self) { return self->backgroundImage_; }
    static void setBackgroundImage(State* self, UIImage* i) { self->backgroundImage_ = i; }
    static UIOffset backgroundImagePositionAdjustment(State* self) { return self->backgroundImagePosition_; }
    static void setBackgroundImagePositionAdjustment(State* self, UIOffset o) { self->backgroundImagePosition_ = o; }
    static bool isEqual(State* self, id other) {
        if (!sameClass(self, other)) return false;
        auto* o = static_cast<State*>(other);
        return objc::isEqual(self->titleTextAttributes_, o->titleTextAttributes_) &&
               sameOffset(self->titlePosition_, o->titlePosition_) &&
               objc::isEqual(self->backgroundImage_, o->backgroundImage_) &&
               sameOffset(self->backgroundImagePosition_, o->backgroundImagePosition_);
    }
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
    switch (controlState) {
        case UIControlStateHighlighted: return highlighted_.get();
        case UIControlStateDisabled: return disabled_.get();
        case UIControlStateFocused: return focused_.get();
        default: return normal_.get();
    }
}

struct UIBarButtonItemAppearance::Impl {
    using A = UIBarButtonItemAppearance;
    static Ref<NSObject> init(A* self) { return objc::send(self, sel::initWithStyle, 0L); }
    static Ref<A> initWithStyle(A* self, long style) {
        Ref<NSObject> me = objc::sendSuper(self, A::class_(), NSObject::sel::init);
        if (!me) return nullptr;
        self->data_ = _UIBarAppearanceItemData::new_();
        self->data_->setStyleValue(style, uikit::key);
        self->normal_ = UIBarButtonItemStateAppearance::new_();
        self->highlighted_ = UIBarButtonItemStateAppearance::new_();
        self->disabled_ = UIBarButtonItemStateAppearance::new_();
        self->focused_ = UIBarButtonItemStateAppearance::new_();
        return Ref<A>(self);
    }
    static Ref<A> initWithCoder(A* self, NSCoder* coder) {
        long style = coder && objc::send(coder, NSCoder::sel::containsValueForKey, "UIStyle"_ns)
                         ? objc::send(coder, NSCoder::sel::decodeIntegerForKey, "UIStyle"_ns)
                         : 0;
        return objc::send(self, sel::initWithStyle, style);
    }
    static void configureWithDefaultForStyle(A* self, long style) {
        self->data_->setStyleValue(style, uikit::key);
        for (auto* s : {self->normal_.get(), self->highlighted_.get(), self->disabled_.get(), self->focused_.get()})
            s->resetValues(uikit::key);
    }
    static UIBarButtonItemStateAppearance* normal(A* self) { return self->normal_.get(); }
    static UIBarButtonItemStateAppearance* highlighted(A* self) { return self->highlighted_.get(); }
    static UIBarButtonItemStateAppearance* disabled(A* self) { return self->disabled_.get(); }
    static UIBarButtonItemStateAppearance* focused(A* self) { return self->focused_.get(); }
    static _UIBarAppearanceItemData* _data(A* self) { return self->data_.get(); }
    // A copy is made through initWithStyle:, then takes every state's values.
    static Ref<NSObject> copy(A* self) {
        Ref<A> made = objc::init(ref_cast<A>(objc::allocInstance(objc::object_getClass(self))), sel::initWithStyle,
                                 self->styleValue());
        if (!made) return nullptr;
        made->normal_->copyValues(self->normal_, uikit::key);
        made->highlighted_->copyValues(self->highlighted_, uikit::key);
        made->disabled_->copyValues(self->disabled_, uikit::key);
        made->focused_->copyValues(self->focused_, uikit::key);
        return made;
    }
    static bool isEqual(A* self, id other) {
        if (!sameClass(self, other)) return false;
        auto* o = static_cast<A*>(other);
        return self->styleValue() == o->styleValue() && objc::isEqual(self->normal_, o->normal_) &&
               objc::isEqual(self->highlighted_, o->highlighted_) && objc::isEqual(self->disabled_, o->disabled_) &&
               objc::isEqual(self->focused_, o->focused_);
    }
    static unsigned long hash(A* self) { return static_cast<unsigned long>(self->styleValue()); }
};

OBJC_IMPLEMENTATION(UIBarButtonItemAppearance) {
    objc::methods(cls, {
        objc::method<&Impl::init>(NSObject::sel::init),
        OBJC_METHOD(initWithStyle),
        OBJC_METHOD(initWithCoder),
        OBJC_METHOD(configureWithDefaultForStyle),
        OBJC_METHOD(normal),
        OBJC_METHOD(highlighted),
        OBJC_METHOD(disabled),
        OBJC_METHOD(focused),
        OBJC_METHOD(_data),
        objc::method<&Impl::copy>(NSObject::sel::copy),
        objc::method<&Impl::isEqual>(NSObject::sel::isEqual),
        objc::method<&Impl::hash>(NSObject::sel::hash),
    });
}

// UITabBarItemStateAppearance ----------------------------------------------------------------------

void UITabBarItemStateAppearance::copyValues(UITabBarItemStateAppearance* from, const uikit::Key&) {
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
    iconColor_ = badgeBackgroundColor_ = nullptr;
    titlePosition_ = badgePosition_ = badgeTitlePosition_ = UIOffsetZero;
}

struct UITabBarItemStateAppearance::Impl {
    using State = UITabBarItemStateAppearance;
    static Ref<NSObject> init(State* self) {
        Ref<NSObject> me = objc::sendSuper(self, State::class_(), NSObject::sel::init);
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
    static void setBadgeTextAttributes(State* self, NSDictionary* a) { self->badgeTextAttributes_ = storedAttributes(a); }
    static UIOffset badgeTitlePositionAdjustment(State* self) { return self->badgeTitlePosition_; }
    static void setBadgeTitlePositionAdjustment(State* self, UIOffset o) { self->badgeTitlePosition_ = o; }
    static bool isEqual(State* self, id other) {
        if (!sameClass(self, other)) return false;
        auto* o = static_cast<State*>(other);
        return objc::isEqual(self->titleTextAttributes_, o->titleTextAttributes_) &&
               sameOffset(self->titlePosition_, o->titlePosition_) && objc::isEqual(self->iconColor_, o->iconColor_) &&
               sameOffset(self->badgePosition_, o->badgePosition_) &&
               objc::isEqual(self->badgeBackgroundColor_, o->badgeBackgroundColor_) &&
               objc::isEqual(self->badgeTextAttributes_, o->badgeTextAttributes_) &&
               sameOffset(self->badgeTitlePosition_, o->badgeTitlePosition_);
    }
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
    switch (controlState) {
        case UIControlStateSelected: return selected_.get();
        case UIControlStateDisabled: return disabled_.get();
        case UIControlStateFocused: return focused_.get();
        default: return normal_.get();
    }
}

struct UITabBarItemAppearance::Impl {
    using A = UITabBarItemAppearance;
    static Ref<NSObject> init(A* self) { return objc::send(self, sel::initWithStyle, 0L); }
    static Ref<A> initWithStyle(A* self, long style) {
        Ref<NSObject> me = objc::sendSuper(self, A::class_(), NSObject::sel::init);
        if (!me) return nullptr;
        self->data_ = _UIBarAppearanceItemData::new_();
        self->data_->setStyleValue(style, uikit::key);
        self->normal_ = UITabBarItemStateAppearance::new_();
        self->selected_ = UITabBarItemStateAppearance::new_();
        self->disabled_ = UITabBarItemStateAppearance::new_();
        self->focused_ = UITabBarItemStateAppearance::new_();
        return Ref<A>(self);
    }
    static Ref<A> initWithCoder(A* self, NSCoder* coder) {
        long style = coder && objc::send(coder, NSCoder::sel::containsValueForKey, "UIStyle"_ns)
                         ? objc::send(coder, NSCoder::sel::decodeIntegerForKey, "UIStyle"_ns)
                         : 0;
        return objc::send(self, sel::initWithStyle, style);
    }
    static void configureWithDefaultForStyle(A* self, long style) {
        self->data_->setStyleValue(style, uikit::key);
        for (auto* s : {self->normal_.get(), self->selected_.get(), self->disabled_.get(), self->focused_.get()})
            s->resetValues(uikit::key);
    }
    static UITabBarItemStateAppearance* normal(A* self) { return self->normal_.get(); }
    static UITabBarItemStateAppearance* selected(A* self) { return self->selected_.get(); }
    static UITabBarItemStateAppearance* disabled(A* self) { return self->disabled_.get(); }
    static UITabBarItemStateAppearance* focused(A* self) { return self->focused_.get(); }
    static _UIBarAppearanceItemData* _data(A* self) { return self->data_.get(); }
    static Ref<NSObject> copy(A* self) {
        Ref<A> made = objc::init(ref_cast<A>(objc::allocInstance(objc::object_getClass(self))), sel::initWithStyle,
                                 self->styleValue());
        if (!made) return nullptr;
        made->normal_->copyValues(self->normal_, uikit::key);
        made->selected_->copyValues(self->selected_, uikit::key);
        made->disabled_->copyValues(self->disabled_, uikit::key);
        made->focused_->copyValues(self->focused_, uikit::key);
        return made;
    }
    static bool isEqual(A* self, id other) {
        if (!sameClass(self, other)) return false;
        auto* o = static_cast<A*>(other);
        return self->styleValue() == o->styleValue() && objc::isEqual(self->normal_, o->normal_) &&
               objc::isEqual(self->selected_, o->selected_) && objc::isEqual(self->disabled_, o->disabled_) &&
               objc::isEqual(self->focused_, o->focused_);
    }
    static unsigned long hash(A* self) { return static_cast<unsigned long>(self->styleValue()); }
};

OBJC_IMPLEMENTATION(UITabBarItemAppearance) {
    objc::methods(cls, {
        objc::method<&Impl::init>(NSObject::sel::init),
        OBJC_METHOD(initWithStyle),
        OBJC_METHOD(initWithCoder),
        OBJC_METHOD(configureWithDefaultForStyle),
        OBJC_METHOD(normal),
        OBJC_METHOD(selected),
        OBJC_METHOD(disabled),
        OBJC_METHOD(focused),
        OBJC_METHOD(_data),
        objc::method<&Impl::copy>(NSObject::sel::copy),
        objc::method<&Impl::isEqual>(NSObject::sel::isEqual),
        objc::method<&Impl::hash>(NSObject::sel::hash),
    });
}
