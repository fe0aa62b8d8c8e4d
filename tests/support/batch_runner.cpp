// vantora-test-batch: runs the cases of a test program in batches, one process a batch, while ctest
// keeps one test, one result and one time-out a case.
//
// ctest starts it in front of every case's command (the program's CROSSCOMPILING_EMULATOR):
//   vantora-test-batch <program> --gtest_filter=<case> [arguments...]
// VANTORA_TEST_BATCH, set per case by cmake/TestBatches.cmake, says what to do:
//   unset or empty                 run the program for the case in a process of its own;
//   "<folder>|<limit>|<c1>:<c2>:..." lead a batch: run the cases (gtest's names) in one process,
//                                  each within <limit> seconds, keep each case's result and output
//                                  in <folder>, then answer for the own case;
//   "<folder>|"                    follow: answer with the result the leader kept for this case.
//
// Where verdicts come from. Every process of the program, in a batch or alone, writes gtest's own
// record of the run (--gtest_output=xml) and streams gtest's events to this runner over a socket of
// its own (--gtest_stream_result_to): which suite and case started, which ended, whether it passed,
// whether a suite or the whole program failed. What a case prints never decides a verdict, its own
// or another's; the printed lines only cut the batch's output into each case's share. The record
// decides for a process that ended normally; the events decide only for a case the process did not
// live to record, and tell which case gtest started: its record lists every case the filter selected
// as run, also those it never started (a global environment whose set-up skipped: the case is
// skipped). A case is passed only when gtest started it and recorded it passed.
//
// The exit status answers ctest: 0 passed, kSkipped (77, the tests' SKIP_RETURN_CODE) skipped, any
// other status or a signal failed. A case is skipped only when gtest skipped it and nothing failed:
// a case whose suite's set-up failed, or whose process ended with a status nothing explains, fails.
//
// In a batch: a case that failed, crashed, ended the process or ran past its limit is answered
// failed, with its batch's output and a line naming the cases that ran before it in that process;
// the cases after it run in the batch's next process. So are the cases of a suite whose set-up or
// tear-down failed, crashed, hung or ended the process: a tear-down runs after the suite's last case
// ended, and answers for each case of the suite that ran before it. Whatever a batch cannot vouch for
// runs on its own: a case skipped in the batch (it may have been skipped because of what ran before
// it), a case that did not pass in a process that ended before gtest recorded whether it failed or
// was skipped (alone only a skip or a failure answers for it: a pass there is answered failed), the
// passes of a process that did not end as gtest ends (a bad status, a crash or a hang on its way out,
// a failed set-up or tear-down of the global environment, a process that left something holding its
// output), results of another ctest run and a result already answered with once. No batch runs a
// disabled case (gtest runs one only when asked, and ctest's command asks) nor a case whose name
// holds a character gtest's filter reads as its own (':', '-', '*', '?'): such a case runs alone,
// under a filter that stands '?' for each of those characters when that selects it and no other
// case, and fails saying why otherwise.
//
// When the program's process ends, everything it started ends with it: the runner adopts the
// orphans of what it starts (PR_SET_CHILD_SUBREAPER), so a child that left the process group or the
// session, or a daemon forked twice, is still below it; every process below it is ended and reaped,
// and the output names each. No wait of a batch outlasts <limit> without an event from gtest; a
// leader that runs its own case alone ends it after <limit> too (a follower's is ended by ctest's
// time-out).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kVariable = "VANTORA_TEST_BATCH";
constexpr const char* kFilter = "--gtest_filter=";
// Asks gtest to run disabled cases too; ctest's command for every case holds it.
constexpr const char* kAlsoDisabled = "--gtest_also_run_disabled_tests";
// What gtest's filter reads as its own: ':' and '-' part its patterns, '*' and '?' match anything.
constexpr const char* kFilterCharacters = ":-*?";
// The exit status that tells ctest a case was skipped (SKIP_RETURN_CODE, cmake/TestBatches.cmake).
constexpr int kSkipped = 77;
// How long output and events still held after a process ended are read before giving up on them.
constexpr auto kDrain = std::chrono::seconds(2);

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

void writeOut(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        ssize_t n = write(STDOUT_FILENO, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += size_t(n);
    }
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

// The program's command line from this one's (argv[1] on), its filter `filter`; without the ask for
// disabled cases unless `disabledToo`.
std::vector<std::string> commandWith(int argc, char** argv, const std::string& filter, bool disabledToo = true) {
    std::vector<std::string> args{argv[1]};
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], kFilter, std::strlen(kFilter)) == 0) args.push_back(kFilter + filter);
        else if (disabledToo || std::strcmp(argv[i], kAlsoDisabled) != 0) args.push_back(argv[i]);
    }
    return args;
}

// Whether a batch can run the case of this gtest name: gtest runs a disabled case (its suite's name
// or its own starts "DISABLED_", as gtest reads them) only when asked, and a name that holds the
// filter's own characters cannot be one of the filter's patterns.
bool batchable(const std::string& name) {
    return name.find_first_of(kFilterCharacters) == std::string::npos && !name.starts_with("DISABLED_") &&
           name.find("/DISABLED_") == std::string::npos && name.find(".DISABLED_") == std::string::npos;
}

