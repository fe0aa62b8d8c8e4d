/*
 * Holds a set of interface traits as one plain value struct, in which a field left at its default
 * means unspecified. The factories each fill a struct and wrap it through withValues, and
 * collections are combined by laying one struct over another, where the later specified value
 * wins. The same merge also answers whether one collection contains another's traits. A single
 * current collection is shared by the whole process behind a lock, with the main screen's traits
 * as the fallback.
 */
#include "UIKit/UITraitCollection.h"

#include <mutex>

#include "Foundation/NSError.h"
#include "UIKit/UIScreen.h"

// description spells this text out again as a C string, so the two must be changed together.
NSString* const UIContentSizeCategoryUnspecified = "_UICTContentSizeCategoryUnspecified"_ns;
NSString* const UIContentSizeCategoryLarge = "UICTContentSizeCategoryL"_ns;

namespace {

// Combines b over a: every trait b specifies wins.
UITraitCollection::Values merged(UITraitCollection::Values a, const UITraitCollection::Values& b) {
    // A default struct supplies each field's unspecified marker. Because such fields are skipped,
    // b can replace a trait of a but never clear it: style 1 and scale 2 under a b with only style
    // 2 gives style 2 and scale 2. A trait added to Values needs its own line here, or it is lost
    // when combining and ignored by containsTraitsInCollection.
    const UITraitCollection::Values unspecified;
    if (b.userInterfaceIdiom != unspecified.userInterfaceIdiom) a.userInterfaceIdiom = b.userInterfaceIdiom;
    if (b.userInterfaceStyle != unspecified.userInterfaceStyle) a.userInterfaceStyle = b.userInterfaceStyle;
    if (b.displayScale != unspecified.displayScale) a.displayScale = b.displayScale;
    if (b.horizontalSizeClass != unspecified.horizontalSizeClass) a.horizontalSizeClass = b.horizontalSizeClass;
    if (b.verticalSizeClass != unspecified.verticalSizeClass) a.verticalSizeClass = b.verticalSizeClass;
    if (b.layoutDirection != unspecified.layoutDirection) a.layoutDirection = b.layoutDirection;
    if (b.forceTouchCapability != unspecified.forceTouchCapability) a.forceTouchCapability = b.forceTouchCapability;
    if (b.displayGamut != unspecified.displayGamut) a.displayGamut = b.displayGamut;
    if (b.accessibilityContrast != unspecified.accessibilityContrast) a.accessibilityContrast = b.accessibilityContrast;
    if (b.userInterfaceLevel != unspecified.userInterfaceLevel) a.userInterfaceLevel = b.userInterfaceLevel;
    if (b.legibilityWeight != unspecified.legibilityWeight) a.legibilityWeight = b.legibilityWeight;
    if (!b.preferredContentSizeCategory.empty()) a.preferredContentSizeCategory = b.preferredContentSizeCategory;
    return a;
}

// Allocated once and never freed, so it stays usable while static objects are being destroyed at
// exit.
std::mutex& currentLock() {
    static auto* m = new std::mutex;
    return *m;
}
// Reached only with currentLock() held. It is also never freed, for the same reason as the lock.
Ref<UITraitCollection>& currentSlot() {
    static auto* r = new Ref<UITraitCollection>;
    return *r;
}

}  // namespace

Ref<UITraitCollection> UITraitCollection::withValues(const Values& v) {
    Ref<UITraitCollection> t = ref_cast<UITraitCollection>(objc::init(alloc(), NSObject::sel::init));
    t->v_ = v;
    return t;
}

// Like the four factories after it, this specifies one trait and leaves the others unspecified,
// ready to be combined by traitCollectionWithTraitsFromCollections.
Ref<UITraitCollection> UITraitCollection::traitCollectionWithUserInterfaceStyle(long style) {
    Values v;
    v.userInterfaceStyle = style;
    return withValues(v);
}
Ref<UITraitCollection> UITraitCollection::traitCollectionWithUserInterfaceIdiom(long idiom) {
    Values v;
    v.userInterfaceIdiom = idiom;
    return withValues(v);
}
Ref<UITraitCollection> UITraitCollection::traitCollectionWithDisplayScale(CGFloat scale) {
    Values v;
    v.displayScale = scale;
    return withValues(v);
}
Ref<UITraitCollection> UITraitCollection::traitCollectionWithHorizontalSizeClass(long sizeClass) {
    Values v;
    v.horizontalSizeClass = sizeClass;
    return withValues(v);
}
Ref<UITraitCollection> UITraitCollection::traitCollectionWithVerticalSizeClass(long sizeClass) {
    Values v;
    v.verticalSizeClass = sizeClass;
    return withValues(v);
}

// Merged from left to right, so on a conflict the last collection wins: style 1 followed by style
// 2 gives 2. Elements of other classes are skipped, and a nil or empty array gives a collection
// with nothing specified.
Ref<UITraitCollection> UITraitCollection::traitCollectionWithTraitsFromCollections(NSArray* collections) {
    Values v;
    if (collections)
        for (auto* t : collections->of<UITraitCollection>())
            if (auto* tc = objc::dyn<UITraitCollection>(static_cast<NSObject*>(t))) v = merged(v, tc->v_);
    return withValues(v);
}

