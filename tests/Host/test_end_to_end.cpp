// End to end: the sample app runs in its own process under the host, on a chosen device, with a
// library inserted and a missing one listed; the vantora-uitest client drives it through the
// control socket as a UI-test process does.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "Host/ControlServer.h"
#include "Host/DeviceProfileEnvironment.h"
#include "HostTestSupport.h"
#include "support/ChildProcess.h"
#include "support/ShellCommand.h"

using namespace host_test;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using test_support::shellQuote;

// Runs the client with the arguments; its answer line and exit status.
test_support::CommandResult client(const std::string& socket, const std::string& args) {
    return test_support::runCommand(shellQuote(UITEST_CLIENT_PATH) + " --socket " + shellQuote(socket) + " --wait 20 " +
                                    args);
}

// The sample app, started with the environment of a device plus the test's variables. When the
// object goes, the app is ended (SIGTERM) unless it has ended, and the test fails unless it ended
// cleanly.
struct App {
    pid_t pid = -1;  // as started
    ScratchDir scratch;
    std::string dir, socket, log, err;
    std::unique_ptr<test_support::ChildProcess> process;
    bool expectClean = true;  // false when a test judges the ending itself

    explicit App(const DeviceProfile& profile, const std::map<std::string, std::string>& extra = {}) {
        dir = scratch.path + "/";
        socket = dir + "ui.sock";
        log = dir + "app.log";
        err = dir + "output.txt";
        std::map<std::string, std::string> vars = host::environmentForDeviceProfile(profile);
        vars[host::kControlSocketVariable] = socket;
        vars["DYLD_INSERT_LIBRARIES"] = std::string(INSERTED_LIBRARY_PATH) + ":/nonexistent/libHostMissing.so";
        vars["HOST_TEST_LOG"] = log;
        for (auto& [k, v] : extra) vars[k] = v;
        auto settingOfAnotherRun = [](std::string_view key) {
            return key.starts_with("SIMULATOR_") || key == "NSBUNDLE_MAIN_PATH" || key == "OBJC_LOG_QUIET";
        };
        process = std::make_unique<test_support::ChildProcess>(std::vector<std::string>{SAMPLE_APP_PATH},
                                                               test_support::environmentWith(vars, settingOfAnotherRun), err);
        pid = process->pid();
    }

    // Waits (bounded) for the app to end by itself; its exit status, or -1 when it did not exit.
    int wait(double seconds = 20) {
        auto ending = process->wait(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
        return ending.how == test_support::ProcessEnding::How::Exited ? ending.code : -1;
    }

    ~App() {
        test_support::ProcessEnding ending = process->ending() ? *process->ending() : process->stop();
        if (expectClean) test_support::expectCleanEnding(ending, err, "the sample app");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Ref<NSObject> answer(const test_support::CommandResult& r) { return parseJSON(r.out); }

class EndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app = new App(*host::knownDeviceProfile("iPhone 14 Pro")); }
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
    }
    static App* app;
};
App* EndToEnd::app = nullptr;

TEST_F(EndToEnd, ReadsAnAccessibilityValueAndRendersTheScreenThroughTheClient) {
    ASSERT_GT(app->pid, 0);
    test_support::CommandResult q = client(app->socket, "query --id sample_label");
    ASSERT_EQ(q.status, 0) << q.out << readFile(app->err);
    Ref<NSObject> a = answer(q);
    EXPECT_EQ(str(member(member(a, "element"), "value")), "ready");

    test_support::CommandResult probe = client(app->socket, "query --id offscreen_probe");
    ASSERT_EQ(probe.status, 0) << probe.out;
    Ref<NSObject> probeAnswer = answer(probe);
    id element = member(probeAnswer, "element");
    EXPECT_EQ(str(member(element, "value")), "session-info");
    EXPECT_EQ(num(member(member(element, "frame"), "x")), -4);
    EXPECT_EQ(member(element, "hidden"), static_cast<id>(NSBool(true)));

    std::string png = app->dir + "screen.png";
    test_support::CommandResult r = client(app->socket, "render --out " + shellQuote(png));
    ASSERT_EQ(r.status, 0) << r.out;
    Ref png2 = NSData::dataWithContentsOfFile(NSStr(png));
    EXPECT_EQ(pngSize(png2), (std::pair<uint32_t, uint32_t>{1179, 2556}));
}

