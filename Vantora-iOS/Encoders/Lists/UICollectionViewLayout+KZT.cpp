/*
 * Puts the observation set-up in front of both initialisers of the layout base class and closes
 * the property lookup for layouts. The load step keeps the previous initialisers in static
 * members, and the replacements hand over to them.
 */
#include "Encoders/Lists/UICollectionViewLayout+KZT.h"

#include "Encoders/Protocol/NSObject+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/UICollectionViewLayout.h"

namespace {
}  // namespace

struct UICollectionViewLayout_KZT::Impl {
    static inline objc::Imp<Ref<NSObject>()> previousInit;
    static inline objc::Imp<Ref<NSObject>(NSCoder*)> previousInitWithCoder;
    // The set-up receives an object that is allocated but not yet initialised, so it must not rely
    // on any state of the layout.
    static Ref<NSObject> init(UICollectionViewLayout* self) {
        ::kzt_setUpObservation(self);
        return previousInit(self, NSObject::sel::init);
    }
    static Ref<NSObject> initWithCoder(UICollectionViewLayout* self, NSCoder* coder) {
        ::kzt_setUpObservation(self);
        return previousInitWithCoder(self, UICollectionViewLayout::sel::initWithCoder, coder);
    }
    // An empty array and not null, so a caller can go through the list without a check.
    static Ref<NSArray> kzt_propertyDescriptions(Class) { return NSArray::array(); }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class, NSString*, id) { return nullptr; }
};

OBJC_CATEGORY_LOAD(UICollectionViewLayout, KZT) {
    using Impl = UICollectionViewLayout_KZT::Impl;
    Impl::previousInit = KZTReplaceMethod<&Impl::init>(cls, NSObject::sel::init);
    Impl::previousInitWithCoder = KZTReplaceMethod<&Impl::initWithCoder>(cls, UICollectionViewLayout::sel::initWithCoder);
}

OBJC_CATEGORY(UICollectionViewLayout, KZT) {
    using Impl = UICollectionViewLayout_KZT::Impl;
    // Adopted at run time, so a conformance check succeeds for layouts and their subclasses.
    objc::class_addProtocol(cls, KZTObjectProtocol::protocol());
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
