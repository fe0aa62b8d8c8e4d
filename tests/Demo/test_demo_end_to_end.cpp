// End to end: the demonstration app in its own process with the capture library inserted, answering
// a runner through the local services on one address; the UI-test client reading the command view
// from another process; the vantora-runner command as a user runs it.
#include <cctype>
#include <functional>

#include "DemoTestSupport.h"
#include "support/ClosedPort.h"
#include "support/TestNames.h"

using namespace demo_test;

namespace {

// The SHA-256 of a file, as sha256sum prints it.
std::string sha256Of(const std::string& path) {
    CommandResult r = runCommand("sha256sum " + shellQuote(path), false);
    return r.out.substr(0, 64);
}

// Whether the text holds a number written as a negative zero ("-0" not followed by a digit or a point).
bool hasNegativeZero(const std::string& text) {
    for (size_t at = text.find("-0"); at != std::string::npos; at = text.find("-0", at + 1))
        if (at + 2 >= text.size() || (!std::isdigit(static_cast<unsigned char>(text[at + 2])) && text[at + 2] != '.')) return true;
    return false;
}

bool hasMember(const std::string& listing, const std::string& name) {
    return listing.find(name + "\n") != std::string::npos;
}

// The members that every package of the demonstration app holds.
const char* const kPackageMembers[] = {
    "screenshot.png",     "screenshot-fullpage.png", "thumbnail.jpg",       "synopsis.txt", "original-frames-bounds.json",
    "Info.plist",         "supplementary.json",      "implementation.json", "snapshot-info.json",
    "resolutions/390x844.json", "fonts/DemoSans.ttf",
};

class DemoEndToEnd : public ::testing::Test {
protected:
    Services services;
    std::string session;

    // Starts the app and waits for its session.
    std::unique_ptr<DemoApp> launch(const std::map<std::string, std::string>& extra = {}) {
        auto app = std::make_unique<DemoApp>(services, extra);
        EXPECT_GT(app->pid, 0);
        auto found = services.messages->waitForSession(kSessionTimeout);
        EXPECT_TRUE(found.has_value()) << readFile(app->log);
        session = found.value_or("");
        return app;
    }
};

}  // namespace

TEST_F(DemoEndToEnd, SnapshotsAreUploadedByTheirDigestAndASecondOneIsNumbered) {
    auto app = launch();
    json first = sendCommand(services, session, "TAKE_SNAPSHOT", R"({"name": "Demo", "stitchMode": "RESIZE"})");
    ASSERT_TRUE(first.is_object() && first.contains("result")) << first.dump() << readFile(app->log);
    json result = first["result"];
    EXPECT_EQ(result.size(), 2u) << result.dump();
    ASSERT_TRUE(result["resourceMap"].is_object()) << result.dump();
    ASSERT_TRUE(result["metadata"].is_object()) << result.dump();
    std::string hash = result["resourceMap"]["vhs"]["hash"].get<std::string>();
    EXPECT_EQ(result["resourceMap"]["vhs"]["hashFormat"], "sha256");
    EXPECT_EQ(result["resourceMap"]["vhs"]["contentType"], "x-vantora-vhs/ios");

    // The store keeps the package under the digest of its bytes, and the package is whole.
    std::string stored = services.rendering->resourcePath(hash);
    ASSERT_TRUE(fs::exists(stored)) << stored;
    EXPECT_EQ(sha256Of(stored), hash);
    std::string listing = zipfileListing(stored);
    EXPECT_EQ(listing.find("corrupt"), std::string::npos) << listing;
    for (const char* member : kPackageMembers) EXPECT_TRUE(hasMember(listing, member)) << member << "\n" << listing;
    std::string fileName = result["metadata"]["FileName"].get<std::string>();
    EXPECT_TRUE(fileName.ends_with("_Demo")) << fileName;
    EXPECT_TRUE(hasMember(listing, fileName + ".viewhierarchy.zip")) << listing;
    EXPECT_EQ(json::parse(zipMember(stored, "snapshot-info.json"), nullptr, false)["stitchMode"], "RESIZE");

    json second = sendCommand(services, session, "TAKE_SNAPSHOT", R"({"name": "Demo", "stitchMode": "RESIZE"})");
    ASSERT_TRUE(second.is_object() && second.contains("result")) << second.dump();
    EXPECT_TRUE(second["result"]["metadata"]["FileName"].get<std::string>().ends_with("_Demo_2"))
        << second["result"]["metadata"]["FileName"];
    EXPECT_TRUE(app->running());
}

