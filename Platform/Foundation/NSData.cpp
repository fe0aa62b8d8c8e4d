/*
 * Stores a run of bytes in one vector, which the mutable subclass inherits and changes in place.
 * The creating methods allocate an empty object and then fill it, either by copying from a pointer
 * or by moving a vector in. Equality, hash, copying and slicing all work on the contents.
 */
#include "Foundation/NSData.h"

#include <cstring>

#include "Foundation/NSError.h"

struct NSData::Impl {
    static bool isEqual(NSData* self, id other) {
        auto* o = dynamic_cast<NSData*>(other);
        return o && o->bytes_ == self->bytes_;
    }
    // Hashes the contents, so objects that are equal hash alike. Appending to mutable data changes
    // its hash, so don't alter it while it is a key in a hashed collection.
    static unsigned long hash(NSData* self) { return std::hash<std::string_view>{}(self->view()); }
    // Immutable data is its own copy.
    static Ref<NSObject> copy(NSData* self) {
        // The test is for the exact type because a dynamic_cast would also accept NSMutableData,
        // and a shared mutable object would let later appends change the copy.
        if (typeid(*self) == typeid(NSData)) return Ref<NSObject>(self);
        return NSData::dataWithVector(self->bytes_);
    }
    static Ref<NSObject> mutableCopy(NSData* self) {
        auto m = NSMutableData::data();
        m->appendData(self);
        return m;
    }
    // "{length = 3, bytes = 0x616263}": the first 32 bytes in hexadecimal, "..." after them.
    static Ref<NSString> description(NSData* self) {
        std::string hex;
        static const char* digits = "0123456789abcdef";
        for (size_t i = 0; i < self->bytes_.size() && i < 32; ++i) {
            hex += digits[self->bytes_[i] >> 4];
            hex += digits[self->bytes_[i] & 15];
        }
        return NSString::stringWithFormat("{length = %lu, bytes = 0x%s%s}", static_cast<unsigned long>(self->length()),
                                          hex, self->bytes_.size() > 32 ? "..." : "");
    }
};

OBJC_IMPLEMENTATION(NSData) {
    objc::methods(cls, {
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(copy),
        OBJC_METHOD(mutableCopy),
        OBJC_METHOD(description),
    });
}
OBJC_IMPLEMENTATION(NSMutableData) {}

Ref<NSData> NSData::data() { return NSData::alloc(); }

Ref<NSData> NSData::dataWithBytes(const void* bytes, size_t length) {
    auto d = NSData::alloc();
    if (bytes && length) d->bytes_.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
    return d;
}

Ref<NSData> NSData::dataWithVector(std::vector<uint8_t> bytes) {
    auto d = NSData::alloc();
    d->bytes_ = std::move(bytes);
    return d;
}

Ref<NSData> NSData::dataWithString(std::string_view bytes) { return dataWithBytes(bytes.data(), bytes.size()); }

Ref<NSData> NSData::subdataWithRange(NSRange range) const {
    // Subtracting instead of adding location and length avoids overflow, and the first test keeps
    // the subtraction from wrapping. With 10 bytes, {4, 7} raises because 7 > 6, while {10, 0}
    // passes and gives empty data.
    if (range.location > bytes_.size() || range.length > bytes_.size() - range.location)
        NSException::raise(NSRangeException, "*** -[NSData subdataWithRange:]: range {%lu, %lu} exceeds data length %lu",
                           range.location, range.length, static_cast<unsigned long>(bytes_.size()));
    return dataWithBytes(bytes_.data() + range.location, range.length);
}

Ref<NSMutableData> NSMutableData::data() { return NSMutableData::alloc(); }

Ref<NSMutableData> NSMutableData::dataWithLength(size_t length) {
    auto d = NSMutableData::alloc();
    d->bytes_.assign(length, 0);
    return d;
}

void NSMutableData::appendBytes(const void* bytes, size_t length) {
    // The source must not lie inside this buffer, since a vector can't insert from its own
    // storage.
    if (bytes && length) bytes_.insert(bytes_.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
}

void NSMutableData::appendData(NSData* other) {
    if (other) {
        // Copying first lets an object be appended to itself: "ab" becomes "abab".
        std::vector<uint8_t> copy = other->vector();
        bytes_.insert(bytes_.end(), copy.begin(), copy.end());
    }
}
