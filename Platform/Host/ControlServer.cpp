#include "Host/ControlServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <sstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/dispatch.h"
#include "Host/ScreenFinder.h"
#include "Host/ScreenInspector.h"
#include "Host/ScreenRotation.h"
#include "Host/UIApplicationMain.h"
#include "ImageIO/ImageIO.h"
#include "UIKit/UIApplication.h"

using json = nlohmann::ordered_json;

namespace host {

namespace {

constexpr size_t kMaxLine = 1 << 20;

json errorAnswer(const json& id, const std::string& text) {
    return json{{"id", id}, {"ok", false}, {"error", text}};
}

// An answer as one line. Text that is not valid UTF-8 (a parse error quoting the client's bytes) is
// written with replacement characters instead of making the dump throw.
std::string dumpLine(const json& answer) { return answer.dump(-1, ' ', false, json::error_handler_t::replace); }

ElementQuery queryOf(const json& req) {
    ElementQuery q;
    if (auto it = req.find("identifier"); it != req.end() && it->is_string()) q.identifier = it->get<std::string>();
    if (auto it = req.find("label"); it != req.end() && it->is_string()) q.label = it->get<std::string>();
    return q;
}

json optionalText(const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); }

json elementJSON(const ElementInfo& info) {
    return json{{"class", info.className},
                {"identifier", optionalText(info.identifier)},
                {"label", optionalText(info.label)},
                {"value", optionalText(info.value)},
                {"hidden", info.hidden},
                {"visible", info.visible},
                {"isAccessibilityElement", info.isAccessibilityElement},
                {"frame",
                 {{"x", info.frame.origin.x},
                  {"y", info.frame.origin.y},
                  {"width", info.frame.size.width},
                  {"height", info.frame.size.height}}}};
}

std::string stringMember(const json& req, const char* key) {
    auto it = req.find(key);
    return it != req.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A point of two number members (screen coordinates), when both are there.
std::optional<CGPoint> pointMember(const json& req, const char* x, const char* y) {
    auto ix = req.find(x), iy = req.find(y);
    if (ix == req.end() || iy == req.end() || !ix->is_number() || !iy->is_number()) return std::nullopt;
    return CGPointMake(ix->get<double>(), iy->get<double>());
}

json pointJSON(CGPoint p) { return json{{"x", p.x}, {"y", p.y}}; }

std::string className(NSObject* o) { return objc::class_getName(objc::object_getClass(o)); }

void describeOrientation(const ScreenOrientation& s, json& answer) {
    answer["device"] = deviceOrientationName(s.device);
    answer["interface"] = interfaceOrientationName(s.interface);
    answer["size"] = {{"width", s.sceneSize.width}, {"height", s.sceneSize.height}};
}

// Members that requests carry, by type. A member of another type is refused whatever the command
// (a client that sends "x": "12" learns that at once instead of having the member ignored); members
// no command reads are left alone.
enum class MemberKind { Text, Number };
struct TypedMember {
    const char* name;
    MemberKind kind;
};
constexpr TypedMember kTypedMembers[] = {
    {"identifier", MemberKind::Text}, {"label", MemberKind::Text},      {"direction", MemberKind::Text},
    {"orientation", MemberKind::Text}, {"text", MemberKind::Text},      {"input", MemberKind::Text},
    {"path", MemberKind::Text},       {"x", MemberKind::Number},        {"y", MemberKind::Number},
    {"toX", MemberKind::Number},      {"toY", MemberKind::Number},      {"distance", MemberKind::Number},
    {"duration", MemberKind::Number}, {"hold", MemberKind::Number},     {"width", MemberKind::Number},
    {"height", MemberKind::Number},
};

std::string memberTypeError(const json& req) {
    for (const TypedMember& m : kTypedMembers) {
        auto it = req.find(m.name);
        if (it == req.end()) continue;
        bool fits = m.kind == MemberKind::Text ? it->is_string() : it->is_number();
        if (!fits) return std::string("\"") + m.name + "\" must be " + (m.kind == MemberKind::Text ? "a text" : "a number");
    }
    return {};
}

// True while a swipe holds its finger down at its end: the run loop turns meanwhile, and requests
// that would touch the screen wait for the finger to lift.
bool gSwipeHeld = false;

std::string runSwipe(const json& req, json& answer) {
    std::optional<CGPoint> to = pointMember(req, "toX", "toY");
    std::string directionName = stringMember(req, "direction");
    if (!to && directionName.empty()) return "swipe needs \"direction\", or \"toX\" and \"toY\"";
    std::optional<SwipeDirection> direction = swipeDirectionNamed(directionName);
    if (!to && !direction) return "unknown direction \"" + directionName + "\" (left, right, up or down)";
    double distance = 0, duration = kDefaultSwipeDuration;
    if (auto it = req.find("distance"); it != req.end()) {
        if (!it->is_number() || it->get<double>() <= 0) return "a swipe's \"distance\" is a number of points above 0";
        distance = it->get<double>();
    }
    if (auto it = req.find("duration"); it != req.end()) duration = it->get<double>();
    double hold = 0;
    if (auto it = req.find("hold"); it != req.end()) hold = it->get<double>();
    SwipeDirection d = direction.value_or(SwipeDirection::Right);
    SwipeResult r;
    ElementQuery q = queryOf(req);
    std::optional<CGPoint> from = pointMember(req, "x", "y");
    if (q.empty() && !from) return "swipe needs \"identifier\", \"label\", or \"x\" and \"y\"";
    Ref<NSObject> element;
    if (!q.empty()) {
        element = findElementScrolling(q);
        if (!element) return "no element with " + q.describe();
    }
    struct Held {
        explicit Held(bool on) : on(on) { gSwipeHeld = gSwipeHeld || on; }
        ~Held() { if (on) gSwipeHeld = false; }
        bool on;
    } held(hold > 0);
    if (element) r = swipeFoundElement(element.get(), q, to, d, distance, duration, hold);
    else r = to ? swipeBetweenPoints(*from, *to, duration, hold) : swipeFromPoint(*from, d, distance, duration, hold);
    if (!r.error.empty()) return r.error;
    answer["received"] = className(r.received.get());
    answer["from"] = pointJSON(r.from);
    answer["to"] = pointJSON(r.to);
    updateScreen();
    return {};
}

std::string runOrientation(const json& req, json& answer) {
    ScreenOrientation state = currentScreenOrientation();
    if (auto it = req.find("orientation"); it != req.end()) {
        std::string name = it->is_string() ? it->get<std::string>() : it->dump();
        std::optional<long> o = deviceOrientationNamed(name);
        if (!o) return "unknown orientation \"" + name + "\" (portrait, portraitUpsideDown, landscapeLeft or landscapeRight)";
        if (std::string err = rotateDevice(*o, &state); !err.empty()) return err;
    }
    describeOrientation(state, answer);
    return {};
}

std::string runSize(const json& req, json& answer) {
    ScreenOrientation state = currentScreenOrientation();
    bool width = req.contains("width"), height = req.contains("height");
    if (width || height) {
        std::optional<CGPoint> size = pointMember(req, "width", "height");
        if (!size) return "size needs \"width\" and \"height\" (points)";
        if (std::string err = resizeWindowScene(CGSizeMake(size->x, size->y), &state); !err.empty()) return err;
    }
    describeOrientation(state, answer);
    return {};
}

// Runs a parsed request (main thread). Fills `answer` with the command's members; error text on failure.
std::string runCommand(const std::string& cmd, const json& req, json& answer) {
    if (std::string err = memberTypeError(req); !err.empty()) return err;
    // While a swipe holds the screen only what reads it runs (another finger would end the hold's
    // touch), and "terminate": the app's end lifts the finger, as SIGTERM does.
    if (gSwipeHeld && cmd != "ping" && cmd != "tree" && cmd != "render" && cmd != "terminate")
        return "a swipe holds its finger down: \"" + cmd + "\" waits until it lifts (ping, tree, render and terminate answer meanwhile)";
    updateScreen();
    if (cmd == "ping") {
        answer["pid"] = static_cast<long>(getpid());
        return {};
    }
    if (cmd == "query") {
        ElementQuery q = queryOf(req);
        if (q.empty()) return "query needs \"identifier\" or \"label\"";
        Ref<NSObject> element = findElementScrolling(q);
        if (!element) return "no element with " + q.describe();
        answer["element"] = elementJSON(describeElement(element));
        return {};
    }
    if (cmd == "tap") {
        TapResult r;
        ElementQuery q = queryOf(req);
        if (!q.empty()) {
            r = tapElementScrolling(q);
        } else if (req.contains("x") && req.contains("y") && req["x"].is_number() && req["y"].is_number()) {
            r = tapScreenPoint(CGPointMake(req["x"].get<double>(), req["y"].get<double>()));
        } else {
            return "tap needs \"identifier\", \"label\", or \"x\" and \"y\"";
        }
        if (!r.error.empty()) return r.error;
        // The view is held by the result: named even when the tap's action let it go.
        answer["received"] = className(r.received.get());
        answer["activated"] = r.activated;
        updateScreen();
        return {};
    }
    if (cmd == "swipe") return runSwipe(req, answer);
    if (cmd == "orientation") return runOrientation(req, answer);
    if (cmd == "size") return runSize(req, answer);
    if (cmd == "type") {
        auto it = req.find("text");
        if (it == req.end() || !it->is_string()) return "type needs \"text\"";
        std::string err = typeText(it->get<std::string>(), queryOf(req));
        updateScreen();
        return err;
    }
    if (cmd == "key") {
        std::string input = stringMember(req, "input");
        if (input.empty()) return "key needs \"input\"";
        long flags = 0;
        if (auto it = req.find("modifiers"); it != req.end()) {
            if (it->is_number_integer()) {
                flags = it->get<long>();
            } else if (it->is_array()) {
                std::vector<std::string> names;
                for (auto& n : *it) {
                    if (!n.is_string()) return "modifiers are names or a number";
                    names.push_back(n.get<std::string>());
                }
                flags = modifierFlagsFromNames(names);
                if (flags < 0) return "unknown modifier in " + it->dump();
            } else {
                return "modifiers are names or a number";
            }
        }
        std::string err;
        bool handled = pressKey(input, flags, &err);
        if (!err.empty()) return err;
        answer["handled"] = handled;
        updateScreen();
        return {};
    }
    if (cmd == "screenshot") {
        UIApplication::sharedApplication()->simulateUserScreenshot();
        return {};
    }
    if (cmd == "background" || cmd == "foreground") {
        if (cmd == "background") enterBackground();
        else enterForeground();
        answer["state"] = UIApplication::sharedApplication()->applicationState();
        return {};
    }
    if (cmd == "render") {
        Ref<CGImage> image = renderScreen();
        if (!image) return "the screen could not be rendered";
        answer["width"] = CGImageGetWidth(image);
        answer["height"] = CGImageGetHeight(image);
        std::string path = stringMember(req, "path");
        if (!path.empty()) {
            std::string err;
            if (!writePNG(image, path, &err)) return err;
            answer["path"] = path;
        } else {
            Ref<NSData> png = ImageIOEncodePNG(image);
            if (!png) return "the image could not be encoded as PNG";
            answer["png"] = png->base64EncodedString()->utf8();
        }
        return {};
    }
    if (cmd == "tree") {
        answer["tree"] = json::parse(treeJSON());
        return {};
    }
    if (cmd == "terminate") {
        // A moment later, so that this answer leaves before the connections close.
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 50 * static_cast<int64_t>(NSEC_PER_MSEC)), dispatch_get_main_queue(),
                       [] { terminateApplication(); });
        return {};
    }
    return "unknown command \"" + cmd + "\"";
}

