// The .vhs package of a fixture window, read back with `unzip -l` and python's zipfile: its members
// and their order, the view-hierarchy zip with its leading folder, a second package holding nothing
// of the first, promised resources, the failures (reported, never returned as a package, and leaving
// nothing for the next package), names from outside, and the .vhscollection of a scrolled capture.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>

#include "Foundation/Clock.h"
#include "Foundation/FreePages.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/dispatch.h"
#include "Packaging/KZTZipArchive.h"
#include "PackagingTestSupport.h"
#include "Support/KZTNotifications.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImageView.h"
#include "support/ScopedReplacement.h"
#include "support/TestNames.h"

namespace {

using packaging_test::FontAppBundle;
using packaging_test::RootScope;
using packaging_test::ScratchFolder;
using packaging_test::unzipListing;
using packaging_test::zipfileListing;

Ref<UIImage> image(CGFloat width, CGFloat height) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), false, 1);
    UIRectFill(CGRectMake(0, 0, width, height));
    Ref<UIImage> made = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return made;
}

// What one package is made from.
struct Inputs {
    Ref<UIImage> screenshot;
    Ref<UIImage> fullPage;
    Ref<NSString> synopsis;
    Ref<NSString> name = "Home"_ns;
    Ref<objc_object> frames;
    long orientation = 1;
    Ref<UITraitCollection> traits = UITraitCollection::traitCollectionWithUserInterfaceStyle(UIUserInterfaceStyleLight);
    Ref<VantoraSnapshotInfo> info = VantoraSnapshotInfo::new_();
    Ref<NSDictionary> resolutions = NSDictionary::dictionary();
    // Documents the resolutions' maker hands over before it answers (key, bytes; "" for the same
    // bytes as the answer's).
    std::vector<std::pair<std::string, std::string>> handedOver;
};

Inputs everything() {
    Inputs in;
    in.screenshot = image(30, 60);
    in.fullPage = image(30, 90);
    in.synopsis = "<UIWindow> synopsis"_ns;
    in.frames = NSDictionary::dictionaryWithPairs({{"frame"_ns, "{{0, 0}, {30, 60}}"_ns}});
    in.resolutions = NSDictionary::dictionaryWithPairs({{"390x844"_ns, NSData::dataWithString("{}")}});
    return in;
}

struct Outcome {
    int calls = 0;
    bool calledWithinTheCall = false;
    Ref<NSURL> url;
    Ref<NSString> text;
    Ref<NSDictionary> details;
    int postCaptures = 0;  // post-capture notifications seen until the completion
    bool pagesBackAsked = false;  // at the completion, free pages asked back (none were before)
    std::string path() const { return url ? url->path()->utf8() : "<nil>"; }
    std::string detailsJSON() const {
        return details ? NSJSONSerialization::stringWithJSONObject(details.get(), NSJSONWritingSortedKeys) : "<nil>";
    }
};

// Makes a package and waits (bounded, on virtual time) for its completion.
Outcome package(Vantora_iOS_main* root, const Inputs& in) {
    auto outcome = std::make_shared<Outcome>();
    int posted = 0;
    Ref<NSObject> observer = NSNotificationCenter::defaultCenter()->addObserverForName(
        KZTPostCaptureNotification, nullptr, nullptr, [&posted](NSNotification*) { ++posted; });
    bool returned = false;
    // A pass over the allocator asked for before (a screen that went) runs first.
    objc::runloop::runUntil([] { return !objc::memory::pagesBackPending(); }, 5);
    bool askedBefore = objc::memory::pagesBackPending();
    Vantora_iOS_main::PackageCompletion completion = [outcome, &returned, &posted, askedBefore](NSURL* url, NSString* text,
                                                                                               NSDictionary* details) {
        ++outcome->calls;
        outcome->pagesBackAsked = !askedBefore && objc::memory::pagesBackPending();
        outcome->calledWithinTheCall = !returned;
        outcome->url = url;
        outcome->text = text;
        outcome->details = details;
        outcome->postCaptures = posted;
    };
    Ref<NSDictionary> resolutions = in.resolutions;
    auto handedOver = in.handedOver;
    Vantora_iOS_main::ResizeResolutions provider = [resolutions, handedOver] {
        for (const auto& [key, bytes] : handedOver) {
            Ref<NSString> name = NSStr(key);
            Ref<NSData> answered = resolutions ? objc::dyn<NSData>(resolutions->objectForKey(name)) : nullptr;
            Ref<NSData> data = bytes.empty() && answered ? answered : NSData::dataWithString(bytes);
            Vantora_iOS_main::handOverResolutionDocument(name, data);
        }
        return resolutions;
    };
    objc::send(root, Vantora_iOS_main::sel::dumpIncludingScreenshot, in.screenshot.get(), in.fullPage.get(), in.synopsis.get(),
               in.name.get(), in.frames.get(), in.orientation, in.traits.get(), in.info.get(), provider, completion);
    returned = true;
    objc::runloop::runUntil([outcome] { return outcome->calls > 0; }, 60);
    NSNotificationCenter::defaultCenter()->removeObserver(observer);
    return *outcome;
}

