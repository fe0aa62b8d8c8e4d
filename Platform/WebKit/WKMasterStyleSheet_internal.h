// The engine's default style sheet (WKMasterStyleSheet.cpp).
#pragma once

namespace webkit {
extern const char* const kMasterStyleSheet;
}