// Parses a line: the request, or an error answer.
bool parseRequest(std::string_view line, json& req, json& errorOut) {
    // Writing and freeing a parsed value recurse per level (an "id" is echoed): deeper text is
    // refused before it is parsed.
    if (!NSJSONSerialization::nestingWithin(line)) {
        errorOut = errorAnswer(nullptr, "malformed request: nested deeper than " +
                                            std::to_string(NSJSONSerialization::kMaxNesting) + " levels");
        return false;
    }
    try {
        req = json::parse(line.begin(), line.end());
    } catch (const json::exception& e) {  // bad syntax, and numbers beyond a double (1e999)
        errorOut = errorAnswer(nullptr, std::string("malformed request: ") + e.what());
        return false;
    }
    if (!req.is_object()) {
        errorOut = errorAnswer(nullptr, "malformed request: not a JSON object");
        return false;
    }
    json id = req.contains("id") ? req["id"] : json(nullptr);
    auto cmd = req.find("cmd");
    if (cmd == req.end() || !cmd->is_string()) {
        errorOut = errorAnswer(id, "malformed request: \"cmd\" must be a string");
        return false;
    }
    return true;
}

}  // namespace

std::string handleControlRequest(std::string_view line) {
    json req, err;
    if (!parseRequest(line, req, err)) return dumpLine(err);
    json id = req.contains("id") ? req["id"] : json(nullptr);
    std::string cmd = req["cmd"].get<std::string>();
    json answer{{"id", id}, {"ok", true}};
    std::string error;
    try {
        error = runCommand(cmd, req, answer);
    } catch (const objc::Exception& e) {
        error = "exception " + e.name + ": " + e.reason;
    } catch (const std::exception& e) {
        error = std::string("failure: ") + e.what();
    }
    if (!error.empty()) return dumpLine(errorAnswer(id, error));
    return dumpLine(answer);
}

