// vantora-runner: runs one command of the capture library in an app and prints the reply.
//
//   vantora-runner --app PATH [screen steps]... [options]     (vantora-runner --help lists them all)
//
// The command line is read from the tables of Services/RunnerSteps.cpp: the screen steps, taken in
// the order given before the command, and the run options; --help prints both from there.
// Without --command the command is TAKE_SNAPSHOT with the name, stitch mode and wait given. A wrong
// command line ends with status 2 before anything starts. See Services/Runner.h for what is printed
// and how the run ends.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <vector>

#include "Services/CommandLine.h"
#include "Services/Runner.h"
#include "Services/RunnerSteps.h"

using namespace vantora::services;

namespace {

// The capture library beside this command in the build folder (bin/.. /Vantora_iOS.framework).
std::string defaultLibrary(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = argv0;
    return (self.parent_path().parent_path() / "Vantora_iOS.framework" / "Vantora_iOS").string();
}

}  // namespace

int main(int argc, char** argv) {
    cli::openClosedStandardStreams();
    cli::blockStopSignals();
    runner::Options options;
    std::string message;
    std::optional<int> end = runner::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), defaultLibrary(argv[0]),
                                                      options, message);
    if (end) {
        if (*end == 0) std::cout << message;
        else std::cerr << "vantora-runner: " << message;
        return *end;
    }
    // Output that a stop signal never waits on, nor waits on longer than the run's time-out (the
    // error stream written as it comes).
    auto longestWait = std::chrono::milliseconds(static_cast<long long>(options.timeoutSeconds * 1000));
    std::unique_ptr<std::streambuf> outBuffer = runner::standardStream(STDOUT_FILENO, longestWait),
                                    errBuffer = runner::standardStream(STDERR_FILENO, longestWait);
    std::ostream out(outBuffer.get()), err(errBuffer.get());
    err << std::unitbuf;
    return runner::run(options, out, err);
}
