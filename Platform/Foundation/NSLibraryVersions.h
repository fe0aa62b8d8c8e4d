// The versions of the platform's libraries, as the platform encodes a library version:
// (major << 16) | (minor << 8) | patch, so that version 7000.1.2 is 0x1B580102.
//
// A library of the platform registers its version when it is loaded. The run-time version is the
// version of the library in the process; the link-time version is the one the program was built
// against, which on this platform is the same build. A library the process has not loaded answers
// -1 to both.
#pragma once

#include "objc/objc.h"

extern "C" {
OBJC_EXPORT int NSVersionOfRunTimeLibrary(const char* libraryName);
OBJC_EXPORT int NSVersionOfLinkTimeLibrary(const char* libraryName);
}

namespace objc {
// Called by a library of the platform while it loads.
OBJC_EXPORT void registerLibraryVersion(const char* libraryName, int runTimeVersion, int linkTimeVersion);
}  // namespace objc
