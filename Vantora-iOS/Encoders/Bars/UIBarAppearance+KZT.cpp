/*
 * Hooks three initialisers and three background-configuring methods of UIBarAppearance, so that an
 * appearance is registered for capture and carries a number for its last background setup. The
 * hooks write that number by message into an associated object on the appearance, and the value
 * lookup reads it back the same way. Both directions therefore need the accessors registered at
 * the end of the file. The description list and the value lookup work as a pair: a name offered by
 * the first is answered by the second.
 */
#include "Encoders/Bars/UIBarAppearance+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Support/KZT_Swizzle.h"

NSString* const KZTBackgroundColorPropertyName = "kztBackgroundColor"_ns;
NSString* const KZTBackgroundImagePropertyName = "kztBackgroundImage"_ns;
NSString* const KZTBackgroundImageContentModePropertyName = "kztBackgroundImageContentMode"_ns;
NSString* const KZTShadowColorPropertyName = "kztShadowColor"_ns;
NSString* const KZTShadowImagePropertyName = "kztShadowImage"_ns;
NSString* const KZTBarAppearanceConfigureWithTypePropertyName = "kztBarAppearanceConfigureWithType"_ns;

namespace {
using BA = UIBarAppearance::sel;
namespace bars = kzt::bars;

// Declared here as a bare selector because the question is put to an object of any class, after a
// check that it responds.
const objc::Sel<bool()> kIsDefault{"kzt_isDefault"};

void setType(UIBarAppearance* a, long type) { objc::send(a, UIBarAppearance_KZT::sel::setKzt_configureWithType, type); }
// Runs before the platform's initialiser. If that initialiser calls a configure method itself, the
// number recorded there survives; a reset placed afterwards would wipe it back to 0.
void registerAndReset(UIBarAppearance* a) {
    ::kzt_setUpObservation(a);
    setType(a, 0);
}
}  // namespace

Ref<NSString> KZTNonDefaultAppearanceIdentifier(const Ref<objc_object>& appearance) {
    if (!appearance) return nullptr;
    // The responds check must come first, as Objective-C raises on a message the receiver does not
    // implement. An object without kzt_isDefault counts as not default and so gets an identifier.
    if (bars::responds(appearance, kIsDefault.sel()) && objc::send(appearance, kIsDefault)) return nullptr;
    return bars::identifierOf(appearance);
}

struct UIBarAppearance_KZT::Impl {
    // These slots are filled by the load category below. Each replacement ends in a call through
    // its own slot, which is how the platform's behaviour is kept.
    static inline objc::Imp<Ref<UIBarAppearance>(long)> previousInitWithIdiom;
    static inline objc::Imp<Ref<UIBarAppearance>(UIBarAppearance*)> previousInitWithBarAppearance;
    static inline objc::Imp<Ref<UIBarAppearance>(NSCoder*)> previousInitWithCoder;
    static inline objc::Imp<void()> previousDefault, previousOpaque, previousTransparent;

    static Ref<UIBarAppearance> initWithIdiom(UIBarAppearance* self, long idiom) {
        registerAndReset(self);
        return previousInitWithIdiom(self, BA::initWithIdiom, idiom);
    }
    // A copy has its source's background, and so its configure type.
    static Ref<UIBarAppearance> initWithBarAppearance(UIBarAppearance* self, UIBarAppearance* source) {
        registerAndReset(self);
        Ref<UIBarAppearance> made = previousInitWithBarAppearance(self, BA::initWithBarAppearance, source);
        // Done after the initialiser, so the source's number wins over the 0 from registerAndReset
        // and over anything recorded meanwhile: a source set up as opaque gives the copy 2. The
        // number goes on the returned object, since an initialiser may return another one than
        // self. A nil source leaves the number as it stands.
        if (made && source) setType(made, objc::send(source, UIBarAppearance_KZT::sel::kzt_configureWithType));
        return made;
    }
    // The number is not read from the coder: a decoded appearance has 0 unless the platform's
    // initialiser goes through one of the configure methods.
    static Ref<UIBarAppearance> initWithCoder(UIBarAppearance* self, NSCoder* coder) {
        registerAndReset(self);
        return previousInitWithCoder(self, BA::initWithCoder, coder);
    }
    // The last call decides: transparent and then default leaves 3, then 1. As recording precedes
    // the call on, a configure method that reached another hooked one would end with the inner
    // number.
    static void configureWithDefaultBackground(UIBarAppearance* self) {
        setType(self, 1);
        previousDefault(self, BA::configureWithDefaultBackground);
    }
    static void configureWithOpaqueBackground(UIBarAppearance* self) {
        setType(self, 2);
        previousOpaque(self, BA::configureWithOpaqueBackground);
    }
    static void configureWithTransparentBackground(UIBarAppearance* self) {
        setType(self, 3);
        previousTransparent(self, BA::configureWithTransparentBackground);
    }

