// vantora-runner: runs one command of the capture library in an app and prints the reply.
//
//   vantora-runner --app PATH [--library PATH] [--server URL] [--api-key K] [--work DIR]
//                  [--open ID]... [--open-label LABEL]... [--tap X,Y]... [--swipe SPEC]...
//                  [--orientation NAME]... [--size WIDTHxHEIGHT]... [--type TEXT]...
//                  [--name NAME] [--stitch RESIZE|SCROLL] [--wait MS] | [--command JSON]
//                  [--env NAME=VALUE]... [--timeout SECONDS] [--quiet]
//
// --app names an app bundle folder or an executable; --library the capture library (by default
// Vantora_iOS.framework/Vantora_iOS of the build folder this command belongs to). Without --server the
// runner starts the message and rendering services on one local address; with it, it uses the running
// ones (one address serving both) with their API key (--api-key or VANTORA_API_KEY). --open and
// --open-label tap elements, --tap a point, --swipe swipes, --orientation turns the device, --size
// resizes the window scene and --type types into the focused field, all in the order given, before
// the command (Services/Runner.h). Without --command the command is TAKE_SNAPSHOT with the name,
// stitch mode and wait given. The run folder (--work, else a new folder under the temporary folder)
// keeps the app's log, the rendering store and the package's local copy.
// See Services/Runner.h for what is printed and how the run ends.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <vector>

#include "Services/CommandLine.h"
#include "Services/Runner.h"

using namespace vantora::services;

namespace {

const char* const kUsage =
    "usage: vantora-runner --app PATH [--library PATH] [--server URL] [--api-key K] [--work DIR]\n"
    "                      [--open ID]... [--open-label LABEL]... [--tap X,Y]... [--swipe SPEC]...\n"
    "                      [--orientation NAME]... [--size WIDTHxHEIGHT]... [--type TEXT]...\n"
    "                      [--name NAME] [--stitch RESIZE|SCROLL] [--wait MS] | [--command JSON]\n"
    "                      [--env NAME=VALUE]... [--timeout SECONDS] [--quiet]\n";

// The capture library beside this command in the build folder (bin/.. /Vantora_iOS.framework).
std::string defaultLibrary(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = argv0;
    return (self.parent_path().parent_path() / "Vantora_iOS.framework" / "Vantora_iOS").string();
}

}  // namespace

int main(int argc, char** argv) {
    cli::blockStopSignals();
    // The repeatable options first; the rest goes to the shared parser.
    runner::Options options;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto take = [&](const std::string& name, std::string& value) {
            if (arg == "--" + name && i + 1 < argc) {
                value = argv[++i];
                return true;
            }
            if (arg.starts_with("--" + name + "=")) {
                value = arg.substr(name.size() + 3);
                return true;
            }
            return false;
        };
        std::string value;
        using K = runner::Step::Kind;
        if (take("open", value)) options.steps.push_back({K::Open, value});
        else if (take("open-label", value)) options.steps.push_back({K::OpenLabel, value});
        else if (take("tap", value)) options.steps.push_back({K::TapPoint, value});
        else if (take("swipe", value)) options.steps.push_back({K::Swipe, value});
        else if (take("orientation", value)) options.steps.push_back({K::Orientation, value});
        else if (take("size", value)) options.steps.push_back({K::Size, value});
        else if (take("type", value)) options.steps.push_back({K::Type, value});
        else if (take("env", value)) options.environment.push_back(value);
        else rest.push_back(argv[i]);
    }
    cli::Flags flags;
    std::string error;
    if (!cli::parse(static_cast<int>(rest.size()), rest.data(),
                    {"app", "library", "server", "api-key", "work", "name", "stitch", "wait", "command", "timeout"},
                    {"quiet", "help"}, flags, error) ||
        flags.isOn("help")) {
        if (!error.empty()) std::cerr << "vantora-runner: " << error << '\n';
        std::cerr << kUsage;
        return flags.isOn("help") && error.empty() ? 0 : 2;
    }
    options.app = flags.has("app") ? flags.values["app"] : "";
    options.library = flags.has("library") ? flags.values["library"] : defaultLibrary(argv[0]);
    options.server = flags.has("server") ? flags.values["server"] : "";
    options.apiKey = cli::apiKey(flags);
    options.workDir = flags.has("work") ? flags.values["work"] : "";
    options.name = flags.has("name") ? flags.values["name"] : "";
    options.stitchMode = flags.has("stitch") ? flags.values["stitch"] : "";
    options.commandJSON = flags.has("command") ? flags.values["command"] : "";
    options.quiet = flags.isOn("quiet");
    long long n = 0;
    if (flags.has("wait")) {
        if (!cli::parseInteger(flags.values["wait"], 0, 600000, n)) {
            std::cerr << "vantora-runner: --wait must be 0 to 600000 milliseconds\n";
            return 2;
        }
        options.waitBeforeCapture = n;
    }
    if (flags.has("timeout")) {
        if (!cli::parseInteger(flags.values["timeout"], 1, 3600, n)) {
            std::cerr << "vantora-runner: --timeout must be 1 to 3600 seconds\n";
            return 2;
        }
        options.timeoutSeconds = static_cast<double>(n);
    }
    if (options.app.empty()) {
        std::cerr << "vantora-runner: --app is required\n" << kUsage;
        return 2;
    }
    // Texts that go into JSON must be UTF-8 (a terminal in another locale sends other bytes).
    for (const char* name : {"name", "stitch", "command"})
        if (flags.has(name) && !cli::isValidUTF8(flags.values[name])) {
            std::cerr << "vantora-runner: --" << name << ": the value is not valid UTF-8 text\n";
            return 2;
        }
    for (const runner::Step& s : options.steps)
        if (runner::controlRequestFor(s, &error).empty()) {
            std::cerr << "vantora-runner: " << error << '\n';
            return 2;
        }
    if (!options.commandJSON.empty() && (flags.has("name") || flags.has("stitch") || flags.has("wait"))) {
        std::cerr << "vantora-runner: --command replaces --name, --stitch and --wait\n";
        return 2;
    }
    return runner::run(options, std::cout, std::cerr);
}
