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
// Where verdicts come from. Every process of a batch writes gtest's own record of the run into the
// batch's folder (--gtest_output=xml) and streams gtest's events to this runner over a socket of
// its own (--gtest_stream_result_to): which case started, which ended, whether it passed, whether a
// suite or the whole program failed. What a case prints never decides a verdict, its own or another's;
// the printed lines only cut the batch's output into each case's share. The record decides for a
// process that ended normally; the events decide only for a case the process did not live to record.
//
// The exit status answers ctest: 0 passed, kSkipped (77, the tests' SKIP_RETURN_CODE) skipped, any
// other status or a signal failed. A case is skipped only when gtest skipped it and nothing failed:
// a case whose suite's set-up failed, or whose process ended with a status nothing explains, fails.
//
// In a batch: a case that failed, crashed, ended the process or ran past its limit is answered
// failed, with its batch's output and a line naming the cases that ran before it in that process;
// the cases after it run in the batch's next process. Whatever a batch cannot vouch for runs on its
// own: a case skipped in the batch (it may have been skipped because of what ran before it), a case
// that did not pass in a process that ended before gtest recorded whether it failed or was skipped
// (alone only a skip or a failure answers for it: a pass there is answered failed), the passes of a
// process that did not end as gtest ends (a bad status, a crash or a hang on its way
// out, a failed set-up or tear-down of the global environment, a process that left something holding
// its output), results of another ctest run and a result already answered with once. When a batch's
// process ends, everything left in its process group ends with it. No wait of a batch outlasts
// <limit> without an event from gtest; a leader that runs its own case alone ends it after <limit>
// too (a follower's is ended by ctest's time-out).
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
// The exit status that tells ctest a case was skipped (SKIP_RETURN_CODE, cmake/TestBatches.cmake).
constexpr int kSkipped = 77;
// How long output and events still held after a process ended are read before giving up on them.
constexpr auto kDrain = std::chrono::seconds(2);

