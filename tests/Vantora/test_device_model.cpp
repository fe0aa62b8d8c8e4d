/*
 * Checks the catalogue of devices and the table of screen sizes behind it. A device is found by
 * its exact name, and from it come the model identifier, the resolution class, the size, the
 * insets, the status bar height, the scale and the system name. The tests pin the order and
 * uniqueness of the catalogue, then sample rows, the effect of the orientation, failed lookups and
 * finally the JSON descriptions built from the same data. They share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Devices/DeviceModel.h"
#include "Foundation/NSData.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSValue.h"

namespace {

TEST(DeviceResolution, TableAndRangeCheckedAccessor) {
    struct Case {
        // A cut to 32 bits on the way would turn 1L << 40 into 0 and answer the first row, 320 by
        // 568, instead of the expected zero size.
        long index;
        CGSize size;
    } cases[] = {
        {0, {320, 568}},
        {1, {320, 693}},
        {3, {375, 812}},
        {9, {430, 932}},
        {10, {744, 1133}},
        {16, {1024, 1366}},
        // Outside the table: a zero size, never a read past its end.
        {-1, {0, 0}},
        {17, {0, 0}},
        {1L << 40, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(kzt_deviceResolutionSize(c.index), c.size) << c.index;
    // Compares the accessor with the whole table, so rows missing from the samples above are
    // covered too.
    for (long i = 0; i < KZTDeviceResolutionCount; ++i)
        EXPECT_EQ(kzt_deviceResolutionSize(i), KZTDeviceResolutionSize[i]);
}

TEST(DeviceModel, CatalogueHas58DevicesInDeclarationOrder) {
    const auto& all = DeviceModel::allCases();
    ASSERT_EQ(all.size(), 58u);
    EXPECT_EQ(all.front().rawValue(), "iPod touch (7th generation)");
    EXPECT_EQ(all[8].rawValue(), "iPhone X");
    // The enumerator is spelled with a small capital letter, while the name that finds this device
    // is the plain "iPhone XR"; NamesMatchExactly refuses the other spelling.
    EXPECT_EQ(all[10], DeviceModel::iPhoneXʀ);
    EXPECT_EQ(all[27].rawValue(), "iPhone 14 Pro");
    EXPECT_EQ(all[33].rawValue(), "iPad mini (4th generation)");
    EXPECT_EQ(all.back().rawValue(), "iPad Pro (12.9-inch) (1st generation)");
    // These sets hold views, not copies, and rely on the text behind rawValue() and model()
    // outliving the loop.
    std::unordered_set<std::string_view> names, models;
    std::unordered_set<DeviceModel> devices;
    for (size_t i = 0; i < all.size(); ++i) {
        // The numeric value of a device is its position in the list, so inserting a device
        // renumbers those after it.
        EXPECT_EQ(all[i].value(), i);
        names.insert(all[i].rawValue());
        models.insert(all[i].model());
        devices.insert(all[i]);
        // Every name finds its own device back.
        EXPECT_EQ(DeviceModel::fromRawValue(all[i].rawValue()), all[i]);
    }
    // Sets drop duplicates, so 58 entries in each prove that no two devices share a name, a model
    // identifier or a hash-and-equality identity.
    EXPECT_EQ(names.size(), 58u);
    EXPECT_EQ(models.size(), 58u);
    EXPECT_EQ(devices.size(), 58u);
}

TEST(DeviceModel, RowsOfTheCatalogue) {
    struct Case {
        const char* name;
        const char* model;
        // The class and its size are both listed, so a class that leads to another row of the size
        // table is caught as well.
        KZTDeviceResolution resolution;
        CGSize size;
        // In the order top, left, bottom, right. The top inset and the status bar height are
        // separate data: iPhone 14 Pro has 59 and 54.
        UIEdgeInsets portraitInsets;
        CGFloat statusBar;
        CGFloat scale;
        const char* os;
    } cases[] = {
        {"iPod touch (7th generation)", "iPod9,1", KZTDeviceResolution320x568, {320, 568}, {0, 0, 0, 0}, 20, 2, "iOS"},
        {"iPhone 6s Plus", "iPhone8,2", KZTDeviceResolution414x736, {414, 736}, {0, 0, 0, 0}, 20, 2, "iOS"},
        {"iPhone 7 Plus", "iPhone9,2", KZTDeviceResolution414x736, {414, 736}, {0, 0, 0, 0}, 20, 3, "iOS"},
        {"iPhone 8 Plus", "iPhone10,2", KZTDeviceResolution414x736, {414, 736}, {0, 0, 0, 0}, 20, 3, "iOS"},
        {"iPhone XR", "iPhone11,8", KZTDeviceResolution414x896, {414, 896}, {48, 0, 34, 0}, 48, 2, "iOS"},
        {"iPhone 12 mini", "iPhone13,1", KZTDeviceResolution375x812, {375, 812}, {50, 0, 34, 0}, 50, 3, "iOS"},
        {"iPhone 14 Pro", "iPhone15,2", KZTDeviceResolution393x852, {393, 852}, {59, 0, 34, 0}, 54, 3, "iOS"},
        {"iPhone 15 Pro Max", "iPhone16,2", KZTDeviceResolution430x932, {430, 932}, {59, 0, 34, 0}, 54, 3, "iOS"},
        {"iPad mini (6th generation)",
         "iPad14,1",
         KZTDeviceResolution744x1133,
         {744, 1133},
         {0, 0, 20, 0},
         24,
         2,
         "iPadOS"},
        {"iPad mini (5th generation)",
         "iPad11,1",
         KZTDeviceResolution768x1024,
         {768, 1024},
         {0, 0, 0, 0},
         20,
         2,
         "iPadOS"},
        {"iPad Pro 9.7-inch", "iPad6,3", KZTDeviceResolution768x1024, {768, 1024}, {0, 0, 0, 0}, 20, 2, "iPadOS"},
        {"iPad (10th generation)",
         "iPad13,18",
         KZTDeviceResolution820x1180,
         {820, 1180},
         {0, 0, 20, 0},
         24,
         2,
         "iPadOS"},
        {"iPad Pro (12.9-inch) (2nd generation)",
         "iPad7,1",
         KZTDeviceResolution1024x1366,
         {1024, 1366},
         {0, 0, 0, 0},
         20,
         2,
         "iPadOS"},
    };
    for (const auto& c : cases) {
        auto d = DeviceModel::fromRawValue(c.name);
        // Stops here for an unknown name, because the lines below dereference the result.
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d->model(), c.model) << c.name;
        EXPECT_EQ(DeviceModel::logicalResolution(*d), c.resolution) << c.name;
        EXPECT_EQ(d->resolution(), c.size) << c.name;
        EXPECT_EQ(d->safeAreaInsets(1), c.portraitInsets) << c.name;
        EXPECT_EQ(d->defaultStatusBarHeight(1), c.statusBar) << c.name;
        EXPECT_EQ(d->scale(), c.scale) << c.name;
        EXPECT_EQ(d->osName(), c.os) << c.name;
    }
}

TEST(DeviceModel, OnlyTheSixthGenerationMiniHasClass10AndNoDeviceHasClass1) {
    for (DeviceModel d : DeviceModel::allCases()) {
        EXPECT_NE(DeviceModel::logicalResolution(d), KZTDeviceResolution320x693) << d.rawValue();
        // Comparing two truth values checks both directions at once: the mini has this class, and
        // no other device does.
        EXPECT_EQ(DeviceModel::logicalResolution(d) == KZTDeviceResolution744x1133, d == DeviceModel::iPadMini6thGen)
            << d.rawValue();
    }
}

TEST(DeviceModel, InsetsAndStatusBarByOrientation) {
    // Only 2, 3 and 4 lead to zero insets and a zero status bar. Values outside the known
    // orientations, such as 5, 7 and -1, are treated like portrait.
    struct Case {
        long orientation;
        bool portraitValues;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, false}, {5, true}, {7, true}, {-1, true}};
    for (DeviceModel d : {DeviceModel(DeviceModel::iPhone14Pro), DeviceModel(DeviceModel::iPadPro11inch4thGen),
                          DeviceModel(DeviceModel::iPhoneSE3rdGen)}) {
        for (const auto& c : cases) {
            // The expectation comes from the device's own portrait answer, so this test checks the
            // choice by orientation and leaves the amounts to the rows above.
            UIEdgeInsets expected = c.portraitValues ? d.safeAreaInsets(1) : UIEdgeInsetsZero;
            EXPECT_EQ(d.safeAreaInsets(c.orientation), expected) << d.rawValue() << " " << c.orientation;
            EXPECT_EQ(d.defaultStatusBarHeight(c.orientation), c.portraitValues ? d.defaultStatusBarHeight(1) : 0)
                << d.rawValue() << " " << c.orientation;
        }
    }
}

// Lookup compares the whole text: case, surrounding spaces and similar-looking letters all count.
// Both lookups have to agree on each name.
TEST(DeviceModel, NamesMatchExactly) {
    struct Case {
        const char* name;
        bool known;
    } cases[] = {
        {"iPhone XR", true},
        {"iPhone Xr", false},
        {"iphone xr", false},
        {"iPhone XR ", false},
        {" iPhone XR", false},
        {"iPhone Xʀ", false},
        {"", false},
        {"iPad Air (5th generation)", true},
        {"iPad Air (5th Generation)", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceModel::fromRawValue(c.name).has_value(), c.known) << c.name;
        // Fresh for each case, so a name found in it can only come from this call. Success leaves
        // it unset and failure stores the refused name.
        DeviceModel::UnknownDevice error;
        auto d = DeviceModel::fromDeviceName(c.name, &error);
        EXPECT_EQ(d.has_value(), c.known) << c.name;
        if (c.known)
            EXPECT_FALSE(error.name) << c.name;
        else
            EXPECT_EQ(error.name, std::string(c.name));
    }
    DeviceModel::UnknownDevice error;
    // The cast picks the NSString overload. A nil name is unknown like any other, but there is no
    // text to report, so the error keeps no name.
    EXPECT_FALSE(DeviceModel::fromDeviceName(static_cast<NSString*>(nil), &error));
    EXPECT_FALSE(error.name);
    Ref deviceName = NSStr("iPhone 15");
    EXPECT_EQ(DeviceModel::fromDeviceName(deviceName, &error), DeviceModel::iPhone15);
}

TEST(DeviceModel, JSONDescription) {
    Ref<NSDictionary> json = DeviceModel(DeviceModel::iPhone14Pro).json();
    // Through the JSON writer and back, as the catalogue text is read.
    std::string text = NSJSONSerialization::stringWithJSONObject(json, NSJSONWritingSortedKeys);
    // Sorted keys make the text comparable. The real resolution is the size times the scale: 852 *
    // 3 = 2556 and 393 * 3 = 1179.
    EXPECT_EQ(
        text,
        "{\"model\":\"iPhone15,2\","
        "\"portrait\":{\"env\":{\"deviceInfo\":\"iPhone 14 Pro\",\"displaySize\":{\"height\":852,\"width\":393},"
        "\"os\":\"iOS\"},\"safeAreaInsets\":{\"bottom\":34,\"left\":0,\"right\":0,\"top\":59},\"statusBarHeight\":54},"
        "\"realDeviceResolution\":{\"height\":2556,\"pixelRatio\":3,\"width\":1179}}");
    auto* pixelRatio =
        objc::dyn<NSNumber>(json->get<NSDictionary>("realDeviceResolution"_ns)->objectForKey("pixelRatio"_ns));
    ASSERT_TRUE(pixelRatio);
    // The writer prints this number as a bare 3, so its floating-point kind has to be checked on
    // the object and cannot be seen in the text.
    EXPECT_TRUE(pixelRatio->isFloatingPoint());

    auto os = [](DeviceModel d) {
        auto json = d.json();  // the description owns the string
        // Takes its own reference, because the dictionary that owns the string is released when
        // the lambda returns.
        return Ref<NSString>(objc::dyn<NSString>(
            json->get<NSDictionary>("portrait"_ns)->get<NSDictionary>("env"_ns)->objectForKey("os"_ns)));
    };
    EXPECT_TRUE(os(DeviceModel::iPodTouch7thGen)->isEqualToString("iOS"));
    EXPECT_TRUE(os(DeviceModel::iPadPro9_7inch)->isEqualToString("iPadOS"));
}

TEST(DeviceModel, SupportedDevicesJsonDescribesEveryDevice) {
    Ref<NSString> text = DeviceModel::supportedDevicesJson();
    ASSERT_TRUE(text);
    Ref<NSError> error;
    auto parsed = objc::dyn<NSDictionary>(
        NSJSONSerialization::JSONObjectWithData(text->dataUsingEncoding(NSUTF8StringEncoding), 0, &error));
    ASSERT_TRUE(parsed) << text->utf8();
    // Devices are keyed by name, so 58 keys after parsing also mean that no entry overwrote
    // another.
    EXPECT_EQ(parsed->count(), 58u);
    auto* xr = parsed->get<NSDictionary>("iPhone XR"_ns);
    ASSERT_TRUE(xr);
    EXPECT_TRUE(xr->get<NSString>("model"_ns)->isEqualToString("iPhone11,8"));
}

}  // namespace
