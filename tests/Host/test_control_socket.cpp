// The control socket under careless and hostile clients: bytes that are no request, over-long and
// truncated lines, thousands of connections, more connections than it serves at once, requests that
// time out and clients that leave. Clients run on their own threads; the main thread pumps the run
// loop that answers them (or deliberately does not). Every wait is bounded.
#include <cerrno>
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "Foundation/NSRunLoop.h"
#include "Host/ControlServer.h"
#include "Host/DeviceProfileEnvironment.h"
#include "HostTestSupport.h"
#include "support/TestNames.h"

using namespace host_test;

namespace {

constexpr int kWaitMs = 30000;  // the bound on every single wait of a client

// The support's answeredOk(id) beside this one for an answer's line.
using host_test::answeredOk;
bool answeredOk(const std::string& line) {
    Ref<NSObject> answer = parseJSON(line);
    return answeredOk(answer);
}

int threadCount() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++n;
        ::closedir(d);
    }
    return n;
}

// A client connection with bounded reads.
class Client {
public:
    explicit Client(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) close();
    }
    ~Client() { close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(const std::string& bytes) {
        size_t off = 0;
        while (off < bytes.size()) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, kWaitMs) <= 0) return false;
            ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return false;
            off += size_t(n);
        }
        return true;
    }
    void shutdownSending() { ::shutdown(fd_, SHUT_WR); }
    // Whether an answer (or the end of the stream) waits to be read, without waiting.
    bool readable() {
        pollfd p{fd_, POLLIN, 0};
        return !buffer_.empty() || ::poll(&p, 1, 0) > 0;
    }
    // The next line, without its newline; empty at the end of the stream or after kWaitMs.
    std::string line() {
        while (true) {
            size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            pollfd p{fd_, POLLIN, 0};
            if (fd_ < 0 || ::poll(&p, 1, kWaitMs) <= 0) return {};
            char chunk[65536];
            ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer_.append(chunk, size_t(n));
        }
    }
    // Whether the server closed the connection (after kWaitMs: false).
    bool atEnd() {
        pollfd p{fd_, POLLIN, 0};
        if (!buffer_.empty() || ::poll(&p, 1, kWaitMs) <= 0) return false;
        // The server may close with bytes of ours it did not read (a line cut at its deadline while
        // more of it was on the way): then the stream ends in a reset rather than an orderly end.
        char c;
        ssize_t n = ::read(fd_, &c, 1);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    std::string buffer_;
};

// A server on a screen with the tap target; clients run on a thread while the main thread pumps.
class ControlSocketUse : public ::testing::Test {
protected:
    ControlSocketUse() : screen(*host::knownDeviceProfile("iPhone 14 Pro"), false) {  // real time: clients wait on it
        controller = ref_cast<HostScreenController>(HostScreenController::new_());
        screen.showViewController(controller);
        std::string error;
        EXPECT_TRUE(server.start(path, &error)) << error;
    }
    ~ControlSocketUse() override { server.stop(); }

