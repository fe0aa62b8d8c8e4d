// The binary property-list writer against libplist's: the same list, value by value, must come out
// as the same bytes (the keyed archives of the documents are compared byte for byte). Each case
// builds one list both ways; a seeded run of random lists with few distinct values covers the
// sharing of equal values across containers.
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Foundation/BinaryPropertyList.h"

namespace {

using foundation::PropertyListArena;

// A list described once and made both ways.
struct Value {
    // The kind decides which field counts: `number` for Bool, Integer and Reference, `real` for
    // Real, `bytes` for String and Data, `members` for Array and Dictionary.
    enum Kind { Bool, Integer, Real, String, Data, Reference, Array, Dictionary } kind = Bool;
    uint64_t number = 0;
    double real = 0;
    std::string bytes;
    // A vector of pairs keeps the order of insertion and lets a key occur twice. The case that
    // sets a key again depends on both.
    std::vector<std::pair<std::string, Value>> members;  // Array: keys unused
};

Value make(Value::Kind kind, uint64_t number = 0) {
    Value x;
    x.kind = kind;
    x.number = number;
    return x;
}
Value boolean(bool v) { return make(Value::Bool, v); }
Value integer(uint64_t v) { return make(Value::Integer, v); }
Value real(double v) {
    Value x = make(Value::Real);
    x.real = v;
    return x;
}
Value text(std::string s) {
    Value x = make(Value::String);
    x.bytes = std::move(s);
    return x;
}
Value data(std::string s) {
    Value x = make(Value::Data);
    x.bytes = std::move(s);
    return x;
}
Value uid(uint64_t v) { return make(Value::Reference, v); }
Value array(std::vector<Value> items) {
    Value x = make(Value::Array);
    for (auto& i : items) x.members.emplace_back("", std::move(i));
    return x;
}
Value listDict(std::vector<std::pair<std::string, Value>> members) {
    Value x = make(Value::Dictionary);
    x.members = std::move(members);
    return x;
}

// Builds the value in the arena, children by recursion, and returns its index. It has to treat
// each kind just as node() does, or the comparison would report a difference between the two
// builders and not between the two writers.
PropertyListArena::Index into(PropertyListArena& list, const Value& v) {
    switch (v.kind) {
    case Value::Bool: return list.boolean(v.number != 0);
    case Value::Integer: return list.integer(v.number);
    case Value::Real: return list.real(v.real);
    case Value::String: return list.string(v.bytes);
    case Value::Data: return list.data(v.bytes);
    case Value::Reference: return list.reference(v.number);
    case Value::Array: {
        auto a = list.array();
        for (auto& [k, item] : v.members) list.append(a, into(list, item));
        return a;
    }
    case Value::Dictionary: {
        auto d = list.dictionary();
        for (auto& [k, item] : v.members) list.set(d, k, into(list, item));
        return d;
    }
    }
    return 0;
}

plist_t node(const Value& v) {
    switch (v.kind) {
    case Value::Bool: return plist_new_bool(v.number != 0);
    case Value::Integer: return plist_new_uint(v.number);
    case Value::Real: return plist_new_real(v.real);
    // A C string ends at its first NUL, so libplist gets 'ab' from "ab\0cd". The arena is handed
    // the whole std::string and has to cut it at the same place. Data below goes with its length
    // and keeps its NULs.
    case Value::String: return plist_new_string(v.bytes.c_str());
    case Value::Data: return plist_new_data(v.bytes.data(), v.bytes.size());
    case Value::Reference: return plist_new_uid(v.number);
    case Value::Array: {
        plist_t a = plist_new_array();
        for (auto& [k, item] : v.members) plist_array_append_item(a, node(item));
        return a;
    }
    case Value::Dictionary: {
        plist_t d = plist_new_dict();
        for (auto& [k, item] : v.members) plist_dict_set_item(d, k.c_str(), node(item));
        return d;
    }
    }
    return nullptr;
}

// Appending an item or setting a key hands the child node to its container, so freeing the root
// frees the whole tree. The output buffer belongs to the caller, and is copied before it is freed;
// a null buffer gives an empty string, which the first test refuses.
std::string libplistBytes(const Value& v) {
    plist_t root = node(v);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    plist_free(root);
    std::string out(bytes ? bytes : "", bytes ? length : 0);
    std::free(bytes);
    return out;
}

std::string arenaBytes(const Value& v) {
    PropertyListArena list;
    return list.writeBinary(into(list, v));
}

std::string hex(const std::string& bytes) {
    std::string out;
    // Room for exactly two hex digits, the space and the terminating NUL. Going through unsigned
    // char keeps a byte such as 0xff from being sign-extended into eight digits.
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02x ", c);
        out += buf;
    }
    return out;
}

