// System control values (the platform's sysctl): the values a program reads by their management
// information base (MIB) numbers. The platform answers two of them:
//
//   {CTL_HW, HW_MACHINE}        hw.machine      the hardware model of the device ("iPhone15,2"); the
//                                               toolkit sets it from the device profile
//   {CTL_KERN, KERN_OSVERSION}  kern.osversion  the operating-system build (NSProcessInfo's build)
//
// Both are read-only text values. Reading follows the platform's rules: with no buffer the length
// needed (terminating NUL included) goes to *oldlenp; a buffer too small receives what fits and the
// call fails with ENOMEM; an unknown name fails with ENOENT; an attempt to set a value fails with
// EPERM. A failure answers -1 with errno set; success answers 0.
#pragma once

#include <cstddef>
#include <string>

#include "objc/objc.h"

enum : int {
    CTL_KERN = 1,
    CTL_HW = 6,
    KERN_OSVERSION = 65,
    HW_MACHINE = 1,
};

extern "C" OBJC_EXPORT int sysctl(int* name, unsigned int namelen, void* oldp, size_t* oldlenp, void* newp,
                                  size_t newlen);

namespace objc::sysctl {
// Where hw.machine comes from (the toolkit registers its device profile's model identifier when it
// loads). Without a source the value is empty.
OBJC_EXPORT void setHardwareMachineSource(std::string (*source)());
}  // namespace objc::sysctl
