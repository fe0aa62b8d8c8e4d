// The tests' wiring as ctest sees it: a small project of its own (tests/Batches/wiring) wires the
// batch fixture's cases as the project's are (cmake/TestBatches.cmake, vantora-test-batch), and its
// ctest runs report each case as it ended, in batches and each case alone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace fs = std::filesystem;
using test_support::ChildProcess;
using test_support::ProcessEnding;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a command to its end within `limit`, with `set` added to the environment; its output in `log`.
ProcessEnding run(const std::vector<std::string>& argv, const fs::path& log, std::chrono::seconds limit,
                  const std::map<std::string, std::string>& set = {}) {
    ChildProcess process(argv, test_support::environmentWith(set, [](std::string_view name) {
                             return name.starts_with("VANTORA_TEST_BATCH") || name.starts_with("CTEST_");
                         }),
                         log.string());
    return process.wait(limit);
}

enum class Verdict { Passed, Failed, Skipped, Disabled };

const char* word(Verdict v) {
    switch (v) {
        case Verdict::Passed: return "Passed";
        case Verdict::Failed: return "Failed";
        case Verdict::Skipped: return "Skipped";
        case Verdict::Disabled: return "Disabled";
    }
    return "?";
}

// ctest's verdict of each case from its JUnit report.
std::map<std::string, std::string> verdictsOf(const fs::path& report) {
    std::map<std::string, std::string> verdicts;
    pugi::xml_document document;
    if (!document.load_file(report.c_str())) return verdicts;
    for (pugi::xml_node test : document.child("testsuite").children("testcase")) {
        std::string status = test.attribute("status").value();
        verdicts[test.attribute("name").value()] = status == "run"        ? "Passed"
                                                   : status == "fail"     ? "Failed"
                                                   : status == "disabled" ? "Disabled"
                                                   : test.child("skipped") ? "Skipped"
                                                                           : status;
    }
    return verdicts;
}

struct WiredCase {
    const char* name;  // ctest's
    Verdict batched;
    Verdict alone;
};

constexpr Verdict P = Verdict::Passed, F = Verdict::Failed, S = Verdict::Skipped, D = Verdict::Disabled;

// Every case of the fixture. A batch runs them all, one process after another as crashes and hangs end
// them; the cases that fail only in company pass alone.
const WiredCase kWired[] = {
    {"Fixture.Passes", P, P},
    {"Fixture.PrintsItsName", P, P},
    {"Fixture.LeavesItsLineOpen", P, P},
    {"Fixture.Fails", F, F},
    {"Fixture.ShowsAPassOfItselfThenFails", F, F},
    {"Fixture.Crashes", F, F},
    {"Fixture.Hangs", F, F},
    {"Fixture.Skips", S, S},
    {"Fixture.EndsTheProcess", F, F},
    {"Fixture.PassesAfterTheOthers", P, P},
    // Its output shows gtest's skip mark: a failure all the same.
    {"Fixture.ShowsASkipMarkThenFails", F, F},
    {"Fixture.LeavesAChildHoldingItsOutput", F, F},
    {"Fixture.TakesItsOutputAwayAndHangs", F, F},
    // Children out of the case's process group: those that keep its output fail it, and all end.
    {"LeavesAChild.InASessionOfItsOwn", F, F},
    {"LeavesAChild.InAGroupOfItsOwn", F, F},
    {"LeavesAChild.AsADaemon", P, P},
    {"Company.LeavesAMark", P, P},
    // Typed cases run in the batch under gtest's names, after the mark.
    {"TypedInCompany.FailsAfterAMark<int>", F, P},
    {"Pattern.FailsAfterAMark<int>", F, P},
    // Fails and aborts only after the mark.
    {"LaterInCompany.CrashesAfterAMark", F, P},
    {"Later.Crashes", F, F},
    {"Later.Passes", P, P},
    {"Lookalike.ShowsItsPassAndTheNextStartThenFails", F, F},
    {"Lookalike.Passes", P, P},
    {"Lookalike.Crashes", F, F},
    {"Lookalike.Hangs", F, F},
    // gtest skips the cases of a suite whose set-up failed.
    {"SetUpFails.First", F, F},
    {"SetUpFails.Second", F, F},
    {"TearsDownBadly.Passes", F, F},
    // Their suite's tear-down crashes, hangs or exits after they passed.
    {"TearDownCrashes.First", F, F},
    {"TearDownCrashes.Second", F, F},
    {"TearDownHangs.Passes", F, F},
    {"TearDownExits.Passes", F, F},
    // ctest runs no disabled case, and a batch does not either: the case after them passes.
    {"Disabled.LeavesAMark", D, D},
    {"Disabled.PassesUnlessADisabledCaseRan", P, P},
    {"Disabled.Hangs", D, D},
    // Typed by names that hold the filter's characters: no filter selects "a:b" or "a-b" alone.
    {"OddlyNamed.Fails<OddlyNamed/a:b.  # TypeParam = int>", F, F},
    {"OddlyNamed.Passes<OddlyNamed/a:b.  # TypeParam = int>", F, F},
    {"OddlyNamed.Fails<OddlyNamed/a-b.  # TypeParam = long>", F, F},
    {"OddlyNamed.Passes<OddlyNamed/a-b.  # TypeParam = long>", F, F},
    {"OddlyNamed.Fails<OddlyNamed/c*d.  # TypeParam = char>", F, F},
    {"OddlyNamed.Passes<OddlyNamed/c*d.  # TypeParam = char>", P, P},
    // Runs after a crash ended the mark's process.
    {"Table/InCompany.FailsAfterAMark/0", P, P},
};

