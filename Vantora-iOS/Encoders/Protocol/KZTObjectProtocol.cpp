/*
 * Holds the shared vocabulary and plumbing of the property descriptions: the dictionary keys, the
 * type and format tags, the registered protocol, and the helpers that build, chain and query
 * descriptions. An encoder builds its entries with KZTPropertyDescription and appends them to the
 * list its base class answers. A reader starts from an object, asks its class for the list, then
 * passes a name from it back to get the value. Both directions rely on class methods, so the calls
 * go to classes and metaclasses rather than to instances.
 */
#include "Encoders/Protocol/KZTObjectProtocol.h"

// The builder below writes these keys, so a change to their text changes the dictionaries that
// every encoder using it produces.
NSString* const KZTPropertyNameKey = "propertyName"_ns;
NSString* const KZTPropertyRuntimeTypeKey = "propertyRuntimeType"_ns;
NSString* const KZTPropertyLogicalTypeKey = "propertyLogicalType"_ns;
NSString* const KZTPropertyFormatKey = "propertyFormat"_ns;
NSString* const KZTPropertyValueKey = "propertyValue"_ns;

NSString* const KZTLogicalPropertyTypeBool = "DebugHierarchyLogicalPropertyTypeBool"_ns;
NSString* const KZTLogicalPropertyTypeNumber = "DebugHierarchyLogicalPropertyTypeNumber"_ns;
NSString* const KZTLogicalPropertyTypeEnum = "DebugHierarchyLogicalPropertyTypeEnum"_ns;
NSString* const KZTLogicalPropertyTypeString = "DebugHierarchyLogicalPropertyTypeString"_ns;
NSString* const KZTLogicalPropertyTypeColor = "DebugHierarchyLogicalPropertyTypeColor"_ns;
NSString* const KZTLogicalPropertyTypeImage = "DebugHierarchyLogicalPropertyTypeImage"_ns;
NSString* const KZTLogicalPropertyTypePoint = "DebugHierarchyLogicalPropertyTypePoint"_ns;
NSString* const KZTLogicalPropertyTypeSize = "DebugHierarchyLogicalPropertyTypeSize"_ns;
NSString* const KZTLogicalPropertyTypeOffset = "DebugHierarchyLogicalPropertyTypeOffset"_ns;
NSString* const KZTLogicalPropertyTypeRect = "DebugHierarchyLogicalPropertyTypeRect"_ns;
NSString* const KZTLogicalPropertyTypeInsets = "DebugHierarchyLogicalPropertyTypeInsets"_ns;
NSString* const KZTLogicalPropertyTypeMatrix3 = "DebugHierarchyLogicalPropertyTypeMatrix3"_ns;
NSString* const KZTLogicalPropertyTypeMatrix4 = "DebugHierarchyLogicalPropertyTypeMatrix4"_ns;
NSString* const KZTLogicalPropertyTypeCustom = "DebugHierarchyLogicalPropertyTypeCustom"_ns;
NSString* const KZTLogicalPropertyTypeObjectInfo = "DebugHierarchyLogicalPropertyTypeObjectInfo"_ns;

NSString* const KZTPropertyFormatBool = "b"_ns;
NSString* const KZTPropertyFormatCGFloat = "CGf"_ns;
NSString* const KZTPropertyFormatInteger = "integer"_ns;
NSString* const KZTPropertyFormatUInteger = "uinteger"_ns;
NSString* const KZTPropertyFormatString = "public.plain-text"_ns;
NSString* const KZTPropertyFormatColor = "color"_ns;
NSString* const KZTPropertyFormatImage = "public.png"_ns;
// One "CGf" stands for each component, so the tag also tells how many numbers to expect: two for a
// point, six for an affine transform, and 4 x 4 = 16 for a 3-D one.
NSString* const KZTPropertyFormatCGf2 = "CGf, CGf"_ns;
NSString* const KZTPropertyFormatCGf4 = "CGf, CGf, CGf, CGf"_ns;
NSString* const KZTPropertyFormatCGf6 = "CGf, CGf, CGf, CGf, CGf, CGf"_ns;
NSString* const KZTPropertyFormatCGf16 =
    "CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf"_ns;
