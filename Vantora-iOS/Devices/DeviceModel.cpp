/*
 * Answers questions about a device from one constant table in which a device's case value is also
 * its row index. A device name becomes a DeviceModel by a scan of the table; after that each
 * property is read by direct indexing. Insets and bar heights are stored for portrait, so the
 * methods that take an orientation first decide whether the stored figure applies. json() combines
 * the properties into one device's description, and supportedDevicesJson() joins all descriptions
 * into one text keyed by device name. Nothing here changes after it is built, so the calls can
 * come in any order.
 */
#include "Devices/DeviceModel.h"

#include <utility>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSValue.h"

namespace {

// One device's constants. The name is the key of the lookup and of the JSON, so it has to be
// unique: the scan stops at the first match. The strings are literals, which is why views of them
// can be handed out without copying.
struct Row {
    DeviceModel::Case device;
    const char* name;
    const char* model;
    KZTDeviceResolution resolution;
    // Insets and bar height are in points, scale in pixels per point. The top inset and the status
    // bar are kept apart because they can differ: 59 and 54 for the iPhone 14 Pro, 0 and 24 for
    // the sixth iPad mini.
    double topInset, bottomInset, statusBar, scale;
};

// Portrait values; left and right insets are 0 for every device.
// clang-format off
constexpr Row kRows[DeviceModel::kCount] = {
    {DeviceModel::iPodTouch7thGen, "iPod touch (7th generation)", "iPod9,1", KZTDeviceResolution320x568, 0, 0, 20, 2},
    {DeviceModel::iPhoneSE1stGen, "iPhone SE (1st generation)", "iPhone8,4", KZTDeviceResolution320x568, 0, 0, 20, 2},
    {DeviceModel::iPhoneSE2ndGen, "iPhone SE (2nd generation)", "iPhone12,8", KZTDeviceResolution375x667, 0, 0, 20, 2},
    {DeviceModel::iPhoneSE3rdGen, "iPhone SE (3rd generation)", "iPhone14,6", KZTDeviceResolution375x667, 0, 0, 20, 2},
    {DeviceModel::iPhone6s, "iPhone 6s", "iPhone8,1", KZTDeviceResolution375x667, 0, 0, 20, 2},
    {DeviceModel::iPhone6sPlus, "iPhone 6s Plus", "iPhone8,2", KZTDeviceResolution414x736, 0, 0, 20, 2},
    {DeviceModel::iPhone7, "iPhone 7", "iPhone9,1", KZTDeviceResolution375x667, 0, 0, 20, 2},
    {DeviceModel::iPhone7Plus, "iPhone 7 Plus", "iPhone9,2", KZTDeviceResolution414x736, 0, 0, 20, 3},
    {DeviceModel::iPhoneX, "iPhone X", "iPhone10,3", KZTDeviceResolution375x812, 44, 34, 44, 3},
    {DeviceModel::iPhoneXs, "iPhone Xs", "iPhone11,2", KZTDeviceResolution375x812, 44, 34, 44, 3},
    {DeviceModel::iPhoneXʀ, "iPhone XR", "iPhone11,8", KZTDeviceResolution414x896, 48, 34, 48, 2},
    {DeviceModel::iPhoneXsMax, "iPhone Xs Max", "iPhone11,6", KZTDeviceResolution414x896, 44, 34, 44, 3},
    {DeviceModel::iPhone8, "iPhone 8", "iPhone10,1", KZTDeviceResolution375x667, 0, 0, 20, 2},
    {DeviceModel::iPhone8Plus, "iPhone 8 Plus", "iPhone10,2", KZTDeviceResolution414x736, 0, 0, 20, 3},
    {DeviceModel::iPhone11, "iPhone 11", "iPhone12,1", KZTDeviceResolution414x896, 48, 34, 48, 2},
    {DeviceModel::iPhone11ProMax, "iPhone 11 Pro Max", "iPhone12,5", KZTDeviceResolution414x896, 44, 34, 44, 3},
    {DeviceModel::iPhone11Pro, "iPhone 11 Pro", "iPhone12,3", KZTDeviceResolution375x812, 44, 34, 44, 3},
    {DeviceModel::iPhone12Mini, "iPhone 12 mini", "iPhone13,1", KZTDeviceResolution375x812, 50, 34, 50, 3},
    {DeviceModel::iPhone12, "iPhone 12", "iPhone13,2", KZTDeviceResolution390x844, 47, 34, 47, 3},
    {DeviceModel::iPhone12Pro, "iPhone 12 Pro", "iPhone13,3", KZTDeviceResolution390x844, 47, 34, 47, 3},
    {DeviceModel::iPhone12ProMax, "iPhone 12 Pro Max", "iPhone13,4", KZTDeviceResolution428x926, 47, 34, 47, 3},
    {DeviceModel::iPhone13Mini, "iPhone 13 mini", "iPhone14,4", KZTDeviceResolution375x812, 50, 34, 50, 3},
    {DeviceModel::iPhone13, "iPhone 13", "iPhone14,5", KZTDeviceResolution390x844, 47, 34, 47, 3},
    {DeviceModel::iPhone13Pro, "iPhone 13 Pro", "iPhone14,2", KZTDeviceResolution390x844, 47, 34, 47, 3},
    {DeviceModel::iPhone13ProMax, "iPhone 13 Pro Max", "iPhone14,3", KZTDeviceResolution428x926, 47, 34, 47, 3},
    {DeviceModel::iPhone14, "iPhone 14", "iPhone14,7", KZTDeviceResolution390x844, 47, 34, 47, 3},
    {DeviceModel::iPhone14Plus, "iPhone 14 Plus", "iPhone14,8", KZTDeviceResolution428x926, 47, 34, 47, 3},
    {DeviceModel::iPhone14Pro, "iPhone 14 Pro", "iPhone15,2", KZTDeviceResolution393x852, 59, 34, 54, 3},
    {DeviceModel::iPhone14ProMax, "iPhone 14 Pro Max", "iPhone15,3", KZTDeviceResolution430x932, 59, 34, 54, 3},
    {DeviceModel::iPhone15, "iPhone 15", "iPhone15,4", KZTDeviceResolution393x852, 59, 34, 54, 3},
    {DeviceModel::iPhone15Plus, "iPhone 15 Plus", "iPhone15,5", KZTDeviceResolution430x932, 59, 34, 54, 3},
    {DeviceModel::iPhone15Pro, "iPhone 15 Pro", "iPhone16,1", KZTDeviceResolution393x852, 59, 34, 54, 3},
    {DeviceModel::iPhone15ProMax, "iPhone 15 Pro Max", "iPhone16,2", KZTDeviceResolution430x932, 59, 34, 54, 3},
    {DeviceModel::iPadMini4, "iPad mini (4th generation)", "iPad5,1", KZTDeviceResolution768x1024, 0, 0, 20, 2},
    {DeviceModel::iPadAir2, "iPad Air (2nd generation)", "iPad5,3", KZTDeviceResolution768x1024, 0, 0, 20, 2},
    {DeviceModel::iPadMini6thGen, "iPad mini (6th generation)", "iPad14,1", KZTDeviceResolution744x1133, 0, 20, 24, 2},
    {DeviceModel::iPadMini5thGen, "iPad mini (5th generation)", "iPad11,1", KZTDeviceResolution768x1024, 0, 0, 20, 2},
    {DeviceModel::iPad6thGen, "iPad (6th generation)", "iPad7,5", KZTDeviceResolution768x1024, 0, 0, 20, 2},
    {DeviceModel::iPad5thGen, "iPad (5th generation)", "iPad6,11", KZTDeviceResolution768x1024, 0, 0, 20, 2},
    {DeviceModel::iPadPro9_7inch, "iPad Pro 9.7-inch", "iPad6,3", KZTDeviceResolution768x1024, 0, 0, 20, 2},
    {DeviceModel::iPad9thGen, "iPad (9th generation)", "iPad12,1", KZTDeviceResolution810x1080, 0, 0, 20, 2},
    {DeviceModel::iPad8thGen, "iPad (8th generation)", "iPad11,6", KZTDeviceResolution810x1080, 0, 0, 20, 2},
    {DeviceModel::iPad7thGen, "iPad (7th generation)", "iPad7,11", KZTDeviceResolution810x1080, 0, 0, 20, 2},
    {DeviceModel::iPad10thGen, "iPad (10th generation)", "iPad13,18", KZTDeviceResolution820x1180, 0, 20, 24, 2},
    {DeviceModel::iPadAir4thGen, "iPad Air (4th generation)", "iPad13,1", KZTDeviceResolution820x1180, 0, 20, 24, 2},
    {DeviceModel::iPadAir5thGen, "iPad Air (5th generation)", "iPad13,16", KZTDeviceResolution820x1180, 0, 20, 24, 2},
    {DeviceModel::iPadAir3rdGen, "iPad Air (3rd generation)", "iPad11,3", KZTDeviceResolution834x1112, 0, 0, 20, 2},
    {DeviceModel::iPadPro10_5inch, "iPad Pro (10.5-inch)", "iPad7,3", KZTDeviceResolution834x1112, 0, 0, 20, 2},
    {DeviceModel::iPadPro11inch1stGen, "iPad Pro (11-inch) (1st generation)", "iPad8,1", KZTDeviceResolution834x1194, 0, 20, 24, 2},
    {DeviceModel::iPadPro11inch2ndGen, "iPad Pro (11-inch) (2nd generation)", "iPad8,9", KZTDeviceResolution834x1194, 0, 20, 24, 2},
    {DeviceModel::iPadPro11inch3rdGen, "iPad Pro (11-inch) (3rd generation)", "iPad13,4", KZTDeviceResolution834x1194, 0, 20, 24, 2},
    {DeviceModel::iPadPro11inch4thGen, "iPad Pro (11-inch) (4th generation)", "iPad14,3", KZTDeviceResolution834x1194, 0, 20, 24, 2},
    {DeviceModel::iPadPro12_9inch6thGen, "iPad Pro (12.9-inch) (6th generation)", "iPad14,5", KZTDeviceResolution1024x1366, 0, 20, 24, 2},
    {DeviceModel::iPadPro12_9inch5thGen, "iPad Pro (12.9-inch) (5th generation)", "iPad13,8", KZTDeviceResolution1024x1366, 0, 20, 24, 2},
    {DeviceModel::iPadPro12_9inch4thGen, "iPad Pro (12.9-inch) (4th generation)", "iPad8,11", KZTDeviceResolution1024x1366, 0, 20, 24, 2},
    {DeviceModel::iPadPro12_9inch3rdGen, "iPad Pro (12.9-inch) (3rd generation)", "iPad8,5", KZTDeviceResolution1024x1366, 0, 20, 24, 2},
    {DeviceModel::iPadPro12_9inch2ndGen, "iPad Pro (12.9-inch) (2nd generation)", "iPad7,1", KZTDeviceResolution1024x1366, 0, 0, 20, 2},
    {DeviceModel::iPadPro12_9inch1stGen, "iPad Pro (12.9-inch) (1st generation)", "iPad6,7", KZTDeviceResolution1024x1366, 0, 0, 20, 2},
};
// clang-format on

// Row i describes case i.
constexpr bool rowsInCaseOrder() {
    // A row missing from the end is caught too: the array would fill its place with zeros, and
    // device 0 matches no index but the first.
    for (size_t i = 0; i < DeviceModel::kCount; ++i)
        if (kRows[i].device != i) return false;
    return true;
}
// Makes a misplaced row a compile error. Without it, rowOf would quietly return another device's
// figures.
static_assert(rowsInCaseOrder());

// Indexes without a range check, relying on the value being a real case below kCount. The
// reference points into the static table and does not expire.
const Row& rowOf(DeviceModel d) { return kRows[d.value()]; }

// Tests for the three excluded values, so anything else, 0 and out-of-range numbers included, is
// treated like portrait.
bool isPortraitOrUnknown(long orientation) { return !(orientation == 2 || orientation == 3 || orientation == 4); }

// The index pack expands to one initializer per row, so the array is filled in table order with no
// default-constructed DeviceModel in between.
template <size_t... I>
std::array<DeviceModel, DeviceModel::kCount> casesOf(std::index_sequence<I...>) {
    return {DeviceModel(kRows[I].device)...};
}

}  // namespace