// The server -------------------------------------------------------------------------------------
//
// One thread runs an event loop over the listening socket and every connection (non-blocking
// sockets and poll): it reads lines, answers malformed ones itself and hands each request to the
// main queue as a job, one job in flight per connection so that answers keep their order. A job is
// taken by the main thread at most once: when it is taken it runs, when its time-out comes first or
// its client goes away it is cancelled and the main thread skips it.

namespace {

constexpr size_t kMaxConnections = 64;
constexpr double kDefaultIdleTimeout = ControlServer::kDefaultIdleTimeout;
constexpr double kDefaultLineTimeout = ControlServer::kDefaultLineTimeout;
constexpr size_t kReadChunk = 64 * 1024;
// A connection stops being read while this much of its requests wait or of its answers is unsent.
constexpr size_t kMaxQueuedBytes = kMaxLine;
constexpr size_t kMaxUnsentBytes = 4 * kMaxLine;

using Clock = std::chrono::steady_clock;

// Wakes the event loop from the main thread when a job is done; closed when the server stops.
struct Waker {
    std::mutex m;
    int fd = -1;
    void wake() {
        std::lock_guard lock(m);
        char b = 1;
        if (fd >= 0) {
            [[maybe_unused]] ssize_t w = ::write(fd, &b, 1);  // a full pipe already wakes the loop
        }
    }
    void close() {
        std::lock_guard lock(m);
        fd = -1;
    }
};

// One request handed to the main queue.
struct Job {
    enum State { Queued, Running, Done, Cancelled };
    std::atomic<int> state{Queued};
    std::string line;
    std::string answer;  // written by the main thread before Done

