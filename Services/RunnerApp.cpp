/*
 * Finds an app's executable, builds its environment, runs it in a process group of its own, ends
 * it, and reads its log for messages. AppProcess keeps its state in the pid, the exit status and
 * the end signal: start() sets the pid, running() reaps the child and records how it ended, and
 * end() and howItEnded() turn that record into words. The stop watch is told of the group at the
 * start and again once the child is reaped. LibraryRefusal works apart from the process: it
 * rereads the growing log from where it stopped and tests whole lines with logMessage().
 */
#include "Services/RunnerApp_internal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string_view>
#include <thread>

#include "Services/RunnerStop_internal.h"
#include "Services/RunnerText_internal.h"

extern char** environ;

namespace vantora::services::runner {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty text and no error, so appExecutable() then falls
// back to the bundle's name.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The message that begins at `at` in a line of the system log: what follows its prefix
// "2026-01-02 03:04:05.123456+0000 name[pid:tid] " (Foundation/NSLog.cpp), or nothing when no prefix
// begins there.
std::optional<std::string_view> messageAt(std::string_view line, size_t at) {
    static constexpr std::string_view kStamp = "0000-00-00 00:00:00.000000+0000 ";  // '0' a digit, '+' a sign
    // The caller keeps `at` below the line's size, so this unsigned subtraction cannot wrap.
    if (line.size() - at < kStamp.size()) return std::nullopt;
    for (size_t i = 0; i < kStamp.size(); ++i) {
        char want = kStamp[i], c = line[at + i];
        bool fits = want == '0' ? (c >= '0' && c <= '9') : want == '+' ? (c == '+' || c == '-') : c == want;
        if (!fits) return std::nullopt;
    }
    // The process name, then "[pid:tid] ".
    auto digits = [&](size_t& i) {
        size_t from = i;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
        return i > from;
    };
    // A process name may hold brackets itself, so a '[' that does not begin "[digits:digits] " is
    // passed over: in "my[app][12:34] hi" the first fails at 'a', the second gives "hi".
    for (size_t open = line.find('[', at + kStamp.size()); open != std::string_view::npos; open = line.find('[', open + 1)) {
        size_t i = open + 1;
        if (!digits(i) || i >= line.size() || line[i] != ':') continue;
        ++i;
        if (!digits(i) || line.substr(i, 2) != "] ") continue;
        return line.substr(i + 2);
    }
    return std::nullopt;
}

// The message of a line of the system log, or nothing when the line holds none. A message begins at
// the line's start, or after a fragment of the app's own output that had no line break of its own
// ("progress 10%" written without one): the first prefix in the line begins it, and whatever
// follows is its text, a prefix quoted in it included.
std::optional<std::string_view> logMessage(std::string_view line) {
    // For "progress 10%2026-01-02 03:04:05.123456+0000 App[7:9] hi", the tries at '1' and '0' of
    // "10%" fail against the stamp, the one at '2' fits, and the message is "hi".
    for (size_t at = 0; at < line.size(); ++at)
        if (line[at] >= '0' && line[at] <= '9')
            if (std::optional<std::string_view> message = messageAt(line, at)) return message;
    return std::nullopt;
}

}  // namespace

std::string appExecutable(const std::string& app) {
    std::error_code ec;
    // The error code keeps is_directory() from throwing: a path that does not exist is returned as
    // it stands, and the failure shows when the app is executed.
    if (!fs::is_directory(app, ec)) return app;
    std::string plist = readText(app + "/Info.plist");
    std::smatch m;
    static const std::regex key(R"(<key>CFBundleExecutable</key>\s*<string>([^<]+)</string>)");
    if (std::regex_search(plist, m, key)) return app + "/" + m[1].str();
    std::string name = fs::path(app).filename().string();
    if (name.ends_with(".app")) name.resize(name.size() - 4);
    return app + "/" + name;
}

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
    // These come after the run's own settings and replace them where the names are equal; of a
    // name given twice the last value stays. Only the first '=' divides, so "A=B=C" sets A to
    // "B=C".
    for (const auto& kv : o.environment) {
        auto eq = kv.find('=');
        if (eq == std::string::npos || eq == 0) throw Failure{"--env takes NAME=VALUE: " + kv};
        set[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv(*e);
        // An inherited variable that the run sets is left out here, so that the app does not get
        // the same name twice with two values.
        std::string key = kv.substr(0, kv.find('='));
        // The app's settings come from the run only.
        if (set.count(key) || key == "VANTORA_PROXY_URL") continue;
        env.push_back(kv);
    }
    for (auto& [k, v] : set) env.push_back(k + "=" + v);
    return env;
}

