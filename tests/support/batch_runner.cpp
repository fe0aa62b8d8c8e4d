// vantora-test-batch: runs the cases of a test program in batches, one process a batch, while ctest
// keeps one test, one result and one time-out a case.
//
// ctest starts it in front of every case's command (the program's CROSSCOMPILING_EMULATOR):
//   vantora-test-batch <program> --gtest_filter=<case> [arguments...]
// VANTORA_TEST_BATCH, set per case by cmake/TestBatches.cmake, says what to do:
//   unset or empty                 start the program as given (one process for the case);
//   "<folder>|<limit>|<c1>:<c2>:..." lead a batch: run the cases in one process, each within <limit>
//                                  seconds, keep each case's result and output in <folder>, then
//                                  answer for the own case;
//   "<folder>|"                    follow: answer with the result the leader kept for this case.
// A case that failed in its batch (gtest's end line, or its list of failed cases) is answered
// failed, with its batch's output and a line naming the cases that ran before it in that process; a
// case that outlives its limit fails as ctest's time-out would fail it. Whatever a batch cannot
// vouch for runs on its own, as without batches: a case that crashed or ended the process, one
// skipped in the batch, one whose end the batch did not see (it took the batch's output away), the
// passes of a process that did not end cleanly after its cases (a bad exit status, a crash or a hang
// on its way out, a failed set-up or tear-down of a suite), results of another ctest run and a
// result already answered with once. No wait of the batch outlasts <limit> without a case's line
// from gtest, whether the program keeps its output open or not; a leader that runs its own case
// alone ends it after <limit> too (a follower's is ended by ctest's time-out).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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

// gtest's lines for a case: "[ RUN      ] Suite.Name" when it starts, and when it ends
// "[       OK ] Suite.Name (3 ms)", "[  SKIPPED ] ..." or "[  FAILED  ] ...", where a failed
// parameterised or typed case's name is followed by ", where GetParam() = ..." or ", where
// TypeParam = ...". After the cases gtest lists the failed ones again in the same form, and each suite
// whose set-up or tear-down failed ("[  FAILED  ] Suite: SetUpTestSuite or TearDownTestSuite"). A
// case's name holds no space and no comma.
const std::string kRun = "[ RUN      ] ";
const std::string kFailedMark = "[  FAILED  ] ";
const std::pair<std::string, Outcome> kEnds[] = {
    {"[       OK ] ", Outcome::Passed}, {kFailedMark, Outcome::Failed}, {"[  SKIPPED ] ", Outcome::Skipped}};

// The name in a line of gtest's from `at` on: up to a space, a comma or the end of the line.
std::string nameFrom(const std::string& line, size_t at) {
    size_t end = line.find_first_of(" ,", at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Whether `line` holds `mark` followed by the whole of `name`. Not only at the start of the line: a
// case whose own output does not end its line puts gtest's end line after it.
bool holdsEnd(const std::string& line, const std::string& mark, const std::string& name) {
    std::string wanted = mark + name;
    for (size_t at = line.find(wanted); at != std::string::npos; at = line.find(wanted, at + 1)) {
        size_t after = at + wanted.size();
        if (after == line.size() || line[after] == ' ' || line[after] == ',') return true;
    }
    return false;
}

// In a child of `parent`: a group of its own, so that a time-out ends what the case started as well;
// and it goes when the parent goes (ctest ending a leader past its time-out), even one already gone.
void ownGroupTiedTo(pid_t parent) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) std::_Exit(127);
}

struct Segment {
    std::map<std::string, Outcome> outcomes;
    std::map<std::string, std::string> outputs;
    std::vector<std::string> started;  // in the order they started
    // The case running when the process ended or was ended: that case, not the process, ended the
    // batch (empty when the process ended between or after its cases).
    std::string endedDuring;
    // Exited as gtest exits: 0, or 1 with every failure that of a case of the batch.
    bool endedCleanly = false;
};

