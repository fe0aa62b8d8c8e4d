/*
 * Turns the runner's command line into a checked list of steps and options, and the step values
 * into JSON requests for the app's control socket. Two static tables drive it: the parser, the
 * help text and the progress lines look flags up there, and a step's row carries the function that
 * checks its value and builds its request. An empty string from such a function means success,
 * while any other text is the reason for refusal. The parser builds the request of every step once
 * just to check it, so a bad value is reported before the run starts.
 */
#include "Services/RunnerSteps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

#include "Services/CommandLine.h"

namespace vantora::services::runner {

namespace {

using detail::json;

// "X,Y" (or "XxY" with 'x' as the separator) as two finite numbers.
bool parsePair(const std::string& text, char separator, double& a, double& b) {
    // Splits at the first separator and refuses an empty half. A second separator lands in the
    // right half, where the number parser stops at it, so "1,2,3" is refused.
    size_t cut = text.find(separator);
    if (cut == std::string::npos || cut == 0 || cut + 1 >= text.size()) return false;
    auto number = [](const std::string& t, double& out) {
        // strtod skips leading white space, so " 5" would pass without this look. The cast matters
        // because isspace is undefined for negative char values.
        if (t.empty() || std::isspace(static_cast<unsigned char>(t[0]))) return false;
        char* end = nullptr;
        out = std::strtod(t.c_str(), &end);
        // The number must use up its whole half, which refuses "10pt". isfinite then refuses
        // "inf", "nan" and an overflow such as "1e999".
        return end && !*end && std::isfinite(out);
    };
    // On failure the outputs may be partly written: "5,abc" leaves 5 in a. Callers use them only
    // after true.
    return number(text.substr(0, cut), a) && number(text.substr(cut + 1), b);
}

// The member serves both as the JSON key and to choose the word in the error. It is compared as a
// std::string because comparing two char pointers would compare addresses.
std::string tapOn(const char* member, const std::string& value, json& request) {
    if (value.empty()) return "takes the element's " + std::string(member == std::string("identifier") ? "identifier" : "label");
    request = {{"cmd", "tap"}, {member, value}};
    return {};
}

// These two wrappers fix the member name so that the functions fit the signature of
// StepRow::request.
std::string tapIdentifier(const std::string& value, json& request) { return tapOn("identifier", value, request); }
std::string tapLabel(const std::string& value, json& request) { return tapOn("label", value, request); }

std::string tapPoint(const std::string& value, json& request) {
    double x = 0, y = 0;
    if (!parsePair(value, ',', x, y)) return "takes X,Y (points)";
    request = {{"cmd", "tap"}, {"x", x}, {"y", y}};
    return {};
}

// DIRECTION or X,Y, then ,hold=SECONDS, then @X,Y, @id:ID or @label:LABEL; or the members as JSON.
std::string swipe(const std::string& value, json& request) {
    // A leading brace selects the JSON form. None of the short forms can begin with one, so the
    // two cannot be confused.
    if (!value.empty() && value[0] == '{') {
        request = detail::parseBounded(value);
        if (!request.is_object()) return "takes a JSON object of the control socket's swipe members";
        // Set after parsing, so a "cmd" in the given object is overwritten and the request stays a
        // swipe. The other members pass on as given, without a check here.
        request["cmd"] = "swipe";
        return {};
    }
    const std::string form = "takes left, right, up, down or an end point X,Y, then ,hold=SECONDS and @START";
    request = {{"cmd", "swipe"}};
    // The start is cut off at the first @ before anything else is read, so commas, ",hold=" or a
    // further @ inside a label stay part of it: "up,hold=2@label:A,B" gives the end "up,hold=2"
    // and the start "label:A,B".
    size_t at = value.find('@');
    std::string end = value.substr(0, at), start = at == std::string::npos ? "" : value.substr(at + 1);
    if (size_t h = end.find(",hold="); h != std::string::npos) {
        // 6 is the length of ",hold=". With "up,hold=2" h is 2, so the seconds are the text from
        // position 8, "2".
        std::string seconds = end.substr(h + 6);
        char* stop = nullptr;
        // Empty or space-led text skips strtod and leaves stop null, which the next line refuses.
        double hold = seconds.empty() || std::isspace(static_cast<unsigned char>(seconds[0])) ? -1 : std::strtod(seconds.c_str(), &stop);
        // The range is written as a negated "inside" test so that NaN, for which both comparisons
        // are false, is refused too.
        if (!stop || *stop || !(hold >= 0 && hold <= 10)) return "holds 0 to 10 seconds (,hold=SECONDS)";
        request["hold"] = hold;
        // Drops the hold part, leaving just the direction or the end point for the tests below.
        end.resize(h);
    }
    double a = 0, b = 0;
    if (end == "left" || end == "right" || end == "up" || end == "down") request["direction"] = end;
    else if (parsePair(end, ',', a, b)) request.update({{"toX", a}, {"toY", b}});
    else return form;
    // Tests for the @ itself and not for an empty start: "up" ends here without a start, while
    // "up@" goes on and is refused.
    if (at == std::string::npos) return {};
    // The size test demands text after the prefix. A bare "id:" falls through to the point form,
    // which has no comma to find, and ends in the error.
    if (start.starts_with("id:") && start.size() > 3) request["identifier"] = start.substr(3);
    else if (start.starts_with("label:") && start.size() > 6) request["label"] = start.substr(6);
    else if (parsePair(start, ',', a, b)) request.update({{"x", a}, {"y", b}});
    else return "starts @X,Y, @id:ID or @label:LABEL";
    return {};
}

std::string orientation(const std::string& value, json& request) {
    static const char* const kNames[] = {"portrait", "portraitUpsideDown", "landscapeLeft", "landscapeRight"};
    // The search compares by content, since the value is a std::string, and case counts:
    // "Portrait" is refused.
    if (std::find(std::begin(kNames), std::end(kNames), value) == std::end(kNames))
        return "takes portrait, portraitUpsideDown, landscapeLeft or landscapeRight";
    request = {{"cmd", "orientation"}, {"orientation", value}};
    return {};
}

std::string size(const std::string& value, json& request) {
    double width = 0, height = 0;
    // The separator is a lower-case x, so "390x844" gives 390 and 844, while "390X844" is refused.
    // Fractions from 1 upwards pass.
    if (!parsePair(value, 'x', width, height) || width < 1 || height < 1) return "takes WIDTHxHEIGHT (points, at least 1)";
    request = {{"cmd", "size"}, {"width", width}, {"height", height}};
    return {};
}

std::string type(const std::string& value, json& request) {
    // Only empty text is refused. Anything else goes into the request unchanged, spaces and new
    // lines included.
    if (value.empty()) return "takes the text to type";
    request = {{"cmd", "type"}, {"text", value}};
    return {};
}

// The screen steps. A row: flag, value, what it does (--help), progress line, request, and whether a
// request without a start begins in the screen's middle.
const StepRow kSteps[] = {
    {"open", "ID", "tap the element with this accessibility identifier (the lists on screen scroll until it shows)",
     "tapping {}", tapIdentifier},
    {"open-label", "LABEL", "tap the element with this accessibility label or text (the lists scroll until it shows)",
     "tapping {}", tapLabel},
    {"tap", "X,Y", "tap a point of the screen (points)", "tapping at {}", tapPoint},
    {"swipe", "SPEC",
     "swipe left, right, up, down or to an end X,Y; then ,hold=SECONDS keeps the finger down at the end; then "
     "@X,Y, @id:ID or @label:LABEL is the start (else the screen's middle); or the socket's swipe members as JSON",
     "swiping {}", swipe, true},
    {"orientation", "NAME", "turn the device: portrait, portraitUpsideDown, landscapeLeft or landscapeRight",
     "turning the device to {}", orientation},
    {"size", "WIDTHxHEIGHT", "resize the window scene (points)", "resizing the window scene to {}", size},
    {"type", "TEXT", "type into the field that has the keyboard (tap it first); a new line is the return key",
     "typing \"{}\"", type},
};

// An empty value form marks a switch: the parser reads it to decide whether the flag takes a
// value. The row order is the order in the usage line and in --help.
const OptionRow kOptions[] = {
    {"app", "PATH", "the app: a bundle folder (X.app) or an executable (required)"},
    {"library", "PATH", "the capture library inserted into the app (by default the build folder's Vantora_iOS)"},
    {"server", "URL", "running services (one address serving both); without it the runner starts its own"},
    {"api-key", "K", "the services' API key (by default VANTORA_API_KEY; the runner's own services make one)"},
    {"work", "DIR", "the run folder: the app's log, the rendering store, the package (by default a new private one)"},
    {"name", "NAME", "TAKE_SNAPSHOT's snapshot name"},
    {"stitch", "RESIZE|SCROLL", "TAKE_SNAPSHOT's stitch mode"},
    {"wait", "MS", "TAKE_SNAPSHOT's wait before the capture, in whole milliseconds, 0 to 600000"},
    {"command", "JSON", "the command instead of TAKE_SNAPSHOT: {\"name\", \"payload\"} (not with --name, --stitch, --wait)"},
    {"env", "NAME=VALUE", "a variable of the app's environment (repeatable)"},
    {"timeout", "SECONDS", "the bound of every wait, in whole seconds, 1 to 3600 (300 by default)"},
    {"quiet", "", "no progress on standard error"},
    {"help", "", "this text"},
};

// The pointer leads into the static table, so it stays valid for the whole program and callers
// need not free it.
const OptionRow* optionNamed(std::string_view flag) {
    for (const OptionRow& o : kOptions)
        if (flag == o.flag) return &o;
    return nullptr;
}

std::string flagWithArgument(const char* flag, const char* argument) {
    return std::string("--") + flag + (*argument ? std::string(" ") + argument : "");
}

// --app is written out at the front because it is required, so the option loop skips it. Steps and
// --env get "..." because the parser collects their repeats.
std::string usageLine() {
    std::string line = "usage: vantora-runner --app PATH";
    auto add = [&](const char* flag, const char* argument, bool repeatable) {
        line += " [" + flagWithArgument(flag, argument) + "]" + (repeatable ? "..." : "");
    };
    for (const StepRow& s : kSteps) add(s.flag, s.argument, true);
    for (const OptionRow& o : kOptions)
        if (std::string_view(o.flag) != "app") add(o.flag, o.argument, std::string_view(o.flag) == "env");
    return line + "\n";
}

}  // namespace

std::span<const StepRow> stepTable() { return kSteps; }
std::span<const OptionRow> optionTable() { return kOptions; }

const StepRow* stepNamed(std::string_view flag) {
    for (const StepRow& s : kSteps)
        if (flag == s.flag) return &s;
    return nullptr;
}

namespace {

// A value as shown: its first kShownValueCharacters characters (a byte that begins no character
// counts as one), with "…" when there are more, and then the note of its length (" (N characters)").
struct ShownValue {
    // The two parts are kept apart because a progress line may have to put a closing quote between
    // them.
    std::string start;
    std::string length;
};

ShownValue shownValue(std::string_view value) {
    size_t characters = 0, cut = value.size();
    for (size_t at = 0; at < value.size(); ++characters) {
        // Reached at the start of the 65th character, so the cut falls between characters and
        // never inside one. A value of exactly 64 leaves the loop before this and stays whole.
        // Counting goes on after the cut because the note gives the full length.
        if (characters == kShownValueCharacters) cut = at;
        size_t length = cli::utf8CharacterAt(value, at).length;
        // A length of 0 still moves on by one byte; without that the loop would not end.
        at += length ? length : 1;
    }
    if (characters <= kShownValueCharacters) return {std::string(value), ""};
    return {std::string(value.substr(0, cut)) + "\u2026", " (" + std::to_string(characters) + " characters)"};
}

}  // namespace

std::string progressLine(const Step& step) {
    const StepRow* row = stepNamed(step.flag);
    // A flag without a row still gets a line, made of the flag and its value.
    std::string line = row ? row->progress : "--" + step.flag + " {}";
    if (size_t at = line.find("{}"); at != std::string::npos) {
        ShownValue shown = shownValue(step.value);
        // In the typing line the braces are at 8 and 9 and the quote at 10, so the note goes in at
        // 11, after the quote.
        size_t after = at + 2 < line.size() && line[at + 2] == '"' ? at + 3 : at + 2;  // past the quote that closes it
        // The note goes in first, as it lies behind the braces and leaves their position valid.
        // Replacing the braces first would shift the place for the note.
        line.insert(after, shown.length);
        line.replace(at, 2, shown.start);
    }
    return line;
}

// An empty result means failure, which the parser relies on; a request that was built is a JSON
// object and so is not empty. The error pointer may be null.
std::string controlRequestFor(const Step& step, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::string();
    };
    const StepRow* row = stepNamed(step.flag);
    if (!row) return fail("no step --" + step.flag);
    if (!cli::isValidUTF8(step.value)) return fail("--" + step.flag + ": the value is not valid UTF-8 text");
    json request;
    // The row's reason reads on from the flag, so a bad point gives "--tap takes X,Y (points):
    // abc".
    if (std::string why = row->request(step.value, request); !why.empty()) {
        ShownValue shown = shownValue(step.value);
        return fail("--" + step.flag + " " + why + ": " + shown.start + shown.length);
    }
    return request.dump();
}

