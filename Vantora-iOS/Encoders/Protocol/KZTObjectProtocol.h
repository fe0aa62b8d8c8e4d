// The property-description protocol: how a captured class lists the properties that the
// view-debugging service does not report itself, and how it reads each from an instance.
//
// A property description is a dictionary:
//   "propertyName"         always; the library's own names read "kztSomething"
//   "propertyRuntimeType"  the value's platform type name; absent for object references
//   "propertyLogicalType"  one of the fifteen "DebugHierarchyLogicalPropertyType..." names
//   "propertyFormat"       the format tag that goes with the logical type
//   "propertyValue"        only in results computed in advance
//
// Chain rule. An extension's kzt_propertyDescriptions answers its base class's list (reached from
// the extension's own class) followed by its own entries; a root answers only its own. Its
// kzt_valueForPropertyWithName:onObject: reads the names it lists and hands every other name to its
// base class; a root answers nil. Extensions match names by identity with their own constant name
// strings, so callers pass the "propertyName" object of a description; the responder root compares
// by string equality. Both are class operations of the runtime, so asking an object's own class
// reaches the most derived extension.
#pragma once

#include "ImageIO/ImageIO.h"

#include <initializer_list>

#include "Foundation/NSDictionary.h"

// Keys of a description.
extern OBJC_EXPORT NSString* const KZTPropertyNameKey;         // "propertyName"
extern OBJC_EXPORT NSString* const KZTPropertyRuntimeTypeKey;  // "propertyRuntimeType"
extern OBJC_EXPORT NSString* const KZTPropertyLogicalTypeKey;  // "propertyLogicalType"
extern OBJC_EXPORT NSString* const KZTPropertyFormatKey;       // "propertyFormat"
extern OBJC_EXPORT NSString* const KZTPropertyValueKey;        // "propertyValue"

// The format of strings is the platform's plain-text type identifier, kUTTypePlainText
// ("public.plain-text"), declared by ImageIO.

// Logical types: "DebugHierarchyLogicalPropertyType" and the suffix.
extern OBJC_EXPORT NSString* const KZTLogicalPropertyTypeBool;
extern OBJC_EXPORT NSString* const KZTLogicalPropertyTypeNumber;
extern OBJC_EXPORT NSString* const KZTLogicalPropertyTypeEnum;
extern OBJC_EXPORT NSString* const KZTLogicalPropertyTypeString;
extern OBJC_EXPORT NSString* const KZTLogicalPropertyTypeColor;
extern OBJC_EXPORT NSString* const KZTLogicalPropertyTypeImage;
extern OBJC_EXPORT NSString* const KZTLogicalPropertyTypePoint;
extern OBJC_EXPORT NSString* const KZTLogicalPropertyTypeSize;
extern OBJC_EXPORT NSString* const KZTLogicalPropertyTypeOffset;
extern OBJC_EXPORT NSString* const KZTLogicalPropertyTypeRect;
extern OBJC_EXPORT NSString* const KZTLogicalPropertyTypeInsets;
extern OBJC_EXPORT NSString* const KZTLogicalPropertyTypeMatrix3;
extern OBJC_EXPORT NSString* const KZTLogicalPropertyTypeMatrix4;
extern OBJC_EXPORT NSString* const KZTLogicalPropertyTypeCustom;
extern OBJC_EXPORT NSString* const KZTLogicalPropertyTypeObjectInfo;

// Formats.
extern OBJC_EXPORT NSString* const KZTPropertyFormatBool;        // "b"
extern OBJC_EXPORT NSString* const KZTPropertyFormatCGFloat;     // "CGf"
extern OBJC_EXPORT NSString* const KZTPropertyFormatInteger;     // "integer"
extern OBJC_EXPORT NSString* const KZTPropertyFormatUInteger;    // "uinteger"
extern OBJC_EXPORT NSString* const KZTPropertyFormatString;      // kUTTypePlainText
extern OBJC_EXPORT NSString* const KZTPropertyFormatColor;       // "color"
extern OBJC_EXPORT NSString* const KZTPropertyFormatImage;       // "public.png"
extern OBJC_EXPORT NSString* const KZTPropertyFormatCGf2;        // "CGf, CGf": points, sizes, offsets
extern OBJC_EXPORT NSString* const KZTPropertyFormatCGf4;        // rectangles and insets
extern OBJC_EXPORT NSString* const KZTPropertyFormatCGf6;        // affine transforms
extern OBJC_EXPORT NSString* const KZTPropertyFormatCGf16;       // 3-D transforms
extern OBJC_EXPORT NSString* const KZTPropertyFormatCustom;      // "custom"
extern OBJC_EXPORT NSString* const KZTPropertyFormatObjectInfo;  // "objectInfo"

// The protocol's operations and the lightweight pair (same shapes, the reduced list of the
// per-resolution snapshots).
struct KZTObjectProtocol {
    struct sel {
        // Class operations (required).
        static inline const objc::Sel<Ref<NSArray>()> kzt_propertyDescriptions{"kzt_propertyDescriptions"};
        static inline const objc::Sel<Ref<NSObject>(NSString*, id)> kzt_valueForPropertyWithName_onObject{
            "kzt_valueForPropertyWithName:onObject:"};
        // Instance operation (optional): descriptions with "propertyValue" computed in advance.
        static inline const objc::Sel<Ref<NSArray>()> kzt_instanceMethodsResultsDescriptions{
            "kzt_instanceMethodsResultsDescriptions"};
        // The lightweight pair (class operations).
        static inline const objc::Sel<Ref<NSArray>()> kzt_lightweightPropertyDescriptions{
            "kzt_lightweightPropertyDescriptions"};
        static inline const objc::Sel<Ref<NSObject>(NSString*, id)> kzt_valueForLightweightPropertyWithName_onObject{
            "kzt_valueForLightweightPropertyWithName:onObject:"};
    };

    // The protocol registered with the runtime as "KZTObjectProtocol" (extending "NSObject").
    static objc::Protocol* protocol();
};

// Builds a description; a nil runtime type leaves the key out (object references).
OBJC_EXPORT Ref<NSDictionary> KZTPropertyDescription(NSString* name, NSString* runtimeType, NSString* logicalType,
                                                     NSString* format);
// The same with "propertyValue" (nil leaves the key out).
OBJC_EXPORT Ref<NSDictionary> KZTPropertyDescriptionWithValue(NSString* name, NSString* runtimeType,
                                                              NSString* logicalType, NSString* format, id value);

// The chain, for the class operations of an extension of `extensionClass`, called on `self` (that
// class or a subclass): the answers of the base class's operations (a send to super). Raises as an
// unanswered message when no base class answers.
OBJC_EXPORT Ref<NSArray> KZTBasePropertyDescriptions(Class self, Class extensionClass);
OBJC_EXPORT Ref<NSObject> KZTBaseValueForProperty(Class self, Class extensionClass, NSString* name, id object);
// The base list followed by the extension's own entries.
OBJC_EXPORT Ref<NSArray> KZTAppendPropertyDescriptions(NSArray* base, std::initializer_list<Ref<NSDictionary>> own);

// C++ faces: ask the object's own class.
OBJC_EXPORT Ref<NSArray> KZTPropertyDescriptionsOf(id object);
OBJC_EXPORT Ref<NSObject> KZTValueForProperty(id object, NSString* name);
