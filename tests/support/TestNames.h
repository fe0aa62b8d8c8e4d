// Readable names for the cases of a parameterised test table: each case carries a `what` text,
// which names it in the test list ("Table/Suite.Test/unknown_controller_class").
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace test_support {

// A case name from a readable text: letters and digits stay, every other run of characters becomes
// one '_' (none at either end). A text without letters or digits gives "case".
inline std::string sanitized(std::string_view what) {
    std::string out;
    bool gap = false;
    for (unsigned char c : what) {
        if (std::isalnum(c)) {
            if (gap && !out.empty()) out += '_';
            out += static_cast<char>(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    return out.empty() ? std::string("case") : out;
}

// The name generator of a table whose cases have a `what` field:
//   INSTANTIATE_TEST_SUITE_P(Table, Suite, ::testing::ValuesIn(kCases), test_support::NameFromWhat());
struct NameFromWhat {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        return sanitized(info.param.what);
    }
};

}  // namespace test_support
