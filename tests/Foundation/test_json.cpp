// NSJSONSerialization: writing (order, number kinds, escaping, options, rejections), reading (kinds,
// order, mutability, malformed text), and an independent reading by python's json module.
#include <gtest/gtest.h>

#include <cstdio>

#include <cmath>
#include <limits>

#include "Foundation/NSData.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/JSONWriter.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSValue.h"
#include "python_reader.h"
#include "support/TestNames.h"

namespace {

// The marker "<nil>" is not JSON, so a failed write can't be mistaken for a result and shows up
// plainly in a failed comparison. The bytes are copied into the string because the data object
// goes away on return.
std::string write(id obj, unsigned long options = 0, Ref<NSError>* error = nullptr) {
    Ref<NSData> data = NSJSONSerialization::dataWithJSONObject(obj, options, error);
    return data ? std::string(data->view()) : std::string("<nil>");
}

// Takes a string_view so that the length travels with the text; the tests with a U+0000 byte rely
// on that.
Ref<objc_object> read(std::string_view text, unsigned long options = 0, Ref<NSError>* error = nullptr) {
    Ref<NSData> data = NSData::dataWithString(text);
    return NSJSONSerialization::JSONObjectWithData(data, options, error);
}

// The pairs keep the order they are listed in, which the order tests depend on.
Ref<NSDictionary> jsonDict(std::initializer_list<NSDictionary::Entry> pairs) { return NSDictionary::dictionaryWithPairs(pairs); }

TEST(JSONWrite, CompactTextTable) {
    Ref<NSString> slashy = NSStr("a/b\"c\\\n\t\x01\xC3\xA9");
    struct Case {
        Ref<objc_object> obj;
        const char* expected;
    };
    // A double with a whole value loses its fraction, so 60.0 is written as 60. A float is written
    // with the digits a float needs: 0.1f gives 0.1, not the longer 0.10000000149011612 it becomes
    // when widened to double. Booleans stay apart from the integers 1 and 0.
    const Case cases[] = {
        {jsonDict({{"b"_ns, NSInt(1)}, {"a"_ns, NSInt(2)}, {"c"_ns, NSInt(3)}}), R"({"b":1,"a":2,"c":3})"},
        {NSArray::of(NSBool(true), NSBool(false), NSInt(1), NSInt(0), NSInt(-5)), "[true,false,1,0,-5]"},
        {NSArray::of(NSDouble(1.5), NSDouble(0.1), NSDouble(60.0), NSDouble(29.97), NSDouble(1e300),
                     NSDouble(-2.5e-7)),
         "[1.5,0.1,60,29.97,1e+300,-2.5e-07]"},
        {NSArray::of(NSNumber::numberWithFloat(0.1f), NSUInt(18446744073709551615UL),
                     NSNumber::numberWithLongLong(std::numeric_limits<long long>::min())),
         "[0.1,18446744073709551615,-9223372036854775808]"},
        {NSArray::of(NSDouble(-0.0), NSNumber::numberWithFloat(-0.0f)), "[0,0]"},  // never "-0"
        {NSArray::of(slashy), "[\"a\\/b\\\"c\\\\\\n\\t\\u0001\xC3\xA9\"]"},
        {NSArray::of(NSNull::null(), ""_ns), "[null,\"\"]"},
        {jsonDict({{"a"_ns, NSArray::array()}, {"b"_ns, NSDictionary::dictionary()}}), R"({"a":[],"b":{}})"},
        {NSArray::of(NSArray::of(NSArray::of(jsonDict({{"k"_ns, "v"_ns}})))), R"([[[{"k":"v"}]]])"},
    };
    // A successful write must leave the error null, and isValidJSONObject must agree with what the
    // writer accepts; the rejection test checks the same agreement from the other side.
    for (const auto& c : cases) {
        Ref<NSError> error;
        EXPECT_EQ(write(c.obj, 0, &error), c.expected);
        EXPECT_FALSE(error);
        EXPECT_TRUE(NSJSONSerialization::isValidJSONObject(c.obj)) << c.expected;
    }
}

// Texts are scanned for bytes to escape several bytes at a time: every byte that needs an escape
// (and bytes next to them that do not) is escaped wherever it falls in a long text, with and without
// escaped slashes. The expected text is made byte by byte.
TEST(JSONWrite, EscapesAtEveryPositionOfALongText) {
    // The byte is read as unsigned char because a signed 0xC3 would be negative, compare as less
    // than 0x20 and be escaped by mistake.
    auto expected = [](const std::string& text, bool escapeSlash) {
        std::string out = "\"";
        for (unsigned char c : text) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '/':
                out += escapeSlash ? "\\/" : "/";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
            }
        }
        return out + "\"";
    };
    // Picked at the edges of the escaped set: 0x1f is the last control byte and space the first
    // byte after it, "!" comes just before the quote, "0" just after the slash, and 0x7f is not
    // escaped. The two multi-byte characters have the top bit set in every byte, which a scan
    // working on whole words must not take for control bytes.
    const std::string bytes[] = {"\"", "\\", "/", "\n", "\x01", "\x1f", "\x7f", " ", "!", "0", "\xC3\xA9", "\xE2\x82\xAC"};
    for (bool escapeSlash : {true, false}) {
        for (const std::string& b : bytes) {
            // With 25 positions the byte falls on every offset within a block of 8 or 16, with
            // plain bytes before it, after it or on both sides.
            for (size_t at = 0; at <= 24; ++at) {
                std::string text = std::string(at, 'a') + b + std::string(24 - at, 'z');
                SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(b[0])) + " at " + std::to_string(at));
                // The top-level value is a bare string, which is refused unless fragments are
                // allowed.
                unsigned long options = NSJSONWritingFragmentsAllowed | (escapeSlash ? 0 : NSJSONWritingWithoutEscapingSlashes);
                Ref<NSString> value = NSStr(text);
                EXPECT_EQ(write(value, options), expected(text, escapeSlash));
                if (escapeSlash) {  // the document writer escapes slashes
                    std::string out;
                    JSONWriter json(out);
                    json.string(text);
                    EXPECT_EQ(out, expected(text, true));
                }
            }
        }
    }
}

