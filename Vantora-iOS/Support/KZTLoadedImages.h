// The loaded images' address ranges, for the call-stack test at the cost of a few frame addresses.
//
// A table of every loaded image's segments (start, end, image) is built once and built again when
// the process's list of loaded images has changed since (an image opened or closed). It names the
// image of an address as the platform's call-stack lines name it, with no symbol lookup. Which
// image holds a return address, and whether the frame's line would show no symbol ("???") or a
// symbol named "main", is looked up once per return address and remembered with the table.
//
// Most frames a test reads lie in images that stay loaded while the library runs: the main
// program, the library's own image, and the images either needs. The table is right about those
// however many images were opened or closed since it was built, so they are read from it as it
// is. For any other frame the loader's counts of loads and unloads are read first (under the
// loader's lock for its list of images, which a load or an unload holds only while it changes the
// list), and the table is built again when they have changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "objc/objc.h"

class NSString;

namespace kzt {

// The pieces of a line (UTF-8) split at the characters of the platform's whitespace set (tab and
// the Unicode space separators: U+0020, U+00A0, U+1680, U+2000-U+200A, U+202F, U+205F, U+3000; not
// line breaks), empty pieces dropped.
OBJC_EXPORT std::vector<std::string_view> componentsSeparatedByWhitespaces(std::string_view line);

// Reads up to `count` frames (return addresses, innermost first) as the user-call test does and
// answers: -1 when every frame is silent, else 1 when the first telling frame's image is the
// application's (`appName`), 0 when it is another image. `appName` nil: no image is the app's.
OBJC_EXPORT int readFrames(const void* const* frames, int count, NSString* appName);

// The image name that a call-stack line gives for `address` ("???" when no loaded image holds it),
// read from the table.
OBJC_EXPORT std::string imageNameInTable(const void* address);

}  // namespace kzt