    bool cancel() {
        int expected = Queued;
        return state.compare_exchange_strong(expected, Cancelled);
    }
};

struct Request {
    std::string line;
    bool tooLong = false;  // the line was longer than kMaxLine: it gets an error
};

struct Connection {
    int fd = -1;
    std::string in;                 // bytes of the line being read
    bool skipping = false;          // discarding the rest of an over-long line
    bool lineOpen = false;          // a line has begun (in `in`, or being skipped) and not ended
    Clock::time_point lineDue;      // when the open line must be whole
    std::deque<Request> requests;   // complete lines waiting for their turn
    size_t queuedBytes = 0;
    std::shared_ptr<Job> job;       // in flight on the main queue
    Clock::time_point deadline;
    json jobId;                     // the request's id, for a time-out answer
    std::string out;                // answers not yet sent
    Clock::time_point lastActivity = Clock::now();  // bytes read or written, or a request finished
    bool readClosed = false;        // the client will send nothing more (it may still read)
    bool gone = false;              // to be closed: the client left or a write failed
};

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The socket file of the server that listens now, removed when the process ends without stopping it:
// at exit or quick_exit, and on a fatal signal (then the signal goes on to the handler that was there
// before, or ends the process as it would have). Read by a signal handler, so a plain array.
char gSocketFile[sizeof(sockaddr_un::sun_path)] = {};
dev_t gSocketDevice = 0;  // the file's identity: a file put at the path since then is not ours
ino_t gSocketInode = 0;
std::mutex gSocketFileMutex;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};
struct sigaction gPreviousAction[std::size(kFatalSignals)];

