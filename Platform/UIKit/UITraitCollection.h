// UITraitCollection: the traits of an environment (idiom, appearance, scale, size classes, text
// size, direction). Values are fixed once made; each trait is a runtime getter, so key-value coding
// reads them. "Unspecified" values do not take part in containment or combination.
#pragma once

#include <string>

#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"
#include "UIKit/UIGeometry.h"

// Declares the object that carries an environment's traits, along with the enums that number them.
// A plain `Values` struct holds the data, and one copy of it sits in each collection. The inline
// getters reach a trait by sending the matching selector from `sel`, while `values()` hands back
// the stored struct directly with no send. Collections come from the static factories, and code
// that needs several traits together can go through `withValues`.
enum UIUserInterfaceStyle : long { UIUserInterfaceStyleUnspecified = 0, UIUserInterfaceStyleLight = 1, UIUserInterfaceStyleDark = 2 };
enum UIUserInterfaceSizeClass : long {
    UIUserInterfaceSizeClassUnspecified = 0,
    UIUserInterfaceSizeClassCompact = 1,
    UIUserInterfaceSizeClassRegular = 2,
};
// Unspecified is -1 here because 0 already means left to right. A zeroed field would therefore
// read as a definite direction, unlike style and size class, where 0 is unspecified.
enum UITraitEnvironmentLayoutDirection : long {
    UITraitEnvironmentLayoutDirectionUnspecified = -1,
    UITraitEnvironmentLayoutDirectionLeftToRight = 0,
    UITraitEnvironmentLayoutDirectionRightToLeft = 1,
};

OBJC_EXPORT extern NSString* const UIContentSizeCategoryUnspecified;  // "_UICTContentSizeCategoryUnspecified"
OBJC_EXPORT extern NSString* const UIContentSizeCategoryLarge;        // "UICTContentSizeCategoryL"

class OBJC_EXPORT UITraitCollection : public NSObject {
    OBJC_CLASS(UITraitCollection, NSObject)
public:
    // The defaults differ by field: a default-made `Values` has style 0, scale 0, direction -1 and
    // an empty category, so no single sentinel test covers them all.
    struct Values {
        long userInterfaceIdiom = UIUserInterfaceIdiomUnspecified;
        long userInterfaceStyle = UIUserInterfaceStyleUnspecified;
        CGFloat displayScale = 0;
        long horizontalSizeClass = UIUserInterfaceSizeClassUnspecified;
        long verticalSizeClass = UIUserInterfaceSizeClassUnspecified;
        long layoutDirection = UITraitEnvironmentLayoutDirectionUnspecified;
        long forceTouchCapability = 0;
        // For this and the next three traits 0 is a real setting (sRGB, normal contrast, base
        // level, regular weight), so the unspecified default has to be -1.
        long displayGamut = -1;
        long accessibilityContrast = -1;
        long userInterfaceLevel = -1;
        long legibilityWeight = -1;
        std::string preferredContentSizeCategory;  // empty: unspecified
        // Compares member by member, so a field added above joins the comparison by itself.
        // Unspecified counts as an ordinary value: a dark style against an unspecified one is
        // unequal, so this is stricter than containment.
        bool operator==(const Values&) const = default;
    };

    // Inheriting from `NSObject::sel` keeps the base selectors reachable as
    // `UITraitCollection::sel::...`.
    struct sel : NSObject::sel {
        static inline const objc::Sel<long()> userInterfaceIdiom{"userInterfaceIdiom"};
        static inline const objc::Sel<long()> userInterfaceStyle{"userInterfaceStyle"};
        static inline const objc::Sel<CGFloat()> displayScale{"displayScale"};
        static inline const objc::Sel<long()> horizontalSizeClass{"horizontalSizeClass"};
        static inline const objc::Sel<long()> verticalSizeClass{"verticalSizeClass"};
        static inline const objc::Sel<long()> layoutDirection{"layoutDirection"};
        static inline const objc::Sel<long()> forceTouchCapability{"forceTouchCapability"};
        static inline const objc::Sel<long()> displayGamut{"displayGamut"};
        static inline const objc::Sel<long()> accessibilityContrast{"accessibilityContrast"};
        static inline const objc::Sel<long()> userInterfaceLevel{"userInterfaceLevel"};
        static inline const objc::Sel<long()> legibilityWeight{"legibilityWeight"};
        static inline const objc::Sel<Ref<NSString>()> preferredContentSizeCategory{"preferredContentSizeCategory"};
        // The trailing colon belongs to the selector's name and marks its one argument.
        static inline const objc::Sel<bool(UITraitCollection*)> containsTraitsInCollection{"containsTraitsInCollection:"};
    };

    static Ref<UITraitCollection> withValues(const Values& v);
    // The platform's class factories.
    static Ref<UITraitCollection> traitCollectionWithUserInterfaceStyle(long style);
    static Ref<UITraitCollection> traitCollectionWithUserInterfaceIdiom(long idiom);
    static Ref<UITraitCollection> traitCollectionWithDisplayScale(CGFloat scale);
    static Ref<UITraitCollection> traitCollectionWithHorizontalSizeClass(long sizeClass);
    static Ref<UITraitCollection> traitCollectionWithVerticalSizeClass(long sizeClass);
    // Later collections' specified traits override earlier ones'.
    static Ref<UITraitCollection> traitCollectionWithTraitsFromCollections(NSArray* collections);
    // The collection of the code running now (the main thread's; defaults to the main screen's).
    static Ref<UITraitCollection> currentTraitCollection();
    static void setCurrentTraitCollection(UITraitCollection* traits);

    // These wrappers dispatch at run time, so an override or a replaced method is what answers.
    long userInterfaceIdiom() { return objc::send(this, sel::userInterfaceIdiom); }
    long userInterfaceStyle() { return objc::send(this, sel::userInterfaceStyle); }
    CGFloat displayScale() { return objc::send(this, sel::displayScale); }
    long horizontalSizeClass() { return objc::send(this, sel::horizontalSizeClass); }
    long verticalSizeClass() { return objc::send(this, sel::verticalSizeClass); }
    long layoutDirection() { return objc::send(this, sel::layoutDirection); }
    Ref<NSString> preferredContentSizeCategory() { return objc::send(this, sel::preferredContentSizeCategory); }
    bool containsTraitsInCollection(UITraitCollection* other) {
        return objc::send(this, sel::containsTraitsInCollection, other);
    }

    // The reference points into this object, so it must not outlive the collection. Overridden
    // getters are not consulted.
    const Values& values() const { return v_; }

private:
    Values v_;
};
