// The keyed JSON decoder's own document reader, as its tests read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/JSONCoding.h"

namespace foundation {

// The compact JSON text of the document that the decoder's own reader makes of `text`, or nothing
// where that reader leaves the text to the full parser (malformed text among others).
OBJC_EXPORT std::optional<std::string> quickJSONText(std::string_view text);

}  // namespace foundation