std::string lastComponent(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string withoutSuffix(const std::string& name, const std::string& suffix) {
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0
               ? name.substr(0, name.size() - suffix.size())
               : name;
}

// The names left in the working directory (recursively), one a line.
std::string workingDirectoryListing(const RootScope& scope) {
    Ref<NSArray> paths = NSFileManager::defaultManager()->subpathsOfDirectoryAtPath(NSStr(scope.workingDirectory()));
    std::string out;
    if (paths)
        for (auto* p : paths->of<NSString>()) out += p->utf8() + "\n";
    return out;
}

class Packaging : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ZvViewHierarchyDumper::sharedDumper()->isFrameworkLoaded());
        // The animation copier of the screenshot services fills this folder at load.
        NSFileManager* files = NSFileManager::defaultManager();
        files->createDirectoryAtPath(NSStr(scope.workingDirectory() + "/animation"), true, nil);
        files->createFileAtPath(NSStr(scope.workingDirectory() + "/animation/walk.json"),
                                NSData::dataWithString(R"({"assets": [], "layers": []})"));
    }
    FontAppBundle app;  // before the root: the fonts are copied when it is made
    RootScope scope;
    dump_test::FixtureWindow fixture;
    objc::clock::VirtualScope virtualTime;
};

TEST_F(Packaging, PackageListsItsMembersInTheListingOrder) {
    Outcome made = package(scope.root, everything());
    ASSERT_TRUE(made.url) << (made.text ? made.text->utf8() : "");
    EXPECT_EQ(made.calls, 1);
    EXPECT_TRUE(made.calledWithinTheCall);  // nothing was promised
    EXPECT_EQ(made.postCaptures, 1);
    std::string fileName = made.text->utf8();
    EXPECT_EQ(lastComponent(made.path()), fileName + ".vhs");
    EXPECT_EQ(made.path(), scope.temp / (fileName + ".vhs"));  // the snapshot directory: the temporary one
    std::string expected = "Info.plist\n" + fileName + ".viewhierarchy.zip\n" +
                           "animation/walk.json\nfonts/Test.ttf\nimplementation.json\noriginal-frames-bounds.json\n"
                           "resolutions/390x844.json\nscreenshot-fullpage.png\nscreenshot.png\nsnapshot-info.json\n"
                           "supplementary.json\nsynopsis.txt\nthumbnail.jpg\n";
    EXPECT_EQ(unzipListing(made.path()), expected);
    EXPECT_EQ(zipfileListing(made.path()), expected);
    // Nothing of the package stays in the working directory but what serves every package: the
    // animations written at load, the fonts copied when the root was made, the request (until the
    // next package's replaces it) and the resolutions folder.
    EXPECT_EQ(workingDirectoryListing(scope),
              "animation\nanimation/walk.json\nfonts\nfonts/Test.ttf\nresolutions\nsnapshot-info.json\n");
    // The metadata went back to the caller and into Info.plist.
    ASSERT_TRUE(made.details);
    EXPECT_EQ(made.details->get<NSString>("FileName"_ns)->utf8(), fileName);
}

// The resolution documents handed over while they are made are written at once; the answer then
// settles the folder: the same bytes are not written twice, other bytes replace the early ones, and
// a document the answer does not hold is not in the package.
TEST_F(Packaging, ResolutionDocumentsHandedOverEarlyEndAsTheAnswerHasThem) {
    Inputs in = everything();
    in.resolutions = NSDictionary::dictionaryWithPairs({{"390x844"_ns, NSData::dataWithString(R"({"a":1})")},
                                                        {"375x812"_ns, NSData::dataWithString(R"({"b":2})")},
                                                        {"320x693"_ns, NSData::dataWithString(R"({"c":3})")}});
    in.handedOver = {{"390x844", ""},                 // the answer's own bytes
                     {"375x812", R"({"early":true})"},  // other bytes than the answer's
                     {"414x896", R"({"gone":true})"},   // not in the answer
                     {"../escape", R"({"x":0})"}};      // not a file name of the folder
    Outcome made = package(scope.root, in);
    ASSERT_TRUE(made.url) << (made.text ? made.text->utf8() : "");
    std::string out = dump_test::pythonOnFile(made.path(), R"PY(
import zipfile
z = zipfile.ZipFile(FILE)
for n in sorted(z.namelist()):
    if n.startswith('resolutions/') or 'escape' in n:
        print(n, z.read(n).decode())
)PY");
    EXPECT_EQ(out, "resolutions/320x693.json {\"c\":3}\n"
                   "resolutions/375x812.json {\"b\":2}\n"
                   "resolutions/390x844.json {\"a\":1}\n");
    EXPECT_EQ(workingDirectoryListing(scope),
              "animation\nanimation/walk.json\nfonts\nfonts/Test.ttf\nresolutions\nsnapshot-info.json\n");
}