// Whether the file at the path is the socket this process made (lstat is safe in a signal handler).
bool isOurSocketFile(const char* path, dev_t device, ino_t inode) {
    struct stat st {};
    return ::lstat(path, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == device && st.st_ino == inode;
}

void removeSocketFile() {
    if (gSocketFile[0] && isOurSocketFile(gSocketFile, gSocketDevice, gSocketInode)) ::unlink(gSocketFile);
}

void onFatalSignal(int sig, siginfo_t* info, void*) {
    removeSocketFile();
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        if (kFatalSignals[i] == sig) ::sigaction(sig, &gPreviousAction[i], nullptr);
    // A signal that was sent (abort, kill) is raised again; a fault happens again on return, and
    // reaches the previous handler with its own details.
    if (!info || info->si_code <= 0) ::raise(sig);
}

void rememberSocketFile(const std::string& path, dev_t device, ino_t inode) {
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(removeSocketFile);
        std::at_quick_exit(removeSocketFile);
        for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
            struct sigaction sa {};
            sa.sa_sigaction = onFatalSignal;
            sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigemptyset(&sa.sa_mask);
            ::sigaction(kFatalSignals[i], &sa, &gPreviousAction[i]);
        }
    });
    std::lock_guard lock(gSocketFileMutex);
    gSocketFile[0] = 0;
    gSocketDevice = device;
    gSocketInode = inode;
    std::memcpy(gSocketFile, path.c_str(), std::min(path.size() + 1, sizeof gSocketFile));
    gSocketFile[sizeof gSocketFile - 1] = 0;
}

// What stands at the socket's path before the server binds there. Nothing, or a socket file that no
// process answers on (one left by a process that was killed), lets the server start (the stale file
// is removed); anything else is left alone and the answer says why.
std::string clearSocketPath(const std::string& path, const sockaddr_un& addr) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    if (!S_ISSOCK(st.st_mode))
        return path + " exists and is not a socket (" +
               (S_ISREG(st.st_mode) ? "a file" : S_ISDIR(st.st_mode) ? "a folder" : S_ISLNK(st.st_mode) ? "a symbolic link" : "another kind of file") +
               "): it is left alone";
    // A probe that does not wait: a live server with a full backlog refuses with EAGAIN.
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return std::string("cannot probe the socket at ") + path + ": " + std::strerror(errno);
    int answered = ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    int why = errno;
    ::close(probe);
    if (answered == 0 || why == EAGAIN || why == EINPROGRESS)
        return "another process listens at " + path + ": its socket is left alone";
    if (why != ECONNREFUSED && why != ENOENT)
        return "cannot tell whether a process listens at " + path + " (" + std::strerror(why) + "): its socket is left alone";
    ::unlink(path.c_str());  // a stale socket: nothing answers on it
    return {};
}

void forgetSocketFile(const std::string& path) {
    std::lock_guard lock(gSocketFileMutex);
    if (path == gSocketFile) gSocketFile[0] = 0;
}

}  // namespace

