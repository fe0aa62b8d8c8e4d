// The library's version number, 159.0: "VHSFormatVersion" of the packages' metadata. (The version
// text, "<CFBundleShortVersionString>.<CFBundleVersion>" of the library's bundle, is
// Vantora_iOS_main::versionString.)
#pragma once

#include "objc/objc.h"

extern "C" OBJC_EXPORT const double Vantora_iOSVersionNumber;
