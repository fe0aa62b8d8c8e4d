// NSData and NSMutableData: byte buffers, base64, files.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "Foundation/NSString.h"

enum NSDataWritingOptions : unsigned long { NSDataWritingAtomic = 1, NSDataWritingWithoutOverwriting = 2 };
enum NSDataReadingOptions : unsigned long { NSDataReadingMappedIfSafe = 1, NSDataReadingUncached = 2 };

class NSData : public NSObject {
    OBJC_CLASS(NSData, NSObject)
public:
    static Ref<NSData> data();
    static Ref<NSData> dataWithBytes(const void* bytes, size_t length);
    static Ref<NSData> dataWithVector(std::vector<uint8_t> bytes);
    static Ref<NSData> dataWithString(std::string_view bytes);  // the bytes of the text, as they are
    // nil when the text is not base64 (line breaks and other characters are rejected).
    static Ref<NSData> dataWithBase64EncodedString(std::string_view base64);
    static Ref<NSData> dataWithContentsOfFile(const Ref<NSString>& path, Ref<NSError>* error = nullptr);
    // File URLs, and http and https URLs (a synchronous GET: a transport failure or a status outside
    // 200...299 gives nil and the error; never call it on the main thread for a remote URL).
    static Ref<NSData> dataWithContentsOfURL(const Ref<NSURL>& url, Ref<NSError>* error = nullptr);

    size_t length() const { return bytes_.size(); }
    const uint8_t* bytes() const { return bytes_.data(); }
    const std::vector<uint8_t>& vector() const { return bytes_; }
    std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }
    bool isEqualToData(const Ref<NSData>& other) const { return other && bytes_ == other->bytes_; }
    Ref<NSData> subdataWithRange(NSRange range) const;
    // Base64 without line breaks.
    Ref<NSString> base64EncodedString() const;

    // Atomic writes go to a temporary file in the same folder that is then renamed into place.
    bool writeToFile(const Ref<NSString>& path, unsigned long options, Ref<NSError>* error = nullptr) const;
    bool writeToURL(const Ref<NSURL>& url, unsigned long options, Ref<NSError>* error = nullptr) const;
    bool writeToFile(const Ref<NSString>& path, bool atomically) const {
        return writeToFile(path, atomically ? static_cast<unsigned long>(NSDataWritingAtomic) : 0UL, nullptr);
    }

protected:
    std::vector<uint8_t> bytes_;
};

class NSMutableData : public NSData {
    OBJC_CLASS(NSMutableData, NSData)
public:
    static Ref<NSMutableData> data();
    static Ref<NSMutableData> dataWithLength(size_t length);
    void appendBytes(const void* bytes, size_t length);
    void appendData(NSData* other);
    void setLength(size_t length) { bytes_.resize(length); }
    uint8_t* mutableBytes() { return bytes_.data(); }
};
