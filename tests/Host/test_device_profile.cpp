// The device profile read from the eleven SIMULATOR_* variables.
#include <gtest/gtest.h>

#include "Host/DeviceProfileEnvironment.h"
#include "support/TestNames.h"

namespace {

using Env = std::map<std::string, std::string>;

// The names are copied into a vector so that one comparison checks both the set and its order.
// Adding, dropping or moving a variable fails here, and the expected list is alphabetical.
TEST(DeviceProfileEnvironment, NamesTheElevenVariablesInOrder) {
    const auto& names = host::simulatorEnvironmentVariables();
    std::vector<std::string> got(names.begin(), names.end());
    EXPECT_EQ(got, (std::vector<std::string>{"SIMULATOR_DEVICE_NAME", "SIMULATOR_MAINSCREEN_HEIGHT", "SIMULATOR_MAINSCREEN_PITCH",
                                             "SIMULATOR_MAINSCREEN_SCALE", "SIMULATOR_MAINSCREEN_WIDTH",
                                             "SIMULATOR_MODEL_IDENTIFIER", "SIMULATOR_PRODUCT_CLASS",
                                             "SIMULATOR_RUNTIME_BUILD_VERSION", "SIMULATOR_RUNTIME_VERSION", "SIMULATOR_UDID",
                                             "SIMULATOR_VERSION_INFO"}));
}

// One row of the table below. Rows are filled by position, so a field added or moved here has to
// be added or moved in every row.
struct ProfileCase {
    const char* what;
    // Holds just the variables the row sets; a variable with no key here counts as unset.
    Env env;
    // In points and in portrait, not in pixels: 1000 by 2400 pixels at scale 2 are expected as 500
    // by 1200.
    CGSize size;
    CGFloat scale;
    // Ordered top, left, bottom, right, so {47, 0, 34, 0} means 47 at the top and 34 at the
    // bottom.
    UIEdgeInsets portraitInsets;
    // Kept apart from the top inset because the two can differ: the iPhone 14 Pro rows expect a
    // bar of 54 under an inset of 59.
    CGFloat statusBar;
    long idiom;
    const char* name;
    // Rows that set no SIMULATOR_RUNTIME_VERSION expect "17.0".
    const char* systemVersion;
};

class DeviceProfileCases : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(DeviceProfileCases, ReadsTheProfile) {
    const ProfileCase& c = GetParam();
    // Even the row with nothing set passes a pointer to an empty map, so it tests an empty
    // environment and not a null argument.
    DeviceProfile p = host::deviceProfileFromEnvironment(&c.env);
    // Exact comparison of floating-point sizes works because the rows' pixel counts divide evenly
    // by their scales, as in 2532 / 3 = 844.
    EXPECT_EQ(p.size.width, c.size.width) << c.what;
    EXPECT_EQ(p.size.height, c.size.height) << c.what;
    EXPECT_EQ(p.scale, c.scale) << c.what;
    // Of the four insets, the top and bottom are compared; a wrong left or right would pass
    // unnoticed.
    EXPECT_EQ(p.safeAreaPortrait.top, c.portraitInsets.top) << c.what;
    EXPECT_EQ(p.safeAreaPortrait.bottom, c.portraitInsets.bottom) << c.what;
    EXPECT_EQ(p.statusBarHeightPortrait, c.statusBar) << c.what;
    EXPECT_EQ(p.idiom, c.idiom) << c.what;
    EXPECT_EQ(p.name, c.name) << c.what;
    EXPECT_EQ(p.systemVersion, c.systemVersion) << c.what;
}

// Rows pin down which source wins. The iPhone 14 row gives 640 by 960 at scale 2, so the size
// becomes 320 by 480 and the insets drop to 20 and 0, yet the name stays. The landscape row sets
// no scale: the default 3 turns 2532 by 1170 into 844 by 390, swapped to 390 by 844. A lone width
// of 3000 changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceProfileCases,
    ::testing::Values(
        ProfileCase{"nothing set: the default device", {}, {390, 844}, 3, {47, 0, 34, 0}, 47, UIUserInterfaceIdiomPhone, "iPhone", "17.0"},
        ProfileCase{"known model identifier",
                    {{"SIMULATOR_MODEL_IDENTIFIER", "iPhone15,2"}, {"SIMULATOR_RUNTIME_VERSION", "16.4"}},
                    {393, 852}, 3, {59, 0, 34, 0}, 54, UIUserInterfaceIdiomPhone, "iPhone 14 Pro", "16.4"},
        ProfileCase{"known device name with its own pixel size",
                    {{"SIMULATOR_DEVICE_NAME", "iPhone SE (3rd generation)"},
                     {"SIMULATOR_MAINSCREEN_WIDTH", "750"}, {"SIMULATOR_MAINSCREEN_HEIGHT", "1334"},
                     {"SIMULATOR_MAINSCREEN_SCALE", "2.000000"}},
                    {375, 667}, 2, {20, 0, 0, 0}, 20, UIUserInterfaceIdiomPhone, "iPhone SE (3rd generation)", "17.0"},
        ProfileCase{"unknown tall phone: points from pixels and scale, insets from the shape",
                    {{"SIMULATOR_DEVICE_NAME", "Phone X"}, {"SIMULATOR_MAINSCREEN_WIDTH", "1000"},
                     {"SIMULATOR_MAINSCREEN_HEIGHT", "2400"}, {"SIMULATOR_MAINSCREEN_SCALE", "2"}},
                    {500, 1200}, 2, {47, 0, 34, 0}, 47, UIUserInterfaceIdiomPhone, "Phone X", "17.0"},
        ProfileCase{"known name but another screen: the screen wins, insets from its shape",
                    {{"SIMULATOR_DEVICE_NAME", "iPhone 14"}, {"SIMULATOR_MAINSCREEN_WIDTH", "640"},
                     {"SIMULATOR_MAINSCREEN_HEIGHT", "960"}, {"SIMULATOR_MAINSCREEN_SCALE", "2"}},
                    {320, 480}, 2, {20, 0, 0, 0}, 20, UIUserInterfaceIdiomPhone, "iPhone 14", "17.0"},
        ProfileCase{"landscape pixel sizes are turned to portrait",
                    {{"SIMULATOR_MAINSCREEN_WIDTH", "2532"}, {"SIMULATOR_MAINSCREEN_HEIGHT", "1170"}},
                    {390, 844}, 3, {47, 0, 34, 0}, 47, UIUserInterfaceIdiomPhone, "iPhone", "17.0"},
        ProfileCase{"unknown tablet by model identifier",
                    {{"SIMULATOR_MODEL_IDENTIFIER", "iPad99,1"}},
                    {820, 1180}, 2, {24, 0, 20, 0}, 24, UIUserInterfaceIdiomPad, "iPad", "17.0"},
        ProfileCase{"known tablet by name",
                    {{"SIMULATOR_DEVICE_NAME", "iPad Pro (12.9-inch) (6th generation)"}},
                    {1024, 1366}, 2, {24, 0, 20, 0}, 24, UIUserInterfaceIdiomPad, "iPad Pro (12.9-inch) (6th generation)", "17.0"},
        ProfileCase{"invalid numbers are ignored",
                    {{"SIMULATOR_MAINSCREEN_WIDTH", "wide"}, {"SIMULATOR_MAINSCREEN_HEIGHT", "-5"},
                     {"SIMULATOR_MAINSCREEN_SCALE", "0"}},
                    {390, 844}, 3, {47, 0, 34, 0}, 47, UIUserInterfaceIdiomPhone, "iPhone", "17.0"},
        ProfileCase{"a width without a height keeps the device's size",
                    {{"SIMULATOR_MODEL_IDENTIFIER", "iPhone15,2"}, {"SIMULATOR_MAINSCREEN_WIDTH", "3000"}},
                    {393, 852}, 3, {59, 0, 34, 0}, 54, UIUserInterfaceIdiomPhone, "iPhone 14 Pro", "17.0"}),
    test_support::NameFromWhat());

