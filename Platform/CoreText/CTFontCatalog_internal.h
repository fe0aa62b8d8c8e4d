// Shared state of the font catalogue and the text engine (private to CoreText).
#pragma once

#include <mutex>

typedef struct _FcConfig FcConfig;

namespace ct {
// Guards fontconfig, FreeType, Pango and the catalogue; every CoreText entry point takes it.
std::recursive_mutex& lock();
// The private fontconfig configuration with the pinned and registered faces (loaded on first use).
FcConfig* config();
// The same configuration with the wider collection joined (loaded now when it has not been): what the
// text engine draws with from its start.
FcConfig* configWithCollection();
// Counts registrations, so that the text engine knows when to refresh its font map.
unsigned generation();
}  // namespace ct
