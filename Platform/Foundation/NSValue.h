// NSNumber (booleans kept apart from integers), NSValue boxes of structures with their type
// encodings, and NSNull.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Foundation/NSString.h"

class NSValue : public NSObject {
    OBJC_CLASS(NSValue, NSObject)
public:
    // Boxes any value type whose owner declared its type encoding next to it (OBJC_ENCODE_STRUCT):
    // NSValue::valueWith(CGRectMake(0, 0, 10, 20)) in CoreGraphics's terms, read back with
    // value<CGRect>(). Foundation knows the types by their encodings only.
    template <class T>
    static Ref<NSValue> valueWith(const T& v) {
        return valueWithBytes(&v, sizeof(T), objc::encode<T>());
    }
    static Ref<NSValue> valueWithBytes(const void* bytes, size_t size, std::string encoding);
    static Ref<NSValue> valueWithNonretainedObject(id obj);
    static Ref<NSValue> valueWithPointer(const void* p);
    static Ref<NSValue> valueWithRange(NSRange r) { return valueWith(r); }

    const char* objCType() const { return encoding_.c_str(); }
    const std::vector<unsigned char>& bytes() const { return bytes_; }
    // The boxed value; a box of another type gives T's zero value.
    template <class T>
    T value() const {
        T out{};
        if (holds<T>() && bytes_.size() == sizeof(T)) std::memcpy(&out, bytes_.data(), sizeof(T));
        return out;
    }
    template <class T>
    bool holds() const { return encoding_ == objc::encode<T>(); }
    NSRange rangeValue() const { return value<NSRange>(); }
    id nonretainedObjectValue() const;
    const void* pointerValue() const;
    bool isEqualToValue(NSValue* other) const;

    // A structure's fields by their encoded types, nested in braces: "{{0, 0}, {100, 50}}" for a
    // rectangle, "{5, 3}" for a range (integers as integers, floating-point numbers in their
    // shortest round-trip form). Empty for a value that is not a structure.
    std::string fieldsText() const;
    // The size of a value of a type encoding, its fields at their natural alignment.
    static size_t sizeOfEncoding(std::string_view encoding);

protected:
    std::string encoding_;
    std::vector<unsigned char> bytes_;
};

class NSNumber : public NSValue {
    OBJC_CLASS(NSNumber, NSValue)
public:
    enum class Kind { Bool, Signed, Unsigned, Double, Float };

    static NSNumber* numberWithBool(bool v);  // the two shared boolean objects
    static Ref<NSNumber> numberWithInt(int v) { return make(Kind::Signed, v, 0, 0, "i"); }
    static Ref<NSNumber> numberWithInteger(long v) { return make(Kind::Signed, v, 0, 0, "q"); }
    static Ref<NSNumber> numberWithLongLong(long long v) { return make(Kind::Signed, v, 0, 0, "q"); }
    static Ref<NSNumber> numberWithUnsignedInteger(unsigned long v) { return make(Kind::Unsigned, 0, v, 0, "Q"); }
    static Ref<NSNumber> numberWithUnsignedLongLong(unsigned long long v) { return make(Kind::Unsigned, 0, v, 0, "Q"); }
    static Ref<NSNumber> numberWithDouble(double v) { return make(Kind::Double, 0, 0, v, "d"); }
    static Ref<NSNumber> numberWithFloat(float v) { return make(Kind::Float, 0, 0, v, "f"); }

    Kind kind() const { return kind_; }
    bool isBoolean() const { return kind_ == Kind::Bool; }
    bool isFloatingPoint() const { return kind_ == Kind::Double || kind_ == Kind::Float; }
    bool boolValue() const;
    int intValue() const { return static_cast<int>(longLongValue()); }
    long integerValue() const { return static_cast<long>(longLongValue()); }
    long long longLongValue() const;
    unsigned long unsignedIntegerValue() const { return static_cast<unsigned long>(unsignedLongLongValue()); }
    unsigned long long unsignedLongLongValue() const;
    double doubleValue() const;
    float floatValue() const { return static_cast<float>(doubleValue()); }
    Ref<NSString> stringValue() const;
    NSComparisonResult compare(NSNumber* other) const;
    bool isEqualToNumber(NSNumber* other) const { return other && compare(other) == NSOrderedSame; }

private:
    static Ref<NSNumber> make(Kind k, long long i, unsigned long long u, double d, const char* enc);
    Kind kind_ = Kind::Signed;
    long long i_ = 0;
    unsigned long long u_ = 0;
    double d_ = 0;
};

// Short constructors: @(v) of the platform's language.
inline NSNumber* NSBool(bool v) { return NSNumber::numberWithBool(v); }
inline Ref<NSNumber> NSInt(long v) { return NSNumber::numberWithInteger(v); }
inline Ref<NSNumber> NSUInt(unsigned long v) { return NSNumber::numberWithUnsignedInteger(v); }
inline Ref<NSNumber> NSDouble(double v) { return NSNumber::numberWithDouble(v); }

class NSNull : public NSObject {
    OBJC_CLASS(NSNull, NSObject)
public:
    static NSNull* null();
};
