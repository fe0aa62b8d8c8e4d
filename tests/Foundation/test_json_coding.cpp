// Keyed JSON decoding: the snake-case key strategy, the four failures with their coding paths,
// lists of records, the encoder's member order, and the decoder's document reader against the full
// parser.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/JSONCoding.h"
#include "Foundation/JSONDocumentReader.h"
#include "support/TestNames.h"

namespace {

using foundation::DecodingError;

// One row of the key conversion table: a document key and the text it must convert to. The label
// goes to the name generator given to INSTANTIATE_TEST_SUITE_P, and googletest wants the names of
// one suite to be unique, so two rows need labels that stay apart.
struct SnakeCase {
    const char* what;
    const char* key;
    const char* expected;
};

// The rows pin down when letters change. Lowering and capitalising happen only where an underscore
// separates two pieces: "ATOMIC_MASS" becomes "atomicMass", while "atomicMass" has a single piece
// and keeps its capital. Underscores at either end are no separators, so "melt_" is one piece and
// "__spectral_img_" changes only in its middle.
const SnakeCase kKeys[] = {
    {"two words", "atomic_mass", "atomicMass"},
    {"capitals are lowered", "ATOMIC_MASS", "atomicMass"},
    {"three words", "electron_configuration_semantic", "electronConfigurationSemantic"},
    {"camel case passes", "atomicMass", "atomicMass"},
    {"hyphen is no separator", "cpk-hex", "cpk-hex"},
    {"leading and trailing underscores stay", "__spectral_img_", "__spectralImg_"},
    {"runs of underscores count once", "named__by", "namedBy"},
    {"only underscores", "___", "___"},
    {"empty", "", ""},
    {"one piece with an underscore at the end", "melt_", "melt_"},
};

class SnakeCaseKeys : public ::testing::TestWithParam<SnakeCase> {};

TEST_P(SnakeCaseKeys, Convert) { EXPECT_EQ(foundation::convertFromSnakeCase(GetParam().key), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Table, SnakeCaseKeys, ::testing::ValuesIn(kKeys), test_support::NameFromWhat());

// A small record with one field of each kind.
struct Sample {
    std::string name;
    uint64_t count = 0;
    // Empty both when the key is absent and when it holds null, so the two cases can't be told
    // apart after decoding.
    std::optional<double> weight;
    std::vector<uint64_t> parts;
    // The fields are read one after another through one container, and the first that fails
    // throws, so this order decides which error a record with several faults reports. Keys are
    // asked for by their converted names: "itemCount" finds "item_count" only under the snake-case
    // strategy.
    explicit Sample(const foundation::Decoder& d) {
        auto c = d.container();
        name = c.decodeString("name");
        count = c.decodeUInt64("itemCount");
        weight = c.decodeDoubleIfPresent("weight");
        parts = c.decodeUInt64List("parts");
    }
};

// Gives decode<Holder> a top-level object to start from. decodeList builds each Sample from a
// decoder of its own element, which is how a failure inside a record gets a path such as
// samples[1].itemCount.
struct Holder {
    std::vector<Sample> samples;
    explicit Holder(const foundation::Decoder& d) { samples = d.container().decodeList<Sample>("samples"); }
};

// One document that must fail to decode as a Holder, with the kind of the error and its coding
// path written as pathText writes it. An empty path stands for the document itself.
struct Failure {
    const char* what;
    const char* json;
    DecodingError::Kind kind;
    const char* path;
};

// The kinds divide by what was found: no key is keyNotFound, null is valueNotFound, a value of
// another JSON type is typeMismatch, and a number that can't be held as a count, such as 1.5 or
// -2, is dataCorrupted. Paths carry the converted key, so a missing "item_count" shows as
// "itemCount", and they include the key or index that failed. The last two rows fail before any
// key is entered and so have an empty path.
const Failure kFailures[] = {
    {"missing key", R"({"samples":[{"name":"a","item_count":1,"parts":[]},{"name":"b","parts":[]}]})", DecodingError::Kind::keyNotFound,
     "samples[1].itemCount"},
    {"null for a required value", R"({"samples":[{"name":null,"item_count":1,"parts":[]}]})", DecodingError::Kind::valueNotFound,
     "samples[0].name"},
    {"number where text is wanted", R"({"samples":[{"name":5,"item_count":1,"parts":[]}]})", DecodingError::Kind::typeMismatch,
     "samples[0].name"},
    {"text where a number is wanted", R"({"samples":[{"name":"a","item_count":"1","parts":[]}]})",
     DecodingError::Kind::typeMismatch, "samples[0].itemCount"},
    {"a fraction for a count", R"({"samples":[{"name":"a","item_count":1.5,"parts":[]}]})", DecodingError::Kind::dataCorrupted,
     "samples[0].itemCount"},
    {"a negative count inside a list", R"({"samples":[{"name":"a","item_count":1,"parts":[1,-2]}]})",
     DecodingError::Kind::dataCorrupted, "samples[0].parts[1]"},
    {"null inside a list of numbers", R"({"samples":[{"name":"a","item_count":1,"parts":[1,null]}]})",
     DecodingError::Kind::valueNotFound, "samples[0].parts[1]"},
    {"text inside a list of numbers", R"({"samples":[{"name":"a","item_count":1,"parts":["1"]}]})",
     DecodingError::Kind::typeMismatch, "samples[0].parts[0]"},
    {"a missing key of a later record", R"({"samples":[{"name":"a","item_count":1,"parts":[]},{"item_count":1,"parts":[]}]})",
     DecodingError::Kind::keyNotFound, "samples[1].name"},
    {"an object where a list is wanted", R"({"samples":{}})", DecodingError::Kind::typeMismatch, "samples"},
    {"a list at the top", R"([1,2])", DecodingError::Kind::typeMismatch, ""},
    {"not JSON", R"({"samples": [)", DecodingError::Kind::dataCorrupted, ""},
};

class DecodingFailures : public ::testing::TestWithParam<Failure> {};

TEST_P(DecodingFailures, NameTheirKindAndPath) {
    const Failure& f = GetParam();
    foundation::JSONDecoder decoder;
    // Needed for the paths to come out as listed: the documents write "item_count" and Sample asks
    // for "itemCount", so without the conversion valid records would fail with keyNotFound.
    decoder.keyDecodingStrategy = foundation::KeyDecodingStrategy::convertFromSnakeCase;
    try {
        decoder.decode<Holder>(f.json);
        // Reached only when nothing was thrown. FAIL records the failure and returns from the test
        // body, so the handler below sees nothing but errors of the decoder. An exception of
        // another type passes through and googletest reports it as a failure.
        FAIL() << "decoding should fail";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind, f.kind) << e.what();
        EXPECT_EQ(DecodingError::pathText(e.codingPath), f.path) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DecodingFailures, ::testing::ValuesIn(kFailures), test_support::NameFromWhat());

}  // namespace

TEST(JSONCoding, DecodesOptionalsListsAndWholeNumbers) {
    foundation::JSONDecoder decoder;
    decoder.keyDecodingStrategy = foundation::KeyDecodingStrategy::convertFromSnakeCase;
    // The first record has a key that Sample doesn't ask for, "extra", which must not disturb the
    // decoding. The second mixes a key already in camel case with a null weight.
    Holder h = decoder.decode<Holder>(
        R"({"samples":[{"name":"","item_count":3,"weight":300,"parts":[],"extra":true},{"name":"b","itemCount":4,"weight":null,"parts":[1,2]}]})");
    // An ASSERT, since the lines below index both records and would run past the end of a shorter
    // list.
    ASSERT_EQ(h.samples.size(), 2u);
    EXPECT_EQ(h.samples[0].name, "");
    EXPECT_EQ(h.samples[0].weight, 300.0);  // a whole number reads as a double
    EXPECT_TRUE(h.samples[0].parts.empty());
    EXPECT_EQ(h.samples[1].count, 4u);      // camel case passes the conversion
    EXPECT_FALSE(h.samples[1].weight);      // null under an optional key is none
    EXPECT_EQ(h.samples[1].parts, (std::vector<uint64_t>{1, 2}));
}

// Two keys of one object that convert to the same name: the first in the document is read.
TEST(JSONCoding, TheFirstOfTwoKeysThatConvertAlikeIsRead) {
    foundation::JSONDecoder decoder;
    decoder.keyDecodingStrategy = foundation::KeyDecodingStrategy::convertFromSnakeCase;
    // The same members appear in both orders, so the expected count follows the position and not
    // the spelling: 1 when "item_count" comes first, 2 when "itemCount" does. The pair's deduction
    // turns each literal into a const char*, which gives both elements the one type that the
    // braced list needs.
    for (auto [json, count] : {std::pair{R"({"samples":[{"name":"a","item_count":1,"itemCount":2,"parts":[]}]})", 1u},
                               std::pair{R"({"samples":[{"name":"a","itemCount":2,"item_count":1,"parts":[]}]})", 2u}}) {
        Holder h = decoder.decode<Holder>(json);
        ASSERT_EQ(h.samples.size(), 1u);
        EXPECT_EQ(h.samples[0].count, count) << json;
    }
}

// "zeta" is written before "alpha" so that an encoder that sorted its members would fail here.
TEST(JSONCoding, EncoderKeepsTheOrderOfWriting) {
    foundation::Encoder e;
    auto c = e.container();
    c.encode("zeta", std::string_view("z"));
    c.encode("alpha", int64_t(-1));
    // An empty optional writes no member at all, neither the key nor a null, and leaves no stray
    // comma between its neighbours.
    c.encodeIfPresent("absent", std::optional<double>());
    c.encode("list", std::vector<double>{1.5});
    EXPECT_EQ(e.jsonText(), R"({"zeta":"z","alpha":-1,"list":[1.5]})");
}

namespace {

// The decoder's own reader against the full parser: what it takes, it reads as the full parser does
// (the same values, numbers of the same kinds, the same members in the same order); what it leaves
// (malformed text, and the few well-formed documents it does not take) the full parser reads.
struct ReaderCase {
    const char* what;
    // A string and not a pointer to a literal, because the deep nesting row is put together at run
    // time.
    std::string text;
    // A row that sets this must set valid too: the reader may take only what the full parser
    // takes, and the test compares the reader's text with the full parser's document.
    bool quick;  // the reader takes it
    bool valid;  // the full parser takes it
};

// Three rows are well-formed yet left to the full parser: a number that underflows, a byte order
// mark, and 300 nested arrays. The two extreme exponents differ for the full parser as well:
// 1e-400 reads as zero, while 1e400 is refused. The integer rows sit on both sides of the 64-bit
// limits: 18446744073709551615 still fits an unsigned integer, and one more makes it a double.
const ReaderCase kReaderCases[] = {
    {"objects arrays and literals", R"({"a":[1,2,{"b":null}],"c":true,"d":false,"e":{}, "f":[]})", true, true},
    {"a repeated key keeps its first place and takes the last value", R"({"a":1,"b":2,"a":3})", true, true},
    {"white space around everything", " \t\r\n{ \"a\" : [ 1 , 2 ] }\n ", true, true},
    {"a top level number", "42", true, true},
    {"negative zero", "[-0, 0, -0.0]", true, true},
    {"integers at the limits", "[9223372036854775807, -9223372036854775808, 18446744073709551615]", true, true},
    {"integers beyond the limits are doubles", "[18446744073709551616, -9223372036854775809]", true, true},
    {"fractions and exponents", "[0.1, 1e3, 1E-3, -2.5e+10, 123456789.123456789, 1.7976931348623157e308]", true, true},
    {"a number that underflows a double", "[1e-400]", false, true},
    {"a number that overflows a double", "[1e400]", false, false},
    {"escapes", R"(["\"\\\/\b\f\n\r\t", "\u0041\u00e9\u20ac\ud83d\ude00"])", true, true},
    {"the nul escape", R"("a\u0000b")", true, true},
    {"UTF-8 of every length", "\"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", true, true},
    {"a lone high surrogate", R"("\ud83d")", false, false},
    {"a lone low surrogate", R"("\ude00")", false, false},
    {"an unknown escape", R"("\x")", false, false},
    {"overlong UTF-8", "\"\xC0\xAF\"", false, false},
    {"a surrogate in UTF-8", "\"\xED\xA0\x80\"", false, false},
    {"UTF-8 beyond the last code point", "\"\xF4\x90\x80\x80\"", false, false},
    {"cut UTF-8", "\"\xE2\x82\"", false, false},
    {"a raw control character", "\"a\nb\"", false, false},
    {"a byte order mark", "\xEF\xBB\xBF{\"a\":1}", false, true},
    {"nesting deeper than the reader goes", std::string(300, '[') + std::string(300, ']'), false, true},
    {"a trailing comma", "[1,]", false, false},
    {"text after the value", "{} x", false, false},
    {"nothing", "", false, false},
    {"a leading zero", "[01]", false, false},
    {"a bare decimal point", "[1.]", false, false},
    {"an unquoted key", "{a:1}", false, false},
    {"an unclosed object", R"({"a":1)", false, false},
};

class DocumentReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(DocumentReader, ReadsAsTheFullParserOrLeavesTheTextToIt) {
    const ReaderCase& c = GetParam();
    // Empty when the reader leaves the text, otherwise the document written back as JSON text,
    // which can be compared directly with a dump of the full parser's document.
    std::optional<std::string> quick = foundation::quickJSONText(c.text);
    EXPECT_EQ(quick.has_value(), c.quick);
    std::optional<nlohmann::ordered_json> full;
    try {
        // The handler takes the library's base exception because refusals come in more than one
        // type: malformed text throws parse_error, but 1e400 throws out_of_range. Either way the
        // optional stays empty.
        full = nlohmann::ordered_json::parse(c.text);
    } catch (const nlohmann::ordered_json::exception&) {
    }
    // Must stop the test on a mismatch, since the comparison below dereferences the full document.
    ASSERT_EQ(full.has_value(), c.valid);
    if (quick) {
        EXPECT_EQ(*quick, full->dump());  // numbers of the same kinds too: a dump shows 1 and 1.0 apart
    }
    // The decoder reads a document whichever reader takes it, and names malformed text as such.
    foundation::JSONDecoder decoder;
    if (c.valid) {
        EXPECT_NO_THROW(decoder.topLevel(c.text));
    } else {
        try {
            decoder.topLevel(c.text);
            ADD_FAILURE() << "read malformed text";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind, DecodingError::Kind::dataCorrupted);
            // Only this sentence is looked for, because the full parser's own message, with its
            // position in the text, follows it.
            EXPECT_NE(e.debugDescription.find("The given data was not valid JSON."), std::string::npos);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DocumentReader, ::testing::ValuesIn(kReaderCases), test_support::NameFromWhat());

// Strings and keys are read several bytes at a time, and runs of white space too: a byte that ends a
// run (a quote, an escape, a control character, one of a character beyond ASCII) at every place of
// the text, and white space of every length up to the text's end, read as the full parser reads them.
TEST(DocumentReader, ReadsEveryPlaceOfStringsKeysAndWhiteSpaceAsTheFullParser) {
    // Seven of these marks are allowed inside a string: the four escapes, the two UTF-8 characters
    // and the raw byte 7F. The other four, the control bytes 01, 1F and tab and the byte FF, which
    // UTF-8 doesn't use, make each document they appear in malformed.
    const char* marks[] = {"\\\"", "\\\\", "\\n", "\\u00e9", "\xC3\xA9", "\xE2\x82\xAC", "\x7F", "\x01", "\x1F", "\xFF", "\t"};
    size_t read = 0, left = 0;
    // Puts the mark at offsets 0 to 17 from the start of the string, so each place within a block
    // of up to 16 bytes is met, and the first places of a following block too.
    for (size_t before = 0; before < 18; ++before) {
        for (const char* mark : marks) {
            // With 0 the closing quote follows the mark directly. The other lengths leave plain
            // text after it, so reading must pick up again once the mark is dealt with.
            for (size_t after : {size_t(0), size_t(1), size_t(7), size_t(9)}) {
                std::string text = std::string(before, 'a') + mark + std::string(after, 'b');
                // Varies both the length and the kinds of white space. The run isn't empty for any
                // pair: before 11 and after 0 give a single newline, while before 9 and after 9
                // give nine spaces, "\r\n\t" and nine more spaces, 21 bytes.
                std::string space = std::string(before % 11, ' ') + (before % 3 ? "\n" : "\r\n\t") + std::string(after, ' ');
                // Records whose keys follow the same key, the shorter one before and after the longer.
                std::string shorter = "{\"k\":1,\"" + std::string(before, 'a') + "\":4}";
                // With before 2, the mark \n and after 1, the records hold the second keys "aa",
                // "aa\nb", "aa\nb" and "aa". Each record's second key is thus met after one that
                // is shorter, equal or longer and shares its beginning. With before 0 the shorter
                // key is the empty string.
                std::string records = "[" + shorter + ",{\"k\":1,\"" + text + "\":2},{\"k\":1,\"" + text + "\":3}," + space + shorter + "]";
                // The same text is tried as an array element, as a key, and as a key in a list of
                // records. The white space falls at the end of the text, after a colon, and
                // between two records.
                for (const std::string& json : {"[\"" + text + "\"]" + space, "{\"" + text + "\":" + space + "1}", records}) {
                    SCOPED_TRACE(json);
                    std::optional<std::string> quick = foundation::quickJSONText(json);
                    std::optional<nlohmann::ordered_json> full;
                    try {
                        full = nlohmann::ordered_json::parse(json);
                    } catch (const nlohmann::ordered_json::exception&) {
                    }
                    if (quick) {
                        // Stops before the dereference below and fails the test if the reader took
                        // a text that the full parser refuses.
                        ASSERT_TRUE(full);
                        EXPECT_EQ(*quick, full->dump());
                        ++read;
                    } else {
                        EXPECT_FALSE(full);  // these the reader leaves only when they are malformed
                        ++left;
                    }
                }
            }
        }
    }
    // Guards against loops that pass because one branch is hardly reached. There are 18 * 11 * 4 *
    // 3 = 2376 documents: the seven allowed marks give 1512 that are read, the four others 864
    // that are left. Both bounds lie well below these, so a few marks can change without touching
    // them.
    EXPECT_GT(read, 1000u);
    EXPECT_GT(left, 300u);
}

}  // namespace

namespace {

// Reading documents through keyed containers: what a reading gives, or the error it throws (kind,
// path and message), for the documents' edges: keys given twice or converting alike, escaped and
// non-ASCII keys, strings, numbers at the limits, and documents the full parser reads.
struct Reading {
    const char* what;
    std::string json;
    bool snakeCase;
    // A plain function pointer, so the lambdas in the table can't capture anything: whatever a
    // reading needs must come from the decoder it is given.
    std::string (*read)(const foundation::Decoder&);
    // Either the text the reading returns or the complete what() of the error, which has the form
    // "kind at path: description", with "at the top level" in place of an empty path.
    std::string expected;
};

// Joins the keys with commas in the order that allKeys gives. Names aren't merged here, so two
// document keys that convert alike show up as "aB,aB".
std::string keysOf(const foundation::KeyedDecodingContainer& c) {
    std::vector<std::string> keys = c.allKeys();
    std::string out;
    for (size_t i = 0; i < keys.size(); ++i) out += (i ? "," : "") + keys[i];
    return out;
}

// The keys of the top-level object and the number under "aB".
std::string keysAndAB(const foundation::Decoder& d) {
    auto c = d.container();
    return keysOf(c) + " " + std::to_string(c.decodeInt64("aB"));
}

// Wraps the inner text in depth arrays, so nested(2, "1") is "[[1]]".
std::string nested(size_t depth, const std::string& inner) { return std::string(depth, '[') + inner + std::string(depth, ']'); }

// An object of keys "k<i>_x" holding i, for i from `from` to `to` (not included).
std::string numbered(int from, int to) {
    std::string out = "{";
    // Only the first member goes without a comma: numbered(30, 32) is {"k30_x":30,"k31_x":31}. An
    // empty range gives "{}".
    for (int i = from; i < to; ++i) out += (i > from ? ",\"k" : "\"k") + std::to_string(i) + "_x\":" + std::to_string(i);
    return out + "}";
}

// Each record's "aB" and "c" (or "-"), the records of the list under "r".
std::string recordsABAndC(const foundation::Decoder& d) {
    auto list = d.container().nestedUnkeyedContainer("r");
    std::string out;
    while (!list.isAtEnd()) {
        auto c = list.nextDecoder().container();
        // Both readings give none for an absent key, so a record lacking one still yields a dash
        // in its place. {"a_bc":6,"a_b":7} gives "7- ", as "a_bc" converts to another name, and
        // {"a_b":18,"c":19,"a_b":20} gives "2019 ", the last value of the repeated key followed by
        // "c".
        std::optional<int64_t> ab = c.decodeInt64IfPresent("aB"), cc = c.decodeInt64IfPresent("c");
        out += (ab ? std::to_string(*ab) : "-") + (cc ? std::to_string(*cc) : "-") + " ";
    }
    return out;
}

// Repeated keys are merged by their spelling in the document, and conversion comes on top of that.
// In {"aB":1,"a_b":2,"a_b":3,"c":4} the two "a_b" become one member holding 3, but "aB" stands
// before it, so asking for "aB" gives 1. In {"a_b":1,"aB":2,"a_b":3} the merged "a_b" keeps the
// first place, and the answer is 3.
const Reading kReadings[] = {
    {"a key given twice keeps its first place and takes the last value", R"({"b":1,"a":{"x":1},"b":{"c":3}})", false,
     [](const foundation::Decoder& d) {
         auto c = d.container();
         // The repeated "b" held a number first and an object last. Opening it as a container
         // works only if the last value replaced the first.
         return keysOf(c) + " " + std::to_string(c.superDecoder("b").container().decodeInt64("c"));
     },
     "b,a 3"},
    {"keys that convert alike are all listed and the first is read", R"({"aB":1,"a_b":2,"A_B":3})", true,
     keysAndAB,
     "aB,aB,aB 1"},
    {"a converted key given twice takes its last value and stays behind the first that converts alike",
     R"({"aB":1,"a_b":2,"a_b":3,"c":4})", true,
     keysAndAB,
     "aB,aB,c 1"},
    {"a converted key given twice after its twin", R"({"a_b":1,"aB":2,"a_b":3})", true,
     keysAndAB,
     "aB,aB 3"},
    {"keys read in any order and again", R"({"z":1,"y":2,"x":3})", false,
     [](const foundation::Decoder& d) {
         auto c = d.container();
         std::string out;
         // The order runs backwards, repeats keys and asks for the absent "w" midway, so a search
         // can't count on moving forward, and a miss must not spoil the next one. The answers are
         // 3, 2, 1, 3, a dash, 1 and 1.
         for (const char* k : {"x", "y", "z", "x", "w", "z", "z"})
             out += c.contains(k) ? std::to_string(c.decodeInt64(k)) : std::string("-");
         return out;
     },
     "3213-11"},
    {"escaped and non-ASCII keys are converted", "{\"caf\\u00e9_au_lait\":1,\"\\u0061_b\":2,\"na\xC3\xA7\xC3\xA3o_x\":3,\"\\\"q_r\":4}", true,
     [](const foundation::Decoder& d) {
         auto c = d.container();
         return keysOf(c) + " " + std::to_string(c.decodeInt64("caf\xC3\xA9" "AuLait")) + std::to_string(c.decodeInt64("aB")) +
                std::to_string(c.decodeInt64("na\xC3\xA7\xC3\xA3oX")) + std::to_string(c.decodeInt64("\"qR"));
     },
     "caf\xC3\xA9" "AuLait,aB,na\xC3\xA7\xC3\xA3oX,\"qR 1234"},
    {"empty and underscore keys", R"({"":1,"_":2,"__a_b__":3,"x_":4})", true,
     [](const foundation::Decoder& d) {
         auto c = d.container();
         // The empty key is an ordinary name and finds 1. In the expected text it is the nothing
         // before the first comma.
         return keysOf(c) + " " + std::to_string(c.decodeInt64("")) + std::to_string(c.decodeInt64("__aB__"));
     },
     ",_,__aB__,x_ 13"},
    {"strings with escapes and characters of every length",
     R"({"s":"a\"b\\c\/d\b\f\n\r\t \u0041\u00e9\u20ac\ud83d\ude00 )" "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" R"(","e":"","z":"\u0000"})", false,
     [](const foundation::Decoder& d) {
         auto c = d.container();
         // The last string is a single NUL character, so its size is given instead of its text: 1
         // shows that the string was neither cut at the NUL nor lost.
         return c.decodeString("s") + "|" + c.decodeString("e") + "|" + std::to_string(c.decodeString("z").size());
     },
     "a\"b\\c/d\b\f\n\r\t A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80||1"},
    {"plain strings beside ones with escapes, non-ASCII text, in lists and at the end of the text",
     "{\"a\":\"plain\",\"b\":\"caf\xC3\xA9\",\"c\":\"x\xF0\x9F\x98\x80\\ny\",\"d\":\"\xE2\x82\xAC\\u0041\",\"e\":\"\","
     "\"f\":\"a long plain string of more than eight bytes\",\"g\":\"\\\"\",\"h\":[{\"s\":\"in a list\"}],\"i\":\"tail \xC3\xA9\"}",
     false,
     [](const foundation::Decoder& d) {
         auto c = d.container();
         std::string out;
         // Strings with and without escapes alternate, so one that needs unescaping must not
         // affect its neighbours. The empty string under "e" leaves two bars side by side in the
         // result.
         for (const char* k : {"a", "b", "c", "d", "e", "f", "g", "i"}) out += c.decodeString(k) + "|";
         return out + c.nestedUnkeyedContainer("h").nextDecoder().container().decodeString("s");
     },
     "plain|caf\xC3\xA9|x\xF0\x9F\x98\x80\ny|\xE2\x82\xAC" "A||a long plain string of more than eight bytes|\"|tail \xC3\xA9|in a list"},
    {"a string with a byte that starts no character", "{\"a\":\"ok\",\"b\":\"x\xC3(\"}", false,
     [](const foundation::Decoder& d) { return d.container().decodeString("a"); },
     "dataCorrupted at the top level: The given data was not valid JSON. [json.exception.parse_error.101] parse error at line 1, column 18: "
     "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"x\xC3('"},
    {"a string with a control character", "{\"a\":\"x\ty\"}", false,
     [](const foundation::Decoder& d) { return d.container().decodeString("a"); },
     "dataCorrupted at the top level: The given data was not valid JSON. [json.exception.parse_error.101] parse error at line 1, column 8: "
     "syntax error while parsing value - invalid string: control character U+0009 (HT) must be escaped to \\u0009 or \\t; "
     "last read: '\"x<U+0009>'"},
    {"a string the text ends in", "{\"a\":\"xyz", false,
     [](const foundation::Decoder& d) { return d.container().decodeString("a"); },
     "dataCorrupted at the top level: The given data was not valid JSON. [json.exception.parse_error.101] parse error at line 1, column 10: "
     "syntax error while parsing value - invalid string: missing closing quote; last read: '\"xyz'"},
    {"integers at their limits", R"({"max":9223372036854775807,"min":-9223372036854775808,"umax":18446744073709551615,"w":2.0,"nz":-0.0})",
     false,
     [](const foundation::Decoder& d) {
         auto c = d.container();
         // The whole double 2.0 is accepted as an integer, and -0.0 as the unsigned 0. The largest
         // unsigned integer has no exact double, so read as one it rounds up to
         // 18446744073709551616.
         return std::to_string(c.decodeInt64("max")) + " " + std::to_string(c.decodeInt64("min")) + " " +
                std::to_string(c.decodeUInt64("umax")) + " " + std::to_string(c.decodeInt64("w")) + " " +
                std::to_string(c.decodeUInt64("nz")) + " " + std::to_string(c.decodeDouble("umax"));
     },
     "9223372036854775807 -9223372036854775808 18446744073709551615 2 0 18446744073709551616.000000"},
    {"a signed reading past the limit", R"({"n":9223372036854775808})", false,
     [](const foundation::Decoder& d) { return std::to_string(d.container().decodeInt64("n")); },
     "dataCorrupted at n: Parsed JSON number <9223372036854775808> does not fit in a 64-bit integer."},
    {"an unsigned reading of a negative number", R"({"n":-1})", false,
     [](const foundation::Decoder& d) { return std::to_string(d.container().decodeUInt64("n")); },
     "dataCorrupted at n: Parsed JSON number <-1> does not fit in an unsigned 64-bit integer."},
    {"an unsigned reading of a large fraction", R"({"n":[1,1e20]})", false,
     [](const foundation::Decoder& d) { return std::to_string(d.container().decodeUInt64List("n").size()); },
     "dataCorrupted at n[1]: Parsed JSON number <1e+20> does not fit in an unsigned 64-bit integer."},
    {"a list under a key that holds a string", R"({"n":"1"})", false,
     [](const foundation::Decoder& d) { return std::to_string(d.container().decodeDoubleList("n").size()); },
     "typeMismatch at n: Expected to decode an array but found a string instead."},
    {"null for a required boolean and none for an optional string", R"({"b":null,"s":null})", false,
     [](const foundation::Decoder& d) {
         auto c = d.container();
         // contains counts a key that holds null, while the optional reading of "s" gives none
         // without throwing. The required reading comes in a later statement and throws, so this
         // text is dropped and the result is the error at "b".
         std::string out = std::string(c.contains("b") ? "has b " : "") + (c.decodeStringIfPresent("s") ? "s" : "no s") + " ";
         return out + (c.decodeBool("b") ? "true" : "false");
     },
     "valueNotFound at b: Expected a value for key \"b\" but found null instead."},
    {"booleans", R"({"t":true,"f":false})", false,
     [](const foundation::Decoder& d) {
         auto c = d.container();
         // A boolean isn't taken for the number 0 or 1. The integer reading of "t" throws, and its
         // message becomes the result of the whole expression.
         return std::string(c.decodeBool("t") ? "t" : "") + (c.decodeBool("f") ? "f" : "") + " " + std::to_string(c.decodeInt64("t"));
     },
     "typeMismatch at t: Expected to decode an integer but found a boolean instead."},
    {"a byte order mark: the full parser's document, keys converted", "\xEF\xBB\xBF{\"atomic_mass\":1.5,\"atomic_mass\":2.5,\"atomicMass\":3}",
     true,
     [](const foundation::Decoder& d) {
         auto c = d.container();
         // The two "atomic_mass" members merge into one holding 2.5, which stands ahead of
         // "atomicMass" and is therefore the one read, by the same rule as for documents the quick
         // reader takes.
         return keysOf(c) + " " + std::to_string(c.decodeDouble("atomicMass"));
     },
     "atomicMass,atomicMass 2.500000"},
    {"deep nesting: the full parser's document, keys converted", "{\"deep_list\":" + nested(300, "{\"a_b\":7}") + ",\"x_y\":[1e-400]}", true,
     [](const foundation::Decoder& d) {
         auto c = d.container();
         foundation::Decoder inner = c.superDecoder("deepList");
         // Each step goes one array deeper and adds an index to the path, so the path ends with
         // 300 indices after the key "deepList", 301 parts in all. The container is a temporary,
         // so the decoder it hands out has to remain usable without it.
         for (int i = 0; i < 300; ++i) inner = inner.unkeyedContainer().nextDecoder();
         return std::to_string(inner.container().decodeInt64("aB")) + " " + std::to_string(c.decodeDoubleList("xY")[0]) + " " +
                std::to_string(inner.codingPath().size());
     },
     "7 0.000000 301"},
    {"objects of a document with more than 64 different keys", "[" + numbered(0, 40) + "," + numbered(30, 100) + "]", true,
     [](const foundation::Decoder& d) {
         auto list = d.unkeyedContainer();
         // Both containers stay open and are asked in turn below. The first record has the keys
         // for 0 to 39 and the second those for 30 to 99: 100 different keys, ten of them shared.
         auto first = list.nextDecoder().container(), second = list.nextDecoder().container();
         std::string out;
         // The keys come from the first record only, the second only and both, with 63 and 64 on
         // either side of the 64th key. "k100X" and "kX" are in neither record, though they
         // resemble keys that are.
         for (const char* k : {"k99X", "k3X", "k70X", "k39X", "k64X", "k30X", "k0X", "k63X", "k100X", "kX"}) {
             out += first.contains(k) ? std::to_string(first.decodeInt64(k)) : std::string("-");
             out += "/";
             out += second.contains(k) ? std::to_string(second.decodeInt64(k)) : std::string("-");
             out += " ";
         }
         return out;
     },
     "-/99 3/- -/70 39/39 -/64 30/30 0/- -/63 -/- -/- "},
    {"records whose keys differ from the record before",
     R"({"r":[{"a_b":1,"c":2},{"a_b":3},{"c":4,"a_b":5},{"a_bc":6,"a_b":7},{"\u0061_b":8,"c":9},{"a_b":10,"c":11},)"
     R"({"a_b" :12, "c":13},{"a_b":14,"c_":15},{"a":16,"c":17},{"a_b":18,"c":19,"a_b":20},{"a_b":21,"aB":22,"c":23}]})",
     true, recordsABAndC, "12 3- 54 7- 89 1011 1213 14- -17 2019 2123 "},
    {"an error inside the full parser's document names its path", "\xEF\xBB\xBF{\"list\":[{\"a\":1},{\"a\":\"x\"}]}", false,
     [](const foundation::Decoder& d) {
         auto list = d.container().nestedUnkeyedContainer("list");
         std::string out;
         while (!list.isAtEnd()) out += std::to_string(list.nextDecoder().container().decodeInt64("a"));
         return out;
     },
     "typeMismatch at list[1].a: Expected to decode an integer but found a string instead."},
};

class Readings : public ::testing::TestWithParam<Reading> {};

// Each document is read from its text, from data (whose strings the document reads in place) and from
// mutable data (copied as text), and answers alike; the data is released before the reading.
TEST_P(Readings, GiveTheValuesOrTheErrorsOfTheDocument) {
    const Reading& r = GetParam();
    foundation::JSONDecoder decoder;
    if (r.snakeCase) decoder.keyDecodingStrategy = foundation::KeyDecodingStrategy::convertFromSnakeCase;
    auto mutableData = [&] {
        Ref<NSMutableData> data = NSMutableData::data();
        // The length is passed along, so the bytes are copied by count and not up to a terminator.
        data->appendBytes(r.json.data(), r.json.size());
        return Ref<NSData>(data);
    };
    // Each entry makes a new top-level decoder when it is called. The lambdas hold the decoder by
    // reference, so its key strategy has to be set before they run.
    const std::pair<const char*, std::function<foundation::Decoder()>> sources[] = {
        {"text", [&] { return decoder.topLevel(r.json); }},
        {"data",
         [&] {
             // This reference ends when the lambda returns, before the reading starts. The decoder
             // that comes back must therefore keep alive, by itself, whatever it still reads from.
             Ref<NSData> data = NSData::dataWithString(r.json);
             return decoder.topLevel(data.get());
         }},
        {"mutable data",
         [&] {
             Ref<NSData> data = mutableData();
             return decoder.topLevel(data.get());
         }},
    };
    for (const auto& [source, top] : sources) {
        std::string got;
        try {
            // Parsing is inside the try as well as the reading. For a malformed document top()
            // throws and the row's function isn't called, yet the error ends up in the same text
            // as one thrown while reading.
            got = r.read(top());
        } catch (const DecodingError& e) {
            got = e.what();
        }
        EXPECT_EQ(got, r.expected) << source;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Readings, ::testing::ValuesIn(kReadings), test_support::NameFromWhat());

}  // namespace

namespace {

// Finding members by key: a container that reads many keys (each search starting where the last one
// ended) answers each as a container that reads that key alone, and as the document says read by the
// full parser: the member under the first key of its object that converts to the key (a key given
// twice holds its last value), keyNotFound when none does, valueNotFound for null, typeMismatch for
// anything but a number. "a.b" reads key b of the object under a.
struct Lookups {
    const char* what;
    std::string json;
    bool snakeCase;
    // Asked in this order of one shared container, so order and repetition are part of the case.
    // The names are the converted ones when snakeCase is set.
    std::vector<std::string> keys;
};

std::vector<std::string> split(const std::string& path) {
    // Starts with one empty piece, so the result has at least one element and callers may use
    // back() without a check. "aB.c" gives "aB" and "c". A key that itself contains a dot can't be
    // written this way.
    std::vector<std::string> out(1);
    for (char c : path) {
        if (c == '.') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// What the document read by the full parser holds under a path of converted keys.
std::string expected(const nlohmann::ordered_json& doc, bool snakeCase, const std::string& path) {
    const nlohmann::ordered_json* at = &doc;
    std::vector<std::string> keys = split(path);
    std::string walked;
    for (const std::string& key : keys) {
        walked += (walked.empty() ? "" : ".") + key;
        const nlohmann::ordered_json* found = nullptr;
        // Stops at the first member that matches, which gives the first of several keys that
        // convert alike. A key given twice is already one member here, holding its last value.
        // Each key before the last must name an object, since key() throws on iterators of other
        // values.
        for (auto it = at->begin(); it != at->end() && !found; ++it)
            if ((snakeCase ? foundation::convertFromSnakeCase(it.key()) : it.key()) == key) found = &it.value();
        // The path ends at the key that failed, not at the full path asked for: "aB.x.c" with no
        // "x" under "aB" gives "keyNotFound aB.x".
        if (!found) return "keyNotFound " + walked;
        if (found->is_null()) return "valueNotFound " + walked;
        at = found;
    }
    // True for signed and unsigned integers alike, but not for 2.0, which decodeInt64 would
    // accept. Documents in the table should therefore use integers where a number is meant.
    if (!at->is_number_integer()) return "typeMismatch " + walked;
    return std::to_string(at->get<int64_t>());
}

// What a container reads under a path: the number under its last key, the keys before it read by superDecoder.
std::string lookedUp(const foundation::KeyedDecodingContainer& top, const std::string& path) {
    std::vector<std::string> keys = split(path);
    try {
        std::optional<foundation::KeyedDecodingContainer> inner;
        // Walks all keys but the last, each step opening the object under one key. The new
        // container is built from the current one before emplace destroys it. For a path of a
        // single key the loop doesn't run and the top container itself is asked.
        for (size_t i = 0; i + 1 < keys.size(); ++i) inner.emplace((inner ? *inner : top).superDecoder(keys[i]).container());
        const foundation::KeyedDecodingContainer& c = inner ? *inner : top;
        // Asked before the decoding so that the two can be checked against each other. An absent
        // key makes decodeInt64 throw, so a value together with a false answer here means that
        // they disagree, and the sentence returned then matches no expected text.
        bool has = c.contains(keys.back());
        std::string value = std::to_string(c.decodeInt64(keys.back()));
        return has ? value : "found a key it does not contain";
    } catch (const DecodingError& e) {
        return std::string(DecodingError::kindName(e.kind)) + " " + DecodingError::pathText(e.codingPath);
    }
}

// In {"a_b":1,"aB":2,"A_B":3,"c":4}, once "aB" has been answered from the first member, a search
// that went on from there would meet 2 at the next question, yet the answer must stay 1. The row
// that begins with "c" asks the same after a step back. The values are non-negative because the
// test tells a number from an error by its first character.
const Lookups kLookups[] = {
    {"keys in the document's order", R"({"a_b":1,"c":2,"d_e_f":3})", true, {"aB", "c", "dEF"}},
    {"keys in the reverse order and again", R"({"a_b":1,"c":2,"d_e_f":3})", true, {"dEF", "c", "aB", "aB", "dEF", "c", "c"}},
    {"keys not converted", R"({"a_b":1,"aB":2,"c":3})", false, {"aB", "a_b", "c", "a_b", "aB"}},
    {"absent keys, known to the document or not", R"({"r":[{"a":1,"b":2},{"b":3}]})", false, {"r", "a", "x", "b"}},
    {"keys that convert alike: the first counts", R"({"a_b":1,"aB":2,"A_B":3,"c":4})", true, {"c", "aB", "aB", "c", "aB"}},
    {"the first of keys that convert alike after the last one read", R"({"c":4,"aB":2,"a_b":1})", true, {"c", "aB", "c", "aB"}},
    {"a key given twice takes its last value", R"({"a":1,"b":2,"a":3})", false, {"b", "a", "a", "b"}},
    {"null, text and objects under keys", R"({"n":null,"s":"x","o":{"n":1},"i":5})", false, {"i", "n", "s", "o", "i", "o.n", "o.x"}},
    {"nested objects with the keys of their parents", R"({"a_b":{"a_b":{"a_b":7,"c":8},"c":9},"c":10})", true,
     {"aB.aB.aB", "aB.c", "aB.aB.c", "c", "aB.aB.x", "aB.x.c"}},
    {"an empty object", R"({"e":{},"x":1})", false, {"e.x", "x", "e.e"}},
    {"the last member then the first", R"({"a":1,"b":2,"c":3})", false, {"c", "a", "b", "c", "d", "a"}},
    {"keys of one letter more or less", R"({"ab":1,"abc":2,"abcdefgh":3,"abcdefghi":4,"abcdefgh_":5})", false,
     {"abcdefghi", "abcdefgh", "abc", "ab", "a", "abcd", "abcdefgh_", "abcdefghij"}},
};

class MemberLookups : public ::testing::TestWithParam<Lookups> {};

TEST_P(MemberLookups, AnswerAsAFreshContainerAndTheFullParser) {
    const Lookups& c = GetParam();
    foundation::JSONDecoder decoder;
    if (c.snakeCase) decoder.keyDecodingStrategy = foundation::KeyDecodingStrategy::convertFromSnakeCase;
    foundation::Decoder top = decoder.topLevel(c.json);
    // Kept for all the keys, so each question meets the state left by the ones before it. The
    // fresh container in the loop has no such state, and both must give the same text.
    foundation::KeyedDecodingContainer many = top.container();
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(c.json);
    for (const std::string& key : c.keys) {
        SCOPED_TRACE(key);
        std::string want = expected(doc, c.snakeCase, key);
        EXPECT_EQ(lookedUp(many, key), want);
        EXPECT_EQ(lookedUp(top.container(), key), want);
    }
    // In every list element too (a list of records: the keys of one record read after another's).
    std::string list = "{\"r\":[" + c.json + "," + c.json + "," + c.json + "]}";
    auto records = decoder.topLevel(list).container().nestedUnkeyedContainer("r");
    while (!records.isAtEnd()) {
        // Taken before nextDecoder moves on to the next element, as the error paths need the index
        // of the record being read.
        long index = records.currentIndex();
        foundation::KeyedDecodingContainer record = records.nextDecoder().container();
        for (const std::string& key : c.keys) {
            std::string want = expected(doc, c.snakeCase, key);
            // An expected text that starts with a digit is a value and stays as it is. An error
            // starts with the name of its kind, and its path gets the list's prefix: in the second
            // record "keyNotFound aB.x" becomes "keyNotFound r[1].aB.x". The cast is there because
            // isdigit isn't defined for negative char values.
            if (!std::isdigit(static_cast<unsigned char>(want[0]))) {
                size_t space = want.find(' ');
                want = want.substr(0, space) + " r[" + std::to_string(index) + "]." + want.substr(space + 1);
            }
            EXPECT_EQ(lookedUp(record, key), want) << key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MemberLookups, ::testing::ValuesIn(kLookups), test_support::NameFromWhat());

// The key of a list element names its index as text.
TEST(CodingKeys, IndexKeysNameTheirIndex) {
    // Covers one digit, the step to two digits, a negative index and both ends of long. The
    // smallest value is a case of its own, since its magnitude doesn't fit in a long and can't be
    // had by negating it.
    for (long i : {0L, 7L, 10L, 99L, 123456789L, -1L, std::numeric_limits<long>::max(), std::numeric_limits<long>::min()}) {
        foundation::CodingKey k = foundation::CodingKey::index(i);
        EXPECT_EQ(k.stringValue, "Index " + std::to_string(i));
        EXPECT_EQ(k.intValue, i);
    }
}

}  // namespace

// Keys asked for with one buffer whose text changes between questions are found by their text.
TEST(MemberLookups, KeysWhoseTextChangesInPlaceAreFoundByTheirText) {
    foundation::JSONDecoder decoder;
    auto records = decoder.topLevel(R"({"r":[{"ab":1,"ac":2,"ad":3},{"ad":4,"ac":5},{"ab":6},{"ae_":7}]})").container().nestedUnkeyedContainer("r");
    // Holds exactly two characters and no terminator, so it is passed on with its length.
    char key[2];
    std::string out;
    while (!records.isAtEnd()) {
        foundation::KeyedDecodingContainer record = records.nextDecoder().container();
        for (const char* k : {"ad", "ab", "ae", "ac", "ab", "ad"}) {
            // Overwrites the same two bytes, so each question comes with an equal address and
            // length, and only the characters tell them apart. In the first record "ad", "ab",
            // "ae", "ac", "ab", "ad" give "31-213". A lookup that knew a key again by its address
            // would repeat an earlier answer.
            std::memcpy(key, k, 2);
            std::optional<int64_t> v = record.decodeInt64IfPresent(std::string_view(key, 2));
            out += v ? std::to_string(*v) : "-";
        }
        out += " ";
    }
    // The last record holds "ae_", which begins with the "ae" asked for but is a different key, so
    // all six answers are dashes.
    EXPECT_EQ(out, "31-213 4--5-4 -6--6- ------ ");
}
