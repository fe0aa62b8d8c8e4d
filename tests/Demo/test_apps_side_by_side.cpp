// App processes with the capture library side by side in one temporary folder, as apps launched
// without a TMPDIR of their own share the system's: each capture's package is its own and whole, and
// nothing one app keeps there is taken or removed by another.
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "DemoTestSupport.h"
#include "support/TestNames.h"

using namespace demo_test;

namespace {

// A value of the XML property list's text: <key>KEY</key> then a <string> or <integer>.
std::string plistValue(const std::string& plist, const std::string& key) {
    std::smatch m;
    std::regex value("<key>" + key + R"(</key>\s*<(?:string|integer)>([^<]*)<)");
    return std::regex_search(plist, m, value) ? m[1].str() : std::string();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What a package must be to be the capture's own: whole (every entry's data checks), with its
// screenshot, and with one view-hierarchy document, named for the capture, and metadata that names
// the process and the capture's UUID as its reply did.
void expectOwnPackage(const std::string& package, const json& metadata, pid_t pid, const std::string& which) {
    SCOPED_TRACE(which + ": " + package);
    std::string listing = zipfileListing(package);
    EXPECT_EQ(listing.find("corrupt"), std::string::npos) << listing;
    std::vector<std::string> members = linesOf(listing);
    auto has = [&](const std::string& name) { return std::find(members.begin(), members.end(), name) != members.end(); };
    EXPECT_TRUE(has("screenshot.png")) << listing;
    EXPECT_TRUE(has("Info.plist")) << listing;
    std::string fileName = metadata.value("FileName", "");
    int documents = 0;
    for (const std::string& m : members)
        if (m.ends_with(".viewhierarchy.zip")) ++documents;
    EXPECT_EQ(documents, 1) << listing;
    EXPECT_TRUE(has(fileName + ".viewhierarchy.zip")) << fileName << "\n" << listing;
    std::string plist = zipMember(package, "Info.plist");
    EXPECT_EQ(plistValue(plist, "PID"), std::to_string(pid)) << plist;
    EXPECT_EQ(plistValue(plist, "UUID"), metadata.value("UUID", "-")) << plist;
    EXPECT_EQ(plistValue(plist, "FileName"), fileName) << plist;
}

// One app with services of its own, started with `environment`, and its session.
struct SideApp {
    std::unique_ptr<Services> services = std::make_unique<Services>();
    std::unique_ptr<DemoApp> app;
    std::string session;
    SideApp(const std::map<std::string, std::string>& environment, const std::string& program = DEMO_APP_PATH) {
        app = std::make_unique<DemoApp>(*services, environment, program);
        auto found = services->messages->waitForSession(kSessionTimeout);
        EXPECT_TRUE(found.has_value()) << readFile(app->log);
        session = found.value_or("");
    }
    json capture(const std::string& name) {
        return sendCommand(*services, session, "TAKE_SNAPSHOT", json{{"name", name}, {"stitchMode", "RESIZE"}}.dump());
    }
};

struct SideBySideCase {
    const char* what;
    int processes;
    int captures;  // each, one after another, all processes at the same time
};

const SideBySideCase kSideBySide[] = {
    {"two processes of one app", 2, 3},
    {"four processes of one app", 4, 1},
};

class AppsSideBySide : public ::testing::TestWithParam<SideBySideCase> {};

}  // namespace

// Processes of one app on one device give their captures the same names: every capture still
// answers, and the package each service received is that capture's, whole.
TEST_P(AppsSideBySide, CapturingAtOnceInOneTemporaryFolderKeepsEachPackageItsOwn) {
    const SideBySideCase& c = GetParam();
    Scratch shared;
    std::vector<std::unique_ptr<SideApp>> apps;
    for (int i = 0; i < c.processes; ++i) apps.push_back(std::make_unique<SideApp>(std::map<std::string, std::string>{{"TMPDIR", shared.path}}));
    for (auto& a : apps) ASSERT_FALSE(a->session.empty());

    std::vector<std::vector<json>> replies(apps.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < apps.size(); ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < c.captures; ++k) replies[i].push_back(apps[i]->capture("Same"));
        });
    for (auto& t : threads) t.join();

    for (size_t i = 0; i < apps.size(); ++i)
        for (size_t k = 0; k < replies[i].size(); ++k) {
            std::string which = "process " + std::to_string(i + 1) + ", capture " + std::to_string(k + 1);
            const json& reply = replies[i][k];
            ASSERT_TRUE(reply.is_object() && reply.contains("result")) << which << ": " << reply.dump() << "\n"
                                                                       << readFile(apps[i]->app->log);
            const json& result = reply["result"];
            std::string hash = result["resourceMap"]["vhs"].value("hash", "");
            std::string stored = apps[i]->services->rendering->resourcePath(hash);
            ASSERT_TRUE(fs::exists(stored)) << which << ": " << result.dump();
            expectOwnPackage(stored, result["metadata"], apps[i]->app->pid, which);
        }
}
INSTANTIATE_TEST_SUITE_P(Table, AppsSideBySide, ::testing::ValuesIn(kSideBySide), test_support::NameFromWhat());

