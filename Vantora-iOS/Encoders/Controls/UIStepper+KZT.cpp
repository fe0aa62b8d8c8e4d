/*
 * Adds a stepper's three private image tables to what is recorded about it. The description method
 * appends one text entry per table to the base list, and the value method takes such an entry's
 * name and returns the encoded table. Names it doesn't know, and calls without an object, go on to
 * the base lookup.
 */
#include "Encoders/Controls/UIStepper+KZT.h"

#include "Encoders/Values/UIImage+KZT.h"
#include "Support/KZTSafeKeyValue.h"

NSString* const KZTBackgroundImagesEncodedStringPropertyName = "kztBackgroundImagesEncodedString"_ns;
NSString* const KZTIncrementImagesEncodedStringPropertyName = "kztIncrementImagesEncodedString"_ns;
NSString* const KZTDecrementImagesEncodedStringPropertyName = "kztDecrementImagesEncodedString"_ns;

namespace {

// One test covers a missing key, a value that is no dictionary and an empty table, and all three
// answer nil. `value` must stay in scope until the encoding is done, because `table` is a plain
// pointer to the same object.
Ref<NSObject> encodedTable(id stepper, NSString* key) {
    Ref<NSObject> value = KZTValueForKeyPathOrNil(stepper, key);
    auto* table = objc::dyn<NSDictionary>(value.get());
    if (!table || table->count() == 0) return nil;
    return kzt_encodedStringFromImagesForState(table);
}

Ref<NSDictionary> stringDescription(NSString* name) {
    return KZTPropertyDescription(name, "NSString"_ns, KZTLogicalPropertyTypeString, kUTTypePlainText);
}

}  // namespace

struct UIStepper_KZT::Impl {
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UIStepper::class_());
        // Each name listed here needs its branch in the value method below, or the base lookup is
        // asked for it.
        return KZTAppendPropertyDescriptions(base, {stringDescription(KZTBackgroundImagesEncodedStringPropertyName),
                                                    stringDescription(KZTIncrementImagesEncodedStringPropertyName),
                                                    stringDescription(KZTDecrementImagesEncodedStringPropertyName)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (object) {
            if (name == KZTBackgroundImagesEncodedStringPropertyName) return encodedTable(object, "_backgroundImages"_ns);
            if (name == KZTIncrementImagesEncodedStringPropertyName) return encodedTable(object, "_incrementImages"_ns);
            if (name == KZTDecrementImagesEncodedStringPropertyName) return encodedTable(object, "_decrementImages"_ns);
        }
        return KZTBaseValueForProperty(self, UIStepper::class_(), name, object);
    }
};

OBJC_CATEGORY(UIStepper, KZT) {
    using Impl = UIStepper_KZT::Impl;
    using PS = KZTObjectProtocol::sel;
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
