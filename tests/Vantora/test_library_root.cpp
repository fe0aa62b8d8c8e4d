// Vantora_iOS_main: the load line and version, the shared instance, the working directory and its
// fonts, the snapshot, screenshot, Collections and Baselines folders chosen from the environment,
// and the stand-alone screenshot files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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
enum class Before { Nothing, LeftFolder, HeldByAnother, FileThere, LinkToAFolder, EveryNameHeldAndALink, SharedNotSticky };

struct WorkingFolderCase {
    const char* what;
    Before before;
    const char* chosen;  // the working directory's name; nullptr for none
    const char* reason;  // what the log says when there is none, after the temporary folder's path
};

const WorkingFolderCase kWorkingFolderCases[] = {
    {"nothing there: Vantora-iOS", Before::Nothing, "Vantora-iOS", nullptr},
    {"a folder an ended process left: taken and emptied", Before::LeftFolder, "Vantora-iOS", nullptr},
    {"a folder another live process works in: the next one", Before::HeldByAnother, "Vantora-iOS-2", nullptr},
    {"a file of that name: passed over and kept", Before::FileThere, "Vantora-iOS-2", nullptr},
    {"a link to another folder: passed over, that folder kept", Before::LinkToAFolder, "Vantora-iOS-2", nullptr},
    {"every name held and a link at the first: none, the link's folder untouched", Before::EveryNameHeldAndALink, nullptr,
     ", from Vantora-iOS to Vantora-iOS-1000, is held by another process or is not a folder of this user"},
    {"a temporary folder every user may write, not sticky: none", Before::SharedNotSticky, nullptr,
     " may be written by every user and is not sticky: another user could replace the library's folders there"},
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
        ::chmod(first.c_str(), 0755);  // as the library made them before
        break;
    case Before::HeldByAnother: ASSERT_TRUE(kzt::claimPath(first)); break;
    case Before::FileThere: files->createFileAtPath(NSStr(first), NSData::dataWithString("a file")); break;
    case Before::LinkToAFolder: ASSERT_EQ(::symlink(elsewhere.path.c_str(), first.c_str()), 0); break;
    case Before::EveryNameHeldAndALink:
        // Any local user may bind the claims' addresses.
        ASSERT_EQ(::symlink(elsewhere.path.c_str(), first.c_str()), 0);
        for (int slot = 1; slot <= kzt::kWorkingFolderSlots; ++slot)
            ASSERT_TRUE(kzt::claimPath(slot == 1 ? first : first + "-" + std::to_string(slot)));
        break;
    case Before::SharedNotSticky: ::chmod(temp.path.c_str(), 0777); break;
    }
    ::chmod(elsewhere.path.c_str(), 0755);
    objc::log::clear();
    std::string chosen = pathOf(Vantora_iOS_main::getTempDirectoryURL());
    if (c.before == Before::EveryNameHeldAndALink)
        for (int slot = 1; slot <= kzt::kWorkingFolderSlots; ++slot)
            kzt::releasePath(slot == 1 ? first : first + "-" + std::to_string(slot));
    ::chmod(temp.path.c_str(), 0700);
    if (!c.chosen) {
        EXPECT_EQ(chosen, "<nil>");
        EXPECT_TRUE(objc::log::contains("Vantora_iOS has no working folder: " +
                                        std::string(c.before == Before::SharedNotSticky ? "the temporary folder "
                                                                                        : "every name of its working folder in ") +
                                        temp.path + c.reason));
        EXPECT_EQ(textOf(keep), "another's");
        struct stat st {};
        EXPECT_TRUE(::stat(elsewhere.path.c_str(), &st) == 0 && (st.st_mode & 0777) == 0755);
        Ref<NSArray> inTemp = files->contentsOfDirectoryAtPath(NSStr(temp.path));
        EXPECT_EQ(inTemp ? inTemp->componentsJoinedByString(",")->utf8() : "",
                  c.before == Before::SharedNotSticky ? "" : "Vantora-iOS");
        return;
    }
    EXPECT_EQ(chosen, temp / c.chosen);
    // The same for the rest of the process, for the user alone.
    EXPECT_EQ(pathOf(Vantora_iOS_main::getTempDirectoryURL()), chosen);
    struct stat st {};
    EXPECT_TRUE(::lstat(chosen.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700) << chosen;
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

// Where the system allows no claim (here no descriptor is left for the claim's socket), the library
// works as if it were alone, and says once why, in words.
TEST(LibraryRoot, WithoutClaimsItSaysWhyInWords) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ScratchFolder folder;
            // The same calls once with descriptors to spare (the sanitizers check each kind of object
            // once, through a pipe of their own).
            bool warm = kzt::claimPath(folder / "warm.vhs") && !kzt::claimPath(folder / "warm.vhs");
            objc::log::clear();
            struct rlimit limit {};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            const rlim_t was = limit.rlim_cur;
            int highest = 0;
            for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
                highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
            limit.rlim_cur = static_cast<rlim_t>(highest) + 1;
            ::setrlimit(RLIMIT_NOFILE, &limit);
            std::vector<int> spent;
            for (int fd; (fd = ::dup(2)) >= 0;) spent.push_back(fd);
            bool alone = kzt::claimPath(folder / "a.vhs") && kzt::claimPath(folder / "a.vhs");
            for (int fd : spent) ::close(fd);
            limit.rlim_cur = was;
            ::setrlimit(RLIMIT_NOFILE, &limit);
            bool said = objc::log::contains("Vantora_iOS cannot claim its files here (a socket of its own refused: Too many "
                                            "open files): it works as if no other process captured beside it");
            std::exit(warm && alone && said ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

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

// In a folder that other processes write, a name whose file another process made since this one
// started is passed over, even once that process has ended (here the test writes it); this process's
// own file, and one an earlier run left before this process started, are written over. The hidden
// files a killed writer left there go; a live process's stay.
TEST(LibraryRoot, NamesInASharedFolderStayTheirMakersOnceTheyHaveEnded) {
    ScratchFolder shots;
    ScopedEnv tmpdir("TMPDIR", shots.path);  // the screenshot folder stays while the roots come and go
    Ref<UIImage> image = rootSmallImage();
    Ref<UITraitCollection> light = UITraitCollection::traitCollectionWithUserInterfaceStyle(UIUserInterfaceStyleLight);
    std::string home;
    {
        RootScope scope({.screenshotDirectory = shots.path.c_str()});
        Ref<NSURL> first = scope.root->dumpScreenshot(image, "Home"_ns, 1, light);
        ASSERT_TRUE(first);
        home = pathOf(first);
    }
    ASSERT_TRUE(home.ends_with("_Home.png")) << home;
    std::string base = home.substr(0, home.size() - 9);
    NSFileManager* files = NSFileManager::defaultManager();
    files->createFileAtPath(NSStr(base + "_Other.png"), NSData::dataWithString("another's"));
    pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    std::string name = base.substr(base.rfind('/') + 1);
    std::string abandoned = shots / ("." + name + "_Plain.png." + std::to_string(gone) + ".7.0a1b2c3d.tmp");
    std::string living = shots / ("." + name + "_Plain.png." + std::to_string(::getppid()) + ".7.0a1b2c3d.tmp");
    files->createFileAtPath(NSStr(abandoned), NSData::dataWithString("half"));
    files->createFileAtPath(NSStr(living), NSData::dataWithString("half"));

    RootScope scope({.screenshotDirectory = shots.path.c_str()});
    Ref<NSURL> other = scope.root->dumpScreenshot(image, "Other"_ns, 1, light);
    EXPECT_EQ(pathOf(other), base + "_Other_2.png");
    EXPECT_EQ(textOf(base + "_Other.png"), "another's");
    EXPECT_FALSE(files->fileExistsAtPath(NSStr(abandoned)));
    EXPECT_TRUE(files->fileExistsAtPath(NSStr(living)));
    // This process's own file, its claim given up, is written over.
    kzt::releasePath(home);
    struct stat before {};
    ASSERT_EQ(::stat(home.c_str(), &before), 0);
    EXPECT_EQ(pathOf(scope.root->dumpScreenshot(image, "Home"_ns, 1, light)), home);
    struct stat after {};
    ASSERT_EQ(::stat(home.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);

    // A process started after the file was made (a relaunch) writes over what the earlier run left.
    // The death test runs in a new process of this program, which runs this test again up to here
    // (with folders of its own): it writes in this one's folder, which it finds in the environment.
    files->createFileAtPath(NSStr(base + "_Early.png"), NSData::dataWithString("an earlier run's"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // file times are coarser than a start
    if (!std::getenv("EARLIER_RUN_FOLDER")) ::setenv("EARLIER_RUN_FOLDER", shots.path.c_str(), 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RootScope relaunched({.screenshotDirectory = std::getenv("EARLIER_RUN_FOLDER")});
            Ref<NSURL> early = relaunched.root->dumpScreenshot(image, "Early"_ns, 1, light);
            std::exit(early && pathOf(early).ends_with("_Early.png") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("EARLIER_RUN_FOLDER");
    EXPECT_NE(textOf(base + "_Early.png"), "an earlier run's");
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