[[noreturn]] void execProgram(char** argv) {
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
// A process of the program: its output through a pipe, its group of its own.

// In a child of `parent`: a group of its own, so that ending the group ends what the case started as
// well; and it goes when the parent goes (ctest ending a leader past its time-out), even one already gone.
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

// After the program's own process ended: whether anything it left still holds its output. Ends
// everything left in its group either way, then reads what is still written within kDrain.
bool endLeftovers(pid_t group, int output, std::string& into) {
    bool open = readAvailable(output, into);
    kill(-group, SIGKILL);
    Clock::time_point until = Clock::now() + kDrain;
    bool stillOpen = open;
    while (stillOpen && Clock::now() < until) {
        pollfd p{output, POLLIN, 0};
        poll(&p, 1, 50);
        stillOpen = readAvailable(output, into);
    }
    return open;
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

// The suite of a case in gtest's names: all before the first '.'.
std::string suiteOf(const std::string& name) { return name.substr(0, name.find('.')); }

// Runs `cases` (gtest's names) in one process of the program and decides what it can of each.
Segment runSegment(int argc, char** argv, const std::vector<std::string>& cases, std::chrono::seconds limit,
                   const fs::path& record) {
    Segment segment;
    EventSocket events;
    std::error_code ignored;
    fs::remove(record, ignored);
    std::string filter = kFilter;
    for (size_t i = 0; i < cases.size(); ++i) filter += (i ? ":" : "") + cases[i];
    std::vector<std::string> args{argv[1]};
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], kFilter, std::strlen(kFilter)) == 0) args.push_back(filter);
        else args.push_back(argv[i]);
    }
    args.push_back("--gtest_output=xml:" + record.string());
    if (events.fd < 0) return segment;  // nothing to learn the events from: every case runs alone
    args.push_back("--gtest_stream_result_to=127.0.0.1:" + std::to_string(events.port));
    Started program = startProgram(args);
    if (program.pid < 0) return segment;

    Events said;
    std::string output;
    EventStream stream;
    std::vector<int> others;  // further connections (a death test's child): read and dropped
    auto acceptConnections = [&] {
        for (int c; (c = accept4(events.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
            if (!said.connected) {
                stream.fd = c;
                said.connected = true;
            } else {
                others.push_back(c);
            }
        }
    };

    bool pipeOpen = true;
    bool killed = false;
    int status = 0;
    Clock::time_point lastEvent = Clock::now();
    for (;;) {
        std::vector<pollfd> fds{{events.fd, POLLIN, 0}};
        if (pipeOpen) fds.push_back({program.output, POLLIN, 0});
        if (stream.fd >= 0) fds.push_back({stream.fd, POLLIN, 0});
        for (int o : others) fds.push_back({o, POLLIN, 0});
        poll(fds.data(), fds.size(), 100);
        acceptConnections();
        if (pipeOpen) pipeOpen = readAvailable(program.output, output);
        if (stream.pump(said, pipeOpen ? program.output : -1, output)) lastEvent = Clock::now();
        std::erase_if(others, [](int o) {
            std::string dropped;
            if (readAvailable(o, dropped)) return false;
            close(o);
            return true;
        });
        if (waitpid(program.pid, &status, WNOHANG) == program.pid) break;
        if (Clock::now() - lastEvent > limit) {
            // The process first: whether it left something holding its output is seen as when it ends.
            kill(program.pid, SIGKILL);
            waitpid(program.pid, &status, 0);
            killed = true;
            break;
        }
    }
    // What it left in its group ends with it; what is still written reaches the output and the events.
    bool heldOutput = endLeftovers(program.pid, program.output, output);
    close(program.output);
    for (Clock::time_point until = Clock::now() + kDrain; stream.fd >= 0 && Clock::now() < until;) {
        pollfd p{stream.fd, POLLIN, 0};
        poll(&p, 1, 50);
        stream.pump(said, -1, output);
    }
    stream.close();
    for (int o : others) close(o);

    segment.started = said.started;
    segment.outputs = sharesOf(output, said);

    // gtest's record, when the process lived to write it (once every case had ended: a process that
    // hung or crashed on its way out wrote it too); the events otherwise.
    std::optional<Record> recorded = readRecord(record);
    std::set<std::string> suitesWithCaseFailures;
    if (recorded) {
        for (const auto& [name, r] : recorded->cases) {
            if (r.failed) suitesWithCaseFailures.insert(suiteOf(name));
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
            } else if (suiteFailedItself(suiteOf(name))) {
                v = {Outcome::Failed, suiteNote(suiteOf(name))};
            } else if (r->second.skipped) {
                v = {Outcome::Skipped, ""};
            } else {
                v = {Outcome::Passed, ""};
                // A suite that failed in a case and reported something outside its cases too: whether
                // that was a failure of its set-up or tear-down, only a run alone tells.
                if (said.suitesFailed.count(suiteOf(name)) && said.suiteParts.count(suiteOf(name))) unsure = true;
            }
        } else if (ended->second) {
            v = {Outcome::Passed, ""};
        } else {
            v = {Outcome::NotPassed, "vantora-test-batch: its process ended before gtest recorded whether " + name +
                                         " failed or was skipped (the process " + endingWords(status) +
                                         "); it runs alone, where a pass does not count\n"};
        }
        anyFailed |= v.outcome == Outcome::Failed || v.outcome == Outcome::TimedOut;
        segment.verdicts[name] = v;
    }

    // A process that ended inside a suite but in no case: its set-up crashed or hung. The suite's
    // cases that did not start fail with it.
    bool endedInSetUp = !said.suite.empty() && said.running.empty() && !said.programEnded &&
                        (killed || !WIFEXITED(status) || !recorded);
    if (endedInSetUp) {
        std::string why = killed ? "ran past its " + std::to_string(limit.count()) + " s limit and was ended"
                                 : "ended the process: the process " + endingWords(status);
        for (const std::string& name : cases) {
            // Every case that started has its verdict already.
            if (suiteOf(name) != said.suite || segment.verdicts.count(name)) continue;
            segment.verdicts[name] = {killed ? Outcome::TimedOut : Outcome::Failed,
                                      "vantora-test-batch: the set-up of " + said.suite + ", before " + name + ", " +
                                          why + "\n"};
            segment.outputs[name] = "";
            segment.settled.push_back(name);
            anyFailed = true;
        }
    }

    bool caseEndedIt = !said.running.empty() || endedInSetUp;
    if (heldOutput) {
        segment.passesCount = false;
        for (const std::string& name : said.started) {
            segment.outputs[name] += "vantora-test-batch: the batch's process left something holding its output when "
                                     "it ended; it was ended\n";
        }
    } else if (caseEndedIt) {
        segment.passesCount = true;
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

// Runs the program for its own case alone: its output passes through as it comes; the exit status
// is the case's verdict (0 passed, kSkipped skipped, 1 failed) from gtest's record and the process's
// ending. Within `limit` when one is given (a leader's own case; ctest's time-out bounds the rest).
// A case that `notPassed` in its batch fails where it passes alone.
[[noreturn]] void runAlone(int argc, char** argv, const std::string& own, std::optional<std::chrono::seconds> limit,
                           bool notPassed = false) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantora-test-batch-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    if (!made) execProgram(argv + 1);  // nowhere for gtest's record: the program as given
    fs::path folder = made;
    fs::path record = folder / "record.xml";

    std::vector<std::string> args(argv + 1, argv + argc);
    args.push_back("--gtest_output=xml:" + record.string());
    Started program = startProgram(args);
    if (program.pid < 0) {
        std::fprintf(stderr, "vantora-test-batch: cannot start %s\n", argv[1]);
        std::_Exit(127);
    }
    std::optional<Clock::time_point> until;
    if (limit) until = Clock::now() + *limit;
    int status = 0;
    bool killed = false;
    for (;;) {
        std::string chunk;
        pollfd p{program.output, POLLIN, 0};
        poll(&p, 1, 50);
        readAvailable(program.output, chunk);
        writeOut(chunk);
        if (waitpid(program.pid, &status, WNOHANG) == program.pid) break;
        if (until && Clock::now() > *until) {
            kill(program.pid, SIGKILL);
            waitpid(program.pid, &status, 0);
            killed = true;
            break;
        }
    }
    std::string rest;
    bool heldOutput = endLeftovers(program.pid, program.output, rest);
    writeOut(rest);
    close(program.output);
    std::optional<Record> recorded = readRecord(record);
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    auto fail = [&](const std::string& why) {
        writeOut("vantora-test-batch: " + own + " " + why + "\n");
        std::_Exit(1);
    };
    if (heldOutput) {
        writeOut("vantora-test-batch: " + own +
                 " left something holding its output when its process ended; it was ended\n");
    }
    if (killed) fail("ran past its " + std::to_string(limit->count()) + " s limit alone and was ended");
    if (heldOutput) std::_Exit(1);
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
    if (r->second.skipped) std::_Exit(kSkipped);
    if (notPassed) fail("passed alone, but did not pass in its batch");
    std::_Exit(0);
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
    // Not one case (gtest's list of cases for discovery, or a pattern of names): the program as given.
    if (own.empty() || own.find_first_of("*?:-") != std::string::npos) execProgram(argv + 1);

    std::vector<std::string> parts = split(batch, '|');
    if (parts.empty() || parts[0].empty()) runAlone(argc, argv, own, std::nullopt);
    fs::path folder = parts[0];
    if (parts.size() >= 3) {
        long seconds = std::strtol(parts[1].c_str(), nullptr, 10);
        std::vector<std::string> cases = split(parts[2], ':');
        bool ownInBatch = false;
        for (const std::string& c : cases) ownInBatch |= c == own;
        if (seconds > 0 && ownInBatch) lead(argc, argv, folder, std::chrono::seconds(seconds), cases, own);
        runAlone(argc, argv, own, std::nullopt);
    }
    bool notPassed = false;
    answerFromKept(folder, own, notPassed);
    runAlone(argc, argv, own, std::nullopt, notPassed);
}
