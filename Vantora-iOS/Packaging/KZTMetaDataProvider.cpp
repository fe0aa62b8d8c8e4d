/*
 * Builds the names of snapshot and screenshot files and the metadata dictionary that goes with
 * them, and passes screenshot requests on. A provider reads the two UIKit versions once at init;
 * naming, metadata and the compatibility version then all fetch them through selectors, so they
 * work from the same numbers. Naming also changes state: it advances a counter per cleaned name,
 * so asking twice gives two different names. Metadata leaves the counters alone and takes the
 * finished file name as an argument, so a caller that wants both makes the name first.
 */
#include "Packaging/KZTMetaDataProvider.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Devices/UIDevice+KZT.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSLibraryVersions.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSValue.h"
#include "Packaging/Vantora_iOSVersion.h"
#include "Support/UIApplication+VantoraCommon.h"
#include "UIKit/UIScreen.h"

namespace {

// These limits count UTF-8 bytes, not characters. Together the three pieces take at most 80 + 40 +
// 24 = 144 bytes, which leaves room in the 255 bytes common file systems allow a name for the
// system, the counter, the suffixes and an extension. Raising one uses up that room.
constexpr size_t kMaxNameBytes = 80;
constexpr size_t kMaxProcessNameBytes = 40;
constexpr size_t kMaxModelBytes = 24;

// A piece of a file name: path separators and NUL bytes become "_"; cut to at most maxBytes bytes,
// at a character boundary.
Ref<NSString> safePiece(NSString* text, size_t maxBytes) {
    // Null text gives an empty piece, so callers need not check first.
    std::string s = text ? text->utf8() : std::string();
    std::replace(s.begin(), s.end(), '/', '_');
    std::replace(s.begin(), s.end(), '\0', '_');
    if (s.size() > maxBytes) {
        // s[cut] is the first byte dropped. While it is a UTF-8 continuation byte (10xxxxxx) the
        // cut would split a character, so it moves back to that character's first byte. With a
        // limit of 80 and a three-byte character at bytes 79 to 81, s[80] is a continuation and
        // s[79] is not, so 79 bytes stay.
        size_t cut = maxBytes;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
        s.resize(cut);
    }
    return NSStr(s);
}

// Null means no suffix: the caller then adds neither a word nor an underscore. Upright portrait
// (1) and unknown values end up there.
const char* orientationWord(long orientation) {
    switch (orientation) {
        case 2: return "Portrait_UpsideDown";
        case 3: return "Landscape_Right";
        case 4: return "Landscape_Left";
        default: return nullptr;
    }
}

// Asks whether the traits contain a collection that holds the dark style alone, so their other
// traits do not matter. Missing traits count as not dark.
bool isDark(UITraitCollection* traits) {
    if (!traits) return false;
    Ref<UITraitCollection> dark = UITraitCollection::traitCollectionWithUserInterfaceStyle(UIUserInterfaceStyleDark);
    return objc::send(traits, UITraitCollection::sel::containsTraitsInCollection, dark.get());
}

// Library versions pack X.Y.Z as 16, 8 and 8 bits, so the shift keeps X alone: 0x13880100
// (5000.1.0) gives 5000.
uint32_t majorVersion(int encoded) { return static_cast<uint32_t>(encoded >> 16); }

// Keeps a value that is a string and turns null, or an object of another class, into empty text.
// Info.plist values can be of other classes, and a dictionary cannot hold nil.
Ref<objc_object> textOr(id value) {
    if (auto* text = objc::dyn<NSString>(value)) return Ref<objc_object>(text);
    return Ref<objc_object>(""_ns);
}
Ref<objc_object> textOr(const Ref<NSString>& value) { return textOr(static_cast<id>(value.get())); }

const char* const kSimulatorVariables[] = {
    "SIMULATOR_DEVICE_NAME",     "SIMULATOR_MAINSCREEN_HEIGHT", "SIMULATOR_MAINSCREEN_PITCH",
    "SIMULATOR_MAINSCREEN_SCALE", "SIMULATOR_MAINSCREEN_WIDTH", "SIMULATOR_MODEL_IDENTIFIER",
    "SIMULATOR_PRODUCT_CLASS",   "SIMULATOR_RUNTIME_BUILD_VERSION", "SIMULATOR_RUNTIME_VERSION",
    "SIMULATOR_UDID",            "SIMULATOR_VERSION_INFO",
};

}  // namespace

