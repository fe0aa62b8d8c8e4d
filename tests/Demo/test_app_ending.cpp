// How the app ends is part of every end-to-end test: an app that crashes, fails or hangs on its way
// out after a test's work fails that test, with the app's own error output in the failure and kept
// beside the test program. Here the app is made to end badly on purpose by a library inserted
// beside the capture library.
#include <gtest/gtest-spi.h>

#include "DemoTestSupport.h"
#include "support/TestNames.h"

using namespace demo_test;

namespace {

struct EndingCase {
    const char* what;
    const char* fault;  // VANTORA_TEST_EXIT_FAULT
    test_support::ProcessEnding::How how;
    const char* described;  // in the failure
};

const EndingCase kEndingCases[] = {
    {"a crash on the way out", "abort", test_support::ProcessEnding::How::Signalled, "ended by signal 6"},
    {"a failure status", "status", test_support::ProcessEnding::How::Exited, "exited with status 3"},
    {"no end at all", "hang", test_support::ProcessEnding::How::Hung, "did not end in time"},
};

class AppEndings : public ::testing::TestWithParam<EndingCase> {};

}  // namespace

TEST_P(AppEndings, FailTheTestWithTheAppsOutput) {
    const EndingCase& c = GetParam();
    Services services;
    DemoApp app(services, {{"DYLD_INSERT_LIBRARIES", std::string(VANTORA_LIBRARY_PATH) + ":" + EXIT_FAULT_LIBRARY_PATH},
                           {"VANTORA_TEST_EXIT_FAULT", c.fault}});
    // The app runs with the library: its session is there.
    ASSERT_TRUE(services.messages->waitForSession(kSessionTimeout).has_value()) << readFile(app.log);

    ::testing::TestPartResultArray failures;
    test_support::ProcessEnding ending;
    {
        ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        ending = app.stop(std::chrono::seconds(3));
    }
    EXPECT_EQ(ending.how, c.how) << ending.describe();
    ASSERT_EQ(failures.size(), 1);
    std::string message = failures.GetTestPartResult(0).message();
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    EXPECT_NE(message.find(c.described), std::string::npos) << message;
    // The app's own last words are in the failure and in the copy kept of its output.
    std::string line = std::string("exit fault: leaving with \"") + c.fault + "\" on purpose";
    EXPECT_NE(message.find(line), std::string::npos) << message;
    const std::string keptAt = "its output is kept in ";
    size_t at = message.find(keptAt);
    ASSERT_NE(at, std::string::npos) << message;
    std::string kept = message.substr(at + keptAt.size());
    kept = kept.substr(0, kept.find(';'));
    EXPECT_NE(readFile(kept).find(line), std::string::npos) << kept;
    std::error_code ec;
    fs::remove(kept, ec);
}

INSTANTIATE_TEST_SUITE_P(Table, AppEndings, ::testing::ValuesIn(kEndingCases), test_support::NameFromWhat());

// An app ends without the exit handlers (UIApplicationMain, quick_exit), among which the sanitizer
// build's leak check ran: the app runs it itself as it ends, so a block the app lost is still
// reported, and the app's status says so. (Its report goes to a folder of the test's own: a report
// in the run's folder would fail the sanitized run.)
TEST(AppLeakCheck, RunsAsTheAppEnds) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the leak check is the sanitizer build's";
#else
    Services services;
    Scratch reports;
    const char* given = std::getenv("ASAN_OPTIONS");
    std::string options = std::string(given ? given : "") + ":detect_leaks=1:log_path=" + (reports / "asan");
    DemoApp app(services, {{"DYLD_INSERT_LIBRARIES", std::string(VANTORA_LIBRARY_PATH) + ":" + EXIT_FAULT_LIBRARY_PATH},
                           {"VANTORA_TEST_EXIT_FAULT", "leak"},
                           {"ASAN_OPTIONS", options}});
    ASSERT_TRUE(services.messages->waitForSession(kSessionTimeout).has_value()) << readFile(app.log);
    test_support::ProcessEnding ending = app.process->stop(std::chrono::seconds(60));
    EXPECT_EQ(ending.describe(), "exited with status 1") << readFile(app.log);
    std::string report;
    for (const auto& entry : fs::directory_iterator(reports.path)) report += readFile(entry.path());
    EXPECT_NE(report.find("LeakSanitizer: detected memory leaks"), std::string::npos) << report << readFile(app.log);
    EXPECT_NE(report.find("loseABlock"), std::string::npos) << report;
#endif
}


// The runner ends the app it started: an app that crashes on its way out fails the run, after the
// reply, with the app's last lines.
TEST(RunnerAppEnding, AnAppThatCrashesOnItsWayOutFailsTheRun) {
    Scratch work;
    CommandResult r = runCommand(shellQuote(RUNNER_PATH) + " --app " + shellQuote(DEMO_BUNDLE_PATH) + " --library " +
                                 shellQuote(VANTORA_LIBRARY_PATH) + " --command " +
                                 shellQuote(R"({"name": "PRE_TAKE_SCREENSHOT"})") + " --env " +
                                 shellQuote(std::string("DYLD_INSERT_LIBRARIES=") + VANTORA_LIBRARY_PATH + ":" +
                                            EXIT_FAULT_LIBRARY_PATH) +
                                 " --env VANTORA_TEST_EXIT_FAULT=abort --work " + shellQuote(work.path) +
                                 " --timeout 60 --quiet");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(r.out.starts_with("reply: {")) << r.out;
    EXPECT_NE(r.out.find("the app was ended by signal 6"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("exit fault: leaving with \"abort\" on purpose"), std::string::npos) << r.out;
}
