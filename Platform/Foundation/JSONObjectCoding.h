// Coding objects to JSON by the runtime (foundation::JSONEncoder in JSONCoding.h codes C++ records
// known at compile time; this is for objects known only at run time): an object is encodable when its class
// conforms to the runtime protocol "Encodable" (it answers encodeToJSONObject, a property-list-like
// tree of dictionaries with string keys, arrays, strings, numbers and NSNull), and decodable when it
// conforms to "Decodable" (its class answers decodeFromJSONObject:). JSONObjectEncoder writes what an
// encodable object gives as JSON data; JSONObjectDecoder makes an object of a decodable class from JSON.
//
// Reflection. A class can declare its stored properties, each a label and a reader, in declaration
// order; objc::mirror::children(object) lists those of the object's own class only, as a mirror of
// the object does (a subclass that declares none has no children, whatever its base class declares).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/NSData.h"

OBJC_EXPORT objc::Protocol* EncodableProtocol();  // "Encodable"
OBJC_EXPORT objc::Protocol* DecodableProtocol();  // "Decodable"

class OBJC_EXPORT JSONObjectEncoder : public NSObject {
    OBJC_CLASS(JSONObjectEncoder, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSData>(id)> encode{"encode:"};
        // The messages of the coding protocols.
        static inline const objc::Sel<Ref<NSObject>()> encodeToJSONObject{"encodeToJSONObject"};
        static inline const objc::Sel<Ref<NSObject>(id)> decodeFromJSONObject{"decodeFromJSONObject:"};
    };
    // nil when the value is not encodable, gives nothing, or gives what JSON cannot hold.
    Ref<NSData> encode(id value) { return objc::send(this, sel::encode, value); }
};

class OBJC_EXPORT JSONObjectDecoder : public NSObject {
    OBJC_CLASS(JSONObjectDecoder, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSObject>(Class, NSData*)> decode_from{"decode:from:"};
    };
    // nil when the class is not decodable or the data is no JSON it accepts.
    Ref<NSObject> decode(Class type, NSData* data) { return objc::send(this, sel::decode_from, type, data); }
};

// Whether the object's class is both encodable and decodable.
OBJC_EXPORT bool NSObjectIsCodable(id object);

namespace objc::mirror {
using Reader = std::function<Ref<NSObject>(id object)>;
OBJC_EXPORT void declareStoredProperties(Class cls, std::vector<std::pair<std::string, Reader>> properties);
// The stored properties of the object's own class, each with its current value (nil for none).
OBJC_EXPORT std::vector<std::pair<std::string, Ref<NSObject>>> children(id object);
}  // namespace objc::mirror
