// Call stacks in the platform's line format: "<index> <image> <address> <symbol> + <offset>".
#pragma once

#include <string>

#include "objc/objc.h"

class NSArray;

namespace objc {

// One string per frame, innermost first; the first line is the caller of this function, `skip`
// further frames are left out. Each line reads
//   "%-4d%-35s 0x%016lx %s + %lu"  (index, image basename, return address, symbol, offset)
// The image name is the basename of the shared object or executable holding the frame (spaces
// replaced by '_', so it is always the second whitespace-separated word). The symbol is the
// demangled name from the dynamic symbol table, or "???" when there is none; the offset is then
// counted from the image's start. Static functions of an executable need -rdynamic to be named.
OBJC_EXPORT Ref<NSArray> callStackSymbols(int skip = 0);

// The image basename used in call-stack lines for an address ("???" when no image holds it).
OBJC_EXPORT std::string callStackImageName(const void* address);

}  // namespace objc