TEST_F(DemoEndToEnd, WithUploadsOffTheReplyNamesThePackageFile) {
    auto app = launch({{"KZT_SKIP_UPLOAD", "YES"}});
    json reply = sendCommand(services, session, "TAKE_SNAPSHOT", R"({"name": "Local", "stitchMode": "RESIZE"})");
    ASSERT_TRUE(reply.is_object() && reply.contains("result")) << reply.dump();
    std::string url = reply["result"]["fileUrl"].get<std::string>();
    ASSERT_TRUE(url.starts_with("file://")) << url;
    std::string path = url.substr(7);
    EXPECT_TRUE(path.starts_with(app->tmp)) << path;
    EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(reply["result"]["metadata"].is_object());
    EXPECT_EQ(zipfileListing(path).find("corrupt"), std::string::npos);
    // Nothing reached the store.
    for (const auto& record : services.rendering->requests()) EXPECT_NE(record.method, "PUT") << record.path;
}

// The width and height a PNG's header gives.
std::pair<uint32_t, uint32_t> pngSize(const std::string& png) {
    auto word = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
    return {word(16), word(20)};
}

TEST_F(DemoEndToEnd, TheLongFirstScreenInTheDefaultModeHasAFullPageTallerThanTheScreen) {
    auto app = launch({{"KZT_SKIP_UPLOAD", "YES"}});
    json reply = sendCommand(services, session, "TAKE_SNAPSHOT", R"({"name": "Long"})");
    ASSERT_TRUE(reply.is_object() && reply.contains("result")) << reply.dump() << readFile(app->log);
    std::string url = reply["result"]["fileUrl"].get<std::string>();
    ASSERT_TRUE(url.starts_with("file://")) << url;
    std::string package = pathOfFileURL(url);
    auto screen = pngSize(zipMember(package, "screenshot.png"));
    auto fullPage = pngSize(zipMember(package, "screenshot-fullpage.png"));
    ASSERT_GT(screen.second, 0u) << zipfileListing(package);
    EXPECT_EQ(fullPage.first, screen.first);
    EXPECT_GT(fullPage.second, screen.second) << "the stitched page of the list is taller than the screen";
    EXPECT_TRUE(app->running());
}

TEST_F(DemoEndToEnd, ScreenshotsPerDeviceAtEachSizeWithTheReasonForOneThatCannotBeEmulated) {
    auto app = launch({{"KZT_SKIP_UPLOAD", "YES"}});
    json before = app->client("query --id demo_list")["element"]["frame"];
    json reply = sendCommand(services, session, "TAKE_SCREENSHOT", R"J({"deviceList": [
        {"model": "iPhone14,6", "portrait": {"env": {"displaySize": {"width": 375, "height": 667},
            "deviceInfo": "iPhone SE (3rd generation)"}, "statusBarHeight": 20,
            "safeAreaInsets": {"top": 20, "left": 0, "bottom": 0, "right": 0}}},
        {"deviceInfo": "Landscape only", "landscapeLeft": {"env": {"displaySize": {"width": 844, "height": 390}}}},
        {"portrait": {"env": {"displaySize": {"width": 428, "height": 926}, "deviceInfo": "iPhone 14 Plus"}}}],
        "selectorsToFindRegionsFor": [{"selector": "demo_details_button", "type": "accessibility-identifier"}]})J");
    ASSERT_TRUE(reply.is_array()) << reply.dump() << readFile(app->log);
    ASSERT_EQ(reply.size(), 3u) << reply.dump();
    struct Expected {
        const char* device;
        uint32_t width, height;  // 0: an error
        const char* error;
    };
    const Expected expected[] = {
        {"iPhone SE (3rd generation)", 375, 667, nullptr},
        {"Landscape only", 0, 0, "orientation portrait is not supported"},
        {"iPhone 14 Plus", 428, 926, nullptr},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const json& entry = reply[i];
        EXPECT_EQ(entry["deviceInfo"], expected[i].device) << entry.dump();
        if (expected[i].error) {
            EXPECT_EQ(entry["error"]["message"], expected[i].error) << entry.dump();
            continue;
        }
        std::string url = entry["result"]["screenshotUrl"].get<std::string>();
        ASSERT_TRUE(url.starts_with("file://")) << url;
        auto size = pngSize(readFile(pathOfFileURL(url)));
        EXPECT_EQ(size.first, expected[i].width);
        EXPECT_EQ(size.second, expected[i].height);
        ASSERT_EQ(entry["result"]["selectorRegions"].size(), 1u) << entry.dump();
        EXPECT_TRUE(entry["result"]["selectorRegions"][0].is_array()) << entry.dump();
    }
    // The window is back as it was.
    EXPECT_EQ(app->client("query --id demo_list")["element"]["frame"], before);
    EXPECT_TRUE(app->running());
}

