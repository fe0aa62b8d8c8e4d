// Keyed JSON decoding: the snake-case key strategy, the four failures with their coding paths,
// lists of records, and the encoder's member order.
#include <gtest/gtest.h>

#include "Foundation/JSONCoding.h"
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