Ref<UITraitCollection> UITraitCollection::currentTraitCollection() {
    {
        // The inner block releases the lock before the screen is asked. std::mutex is not
        // recursive, so if that call came back here with the lock held, the thread would block on
        // itself.
        std::lock_guard<std::mutex> g(currentLock());
        if (currentSlot()) return currentSlot();
    }
    return UIScreen::mainScreen()->traitCollection();
}

// Nil empties the slot, and currentTraitCollection goes back to the main screen's traits. The
// value is seen by every thread, not just the caller's.
void UITraitCollection::setCurrentTraitCollection(UITraitCollection* traits) {
    std::lock_guard<std::mutex> g(currentLock());
    currentSlot() = traits;
}

struct UITraitCollection::Impl {
    // The getter of one trait.
    template <auto Field>
    static auto trait(UITraitCollection* self) {
        return self->v_.*Field;
    }
    static Ref<NSString> preferredContentSizeCategory(UITraitCollection* self) {
        // The struct marks an unspecified category by an empty string; callers get the named
        // constant instead.
        if (self->v_.preferredContentSizeCategory.empty()) return UIContentSizeCategoryUnspecified;
        return NSStr(self->v_.preferredContentSizeCategory);
    }
    static bool containsTraitsInCollection(UITraitCollection* self, UITraitCollection* other) {
        if (!other) return YES;
        // Laying other over self changes nothing exactly when every trait other specifies already
        // has that value here. With style 2 and scale 3 here, an other of style 2 passes, while
        // style 1 alters the merge and fails. Nil specifies nothing, so it passes above.
        return merged(self->v_, other->v_) == self->v_;
    }
    static bool isEqual(UITraitCollection* self, id other) {
        // Nil or an object of another class yields a null pointer and so compares unequal.
        auto* o = objc::dyn<UITraitCollection>(other);
        return o && o->v_ == self->v_;
    }
    static unsigned long hash(UITraitCollection* self) {
        // Uses only some of the fields that isEqual compares, so equal collections hash alike but
        // unequal ones may too, such as two that differ only in vertical size class. The scale is
        // cut to a whole number: 2 and 2.5 both add 6. Idiom 1, style 2, scale 3 and horizontal
        // class 1 give 31 + 14 + 9 + 1 = 55.
        return static_cast<unsigned long>(self->v_.userInterfaceIdiom * 31 + self->v_.userInterfaceStyle * 7 +
                                          long(self->v_.displayScale) * 3 + self->v_.horizontalSizeClass);
    }
    static Ref<NSString> description(UITraitCollection* self) {
        // A reference, not a copy, so the category's c_str() below points into self and stays
        // valid during formatting. Arguments must keep the order and types of the format string.
        const Values& v = self->v_;
        return NSString::stringWithFormat(
            "<UITraitCollection: %p; UserInterfaceIdiom = %ld, DisplayScale = %g, HorizontalSizeClass = %ld, "
            "VerticalSizeClass = %ld, UserInterfaceStyle = %ld, LayoutDirection = %ld, PreferredContentSizeCategory = %s>",
            static_cast<const void*>(self), v.userInterfaceIdiom, v.displayScale, v.horizontalSizeClass,
            v.verticalSizeClass, v.userInterfaceStyle, v.layoutDirection,
            v.preferredContentSizeCategory.empty() ? "_UICTContentSizeCategoryUnspecified"
                                                   : v.preferredContentSizeCategory.c_str());
    }
};

OBJC_IMPLEMENTATION(UITraitCollection) {
    objc::methods(cls, {
        objc::method<&Impl::trait<&Values::userInterfaceIdiom>>(sel::userInterfaceIdiom),
        objc::method<&Impl::trait<&Values::userInterfaceStyle>>(sel::userInterfaceStyle),
        objc::method<&Impl::trait<&Values::displayScale>>(sel::displayScale),
        objc::method<&Impl::trait<&Values::horizontalSizeClass>>(sel::horizontalSizeClass),
        objc::method<&Impl::trait<&Values::verticalSizeClass>>(sel::verticalSizeClass),
        objc::method<&Impl::trait<&Values::layoutDirection>>(sel::layoutDirection),
        objc::method<&Impl::trait<&Values::forceTouchCapability>>(sel::forceTouchCapability),
        objc::method<&Impl::trait<&Values::displayGamut>>(sel::displayGamut),
        objc::method<&Impl::trait<&Values::accessibilityContrast>>(sel::accessibilityContrast),
        objc::method<&Impl::trait<&Values::userInterfaceLevel>>(sel::userInterfaceLevel),
        objc::method<&Impl::trait<&Values::legibilityWeight>>(sel::legibilityWeight),
    });
    objc::methods(cls, {
        OBJC_METHOD(preferredContentSizeCategory),
        // Every trait that the argument specifies has the same value here.
        OBJC_METHOD(containsTraitsInCollection),
        objc::method<&Impl::isEqual>(NSObject::sel::isEqual),
        objc::method<&Impl::hash>(NSObject::sel::hash),
        objc::method<&Impl::description>(NSObject::sel::description),
    });
}