// One process of the batch: runs `cases` and reads gtest's lines, ending the process (its whole group)
// when no case has started or ended for longer than `limit`, whether the process still writes to
// the batch or has closed its output.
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
    pid_t self = getpid();
    pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return segment;
    }
    if (child == 0) {
        ownGroupTiedTo(self);
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        execv(cargs[0], cargs.data());
        std::fprintf(stderr, "vantora-test-batch: cannot start %s: %s\n", cargs[0], std::strerror(errno));
        std::_Exit(127);
    }
    setpgid(child, child);
    close(pipeFds[1]);

    auto inBatch = [&](const std::string& name) {
        for (const std::string& c : cases) {
            if (c == name) return true;
        }
        return false;
    };
    auto allDigits = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    };
    // The case running, its output so far, and when gtest last started or ended a case: no case and
    // no stretch between cases may take longer than `limit`.
    std::string current;
    std::string currentOutput;
    Clock::time_point lastEvent = Clock::now();
    // The case that ended last and what came after it: a case that shows a log of a run of itself
    // holds an end line of its own name before gtest's, and goes on after it.
    std::string lastEnded;
    std::string sinceLastEnded;
    // A failure gtest lists that is no case's of the batch (a suite's set-up or tear-down).
    bool otherFailure = false;
    auto takeLine = [&](const std::string& line) {
        if (current.empty()) {
            // Only gtest's own line for a case of this batch starts one (a test may print others).
            if (line.rfind(kRun, 0) == 0) {
                std::string name = line.substr(kRun.size());
                if (!inBatch(name) || segment.outcomes.count(name)) return;
                current = name;
                currentOutput = line + "\n";
                lastEvent = Clock::now();
                segment.started.push_back(current);
                return;
            }
            sinceLastEnded += line + "\n";
            // Between and after the cases: a case's late end line, and gtest's list of failures. A
            // case said to have failed there failed, whatever its end line said before.
            if (line.rfind(kFailedMark, 0) == 0) {
                std::string name = nameFrom(line, kFailedMark.size());
                auto outcome = segment.outcomes.find(name);
                if (outcome == segment.outcomes.end()) {
                    if (!allDigits(name)) otherFailure = true;  // not the count that heads the list
                } else if (outcome->second != Outcome::Failed) {
                    outcome->second = Outcome::Failed;
                    if (name == lastEnded) segment.outputs[name] += sinceLastEnded;
                }
            }
            return;
        }
        currentOutput += line + "\n";
        for (const auto& [mark, outcome] : kEnds) {
            if (!holdsEnd(line, mark, current)) continue;
            segment.outcomes[current] = outcome;
            segment.outputs[current] = currentOutput;
            lastEnded = current;
            sinceLastEnded.clear();
            current.clear();
            currentOutput.clear();
            lastEvent = Clock::now();
            return;
        }
    };

    std::string pending;
    bool pipeOpen = true;
    bool exited = false;
    bool killed = false;
    int status = 0;
    Clock::time_point exitedAt{};
    for (;;) {
        if (pipeOpen) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (poll(&p, 1, 200) > 0) {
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
                    pipeOpen = false;  // every writer closed it: the process ended, or took its output away
                }
            }
        } else {
            poll(nullptr, 0, 50);
        }
        if (!exited && waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            exitedAt = Clock::now();
        }
        // What the program started may hold the pipe open after it ended: a short drain only.
        if (exited && (!pipeOpen || Clock::now() - exitedAt > std::chrono::seconds(2))) break;
        if (!exited && Clock::now() - lastEvent > limit) {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
            killed = true;
            break;
        }
    }
    close(pipeFds[0]);
    if (!pending.empty()) takeLine(pending);
    if (!current.empty()) {
        segment.endedDuring = current;
        if (killed && pipeOpen) {
            segment.outcomes[current] = Outcome::TimedOut;
            segment.outputs[current] = currentOutput + "vantora-test-batch: " + current + " ran past its " +
                                       std::to_string(limit.count()) + " s limit and was ended\n";
        }
        // Otherwise it crashed or ended the process, or its output went elsewhere and the batch
        // saw it neither end nor hang: it runs alone.
    }
    bool anyFailed = false;
    for (const auto& [name, outcome] : segment.outcomes) anyFailed |= outcome == Outcome::Failed;
    segment.endedCleanly = !killed && !otherFailure && WIFEXITED(status) &&
                           ((WEXITSTATUS(status) == 0 && !anyFailed) || (WEXITSTATUS(status) == 1 && anyFailed));
    return segment;
}

// The leader's own case in a process of its own, when the batch cannot answer for it: within `limit`,
// as ctest's time-out bounds a follower's (the leader's covers the whole batch). Ends as the case's
// process ended (its exit status, or its signal), or failed past the limit.
[[noreturn]] void runOwnAlone(char** argv, const std::string& own, std::chrono::seconds limit) {
    pid_t self = getpid();
    pid_t child = fork();
    if (child < 0) runAlone(argv);
    if (child == 0) {
        ownGroupTiedTo(self);
        runAlone(argv);
    }
    setpgid(child, child);
    Clock::time_point until = Clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) != child) {
        if (Clock::now() > until) {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
            std::printf("vantora-test-batch: %s ran past its %lld s limit alone and was ended\n", own.c_str(),
                        static_cast<long long>(limit.count()));
            std::fflush(stdout);
            std::_Exit(1);
        }
        poll(nullptr, 0, 50);
    }
    if (WIFSIGNALED(status)) {
        // The same signal ends this process (the case's own process left its core already, if any).
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// The line a case that failed in a batch adds to its output: what ran before it in its process,
// and how to run it alone.
std::string companyNote(const std::string& name, const std::vector<std::string>& before) {
    std::string note = "vantora-test-batch: " + name + " failed in a batch, ";
    if (before.empty()) {
        note += "the first case of its process";
    } else {
        note += "after ";
        for (size_t i = 0; i < before.size(); ++i) note += (i ? ", " : "") + before[i];
        note += " in the same process";
    }
    return note + "; alone: VANTORA_TEST_BATCH_SIZE=1 ctest -R '^" + name + "$'\n";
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
        // A pass counts when the process ended cleanly, or when a later case ended it (that case runs
        // alone). A process that ended badly or had to be ended after its cases vouches for none.
        bool passesCount = segment.endedCleanly || !segment.endedDuring.empty();
        for (size_t i = 0; i < segment.started.size(); ++i) {
            const std::string& name = segment.started[i];
            auto outcome = segment.outcomes.find(name);
            if (outcome == segment.outcomes.end()) continue;  // no end seen: alone
            std::string output = segment.outputs[name];
            if (outcome->second == Outcome::Failed || outcome->second == Outcome::TimedOut) {
                // A failure stands however the process ended: alone the case might pass.
                output += companyNote(name, {segment.started.begin(), segment.started.begin() + long(i)});
            } else if (outcome->second == Outcome::Passed && !passesCount) {
                continue;
            }
            writeFile(folder / (fileNameOf(name) + ".out"), output);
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
    runOwnAlone(argv + 1, own, limit);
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
