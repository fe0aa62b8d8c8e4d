// Pixel arithmetic shared by CoreGraphics' own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "CoreGraphics/CGImage.h"

namespace cg {

// The grey level (0...255) of red, green and blue levels: weights 77, 150 and 29 out of 256.
inline uint32_t greyLevel(uint32_t r, uint32_t g, uint32_t b) { return (r * 77 + g * 150 + b * 29) >> 8; }
// The grey level of a premultiplied ARGB word's colour channels.
inline uint32_t greyLevelOfARGB(uint32_t p) { return greyLevel(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF); }

// Pixel memory of images and bitmap contexts, freed when its last holder lets it go. An image's
// memory never changes while the image lives: a context whose images share its memory takes a copy
// before it draws again.
using PixelMemory = std::shared_ptr<uint32_t>;
// Memory for `words` pixels; zeroed when asked (calloc: fresh pages come zeroed from the system and
// are not written twice). Empty without memory.
PixelMemory allocatePixels(size_t words, bool zeroed);
// An image of width x height over memory holding its pixels as images keep them (CGImage.h), rows
// of exactly width words. The memory must not change while the image lives.
Ref<CGImage> imageWithPixels(size_t width, size_t height, PixelMemory pixels, CGImageAlphaInfo alpha, CGColorSpace* space);

}  // namespace cg
