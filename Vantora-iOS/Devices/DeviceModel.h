// DeviceModel: the fixed catalogue of the 58 simulated device types the library knows by their
// platform device names ("iPhone 14 Pro"), with each one's model identifier, logical screen size,
// safe-area insets and status-bar height by interface orientation, pixel scale, OS name and JSON
// description. The cases keep their declaration order in allCases(); equality and hashing follow the
// device name.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Devices/KZTDeviceResolution.h"
#include "Foundation/NSDictionary.h"
#include "UIKit/UIGeometry.h"

class DeviceModel {
public:
    // The "iPhone XR" case ends in U+0280 (Latin letter small capital R), not the ASCII letter.
    enum Case : uint8_t {
        iPodTouch7thGen,
        iPhoneSE1stGen,
        iPhoneSE2ndGen,
        iPhoneSE3rdGen,
        iPhone6s,
        iPhone6sPlus,
        iPhone7,
        iPhone7Plus,
        iPhoneX,
        iPhoneXs,
        iPhoneXʀ,
        iPhoneXsMax,
        iPhone8,
        iPhone8Plus,
        iPhone11,
        iPhone11ProMax,
        iPhone11Pro,
        iPhone12Mini,
        iPhone12,
        iPhone12Pro,
        iPhone12ProMax,
        iPhone13Mini,
        iPhone13,
        iPhone13Pro,
        iPhone13ProMax,
        iPhone14,
        iPhone14Plus,
        iPhone14Pro,
        iPhone14ProMax,
        iPhone15,
        iPhone15Plus,
        iPhone15Pro,
        iPhone15ProMax,
        iPadMini4,
        iPadAir2,
        iPadMini6thGen,
        iPadMini5thGen,
        iPad6thGen,
        iPad5thGen,
        iPadPro9_7inch,
        iPad9thGen,
        iPad8thGen,
        iPad7thGen,
        iPad10thGen,
        iPadAir4thGen,
        iPadAir5thGen,
        iPadAir3rdGen,
        iPadPro10_5inch,
        iPadPro11inch1stGen,
        iPadPro11inch2ndGen,
        iPadPro11inch3rdGen,
        iPadPro11inch4thGen,
        iPadPro12_9inch6thGen,
        iPadPro12_9inch5thGen,
        iPadPro12_9inch4thGen,
        iPadPro12_9inch3rdGen,
        iPadPro12_9inch2ndGen,
        iPadPro12_9inch1stGen
    };
    static constexpr size_t kCount = 58;

    // The failure of fromDeviceName: the name that matched no device.
    struct UnknownDevice {
        std::optional<std::string> name;
    };

    constexpr DeviceModel(Case c) : case_(c) {}
    constexpr Case value() const { return case_; }
    friend constexpr bool operator==(DeviceModel a, DeviceModel b) { return a.case_ == b.case_; }

    // The device whose name is exactly the text (case-sensitive, whole text), else none.
    static std::optional<DeviceModel> fromRawValue(std::string_view deviceName);
    // As fromRawValue, but an unknown name is reported through `error` (when given) with the name.
    static std::optional<DeviceModel> fromDeviceName(std::string_view deviceName, UnknownDevice* error = nullptr);
    static std::optional<DeviceModel> fromDeviceName(NSString* deviceName, UnknownDevice* error = nullptr);
    // The 58 devices in declaration order.
    static const std::array<DeviceModel, kCount>& allCases();

    std::string_view rawValue() const;  // the device name
    std::string_view model() const;     // the model identifier, "iPhone15,2"
    static KZTDeviceResolution logicalResolution(DeviceModel device);
    CGSize resolution() const;  // the logical size in points, from KZTDeviceResolutionSize
    // Orientation: the platform's interface orientation (0 unknown, 1 portrait, 2 portrait upside down,
    // 3 landscape left, 4 landscape right). Portrait and unknown give the device's portrait values, the
    // other three zero insets and a zero height; any other value counts as unknown.
    UIEdgeInsets safeAreaInsets(long orientation) const;
    CGFloat defaultStatusBarHeight(long orientation) const;
    CGFloat scale() const;
    std::string_view osName() const;  // "iPadOS" for names beginning "iPad", else "iOS"
    // {"model", "realDeviceResolution": {"pixelRatio", "width", "height"},
    //  "portrait": {"env": {"displaySize": {"width", "height"}, "os", "deviceInfo"},
    //               "safeAreaInsets": {"left", "right", "top", "bottom"}, "statusBarHeight"}}
    Ref<NSDictionary> json() const;
    // The JSON text of a dictionary from every device name to its description.
    static Ref<NSString> supportedDevicesJson();

    size_t hash() const { return std::hash<std::string_view>()(rawValue()); }

private:
    Case case_;
};

template <>
struct std::hash<DeviceModel> {
    size_t operator()(DeviceModel d) const { return d.hash(); }
};