TEST_F(EndToEnd, TapTypeAndKeyChangeTheApp) {
    ASSERT_EQ(client(app->socket, "tap --id sample_button").status, 0);
    Ref answer2 = answer(client(app->socket, "query --id sample_label"));
    EXPECT_EQ(str(member(member(answer2, "element"), "value")), "tapped");
    ASSERT_EQ(client(app->socket, "type hello --id sample_text").status, 0);
    Ref answer3 = answer(client(app->socket, "query --id sample_text"));
    EXPECT_EQ(str(member(member(answer3, "element"), "value")), "hello");
    test_support::CommandResult key = client(app->socket, "key k --modifiers command");
    ASSERT_EQ(key.status, 0) << key.out;
    Ref answer4 = answer(client(app->socket, "query --id sample_label"));
    EXPECT_EQ(str(member(member(answer4, "element"), "value")), "key");
}

TEST_F(EndToEnd, TurnResizeAndSwipeThroughTheClient) {
    test_support::CommandResult turn = client(app->socket, "orientation landscapeLeft");
    ASSERT_EQ(turn.status, 0) << turn.out;
    Ref<NSObject> turned = answer(turn);
    EXPECT_EQ(str(member(turned, "interface")), "landscapeRight");
    std::string png = app->dir + "turned.png";
    ASSERT_EQ(client(app->socket, "render --out " + shellQuote(png)).status, 0);
    Ref png2 = NSData::dataWithContentsOfFile(NSStr(png));
    EXPECT_EQ(pngSize(png2), (std::pair<uint32_t, uint32_t>{2556, 1179})) << "the screen on its side";
    Ref<NSObject> upright = answer(client(app->socket, "orientation portrait"));
    EXPECT_EQ(str(member(upright, "interface")), "portrait");
    Ref<NSObject> sized = answer(client(app->socket, "size 393x852"));
    EXPECT_EQ(num(member(member(sized, "size"), "width")), 393);
    test_support::CommandResult swipe = client(app->socket, "swipe --point 100,300 --direction left --duration 0.2");
    EXPECT_EQ(swipe.status, 0) << swipe.out;
    Ref<NSObject> swiped = answer(swipe);
    EXPECT_EQ(num(member(member(swiped, "to"), "x")), 0) << "kept on the screen";
    test_support::CommandResult outside = client(app->socket, "swipe --point 900,300 --to 10,10");
    EXPECT_EQ(outside.status, 1) << outside.out;
}

TEST_F(EndToEnd, BackgroundAndForegroundReachTheSceneDelegate) {
    Ref answer2 = answer(client(app->socket, "background"));
    EXPECT_EQ(num(member(answer2, "state")), 2);
    Ref answer3 = answer(client(app->socket, "foreground"));
    EXPECT_EQ(num(member(answer3, "state")), 0);
    std::string log = readFile(app->log);
    EXPECT_NE(log.find("scene didEnterBackground\nscene willEnterForeground\nscene didBecomeActive"), std::string::npos) << log;
}

TEST_F(EndToEnd, AnErrorAnswerKeepsTheAppRunning) {
    test_support::CommandResult bad = client(app->socket, "raw " + shellQuote("{not json"));
    EXPECT_EQ(bad.status, 1) << bad.out;
    Ref answer2 = answer(bad);
    EXPECT_NE(str(member(answer2, "error")).find("malformed request"), std::string::npos);
    test_support::CommandResult unknown = client(app->socket, "query --id no_such_element");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(client(app->socket, "ping").status, 0);
}