struct ControlServer::State {
    std::string path;
    dev_t device = 0;  // the socket file's identity
    ino_t inode = 0;
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    std::shared_ptr<Waker> waker;
    std::thread loopThread;
    std::vector<std::unique_ptr<Connection>> connections;  // owned by the loop thread while it runs
    std::atomic<bool> running{false};
    std::atomic<double> timeout{10.0};
    std::atomic<double> idleTimeout{kDefaultIdleTimeout};
    std::atomic<double> lineTimeout{kDefaultLineTimeout};
    Clock::time_point acceptPausedUntil{};

    void loop() {
        std::vector<pollfd> fds;
        while (running) {
            fds.clear();
            fds.push_back({wakePipe[0], POLLIN, 0});
            bool accepting = Clock::now() >= acceptPausedUntil;
            fds.push_back({accepting ? listenFd : -1, POLLIN, 0});
            for (auto& c : connections) {
                short events = 0;
                if (!c->readClosed && c->queuedBytes < kMaxQueuedBytes && c->out.size() < kMaxUnsentBytes) events |= POLLIN;
                // A line's time runs while the server reads it: not while the connection waits for
                // its own answers to be taken or sent.
                else if (c->lineOpen) c->lineDue = std::max(c->lineDue, Clock::now() + limit(lineTimeout));
                if (!c->out.empty()) events |= POLLOUT;
                fds.push_back({c->fd, events, 0});
            }
            int r = ::poll(fds.data(), fds.size(), pollTimeoutMs(accepting));
            if (r < 0 && errno != EINTR) break;
            if (!running) break;
            if (r > 0 && (fds[0].revents & POLLIN)) {
                char drain[256];
                while (::read(wakePipe[0], drain, sizeof drain) > 0) {
                }
            }
            size_t existing = fds.size() - 2;
            for (size_t i = 0; i < existing && r > 0; ++i) service(*connections[i], fds[i + 2].revents);
            // Connections whose clients left are closed before new ones are counted against the limit
            // (a client that closes one connection and opens the next is served).
            closeGone();
            if (r > 0 && (fds[1].revents & POLLIN)) acceptAll();
            for (auto& c : connections) advance(*c);
            closeIdle();
            closeTrickling();
            closeGone();
        }
    }

    void closeGone() {
        std::erase_if(connections, [](const std::unique_ptr<Connection>& c) {
            if (!c->gone) return false;
            if (c->job) c->job->cancel();  // its client left: the main thread skips it
            ::close(c->fd);
            return true;
        });
    }

    static Clock::duration limit(const std::atomic<double>& timeout) {
        double seconds = std::clamp(timeout.load(), 0.0, 365.0 * 86400);  // no overflow of the clock
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
    Clock::duration idleLimit() const { return limit(idleTimeout); }

    // A line must be whole within the line time-out of its first byte, however its bytes trickle:
    // a client that keeps a line open closes nothing but its own connection (it gets an error line).
    void closeTrickling() {
        auto now = Clock::now();
        for (auto& c : connections) {
            if (c->gone || !c->lineOpen || now < c->lineDue) continue;
            std::ostringstream text;
            text << "malformed request: the line was not whole within " << lineTimeout.load() << " s of its first byte";
            c->out += dumpLine(errorAnswer(nullptr, text.str())) + "\n";
            flush(*c);
            c->gone = true;
        }
    }

    // A connection that has no request in flight and has moved no byte for the idle time-out is
    // closed, so that clients that hold connections open cannot use up the connections served.
    void closeIdle() {
        auto now = Clock::now();
        for (auto& c : connections)
            if (!c->gone && !c->job && now - c->lastActivity >= idleLimit()) c->gone = true;
    }

    int pollTimeoutMs(bool accepting) const {
        auto now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        for (auto& c : connections) {
            next = std::min(next, c->job ? c->deadline : c->lastActivity + idleLimit());
            if (c->lineOpen) next = std::min(next, c->lineDue);
        }
        if (!accepting) next = std::min(next, acceptPausedUntil);
        if (next == Clock::time_point::max()) return -1;
        if (next <= now) return 0;
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
    }

    void acceptAll() {
        while (true) {
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    acceptPausedUntil = Clock::now() + std::chrono::milliseconds(100);  // out of resources: try later
                return;
            }
            if (connections.size() >= kMaxConnections) {
                std::string out = dumpLine(errorAnswer(nullptr, "too many open connections (the limit is " +
                                                                    std::to_string(kMaxConnections) + ")")) + "\n";
                [[maybe_unused]] ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
                ::close(fd);
                continue;
            }
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            connections.push_back(std::move(c));
        }
    }

