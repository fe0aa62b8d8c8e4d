// NSProcessInfo: the running process (environment, arguments, name, id) and the simulated operating
// system version.
#pragma once

#include "Foundation/NSDictionary.h"

struct NSOperatingSystemVersion {
    long majorVersion = 0;
    long minorVersion = 0;
    long patchVersion = 0;
};

class NSProcessInfo : public NSObject {
    OBJC_CLASS(NSProcessInfo, NSObject)
public:
    static NSProcessInfo* processInfo();

    // The environment as it is at the time of the call.
    Ref<NSDictionary> environment() const;
    // The command line: from the host's setArguments, else /proc/self/cmdline.
    Ref<NSArray> arguments() const;
    void setArguments(NSArray* arguments);
    Ref<NSString> processName() const;  // basename of the executable unless set
    void setProcessName(NSString* name);
    int processIdentifier() const;
    Ref<NSString> globallyUniqueString() const;  // unique per call: a UUID plus the process id
    Ref<NSString> hostName() const;
    unsigned long processorCount() const;
    unsigned long long physicalMemory() const;
    double systemUptime() const;  // seconds since boot

    // The simulated OS version: set by the host or tests; by default from SIMULATOR_RUNTIME_VERSION
    // ("17.2", "16.4.1"), else 17.0.0.
    NSOperatingSystemVersion operatingSystemVersion() const;
    void setOperatingSystemVersion(NSOperatingSystemVersion version);
    void resetOperatingSystemVersion();  // back to the environment's default
    bool isOperatingSystemAtLeastVersion(NSOperatingSystemVersion version) const;
    Ref<NSString> operatingSystemVersionString() const;  // "Version 17.2 (Build 21C62)"
    // The build of that version: SIMULATOR_RUNTIME_BUILD_VERSION while the version is the one of
    // SIMULATOR_RUNTIME_VERSION, else a code made from the version ("21C100" for 17.2).
    Ref<NSString> operatingSystemBuild() const;
};
