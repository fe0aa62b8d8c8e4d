// Keyed JSON decoding and encoding of value records, the platform's JSONDecoder and JSONEncoder.
//
// A record decodes itself from a Decoder: it takes the keyed container of the JSON object it stands
// for and reads each field by key, with the decode (required) or decodeIfPresent (absent key or
// null: nothing) reading of its type. Failures are DecodingError, thrown, with one of four kinds and
// the coding path where they happened:
//   - keyNotFound: a required key is absent;
//   - valueNotFound: a required key holds null;
//   - typeMismatch: a value of another JSON type than the reading asks for (a string for a number,
//     a number for text, anything but an object for a keyed container, anything but an array for a list);
//   - dataCorrupted: a value of the right type that does not fit: a number that is no whole number in
//     the range of an integer reading, a string that is no URL (empty or malformed), bytes that are not
//     JSON.
// The key strategy convertFromSnakeCase converts every key of every object before it is matched:
// leading and trailing underscores stay; the rest is split at underscores (empty pieces dropped);
// one piece stays as it is, more are joined with the first in lower case and each further piece
// capitalised ("atomic_mass" and "ATOMIC_MASS" -> "atomicMass"; "cpk-hex" unchanged). When two keys
// of one object convert to the same key, the first in the document counts.
//
// A record encodes itself into an Encoder's keyed container: encode writes a member, encodeIfPresent
// writes one only for a value; members keep the order in which they are written. JSONEncoder gives
// the object as compact UTF-8 JSON text.
#pragma once

#include <atomic>
#include <charconv>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/NSData.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSURL.h"

namespace foundation {

// A key of a coding path: text, or the index of a list element ("Index 3").
struct CodingKey {
    std::string stringValue;
    std::optional<long> intValue;
    static CodingKey index(long i) {
        char text[32] = "Index ";
        return {std::string(text, std::to_chars(text + 6, text + sizeof text, i).ptr), i};
    }
};

struct OBJC_EXPORT DecodingError : std::exception {
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };
    Kind kind;
    std::vector<CodingKey> codingPath;  // to the value that failed (the missing key included)
    std::string debugDescription;
    std::string description;  // kind, path and explanation in one line

    DecodingError(Kind k, std::vector<CodingKey> path, std::string debug);
    const char* what() const noexcept override { return description.c_str(); }
    // The path as text: "elements[2].atomicMass" ("" at the top).
    static std::string pathText(const std::vector<CodingKey>& path);
    static const char* kindName(Kind k);
};

enum class KeyDecodingStrategy { useDefaultKeys, convertFromSnakeCase };
OBJC_EXPORT std::string convertFromSnakeCase(std::string_view key);
// How dates are read: deferredToDate takes a number of seconds since the reference date
// (2001-01-01 UTC); iso8601 takes an internet date-time string, "2021-05-07T10:00:00Z" or with an
// offset ("+02:00", "+0200"), without fractional seconds (anything else is dataCorrupted).
enum class DateDecodingStrategy { deferredToDate, iso8601 };
// Seconds since 1970 of an internet date-time, or nothing.
OBJC_EXPORT std::optional<double> parseInternetDateTime(std::string_view text);

struct JSONNode;  // a value of the document being decoded

class UnkeyedDecodingContainer;
class KeyedDecodingContainer;

// Where a record decodes itself from: one value of the document, with its coding path.
class OBJC_EXPORT Decoder {
public:
    Decoder(std::shared_ptr<const void> document, const JSONNode* node, std::vector<CodingKey> path, KeyDecodingStrategy strategy,
            DateDecodingStrategy dates = DateDecodingStrategy::deferredToDate);
    KeyedDecodingContainer container() const;          // typeMismatch unless an object
    UnkeyedDecodingContainer unkeyedContainer() const;  // typeMismatch unless an array
    const std::vector<CodingKey>& codingPath() const { return path_; }

private:
    friend class KeyedDecodingContainer;
    friend class UnkeyedDecodingContainer;
    std::shared_ptr<const void> document_;
    const JSONNode* node_;
    std::vector<CodingKey> path_;
    KeyDecodingStrategy strategy_;
    DateDecodingStrategy dates_;
};

class OBJC_EXPORT KeyedDecodingContainer {
public:
    KeyedDecodingContainer(const KeyedDecodingContainer& other);
    KeyedDecodingContainer(KeyedDecodingContainer&& other) noexcept;
    KeyedDecodingContainer& operator=(const KeyedDecodingContainer& other);
    bool contains(std::string_view key) const;
    std::vector<std::string> allKeys() const;  // the converted keys, in document order
    const std::vector<CodingKey>& codingPath() const { return decoder_.path_; }

