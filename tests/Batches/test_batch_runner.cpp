// vantora-test-batch, which ctest puts in front of every case: a batch's leader runs the cases in one
// process and keeps each case's result; a follower answers with its own case's result and output,
// and runs its case on its own whenever the batch cannot vouch for it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestNames.h"

namespace fs = std::filesystem;
using test_support::ChildProcess;
using test_support::ProcessEnding;

namespace {

constexpr const char* kLimitSeconds = "2";

const ProcessEnding kPassed{ProcessEnding::How::Exited, 0};
const ProcessEnding kFailed{ProcessEnding::How::Exited, 1};
// The status that tells ctest a case was skipped (its SKIP_RETURN_CODE).
const ProcessEnding kSkipped{ProcessEnding::How::Exited, 77};
const ProcessEnding kHung{ProcessEnding::How::Hung, 0};

struct Answer {
    ProcessEnding ending;
    std::string output;
    // The case ran in a process of its own (gtest announces the filter of a run it starts).
    bool ranAlone() const { return output.find("Note: Google Test filter = ") != std::string::npos; }
};

fs::path scratch() { return fs::temp_directory_path(); }

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One case's command, started as ctest starts it, with VANTORA_TEST_BATCH=`batch`; through a shell
// when `fromAnotherParent`, as a later ctest run would be another parent.
class CaseCommand {
public:
    CaseCommand(const std::string& name, const std::string& batch, std::map<std::string, std::string> extra = {},
                bool fromAnotherParent = false)
        : log_(scratch() / ("answer-" + std::to_string(++runs_) + ".log")),
          process_(arguments(name, fromAnotherParent), environment(batch, std::move(extra)), log_.string()) {}

