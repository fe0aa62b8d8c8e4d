// The runner's command line as tables: its screen steps, one row each (the flag, the form of its
// value, what it does, the control request it makes and its progress line), and its run options.
// The parser, --help, the progress lines and controlRequestFor read them and nothing else names a
// step: a new step is a row of kSteps in RunnerSteps.cpp (with the control command it maps to,
// Platform/Host/ControlServer.*, and its cases in tests/Services/test_runner_steps.cpp).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Services/Runner.h"
#include "Services/ServiceSupport.h"

namespace vantora::services::runner {

struct StepRow {
    const char* flag;         // without its dashes: "open"
    const char* argument;     // the form of its value: "ID"
    const char* description;  // one line of --help
    const char* progress;     // the progress line while it runs; "{}" stands for the value
    // The control request (ControlServer.h) for a value, into `request` ("cmd" included); an error
    // text saying what the step takes when the value is not one of those ("" when it is).
    std::string (*request)(const std::string& value, detail::json& request);
    // A request that names neither an element nor a point gets the screen's middle as "x" and "y"
    // (the runner asks the app for its size first).
    bool fromScreenMiddle = false;
};

std::span<const StepRow> stepTable();
const StepRow* stepNamed(std::string_view flag);  // nullptr when no step has the flag

// A step's value is shown whole in its progress line and in messages up to this many characters; a
// longer one is shown cut to them, "…" in place of the rest, with its length after it (and after the
// quote that closes it in the line): typing "Hello wor…" (100000 characters).
inline constexpr size_t kShownValueCharacters = 64;

// The progress line of a step while it runs ("tapping Plain Table"), its value shown as above; the
// run's messages about the step say it too.
std::string progressLine(const Step& step);

// The run options (not steps): a flag with its value's form ("" for a switch) and what it does.
struct OptionRow {
    const char* flag;
    const char* argument;
    const char* description;
};
std::span<const OptionRow> optionTable();

// --help: the usage line, then every step and every option with its description.
std::string helpText();

// The command line as Options (`defaultLibrary` when --library is not given). The exit status when
// the command should end now: 0 after --help (the text in `message`), 2 for a command line that is
// wrong (the reason in `message`); nothing when the run can start.
std::optional<int> parseCommandLine(const std::vector<std::string>& arguments, const std::string& defaultLibrary,
                                    Options& options, std::string& message);

}  // namespace vantora::services::runner
