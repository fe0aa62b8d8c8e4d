// What the Foundation tests share.
#pragma once

#include <string>

#include "Foundation/NSString.h"

namespace foundation_test {

// A string's text, for a comparison or a failure message; "<nil>" for none.
inline std::string s(const Ref<NSString>& v) { return v ? v->utf8() : std::string("<nil>"); }

}  // namespace foundation_test
