#include "Services/Runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "Services/CommandLine.h"
#include "Services/MessageService.h"
#include "Services/RunnerSteps.h"
#include "Services/RenderingService.h"
#include "Services/ServiceHost.h"
#include "Services/ServiceSupport.h"

extern char** environ;

namespace vantora::services::runner {

namespace {

namespace fs = std::filesystem;
using detail::json;
using Clock = std::chrono::steady_clock;

// A wait is cut into slices of this length, so that a stop signal is seen within one.
constexpr auto kSlice = std::chrono::milliseconds(200);
// How long an app gets to end after SIGTERM before it is killed.
constexpr auto kAppEndGrace = std::chrono::seconds(10);
// How long the screen gets to settle after a tap.
constexpr auto kAfterTap = std::chrono::milliseconds(500);
// How long the message service may answer nothing but errors (a gateway whose service died answers
// 502 to every poll) before the run ends naming it, whatever the run's time-out.
constexpr auto kServiceErrorBound = std::chrono::seconds(15);

// Hands `text` to `write` (a pointer and a length) as printable() makes it: the runs of bytes that
// need nothing in one piece each, and an escape, or U+FFFD, in place of what does.
template <class Write>
void escapeInto(std::string_view text, bool keepLineBreaks, Write write) {
    static const char* const kHex = "0123456789abcdef";
    auto escape = [&](uint32_t c) {
        switch (c) {
            case '\b': return write("\\b", 2);
            case '\f': return write("\\f", 2);
            case '\n': return write("\\n", 2);
            case '\r': return write("\\r", 2);
            case '\t': return write("\\t", 2);
            default: {
                const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                return write(u, 6);
            }
        }
    };
    size_t run = 0;  // where the bytes that need nothing began
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && !(c == '\n' && keepLineBreaks)) || c == 0x7F) {
                write(text.data() + run, i - run);
                escape(c);
                run = i + 1;
            }
            ++i;
            continue;
        }
        auto [code, length] = cli::utf8CharacterAt(text, i);
        if (length == 0) {
            write(text.data() + run, i - run);
            write("\xEF\xBF\xBD", 3);  // U+FFFD for the byte that begins no character
            run = ++i;
            continue;
        }
        if (code >= 0x80 && code <= 0x9F) {
            write(text.data() + run, i - run);
            escape(code);
            run = i + length;
        }
        i += length;
    }
    write(text.data() + run, text.size() - run);
}

// The length of text up to `limit` bytes that ends on a whole character.
size_t wholeCharacters(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text.size();
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
    return limit;
}

// Text from outside cut to `limit` bytes, as printed: escaped, and "..." when it was cut.
std::string shown(std::string_view text, size_t limit) {
    size_t kept = wholeCharacters(text, limit);
    return printable(text.substr(0, kept)) + (kept < text.size() ? "..." : "");
}

// The first bytes of an answer the runner cannot read, in quotes.
std::string firstBytes(std::string_view body) { return "\"" + shown(body, kShownBytes) + "\""; }

// "16 MiB", "64 KiB": a bound as --help and the messages say it.
std::string sizeText(uint64_t bytes) {
    if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// A reply's member, or nullptr when the reply is no object or has no such member.
const json* memberOf(const json& value, const char* key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

// JSON text for a message, cut to `limit` bytes and escaped; never throws.
std::string shortText(const json& value, size_t limit = 300) {
    return shown(value.dump(-1, ' ', false, json::error_handler_t::replace), limit);
}

// What a JSON value is, in words.
std::string shapeOf(const json& value) {
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean (" + shortText(value) + ")";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return "a number (" + shortText(value) + ")";
        case json::value_t::string: return "a text (" + shortText(value) + ")";
        case json::value_t::array: return value.empty() ? "an empty list" : "a list of " + std::to_string(value.size());
        case json::value_t::object:
            return value.empty() ? "an empty object" : "an object with neither \"result\" nor \"error\" (" + shortText(value) + ")";
        default: return "an unknown value";
    }
}

// The text of an error member: its "message" when it has one, else the member itself; escaped and
// cut to a printed line.
std::string errorText(const json& error) {
    const json* message = memberOf(error, "message");
    if (message && message->is_string()) return shown(message->get_ref<const std::string&>(), kLongestPrintedLine);
    return shortText(error);
}

// What a reply says, as the run reports it. A reply is a result when it is one object holding a
// "result" that is not null and no "error", or the list of entries of a per-device screenshot, not
// empty, whose every entry is such an object. Whatever else comes (an error, an entry that is one, a
// null result, an empty list, a list of lists, a text, a number, null) is named in `problems`, one
// line each.
struct ReplyVerdict {
    struct Result {
        std::string who;  // "the reply", "entry 2 of 3 (iPad)"
        const json* result;
    };
    std::vector<Result> results;  // the "result" member of each entry that is a result
    std::vector<std::string> problems;
    bool ok() const { return problems.empty() && !results.empty(); }
};

// One object entry: a result, an error or neither. `who` names it ("the reply", "entry 2 of 3 ...").
void judgeEntry(const json& entry, const std::string& who, ReplyVerdict& verdict) {
    const json* error = memberOf(entry, "error");
    const json* result = memberOf(entry, "result");
    if (error) verdict.problems.push_back(who + " is an error: " + errorText(*error));
    else if (result && result->is_null()) verdict.problems.push_back(who + " is a null result");
    else if (result) verdict.results.push_back({who, result});
    else verdict.problems.push_back(who + " is not a result or an error: it is " + shapeOf(entry));
}

// "entry 2 of 3 (iPhone SE, portrait)": an entry of a per-device reply, with the device it names.
std::string entryName(const json& entry, size_t index, size_t count) {
    std::string name = "entry " + std::to_string(index + 1) + " of " + std::to_string(count);
    std::string device;
    for (const char* key : {"deviceInfo", "orientation"}) {
        const json* value = memberOf(entry, key);
        if (!value || value->is_null()) continue;
        if (!device.empty()) device += ", ";
        device += value->is_string() ? shown(value->get_ref<const std::string&>(), 80) : shortText(*value, 80);
    }
    return device.empty() ? name : name + " (" + device + ")";
}

ReplyVerdict judgeReply(const json& payload) {
    ReplyVerdict verdict;
    if (payload.is_object()) {
        judgeEntry(payload, "the reply", verdict);
    } else if (payload.is_array()) {
        if (payload.empty()) verdict.problems.push_back("the reply is an empty list: no device's screenshot is in it");
        for (size_t i = 0; i < payload.size(); ++i) {
            const json& entry = payload[i];
            std::string who = entryName(entry, i, payload.size());
            if (entry.is_object()) judgeEntry(entry, who, verdict);
            else verdict.problems.push_back(who + " is not a result or an error: it is " + shapeOf(entry));
        }
    } else if (payload.is_null()) {
        verdict.problems.push_back("the reply has no payload (null)");
    } else {
        verdict.problems.push_back("the reply is not a result or an error: it is " + shapeOf(payload));
    }
    return verdict;
}

std::atomic<bool> gStopRequested{false};
std::atomic<bool> gWatching{false};

// Waits for the stop signals on a thread of its own (they are blocked in every thread).
void watchStopSignals() {
    if (gWatching.exchange(true)) return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) == 0) gStopRequested = true;
        }
    }).detach();
}

