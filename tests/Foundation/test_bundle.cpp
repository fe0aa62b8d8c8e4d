// NSBundle: the main bundle from a fixture folder, Info.plist, resources, localised strings,
// bundleForClass, and loading a bundle's executable.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <stdlib.h>

#include <filesystem>

#include "Foundation/NSBundle.h"
#include "Foundation/NSError.h"
#include "Foundation/NSData.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"
#include "binary_lists.h"
#if __has_include("Foundation/NSNotification.h")
#if __has_include("Foundation/NSOperationQueue.h")
#include "Foundation/NSOperationQueue.h"
#endif
#include "Foundation/NSNotification.h"
#include "FoundationTestSupport.h"
// Marks that the notification header was found; the loading test leaves out its observer when this
// is not defined.
#define TEST_HAS_NOTIFICATIONS 1
#endif

namespace {

using foundation_test::s;
// Has no trailing slash, because the tests build expected paths by appending "/name" to it.
const std::string kFixture = std::string(TEST_SOURCE_DIR) + "/Foundation/fixtures/MainBundle";

// Defined in the test program itself, so bundleForClass: has a class whose image is the main
// executable.
class BundleTestThing : public NSObject {
    OBJC_CLASS(BundleTestThing, NSObject)
};

class MainBundleTest : public ::testing::Test {
protected:
    // The main bundle path is state of the whole process. Clearing it in TearDown puts the default
    // back, which the BundleForClass test relies on when it compares with mainBundle().
    void SetUp() override { NSBundle::setMainBundlePath(NSStr(kFixture)); }
    void TearDown() override { NSBundle::setMainBundlePath(nullptr); }
};

}  // namespace

OBJC_IMPLEMENTATION(BundleTestThing) {}

TEST_F(MainBundleTest, InfoDictionaryAndPaths) {
    NSBundle* main = NSBundle::mainBundle();
    ASSERT_TRUE(main);
    EXPECT_EQ(s(main->bundlePath()), kFixture);
    EXPECT_EQ(s(main->resourcePath()), kFixture);
    EXPECT_EQ(s(main->bundleURL()->path()), kFixture);
    EXPECT_EQ(s(main->bundleIdentifier()), "com.example.FixtureApp");
    // The lookup answers an untyped object. If the value is not a string the cast gives null,
    // which s() prints as "<nil>", so a wrong type fails as a comparison. The version below is
    // text as well, "41" and not a number.
    EXPECT_EQ(s(Ref<NSString>(dynamic_cast<NSString*>(main->objectForInfoDictionaryKey(kCFBundleNameKey)))),
              "FixtureApp");
    EXPECT_EQ(s(Ref<NSString>(dynamic_cast<NSString*>(main->objectForInfoDictionaryKey(kCFBundleVersionKey)))), "41");
    auto* required = main->infoDictionary()->get<NSNumber>("LSRequiresIPhoneOS"_ns);
    ASSERT_TRUE(required);
    EXPECT_TRUE(required->isBoolean());
    EXPECT_FALSE(main->objectForInfoDictionaryKey("Missing"_ns));
    // The main bundle's executable is the running program.
    char buf[4096];
    // readlink() does not terminate its result, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(s(main->executablePath()), std::string(buf, static_cast<size_t>(n)));
    EXPECT_TRUE(main->isLoaded());
    // The same folder always answers the same bundle object.
    EXPECT_EQ(NSBundle::bundleWithPath(NSStr(kFixture)), main);
    // A file URL with a trailing slash has to lead to the same object; the comparison is of
    // pointers, not of paths.
    EXPECT_EQ(NSBundle::bundleWithURL(NSURL::fileURLWithPath(NSStr(kFixture + "/"))), main);
}

