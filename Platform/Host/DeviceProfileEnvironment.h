// The device a headless app runs on, read from the environment as a device simulator sets it.
//
// The eleven variables, in the order the simulator documents them:
//   SIMULATOR_DEVICE_NAME            "iPhone 14 Pro"        the device's name (UIDevice name)
//   SIMULATOR_MAINSCREEN_HEIGHT      "2556"                 screen height in pixels (portrait)
//   SIMULATOR_MAINSCREEN_PITCH       "460.000000"           pixels per inch (kept, not used)
//   SIMULATOR_MAINSCREEN_SCALE       "3.000000"             points to pixels
//   SIMULATOR_MAINSCREEN_WIDTH       "1179"                 screen width in pixels (portrait)
//   SIMULATOR_MODEL_IDENTIFIER       "iPhone15,2"           the hardware model
//   SIMULATOR_PRODUCT_CLASS          "D73"                  (kept, not used)
//   SIMULATOR_RUNTIME_BUILD_VERSION  "21C62"                the OS build
//   SIMULATOR_RUNTIME_VERSION        "17.2"                 the OS version (NSProcessInfo, UIDevice)
//   SIMULATOR_UDID                   "..."                  (kept, not used)
//   SIMULATOR_VERSION_INFO           "CoreSimulator ..."    (kept, not used)
//
// The profile starts from a known device found by SIMULATOR_MODEL_IDENTIFIER, else by
// SIMULATOR_DEVICE_NAME, else from the default device (UIScreen's: an iPhone 14, 390 x 844 @3x).
// Then the screen variables override its size and scale: points = pixels / scale (a scale without
// pixel sizes keeps the device's size in points). A size that matches no known device gets safe
// areas by its shape: a tall phone (height / width above 2) the insets of a phone with a sensor
// housing (47 top, 34 bottom), any other phone a 20-point status bar and no bottom inset, a tablet
// (model or name beginning "iPad") a 24-point status bar and a 20-point bottom inset. Values that
// are not positive numbers are ignored with a line in the system log.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

#include "UIKit/UIScreen.h"

namespace host {

// The names of the eleven variables, in the order above.
OBJC_EXPORT const std::array<const char*, 11>& simulatorEnvironmentVariables();

// The profile of a known device by model identifier ("iPhone15,2") or device name ("iPhone 14 Pro").
OBJC_EXPORT std::optional<DeviceProfile> knownDeviceProfile(std::string_view modelIdentifierOrName);

// The profile described by the variables (from the process environment when `env` is null).
OBJC_EXPORT DeviceProfile deviceProfileFromEnvironment(const std::map<std::string, std::string>* env = nullptr);

// The variables that describe a profile (the inverse of the above, for launching an app on a device).
OBJC_EXPORT std::map<std::string, std::string> environmentForDeviceProfile(const DeviceProfile& profile);

}  // namespace host