struct Case {
    const char* what;
    std::function<Value()> make;
};

const Case kCases[] = {
    {"integers of every width", [] {
         // Pairs on both sides of each width: 255 and 256, 65535 and 65536, 2^32 - 1 and 2^32. The
         // last two, 2^64 - 3 and 2^64 - 1, lie above the signed 64-bit range.
         return array({integer(0), integer(255), integer(256), integer(65535), integer(65536), integer(1u << 24),
                       integer(0xFFFFFFFFULL), integer(1ULL << 32), integer(static_cast<uint64_t>(-3)),
                       integer(std::numeric_limits<uint64_t>::max())});
     }},
    {"reals a float holds and reals it does not", [] {
         // 1.5 and -2.25 fit a float exactly, 0.1 and 1e300 do not. 16777217 is 2^24 + 1, the
         // first whole number a float cannot hold.
         return array({real(1.5), real(0.1), real(-0.0), real(0.0), real(1e300), real(-2.25), real(16777217.0),
                       real(std::numeric_limits<double>::infinity()), real(std::nan(""))});
     }},
    {"ASCII, non-ASCII, long and empty texts", [] {
         // Lengths up to 14 fit in the marker byte, so the text of exactly 15 characters is the
         // first that needs a separate length. The emoji lies outside the basic plane and takes
         // two UTF-16 units.
         return array({text(""), text("short"), text("exactly 15 char"), text("a text longer than fifteen bytes"),
                       text("h\xc3\xa9llo"), text("\xf0\x9f\x98\x80 smile"), text("\xe2\x82\xac"),
                       text(std::string(300, 'x'))});
     }},
    {"a text ends at its first NUL", [] { return array({text(std::string("ab\0cd", 5)), text("ab")}); }},
    {"data of every size, NULs kept", [] {
         // 14 and 15 bytes lie on either side of the marker's limit, and 70000 is a length that
         // two bytes cannot hold.
         return array({data(""), data(std::string("\0\1\2", 3)), data(std::string(14, 'd')), data(std::string(15, 'd')),
                       data(std::string(70000, 'e'))});
     }},
    {"references of every width", [] { return array({uid(0), uid(255), uid(256), uid(70000), uid(1ULL << 24)}); }},
    {"equal values written once, containers and data never shared", [] {
         return array({text("same"), text("same"), real(2.5), real(2.5), uid(3), uid(3), data("x"), data("x"),
                       boolean(true), boolean(true), integer(9), integer(9), array({}), array({}), listDict({}), listDict({})});
     }},
    {"a key and a string of the same text stay two objects", [] {
         return listDict({{"name", text("name")}, {"other", text("name")}, {"third", listDict({{"name", integer(1)}})}});
     }},
    {"a key set again keeps its place", [] {
         // The second "a" replaces the value 1, so the list reads a: "again", b: 2, in that order.
         return listDict({{"a", integer(1)}, {"b", integer(2)}, {"a", text("again")}});
     }},
    {"fifteen and more members", [] {
         // Forty members exceed the 14 that a marker byte can count. With i % 7 the map has only
         // seven distinct texts for its forty keys, so equal values recur.
         std::vector<Value> items;
         std::vector<std::pair<std::string, Value>> members;
         for (int i = 0; i < 40; ++i) {
             items.push_back(integer(static_cast<uint64_t>(i)));
             members.emplace_back("key" + std::to_string(i), text("value" + std::to_string(i % 7)));
         }
         return listDict({{"list", array(std::move(items))}, {"map", listDict(std::move(members))}});
     }},
    {"references two bytes wide past 255 objects", [] {
         // 700 distinct texts and the array make 701 objects, so an index no longer fits in one
         // byte.
         std::vector<Value> items;
         for (int i = 0; i < 700; ++i) items.push_back(text("t" + std::to_string(i)));
         return array(std::move(items));
     }},
    {"a keyed archive's shape", [] {
         // The UIDs count entries of '$objects' from 0: 2 is "Row 1", 3 the attribute dictionary,
         // 4 "NSFont", and 5 and 6 the two class dictionaries.
         return listDict({{"$version", integer(100000)},
                      {"$archiver", text("NSKeyedArchiver")},
                      {"$top", listDict({{"root", uid(1)}})},
                      {"$objects", array({text("$null"),
                                          listDict({{"NSString", uid(2)}, {"NSAttributes", uid(3)}, {"$class", uid(5)}}),
                                          text("Row 1"),
                                          listDict({{"NS.keys", array({uid(4)})}, {"NS.objects", array({uid(2)})},
                                                {"$class", uid(6)}}),
                                          text("NSFont"),
                                          listDict({{"$classes", array({text("NSAttributedString"), text("NSObject")})},
                                                {"$classname", text("NSAttributedString")}}),
                                          listDict({{"$classes", array({text("NSDictionary"), text("NSObject")})},
                                                {"$classname", text("NSDictionary")}})})}});
     }},
};