// Names escaped in parts beforehand and put together give the text key() writes for the whole name,
// wherever the name is cut (escapes and multi-byte characters included), and members written
// beforehand are separated from the next as key() separates them.
TEST(JSONWrite, KeysAndMembersMadeBeforehand) {
    const std::string names[] = {"0x7f00.frame", "a\"b\\c/d", "tab\there\n", "\x01\x1f caf\xC3\xA9 \xE2\x82\xAC"};
    for (const std::string& name : names) {
        // Cuts at 0 and at the full size make one half empty, which must be harmless too.
        for (size_t cut = 0; cut <= name.size(); ++cut) {
            SCOPED_TRACE(name + " cut at " + std::to_string(cut));
            std::string whole, parts;
            // Writer a makes the reference text through the ordinary calls, writer b the same
            // document from prepared pieces; only the two finished texts are compared.
            JSONWriter a(whole), b(parts);
            a.beginObject();
            b.beginObject();
            // Two rounds, because the first member takes no comma before it and the second does; a
            // raw key has to keep track of that just as key() does.
            for (int i = 0; i < 2; ++i) {
                a.key(name);
                a.integer(i);
                // The caller supplies the opening quote with the first half and the closing quote
                // and colon with the second, since escaped() adds none of them. Cutting
                // "0x7f00.frame" at 3 passes "0x7 and f00.frame": as the two parts.
                b.rawKey("\"" + JSONWriter::escaped(name.substr(0, cut)), JSONWriter::escaped(name.substr(cut)) + "\":");
                b.integer(i);
            }
            a.key("x");
            a.beginObject();
            a.key("k");
            a.string(name);
            a.key("n");
            a.integer(1);
            a.endObject();
            b.key("x");
            b.beginObject();
            // quoted() brings its own quotes, unlike escaped(). The raw text is a complete member,
            // so the key that follows must be preceded by a comma although no key() call came
            // before it in this object.
            b.rawMembers("\"k\":" + JSONWriter::quoted(name));
            b.key("n");
            b.integer(1);
            b.endObject();
            a.endObject();
            b.endObject();
            EXPECT_EQ(parts, whole);
        }
    }
}