struct Stopped {};  // thrown when a stop signal ends the run
struct Failure {
    explicit Failure(std::string message, std::string lastLines = {}) : message(std::move(message)), lastLines(std::move(lastLines)) {}
    std::string message;    // one line (printed escaped)
    std::string lastLines;  // the app's last lines, each escaped already; printed after the message
};

void checkStop() {
    if (gStopRequested) throw Stopped{};
}

void sleepSlice(std::chrono::milliseconds d = kSlice) {
    checkStop();
    std::this_thread::sleep_for(d);
    checkStop();
}

// Progress on the error stream: a line that updates in place on a terminal, one line every few
// seconds otherwise.
class Progress {
public:
    Progress(std::ostream& err, bool quiet) : err_(err), quiet_(quiet), tty_(isatty(STDERR_FILENO)) {}
    void begin(std::string what) {
        what_ = std::move(what);
        start_ = Clock::now();
        lastLine_ = -1;
        tick();
    }
    void tick() {
        if (quiet_) return;
        long seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start_).count();
        if (tty_) {
            err_ << "\rvantora-runner: " << printable(what_) << " (" << seconds << " s)" << std::flush;
        } else if (lastLine_ < 0 || seconds - lastLine_ >= 5) {
            err_ << "vantora-runner: " << printable(what_) << " (" << seconds << " s)\n" << std::flush;
            lastLine_ = seconds;
        }
    }
    void end() {
        if (!quiet_ && tty_) err_ << "\n" << std::flush;
    }
    void say(const std::string& line) {
        if (!quiet_) err_ << "vantora-runner: " << printable(line) << "\n" << std::flush;
    }

private:
    std::ostream& err_;
    bool quiet_;
    bool tty_;
    std::string what_;
    Clock::time_point start_;
    long lastLine_ = -1;
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A line of the app's log as printed: escaped, and cut to kLongestPrintedLine bytes with a note.
std::string printedLine(std::string_view line) {
    size_t kept = wholeCharacters(line, kLongestPrintedLine);
    if (kept == line.size()) return printable(line);
    return printable(line.substr(0, kept)) + " ... (" + std::to_string(line.size() - kept) + " more bytes not shown)";
}

// The app's last lines, at most `count` of them, for a message: read from the last kLogTailBytes of
// its log whatever its size, each escaped and cut (printedLine), one a line.
std::string lastLines(const std::string& path, size_t count) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "(its log cannot be read)";
    struct stat st {};
    std::string text;
    off_t start = 0;
    bool startsMidLine = false;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        start = st.st_size > static_cast<off_t>(kLogTailBytes) ? st.st_size - static_cast<off_t>(kLogTailBytes) : 0;
        char before = '\n';
        if (start > 0 && ::pread(fd, &before, 1, start - 1) == 1) startsMidLine = before != '\n';
        text.resize(static_cast<size_t>(st.st_size - start));
        size_t have = 0;
        while (have < text.size()) {
            ssize_t n = ::pread(fd, text.data() + have, text.size() - have, start + static_cast<off_t>(have));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            have += static_cast<size_t>(n);
        }
        text.resize(have);
    }
    ::close(fd);
    if (text.empty()) return "(its log is empty)";
    if (text.back() == '\n') text.pop_back();
    std::vector<std::string_view> lines;
    for (std::string_view rest = text;;) {
        size_t end = rest.find('\n');
        lines.push_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    size_t first = lines.size() > count ? lines.size() - count : 0;
    std::string out;
    for (size_t i = first; i < lines.size(); ++i) {
        if (!out.empty()) out += "\n";
        // The first line read may be the end of a longer one.
        if (i == 0 && startsMidLine)
            out += "(the end of a line longer than " + sizeText(kLogTailBytes) + ": only its last " + std::to_string(lines[i].size()) +
                   " bytes were read) ";
        out += printedLine(lines[i]);
    }
    return out;
}

// The message of a line of the system log: what follows its prefix "2026-01-02 03:04:05.123456+0000
// name[pid:tid] " (Foundation/NSLog.cpp), or nothing when the line does not begin with the prefix.
std::optional<std::string_view> logMessage(std::string_view line) {
    static constexpr std::string_view kStamp = "0000-00-00 00:00:00.000000+0000 ";  // '0' a digit, '+' a sign
    if (line.size() < kStamp.size()) return std::nullopt;
    for (size_t i = 0; i < kStamp.size(); ++i) {
        char want = kStamp[i], c = line[i];
        bool fits = want == '0' ? (c >= '0' && c <= '9') : want == '+' ? (c == '+' || c == '-') : c == want;
        if (!fits) return std::nullopt;
    }
    // The process name, then "[pid:tid] ".
    auto digits = [&](size_t& i) {
        size_t from = i;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
        return i > from;
    };
    for (size_t at = line.find('[', kStamp.size()); at != std::string_view::npos; at = line.find('[', at + 1)) {
        size_t i = at + 1;
        if (!digits(i) || i >= line.size() || line[i] != ':') continue;
        ++i;
        if (!digits(i) || line.substr(i, 2) != "] ") continue;
        return line.substr(i + 2);
    }
    return std::nullopt;
}