// What --help says of the bounds on what the runner reads (Runner.h).
std::string boundsText() {
    // Whole multiples of 1 MiB are shown in MiB and the rest in KiB, rounded down: 1048576 gives
    // "1 MiB" and 65536 gives "64 KiB".
    auto size = [](uint64_t bytes) {
        return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes >> 10) + " KiB";
    };
    return "\nWhat the runner reads of what the app and the services write is bounded: past a bound it reads no more\n"
           "of that line or answer and says so. A line of the app's log: " + size(kLongestLogLine) + " (" +
           std::to_string(kLongestPrintedLine) + " bytes of it printed;\nits last lines come from the last " + size(kLogTailBytes) +
           " of the log). An answer of the app's control socket: " + size(kLongestControlAnswer) +
           ".\nAn answer of the message service, the reply included: " + size(kLongestServiceAnswer) +
           ". A package copied into the run folder: " + size(kLongestPackage) +
           ".\nWhat comes from the app or a service is printed with its control characters escaped, as in JSON.\n";
}

// What --help says of how a run ends (Runner.h).
std::string endingText() {
    // Unlike the sizes above, these times are plain text, so a change to kStopBound has to be
    // carried over here by hand.
    return "\nEvery wait ends by --timeout: a service's whole answer, the lookup of the services' name and a step's\n"
           "whole exchange with the app's control socket included (status 1, naming what did not answer). The app,\n"
           "asked to end, is killed when it has not ended a second later (10 s after the reply). Ctrl-C, SIGTERM or\n"
           "SIGHUP end the run within a second from any point (status 130), and the app with it, even when nobody\n"
           "reads the run's output.\n";
}