// How a signal or an exit status ended a process, in words.
std::string endingWords(int status) {
    if (WIFSIGNALED(status)) {
        const char* name = strsignal(WTERMSIG(status));
        return "was ended by signal " + std::to_string(WTERMSIG(status)) + (name ? std::string(" (") + name + ")" : "");
    }
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    return "ended";
}

// ---------------------------------------------------------------------------------------------
// A process of the program: its output through a pipe, its group of its own. The runner adopts
// whatever the programs it starts leave behind (PR_SET_CHILD_SUBREAPER): a child that left the
// program's process group or session, a daemon whose first child is gone. When a program's process
// ends, every process whose chain of parents leads to the runner ends with it.

// The signal mask the runner was started with: SIGCHLD is blocked in the runner except while it
// waits (waitForInput), so that a child that ends wakes it, and what it starts gets the mask back.
sigset_t gStartMask;
bool gAdopting = false;

void onChildEnded(int) {}

// From here on the runner is the parent of every orphan of what it starts.
void adoptOrphans() {
    if (gAdopting) return;
    gAdopting = true;
    struct sigaction action {};
    action.sa_handler = onChildEnded;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, nullptr);
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, &gStartMask);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

// Waits up to `milliseconds` for input on `fds`, or for a child of the runner to end.
void waitForInput(std::vector<pollfd>& fds, int milliseconds) {
    timespec wait{milliseconds / 1000, long(milliseconds % 1000) * 1000000};
    sigset_t during = gStartMask;
    sigdelset(&during, SIGCHLD);
    ppoll(fds.data(), fds.size(), &wait, gAdopting ? &during : nullptr);
}

[[noreturn]] void execProgram(char** argv) {
    if (gAdopting) {
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        sigprocmask(SIG_SETMASK, &gStartMask, nullptr);
    }
    execv(argv[0], argv);
    std::fprintf(stderr, "vantora-test-batch: cannot start %s: %s\n", argv[0], std::strerror(errno));
    std::_Exit(127);
}

// In a child of `parent`: a group of its own, so that signals meant for the runner's group do not
// reach it; and it goes when the parent goes (ctest ending a leader past its time-out), even one
// already gone.
void ownGroupTiedTo(pid_t parent) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) std::_Exit(127);
}

struct Started {
    pid_t pid = -1;
    int output = -1;  // the read end of the pipe that holds its standard output and error
};

Started startProgram(std::vector<std::string> args) {
    adoptOrphans();
    std::vector<char*> cargs;
    for (std::string& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    pid_t self = getpid();
    pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return {};
    }
    if (child == 0) {
        ownGroupTiedTo(self);
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        execProgram(cargs.data());
    }
    setpgid(child, child);
    close(pipeFds[1]);
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    return {child, pipeFds[0]};
}

// Reads what is there without waiting. False once every writer has closed the pipe.
bool readAvailable(int fd, std::string& into) {
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, size_t(n));
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Reaps every child of the runner that has ended (the program's process, and the orphans it
// adopted, which would otherwise stay behind as zombies). True when `program` was among them, its
// status then in `status`.
bool reapEnded(pid_t program, int& status) {
    bool ended = false;
    int s = 0;
    for (pid_t p; (p = waitpid(-1, &s, WNOHANG)) > 0;) {
        if (p == program) {
            status = s;
            ended = true;
        }
    }
    return ended;
}

// A process that descends from the runner, as /proc shows it.
struct Descendant {
    pid_t pid;
    std::string name;
};

// The processes still running whose chain of parents leads to the runner (not the runner itself).
std::vector<Descendant> runningDescendants() {
    struct Entry {
        pid_t pid;
        char state;
        std::string name;
    };
    std::multimap<pid_t, Entry> byParent;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        std::string id = it->path().filename().string();
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (name) state parent ...": the name may hold spaces and parentheses.
        std::string stat = readFile(it->path() / "stat");
        size_t open = stat.find('(');
        size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
        std::vector<std::string> fields = split(stat.substr(close + 2), ' ');
        if (fields.size() < 2 || fields[0].empty()) continue;
        byParent.emplace(pid_t(std::atol(fields[1].c_str())),
                         Entry{pid_t(std::atol(id.c_str())), fields[0][0], stat.substr(open + 1, close - open - 1)});
    }
    std::vector<Descendant> found;
    std::vector<pid_t> parents{getpid()};
    while (!parents.empty()) {
        pid_t parent = parents.back();
        parents.pop_back();
        auto [from, to] = byParent.equal_range(parent);
        for (auto e = from; e != to; ++e) {
            parents.push_back(e->second.pid);
            if (e->second.state != 'Z' && e->second.state != 'X') found.push_back({e->second.pid, e->second.name});
        }
    }
    return found;
}

// What a program's process left when it ended, and what became of it.
struct Leftovers {
    bool heldOutput = false;  // something still held its output
    bool stillHeld = false;   // and held it after everything the runner started was ended
    std::vector<std::string> ended;     // "pid (name)" of each process ended
    std::vector<std::string> notEnded;  // those still running after kDrain

