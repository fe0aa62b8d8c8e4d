#include "Foundation/JSONCoding.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "Foundation/JSONDocumentReader.h"
#include "Foundation/UTF8_internal.h"

namespace foundation {

using json = nlohmann::ordered_json;

// The document being decoded, read once: its values in blocks of nodes, each array's elements side
// by side and each object's members side by side as key and value pairs, and the text of its strings
// and keys in one buffer. A key holds its converted text (the key
// strategy is known when the document is read); of two keys of one object that are the same text in
// the document, the first keeps its place and takes the last value (as the full parser does); of two
// that convert to the same key, the later is marked shadowed and never found.
//
// The document numbers its converted keys, each text once, and an object's members follow a node
// that holds the set of the numbers below 64 of its keys: a search for a key an object does not have
// ends without a look at its members.
struct JSONNode {
    enum class Kind : uint8_t { null, boolean, signedInteger, unsignedInteger, floating, string, array, object };
    Kind kind = Kind::null;
    bool shadowed = false;  // a key that an earlier key of its object converts to
    bool inSource = false;  // a string whose text lies in the document's source bytes, not in its text
    uint32_t size = 0;      // a string's bytes, an array's elements, an object's members
    union {
        bool flag;
        int64_t i;
        uint64_t u;
        double d;
        uint64_t at = 0;          // a string's offset in the text
        const JSONNode* children;  // a container's first child
    };
};

namespace {

uint64_t load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

uint32_t load4(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Whether `n` bytes at `a` and `b` are the same: for the short texts of keys, compared in place.
[[gnu::always_inline]] inline bool sameBytes(const char* a, const char* b, size_t n) {
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (load8(a + i) != load8(b + i)) return false;
        return load8(a + n - 8) == load8(b + n - 8);
    }
    if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Puts `number` + 1 in the first free slot from `hash` of a table of slots (open addressing, 0 for a
// free slot, the size a power of two with room to spare).
void placeInSlots(std::vector<uint32_t>& slots, uint32_t hash, uint32_t number) {
    size_t mask = slots.size() - 1;
    size_t slot = hash & mask;
    while (slots[slot]) slot = (slot + 1) & mask;
    slots[slot] = number + 1;
}

// A hash of a key's text, eight bytes at a time.
uint32_t keyHash(std::string_view s) {
    constexpr uint64_t kMix = 0xBF58476D1CE4E5B9ull;
    const char* p = s.data();
    const size_t n = s.size();
    uint64_t h = n * 0x9E3779B97F4A7C15ull;
    if (n >= 8) {
        size_t i = 0;
        for (; i + 8 < n; i += 8) {
            h = (h ^ load8(p + i)) * kMix;
            h ^= h >> 31;
        }
        h = (h ^ load8(p + n - 8)) * kMix;  // the last eight, which may overlap the eight before
    } else if (n >= 4) {
        h = (h ^ (uint64_t(load4(p)) << 32 | load4(p + n - 4))) * kMix;
    } else if (n > 0) {
        auto byte = [&](size_t i) { return uint64_t(static_cast<unsigned char>(p[i])); };
        h = (h ^ (byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16)) * kMix;
    }
    h ^= h >> 29;
    h *= 0x94D049BB133111EBull;
    return static_cast<uint32_t>(h >> 32);
}

}  // namespace

class JSONDocument {
public:
    std::string text;
    JSONNode root;
    // The bytes the document was read from, when it keeps them: a string without escapes is then
    // not copied but read where it lies in them (`at` counts from their start).
    Ref<NSData> source;

    // The number of a converted key (its text's place in the document's list of keys), or -1 when no
    // object of the document has it.
    long keyNumber(std::string_view key) const { return keyNumber(key, keyHash(key)); }
    long keyNumber(std::string_view key, uint32_t hash) const {
        if (keySlots_.empty()) return -1;
        size_t mask = keySlots_.size() - 1;
        for (size_t slot = hash & mask; keySlots_[slot]; slot = (slot + 1) & mask) {
            const Key& k = keys_[keySlots_[slot] - 1];
            if (k.hash == hash && k.size == key.size() && sameBytes(text.data() + k.at, key.data(), key.size()))
                return long(keySlots_[slot] - 1);
        }
        return -1;
    }
    // keyNumber for a key asked for by a record: the records of a list ask for their keys with the
    // same texts, so the number found last for a text at the key's place in memory is tried first
    // (and taken only when its text is the key's).
    long askedKeyNumber(std::string_view key) const {
        uintptr_t place = reinterpret_cast<uintptr_t>(key.data());
        std::atomic<uint32_t>& hint = numberHints_[((place + key.size()) * 0x9E3779B97F4A7C15ull) >> (64 - kNumberHintBits)];
        if (uint32_t h = hint.load(std::memory_order_relaxed); h && h <= keys_.size()) {
            const Key& k = keys_[h - 1];
            if (k.size == key.size() && sameBytes(text.data() + k.at, key.data(), key.size())) return long(h - 1);
        }
        long number = keyNumber(key);
        if (number >= 0) hint.store(uint32_t(number + 1), std::memory_order_relaxed);
        return number;
    }
    // The number of the converted key just appended to the text at `at`. A text the document has
    // already is taken off again; `at` becomes where that one lies.
    uint32_t numberKey(size_t& at, uint32_t hash) {
        std::string_view key(text.data() + at, text.size() - at);
        if (long known = keyNumber(key, hash); known >= 0) {
            text.resize(at);
            at = keys_[size_t(known)].at;
            return uint32_t(known);
        }
        if ((keys_.size() + 1) * 2 > keySlots_.size()) {
            keySlots_.assign(std::max<size_t>(64, keySlots_.size() * 2), 0);
            for (size_t i = 0; i < keys_.size(); ++i) slotKey(uint32_t(i));
        }
        keys_.push_back(Key{uint32_t(at), uint32_t(key.size()), hash});
        slotKey(uint32_t(keys_.size() - 1));
        return uint32_t(keys_.size() - 1);
    }
    // An object's keys' numbers below 64, one bit each (the node before its members).
    static uint64_t keySet(const JSONNode& object) { return object.children[-1].u; }

    // Room for `count` nodes side by side, in the last block or a new one; the blocks stay where they
    // are, so a node's children are found by address.
    JSONNode* take(size_t count) {
        if (count > room_) {
            size_t size = std::max(count, blocks_.empty() ? firstBlock_ : kBlockNodes);
            blocks_.emplace_back(static_cast<JSONNode*>(::operator new(size * sizeof(JSONNode))));
            free_ = blocks_.back().get();
            room_ = size;
        }
        JSONNode* out = free_;
        free_ += count;
        room_ -= count;
        return out;
    }
    // The first block's size for a text of `bytes` (a small document takes little).
    void expect(size_t bytes) { firstBlock_ = std::clamp<size_t>(bytes / 8, 16, kBlockNodes); }
    void clear() {
        blocks_.clear();
        free_ = nullptr;
        room_ = 0;
        text.clear();
        root = JSONNode{};
        keys_.clear();
        keySlots_.clear();
        for (std::atomic<uint32_t>& h : numberHints_) h.store(0, std::memory_order_relaxed);
    }

private:
    struct Key {
        uint32_t at, size, hash;
    };
    void slotKey(uint32_t number) { placeInSlots(keySlots_, keys_[number].hash, number); }

    static constexpr size_t kBlockNodes = 2048;
    struct Release {
        void operator()(JSONNode* p) const { ::operator delete(p); }
    };
    std::vector<std::unique_ptr<JSONNode, Release>> blocks_;
    JSONNode* free_ = nullptr;
    size_t room_ = 0;
    size_t firstBlock_ = 16;
    std::vector<Key> keys_;            // by number
    std::vector<uint32_t> keySlots_;   // by hash: a key's number + 1, 0 for none
    static constexpr int kNumberHintBits = 8;
    static constexpr size_t kNumberHints = size_t(1) << kNumberHintBits;
    // By the place in memory of a key asked for: the number + 1 found last for a key there, 0 for none.
    mutable std::array<std::atomic<uint32_t>, kNumberHints> numberHints_{};
};

namespace {

using Kind = JSONNode::Kind;

const JSONDocument& documentOf(const std::shared_ptr<const void>& document) { return *static_cast<const JSONDocument*>(document.get()); }

std::string_view textOf(const JSONDocument& doc, const JSONNode& n) {
    return {(n.inSource ? reinterpret_cast<const char*>(doc.source->bytes()) : doc.text.data()) + n.at, n.size};
}

// An array's elements, or an object's members as key, value, key, value...
const JSONNode* childrenOf(const JSONDocument&, const JSONNode& n) { return n.children; }

bool isNumber(const JSONNode& v) { return v.kind == Kind::signedInteger || v.kind == Kind::unsignedInteger || v.kind == Kind::floating; }

const char* typeName(const JSONNode& v) {
    switch (v.kind) {
        case Kind::null: return "null";
        case Kind::object: return "an object";
        case Kind::array: return "an array";
        case Kind::string: return "a string";
        case Kind::boolean: return "a boolean";
        case Kind::signedInteger:
        case Kind::unsignedInteger:
        case Kind::floating: return "a number";
    }
    return "a value";
}

double doubleOf(const JSONNode& v) {
    switch (v.kind) {
        case Kind::signedInteger: return static_cast<double>(v.i);
        case Kind::unsignedInteger: return static_cast<double>(v.u);
        default: return v.d;
    }
}

// A number as the full parser's writer gives it (for the messages of numbers that do not fit).
std::string numberText(const JSONNode& v) {
    switch (v.kind) {
        case Kind::signedInteger: return json(v.i).dump();
        case Kind::unsignedInteger: return json(v.u).dump();
        default: return json(v.d).dump();
    }
}

// Where a value lies: its container's coding path, then its key, its index, or its key and then its
// index (an element of a list under a key). The full path is made only for an error; a value decoded
// well copies no path.
struct Where {
    const std::vector<CodingKey>& base;
    std::optional<std::string_view> key;
    long index = -1;  // an element of a list when not negative
    std::vector<CodingKey> path() const {
        std::vector<CodingKey> out;
        out.reserve(base.size() + 2);
        out = base;
        if (key) out.push_back(CodingKey{std::string(*key), std::nullopt});
        if (index >= 0) out.push_back(CodingKey::index(index));
        return out;
    }
};

[[noreturn]] void mismatch(const std::vector<CodingKey>& path, const char* wanted, const JSONNode& found) {
    throw DecodingError(DecodingError::Kind::typeMismatch, path,
                        std::string("Expected to decode ") + wanted + " but found " + typeName(found) + " instead.");
}

double numberOf(const JSONNode& v, const Where& at) {
    if (!isNumber(v)) mismatch(at.path(), "a number", v);
    return doubleOf(v);
}

uint64_t unsignedOf(const JSONNode& v, const Where& at) {
    if (!isNumber(v)) mismatch(at.path(), "an unsigned integer", v);
    if (v.kind == Kind::unsignedInteger) return v.u;
    if (v.kind == Kind::signedInteger) {
        if (v.i >= 0) return static_cast<uint64_t>(v.i);
    } else {
        double d = v.d;
        if (d >= 0 && d == std::floor(d) && d < 18446744073709551616.0) return static_cast<uint64_t>(d);
    }
    throw DecodingError(DecodingError::Kind::dataCorrupted, at.path(),
                        "Parsed JSON number <" + numberText(v) + "> does not fit in an unsigned 64-bit integer.");
}

int64_t signedOf(const JSONNode& v, const Where& at) {
    if (!isNumber(v)) mismatch(at.path(), "an integer", v);
    if (v.kind == Kind::signedInteger) return v.i;
    if (v.kind == Kind::unsignedInteger) {
        if (v.u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(v.u);
    } else {
        double d = v.d;
        if (d == std::floor(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) return static_cast<int64_t>(d);
    }
    throw DecodingError(DecodingError::Kind::dataCorrupted, at.path(),
                        "Parsed JSON number <" + numberText(v) + "> does not fit in a 64-bit integer.");
}

std::vector<CodingKey> appended(const std::vector<CodingKey>& path, CodingKey key) {
    std::vector<CodingKey> out;
    out.reserve(path.size() + 1);
    out = path;
    out.push_back(std::move(key));
    return out;
}

}  // namespace

// Errors ---------------------------------------------------------------------------------------------

DecodingError::DecodingError(Kind k, std::vector<CodingKey> path, std::string debug)
    : kind(k), codingPath(std::move(path)), debugDescription(std::move(debug)) {
    std::string where = pathText(codingPath);
    description = std::string(kindName(kind)) + (where.empty() ? std::string(" at the top level") : " at " + where) + ": " +
                  debugDescription;
}

std::string DecodingError::pathText(const std::vector<CodingKey>& path) {
    std::string out;
    for (const CodingKey& k : path) {
        if (k.intValue) {
            out += "[" + std::to_string(*k.intValue) + "]";
        } else {
            if (!out.empty()) out += ".";
            out += k.stringValue;
        }
    }
    return out;
}

const char* DecodingError::kindName(Kind k) {
    switch (k) {
        case Kind::typeMismatch: return "typeMismatch";
        case Kind::valueNotFound: return "valueNotFound";
        case Kind::keyNotFound: return "keyNotFound";
        default: return "dataCorrupted";
    }
}

namespace {

char lowered(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char raised(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

void appendSnakeCaseConverted(std::string& out, std::string_view key) {
    size_t first = key.find_first_not_of('_');
    if (first == std::string_view::npos) {
        out.append(key);
        return;
    }
    size_t last = key.find_last_not_of('_');
    std::string_view body = key.substr(first, last - first + 1);
    if (body.find('_') == std::string_view::npos) {  // one piece: as it is
        out.append(key);
        return;
    }
    // The pieces between runs of underscores, written as they are read: the first lowered, each
    // later one lowered with its first letter raised; the leading and trailing underscores kept.
    // Letters are ASCII ones: the bytes of other characters pass as they are.
    out.append(key.substr(0, first));
    bool pieceStarts = false;  // the body starts with its first piece, which is not raised
    for (char c : body) {
        if (c == '_') {
            pieceStarts = true;
            continue;
        }
        out += pieceStarts ? raised(c) : lowered(c);
        pieceStarts = false;
    }
    out.append(key.substr(last + 1));
}

}  // namespace

std::string convertFromSnakeCase(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    appendSnakeCaseConverted(out, key);
    return out;
}

// Decoding ------------------------------------------------------------------------------------------

Decoder::Decoder(std::shared_ptr<const void> document, const JSONNode* node, std::vector<CodingKey> path, KeyDecodingStrategy strategy,
                 DateDecodingStrategy dates)
    : document_(std::move(document)), node_(node), path_(std::move(path)), strategy_(strategy), dates_(dates) {}

std::optional<double> parseInternetDateTime(std::string_view t) {
    // yyyy-MM-ddTHH:mm:ss then Z or +HH:MM / +HHMM (or -).
    auto digits = [&](size_t at, size_t n, int& out) {
        if (at + n > t.size()) return false;
        out = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, se;
    if (!digits(0, 4, y) || t.size() < 20 || t[4] != '-' || !digits(5, 2, mo) || t[7] != '-' || !digits(8, 2, d) ||
        (t[10] != 'T' && t[10] != 't') || !digits(11, 2, h) || t[13] != ':' || !digits(14, 2, mi) || t[16] != ':' ||
        !digits(17, 2, se))
        return std::nullopt;
    static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mo < 1 || mo > 12 || d < 1 || d > monthDays[mo - 1] || h > 23 || mi > 59 || se > 60) return std::nullopt;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo == 2 && d == 29 && !leap) return std::nullopt;
    long offset = 0;
    std::string_view zone = t.substr(19);
    if (zone == "Z" || zone == "z") {
        offset = 0;
    } else if ((zone.size() == 6 && zone[3] == ':') || zone.size() == 5) {
        if (zone[0] != '+' && zone[0] != '-') return std::nullopt;
        int oh, om;
        if (!digits(20, 2, oh) || !digits(zone.size() == 6 ? 23 : 22, 2, om) || oh > 23 || om > 59) return std::nullopt;
        offset = (zone[0] == '-' ? -1 : 1) * (oh * 3600L + om * 60L);
    } else {
        return std::nullopt;
    }
    // Days since 1970-01-01 of the civil date (proleptic Gregorian).
    long yy = y - (mo <= 2 ? 1 : 0);
    long era = (yy >= 0 ? yy : yy - 399) / 400;
    long yoe = yy - era * 400;
    long doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long days = era * 146097 + doe - 719468;
    return double(days) * 86400 + h * 3600.0 + mi * 60.0 + se - double(offset);
}

KeyedDecodingContainer Decoder::container() const {
    if (node_->kind != Kind::object) {
        if (node_->kind == Kind::null)
            throw DecodingError(DecodingError::Kind::valueNotFound, path_, "Cannot get keyed decoding container -- found null value instead.");
        mismatch(path_, "an object", *node_);
    }
    return KeyedDecodingContainer(*this);
}

UnkeyedDecodingContainer Decoder::unkeyedContainer() const {
    if (node_->kind != Kind::array) {
        if (node_->kind == Kind::null)
            throw DecodingError(DecodingError::Kind::valueNotFound, path_, "Cannot get unkeyed decoding container -- found null value instead.");
        mismatch(path_, "an array", *node_);
    }
    return UnkeyedDecodingContainer(*this);
}

KeyedDecodingContainer::KeyedDecodingContainer(Decoder d) : decoder_(std::move(d)) {}

KeyedDecodingContainer::KeyedDecodingContainer(const KeyedDecodingContainer& other)
    : decoder_(other.decoder_), next_(other.next_.load(std::memory_order_relaxed)) {}

KeyedDecodingContainer::KeyedDecodingContainer(KeyedDecodingContainer&& other) noexcept
    : decoder_(std::move(other.decoder_)), next_(other.next_.load(std::memory_order_relaxed)) {}

KeyedDecodingContainer& KeyedDecodingContainer::operator=(const KeyedDecodingContainer& other) {
    decoder_ = other.decoder_;
    next_.store(other.next_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
}

// The member under a converted key, or nil. The first look is at the member after the one found
// last: a record that reads its keys in the document's order finds each there. Then the object's set
// of keys tells whether it has the key at all (a key absent from the document, or numbered below 64
// and not in the set, is not looked for); if it may, the search goes round the members once.
// Shadowed keys are passed over, so the first of the keys that convert alike is the one found (of
// the members of an object, one at most answers to a key: the order of the search does not count).
const JSONNode* KeyedDecodingContainer::member(std::string_view key) const {
    const JSONNode& object = *decoder_.node_;
    uint32_t i = next_.load(std::memory_order_relaxed);
    if (i < object.size) {
        const JSONNode& name = object.children[2 * size_t(i)];
        if (!name.shadowed && name.size == key.size() &&
            sameBytes(documentOf(decoder_.document_).text.data() + name.at, key.data(), key.size())) {
            next_.store(i + 1, std::memory_order_relaxed);
            return &name + 1;
        }
    }
    return search(key);
}

// The member under a key that is not the one after the member found last.
[[gnu::noinline]] const JSONNode* KeyedDecodingContainer::search(std::string_view key) const {
    const JSONDocument& doc = documentOf(decoder_.document_);
    const JSONNode& object = *decoder_.node_;
    uint32_t count = object.size;
    if (count == 0) return nullptr;
    long number = doc.askedKeyNumber(key);
    if (number < 0 || (number < 64 && !(JSONDocument::keySet(object) >> number & 1))) return nullptr;
    const JSONNode* members = childrenOf(doc, object);
    for (uint32_t i = 0; i < count; ++i) {
        const JSONNode& name = members[2 * size_t(i)];
        if (!name.shadowed && name.size == key.size() && sameBytes(doc.text.data() + name.at, key.data(), key.size())) {
            next_.store(i + 1, std::memory_order_relaxed);
            return &name + 1;
        }
    }
    return nullptr;
}

bool KeyedDecodingContainer::contains(std::string_view key) const { return member(key) != nullptr; }

std::vector<std::string> KeyedDecodingContainer::allKeys() const {
    const JSONDocument& doc = documentOf(decoder_.document_);
    const JSONNode* members = childrenOf(doc, *decoder_.node_);
    std::vector<std::string> out;
    out.reserve(decoder_.node_->size);
    for (uint32_t i = 0; i < decoder_.node_->size; ++i) out.emplace_back(textOf(doc, members[2 * size_t(i)]));
    return out;
}

// The member under the key, nil when absent or null; the path is written only where asked for.
const JSONNode* KeyedDecodingContainer::optional(std::string_view key, std::vector<CodingKey>* path) const {
    if (path) *path = appended(decoder_.path_, CodingKey{std::string(key), std::nullopt});
    const JSONNode* v = member(key);
    return v && v->kind != Kind::null ? v : nullptr;
}

const JSONNode* KeyedDecodingContainer::required(std::string_view key, std::vector<CodingKey>* path) const {
    if (path) *path = appended(decoder_.path_, CodingKey{std::string(key), std::nullopt});
    const JSONNode* v = member(key);
    if (!v)
        throw DecodingError(DecodingError::Kind::keyNotFound, Where{decoder_.path_, key}.path(),
                            "No value associated with key \"" + std::string(key) + "\".");
    if (v->kind == Kind::null)
        throw DecodingError(DecodingError::Kind::valueNotFound, Where{decoder_.path_, key}.path(),
                            "Expected a value for key \"" + std::string(key) + "\" but found null instead.");
    return v;
}

namespace {

std::string_view stringOf(const JSONDocument& doc, const JSONNode& v, const Where& at) {
    if (v.kind != Kind::string) mismatch(at.path(), "a string", v);
    return textOf(doc, v);
}

Ref<NSURL> urlOf(const JSONDocument& doc, const JSONNode& v, const Where& at) {
    std::string_view text = stringOf(doc, v, at);
    Ref<NSURL> url = text.empty() ? nullptr : NSURL::URLWithString(text);
    if (!url) throw DecodingError(DecodingError::Kind::dataCorrupted, at.path(), "Invalid URL string.");
    return url;
}

// The element at `index` of a list of numbers (no decoder of its own: its path is made only for an error).
const JSONNode& nextNumber(const JSONDocument& doc, const JSONNode& list, long& index, const Where& at) {
    if (index >= static_cast<long>(list.size)) throw DecodingError(DecodingError::Kind::valueNotFound, at.path(), "Unkeyed container is at end.");
    const JSONNode& v = childrenOf(doc, list)[index++];
    if (v.kind == Kind::null) throw DecodingError(DecodingError::Kind::valueNotFound, at.path(), "Expected a number but found null instead.");
    return v;
}

// The numbers of the list under a key of a container at `base`, each read by `read`.
template <class T, class Read>
std::vector<T> numberList(const JSONDocument& doc, const JSONNode& list, const std::vector<CodingKey>& base, std::string_view key, Read read) {
    if (list.kind != Kind::array) mismatch(Where{base, key}.path(), "an array", list);
    std::vector<T> out;
    out.reserve(list.size);
    for (long index = 0; index < static_cast<long>(list.size);) {
        Where at{base, key, index};
        out.push_back(read(nextNumber(doc, list, index, at), at));
    }
    return out;
}

}  // namespace

std::string KeyedDecodingContainer::decodeString(std::string_view key) const {
    return std::string(stringOf(documentOf(decoder_.document_), *required(key, nullptr), Where{decoder_.path_, key}));
}
std::optional<std::string> KeyedDecodingContainer::decodeStringIfPresent(std::string_view key) const {
    const JSONNode* n = optional(key, nullptr);
    if (!n) return std::nullopt;
    return std::string(stringOf(documentOf(decoder_.document_), *n, Where{decoder_.path_, key}));
}
double KeyedDecodingContainer::decodeDouble(std::string_view key) const {
    return numberOf(*required(key, nullptr), Where{decoder_.path_, key});
}
std::optional<double> KeyedDecodingContainer::decodeDoubleIfPresent(std::string_view key) const {
    const JSONNode* n = optional(key, nullptr);
    if (!n) return std::nullopt;
    return numberOf(*n, Where{decoder_.path_, key});
}
int64_t KeyedDecodingContainer::decodeInt64(std::string_view key) const {
    return signedOf(*required(key, nullptr), Where{decoder_.path_, key});
}
std::optional<int64_t> KeyedDecodingContainer::decodeInt64IfPresent(std::string_view key) const {
    const JSONNode* n = optional(key, nullptr);
    if (!n) return std::nullopt;
    return signedOf(*n, Where{decoder_.path_, key});
}
uint64_t KeyedDecodingContainer::decodeUInt64(std::string_view key) const {
    return unsignedOf(*required(key, nullptr), Where{decoder_.path_, key});
}
std::optional<uint64_t> KeyedDecodingContainer::decodeUInt64IfPresent(std::string_view key) const {
    const JSONNode* n = optional(key, nullptr);
    if (!n) return std::nullopt;
    return unsignedOf(*n, Where{decoder_.path_, key});
}
bool KeyedDecodingContainer::decodeBool(std::string_view key) const {
    const JSONNode& v = *required(key, nullptr);
    if (v.kind != Kind::boolean) mismatch(Where{decoder_.path_, key}.path(), "a boolean", v);
    return v.flag;
}
Ref<NSURL> KeyedDecodingContainer::decodeURL(std::string_view key) const {
    return urlOf(documentOf(decoder_.document_), *required(key, nullptr), Where{decoder_.path_, key});
}
Ref<NSURL> KeyedDecodingContainer::decodeURLIfPresent(std::string_view key) const {
    const JSONNode* n = optional(key, nullptr);
    return n ? urlOf(documentOf(decoder_.document_), *n, Where{decoder_.path_, key}) : nullptr;
}
Ref<NSDate> KeyedDecodingContainer::decodeDate(std::string_view key) const {
    const JSONNode& v = *required(key, nullptr);
    Where at{decoder_.path_, key};
    if (decoder_.dates_ == DateDecodingStrategy::deferredToDate) return NSDate::dateWithTimeIntervalSinceReferenceDate(numberOf(v, at));
    if (v.kind != Kind::string) mismatch(at.path(), "a string", v);
    std::optional<double> seconds = parseInternetDateTime(textOf(documentOf(decoder_.document_), v));
    if (!seconds) throw DecodingError(DecodingError::Kind::dataCorrupted, at.path(), "Expected date string to be ISO8601-formatted.");
    return NSDate::dateWithTimeIntervalSince1970(*seconds);
}
Decoder KeyedDecodingContainer::superDecoder(std::string_view key) const {
    std::vector<CodingKey> path;
    const JSONNode* n = required(key, &path);
    return Decoder(decoder_.document_, n, std::move(path), decoder_.strategy_, decoder_.dates_);
}
UnkeyedDecodingContainer KeyedDecodingContainer::nestedUnkeyedContainer(std::string_view key) const {
    return superDecoder(key).unkeyedContainer();
}
std::vector<uint64_t> KeyedDecodingContainer::decodeUInt64List(std::string_view key) const {
    return numberList<uint64_t>(documentOf(decoder_.document_), *required(key, nullptr), decoder_.path_, key, unsignedOf);
}
std::vector<double> KeyedDecodingContainer::decodeDoubleList(std::string_view key) const {
    return numberList<double>(documentOf(decoder_.document_), *required(key, nullptr), decoder_.path_, key, numberOf);
}

bool UnkeyedDecodingContainer::isAtEnd() const { return index_ >= count(); }
long UnkeyedDecodingContainer::count() const { return static_cast<long>(decoder_.node_->size); }

Decoder UnkeyedDecodingContainer::nextDecoder() {
    std::vector<CodingKey> path = appended(decoder_.path_, CodingKey::index(index_));
    if (isAtEnd()) throw DecodingError(DecodingError::Kind::valueNotFound, path, "Unkeyed container is at end.");
    const JSONNode* v = childrenOf(documentOf(decoder_.document_), *decoder_.node_) + index_++;
    return Decoder(decoder_.document_, v, std::move(path), decoder_.strategy_, decoder_.dates_);
}

double UnkeyedDecodingContainer::decodeDouble() {
    Where at{decoder_.path_, std::nullopt, index_};
    return numberOf(nextNumber(documentOf(decoder_.document_), *decoder_.node_, index_, at), at);
}

uint64_t UnkeyedDecodingContainer::decodeUInt64() {
    Where at{decoder_.path_, std::nullopt, index_};
    return unsignedOf(nextNumber(documentOf(decoder_.document_), *decoder_.node_, index_, at), at);
}

namespace {

// Makes a document of the values it is given in the order of the text: scalars, keys, and the
// beginnings and ends of arrays and objects. The children of the containers still open wait on a
// stack; a container's are moved to the document side by side when it ends. Keys are converted as
// they come (when the strategy says so); the text they were written with is kept until their object
// ends, to find a key given twice. Each key's converted text is numbered by the document.
class DocumentBuilder {
public:
    DocumentBuilder(JSONDocument& doc, bool convertKeys, size_t textSize) : doc_(doc), convert_(convertKeys) {
        // A document's strings and keys never take more than its text; one that reads its strings in
        // its source holds little more than its keys, and grows as it needs.
        if (!doc_.source) doc_.text.reserve(textSize);
        doc_.expect(textSize);
    }

    void null() { add(JSONNode{}); }
    void boolean(bool b) { scalar(Kind::boolean, [&](JSONNode& n) { n.flag = b; }); }
    void signedInteger(int64_t i) { scalar(Kind::signedInteger, [&](JSONNode& n) { n.i = i; }); }
    void unsignedInteger(uint64_t u) { scalar(Kind::unsignedInteger, [&](JSONNode& n) { n.u = u; }); }
    void floating(double d) { scalar(Kind::floating, [&](JSONNode& n) { n.d = d; }); }
    // A string whose text was appended to the document's text from `at` on.
    void string(size_t at) { add(stringNode(at)); }
    // A string that is read where it lies in the document's source: `size` bytes from `at`.
    void sourceString(size_t at, size_t size) {
        JSONNode n;
        n.kind = Kind::string;
        n.inSource = true;
        n.at = at;
        n.size = static_cast<uint32_t>(size);
        add(n);
    }
    void string(std::string_view text) {
        size_t at = doc_.text.size();
        doc_.text.append(text);
        string(at);
    }
    // A key of the object being read. Its text must last until the object ends, or be copied: `kept`
    // (a key the reader takes as it is written in the text, which lasts as long as the builder).
    // A key written as an earlier one shares its converted text (a list of records repeats its keys).
    void key(std::string_view raw, bool kept) {
        uint32_t h = keyHash(raw);
        if (slots_.empty()) slots_.assign(64, 0);
        size_t mask = slots_.size() - 1;
        size_t slot = h & mask;
        for (; slots_[slot]; slot = (slot + 1) & mask) {
            uint32_t k = slots_[slot] - 1;
            if (written_[k].rawHash == h && written_[k].raw == raw) {
                follow(k);
                use(k);
                return;
            }
        }
        if (!kept) raw = keptKeys_.emplace_back(raw);
        size_t at = doc_.text.size();
        if (convert_) appendSnakeCaseConverted(doc_.text, raw);
        else doc_.text.append(raw);
        size_t size = doc_.text.size() - at;
        uint32_t convertedHash = convert_ ? keyHash(std::string_view(doc_.text.data() + at, size)) : h;
        uint32_t number = doc_.numberKey(at, convertedHash);
        JSONNode n;
        n.kind = Kind::string;
        n.at = at;
        n.size = static_cast<uint32_t>(size);
        written_.push_back(WrittenKey{raw, h, convertedHash, number, kept, kNone, n});
        slots_[slot] = static_cast<uint32_t>(written_.size());
        if (written_.size() * 2 > slots_.size()) rehashWritten();
        follow(static_cast<uint32_t>(written_.size() - 1));
        use(static_cast<uint32_t>(written_.size() - 1));
    }
    // The key that came after the last one read (of the object being read; its first key when none
    // was) the last time that one came, when it was taken as written: the records of a list give their
    // keys in one order, so the reader tries the text against this key before it reads one.
    std::string_view expectedKey() const {
        uint32_t k = following();
        return k != kNone && written_[k].asWritten ? written_[k].raw : std::string_view();
    }
    // The text held the expected key.
    void expectedKeyRead() { use(following()); }
    void startArray() { open_.push_back(Open{pending_.size(), keys_.size(), last_, false}); }
    void startObject() {
        open_.push_back(Open{pending_.size(), keys_.size(), last_, true});
        last_ = kStart;
    }
    void end() {
        Open o = open_.back();
        open_.pop_back();
        JSONNode n;
        if (o.object) {
            n.kind = Kind::object;
            n.size = static_cast<uint32_t>(members(o, n.children));
            last_ = o.last;
        } else {
            n.kind = Kind::array;
            n.size = static_cast<uint32_t>(pending_.size() - o.children);
            n.children = doc_.take(n.size);
            std::copy(pending_.begin() + long(o.children), pending_.end(), const_cast<JSONNode*>(n.children));
        }
        pending_.resize(o.children);
        keys_.resize(o.keys);
        add(n);
    }
    // Forgets what was read (the text is to be read again another way).
    void reset() {
        doc_.clear();
        pending_.clear();
        keys_.clear();
        written_.clear();
        slots_.clear();
        open_.clear();
        last_ = kStart;
        first_ = kNone;
    }

private:
    struct Open {
        size_t children;  // the first child's place in pending_
        size_t keys;      // the first key's place in keys_
        uint32_t last;    // the last key read when it began
        bool object;
    };
    static constexpr uint32_t kNone = UINT32_MAX;      // no key
    static constexpr uint32_t kStart = UINT32_MAX - 1;  // the start of an object, before its first key
    // A key's text as written, once converted into the document's text.
    struct WrittenKey {
        std::string_view raw;
        uint32_t rawHash;
        uint32_t convertedHash;
        uint32_t number;
        bool asWritten;  // raw is the text as written (no escapes)
        uint32_t next;   // the key that came after it the last time it came
        JSONNode node;   // its converted text
    };

    void rehashWritten() {
        slots_.assign(slots_.size() * 2, 0);
        for (uint32_t k = 0; k < written_.size(); ++k) placeInSlots(slots_, written_[k].rawHash, k);
    }
    uint32_t following() const { return last_ == kStart ? first_ : written_[last_].next; }
    // The written key `k` comes after the last one read (to be expected after it next time).
    void follow(uint32_t k) { (last_ == kStart ? first_ : written_[last_].next) = k; }
    // The written key `k` is the next key of the object being read.
    void use(uint32_t k) {
        const WrittenKey& w = written_[k];
        pending_.push_back(w.node);
        keys_.push_back(k);
        last_ = k;
    }

    // A value of a kind, its value set by `set`.
    template <class Set>
    void scalar(Kind kind, Set set) {
        JSONNode n;
        n.kind = kind;
        set(n);
        add(n);
    }
    JSONNode stringNode(size_t at) {
        JSONNode n;
        n.kind = Kind::string;
        n.at = at;
        n.size = static_cast<uint32_t>(doc_.text.size() - at);
        return n;
    }
    void add(const JSONNode& n) {
        if (open_.empty()) doc_.root = n;
        else pending_.push_back(n);
    }
    // Moves the members of the object that ends to the document (`children` where they lie), after
    // the node of the set of its keys' numbers below 64; gives their number. A key given twice keeps
    // its first place and takes the last value; of different keys that convert alike, all stay and
    // the later ones are shadowed. (A key given twice converts alike, so one table of converted keys
    // finds both; keys whose numbers are all different and below 64 need no table.)
    size_t members(const Open& o, const JSONNode*& children) {
        size_t count = keys_.size() - o.keys;
        const uint32_t* keys = keys_.data() + o.keys;
        JSONNode* pairs = pending_.data() + o.children;
        size_t kept = count;
        uint64_t set = 0;
        bool distinct = true;
        for (size_t i = 0; i < count; ++i) {
            uint32_t number = written_[keys[i]].number;
            if (number >= 64) {
                distinct = false;
                continue;
            }
            uint64_t bit = uint64_t(1) << number;
            if (set & bit) distinct = false;
            set |= bit;
        }
        if (!distinct) {
            size_t slots = 16;
            while (slots < 2 * count) slots *= 2;
            if (table_.size() < slots) table_.assign(slots, 0);
            size_t mask = slots - 1;
            if (++stamp_ == 0) {  // the stamps went round: every slot is old again
                std::fill(table_.begin(), table_.end(), 0);
                stamp_ = 1;
            }
            for (size_t i = 0; i < count; ++i) {
                std::string_view converted = textOf(doc_, pairs[2 * i]);
                uint32_t h = written_[keys[i]].convertedHash;
                size_t slot = h & mask;
                bool dropped = false;
                for (; static_cast<uint32_t>(table_[slot] >> 32) == stamp_; slot = (slot + 1) & mask) {
                    size_t j = static_cast<uint32_t>(table_[slot]);
                    if (textOf(doc_, pairs[2 * j]) != converted) continue;
                    if (written_[keys[j]].raw == written_[keys[i]].raw) {
                        pairs[2 * j + 1] = pairs[2 * i + 1];
                        pairs[2 * i].kind = Kind::null;  // dropped
                        dropped = true;
                        --kept;
                        break;
                    }
                    pairs[2 * i].shadowed = true;
                }
                if (!dropped) table_[slot] = uint64_t(stamp_) << 32 | i;
            }
        }
        JSONNode* out = doc_.take(2 * kept + 1);
        *out = JSONNode{};
        out->u = set;
        children = ++out;
        if (kept == count) {
            std::copy(pairs, pairs + 2 * count, out);
        } else {
            for (size_t i = 0; i < count; ++i) {
                if (pairs[2 * i].kind == Kind::null) continue;
                *out++ = pairs[2 * i];
                *out++ = pairs[2 * i + 1];
            }
        }
        return kept;
    }

    JSONDocument& doc_;
    bool convert_;
    std::vector<JSONNode> pending_;        // the children of the containers still open
    std::vector<uint32_t> keys_;           // the keys of the objects still open (their places in written_)
    std::vector<WrittenKey> written_;      // every key written so far, in the order of their first coming
    std::vector<uint32_t> slots_;          // by the hash of their text as written: a written key's place + 1, 0 for none
    uint32_t last_ = kStart;               // the last key read of the object being read
    uint32_t first_ = kNone;               // the first key of the last object
    std::vector<Open> open_;
    std::deque<std::string> keptKeys_;     // copies of keys whose text does not last
    std::vector<uint64_t> table_;          // the keys seen in the object that ends: stamp << 32 | index
    uint32_t stamp_ = 0;
};

// The documents' reader: well-formed JSON read straight into the document. Anything it does not take
// (malformed text, a byte order mark, nesting deeper than kQuickDepth) is read again by the full
// parser, which gives the same values for what it accepts and says where text is malformed; what
// this one accepts, that one accepts alike, with the same numbers, strings and members.
constexpr int kQuickDepth = 256;

class QuickReader {
public:
    // `inSource`: strings without escapes are left where they lie in the text (which the document
    // keeps), not copied.
    QuickReader(std::string_view text, DocumentBuilder& out, std::string& strings, bool inSource = false)
        : start_(text.data()), p_(text.data()), end_(text.data() + text.size()), out_(out), strings_(strings), inSource_(inSource) {}

    // Reads the document; false where the full parser is to read it.
    bool document() {
        if (p_ != end_ && static_cast<unsigned char>(*p_) == 0xEF) return false;  // a byte order mark
        if (!value(0)) return false;
        skipSpace();
        return p_ == end_;
    }

private:
    void skipSpace() {
        while (p_ != end_) {
            auto c = static_cast<unsigned char>(*p_);
            if (c > ' ') return;  // most tokens follow no white space
            if (c == ' ' && end_ - p_ >= 8) {
                // Indentation: runs of spaces, eight bytes at a time.
                uint64_t other = load8(p_) ^ (kOnes * ' ');
                p_ += other ? firstByte(other) : 8;  // at least one: the first is a space
            } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                ++p_;
            } else {
                return;
            }
        }
    }
    // A byte's worth in every byte of a word.
    static constexpr uint64_t kOnes = 0x0101010101010101ull;
    // The place in memory of the first byte of a word that is not zero (one is).
    static size_t firstByte(uint64_t flags) {
        if constexpr (std::endian::native == std::endian::little) return size_t(std::countr_zero(flags)) / 8;
        else return size_t(std::countl_zero(flags)) / 8;
    }
    // Past the bytes from `p` on that stand for themselves in a string.
    const char* plainRun(const char* p) const {
        if constexpr (std::endian::native == std::endian::little) {
            while (end_ - p >= 8) {
                if (uint64_t marks = jsonStringStops(load8(p))) return p + firstByte(marks);
                p += 8;
            }
        }
        while (p != end_ && plain(*p)) ++p;
        return p;
    }
    bool literal(std::string_view word) {
        if (size_t(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }
    bool value(int depth) {
        skipSpace();
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': return object(depth + 1);
            case '[': return array(depth + 1);
            case '"': {
                if (inSource_ && sourceString()) return true;
                size_t at = strings_.size();
                if (!string()) return false;
                out_.string(at);
                return true;
            }
            case 't': return literal("true") ? (out_.boolean(true), true) : false;
            case 'f': return literal("false") ? (out_.boolean(false), true) : false;
            case 'n': return literal("null") ? (out_.null(), true) : false;
            default: return number();
        }
    }
    // Past an opening bracket; true when the closing one follows at once (read too).
    bool opens(char close) {
        ++p_;
        skipSpace();
        if (p_ == end_ || *p_ != close) return false;
        ++p_;
        return true;
    }
    // After a member or element: a comma (more to come) or the closing bracket, read; false for anything else.
    bool separator(char close, bool& more) {
        skipSpace();
        if (p_ == end_ || (*p_ != ',' && *p_ != close)) return false;
        more = *p_++ == ',';
        return true;
    }
    // A key: its text as written when it holds no escape and only ASCII, else read as a string. The
    // key the builder expects is tried first: a key taken as written is plain text between quotes.
    bool key() {
        const char* start = p_ + 1;
        if (std::string_view expected = out_.expectedKey();
            !expected.empty() && size_t(end_ - start) > expected.size() && start[expected.size()] == '"' &&
            sameBytes(start, expected.data(), expected.size())) {
            p_ = start + expected.size() + 1;
            out_.expectedKeyRead();
            return true;
        }
        const char* q = plainRun(start);
        if (q != end_ && *q == '"') {
            p_ = q + 1;
            out_.key(std::string_view(start, size_t(q - start)), true);
            return true;
        }
        size_t at = strings_.size();
        if (!string()) return false;
        std::string raw = strings_.substr(at);
        strings_.resize(at);
        out_.key(raw, false);
        return true;
    }
    bool object(int depth) {
        if (depth > kQuickDepth) return false;
        out_.startObject();
        if (opens('}')) {
            out_.end();
            return true;
        }
        for (bool more = true; more;) {
            skipSpace();
            if (p_ == end_ || *p_ != '"') return false;
            if (!key()) return false;
            skipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            if (!value(depth) || !separator('}', more)) return false;
        }
        out_.end();
        return true;
    }
    bool array(int depth) {
        if (depth > kQuickDepth) return false;
        out_.startArray();
        if (opens(']')) {
            out_.end();
            return true;
        }
        for (bool more = true; more;) {
            if (!value(depth) || !separator(']', more)) return false;
        }
        out_.end();
        return true;
    }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    // A byte that stands for itself in a string: ASCII, no control character, no quote, no backslash.
    static bool plain(char c) {
        static constexpr auto kPlain = [] {
            std::array<bool, 256> t{};
            for (int b = 0x20; b < 0x80; ++b) t[size_t(b)] = b != '"' && b != '\\';
            return t;
        }();
        return kPlain[static_cast<unsigned char>(c)];
    }
    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?: a whole number as a signed integer when negative
    // and one fits, an unsigned one when not negative and one fits, otherwise (and with a fraction or
    // an exponent) a finite double.
    bool number() {
        const char* start = p_;
        bool negative = p_ != end_ && *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !digit(*p_)) return false;
        if (*p_ == '0') ++p_;
        else
            while (p_ != end_ && digit(*p_)) ++p_;
        bool whole = true;
        if (p_ != end_ && *p_ == '.') {
            whole = false;
            ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            whole = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        if (whole) {
            if (negative) {
                int64_t v = 0;
                if (auto r = std::from_chars(start, p_, v); r.ec == std::errc() && r.ptr == p_) {
                    out_.signedInteger(v);
                    return true;
                }
            } else {
                uint64_t v = 0;
                if (auto r = std::from_chars(start, p_, v); r.ec == std::errc() && r.ptr == p_) {
                    out_.unsignedInteger(v);
                    return true;
                }
            }
        }
        double d = 0;
        auto r = std::from_chars(start, p_, d);
        if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(d)) return false;
        out_.floating(d);
        return true;
    }
    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool unit(unsigned& u) {
        if (end_ - p_ < 4) return false;
        u = 0;
        for (int i = 0; i < 4; ++i) {
            int h = hex(p_[i]);
            if (h < 0) return false;
            u = u << 4 | unsigned(h);
        }
        p_ += 4;
        return true;
    }
    static void appendUTF8(std::string& s, unsigned cp) {
        if (cp < 0x80) {
            s += char(cp);
        } else if (cp < 0x800) {
            s += char(0xC0 | cp >> 6);
            s += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += char(0xE0 | cp >> 12);
            s += char(0x80 | (cp >> 6 & 0x3F));
            s += char(0x80 | (cp & 0x3F));
        } else {
            s += char(0xF0 | cp >> 18);
            s += char(0x80 | (cp >> 12 & 0x3F));
            s += char(0x80 | (cp >> 6 & 0x3F));
            s += char(0x80 | (cp & 0x3F));
        }
    }
    // A string without escapes or control characters, in well-formed UTF-8, taken where it lies;
    // false (nothing read) for any other, which string() reads.
    bool sourceString() {
        const char* q = p_ + 1;
        for (;;) {
            q = plainRun(q);
            if (q == end_) return false;
            auto c = static_cast<unsigned char>(*q);
            if (c == '"') break;
            if (c < 0x80) return false;  // an escape or a control character
            size_t n = foundation::utf8SequenceLength(reinterpret_cast<const unsigned char*>(q), size_t(end_ - q));
            if (!n) return false;
            q += n;
        }
        out_.sourceString(size_t(p_ + 1 - start_), size_t(q - (p_ + 1)));
        p_ = q + 1;
        return true;
    }
    // A string's text, unescaped, appended to the document's text.
    bool string() {
        std::string& s = strings_;
        ++p_;  // '"'
        for (;;) {
            const char* run = p_;
            p_ = plainRun(p_);
            s.append(run, size_t(p_ - run));
            if (p_ == end_) return false;
            auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return false;  // control characters are escaped in JSON
            if (c >= 0x80) {
                size_t n = foundation::utf8SequenceLength(reinterpret_cast<const unsigned char*>(p_), size_t(end_ - p_));
                if (!n) return false;
                s.append(p_, n);
                p_ += n;
                continue;
            }
            ++p_;  // '\\'
            if (p_ == end_) return false;
            char e = *p_++;
            switch (e) {
                case '"': s += '"'; break;
                case '\\': s += '\\'; break;
                case '/': s += '/'; break;
                case 'b': s += '\b'; break;
                case 'f': s += '\f'; break;
                case 'n': s += '\n'; break;
                case 'r': s += '\r'; break;
                case 't': s += '\t'; break;
                case 'u': {
                    unsigned u = 0;
                    if (!unit(u)) return false;
                    if (u >= 0xDC00 && u <= 0xDFFF) return false;  // a low surrogate alone
                    if (u >= 0xD800 && u <= 0xDBFF) {
                        unsigned low = 0;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                        p_ += 2;
                        if (!unit(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                    }
                    appendUTF8(s, u);
                    break;
                }
                default: return false;
            }
        }
    }

    const char* start_;
    const char* p_;
    const char* end_;
    DocumentBuilder& out_;
    std::string& strings_;
    bool inSource_;
};

// The full parser's events into the builder (for what the quick reader leaves). The parser hands
// over the error it would throw; its text is kept.
class FullParserEvents {
public:
    explicit FullParserEvents(DocumentBuilder& out) : out_(out) {}
    std::string error;

    bool null() { return out_.null(), true; }
    bool boolean(bool b) { return out_.boolean(b), true; }
    bool number_integer(json::number_integer_t i) { return out_.signedInteger(i), true; }
    bool number_unsigned(json::number_unsigned_t u) { return out_.unsignedInteger(u), true; }
    bool number_float(json::number_float_t d, const std::string&) { return out_.floating(d), true; }
    bool string(std::string& s) { return out_.string(s), true; }
    bool binary(json::binary_t&) { return out_.null(), true; }  // not in JSON text
    bool start_object(size_t) { return out_.startObject(), true; }
    bool key(std::string& k) { return out_.key(k, false), true; }
    bool end_object() { return out_.end(), true; }
    bool start_array(size_t) { return out_.startArray(), true; }
    bool end_array() { return out_.end(), true; }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
        error = e.what();
        return false;
    }

private:
    DocumentBuilder& out_;
};

// Reads the text into the document (keys converted when asked); dataCorrupted when it is not JSON.
// The text is the document's source when it has one.
void read(std::string_view text, JSONDocument& doc, bool convertKeys) {
    if (text.size() > std::numeric_limits<uint32_t>::max())  // a node's size is 32 bits
        throw DecodingError(DecodingError::Kind::dataCorrupted, {}, "The given data was not valid JSON. It is larger than 4 GB.");
    DocumentBuilder builder(doc, convertKeys, text.size());
    if (QuickReader(text, builder, doc.text, doc.source != nullptr).document()) return;
    builder.reset();
    FullParserEvents events(builder);
    if (!json::sax_parse(text.begin(), text.end(), &events))
        throw DecodingError(DecodingError::Kind::dataCorrupted, {}, "The given data was not valid JSON. " + events.error);
}

json valueOf(const JSONDocument& doc, const JSONNode& n) {
    switch (n.kind) {
        case Kind::null: return nullptr;
        case Kind::boolean: return n.flag;
        case Kind::signedInteger: return n.i;
        case Kind::unsignedInteger: return n.u;
        case Kind::floating: return n.d;
        case Kind::string: return std::string(textOf(doc, n));
        case Kind::array: {
            json out = json::array();
            for (uint32_t i = 0; i < n.size; ++i) out.push_back(valueOf(doc, childrenOf(doc, n)[i]));
            return out;
        }
        case Kind::object: {
            json out = json::object();
            const JSONNode* members = childrenOf(doc, n);
            for (uint32_t i = 0; i < n.size; ++i) out[std::string(textOf(doc, members[2 * i]))] = valueOf(doc, members[2 * i + 1]);
            return out;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> quickJSONText(std::string_view text) {
    JSONDocument doc;
    DocumentBuilder builder(doc, false, text.size());
    if (!QuickReader(text, builder, doc.text).document()) return std::nullopt;
    return valueOf(doc, doc.root).dump();
}

Decoder JSONDecoder::topLevel(std::string_view text) const { return topLevel(text, nil); }

Decoder JSONDecoder::topLevel(NSData* data) const {
    if (!data) return topLevel(std::string_view());
    // Mutable bytes may change while the document lives: those are copied as any text.
    return topLevel(data->view(), objc::isKindOfClass(data, NSMutableData::class_()) ? nil : data);
}

Decoder JSONDecoder::topLevel(std::string_view text, NSData* source) const {
    auto document = std::make_shared<JSONDocument>();
    document->source = source;
    read(text, *document, keyDecodingStrategy == KeyDecodingStrategy::convertFromSnakeCase);
    const JSONNode* root = &document->root;
    return Decoder(std::move(document), root, {}, keyDecodingStrategy, dateDecodingStrategy);
}

// Encoding ------------------------------------------------------------------------------------------

struct JSONBuilder {
    json value = json::object();
};

void KeyedEncodingContainer::encode(std::string_view key, std::string_view value) { builder_->value[std::string(key)] = std::string(value); }
void KeyedEncodingContainer::encode(std::string_view key, double value) { builder_->value[std::string(key)] = value; }
void KeyedEncodingContainer::encode(std::string_view key, int64_t value) { builder_->value[std::string(key)] = value; }
void KeyedEncodingContainer::encode(std::string_view key, uint64_t value) { builder_->value[std::string(key)] = value; }
void KeyedEncodingContainer::encode(std::string_view key, NSURL* url) {
    Ref<NSString> text = url ? url->absoluteString() : nullptr;
    builder_->value[std::string(key)] = text ? text->utf8() : std::string();
}
void KeyedEncodingContainer::encode(std::string_view key, const std::vector<uint64_t>& list) { builder_->value[std::string(key)] = list; }
void KeyedEncodingContainer::encode(std::string_view key, const std::vector<double>& list) { builder_->value[std::string(key)] = list; }
void KeyedEncodingContainer::encodeIfPresent(std::string_view key, const std::optional<std::string>& value) {
    if (value) encode(key, std::string_view(*value));
}
void KeyedEncodingContainer::encodeIfPresent(std::string_view key, const std::optional<double>& value) {
    if (value) encode(key, *value);
}
void KeyedEncodingContainer::encodeIfPresent(std::string_view key, NSURL* url) {
    if (url) encode(key, url);
}

Encoder::Encoder() : builder_(std::make_unique<JSONBuilder>()) {}
Encoder::~Encoder() = default;
KeyedEncodingContainer Encoder::container() { return KeyedEncodingContainer(builder_.get()); }
std::string Encoder::jsonText() const { return builder_->value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace foundation