    // Runs the client on a thread while the main thread pumps the run loop (or only waits, when
    // `pump` is false); bounded.
    void run(const std::function<void()>& client, bool pump = true) {
        std::atomic<bool> done{false};
        std::thread t([&] {
            client();
            done = true;
        });
        if (pump) {
            objc::runloop::runUntil([&] { return done.load(); }, 120);
        } else {
            auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!done && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(done.load()) << "the client did not finish in time";
        t.join();  // a client never waits longer than its bounded reads
    }

    int taps() const { return controller->tapTarget_->taps_; }

    host::ScreenHarness screen;
    Ref<HostScreenController> controller;
    ScratchDir scratch;  // removed after the server has stopped
    host::ControlServer server;
    std::string path = scratch / "control.sock";
};

// ----- Lines that are no requests --------------------------------------------------------------

struct BadBytes {
    const char* what;
    std::string bytes;
    int errors;  // error lines the bytes get before the next request's answer
    const char* errorContains;
};

class ControlSocketBadBytes : public ControlSocketUse, public ::testing::WithParamInterface<BadBytes> {};

TEST_P(ControlSocketBadBytes, GetErrorLinesAndTheConnectionKeepsAnswering) {
    const BadBytes& c = GetParam();
    std::vector<std::string> answers;
    std::string fresh;
    run([&] {
        Client client(path);
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.send(c.bytes + "{\"id\": \"after\", \"cmd\": \"ping\"}\n"));
        for (std::string l = client.line(); !l.empty(); l = client.line()) {
            answers.push_back(l);
            if (l.find("\"after\"") != std::string::npos) break;
        }
        Client other(path);  // the app answers new clients too
        other.send("{\"id\": 2, \"cmd\": \"ping\"}\n");
        fresh = other.line();
    });
    ASSERT_EQ(answers.size(), size_t(c.errors + 1)) << c.what;
    for (int i = 0; i < c.errors; ++i) {
        Ref<NSObject> a = parseJSON(answers[size_t(i)]);  // valid JSON and UTF-8, whatever came in
        EXPECT_FALSE(answeredOk(a)) << answers[size_t(i)];
        EXPECT_NE(str(member(a, "error")).find(c.errorContains), std::string::npos) << answers[size_t(i)];
    }
    Ref<NSObject> after = parseJSON(answers.back());
    EXPECT_TRUE(answeredOk(after)) << answers.back();
    EXPECT_EQ(num(member(after, "pid")), getpid());
    Ref<NSObject> other = parseJSON(fresh);
    EXPECT_TRUE(answeredOk(other)) << fresh;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlSocketBadBytes,
    ::testing::Values(
        BadBytes{"bytes that are no UTF-8", "\xff\xfe\xfd\n", 1, "malformed request"},
        BadBytes{"invalid UTF-8 inside a string", "{\"id\": 1, \"cmd\": \"\xc3\x28\"}\n", 1, "malformed request"},
        BadBytes{"a lone continuation byte as the id", "{\"id\": \"\x80\", \"cmd\": \"ping\"}\n", 1, "malformed request"},
        BadBytes{"an overlong encoding of a slash", "{\"id\": \"\xc0\xaf\", \"cmd\": \"ping\"}\n", 1, "malformed request"},
        BadBytes{"NUL bytes in a line", std::string("{\"cmd\":\0\"ping\"}\n", 16), 1, "malformed request"},
        BadBytes{"a line cut in the middle of a string", "{\"id\": 1, \"cmd\": \"pi\n", 1, "malformed request"},
        BadBytes{"a line cut after a key", "{\"id\": 1, \"cmd\":\n", 1, "malformed request"},
        BadBytes{"several broken lines in a row", "{\n\"\n}\n", 3, "malformed request"},
        BadBytes{"a 10 MB line", std::string(10u << 20, 'a') + "\n", 1, "line longer than 1 MiB"},
        BadBytes{"a 10 MB JSON string", "{\"cmd\": \"" + std::string(10u << 20, 'x') + "\"}\n", 1, "line longer than 1 MiB"},
        BadBytes{"blank lines only", "\n\r\n  \n", 0, ""}),
    test_support::NameFromWhat());

TEST_F(ControlSocketUse, ALastLineWithoutItsNewlineIsAnsweredAtShutdown) {
    std::vector<std::string> answers;
    bool closed = false;
    run([&] {
        Client client(path);
        ASSERT_TRUE(client.connected());
        client.send("{\"id\": 1, \"cmd\": \"ping\"}\n{\"id\": 2, \"cmd\": \"pi");
        client.shutdownSending();
        for (std::string l = client.line(); !l.empty(); l = client.line()) answers.push_back(l);
        closed = client.atEnd();
    });
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answeredOk(answers[0]));
    Ref<NSObject> cut = parseJSON(answers[1]);
    EXPECT_FALSE(answeredOk(cut));
    EXPECT_NE(str(member(cut, "error")).find("malformed request"), std::string::npos);
    EXPECT_TRUE(closed);  // everything answered: the server closes its end
}

// ----- Many connections ------------------------------------------------------------------------

// Thousands of short connections of four kinds, one after the other: the app answers each that waits
// for an answer, and the number of its threads stays where it was.
TEST_F(ControlSocketUse, ThousandsOfShortConnections) {
    int before = 0, most = 0, answered = 0, wanted = 0;
    std::string last;
    run([&] {
        before = threadCount();
        most = before;
        for (int i = 0; i < 3000; ++i) {
            Client c(path);
            if (!c.connected()) break;
            switch (i % 4) {
                case 0:  // a request and its answer
                    ++wanted;
                    c.send("{\"id\": " + std::to_string(i) + ", \"cmd\": \"ping\"}\n");
                    if (c.line().find("\"pid\"") != std::string::npos) ++answered;
                    break;
                case 1:  // connects and leaves
                    break;
                case 2:  // a malformed line and its answer
                    ++wanted;
                    c.send("\xff{\n");
                    if (c.line().find("malformed request") != std::string::npos) ++answered;
                    break;
                case 3:  // a request, then leaves without reading
                    c.send("{\"cmd\": \"ping\"}\n");
                    break;
            }
            if (i % 100 == 0) most = std::max(most, threadCount());
        }
        most = std::max(most, threadCount());
        Client c(path);
        c.send("{\"id\": \"last\", \"cmd\": \"ping\"}\n");
        last = c.line();
    });
    EXPECT_EQ(answered, wanted);
    EXPECT_TRUE(answeredOk(last)) << last;
    EXPECT_LE(most, before + 2) << "threads before: " << before;
}