// Static functions that take the receiver as their first parameter; being nested in the class,
// they may reach its private fields.
struct KZTMetaDataProvider::Impl {
    static Ref<NSObject> init(KZTMetaDataProvider* self) {
        Ref<NSObject> base = objc::sendSuper(self, KZTMetaDataProvider::class_(), NSObject::sel::init);
        if (!base) return nil;
        self->dateFormatter_ = NSDateFormatter::new_();
        self->dateFormatter_->setDateFormat("YYYY-MM-dd_HH-mm-ss"_ns);
        self->screenshotNames_ = NSMutableDictionary::dictionary();
        self->uiKitLinkTimeVersionNumber_ = majorVersion(NSVersionOfLinkTimeLibrary("UIKit"));
        self->uiKitRunTimeVersionNumber_ = majorVersion(NSVersionOfRunTimeLibrary("UIKit"));
        return base;
    }

    static Ref<NSDateFormatter> dateFormatter(KZTMetaDataProvider* self) { return self->dateFormatter_; }
    static Ref<NSMutableDictionary> screenshotNames(KZTMetaDataProvider* self) { return self->screenshotNames_; }
    static uint32_t uiKitLinkTimeVersionNumber(KZTMetaDataProvider* self) { return self->uiKitLinkTimeVersionNumber_; }
    static uint32_t uiKitRunTimeVersionNumber(KZTMetaDataProvider* self) { return self->uiKitRunTimeVersionNumber_; }

    // Goes on through the selector with a null model, so an override of the longer method serves
    // this one as well.
    static Ref<NSString> fileNameWithName_orientation_traits(KZTMetaDataProvider* self, NSString* name, long orientation,
                                                             UITraitCollection* traits) {
        return objc::send(self, sel::fileNameWithName_model_orientation_traits, name, static_cast<NSString*>(nullptr),
                          orientation, traits);
    }

    static Ref<NSString> fileNameWithName_model_orientation_traits(KZTMetaDataProvider* self, NSString* name,
                                                                   NSString* model, long orientation,
                                                                   UITraitCollection* traits) {
        // Only a null model falls through to the next source; an empty one is kept and leaves its
        // place in the name empty.
        Ref<NSString> chosenModel(model);
        if (!chosenModel) chosenModel = kzt_modelIdentifier();
        if (!chosenModel) chosenModel = kzt_hardwareString();
        Ref<NSString> system = kzt_systemStringIncludingBuild(false);

        // The counter is keyed by the cleaned and cut name, so names that become equal still get
        // different numbers: "a/b" and then "a_b" give "a_b" and "a_b_2".
        Ref<NSString> key = safePiece(name, kMaxNameBytes);
        Ref<NSMutableDictionary> counters = objc::send(self, sel::screenshotNames);
        auto* count = counters ? counters->get<NSNumber>(key) : nullptr;
        Ref<NSString> numbered = key;
        // The first use has no stored count and stays without a number, but 1 is stored for it, so
        // the second use reads 1 and becomes "_2".
        unsigned long n = 1;
        if (count) {
            n = count->unsignedIntegerValue() + 1;
            numbered = NSString::stringWithFormat("%@_%@", key, NSUInt(n));
        }
        // The number is used up here, whether or not the caller goes on to write a file. The count
        // is read above and stored here without a lock, so calls on one provider have to come one
        // at a time.
        if (counters) counters->setObject(NSUInt(n), key);

        Ref<NSString> process = NSProcessInfo::processInfo()->processName();
        Ref<NSString> processName = safePiece(process, kMaxProcessNameBytes);
        std::string result = processName->utf8() + "_" + safePiece(chosenModel, kMaxModelBytes)->utf8() + "_" +
                             (system ? system->utf8() : std::string());
        uint32_t linkTime = objc::send(self, sel::uiKitLinkTimeVersionNumber);
        uint32_t runTime = objc::send(self, sel::uiKitRunTimeVersionNumber);
        // Integer division compares the thousands: 4999 and 5000 give 4 and 5, so "_4999" is
        // added, while 5001 and 5900 both give 5 and add nothing.
        if (linkTime / 1000 != runTime / 1000) result += "_" + std::to_string(linkTime);
        result += "_" + numbered->utf8();
        if (const char* word = orientationWord(orientation)) result += std::string("_") + word;
        if (isDark(traits)) result += "_Dark";
        return NSStr(result);
    }

