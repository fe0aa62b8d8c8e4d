#include "Services/Runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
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

// A reply's member, or nullptr when the reply is no object or has no such member.
const json* memberOf(const json& value, const char* key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

// JSON text for a message, cut to `limit` characters; never throws.
std::string shortText(const json& value, size_t limit = 300) {
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() <= limit) return text;
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;  // not inside a letter
    return text.substr(0, limit) + "...";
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

// The text of an error member: its "message" when it has one, else the member itself.
std::string errorText(const json& error) {
    const json* message = memberOf(error, "message");
    if (message && message->is_string()) return message->get<std::string>();
    return shortText(error);
}

// What a reply says, as the run reports it. A reply is a result when it is one object holding
// "result" and no "error", or the list of entries of a per-device screenshot, not empty, whose every
// entry is such an object. Whatever else comes (an error, an entry that is one, an empty list, a list
// of lists, a text, a number, null) is named in `problems`, one line each.
struct ReplyVerdict {
    std::vector<const json*> results;  // the "result" member of each entry that is a result
    std::vector<std::string> problems;
    bool ok() const { return problems.empty() && !results.empty(); }
};

// One object entry: a result, an error or neither. `who` names it ("the reply", "entry 2 of 3 ...").
void judgeEntry(const json& entry, const std::string& who, ReplyVerdict& verdict) {
    const json* error = memberOf(entry, "error");
    const json* result = memberOf(entry, "result");
    if (error) verdict.problems.push_back(who + " is an error: " + errorText(*error));
    else if (result) verdict.results.push_back(result);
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
        device += value->is_string() ? value->get<std::string>() : shortText(*value, 80);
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
    std::string message;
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
            err_ << "\rvantora-runner: " << what_ << " (" << seconds << " s)" << std::flush;
        } else if (lastLine_ < 0 || seconds - lastLine_ >= 5) {
            err_ << "vantora-runner: " << what_ << " (" << seconds << " s)\n" << std::flush;
            lastLine_ = seconds;
        }
    }
    void end() {
        if (!quiet_ && tty_) err_ << "\n" << std::flush;
    }
    void say(const std::string& line) {
        if (!quiet_) err_ << "vantora-runner: " << line << "\n" << std::flush;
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

std::string tail(const std::string& path, size_t lines) {
    std::string text = readText(path);
    if (text.empty()) return "(its log is empty)";
    size_t pos = text.size();
    for (size_t n = 0; n <= lines && pos > 0; ++n) {
        size_t found = text.rfind('\n', pos - 1);
        if (found == std::string::npos) return text;
        pos = found;
    }
    return text.substr(pos + 1);
}

// Reads the app's log as it grows, a whole line at a time, for a line that says the capture library
// will not run in the app: the library's own "Vantora_iOS will not start: <reason>" (it says so
// within a few seconds of the launch when no window takes its command view, and at once without an
// API key or when the message service refuses its session), and the host's "could not load inserted
// library" (the library is not in the app at all). No session comes after either.
class LibraryRefusal {
public:
    explicit LibraryRefusal(std::string logPath) : path_(std::move(logPath)) {}
    // The first such line, from its marker on; "" while there is none.
    std::string line() {
        if (!found_.empty()) return found_;
        std::ifstream in(path_, std::ios::binary);
        if (!in) return {};
        in.seekg(static_cast<std::streamoff>(offset_));
        char buf[8192];
        while (in.read(buf, sizeof buf), in.gcount() > 0) {
            offset_ += static_cast<size_t>(in.gcount());
            pending_.append(buf, static_cast<size_t>(in.gcount()));
            for (size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1))
                if (look(std::string_view(pending_).substr(0, end))) return found_;
            if (pending_.size() > kLongestLine) pending_.erase(0, pending_.size() - kLongestLine);  // a line that long is not one of them
        }
        return {};
    }

private:
    static constexpr size_t kLongestLine = 64 * 1024;
    bool look(std::string_view line) {
        for (const char* marker : {"Vantora_iOS will not start: ", "Host: could not load inserted library "}) {
            size_t at = line.find(marker);
            if (at == std::string_view::npos) continue;
            found_ = std::string(line.substr(at));
            return true;
        }
        return false;
    }
    std::string path_;
    size_t offset_ = 0;
    std::string pending_;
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
    std::string answer;
    while (answer.find('\n') == std::string::npos && Clock::now() < deadline && waiting()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            x.closed = true;
            break;
        }
        answer.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (answer.find('\n') == std::string::npos) return x;
    json parsed = detail::parseBounded(answer.substr(0, answer.find('\n')));
    if (!parsed.is_discarded()) x.answer = parsed;
    else x.closed = true;
    return x;
}

