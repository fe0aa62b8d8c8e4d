#include "Host/ControlServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/dispatch.h"
#include "Host/ScreenInspector.h"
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

// Runs a parsed request (main thread). Fills `answer` with the command's members; error text on failure.
std::string runCommand(const std::string& cmd, const json& req, json& answer) {
    updateScreen();
    if (cmd == "ping") {
        answer["pid"] = static_cast<long>(getpid());
        return {};
    }
    if (cmd == "query") {
        ElementQuery q = queryOf(req);
        if (q.empty()) return "query needs \"identifier\" or \"label\"";
        Ref<NSObject> element = findElement(q);
        if (!element) return "no element with " + q.describe();
        answer["element"] = elementJSON(describeElement(element));
        return {};
    }
    if (cmd == "tap") {
        TapResult r;
        ElementQuery q = queryOf(req);
        if (!q.empty()) {
            r = tapElement(q);
        } else if (req.contains("x") && req.contains("y") && req["x"].is_number() && req["y"].is_number()) {
            r = tapScreenPoint(CGPointMake(req["x"].get<double>(), req["y"].get<double>()));
        } else {
            return "tap needs \"identifier\", \"label\", or \"x\" and \"y\"";
        }
        if (!r.error.empty()) return r.error;
        answer["received"] = objc::class_getName(objc::object_getClass(r.received.get()));
        answer["activated"] = r.activated;
        updateScreen();
        return {};
    }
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
    try {
        req = json::parse(line.begin(), line.end());
    } catch (const json::parse_error& e) {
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
    if (!parseRequest(line, req, err)) return err.dump();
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
    if (!error.empty()) return errorAnswer(id, error).dump();
    return answer.dump();
}

// The server -------------------------------------------------------------------------------------

struct ControlServer::State {
    std::mutex m;
    std::string path;
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    std::thread acceptThread;
    std::vector<std::thread> connections;
    std::vector<int> connectionFds;
    std::atomic<bool> running{false};
    std::atomic<double> timeout{10.0};

    // One answer for a line: malformed lines are answered here, the rest on the main queue.
    std::string answer(const std::string& line) {
        json req, err;
        if (!parseRequest(line, req, err)) return err.dump();
        struct Pending {
            std::mutex m;
            std::condition_variable cv;
            bool done = false;
            std::string text;
        };
        auto pending = std::make_shared<Pending>();
        dispatch_async(dispatch_get_main_queue(), [pending, line] {
            std::string text = handleControlRequest(line);
            std::lock_guard lock(pending->m);
            pending->text = std::move(text);
            pending->done = true;
            pending->cv.notify_all();
        });
        std::unique_lock lock(pending->m);
        auto limit = std::chrono::duration<double>(timeout.load());
        if (!pending->cv.wait_for(lock, limit, [&] { return pending->done; })) {
            json id = req.contains("id") ? req["id"] : json(nullptr);
            return errorAnswer(id, "the main thread did not take the request within " +
                                       std::to_string(static_cast<int>(timeout.load())) + " s")
                .dump();
        }
        return pending->text;
    }

    void serve(int fd) {
        std::string buffer;
        char chunk[4096];
        while (running) {
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            buffer.append(chunk, static_cast<size_t>(n));
            size_t nl;
            while ((nl = buffer.find('\n')) != std::string::npos) {
                std::string line = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line.find_first_not_of(" \t") == std::string::npos) continue;
                std::string out = answer(line) + "\n";
                if (!writeAll(fd, out)) return;
            }
            if (buffer.size() > kMaxLine) {
                writeAll(fd, errorAnswer(nullptr, "malformed request: line longer than 1 MiB").dump() + "\n");
                buffer.clear();
            }
        }
    }

    static bool writeAll(int fd, const std::string& s) {
        size_t off = 0;
        while (off < s.size()) {
            ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            off += static_cast<size_t>(n);
        }
        return true;
    }

    void acceptLoop() {
        while (running) {
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
            int r = ::poll(fds, 2, -1);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 || (fds[1].revents & POLLIN) || !running) break;
            if (!(fds[0].revents & POLLIN)) continue;
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard lock(m);
            connectionFds.push_back(fd);
            connections.emplace_back([this, fd] {
                serve(fd);
                std::lock_guard l(m);
                for (int& c : connectionFds)
                    if (c == fd) {
                        ::close(fd);
                        c = -1;
                    }
            });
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
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail("socket");
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        bool r = fail("cannot listen at " + path);
        ::close(fd);
        return r;
    }
    if (::pipe2(state_->wakePipe, O_CLOEXEC) != 0) {
        bool r = fail("pipe");
        ::close(fd);
        return r;
    }
    state_->listenFd = fd;
    state_->path = path;
    state_->running = true;
    State* s = state_.get();
    state_->acceptThread = std::thread([s] { s->acceptLoop(); });
    return true;
}

void ControlServer::stop() {
    State& s = *state_;
    if (!s.running.exchange(false)) return;
    char b = 1;
    [[maybe_unused]] ssize_t w = ::write(s.wakePipe[1], &b, 1);
    if (s.acceptThread.joinable()) s.acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(s.m);
        for (int fd : s.connectionFds)
            if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
        threads.swap(s.connections);
    }
    for (auto& t : threads)
        if (t.joinable()) t.join();
    s.connectionFds.clear();
    ::close(s.listenFd);
    ::close(s.wakePipe[0]);
    ::close(s.wakePipe[1]);
    s.listenFd = s.wakePipe[0] = s.wakePipe[1] = -1;
    ::unlink(s.path.c_str());
}

bool ControlServer::isRunning() const { return state_->running; }
const std::string& ControlServer::path() const { return state_->path; }
void ControlServer::setMainThreadTimeout(double seconds) { state_->timeout = seconds; }

}  // namespace host