void AppProcess::start(const std::string& executable, const std::vector<std::string>& environment, const std::string& logPath) {
    // argv and envp hold pointers into these strings, so both vectors must stay unchanged until
    // execve. They are built before the fork because the child may not allocate memory.
    std::vector<std::string> args{executable};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Close-on-exec keeps these descriptors out of the app; the copies dup2 makes at 0, 1 and 2 do
    // not have the flag and stay open. If the log cannot be opened, the app writes to the runner's
    // own output.
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Its writing end closes as the child execs (or ends): until then the child is a copy of the
    // runner, whose blocked signals /proc shows as the child's.
    int execSeen[2] = {-1, -1};
    auto closeAll = [&] {
        for (int fd : {log, null, execSeen[0], execSeen[1]})
            if (fd >= 0) ::close(fd);
    };
    pid_t parent = getpid();
    pid_t pid = ::pipe2(execSeen, O_CLOEXEC) == 0 ? fork() : -1;
    if (pid < 0) {
        // Taken before closeAll(), whose close calls could overwrite it.
        int error = errno;
        closeAll();
        throw Failure{std::string("cannot start the app: ") + std::strerror(error)};
    }
    if (pid == 0) {
        // The child: only async-signal-safe calls until exec.
        setpgid(0, 0);
        // The kernel sends this only for a parent's death that comes after the call, so the parent
        // is compared afterwards: in the other order, a runner that died between the two would
        // leave the app running. The death meant is that of the thread that forked.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);  // the runner is already gone
        // No signal starts blocked (the runner blocks its stop signals and SIGPIPE): an app that does
        // not take the stop signals itself ends on them as any program does.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (null >= 0) dup2(null, 0);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve failed. The caller of start() gets no exception for it:
        // running() later finds an app that ended with status 127. _exit leaves the stdio buffers
        // copied from the runner unflushed.
        _exit(127);
    }
    setpgid(pid, pid);  // also from this side, whichever runs first
    ::close(execSeen[1]);
    // The runner's own writing end has to be closed before the read, which would otherwise never
    // see the end of the pipe. The -1 keeps closeAll() from closing the number a second time, when
    // another thread may have it.
    execSeen[1] = -1;
    char byte;
    // Nothing is written to the pipe: the read returns 0 once the child's writing end is gone, and
    // is repeated only when a signal interrupts it.
    while (::read(execSeen[0], &byte, 1) < 0 && errno == EINTR) {
    }
    closeAll();
    pid_ = pid;
    started_ = Clock::now();
    watchProcessGroup(pid);
}

// Each field is a hexadecimal mask in which signal n is bit n - 1. SIGTERM is 15, so a mask of
// 0000000000004000 shifted right by 14 leaves 1. If the status file cannot be read, the answer is
// false.
bool AppProcess::meetsSIGTERMSafely() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    bool met = false;
    while (std::getline(in, line))
        for (const char* field : {"SigBlk:", "SigCgt:", "SigIgn:"})
            if (line.compare(0, std::strlen(field), field) == 0)
                met = met || ((std::strtoull(line.c_str() + std::strlen(field), nullptr, 16) >> (SIGTERM - 1)) & 1);
    return met;
}

void AppProcess::awaitItsFirstCode(Clock::time_point until) {
    // A bound that has already passed makes the loop end without a single sleep. running() is
    // asked in each turn so that an app that ends early is not waited for.
    until = std::min(until, started_ + kFirstCodeBound);
    while (Clock::now() < until && running() && !meetsSIGTERMSafely()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// More than a question: the call that finds the child ended reaps it and stores its status and
// signal, which howItEnded() and end() then read. Later calls return false at once.
bool AppProcess::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) {  // ECHILD: the stop watch reaped it
        exitStatus_ = r == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : 0;
        // When the child was reaped elsewhere its status is lost, and it is recorded as ended by
        // SIGKILL.
        endSignal_ = r < 0 ? SIGKILL : WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        // Once reaped, the number may be given to another process, so both this object and the
        // stop watch must forget it before anything is signalled again.
        pid_ = -1;
        watchProcessGroup(0);
        return false;
    }
    return true;
}