    static Ref<NSMutableDictionary> metadataWithFileName_orientation_traits_date_uuid(KZTMetaDataProvider* self,
                                                                                        NSString* fileName,
                                                                                        long orientation,
                                                                                        UITraitCollection* traits,
                                                                                        NSDate* date, NSUUID* uuid);

    static Ref<NSNumber> compatibilityVersion(KZTMetaDataProvider* self) {
        // Taking the lower number means both must reach 5000: an app linked against 4900 and
        // running with 5200 gets 14.
        uint32_t lower = std::min<uint32_t>(objc::send(self, sel::uiKitLinkTimeVersionNumber),
                                            objc::send(self, sel::uiKitRunTimeVersionNumber));
        return NSInt(lower >= 5000 ? 15 : 14);
    }

    static Ref<UIImage> screenshot(Class) { return vantora_screenshot(); }

    static void screenshotWithWindow(Class, UIWindow* window, UIScrollView* scrollRoot, long topOverlap, long bottomOverlap,
                                     long maxImageHeight, unsigned long waitBeforeCapture, ScreenshotCompletion completion) {
        // Wrapped because calling an empty std::function throws; the maker can call this one even
        // when the caller gave no completion.
        ScreenshotCompletion deliver = [completion](UIImage* image) {
            if (completion) completion(image);
        };
        // The maker is looked up by name at run time and checked for the method before anything is
        // sent. When either is absent the completion gets null at once, before this method
        // returns.
        Class maker = objc::objc_getClass("VantoraFullpageScreenshotMaker");
        const auto& makerSel = VantoraFullpageScreenshotMakerSel::screenshotWith;
        if (!maker || !objc::class_getClassMethod(maker, makerSel)) {
            deliver(nullptr);
            return;
        }
        objc::send(static_cast<id>(maker), makerSel, window, scrollRoot, topOverlap, bottomOverlap, maxImageHeight,
                   waitBeforeCapture, std::move(deliver));
    }
};

