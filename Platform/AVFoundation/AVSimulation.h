// The media stack's latencies, for tests that need a slow medium: how long loading an item takes
// after its file has been read, and how long a seek takes to complete, both on the process clock
// (so virtual time applies). Zero, the default, completes as soon as the work is done.
#pragma once

#include <chrono>

#include "objc/objc.h"

namespace avf::simulation {
OBJC_EXPORT void setLoadLatency(std::chrono::nanoseconds latency);
OBJC_EXPORT void setSeekLatency(std::chrono::nanoseconds latency);
OBJC_EXPORT std::chrono::nanoseconds loadLatency();
OBJC_EXPORT std::chrono::nanoseconds seekLatency();
}  // namespace avf::simulation
