// VantoraDeviceInfo(Emulation): what a device entry of a screenshot request says per interface
// orientation (0 unknown and 1 portrait read "portrait", 2 "portraitUpsideDown", 3 "landscapeRight",
// 4 "landscapeLeft", any other value nothing). A missing key or a value of another kind reads as
// nothing.
//
//   dataFor            the orientation's object
//   displaySizeFor     its "env" -> "displaySize" "width" and "height", whole numbers only
//   statusBarHeightFor its "statusBarHeight", any number
//   safeAreaInsetsFor  its "safeAreaInsets" "top", "left", "bottom" and "right", all four
//   resolution         the portrait display size, whatever the orientation in use
//   model              the entry's "model" text, else the catalogue's identifier for the entry's
//                      name, else the name itself ("" without one)
#pragma once

#include <optional>

#include "Requests/VantoraDeviceInfo.h"
#include "UIKit/UIGeometry.h"

struct VantoraDeviceInfo_Emulation {
    static Ref<NSDictionary> dataFor(VantoraDeviceInfo* device, long orientation);
    static std::optional<CGSize> displaySizeFor(VantoraDeviceInfo* device, long orientation);
    static std::optional<double> statusBarHeightFor(VantoraDeviceInfo* device, long orientation);
    static std::optional<UIEdgeInsets> safeAreaInsetsFor(VantoraDeviceInfo* device, long orientation);
    static std::optional<CGSize> resolution(VantoraDeviceInfo* device);
    static Ref<NSString> model(VantoraDeviceInfo* device);
};
