/*
 * Starts a child program with posix_spawn, follows it to its end and turns its wait status into a
 * ProcessEnding. The state is in pid_: positive while the child is still to be reaped, -1
 * otherwise, and each change to -1 also fills ending_. stop() signals the child and hands over to
 * wait(), which polls running(), where a child that ends by itself is reaped. expectCleanEnding()
 * then judges the result and reads the log the child wrote.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace test_support {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// waitpid is called without WUNTRACED, so a status here is an exit or a death by signal, not a
// stop.
ProcessEnding endingOf(int status) {
    if (WIFEXITED(status)) return {ProcessEnding::How::Exited, WEXITSTATUS(status)};
    return {ProcessEnding::How::Signalled, WTERMSIG(status)};
}

// A file that can't be opened gives an empty string, which processRunning() relies on for a
// process that is gone.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The last `lines` lines of a text.
std::string lastLines(const std::string& text, size_t lines) {
    // With "a\nb\nc\n" and 2 lines, start goes from 6 to 5, then to the breaks at 3 and 1, and the
    // result is "b\nc\n".
    size_t start = text.size();
    if (start > 0 && text[start - 1] == '\n') --start;  // the final line break ends the last line
    for (; lines > 0; --lines) {
        // At start 0 nothing lies before it, and start - 1 would wrap round to the largest size_t.
        size_t nl = start == 0 ? std::string::npos : text.rfind('\n', start - 1);
        if (nl == std::string::npos) return text;
        start = nl;
    }
    return text.substr(start + 1);
}

// Where a log of a process that did not end cleanly is kept: "kept-logs" beside the test program,
// named after the test that ran it.
std::string keptLogPath(const std::string& what) {
    std::error_code ec;
    fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path() / "kept-logs";
    if (ec) dir = fs::temp_directory_path() / "vantora-kept-logs";
    fs::create_directories(dir, ec);
    std::string name = "outside-a-test";
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(test->test_suite_name()) + "." + test->name();
    else if (const auto* suite = ::testing::UnitTest::GetInstance()->current_test_suite())
        name = suite->name();
    for (char& c : name)
        if (c == '/') c = '_';
    std::string stem = name + "-" + what;
    for (char& c : stem)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
    // The first free name wins, so earlier logs stay: "x.log", then "x-1.log", "x-2.log".
    for (int n = 0;; ++n) {
        fs::path p = dir / (stem + (n ? "-" + std::to_string(n) : std::string()) + ".log");
        if (!fs::exists(p, ec)) return p.string();
    }
}

}  // namespace

std::string ProcessEnding::describe() const {
    switch (how) {
        case How::NotStarted: return "could not be started";
        case How::Exited: return "exited with status " + std::to_string(code);
        case How::Signalled: {
            const char* name = strsignal(code);
            return "ended by signal " + std::to_string(code) + " (" + (name ? name : "unknown") + ")";
        }
        case How::Hung: return "did not end in time and was killed";
    }
    return "ended in an unknown way";
}

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> environment, std::string logPath)
    : logPath_(std::move(logPath)) {
    // These pointers lead into argv and environment, the constructor's own copies, which outlive
    // the posix_spawn call.
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Sharing one open file, and so one offset, keeps the two streams from overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (argv.empty() || posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
        pid_ = -1;
        ending_ = ProcessEnding{};
    }
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) stop();
}

bool ChildProcess::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    // With WNOHANG, waitpid returns 0 at once while the child runs.
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    ending_ = endingOf(status);
    // A reaped id may be given to another process, so it must not be signalled again.
    pid_ = -1;
    return false;
}

ProcessEnding ChildProcess::wait(std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (running() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Still positive only when the deadline passed; SIGKILL can't be caught, so the blocking
    // waitpid gets its child.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        ending_ = ProcessEnding{ProcessEnding::How::Hung, 0};
    }
    return *ending_;
}

ProcessEnding ChildProcess::stop(std::chrono::milliseconds grace) {
    // A child that doesn't handle SIGTERM ends as Signalled with code 15, which is not clean.
    if (running()) kill(pid_, SIGTERM);
    return wait(grace);
}

bool processRunning(pid_t pid) {
    std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
    // "pid (name) state ...": the name may hold spaces and parentheses.
    size_t close = stat.rfind(')');
    // In "42 (a) b) S 1" the last parenthesis is the one after b, and the state S stands two
    // characters on.
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    // A zombie has ended and waits for whoever took it over to reap it.
    char state = stat[close + 2];
    return state != 'Z' && state != 'X';
}

bool expectCleanEnding(const ProcessEnding& ending, const std::string& logPath, const std::string& what) {
    if (ending.clean()) return true;
    std::string log = readAll(logPath);
    std::string kept = keptLogPath(what);
    std::error_code ec;
    fs::copy_file(logPath, kept, fs::copy_options::overwrite_existing, ec);
    ADD_FAILURE() << what << " did not end cleanly: it " << ending.describe() << ".\n"
                  << (ec ? "its output could not be kept (" + ec.message() + ")" : "its output is kept in " + kept)
                  << "; the last lines:\n"
                  << lastLines(log, 40);
    return false;
}

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& set, bool (*drop)(std::string_view name)) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view kv(*e);
        std::string_view name = kv.substr(0, kv.find('='));
        // Names in `set` are skipped here so that each appears once, with the new value, even if
        // `drop` also matches it.
        if (set.count(std::string(name)) || (drop && drop(name))) continue;
        env.emplace_back(kv);
    }
    for (auto& [k, v] : set) env.push_back(k + "=" + v);
    return env;
}

}  // namespace test_support
