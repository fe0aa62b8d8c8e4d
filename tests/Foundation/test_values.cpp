#include <gtest/gtest.h>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIGeometry.h"
#include "support/TestNames.h"

// A structure of mixed field types, padded as the compiler lays it out.
struct MixedFields {
    char flag;
    int count;
    double ratio;
    short small;
    float part;
};
OBJC_ENCODE_STRUCT(MixedFields, "{MixedFields=cidsf}")

namespace {

TEST(NSRange, TextFormsAndParsing) {
    EXPECT_EQ(NSStringFromRange(NSMakeRange(5, 1))->utf8(), "{5, 1}");
    EXPECT_EQ(NSRangeFromString("{5, 1}"_ns), NSMakeRange(5, 1));
    EXPECT_EQ(NSRangeFromString("{-3, 2"_ns), NSMakeRange(0, 2));  // negative and missing parts are 0
    EXPECT_EQ(NSRangeFromString(nullptr), NSMakeRange(0, 0));
    EXPECT_EQ(NSMaxRange(NSMakeRange(5, 3)), 8u);
}

struct DescriptionCase {
    const char* what;
    Ref<NSValue> value;
    const char* description;
};

class ValueDescriptions : public ::testing::TestWithParam<DescriptionCase> {};

// The description reads each field as its encoded type: integers as integers, floating-point
// numbers in their shortest round-trip form, nested structures in braces.
TEST_P(ValueDescriptions, ReadEveryFieldAsItsType) {
    EXPECT_EQ(objc::describe(GetParam().value), GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValueDescriptions,
    ::testing::Values(DescriptionCase{"a range", NSValue::valueWithRange(NSMakeRange(5, 3)), "{5, 3}"},
                      DescriptionCase{"a rectangle", NSValue::valueWith(CGRectMake(0, 0.5, 100, 50)), "{{0, 0.5}, {100, 50}}"},
                      DescriptionCase{"edge insets", NSValue::valueWith(UIEdgeInsetsMake(1, 2, 3, 4)), "{1, 2, 3, 4}"},
                      DescriptionCase{"mixed fields with padding",
                                      NSValue::valueWith(MixedFields{'\x07', -42, 0.25, 300, 1.5f}), "{7, -42, 0.25, 300, 1.5}"},
                      DescriptionCase{"a pointer", NSValue::valueWithPointer(nullptr), "<^v>"}),
    test_support::NameFromWhat());

TEST(NSValueBoxes, ReadBackOnlyAsTheirOwnType) {
    Ref<NSValue> range = NSValue::valueWithRange(NSMakeRange(5, 3));
    EXPECT_EQ(range->rangeValue(), NSMakeRange(5, 3));
    EXPECT_TRUE(range->holds<NSRange>());
    EXPECT_FALSE(range->holds<CGSize>());
    EXPECT_EQ(range->value<CGSize>(), CGSizeZero);  // another type reads as its zero value
    EXPECT_STREQ(NSValue::valueWith(CGRectZero)->objCType(), "{CGRect={CGPoint=dd}{CGSize=dd}}");
    EXPECT_EQ(NSValue::sizeOfEncoding(objc::encode<MixedFields>()), sizeof(MixedFields));
    EXPECT_EQ(NSValue::sizeOfEncoding("{CGRect={CGPoint=dd}{CGSize=dd}}"), sizeof(CGRect));
}

}  // namespace
