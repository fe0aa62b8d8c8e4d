// Pixel arithmetic shared by CoreGraphics' own files.
#pragma once

#include <cstdint>

namespace cg {

// The grey level (0...255) of red, green and blue levels: weights 77, 150 and 29 out of 256.
inline uint32_t greyLevel(uint32_t r, uint32_t g, uint32_t b) { return (r * 77 + g * 150 + b * 29) >> 8; }
// The grey level of a premultiplied ARGB word's colour channels.
inline uint32_t greyLevelOfARGB(uint32_t p) { return greyLevel(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF); }

}  // namespace cg