// Needs the exact spelling, letter case and punctuation included: "iPad Pro 9.7-inch" has no
// parentheses, while "iPad Pro (10.5-inch)" does, and neither is found when written the other way.
std::optional<DeviceModel> DeviceModel::fromRawValue(std::string_view deviceName) {
    for (const Row& r : kRows)
        if (deviceName == r.name) return DeviceModel(r.device);
    return std::nullopt;
}

// The error is optional and written only on failure; after a success it still holds whatever it
// held before. The name is copied into it, since the view may point at text that does not outlive
// the call.
std::optional<DeviceModel> DeviceModel::fromDeviceName(std::string_view deviceName, UnknownDevice* error) {
    auto found = fromRawValue(deviceName);
    if (!found && error) error->name = std::string(deviceName);
    return found;
}

// Keeps a nil name distinguishable from an unknown one: nil leaves the error without a name, while
// an unknown name is reported in it.
std::optional<DeviceModel> DeviceModel::fromDeviceName(NSString* deviceName, UnknownDevice* error) {
    if (!deviceName) {
        if (error) error->name = std::nullopt;
        return std::nullopt;
    }
    // The explicit string_view selects the other overload. The UTF-8 text has to live only until
    // that call returns, because the overload copies what it keeps.
    return fromDeviceName(std::string_view(deviceName->utf8()), error);
}