TEST_F(MainBundleTest, ResourcesByNameTypeAndFolder) {
    NSBundle* main = NSBundle::mainBundle();
    EXPECT_EQ(s(main->pathForResource("PeriodicTableJSON"_ns, "json"_ns)), kFixture + "/PeriodicTableJSON.json");
    // With no type given, the name is taken with the extension it already has.
    EXPECT_EQ(s(main->pathForResource("PeriodicTableJSON.json"_ns, nullptr)), kFixture + "/PeriodicTableJSON.json");
    EXPECT_EQ(s(main->pathForResource("inner"_ns, "txt"_ns, "Data"_ns)), kFixture + "/Data/inner.txt");
    EXPECT_EQ(s(main->pathForResource("inner"_ns, "txt"_ns)), "<nil>");  // not in the top folder
    // The caller names no language folder, yet the file is found inside en.lproj. A file in an
    // ordinary subfolder such as Data is found only when that folder is named, as the line before
    // shows.
    EXPECT_EQ(s(main->pathForResource("Localizable"_ns, "strings"_ns)), kFixture + "/en.lproj/Localizable.strings");
    EXPECT_EQ(s(main->pathForResource("Nothing"_ns, "json"_ns)), "<nil>");
    Ref<NSURL> url = main->URLForResource("with space"_ns, "txt"_ns, "Data"_ns);
    ASSERT_TRUE(url);
    EXPECT_EQ(s(url->absoluteString()), "file://" + kFixture + "/Data/with%20space.txt");
    Ref<NSArray> txt = main->pathsForResourcesOfType("txt"_ns, "Data"_ns);
    // The first path is checked by position, so the order of the list matters as well as its
    // length.
    ASSERT_EQ(txt->count(), 3u);
    EXPECT_EQ(s(Ref<NSString>(txt->at<NSString>(0))), kFixture + "/Data/inner.txt");
    EXPECT_EQ(main->localizations()->count(), 1u);
}

TEST_F(MainBundleTest, LocalizedStringsFromTextAndPropertyListTables) {
    NSBundle* main = NSBundle::mainBundle();
    // The answer comes from the table entry if there is one, then from a non-empty `value`, then
    // from the key itself. A null table stands for the default one: "upload.failed" is found
    // there, but asked of "Errors" it comes back as the key.
    struct { NSString* key; NSString* value; NSString* table; const char* out; } cases[] = {
        {"upload.failed"_ns, nullptr, nullptr, "The upload failed."},
        {"quote"_ns, nullptr, nullptr, "Say \"hi\"\n"},
        {"unicode"_ns, nullptr, nullptr, "café"},
        {"plain"_ns, nullptr, nullptr, "unquoted key"},
        {"missing"_ns, "Fallback"_ns, nullptr, "Fallback"},
        {"missing"_ns, ""_ns, nullptr, "missing"},  // empty value: the key itself
        {"missing"_ns, nullptr, nullptr, "missing"},
        {"not.found"_ns, nullptr, "Errors"_ns, "No resource found"},
        {"upload.failed"_ns, nullptr, "Errors"_ns, "upload.failed"},
        {"x"_ns, nullptr, "NoSuchTable"_ns, "x"},
    };
    for (auto& c : cases)
        EXPECT_EQ(s(main->localizedStringForKey(c.key, c.value, c.table)), c.out) << c.key->utf8();
}

TEST(StringsFiles, TextFormParserAcceptsCommentsAndRejectsMalformedText) {
    Ref<NSDictionary> t = objc::parseStringsText("/* c */ \"a\" = \"1\"; // x\n b = \"\\U0001\\u00e9\\\\\"; \"k\";");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->count(), 3u);
    EXPECT_EQ(s(Ref<NSString>(t->get<NSString>("a"_ns))), "1");
    EXPECT_EQ(s(Ref<NSString>(t->get<NSString>("b"_ns))), "\x01\xC3\xA9\\");
    EXPECT_EQ(s(Ref<NSString>(t->get<NSString>("k"_ns))), "k");
    // In order: no closing semicolon, no equals sign, a string that never ends, a comment that
    // never ends, and no value. Each has to reject the whole text.
    for (const char* bad : {"\"a\" = \"1\"", "\"a\" \"1\";", "\"a\" = \"1;", "/* open", "\"a\" = ;"})
        EXPECT_FALSE(objc::parseStringsText(bad)) << bad;
}

TEST(BundleForClass, PlatformLibrariesAndTheMainExecutable) {
    NSBundle* objcBundle = NSBundle::bundleForClass(NSObject::class_());
    ASSERT_TRUE(objcBundle);
    std::string imagePath = objc::class_getImageName(NSObject::class_());
    // The library holding NSObject lies in no bundle folder, so the folder that contains it is
    // answered as the bundle. Foundation, below, lies in a framework, and there the framework
    // folder is the answer.
    EXPECT_EQ(s(objcBundle->bundlePath()), imagePath.substr(0, imagePath.rfind('/')));
    EXPECT_TRUE(objcBundle->bundlePath()->hasSuffix("/usr/lib"));

    NSBundle* foundation = NSBundle::bundleForClass(NSBundle::class_());
    ASSERT_TRUE(foundation);
    EXPECT_TRUE(foundation->bundlePath()->hasSuffix("System/Library/Frameworks/Foundation.framework"))
        << s(foundation->bundlePath());
    EXPECT_TRUE(foundation->executablePath()->hasSuffix("Foundation.framework/Foundation"));

    EXPECT_EQ(NSBundle::bundleForClass(BundleTestThing::class_()), NSBundle::mainBundle());
    // A class of the main executable follows the main bundle, also after its path is changed. This
    // test has no fixture class to restore the path, so it does so itself on its last line.
    NSBundle::setMainBundlePath(NSStr(kFixture));
    EXPECT_EQ(s(NSBundle::bundleForClass(BundleTestThing::class_())->bundlePath()), kFixture);
    NSBundle::setMainBundlePath(nullptr);
}