std::string helpText() {
    // One generic lambda serves both tables, since both row types have a flag, an argument and a
    // description.
    auto rows = [](auto table) {
        size_t width = 0;
        // A first pass finds the widest head. The padding below subtracts from that width as an
        // unsigned number, so no head may be longer than it.
        for (const auto& r : table) width = std::max(width, flagWithArgument(r.flag, r.argument).size());
        std::string out;
        for (const auto& r : table) {
            std::string head = flagWithArgument(r.flag, r.argument);
            out += "  " + head + std::string(width + 2 - head.size(), ' ') + r.description + "\n";
        }
        return out;
    };
    return usageLine() + "\nRuns one command of the capture library in an app and prints the reply (Services/Runner.h).\n" +
           "\nScreen steps, taken through the app's control socket in the order given, before the command:\n" +
           rows(stepTable()) + "\nOptions:\n" + rows(optionTable()) + boundsText() + endingText();
}

std::optional<int> parseCommandLine(const std::vector<std::string>& arguments, const std::string& defaultLibrary,
                                    Options& options, std::string& message) {
    auto wrong = [&](const std::string& why) {
        message = why + "\n" + usageLine();
        return std::optional<int>(2);
    };
    // For single-valued options a later flag replaces an earlier one. Steps and --env are appended
    // instead, so they keep their order and their repeats.
    std::map<std::string, std::string> values;
    bool help = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (!arg.starts_with("--")) return wrong("unexpected argument: " + arg);
        std::string name = arg.substr(2), value;
        bool inlineValue = false;
        // Only the first = splits, so "--env=A=B" gives the name "env" and the value "A=B".
        if (size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        const StepRow* step = stepNamed(name);
        const OptionRow* option = step ? nullptr : optionNamed(name);
        if (!step && !option) return wrong("unknown option: --" + name);
        bool isSwitch = option && !*option->argument;
        if (isSwitch) {
            if (inlineValue) return wrong("--" + name + " takes no value");
            if (name == "help") help = true;
            else if (name == "quiet") options.quiet = true;
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) return wrong("--" + name + " needs a value");
            // The next argument is taken whatever it looks like: "--type --quiet" types "--quiet"
            // and does not set the switch.
            value = arguments[++i];
        }
        if (step) options.steps.push_back({name, value});
        else if (name == "env") options.environment.push_back(value);
        else values[name] = value;
    }
    // Acted on only after the loop, so an unknown flag anywhere still ends with status 2, while a
    // missing --app or a bad step value does not keep the help from showing.
    if (help) {
        message = helpText();
        return 0;
    }
    // Tells an option given with an empty value from one not given at all.
    auto given = [&](const char* name) { return values.count(name) != 0; };
    auto value = [&](const char* name, const std::string& otherwise = {}) { return given(name) ? values.at(name) : otherwise; };
    options.app = value("app");
    options.library = value("library", defaultLibrary);
    options.server = value("server");
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    // --api-key wins over the variable.
    const char* keyVariable = std::getenv("VANTORA_API_KEY");
    options.apiKey = value("api-key", keyVariable ? keyVariable : "");
    options.workDir = value("work");
    options.name = value("name");
    options.stitchMode = value("stitch");
    options.commandJSON = value("command");
    long long n = 0;
    // The wait and the time-out are assigned only when given; otherwise the values already in
    // options stand.
    if (given("wait")) {
        if (!cli::parseInteger(value("wait"), 0, 600000, n)) return wrong("--wait must be a whole number of milliseconds, 0 to 600000");
        options.waitBeforeCapture = n;
    }
    if (given("timeout")) {
        if (!cli::parseInteger(value("timeout"), 1, 3600, n)) return wrong("--timeout must be a whole number of seconds, 1 to 3600");
        options.timeoutSeconds = static_cast<double>(n);
    }
    // Also refuses an --app given with an empty value.
    if (options.app.empty()) return wrong("--app is required");
    // Texts that go into JSON must be UTF-8 (a terminal in another locale sends other bytes).
    for (const char* name : {"name", "stitch", "command"})
        if (given(name) && !cli::isValidUTF8(value(name))) return wrong(std::string("--") + name + ": the value is not valid UTF-8 text");
    for (const Step& s : options.steps) {
        std::string error;
        // The request itself is thrown away here; only whether it could be built counts.
        if (controlRequestFor(s, &error).empty()) return wrong(error);
    }
    // Goes by what was given and not by its content, so even "--name=" beside --command is
    // refused.
    if (given("command") && (given("name") || given("stitch") || given("wait")))
        return wrong("--command replaces --name, --stitch and --wait");
    return std::nullopt;
}

}  // namespace vantora::services::runner