const std::array<DeviceModel, DeviceModel::kCount>& DeviceModel::allCases() {
    // Built on the first call, and the language guarantees that this happens once even when
    // threads arrive together. Callers share the same array by reference.
    static const auto all = casesOf(std::make_index_sequence<kCount>());
    return all;
}

// This is the readable name, not the hardware identifier that model() gives; passed to
// fromRawValue it leads back to the same device.
std::string_view DeviceModel::rawValue() const { return rowOf(*this).name; }
std::string_view DeviceModel::model() const { return rowOf(*this).model; }
KZTDeviceResolution DeviceModel::logicalResolution(DeviceModel device) { return rowOf(device).resolution; }
// In points and without regard to orientation. The row holds only the enum value, so a new
// resolution has to be known to kzt_deviceResolutionSize as well.
CGSize DeviceModel::resolution() const { return kzt_deviceResolutionSize(logicalResolution(*this)); }
CGFloat DeviceModel::scale() const { return rowOf(*this).scale; }

// Orientations 2, 3 and 4 get zero insets instead of the portrait ones turned round: the iPhone X
// answers top 44 and bottom 34 for 1, and zeros for 3.
UIEdgeInsets DeviceModel::safeAreaInsets(long orientation) const {
    if (!isPortraitOrUnknown(orientation)) return UIEdgeInsetsZero;
    // The arguments run top, left, bottom, right, so the two zeros are the sides.
    return UIEdgeInsetsMake(rowOf(*this).topInset, 0, rowOf(*this).bottomInset, 0);
}