TEST_F(Packaging, MembersHoldWhatTheyAreNamedFor) {
    Inputs in = everything();
    Ref<objc_object> payload = NSJSONSerialization::JSONObjectWithData(NSData::dataWithString(R"({"name": "Home", "fully": false})"), 0);
    in.info = VantoraSnapshotInfo::infoWithPayload(payload);
    Outcome made = package(scope.root, in);
    ASSERT_TRUE(made.url);
    std::string fileName = made.text->utf8();
    std::string out = dump_test::pythonOnFile(made.path(), R"PY(
import zipfile, io, json, plistlib
z = zipfile.ZipFile(FILE)
names = z.namelist()
inner = [n for n in names if n.endswith('.viewhierarchy.zip')][0]
iz = zipfile.ZipFile(io.BytesIO(z.read(inner)))
folder = inner[:-len('.zip')] + '/'
print('inner', all(n.startswith(folder) for n in iz.namelist()), folder + 'metadata' in iz.namelist(),
      folder + 'RequestResponses/Response_0' in iz.namelist())
info = plistlib.loads(z.read('Info.plist'))
print('info', info['FileName'] + '.vhs' == FILE.rsplit('/', 1)[1], info['VHSFormatVersion'])
print('request', json.loads(z.read('snapshot-info.json')))
print('supplementary', json.loads(z.read('supplementary.json'))['version'])
print('implementation', json.loads(z.read('implementation.json'))['classInformation'][0]['className'])
print('frames', json.loads(z.read('original-frames-bounds.json')))
print('synopsis', z.read('synopsis.txt').decode('utf-8'))
print('png', z.read('screenshot.png')[:4] == b'\x89PNG', z.read('screenshot-fullpage.png')[:4] == b'\x89PNG')
print('jpeg', z.read('thumbnail.jpg')[:2] == b'\xff\xd8')
info = z.getinfo('screenshot.png')
print('unix', info.create_system == 3, oct((info.external_attr >> 16) & 0o777) != '0o0', info.date_time[0] >= 2020)
)PY");
    EXPECT_EQ(out,
              "inner True True True\n"
              "info True 159.0\n"
              "request {'name': 'Home', 'resourceSeparation': False, 'fully': False, 'waitBeforeCapture': 0}\n"
              "supplementary 2\n"
              "implementation NSObject\n"
              "frames {'frame': '{{0, 0}, {30, 60}}'}\n"
              "synopsis <UIWindow> synopsis\n"
              "png True True\n"
              "jpeg True\n"
              "unix True True True\n");
}

// A package made frees its documents' texts, encodings and deflated members (megabytes, much of it
// made on the workers): the allocator's free pages are asked back, and go back once the app is idle.
TEST_F(Packaging, AMadePackageGivesItsPagesBackWhenTheAppIsIdle) {
    Outcome made = package(scope.root, everything());
    ASSERT_TRUE(made.url) << (made.text ? made.text->utf8() : "");
    EXPECT_TRUE(made.pagesBackAsked);
    EXPECT_TRUE(objc::runloop::runUntil([] { return !objc::memory::pagesBackPending(); }, 5));
}

TEST_F(Packaging, SecondPackageHoldsNothingOfTheFirst) {
    Outcome first = package(scope.root, everything());
    ASSERT_TRUE(first.url);
    Inputs plain;  // no screenshot, synopsis, frames or resolutions
    plain.fullPage = image(10, 10);  // a full-page screenshot alone is not written
    Outcome second = package(scope.root, plain);
    ASSERT_TRUE(second.url);
    std::string secondName = second.text->utf8();
    EXPECT_EQ(secondName, first.text->utf8() + "_2");
    // The empty resolutions folder stays and is stored as a folder entry.
    EXPECT_EQ(zipfileListing(second.path()), "Info.plist\n" + secondName + ".viewhierarchy.zip\n" +
                                                 "animation/walk.json\nfonts/Test.ttf\nimplementation.json\n"
                                                 "resolutions/\nsnapshot-info.json\nsupplementary.json\n");
}

