// The service's value encoder (found by name, as clients find it) and the value fallbacks that it
// adds to boxes, colours and images.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "DebugHierarchy/DebugHierarchyFoundation.h"
#include "Foundation/JSONWriter.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSValue.h"
#include "QuartzCore/CATransform3D.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGeometry.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "support/TestNames.h"

namespace {

using Encode = objc_object* (*)(objc_object*, NSString*, Ref<NSError>*);

// dlsym gives an untyped address, or null when no such symbol is exported. Nothing checks the
// cast, so the Encode type above must be kept in step with the encoder's real signature.
Encode encoderByName() {
    return reinterpret_cast<Encode>(dlsym(RTLD_DEFAULT, "DBGEncodeValueAsJSONCompatibleValue"));
}

// Adopts the returned pointer: the encoder hands over a reference that the caller owns, and
// retaining it again would leak the result. The looked-up address is called directly, so the
// symbol has to be present.
Ref<NSObject> encode(id value, NSString* format, Ref<NSError>* error = nullptr) {
    return Ref<NSObject>::adopt(static_cast<NSObject*>(encoderByName()(value, format, error)));
}

// The JSON text of a result (fragments allowed), "nil" for none.
std::string json(id value) {
    // Without the fragments option a bare number, bool or string could not be written, since JSON
    // serialization otherwise wants an array or dictionary on top. The bare word nil cannot be
    // mistaken for a string result, which would carry quotes.
    return value ? NSJSONSerialization::stringWithJSONObject(value, NSJSONWritingFragmentsAllowed) : "nil";
}

struct EncodeCase {
    const char* what;
    // Makes the value when the test runs, so the static table holds no objects.
    Ref<NSObject> (*value)();
    const char* format;
    const char* expected;  // the description of the result; nullptr: no result and an error
};

// Pairs a value with the format asked for. The integer format truncates, so 7.9 gives 7 and not 8.
// A box must supply as many numbers as its format lists: insets have four and pass as a rectangle
// would, while a point has two and is refused.
const EncodeCase kCases[] = {
    {"a bool", [] { return Ref<NSObject>(NSBool(true)); }, "b", "true"},
    {"an integer from a double", [] { return Ref<NSObject>(NSNumber::numberWithDouble(7.9)); }, "integer", "7"},
    {"a CGFloat", [] { return Ref<NSObject>(NSNumber::numberWithDouble(2.5)); }, "CGf", "2.5"},
    {"a rectangle box", [] { return Ref<NSObject>(NSValue::valueWith(CGRectMake(1, 2, 3, 4))); },
     "CGf, CGf, CGf, CGf", "[1,2,3,4]"},
    {"insets as four numbers", [] { return Ref<NSObject>(NSValue::valueWith(UIEdgeInsetsMake(1, 0, 2, 0))); },
     "CGf, CGf, CGf, CGf", "[1,0,2,0]"},
    {"a point where a rectangle is asked for", [] { return Ref<NSObject>(NSValue::valueWith(CGPointMake(1, 2))); },
     "CGf, CGf, CGf, CGf", nullptr},
    {"a string", [] { return Ref<NSObject>("text"_ns); }, "public.plain-text", "\"text\""},
    {"a number as a string", [] { return Ref<NSObject>(NSNumber::numberWithInteger(1)); }, "public.plain-text", nullptr},
    {"a colour", [] { return Ref<NSObject>(UIColor::colorWithRed(1, 0, 0, 0.5)); }, "color", "[1,0,0,0.5]"},
    {"a dictionary as custom", [] { return Ref<NSObject>(NSDictionary::dictionaryWithPairs({{"a"_ns, "b"_ns}})); }, "custom", "{\"a\":\"b\"}"},
    {"a colour as custom", [] { return Ref<NSObject>(UIColor::redColor()); }, "custom", nullptr},
    {"an unknown format", [] { return Ref<NSObject>("x"_ns); }, "rgb565", nullptr},
};

class ValueEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(ValueEncoding, EncodesForTheFormat) {
    const EncodeCase& c = GetParam();
    // Checked before the first call, which would otherwise go through a null pointer.
    ASSERT_TRUE(encoderByName()) << "the encoder is found by name";
    Ref<NSObject> value = c.value();
    Ref<NSError> error;
    // Held in a Ref for the length of the call, because encode takes a plain pointer.
    Ref<NSString> format = NSStr(c.format);
    Ref<NSObject> result = encode(value, format, &error);
    if (c.expected) {
        ASSERT_TRUE(result) << (error ? error->localizedDescription()->utf8() : "");
        EXPECT_EQ(json(result), c.expected);
    } else {
        // Not fatal, so a row that wrongly gives a result still has its error checked.
        EXPECT_FALSE(result) << json(result);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain()->utf8(), "DebugHierarchyErrorDomain");
    }
}

// The prefix makes the suite's registered name Table/ValueEncoding, which keeps it apart from the
// plain TESTs below that use the bare name ValueEncoding.
INSTANTIATE_TEST_SUITE_P(Table, ValueEncoding, ::testing::ValuesIn(kCases), test_support::NameFromWhat());