// The runner side of the message service, over HTTP.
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
        auto res = client_.Get("/runner/sessions?waitMs=" + std::to_string(waitMs), headers());
        if (!answered(res, "the list of sessions", true) || !expected(res->status == 200, *res, "the list of sessions")) return ids;
        json body = detail::parseBounded(res->body);
        if (body.is_object() && body["sessions"].is_array())
            for (auto& s : body["sessions"])
                if (s.is_object() && s["sessionId"].is_string()) ids.insert(s["sessionId"].get<std::string>());
        return ids;
    }
    std::string enqueue(const std::string& session, const json& command) {
        json body = command;
        body["wait"] = false;
        auto res = client_.Post("/runner/sessions/" + session + "/commands", headers(), body.dump(), "application/json");
        answered(res, "the command");
        json answer = detail::parseBounded(res->body);
        if (res->status != 202 || !answer.is_object() || !answer["commandId"].is_string())
            throw Failure{"the message service at " + url_ + " refused the command (status " + std::to_string(res->status) +
                          "): " + res->body.substr(0, 500)};
        return answer["commandId"].get<std::string>();
    }
    // The reply envelope once there is one; nothing yet after the wait.
    std::optional<json> reply(const std::string& command, long waitMs) {
        auto res = client_.Get("/runner/commands/" + command + "?waitMs=" + std::to_string(waitMs), headers());
        if (!answered(res, "the reply", true)) return std::nullopt;
        if (res->status == 410) throw Failure{"the command was withdrawn before the app took it"};
        json state = detail::parseBounded(res->body);
        // The service's "no reply yet" when the wait ends: 504 with the command's state.
        bool pending = res->status == 504 && state.is_object() && state["error"].is_object() &&
                       state["error"]["commandId"] == json(command);
        if (!expected(res->status == 200 || pending, *res, "the reply") || res->status != 200) return std::nullopt;
        if (!state.is_object() || !state.contains("reply")) return std::nullopt;
        return state["reply"];
    }
    std::optional<std::string> resource(const std::string& hash) {
        auto res = client_.Get("/api/resources/sha256/" + hash, headers());
        if (!res || res->status != 200) return std::nullopt;
        return res->body;
    }

private:
    // Notes an answer: an error answer (`fits` false) begins or continues a run of them, which ends
    // the run once it outlasts kServiceErrorBound; any answer that fits ends it. Answers `fits`.
    bool expected(bool fits, const httplib::Response& res, const std::string& what) {
        if (fits) {
            errorsSince_.reset();
            return true;
        }
        auto now = Clock::now();
        if (!errorsSince_) errorsSince_ = now;
        if (now - *errorsSince_ >= kServiceErrorBound) {
            std::string said = detail::parseBounded(res.body).is_object() ? " (" + res.body.substr(0, 200) + ")" : "";
            throw Failure{"the message service at " + url_ + " answered status " + std::to_string(res.status) + " asking for " +
                          what + ", and only errors for " + std::to_string(kServiceErrorBound.count()) + " s" + said};
        }
        return false;
    }
    // A service that cannot be reached, or that refuses the key, is reported at once with the reason:
    // waiting on would only end in the run's time-out.
    // A read that timed out is a slow answer, which the caller's bounded wait covers (false).
    bool answered(const httplib::Result& res, const std::string& what, bool slowIsLate = false) const {
        if (!res && slowIsLate && res.error() == httplib::Error::Read) return false;
        if (!res)
            throw Failure{"the message service at " + url_ + " does not answer (asking for " + what + "): " +
                          (res.error() == httplib::Error::Connection ? "cannot connect, " : "") + httplib::to_string(res.error())};
        if (res->status == 401 || res->status == 403)
            throw Failure{"the message service at " + url_ + " refused the API key (status " + std::to_string(res->status) + ")"};
        return true;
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
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    while (!name.empty() && name.front() == '.') name.erase(0, 1);
    if (name.empty()) name = "package";
    return name.substr(0, 200);
}

