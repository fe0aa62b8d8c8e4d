// Vantora_iOS_main: the load line and version, the shared instance, the working directory and its
// fonts, the snapshot, screenshot, Collections and Baselines folders chosen from the environment,
// and the stand-alone screenshot files.
#include <gtest/gtest.h>

#include <unistd.h>

#include "Foundation/NSLog.h"
#include "Packaging/KZTClaims.h"
#include "PackagingTestSupport.h"
#include "UIKit/UIGraphics.h"
#include "support/TestNames.h"

namespace {

using packaging_test::FontAppBundle;
using packaging_test::RootScope;
using packaging_test::RootSettings;
using packaging_test::ScopedEnv;
using packaging_test::ScratchFolder;

std::string pathOf(const Ref<NSURL>& url) {
    if (!url) return "<nil>";
    std::string p = url->path()->utf8();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string textOf(const std::string& path) {
    Ref<NSData> data = NSData::dataWithContentsOfFile(NSStr(path));
    return data ? std::string(reinterpret_cast<const char*>(data->bytes()), data->length()) : "<none>";
}

bool isFolder(const std::string& path) {
    bool folder = false;
    return NSFileManager::defaultManager()->fileExistsAtPath(NSStr(path), &folder) && folder;
}

Ref<UIImage> rootSmallImage() {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(4, 3), false, 1);
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

TEST(LibraryRoot, LoadLineNamesTheLibrarysVersion) {
    EXPECT_EQ(Vantora_iOS_main::versionString()->utf8(), "2.3.41");
    // A fresh process: the line was written while the library loaded, before any test ran.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(objc::log::contains("Vantora_iOS 2.3.41 loaded") ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(LibraryRoot, SharedInstanceIsMadeOnceWithItsWorkingDirectory) {
    // The shared instance keeps the working directory it was made with for the rest of the process,
    // so its temporary folder lives as long (a repeated run finds the instance again).
    static ScratchFolder temp;
    ScopedEnv tmpdir("TMPDIR", temp.path);
    Vantora_iOS_main* shared = Vantora_iOS_main::sharedKZT();
    ASSERT_TRUE(shared);
    EXPECT_EQ(Vantora_iOS_main::sharedKZT(), shared);
    Ref<NSURL> work = shared->kztLibTempDirectoryURL();
    EXPECT_TRUE(isFolder(pathOf(work)));
    EXPECT_EQ(work->lastPathComponent()->utf8(), "Vantora-iOS");
    // The working directory is computed anew from the temporary directory on every call.
    EXPECT_EQ(pathOf(Vantora_iOS_main::getTempDirectoryURL()), temp / "Vantora-iOS");
}

TEST(LibraryRoot, WorkingDirectoryGetsTheApplicationsFonts) {
    FontAppBundle app;
    RootScope scope;
    EXPECT_TRUE(isFolder(scope.workingDirectory()));
    EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(NSStr(scope.workingDirectory() + "/fonts/Test.ttf")));
    EXPECT_EQ(pathOf(scope.root->kztLibTempDirectoryURL()), scope.workingDirectory());
}

// The working directory among other processes' -----------------------------------------------------

// What is at "Vantora-iOS" in the temporary folder before the process first asks for its working
// directory.
enum class Before { Nothing, LeftFolder, HeldByAnother, FileThere, LinkToAFolder };

struct WorkingFolderCase {
    const char* what;
    Before before;
    const char* chosen;  // the working directory's name
};

const WorkingFolderCase kWorkingFolderCases[] = {
    {"nothing there: Vantora-iOS", Before::Nothing, "Vantora-iOS"},
    {"a folder an ended process left: taken and emptied", Before::LeftFolder, "Vantora-iOS"},
    {"a folder another live process works in: the next one", Before::HeldByAnother, "Vantora-iOS-2"},
    {"a file of that name: passed over and kept", Before::FileThere, "Vantora-iOS-2"},
    {"a link to another folder: passed over, that folder kept", Before::LinkToAFolder, "Vantora-iOS-2"},
};

class LibraryRootWorkingFolders : public ::testing::TestWithParam<WorkingFolderCase> {};

TEST_P(LibraryRootWorkingFolders, TakesOneOfItsOwn) {
    const WorkingFolderCase& c = GetParam();
    ScratchFolder temp, elsewhere;
    ScopedEnv tmpdir("TMPDIR", temp.path);
    NSFileManager* files = NSFileManager::defaultManager();
    std::string first = temp / "Vantora-iOS";
    std::string keep = elsewhere / "keep.txt";
    files->createFileAtPath(NSStr(keep), NSData::dataWithString("another's"));
    switch (c.before) {
    case Before::Nothing: break;
    case Before::LeftFolder:
        files->createDirectoryAtPath(NSStr(first + "/fonts"), true, nil);
        files->createFileAtPath(NSStr(first + "/screenshot.png"), NSData::dataWithString("left"));
        break;
    case Before::HeldByAnother: ASSERT_TRUE(kzt::claimPath(first)); break;
    case Before::FileThere: files->createFileAtPath(NSStr(first), NSData::dataWithString("a file")); break;
    case Before::LinkToAFolder: ASSERT_EQ(::symlink(elsewhere.path.c_str(), first.c_str()), 0); break;
    }
    std::string chosen = pathOf(Vantora_iOS_main::getTempDirectoryURL());
    EXPECT_EQ(chosen, temp / c.chosen);
    // The same for the rest of the process.
    EXPECT_EQ(pathOf(Vantora_iOS_main::getTempDirectoryURL()), chosen);
    if (c.before == Before::LeftFolder) {
        Ref<NSArray> left = files->contentsOfDirectoryAtPath(NSStr(first));
        EXPECT_TRUE(left && left->count() == 0);
    }
    if (c.before == Before::FileThere) {
        EXPECT_EQ(textOf(first), "a file");
    }
    EXPECT_EQ(textOf(keep), "another's");
    if (c.before == Before::HeldByAnother) kzt::releasePath(first);
}

INSTANTIATE_TEST_SUITE_P(Table, LibraryRootWorkingFolders, ::testing::ValuesIn(kWorkingFolderCases),
                         test_support::NameFromWhat());

// Folders chosen from the environment --------------------------------------------------------------

enum class Place { Unset, MissingNested, ExistingFolder, RegularFile };

struct FolderCase {
    const char* what;
    const char* variable;  // "MARQUEE_DIR" or "SCREENSHOT_DIR"
    Place place;
    bool usesThePlace;  // else the temporary directory itself
};

const FolderCase kFolderCases[] = {
    {"snapshots without MARQUEE_DIR go to the temporary directory", "MARQUEE_DIR", Place::Unset, false},
    {"MARQUEE_DIR naming a nested missing path is made and used", "MARQUEE_DIR", Place::MissingNested, true},
    {"MARQUEE_DIR naming a folder is used", "MARQUEE_DIR", Place::ExistingFolder, true},
    {"MARQUEE_DIR naming a regular file leaves the temporary directory", "MARQUEE_DIR", Place::RegularFile, false},
    {"screenshots without SCREENSHOT_DIR go to the temporary directory", "SCREENSHOT_DIR", Place::Unset, false},
    {"SCREENSHOT_DIR naming a nested missing path is made and used", "SCREENSHOT_DIR", Place::MissingNested, true},
    {"SCREENSHOT_DIR naming a regular file leaves the temporary directory", "SCREENSHOT_DIR", Place::RegularFile, false},
};

class LibraryRootFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(LibraryRootFolders, ChoosesTheFolder) {
    const FolderCase& c = GetParam();
    ScratchFolder outside;
    std::string place;
    switch (c.place) {
        case Place::Unset: break;
        case Place::MissingNested: place = outside / "a/b/c"; break;
        case Place::ExistingFolder: place = outside.path; break;
        case Place::RegularFile:
            place = outside / "file";
            NSFileManager::defaultManager()->createFileAtPath(NSStr(place), NSData::dataWithString("x"));
            break;
    }
    bool marquee = std::string(c.variable) == "MARQUEE_DIR";
    RootSettings settings;
    (marquee ? settings.marqueeDirectory : settings.screenshotDirectory) = place.empty() ? nullptr : place.c_str();
    RootScope scope(settings);
    Ref<NSURL> chosen = marquee ? scope.root->snapshotDirectoryURL() : scope.root->screenshotDirectoryURL();
    EXPECT_EQ(pathOf(chosen), c.usesThePlace ? place : scope.temp.path);
    if (c.usesThePlace) {
        EXPECT_TRUE(isFolder(place));
    }
    // Kept once resolved: the environment is not read again.
    ScopedEnv later(c.variable, (outside / "later").c_str());
    Ref<NSURL> again = marquee ? scope.root->snapshotDirectoryURL() : scope.root->screenshotDirectoryURL();
    EXPECT_EQ(pathOf(again), pathOf(chosen));
}

INSTANTIATE_TEST_SUITE_P(Table, LibraryRootFolders, ::testing::ValuesIn(kFolderCases), test_support::NameFromWhat());

TEST(LibraryRoot, CollectionsAndBaselinesAreKeptOnlyOnceTheyExist) {
    ScratchFolder out;
    RootScope scope({.marqueeDirectory = out.path.c_str()});
    // A file where the Collections folder belongs: nothing is kept, and the next read tries again.
    NSFileManager::defaultManager()->createFileAtPath(NSStr(out / "Collections"), NSData::dataWithString("x"));
    EXPECT_FALSE(scope.root->snapshotCollectionsDirectoryURL());
    NSFileManager::defaultManager()->removeItemAtPath(NSStr(out / "Collections"));
    EXPECT_EQ(pathOf(scope.root->snapshotCollectionsDirectoryURL()), out / "Collections");
    EXPECT_TRUE(isFolder(out / "Collections"));
    EXPECT_EQ(pathOf(scope.root->baselinesDirectoryURL()), out / "Baselines");
    EXPECT_TRUE(isFolder(out / "Baselines"));
}

TEST(LibraryRoot, ScreenshotOnlyNeedsMarqueeDir) {
    ScratchFolder out;
    {
        RootScope scope({.marqueeDirectory = out.path.c_str(), .screenshotOnly = "YES"});
        EXPECT_TRUE(scope.root->screenshotOnly());
    }
    {
        RootScope scope({.screenshotOnly = "YES"});
        EXPECT_FALSE(scope.root->screenshotOnly());
    }
    {
        RootScope scope({.marqueeDirectory = out.path.c_str(), .screenshotOnly = "yes"});
        EXPECT_FALSE(scope.root->screenshotOnly());
    }
}

// Stand-alone screenshots ----------------------------------------------------------------------------

TEST(LibraryRoot, ScreenshotsOfOneNameAreNumbered) {
    ScratchFolder shots;
    RootScope scope({.screenshotDirectory = shots.path.c_str()});
    Ref<UIImage> image = rootSmallImage();
    Ref<UITraitCollection> light = UITraitCollection::traitCollectionWithUserInterfaceStyle(UIUserInterfaceStyleLight);
    Ref<NSURL> first = scope.root->dumpScreenshot(image, "Home"_ns, 1, light);
    Ref<NSURL> second = scope.root->dumpScreenshot(image, "Home"_ns, "iPad13,18"_ns, 1, light);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(pathOf(first->URLByDeletingLastPathComponent()), shots.path);
    std::string firstName = first->lastPathComponent()->utf8();
    std::string secondName = second->lastPathComponent()->utf8();
    EXPECT_EQ(firstName.substr(firstName.size() - 9), "_Home.png");
    EXPECT_EQ(secondName.substr(secondName.size() - 11), "_Home_2.png");
    EXPECT_NE(secondName.find("_iPad13,18_"), std::string::npos);
    std::string kind = dump_test::pythonOnFile(pathOf(first), "print(open(FILE, 'rb').read()[:8] == b'\\x89PNG\\r\\n\\x1a\\n')\n");
    EXPECT_EQ(kind, "True\n");
}

// A screenshot that cannot be written is reported as missing, not as a file that is not there.
TEST(LibraryRoot, AScreenshotThatCannotBeWrittenHasNoAddress) {
    ScratchFolder shots;
    RootScope scope({.screenshotDirectory = shots.path.c_str()});
    Ref<UIImage> empty = UIImage::new_();  // no bitmap, no PNG encoding
    Ref<UITraitCollection> light = UITraitCollection::traitCollectionWithUserInterfaceStyle(UIUserInterfaceStyleLight);
    EXPECT_FALSE(scope.root->dumpScreenshot(empty, "Home"_ns, 1, light));
    Ref<NSArray> written = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(NSStr(shots.path));
    EXPECT_EQ(written->count(), 0u);
}

}  // namespace