// A nil value is not a failure: neither a result nor an error comes back. A caller that gets no
// result must look at the error to tell this case from a refused value.
TEST(ValueEncoding, NilGivesNilWithoutAnError) {
    Ref<NSError> error;
    EXPECT_FALSE(encode(nullptr, "b"_ns, &error));
    EXPECT_FALSE(error);
}

TEST(ValueEncoding, ObjectReferencesGiveTheirClassAndAddress) {
    Ref<NSObject> object = NSObject::new_();
    Ref<NSObject> info = encode(object, "objectInfo"_ns);
    auto* d = objc::dyn<NSDictionary>(info.get());
    // The cast gives null for another type, so this must hold before the dictionary is read.
    ASSERT_TRUE(d);
    EXPECT_EQ(d->get<NSString>("className"_ns)->utf8(), "NSObject");
    EXPECT_EQ(d->get<NSString>("memoryAddress"_ns)->utf8(), objc::pointerText(object));
}

TEST(ValueFallbacks, GiveTheEncodersFormAndReportTheirFormat) {
    using F = DebugHierarchyValueFallback;
    Ref<NSError> error;
    // A transform box becomes its sixteen numbers; a number stays itself.
    Ref<NSValue> box = NSValue::valueWith(CATransform3DMakeTranslation(1, 2, 3));
    // The out-options argument may be null when the caller does not want the format.
    Ref<NSObject> numbers = objc::send(box, F::fallback_debugHierarchyValueWithOutOptions_outError, nullptr, &error);
    ASSERT_TRUE(objc::dyn<NSArray>(numbers.get()));
    EXPECT_EQ(objc::dyn<NSArray>(numbers.get())->count(), 16u);
    // The numbers run row by row from m11 to m44, so the x translation, m41, is at index 4 * 3 + 0
    // = 12 and holds the 1 given above.
    EXPECT_EQ(objc::dyn<NSArray>(numbers.get())->at<NSNumber>(12)->doubleValue(), 1);
    Ref<NSNumber> n = NSNumber::numberWithInteger(3);
    Ref<NSObject> same = objc::send(n, F::fallback_debugHierarchyValueWithOutOptions_outError, nullptr, &error);
    // Compares pointers: a number must come back as the same object, not as an equal copy.
    EXPECT_EQ(same.get(), static_cast<NSObject*>(n.get()));
    // A colour: its sRGB components, under the service's colour format.
    Ref<NSDictionary> options;
    Ref<UIColor> gray = UIColor::colorWithWhite(0.5, 1);
    Ref<NSObject> components = objc::send(gray, F::fallback_debugHierarchyValueWithOutOptions_outError, &options, &error);
    // White 0.5 with alpha 1 spreads to three equal components followed by the alpha.
    EXPECT_EQ(json(components), "[0.5,0.5,0.5,1]");
    ASSERT_TRUE(options);
    EXPECT_EQ(options->get<NSString>("propertyFormat"_ns)->utf8(), "color.srgb");
    // An image: its PNG data, under "public.png".
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(2, 3), false, 1);
    // Has to come before the context is ended, since it reads the current context and ending it
    // pops that context.
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    // Cleared so that the format checked below must come from the image and cannot be left over
    // from the colour.
    options = nil;
    Ref<NSObject> png = objc::send(image, F::fallback_debugHierarchyValueWithOutOptions_outError, &options, &error);
    ASSERT_TRUE(objc::dyn<NSData>(png.get()));
    EXPECT_EQ(options->get<NSString>("propertyFormat"_ns)->utf8(), "public.png");
    // JSON has no binary type, so the encoder has to turn the PNG data into a string.
    Ref<NSObject> text = encode(png, "public.png"_ns);
    EXPECT_TRUE(objc::dyn<NSString>(text.get()));
}

// The numeric writer: for numbers and structure boxes under numeric formats, the text it writes is
// the record of the encoder's object of the value (after the value's fallback), byte for byte; for
// other values and formats it writes nothing and leaves them to the encoder.
using WriteNumeric = int (*)(objc_object*, NSString*, JSONWriter*);

// One value and format for the numeric writer. A 0 means the writer dealt with the pair and found
// nothing to write, as the encoder would; a -1 means the caller must still ask the encoder.
struct NumericCase {
    const char* what;
    Ref<NSObject> (*value)();
    const char* format;
    int expected;  // 1 written, 0 no value, -1 not handled
};