TEST_F(DemoEndToEnd, AnAppInTheBackgroundAnswersThatItIs) {
    auto app = launch();
    EXPECT_EQ(app->client("background")["ok"], true);
    json reply = sendCommand(services, session, "TAKE_SNAPSHOT", R"({"stitchMode": "RESIZE"})");
    EXPECT_EQ(reply, json::parse(R"({"error": {"message": "Application in background"}})")) << reply.dump();
    EXPECT_EQ(app->client("foreground")["ok"], true);
    json again = sendCommand(services, session, "PRE_TAKE_SCREENSHOT");
    EXPECT_EQ(again, json::parse(R"({"result": "success"})")) << again.dump();
}

// The command view's value as the UI-test client reads it, once `ready` holds for it (bounded).
json commandViewWhen(const DemoApp& app, const std::function<bool(const json&)>& ready) {
    json element;
    for (int i = 0; i < 200; ++i) {
        element = app.client("query --id Vantora_View")["element"];
        if (element.is_object() && element["value"].is_string() && ready(element)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return element;
}

json sessionInfoOf(const json& element) {
    return element.is_object() && element["value"].is_string() ? json::parse(element["value"].get<std::string>(), nullptr, false)
                                                                : json();
}

TEST_F(DemoEndToEnd, TheCommandViewShowsTheSessionAndTheNextChannelWhileACommandsCaptureRuns) {
    auto app = launch();
    // The session information, once the first channel is polled.
    json element = commandViewWhen(*app, [&](const json& e) { return e["value"].get<std::string>().find(session) != std::string::npos; });
    json info = sessionInfoOf(element);
    ASSERT_TRUE(info.is_object()) << element.dump();
    EXPECT_EQ(info["sessionId"], session) << element.dump();
    EXPECT_TRUE(info["delayBetweenPolls"].is_number());
    std::string firstPath = info["nextPath"].get<std::string>();
    EXPECT_NE(firstPath.find("/api/messages/sessions/" + session + "/"), std::string::npos);
    EXPECT_EQ(element["frame"], json::parse(R"({"x": -4, "y": -2, "width": 2, "height": 2})"));

    // A screenshot whose capture waits four seconds before it draws: as soon as the command has been
    // handed over, the view shows the next channel, while the capture still runs.
    svc::CommandOutcome queued =
        services.messages->enqueueCommand(session, "TAKE_SCREENSHOT", R"({"stitchMode": "RESIZE", "waitBeforeCapture": 4000})");
    ASSERT_FALSE(queued.commandID.empty());
    json during = commandViewWhen(*app, [&](const json& e) {
        json shown = sessionInfoOf(e);
        return shown.is_object() && shown["nextPath"].is_string() && !shown["nextPath"].get<std::string>().empty() &&
               shown["nextPath"] != firstPath;
    });
    svc::CommandOutcome meanwhile = services.messages->waitForReply(queued.commandID, std::chrono::milliseconds(0));
    EXPECT_NE(meanwhile.status, svc::CommandOutcome::Status::Replied) << "the capture was still running";
    json next = sessionInfoOf(during);
    ASSERT_TRUE(next.is_object()) << during.dump();
    EXPECT_EQ(next["sessionId"], session);
    EXPECT_NE(next["nextPath"], firstPath) << during.dump();
    EXPECT_NE(next["nextPath"], "") << during.dump();
    EXPECT_EQ(during["hidden"], false);

    svc::CommandOutcome answered = services.messages->waitForReply(queued.commandID, kReplyTimeout);
    ASSERT_EQ(answered.status, svc::CommandOutcome::Status::Replied) << answered.message;
    json entry = json::parse(answered.replyJSON)["payload"];
    // The screen's screenshot, uploaded to the results address.
    ASSERT_TRUE(entry["result"]["screenshotUrl"].is_string()) << entry.dump();
    EXPECT_TRUE(entry["result"]["screenshotUrl"].get<std::string>().ends_with(".png")) << entry.dump();
    EXPECT_TRUE(entry["result"]["selectorRegions"].is_array()) << entry.dump();
    EXPECT_TRUE(entry["zrbVersion"].is_string()) << entry.dump();
}

// Two snapshots sent back to back: the second arrives while the first one's capture waits, runs after
// it, and both answer with a package of their own.
TEST_F(DemoEndToEnd, TwoSnapshotsSentBackToBackBothAnswerAPackage) {
    auto app = launch({{"KZT_SKIP_UPLOAD", "YES"}});
    svc::CommandOutcome first =
        services.messages->enqueueCommand(session, "TAKE_SNAPSHOT", R"({"name": "First", "stitchMode": "RESIZE", "waitBeforeCapture": 1500})");
    svc::CommandOutcome second = services.messages->enqueueCommand(session, "TAKE_SNAPSHOT", R"({"name": "Second", "stitchMode": "RESIZE"})");
    for (auto [outcome, name] : {std::pair{first, "_First.vhs"}, std::pair{second, "_Second.vhs"}}) {
        SCOPED_TRACE(name);
        svc::CommandOutcome answered = services.messages->waitForReply(outcome.commandID, kReplyTimeout);
        ASSERT_EQ(answered.status, svc::CommandOutcome::Status::Replied) << answered.message << readFile(app->log);
        json reply = json::parse(answered.replyJSON)["payload"];
        ASSERT_TRUE(reply.contains("result")) << reply.dump();
        std::string url = reply["result"]["fileUrl"].get<std::string>();
        EXPECT_TRUE(url.ends_with(name)) << url;
        EXPECT_EQ(zipfileListing(url.substr(7)).find("corrupt"), std::string::npos);
    }
    EXPECT_TRUE(app->running());
}

// The sizes of a package's documents, one "member size" a line; the view-hierarchy archive is read
// inside, and the members that carry the file name or the moment (Info.plist, the archive itself)
// are left out.
std::string documentSizes(const std::string& package) {
    std::string script = R"PY(
import io, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for i in sorted(z.infolist(), key=lambda i: i.filename):
    if i.filename == 'Info.plist':
        continue
    if i.filename.endswith('.viewhierarchy.zip'):
        inner = zipfile.ZipFile(io.BytesIO(z.read(i.filename)))
        for j in sorted(inner.infolist(), key=lambda j: j.filename.split('/', 1)[-1]):
            print('viewhierarchy/' + j.filename.split('/', 1)[-1], j.file_size)
        continue
    print(i.filename, i.file_size)
)PY";
    return runCommand(test_support::python3() + " -c " + shellQuote(script) + " " + shellQuote(package)).out;
}

TEST_F(DemoEndToEnd, SixCapturesOfAnUnchangedScreenGiveDocumentsOfTheSameSize) {
    auto app = launch({{"KZT_SKIP_UPLOAD", "YES"}});
    std::string first;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        json reply = sendCommand(services, session, "TAKE_SNAPSHOT", R"({"name": "Same", "stitchMode": "RESIZE"})");
        ASSERT_TRUE(reply.contains("result")) << reply.dump() << readFile(app->log);
        std::string sizes = documentSizes(pathOfFileURL(reply["result"]["fileUrl"].get<std::string>()));
        ASSERT_NE(sizes.find("supplementary.json"), std::string::npos) << sizes;
        ASSERT_NE(sizes.find("viewhierarchy/RequestResponses/Response_0"), std::string::npos) << sizes;
        if (i == 0) first = sizes;
        else EXPECT_EQ(sizes, first);
    }
}