    // What the output says of them: `who` left something holding the output.
    std::string note(const std::string& who) const {
        auto listed = [](const std::vector<std::string>& processes) {
            std::string text;
            for (size_t i = 0; i < processes.size(); ++i) text += (i ? ", " : "") + processes[i];
            return text;
        };
        std::string text;
        if (heldOutput) {
            text += "vantora-test-batch: " + who + " left something holding its output when its process ended; " +
                    (stillHeld ? "it is not a process the batch started, and was not ended\n" : "it was ended\n");
        }
        if (!ended.empty()) {
            text += "vantora-test-batch: ended what was left running when its process ended: " + listed(ended) + "\n";
        }
        if (!notEnded.empty()) text += "vantora-test-batch: could not end " + listed(notEnded) + "\n";
        return text;
    }
};

// After the program's own process ended: ends every process the runner still has below it, reaps
// them, and reads what is still written to the output within kDrain.
Leftovers endLeftovers(int output, std::string& into) {
    Leftovers left;
    left.heldOutput = readAvailable(output, into);
    std::map<pid_t, std::string> killed;
    std::vector<pollfd> none;
    int ignored = 0;
    for (Clock::time_point until = Clock::now() + kDrain;;) {
        std::vector<Descendant> running = runningDescendants();
        if (running.empty()) break;
        if (Clock::now() > until) {
            for (const Descendant& d : running) {
                left.notEnded.push_back(std::to_string(d.pid) + " (" + d.name + ")");
                killed.erase(d.pid);
            }
            break;
        }
        for (const Descendant& d : running) {
            kill(d.pid, SIGKILL);
            killed.emplace(d.pid, d.name);
        }
        waitForInput(none, 10);
        reapEnded(-1, ignored);
    }
    reapEnded(-1, ignored);
    for (const auto& [pid, name] : killed) left.ended.push_back(std::to_string(pid) + " (" + name + ")");
    bool open = left.heldOutput;
    for (Clock::time_point until = Clock::now() + kDrain; open && Clock::now() < until;) {
        std::vector<pollfd> p{{output, POLLIN, 0}};
        waitForInput(p, 50);
        open = readAvailable(output, into);
    }
    left.stillHeld = open;
    return left;
}

// ---------------------------------------------------------------------------------------------
// gtest's record of a run: the result file it writes at the end.

// NotPassed: failed or skipped, gtest did not live to record which; the case runs alone, where only a
// skip or a failure answers for it.
enum class Outcome { Passed, Failed, Skipped, TimedOut, NotPassed };

const char* outcomeWord(Outcome o) {
    switch (o) {
        case Outcome::Passed: return "passed";
        case Outcome::Failed: return "failed";
        case Outcome::Skipped: return "skipped";
        case Outcome::TimedOut: return "timed-out";
        case Outcome::NotPassed: return "not-passed";
    }
    return "failed";
}

std::optional<Outcome> outcomeOf(const std::string& word) {
    if (word == "passed") return Outcome::Passed;
    if (word == "failed") return Outcome::Failed;
    if (word == "skipped") return Outcome::Skipped;
    if (word == "timed-out") return Outcome::TimedOut;
    if (word == "not-passed") return Outcome::NotPassed;
    return std::nullopt;
}

struct Recorded {
    bool ran = false;  // gtest ran or skipped it (a case filtered out is listed as not run)
    bool skipped = false;
    bool failed = false;
};

// gtest's XML record of a run: its cases by gtest's names ("Suite.Name", "Inst/Suite.Name/0",
// "Suite/0.Name"), and whether something outside every case failed (the global environment's set-up
// or tear-down). Nothing when the file is missing or not a whole record.
struct Record {
    std::map<std::string, Recorded> cases;
    bool otherFailure = false;
};

std::optional<Record> readRecord(const fs::path& path) {
    pugi::xml_document document;
    if (!document.load_file(path.c_str())) return std::nullopt;
    pugi::xml_node all = document.child("testsuites");
    if (!all) return std::nullopt;
    Record record;
    for (pugi::xml_node suite : all.children("testsuite")) {
        for (pugi::xml_node test : suite.children("testcase")) {
            std::string suiteName = test.attribute("classname").value();
            bool failed = static_cast<bool>(test.child("failure"));
            if (suiteName.empty()) {
                record.otherFailure |= failed;
                continue;
            }
            Recorded& r = record.cases[suiteName + "." + test.attribute("name").value()];
            r.ran = std::string(test.attribute("status").value()) == "run";
            r.skipped = std::string(test.attribute("result").value()) == "skipped";
            r.failed = failed;
        }
    }
    return record;
}

// ---------------------------------------------------------------------------------------------
// gtest's events, streamed to a socket of this runner's while the program runs.

// A listening socket on the loopback interface, for one process's events.
struct EventSocket {
    int fd = -1;
    int port = 0;

    EventSocket() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            close(fd);
            fd = -1;
            return;
        }
        port = ntohs(address.sin_port);
    }
    ~EventSocket() {
        if (fd >= 0) close(fd);
    }
    EventSocket(const EventSocket&) = delete;
    EventSocket& operator=(const EventSocket&) = delete;
};