TEST(JSONWrite, Options) {
    // The members are listed out of alphabetical order, so the same dictionary shows both the kept
    // order and the sorted one.
    Ref<NSDictionary> d = jsonDict({{"path"_ns, "a/b"_ns}, {"list"_ns, NSArray::of(NSInt(1), NSInt(2))},
                                {"empty"_ns, NSArray::array()}, {"b"_ns, NSDictionary::dictionary()}});
    EXPECT_EQ(write(d, NSJSONWritingWithoutEscapingSlashes), R"({"path":"a/b","list":[1,2],"empty":[],"b":{}})");
    EXPECT_EQ(write(d, NSJSONWritingSortedKeys), R"({"b":{},"empty":[],"list":[1,2],"path":"a\/b"})");
    // Each option acts alone: pretty printing keeps the member order and still escapes slashes.
    // Members are indented by two spaces per level, and an empty container is written with a blank
    // line between its brackets.
    EXPECT_EQ(write(d, NSJSONWritingPrettyPrinted),
              "{\n"
              "  \"path\" : \"a\\/b\",\n"
              "  \"list\" : [\n"
              "    1,\n"
              "    2\n"
              "  ],\n"
              "  \"empty\" : [\n\n  ],\n"
              "  \"b\" : {\n\n  }\n"
              "}");
    // Fragments only with the option.
    EXPECT_EQ(write("frag"_ns, NSJSONWritingFragmentsAllowed), "\"frag\"");
    Ref field = NSInt(5);
    EXPECT_EQ(write(field, NSJSONWritingFragmentsAllowed), "5");
    EXPECT_EQ(write(NSNull::null(), NSJSONWritingFragmentsAllowed), "null");
}

TEST(JSONWrite, RejectsWhatJSONCannotHold) {
    Ref<NSObject> plain = NSObject::new_();
    Ref<NSData> bytes = NSData::dataWithString("x");
    struct Case {
        Ref<objc_object> obj;
        const char* detail;  // part of the error's debug description
    };
    // The nested rows show that a bad value is found below the top level and not only in the
    // outermost container. A null object is reported in the same way as a bare string or number.
    const Case cases[] = {
        {NSArray::of(plain), "Invalid type in JSON write (NSObject)"},
        {jsonDict({{"a"_ns, bytes}}), "Invalid type in JSON write (NSData)"},
        {NSArray::of(NSDouble(std::nan(""))), "NaN"},
        {NSArray::of(NSDouble(INFINITY)), "infinite"},
        {jsonDict({{"k"_ns, NSArray::of(NSDouble(-INFINITY))}}), "infinite"},
        {jsonDict({{NSInt(1), "v"_ns}}), "(non-string) key"},
        {"fragment"_ns, "top-level"},
        {NSInt(3), "top-level"},
        {nullptr, "top-level"},
    };
    for (const auto& c : cases) {
        Ref<NSError> error;
        Ref<NSData> data = NSJSONSerialization::dataWithJSONObject(c.obj, 0, &error);
        EXPECT_FALSE(data) << c.detail;
        // Stops the test here because the checks below read through the error.
        ASSERT_TRUE(error) << c.detail;
        EXPECT_TRUE(error->domain()->isEqualToString(NSCocoaErrorDomain));
        EXPECT_EQ(error->code(), NSPropertyListWriteInvalidError);
        auto* debug = error->userInfo()->get<NSString>(NSDebugDescriptionErrorKey);
        ASSERT_TRUE(debug);
        EXPECT_TRUE(debug->containsString(c.detail)) << debug->utf8();
        EXPECT_FALSE(NSJSONSerialization::isValidJSONObject(c.obj)) << c.detail;
    }
    // Without an error pointer the failure is still just nil.
    EXPECT_FALSE(NSJSONSerialization::dataWithJSONObject(NSArray::of(plain), 0, nullptr));
}