// The working directory between packages: the fonts copied once, when the root was made, and
// present for every package; the request of the last package, which replaced the one before.
TEST_F(Packaging, TheWorkingDirectoryKeepsTheFontsAndTheLastRequest) {
    using FontsDump = test_support::Replacement<void(NSURL*, Ref<NSError>*)>;
    const auto& dumpSel = KZTCustomFontsDumper::sel::dumpToURL_error;
    int copies = 0;
    FontsDump counted(KZTCustomFontsDumper::class_(), dumpSel, [&](KZTCustomFontsDumper* self, NSURL* url, Ref<NSError>* error) {
        ++copies;
        counted.prev()(self, dumpSel, url, error);
    });
    std::string font = scope.workingDirectory() + "/fonts/Test.ttf";
    struct stat copied{};
    ASSERT_EQ(::stat(font.c_str(), &copied), 0);
    auto requestNamed = [](const char* name) {
        Ref<objc_object> payload = NSJSONSerialization::JSONObjectWithData(
            NSData::dataWithString(std::string(R"({"stitchMode": "RESIZE", "name": ")") + name + "\"}"), 0);
        return VantoraSnapshotInfo::infoWithPayload(payload);
    };
    Inputs first = everything();
    first.info = requestNamed("First");
    Inputs second;
    second.info = requestNamed("Second");
    for (const Inputs& in : {first, second}) {
        Outcome made = package(scope.root, in);
        ASSERT_TRUE(made.url) << (made.text ? made.text->utf8() : "");
        EXPECT_NE(zipfileListing(made.path()).find("fonts/Test.ttf\n"), std::string::npos);
    }
    EXPECT_EQ(copies, 0);
    struct stat now{};
    ASSERT_EQ(::stat(font.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, copied.st_ino);  // the same copy, not one made again
    Ref<NSData> request = NSData::dataWithContentsOfFile(NSStr(scope.workingDirectory() + "/snapshot-info.json"));
    ASSERT_TRUE(request);
    Ref<objc_object> parsed = NSJSONSerialization::JSONObjectWithData(request, 0);
    auto* written = objc::dyn<NSDictionary>(parsed.get());
    ASSERT_TRUE(written);
    EXPECT_EQ(objc::describe(written->objectForKey("name"_ns)), "Second");
}

// An app without fonts gets no fonts folder, and no package looks for the fonts again.
TEST(PackagingWithoutFonts, LooksForTheFontsOnce) {
    ASSERT_TRUE(ZvViewHierarchyDumper::sharedDumper()->isFrameworkLoaded());
    ScratchFolder app;  // an application bundle without a font
    NSFileManager::defaultManager()->copyItemAtPath(NSStr(TEST_SOURCE_DIR "/Vantora/fixtures/AppBundle/Info.plist"),
                                                    NSStr(app / "Info.plist"));
    NSBundle::setMainBundlePath(NSStr(app.path));
    struct MainBundleBack {
        ~MainBundleBack() { NSBundle::setMainBundlePath(nil); }
    } back;
    RootScope scope;
    dump_test::FixtureWindow fixture;
    objc::clock::VirtualScope virtualTime;
    using FontsDump = test_support::Replacement<void(NSURL*, Ref<NSError>*)>;
    const auto& dumpSel = KZTCustomFontsDumper::sel::dumpToURL_error;
    int looks = 0;
    FontsDump counted(KZTCustomFontsDumper::class_(), dumpSel, [&](KZTCustomFontsDumper* self, NSURL* url, Ref<NSError>* error) {
        ++looks;
        counted.prev()(self, dumpSel, url, error);
    });
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(package(scope.root, Inputs()).url);
    EXPECT_EQ(looks, 0);
    EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(NSStr(scope.workingDirectory() + "/fonts")));
}

TEST_F(Packaging, EmptyResolutionsMakeNoFolder) {
    Outcome made = package(scope.root, Inputs());
    ASSERT_TRUE(made.url);
    EXPECT_EQ(zipfileListing(made.path()).find("resolutions"), std::string::npos);
    EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(NSStr(scope.workingDirectory() + "/resolutions")));
}

// A resource the dump promised is waited for: the package is completed later, on the main queue.
TEST_F(Packaging, PromisedResourcesJoinThePackage) {
    const objc::Sel<bool(NSURL*, Ref<NSError>*)>& dumpSel = KZTSupplementaryDumper::sel::dumpSupplementaryPropertiesToURL_error;
    test_support::Replacement<bool(NSURL*, Ref<NSError>*)> promising(
        KZTSupplementaryDumper::class_(), dumpSel, [&](KZTSupplementaryDumper* self, NSURL* url, Ref<NSError>* error) {
            bool ok = promising.prev()(self, dumpSel, url, error);
            self->addPromiseForResourceWithID("page.webarchive"_ns);
            Ref<KZTSupplementaryDumper> dumper(self);
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 2'000'000'000), dispatch_get_main_queue(), [dumper] {
                dumper->resolveForResourceID("page.webarchive"_ns, NSData::dataWithString("archive"), nil);
            });
            return ok;
        });
    Outcome made = package(scope.root, Inputs());
    ASSERT_TRUE(made.url);
    EXPECT_FALSE(made.calledWithinTheCall);
    EXPECT_NE(zipfileListing(made.path()).find("page.webarchive\n"), std::string::npos);
    EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(NSStr(scope.workingDirectory() + "/page.webarchive")));
}

