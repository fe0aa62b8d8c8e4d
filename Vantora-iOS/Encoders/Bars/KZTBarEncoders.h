// What the bar encoders share: short forms of property descriptions, identifiers ("%p", the same
// text as kzt_id) of objects and of lists of objects, boxed offsets and insets, and the gates of the
// messages that a system version lacks.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIGeometry.h"

namespace kzt::bars {

// A description: name, runtime type (nil for object references), logical type, format.
inline Ref<NSDictionary> describe(NSString* name, NSString* runtimeType, NSString* logicalType, NSString* format) {
    return KZTPropertyDescription(name, runtimeType, logicalType, format);
}
inline Ref<NSDictionary> describeString(NSString* name) {
    return describe(name, "NSString"_ns, KZTLogicalPropertyTypeString, KZTPropertyFormatString);
}
inline Ref<NSDictionary> describeImage(NSString* name) {
    return describe(name, "UIImage"_ns, KZTLogicalPropertyTypeImage, KZTPropertyFormatImage);
}
inline Ref<NSDictionary> describeColor(NSString* name) {
    return describe(name, "UIColor"_ns, KZTLogicalPropertyTypeColor, KZTPropertyFormatColor);
}
inline Ref<NSDictionary> describeOffset(NSString* name) {
    return describe(name, "UIOffset"_ns, KZTLogicalPropertyTypeOffset, KZTPropertyFormatCGf2);
}
inline Ref<NSDictionary> describeCustom(NSString* name, NSString* runtimeType) {
    return describe(name, runtimeType, KZTLogicalPropertyTypeCustom, KZTPropertyFormatCustom);
}
inline Ref<NSDictionary> describeObject(NSString* name) {
    return describe(name, nil, KZTLogicalPropertyTypeObjectInfo, KZTPropertyFormatObjectInfo);
}

// "%p" of an object; nil for nil.
OBJC_EXPORT Ref<NSString> identifierOf(id object);
// The identifiers of a list's objects, in order (an unchangeable copy); nil for a nil or empty list.
OBJC_EXPORT Ref<NSArray> identifiersOf(const Ref<NSArray>& objects);
// An offset boxed with the type encoding "{UIOffset=dd}", and insets with "{UIEdgeInsets=dddd}".
inline Ref<NSValue> boxOffset(UIOffset offset) { return NSValue::valueWith(offset); }
inline Ref<NSValue> boxInsets(UIEdgeInsets insets) { return NSValue::valueWith(insets); }
// Whether the object answers the selector (respondsToSelector:, as the platform answers it).
OBJC_EXPORT bool responds(id object, SEL selector);
// Whether the simulated system is iOS 15.0 or later (the gates of the scroll-edge appearances).
OBJC_EXPORT bool systemIsAtLeast15();
// The object's answer to a message known by name only, through the object's own implementation, when
// it answers it (nil otherwise): the compact scroll-edge appearances.
OBJC_EXPORT Ref<NSObject> sendIfAnswered(id object, const char* selectorName);

}  // namespace kzt::bars