TEST(JSONWrite, CyclicGraphFailsInsteadOfOverflowing) {
    Ref<NSMutableArray> a = NSMutableArray::array();
    // The array is now its own element, so a writer that simply descends never reaches an end; it
    // has to give up and report an error before the stack runs out.
    a->addObject(a);
    Ref<NSError> error;
    EXPECT_FALSE(NSJSONSerialization::dataWithJSONObject(a, 0, &error));
    EXPECT_TRUE(error);
    // While the array holds itself its reference count can't reach zero, and it would outlive the
    // test.
    a->removeAllObjects();  // break the cycle
}

TEST(JSONRead, KindsOrderAndValues) {
    Ref<NSError> error;
    Ref<objc_object> obj = read(R"({"z":1,"a":60,"b":60.0,"c":29.97,"d":true,"e":false,"f":null,)"
                                R"("g":"x\/y\u00e9\ud83d\ude00","h":[1,[2]],"big":18446744073709551615,)"
                                R"("neg":-9223372036854775808,"exp":1e2})",
                                0, &error);
    ASSERT_TRUE(obj) << (error ? error->localizedDescription()->utf8() : "");
    EXPECT_FALSE(error);
    auto* d = objc::dyn<NSDictionary>(obj.get());
    ASSERT_TRUE(d);
    EXPECT_FALSE(objc::isKindOf<NSMutableDictionary>(d));
    // The keys come back in the order of the text, not sorted or hashed.
    EXPECT_EQ(d->allKeys()->componentsJoinedByString(",")->utf8(), "z,a,b,c,d,e,f,g,h,big,neg,exp");

    auto num = [&](const char* key) { return d->get<NSNumber>(NSStr(key)); };
    EXPECT_EQ(num("z")->kind(), NSNumber::Kind::Signed);
    EXPECT_EQ(num("a")->kind(), NSNumber::Kind::Signed);
    EXPECT_EQ(num("a")->longLongValue(), 60);
    // The spelling decides the kind, not the value: 60 is an integer, but 60.0 and 1e2 are doubles
    // although both are whole.
    EXPECT_EQ(num("b")->kind(), NSNumber::Kind::Double);
    EXPECT_EQ(num("b")->doubleValue(), 60.0);
    EXPECT_EQ(num("c")->kind(), NSNumber::Kind::Double);
    EXPECT_EQ(num("c")->doubleValue(), 29.97);
    EXPECT_TRUE(num("d")->isBoolean());
    EXPECT_TRUE(num("d")->boolValue());
    EXPECT_TRUE(num("e")->isBoolean());
    EXPECT_EQ(num("d"), NSBool(true));  // the shared boolean
    EXPECT_FALSE(num("z")->isBoolean());
    EXPECT_TRUE(objc::isKindOf<NSNull>(d->objectForKey("f"_ns)));
    EXPECT_EQ(d->get<NSString>("g"_ns)->utf8(), "x/y\xC3\xA9\xF0\x9F\x98\x80");
    // One number may need the unsigned kind: this value is above the largest signed 64-bit
    // integer, and falling back to double would lose its last digits.
    EXPECT_EQ(num("big")->kind(), NSNumber::Kind::Unsigned);
    EXPECT_EQ(num("big")->unsignedLongLongValue(), 18446744073709551615ULL);
    // The magnitude is one more than the largest signed value, so a reader that parses the digits
    // as signed and negates afterwards would overflow.
    EXPECT_EQ(num("neg")->longLongValue(), std::numeric_limits<long long>::min());
    EXPECT_EQ(num("exp")->kind(), NSNumber::Kind::Double);
    auto* h = d->get<NSArray>("h"_ns);
    ASSERT_TRUE(h);
    EXPECT_FALSE(objc::isKindOf<NSMutableArray>(h));
    EXPECT_EQ(h->count(), 2u);
}