TEST_F(Packaging, NamesFromOutsideStayInTheSnapshotDirectory) {
    Inputs in;
    in.name = "../../escape/\x2F..\x2Fout"_ns;
    Outcome made = package(scope.root, in);
    ASSERT_TRUE(made.url);
    std::string name = made.text->utf8();
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(made.path(), scope.temp / (name + ".vhs"));
    EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(NSStr(made.path())));
}

// Where packages go: the folder MARQUEE_DIR names, made when missing; the temporary directory when
// it names a regular file.
struct DestinationCase {
    const char* what;
    bool regularFile;
};

const DestinationCase kDestinationCases[] = {
    {"MARQUEE_DIR naming a nested missing path gets the packages", false},
    {"MARQUEE_DIR naming a regular file sends them to the temporary directory", true},
};

class PackagingDestinations : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(PackagingDestinations, PackagesLandInTheSnapshotDirectory) {
    const DestinationCase& c = GetParam();
    ScratchFolder outside;
    std::string marquee = c.regularFile ? outside / "file" : outside / "runs/today/out";
    if (c.regularFile) NSFileManager::defaultManager()->createFileAtPath(NSStr(marquee), NSData::dataWithString("x"));
    RootScope scope({.marqueeDirectory = marquee.c_str()});
    dump_test::FixtureWindow fixture;
    Outcome made = package(scope.root, Inputs());
    ASSERT_TRUE(made.url) << (made.text ? made.text->utf8() : "");
    std::string folder = c.regularFile ? scope.temp.path : marquee;
    EXPECT_EQ(made.path(), folder + "/" + made.text->utf8() + ".vhs");
    EXPECT_NE(zipfileListing(made.path()).find("Info.plist\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, PackagingDestinations, ::testing::ValuesIn(kDestinationCases), test_support::NameFromWhat());

// Failures -----------------------------------------------------------------------------------------

const objc::Sel<bool(NSURL*, Ref<NSError>*)>& dumpHierarchySel() {
    return ZvViewHierarchyDumper::sel::dumpViewHierarchyToURL_error;
}

using HierarchyDump = test_support::Replacement<bool(NSURL*, Ref<NSError>*)>;
using ZipDirectory = test_support::Replacement<bool(NSString*, NSString*, bool)>;

// Each case breaks one step of the first package for the life of the returned object.
struct FailureCase {
    const char* what;
    std::function<std::shared_ptr<void>()> breakStep;
    std::string message;
    std::string details;       // sorted JSON; "<path>" stands for the archive's path
    std::string pathSuffix;    // of the details' "path", after the file name
};

std::shared_ptr<void> zipFails(bool keepingDirectoryName) {
    Class meta = objc::object_getClass(KZTZipArchive::class_());
    const auto& zipSel = KZTZipArchive::sel::zipDirectory_toArchiveAtPath_keepingDirectoryName;
    auto replacement = std::make_shared<std::unique_ptr<ZipDirectory>>();
    std::unique_ptr<ZipDirectory>* holder = replacement.get();  // lives as long as the replacement
    *replacement = std::make_unique<ZipDirectory>(meta, zipSel, [holder, keepingDirectoryName, &zipSel](id self, NSString* dir, NSString* archive, bool keep) {
        // Half an archive is written before the failure.
        if (keep == keepingDirectoryName) {
            NSFileManager::defaultManager()->createFileAtPath(Ref<NSString>(archive), NSData::dataWithString("PK"));
            return false;
        }
        return (*holder)->prev()(self, zipSel, dir, archive, keep);
    });
    return replacement;
}

const FailureCase kFailureCases[] = {
    {"the hierarchy dump raises",
     [] {
         return std::make_shared<HierarchyDump>(ZvViewHierarchyDumper::class_(), dumpHierarchySel(),
                                                [](id, NSURL*, Ref<NSError>*) -> bool {
                                                    NSException::exceptionWithName(
                                                        NSInternalInconsistencyException, "service went away"_ns,
                                                        NSDictionary::dictionaryWithPairs({{"where"_ns, "hub"_ns}}))
                                                        ->raise();
                                                });
     },
     "service went away", R"({"where":"hub"})", ""},
    {"no hierarchy document is written",
     [] {
         return std::make_shared<HierarchyDump>(ZvViewHierarchyDumper::class_(), dumpHierarchySel(),
                                                [](id, NSURL*, Ref<NSError>* error) -> bool {
                                                    *error = NSError::errorWithDescription("test"_ns, 1, "no service");
                                                    return false;
                                                });
     },
     "no service", R"({"NSLocalizedDescription":"no service"})", ""},
    {"the hierarchy document has no first answer",
     [] {
         return std::make_shared<HierarchyDump>(ZvViewHierarchyDumper::class_(), dumpHierarchySel(),
                                                [](id, NSURL* url, Ref<NSError>* error) -> bool {
                                                    NSFileManager::defaultManager()->createDirectoryAtURL(
                                                        url->URLByAppendingPathComponent("RequestResponses"), true, nil);
                                                    *error = NSError::errorWithDescription("test"_ns, 2, "first request refused");
                                                    return false;
                                                });
     },
     "first request refused", R"({"NSLocalizedDescription":"first request refused"})", ""},
    {"the hierarchy zip fails", [] { return zipFails(true); }, "zip error", R"({"error":"zip error","path":"<path>"})",
     ".viewhierarchy.zip"},
    {"the package zip fails", [] { return zipFails(false); }, "zip error", R"({"error":"zip error","path":"<path>"})",
     ".vhs"},
};

class PackagingFailures : public Packaging, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PackagingFailures, FailureIsReportedAndLeavesNothingBehind) {
    const FailureCase& c = GetParam();
    objc::log::clear();
    Outcome failed;
    {
        std::shared_ptr<void> broken = c.breakStep();
        failed = package(scope.root, everything());
    }
    EXPECT_EQ(failed.calls, 1);
    EXPECT_FALSE(failed.url);
    ASSERT_TRUE(failed.text);
    EXPECT_EQ(failed.text->utf8(), c.message);
    EXPECT_EQ(failed.postCaptures, 1);  // the registered objects leave their capture state
    EXPECT_TRUE(failed.pagesBackAsked);  // what it made on the way is freed: its pages go back when idle
    std::string details = c.details;
    if (size_t at = details.find("<path>"); at != std::string::npos) {
        ASSERT_TRUE(failed.details);
        std::string path = failed.details->get<NSString>("path"_ns)->utf8();
        EXPECT_EQ(path.substr(path.size() - c.pathSuffix.size()), c.pathSuffix);
        EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(NSStr(path)));  // no half archive
        std::string escaped;  // the JSON writer escapes "/"
        for (char ch : path) escaped += ch == '/' ? std::string("\\/") : std::string(1, ch);
        details.replace(at, 6, escaped);
    }
    EXPECT_EQ(failed.detailsJSON(), details);
    if (c.message == "service went away") {
        EXPECT_TRUE(objc::log::contains("Vantora_iOS dump failed, reason: service went away"));
    }
    EXPECT_FALSE(ZvViewHierarchyDumper::sharedDumper()->phase1Response());
    // Nothing of the failed package is in the working directory, and the next package is whole
    // and holds none of it.
    std::string left = workingDirectoryListing(scope);
    EXPECT_EQ(left.find("screenshot"), std::string::npos) << left;
    EXPECT_EQ(left.find(".viewhierarchy"), std::string::npos) << left;
    EXPECT_EQ(left.find("390x844"), std::string::npos) << left;
    Outcome next = package(scope.root, Inputs());
    ASSERT_TRUE(next.url) << (next.text ? next.text->utf8() : "");
    std::string listing = zipfileListing(next.path());
    EXPECT_EQ(listing, "Info.plist\n" + next.text->utf8() + ".viewhierarchy.zip\n" +
                           "animation/walk.json\nfonts/Test.ttf\nimplementation.json\n" +
                           (left.find("resolutions") != std::string::npos ? "resolutions/\n" : "") +
                           "snapshot-info.json\nsupplementary.json\n");
    // The failed package drew a value of the name's counter too.
    EXPECT_EQ(next.text->utf8().substr(next.text->utf8().size() - 7), "_Home_2");
}

INSTANTIATE_TEST_SUITE_P(Table, PackagingFailures, ::testing::ValuesIn(kFailureCases), test_support::NameFromWhat());

// An image view held on its last frame for the capture animates again when the package fails.
TEST_F(Packaging, AFrozenImageViewResumesWhenThePackageFails) {
    Ref<UIImageView> view = objc::init(UIImageView::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 0, 4, 4));
    fixture.controller->view()->addSubview(view);
    Ref<UIImage> still = image(4, 4), first = image(2, 2), last = image(3, 3);
    view->setImage(still);
    Ref<NSArray> frames = NSArray::of(first, last);
    objc::send(view.get(), UIImageView::sel::setAnimationImages, frames.get());
    view->startAnimating();
    NSNotificationCenter::defaultCenter()->postNotificationName(KZTPreCaptureNotification, nullptr);
    ASSERT_FALSE(view->isAnimating());
    Ref<UIImage> shown = view->image();
    ASSERT_EQ(shown.get(), last.get());
    Outcome failed;
    {
        HierarchyDump broken(ZvViewHierarchyDumper::class_(), dumpHierarchySel(), [](id, NSURL*, Ref<NSError>* error) -> bool {
            *error = NSError::errorWithDescription("test"_ns, 1, "no service");
            return false;
        });
        failed = package(scope.root, everything());
    }
    ASSERT_EQ(failed.calls, 1);
    EXPECT_FALSE(failed.url);
    EXPECT_TRUE(view->isAnimating());
    shown = view->image();
    EXPECT_EQ(shown.get(), still.get());
    view->stopAnimating();
    view->removeFromSuperview();
}