// Reads the app's log as it grows, a whole line at a time, for a line that says the capture library
// will not run in the app. Only a message of the system log counts, from its start: the library's own
// "Vantora_iOS will not start: <reason>" (it says so within a few seconds of the launch when no
// window takes its command view, and at once without an API key or when the message service refuses
// its session), and the host's "Host: could not load inserted library <path>: <why>" for the library
// the runner inserted (it is not in the app at all). No session comes after either. A line longer than
// kLongestLogLine is none of them: it is skipped to its end, unread.
class LibraryRefusal {
public:
    LibraryRefusal(std::string logPath, const std::string& insertedLibrary)
        : path_(std::move(logPath)), hostLine_("Host: could not load inserted library " + insertedLibrary + ": ") {}
    // The first such message, escaped; "" while there is none.
    std::string line() {
        if (!found_.empty()) return found_;
        std::ifstream in(path_, std::ios::binary);
        if (!in) return {};
        in.seekg(static_cast<std::streamoff>(offset_));
        char buf[8192];
        while (in.read(buf, sizeof buf), in.gcount() > 0) {
            std::string_view chunk(buf, static_cast<size_t>(in.gcount()));
            offset_ += chunk.size();
            for (;;) {
                size_t end = chunk.find('\n');
                std::string_view piece = chunk.substr(0, end);
                if (!skipping_ && pending_.size() + piece.size() > kLongestLogLine) {
                    skipping_ = true;
                    pending_.clear();
                    pending_.shrink_to_fit();
                }
                if (!skipping_) pending_.append(piece);
                if (end == std::string_view::npos) break;
                if (!skipping_ && look(pending_)) return found_;
                pending_.clear();
                skipping_ = false;
                chunk.remove_prefix(end + 1);
            }
        }
        return {};
    }

private:
    bool look(std::string_view line) {
        std::optional<std::string_view> message = logMessage(line);
        if (!message || !(message->starts_with("Vantora_iOS will not start: ") || message->starts_with(hostLine_))) return false;
        found_ = printedLine(*message);
        return true;
    }
    std::string path_;
    std::string hostLine_;
    size_t offset_ = 0;
    std::string pending_;   // the line being read, up to kLongestLogLine
    bool skipping_ = false;  // the line being read is longer: none of those looked for
    std::string found_;
};

// The executable of an app: the bundle's CFBundleExecutable (else the folder's name without
// ".app"), or the path itself.
std::string appExecutable(const std::string& app) {
    std::error_code ec;
    if (!fs::is_directory(app, ec)) return app;
    std::string plist = readText(app + "/Info.plist");
    std::smatch m;
    static const std::regex key(R"(<key>CFBundleExecutable</key>\s*<string>([^<]+)</string>)");
    if (std::regex_search(plist, m, key)) return app + "/" + m[1].str();
    std::string name = fs::path(app).filename().string();
    if (name.ends_with(".app")) name.resize(name.size() - 4);
    return app + "/" + name;
}

// The app's process, in a process group of its own; ended (TERM, then KILL) when the object goes.
class AppProcess {
public:
    ~AppProcess() { end(); }
    void start(const std::string& executable, const std::vector<std::string>& environment, const std::string& logPath) {
        std::vector<std::string> args{executable};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = environment;
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        pid_t parent = getpid();
        pid_t pid = fork();
        if (pid < 0) throw Failure{std::string("cannot start the app: ") + std::strerror(errno)};
        if (pid == 0) {
            // The child: only async-signal-safe calls until exec.
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);  // the runner is already gone
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            if (null >= 0) dup2(null, 0);
            if (log >= 0) {
                dup2(log, 1);
                dup2(log, 2);
            }
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (log >= 0) ::close(log);
        if (null >= 0) ::close(null);
        setpgid(pid, pid);  // also from this side, whichever runs first
        pid_ = pid;
    }
    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
            return false;
        }
        return true;
    }
    std::optional<int> exitStatus() const { return exitStatus_; }
    pid_t pid() const { return pid_; }
    // Ends the app; how it ended when that was not cleanly (status 0 after the stop signal), else "".
    std::string end() {
        if (!running()) return exitStatus_ && *exitStatus_ != 0 ? "ended with status " + std::to_string(*exitStatus_) : "";
        kill(-pid_, SIGTERM);
        auto deadline = Clock::now() + kAppEndGrace;
        while (running() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (pid_ > 0) {
            kill(-pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
            return "did not end within " + std::to_string(kAppEndGrace.count()) + " s of the stop signal and was killed";
        }
        if (*exitStatus_ == 0) return "";
        if (*exitStatus_ > 128) {
            const char* name = strsignal(*exitStatus_ - 128);
            return "was ended by signal " + std::to_string(*exitStatus_ - 128) + " (" + (name ? name : "unknown") + ")";
        }
        return "ended with status " + std::to_string(*exitStatus_);
    }

private:
    pid_t pid_ = -1;
    std::optional<int> exitStatus_;
};

// One JSON line to the app's control socket and its answer line. The request is sent at most once:
// `sent` tells whether any byte of it left (only then may the app act on it); the answer is awaited
// until `deadline`, while `waiting` answers true (the app runs, no stop signal).
struct ControlExchange {
    bool sent = false;
    std::optional<json> answer;  // nothing: no answer line (none came in time, or the app closed the connection)
    bool closed = false;         // the app closed the connection without answering
    std::string unreadable;      // why the answer cannot be read (not JSON, too long), with its first bytes
};

ControlExchange controlRequest(const std::string& socketPath, const json& request, Clock::time_point deadline,
                               const std::function<bool()>& waiting) {
    ControlExchange x;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return x;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof addr.sun_path) {
        ::close(fd);
        return x;
    }
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return x;
    }
    std::string line = request.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    size_t off = 0;
    while (off < line.size()) {
        ssize_t n = send(fd, line.data() + off, line.size() - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        off += static_cast<size_t>(n);
        x.sent = true;
    }
    if (off < line.size()) {  // a line cut short is never run: the app drops it with the connection
        ::close(fd);
        x.closed = x.sent;
        return x;
    }
    // The answer line, read up to kLongestControlAnswer bytes.
    std::string answer;
    size_t end = std::string::npos;
    while (end == std::string::npos && answer.size() <= kLongestControlAnswer && Clock::now() < deadline && waiting()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            x.closed = true;
            break;
        }
        size_t from = answer.size();
        answer.append(buf, static_cast<size_t>(n));
        end = answer.find('\n', from);
    }
    ::close(fd);
    if (end == std::string::npos ? answer.size() > kLongestControlAnswer : end > kLongestControlAnswer) {
        x.unreadable = "is longer than " + sizeText(kLongestControlAnswer) + ": the runner read no more of it; its first bytes: " +
                       firstBytes(answer);
        return x;
    }
    if (end == std::string::npos) return x;
    json parsed = detail::parseBounded(std::string_view(answer).substr(0, end));
    if (parsed.is_object()) x.answer = std::move(parsed);
    else x.unreadable = "is not a JSON object; its first bytes: " + firstBytes(answer.substr(0, end));
    return x;
}