    static long kzt_configureWithType(UIBarAppearance* self) {
        // The selector's address is only a key here, and the setter must use the same one. A
        // result of 0 can mean a stored 0 or no number at all.
        auto number = objc::dyn<NSNumber>(objc::objc_getAssociatedObject(self, UIBarAppearance_KZT::sel::kzt_configureWithType.sel()));
        return number ? number->integerValue() : 0;
    }
    static void setKzt_configureWithType(UIBarAppearance* self, long type) {
        Ref<NSNumber> boxed = NSInt(type);
        // The association takes an object, hence the boxing, and its retain keeps the number alive
        // once the local Ref is gone.
        objc::objc_setAssociatedObject(self, UIBarAppearance_KZT::sel::kzt_configureWithType.sel(), boxed, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    }

    // Keep this list in step with the lookup below: a name added here without a branch there would
    // be described but always read as nil.
    static Ref<NSArray> kzt_propertyDescriptions(Class) {
        return NSArray::of(bars::describeColor(KZTBackgroundColorPropertyName), bars::describeImage(KZTBackgroundImagePropertyName),
                           bars::describe(KZTBackgroundImageContentModePropertyName, "UIViewContentMode"_ns,
                                          KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger),
                           bars::describeColor(KZTShadowColorPropertyName), bars::describeImage(KZTShadowImagePropertyName),
                           bars::describe(KZTBarAppearanceConfigureWithTypePropertyName, "NSInteger"_ns,
                                          KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger));
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class, NSString* name, id object) {
        auto* a = objc::dyn<UIBarAppearance>(static_cast<NSObject*>(object));
        if (!a) return nil;
        // Names are compared as pointers, so a caller has to pass the constant itself and not
        // merely a string with equal text.
        if (name == KZTBackgroundColorPropertyName) return objc::send(a, BA::backgroundColor);
        if (name == KZTBackgroundImagePropertyName) return objc::send(a, BA::backgroundImage);
        if (name == KZTBackgroundImageContentModePropertyName) return NSInt(objc::send(a, BA::backgroundImageContentMode));
        if (name == KZTShadowColorPropertyName) return objc::send(a, BA::shadowColor);
        if (name == KZTShadowImagePropertyName) return objc::send(a, BA::shadowImage);
        if (name == KZTBarAppearanceConfigureWithTypePropertyName) return NSInt(objc::send(a, UIBarAppearance_KZT::sel::kzt_configureWithType));
        return nil;
    }
};

OBJC_CATEGORY_LOAD(UIBarAppearance, KZT) {
    using Impl = UIBarAppearance_KZT::Impl;
    Impl::previousInitWithIdiom = KZTReplaceMethod<&Impl::initWithIdiom>(cls, BA::initWithIdiom);
    Impl::previousInitWithBarAppearance = KZTReplaceMethod<&Impl::initWithBarAppearance>(cls, BA::initWithBarAppearance);
    Impl::previousInitWithCoder = KZTReplaceMethod<&Impl::initWithCoder>(cls, BA::initWithCoder);
    Impl::previousDefault = KZTReplaceMethod<&Impl::configureWithDefaultBackground>(cls, BA::configureWithDefaultBackground);
    Impl::previousOpaque = KZTReplaceMethod<&Impl::configureWithOpaqueBackground>(cls, BA::configureWithOpaqueBackground);
    Impl::previousTransparent = KZTReplaceMethod<&Impl::configureWithTransparentBackground>(cls, BA::configureWithTransparentBackground);
}

OBJC_CATEGORY(UIBarAppearance, KZT) {
    using Impl = UIBarAppearance_KZT::Impl;
    // Adding the two class methods alone would not make conformsToProtocol: answer YES; the
    // protocol has to be added to the class as well.
    objc::class_addProtocol(cls, KZTObjectProtocol::protocol());
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}

// The hooks above reach the number only through these two selectors, so they depend on this
// registration.
OBJC_CATEGORY(UIBarAppearance, AssociatedObject) {
    using Impl = UIBarAppearance_KZT::Impl;
    using sel = UIBarAppearance_KZT::sel;
    objc::methods(cls, {
        OBJC_METHOD(kzt_configureWithType),
        OBJC_METHOD(setKzt_configureWithType),
    });
}