// Collections ----------------------------------------------------------------------------------------

TEST_F(Packaging, CollectionGathersThePackagesAndTheFullScrollScreenshot) {
    Outcome first = package(scope.root, Inputs());
    Outcome second = package(scope.root, Inputs());
    ASSERT_TRUE(first.url);
    ASSERT_TRUE(second.url);
    Ref<NSArray> urls = NSArray::of(first.url, second.url);
    Ref<UIImage> fullScroll = image(30, 300);
    Ref<UITraitCollection> light = UITraitCollection::traitCollectionWithUserInterfaceStyle(UIUserInterfaceStyleLight);
    objc::send(scope.root, Vantora_iOS_main::sel::dumpVHSCollectionWithName, "Home"_ns, urls.get(), fullScroll.get(), 1L, light.get());
    Ref<NSArray> made = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(NSStr(scope.temp / "Collections"));
    ASSERT_TRUE(made);
    ASSERT_EQ(made->count(), 1u);
    std::string collection = made->at<NSString>(0)->utf8();
    EXPECT_EQ(collection, withoutSuffix(lastComponent(first.path()), ".vhs") + "_3.vhscollection");
    EXPECT_EQ(zipfileListing(scope.temp / ("Collections/" + collection)),
              lastComponent(first.path()) + "\n" + lastComponent(second.path()) + "\nfullscroll-screenshot.png\n");
    // The packages are still to be handed to the runner; the full-scroll PNG lives on in the collection.
    EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(NSStr(first.path())));
    EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(NSStr(second.path())));
    EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(NSStr(scope.temp / "fullscroll-screenshot.png")));
}