// An answer of the message service as the runner reads it: the status and at most
// kLongestServiceAnswer bytes of the body.
struct ServiceAnswer {
    int status = 0;
    std::string body;
    bool tooLong = false;  // the body went on past the bound; only its start was read
};

// The runner side of the message service, over HTTP. Every answer is read within its bound; one the
// runner cannot read is named at once (a Failure), with its status and first bytes.
class Channel {
public:
    Channel(const std::string& serverURL, std::string apiKey)
        : client_(stripSlash(serverURL)), url_(serverURL), key_(std::move(apiKey)) {
        client_.set_connection_timeout(5);
        client_.set_read_timeout(10);
        client_.set_write_timeout(10);
    }
    std::set<std::string> sessions(long waitMs) {
        std::set<std::string> ids;
        const std::string what = "the list of sessions";
        std::optional<ServiceAnswer> a = call("GET", "/runner/sessions?waitMs=" + std::to_string(waitMs), what, {}, true);
        if (!a || !expected(a->status == 200, *a, what)) return ids;
        json body = readable(*a, what);
        const json* listed = memberOf(body, "sessions");
        if (!listed || !listed->is_array()) throw unreadable(*a, what, "not a list of sessions");
        for (const json& s : *listed) {
            const json* id = memberOf(s, "sessionId");
            if (id && id->is_string()) ids.insert(id->get<std::string>());
        }
        return ids;
    }
    std::string enqueue(const std::string& session, const json& command) {
        json body = command;
        body["wait"] = false;
        const std::string what = "the command";
        std::optional<ServiceAnswer> a = call("POST", "/runner/sessions/" + session + "/commands", what, body.dump());
        if (a->status != 202)
            throw Failure{"the message service at " + url_ + " refused the command (status " + std::to_string(a->status) +
                          "): " + shown(a->body, 500)};
        json answer = readable(*a, what);
        const json* id = memberOf(answer, "commandId");
        if (!id || !id->is_string()) throw unreadable(*a, what, "no \"commandId\" text");
        std::string commandID = id->get<std::string>();
        if (!detail::isSafeSegment(commandID))
            throw Failure{"the message service took the command under an identifier that cannot be put in an address: \"" +
                          shown(commandID, kShownBytes) + "\""};
        return commandID;
    }
    // The reply envelope once there is one; nothing yet after the wait.
    std::optional<json> reply(const std::string& command, long waitMs) {
        const std::string what = "the reply";
        std::optional<ServiceAnswer> a = call("GET", "/runner/commands/" + command + "?waitMs=" + std::to_string(waitMs), what, {}, true);
        if (!a) return std::nullopt;
        if (a->status == 410) throw Failure{"the command was withdrawn before the app took it"};
        if (a->status == 200) {
            expected(true, *a, what);
            json state = readable(*a, what);
            auto envelope = state.is_object() ? state.find("reply") : state.end();
            if (envelope == state.end()) throw unreadable(*a, what, "not the command's state with its reply");
            return std::move(*envelope);
        }
        // The service's "no reply yet" when the wait ends: 504 with the command's state.
        json state = a->tooLong ? json() : detail::parseBounded(a->body);
        const json* error = memberOf(state, "error");
        const json* id = error ? memberOf(*error, "commandId") : nullptr;
        bool pending = a->status == 504 && id && *id == json(command);
        expected(pending, *a, what);
        return std::nullopt;
    }
    // Copies the package kept under `hash` in the rendering store to `target`, through a partial file
    // in `folder`, checking its bytes against the hash; "" when done, else why not (a sentence's end:
    // "is not in the rendering store (status 404)").
    std::string fetchPackage(const std::string& hash, const std::string& target, const std::string& folder) {
        detail::StreamedFile file(folder);
        int status = 0;
        bool tooLong = false, unwritten = false;
        httplib::Request req;
        req.method = "GET";
        req.path = "/api/resources/sha256/" + hash;
        req.headers = headers();
        req.response_handler = [&](const httplib::Response& r) {
            status = r.status;
            return status == 200;  // the body of anything else is not read
        };
        req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
            if (file.size() + n > kLongestPackage) {
                tooLong = true;
                return false;
            }
            if (!file.append(data, n)) {
                unwritten = true;
                return false;
            }
            return true;
        };
        httplib::Result res = client_.send(req);
        if (status == 404) return "is not in the rendering store (status 404)";
        if (status != 0 && status != 200) return "could not be had from the rendering store (status " + std::to_string(status) + ")";
        if (tooLong) return "is longer than " + sizeText(kLongestPackage) + ": the runner copied no more of it";
        if (unwritten) return "could not be written into the run folder: " + file.error();
        if (!res) return "could not be read from the rendering store: " + httplib::to_string(res.error());
        if (std::string digest = file.sha256Hex(); digest != hash)
            return "is not what the rendering store keeps under its hash: its bytes' SHA-256 is " + digest;
        if (!file.keep(target)) return "could not be written into the run folder: " + file.error();
        return {};
    }