// Files kept in folders that processes share stay their makers' once the makers have ended: a
// process running beside one that captured and ended takes the names' next numbers instead of writing
// over the ended one's packages and screenshots.
TEST(AppsSideBySideKeeping, KeptFilesStayTheirMakersOnceTheMakerHasEnded) {
    Scratch shared;
    std::map<std::string, std::string> environment{{"MARQUEE_DIR", shared / "packages"},
                                                   {"SCREENSHOT_DIR", shared / "screenshots"},
                                                   {"KZT_SKIP_UPLOAD", "YES"}};
    const std::string oneDevice = R"J({"deviceList": [{"model": "iPhone14,6", "portrait": {"env": {"displaySize":
        {"width": 375, "height": 667}, "deviceInfo": "iPhone SE (3rd generation)"}}}]})J";
    auto first = std::make_unique<SideApp>(environment);
    SideApp second(environment);
    ASSERT_FALSE(first->session.empty());
    ASSERT_FALSE(second.session.empty());
    struct Kept {
        std::string path;
        json metadata;
        pid_t pid;
    };
    std::vector<Kept> packages;
    auto capture = [&packages](SideApp& app) {
        json reply = app.capture("Same");
        ASSERT_TRUE(reply.contains("result")) << reply.dump() << readFile(app.app->log);
        packages.push_back({pathOfFileURL(reply["result"].value("fileUrl", "")), reply["result"]["metadata"], app.app->pid});
    };
    auto screenshot = [&oneDevice](SideApp& app) {
        json reply = sendCommand(*app.services, app.session, "TAKE_SCREENSHOT", oneDevice);
        EXPECT_TRUE(reply.is_array() && reply.size() == 1 && reply[0].contains("result")) << reply.dump();
        return reply.is_array() && !reply.empty() ? pathOfFileURL(reply[0]["result"].value("screenshotUrl", "")) : "";
    };
    capture(*first);
    capture(*first);
    std::string firstShot = screenshot(*first);
    struct stat firstShotWas {};
    ASSERT_EQ(::stat(firstShot.c_str(), &firstShotWas), 0) << firstShot;
    first.reset();  // ends cleanly, its claims with it

    capture(second);
    capture(second);
    std::string secondShot = screenshot(second);
    ASSERT_EQ(packages.size(), 4u);
    const char* const endings[] = {"_Same", "_Same_2", "_Same_3", "_Same_4"};
    for (size_t i = 0; i < packages.size(); ++i) {
        EXPECT_TRUE(packages[i].metadata.value("FileName", "").ends_with(endings[i])) << packages[i].metadata.dump();
        expectOwnPackage(packages[i].path, packages[i].metadata, packages[i].pid, "package " + std::to_string(i + 1));
    }
    EXPECT_NE(secondShot, firstShot);
    struct stat firstShotIs {};
    ASSERT_EQ(::stat(firstShot.c_str(), &firstShotIs), 0);
    EXPECT_EQ(firstShotIs.st_ino, firstShotWas.st_ino) << "the ended app's screenshot was written over";
    EXPECT_TRUE(fs::exists(secondShot)) << secondShot;
}

#if defined(KZT_APP_BUNDLE)
// Packages kept in the shared folder (uploads off) stay their makers' while those run: a second
// process capturing under the same name takes the name's next number instead of writing over the
// first one's. An app started there later finds nothing of the others in its packages (their fonts
// in the library's working folder), and removes nothing of theirs (the fonts a running app copied
// for its packages, the packages kept).
TEST(AppsSideBySideKeeping, NoAppTakesOrRemovesWhatAnotherKeepsInTheTemporaryFolder) {
    Scratch shared;
    std::map<std::string, std::string> environment{{"TMPDIR", shared.path}, {"KZT_SKIP_UPLOAD", "YES"}};
    auto first = std::make_unique<SideApp>(environment);
    ASSERT_FALSE(first->session.empty());
    json one = first->capture("Kept");
    ASSERT_TRUE(one.contains("result")) << one.dump();
    std::string firstPackage = pathOfFileURL(one["result"].value("fileUrl", ""));
    ASSERT_TRUE(fs::exists(firstPackage)) << firstPackage;

    SideApp second(environment);
    ASSERT_FALSE(second.session.empty());
    json two = second.capture("Kept");
    ASSERT_TRUE(two.contains("result")) << two.dump();
    std::string secondPackage = pathOfFileURL(two["result"].value("fileUrl", ""));
    EXPECT_NE(secondPackage, firstPackage);
    EXPECT_TRUE(two["result"]["metadata"].value("FileName", "").ends_with("_Kept_2")) << two.dump();
    expectOwnPackage(firstPackage, one["result"]["metadata"], first->app->pid, "the first app's package");
    expectOwnPackage(secondPackage, two["result"]["metadata"], second.app->pid, "the second app's package");

    // The first ends; another app starts in the same folder and captures.
    pid_t firstPid = first->app->pid;
    first.reset();
    SideApp other(environment, std::string(KZT_APP_BUNDLE) + "/KZTTestApp");
    ASSERT_FALSE(other.session.empty());
    json three = other.capture("Kept");
    ASSERT_TRUE(three.contains("result")) << three.dump() << readFile(other.app->log);
    std::string otherPackage = pathOfFileURL(three["result"].value("fileUrl", ""));
    std::string listing = zipfileListing(otherPackage);
    EXPECT_EQ(listing.find("DemoSans"), std::string::npos) << listing;
    // The second app, still running, keeps its copy of its font for its packages.
    int fonts = 0;
    for (const auto& entry : fs::recursive_directory_iterator(shared.path))
        if (entry.path().filename() == "DemoSans.ttf") ++fonts;
    EXPECT_GE(fonts, 1) << "the running app's fonts were removed from its working folder";
    expectOwnPackage(otherPackage, three["result"]["metadata"], other.app->pid, "the other app's package");
    // The demonstration app's packages are where they were, as they were.
    expectOwnPackage(firstPackage, one["result"]["metadata"], firstPid, "the first app's package, later");
    expectOwnPackage(secondPackage, two["result"]["metadata"], second.app->pid, "the second app's package, later");
}
#endif