// A key given twice keeps its first place and takes its last value, in immutable and mutable objects.
TEST(JSONRead, RepeatedKeyKeepsItsPlaceAndTakesTheLastValue) {
    for (unsigned long options : {0UL, static_cast<unsigned long>(NSJSONReadingMutableContainers)}) {
        SCOPED_TRACE(options);
        // The inner "x" also changes from a number to an array, so replacing a value must not
        // depend on its kind. The later "a" replaces 1 with 4 yet stays before "b".
        Ref<objc_object> obj = read(R"({"a":1,"b":{"x":1,"y":2,"x":[3]},"a":4})", options);
        auto* d = objc::dyn<NSDictionary>(obj.get());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->allKeys()->componentsJoinedByString(",")->utf8(), "a,b");
        EXPECT_EQ(d->get<NSNumber>("a"_ns)->longLongValue(), 4);
        auto* b = d->get<NSDictionary>("b"_ns);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->allKeys()->componentsJoinedByString(",")->utf8(), "x,y");
        EXPECT_TRUE(objc::dyn<NSArray>(b->objectForKey("x"_ns)));
        // Nested objects follow the option just as the outer one does.
        EXPECT_EQ(objc::isKindOf<NSMutableDictionary>(b), options != 0);
    }
}

TEST(JSONRead, MutableContainersLeavesAndFragments) {
    Ref<objc_object> m = read(R"({"a":[1,{"b":"s"}]})", NSJSONReadingMutableContainers);
    auto* d = objc::dyn<NSMutableDictionary>(m.get());
    ASSERT_TRUE(d);
    auto* a = d->get<NSMutableArray>("a"_ns);
    ASSERT_TRUE(a);
    // Mutability reaches the object inside the array, two levels below the top.
    EXPECT_TRUE(objc::isKindOf<NSMutableDictionary>(a->objectAtIndex(1)));
    a->addObject("more"_ns);  // really mutable
    EXPECT_EQ(a->count(), 3u);

    // This option concerns the strings, which become mutable here.
    Ref<objc_object> leaves = read(R"(["s"])", NSJSONReadingMutableLeaves);
    EXPECT_TRUE(objc::isKindOf<NSMutableString>(objc::dyn<NSArray>(leaves.get())->objectAtIndex(0)));

    Ref<objc_object> s = read("\"frag\"", NSJSONReadingFragmentsAllowed);
    ASSERT_TRUE(objc::dyn<NSString>(s.get()));
    EXPECT_EQ(objc::dyn<NSString>(s.get())->utf8(), "frag");
    // White space around a fragment is allowed, as it is around any other document.
    Ref<objc_object> n = read(" 42 ", NSJSONReadingFragmentsAllowed);
    ASSERT_TRUE(objc::dyn<NSNumber>(n.get()));
    EXPECT_EQ(objc::dyn<NSNumber>(n.get())->longLongValue(), 42);
    EXPECT_TRUE(read("\xEF\xBB\xBF[1]"));  // byte-order mark
}