// Puts in each fixed key whatever is missing: absent text becomes "", absent numbers 0. Readers
// can therefore count on the keys, but not on the values being known.
Ref<NSMutableDictionary> KZTMetaDataProvider::Impl::metadataWithFileName_orientation_traits_date_uuid(
    KZTMetaDataProvider* self, NSString* fileName, long orientation, UITraitCollection* traits, NSDate* date, NSUUID* uuid) {
    UIDevice* device = UIDevice::currentDevice();
    UIScreen* screen = UIScreen::mainScreen();
    NSBundle* bundle = NSBundle::mainBundle();
    NSProcessInfo* process = NSProcessInfo::processInfo();
    CGRect bounds = screen ? screen->bounds() : CGRectZero;
    // Reads one integer trait, or 0 without traits. UIKit uses 0 for real values too, such as the
    // phone idiom, so a 0 alone does not show that traits were missing.
    auto t = [traits](const objc::Sel<long()>& trait) { return NSInt(traits ? objc::send(traits, trait) : 0); };
    using TS = UITraitCollection::sel;
    Ref<NSString> contentSize = traits ? traits->preferredContentSizeCategory() : nil;
    Ref<NSString> uuidText = uuid ? uuid->UUIDString() : nil;
    // Written below as text with six decimals, not as a number: 1.5 seconds gives "1.500000", and
    // a null date "0.000000".
    double seconds = date ? date->timeIntervalSince1970() : 0;

    Ref<NSDictionary> entries = NSDictionary::dictionaryWithPairs({
        {"BundleName"_ns, textOr(bundle->objectForInfoDictionaryKey(kCFBundleNameKey))},
        {"BundleIdentifier"_ns, textOr(bundle->bundleIdentifier())},
        {"BundleVersion"_ns, textOr(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"_ns))},
        {"DeviceHardware"_ns, textOr(kzt_hardwareString())},
        {"DeviceModel"_ns, textOr(device->model())},
        {"DeviceName"_ns, textOr(device->name())},
        {"DeviceOrientation"_ns, NSInt(device->orientation())},
        {"DeviceUserInterfaceIdiom"_ns, NSInt(device->userInterfaceIdiom())},
        {"FileName"_ns, textOr(fileName)},
        {"PID"_ns, NSNumber::numberWithInt(process->processIdentifier())},
        {"ScreenHeight"_ns, NSDouble(bounds.size.height)},
        {"ScreenWidth"_ns, NSDouble(bounds.size.width)},
        {"ScreenScale"_ns, NSDouble(screen ? screen->scale() : 0)},
        {"SystemName"_ns, textOr(device->systemName())},
        {"SystemVersion"_ns, textOr(device->systemVersion())},
        {"SystemBuild"_ns, textOr(kzt_osVersionBuild())},
        {"Timestamp"_ns, NSString::stringWithFormat("%f", seconds)},
        {"UIInterfaceOrientation"_ns, NSInt(orientation)},
        {"UIUserInterfaceIdiom"_ns, t(TS::userInterfaceIdiom)},
        {"UIUserInterfaceStyle"_ns, t(TS::userInterfaceStyle)},
        {"UITraitEnvironmentLayoutDirection"_ns, t(TS::layoutDirection)},
        {"UITraitCollection.displayScale"_ns, NSDouble(traits ? traits->displayScale() : 0)},
        {"UIUserInterfaceSizeClass.horizontal"_ns, t(TS::horizontalSizeClass)},
        {"UIUserInterfaceSizeClass.vertical"_ns, t(TS::verticalSizeClass)},
        {"UIForceTouchCapability"_ns, t(TS::forceTouchCapability)},
        {"UIContentSizeCategory"_ns, textOr(contentSize)},
        {"UIDisplayGamut"_ns, t(TS::displayGamut)},
        {"UIAccessibilityContrast"_ns, t(TS::accessibilityContrast)},
        {"UIUserInterfaceLevel"_ns, t(TS::userInterfaceLevel)},
        {"UILegibilityWeight"_ns, t(TS::legibilityWeight)},
        {"UUID"_ns, textOr(uuidText)},
        {"UIKitLinkTimeVersionNumber"_ns, NSUInt(objc::send(self, sel::uiKitLinkTimeVersionNumber))},
        {"UIKitRunTimeVersionNumber"_ns, NSUInt(objc::send(self, sel::uiKitRunTimeVersionNumber))},
        {"VHSFormatVersion"_ns, NSDouble(Vantora_iOSVersionNumber)},
    });
    Ref<NSMutableDictionary> metadata = NSMutableDictionary::dictionaryWithDictionary(entries);
    // A variable that is not set adds no key, unlike the fixed entries above; one set to nothing
    // is stored as empty text.
    for (const char* variable : kSimulatorVariables)
        if (const char* value = std::getenv(variable)) metadata->setObject(NSStr(value), NSStr(variable));
    return metadata;
}

// Ties the functions of Impl to the class. Those whose first parameter is a Class are listed with
// the class-method macro, the others, which take an instance, with the plain one.
OBJC_IMPLEMENTATION(KZTMetaDataProvider) {
    objc::methods(cls, {
        OBJC_METHOD(init),
        OBJC_METHOD(dateFormatter),
        OBJC_METHOD(screenshotNames),
        OBJC_METHOD(uiKitLinkTimeVersionNumber),
        OBJC_METHOD(uiKitRunTimeVersionNumber),
        OBJC_METHOD(fileNameWithName_orientation_traits),
        OBJC_METHOD(fileNameWithName_model_orientation_traits),
        OBJC_METHOD(metadataWithFileName_orientation_traits_date_uuid),
        OBJC_METHOD(compatibilityVersion),
        OBJC_CLASS_METHOD(screenshot),
        OBJC_CLASS_METHOD(screenshotWithWindow),
    });
}