TEST(BinaryPropertyList, WritesTheBytesLibplistWrites) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Value v = c.make();
        std::string expected = libplistBytes(v);
        // An empty result means libplist wrote nothing, and there would be no reference to compare
        // with.
        ASSERT_FALSE(expected.empty());
        std::string written = arenaBytes(v);
        // An expectation and not an assertion, so the remaining cases still run. Each byte takes
        // three characters in the dump, so 600 characters show the first 200 bytes.
        EXPECT_EQ(written, expected) << "written:  " << hex(written).substr(0, 600) << "\nlibplist: " << hex(expected).substr(0, 600);
    }
}

// Random lists of a few distinct values, nested up to four levels: the sharing of equal values
// between containers and the order of objects (depth first, keys before their values) must agree.
Value randomValue(std::mt19937& random, int depth) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // From depth 4 on, only kinds 0 to 5 are drawn, none of which has members, so the recursion
    // ends.
    int kind = depth >= 4 ? pick(6) : pick(8);
    switch (kind) {
    case 0: return boolean(pick(2) != 0);
    case 1: return integer(pick(3) == 0 ? 300u : static_cast<uint64_t>(pick(4)));
    case 2: return real(pick(2) ? 0.5 : 0.1);
    // "k0" to "k2" are also spelled like dictionary keys below, so a key and a value of the same
    // text often meet in one list.
    case 3: return text(pick(3) == 0 ? "k" + std::to_string(pick(3)) : "\xc3\xa9" + std::to_string(pick(2)));
    case 4: return data(std::string(static_cast<size_t>(pick(3)), 'd'));
    case 5: return uid(static_cast<uint64_t>(pick(3)));
    case 6: {
        std::vector<Value> items;
        for (int i = pick(5); i > 0; --i) items.push_back(randomValue(random, depth + 1));
        return array(std::move(items));
    }
    default: {
        std::vector<std::pair<std::string, Value>> members;
        // Up to four members draw from four keys, so a key is often set twice and replacement is
        // exercised too.
        for (int i = pick(5); i > 0; --i) members.emplace_back("k" + std::to_string(pick(4)), randomValue(random, depth + 1));
        return listDict(std::move(members));
    }
    }
}

TEST(BinaryPropertyList, RandomListsMatchLibplist) {
    // A fixed seed makes the list number in a failure message mean the same list when the program
    // is run again.
    std::mt19937 random(20261214);
    for (int i = 0; i < 400; ++i) {
        Value v = listDict({{"top", randomValue(random, 0)}, {"k0", randomValue(random, 1)}});
        std::string expected = libplistBytes(v);
        ASSERT_EQ(arenaBytes(v), expected) << "list " << i;
    }
}

}  // namespace