TEST(BundleForClass, TestHookMayRaise) {
    // The hook is in force for the whole process. An exception raised in it has to reach the
    // caller of bundleForClass:, and it must be cleared before the last line, which checks that
    // the ordinary lookup works again.
    NSBundle::setBundleForClassOverride([](Class) -> NSBundle* {
        NSException::raise(NSInternalInconsistencyException, "no bundle");
    });
    EXPECT_THROW(NSBundle::bundleForClass(NSObject::class_()), objc::Exception);
    NSBundle::setBundleForClassOverride(nullptr);
    EXPECT_TRUE(NSBundle::bundleForClass(NSObject::class_()));
}

namespace {

// A scratch folder holding bundles made from an existing shared object (zlib).
class LoadableBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() replaces the X's in place, so it is given the string's own buffer. `root` is
        // set before the library is looked for, so TearDown still removes the folder when the test
        // is skipped.
        std::string tmpl = NSTemporaryDirectory()->utf8() + "bundle-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        root = tmpl;
        void* z = dlopen("libz.so.1", RTLD_LAZY);
        if (!z) GTEST_SKIP() << "libz.so.1 not found";
        // The link map gives the full path under which the loader found zlib. The name is copied
        // into `library` before dlclose(), since the map belongs to the open handle.
        link_map* map = nullptr;
        dlinfo(z, RTLD_DI_LINKMAP, &map);
        library = map->l_name;
        dlclose(z);
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // With an empty `exeName` no library is copied, and the Info.plist, if asked for, names an
    // executable "Missing" that does not exist. The identifier takes the whole folder name with
    // its extension, as in "com.example.Named.framework".
    std::string makeBundle(const std::string& folder, const std::string& exeName, bool withInfo) {
        std::string dir = root + "/" + folder;
        std::filesystem::create_directories(dir);
        if (!exeName.empty()) std::filesystem::copy_file(library, dir + "/" + exeName);
        if (withInfo) {
            NSStr("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>CFBundleIdentifier</key><string>com.example." + folder + "</string>"
                  "<key>CFBundleExecutable</key><string>" + (exeName.empty() ? "Missing" : exeName) +
                  "</string></dict></plist>")
                ->writeToFile(NSStr(dir + "/Info.plist"), true, NSUTF8StringEncoding);
        }
        return dir;
    }
    std::string root, library;
};

}  // namespace