    // Its answer, once it has ended; a command still running after `limit` is killed (Hung), as
    // ctest's time-out would end it.
    Answer finish(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        ProcessEnding ending = process_.wait(limit);
        return {ending, readAll(log_)};
    }

private:
    static std::vector<std::string> arguments(const std::string& name, bool fromAnotherParent) {
        std::vector<std::string> argv{BATCH_RUNNER_PATH, BATCH_FIXTURE_PATH, "--gtest_filter=" + name,
                                      "--gtest_also_run_disabled_tests"};
        if (fromAnotherParent) argv.insert(argv.begin(), {"/bin/sh", "-c", "\"$0\" \"$@\"; exit $?"});
        return argv;
    }
    static std::vector<std::string> environment(const std::string& batch, std::map<std::string, std::string> extra) {
        extra["VANTORA_TEST_BATCH"] = batch;
        return test_support::environmentWith(extra);
    }
    static inline int runs_ = 0;
    fs::path log_;
    ChildProcess process_;
};

Answer answer(const std::string& name, const std::string& batch, std::map<std::string, std::string> extra = {},
              bool fromAnotherParent = false, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    return CaseCommand(name, batch, std::move(extra), fromAnotherParent).finish(limit);
}

// The batch value of a follower of the batch kept in `folder`.
std::string follow(const fs::path& folder) { return folder.string() + "|"; }

// Waits up to `limit` for `path` to exist.
bool appears(const fs::path& path, std::chrono::seconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

const std::vector<std::string> kFixtureCases{"Fixture.Passes",
                                             "Fixture.PrintsItsName",
                                             "Fixture.LeavesItsLineOpen",
                                             "Fixture.Fails",
                                             "Fixture.ShowsAPassOfItselfThenFails",
                                             "Fixture.Crashes",
                                             "Fixture.Hangs",
                                             "Fixture.Skips",
                                             "Fixture.EndsTheProcess",
                                             "Fixture.PassesAfterTheOthers",
                                             "Fixture.ShowsASkipMarkThenFails"};

std::string leaderValue(const fs::path& folder, const std::vector<std::string>& cases,
                        const char* limitSeconds = kLimitSeconds) {
    std::string value = folder.string() + "|" + limitSeconds + "|";
    for (size_t i = 0; i < cases.size(); ++i) value += (i ? ":" : "") + cases[i];
    return value;
}

struct FollowerCase {
    const char* what;
    const char* name;
    ProcessEnding ending;
    bool ranAlone;
    std::vector<const char*> shows;
    std::vector<const char*> hides;
};

const FollowerCase kFollowers[] = {
    {"a passing case answers with its own output from the batch", "Fixture.PrintsItsName",
     {ProcessEnding::How::Exited, 0}, false,
     {"[ RUN      ] Fixture.PrintsItsName", "stdout of PrintsItsName", "stderr of PrintsItsName",
      "[       OK ] Fixture.PrintsItsName"},
     {"Fixture.Passes", "the failure of Fails", "the batch variable reached the program"}},
    {"a case whose output leaves its line open answers from the batch", "Fixture.LeavesItsLineOpen",
     {ProcessEnding::How::Exited, 0}, false, {"no end of line after this[       OK ] Fixture.LeavesItsLineOpen"}, {}},
    // A crash ends the process before gtest records the run: a case that did not pass before it may
    // have failed or been skipped, and runs alone, where it fails again.
    {"a failing case before a crash names the cases before it and fails alone", "Fixture.Fails",
     {ProcessEnding::How::Exited, 1}, true,
     {"the failure of Fails", "[  FAILED  ] Fixture.Fails",
      "Fixture.Fails did not pass in a batch, after Fixture.Passes, Fixture.PrintsItsName, Fixture.LeavesItsLineOpen "
      "in the same process; alone: VANTORA_TEST_BATCH_SIZE=1 ctest -R '^Fixture.Fails$'\n"},
     {"stdout of PrintsItsName", "Crashes is about to abort"}},
    {"a case that shows a pass of itself before it fails answers failed", "Fixture.ShowsAPassOfItselfThenFails",
     {ProcessEnding::How::Exited, 1}, true,
     {"the failure after the pass shown", "[  FAILED  ] Fixture.ShowsAPassOfItselfThenFails"}, {}},
    {"a case that crashed the batch answers failed with the cases before it", "Fixture.Crashes",
     {ProcessEnding::How::Exited, 1}, false,
     {"Crashes is about to abort",
      "vantora-test-batch: Fixture.Crashes was running when its process was ended by signal 6 (Aborted)\n",
      "Fixture.Crashes failed in a batch, after Fixture.Passes, Fixture.PrintsItsName, Fixture.LeavesItsLineOpen, "
      "Fixture.Fails, Fixture.ShowsAPassOfItselfThenFails in the same process"},
     {"the failure of Fails"}},
    {"a case past its limit fails without running again", "Fixture.Hangs", {ProcessEnding::How::Exited, 1}, false,
     {"[ RUN      ] Fixture.Hangs", "Fixture.Hangs ran past its 2 s limit",
      "Fixture.Hangs failed in a batch, the first case of its process"},
     {"Crashes is about to abort"}},
    {"a case skipped in the batch runs on its own and is skipped there", "Fixture.Skips",
     kSkipped, true, {"skipped by Skips", "[  SKIPPED ] Fixture.Skips"}, {}},
    {"a case that ended the process with status 0 answers failed", "Fixture.EndsTheProcess",
     {ProcessEnding::How::Exited, 1}, false,
     {"[ RUN      ] Fixture.EndsTheProcess",
      "vantora-test-batch: Fixture.EndsTheProcess was running when its process exited with status 0\n"},
     {}},
    {"cases after a crash, a time-out and an ended process still answer from the batch",
     "Fixture.PassesAfterTheOthers",
     {ProcessEnding::How::Exited, 0}, false, {"output of PassesAfterTheOthers"}, {"ran past its"}},
    {"a failing case whose output shows a skip mark answers failed", "Fixture.ShowsASkipMarkThenFails",
     {ProcessEnding::How::Exited, 1}, false, {"[  SKIPPED ] Logged.Case", "the failure after the skip mark shown"}, {}},
};

class BatchFollowers : public ::testing::TestWithParam<FollowerCase> {
protected:
    static void SetUpTestSuite() {
        folder_ = scratch() / "batch-of-every-ending";
        leader_ = answer(kFixtureCases.front(), leaderValue(folder_, kFixtureCases));
    }
    static fs::path folder_;
    static Answer leader_;
};
fs::path BatchFollowers::folder_;
Answer BatchFollowers::leader_;

}  // namespace

TEST_P(BatchFollowers, AnswerForTheirOwnCase) {
    // The leader runs the batch and answers for its own case from it.
    ASSERT_TRUE(leader_.ending.clean()) << leader_.ending.describe() << "\n" << leader_.output;
    ASSERT_FALSE(leader_.ranAlone()) << leader_.output;
    ASSERT_NE(leader_.output.find("[       OK ] Fixture.Passes"), std::string::npos) << leader_.output;

    const FollowerCase& c = GetParam();
    Answer a = answer(c.name, follow(folder_));
    EXPECT_EQ(a.ending.describe(), c.ending.describe()) << a.output;
    EXPECT_EQ(a.ranAlone(), c.ranAlone) << a.output;
    for (const char* text : c.shows) EXPECT_NE(a.output.find(text), std::string::npos) << text << "\n" << a.output;
    for (const char* text : c.hides) EXPECT_EQ(a.output.find(text), std::string::npos) << text << "\n" << a.output;
}

INSTANTIATE_TEST_SUITE_P(Table, BatchFollowers, ::testing::ValuesIn(kFollowers), test_support::NameFromWhat());

TEST(BatchRunner, ResultsOfAnotherRunAreNotTaken) {
    fs::path folder = scratch() / "batch-of-an-earlier-run";
    std::vector<std::string> cases{"Fixture.Passes", "Fixture.Fails"};
    Answer leader = answer(cases[0], leaderValue(folder, cases));
    ASSERT_TRUE(leader.ending.clean()) << leader.output;
    // The kept failure belongs to this parent's run; another parent's follower runs the case anew.
    Answer later = answer("Fixture.Fails", follow(folder), {}, /*fromAnotherParent=*/true);
    EXPECT_TRUE(later.ranAlone()) << later.output;
    EXPECT_EQ(later.ending.describe(), kFailed.describe());
}

TEST(BatchRunner, AKeptResultAnswersOnce) {
    // ctest --repeat runs a follower again in the same run: the second time it runs the case anew.
    fs::path folder = scratch() / "batch-repeated";
    std::vector<std::string> cases{"Fixture.Passes", "Fixture.Fails"};
    ASSERT_TRUE(answer(cases[0], leaderValue(folder, cases)).ending.clean());
    Answer first = answer("Fixture.Fails", follow(folder));
    Answer second = answer("Fixture.Fails", follow(folder));
    EXPECT_FALSE(first.ranAlone()) << first.output;
    EXPECT_TRUE(second.ranAlone()) << second.output;
    EXPECT_NE(second.output.find("the failure of Fails"), std::string::npos) << second.output;
}

TEST(BatchRunner, AProcessEndingBadlyAfterItsCasesVouchesForNoPass) {
    fs::path folder = scratch() / "batch-ending-badly";
    std::vector<std::string> cases{"Fixture.Passes", "Fixture.PrintsItsName", "Fixture.Fails"};
    // Every case ends, then the process exits with 3: the leader's case runs alone (and ends with 3
    // again, as it would have without batches), and so does the follower's that passed; the failure
    // stands as the batch saw it.
    Answer leader = answer(cases[0], leaderValue(folder, cases), {{"BATCH_FIXTURE_EXIT", "3"}});
    EXPECT_TRUE(leader.ranAlone()) << leader.output;
    EXPECT_EQ(leader.ending.describe(), (ProcessEnding{ProcessEnding::How::Exited, 3}).describe());
    Answer follower = answer(cases[1], follow(folder));
    EXPECT_TRUE(follower.ranAlone()) << follower.output;
    EXPECT_TRUE(follower.ending.clean()) << follower.output;
    Answer failed = answer(cases[2], follow(folder));
    EXPECT_FALSE(failed.ranAlone()) << failed.output;
    EXPECT_EQ(failed.ending.describe(), kFailed.describe()) << failed.output;
}

TEST(BatchRunner, AProgramHangingAfterItsCasesVouchesForNoPass) {
    fs::path folder = scratch() / "batch-hanging-at-exit";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::vector<std::string> cases{"Fixture.Passes", "Fixture.Fails", "Fixture.PrintsItsName"};
    const std::map<std::string, std::string> hang{{"BATCH_FIXTURE_HANG_AT_EXIT", "1"}};
    // The batch is ended a limit after its last case; the leader keeps what it can vouch for, then
    // answers for its own case.
    CaseCommand leader(cases[0], leaderValue(folder, cases, "1"), hang);
    ASSERT_TRUE(appears(folder / "stamp", std::chrono::seconds(30))) << leader.finish(std::chrono::seconds(1)).output;
    // Alone each case that passed hangs on its way out again: the leader ends its own a limit after
    // it started, a follower's is ended by ctest's time-out (here, the wait).
    Answer passed = leader.finish(std::chrono::seconds(30));
    EXPECT_EQ(passed.ending.describe(), kFailed.describe()) << passed.output;
    EXPECT_TRUE(passed.ranAlone()) << passed.output;
    EXPECT_NE(passed.output.find("[       OK ] Fixture.Passes"), std::string::npos) << passed.output;
    EXPECT_NE(passed.output.find("vantora-test-batch: Fixture.Passes ran past its 1 s limit alone and was ended\n"),
              std::string::npos)
        << passed.output;
    Answer printed = answer(cases[2], follow(folder), hang, false, std::chrono::seconds(2));
    EXPECT_EQ(printed.ending.describe(), kHung.describe()) << printed.output;
    EXPECT_TRUE(printed.ranAlone()) << printed.output;
    // A failure stands as the batch saw it.
    Answer failed = answer(cases[1], follow(folder), hang);
    EXPECT_EQ(failed.ending.describe(), kFailed.describe()) << failed.output;
    EXPECT_FALSE(failed.ranAlone()) << failed.output;
    EXPECT_NE(failed.output.find("the failure of Fails"), std::string::npos) << failed.output;
}

TEST(BatchRunner, ACaseTakingItsOutputAwayAndHangingEndsTheBatchWithinItsLimit) {
    fs::path folder = scratch() / "batch-without-output";
    std::vector<std::string> cases{"Fixture.Passes", "Fixture.TakesItsOutputAwayAndHangs",
                                   "Fixture.PassesAfterTheOthers"};
    // The second case closes the batch's pipe and sleeps a minute: the batch ends it a limit after
    // it started, and the leader answers for the case before it.
    Answer leader = answer(cases[0], leaderValue(folder, cases, "1"), {}, false, std::chrono::seconds(20));
    EXPECT_EQ(leader.ending.describe(), kPassed.describe()) << leader.output;
    EXPECT_FALSE(leader.ranAlone()) << leader.output;
    // gtest's events, not its output, tell that the case started and did not end: it failed past its
    // limit in the batch.
    Answer hung = answer(cases[1], follow(folder), {}, false, std::chrono::seconds(2));
    EXPECT_EQ(hung.ending.describe(), kFailed.describe()) << hung.output;
    EXPECT_FALSE(hung.ranAlone()) << hung.output;
    EXPECT_NE(hung.output.find("Fixture.TakesItsOutputAwayAndHangs ran past its 1 s limit and was ended"),
              std::string::npos)
        << hung.output;
    // The case after it ran in the batch's next process.
    Answer after = answer(cases[2], follow(folder));
    EXPECT_EQ(after.ending.describe(), kPassed.describe()) << after.output;
    EXPECT_FALSE(after.ranAlone()) << after.output;
}

namespace {

struct InCompanyCase {
    const char* what;
    const char* name;
    const char* endLine;  // gtest's, in the batch
    const char* before;   // the cases the answer names as run before it
};

const InCompanyCase kInCompany[] = {
    {"typed", "TypedInCompany/0.FailsAfterAMark", "[  FAILED  ] TypedInCompany/0.FailsAfterAMark, where TypeParam = int",
     "after Company.LeavesAMark in"},
    {"typed by a pattern", "Pattern/TypedPatternInCompany/0.FailsAfterAMark",
     "[  FAILED  ] Pattern/TypedPatternInCompany/0.FailsAfterAMark, where TypeParam = int",
     "after Company.LeavesAMark, TypedInCompany/0.FailsAfterAMark in"},
    {"parameterised", "Table/InCompany.FailsAfterAMark/0",
     "[  FAILED  ] Table/InCompany.FailsAfterAMark/0, where GetParam() = 7",
     "after Company.LeavesAMark, TypedInCompany/0.FailsAfterAMark, Pattern/TypedPatternInCompany/0.FailsAfterAMark in"},
};

}  // namespace

TEST(BatchRunner, ACaseThatFailedOnlyInCompanyIsAnsweredFailed) {
    fs::path folder = scratch() / "batch-in-company";
    std::vector<std::string> cases{"Company.LeavesAMark", kInCompany[0].name, kInCompany[1].name, kInCompany[2].name};
    Answer leader = answer(cases[0], leaderValue(folder, cases));
    ASSERT_EQ(leader.ending.describe(), kPassed.describe()) << leader.output;
    ASSERT_FALSE(leader.ranAlone()) << leader.output;
    for (const InCompanyCase& c : kInCompany) {
        SCOPED_TRACE(c.what);
        Answer a = answer(c.name, follow(folder));
        EXPECT_EQ(a.ending.describe(), kFailed.describe()) << a.output;
        EXPECT_FALSE(a.ranAlone()) << a.output;
        std::string said = std::string("vantora-test-batch: ") + c.name + " failed in a batch, " + c.before +
                           " the same process; alone: VANTORA_TEST_BATCH_SIZE=1 ctest -R '^" + c.name + "$'\n";
        for (const std::string& text : {std::string(c.endLine), std::string("the mark another case left"), said}) {
            EXPECT_NE(a.output.find(text), std::string::npos) << text << "\n" << a.output;
        }
        // Alone it passes: it fails only in company.
        EXPECT_EQ(answer(c.name, "").ending.describe(), kPassed.describe());
    }
}

TEST(BatchRunner, ACrashInABatchKeepsTheOthersResults) {
    fs::path folder = scratch() / "batch-with-a-crash";
    // The typed case fails in company, then the next case crashes the process.
    std::vector<std::string> cases{"Company.LeavesAMark", "TypedInCompany/0.FailsAfterAMark", "Later.Crashes",
                                   "Later.Passes"};
    Answer leader = answer(cases[0], leaderValue(folder, cases));
    EXPECT_EQ(leader.ending.describe(), kPassed.describe()) << leader.output;
    EXPECT_FALSE(leader.ranAlone()) << leader.output;
    // The crash left no record of whether the typed case failed or was skipped: alone it passes, which
    // does not count.
    Answer failed = answer(cases[1], follow(folder));
    EXPECT_EQ(failed.ending.describe(), kFailed.describe()) << failed.output;
    EXPECT_NE(failed.output.find("vantora-test-batch: TypedInCompany/0.FailsAfterAMark passed alone, but did not pass "
                                 "in its batch\n"),
              std::string::npos)
        << failed.output;
    Answer crashed = answer(cases[2], follow(folder));
    EXPECT_EQ(crashed.ending.describe(), kFailed.describe()) << crashed.output;
    EXPECT_FALSE(crashed.ranAlone()) << crashed.output;
    Answer after = answer(cases[3], follow(folder));
    EXPECT_EQ(after.ending.describe(), kPassed.describe()) << after.output;
    EXPECT_FALSE(after.ranAlone()) << after.output;
}

TEST(BatchRunner, ALeaderWhoseCaseCrashedTheBatchAnswersFailed) {
    fs::path folder = scratch() / "batch-led-by-a-crash";
    std::vector<std::string> cases{"Fixture.Crashes", "Fixture.PassesAfterTheOthers"};
    Answer leader = answer(cases[0], leaderValue(folder, cases));
    EXPECT_EQ(leader.ending.describe(), kFailed.describe()) << leader.output;
    EXPECT_FALSE(leader.ranAlone()) << leader.output;
    EXPECT_NE(leader.output.find("Fixture.Crashes failed in a batch, the first case of its process"), std::string::npos)
        << leader.output;
    EXPECT_NE(leader.output.find("Crashes is about to abort"), std::string::npos) << leader.output;
    Answer after = answer(cases[1], follow(folder));
    EXPECT_EQ(after.ending.describe(), kPassed.describe()) << after.output;
    EXPECT_FALSE(after.ranAlone()) << after.output;
}

TEST(BatchRunner, ACaseOfASuiteWhoseTearDownFailedFails) {
    fs::path folder = scratch() / "batch-with-a-failed-tear-down";
    // The process exits with 1 as a failed case would explain, yet gtest ended the other suite failed
    // although its case passed: its tear-down failed, and so does the case, as it does alone.
    std::vector<std::string> cases{"Fixture.Fails", "TearsDownBadly.Passes"};
    Answer leader = answer(cases[0], leaderValue(folder, cases));
    EXPECT_EQ(leader.ending.describe(), kFailed.describe()) << leader.output;
    EXPECT_FALSE(leader.ranAlone()) << leader.output;
    Answer follower = answer(cases[1], follow(folder));
    EXPECT_EQ(follower.ending.describe(), kFailed.describe()) << follower.output;
    EXPECT_FALSE(follower.ranAlone()) << follower.output;
    EXPECT_NE(follower.output.find("vantora-test-batch: the set-up or tear-down of TearsDownBadly failed in this "
                                   "process:\n"),
              std::string::npos)
        << follower.output;
    EXPECT_NE(follower.output.find("the tear-down of TearsDownBadly failed"), std::string::npos) << follower.output;
    EXPECT_EQ(answer(cases[1], "").ending.describe(), kFailed.describe());
}

TEST(BatchRunner, ACaseWhoseSuiteSetUpFailedFailsInABatchAndAlone) {
    // gtest skips the cases of a suite whose set-up failed, and its process fails: the cases fail,
    // and the case of another suite keeps its pass.
    fs::path folder = scratch() / "batch-with-a-failed-set-up";
    std::vector<std::string> cases{"SetUpFails.First", "SetUpFails.Second", "Fixture.Passes"};
    Answer leader = answer(cases[0], leaderValue(folder, cases));
    for (const auto& [name, a] : {std::pair{cases[0], leader}, std::pair{cases[1], answer(cases[1], follow(folder))}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(a.ending.describe(), kFailed.describe()) << a.output;
        EXPECT_FALSE(a.ranAlone()) << a.output;
        EXPECT_NE(a.output.find("the set-up of SetUpFails failed"), std::string::npos) << a.output;
        EXPECT_NE(a.output.find(name + " failed in a batch, after Fixture.Passes"), std::string::npos) << a.output;
    }
    Answer passed = answer(cases[2], follow(folder));
    EXPECT_EQ(passed.ending.describe(), kPassed.describe()) << passed.output;
    EXPECT_FALSE(passed.ranAlone()) << passed.output;
}

TEST(BatchRunner, ACaseThatCrashesOnlyInCompanyIsAnsweredFailed) {
    fs::path folder = scratch() / "batch-crashing-in-company";
    std::vector<std::string> cases{"Company.LeavesAMark", "LaterInCompany.CrashesAfterAMark", "Later.Passes"};
    Answer leader = answer(cases[0], leaderValue(folder, cases));
    EXPECT_EQ(leader.ending.describe(), kPassed.describe()) << leader.output;
    Answer crashed = answer(cases[1], follow(folder));
    EXPECT_EQ(crashed.ending.describe(), kFailed.describe()) << crashed.output;
    EXPECT_FALSE(crashed.ranAlone()) << crashed.output;
    for (const char* text :
         {"the mark another case left, seen before the abort",
          "LaterInCompany.CrashesAfterAMark was running when its process was ended by signal 6 (Aborted)",
          "LaterInCompany.CrashesAfterAMark failed in a batch, after Company.LeavesAMark in the same process"}) {
        EXPECT_NE(crashed.output.find(text), std::string::npos) << text << "\n" << crashed.output;
    }
    // The case after it ran in the batch's next process.
    Answer after = answer(cases[2], follow(folder));
    EXPECT_EQ(after.ending.describe(), kPassed.describe()) << after.output;
    EXPECT_FALSE(after.ranAlone()) << after.output;
    // Alone it passes: it crashes only in company.
    EXPECT_EQ(answer(cases[1], "").ending.describe(), kPassed.describe());
}

namespace {

struct LookalikeCase {
    const char* what;
    const char* after;  // the case that ends the batch's process after the lookalikes
};

const LookalikeCase kLookalikes[] = {
    {"a crash after them", "Lookalike.Crashes"},
    {"a hang after them", "Lookalike.Hangs"},
};

class PrintedLookalikes : public ::testing::TestWithParam<LookalikeCase> {};

}  // namespace

TEST_P(PrintedLookalikes, DecideNoVerdict) {
    // A case prints gtest's line for its own pass and the next case's start, then fails; a later case
    // ends the process before gtest lists the failures again.
    const LookalikeCase& c = GetParam();
    fs::path folder = scratch() / ("batch-of-lookalikes-" + std::string(c.after));
    std::vector<std::string> cases{"Lookalike.ShowsItsPassAndTheNextStartThenFails", "Lookalike.Passes", c.after};
    Answer printer = answer(cases[0], leaderValue(folder, cases, "1"), {}, false, std::chrono::seconds(30));
    EXPECT_EQ(printer.ending.describe(), kFailed.describe()) << printer.output;
    EXPECT_NE(printer.output.find("the failure after the lines shown"), std::string::npos) << printer.output;
    Answer next = answer(cases[1], follow(folder));
    EXPECT_EQ(next.ending.describe(), kPassed.describe()) << next.output;
    EXPECT_NE(next.output.find("output of Lookalike.Passes"), std::string::npos) << next.output;
    EXPECT_EQ(next.output.find("the failure after the lines shown"), std::string::npos) << next.output;
    EXPECT_EQ(answer(cases[2], follow(folder)).ending.describe(), kFailed.describe());
}

INSTANTIATE_TEST_SUITE_P(Table, PrintedLookalikes, ::testing::ValuesIn(kLookalikes), test_support::NameFromWhat());

TEST(BatchRunner, ACaseLeavingAChildHoldingItsOutputFailsAndTheChildEnds) {
    fs::path folder = scratch() / "batch-with-a-child-left";
    fs::path childFile = scratch() / "child-left.pid";
    std::vector<std::string> cases{"Fixture.Passes", "Fixture.LeavesAChildHoldingItsOutput",
                                   "Fixture.PassesAfterTheOthers"};
    const std::map<std::string, std::string> child{{"BATCH_FIXTURE_CHILD", childFile.string()}};
    // The batch's process leaves the child holding its output: it ends with the process, and the
    // process vouches for no pass. Each case runs alone.
    Answer leader = answer(cases[0], leaderValue(folder, cases), child, false, std::chrono::seconds(30));
    EXPECT_EQ(leader.ending.describe(), kPassed.describe()) << leader.output;
    EXPECT_TRUE(leader.ranAlone()) << leader.output;
    pid_t left = std::atoi(readAll(childFile).c_str());
    ASSERT_GT(left, 0);
    EXPECT_FALSE(test_support::processRunning(left)) << "the child of the batch's process is still running: " << left;
    // Alone, the case that left the child fails, and its child ends too.
    Answer leaving = answer(cases[1], follow(folder), child, false, std::chrono::seconds(30));
    EXPECT_EQ(leaving.ending.describe(), kFailed.describe()) << leaving.output;
    EXPECT_TRUE(leaving.ranAlone()) << leaving.output;
    EXPECT_NE(leaving.output.find("vantora-test-batch: Fixture.LeavesAChildHoldingItsOutput left something holding "
                                  "its output when its process ended; it was ended\n"),
              std::string::npos)
        << leaving.output;
    pid_t leftAlone = std::atoi(readAll(childFile).c_str());
    EXPECT_NE(leftAlone, left);
    EXPECT_FALSE(test_support::processRunning(leftAlone))
        << "the child of the case run alone is still running: " << leftAlone;
    Answer after = answer(cases[2], follow(folder));
    EXPECT_EQ(after.ending.describe(), kPassed.describe()) << after.output;
}

TEST(BatchRunner, AFailedGlobalTearDownLeavesNoPassOfItsProcess) {
    // Another case's failure would explain the process's status; the environment's failed tear-down
    // still makes the pass unsure: alone it fails, as it does there too.
    fs::path folder = scratch() / "batch-with-a-failed-environment";
    std::vector<std::string> cases{"Fixture.Passes", "Fixture.Fails"};
    const std::map<std::string, std::string> failing{{"BATCH_FIXTURE_ENVIRONMENT_FAILS", "1"}};
    Answer leader = answer(cases[0], leaderValue(folder, cases), failing);
    EXPECT_EQ(leader.ending.describe(), kFailed.describe()) << leader.output;
    EXPECT_TRUE(leader.ranAlone()) << leader.output;
    EXPECT_NE(leader.output.find("the tear-down of the global environment failed"), std::string::npos) << leader.output;
    Answer failed = answer(cases[1], follow(folder), failing);
    EXPECT_EQ(failed.ending.describe(), kFailed.describe()) << failed.output;
    EXPECT_FALSE(failed.ranAlone()) << failed.output;
}

namespace {

struct TearDownCase {
    const char* what;
    std::vector<std::string> ran;  // the suite's cases, all passing
    const char* then;              // what the answer says the tear-down did after them
    ProcessEnding alone;
};

const TearDownCase kTearDowns[] = {
    {"a crash", {"TearDownCrashes.First", "TearDownCrashes.Second"},
     " ran, then the tear-down of TearDownCrashes ended the process: the process was ended by signal 11 (Segmentation "
     "fault)\n",
     {ProcessEnding::How::Signalled, SIGSEGV}},
    {"a hang", {"TearDownHangs.Passes"},
     " ran, then the tear-down of TearDownHangs ran past its 1 s limit and was ended\n", kHung},
    {"an exit with status 0", {"TearDownExits.Passes"},
     " ran, then the tear-down of TearDownExits ended the process: the process exited with status 0\n", kFailed},
};

class SuiteTearDowns : public ::testing::TestWithParam<TearDownCase> {};

}  // namespace

TEST_P(SuiteTearDowns, EndingTheProcessFailTheCasesThatRan) {
    // The suite's cases pass; its tear-down then ends the process. Each case fails, as it does alone,
    // and the case after the suite runs in the batch's next process.
    const TearDownCase& c = GetParam();
    fs::path folder = scratch() / ("batch-ending-in-a-tear-down-" + test_support::sanitized(c.what));
    std::vector<std::string> cases = c.ran;
    cases.push_back("Table/InCompany.FailsAfterAMark/0");
    Answer leader = answer(cases[0], leaderValue(folder, cases, "1"), {}, false, std::chrono::seconds(30));
    for (const std::string& name : c.ran) {
        SCOPED_TRACE(name);
        Answer a = name == cases[0] ? leader : answer(name, follow(folder));
        EXPECT_EQ(a.ending.describe(), kFailed.describe()) << a.output;
        EXPECT_FALSE(a.ranAlone()) << a.output;
        for (const std::string& text :
             {"[       OK ] " + name, "vantora-test-batch: " + name + c.then, name + " failed in a batch"}) {
            EXPECT_NE(a.output.find(text), std::string::npos) << text << "\n" << a.output;
        }
    }
    Answer after = answer(cases.back(), follow(folder));
    EXPECT_EQ(after.ending.describe(), kPassed.describe()) << after.output;
    EXPECT_FALSE(after.ranAlone()) << after.output;
    EXPECT_EQ(answer(c.ran[0], "", {}, false, std::chrono::seconds(3)).ending.describe(), c.alone.describe());
}

INSTANTIATE_TEST_SUITE_P(Table, SuiteTearDowns, ::testing::ValuesIn(kTearDowns), test_support::NameFromWhat());

namespace {

struct LeavingCase {
    const char* what;
    const char* name;
    ProcessEnding ending;
    size_t children;  // started: one by the batch's process, one more when its passes run again alone
};

const LeavingCase kLeaving[] = {
    // They keep the case's output: it fails, as it does alone.
    {"a child in a session of its own", "LeavesAChild.InASessionOfItsOwn", kFailed, 2},
    {"a child in a group of its own", "LeavesAChild.InAGroupOfItsOwn", kFailed, 2},
    {"a daemon", "LeavesAChild.AsADaemon", kPassed, 1},
};

class ChildrenOutOfTheGroup : public ::testing::TestWithParam<LeavingCase> {};

}  // namespace

TEST_P(ChildrenOutOfTheGroup, EndWithTheirProcessAndTheAnswerNamesThem) {
    const LeavingCase& c = GetParam();
    fs::path folder = scratch() / ("batch-leaving-" + test_support::sanitized(c.what));
    fs::path childFile = scratch() / ("children-of-" + test_support::sanitized(c.what));
    std::error_code ignored;
    fs::remove(childFile, ignored);
    const std::map<std::string, std::string> children{{"BATCH_FIXTURE_CHILDREN", childFile.string()}};
    std::vector<std::string> cases{c.name, "Fixture.PassesAfterTheOthers"};
    Answer leader = answer(cases[0], leaderValue(folder, cases), children, false, std::chrono::seconds(30));
    EXPECT_EQ(leader.ending.describe(), c.ending.describe()) << leader.output;
    std::vector<pid_t> left;
    std::istringstream ids(readAll(childFile));
    for (pid_t id; ids >> id;) left.push_back(id);
    ASSERT_EQ(left.size(), c.children) << readAll(childFile);
    for (pid_t id : left) EXPECT_FALSE(test_support::processRunning(id)) << "the child " << id << " still runs";
    // The answer names what was ended, and it was.
    std::string ended = "vantora-test-batch: ended what was left running when its process ended: " +
                        std::to_string(left.back()) + " (batch_fixture)\n";
    EXPECT_NE(leader.output.find(ended), std::string::npos) << ended << leader.output;
    EXPECT_EQ(answer(cases[1], follow(folder)).ending.describe(), kPassed.describe());
}

INSTANTIATE_TEST_SUITE_P(Table, ChildrenOutOfTheGroup, ::testing::ValuesIn(kLeaving), test_support::NameFromWhat());

TEST(BatchRunner, ABatchRunsNoDisabledCase) {
    // ctest's command asks gtest to run disabled cases too; a batch still does not run them: one would
    // fail the case after it, one would hang.
    fs::path folder = scratch() / "batch-with-disabled-cases";
    std::vector<std::string> cases{"Disabled.PassesUnlessADisabledCaseRan", "Disabled.DISABLED_LeavesAMark",
                                   "Disabled.DISABLED_Hangs"};
    Answer leader = answer(cases[0], leaderValue(folder, cases, "1"), {}, false, std::chrono::seconds(30));
    EXPECT_EQ(leader.ending.describe(), kPassed.describe()) << leader.output;
    EXPECT_FALSE(leader.ranAlone()) << leader.output;
    EXPECT_EQ(leader.output.find("DISABLED_"), std::string::npos) << leader.output;
}

namespace {

struct AloneCase {
    const char* what;
    const char* name;
    ProcessEnding ending;
    const char* shows;
    bool runs = true;                // the program runs for it
    const char* variable = nullptr;  // set to 1 for the fixture
};

const AloneCase kAlone[] = {
    {"a pass", "Fixture.Passes", {ProcessEnding::How::Exited, 0}, "[       OK ] Fixture.Passes"},
    {"a skip", "Fixture.Skips", kSkipped, "skipped by Skips"},
    {"a case whose suite set-up failed", "SetUpFails.First", {ProcessEnding::How::Exited, 1},
     "the set-up of SetUpFails failed"},
    {"a failure whose output shows a skip mark", "Fixture.ShowsASkipMarkThenFails", {ProcessEnding::How::Exited, 1},
     "the failure after the skip mark shown"},
    {"a case that ends the process with status 0", "Fixture.EndsTheProcess", {ProcessEnding::How::Exited, 1},
     "vantora-test-batch: Fixture.EndsTheProcess ended its process before gtest recorded the run"},
    {"a crash", "Fixture.Crashes", {ProcessEnding::How::Signalled, 6}, "Crashes is about to abort"},
    {"a name gtest does not know", "Fixture.NoSuchCase", {ProcessEnding::How::Exited, 1},
     "vantora-test-batch: Fixture.NoSuchCase is not a case gtest ran"},
    // gtest's filter reads ':' and '-' as its own; '?' stands for each, which selects both.
    {"a name with a colon no filter selects alone", "OddlyNamed/a:b.Fails", {ProcessEnding::How::Exited, 1},
     "vantora-test-batch: OddlyNamed/a:b.Fails cannot be run alone: gtest's filter reads ':' and '-' in a name as "
     "separators and '*' and '?' as wildcards, and the filter that stands for this name, OddlyNamed/a?b.Fails, "
     "selects OddlyNamed/a-b.Fails too\n",
     false},
    {"a name with a dash no filter selects alone", "OddlyNamed/a-b.Passes", {ProcessEnding::How::Exited, 1},
     "the filter that stands for this name, OddlyNamed/a?b.Passes, selects OddlyNamed/a:b.Passes too\n", false},
    // gtest lists the case as run and completed, yet did not start it.
    {"a failing case the global environment skipped", "Fixture.Fails", kSkipped,
     "vantora-test-batch: Fixture.Fails did not run: the global environment's set-up skipped the run\n", true,
     "BATCH_FIXTURE_ENVIRONMENT_SKIPS"},
};

class CasesAlone : public ::testing::TestWithParam<AloneCase> {};

}  // namespace

TEST_P(CasesAlone, EndAsGtestRecordedThem) {
    const AloneCase& c = GetParam();
    std::map<std::string, std::string> set;
    if (c.variable) set[c.variable] = "1";
    Answer a = answer(c.name, "", set);
    EXPECT_EQ(a.ending.describe(), c.ending.describe()) << a.output;
    EXPECT_EQ(a.ranAlone(), c.runs) << a.output;
    EXPECT_NE(a.output.find(c.shows), std::string::npos) << c.shows << "\n" << a.output;
}

INSTANTIATE_TEST_SUITE_P(Table, CasesAlone, ::testing::ValuesIn(kAlone), test_support::NameFromWhat());

TEST(BatchRunner, WithoutACaseTheProgramRunsAsGiven) {
    // Discovery lists the cases through the runner.
    fs::path log = scratch() / "list.log";
    ChildProcess list({BATCH_RUNNER_PATH, BATCH_FIXTURE_PATH, "--gtest_list_tests"},
                      test_support::environmentWith({}), log.string());
    EXPECT_TRUE(list.wait(std::chrono::seconds(60)).clean());
    EXPECT_NE(readAll(log).find("Fixture.\n  Passes\n  PrintsItsName\n"), std::string::npos) << readAll(log);
}
