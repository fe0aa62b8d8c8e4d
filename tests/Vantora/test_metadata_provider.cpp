// KZTMetaDataProvider: the file names of snapshots and screenshots (counters per name, orientation
// and appearance words, the link-time UIKit version, names from outside made safe) and the metadata
// dictionary of a package (read back by python's plistlib); UIDevice(KZT)'s device facts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Devices/UIDevice+KZT.h"
#include "DumpTestSupport.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSPropertyListSerialization.h"
#include "Packaging/KZTMetaDataProvider.h"
#include "UIKit/UIScreen.h"
#include "support/ScopedReplacement.h"
#include "support/TestNames.h"

namespace {

// An environment variable set (or unset) for the life of the scope.
struct ScopedEnv {
    // Kept as a copy because the destructor needs the name after the constructor's argument may be
    // gone.
    std::string name;
    // Empty means the variable was not set, which differs from set to an empty text: the
    // destructor unsets it in the first case and writes the empty text back in the second.
    std::optional<std::string> previous;
    ScopedEnv(const char* n, const char* value) : name(n) {
        // The old text is copied before setenv or unsetenv runs, since either may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv(n)) previous = old;
        if (value) setenv(n, value, 1);
        else unsetenv(n);
    }
    ~ScopedEnv() {
        if (previous) setenv(name.c_str(), previous->c_str(), 1);
        else unsetenv(name.c_str());
    }
};

// The process "MyApp" on a device running iOS 16.2, without simulator variables.
struct NamingScope {
    ScopedEnv model{"SIMULATOR_MODEL_IDENTIFIER", nullptr};
    // Member initializers run before the constructor's body, so this reads the name in place
    // before "MyApp" replaces it.
    Ref<NSString> previousName = NSProcessInfo::processInfo()->processName();
    NamingScope() {
        DeviceProfile profile;
        profile.systemVersion = "16.2";
        UIScreen::configureMainScreen(profile);
        NSProcessInfo::processInfo()->setProcessName("MyApp"_ns);
    }
    // The body runs before the members are destroyed, so previousName is still held here and the
    // simulator variable comes back last. The screen returns to the default profile, whatever was
    // set before the scope.
    ~NamingScope() {
        NSProcessInfo::processInfo()->setProcessName(previousName);
        UIScreen::configureMainScreen(DeviceProfile());
        NSProcessInfo::processInfo()->resetOperatingSystemVersion();
    }
};

Ref<UITraitCollection> traits(bool dark) {
    return UITraitCollection::traitCollectionWithUserInterfaceStyle(dark ? UIUserInterfaceStyleDark : UIUserInterfaceStyleLight);
}

// File names ---------------------------------------------------------------------------------------

struct Call {
    // The defaults below describe a light portrait call on one model, so a table row can write
    // {"Home"} and spell out just what differs.
    std::string name;
    const char* model = "iPhone15,2";  // nullptr: none given
    // In the table 1 adds no word, 2 gives Portrait_UpsideDown, 3 Landscape_Right and 4
    // Landscape_Left; 0 and 9 stand for values outside that range.
    long orientation = 1;
    bool dark = false;
};

struct NameCase {
    const char* what;
    std::vector<Call> calls;   // made in order on one provider
    std::string lastName;      // the name the last call gives
    // nullptr keeps the variable unset while the case runs, so the name cannot take its model from
    // there.
    const char* simulatorModel = nullptr;
};

// Must stay above the table: both are built at start-up in the order they are written, and the
// rows append to this text.
const std::string kPrefix = "MyApp_iPhone15,2_iOS16.2_";

// A name is put together as process, model, system version, cleaned name, counter, orientation,
// Dark. The counter follows the cleaned name, so "a/b" and then "a_b" gives a_b_2. The NUL row
// passes a length of 3 because a plain literal would end at the NUL. In the last row the two-byte
// character fills bytes 80 and 81; a cut at 80 would split it, so the name ends after 79 bytes.
const NameCase kNameCases[] = {
    {"the first file of a name has no counter", {{"Home"}}, kPrefix + "Home"},
    {"the second file of a name counts 2", {{"Home"}, {"Home"}}, kPrefix + "Home_2"},
    {"other names keep their own counters", {{"Home"}, {"Cart"}, {"Home"}, {"Cart"}}, kPrefix + "Cart_2"},
    {"the third file in landscape left with dark traits",
     {{"Home"}, {"Home"}, {"Home", "iPhone15,2", 4, true}},
     kPrefix + "Home_3_Landscape_Left_Dark"},
    {"upside down", {{"Home", "iPhone15,2", 2}}, kPrefix + "Home_Portrait_UpsideDown"},
    {"landscape right", {{"Home", "iPhone15,2", 3}}, kPrefix + "Home_Landscape_Right"},
    {"an unknown orientation adds nothing", {{"Home", "iPhone15,2", 0}, {"Home", "iPhone15,2", 9}}, kPrefix + "Home_2"},
    {"dark traits in portrait", {{"Home", "iPhone15,2", 1, true}}, kPrefix + "Home_Dark"},
    {"without a model the simulator's model", {{"Home", nullptr}}, "MyApp_iPhone9,9_iOS16.2_Home", "iPhone9,9"},
    {"without either the device's hardware model", {{"Home", nullptr}},
     "MyApp_" + DeviceProfile().modelIdentifier + "_iOS16.2_Home"},
    {"path separators in a name stay in the folder", {{"../../etc/passwd"}}, kPrefix + ".._.._etc_passwd"},
    {"a NUL byte in a name", {{std::string("a\0b", 3)}}, kPrefix + "a_b"},
    {"a slash in the model", {{"Home", "x/../y"}}, "MyApp_x_.._y_iOS16.2_Home"},
    {"names made the same share a counter", {{"a/b"}, {"a_b"}}, kPrefix + "a_b_2"},
    {"a long name is cut to 80 bytes", {{std::string(300, 'n')}}, kPrefix + std::string(80, 'n')},
    {"a long name is cut between characters", {{std::string(79, 'n') + "\xC3\xA9tail"}}, kPrefix + std::string(79, 'n')},
};

class MetaDataProviderNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(MetaDataProviderNames, NamesTheFile) {
    const NameCase& c = GetParam();
    NamingScope scope;
    // Comes after the scope, which has unset the same variable. Destruction runs in reverse, so
    // this one first puts back the unset state and the scope then restores what was there before
    // the test.
    ScopedEnv simulatorModel("SIMULATOR_MODEL_IDENTIFIER", c.simulatorModel);
    // The rows expect the first "Home" to have no counter, so each case starts with a provider of
    // its own.
    Ref<KZTMetaDataProvider> provider = KZTMetaDataProvider::new_();
    Ref<NSString> last;
    for (const Call& call : c.calls) {
        Ref<NSString> name = NSStr(call.name);
        Ref<NSString> model = call.model ? NSStr(call.model) : nil;
        Ref<UITraitCollection> t = traits(call.dark);
        // Earlier results are dropped; those calls matter for the counters they advance.
        last = provider->fileName(name, model, call.orientation, t);
    }
    // Ends the test on a null name, before the checks below dereference it.
    ASSERT_TRUE(last);
    EXPECT_EQ(last->utf8(), c.lastName);
    // Checked for all rows, also those without a separator in their input: a slash would turn the
    // file name into a path through folders.
    EXPECT_EQ(last->utf8().find('/'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, MetaDataProviderNames, ::testing::ValuesIn(kNameCases), test_support::NameFromWhat());

TEST(MetaDataProvider, ALinkTimeUIKitOfAnotherThousandIsNamed) {
    NamingScope scope;
    Ref<KZTMetaDataProvider> provider = KZTMetaDataProvider::new_();
    EXPECT_EQ(provider->uiKitRunTimeVersionNumber(), 7000u);
    EXPECT_EQ(provider->uiKitLinkTimeVersionNumber(), 7000u);
    EXPECT_EQ(provider->compatibilityVersion()->integerValue(), 15);
    // Declared before the replacement that refers to it, so it outlives it. The lambda holds it by
    // reference, so a later assignment changes what the provider is told without replacing the
    // method again.
    uint32_t linkTime = 4321;
    test_support::Replacement<uint32_t()> older(KZTMetaDataProvider::class_(), KZTMetaDataProvider::sel::uiKitLinkTimeVersionNumber,
                                                [&linkTime](id) { return linkTime; });
    Ref<UITraitCollection> light = traits(false);
    // The versions are compared by thousands: 4321 gives 4 and the run-time 7000 gives 7, so the
    // link-time number enters the name before "Home" and the compatibility version drops from 15
    // to 14.
    EXPECT_EQ(provider->fileName("Home"_ns, "iPhone15,2"_ns, 1, light)->utf8(), kPrefix + "4321_Home");
    EXPECT_EQ(provider->compatibilityVersion()->integerValue(), 14);
    linkTime = 7999;  // the same thousand as the run-time version
    // 7999 and 7000 both give 7, so the number is left out again. The counter still reads 2
    // although the first name carried 4321, so the version plays no part in the counting.
    EXPECT_EQ(provider->fileName("Home"_ns, "iPhone15,2"_ns, 1, light)->utf8(), kPrefix + "Home_2");
    EXPECT_EQ(provider->compatibilityVersion()->integerValue(), 15);
}

TEST(MetaDataProvider, PackagesAndScreenshotsWithoutAModelTakeTheSameCounter) {
    NamingScope scope;
    Ref<KZTMetaDataProvider> provider = KZTMetaDataProvider::new_();
    Ref<UITraitCollection> light = traits(false);
    // The overload without a model falls back to the device's hardware model here, because the
    // scope has unset the simulator variable. It advances the same counter for "Home" as the
    // overload below, which therefore answers Home_2.
    Ref<NSString> first = provider->fileName("Home"_ns, 1, light);
    Ref<NSString> second = provider->fileName("Home"_ns, "iPhone15,2"_ns, 1, light);
    EXPECT_EQ(first->utf8(), "MyApp_" + DeviceProfile().modelIdentifier + "_iOS16.2_Home");
    EXPECT_EQ(second->utf8(), kPrefix + "Home_2");
}

// Device facts -------------------------------------------------------------------------------------

TEST(MetaDataProvider, DeviceFactsComeFromTheSystem) {
    NamingScope scope;
    EXPECT_EQ(kzt_hardwareString()->utf8(), DeviceProfile().modelIdentifier);
    EXPECT_EQ(kzt_osVersionBuild()->utf8(), "20C100");
    // Null rather than an empty text while the simulator variable is unset; the hardware string
    // above does not depend on it.
    EXPECT_FALSE(kzt_modelIdentifier());
    EXPECT_EQ(kzt_systemStringIncludingBuild(false)->utf8(), "iOS16.2");
    EXPECT_EQ(kzt_systemStringIncludingBuild(true)->utf8(), "iOS16.2(20C100)");
    // Set after the null answer above, so the next call also shows that the variable is read anew
    // and the first answer is not kept.
    ScopedEnv model("SIMULATOR_MODEL_IDENTIFIER", "iPhone15,2");
    EXPECT_EQ(kzt_modelIdentifier()->utf8(), "iPhone15,2");
}

// Metadata ---------------------------------------------------------------------------------------

// The metadata as an XML property list, read by python's plistlib: every key with its value's type.
std::string readMetadata(NSDictionary* metadata) {
    // Going through XML and a separate reader checks the types as written, which comparing the
    // dictionary in memory would not: an integer comes back as int, a real as float, a string as
    // str.
    Ref<NSData> plist = NSPropertyListSerialization::dataWithPropertyList(Ref<objc_object>(metadata), NSPropertyListXMLFormat_v1_0, 0);
    EXPECT_TRUE(plist);
    dump_test::ScratchFolder folder;
    std::string path = folder / "Info.plist";
    plist->writeToFile(NSStr(path), true);
    // Prints one line per entry, such as "UIInterfaceOrientation int 3". plistlib keeps the order
    // of the file, which the order checks of the caller rely on. The script does not define FILE
    // itself, so the helper has to supply it.
    return dump_test::pythonOnFile(path, R"PY(
import plistlib
m = plistlib.load(open(FILE, 'rb'))
for k, v in m.items():
    print(k, type(v).__name__, repr(v))
)PY");
}

TEST(MetaDataProvider, MetadataHoldsTheEntriesAndOnlyTheSimulatorVariablesSet) {
    NamingScope scope;
    // One simulator variable is set and one unset, so the test sees both a key that is added and a
    // key that is left out.
    ScopedEnv name("SIMULATOR_DEVICE_NAME", "iPhone 14");
    ScopedEnv udid("SIMULATOR_UDID", nullptr);
    NSBundle::setMainBundlePath(NSStr(TEST_SOURCE_DIR "/Vantora/fixtures/AppBundle"));
    Ref<KZTMetaDataProvider> provider = KZTMetaDataProvider::new_();
    UITraitCollection::Values values;
    values.userInterfaceIdiom = 0;
    values.userInterfaceStyle = UIUserInterfaceStyleDark;
    values.displayScale = 3;
    values.horizontalSizeClass = UIUserInterfaceSizeClassCompact;
    values.verticalSizeClass = UIUserInterfaceSizeClassRegular;
    values.layoutDirection = 0;
    values.preferredContentSizeCategory = "UICTContentSizeCategoryL";
    Ref<UITraitCollection> t = UITraitCollection::withValues(values);
    // A quarter second is exact in binary, so the six decimals of the expected Timestamp,
    // 1700000000.250000, carry no rounding.
    Ref<NSDate> date = NSDate::dateWithTimeIntervalSince1970(1700000000.25);
    Ref<NSUUID> uuid = NSUUID::UUIDWithString("00000000-0000-4000-8000-000000000007");
    Ref<NSMutableDictionary> metadata = provider->metadata("MyApp_Home"_ns, 3, t, date, uuid);
    // Reset before the assertion, which leaves the test on failure and would otherwise keep the
    // fixture bundle in place for later tests.
    NSBundle::setMainBundlePath(nil);
    ASSERT_TRUE(metadata);
    // A new entry in the metadata needs this total changed as well as a line in the list below.
    EXPECT_EQ(metadata->count(), 35u);  // 34 entries and the one simulator variable set
    std::string out = readMetadata(metadata);
    std::string pid = std::to_string(NSProcessInfo::processInfo()->processIdentifier());
    // The elements must share one type for the list to be deduced, hence the std::string around
    // the literals. The newline added to each search keeps "UIInterfaceOrientation int 3" from
    // matching a value of 30. Whole numbers such as the scale are still expected as floats, 3.0.
    for (const std::string& line : {
             std::string("BundleName str 'Vantora_tests'"), std::string("BundleIdentifier str 'com.vantora.tests.Vantora_tests'"),
             std::string("DeviceHardware str '") + DeviceProfile().modelIdentifier + "'", std::string("FileName str 'MyApp_Home'"),
             "PID int " + pid, std::string("ScreenWidth float 390.0"), std::string("ScreenHeight float 844.0"),
             std::string("ScreenScale float 3.0"), std::string("SystemName str 'iOS'"), std::string("SystemVersion str '16.2'"),
             std::string("SystemBuild str '20C100'"), std::string("Timestamp str '1700000000.250000'"),
             std::string("UIInterfaceOrientation int 3"), std::string("UIUserInterfaceStyle int 2"),
             std::string("UITraitCollection.displayScale float 3.0"), std::string("UIUserInterfaceSizeClass.horizontal int 1"),
             std::string("UIUserInterfaceSizeClass.vertical int 2"), std::string("UIContentSizeCategory str 'UICTContentSizeCategoryL'"),
             std::string("UUID str '00000000-0000-4000-8000-000000000007'"), std::string("UIKitLinkTimeVersionNumber int 7000"),
             std::string("UIKitRunTimeVersionNumber int 7000"), std::string("VHSFormatVersion float 159.0"),
             std::string("SIMULATOR_DEVICE_NAME str 'iPhone 14'")})
        EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    // An unset variable leaves no key at all, unlike the missing texts of the next test, which are
    // written as empty strings.
    EXPECT_EQ(out.find("SIMULATOR_UDID"), std::string::npos);
    // The entries are built in their order, the simulator variables after them.
    EXPECT_EQ(out.rfind("BundleName", 0), 0u) << out;
    // A key that is not found would give npos, the largest value, and could satisfy this
    // comparison; the loop above has already required both keys.
    EXPECT_LT(out.find("VHSFormatVersion"), out.find("SIMULATOR_DEVICE_NAME"));
}

TEST(MetaDataProvider, MissingTextsAreWrittenEmpty) {
    NamingScope scope;
    NSBundle::setMainBundlePath(NSStr(TEST_SOURCE_DIR "/Vantora/fixtures/UnnamedBundle"));
    Ref<KZTMetaDataProvider> provider = KZTMetaDataProvider::new_();
    // Traits, date and UUID are all null here. The keys stay in the dictionary, with '' for the
    // texts and 0 for the interface style.
    Ref<NSMutableDictionary> metadata = provider->metadata("Name"_ns, 1, nullptr, nullptr, nullptr);
    NSBundle::setMainBundlePath(nil);
    ASSERT_TRUE(metadata);
    std::string out = readMetadata(metadata);
    for (const char* line : {"BundleName str ''", "BundleVersion str ''", "UUID str ''", "UIContentSizeCategory str ''",
                             "UIUserInterfaceStyle int 0"})
        EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << out;
}

}  // namespace

// Screenshot shortcuts --------------------------------------------------------------------------------

TEST(MetaDataProvider, FullPageShortcutForwardsToTheScreenshotMaker) {
    using Completion = KZTMetaDataProvider::ScreenshotCompletion;
    const auto& shortcut = KZTMetaDataProvider::sel::screenshotWithWindow;
    dump_test::FixtureWindow fixture;
    // Without the maker the completion still gets its one call, with no image.
    if (!objc::objc_getClass("VantoraFullpageScreenshotMaker")) {
        // Runs once per process: the class registered at the end of this block stays registered,
        // so a repeated run finds it and skips the block.
        int calls = 0;
        // Starts as true so that the check below passes only if the completion really ran and was
        // given null.
        bool gotImage = true;
        // The casts and suffixes give the arguments the types of the maker's signature; a bare
        // nullptr or 1 would have a type of its own. The completion must run before this call
        // returns, because it refers to locals that are checked right after.
        objc::send(KZTMetaDataProvider::class_(), shortcut, fixture.window.get(), static_cast<UIScrollView*>(nullptr), 1L, 2L,
                   15000L, 250UL, Completion([&](UIImage* image) {
                       ++calls;
                       gotImage = image != nullptr;
                   }));
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(gotImage);
        Class maker = objc::objc_allocateClassPair(NSObject::class_(), "VantoraFullpageScreenshotMaker");
        objc::objc_registerClassPair(maker);
    }
    Class maker = objc::objc_getClass("VantoraFullpageScreenshotMaker");
    std::string received;
    // Serves as a marker: the test compares its address and never looks at its content.
    Ref<UIImage> made = UIImage::new_();
    auto fake = [&](id, UIWindow* window, UIScrollView* root, long top, long bottom, long maxHeight, unsigned long wait,
                    Completion completion) {
        // The two pointers are recorded as 1 or 0, the numbers as they come. The expected "1 1 1 2
        // 15000 250" reads: same window, null root, top 1, bottom 2, maximum height 15000, wait
        // 250.
        received = std::to_string(window == fixture.window.get()) + " " + std::to_string(root == nullptr) + " " +
                   std::to_string(top) + " " + std::to_string(bottom) + " " + std::to_string(maxHeight) + " " +
                   std::to_string(wait);
        completion(made);
    };
    // The maker is replaced for this test only (the test's own class first gets a maker that answers
    // no image).
    if (!objc::class_getClassMethod(maker, VantoraFullpageScreenshotMakerSel::screenshotWith))
        objc::addClassMethod(maker, VantoraFullpageScreenshotMakerSel::screenshotWith,
                             [](id, UIWindow*, UIScrollView*, long, long, long, unsigned long, Completion completion) {
                                 completion(nullptr);
                             });
    // Class methods live in the metaclass, so the replacement is made on object_getClass(maker),
    // where the instance method replaced earlier took the class itself. The fake refers to
    // received, made and fixture, all declared before this object and so alive until it is gone.
    test_support::Replacement<void(UIWindow*, UIScrollView*, long, long, long, unsigned long, Completion)> replaced(
        objc::object_getClass(maker), VantoraFullpageScreenshotMakerSel::screenshotWith, fake);
    UIImage* delivered = nullptr;
    objc::send(KZTMetaDataProvider::class_(), shortcut, fixture.window.get(), static_cast<UIScrollView*>(nullptr), 1L, 2L,
               15000L, 250UL, Completion([&](UIImage* image) { delivered = image; }));
    EXPECT_EQ(received, "1 1 1 2 15000 250");
    // Same address, so the maker's image is passed on as it is and not copied. The raw pointer
    // stays valid because made still holds the image.
    EXPECT_EQ(delivered, made.get());
}