// "%0A" and the like, as gtest's stream escapes a message.
std::string urlDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::map<std::string, std::string> fieldsOf(const std::string& line) {
    std::map<std::string, std::string> fields;
    for (const std::string& pair : split(line, '&')) {
        size_t equals = pair.find('=');
        if (equals != std::string::npos) fields[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
    return fields;
}

// What the events of one process said.
struct Events {
    std::vector<std::string> started;        // gtest's names, in the order they started
    // How much of the process's output had been read when a case's start and end were heard: gtest
    // prints a case's start line before it sends the start, and the case prints all it prints before
    // gtest sends the end (gtest prints its end line after that).
    std::vector<size_t> startedWithin;
    std::map<std::string, size_t> endedWithin;
    std::map<std::string, bool> endedPassed;  // the cases that ended, and whether gtest said passed
    std::string running;                      // the case started and not ended
    std::string suite;                        // the suite started and not ended
    std::set<std::string> suitesFailed;       // suites gtest ended as failed
    std::map<std::string, std::string> suiteParts;  // what a suite reported outside its cases
    std::string programParts;  // what the program reported outside every suite (its environment)
    bool programEnded = false;
    bool programPassed = false;
    bool connected = false;

    // Takes one line of the stream, heard when `read` bytes of the output had been read; true when
    // it starts or ends something (the limit's clock).
    bool take(const std::string& line, size_t read) {
        std::map<std::string, std::string> f = fieldsOf(line);
        const std::string& event = f["event"];
        if (event == "TestCaseStart") {
            suite = f["name"];
        } else if (event == "TestStart") {
            running = suite + "." + f["name"];
            started.push_back(running);
            startedWithin.push_back(read);
        } else if (event == "TestEnd") {
            if (running.empty()) return true;
            endedPassed[running] = f["passed"] == "1";
            endedWithin[running] = read;
            running.clear();
        } else if (event == "TestCaseEnd") {
            if (f["passed"] != "1") suitesFailed.insert(suite);
            suite.clear();
        } else if (event == "TestPartResult") {
            if (!running.empty()) return false;
            std::string part = urlDecoded(f["file"]) + ":" + f["line"] + ": " + urlDecoded(f["message"]) + "\n";
            if (!suite.empty()) suiteParts[suite] += part;
            else programParts += part;
            return false;
        } else if (event == "TestProgramEnd") {
            programEnded = true;
            programPassed = f["passed"] == "1";
        } else if (event.empty()) {
            return false;
        }
        return true;
    }
};

// The connection gtest streams its events on.
struct EventStream {
    int fd = -1;
    std::string pending;

    // Takes what has come into `said`; true when an event started or ended something. What the
    // process wrote before it sent these events is read into `output` first (`pipe`, while open), so
    // that each event knows how much of the output came before it. Closes the connection once gtest
    // has closed it.
    bool pump(Events& said, int pipe, std::string& output) {
        bool moved = false;
        if (fd < 0) return moved;
        bool open = readAvailable(fd, pending);
        if (pipe >= 0) readAvailable(pipe, output);
        size_t at;
        while ((at = pending.find('\n')) != std::string::npos) {
            moved |= said.take(pending.substr(0, at), output.size());
            pending.erase(0, at + 1);
        }
        if (!open) close();
        return moved;
    }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// ---------------------------------------------------------------------------------------------
// One run of the program, in a batch or alone.

struct Run {
    bool started = false;
    Events said;
    std::string output;  // all it wrote to its standard output and error
    int status = 0;
    bool killed = false;  // ended past its limit
    Leftovers left;
};

// Runs the program with `args` to its end, gtest's events streamed to `events` when given. Ends it
// when it runs past `limit`: counted from the last event that started or ended something when
// `sinceLastEvent`, else from its start. `passThrough`: its output is written out as it comes.
Run runProgram(std::vector<std::string> args, const EventSocket* events, std::optional<std::chrono::seconds> limit,
               bool sinceLastEvent, bool passThrough) {
    Run run;
    if (events) args.push_back("--gtest_stream_result_to=127.0.0.1:" + std::to_string(events->port));
    Started program = startProgram(args);
    if (program.pid < 0) return run;
    run.started = true;

    EventStream stream;
    std::vector<int> others;  // further connections (a death test's child): read and dropped
    auto acceptConnections = [&] {
        for (int c; (c = accept4(events->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
            if (!run.said.connected) {
                stream.fd = c;
                run.said.connected = true;
            } else {
                others.push_back(c);
            }
        }
    };
    size_t written = 0;
    auto passOn = [&] {
        if (!passThrough) return;
        writeOut(run.output.substr(written));
        written = run.output.size();
    };

    bool pipeOpen = true;
    Clock::time_point since = Clock::now();
    for (;;) {
        std::vector<pollfd> fds;
        if (events) fds.push_back({events->fd, POLLIN, 0});
        if (pipeOpen) fds.push_back({program.output, POLLIN, 0});
        if (stream.fd >= 0) fds.push_back({stream.fd, POLLIN, 0});
        for (int o : others) fds.push_back({o, POLLIN, 0});
        waitForInput(fds, 100);
        if (events) acceptConnections();
        if (pipeOpen) pipeOpen = readAvailable(program.output, run.output);
        if (stream.pump(run.said, pipeOpen ? program.output : -1, run.output) && sinceLastEvent) since = Clock::now();
        std::erase_if(others, [](int o) {
            std::string dropped;
            if (readAvailable(o, dropped)) return false;
            close(o);
            return true;
        });
        passOn();
        if (reapEnded(program.pid, run.status)) break;
        if (limit && Clock::now() - since > *limit) {
            // The process first: whether it left something holding its output is seen as when it ends.
            kill(program.pid, SIGKILL);
            waitpid(program.pid, &run.status, 0);
            run.killed = true;
            break;
        }
    }
    // What it left ends with it; what is still written reaches the output and the events.
    run.left = endLeftovers(program.output, run.output);
    close(program.output);
    for (Clock::time_point until = Clock::now() + kDrain; stream.fd >= 0 && Clock::now() < until;) {
        std::vector<pollfd> p{{stream.fd, POLLIN, 0}};
        waitForInput(p, 50);
        stream.pump(run.said, -1, run.output);
    }
    stream.close();
    for (int o : others) close(o);
    passOn();
    return run;
}

// ---------------------------------------------------------------------------------------------
// One process of a batch.

// gtest's line that starts a case: "[ RUN      ] Suite.Name".
const std::string kRun = "[ RUN      ] ";

struct Verdict {
    Outcome outcome = Outcome::Failed;
    std::string note;  // why, when the batch says more than gtest's own lines
};

struct Segment {
    std::vector<std::string> started;           // in the order they started
    std::map<std::string, Verdict> verdicts;    // what this process decided, case by case
    std::map<std::string, std::string> outputs;  // each started case's share of the output
    // Whether a pass of this process counts: the process ended as gtest ends, or a case (or a suite's
    // set-up) that is answered failed ended it. Otherwise each pass runs again alone.
    bool passesCount = false;
    // Cases that did not start and need not run again: their suite's set-up ended the process.
    std::vector<std::string> settled;
};

// Cuts the process's output into the started cases' shares. A case's share starts at gtest's line
// that starts it: the last such line before its start was heard (gtest prints it, then sends the
// start), since a case before it may print a line that looks like it, and it cannot print before it
// starts. It ends where the next case's share starts; the last case's, at gtest's first separator
// line after its end was heard (or at the end of the output).
std::map<std::string, std::string> sharesOf(const std::string& output, const Events& said) {
    auto lineAt = [&](size_t at, size_t length) {
        return (at == 0 || output[at - 1] == '\n') && (at + length == output.size() || output[at + length] == '\n');
    };
    std::vector<size_t> starts;
    size_t from = 0;
    for (size_t i = 0; i < said.started.size(); ++i) {
        std::string line = kRun + said.started[i];
        size_t bound = std::max(said.startedWithin[i], from);
        size_t found = std::string::npos;
        for (size_t at = output.find(line, from); at != std::string::npos && at < bound;
             at = output.find(line, at + 1)) {
            if (lineAt(at, line.size())) found = at;
        }
        from = found == std::string::npos ? from : found;
        starts.push_back(from);
    }
    std::map<std::string, std::string> shares;
    for (size_t i = 0; i < said.started.size(); ++i) {
        size_t end = output.size();
        if (i + 1 < starts.size()) {
            end = starts[i + 1];
        } else if (auto heard = said.endedWithin.find(said.started[i]); heard != said.endedWithin.end()) {
            // gtest sends the end before it prints its end line; then only gtest prints, up to its
            // next separator line.
            size_t separator = output.find("\n[----------]", std::max(heard->second, starts[i]));
            if (separator != std::string::npos) end = separator + 1;
        }
        shares[said.started[i]] = output.substr(starts[i], end - starts[i]);
    }
    return shares;
}

// The suite of a case in gtest's names: all before the last '.' (a case's own name holds none, a
// typed suite's may).
std::string suiteOf(const std::string& name) { return name.substr(0, name.rfind('.')); }

// Runs `cases` (gtest's names) in one process of the program and decides what it can of each.
Segment runSegment(int argc, char** argv, const std::vector<std::string>& cases, std::chrono::seconds limit,
                   const fs::path& record) {
    Segment segment;
    EventSocket events;
    std::error_code ignored;
    fs::remove(record, ignored);
    std::string filter;
    for (size_t i = 0; i < cases.size(); ++i) filter += (i ? ":" : "") + cases[i];
    // gtest runs a disabled case only when asked to (ctest's command for every case asks): never in
    // a batch.
    std::vector<std::string> args = commandWith(argc, argv, filter, /*disabledToo=*/false);
    args.push_back("--gtest_output=xml:" + record.string());
    if (events.fd < 0) return segment;  // nothing to learn the events from: every case runs alone
    Run run = runProgram(args, &events, limit, /*sinceLastEvent=*/true, /*passThrough=*/false);
    if (!run.started) return segment;
    const Events& said = run.said;
    const std::string& output = run.output;
    bool killed = run.killed;
    int status = run.status;
    bool heldOutput = run.left.heldOutput;

    segment.started = said.started;
    segment.outputs = sharesOf(output, said);

    // gtest's record, when the process lived to write it (once every case had ended: a process that
    // hung or crashed on its way out wrote it too); the events otherwise.
    std::optional<Record> recorded = readRecord(record);
    // The suites a case of which failed: by the record, or by the events when there is none (a case
    // skipped counts as failed there, as gtest's end of it says "not passed").
    std::set<std::string> suitesWithCaseFailures;
    if (recorded) {
        for (const auto& [name, r] : recorded->cases) {
            if (r.failed) suitesWithCaseFailures.insert(suiteOf(name));
        }
    } else {
        for (const auto& [name, passed] : said.endedPassed) {
            if (!passed) suitesWithCaseFailures.insert(suiteOf(name));
        }
    }
    // A suite that failed with no case of it failing failed in its own set-up or tear-down.
    auto suiteFailedItself = [&](const std::string& suite) {
        return said.suitesFailed.count(suite) && !suitesWithCaseFailures.count(suite);
    };
    auto suiteNote = [&](const std::string& suite) {
        std::string note = "vantora-test-batch: the set-up or tear-down of " + suite + " failed in this process";
        auto parts = said.suiteParts.find(suite);
        return note + (parts != said.suiteParts.end() ? ":\n" + parts->second : "\n");
    };

    bool anyFailed = false;
    bool unsure = false;  // a failure, or a pass, the process cannot vouch for
    // A case gtest ended as passed: failed when its suite failed in its own set-up or tear-down.
    auto passedCase = [&](const std::string& name) -> Verdict {
        std::string suite = suiteOf(name);
        if (suiteFailedItself(suite)) return {Outcome::Failed, suiteNote(suite)};
        // A suite that failed in a case and reported something outside its cases too: whether that
        // was a failure of its set-up or tear-down, only a run alone tells.
        if (said.suitesFailed.count(suite) && said.suiteParts.count(suite)) unsure = true;
        return {Outcome::Passed, ""};
    };
    for (const std::string& name : said.started) {
        Verdict v;
        auto ended = said.endedPassed.find(name);
        if (ended == said.endedPassed.end()) {
            // The case the process ended during.
            if (killed) {
                v = {Outcome::TimedOut, "vantora-test-batch: " + name + " ran past its " +
                                            std::to_string(limit.count()) + " s limit and was ended\n"};
            } else {
                v = {Outcome::Failed,
                     "vantora-test-batch: " + name + " was running when its process " + endingWords(status) + "\n"};
            }
        } else if (recorded) {
            auto r = recorded->cases.find(name);
            if (r == recorded->cases.end() || !r->second.ran) {
                v = {Outcome::Failed, "vantora-test-batch: gtest's record of the run does not hold " + name + "\n"};
            } else if (r->second.failed) {
                v = {Outcome::Failed, ""};
            } else if (r->second.skipped && !suiteFailedItself(suiteOf(name))) {
                v = {Outcome::Skipped, ""};
            } else {
                v = passedCase(name);
            }
        } else if (ended->second) {
            // Without a record (a later suite or case ended the process) the events tell whether its
            // suite failed outside its cases.
            v = passedCase(name);
        } else {
            v = {Outcome::NotPassed, "vantora-test-batch: its process ended before gtest recorded whether " + name +
                                         " failed or was skipped (the process " + endingWords(status) +
                                         "); it runs alone, where a pass does not count\n"};
        }
        anyFailed |= v.outcome == Outcome::Failed || v.outcome == Outcome::TimedOut;
        segment.verdicts[name] = v;
    }

    // A process that ended inside a suite but in no case ended in the suite's set-up (no case of it
    // had started: the cases of it that did not start fail with it) or in its tear-down, which gtest
    // runs once the suite's last case has ended: the cases of it that ran fail with it, as each does
    // alone.
    bool endedInSuite = !said.suite.empty() && said.running.empty() && !said.programEnded &&
                        (killed || !WIFEXITED(status) || !recorded);
    if (endedInSuite) {
        std::string why = killed ? "ran past its " + std::to_string(limit.count()) + " s limit and was ended"
                                 : "ended the process: the process " + endingWords(status);
        auto parts = said.suiteParts.find(said.suite);
        std::string reported = parts != said.suiteParts.end() ? "; it reported:\n" + parts->second : "\n";
        std::vector<std::string> ranInSuite;
        for (const std::string& name : said.started) {
            if (suiteOf(name) == said.suite) ranInSuite.push_back(name);
        }
        for (const std::string& name : ranInSuite) {
            segment.verdicts[name] = {killed ? Outcome::TimedOut : Outcome::Failed,
                                      "vantora-test-batch: " + name + " ran, then the tear-down of " + said.suite +
                                          " " + why + reported};
        }
        for (const std::string& name : cases) {
            // Every case that started has its verdict already.
            if (!ranInSuite.empty() || suiteOf(name) != said.suite || segment.verdicts.count(name)) continue;
            segment.verdicts[name] = {killed ? Outcome::TimedOut : Outcome::Failed,
                                      "vantora-test-batch: the set-up of " + said.suite + ", before " + name + ", " +
                                          why + reported};
            segment.outputs[name] = "";
            segment.settled.push_back(name);
        }
        anyFailed = true;
    }

    bool caseEndedIt = !said.running.empty() || endedInSuite;
    std::string leftNote = run.left.note("a case of the batch");
    for (const std::string& name : said.started) segment.outputs[name] += leftNote;
    if (heldOutput) {
        segment.passesCount = false;
    } else if (caseEndedIt) {
        segment.passesCount = !unsure;
    } else if (recorded && WIFEXITED(status)) {
        int code = WEXITSTATUS(status);
        bool suiteFailure = false;
        for (const std::string& suite : said.suitesFailed) suiteFailure |= suiteFailedItself(suite);
        bool explained = code == 0 || (code == 1 && (anyFailed || suiteFailure) && said.programParts.empty() &&
                                       !recorded->otherFailure);
        // The program's own end, as gtest streamed it, agrees with what its cases and suites said.
        if (said.connected && said.programEnded && !said.programPassed && said.suitesFailed.empty()) explained = false;
        segment.passesCount = explained && !unsure;
    }
    return segment;
}

// ---------------------------------------------------------------------------------------------
// A case on its own.

// A folder of this run's own under TMPDIR; empty when none can be made.
fs::path scratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantora-test-batch-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return made ? fs::path(made) : fs::path();
}

// Runs the program for its own case alone: its output passes through as it comes; the exit status
// is the case's verdict (0 passed, kSkipped skipped, 1 failed) from gtest's record, its events and
// the process's ending. Within `limit` when one is given (a leader's own case; ctest's time-out
// bounds the rest). A case that `notPassed` in its batch fails where it passes alone. `filter`, when
// given, selects the case in place of its name (a name gtest's filter cannot take as it is).
[[noreturn]] void runAlone(int argc, char** argv, const std::string& own, std::optional<std::chrono::seconds> limit,
                           bool notPassed = false, const std::string& filter = {}) {
    fs::path folder = scratchFolder();
    if (folder.empty()) execProgram(argv + 1);  // nowhere for gtest's record: the program as given
    fs::path record = folder / "record.xml";

    std::vector<std::string> args = commandWith(argc, argv, filter.empty() ? own : filter);
    args.push_back("--gtest_output=xml:" + record.string());
    EventSocket events;
    Run run = runProgram(args, events.fd >= 0 ? &events : nullptr, limit, /*sinceLastEvent=*/false,
                         /*passThrough=*/true);
    if (!run.started) {
        std::fprintf(stderr, "vantora-test-batch: cannot start %s\n", argv[1]);
        std::_Exit(127);
    }
    std::optional<Record> recorded = readRecord(record);
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    auto fail = [&](const std::string& why) {
        writeOut("vantora-test-batch: " + own + " " + why + "\n");
        std::_Exit(1);
    };
    writeOut(run.left.note(own));
    if (run.killed) fail("ran past its " + std::to_string(limit->count()) + " s limit alone and was ended");
    if (run.left.heldOutput) std::_Exit(1);
    int status = run.status;
    if (WIFSIGNALED(status)) {
        // The same signal ends this process (the case's own process left its core already, if any).
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
        std::_Exit(1);
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    if (code != 0) std::_Exit(code == kSkipped ? 1 : code);
    if (!recorded) fail("ended its process before gtest recorded the run (the process exited with status 0)");
    auto r = recorded->cases.find(own);
    if (r == recorded->cases.end() || !r->second.ran) fail("is not a case gtest ran");
    if (r->second.failed) fail("failed in gtest's record of the run, yet its process exited with status 0");
    // gtest's record holds every case its filter selected as run, those it never started too: its
    // events tell whether this one started. gtest starts none of them when the global environment's
    // set-up skips (and reports that skip outside every case, with nothing failed).
    const Events& said = run.said;
    if (said.connected && std::find(said.started.begin(), said.started.end(), own) == said.started.end()) {
        if (said.started.empty() && !said.programParts.empty() && !recorded->otherFailure) {
            writeOut("vantora-test-batch: " + own + " did not run: the global environment's set-up skipped the run\n");
            std::_Exit(kSkipped);
        }
        fail("did not start, though gtest's record holds it as run");
    }
    if (r->second.skipped) std::_Exit(kSkipped);
    if (notPassed) fail("passed alone, but did not pass in its batch");
    std::_Exit(0);
}

// The cases of the program that `filter` selects, from gtest's list of them; nothing when the program
// does not list them.
std::optional<std::vector<std::string>> casesSelected(int argc, char** argv, const std::string& filter) {
    fs::path folder = scratchFolder();
    if (folder.empty()) return std::nullopt;
    fs::path list = folder / "list.xml";
    std::vector<std::string> args = commandWith(argc, argv, filter);
    args.insert(args.end(), {"--gtest_list_tests", "--gtest_output=xml:" + list.string()});
    Run run = runProgram(args, nullptr, std::nullopt, false, false);
    pugi::xml_document document;
    bool listed = document.load_file(list.c_str()) && run.started && WIFEXITED(run.status) &&
                  WEXITSTATUS(run.status) == 0;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (!listed) return std::nullopt;
    std::vector<std::string> names;
    for (pugi::xml_node suite : document.child("testsuites").children("testsuite")) {
        for (pugi::xml_node test : suite.children("testcase")) {
            names.push_back(std::string(suite.attribute("name").value()) + "." + test.attribute("name").value());
        }
    }
    return names;
}

// A case whose gtest name holds characters gtest's filter reads as its own (':' and '-' part its
// patterns, '*' and '?' match any characters) runs alone under a filter that stands '?' for each of
// them, when that filter selects no other case of the program; otherwise it fails, saying why. A
// filter that names no case of the program is a pattern: the program runs as given.
[[noreturn]] void runExactly(int argc, char** argv, const std::string& own) {
    std::string standIn = own;
    for (char& c : standIn) {
        if (std::strchr(kFilterCharacters, c)) c = '?';
    }
    std::optional<std::vector<std::string>> selected = casesSelected(argc, argv, standIn);
    if (!selected) {
        writeOut("vantora-test-batch: " + own + " cannot be run: the program did not list its cases\n");
        std::_Exit(1);
    }
    if (std::find(selected->begin(), selected->end(), own) == selected->end()) execProgram(argv + 1);
    if (selected->size() > 1) {
        std::string others;
        for (const std::string& name : *selected) {
            if (name != own) others += (others.empty() ? "" : ", ") + name;
        }
        writeOut("vantora-test-batch: " + own + " cannot be run alone: gtest's filter reads ':' and '-' in a name " +
                 "as separators and '*' and '?' as wildcards, and the filter that stands for this name, " + standIn +
                 ", selects " + others + " too\n");
        std::_Exit(1);
    }
    runAlone(argc, argv, own, std::nullopt, false, standIn);
}

// ---------------------------------------------------------------------------------------------
// Leading and following.

// Answers for a case from its kept result: prints its output and ends with its exit status. Returns
// when the case runs alone: there is no result this run can use, or one that only a run alone
// completes (then `notPassed` is set).
void answerFromKept(const fs::path& folder, const std::string& name, bool& notPassed) {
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
    writeOut(output);
    if (*outcome == Outcome::NotPassed) {
        notPassed = true;
        return;
    }
    std::_Exit(*outcome == Outcome::Passed ? 0 : 1);
}

// The line a case that failed (or did not pass) in a batch adds to its output: what ran before it in
// its process, and how to run it alone.
std::string companyNote(const std::string& name, const std::vector<std::string>& before, bool failed = true) {
    std::string note = "vantora-test-batch: " + name + (failed ? " failed" : " did not pass") + " in a batch, ";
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
    for (int round = 0; !remaining.empty(); ++round) {
        fs::path record = folder / ("record-" + std::to_string(round) + ".xml");
        Segment segment = runSegment(argc, argv, remaining, limit, record);
        std::vector<std::string> before;
        for (const std::string& name : segment.started) {
            const Verdict& v = segment.verdicts[name];
            std::string output = segment.outputs[name] + v.note;
            if (v.outcome == Outcome::Failed || v.outcome == Outcome::TimedOut) {
                // A failure stands however the process ended: alone the case might pass.
                output += companyNote(name, before);
            } else if (v.outcome == Outcome::NotPassed) {
                output += companyNote(name, before, false);
            } else if (v.outcome == Outcome::Passed && !segment.passesCount) {
                before.push_back(name);
                continue;
            }
            before.push_back(name);
            writeFile(folder / (fileNameOf(name) + ".out"), output);
            writeFile(folder / (fileNameOf(name) + ".result"), outcomeWord(v.outcome));
        }
        for (const std::string& name : segment.settled) {
            const Verdict& v = segment.verdicts[name];
            writeFile(folder / (fileNameOf(name) + ".out"), v.note + companyNote(name, segment.started));
            writeFile(folder / (fileNameOf(name) + ".result"), outcomeWord(v.outcome));
        }
        // What has a verdict is done: every case that started, and those its suite's set-up settled.
        std::vector<std::string> next;
        for (const std::string& name : remaining) {
            if (!segment.verdicts.count(name)) next.push_back(name);
        }
        // A round that settled nothing (the program did not start, or names no such case) ends it.
        if (next.size() == remaining.size()) break;
        remaining = std::move(next);
    }
    writeFile(folder / "stamp", parentStamp());
    bool notPassed = false;
    answerFromKept(folder, own, notPassed);
    runAlone(argc, argv, own, limit, notPassed);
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
    // Not one case (gtest's list of cases for discovery, no filter): the program as given.
    bool listing =
        std::any_of(argv + 2, argv + argc, [](const char* a) { return std::strcmp(a, "--gtest_list_tests") == 0; });
    if (own.empty() || listing) execProgram(argv + 1);
    // A name the filter cannot take as it is, or a pattern of names.
    if (own.find_first_of(kFilterCharacters) != std::string::npos) runExactly(argc, argv, own);

    std::vector<std::string> parts = split(batch, '|');
    if (parts.empty() || parts[0].empty()) runAlone(argc, argv, own, std::nullopt);
    fs::path folder = parts[0];
    if (parts.size() >= 3) {
        long seconds = std::strtol(parts[1].c_str(), nullptr, 10);
        std::vector<std::string> cases = split(parts[2], ':');
        std::erase_if(cases, [](const std::string& c) { return !batchable(c); });
        bool ownInBatch = false;
        for (const std::string& c : cases) ownInBatch |= c == own;
        if (seconds > 0 && ownInBatch) lead(argc, argv, folder, std::chrono::seconds(seconds), cases, own);
        runAlone(argc, argv, own, std::nullopt);
    }
    bool notPassed = false;
    answerFromKept(folder, own, notPassed);
    runAlone(argc, argv, own, std::nullopt, notPassed);
}