    void service(Connection& c, short revents) {
        if (revents & POLLIN) readFrom(c);
        // The client closed its socket (a client that only shut down its sending side still reads and
        // gets its answers): its waiting requests are dropped.
        if (revents & (POLLHUP | POLLERR | POLLNVAL)) c.gone = true;
        if (!c.gone && (revents & POLLOUT)) flush(c);
    }

    void readFrom(Connection& c) {
        char chunk[kReadChunk];
        ssize_t n = ::read(c.fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) c.gone = true;
            return;
        }
        c.lastActivity = Clock::now();
        if (n == 0) {
            c.readClosed = true;
            if (!c.skipping && !c.in.empty()) enqueue(c, std::move(c.in));  // a last line without its newline
            c.in.clear();
            c.lineOpen = false;
            return;
        }
        std::string_view data(chunk, static_cast<size_t>(n));
        while (!data.empty()) {
            if (!c.lineOpen) {
                c.lineOpen = true;
                c.lineDue = Clock::now() + limit(lineTimeout);
            }
            size_t nl = data.find('\n');
            std::string_view part = data.substr(0, nl);
            if (c.skipping) {
                if (nl != std::string_view::npos) c.skipping = false;
            } else if (c.in.size() + part.size() > kMaxLine) {
                c.requests.push_back(Request{{}, true});
                c.in.clear();
                c.skipping = nl == std::string_view::npos;
            } else {
                c.in.append(part);
                if (nl != std::string_view::npos) {
                    enqueue(c, std::move(c.in));
                    c.in.clear();
                }
            }
            if (nl == std::string_view::npos) break;
            c.lineOpen = false;
            data.remove_prefix(nl + 1);
        }
    }

    static void enqueue(Connection& c, std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) return;
        c.queuedBytes += line.size();
        c.requests.push_back(Request{std::move(line), false});
    }

    // Collects a finished or timed-out job and starts the next request; closes a connection that is done.
    void advance(Connection& c) {
        if (c.gone) return;
        if (c.job) {
            if (c.job->state == Job::Done) {
                c.out += c.job->answer + "\n";
                c.job.reset();
                c.lastActivity = Clock::now();
            } else if (Clock::now() >= c.deadline) {
                if (c.job->cancel()) {
                    std::ostringstream text;
                    text << "the main thread did not take the request within " << timeout.load() << " s";
                    c.out += dumpLine(errorAnswer(c.jobId, text.str())) + "\n";
                    c.job.reset();
                    c.lastActivity = Clock::now();
                } else {
                    c.deadline = Clock::time_point::max();  // taken in time: it runs to its end
                }
            }
        }
        while (!c.job && !c.requests.empty()) {
            Request req = std::move(c.requests.front());
            c.requests.pop_front();
            c.queuedBytes -= req.line.size();
            if (req.tooLong) {
                c.out += dumpLine(errorAnswer(nullptr, "malformed request: line longer than 1 MiB")) + "\n";
                continue;
            }
            json parsed, error;
            if (!parseRequest(req.line, parsed, error)) {
                c.out += dumpLine(error) + "\n";
                continue;
            }
            c.jobId = parsed.contains("id") ? parsed["id"] : json(nullptr);
            start(c, std::move(req.line));
        }
        if (!c.out.empty()) flush(c);
        if (c.readClosed && !c.job && c.requests.empty() && c.out.empty()) c.gone = true;
    }

    void start(Connection& c, std::string line) {
        auto job = std::make_shared<Job>();
        job->line = std::move(line);
        c.job = job;
        c.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout.load()));
        std::shared_ptr<Waker> w = waker;
        dispatch_async(dispatch_get_main_queue(), [job, w] {
            int expected = Job::Queued;
            if (!job->state.compare_exchange_strong(expected, Job::Running)) return;  // timed out or abandoned
            try {
                job->answer = handleControlRequest(job->line);
            } catch (...) {
                job->answer = dumpLine(errorAnswer(nullptr, "failure: the request could not be answered"));
            }
            job->state = Job::Done;
            w->wake();
        });
    }

    static void flush(Connection& c) {
        while (!c.out.empty()) {
            ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) {
                c.gone = true;
                return;
            }
            c.out.erase(0, static_cast<size_t>(n));
            c.lastActivity = Clock::now();
        }
    }
};