// Follows the same orientation rule as the insets: the fifth iPad Air answers 24 for 1 and 0 for
// 3.
CGFloat DeviceModel::defaultStatusBarHeight(long orientation) const {
    return isPortraitOrUnknown(orientation) ? rowOf(*this).statusBar : 0;
}

// Derived from the name's prefix, so the name given to a new row also decides its system. The iPod
// touch begins with "iPo" and falls to iOS.
std::string_view DeviceModel::osName() const { return rawValue().starts_with("iPad") ? "iPadOS" : "iOS"; }

Ref<NSDictionary> DeviceModel::json() const {
    // Takes the portrait branch of both orientation methods, so the stored insets and bar height
    // come out unchanged.
    constexpr long kPortrait = 1;
    CGSize size = resolution();
    CGFloat s = scale();
    UIEdgeInsets insets = safeAreaInsets(kPortrait);
    // Points times scale gives pixels: 375 by 667 at scale 2 becomes 750 by 1334.
    auto real = NSDictionary::dictionaryWithPairs({{"pixelRatio"_ns, NSDouble(s)},
                                                   {"width"_ns, NSDouble(size.width * s)},
                                                   {"height"_ns, NSDouble(size.height * s)}});
    // The same two keys as above, but in points; a reader of the JSON has to tell the units apart
    // by the enclosing object.
    auto displaySize =
        NSDictionary::dictionaryWithPairs({{"width"_ns, NSDouble(size.width)}, {"height"_ns, NSDouble(size.height)}});
    // Here "deviceInfo" carries the readable name; the hardware identifier goes under "model" at
    // the top level.
    auto env = NSDictionary::dictionaryWithPairs(
        {{"displaySize"_ns, displaySize}, {"os"_ns, NSStr(osName())}, {"deviceInfo"_ns, NSStr(rawValue())}});
    auto safeArea = NSDictionary::dictionaryWithPairs({{"left"_ns, NSDouble(insets.left)},
                                                       {"right"_ns, NSDouble(insets.right)},
                                                       {"top"_ns, NSDouble(insets.top)},
                                                       {"bottom"_ns, NSDouble(insets.bottom)}});
    auto portrait =
        NSDictionary::dictionaryWithPairs({{"env"_ns, env},
                                           {"safeAreaInsets"_ns, safeArea},
                                           {"statusBarHeight"_ns, NSDouble(defaultStatusBarHeight(kPortrait))}});
    return NSDictionary::dictionaryWithPairs(
        {{"model"_ns, NSStr(model())}, {"realDeviceResolution"_ns, real}, {"portrait"_ns, portrait}});
}

// Returns text in each case, a failure included, so a caller cannot recognise a failure by a nil
// result.
Ref<NSString> DeviceModel::supportedDevicesJson() {
    auto all = NSMutableDictionary::dictionary();
    // Keyed by name: a second row with the same name would replace the first one's entry.
    for (DeviceModel d : allCases()) all->setObject(d.json(), NSStr(d.rawValue()));
    Ref<NSError> error;
    // Option 0 asks for neither indentation nor sorted keys, so the order of the devices in the
    // text must not be relied on.
    Ref<NSData> data = NSJSONSerialization::dataWithJSONObject(all, 0, &error);
    // The error's own description is returned when there is one, otherwise the word null, which is
    // itself valid JSON.
    if (!data) return error ? error->localizedDescription() : NSStr("null");
    Ref<NSString> text = NSString::stringWithData(data, NSUTF8StringEncoding);
    // Decoding gives nil for bytes that are not valid UTF-8, and the same fallback covers that.
    return text ? text : NSStr("null");
}