    std::string decodeString(std::string_view key) const;
    std::optional<std::string> decodeStringIfPresent(std::string_view key) const;
    double decodeDouble(std::string_view key) const;
    std::optional<double> decodeDoubleIfPresent(std::string_view key) const;
    int64_t decodeInt64(std::string_view key) const;
    std::optional<int64_t> decodeInt64IfPresent(std::string_view key) const;
    uint64_t decodeUInt64(std::string_view key) const;
    std::optional<uint64_t> decodeUInt64IfPresent(std::string_view key) const;
    bool decodeBool(std::string_view key) const;
    Ref<NSURL> decodeURL(std::string_view key) const;
    Ref<NSURL> decodeURLIfPresent(std::string_view key) const;  // nil when absent or null
    Ref<NSDate> decodeDate(std::string_view key) const;          // by the decoder's date strategy
    std::vector<uint64_t> decodeUInt64List(std::string_view key) const;
    std::vector<double> decodeDoubleList(std::string_view key) const;
    // The value under a key as a Decoder of its own (keyNotFound / valueNotFound as for decode).
    Decoder superDecoder(std::string_view key) const;
    // A list of records: each element decoded by T(const Decoder&).
    template <class T>
    std::vector<T> decodeList(std::string_view key) const;
    UnkeyedDecodingContainer nestedUnkeyedContainer(std::string_view key) const;

private:
    friend class Decoder;
    explicit KeyedDecodingContainer(Decoder d);
    const JSONNode* required(std::string_view key, std::vector<CodingKey>* path) const;
    const JSONNode* optional(std::string_view key, std::vector<CodingKey>* path) const;
    const JSONNode* member(std::string_view key) const;
    const JSONNode* search(std::string_view key) const;
    Decoder decoder_;
    // The member after the one found last, where a search starts (a hint: containers read from
    // several threads at once find the same members).
    mutable std::atomic<uint32_t> next_{0};
};

class OBJC_EXPORT UnkeyedDecodingContainer {
public:
    bool isAtEnd() const;
    long count() const;
    long currentIndex() const { return index_; }
    Decoder nextDecoder();  // the next element; dataCorrupted past the end
    double decodeDouble();
    uint64_t decodeUInt64();

private:
    friend class Decoder;
    explicit UnkeyedDecodingContainer(Decoder d) : decoder_(std::move(d)) {}
    Decoder decoder_;
    long index_ = 0;
};

template <class T>
std::vector<T> KeyedDecodingContainer::decodeList(std::string_view key) const {
    UnkeyedDecodingContainer list = nestedUnkeyedContainer(key);
    std::vector<T> out;
    out.reserve(static_cast<size_t>(list.count()));
    while (!list.isAtEnd()) out.push_back(T(list.nextDecoder()));
    return out;
}

class OBJC_EXPORT JSONDecoder {
public:
    KeyDecodingStrategy keyDecodingStrategy = KeyDecodingStrategy::useDefaultKeys;
    DateDecodingStrategy dateDecodingStrategy = DateDecodingStrategy::deferredToDate;
    // The document's top-level value; dataCorrupted when the bytes are not JSON.
    Decoder topLevel(std::string_view json) const;
    // The same for the bytes of a data object (none for nil). The document keeps an immutable data
    // and reads its strings in place, where the text form copies them.
    Decoder topLevel(NSData* data) const;
    template <class T>
    T decode(std::string_view json) const {
        return T(topLevel(json));
    }
    template <class T>
    T decode(NSData* data) const {
        return T(topLevel(data));
    }

private:
    // The document of `text`, which keeps `source` (the bytes `text` lies in), when given, and reads
    // its strings there.
    Decoder topLevel(std::string_view text, NSData* source) const;
};

// Encoding ------------------------------------------------------------------------------------------

struct JSONBuilder;  // the object being written

class OBJC_EXPORT KeyedEncodingContainer {
public:
    void encode(std::string_view key, std::string_view value);
    void encode(std::string_view key, double value);
    void encode(std::string_view key, int64_t value);
    void encode(std::string_view key, uint64_t value);
    void encode(std::string_view key, NSURL* url);  // its absolute string
    void encode(std::string_view key, const std::vector<uint64_t>& list);
    void encode(std::string_view key, const std::vector<double>& list);
    void encodeIfPresent(std::string_view key, const std::optional<std::string>& value);
    void encodeIfPresent(std::string_view key, const std::optional<double>& value);
    void encodeIfPresent(std::string_view key, NSURL* url);  // nothing for nil

private:
    friend class Encoder;
    explicit KeyedEncodingContainer(JSONBuilder* b) : builder_(b) {}
    JSONBuilder* builder_;
};

class OBJC_EXPORT Encoder {
public:
    Encoder();
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    KeyedEncodingContainer container();  // the value becomes an object
    std::string jsonText() const;        // compact UTF-8 JSON of what was written ("{}" for nothing)

private:
    std::unique_ptr<JSONBuilder> builder_;
};

class OBJC_EXPORT JSONEncoder {
public:
    // The record's JSON: T::encode(Encoder&) writes it.
    template <class T>
    std::string encode(const T& value) const {
        Encoder e;
        value.encode(e);
        return e.jsonText();
    }
};

}  // namespace foundation