TEST(JSONRead, MalformedTextGivesAnError) {
    // The bare string, the number and null are well-formed but refused because fragments are not
    // allowed by default. 1e999 follows the number grammar but does not fit in a double. The
    // string with a real line break fails because control characters must be escaped.
    const char* cases[] = {
        "", " ", "{", "[1,]", R"({"a" 1})", "tru", "[1] x", R"({"a":1}garbage)", "\"frag\"", "5", "null",
        "[\"\xFF\"]", "[01]", "{'a':1}", "[NaN]", "[\"a\nb\"]", "[1e999]", "{\"a\":}",
    };
    for (const char* text : cases) {
        Ref<NSError> error;
        EXPECT_FALSE(read(text, 0, &error)) << text;
        ASSERT_TRUE(error) << text;
        EXPECT_TRUE(error->domain()->isEqualToString(NSCocoaErrorDomain));
        EXPECT_EQ(error->code(), NSPropertyListReadCorruptError) << text;
        auto* debug = error->userInfo()->get<NSString>(NSDebugDescriptionErrorKey);
        ASSERT_TRUE(debug) << text;
        EXPECT_FALSE(debug->utf8().empty()) << text;
    }
    Ref<NSError> error;
    // Null data is reported as an error like bad text, not dereferenced.
    EXPECT_FALSE(NSJSONSerialization::JSONObjectWithData(nullptr, 0, &error));
    EXPECT_TRUE(error);
    // A U+0000 byte ends no text: what follows it is still read (and here is not JSON); an escaped
    // one is a character of its string. A lone surrogate is no character.
    EXPECT_FALSE(read(std::string("[1]\0x", 5), 0, &error));
    // The length of 4 is given explicitly; built from the literal alone the string would end at
    // the zero byte and be the valid text "[1]".
    EXPECT_FALSE(read(std::string("[1]\0", 4), 0, &error));
    EXPECT_FALSE(read(R"(["\ud800"])", 0, &error));
    Ref<objc_object> withNul = read(R"(["a\u0000b"])", 0, &error);
    ASSERT_TRUE(objc::dyn<NSArray>(withNul.get()));
    // Three characters, the middle one U+0000: the string must not be cut to "a".
    EXPECT_EQ(objc::dyn<NSString>(objc::dyn<NSArray>(withNul.get())->objectAtIndex(0))->length(), 3u);
    // The message tells where the text went wrong.
    read("[1,\n2,\n@]", 0, &error);
    ASSERT_TRUE(error);
    // Two line breaks come before the "@", so lines are counted from 1.
    EXPECT_TRUE(error->userInfo()->get<NSString>(NSDebugDescriptionErrorKey)->containsString("line 3"))
        << error->userInfo()->get<NSString>(NSDebugDescriptionErrorKey)->utf8();
}

TEST(JSONRead, DeepNestingIsRejectedNotOverflowed) {
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    Ref<NSError> error;
    // A reader that recurses once per bracket would exhaust the stack at 100000 levels, so a limit
    // on depth has to stop it first. The 500 levels below must still be read, which keeps the
    // limit from being set too low.
    EXPECT_FALSE(read(deep, 0, &error));
    EXPECT_TRUE(error);
    std::string fine = std::string(500, '[') + std::string(500, ']');
    EXPECT_TRUE(read(fine));
}