// A scrolled capture of the list uploads one package per step. The reply lists the steps after the
// first under each package's own "FileName", and every step reports the scroll offsets remembered
// when the capture began and the frame the capture saved for the strip of tiles it stretched; no
// name or value is a negative zero.
TEST_F(DemoEndToEnd, AScrolledCapturesStepsAreListedByTheirNamesAndReportWhatTheCaptureRemembered) {
    auto app = launch();
    json reply = sendCommand(services, session, "TAKE_SNAPSHOT", R"({"name": "Steps", "stitchMode": "SCROLL"})");
    ASSERT_TRUE(reply.contains("result")) << reply.dump() << readFile(app->log);
    json map = reply["result"]["resourceMap"];
    ASSERT_TRUE(map["resources"].is_object() && !map["resources"].empty()) << map.dump();
    std::vector<std::pair<std::string, std::string>> packages{{"", map["vhs"]["hash"].get<std::string>()}};
    for (auto& [key, entry] : map["resources"].items()) packages.emplace_back(key, entry["hash"].get<std::string>());

    std::string script = R"PY(
import json, plistlib, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
vals = json.loads(z.read('supplementary.json'))['topLevelPropertyDescriptions']
def values(name):
    return sorted(json.dumps(e['propertyValue']) for k, e in vals.items() if k.endswith('.' + name) and 'propertyValue' in e)
print(plistlib.loads(z.read('Info.plist'))['FileName'])
print(' '.join(values('kztContentOffset')))
print(' '.join(values('kztOriginalFrame')))
)PY";
    // Every step reports what the first reports; the steps' own offsets (in their names) differ.
    std::string firstOffsets, firstFrames;
    for (size_t i = 0; i < packages.size(); ++i) {
        const auto& [key, hash] = packages[i];
        SCOPED_TRACE(key);
        std::string stored = services.rendering->resourcePath(hash);
        ASSERT_TRUE(fs::exists(stored)) << stored;
        std::istringstream out(runCommand(test_support::python3() + " -c " + shellQuote(script) + " " + shellQuote(stored)).out);
        std::string fileName, offsets, frames;
        std::getline(out, fileName);
        std::getline(out, offsets);
        std::getline(out, frames);
        std::string step = (i < 10 ? "_Steps_0" : "_Steps_") + std::to_string(i) + "_{0, ";
        EXPECT_NE(fileName.find(step), std::string::npos) << fileName;
        if (i == 0) EXPECT_EQ(fileName, reply["result"]["metadata"]["FileName"]);
        else EXPECT_EQ(fileName, key);
        for (const std::string* text : {&fileName, &offsets, &frames}) EXPECT_FALSE(hasNegativeZero(*text)) << *text;
        EXPECT_FALSE(frames.empty()) << "the strip's saved frame";
        if (i == 0) {
            firstOffsets = offsets;
            firstFrames = frames;
        } else {
            EXPECT_EQ(offsets, firstOffsets);
            EXPECT_EQ(frames, firstFrames);
        }
    }
}

