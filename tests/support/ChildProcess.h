// A program that a test starts in a process of its own (an app, a service, a tool), and how it
// ended. Any test that runs another process ends it through here, so that a crash, a hang or a
// failure status on the way out fails the test instead of going unseen with the process's output.
//
//   test_support::ChildProcess app({path}, test_support::environmentWith({{"NAME", "value"}}), logPath);
//   ...
//   test_support::expectCleanEnding(app.stop(), app.logPath(), "the demonstration app");
//
// An ending is clean when the process exited by itself with status 0. Otherwise the failure names
// how it ended, shows the end of its output and keeps a copy of that output outside the test's
// scratch folder (in "kept-logs" beside the test program; the path is in the message).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct ProcessEnding {
    enum class How {
        NotStarted,  // the program could not be started
        Exited,      // ended by itself, `code` is its exit status
        Signalled,   // ended by a signal, `code` is the signal
        Hung,        // did not end within the time given and was killed
    };
    How how = How::NotStarted;
    int code = 0;

    bool clean() const { return how == How::Exited && code == 0; }
    // "exited with status 3", "ended by signal 6 (Aborted)", ...
    std::string describe() const;
};

class ChildProcess {
public:
    // Starts argv[0] with exactly `environment` ("NAME=VALUE" entries), standard input from
    // /dev/null, standard output and standard error written to `logPath` (truncated first).
    ChildProcess(std::vector<std::string> argv, std::vector<std::string> environment, std::string logPath);
    // Ends a process still running (as stop() does), without judging how it ended.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& logPath() const { return logPath_; }
    // False once the process has ended (it is then reaped and its ending kept).
    bool running();
    // Waits up to `limit` for the process to end by itself; kills it after that (Hung).
    ProcessEnding wait(std::chrono::milliseconds limit);
    // Sends SIGTERM and waits up to `grace` for the process to end; kills it after that (Hung).
    // The ending of a process that had already ended is the one it had.
    ProcessEnding stop(std::chrono::milliseconds grace = std::chrono::seconds(20));
    // How it ended, once it has.
    const std::optional<ProcessEnding>& ending() const { return ending_; }

private:
    pid_t pid_ = -1;
    std::string logPath_;
    std::optional<ProcessEnding> ending_;
};

// Whether the process of that id still runs: false once it has ended, reaped or not.
bool processRunning(pid_t pid);

// Adds a non-fatal test failure unless `ending` is clean; the message names `what` and how it
// ended, and holds the last lines of the log and the path of the copy kept. True when clean.
bool expectCleanEnding(const ProcessEnding& ending, const std::string& logPath, const std::string& what);

// This process's environment, less the variables for which `drop` answers true and those that `set`
// names, followed by `set`: what a test passes to a child it starts.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& set,
                                         bool (*drop)(std::string_view name) = nullptr);

}  // namespace test_support
