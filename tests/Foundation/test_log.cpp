// The system log: NSLog and os_log-style lines, kept in a ring that tests read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include <thread>

#include "Foundation/NSLog.h"

// Each test drives the process-wide log through NSLog or objc::log::write, then reads the result
// back with lines(), entries() and contains(). The stored lines and the echo switch are shared by
// all the tests, so each one clears the log before writing. Three of them also silence the echo
// and turn it on again at the end; the last needs it on, because it checks the echoed text.
TEST(SystemLog, LinesAreFormattedAndReadable) {
    objc::log::setEchoToStderr(false);
    objc::log::clear();
    NSLog("Array %@ can not be converted to JSON data", "[x]"_ns);
    NSLog("%d items, %s, %p", 3, "text", static_cast<void*>(nullptr));
    objc::log::write(objc::log::Level::Error, "com.example.sub", "Error. Method x. Unknown state");
    auto lines = objc::log::lines();
    // Stops the test on a wrong count, since the indexing below would run past the end.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Array [x] can not be converted to JSON data");
    EXPECT_EQ(lines[1], "3 items, text, 0x0");
    EXPECT_TRUE(objc::log::contains("Unknown state"));
    EXPECT_FALSE(objc::log::contains("never written"));
    auto entries = objc::log::entries();
    EXPECT_EQ(entries[2].subsystem, "com.example.sub");
    EXPECT_EQ(entries[2].level, objc::log::Level::Error);
    EXPECT_EQ(entries[0].level, objc::log::Level::Default);
    objc::log::clear();
    EXPECT_TRUE(objc::log::lines().empty());
    objc::log::setEchoToStderr(true);
}

TEST(SystemLog, TheRingKeepsTheMostRecentLines) {
    objc::log::setEchoToStderr(false);
    objc::log::clear();
    // Five more than fit, so "0" to "4" are pushed out and "5" becomes the oldest line kept.
    size_t n = objc::log::capacity() + 5;
    for (size_t i = 0; i < n; ++i) objc::log::write(objc::log::Level::Info, {}, std::to_string(i));
    auto lines = objc::log::lines();
    ASSERT_EQ(lines.size(), objc::log::capacity());
    EXPECT_EQ(lines.front(), "5");
    EXPECT_EQ(lines.back(), std::to_string(n - 1));
    objc::log::clear();
    objc::log::setEchoToStderr(true);
}

TEST(SystemLog, WritersOnSeveralThreadsLoseNothing) {
    objc::log::setEchoToStderr(false);
    objc::log::clear();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) NSLog("t%d-%d", t, i);
        });
    for (auto& th : threads) th.join();
    // 4 threads times 200 lines; this holds only while the ring's capacity is at least 800.
    EXPECT_EQ(objc::log::lines().size(), 800u);
    EXPECT_TRUE(objc::log::contains("t3-199"));
    objc::log::clear();
    objc::log::setEchoToStderr(true);
}

TEST(SystemLog, StandardErrorLineCarriesProcessNameAndId) {
    objc::log::clear();
    objc::log::setEchoToStderr(true);
    ::testing::internal::CaptureStderr();
    NSLog("hello %s", "stderr");
    std::string err = ::testing::internal::GetCapturedStderr();
    char pid[32];
    // The closing colon makes the match exact: "[12:" is not found in "[123:".
    std::snprintf(pid, sizeof pid, "[%d:", static_cast<int>(getpid()));
    EXPECT_NE(err.find(pid), std::string::npos) << err;
    EXPECT_NE(err.find("Foundation_tests"), std::string::npos) << err;
    EXPECT_TRUE(err.ends_with(" hello stderr\n")) << err;
    objc::log::clear();
}