// More clients at once than the server serves: the first 64 are served, the others get an error line
// and are closed; the server's threads do not grow with them, and later clients are served again.
TEST_F(ControlSocketUse, OpenConnectionsAreBounded) {
    int before = 0, during = 0, served = 0, refused = 0;
    std::string later;
    run([&] {
        before = threadCount();
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < 200; ++i) clients.push_back(std::make_unique<Client>(path));
        for (auto& c : clients) c->send("{\"cmd\": \"ping\"}\n");
        for (auto& c : clients) {
            std::string l = c->line();
            if (l.find("\"pid\"") != std::string::npos) ++served;
            else if (l.find("too many open connections") != std::string::npos) ++refused;
        }
        during = threadCount();
        clients.clear();
        Client c(path);
        c.send("{\"id\": \"later\", \"cmd\": \"ping\"}\n");
        later = c.line();
    });
    EXPECT_EQ(served, 64);
    EXPECT_EQ(refused, 136);
    EXPECT_LE(during, before + 2) << "threads before: " << before;
    EXPECT_TRUE(answeredOk(later)) << later;
}

// Clients that hold every connection the server serves and send nothing lock others out only until
// the idle time-out: then their connections are closed and a new client is served. A client that
// keeps talking keeps its connection.
TEST_F(ControlSocketUse, IdleConnectionsAreClosedSoALaterClientIsServed) {
    server.setIdleTimeout(0.5);
    std::string refused, later, talkingLast;
    bool idleClosed = false, talkingServed = true;
    run([&] {
        std::vector<std::unique_ptr<Client>> idle;
        for (int i = 0; i < 63; ++i) idle.push_back(std::make_unique<Client>(path));
        Client talking(path);
        for (auto& c : idle) c->send("{\"cmd\": \"ping\"}\n");  // each is served once, then goes quiet
        for (auto& c : idle) c->line();
        talking.send("{\"cmd\": \"ping\"}\n");
        talking.line();
        {
            Client extra(path);  // the 65th
            extra.send("{\"cmd\": \"ping\"}\n");
            refused = extra.line();
        }
        // Twice the idle time-out, talking every 0.1 s.
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            talking.send("{\"cmd\": \"ping\"}\n");
            talkingServed = talkingServed && answeredOk(talking.line());
        }
        idleClosed = idle.front()->atEnd();
        if (!idleClosed) return;
        for (auto& c : idle) idleClosed = idleClosed && c->atEnd();
        Client next(path);
        next.send("{\"id\": \"later\", \"cmd\": \"ping\"}\n");
        later = next.line();
        talking.send("{\"cmd\": \"ping\"}\n");
        talkingLast = talking.line();
    });
    EXPECT_NE(refused.find("too many open connections"), std::string::npos) << refused;
    EXPECT_TRUE(talkingServed);
    EXPECT_TRUE(idleClosed);
    EXPECT_TRUE(answeredOk(later)) << later;
    EXPECT_TRUE(answeredOk(talkingLast)) << talkingLast;
}

// ----- Requests that are not run -----------------------------------------------------------------

// A tap that the main thread does not take within the time-out gets an error and is never performed,
// also when the main thread runs its queue afterwards.
TEST_F(ControlSocketUse, ATimedOutTapIsNotPerformedLater) {
    server.setMainThreadTimeout(0.2);
    std::string answer;
    run([&] {
        Client c(path);
        c.send("{\"id\": 1, \"cmd\": \"tap\", \"identifier\": \"tap_target\"}\n");
        answer = c.line();
    }, false);  // the main thread is busy: it does not pump
    Ref<NSObject> a = parseJSON(answer);
    EXPECT_FALSE(answeredOk(a)) << answer;
    EXPECT_EQ(str(member(a, "error")), "the main thread did not take the request within 0.2 s");
    EXPECT_EQ(num(member(a, "id")), 1);
    objc::runloop::runFor(0.3);
    EXPECT_EQ(taps(), 0);

    server.setMainThreadTimeout(30);
    run([&] {
        Client c(path);
        c.send("{\"id\": 2, \"cmd\": \"tap\", \"identifier\": \"tap_target\"}\n");
        answer = c.line();
    });
    EXPECT_TRUE(answeredOk(answer)) << answer;
    EXPECT_EQ(taps(), 1);
}

