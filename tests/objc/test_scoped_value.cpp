#include <gtest/gtest.h>

#include <stdexcept>

#include "objc/ScopedValue.h"

namespace {

// The variable holds the value inside the scope and its earlier value after it, whether the scope
// ends normally or by an exception; scopes nested on one variable put back each its own.
TEST(ScopedValue, PutsTheEarlierValueBackAsTheScopeEnds) {
    int mark = 1;
    {
        objc::ScopedValue outer(mark, 2);
        EXPECT_EQ(mark, 2);
        {
            objc::ScopedValue inner(mark, 3);
            EXPECT_EQ(mark, 3);
        }
        EXPECT_EQ(mark, 2);
    }
    EXPECT_EQ(mark, 1);
    EXPECT_THROW(
        {
            objc::ScopedValue during(mark, 4);
            throw std::runtime_error("from the code inside");
        },
        std::runtime_error);
    EXPECT_EQ(mark, 1);
}

}  // namespace
