// The device as a UI test turns it, and the window scene as a tablet's screen resizes it. Main thread.
//
// rotateDevice: the device (UIDevice.orientation, UIDeviceOrientationDidChangeNotification) takes the
// orientation given, and the interface follows it when the app supports that orientation, as the
// platform's does: the device's landscape left (turned to the left, the home indicator on the right)
// is the interface's landscape right and the other way round. The app supports the orientations its
// Info.plist lists (UISupportedInterfaceOrientations, or "UISupportedInterfaceOrientations~ipad" on a
// tablet; all of them when it lists none) that the key window's root view controller supports
// (supportedInterfaceOrientations: all but upside down on a phone). Each connected window scene then
// takes the interface orientation: its windows turn (width and height swap), its traits change (a
// phone on its side has a compact height), its windows' safe areas are those of the orientation (a
// phone's status bar hides in landscape), and everything lays out again.
//
// resizeWindowScene: the key window's scene (else the first connected one) takes the size (in points,
// in its interface orientation); its windows that filled it take the new size and lay out again.
//
// Both are refused while the capture library, when it is loaded, captures the screen: the capture
// resizes and reads the window, which must not turn under it.
#pragma once

#include <optional>
#include <string>

#include "UIKit/UIGeometry.h"

namespace host {

// "portrait", "portraitUpsideDown", "landscapeLeft", "landscapeRight" (UIDeviceOrientation).
OBJC_EXPORT std::optional<long> deviceOrientationNamed(const std::string& name);
OBJC_EXPORT std::string deviceOrientationName(long deviceOrientation);
OBJC_EXPORT std::string interfaceOrientationName(long interfaceOrientation);

struct ScreenOrientation {
    long device = 0;     // UIDeviceOrientation
    long interface = 0;  // UIInterfaceOrientation of the key window's scene
    CGSize sceneSize{};  // that scene's size in points
};
OBJC_EXPORT ScreenOrientation currentScreenOrientation();

// The largest side a resized scene may have, in points: its windows must render within 8192 pixels a
// side at the screen's scale.
OBJC_EXPORT double maximumSceneSide();

// Empty on success, else the error text; `state` gets what holds afterwards.
OBJC_EXPORT std::string rotateDevice(long deviceOrientation, ScreenOrientation* state = nullptr);
OBJC_EXPORT std::string resizeWindowScene(CGSize size, ScreenOrientation* state = nullptr);

// Whether the capture library (when loaded) is capturing the screen now.
OBJC_EXPORT bool captureIsRunning();

}  // namespace host
