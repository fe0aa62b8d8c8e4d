// NSCoder, NSKeyedArchiver and NSKeyedUnarchiver: keyed archives in the platform's format.
//
// An archive is a binary property list:
//   $archiver = "NSKeyedArchiver", $version = 100000, $top = {"root": UID},
//   $objects = ["$null", ...]
// Each archived object is a dictionary of its keys plus "$class", the UID of a class dictionary
// {"$classname": name, "$classes": [name, superclass names..., "NSObject"]}. Strings (NSString),
// numbers and data (NSData) are stored as plain property-list values; an object met again (same
// pointer) is written once and shares its UID.
//
// Objects archive themselves through the runtime message encodeWithCoder: (NSCoding::encodeWithCoder),
// so a library can add or replace it for any class; Foundation answers it for NSArray ("NS.objects"),
// NSDictionary ("NS.keys", "NS.objects"), NSSet ("NS.objects"), NSMutableString ("NS.string", a plain
// string), NSMutableData ("NS.data"), NSDate ("NS.time", seconds since 2001), NSValue ("NS.objctype"
// and "NS.bytes"; geometry boxes add "NS.special" and "NS.pointval"/"NS.sizeval"/"NS.rectval"/
// "NS.rangeval.*") and NSNull (no keys). The archived class is the object's class unless it answers
// classForKeyedArchiver; "$classes" lists it and its superclasses ("NSMutableArray", "NSArray",
// "NSObject"). Keys that begin with "$" are stored with one more "$".
#pragma once

#include <cstdint>
#include <memory>

#include "Foundation/NSPropertyListSerialization.h"

class NSCoder;
class NSData;
class NSArray;
class NSSet;

// The coding messages that archivable classes answer.
struct NSCoding {
    static inline const objc::Sel<void(NSCoder*)> encodeWithCoder{"encodeWithCoder:"};
    static inline const objc::Sel<Ref<NSObject>(NSCoder*)> initWithCoder{"initWithCoder:"};
    // Optional: the class recorded in an archive (a class method answers supportsSecureCoding).
    static inline const objc::Sel<Class()> classForKeyedArchiver{"classForKeyedArchiver"};
    static inline const objc::Sel<bool()> supportsSecureCoding{"supportsSecureCoding"};
};

// The abstract coder. Subclasses answer the messages below; NSCoder's own versions raise
// NSInvalidArgumentException ("only defined for abstract class").
class NSCoder : public NSObject {
    OBJC_CLASS(NSCoder, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<bool()> allowsKeyedCoding{"allowsKeyedCoding"};
        static inline const objc::Sel<bool()> requiresSecureCoding{"requiresSecureCoding"};
        static inline const objc::Sel<void(id, NSString*)> encodeObject_forKey{"encodeObject:forKey:"};
        static inline const objc::Sel<void(id, NSString*)> encodeConditionalObject_forKey{
            "encodeConditionalObject:forKey:"};
        static inline const objc::Sel<void(bool, NSString*)> encodeBool_forKey{"encodeBool:forKey:"};
        static inline const objc::Sel<void(int, NSString*)> encodeInt_forKey{"encodeInt:forKey:"};
        static inline const objc::Sel<void(int, NSString*)> encodeInt32_forKey{"encodeInt32:forKey:"};
        static inline const objc::Sel<void(long long, NSString*)> encodeInt64_forKey{"encodeInt64:forKey:"};
        static inline const objc::Sel<void(long, NSString*)> encodeInteger_forKey{"encodeInteger:forKey:"};
        static inline const objc::Sel<void(double, NSString*)> encodeDouble_forKey{"encodeDouble:forKey:"};
        static inline const objc::Sel<void(float, NSString*)> encodeFloat_forKey{"encodeFloat:forKey:"};
        static inline const objc::Sel<void(const uint8_t*, unsigned long, NSString*)> encodeBytes_length_forKey{
            "encodeBytes:length:forKey:"};

        static inline const objc::Sel<bool(NSString*)> containsValueForKey{"containsValueForKey:"};
        static inline const objc::Sel<Ref<NSObject>(NSString*)> decodeObjectForKey{"decodeObjectForKey:"};
        static inline const objc::Sel<bool(NSString*)> decodeBoolForKey{"decodeBoolForKey:"};
        static inline const objc::Sel<int(NSString*)> decodeIntForKey{"decodeIntForKey:"};
        static inline const objc::Sel<int(NSString*)> decodeInt32ForKey{"decodeInt32ForKey:"};
        static inline const objc::Sel<long long(NSString*)> decodeInt64ForKey{"decodeInt64ForKey:"};
        static inline const objc::Sel<long(NSString*)> decodeIntegerForKey{"decodeIntegerForKey:"};
        static inline const objc::Sel<double(NSString*)> decodeDoubleForKey{"decodeDoubleForKey:"};
        static inline const objc::Sel<float(NSString*)> decodeFloatForKey{"decodeFloatForKey:"};
        // The bytes stay valid while the coder lives; *length receives their count.
        static inline const objc::Sel<const uint8_t*(NSString*, unsigned long*)> decodeBytesForKey_returnedLength{
            "decodeBytesForKey:returnedLength:"};
    };