// Reading with members left out: the named members of the top-level object are missing from the
// result (whatever their value), the same names deeper down stay, and the text is still checked
// whole.
struct LeavingOutCase {
    const char* what;
    const char* text;
    const char* expected;  // the result written back, or nullptr: the reading fails
};
// Every row is read with "big" as the only name to leave out. "big2" shows that names are compared
// whole and not by prefix. The kept string containing a quote and brackets shows that structure
// can't be found by looking for those characters alone. The failing rows place the error inside
// the skipped value or after it, so skipping must apply the same rules as reading.
const LeavingOutCase kLeavingOut[] = {
    {"an object member", R"({"a":1,"big":{"x":[1,{"y":2}],"z":"s"},"b":[2]})", R"({"a":1,"b":[2]})"},
    {"an array member", R"({"big":[[1],[2,[3]],{}],"b":true})", R"({"b":true})"},
    {"a scalar member", R"({"big":"text","b":null,"big2":1.5})", R"({"b":null,"big2":1.5})"},
    {"the same name deeper stays", R"({"a":{"big":1},"big":2,"c":[{"big":3}]})", R"({"a":{"big":1},"c":[{"big":3}]})"},
    {"an array at the top level", R"([{"big":1},2])", R"([{"big":1},2])"},
    {"malformed text inside the member", R"({"a":1,"big":{"x":[1,]},"b":2})", nullptr},
    {"malformed text after the member", R"({"big":{},"b":})", nullptr},
    {"a member left out twice", R"({"big":1,"a":2,"big":[3]})", R"({"a":2})"},
    {"escapes and multi-byte text inside the member",
     "{\"big\":{\"s\":\"a\\n\\u00e9\\/ \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \\ud83d\\ude00\"},\"b\":1}", R"({"b":1})"},
    {"a kept member holding quotes and brackets", R"({"a":"x\"]},","big":{"k":[]},"b":[1]})", R"({"a":"x\"]},","b":[1]})"},
    {"invalid UTF-8 inside the member", "{\"big\":\"\xC3\x28\",\"b\":1}", nullptr},
    {"an encoded surrogate half inside the member", "{\"big\":\"\xED\xA0\x80\",\"b\":1}", nullptr},
    {"an unpaired escaped surrogate inside the member", R"({"big":"\ud800","b":1})", nullptr},
    {"a control character inside the member", "{\"big\":\"a\x01z\",\"b\":1}", nullptr},
    {"an unknown escape inside the member", R"({"big":"\q","b":1})", nullptr},
    {"a number too large inside the member", R"({"big":[1e400],"b":1})", nullptr},
    {"a leading zero inside the member", R"({"big":[01],"b":1})", nullptr},
    {"a trailing comma inside the member", R"({"big":{"a":1,},"b":1})", nullptr},
    {"a value run into the next member", R"({"big":"s"e5,"b":1})", nullptr},
    {"text after the top-level object", R"({"big":1,"a":2} x)", nullptr},
};
// Each row of the table runs as its own test, so one failing row doesn't hide the others.
class JSONReadLeavingOut : public ::testing::TestWithParam<LeavingOutCase> {};
TEST_P(JSONReadLeavingOut, LeavesOutTheNamedTopLevelMembers) {
    const LeavingOutCase& c = GetParam();
    static constexpr std::string_view kBig[] = {"big"};
    Ref<NSError> error;
    Ref<objc_object> result = NSJSONSerialization::JSONObjectWithDataLeavingOut(NSData::dataWithString(c.text), kBig, 0, &error);
    // A null expectation means the reading must fail, with the same error code that ordinary
    // reading gives. There is no result to compare, hence the early return.
    if (!c.expected) {
        EXPECT_FALSE(result);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), NSPropertyListReadCorruptError);
        return;
    }
    ASSERT_TRUE(result) << (error ? error->description()->utf8() : "");
    // Comparing the written text checks the order and kinds of the remaining members as well as
    // their values.
    EXPECT_EQ(write(result.get()), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Table, JSONReadLeavingOut, ::testing::ValuesIn(kLeavingOut), test_support::NameFromWhat());

TEST(JSONRead, NestingInsideALeftOutMemberStillCounts) {
    static constexpr std::string_view kBig[] = {"big"};
    // The brackets sit in a member whose value is thrown away, so code that only skips over it
    // must still count its depth.
    std::string deep = R"({"big":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    Ref<NSError> error;
    EXPECT_FALSE(NSJSONSerialization::JSONObjectWithDataLeavingOut(NSData::dataWithString(deep), kBig, 0, &error));
    EXPECT_TRUE(error);
    // 500 levels inside the member plus the outer object make 501, which must pass, and the member
    // after it must still be found.
    std::string fine = R"({"big":)" + std::string(500, '[') + std::string(500, ']') + R"(,"a":1})";
    Ref<objc_object> read = NSJSONSerialization::JSONObjectWithDataLeavingOut(NSData::dataWithString(fine), kBig, 0);
    EXPECT_EQ(write(read.get()), R"({"a":1})");
}

TEST(JSON, RoundTripKeepsEverything) {
    // The numbers are chosen to lose something if written carelessly: 0.1 and 1e-300 need enough
    // digits to read back exactly, 123456789.125 has twelve significant digits, and the largest
    // unsigned value fits no signed type.
    Ref<NSDictionary> original =
        jsonDict({{"name"_ns, "Vantora \"capture\" / 1"_ns},
              {"counts"_ns, NSArray::of(NSInt(0), NSInt(-1), NSUInt(18446744073709551615UL), NSDouble(0.1),
                                        NSDouble(1e-300), NSDouble(123456789.125))},
              {"flags"_ns, NSArray::of(NSBool(true), NSBool(false), NSNull::null())},
              {"nested"_ns, jsonDict({{"z"_ns, jsonDict({})}, {"a"_ns, NSArray::array()}})}});
    Ref<NSError> error;
    Ref<objc_object> back = read(write(original), 0, &error);
    ASSERT_TRUE(back) << error->localizedDescription()->utf8();
    EXPECT_TRUE(objc::isEqual(original, back));
    // Writing the result again compares the member order and the spelling of each number, which
    // equality of the two graphs need not reveal.
    EXPECT_EQ(write(back), write(original));
}