class BatchWiring : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        project_ = fs::temp_directory_path() / "batch-wiring";
        fs::path log = project_.string() + "-configure.log";
        ProcessEnding configured =
            run({CMAKE_PATH, "-S", std::string(TEST_SOURCE_DIR) + "/Batches/wiring", "-B", project_.string(), "-G",
                 "Ninja", "-DVANTORA_SOURCE_DIR=" + std::string(TEST_SOURCE_DIR) + "/..",
                 "-DBATCHER=" + std::string(BATCH_RUNNER_PATH)},
                log, std::chrono::seconds(120));
        ASSERT_TRUE(configured.clean()) << configured.describe() << "\n" << readAll(log);
        log = project_.string() + "-build.log";
        ProcessEnding built = run({CMAKE_PATH, "--build", project_.string()}, log, std::chrono::seconds(120));
        ASSERT_TRUE(built.clean()) << built.describe() << "\n" << readAll(log);
    }

    // ctest in the project with VANTORA_TEST_BATCH_SIZE `size` and `set` in its environment: its
    // ending and each case's verdict.
    static std::pair<ProcessEnding, std::map<std::string, std::string>> ctest(
        const std::string& size, const std::string& only = "", std::map<std::string, std::string> set = {}) {
        fs::path report = project_ / ("report-" + size + ".xml");
        fs::path log = project_ / ("ctest-" + size + ".log");
        std::vector<std::string> argv{CTEST_PATH, "--test-dir", project_.string(), "-j", "8", "--output-junit",
                                      report.string()};
        if (!only.empty()) argv.insert(argv.end(), {"-R", only});
        set["VANTORA_TEST_BATCH_SIZE"] = size;
        ProcessEnding ending = run(argv, log, std::chrono::seconds(90), set);
        return {ending, verdictsOf(report)};
    }

    static fs::path project_;
};
fs::path BatchWiring::project_;

}  // namespace

TEST_F(BatchWiring, CtestReportsEachCaseAsItEndedInBatchesAndAlone) {
    for (const char* size : {"64", "1"}) {
        SCOPED_TRACE(std::string("VANTORA_TEST_BATCH_SIZE=") + size);
        // The cases that leave children out of their process group add each child's id to this file.
        fs::path children = project_ / ("children-" + std::string(size));
        std::error_code ignored;
        fs::remove(children, ignored);
        auto [ending, verdicts] = ctest(size, "", {{"BATCH_FIXTURE_CHILDREN", children.string()}});
        // Cases failed: ctest says so with its status.
        EXPECT_EQ(ending.describe(), (ProcessEnding{ProcessEnding::How::Exited, 8}).describe())
            << readAll(project_ / ("ctest-" + std::string(size) + ".log"));
        for (const WiredCase& c : kWired) {
            Verdict expected = std::string(size) == "1" ? c.alone : c.batched;
            EXPECT_EQ(verdicts[c.name], word(expected)) << c.name;
        }
        EXPECT_EQ(verdicts.size(), std::size(kWired));
        // Nothing a case started outlives ctest.
        std::istringstream ids(readAll(children));
        int count = 0;
        for (pid_t id; ids >> id; ++count) EXPECT_FALSE(test_support::processRunning(id)) << "child " << id;
        // The three cases ran, each leaving its child.
        EXPECT_GE(count, 3);
    }
}

TEST_F(BatchWiring, AGlobalEnvironmentThatSkipsTheRunSkipsEveryCase) {
    // gtest starts no case, and its record lists each as run and completed: ctest calls each skipped,
    // the failing one too.
    for (const char* size : {"64", "1"}) {
        SCOPED_TRACE(std::string("VANTORA_TEST_BATCH_SIZE=") + size);
        auto [ending, verdicts] =
            ctest(size, "^Fixture\\.(Passes|Fails)$", {{"BATCH_FIXTURE_ENVIRONMENT_SKIPS", "1"}});
        EXPECT_TRUE(ending.clean()) << readAll(project_ / ("ctest-" + std::string(size) + ".log"));
        EXPECT_EQ(verdicts,
                  (std::map<std::string, std::string>{{"Fixture.Fails", "Skipped"}, {"Fixture.Passes", "Skipped"}}));
    }
}

TEST_F(BatchWiring, ASuiteWhoseSetUpFailedAndASkipMarkFailCtest) {
    // Only cases whose output shows gtest's skip mark and that failed: ctest ends with a failure.
    for (const char* size : {"64", "1"}) {
        SCOPED_TRACE(std::string("VANTORA_TEST_BATCH_SIZE=") + size);
        auto [ending, verdicts] = ctest(size, "^SetUpFails\\.|^Fixture\\.ShowsASkipMarkThenFails$");
        EXPECT_FALSE(ending.clean()) << readAll(project_ / ("ctest-" + std::string(size) + ".log"));
        EXPECT_EQ(verdicts, (std::map<std::string, std::string>{{"Fixture.ShowsASkipMarkThenFails", "Failed"},
                                                                {"SetUpFails.First", "Failed"},
                                                                {"SetUpFails.Second", "Failed"}}));
    }
}