    // C++ faces; each is one send.
    bool allowsKeyedCoding() { return objc::send(this, sel::allowsKeyedCoding); }
    bool requiresSecureCoding() { return objc::send(this, sel::requiresSecureCoding); }
    void encodeObject(const Ref<objc_object>& obj, const Ref<NSString>& key) { objc::send(this,
                      sel::encodeObject_forKey, obj, key); }
    void encodeConditionalObject(id obj, NSString* key) {
        objc::send(this, sel::encodeConditionalObject_forKey, obj, key);
    }
    void encodeBool(bool v, NSString* key) { objc::send(this, sel::encodeBool_forKey, v, key); }
    void encodeInt(int v, NSString* key) { objc::send(this, sel::encodeInt_forKey, v, key); }
    void encodeInt32(int v, NSString* key) { objc::send(this, sel::encodeInt32_forKey, v, key); }
    void encodeInt64(long long v, NSString* key) { objc::send(this, sel::encodeInt64_forKey, v, key); }
    void encodeInteger(long v, NSString* key) { objc::send(this, sel::encodeInteger_forKey, v, key); }
    void encodeDouble(double v, NSString* key) { objc::send(this, sel::encodeDouble_forKey, v, key); }
    void encodeFloat(float v, NSString* key) { objc::send(this, sel::encodeFloat_forKey, v, key); }
    void encodeBytes(const void* bytes, unsigned long length, NSString* key) {
        objc::send(this, sel::encodeBytes_length_forKey, static_cast<const uint8_t*>(bytes), length, key);
    }
    bool containsValueForKey(NSString* key) { return objc::send(this, sel::containsValueForKey, key); }
    Ref<NSObject> decodeObjectForKey(NSString* key) { return objc::send(this, sel::decodeObjectForKey, key); }
    bool decodeBoolForKey(NSString* key) { return objc::send(this, sel::decodeBoolForKey, key); }
    int decodeIntForKey(NSString* key) { return objc::send(this, sel::decodeIntForKey, key); }
    long long decodeInt64ForKey(NSString* key) { return objc::send(this, sel::decodeInt64ForKey, key); }
    long decodeIntegerForKey(NSString* key) { return objc::send(this, sel::decodeIntegerForKey, key); }
    double decodeDoubleForKey(NSString* key) { return objc::send(this, sel::decodeDoubleForKey, key); }
    float decodeFloatForKey(NSString* key) { return objc::send(this, sel::decodeFloatForKey, key); }
    const uint8_t* decodeBytesForKey(NSString* key, unsigned long* length) {
        return objc::send(this, sel::decodeBytesForKey_returnedLength, key, length);
    }
};

extern NSString* const NSKeyedArchiveRootObjectKey;  // "root"

class NSKeyedArchiver : public NSCoder {
    OBJC_CLASS(NSKeyedArchiver, NSCoder)
public:
    NSKeyedArchiver();
    ~NSKeyedArchiver() override;

    // The archive of root, a binary property list; nil and an NSError (NSCocoaErrorDomain,
    // NSCoderInvalidValueError) when an object in the graph cannot be archived (it does not answer
    // encodeWithCoder:, its encoding raised, or secure coding is required and its class does not
    // answer supportsSecureCoding with YES).
    static Ref<NSData> archivedDataWithRootObject(id root, bool requiringSecureCoding, Ref<NSError>* error = nullptr);

    // Step by step: init, encode under keys (the top-level dictionary), finishEncoding, encodedData.
    Ref<NSKeyedArchiver> initRequiringSecureCoding(bool requiringSecureCoding);
    void setOutputFormat(NSPropertyListFormat format) { outputFormat_ = format; }
    void finishEncoding();
    Ref<NSData> encodedData();  // finishes encoding first if needed
    NSError* error() const { return error_; }  // the first failure, if any

    // For encodeWithCoder: implementations of collections: a list of object references under a key.
    void encodeObjectList(const std::vector<Ref<objc_object>>& objects, NSString* key);
    // A string stored as a plain value under the key (not as an object reference), as NSMutableString's
    // "NS.string" is.
    void encodeStringValue(std::string_view text, NSString* key);

private:
    struct State;
    std::unique_ptr<State> state_;
    NSPropertyListFormat outputFormat_ = NSPropertyListBinaryFormat_v1_0;
    Ref<NSError> error_;
    Ref<NSData> data_;
};

class NSKeyedUnarchiver : public NSCoder {
    OBJC_CLASS(NSKeyedUnarchiver, NSCoder)
public:
    NSKeyedUnarchiver();
    ~NSKeyedUnarchiver() override;

    // The root object of an archive made by NSKeyedArchiver. Foundation's value types are rebuilt
    // directly; other classes are made with alloc and initWithCoder: (the class is looked up by the
    // archived names, the first known one of "$classes"). nil and an NSError (NSCocoaErrorDomain,
    // NSCoderReadCorruptError) when the data is not such an archive or a class is unknown.
    static Ref<objc_object> unarchiveObjectWithData(NSData* data, Ref<NSError>* error = nullptr);
    // As above, and the root must be an instance of cls (else nil and NSCoderReadCorruptError).
    static Ref<objc_object> unarchivedObjectOfClass(Class cls, NSData* data, Ref<NSError>* error = nullptr);

    // For initWithCoder: implementations of collections: the objects of a list written by
    // encodeObjectList (nil elements are skipped).
    std::vector<Ref<objc_object>> decodeObjectList(NSString* key);

private:
    struct State;
    std::unique_ptr<State> state_;
};