// What the screen shows finds its element through the control socket.
TEST_F(DemoEndToEnd, AQueryByLabelFindsALabelAndAButtonByTheirTexts) {
    auto app = launch();
    EXPECT_EQ(app->client("query --label 'Vantora demo'")["element"]["class"], "UILabel");
    EXPECT_EQ(app->client("query --label Details")["element"]["class"], "UIButton");
}

namespace {

struct HostileCase {
    const char* what;
    const char* name;
    const char* payload;  // JSON text, "" for none
};

const HostileCase kHostileCases[] = {
    {"a payload that is an array", "TAKE_SNAPSHOT", R"([1, 2, 3])"},
    {"a payload that is a text", "TAKE_SNAPSHOT", R"("RESIZE")"},
    {"a name that climbs out of the snapshot folder", "TAKE_SNAPSHOT",
     R"({"name": "../../../escaped-package", "stitchMode": "RESIZE"})"},
    {"values of the wrong types", "TAKE_SNAPSHOT",
     R"({"name": 12, "stitchMode": ["RESIZE"], "fully": "yes", "waitBeforeCapture": "soon", "deviceList": 3})"},
    {"a stitch mode nobody knows", "TAKE_SNAPSHOT", R"({"name": "Odd", "stitchMode": "SIDEWAYS"})"},
    {"regions outside the window and selectors that are not objects", "PRE_TAKE_SCREENSHOT",
     R"({"selectorsToFindRegionsFor": [{"selector": "{{-1e308, 0}, {1, 1}}", "type": "region"}, 5, null,
          {"selector": "x", "type": "offscreen-unidentified"}]})"},
    {"a device list of junk", "TAKE_SCREENSHOT", R"({"deviceList": [1, "two", {"portrait": 3}]})"},
    {"an unknown command with no payload", "MAKE_COFFEE", ""},
};

class HostilePayloads : public DemoEndToEnd, public ::testing::WithParamInterface<HostileCase> {};

}  // namespace

