// What the toolkit tells the system layer about the device and itself when it loads: the hardware
// model (hw.machine) is the device profile's model identifier, and the toolkit's library version is
// registered under the name "UIKit".
#include "Foundation/NSLibraryVersions.h"
#include "Foundation/sysctl.h"
#include "UIKit/UIScreen.h"

namespace {

// The toolkit's version: 7000.0.0, the toolkit of the iOS 17 platform the profiles model.
constexpr int kUIKitVersion = (7000 << 16) | (0 << 8) | 0;

std::string hardwareMachine() { return UIScreen::deviceProfile().modelIdentifier; }

[[maybe_unused]] const bool registered = [] {
    objc::sysctl::setHardwareMachineSource(&hardwareMachine);
    objc::registerLibraryVersion("UIKit", kUIKitVersion, kUIKitVersion);
    return true;
}();

}  // namespace