TEST_F(LoadableBundleTest, LoadsTheExecutableAndFindsFunctions) {
    // Made without an Info.plist, so the executable has to be found by the folder's name less its
    // extension: Plugin.bundle leads to "Plugin".
    std::string dir = makeBundle("Plugin.bundle", "Plugin", false);
    NSBundle* bundle = NSBundle::bundleWithURL(NSURL::fileURLWithPath(NSStr(dir), true));
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(bundle->isLoaded());
    EXPECT_EQ(s(bundle->executablePath()), dir + "/Plugin");

#ifdef TEST_HAS_NOTIFICATIONS
    id posted = nullptr;
    // Registered before the load, without an object filter or a queue, and `posted` is read right
    // after loading, so the notification has to arrive before the load call returns. The observer
    // captures a local variable and is removed before that goes out of scope.
    Ref<NSObject> token = NSNotificationCenter::defaultCenter()->addObserverForName(
        NSBundleDidLoadNotification, nullptr, nullptr, [&](NSNotification* note) { posted = note->object(); });
#endif
    Ref<NSError> error;
    EXPECT_TRUE(bundle->loadAndReturnError(&error));
    EXPECT_TRUE(bundle->isLoaded());
#ifdef TEST_HAS_NOTIFICATIONS
    EXPECT_EQ(posted, bundle);
    NSNotificationCenter::defaultCenter()->removeObserver(token);
#endif
    EXPECT_TRUE(NSBundle::allLoadedBundles()->containsObject(bundle));
    // The lookup answers an untyped pointer, so the cast must match zlibVersion's real signature.
    // Calling it shows that the address leads to working code.
    auto version = reinterpret_cast<const char* (*)()>(CFBundleGetFunctionPointerForName(bundle, "zlibVersion"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version()[0], '1');
    EXPECT_FALSE(bundle->functionPointerForName("no_such_function_here"));
}

TEST_F(LoadableBundleTest, InfoPlistNamesTheExecutableAndTheIdentifier) {
    // The executable is called "Binary" while the folder is "Named", so only the Info.plist can
    // lead to it.
    std::string dir = makeBundle("Named.framework", "Binary", true);
    NSBundle* bundle = NSBundle::bundleWithPath(NSStr(dir));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(s(bundle->bundleIdentifier()), "com.example.Named.framework");
    EXPECT_EQ(s(bundle->executablePath()), dir + "/Binary");
    EXPECT_TRUE(bundle->load());
}

TEST_F(LoadableBundleTest, FailuresAnswerNoAndAnError) {
    // A folder that does not exist and a URL that is not a file URL both give no bundle at all,
    // whereas the two folders below give a bundle that fails when loaded.
    EXPECT_FALSE(NSBundle::bundleWithPath(NSStr(root + "/Absent.bundle")));
    EXPECT_FALSE(NSBundle::bundleWithURL(NSURL::URLWithString("https://example.com/x.bundle")));

    // The folder and its Info.plist exist but the executable named there does not, so the failure
    // is reported as a missing file.
    std::string noExe = makeBundle("Empty.bundle", "", true);
    Ref<NSError> error;
    NSBundle* empty = NSBundle::bundleWithPath(NSStr(noExe));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->loadAndReturnError(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSFileNoSuchFileError);
    EXPECT_FALSE(empty->isLoaded());

    std::string broken = root + "/Broken.bundle";
    std::filesystem::create_directories(broken);
    NSStr("not a shared object")->writeToFile(NSStr(broken + "/Broken"), false, NSUTF8StringEncoding);
    NSBundle* b = NSBundle::bundleWithPath(NSStr(broken));
    EXPECT_FALSE(b->loadAndReturnError(&error));
    // `error` still held the previous failure before this load, so it is the code on the next line
    // that shows it was replaced. Here the file exists but the loader cannot use it, hence a
    // different code.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSExecutableLoadError);
    EXPECT_TRUE(error->userInfo()->get<NSString>(NSDebugDescriptionErrorKey));
    EXPECT_FALSE(b->functionPointerForName("anything"));
}

// An Info.plist nested a million levels deep (as an app could ship by mistake or by malice) is read
// as no information, and the process goes on.
TEST_F(LoadableBundleTest, AnInfoPlistNestedTooDeeplyIsReadAsNone) {
    std::string dir = makeBundle("Deep.bundle", "Deep", false);
    // A million opening and closing tags make about 15 MB of text. A reader that called itself
    // once per level would run out of stack here.
    std::string deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    for (int i = 0; i < 1000000; ++i) deep += "<array>";
    for (int i = 0; i < 1000000; ++i) deep += "</array>";
    NSStr(deep + "</plist>")->writeToFile(NSStr(dir + "/Info.plist"), true, NSUTF8StringEncoding);
    NSBundle* bundle = NSBundle::bundleWithPath(NSStr(dir));
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(bundle->bundleIdentifier());
    // With the Info.plist read as none, the executable is again found by the folder's name.
    EXPECT_EQ(s(bundle->executablePath()), dir + "/Deep");
}

// An Info.plist of a few hundred bytes whose arrays each hold the next one twice stands for more
// objects than memory holds: it is refused with the reason logged, and the bundle goes on without it.
TEST_F(LoadableBundleTest, AnInfoPlistThatExpandsBeyondItsBoundIsRefusedAndLogged) {
    std::string dir = makeBundle("Expanding.bundle", "Expanding", false);
    // 100 levels make 101 objects in 1346 bytes, yet expanding each reference would make 2^101 - 1
    // objects. The size of the file therefore says nothing about the cost of reading it.
    std::string list = testsupport::doublingList(100);
    NSData::dataWithString(list)->writeToFile(NSStr(dir + "/Info.plist"), true);
    // Cleared before the bundle is made, so the message found below comes from this bundle and not
    // from an earlier test.
    objc::log::clear();
    NSBundle* bundle = NSBundle::bundleWithPath(NSStr(dir));
    ASSERT_TRUE(bundle);
    // A refused list shows as an empty dictionary and not as null, so callers can go on asking it
    // for keys. The log is then what tells a refusal from a missing file, so its line has to give
    // both the path and the reason.
    EXPECT_EQ(bundle->infoDictionary()->count(), 0u);
    EXPECT_FALSE(bundle->bundleIdentifier());
    EXPECT_TRUE(objc::log::contains("NSBundle: the property list " + dir + "/Info.plist is refused: Property list stands "
                                    "for more objects through shared references than it may make"))
        << (objc::log::lines().empty() ? std::string("<no log>") : objc::log::lines().back());
}