TEST_P(HostilePayloads, GetRepliesOfThePartsShapeAndLeaveTheAppRunning) {
    const HostileCase& c = GetParam();
    auto app = launch();
    json reply = sendCommand(services, session, c.name, c.payload);
    // One result or one error (a screenshot command may answer an entry or a list of entries).
    json entry = reply.is_array() && !reply.empty() ? reply[0] : reply;
    ASSERT_TRUE(entry.is_object()) << reply.dump();
    EXPECT_TRUE(entry.contains("result") != entry.contains("error")) << reply.dump();
    if (entry.contains("error")) {
        EXPECT_TRUE(entry["error"]["message"].is_string()) << reply.dump();
    }
    EXPECT_EQ(app->client("ping")["ok"], true) << readFile(app->log);
    // The app wrote only into its own temporary folder.
    for (const auto& item : fs::recursive_directory_iterator(app->dir.path)) {
        if (item.path().filename().string().find("escaped-package") != std::string::npos) {
            EXPECT_TRUE(item.path().string().starts_with(app->tmp)) << item.path();
        }
    }
    EXPECT_FALSE(fs::exists("/tmp/escaped-package.vhs"));
}

INSTANTIATE_TEST_SUITE_P(Table, HostilePayloads, ::testing::ValuesIn(kHostileCases), test_support::NameFromWhat());

// The runner, as a user runs it -----------------------------------------------------------------------

TEST(Runner, OpensAScreenCapturesItAndPrintsThePackage) {
    Scratch scratch;
    std::string run = scratch / "run";  // made by the runner
    CommandResult r = runCommand(shellQuote(RUNNER_PATH) + " --app " + shellQuote(DEMO_BUNDLE_PATH) + " --library " +
                                     shellQuote(VANTORA_LIBRARY_PATH) + " --open demo_details_button --stitch RESIZE --work " +
                                     shellQuote(run) + " --timeout 60 --quiet",
                                 false);
    ASSERT_EQ(r.status, 0) << r.out << readFile(run + "/app.log");
    // The run folder holds packages and logs: only its user may enter it.
    EXPECT_EQ(fs::status(run).permissions() & fs::perms::all, fs::perms::owner_all);
    // The app's packaging left in its working directory only what serves every package (the fonts,
    // the animations, the last request), and no package in its temporary folder: the service confirmed
    // the upload.
    std::string working = run + "/tmp/Vantora-iOS";
    for (auto& entry : fs::recursive_directory_iterator(working)) {
        std::string name = fs::relative(entry.path(), working).string();
        EXPECT_TRUE(entry.is_directory() || name.starts_with("fonts/") || name.starts_with("animation/") ||
                    name == "snapshot-info.json")
            << entry.path();
    }
    EXPECT_TRUE(fs::exists(working + "/snapshot-info.json"));
    for (auto& entry : fs::directory_iterator(run + "/tmp")) EXPECT_NE(entry.path().extension(), ".vhs") << entry.path();
    EXPECT_TRUE(r.out.starts_with("reply: {")) << r.out;
    std::string hashLine = "package hash: ";
    auto hashAt = r.out.find(hashLine);
    ASSERT_NE(hashAt, std::string::npos) << r.out;
    std::string hash = r.out.substr(hashAt + hashLine.size(), 64);
    std::string package = packagePrintedBy(r.out);
    ASSERT_FALSE(package.empty()) << r.out;
    ASSERT_TRUE(fs::exists(package)) << package;
    EXPECT_EQ(sha256Of(package), hash);
    // The second screen was on show: it names the snapshot.
    EXPECT_TRUE(fs::path(package).filename().string().ends_with("_Details.vhs")) << package;
    std::string listing = zipfileListing(package);
    for (const char* member : kPackageMembers) EXPECT_TRUE(hasMember(listing, member)) << member << "\n" << listing;
}