TEST_F(Packaging, CollectionWithoutFullScrollScreenshotIsLogged) {
    Outcome first = package(scope.root, Inputs());
    ASSERT_TRUE(first.url);
    objc::log::clear();
    Ref<NSArray> urls = NSArray::of(first.url);
    Ref<UITraitCollection> light = UITraitCollection::traitCollectionWithUserInterfaceStyle(UIUserInterfaceStyleLight);
    objc::send(scope.root, Vantora_iOS_main::sel::dumpVHSCollectionWithName, "Home"_ns, urls.get(),
               static_cast<UIImage*>(nullptr), 1L, light.get());
    std::string collection = withoutSuffix(lastComponent(first.path()), ".vhs") + "_2.vhscollection";
    EXPECT_TRUE(objc::log::contains("zip error - failed archiving VHS collection at path " + collection));
    // The archive holds what could be added, and nothing is removed.
    EXPECT_EQ(zipfileListing(scope.temp / ("Collections/" + collection)), lastComponent(first.path()) + "\n");
    EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(NSStr(first.path())));
}

}  // namespace

// Where the library keeps what it makes ---------------------------------------------------------------

namespace {

unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 01;
}

// Every path below the folder whose mode gives the group or others anything, one a line.
std::string openToOthers(const std::string& folder) {
    std::string out;
    Ref<NSArray> paths = NSFileManager::defaultManager()->subpathsOfDirectoryAtPath(NSStr(folder));
    if (paths)
        for (auto* p : paths->of<NSString>())
            if (unsigned mode = modeOf(folder + "/" + p->utf8()); mode & 077) out += p->utf8() + " " + std::to_string(mode) + "\n";
    return out;
}

// The members of the archive whose recorded permissions give the group or others anything.
std::string membersOpenToOthers(const std::string& archive) {
    return dump_test::pythonOnFile(archive, "import zipfile\n"
                                            "for i in zipfile.ZipFile(FILE).infolist():\n"
                                            "    if (i.external_attr >> 16) & 0o077: print(i.filename, oct(i.external_attr >> 16))\n");
}

}  // namespace