TEST(JSON, LargeDocumentRoundTrip) {
    Ref<NSMutableArray> rows = NSMutableArray::array();
    for (int i = 0; i < 50000; ++i)
        rows->addObject(jsonDict({{"id"_ns, NSInt(i)}, {"name"_ns, NSStr("row " + std::to_string(i))},
                              {"ratio"_ns, NSDouble(i / 7.0)}, {"ok"_ns, NSBool(i % 2)}}));
    std::string text = write(rows);
    // 2,000,000 bytes over 50000 rows is 40 per row. The first row, with its one-digit numbers, is
    // already 44 characters long, so the bound fails only if rows or members go missing.
    EXPECT_GT(text.size(), 2'000'000u);
    Ref<objc_object> back = read(text);
    ASSERT_TRUE(back);
    auto* arr = objc::dyn<NSArray>(back.get());
    ASSERT_EQ(arr->count(), 50000u);
    auto* last = arr->at<NSDictionary>(49999);
    // Compared exactly, without a tolerance: a seventh has no finite binary or decimal form, so
    // the writer must give enough digits for the reader to arrive at the same double.
    EXPECT_EQ(last->get<NSNumber>("ratio"_ns)->doubleValue(), 49999 / 7.0);
    EXPECT_TRUE(last->get<NSNumber>("ok"_ns)->isBoolean());
}

TEST(JSON, PythonReadsWhatWeWrite) {
    Ref<NSDictionary> d =
        jsonDict({{"zeta"_ns, NSInt(1)}, {"alpha"_ns, NSDouble(29.97)}, {"whole"_ns, NSDouble(60.0)},
              {"flag"_ns, NSBool(true)}, {"none"_ns, NSNull::null()},
              {"text"_ns, NSStr("sl/ash \"q\" \xC3\xA9 \x01")}, {"list"_ns, NSArray::of(NSInt(-3), NSBool(false))}});
    // The script reads the written text from the file named by its first argument. A failed
    // assertion ends it before the last line, so "OK" means that all of them held. The checks use
    // "is" and type() because True equals 1 in Python, and a plain comparison would not tell a
    // boolean from an integer.
    std::string out = testsupport::runPython(R"(
import json, sys
d = json.load(open(sys.argv[1], encoding='utf-8'))
assert list(d.keys()) == ['zeta', 'alpha', 'whole', 'flag', 'none', 'text', 'list'], list(d.keys())
assert d['zeta'] == 1 and type(d['zeta']) is int
assert d['alpha'] == 29.97 and type(d['alpha']) is float
assert d['whole'] == 60
assert d['flag'] is True and d['none'] is None
assert d['text'] == 'sl/ash "q" \u00e9 \x01', repr(d['text'])
assert d['list'] == [-3, False] and d['list'][1] is False
print('OK')
)",
                                             write(d));
    EXPECT_EQ(out, "OK\n");

    // And what python writes, we read.
    std::string pyText = testsupport::runPython(
        "import json\nprint(json.dumps({'b': [1, 2.5, True, None], 'a': 'x\\u00e9'}), end='')\n", "");
    Ref<objc_object> back = read(pyText);
    ASSERT_TRUE(back) << pyText;
    auto* d2 = objc::dyn<NSDictionary>(back.get());
    EXPECT_EQ(d2->allKeys()->componentsJoinedByString(",")->utf8(), "b,a");
    EXPECT_EQ(d2->get<NSString>("a"_ns)->utf8(), "x\xC3\xA9");
    // Index 2 is Python's True, which must arrive as a boolean and not as the number 1.
    EXPECT_TRUE(d2->get<NSArray>("b"_ns)->at<NSNumber>(2)->isBoolean());
}

}  // namespace