TEST_F(EndToEnd, InsertedLibraryLoadsBeforeTheDelegateAndAMissingOneIsLogged) {
    ASSERT_EQ(client(app->socket, "ping").status, 0);  // launched
    std::string log = readFile(app->log);
    size_t inserted = log.find("inserted library loaded\n");
    size_t delegate = log.find("delegate didFinishLaunching inserted=1\n");
    ASSERT_NE(inserted, std::string::npos) << log;
    ASSERT_NE(delegate, std::string::npos) << log;
    EXPECT_LT(inserted, delegate);
    EXPECT_LT(delegate, log.find("scene willConnect"));
    EXPECT_NE(readFile(app->err).find("could not load inserted library /nonexistent/libHostMissing.so"), std::string::npos);
}

TEST(EndToEndLifecycle, TerminateAndSignalsEndTheAppCleanly) {
    {
        App app(*host::knownDeviceProfile("iPhone SE (3rd generation)"));
        ASSERT_EQ(client(app.socket, "ping").status, 0);
        EXPECT_EQ(client(app.socket, "terminate").status, 0);
        EXPECT_EQ(app.wait(), 0);
        EXPECT_NE(readFile(app.log).find("delegate willTerminate"), std::string::npos);
    }
    {
        App app(DeviceProfile{});
        ASSERT_EQ(client(app.socket, "ping").status, 0);
        kill(app.pid, SIGTERM);
        EXPECT_EQ(app.wait(), 0);
        EXPECT_NE(readFile(app.log).find("delegate willTerminate"), std::string::npos);
        EXPECT_NE(::access(app.socket.c_str(), F_OK), 0);  // the socket file is removed
    }
}

// A stop signal that comes before UIApplicationMain (the app sends it to itself from a constructor
// of its executable, after its libraries' constructors) is held from the app's first code: its
// handlers take it, and the app ends by its end work, status 0 (the launch left out).
TEST(EndToEndLifecycle, AStopSignalBeforeMainIsHeldUntilTheHandlersTakeIt) {
    for (const char* signal : {"TERM", "INT", "HUP"}) {
        SCOPED_TRACE(signal);
        App app(DeviceProfile{}, {{"HOST_TEST_SIGNAL_AT_START", signal}});
        test_support::ProcessEnding ending = app.process->wait(std::chrono::seconds(20));
        EXPECT_EQ(ending.describe(), "exited with status 0") << readFile(app.err);
        EXPECT_EQ(readFile(app.log).find("delegate didFinishLaunching"), std::string::npos) << "the launch was left out";
    }
}