// Infinity and NaN expect 0 because JSON cannot express them. The unsigned row,
// 18000000000000000000, is above the signed 64-bit maximum of about 9.22e18, so passing through a
// signed integer would change it. The rectangle under "custom" shows that a value the writer knows
// is still left alone when the format is not numeric.
const NumericCase kNumericCases[] = {
    {"a bool", [] { return Ref<NSObject>(NSBool(true)); }, "b", 1},
    {"an integer from a double", [] { return Ref<NSObject>(NSNumber::numberWithDouble(7.9)); }, "integer", 1},
    {"a negative integer", [] { return Ref<NSObject>(NSNumber::numberWithInteger(-3)); }, "integer", 1},
    {"an unsigned integer", [] { return Ref<NSObject>(NSNumber::numberWithUnsignedLongLong(18000000000000000000ull)); }, "uinteger", 1},
    {"a fraction", [] { return Ref<NSObject>(NSNumber::numberWithDouble(1600.0 / 33.0)); }, "CGf", 1},
    {"an infinite CGFloat", [] { return Ref<NSObject>(NSNumber::numberWithDouble(INFINITY)); }, "CGf", 0},
    {"a number as four numbers", [] { return Ref<NSObject>(NSNumber::numberWithDouble(1)); }, "CGf, CGf, CGf, CGf", 0},
    {"a rectangle", [] { return Ref<NSObject>(NSValue::valueWith(CGRectMake(8, 145.45454545454544, 374, -0.5))); },
     "CGf, CGf, CGf, CGf", 1},
    {"insets", [] { return Ref<NSObject>(NSValue::valueWith(UIEdgeInsetsMake(1, 0, 2, 0))); }, "CGf, CGf, CGf, CGf", 1},
    {"a point", [] { return Ref<NSObject>(NSValue::valueWith(CGPointMake(1e-7, 3e20))); }, "CGf, CGf", 1},
    {"a transform", [] { return Ref<NSObject>(NSValue::valueWith(CATransform3DMakeScale(2, 0.25, 1))); },
     "CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf", 1},
    {"a point where a rectangle is asked for", [] { return Ref<NSObject>(NSValue::valueWith(CGPointMake(1, 2))); },
     "CGf, CGf, CGf, CGf", 0},
    {"a rectangle with a NaN", [] { return Ref<NSObject>(NSValue::valueWith(CGRectMake(NAN, 0, 1, 1))); }, "CGf, CGf, CGf, CGf", 0},
    {"a rectangle as a CGFloat", [] { return Ref<NSObject>(NSValue::valueWith(CGRectMake(1, 2, 3, 4))); }, "CGf", 0},
    {"a rectangle as custom", [] { return Ref<NSObject>(NSValue::valueWith(CGRectMake(1, 2, 3, 4))); }, "custom", -1},
    {"a string", [] { return Ref<NSObject>("text"_ns); }, "public.plain-text", -1},
    {"a number as text", [] { return Ref<NSObject>(NSNumber::numberWithInteger(1)); }, "public.plain-text", -1},
    {"a colour", [] { return Ref<NSObject>(UIColor::redColor()); }, "color", -1},
};

class NumericWriter : public ::testing::TestWithParam<NumericCase> {};

// Writes the value twice, once with the numeric writer and once through fallback and encoder, and
// compares the texts, so the expected text need not be spelled out in the table.
TEST_P(NumericWriter, WritesTheEncodersRecordOrLeavesTheValue) {
    const NumericCase& c = GetParam();
    auto write = reinterpret_cast<WriteNumeric>(dlsym(RTLD_DEFAULT, "DBGWriteNumericPropertyValue"));
    ASSERT_TRUE(write) << "the writer is found by name";
    Ref<NSObject> value = c.value();
    Ref<NSString> format = NSStr(c.format);
    std::string fast;
    JSONWriter fastJSON(fast);
    // The writer adds its key and value to an object that is already open, so the test opens and
    // closes it.
    fastJSON.beginObject();
    int made = write(value, format, &fastJSON);
    fastJSON.endObject();
    EXPECT_EQ(made, c.expected);
    if (made < 0) {
        // A writer that declines must leave the output untouched, or the caller's later record
        // from the encoder would follow a half-written one.
        EXPECT_EQ(fast, "{}");
        return;
    }
    // The encoder's road: the box's fallback, the encoder, its object written.
    using F = DebugHierarchyValueFallback;
    Ref<NSError> ignored;
    // The fallback comes first, as the writer's contract is stated for the value after it: a box
    // becomes an array of numbers, and a number stays itself.
    Ref<NSObject> formed = objc::send(value, F::fallback_debugHierarchyValueWithOutOptions_outError, nullptr, &ignored);
    Ref<NSObject> encoded = encode(formed, format, &ignored);
    std::string road;
    JSONWriter roadJSON(road);
    roadJSON.beginObject();
    // With no encoded object the key is left out too, so a row expecting 0 compares "{}" with
    // "{}".
    if (encoded) {
        roadJSON.key("propertyValue");
        roadJSON.value(encoded);
    }
    roadJSON.endObject();
    EXPECT_EQ(fast, road);
    // Ties the return code to the encoder's outcome: 1 exactly when the encoder gives an object.
    EXPECT_EQ(made == 1, bool(encoded));
}

INSTANTIATE_TEST_SUITE_P(Table, NumericWriter, ::testing::ValuesIn(kNumericCases), test_support::NameFromWhat());

}  // namespace
