// Freed pixel memory kept for reuse: blocks of a megabyte and more, 64 MB and eight blocks at most,
// each freed once no one took it again for two seconds.
#pragma once

#include <cstddef>

#include "objc/objc.h"

namespace cg {

// The bytes kept now.
OBJC_EXPORT size_t pooledPixelBytes();

}  // namespace cg
