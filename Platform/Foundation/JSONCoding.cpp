#include "Foundation/JSONCoding.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "Foundation/JSONDocumentReader.h"
#include "Foundation/UTF8_internal.h"

namespace foundation {

using json = nlohmann::ordered_json;

struct JSONNode {
    json value;
};

namespace {

const json& jsonOf(const JSONNode* node) { return reinterpret_cast<const json&>(*node); }
const JSONNode* nodeOf(const json& value) { return reinterpret_cast<const JSONNode*>(&value); }

const char* typeName(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::object: return "an object";
        case json::value_t::array: return "an array";
        case json::value_t::string: return "a string";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return "a number";
        default: return "a value";
    }
}

// Where a value lies: its container's coding path and its key (or index). The full path is made
// only for an error; a value decoded well copies no path.
struct Where {
    const std::vector<CodingKey>& base;
    std::string_view key;
    long index = -1;  // an element of a list when not negative
    std::vector<CodingKey> path() const {
        std::vector<CodingKey> out;
        out.reserve(base.size() + 1);
        out = base;
        out.push_back(index >= 0 ? CodingKey::index(index) : CodingKey{std::string(key), std::nullopt});
        return out;
    }
};

[[noreturn]] void mismatch(const std::vector<CodingKey>& path, const char* wanted, const json& found) {
    throw DecodingError(DecodingError::Kind::typeMismatch, path,
                        std::string("Expected to decode ") + wanted + " but found " + typeName(found) + " instead.");
}

double numberOf(const json& v, const Where& at) {
    if (!v.is_number()) mismatch(at.path(), "a number", v);
    return v.get<double>();
}

uint64_t unsignedOf(const json& v, const Where& at) {
    if (!v.is_number()) mismatch(at.path(), "an unsigned integer", v);
    if (v.is_number_unsigned()) return v.get<uint64_t>();
    if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        if (i >= 0) return static_cast<uint64_t>(i);
    } else {
        double d = v.get<double>();
        if (d >= 0 && d == std::floor(d) && d < 18446744073709551616.0) return static_cast<uint64_t>(d);
    }
    throw DecodingError(DecodingError::Kind::dataCorrupted, at.path(),
                        "Parsed JSON number <" + v.dump() + "> does not fit in an unsigned 64-bit integer.");
}

