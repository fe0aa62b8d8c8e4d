// vantora-test-batch: runs the cases of a test program in batches, one process a batch, while ctest
// keeps one test, one result and one time-out a case.
//
// ctest starts it in front of every case's command (the program's CROSSCOMPILING_EMULATOR):
//   vantora-test-batch <program> --gtest_filter=<case> [arguments...]
// VANTORA_TEST_BATCH, set per case by tests/batches.cmake, says what to do:
//   unset or empty                 start the program as given (one process for the case);
//   "<folder>|<limit>|<c1>:<c2>:..." lead a batch: run the cases in one process, each within <limit>
//                                  seconds, keep each case's result and output in <folder>, then
//                                  answer for the own case;
//   "<folder>|"                    follow: answer with the result the leader kept for this case.
// Whatever a batch cannot vouch for (a case that crashed or ended the process, one skipped in the
// batch, results of a process that did not end cleanly, results of another ctest run, a result
// already answered with once) is run on its own, as without batches. A case that outlives its limit fails as ctest's time-out would fail it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kVariable = "VANTORA_TEST_BATCH";
constexpr const char* kFilter = "--gtest_filter=";

[[noreturn]] void runAlone(char** argv) {
    execv(argv[0], argv);
    std::fprintf(stderr, "vantora-test-batch: cannot start %s: %s\n", argv[0], std::strerror(errno));
    std::_Exit(127);
}

std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by)) out.push_back(part);
    return out;
}

// A case's file name in the batch folder: "/" of parameterised names and "%" escaped.
std::string fileNameOf(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '/') out += "%2F";
        else if (c == '%') out += "%25";
        else out += c;
    }
    return out;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::path part = path;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::error_code ignored;
    fs::rename(part, path, ignored);
}

// The process that started this one (ctest), named by its id and start time so that a later run
// with a reused id is not taken for it.
std::string parentStamp() {
    pid_t parent = getppid();
    std::string stat = readFile("/proc/" + std::to_string(parent) + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return {};
    std::vector<std::string> fields = split(stat.substr(close + 2), ' ');
    // After the name: state is field 3; the start time is field 22.
    if (fields.size() < 20) return {};
    return std::to_string(parent) + " " + fields[19];
}

// The case this command runs, from its --gtest_filter argument.
std::string ownCase(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kFilter, std::strlen(kFilter)) == 0) return argv[i] + std::strlen(kFilter);
    }
    return {};
}

enum class Outcome { Passed, Failed, Skipped, TimedOut };

const char* outcomeWord(Outcome o) {
    switch (o) {
        case Outcome::Passed: return "passed";
        case Outcome::Failed: return "failed";
        case Outcome::Skipped: return "skipped";
        case Outcome::TimedOut: return "timed-out";
    }
    return "failed";
}

std::optional<Outcome> outcomeOf(const std::string& word) {
    if (word == "passed") return Outcome::Passed;
    if (word == "failed") return Outcome::Failed;
    if (word == "skipped") return Outcome::Skipped;
    if (word == "timed-out") return Outcome::TimedOut;
    return std::nullopt;
}

// Answers for a case from its kept result: prints its output and ends with its exit status. Returns
// when there is no result this run can use.
void answerFromKept(const fs::path& folder, const std::string& name) {
    std::string stamp = readFile(folder / "stamp");
    if (stamp.empty() || stamp != parentStamp()) return;
    std::string word = readFile(folder / (fileNameOf(name) + ".result"));
    std::optional<Outcome> outcome = outcomeOf(word);
    // A case skipped in a batch may have been skipped because of what ran before it in the same
    // process; it runs on its own.
    if (!outcome || *outcome == Outcome::Skipped) return;
    std::string output = readFile(folder / (fileNameOf(name) + ".out"));
    // A result answers once: a case run again in the same ctest run (--repeat) runs anew.
    std::error_code ignored;
    fs::remove(folder / (fileNameOf(name) + ".result"), ignored);
    std::fwrite(output.data(), 1, output.size(), stdout);
    std::fflush(stdout);
    std::_Exit(*outcome == Outcome::Passed ? 0 : 1);
}

struct Segment {
    std::map<std::string, Outcome> outcomes;
    std::map<std::string, std::string> outputs;
    std::vector<std::string> started;
    bool endedCleanly = false;
    bool killed = false;  // ended for taking too long
};

