// The catalogue app as a process: started by the host from its bundle (manifest, scene delegate,
// storyboard), driven and read through the UI-test control socket.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "CatalogueApp.h"
#include "support/TestNames.h"

using namespace catalogue_test;

TEST(CatalogueProcess, StartsFromItsBundleAndOpensRowsFromOutside) {
    AppProcess app({"USE_CUSTOM_WINDOW=YES"});
    ASSERT_GT(app.pid, 0);
    ASSERT_TRUE(app.ready());
    json tree = app.request({{"cmd", "tree"}});
    ASSERT_TRUE(tree.value("ok", false)) << tree.dump();
    const json& windows = tree["tree"]["windows"];
    ASSERT_EQ(windows.size(), 2u);
    // The main window: key, its root the storyboard's split view, the menu's controller and title.
    const json& main = windows[0];
    EXPECT_TRUE(main["keyWindow"].get<bool>());
    EXPECT_EQ(main["rootViewController"], "UISplitViewController");
    bool menuSeen = false;
    walk(main, [&](const json& n) {
        if (n.contains("viewController") && n["viewController"]["class"] == "MainMenuViewController") {
            menuSeen = true;
            EXPECT_EQ(n["viewController"]["title"], "KZT Test App");
        }
    });
    EXPECT_TRUE(menuSeen);
    // The second window of USE_CUSTOM_WINDOW, over the main one and not key.
    const json& other = windows[1];
    EXPECT_FALSE(other["keyWindow"].get<bool>());
    ASSERT_TRUE(other.contains("backgroundColor"));
    json close = app.request({{"cmd", "query"}, {"identifier", "closeWindow"}});
    ASSERT_TRUE(close.value("ok", false)) << close.dump();
    EXPECT_EQ(close["element"]["frame"]["x"], 100);
    json tapped = app.request({{"cmd", "tap"}, {"identifier", "closeWindow"}});
    EXPECT_TRUE(tapped.value("ok", false)) << tapped.dump();

    // A row far below the fold is scrolled into view and opened.
    json row = app.request({{"cmd", "tap"}, {"label", "Engine View Controller"}});
    ASSERT_TRUE(row.value("ok", false)) << row.dump();
    json after = app.request({{"cmd", "tree"}});
    bool opened = false;
    walk(after["tree"]["windows"][0], [&](const json& n) {
        if (n.contains("viewController") && n["viewController"]["title"].is_string())
            opened = opened || n["viewController"]["title"].get<std::string>().rfind("Engine View Controller", 0) == 0;
    });
    EXPECT_TRUE(opened);
    json missing = app.request({{"cmd", "query"}, {"label", "No such row"}});
    EXPECT_FALSE(missing.value("ok", true));
}

// ----- The stop signals, from the app's first instant ----------------------------------------------