// The two variables name different devices on purpose. A width of 430 shows that the identifier
// chose the screen, since the named phone is 375 wide in the table above.
TEST(DeviceProfileEnvironment, ModelIdentifierWinsOverTheName) {
    Env env{{"SIMULATOR_MODEL_IDENTIFIER", "iPhone15,3"}, {"SIMULATOR_DEVICE_NAME", "iPhone SE (3rd generation)"}};
    DeviceProfile p = host::deviceProfileFromEnvironment(&env);
    EXPECT_EQ(p.size.width, 430);
    EXPECT_EQ(p.modelIdentifier, "iPhone15,3");
    EXPECT_EQ(p.name, "iPhone SE (3rd generation)");  // the name is the device's name as given
}

TEST(DeviceProfileEnvironment, LandscapeInsetsOfAKnownPhone) {
    // The result is dereferenced unchecked, so the name must be one the lookup knows.
    DeviceProfile p = *host::knownDeviceProfile("iPhone 14 Pro");
    UIEdgeInsets l = p.safeAreaInsets(4);  // landscape left
    // The portrait top inset of 59 moves to the sides, and both get it, not just the one where the
    // top of the phone lies. The bottom shrinks from 34 to 21.
    EXPECT_EQ(l.left, 59);
    EXPECT_EQ(l.right, 59);
    EXPECT_EQ(l.bottom, 21);
    // No status bar height is left in landscape, against 54 in portrait.
    EXPECT_EQ(p.statusBarHeight(4), 0);
}

// Writing a profile out as variables and reading them back must agree, so a change to one
// direction needs the matching change in the other. Name, system version, status bar and the other
// insets are not compared.
TEST(DeviceProfileEnvironment, EnvironmentOfAProfileReadsBackTheSameProfile) {
    // The three cover a phone with a 59 point top inset, one with 20, and a tablet, so both idioms
    // make the round trip.
    for (const char* device : {"iPhone 14 Pro", "iPhone SE (3rd generation)", "iPad (10th generation)"}) {
        DeviceProfile p = *host::knownDeviceProfile(device);
        Env env = host::environmentForDeviceProfile(p);
        DeviceProfile back = host::deviceProfileFromEnvironment(&env);
        EXPECT_EQ(back.size.width, p.size.width) << device;
        EXPECT_EQ(back.size.height, p.size.height) << device;
        EXPECT_EQ(back.scale, p.scale) << device;
        EXPECT_EQ(back.safeAreaPortrait.top, p.safeAreaPortrait.top) << device;
        EXPECT_EQ(back.idiom, p.idiom) << device;
    }
}

}  // namespace
