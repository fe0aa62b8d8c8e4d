// The runner's step table, row by row: the control request each step makes of a value, the refusal
// of values it does not take, its progress line; and the command line read from the tables (--help
// names every flag with what it does).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Services/RunnerSteps.h"
#include "support/TestNames.h"

namespace {

using namespace vantora::services::runner;
using json = nlohmann::json;

// A row stands for an accepted or a refused value, told apart by request alone. The text in
// saidOrLine need not be whole: a refusal has to contain it, a progress line has to start with it.
struct StepCase {
    std::string what;
    std::string flag;
    std::string value;
    json request;           // what the step asks the app (null: the value is refused)
    std::string saidOrLine;  // the refusal's text, or the progress line of an accepted value
};

// A request in braces becomes a JSON object, because nlohmann reads a list of pairs that each
// start with a string as one. The swipe rows show how a value comes apart:
// "down,hold=2@label:Automatic" gives the direction down before the comma, hold 2 after it, and
// the starting label Automatic after the @.
const StepCase kStepCases[] = {
    {"open by identifier", "open", "menu_item", {{"cmd", "tap"}, {"identifier", "menu_item"}}, "tapping menu_item"},
    {"open without an identifier", "open", "", nullptr, "--open takes the element's identifier"},
    {"open by label", "open-label", "Plain Table", {{"cmd", "tap"}, {"label", "Plain Table"}}, "tapping Plain Table"},
    {"open without a label", "open-label", "", nullptr, "--open-label takes the element's label"},
    {"tap at a point", "tap", "10,20.5", {{"cmd", "tap"}, {"x", 10}, {"y", 20.5}}, "tapping at 10,20.5"},
    {"tap at one number", "tap", "10", nullptr, "--tap takes X,Y (points): 10"},
    {"tap at an infinite point", "tap", "1e999,5", nullptr, "--tap takes X,Y"},
    {"tap at NaN", "tap", "nan,5", nullptr, "--tap takes X,Y"},
    {"swipe in a direction", "swipe", "left", {{"cmd", "swipe"}, {"direction", "left"}}, "swiping left"},
    {"swipe to a point from an element", "swipe", "100,200@id:list",
     {{"cmd", "swipe"}, {"toX", 100}, {"toY", 200}, {"identifier", "list"}}, "swiping 100,200@id:list"},
    {"swipe held from a label", "swipe", "down,hold=2@label:Automatic",
     {{"cmd", "swipe"}, {"hold", 2}, {"direction", "down"}, {"label", "Automatic"}}, "swiping down,hold=2@label:Automatic"},
    {"swipe from a point", "swipe", "up@5,6", {{"cmd", "swipe"}, {"direction", "up"}, {"x", 5}, {"y", 6}}, "swiping up@5,6"},
    {"swipe as the socket's members", "swipe", R"({"direction": "up", "x": 1, "y": 2, "hold": 1})",
     {{"direction", "up"}, {"x", 1}, {"y", 2}, {"hold", 1}, {"cmd", "swipe"}}, "swiping {"},
    {"swipe sideways", "swipe", "sideways", nullptr, "--swipe takes left, right, up, down or an end point X,Y"},
    {"swipe held eleven seconds", "swipe", "down,hold=11", nullptr, "--swipe holds 0 to 10 seconds"},
    {"swipe held without a time", "swipe", "down,hold=", nullptr, "--swipe holds 0 to 10 seconds"},
    {"swipe from nowhere", "swipe", "down@nowhere", nullptr, "--swipe starts @X,Y, @id:ID or @label:LABEL"},
    {"swipe as broken JSON", "swipe", "{not json", nullptr, "--swipe takes a JSON object"},
    {"turn to a side", "orientation", "landscapeLeft", {{"cmd", "orientation"}, {"orientation", "landscapeLeft"}},
     "turning the device to landscapeLeft"},
    {"turn sideways", "orientation", "sideways", nullptr, "--orientation takes portrait, portraitUpsideDown"},
    {"a size", "size", "844x390", {{"cmd", "size"}, {"width", 844}, {"height", 390}}, "resizing the window scene to 844x390"},
    {"a size of nothing", "size", "0x5", nullptr, "--size takes WIDTHxHEIGHT (points, at least 1): 0x5"},
    {"a size with a comma", "size", "844,390", nullptr, "--size takes WIDTHxHEIGHT"},
    {"type two lines", "type", "h\xc3\xa9llo\nworld", {{"cmd", "type"}, {"text", "h\xc3\xa9llo\nworld"}}, "typing \"h\xc3\xa9llo\nworld\""},
    {"type nothing", "type", "", nullptr, "--type takes the text to type"},
};

// Every row refuses text that is not UTF-8, naming its flag.
std::vector<StepCase> stepCases() {
    std::vector<StepCase> cases(std::begin(kStepCases), std::end(kStepCases));
    // The byte 0xff occurs nowhere in UTF-8. The literal is split before the b because b is a hex
    // digit: "\xffb" would be read as one escape, too large for a char. The flag in the row's text
    // keeps these cases distinct from each other.
    for (const StepRow& row : stepTable())
        cases.push_back({std::string(row.flag) + " with bytes that are no UTF-8", row.flag, "a\xff" "b", nullptr,
                         "--" + std::string(row.flag) + ": the value is not valid UTF-8 text"});
    return cases;
}

class RunnerSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(RunnerSteps, MakeTheirRequestOrRefuseTheValue) {
    const StepCase& c = GetParam();
    // An unknown flag also gives an empty request, so this check comes first: a mistyped flag in a
    // row then fails as such and not as a refused value.
    ASSERT_NE(stepNamed(c.flag), nullptr) << c.flag;
    std::string error;
    // A refusal shows as an empty string, with its reason in error.
    std::string request = controlRequestFor({c.flag, c.value}, &error);
    if (c.request.is_null()) {
        EXPECT_EQ(request, "");
        EXPECT_NE(error.find(c.saidOrLine), std::string::npos) << error;
        return;
    }
    // This has to stop the test, because json::parse throws on an empty text.
    ASSERT_NE(request, "") << error;
    // Comparing parsed values leaves out the order of members and the spacing, and 10 equals 10.0.
    EXPECT_EQ(json::parse(request), c.request) << request;
    // Only the start is compared, so the swipe given as JSON can expect just "swiping {".
    // RunnerStepValues compares whole lines.
    EXPECT_TRUE(progressLine({c.flag, c.value}).starts_with(c.saidOrLine)) << progressLine({c.flag, c.value});
}

// The cases are built from stepTable(), so a step added there gets its UTF-8 case without a change
// here.
INSTANTIATE_TEST_SUITE_P(Table, RunnerSteps, ::testing::ValuesIn(stepCases()), test_support::NameFromWhat());

// A row added to the table comes with its cases above: one value it takes and one it refuses.
TEST(RunnerStepTable, EveryRowHasAnAcceptedAndARefusedCase) {
    std::set<std::string> accepted, refused;
    // This reads kStepCases and not stepCases(): the latter adds a refused UTF-8 case for each
    // step, which would make the check for a refused case pass with none written by hand.
    for (const StepCase& c : kStepCases) (c.request.is_null() ? refused : accepted).insert(c.flag);
    for (const StepRow& row : stepTable()) {
        EXPECT_TRUE(accepted.count(row.flag)) << "--" << row.flag << " has no case of a value it takes";
        EXPECT_TRUE(refused.count(row.flag)) << "--" << row.flag << " has no case of a value it refuses";
    }
    // A flag outside the table is refused in the same way as a bad value: an empty request and a
    // reason that names the flag.
    std::string error;
    EXPECT_EQ(controlRequestFor({"fly", "high"}, &error), "");
    EXPECT_NE(error.find("no step --fly"), std::string::npos) << error;
}

// ----- A step's value as shown ---------------------------------------------------------------------

struct ShownCase {
    std::string what;
    Step step;
    std::string line;  // the progress line
    std::string said;  // the refusal's text, for a value the step does not take ("" for one it takes)
};

// "Hello world, " has 13 characters, so the whole text has 100000. Cut to 64 characters it keeps
// 64 - 13 = 51 of the x's, the number the expected lines below are built with.
const std::string kLongText = "Hello world, " + std::string(100000 - 13, 'x');
// Exactly the longest text shown whole. The parentheses matter: in braces, 64 and 'y' would be
// taken as two characters.
const std::string kSixtyFour(64, 'y');

// `count` times the text.
std::string times(int count, const std::string& text) {
    // The fill constructor of std::string repeats a single char, and an accented letter here is
    // two bytes, so the text is appended piece by piece.
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// These rows use kLongText and kSixtyFour while they are initialized, so both have to be defined
// above in this file. The limit is tried from both sides: 64 characters appear without a count, 65
// appear as the first 64, an ellipsis and "(65 characters)". For a typed text the closing quote
// comes before the count.
const ShownCase kShownCases[] = {
    {"a long text typed", {"type", kLongText}, "typing \"Hello world, " + std::string(51, 'x') + "\u2026\" (100000 characters)", ""},
    {"a text of the most shown whole", {"type", kSixtyFour}, "typing \"" + kSixtyFour + "\"", ""},
    {"a text of one more", {"type", kSixtyFour + "z"}, "typing \"" + kSixtyFour + "\u2026\" (65 characters)", ""},
    // Characters, not bytes: 100 of two bytes each.
    {"a long text of accented letters", {"type", times(100, "\xc3\xa9")},
     "typing \"" + times(64, "\xc3\xa9") + "\u2026\" (100 characters)", ""},
    {"a text of a megabyte", {"type", std::string(1 << 20, 'm')},
     "typing \"" + std::string(64, 'm') + "\u2026\" (" + std::to_string(1 << 20) + " characters)", ""},
    {"a long label tapped", {"open-label", kLongText}, "tapping Hello world, " + std::string(51, 'x') + "\u2026 (100000 characters)", ""},
    {"a long swipe refused", {"swipe", kLongText}, "swiping Hello world, " + std::string(51, 'x') + "\u2026 (100000 characters)",
     "--swipe takes left, right, up, down or an end point X,Y, then ,hold=SECONDS and @START: Hello world, " + std::string(51, 'x') +
         "\u2026 (100000 characters)"},
};

class RunnerStepValues : public ::testing::TestWithParam<ShownCase> {};

// A step's value is shown in its progress line and in its refusal cut to its start, with its
// length, whatever its size; up to 64 characters it is shown whole.
TEST_P(RunnerStepValues, AreShownCutToTheirStartAndLength) {
    const ShownCase& c = GetParam();
    // The line does not depend on the value being accepted: the long swipe has a progress line
    // here and is still refused below.
    EXPECT_EQ(progressLine(c.step), c.line);
    std::string error;
    std::string request = controlRequestFor(c.step, &error);
    if (!c.said.empty()) {
        EXPECT_EQ(request, "");
        // The refusal is compared whole, unlike in RunnerSteps, because where the value is cut and
        // the count after it are what this case is about.
        EXPECT_EQ(error, c.said);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerStepValues, ::testing::ValuesIn(kShownCases), test_support::NameFromWhat());

// ----- The command line ---------------------------------------------------------------------------

std::optional<int> parse(const std::vector<std::string>& arguments, Options& options, std::string& message) {
    // An empty result means the run goes on with the options filled in. A number is the status to
    // end with, 0 after --help and 2 for a wrong line, and message then holds the text to show.
    return parseCommandLine(arguments, "/default/library", options, message);
}

TEST(RunnerCommandLine, TakesStepsInOrderInBothFormsAndTheOptions) {
    Options o;
    std::string message;
    // In the form with an equals sign only the first one separates: "--env=Y=2" is the flag env
    // with the value "Y=2". Options stand between the steps on purpose, to show that they neither
    // count as steps nor disturb their order.
    std::optional<int> end = parse({"--app", "A.app", "--open-label", "Large Title Examples", "--swipe=right@label:Automatic",
                                    "--env", "X=1", "--tap", "10,20", "--env=Y=2", "--name", "N", "--stitch", "RESIZE",
                                    "--wait", "250", "--timeout", "90", "--quiet"},
                                   o, message);
    ASSERT_FALSE(end.has_value()) << message;
    // The size is asserted before the steps are indexed, as reading past the end of the vector is
    // undefined.
    ASSERT_EQ(o.steps.size(), 3u);
    EXPECT_EQ(o.steps[0].flag, "open-label");
    EXPECT_EQ(o.steps[0].value, "Large Title Examples");
    EXPECT_EQ(o.steps[1].flag, "swipe");
    EXPECT_EQ(o.steps[1].value, "right@label:Automatic");
    EXPECT_EQ(o.steps[2].flag, "tap");
    EXPECT_EQ(o.environment, (std::vector<std::string>{"X=1", "Y=2"}));
    EXPECT_EQ(o.app, "A.app");
    // No argument above names a library, so the default handed in by parse() stays.
    EXPECT_EQ(o.library, "/default/library");
    EXPECT_EQ(o.name, "N");
    EXPECT_EQ(o.stitchMode, "RESIZE");
    EXPECT_EQ(o.waitBeforeCapture, 250);
    EXPECT_EQ(o.timeoutSeconds, 90);
    EXPECT_TRUE(o.quiet);
}

// --help lists every step and every option with its description, and ends the command with status 0.
TEST(RunnerCommandLine, HelpNamesEveryFlagWithWhatItDoes) {
    Options o;
    std::string message;
    // An empty optional does not equal 0, so a --help that let the run go on would fail here.
    EXPECT_EQ(parse({"--help"}, o, message), std::optional<int>(0));
    EXPECT_TRUE(message.starts_with("usage: vantora-runner --app PATH")) << message;
    // Finds the help line of a flag, or gives "" if there is none. The space after the flag keeps
    // "open" from matching the line of "open-label".
    auto line = [&](const std::string& flag) {
        size_t at = message.find("\n  --" + flag + " ");
        // With the line break found at 10 and the next one at 50, this takes 39 characters from
        // 11, the line without either break.
        return at == std::string::npos ? std::string() : message.substr(at + 1, message.find('\n', at + 1) - at - 1);
    };
    for (const StepRow& row : stepTable()) {
        std::string l = line(row.flag);
        EXPECT_NE(l.find(std::string("--") + row.flag + " " + row.argument), std::string::npos) << message;
        EXPECT_NE(l.find(row.description), std::string::npos) << row.flag << ": " << l;
    }
    for (const OptionRow& row : optionTable()) {
        // If the flag is not found, npos + 1 wraps to 0 and the line compared is the first one of
        // the message, so substr does not throw.
        std::string l = message.substr(message.find("\n  --" + std::string(row.flag)) + 1);
        l = l.substr(0, l.find('\n'));
        EXPECT_NE(l.find(row.description), std::string::npos) << row.flag << ": " << l;
    }
}

// The numbers the run options take are whole ones, and --help says so where it names them.
TEST(RunnerCommandLine, HelpSaysTheNumbersAreWhole) {
    Options o;
    std::string message;
    ASSERT_EQ(parse({"--help"}, o, message), std::optional<int>(0));
    // Each flag is searched together with its argument's name, which ties the unit in the
    // description to the line that names it.
    for (auto [flag, unit] : {std::pair{"--timeout SECONDS", "in whole seconds"}, std::pair{"--wait MS", "in whole milliseconds"}}) {
        size_t at = message.find(std::string("\n  ") + flag);
        ASSERT_NE(at, std::string::npos) << message;
        std::string line = message.substr(at + 1, message.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(unit), std::string::npos) << line;
    }
}

struct WrongLine {
    std::string what;
    std::vector<std::string> arguments;
    std::string said;
};

// Apart from the first row, each line gives --app, so that a missing app is not the reason it
// fails. The numbers lie just outside their ranges, 600001 over 600000 and 0 under 1, while
// "250.0" and "8.0" are in range and refused for their form. The bad --size shows that a step's
// value is checked while the command line is read.
const WrongLine kWrongLines[] = {
    {"no app", {"--open", "x"}, "--app is required"},
    {"an unknown flag", {"--app", "A", "--fly", "high"}, "unknown option: --fly"},
    {"a word that is no flag", {"--app", "A", "capture"}, "unexpected argument: capture"},
    {"a step without its value", {"--app", "A", "--open"}, "--open needs a value"},
    {"a switch with a value", {"--app", "A", "--quiet=yes"}, "--quiet takes no value"},
    {"a step's bad value", {"--app", "A", "--size", "12"}, "--size takes WIDTHxHEIGHT"},
    {"a wait out of range", {"--app", "A", "--wait", "600001"}, "--wait must be a whole number of milliseconds, 0 to 600000"},
    {"a wait with a fraction", {"--app", "A", "--wait", "250.0"}, "--wait must be a whole number of milliseconds, 0 to 600000"},
    {"a time-out of nothing", {"--app", "A", "--timeout", "0"}, "--timeout must be a whole number of seconds, 1 to 3600"},
    {"a time-out with a fraction", {"--app", "A", "--timeout", "8.0"}, "--timeout must be a whole number of seconds, 1 to 3600"},
    {"a command with a name", {"--app", "A", "--command", "{\"name\": \"X\"}", "--name", "N"},
     "--command replaces --name, --stitch and --wait"},
    {"a name that is no UTF-8", {"--app", "A", "--name", "caf\xe9"}, "--name: the value is not valid UTF-8 text"},
};

class RunnerWrongCommandLines : public ::testing::TestWithParam<WrongLine> {};

TEST_P(RunnerWrongCommandLines, EndWithStatusTwoAndTheReason) {
    Options o;
    std::string message;
    EXPECT_EQ(parse(GetParam().arguments, o, message), std::optional<int>(2));
    // The reason and the usage text come in the same message, so each is searched for in it.
    EXPECT_NE(message.find(GetParam().said), std::string::npos) << message;
    EXPECT_NE(message.find("usage: vantora-runner"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerWrongCommandLines, ::testing::ValuesIn(kWrongLines), test_support::NameFromWhat());

}  // namespace
