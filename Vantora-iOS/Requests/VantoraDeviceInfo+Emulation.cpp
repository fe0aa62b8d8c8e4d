/*
 * Reads emulation values out of a device's entry without keeping any state. The orientation
 * readers start from dataFor, which picks the orientation's object, and go down through small
 * typed lookups that give null for a missing key or another kind of value. Null passes through the
 * whole chain, so each reader tests just the final values before it returns them. The model lookup
 * stands apart: it reads the top level of the entry and falls back on the device's name.
 */
#include "Requests/VantoraDeviceInfo+Emulation.h"

#include <cmath>

#include "Devices/DeviceModel.h"
#include "Foundation/NSValue.h"

namespace {

// Accepts a null dictionary, so that lookups can be nested without tests in between. The result is
// a borrowed pointer: the caller has to keep the outer dictionary alive while using it.
NSDictionary* objectIn(NSDictionary* dictionary, const char* key) {
    return dictionary ? objc::dyn<NSDictionary>(dictionary->objectForKey(NSStr(key))) : nullptr;
}

// A number that is not a boolean.
NSNumber* numberIn(NSDictionary* dictionary, const char* key) {
    auto* number = dictionary ? objc::dyn<NSNumber>(dictionary->objectForKey(NSStr(key))) : nullptr;
    // JSON true and false are numbers to Foundation as well; without this test true would read as
    // 1.
    return number && !number->isBoolean() ? number : nullptr;
}

std::optional<double> wholeNumberIn(NSDictionary* dictionary, const char* key) {
    NSNumber* number = numberIn(dictionary, key);
    if (!number) return std::nullopt;
    double value = number->doubleValue();
    // 390.0 passes and 390.5 does not. The finite test is needed because infinity equals its own
    // truncation. Zero and negative whole numbers pass.
    if (!std::isfinite(value) || value != std::trunc(value)) return std::nullopt;
    return value;
}

const char* keyFor(long orientation) {
    switch (orientation) {
        case 0:
        case 1: return "portrait";
        case 2: return "portraitUpsideDown";
        case 3: return "landscapeRight";
        case 4: return "landscapeLeft";
        default: return nullptr;
    }
}

}  // namespace

Ref<NSDictionary> VantoraDeviceInfo_Emulation::dataFor(VantoraDeviceInfo* device, long orientation) {
    const char* key = keyFor(orientation);
    if (!device || !key) return nil;
    Ref<NSDictionary> entry = device->dictionary();
    // The reference is taken while entry is still held, so the object returned does not depend on
    // this local.
    return Ref<NSDictionary>(objectIn(entry.get(), key));
}

std::optional<CGSize> VantoraDeviceInfo_Emulation::displaySizeFor(VantoraDeviceInfo* device, long orientation) {
    // Holding data here keeps the nested objects alive until their numbers have been read.
    Ref<NSDictionary> data = dataFor(device, orientation);
    NSDictionary* size = objectIn(objectIn(data.get(), "env"), "displaySize");
    std::optional<double> width = wholeNumberIn(size, "width");
    std::optional<double> height = wholeNumberIn(size, "height");
    if (!width || !height) return std::nullopt;
    return CGSize{*width, *height};
}

std::optional<double> VantoraDeviceInfo_Emulation::statusBarHeightFor(VantoraDeviceInfo* device, long orientation) {
    Ref<NSDictionary> data = dataFor(device, orientation);
    NSNumber* height = numberIn(data.get(), "statusBarHeight");
    // No value means the height is absent; a height of 0 is returned as 0. Fractions are kept,
    // unlike in displaySizeFor.
    if (!height) return std::nullopt;
    return height->doubleValue();
}

std::optional<UIEdgeInsets> VantoraDeviceInfo_Emulation::safeAreaInsetsFor(VantoraDeviceInfo* device, long orientation) {
    Ref<NSDictionary> data = dataFor(device, orientation);
    NSDictionary* insets = objectIn(data.get(), "safeAreaInsets");
    NSNumber* top = numberIn(insets, "top");
    NSNumber* left = numberIn(insets, "left");
    NSNumber* bottom = numberIn(insets, "bottom");
    NSNumber* right = numberIn(insets, "right");
    // One missing side discards all four. The pointers are tested, not the values, so an inset of
    // 0 counts as present.
    if (!top || !left || !bottom || !right) return std::nullopt;
    return UIEdgeInsets{top->doubleValue(), left->doubleValue(), bottom->doubleValue(), right->doubleValue()};
}

std::optional<CGSize> VantoraDeviceInfo_Emulation::resolution(VantoraDeviceInfo* device) { return displaySizeFor(device, 1); }

Ref<NSString> VantoraDeviceInfo_Emulation::model(VantoraDeviceInfo* device) {
    if (!device) return ""_ns;
    Ref<NSDictionary> entry = device->dictionary();
    // A "model" text wins even when it is empty, since just its presence is tested.
    if (auto* model = entry ? objc::dyn<NSString>(entry->objectForKey("model"_ns)) : nullptr) return Ref<NSString>(model);
    Ref<NSString> name = device->name();
    if (!name) return ""_ns;
    // A name the catalogue does not know is returned unchanged below.
    if (std::optional<DeviceModel> known = DeviceModel::fromDeviceName(name.get())) return NSStr(known->model());
    return name;
}