NSString* const KZTPropertyFormatCustom = "custom"_ns;
NSString* const KZTPropertyFormatObjectInfo = "objectInfo"_ns;


objc::Protocol* KZTObjectProtocol::protocol() {
    // The function-local static makes registration happen once, on the first call, even with
    // several threads; later calls answer the same pointer. The first list holds the required
    // class methods and the second the optional instance method. The lightweight pair is not part
    // of the registered protocol.
    static objc::Protocol* const p = objc::objc_registerProtocol(
        "KZTObjectProtocol", {KZTObjectProtocol::sel::kzt_propertyDescriptions.sel(), KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject.sel()},
        {KZTObjectProtocol::sel::kzt_instanceMethodsResultsDescriptions.sel()}, {objc::objc_getProtocol("NSObject")});
    return p;
}

// Registered when the library loads, so that the runtime knows it by name from the start.
static const bool gProtocolRegistered = (KZTObjectProtocol::protocol(), true);

Ref<NSDictionary> KZTPropertyDescriptionWithValue(NSString* name, NSString* runtimeType, NSString* logicalType,
                                                  NSString* format, id value) {
    auto d = NSMutableDictionary::dictionary();
    // Name, logical type and format are stored without a check, so callers must pass all three;
    // only the runtime type and the value may be nil.
    d->setObject(name, KZTPropertyNameKey);
    if (runtimeType) d->setObject(runtimeType, KZTPropertyRuntimeTypeKey);
    d->setObject(logicalType, KZTPropertyLogicalTypeKey);
    d->setObject(format, KZTPropertyFormatKey);
    if (value) d->setObject(value, KZTPropertyValueKey);
    return d;
}

Ref<NSDictionary> KZTPropertyDescription(NSString* name, NSString* runtimeType, NSString* logicalType,
                                         NSString* format) {
    // The nil value leaves "propertyValue" out, which marks a property that has to be read from an
    // instance.
    return KZTPropertyDescriptionWithValue(name, runtimeType, logicalType, format, nil);
}

Ref<NSArray> KZTBasePropertyDescriptions(Class self, Class extensionClass) {
    // Class methods live on the metaclass, which is what object_getClass answers for a class. The
    // search starts above extensionClass, while self stays the receiver. If self's own class were
    // used instead, a subclass of UIMenu would find UIMenu's method again and never get past it.
    return objc::sendSuper(self, objc::object_getClass(extensionClass), KZTObjectProtocol::sel::kzt_propertyDescriptions);
}

Ref<NSObject> KZTBaseValueForProperty(Class self, Class extensionClass, NSString* name, id object) {
    // The same step to the base class for a single value; name is handed on as the same pointer,
    // which the identity comparisons further up need.
    return objc::sendSuper(self, objc::object_getClass(extensionClass), KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject,
                           name, object);
}

Ref<NSArray> KZTAppendPropertyDescriptions(NSArray* base, std::initializer_list<Ref<NSDictionary>> own) {
    // The base list is copied before anything is added, so the array the base class answered stays
    // unchanged. A nil base counts as empty, leaving only the extension's own entries.
    auto list = base ? NSMutableArray::arrayWithArray(base) : NSMutableArray::array();
    for (const auto& d : own) list->addObject(d);
    return list;
}

Ref<NSArray> KZTPropertyDescriptionsOf(id object) {
    // The message goes to the object's class, so the most derived extension answers first and
    // works back through its bases. A nil object gives nil, not an empty list.
    return object ? objc::send(objc::object_getClass(object), KZTObjectProtocol::sel::kzt_propertyDescriptions) : nil;
}

Ref<NSObject> KZTValueForProperty(id object, NSString* name) {
    // Here nil can mean a nil object, an unknown name or a property without a value at present;
    // the caller cannot tell these apart.
    return object ? objc::send(objc::object_getClass(object), KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject, name, object)
                  : nil;
}