std::string pathOfFileURL(const std::string& url) {
    if (!url.starts_with("file://")) return {};
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // A "%" without two hexadecimal digits after it stands for itself.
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
                throw Failure{"the app ended (status " + std::to_string(app.exitStatus().value_or(-1)) + ") while " + what +
                              "; its last lines:\n" + tail(work + "/app.log", 20)};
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
                size = controlRequest(socket, json{{"cmd", "size"}}, Clock::now() + std::chrono::seconds(2), [] { return !gStopRequested; }).answer;
                return size.has_value();
            });
            if ((*size)["ok"] != true || !(*size)["size"].is_object()) throw Failure{"the app did not tell its size: " + size->dump()};
            request["x"] = (*size)["size"]["width"].get<double>() / 2;
            request["y"] = (*size)["size"]["height"].get<double>() / 2;
        }
        std::string what = progressLine(s);
        std::string lastError;  // the app's last "not there yet" while the element was looked for
        progress.begin(what);
        auto deadline = Clock::now() + timeout;
        auto appEnded = [&] {
            progress.end();
            return Failure{"the app ended (status " + std::to_string(app.exitStatus().value_or(-1)) + ") while " + what +
                           "; its last lines:\n" + tail(work + "/app.log", 20)};
        };
        for (;;) {
            checkStop();
            if (!app.running()) throw appEnded();
            ControlExchange x = controlRequest(socket, request, deadline, [&] {
                progress.tick();
                return !gStopRequested && app.running();
            });
            checkStop();
            if (x.answer && (*x.answer)["ok"] == true) break;
            if (x.answer) {
                json why = (*x.answer)["error"];
                std::string said = why.is_string() ? why.get<std::string>() : x.answer->dump();
                if (!(onElement && said.starts_with("no element with"))) {
                    progress.end();
                    throw Failure{what + ": " + said};
                }
                lastError = said;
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

    // Copies the package out of the store or the app's folders; its path, or "".
    std::string localCopy(Channel& channel, const json& result, const std::string& hash) {
        std::string fileName = "package";
        const json* metadata = memberOf(result, "metadata");
        const json* named = metadata ? memberOf(*metadata, "FileName") : nullptr;
        if (named && named->is_string()) fileName = named->get<std::string>();
        std::string target = work + "/" + safeFileName(fileName) + ".vhs";
        if (!hash.empty()) {
            auto bytes = channel.resource(hash);
            if (!bytes) return {};
            std::string error;
            return detail::writeFileAtomically(target, *bytes, &error) ? target : std::string();
        }
        const json* fileURL = memberOf(result, "fileUrl");
        if (fileURL && fileURL->is_string()) {
            std::string source = pathOfFileURL(fileURL->get<std::string>());
            std::error_code ec;
            if (source.empty() || !fs::is_regular_file(source, ec)) return {};
            target = work + "/" + safeFileName(fs::path(source).filename().string());
            if (fs::equivalent(source, target, ec)) return target;
            fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
            return ec ? std::string() : target;
        }
        return {};
    }

    // The package a result names (its hash in the store, or its file), printed and copied.
    void reportPackage(Channel& channel, const json& result) {
        if (!result.is_object()) return;
        std::string hash;
        const json* map = memberOf(result, "resourceMap");
        const json* vhs = map ? memberOf(*map, "vhs") : nullptr;
        const json* named = vhs ? memberOf(*vhs, "hash") : nullptr;
        if (named && named->is_string()) hash = named->get<std::string>();
        if (!hash.empty()) out << "package hash: " << hash << "\n";
        std::string copy = localCopy(channel, result, hash);
        if (!copy.empty()) out << "package: " << copy << "\n";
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
        LibraryRefusal refusal(work + "/app.log");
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
        const json* given = memberOf(*envelope, "payload");
        json payload = given ? *given : json();
        out << "reply: " << payload.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
        ReplyVerdict verdict = judgeReply(payload);
        for (const json* result : verdict.results) reportPackage(channel, *result);
        out << std::flush;
        for (const std::string& problem : verdict.problems) err << "vantora-runner: " << problem << "\n";
        err << std::flush;
        // An app that crashes or hangs on its way out is a failed run, whatever it replied.
        if (std::string ending = app.end(); !ending.empty())
            throw Failure{"the app " + ending + " when it was ended; its last lines:\n" + tail(work + "/app.log", 20)};
        return verdict.ok() ? 0 : 1;
    }
};

}  // namespace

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
        err << "vantora-runner: " << f.message << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "vantora-runner: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace vantora::services::runner