ControlServer::ControlServer() : state_(std::make_shared<State>()) {}
ControlServer::~ControlServer() { stop(); }

bool ControlServer::start(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    if (state_->running) {
        if (error) *error = "the control socket already listens at " + state_->path;
        return false;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        if (error) *error = "control socket path is empty or too long: " + path;
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (std::string why = clearSocketPath(path, addr); !why.empty()) {
        if (error) *error = why;
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail("socket");
    struct stat made {};
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::lstat(path.c_str(), &made) != 0 ||
        ::listen(fd, 64) != 0) {
        bool r = fail("cannot listen at " + path);
        ::close(fd);
        return r;
    }
    if (::pipe2(state_->wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        bool r = fail("pipe");
        ::close(fd);
        return r;
    }
    setNonBlocking(fd);
    state_->listenFd = fd;
    state_->path = path;
    state_->device = made.st_dev;
    state_->inode = made.st_ino;
    state_->acceptPausedUntil = {};
    state_->waker = std::make_shared<Waker>();
    state_->waker->fd = state_->wakePipe[1];
    state_->running = true;
    rememberSocketFile(path, made.st_dev, made.st_ino);
    State* s = state_.get();
    state_->loopThread = std::thread([s] { s->loop(); });
    return true;
}

void ControlServer::stop() {
    State& s = *state_;
    if (!s.running.exchange(false)) return;
    s.waker->wake();
    if (s.loopThread.joinable()) s.loopThread.join();
    s.waker->close();  // a job that is running now finishes without waking anyone
    for (auto& c : s.connections) {
        // An answer that is ready (a held swipe cut by the app's end) goes out as far as the socket
        // takes it without waiting.
        if (c->job && c->job->state == Job::Done && !c->gone) {
            c->out += c->job->answer + "\n";
            c->job.reset();
        }
        if (!c->out.empty() && !c->gone) State::flush(*c);
        if (c->job) c->job->cancel();
        ::shutdown(c->fd, SHUT_RDWR);
        ::close(c->fd);
    }
    s.connections.clear();
    ::close(s.listenFd);
    ::close(s.wakePipe[0]);
    ::close(s.wakePipe[1]);
    s.listenFd = s.wakePipe[0] = s.wakePipe[1] = -1;
    if (isOurSocketFile(s.path.c_str(), s.device, s.inode)) ::unlink(s.path.c_str());
    forgetSocketFile(s.path);
}

bool ControlServer::isRunning() const { return state_->running; }
const std::string& ControlServer::path() const { return state_->path; }
void ControlServer::setMainThreadTimeout(double seconds) { state_->timeout = seconds; }
void ControlServer::setIdleTimeout(double seconds) {
    state_->idleTimeout = seconds;
    if (state_->running) state_->waker->wake();  // the loop's wait may be longer than the new time-out
}
void ControlServer::setLineTimeout(double seconds) {
    state_->lineTimeout = seconds;
    if (state_->running) state_->waker->wake();
}

}  // namespace host
