// vantora-test-batch, which ctest puts in front of every case: a batch's leader runs the cases in one
// process and keeps each case's result; a follower answers with its own case's result and output,
// and runs its case on its own whenever the batch cannot vouch for it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestNames.h"

namespace fs = std::filesystem;
using test_support::ChildProcess;
using test_support::ProcessEnding;

namespace {

constexpr const char* kLimitSeconds = "2";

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

// Runs one case's command as ctest does, with VANTORA_TEST_BATCH=`batch`; through a shell when
// `fromAnotherParent`, as a later ctest run would be another parent.
Answer answer(const std::string& name, const std::string& batch, std::map<std::string, std::string> extra = {},
              bool fromAnotherParent = false) {
    static int runs = 0;
    fs::path log = scratch() / ("answer-" + std::to_string(++runs) + ".log");
    std::vector<std::string> argv{BATCH_RUNNER_PATH, BATCH_FIXTURE_PATH, "--gtest_filter=" + name,
                                  "--gtest_also_run_disabled_tests"};
    if (fromAnotherParent) argv.insert(argv.begin(), {"/bin/sh", "-c", "\"$0\" \"$@\"; exit $?"});
    extra["VANTORA_TEST_BATCH"] = batch;
    ChildProcess process(argv, test_support::environmentWith(extra), log.string());
    ProcessEnding ending = process.wait(std::chrono::seconds(60));
    return {ending, readAll(log)};
}

const std::vector<std::string> kFixtureCases{"Fixture.Passes",  "Fixture.PrintsItsName", "Fixture.Fails",
                                             "Fixture.Crashes", "Fixture.Hangs",         "Fixture.Skips",
                                             "Fixture.PassesAfterTheOthers"};

std::string leaderValue(const fs::path& folder, const std::vector<std::string>& cases) {
    std::string value = folder.string() + "|" + kLimitSeconds + "|";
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
    {"a failing case answers with its failure", "Fixture.Fails", {ProcessEnding::How::Exited, 1}, false,
     {"the failure of Fails", "[  FAILED  ] Fixture.Fails"}, {"PrintsItsName", "Crashes is about to abort"}},
    {"a case that crashed the batch runs on its own and crashes there", "Fixture.Crashes",
     {ProcessEnding::How::Signalled, 6}, true, {"Crashes is about to abort"}, {"the failure of Fails"}},
    {"a case past its limit fails without running again", "Fixture.Hangs", {ProcessEnding::How::Exited, 1}, false,
     {"[ RUN      ] Fixture.Hangs", "Fixture.Hangs ran past its 2 s limit"}, {"Crashes is about to abort"}},
    {"a case skipped in the batch runs on its own", "Fixture.Skips", {ProcessEnding::How::Exited, 0}, true,
     {"skipped by Skips", "[  SKIPPED ] Fixture.Skips"}, {}},
    {"cases after a crash and a time-out still answer from the batch", "Fixture.PassesAfterTheOthers",
     {ProcessEnding::How::Exited, 0}, false, {"output of PassesAfterTheOthers"}, {"ran past its"}},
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
    Answer a = answer(c.name, folder_.string() + "|");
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
    Answer later = answer("Fixture.Fails", folder.string() + "|", {}, /*fromAnotherParent=*/true);
    EXPECT_TRUE(later.ranAlone()) << later.output;
    EXPECT_EQ(later.ending.describe(), (ProcessEnding{ProcessEnding::How::Exited, 1}).describe());
}

TEST(BatchRunner, AKeptResultAnswersOnce) {
    // ctest --repeat runs a follower again in the same run: the second time it runs the case anew.
    fs::path folder = scratch() / "batch-repeated";
    std::vector<std::string> cases{"Fixture.Passes", "Fixture.Fails"};
    ASSERT_TRUE(answer(cases[0], leaderValue(folder, cases)).ending.clean());
    Answer first = answer("Fixture.Fails", folder.string() + "|");
    Answer second = answer("Fixture.Fails", folder.string() + "|");
    EXPECT_FALSE(first.ranAlone()) << first.output;
    EXPECT_TRUE(second.ranAlone()) << second.output;
    EXPECT_NE(second.output.find("the failure of Fails"), std::string::npos) << second.output;
}

TEST(BatchRunner, AProcessEndingBadlyAfterItsCasesVouchesForNone) {
    fs::path folder = scratch() / "batch-ending-badly";
    std::vector<std::string> cases{"Fixture.Passes", "Fixture.PrintsItsName"};
    // Every case passes, then the process exits with 3: the leader's case runs alone (and ends with
    // 3 again, as it would have without batches), and so does the follower's.
    Answer leader = answer(cases[0], leaderValue(folder, cases), {{"BATCH_FIXTURE_EXIT", "3"}});
    EXPECT_TRUE(leader.ranAlone()) << leader.output;
    EXPECT_EQ(leader.ending.describe(), (ProcessEnding{ProcessEnding::How::Exited, 3}).describe());
    Answer follower = answer(cases[1], folder.string() + "|");
    EXPECT_TRUE(follower.ranAlone()) << follower.output;
    EXPECT_TRUE(follower.ending.clean()) << follower.output;
}

TEST(BatchRunner, WithoutABatchTheProgramRunsAsGiven) {
    // Discovery lists the cases through the runner; a case without a batch runs on its own.
    fs::path log = scratch() / "list.log";
    ChildProcess list({BATCH_RUNNER_PATH, BATCH_FIXTURE_PATH, "--gtest_list_tests"},
                      test_support::environmentWith({}), log.string());
    EXPECT_TRUE(list.wait(std::chrono::seconds(60)).clean());
    EXPECT_NE(readAll(log).find("Fixture.\n  Passes\n  PrintsItsName\n"), std::string::npos) << readAll(log);
    Answer alone = answer("Fixture.Fails", "");
    EXPECT_TRUE(alone.ranAlone()) << alone.output;
    EXPECT_EQ(alone.ending.describe(), (ProcessEnding{ProcessEnding::How::Exited, 1}).describe());
}
