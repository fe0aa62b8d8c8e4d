// Keyed JSON decoding: the snake-case key strategy, the four failures with their coding paths,
// lists of records, the encoder's member order, and the decoder's document reader against the full
// parser.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Foundation/JSONCoding.h"
#include "Foundation/JSONDocumentReader.h"
#include "support/TestNames.h"

namespace {

using foundation::DecodingError;

struct SnakeCase {
    const char* what;
    const char* key;
    const char* expected;
};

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
    std::optional<double> weight;
    std::vector<uint64_t> parts;
    explicit Sample(const foundation::Decoder& d) {
        auto c = d.container();
        name = c.decodeString("name");
        count = c.decodeUInt64("itemCount");
        weight = c.decodeDoubleIfPresent("weight");
        parts = c.decodeUInt64List("parts");
    }
};

struct Holder {
    std::vector<Sample> samples;
    explicit Holder(const foundation::Decoder& d) { samples = d.container().decodeList<Sample>("samples"); }
};

struct Failure {
    const char* what;
    const char* json;
    DecodingError::Kind kind;
    const char* path;
};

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
    decoder.keyDecodingStrategy = foundation::KeyDecodingStrategy::convertFromSnakeCase;
    try {
        decoder.decode<Holder>(f.json);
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
    Holder h = decoder.decode<Holder>(
        R"({"samples":[{"name":"","item_count":3,"weight":300,"parts":[],"extra":true},{"name":"b","itemCount":4,"weight":null,"parts":[1,2]}]})");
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
    for (auto [json, count] : {std::pair{R"({"samples":[{"name":"a","item_count":1,"itemCount":2,"parts":[]}]})", 1u},
                               std::pair{R"({"samples":[{"name":"a","itemCount":2,"item_count":1,"parts":[]}]})", 2u}}) {
        Holder h = decoder.decode<Holder>(json);
        ASSERT_EQ(h.samples.size(), 1u);
        EXPECT_EQ(h.samples[0].count, count) << json;
    }
}

TEST(JSONCoding, EncoderKeepsTheOrderOfWriting) {
    foundation::Encoder e;
    auto c = e.container();
    c.encode("zeta", std::string_view("z"));
    c.encode("alpha", int64_t(-1));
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
    std::string text;
    bool quick;  // the reader takes it
    bool valid;  // the full parser takes it
};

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
    std::optional<std::string> quick = foundation::quickJSONText(c.text);
    EXPECT_EQ(quick.has_value(), c.quick);
    std::optional<nlohmann::ordered_json> full;
    try {
        full = nlohmann::ordered_json::parse(c.text);
    } catch (const nlohmann::ordered_json::exception&) {
    }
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
            EXPECT_NE(e.debugDescription.find("The given data was not valid JSON."), std::string::npos);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DocumentReader, ::testing::ValuesIn(kReaderCases), test_support::NameFromWhat());

}  // namespace