// An app that ends without the host's own ending (exit, or a fatal signal) leaves no socket file.
TEST(EndToEndLifecycle, AnAppThatEndsByExitOrAbortRemovesItsSocketFile) {
    struct Case {
        const char* how;
        test_support::ProcessEnding::How ending;
        int code;
    } cases[] = {
        {"exit", test_support::ProcessEnding::How::Exited, 3},
        {"abort", test_support::ProcessEnding::How::Signalled, SIGABRT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        App app(DeviceProfile{}, {{"HOST_TEST_END_AFTER_LAUNCH", c.how}});
        app.expectClean = false;
        // An instrumented build on a busy machine takes seconds to start: bounded well above that.
        bool listened = false;
        for (int i = 0; i < 3000 && !listened && app.process->running(); ++i) {
            listened = ::access(app.socket.c_str(), F_OK) == 0;
            if (!listened) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(listened);
        test_support::ProcessEnding ending = app.process->wait(std::chrono::seconds(20));
        EXPECT_EQ(ending.how, c.ending) << ending.describe();
        EXPECT_EQ(ending.code, c.code) << ending.describe();
        EXPECT_NE(::access(app.socket.c_str(), F_OK), 0);  // the socket file is removed
    }
}

// The same executable with another app folder as its main bundle: the scene manifest names a
// storyboard and no scene delegate, so the host shows the storyboard's initial controller.
TEST(EndToEndStoryboard, TheManifestsStoryboardFillsTheSceneWindow) {
    App app(*host::knownDeviceProfile("iPhone SE (3rd generation)"),
            {{"NSBUNDLE_MAIN_PATH", std::string(TEST_SOURCE_DIR) + "/Host/fixtures/StoryboardApp.app"}});
    test_support::CommandResult q = client(app.socket, "query --id storyboard_view");
    ASSERT_EQ(q.status, 0) << q.out << readFile(app.err);
    Ref<NSObject> a = answer(q);
    EXPECT_EQ(str(member(member(a, "element"), "value")), "from storyboard");
    EXPECT_EQ(num(member(member(member(a, "element"), "frame"), "y")), 60);
    Ref<NSObject> tree = answer(client(app.socket, "tree"));
    NSArray* windows = array(member(member(tree, "tree"), "windows"));
    ASSERT_TRUE(windows && windows->count() == 1) << client(app.socket, "tree").out;
    EXPECT_EQ(str(member(windows->objectAtIndex(0), "rootViewController")), "UIViewController");
    EXPECT_EQ(member(windows->objectAtIndex(0), "keyWindow"), static_cast<id>(NSBool(true)));
    std::string png = app.dir + "storyboard.png";
    ASSERT_EQ(client(app.socket, "render --out " + shellQuote(png)).status, 0);
    Ref png2 = NSData::dataWithContentsOfFile(NSStr(png));
    EXPECT_EQ(pngSize(png2), (std::pair<uint32_t, uint32_t>{750, 1334}));
    EXPECT_EQ(client(app.socket, "terminate").status, 0);
    EXPECT_EQ(app.wait(), 0);
}

// An app given a path where something else stands leaves it alone, runs without the socket and
// says why in its log: a regular file (which survives the app), or a live app's socket (which still
// answers its app).
TEST(EndToEndLifecycle, AnAppLeavesWhatStandsAtItsSocketPath) {
    ScratchDir scratch;
    std::string file = scratch / "file.sock";
    std::ofstream(file) << "keep me";
    App first(DeviceProfile{});
    ASSERT_EQ(client(first.socket, "ping").status, 0);
    struct Case {
        const char* what;
        std::string path;
        const char* said;
    } cases[] = {
        {"a regular file", file, "is not a socket (a file): it is left alone"},
        {"a live app's socket", first.socket, "another process listens at"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            App second(DeviceProfile{}, {{host::kControlSocketVariable, c.path}});
            bool said = false;  // bounded well above an instrumented start on a busy machine
            for (int i = 0; i < 3000 && !said && second.process->running(); ++i) {
                said = readFile(second.err).find(c.said) != std::string::npos;
                if (!said) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_TRUE(said) << readFile(second.err);
            EXPECT_NE(readFile(second.err).find("the UI-test control socket did not start"), std::string::npos);
            EXPECT_TRUE(second.process->running());
        }  // the second app ends cleanly, and its ending removes nothing of the first's
        EXPECT_EQ(readFile(file), "keep me");
        EXPECT_EQ(client(first.socket, "ping").status, 0);
    }
}

TEST(EndToEndClient, UsageErrorsAndAMissingSocket) {
    EXPECT_EQ(client("/nonexistent/none.sock", "query").status, 2);
    for (const char* usage : {"swipe --point 1,2", "swipe --direction left", "swipe --point 1 --direction left",
                              "swipe --id x --to 5", "size 12", "orientation portrait landscapeLeft"})
        EXPECT_EQ(client("/nonexistent/none.sock", usage).status, 2) << usage;
    test_support::CommandResult r = client("/nonexistent/none.sock", "--wait 0 ping");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("cannot connect"), std::string::npos) << r.out;
}

}  // namespace