private:
    // One request; its answer read within kLongestServiceAnswer. A service that cannot be reached, or
    // that refuses the key, is reported at once with the reason: waiting on would only end in the
    // run's time-out. A read that timed out before the answer began is a slow answer, which the
    // caller's bounded wait covers (nothing, with `slowIsLate`); one that ended mid-body is named.
    std::optional<ServiceAnswer> call(const std::string& method, const std::string& path, const std::string& what,
                                      const std::string& body, bool slowIsLate = false) {
        ServiceAnswer a;
        bool heard = false;
        httplib::Request req;
        req.method = method;
        req.path = path;
        req.headers = headers();
        if (method == "POST") {
            req.body = body;
            req.set_header("Content-Type", "application/json");
        }
        req.response_handler = [&](const httplib::Response& r) {
            heard = true;
            a.status = r.status;
            return true;
        };
        req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
            size_t room = kLongestServiceAnswer - a.body.size();
            a.body.append(data, std::min(n, room));
            if (n > room) a.tooLong = true;
            return !a.tooLong;
        };
        httplib::Result res = client_.send(req);
        if (heard && (a.status == 401 || a.status == 403))
            throw Failure{"the message service at " + url_ + " refused the API key (status " + std::to_string(a.status) + ")"};
        if (a.tooLong) return a;
        if (res) return a;
        if (heard)
            throw Failure{"the message service at " + url_ + " answered asking for " + what + " with status " + std::to_string(a.status) +
                          " and a body that ended before it was whole (" + httplib::to_string(res.error()) + "); its first bytes: " +
                          firstBytes(a.body)};
        if (slowIsLate && res.error() == httplib::Error::Read) return std::nullopt;
        throw Failure{"the message service at " + url_ + " does not answer (asking for " + what + "): " +
                      (res.error() == httplib::Error::Connection ? "cannot connect, " : "") + httplib::to_string(res.error())};
    }
    // The answer's body as JSON, or a Failure naming it when the runner cannot read it.
    json readable(const ServiceAnswer& a, const std::string& what) const {
        if (a.tooLong)
            throw Failure{"the message service at " + url_ + " answered asking for " + what + " with status " + std::to_string(a.status) +
                          " and a body longer than " + sizeText(kLongestServiceAnswer) + ": the runner read no more of it; its first bytes: " +
                          firstBytes(a.body)};
        bool tooDeep = false;
        json body = detail::parseBounded(a.body, &tooDeep);
        if (!body.is_discarded()) return body;
        std::string why = "JSON nested deeper than " + std::to_string(detail::kMaxJSONNesting) + " levels";
        if (!tooDeep) {
            why = "not JSON";
            try {
                json parsed = json::parse(a.body);
            } catch (const json::parse_error& e) {
                why += " at byte " + std::to_string(e.byte);
            } catch (const std::exception&) {
            }
        }
        throw unreadable(a, what, why);
    }
    Failure unreadable(const ServiceAnswer& a, const std::string& what, const std::string& why) const {
        return Failure{"the message service at " + url_ + " answered asking for " + what + " with status " + std::to_string(a.status) +
                       " and a body the runner cannot read (" + why + "); its first bytes: " + firstBytes(a.body)};
    }
    // Notes an answer: an error answer (`fits` false) begins or continues a run of them, which ends
    // the run once it outlasts kServiceErrorBound; any answer that fits ends it. Answers `fits`.
    bool expected(bool fits, const ServiceAnswer& a, const std::string& what) {
        if (fits) {
            errorsSince_.reset();
            return true;
        }
        auto now = Clock::now();
        if (!errorsSince_) errorsSince_ = now;
        if (now - *errorsSince_ >= kServiceErrorBound) {
            std::string said = !a.tooLong && detail::parseBounded(a.body).is_object() ? " (" + shown(a.body, 200) + ")" : "";
            throw Failure{"the message service at " + url_ + " answered status " + std::to_string(a.status) + " asking for " +
                          what + ", and only errors for " + std::to_string(kServiceErrorBound.count()) + " s" + said};
        }
        return false;
    }
    static std::string stripSlash(std::string url) {
        while (!url.empty() && url.back() == '/') url.pop_back();
        return url;
    }
    httplib::Headers headers() const { return {{"X-Lumen-Api-Key", key_}}; }
    httplib::Client client_;
    std::string url_;
    std::string key_;
    std::optional<Clock::time_point> errorsSince_;  // the first of the error answers in a row
};

// The runner's own services on one local address.
struct OwnServices {
    ServiceHost host{silentLog()};
    std::unique_ptr<MessageService> messages;
    std::unique_ptr<RenderingService> rendering;
    ~OwnServices() {
        if (messages) messages->stop();
        if (rendering) rendering->stop();
        host.stop();
    }
};

