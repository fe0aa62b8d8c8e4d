#include "UIKit/UITraitCollection.h"

#include <mutex>

#include "Foundation/NSError.h"
#include "UIKit/UIScreen.h"

NSString* const UIContentSizeCategoryUnspecified = "_UICTContentSizeCategoryUnspecified"_ns;
NSString* const UIContentSizeCategoryLarge = "UICTContentSizeCategoryL"_ns;

namespace {

// Combines b over a: every trait b specifies wins.
UITraitCollection::Values merged(UITraitCollection::Values a, const UITraitCollection::Values& b) {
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

std::mutex& currentLock() {
    static auto* m = new std::mutex;
    return *m;
}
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

Ref<UITraitCollection> UITraitCollection::traitCollectionWithTraitsFromCollections(NSArray* collections) {
    Values v;
    if (collections)
        for (auto* t : collections->of<UITraitCollection>())
            if (auto* tc = objc::dyn<UITraitCollection>(static_cast<NSObject*>(t))) v = merged(v, tc->v_);
    return withValues(v);
}

Ref<UITraitCollection> UITraitCollection::currentTraitCollection() {
    {
        std::lock_guard<std::mutex> g(currentLock());
        if (currentSlot()) return currentSlot();
    }
    return UIScreen::mainScreen()->traitCollection();
}

void UITraitCollection::setCurrentTraitCollection(UITraitCollection* traits) {
    std::lock_guard<std::mutex> g(currentLock());
    currentSlot() = traits;
}

OBJC_IMPLEMENTATION(UITraitCollection) {
#define TRAIT_GETTER(name) objc::addMethod(cls, sel::name, [](UITraitCollection* self) { return self->v_.name; });
    TRAIT_GETTER(userInterfaceIdiom)
    TRAIT_GETTER(userInterfaceStyle)
    TRAIT_GETTER(displayScale)
    TRAIT_GETTER(horizontalSizeClass)
    TRAIT_GETTER(verticalSizeClass)
    TRAIT_GETTER(layoutDirection)
    TRAIT_GETTER(forceTouchCapability)
    TRAIT_GETTER(displayGamut)
    TRAIT_GETTER(accessibilityContrast)
    TRAIT_GETTER(userInterfaceLevel)
    TRAIT_GETTER(legibilityWeight)
#undef TRAIT_GETTER
    objc::addMethod(cls, sel::preferredContentSizeCategory, [](UITraitCollection* self) -> Ref<NSString> {
        if (self->v_.preferredContentSizeCategory.empty()) return UIContentSizeCategoryUnspecified;
        return NSStr(self->v_.preferredContentSizeCategory);
    });
    // Every trait that the argument specifies has the same value here.
    objc::addMethod(cls, sel::containsTraitsInCollection, [](UITraitCollection* self, UITraitCollection* other) {
        if (!other) return YES;
        return merged(self->v_, other->v_) == self->v_;
    });
    objc::addMethod(cls, NSObject::sel::isEqual, [](UITraitCollection* self, id other) {
        auto* o = objc::dyn<UITraitCollection>(other);
        return o && o->v_ == self->v_;
    });
    objc::addMethod(cls, NSObject::sel::hash, [](UITraitCollection* self) {
        return static_cast<unsigned long>(self->v_.userInterfaceIdiom * 31 + self->v_.userInterfaceStyle * 7 +
                                          long(self->v_.displayScale) * 3 + self->v_.horizontalSizeClass);
    });
    objc::addMethod(cls, NSObject::sel::description, [](UITraitCollection* self) {
        const Values& v = self->v_;
        return NSString::stringWithFormat(
            "<UITraitCollection: %p; UserInterfaceIdiom = %ld, DisplayScale = %g, HorizontalSizeClass = %ld, "
            "VerticalSizeClass = %ld, UserInterfaceStyle = %ld, LayoutDirection = %ld, PreferredContentSizeCategory = %s>",
            static_cast<const void*>(self), v.userInterfaceIdiom, v.displayScale, v.horizontalSizeClass,
            v.verticalSizeClass, v.userInterfaceStyle, v.layoutDirection,
            v.preferredContentSizeCategory.empty() ? "_UICTContentSizeCategoryUnspecified"
                                                   : v.preferredContentSizeCategory.c_str());
    });
}
