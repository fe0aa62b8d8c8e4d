/*
 * Checks how edge insets and offsets turn into text and back, including negative zero, a very
 * large number, an unfinished string and a null one.
 */
#include <gtest/gtest.h>

#include "Foundation/NSString.h"
#include "UIKit/UIGeometry.h"

namespace {

TEST(UIGeometry, TextFormsAndParsing) {
    EXPECT_EQ(NSStringFromUIEdgeInsets(UIEdgeInsetsMake(1, 2, 3, 4))->utf8(), "{1, 2, 3, 4}");
    EXPECT_EQ(NSStringFromUIOffset(UIOffsetMake(0, 5))->utf8(), "{0, 5}");
    EXPECT_EQ(NSStringFromUIEdgeInsets(UIEdgeInsetsMake(0.5, -0.0, 1e20, 2730.6666666666665))->utf8(),
              "{0.5, 0, 1e+20, 2730.6666666666665}");
    EXPECT_EQ(UIEdgeInsetsFromString("{1, 2, 3, 4}"_ns), UIEdgeInsetsMake(1, 2, 3, 4));
    // The number missing from the text reads as 0.
    EXPECT_EQ(UIOffsetFromString("{7"_ns), UIOffsetMake(7, 0));
    EXPECT_EQ(UIEdgeInsetsFromString(nullptr), UIEdgeInsetsZero);
}

}  // namespace
