/*
 * Answers reads of two text values: sysctl picks the value by its two-number name and leaves the
 * length and buffer rules to answerText. The machine model comes from a registered callback,
 * called anew on each read.
 */
#include "Foundation/sysctl.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include "Foundation/NSProcessInfo.h"

namespace {

std::atomic<std::string (*)()> machineSource{nullptr};

// Copies a text value out by the platform's rules.
int answerText(const std::string& value, void* oldp, size_t* oldlenp) {
    size_t needed = value.size() + 1;
    if (!oldlenp) {
        errno = EFAULT;
        return -1;
    }
    if (!oldp) {
        *oldlenp = needed;
        return 0;
    }
    // For "iPhone15,2" needed is 11: a room of 4 receives "iPho" with no NUL, *oldlenp becomes 4
    // and the call fails.
    size_t room = *oldlenp;
    size_t copied = room < needed ? room : needed;
    std::memcpy(oldp, value.c_str(), copied);
    *oldlenp = copied;
    if (copied < needed) {
        errno = ENOMEM;
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int sysctl(int* name, unsigned int namelen, void* oldp, size_t* oldlenp, void* newp, size_t newlen) {
    if (!name || namelen != 2) {
        errno = name ? ENOENT : EFAULT;
        return -1;
    }
    std::string value;
    if (name[0] == CTL_HW && name[1] == HW_MACHINE) {
        auto source = machineSource.load(std::memory_order_acquire);
        if (source) value = source();
    } else if (name[0] == CTL_KERN && name[1] == KERN_OSVERSION) {
        value = NSProcessInfo::processInfo()->operatingSystemBuild()->utf8();
    } else {
        errno = ENOENT;
        return -1;
    }
    // Tested after the name, so setting an unknown name gives ENOENT, not EPERM.
    if (newp || newlen) {
        errno = EPERM;
        return -1;
    }
    return answerText(value, oldp, oldlenp);
}

namespace objc::sysctl {
// The release store pairs with sysctl's acquire load; null leaves the value empty.
void setHardwareMachineSource(std::string (*source)()) { machineSource.store(source, std::memory_order_release); }
}  // namespace objc::sysctl