// The run folder holds the packages, the app's log and its temporary files: one the runner makes is
// private to the user (a folder that was there already keeps its permissions).
std::string makeWorkDir(const std::string& wanted) {
    if (!wanted.empty()) {
        std::error_code ec;
        bool existed = fs::exists(wanted, ec);
        fs::create_directories(wanted, ec);
        if (!ec && !existed) fs::permissions(wanted, fs::perms::owner_all, std::filesystem::perm_options::replace, ec);
        if (ec) throw Failure{"cannot make the run folder " + wanted + ": " + ec.message()};
        return fs::absolute(wanted).string();
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantora-run-XXXXXX";
    if (!mkdtemp(templ.data())) throw Failure{"cannot make a run folder: " + std::string(std::strerror(errno))};
    return templ;
}

// The app's environment: the runner's, with the insertion and the settings in place.
std::vector<std::string> appEnvironment(const Options& o, const std::string& serverURL, const std::string& apiKey,
                                        const std::string& work) {
    std::map<std::string, std::string> set{
        {"DYLD_INSERT_LIBRARIES", fs::absolute(o.library).string()},
        {"VANTORA_API_KEY", apiKey},
        {"VANTORA_SERVER_URL", serverURL},
        {"VANTORA_UITEST_SOCKET", work + "/ui.sock"},
        {"KEYCHAIN_PATH", work + "/keychain.db"},
        {"TMPDIR", work + "/tmp"},
    };
    for (const auto& kv : o.environment) {
        auto eq = kv.find('=');
        if (eq == std::string::npos || eq == 0) throw Failure{"--env takes NAME=VALUE: " + kv};
        set[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv(*e);
        std::string key = kv.substr(0, kv.find('='));
        // The app's settings come from the run only.
        if (set.count(key) || key == "VANTORA_PROXY_URL") continue;
        env.push_back(kv);
    }
    for (auto& [k, v] : set) env.push_back(k + "=" + v);
    return env;
}

json commandFrom(const Options& o) {
    if (!o.commandJSON.empty()) {
        json command = detail::parseBounded(o.commandJSON);
        if (!command.is_object() || !command["name"].is_string() || command["name"].get<std::string>().empty())
            throw Failure{"--command must be a JSON object with a \"name\" text"};
        json out{{"name", command["name"]}};
        if (command.contains("payload")) out["payload"] = command["payload"];
        return out;
    }
    json payload = json::object();
    if (!o.name.empty()) payload["name"] = o.name;
    if (!o.stitchMode.empty()) payload["stitchMode"] = o.stitchMode;
    if (o.waitBeforeCapture >= 0) payload["waitBeforeCapture"] = o.waitBeforeCapture;
    return json{{"name", "TAKE_SNAPSHOT"}, {"payload", payload}};
}

// A file name that stays one name in its folder.
std::string safeFileName(std::string name) {
    for (char& c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    while (!name.empty() && name.front() == '.') name.erase(0, 1);
    if (name.empty()) name = "package";
    return name.substr(0, 200);
}

// The path a "file://" address names, its "%XX" decoded ("" when it is no file address). A "%"
// without two hexadecimal digits after it stands for itself. A "%00" decodes to a NUL, which no path
// holds: the caller refuses it.
std::string pathOfFileURL(const std::string& url) {
    if (!url.starts_with("file://")) return {};
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string encoded = url.substr(7), path;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size() && hex(encoded[i + 1]) >= 0 && hex(encoded[i + 2]) >= 0) {
            path += static_cast<char>(hex(encoded[i + 1]) * 16 + hex(encoded[i + 2]));
            i += 2;
        } else {
            path += encoded[i];
        }
    }
    return path;
}

// Whether `path` (made canonical: no link, no "..") lies inside the folder `inside` (canonical too).
bool liesInside(const fs::path& path, const fs::path& inside) {
    auto [end, at] = std::mismatch(inside.begin(), inside.end(), path.begin(), path.end());
    return end == inside.end() && at != path.end();
}

struct Run {
    const Options& o;
    std::ostream& out;
    std::ostream& err;
    Progress progress;
    std::string work;
    std::chrono::milliseconds timeout;

    Run(const Options& options, std::ostream& out, std::ostream& err)
        : o(options),
          out(out),
          err(err),
          progress(err, options.quiet),
          timeout(static_cast<long long>(options.timeoutSeconds * 1000)) {}

    // Waits until `done` answers true, for the run's time-out, failing with `what` when it does not
    // (or when the app ended); `lastWord`, when given, says at the time-out what was still missing.
    template <class F>
    void waitFor(const std::string& what, AppProcess& app, F done, const std::function<std::string()>& lastWord = {}) {
        progress.begin(what);
        auto deadline = Clock::now() + timeout;
        while (!done()) {
            if (!app.running()) {
                progress.end();
                throw Failure{"the app ended (status " + std::to_string(app.exitStatus().value_or(-1)) + ") while " + what,
                              lastLines(work + "/app.log", 20)};
            }
            if (Clock::now() > deadline) {
                progress.end();
                std::string missing = lastWord ? lastWord() : std::string();
                if (!missing.empty())
                    throw Failure{what + " did not succeed within " + std::to_string(timeout.count() / 1000) + " s: " + missing};
                throw Failure{"no answer within " + std::to_string(timeout.count() / 1000) + " s while " + what};
            }
            progress.tick();
            sleepSlice();
        }
        progress.end();
    }

    // One step on the screen: its request is sent once, and its answer awaited within the run's
    // time-out. It is sent again only when it could not be sent (the app's socket does not listen
    // yet), and, for a step on an element, when the app answered that the element is not there yet
    // (nothing was done). Any other error answer, the app's "did not take the request" included,
    // ends the run, as does no answer.
    void step(AppProcess& app, const std::string& socket, const Step& s) {
        std::string error;
        std::string text = controlRequestFor(s, &error);
        if (text.empty()) throw Failure{error};
        json request = detail::parseBounded(text);
        bool onElement = request.contains("identifier") || request.contains("label");
        if (stepNamed(s.flag)->fromScreenMiddle && !onElement && !request.contains("x")) {
            // No start given: the middle of the screen (asking for the size changes nothing, so it
            // may be asked again).
            std::optional<json> size;
            waitFor("reading the screen's size", app, [&] {
                ControlExchange x = controlRequest(socket, json{{"cmd", "size"}}, Clock::now() + std::chrono::seconds(2),
                                                   [] { return !gStopRequested; });
                if (!x.unreadable.empty()) throw Failure{"the app's answer while reading the screen's size " + x.unreadable};
                size = std::move(x.answer);
                return size.has_value();
            });
            const json* given = memberOf(*size, "size");
            const json* width = given ? memberOf(*given, "width") : nullptr;
            const json* height = given ? memberOf(*given, "height") : nullptr;
            if ((*size)["ok"] != true || !width || !height || !width->is_number() || !height->is_number())
                throw Failure{"the app did not tell its size: " + shortText(*size)};
            request["x"] = width->get<double>() / 2;
            request["y"] = height->get<double>() / 2;
        }
        std::string what = progressLine(s);
        std::string lastError;  // the app's last "not there yet" while the element was looked for
        progress.begin(what);
        auto deadline = Clock::now() + timeout;
        auto appEnded = [&] {
            progress.end();
            return Failure{"the app ended (status " + std::to_string(app.exitStatus().value_or(-1)) + ") while " + what,
                           lastLines(work + "/app.log", 20)};
        };
        for (;;) {
            checkStop();
            if (!app.running()) throw appEnded();
            ControlExchange x = controlRequest(socket, request, deadline, [&] {
                progress.tick();
                return !gStopRequested && app.running();
            });
            checkStop();
            if (!x.unreadable.empty()) {
                progress.end();
                throw Failure{"the app's answer while " + what + " " + x.unreadable};
            }
            if (x.answer && (*x.answer)["ok"] == true) break;
            if (x.answer) {
                json why = (*x.answer)["error"];
                std::string said = why.is_string() ? why.get<std::string>() : shortText(*x.answer);
                if (!(onElement && said.starts_with("no element with"))) {
                    progress.end();
                    throw Failure{what + ": " + shown(said, kLongestPrintedLine)};
                }
                lastError = shown(said, kLongestPrintedLine);
            } else if (x.sent) {
                if (!app.running()) throw appEnded();
                progress.end();
                if (x.closed) throw Failure{"the app closed its control connection without answering while " + what};
                // The time ran out while the element was asked for again: the app's last answer says why.
                if (lastError.empty())
                    throw Failure{"no answer within " + std::to_string(timeout.count() / 1000) + " s while " + what +
                                  " (the step was sent once and is not sent again)"};
            }
            if (Clock::now() > deadline) {
                progress.end();
                if (!lastError.empty())
                    throw Failure{what + " did not succeed within " + std::to_string(timeout.count() / 1000) +
                                  " s: the app's last answer was \"" + lastError + "\""};
                throw Failure{what + " did not succeed within " + std::to_string(timeout.count() / 1000) +
                              " s: the app's control socket did not answer"};
            }
            progress.tick();
            sleepSlice();
        }
        progress.end();
        std::this_thread::sleep_for(kAfterTap);
    }

    // The package of a "fileUrl", copied into the run folder; "" when done (its path in `copy`), else
    // why it is refused. Only a package (".vhs") inside the run folder is followed: the places the
    // runner gives the app (its temporary folder, the runner's own store) are in it. The file is
    // opened without following a link and checked again where it was opened, so that a link swapped
    // in meanwhile leads nowhere else.
    std::string copyFromFile(const std::string& url, std::string& copy) {
        if (!url.starts_with("file://")) return "it is not a file address";
        std::string path = pathOfFileURL(url);
        if (path.find('\0') != std::string::npos) return "its address holds a NUL";
        if (path.empty() || path.front() != '/') return "it is not a file address";
        std::error_code ec;
        fs::path folder = fs::canonical(work, ec);
        if (ec) return "the run folder cannot be read: " + ec.message();
        fs::path source = fs::weakly_canonical(path, ec);
        if (ec || !liesInside(source, folder)) return "it lies outside the run folder " + work;
        if (!fs::exists(source, ec)) return "it is not there";
        if (source.extension() != ".vhs") return "it is not a package (.vhs)";
        int fd = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return std::string("it cannot be opened: ") + std::strerror(errno);
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return "it is not a file";
        fs::path opened = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
        if (ec || !liesInside(opened, folder)) return "it lies outside the run folder " + work;
        std::string target = work + "/" + safeFileName(source.filename().string());
        if (fs::equivalent(source, target, ec)) {
            copy = target;
            return {};
        }
        detail::StreamedFile file(work);
        char buf[1 << 16];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::string("it cannot be read: ") + std::strerror(errno);
            if (n == 0) break;
            if (file.size() + static_cast<uint64_t>(n) > kLongestPackage)
                return "it is longer than " + sizeText(kLongestPackage) + ": the runner copied no more of it";
            if (!file.append(buf, static_cast<size_t>(n))) return "it could not be copied: " + file.error();
        }
        if (!file.keep(target)) return "it could not be copied: " + file.error();
        copy = target;
        return {};
    }

    // The package a result names (its hash in the store, or its file), copied into the run folder and
    // printed; "" when done, or when the result names none and `needsPackage` is false; else what is
    // wrong with it, naming `who`.
    std::string reportPackage(Channel& channel, const json& result, const std::string& who, bool needsPackage) {
        const json* map = memberOf(result, "resourceMap");
        const json* vhs = map ? memberOf(*map, "vhs") : nullptr;
        const json* hash = vhs ? memberOf(*vhs, "hash") : nullptr;
        const json* fileURL = memberOf(result, "fileUrl");
        if (hash && !hash->is_null()) {
            std::string named = hash->is_string() ? hash->get<std::string>() : hash->dump();
            std::string about = "the package of " + who + " (" + shown(named, 80) + ")";
            if (!hash->is_string() || !detail::isSHA256Hex(named)) return about + " is refused: it is not a SHA-256 hash";
            std::string fileName = "package";
            const json* metadata = memberOf(result, "metadata");
            const json* given = metadata ? memberOf(*metadata, "FileName") : nullptr;
            if (given && given->is_string()) fileName = given->get<std::string>();
            std::string target = work + "/" + safeFileName(fileName) + ".vhs";
            if (std::string why = channel.fetchPackage(named, target, work); !why.empty()) return about + " " + why;
            out << "package hash: " << named << "\n";
            out << "package: " << printable(target) << "\n";
            return {};
        }
        if (fileURL && fileURL->is_string()) {
            const std::string& url = fileURL->get_ref<const std::string&>();
            std::string copy;
            if (std::string why = copyFromFile(url, copy); !why.empty())
                return "the package of " + who + " (" + shown(url, kLongestPrintedLine) + ") is refused: " + why;
            out << "package: " << printable(copy) << "\n";
            return {};
        }
        if (needsPackage)
            return who + " names no package: its result holds neither a hash under \"resourceMap\".\"vhs\" nor a \"fileUrl\"";
        return {};
    }

    int go() {
        if (o.app.empty()) throw Failure{"--app is required"};
        for (const Step& s : o.steps) {
            std::string error;
            if (controlRequestFor(s, &error).empty()) throw Failure{error};
        }
        std::string executable = appExecutable(o.app);
        if (access(executable.c_str(), X_OK) != 0) throw Failure{"no executable app at " + executable};
        std::error_code ec;
        if (o.library.empty() || !fs::exists(o.library, ec)) throw Failure{"no capture library at " + o.library};
        work = makeWorkDir(o.workDir);
        fs::create_directories(work + "/tmp", ec);
        progress.say("run folder " + work);

        // 1. The services.
        std::unique_ptr<OwnServices> own;
        std::string serverURL = o.server, apiKey = o.apiKey;
        if (serverURL.empty()) {
            if (apiKey.empty()) apiKey = detail::randomHex(16);
            own = std::make_unique<OwnServices>();
            MessageServiceOptions m;
            m.apiKey = apiKey;
            m.log = silentLog();
            RenderingServiceOptions r;
            r.apiKey = apiKey;
            r.storeDir = work + "/store";
            r.log = silentLog();
            own->messages = std::make_unique<MessageService>(m, own->host);
            own->rendering = std::make_unique<RenderingService>(r, own->host);
            std::string error;
            if (!own->messages->start(&error) || !own->rendering->start(&error) || !own->host.start("127.0.0.1", 0, &error))
                throw Failure{"cannot start the services: " + error};
            serverURL = own->host.serverURL();
            progress.say("services at " + serverURL);
        } else if (apiKey.empty()) {
            throw Failure{"--server needs the services' API key (--api-key or VANTORA_API_KEY)"};
        }
        Channel channel(serverURL, apiKey);
        std::set<std::string> before = channel.sessions(0);

        // 2. The app.
        AppProcess app;
        app.start(executable, appEnvironment(o, serverURL, apiKey, work), work + "/app.log");
        progress.say("started " + executable + " (pid " + std::to_string(app.pid()) + ")");

        // 3. The session, unless the app's log says the library will not start.
        std::string session, refused;
        LibraryRefusal refusal(work + "/app.log", fs::absolute(o.library).string());
        waitFor("waiting for the app's session", app, [&] {
            for (auto& id : channel.sessions(static_cast<long>(kSlice.count())))
                if (!before.count(id)) {
                    session = id;
                    return true;
                }
            refused = refusal.line();
            return !refused.empty();
        });
        if (session.empty())
            throw Failure{"the capture library will not start in the app; its log (" + work + "/app.log) says: \"" + refused + "\""};
        if (!detail::isSafeSegment(session))
            throw Failure{"the message service listed a session that cannot be put in an address: \"" + shown(session, kShownBytes) + "\""};
        progress.say("session " + session);

        // 4. The screen.
        for (const Step& s : o.steps) step(app, work + "/ui.sock", s);

        // 5. The command.
        json command = commandFrom(o);
        std::string commandID = channel.enqueue(session, command);
        std::optional<json> envelope;
        waitFor("waiting for the reply to " + command["name"].get<std::string>(), app, [&] {
            envelope = channel.reply(commandID, static_cast<long>(kSlice.count()));
            return envelope.has_value();
        });

        // 6. The reply and the packages its results name; whatever in it is not a result is named.
        // A capture's result names its package by its nature; another command's need not. (The
        // reply is moved, not copied, and printed as it is escaped: it may be as long as the bound.)
        json payload;
        if (envelope->is_object())
            if (auto given = envelope->find("payload"); given != envelope->end()) payload = std::move(*given);
        envelope.reset();
        out << "reply: ";
        escapeInto(payload.dump(2, ' ', false, json::error_handler_t::replace), true,
                   [&](const char* bytes, size_t n) { out.write(bytes, static_cast<std::streamsize>(n)); });
        out << "\n";
        ReplyVerdict verdict = judgeReply(payload);
        bool capture = command["name"] == "TAKE_SNAPSHOT";
        for (const ReplyVerdict::Result& r : verdict.results)
            if (std::string problem = reportPackage(channel, *r.result, r.who, capture); !problem.empty())
                verdict.problems.push_back(problem);
        out << std::flush;
        for (const std::string& problem : verdict.problems) err << "vantora-runner: " << printable(problem) << "\n";
        err << std::flush;
        // An app that crashes or hangs on its way out is a failed run, whatever it replied.
        if (std::string ending = app.end(); !ending.empty())
            throw Failure{"the app " + ending + " when it was ended", lastLines(work + "/app.log", 20)};
        return verdict.ok() ? 0 : 1;
    }
};

}  // namespace

std::string printable(std::string_view text, bool keepLineBreaks) {
    std::string out;
    out.reserve(text.size());
    escapeInto(text, keepLineBreaks, [&](const char* bytes, size_t n) { out.append(bytes, n); });
    return out;
}

bool replyIsAResult(const std::string& payloadJSON) {
    json payload = json::parse(payloadJSON, nullptr, false);
    return !payload.is_discarded() && judgeReply(payload).ok();
}

int run(const Options& options, std::ostream& out, std::ostream& err) {
    watchStopSignals();
    Run r(options, out, err);
    try {
        return r.go();
    } catch (const Stopped&) {
        err << "\nvantora-runner: stopped\n";
        return 130;
    } catch (const Failure& f) {
        err << "vantora-runner: " << printable(f.message);
        if (!f.lastLines.empty()) err << "; its last lines:\n" << printable(f.lastLines, true);
        err << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "vantora-runner: " << printable(e.what()) << "\n";
        return 1;
    }
}

}  // namespace vantora::services::runner