namespace {

// When a case's signal comes.
enum class Moment {
    AfterTheLaunch,   // `delayMs` after the app was started
    OnceItTakesThem,  // as soon as the app catches SIGTERM (its handlers are in: the start-up goes on)
    OnceItAnswers,    // once the app answers its control socket (it runs)
};

struct SignalCase {
    const char* what;
    int signal;
    Launch launch;
    Moment moment;
    int delayMs = 0;
    bool twice = false;         // a second signal right after the first
    bool toItsGroup = false;    // sent to the app's process group
    bool ignored = false;       // the app goes on (answering) until SIGTERM ends it
};

const Launch kPlain{}, kHeld{.stopSignalsHeld = true}, kOwnGroup{.ownGroup = true}, kUnderNohup{.through = "/usr/bin/nohup"};

const SignalCase kSignals[] = {
    // Started with the signals held, as a launcher may start it: one that comes while the app's
    // images still load waits for the app's handlers, which take it.
    {"SIGTERM at the launch, held", SIGTERM, kHeld, Moment::AfterTheLaunch, 0},
    {"SIGINT 50 ms after the launch, held", SIGINT, kHeld, Moment::AfterTheLaunch, 50},
    {"SIGHUP 150 ms after the launch, held", SIGHUP, kHeld, Moment::AfterTheLaunch, 150},
    {"SIGTERM twice 300 ms after the launch, held", SIGTERM, kHeld, Moment::AfterTheLaunch, 300, true},
    // As soon as the app takes them, while it registers its fonts and launches.
    {"SIGTERM as soon as the app takes it", SIGTERM, kPlain, Moment::OnceItTakesThem},
    {"SIGHUP as soon as the app takes signals", SIGHUP, kPlain, Moment::OnceItTakesThem},
    // A terminal that closes hangs up the app alone, or its whole process group.
    {"SIGHUP to the running app", SIGHUP, kPlain, Moment::OnceItAnswers},
    {"SIGHUP to the running app's process group", SIGHUP, kOwnGroup, Moment::OnceItAnswers, 0, false, true},
    // Started by nohup, the app keeps ignoring the hang-up.
    {"SIGHUP under nohup", SIGHUP, kUnderNohup, Moment::OnceItAnswers, 0, false, false, true},
};

class CatalogueStopSignals : public ::testing::TestWithParam<SignalCase> {};

// Whenever a stop signal comes, from the launch on, the catalogue app ends by its end work: status 0
// and its control socket's file removed (a hang-up it was started to ignore left aside).
TEST_P(CatalogueStopSignals, EndTheAppCleanly) {
    const SignalCase& c = GetParam();
    if (!c.launch.through.empty() && ::access(c.launch.through.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << c.launch.through;
    AppProcess app({}, c.launch);
    ASSERT_GT(app.pid, 0);
    auto log = [&] {
        std::ifstream in(app.dir / "app.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    switch (c.moment) {
        case Moment::AfterTheLaunch:
            std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
            break;
        case Moment::OnceItTakesThem: {
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            bool takes = false;
            while (!(takes = app.signalListed("SigCgt", SIGTERM)) && app.alive() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            ASSERT_TRUE(takes) << "the app did not come to catch SIGTERM (" << app.waitForItsEnd(std::chrono::seconds(1)) << ")\n" << log();
            break;
        }
        case Moment::OnceItAnswers:
            ASSERT_TRUE(app.ready()) << log();
            break;
    }
    pid_t target = c.toItsGroup ? -app.pid : app.pid;
    ASSERT_EQ(::kill(target, c.signal), 0);
    if (c.twice) ::kill(target, c.signal);
    if (c.ignored) {
        json pong = app.request({{"cmd", "ping"}});
        EXPECT_TRUE(pong.is_object() && pong.value("ok", false)) << "the app did not go on after the signal";
        ::kill(app.pid, SIGTERM);
    }
    std::string ending = app.waitForItsEnd(std::chrono::seconds(20));
    EXPECT_EQ(ending, "exited with status 0") << log();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(app.socket))) << "the control socket's file was left";
}

INSTANTIATE_TEST_SUITE_P(Table, CatalogueStopSignals, ::testing::ValuesIn(kSignals), test_support::NameFromWhat());

// ----- Its standard streams closed, or their reader gone ------------------------------------------

// The catalogue's drop-down screen prints the action chosen on standard output ("Menu Action 0
// Tapped"); true when the taps were answered.
bool chooseAMenuActionThatPrints(const AppProcess& app) {
    for (const json& tap : {json{{"cmd", "tap"}, {"label", "Drop Down Menu"}}, json{{"cmd", "tap"}, {"identifier", "menu_with_actions"}},
                            json{{"cmd", "tap"}, {"label", "Menu Action 0"}}}) {
        json answer = app.request(tap);
        if (!answer.is_object() || !answer.value("ok", false)) {
            ADD_FAILURE() << tap.dump() << ": " << answer.dump();
            return false;
        }
    }
    return true;
}

// The app, once it printed, still answers, and ends cleanly at SIGTERM: status 0 and its control
// socket's file removed.
void expectItGoesOnAndEndsCleanly(AppProcess& app) {
    json pong = app.request({{"cmd", "ping"}});
    EXPECT_TRUE(pong.is_object() && pong.value("ok", false)) << "the app did not go on after its print";
    ::kill(app.pid, SIGTERM);
    EXPECT_EQ(app.waitForItsEnd(std::chrono::seconds(20)), "exited with status 0");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(app.socket))) << "the control socket's file was left";
}

struct ClosedStreamsCase {
    const char* what;
    std::vector<int> closed;
};

const ClosedStreamsCase kClosedStreams[] = {
    {"standard input closed", {0}},
    {"standard output closed", {1}},
    {"standard error closed", {2}},
    {"standard input and output closed", {0, 1}},
    {"all three closed", {0, 1, 2}},
};

class CatalogueClosedStreams : public ::testing::TestWithParam<ClosedStreamsCase> {};

// Started without some of its standard descriptors, the app starts, prints (into nothing: nothing
// it opened took a standard descriptor's number, the pipe that stops its run loop among them), goes
// on and ends cleanly.
TEST_P(CatalogueClosedStreams, TakeNothingOfTheApps) {
    Launch launch;
    launch.closed = GetParam().closed;
    AppProcess app({}, launch);
    ASSERT_GT(app.pid, 0);
    ASSERT_TRUE(app.ready()) << app.waitForItsEnd(std::chrono::seconds(1));
    ASSERT_TRUE(chooseAMenuActionThatPrints(app));
    expectItGoesOnAndEndsCleanly(app);
}

INSTANTIATE_TEST_SUITE_P(Table, CatalogueClosedStreams, ::testing::ValuesIn(kClosedStreams), test_support::NameFromWhat());

struct GoneReaderCase {
    const char* what;
    bool readsALine;  // the reader reads the app's first line before it goes
};

const GoneReaderCase kGoneReaders[] = {
    {"a reader gone at once", false},
    {"a reader gone after a line", true},
};

class CatalogueGoneReader : public ::testing::TestWithParam<GoneReaderCase> {};

// The app's output and error on a pipe whose reader goes (a harness that stops reading, "| head
// -1"): its writes fail and what it writes is dropped; SIGPIPE does not end it, it goes on and ends
// cleanly.
TEST_P(CatalogueGoneReader, NeverEndsTheApp) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    Launch launch;
    launch.outputPipe = ends[1];
    AppProcess app({}, launch);
    ::close(ends[1]);
    ASSERT_GT(app.pid, 0);
    if (GetParam().readsALine) {
        std::string line;
        char c = 0;
        pollfd p{ends[0], POLLIN, 0};
        while (c != '\n' && ::poll(&p, 1, 30000) == 1 && ::read(ends[0], &c, 1) == 1) line += c;
        EXPECT_EQ(c, '\n') << "no line came: " << line;
    }
    ::close(ends[0]);
    ASSERT_TRUE(app.ready()) << app.waitForItsEnd(std::chrono::seconds(1));
    ASSERT_TRUE(chooseAMenuActionThatPrints(app));
    expectItGoesOnAndEndsCleanly(app);
}

INSTANTIATE_TEST_SUITE_P(Table, CatalogueGoneReader, ::testing::ValuesIn(kGoneReaders), test_support::NameFromWhat());

}  // namespace