// What went wrong is said at once, with the reason, instead of a wait for the run's time-out: services
// that refuse the connection, an app that exits as it starts, a library that will not start in the
// app (the app's Info.plist refused, so no window takes the command view; no API key; a key the
// service refuses; a library that cannot be loaded: the run's time-out is 300 s, the run is killed
// after 150); a label that never appears is named when the time-out ends the wait.
TEST(Runner, SaysWhatIsWrong) {
    test_support::ClosedPort dead;
    // The demonstration app's bundle as the app reads it, with an Info.plist that is not a property list.
    Scratch refusedBundle;
    std::ofstream(refusedBundle / "Info.plist") << "<plist><dict><key>CFBundleName</key></plist>";
    std::string refusedPlist = refusedBundle / "Info.plist";
    Scratch notALibrary;
    std::string junk = notALibrary / "Vantora_iOS";
    std::ofstream(junk) << "not a library";
    struct Case {
        const char* what;
        std::string arguments;
        std::vector<std::string> said;
    } cases[] = {
        {"services that refuse the connection",
         "--app " + shellQuote(DEMO_BUNDLE_PATH) + " --server " + dead.url("/") + " --api-key k --timeout 120",
         {"the message service at " + dead.url("/") + " does not answer", "cannot connect"}},
        {"an app that exits as it starts", "--app /bin/false --timeout 120",
         {"the app ended (status 1) while waiting for the app's session"}},
        {"a label that never appears",
         "--app " + shellQuote(DEMO_BUNDLE_PATH) + " --open-label " + shellQuote("No such label") + " --timeout 6",
         {"tapping No such label did not succeed within 6 s", "no element with", "No such label"}},
        {"an Info.plist the app refuses",
         "--app " + shellQuote(DEMO_BUNDLE_PATH) + " --env NSBUNDLE_MAIN_PATH=" + shellQuote(refusedBundle.path) + " --timeout 300",
         {"the capture library will not start in the app; its log (",
          "says: \"Vantora_iOS will not start: no window of the app became key within 5 s of its launch",
          "the app's Info.plist " + refusedPlist + " is refused ("}},
        {"no API key", "--app " + shellQuote(DEMO_BUNDLE_PATH) + " --env VANTORA_API_KEY= --timeout 300",
         {"says: \"Vantora_iOS will not start: VANTORA_API_KEY was not set\""}},
        {"a key the service refuses", "--app " + shellQuote(DEMO_BUNDLE_PATH) + " --env VANTORA_API_KEY=wrong --timeout 300",
         {"says: \"Vantora_iOS will not start: the message service at http://127.0.0.1:", "refused the session (status 401)"}},
        {"a library that cannot be loaded", "--app " + shellQuote(DEMO_BUNDLE_PATH) + " --library " + shellQuote(junk) + " --timeout 300",
         {"says: \"Host: could not load inserted library " + junk}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch work;
        CommandResult r = runCommand("timeout 150 " + shellQuote(RUNNER_PATH) + " --library " + shellQuote(VANTORA_LIBRARY_PATH) +
                                     " --work " + shellQuote(work.path) + " --quiet " + c.arguments);
        EXPECT_EQ(r.status, 1) << r.out;
        for (const auto& text : c.said) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
        EXPECT_EQ(r.out.find("no answer within"), std::string::npos) << r.out;
    }
}

TEST(Runner, AStopSignalEndsTheAppAndTheRun) {
    Scratch work;
    std::string err = work / "runner.err";
    std::string command = shellQuote(RUNNER_PATH) + " --app " + shellQuote(DEMO_BUNDLE_PATH) + " --library " +
                          shellQuote(VANTORA_LIBRARY_PATH) + " --stitch RESIZE --wait 600000 --work " + shellQuote(work.path) +
                          " --timeout 60 >/dev/null 2>" + shellQuote(err);
    pid_t runner = fork();
    if (runner == 0) {
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(runner, 0);
    // The app's pid, once the runner says it started it and the reply is awaited.
    pid_t app = -1;
    for (int i = 0; i < 600 && app <= 0; ++i) {
        std::string text = readFile(err);
        auto at = text.find("(pid ");
        if (at != std::string::npos && text.find("waiting for the reply") != std::string::npos)
            app = static_cast<pid_t>(std::stol(text.substr(at + 5)));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GT(app, 0) << readFile(err);
    EXPECT_EQ(kill(app, 0), 0);
    kill(runner, SIGINT);
    int status = 0;
    pid_t ended = -1;
    for (int i = 0; i < 600 && ended != runner; ++i) {
        ended = waitpid(runner, &status, WNOHANG);
        if (ended != runner) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (ended != runner) {
        kill(runner, SIGKILL);
        waitpid(runner, &status, 0);
        FAIL() << "the runner did not stop: " << readFile(err);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << readFile(err);
    // The app is gone too (ended and reaped by the runner).
    EXPECT_EQ(kill(app, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}
