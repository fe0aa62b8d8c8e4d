// App processes with the capture library side by side in one temporary folder, as apps launched
// without a TMPDIR of their own share the system's: each capture's package is its own and whole, and
// nothing one app keeps there is taken or removed by another.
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
