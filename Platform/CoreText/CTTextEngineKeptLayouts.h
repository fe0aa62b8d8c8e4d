// The text engine's kept layouts, switched off by the tests that compare them with layouts made anew.
#pragma once

#include "objc/objc.h"

// Whether laid-out texts are kept for the measures and drawings that follow (on by default); off,
// every measure and drawing lays its text out anew, as the kept layouts must match.
OBJC_EXPORT void CTTextEngineSetKeepsLayouts(bool keeps);
