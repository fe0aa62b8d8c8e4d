// What the toolkit tells the system layer: the hardware model (hw.machine) follows the device
// profile, the OS build (kern.osversion) follows the process's OS version, and the toolkit's library
// version is registered; the system values are read by the platform's rules.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "Foundation/NSLibraryVersions.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/sysctl.h"
#include "UIKit/UIScreen.h"

namespace {

// Reads a text value whole; "<error N>" when the call fails.
std::string systemValue(int top, int second) {
    int mib[2] = {top, second};
    size_t length = 0;
    if (sysctl(mib, 2, nullptr, &length, nullptr, 0) != 0) return "<error " + std::to_string(errno) + ">";
    std::string value(length, '\0');
    if (sysctl(mib, 2, value.data(), &length, nullptr, 0) != 0) return "<error " + std::to_string(errno) + ">";
    value.resize(length ? length - 1 : 0);  // the terminating NUL
    return value;
}

// A device profile for the life of the scope; the default one comes back after.
struct ScopedProfile {
    explicit ScopedProfile(const DeviceProfile& profile) { UIScreen::configureMainScreen(profile); }
    ~ScopedProfile() {
        UIScreen::configureMainScreen(DeviceProfile());
        NSProcessInfo::processInfo()->resetOperatingSystemVersion();
    }
};

TEST(SystemValues, HardwareModelAndBuildFollowTheDevice) {
    EXPECT_EQ(systemValue(CTL_HW, HW_MACHINE), DeviceProfile().modelIdentifier);
    DeviceProfile tablet;
    tablet.modelIdentifier = "iPad13,18";
    tablet.systemVersion = "16.4";
    ScopedProfile scope(tablet);
    EXPECT_EQ(systemValue(CTL_HW, HW_MACHINE), "iPad13,18");
    std::string build = systemValue(CTL_KERN, KERN_OSVERSION);
    EXPECT_EQ(build, NSProcessInfo::processInfo()->operatingSystemBuild()->utf8());
    EXPECT_EQ(build, "20E100");  // 16 + 4, E for the fourth minor version
    EXPECT_EQ(NSProcessInfo::processInfo()->operatingSystemVersionString()->utf8(), "Version 16.4 (Build 20E100)");
}

TEST(SystemValues, TheSimulatorsBuildBelongsToItsVersion) {
    setenv("SIMULATOR_RUNTIME_VERSION", "17.2", 1);
    setenv("SIMULATOR_RUNTIME_BUILD_VERSION", "21C62", 1);
    NSProcessInfo::processInfo()->resetOperatingSystemVersion();
    EXPECT_EQ(systemValue(CTL_KERN, KERN_OSVERSION), "21C62");
    {
        DeviceProfile other;
        other.systemVersion = "17.4";
        ScopedProfile scope(other);  // another version: the simulator's build is not its build
        EXPECT_EQ(systemValue(CTL_KERN, KERN_OSVERSION), "21E100");
    }
    unsetenv("SIMULATOR_RUNTIME_VERSION");
    unsetenv("SIMULATOR_RUNTIME_BUILD_VERSION");
    NSProcessInfo::processInfo()->resetOperatingSystemVersion();
}

TEST(SystemValues, ReadingFollowsThePlatformsRules) {
    int machine[2] = {CTL_HW, HW_MACHINE};
    std::string model = DeviceProfile().modelIdentifier;
    // A buffer too small gets what fits and the call fails with ENOMEM.
    char small[4] = {'x', 'x', 'x', 'x'};
    size_t length = sizeof small;
    errno = 0;
    EXPECT_EQ(sysctl(machine, 2, small, &length, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(length, sizeof small);
    EXPECT_EQ(std::string(small, sizeof small), model.substr(0, 4));
    // The values cannot be set.
    char buffer[100] = {};
    length = sizeof buffer;
    errno = 0;
    EXPECT_EQ(sysctl(machine, 2, buffer, &length, buffer, 3), -1);
    EXPECT_EQ(errno, EPERM);
    // Unknown names.
    int unknown[2] = {CTL_HW, 99};
    errno = 0;
    EXPECT_EQ(sysctl(unknown, 2, buffer, &length, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(sysctl(machine, 1, buffer, &length, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(SystemValues, TheToolkitRegistersItsLibraryVersion) {
    int runTime = NSVersionOfRunTimeLibrary("UIKit");
    EXPECT_EQ(runTime >> 16, 7000);
    EXPECT_EQ(NSVersionOfLinkTimeLibrary("UIKit"), runTime);
    EXPECT_EQ(NSVersionOfRunTimeLibrary("NoSuchKit"), -1);
    EXPECT_EQ(NSVersionOfLinkTimeLibrary(nullptr), -1);
}

}  // namespace