namespace {

// "signal 11 (Segmentation fault)".
std::string signalText(int sig) {
    const char* name = strsignal(sig);
    return "signal " + std::to_string(sig) + " (" + (name ? name : "unknown") + ")";
}

// "10 s", "750 ms".
std::string durationText(Clock::duration d) {
    // Rounded to whole milliseconds first, so 2000 ms reads "2 s" and 1500 ms stays "1500 ms".
    auto ms = std::chrono::round<std::chrono::milliseconds>(d).count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

const char* whenAsked(EndAsked why) {
    switch (why) {
        case EndAsked::AfterTheRun: return "after the run";
        case EndAsked::AfterAFailure: return "after the failure";
        case EndAsked::AfterTheStopSignal: break;
    }
    return "after the stop signal";
}

}  // namespace

std::string AppProcess::howItEnded() const {
    // The status is there only after running() has seen the end; this method does not look for
    // itself.
    if (!exitStatus_) return "";
    return endSignal_ ? "was ended by " + signalText(endSignal_) : "ended (status " + std::to_string(*exitStatus_) + ")";
}

std::string AppProcess::end(Clock::duration grace, EndAsked why) {
    std::string asked = std::string("asked to end ") + whenAsked(why);
    if (!running()) {
        // Nothing to tell when the app was never started, ended cleanly, or its end belongs to a
        // failure already reported.
        if (!exitStatus_ || (*exitStatus_ == 0 && !endSignal_) || why == EndAsked::AfterAFailure) return "";
        return (endSignal_ ? "had been ended by " + signalText(endSignal_) : "had ended (status " + std::to_string(*exitStatus_) + ")") +
               " before it was " + asked;
    }
    auto deadline = Clock::now() + grace;
    // With a grace of 1 s and no nearer stop bound, the wait for the first code lasts at most 750
    // ms, which leaves kRoomToEnd for the app to act on SIGTERM.
    awaitItsFirstCode(std::min(deadline, stopDeadline() - kStopReserve) - kRoomToEnd);
    // running() has just returned false, so this second call takes the branch for an ended app and
    // goes no deeper.
    if (!running()) return end(grace, why);  // it ended meanwhile, by itself
    // The negative number addresses the whole group, so processes the app started in it get the
    // signal too.
    kill(-pid_, SIGTERM);
    kill(-pid_, SIGCONT);
    bool cutByTheStop = false;
    for (;;) {
        // Read anew in each turn, since a stop signal that arrives during the wait can shorten it.
        // Which of the two limits was nearer decides the wording after a kill.
        auto stopLimit = stopDeadline() - kStopReserve;
        cutByTheStop = stopLimit < deadline;
        auto until = std::min(deadline, stopLimit);
        auto now = Clock::now();
        if (!running() || now >= until) break;
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, std::chrono::milliseconds(10)));
    }
    if (pid_ > 0) {
        kill(-pid_, SIGKILL);
        reapKilled();
        if (cutByTheStop)
            return "did not end within " + durationText(kStopBound - kStopReserve) + " of the stop signal" +
                   (why == EndAsked::AfterTheStopSignal ? "" : std::string(" (") + asked + ")") + ", and was killed";
        return "did not end within " + durationText(grace) + " of being " + asked + ", and was killed";
    }
    if (*exitStatus_ == 0 && !endSignal_) return "";
    return (endSignal_ ? "was ended by " + signalText(endSignal_) : "ended with status " + std::to_string(*exitStatus_)) + " when it was " +
           asked;
}

void AppProcess::reapKilled() {
    // At most 200 waits of 5 ms, about a second. running() records the end as it reaps.
    for (int i = 0; i < 200 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pid_ = -1;  // a process the kernel still holds is left to it
}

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
        // The byte before the tail tells whether the tail begins a line or cuts into one.
        if (start > 0 && ::pread(fd, &before, 1, start - 1) == 1) startsMidLine = before != '\n';
        text.resize(static_cast<size_t>(st.st_size - start));
        size_t have = 0;
        // The size is the one fstat gave: what the app writes meanwhile is not read, and a file
        // that became shorter ends the loop early, after which the text is cut to what was had.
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
    // Without this, the line break that ends the log would count as one more, empty, line.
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

// The ": " after the path keeps a longer path with the same beginning from matching.
LibraryRefusal::LibraryRefusal(std::string logPath, const std::string& insertedLibrary)
    : path_(std::move(logPath)), hostLine_("Host: could not load inserted library " + insertedLibrary + ": ") {}

std::string LibraryRefusal::line() {
    if (!found_.empty()) return found_;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return {};
    // The file is opened anew for each call and read on from offset_; a log that does not exist
    // yet just gives "" until the next call.
    in.seekg(static_cast<std::streamoff>(offset_));
    char buf[8192];
    while (in.read(buf, sizeof buf), in.gcount() > 0) {
        std::string_view chunk(buf, static_cast<size_t>(in.gcount()));
        // Counted for the whole chunk before it is split: the unfinished end of it is kept in
        // pending_ and not read again.
        offset_ += chunk.size();
        for (;;) {
            size_t end = chunk.find('\n');
            std::string_view piece = chunk.substr(0, end);
            // Tested before the append, so pending_ does not grow past the limit however long the
            // line is.
            if (!skipping_ && pending_.size() + piece.size() > kLongestLogLine) {
                skipping_ = true;
                pending_.clear();
                pending_.shrink_to_fit();
            }
            if (!skipping_) pending_.append(piece);
            // A line without its line break yet stays in pending_ for the next chunk or call, so a
            // message written in two parts is tested once, whole.
            if (end == std::string_view::npos) break;
            if (!skipping_ && look(pending_)) return found_;
            pending_.clear();
            skipping_ = false;
            chunk.remove_prefix(end + 1);
        }
    }
    return {};
}

bool LibraryRefusal::look(std::string_view line) {
    std::optional<std::string_view> message = logMessage(line);
    // The test is at the message's start, so a line that merely quotes one of these texts further
    // on does not count.
    if (!message || !(message->starts_with("Vantora_iOS will not start: ") || message->starts_with(hostLine_))) return false;
    found_ = printedLine(*message);
    return true;
}

}  // namespace vantora::services::runner