int64_t signedOf(const json& v, const Where& at) {
    if (!v.is_number()) mismatch(at.path(), "an integer", v);
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(u);
    } else {
        double d = v.get<double>();
        if (d == std::floor(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) return static_cast<int64_t>(d);
    }
    throw DecodingError(DecodingError::Kind::dataCorrupted, at.path(),
                        "Parsed JSON number <" + v.dump() + "> does not fit in a 64-bit integer.");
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

std::string convertFromSnakeCase(std::string_view key) {
    size_t first = key.find_first_not_of('_');
    if (key.empty() || first == std::string_view::npos) return std::string(key);
    size_t last = key.find_last_not_of('_');
    std::string_view body = key.substr(first, last - first + 1);
    if (body.find('_') == std::string_view::npos) return std::string(key);  // one piece: as it is
    // The pieces between runs of underscores, written as they are read: the first lowered, each
    // later one lowered with its first letter raised; the leading and trailing underscores kept.
    std::string out;
    out.reserve(key.size());
    out.append(key.substr(0, first));
    bool pieceStarts = false;  // the body starts with its first piece, which is not raised
    for (char c : body) {
        if (c == '_') {
            pieceStarts = true;
            continue;
        }
        auto u = static_cast<unsigned char>(c);
        out += static_cast<char>(pieceStarts ? std::toupper(std::tolower(u)) : std::tolower(u));
        pieceStarts = false;
    }
    out.append(key.substr(last + 1));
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
    if (!jsonOf(node_).is_object()) {
        if (jsonOf(node_).is_null())
            throw DecodingError(DecodingError::Kind::valueNotFound, path_, "Cannot get keyed decoding container -- found null value instead.");
        mismatch(path_, "an object", jsonOf(node_));
    }
    return KeyedDecodingContainer(*this);
}

UnkeyedDecodingContainer Decoder::unkeyedContainer() const {
    if (!jsonOf(node_).is_array()) {
        if (jsonOf(node_).is_null())
            throw DecodingError(DecodingError::Kind::valueNotFound, path_, "Cannot get unkeyed decoding container -- found null value instead.");
        mismatch(path_, "an array", jsonOf(node_));
    }
    return UnkeyedDecodingContainer(*this);
}

// A keyed container's members by converted key, sorted (the first of two equal keys in the document
// is the one found).
using KeyMap = std::vector<std::pair<std::string, const json*>>;

const json* member(const KeyMap& keys, std::string_view key) {
    auto it = std::lower_bound(keys.begin(), keys.end(), key, [](const auto& entry, std::string_view k) { return entry.first < k; });
    return it != keys.end() && it->first == key ? it->second : nullptr;
}

KeyedDecodingContainer::KeyedDecodingContainer(Decoder d) : decoder_(std::move(d)) {
    auto keys = std::make_shared<KeyMap>();
    const json& object = jsonOf(decoder_.node_);
    keys->reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it)
        keys->emplace_back(decoder_.strategy_ == KeyDecodingStrategy::convertFromSnakeCase ? convertFromSnakeCase(it.key()) : it.key(),
                           &it.value());
    std::stable_sort(keys->begin(), keys->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    keys->erase(std::unique(keys->begin(), keys->end(), [](const auto& a, const auto& b) { return a.first == b.first; }), keys->end());
    keys_ = keys;
}

bool KeyedDecodingContainer::contains(std::string_view key) const {
    return member(*static_cast<const KeyMap*>(keys_.get()), key) != nullptr;
}

std::vector<std::string> KeyedDecodingContainer::allKeys() const {
    std::vector<std::string> out;
    for (auto it = jsonOf(decoder_.node_).begin(); it != jsonOf(decoder_.node_).end(); ++it)
        out.push_back(decoder_.strategy_ == KeyDecodingStrategy::convertFromSnakeCase ? convertFromSnakeCase(it.key()) : it.key());
    return out;
}

// The member under the key, nil when absent or null; the path is written only where asked for.
const JSONNode* KeyedDecodingContainer::optional(std::string_view key, std::vector<CodingKey>* path) const {
    if (path) *path = appended(decoder_.path_, CodingKey{std::string(key), std::nullopt});
    const json* v = member(*static_cast<const KeyMap*>(keys_.get()), key);
    return v && !v->is_null() ? nodeOf(*v) : nullptr;
}

const JSONNode* KeyedDecodingContainer::required(std::string_view key, std::vector<CodingKey>* path) const {
    if (path) *path = appended(decoder_.path_, CodingKey{std::string(key), std::nullopt});
    const json* v = member(*static_cast<const KeyMap*>(keys_.get()), key);
    if (!v)
        throw DecodingError(DecodingError::Kind::keyNotFound, Where{decoder_.path_, key}.path(),
                            "No value associated with key \"" + std::string(key) + "\".");
    if (v->is_null())
        throw DecodingError(DecodingError::Kind::valueNotFound, Where{decoder_.path_, key}.path(),
                            "Expected a value for key \"" + std::string(key) + "\" but found null instead.");
    return nodeOf(*v);
}

namespace {

const std::string& stringOf(const json& v, const Where& at) {
    if (!v.is_string()) mismatch(at.path(), "a string", v);
    return v.get_ref<const std::string&>();
}

Ref<NSURL> urlOf(const json& v, const Where& at) {
    const std::string& text = stringOf(v, at);
    Ref<NSURL> url = text.empty() ? nullptr : NSURL::URLWithString(std::string_view(text));
    if (!url) throw DecodingError(DecodingError::Kind::dataCorrupted, at.path(), "Invalid URL string.");
    return url;
}

}  // namespace

std::string KeyedDecodingContainer::decodeString(std::string_view key) const {
    return stringOf(jsonOf(required(key, nullptr)), Where{decoder_.path_, key});
}
std::optional<std::string> KeyedDecodingContainer::decodeStringIfPresent(std::string_view key) const {
    const JSONNode* n = optional(key, nullptr);
    if (!n) return std::nullopt;
    return stringOf(jsonOf(n), Where{decoder_.path_, key});
}
double KeyedDecodingContainer::decodeDouble(std::string_view key) const {
    return numberOf(jsonOf(required(key, nullptr)), Where{decoder_.path_, key});
}
std::optional<double> KeyedDecodingContainer::decodeDoubleIfPresent(std::string_view key) const {
    const JSONNode* n = optional(key, nullptr);
    if (!n) return std::nullopt;
    return numberOf(jsonOf(n), Where{decoder_.path_, key});
}
int64_t KeyedDecodingContainer::decodeInt64(std::string_view key) const {
    return signedOf(jsonOf(required(key, nullptr)), Where{decoder_.path_, key});
}
std::optional<int64_t> KeyedDecodingContainer::decodeInt64IfPresent(std::string_view key) const {
    const JSONNode* n = optional(key, nullptr);
    if (!n) return std::nullopt;
    return signedOf(jsonOf(n), Where{decoder_.path_, key});
}
uint64_t KeyedDecodingContainer::decodeUInt64(std::string_view key) const {
    return unsignedOf(jsonOf(required(key, nullptr)), Where{decoder_.path_, key});
}
std::optional<uint64_t> KeyedDecodingContainer::decodeUInt64IfPresent(std::string_view key) const {
    const JSONNode* n = optional(key, nullptr);
    if (!n) return std::nullopt;
    return unsignedOf(jsonOf(n), Where{decoder_.path_, key});
}
bool KeyedDecodingContainer::decodeBool(std::string_view key) const {
    const json& v = jsonOf(required(key, nullptr));
    if (!v.is_boolean()) mismatch(Where{decoder_.path_, key}.path(), "a boolean", v);
    return v.get<bool>();
}
Ref<NSURL> KeyedDecodingContainer::decodeURL(std::string_view key) const {
    return urlOf(jsonOf(required(key, nullptr)), Where{decoder_.path_, key});
}
Ref<NSURL> KeyedDecodingContainer::decodeURLIfPresent(std::string_view key) const {
    const JSONNode* n = optional(key, nullptr);
    return n ? urlOf(jsonOf(n), Where{decoder_.path_, key}) : nullptr;
}
Ref<NSDate> KeyedDecodingContainer::decodeDate(std::string_view key) const {
    const json& v = jsonOf(required(key, nullptr));
    Where at{decoder_.path_, key};
    if (decoder_.dates_ == DateDecodingStrategy::deferredToDate) return NSDate::dateWithTimeIntervalSinceReferenceDate(numberOf(v, at));
    if (!v.is_string()) mismatch(at.path(), "a string", v);
    std::optional<double> seconds = parseInternetDateTime(v.get_ref<const std::string&>());
    if (!seconds) throw DecodingError(DecodingError::Kind::dataCorrupted, at.path(), "Expected date string to be ISO8601-formatted.");
    return NSDate::dateWithTimeIntervalSince1970(*seconds);
}
Decoder KeyedDecodingContainer::superDecoder(std::string_view key) const {
    std::vector<CodingKey> path;
    const JSONNode* n = required(key, &path);
    return Decoder(decoder_.document_, n, path, decoder_.strategy_, decoder_.dates_);
}
UnkeyedDecodingContainer KeyedDecodingContainer::nestedUnkeyedContainer(std::string_view key) const {
    return superDecoder(key).unkeyedContainer();
}
std::vector<uint64_t> KeyedDecodingContainer::decodeUInt64List(std::string_view key) const {
    UnkeyedDecodingContainer list = nestedUnkeyedContainer(key);
    std::vector<uint64_t> out;
    while (!list.isAtEnd()) out.push_back(list.decodeUInt64());
    return out;
}
std::vector<double> KeyedDecodingContainer::decodeDoubleList(std::string_view key) const {
    UnkeyedDecodingContainer list = nestedUnkeyedContainer(key);
    std::vector<double> out;
    while (!list.isAtEnd()) out.push_back(list.decodeDouble());
    return out;
}

bool UnkeyedDecodingContainer::isAtEnd() const { return index_ >= count(); }
long UnkeyedDecodingContainer::count() const { return static_cast<long>(jsonOf(decoder_.node_).size()); }

Decoder UnkeyedDecodingContainer::nextDecoder() {
    std::vector<CodingKey> path = appended(decoder_.path_, CodingKey::index(index_));
    if (isAtEnd()) throw DecodingError(DecodingError::Kind::valueNotFound, path, "Unkeyed container is at end.");
    const json& v = jsonOf(decoder_.node_)[static_cast<size_t>(index_++)];
    return Decoder(decoder_.document_, nodeOf(v), path, decoder_.strategy_, decoder_.dates_);
}

// The next element of a list of numbers (no decoder of its own: its path is made only for an error).
namespace {
const json& nextNumber(const json& list, long& index, const std::vector<CodingKey>& base) {
    Where at{base, {}, index};
    if (index >= static_cast<long>(list.size())) throw DecodingError(DecodingError::Kind::valueNotFound, at.path(), "Unkeyed container is at end.");
    const json& v = list[static_cast<size_t>(index++)];
    if (v.is_null()) throw DecodingError(DecodingError::Kind::valueNotFound, at.path(), "Expected a number but found null instead.");
    return v;
}
}  // namespace

double UnkeyedDecodingContainer::decodeDouble() {
    long at = index_;
    return numberOf(nextNumber(jsonOf(decoder_.node_), index_, decoder_.path_), Where{decoder_.path_, {}, at});
}

uint64_t UnkeyedDecodingContainer::decodeUInt64() {
    long at = index_;
    return unsignedOf(nextNumber(jsonOf(decoder_.node_), index_, decoder_.path_), Where{decoder_.path_, {}, at});
}

namespace {

// The documents' reader: well-formed JSON read straight into the document's values. Anything it does
// not take (malformed text, a byte order mark, nesting deeper than kQuickDepth) is read again by the
// full parser, which gives the same values for what it accepts and says where text is malformed;
// what this one accepts, that one accepts alike, with the same numbers, strings and members.
constexpr int kQuickDepth = 256;

class QuickReader {
public:
    explicit QuickReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // Reads the document into `out`; false where the full parser is to read it.
    bool document(json& out) {
        if (p_ != end_ && static_cast<unsigned char>(*p_) == 0xEF) return false;  // a byte order mark
        if (!value(out, 0)) return false;
        skipSpace();
        return p_ == end_;
    }

private:
    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    bool literal(std::string_view word) {
        if (size_t(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }
    bool value(json& out, int depth) {
        skipSpace();
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': return object(out, depth + 1);
            case '[': return array(out, depth + 1);
            case '"': {
                std::string s;
                if (!string(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't': return literal("true") ? (out = true, true) : false;
            case 'f': return literal("false") ? (out = false, true) : false;
            case 'n': return literal("null") ? (out = nullptr, true) : false;
            default: return number(out);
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
    bool object(json& out, int depth) {
        if (depth > kQuickDepth) return false;
        out = json::object();
        if (opens('}')) return true;
        for (bool more = true; more;) {
            skipSpace();
            if (p_ == end_ || *p_ != '"') return false;
            std::string key;
            if (!string(key)) return false;
            skipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            // As the full parser: a repeated key keeps its first place and takes the last value.
            json& member = out[std::move(key)];
            if (!value(member, depth) || !separator('}', more)) return false;
        }
        return true;
    }
    bool array(json& out, int depth) {
        if (depth > kQuickDepth) return false;
        out = json::array();
        if (opens(']')) return true;
        for (bool more = true; more;) {
            out.push_back(nullptr);
            if (!value(out.back(), depth) || !separator(']', more)) return false;
        }
        return true;
    }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?: a whole number as a signed integer when negative
    // and one fits, an unsigned one when not negative and one fits, otherwise (and with a fraction or
    // an exponent) a finite double.
    bool number(json& out) {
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
                    out = v;
                    return true;
                }
            } else {
                uint64_t v = 0;
                if (auto r = std::from_chars(start, p_, v); r.ec == std::errc() && r.ptr == p_) {
                    out = v;
                    return true;
                }
            }
        }
        double d = 0;
        auto r = std::from_chars(start, p_, d);
        if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(d)) return false;
        out = d;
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
    bool string(std::string& s) {
        ++p_;  // '"'
        for (;;) {
            const char* run = p_;
            while (p_ != end_ && static_cast<unsigned char>(*p_) >= 0x20 && static_cast<unsigned char>(*p_) < 0x80 && *p_ != '"' &&
                   *p_ != '\\')
                ++p_;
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

    const char* p_;
    const char* end_;
};

json parsed(std::string_view text) {
    json document;
    if (QuickReader(text).document(document)) return document;
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, {}, std::string("The given data was not valid JSON. ") + e.what());
    }
}

}  // namespace

std::optional<std::string> quickJSONText(std::string_view text) {
    json document;
    if (!QuickReader(text).document(document)) return std::nullopt;
    return document.dump();
}

Decoder JSONDecoder::topLevel(std::string_view text) const {
    auto document = std::make_shared<json>(parsed(text));
    const JSONNode* root = nodeOf(*document);
    return Decoder(std::shared_ptr<const void>(document, document.get()), root, {}, keyDecodingStrategy, dateDecodingStrategy);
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