// In the shared temporary folder what the library makes is the user's alone: its working folder and
// everything in it (so every member of a package too), the packages, collections and screenshots it
// keeps there and their folders. In folders the user names, the user's own modes.
TEST_F(Packaging, WhatItMakesInTheTemporaryFolderIsTheUsersAlone) {
    Outcome made = package(scope.root, everything());
    ASSERT_TRUE(made.url) << (made.text ? made.text->utf8() : "");
    EXPECT_EQ(made.path(), scope.temp / (made.text->utf8() + ".vhs"));
    EXPECT_EQ(modeOf(made.path()), 0600u);
    EXPECT_EQ(membersOpenToOthers(made.path()), "");
    EXPECT_EQ(modeOf(scope.workingDirectory()), 0700u);
    EXPECT_EQ(openToOthers(scope.workingDirectory()), "");  // the fonts, the animations, the request

    Ref<UITraitCollection> light = UITraitCollection::traitCollectionWithUserInterfaceStyle(UIUserInterfaceStyleLight);
    Ref<NSArray> urls = NSArray::of(made.url);
    Ref<UIImage> fullScroll = image(30, 90), small = image(4, 4);
    objc::send(scope.root, Vantora_iOS_main::sel::dumpVHSCollectionWithName, "Home"_ns, urls.get(), fullScroll.get(), 1L,
               light.get());
    EXPECT_EQ(modeOf(scope.temp / "Collections"), 0700u);
    EXPECT_EQ(openToOthers(scope.temp / "Collections"), "");
    Ref<NSURL> shot = scope.root->dumpScreenshot(small, "Home"_ns, 1, light);
    ASSERT_TRUE(shot);
    EXPECT_EQ(modeOf(shot->path()->utf8()), 0600u);

    // The same made where the user says: the user's modes there.
    ScratchFolder out;
    RootScope named({.marqueeDirectory = (out / "packages").c_str(), .screenshotDirectory = (out / "shots").c_str()});
    Outcome kept = package(named.root, Inputs());
    ASSERT_TRUE(kept.url);
    EXPECT_EQ(kept.path(), out / ("packages/" + kept.text->utf8() + ".vhs"));
    EXPECT_EQ(modeOf(kept.path()), 0644u & ~0022u);
    Ref<NSURL> namedShot = named.root->dumpScreenshot(small, "Home"_ns, 1, light);
    ASSERT_TRUE(namedShot);
    EXPECT_EQ(modeOf(namedShot->path()->utf8()), 0644u & ~0022u);
    EXPECT_EQ(modeOf(named.workingDirectory()), 0700u);
}

// A capture without a working folder of its own fails, saying why, and touches nothing: none can be
// made in the temporary folder (the reason names the folder and the cause), or the folder was
// replaced by a link to another folder under the running app. Once one can be had, captures work.
TEST(PackagingWorkingFolder, ACaptureWithoutAFolderOfItsOwnFailsSayingWhy) {
    ASSERT_TRUE(ZvViewHierarchyDumper::sharedDumper()->isFrameworkLoaded());
    dump_test::FixtureWindow fixture;
    objc::clock::VirtualScope virtualTime;
    ScratchFolder temp, elsewhere;
    NSFileManager* files = NSFileManager::defaultManager();
    files->createFileAtPath(NSStr(temp / "file"), NSData::dataWithString("a file"));
    packaging_test::ScopedEnv tmpdir("TMPDIR", temp / "file/tmp");
    objc::log::clear();
    Ref<Vantora_iOS_main> root = Vantora_iOS_main::allocInit(NSObject::sel::init);
    EXPECT_FALSE(root->kztLibTempDirectoryURL());
    EXPECT_TRUE(objc::log::contains("Vantora_iOS has no working folder: the temporary folder " + temp.path +
                                    "/file/tmp cannot be made: Not a directory"));
    Outcome failed = package(root, Inputs());
    EXPECT_EQ(failed.calls, 1);
    EXPECT_FALSE(failed.url);
    ASSERT_TRUE(failed.text);
    EXPECT_EQ(failed.text->utf8(), "Vantora_iOS cannot make a package: the temporary folder " + temp.path +
                                       "/file/tmp cannot be made: Not a directory");

    // A temporary folder that can be made: the next capture has its folder.
    ::unlink((temp / "file").c_str());
    Outcome made = package(root, Inputs());
    ASSERT_TRUE(made.url) << (made.text ? made.text->utf8() : "");
    std::string working = temp / "file/tmp/Vantora-iOS";
    EXPECT_EQ(root->kztLibTempDirectoryURL()->path()->utf8(), working);

    // The folder replaced by a link to another: nothing is read, written or removed through it.
    files->createFileAtPath(NSStr(elsewhere / "secret.txt"), NSData::dataWithString("secret"));
    files->createFileAtPath(NSStr(elsewhere / "Info.plist"), NSData::dataWithString("theirs"));
    ASSERT_TRUE(files->removeItemAtPath(NSStr(working)));
    ASSERT_EQ(::symlink(elsewhere.path.c_str(), working.c_str()), 0);
    Outcome refused = package(root, everything());
    EXPECT_FALSE(refused.url);
    ASSERT_TRUE(refused.text);
    EXPECT_EQ(refused.text->utf8(), "Vantora_iOS cannot make a package: its working folder " + working +
                                        " is no longer a folder of this user");
    Ref<NSArray> there = files->contentsOfDirectoryAtPath(NSStr(elsewhere.path));
    EXPECT_EQ(there ? there->componentsJoinedByString(",")->utf8() : "", "Info.plist,secret.txt");
    EXPECT_EQ(NSString::stringWithContentsOfFile(NSStr(elsewhere / "Info.plist"), NSUTF8StringEncoding)->utf8(), "theirs");
}