// A client that sends requests and closes its socket before the main thread takes them: they are
// dropped. The second client's answer comes from the server's own thread after it has seen the first
// one leave, so the main thread finds nothing of the first client when it runs.
TEST_F(ControlSocketUse, RequestsOfAClientThatLeftAreDropped) {
    std::string answer;
    run([&] {
        {
            Client gone(path);
            gone.send("{\"cmd\": \"tap\", \"identifier\": \"tap_target\"}\n"
                      "{\"cmd\": \"tap\", \"identifier\": \"tap_target\"}\n"
                      "{\"cmd\": \"render\"}\n");
        }
        Client next(path);
        next.send("not a request\n");
        answer = next.line();
    }, false);
    EXPECT_NE(answer.find("malformed request"), std::string::npos) << answer;
    objc::runloop::runFor(0.3);
    EXPECT_EQ(taps(), 0);
}

}  // namespace

namespace {

// ----- Hostile requests --------------------------------------------------------------------------

// Requests a careless or hostile client sends: numbers beyond a double in any member, NaN, numbers
// spelt as text and texts as numbers, deep arrays. Each gets an error line, and a ping after it on
// the same connection is answered: the app lives on.
struct HostileLine {
    std::string what;
    std::string line;
    std::string errorContains;
};

std::vector<HostileLine> hostileLines() {
    std::vector<HostileLine> lines;
    // A number too large for a double, either sign, in each member a request may carry and in one that
    // no command reads.
    const std::pair<const char*, const char*> requests[] = {
        {"id", R"({"cmd": "ping", "id": N})"},
        {"x", R"({"cmd": "swipe", "x": N, "y": 100, "direction": "left"})"},
        {"y", R"({"cmd": "tap", "x": 100, "y": N})"},
        {"toX", R"({"cmd": "swipe", "x": 100, "y": 100, "toX": N, "toY": 100})"},
        {"toY", R"({"cmd": "swipe", "x": 100, "y": 100, "toX": 100, "toY": N})"},
        {"distance", R"({"cmd": "swipe", "x": 100, "y": 100, "direction": "up", "distance": N})"},
        {"duration", R"({"cmd": "swipe", "x": 100, "y": 100, "direction": "up", "duration": N})"},
        {"hold", R"({"cmd": "swipe", "x": 100, "y": 100, "direction": "up", "hold": N})"},
        {"width", R"({"cmd": "size", "width": N, "height": 400})"},
        {"height", R"({"cmd": "size", "width": 300, "height": N})"},
        {"modifiers", R"({"cmd": "key", "input": "k", "modifiers": N})"},
        {"a member no command reads", R"({"cmd": "ping", "unread": {"deep": [N]}})"},
    };
    for (const auto& [member, request] : requests)
        for (const char* number : {"1e999", "-1e999"}) {
            std::string line = request;
            line.replace(line.find('N'), 1, number);
            lines.push_back({std::string(number[0] == '-' ? "minus " : "") + number + " as " + member, line, "malformed request"});
        }
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    const std::string fairlyDeep = std::string(100, '[') + std::string(100, ']');
    std::vector<HostileLine> others = {
        {"NaN spelt bare", R"({"cmd": "swipe", "x": NaN, "y": 100, "direction": "up"})", "malformed request"},
        {"Infinity spelt bare", R"({"cmd": "tap", "x": Infinity, "y": 100})", "malformed request"},
        {"NaN as a text", R"({"cmd": "swipe", "x": "NaN", "y": 100, "direction": "up"})", "\"x\" must be a number"},
        {"a number as a text", R"({"cmd": "size", "width": "300", "height": 400})", "\"width\" must be a number"},
        {"a duration as a text", R"({"cmd": "swipe", "x": 9, "y": 9, "direction": "up", "duration": "1"})",
         "\"duration\" must be a number"},
        {"a hold as a text", R"({"cmd": "swipe", "x": 9, "y": 9, "direction": "up", "hold": "2"})", "\"hold\" must be a number"},
        {"an identifier as a number", R"({"cmd": "tap", "identifier": 5})", "\"identifier\" must be a text"},
        {"a label as true", R"({"cmd": "query", "label": true})", "\"label\" must be a text"},
        {"a text as an array", R"({"cmd": "type", "text": ["a"]})", "\"text\" must be a text"},
        {"a path as a number", R"({"cmd": "render", "path": 5})", "\"path\" must be a text"},
        {"an orientation as a number", R"({"cmd": "orientation", "orientation": 1})", "\"orientation\" must be a text"},
        {"a null member", R"({"cmd": "tap", "x": null, "y": 1})", "\"x\" must be a number"},
        {"modifiers as an object", R"({"cmd": "key", "input": "k", "modifiers": {}})", "modifiers are names or a number"},
        {"an array 600 deep as a member", R"({"cmd": "ping", "x": )" + deep + "}", "nested deeper than 512 levels"},
        {"an array 100 deep as a coordinate", R"({"cmd": "tap", "x": )" + fairlyDeep + R"(, "y": 1})", "\"x\" must be a number"},
        {"a command as an array", R"({"cmd": ["ping"]})", "\"cmd\" must be a string"},
        {"the largest double is no error of parsing", R"({"cmd": "tap", "x": 1.7976931348623157e308, "y": 1})",
         "no shown window at the point"},
    };
    lines.insert(lines.end(), others.begin(), others.end());
    return lines;
}

class HostileControlLines : public ControlSocketUse, public ::testing::WithParamInterface<HostileLine> {};

TEST_P(HostileControlLines, GetAnErrorAndThePingAfterItIsAnswered) {
    const HostileLine& c = GetParam();
    std::string error, ping;
    run([&] {
        Client client(path);
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.send(c.line + "\n{\"id\": \"after\", \"cmd\": \"ping\"}\n"));
        error = client.line();
        ping = client.line();
    });
    Ref<NSObject> a = parseJSON(error);
    EXPECT_FALSE(answeredOk(a)) << error;
    EXPECT_NE(str(member(a, "error")).find(c.errorContains), std::string::npos) << error;
    Ref<NSObject> p = parseJSON(ping);
    EXPECT_TRUE(answeredOk(p)) << ping;
    EXPECT_EQ(str(member(p, "id")), "after");
    EXPECT_EQ(taps(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileControlLines, ::testing::ValuesIn(hostileLines()), test_support::NameFromWhat());

// ----- Lines that never end ----------------------------------------------------------------------

// A line must be whole within the line time-out of its first byte: a client that trickles one byte
// at a time is sent an error and closed at the deadline, while another client is served meanwhile;
// a line sent in pieces within the deadline is answered.
TEST_F(ControlSocketUse, ATricklingLineIsClosedAtItsDeadlineWhileOthersAreServed) {
    server.setLineTimeout(1.0);
    std::string pieces, trickledError;
    bool trickleClosed = false;
    int othersServed = 0, bytesTrickled = 0;
    run([&] {
        Client split(path);
        split.send("{\"id\": \"split\", ");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        split.send("\"cmd\": \"ping\"}\n");
        pieces = split.line();

        Client trickler(path), other(path);
        std::atomic<bool> stop{false};
        std::thread otherClient([&] {
            while (!stop) {
                other.send("{\"cmd\": \"ping\"}\n");
                if (answeredOk(other.line())) ++othersServed;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        // One byte each 50 ms, for at most 20 s (twenty times the deadline).
        const std::string line = "{\"id\": 1, \"cmd\": \"ping\", \"pad\": \"" + std::string(400, 'x') + "\"}\n";
        for (; bytesTrickled < 400; ++bytesTrickled) {
            if (!trickler.send(line.substr(size_t(bytesTrickled), 1))) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (trickler.readable()) break;
        }
        trickledError = trickler.line();
        trickleClosed = trickler.atEnd();
        stop = true;
        otherClient.join();
    });
    EXPECT_TRUE(answeredOk(pieces)) << pieces;
    Ref<NSObject> e = parseJSON(trickledError);
    EXPECT_FALSE(answeredOk(e)) << trickledError;
    EXPECT_NE(str(member(e, "error")).find("not whole within 1 s"), std::string::npos) << trickledError;
    EXPECT_TRUE(trickleClosed);
    EXPECT_LT(bytesTrickled, 400) << "the trickling line was never cut";
    EXPECT_GT(othersServed, 0);
}

}  // namespace