// One process of the batch: runs `cases` and reads gtest's progress lines, ending the process when a
// case outlives `limit`.
Segment runSegment(int argc, char** argv, const std::vector<std::string>& cases, std::chrono::seconds limit) {
    Segment segment;
    std::string filter = kFilter;
    for (size_t i = 0; i < cases.size(); ++i) filter += (i ? ":" : "") + cases[i];
    std::vector<std::string> args{argv[1]};
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], kFilter, std::strlen(kFilter)) == 0) args.push_back(filter);
        else args.push_back(argv[i]);
    }
    std::vector<char*> cargs;
    for (std::string& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return segment;
    pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return segment;
    }
    if (child == 0) {
        // A group of its own, so that a time-out ends what the case started as well.
        setpgid(0, 0);
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        execv(cargs[0], cargs.data());
        std::fprintf(stderr, "vantora-test-batch: cannot start %s: %s\n", cargs[0], std::strerror(errno));
        std::_Exit(127);
    }
    setpgid(child, child);
    close(pipeFds[1]);

    const std::string kRun = "[ RUN      ] ";
    const std::vector<std::pair<std::string, Outcome>> kEnds{
        {"[       OK ] ", Outcome::Passed}, {"[  FAILED  ] ", Outcome::Failed}, {"[  SKIPPED ] ", Outcome::Skipped}};
    auto inBatch = [&](const std::string& name) {
        for (const std::string& c : cases) {
            if (c == name) return true;
        }
        return false;
    };
    // The case running, its output so far, and when gtest last said something of a case: no case
    // and no stretch between cases may take longer than `limit`.
    std::string current;
    std::string currentOutput;
    Clock::time_point lastEvent = Clock::now();
    std::string pending;
    bool exited = false;
    int status = 0;
    Clock::time_point exitedAt{};
    auto takeLine = [&](const std::string& line) {
        if (current.empty()) {
            // Only gtest's own line for a case of this batch starts one (a test may print others).
            if (line.rfind(kRun, 0) == 0 && inBatch(line.substr(kRun.size()))) {
                current = line.substr(kRun.size());
                currentOutput = line + "\n";
                lastEvent = Clock::now();
                segment.started.push_back(current);
            }
            return;
        }
        currentOutput += line + "\n";
        for (const auto& [marker, outcome] : kEnds) {
            if (line.rfind(marker, 0) != 0 || line.compare(marker.size(), current.size(), current) != 0) continue;
            size_t after = marker.size() + current.size();
            if (after < line.size() && line[after] != ' ') continue;
            segment.outcomes[current] = outcome;
            segment.outputs[current] = currentOutput;
            current.clear();
            currentOutput.clear();
            lastEvent = Clock::now();
            return;
        }
    };
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        int ready = poll(&p, 1, 200);
        if (ready > 0) {
            char buffer[65536];
            ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0) {
                pending.append(buffer, size_t(n));
                size_t at;
                while ((at = pending.find('\n')) != std::string::npos) {
                    takeLine(pending.substr(0, at));
                    pending.erase(0, at + 1);
                }
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                break;  // every writer closed the pipe
            }
        }
        if (!exited && waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            exitedAt = Clock::now();
        }
        // What the program started may hold the pipe open after it ended: a short drain only.
        if (exited && Clock::now() - exitedAt > std::chrono::seconds(2)) break;
        if (!exited && Clock::now() - lastEvent > limit) {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
            exited = true;
            segment.killed = true;
            if (!current.empty()) {
                segment.outcomes[current] = Outcome::TimedOut;
                segment.outputs[current] = currentOutput + "vantora-test-batch: " + current + " ran past its " +
                                           std::to_string(limit.count()) + " s limit and was ended\n";
                current.clear();
            }
            break;
        }
    }
    close(pipeFds[0]);
    if (!exited) waitpid(child, &status, 0);
    // Results count when the process ended as gtest ends: 0, or 1 with a failed case among them.
    bool anyFailed = false;
    for (const auto& [name, outcome] : segment.outcomes) anyFailed |= outcome == Outcome::Failed;
    segment.endedCleanly = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || (WEXITSTATUS(status) == 1 && anyFailed));
    return segment;
}

[[noreturn]] void lead(int argc, char** argv, const fs::path& folder, std::chrono::seconds limit,
                       const std::vector<std::string>& cases, const std::string& own) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);
    std::vector<std::string> remaining = cases;
    // Each round runs what has not started yet; a crash or a time-out ends a round.
    while (!remaining.empty()) {
        Segment segment = runSegment(argc, argv, remaining, limit);
        for (const std::string& name : segment.started) {
            auto outcome = segment.outcomes.find(name);
            if (outcome == segment.outcomes.end()) continue;  // crashed or ended the process: alone
            if (!segment.killed && !segment.endedCleanly && segment.started.size() == segment.outcomes.size()) {
                continue;  // every case ended, yet the process did not end cleanly: none is vouched for
            }
            writeFile(folder / (fileNameOf(name) + ".out"), segment.outputs[name]);
            writeFile(folder / (fileNameOf(name) + ".result"), outcomeWord(outcome->second));
        }
        std::vector<std::string> next;
        for (const std::string& name : remaining) {
            bool started = false;
            for (const std::string& s : segment.started) started |= s == name;
            if (!started) next.push_back(name);
        }
        // A round that started nothing (the program did not start, or names no such case) ends it.
        if (segment.started.empty() || next.size() == remaining.size()) break;
        remaining = std::move(next);
    }
    writeFile(folder / "stamp", parentStamp());
    answerFromKept(folder, own);
    runAlone(argv + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vantora-test-batch <test program> [arguments...]\n");
        return 2;
    }
    const char* value = std::getenv(kVariable);
    std::string batch = value ? value : "";
    // The program and what it starts never see the batch.
    unsetenv(kVariable);
    std::string own = ownCase(argc, argv);
    if (batch.empty() || own.empty()) runAlone(argv + 1);

    std::vector<std::string> parts = split(batch, '|');
    if (parts.empty() || parts[0].empty()) runAlone(argv + 1);
    fs::path folder = parts[0];
    if (parts.size() >= 3) {
        long seconds = std::strtol(parts[1].c_str(), nullptr, 10);
        std::vector<std::string> cases = split(parts[2], ':');
        bool ownInBatch = false;
        for (const std::string& c : cases) ownInBatch |= c == own;
        if (seconds > 0 && ownInBatch) lead(argc, argv, folder, std::chrono::seconds(seconds), cases, own);
        runAlone(argv + 1);
    }
    answerFromKept(folder, own);
    runAlone(argv + 1);
}
