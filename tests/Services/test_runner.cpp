// The runner as a user runs it, against stand-ins that show what it does: an "app" that is a script
// (it opens its session with the message service, then waits until the test lets it end), a control
// socket served by the test that counts the requests it gets and answers each as it is told, and a
// gateway that answers 502 to everything. Every run is bounded by `timeout`.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ServiceTestSupport.h"
#include "Services/Runner.h"
#include "Services/ServiceSupport.h"
#include "support/ChildProcess.h"
#include "support/ClosedPort.h"
#include "support/ScratchDir.h"
#include "support/ShellCommand.h"
#include "support/TestNames.h"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

using test_support::shellQuote;
using RunResult = test_support::CommandResult;  // standard output, then standard error

// The runner with the arguments, ended by `timeout` should it outlive its bound.
RunResult runRunner(const std::string& arguments) {
    return test_support::runCommand("timeout -k 5 100 " + shellQuote(RUNNER_PATH) + " " + arguments);
}

bool says(const RunResult& r, const std::string& text) { return r.out.find(text) != std::string::npos; }

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The control characters in a text, each as "\xNN" (those of C1 as their two bytes of UTF-8): what a
// terminal would act on. The line break is the runner's own and does not count.
std::string controlCharactersIn(const std::string& text) {
    std::string found;
    char hex[16];
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((c < 0x20 && c != '\n') || c == 0x7F) {
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            found += hex;
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            std::snprintf(hex, sizeof hex, "\\xc2\\x%02x", next);
            found += hex;
        }
    }
    return found;
}

// The Python of the stand-in apps: the system's own without its site packages where it is there,
// as the apps use the standard library only (a version manager's python3 takes seconds to start on a
// busy machine: longer than the few seconds a short time-out leaves an app to open its session).
std::string appPython() {
    static const std::string python =
        test_support::python3() == "python3" ? "/usr/bin/env python3" : test_support::python3() + " -S";
    return python;
}

// How a stand-in app takes SIGTERM (FAKE_APP_AT_TERM): it ends by the Python statement `end`, or is
// killed by SIGSEGV with "crash", or goes on with "ignore". Python lines, after `import os, signal`.
// As the host does first thing, it then unblocks the stop signals, which the runner starts the app
// with blocked (a signal sent meanwhile is taken then).
std::string atTermPython(const char* end) {
    return std::string(R"(
def at_term(*_):
    if os.environ.get('FAKE_APP_AT_TERM') == 'crash':
        signal.signal(signal.SIGSEGV, signal.SIG_DFL)
        os.kill(os.getpid(), signal.SIGSEGV)
    )") + end + R"(
signal.signal(signal.SIGTERM, signal.SIG_IGN if os.environ.get('FAKE_APP_AT_TERM') == 'ignore' else at_term)
signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGTERM, signal.SIGINT, signal.SIGHUP}))";
}

// An app that opens its session with the services it is given, then waits (two minutes at most)
// until the file FAKE_APP_END names exists, and ends. It writes its process number into the file
// FAKE_APP_PID names, when that is set.
std::string writeFakeApp(const fs::path& dir) {
    fs::path app = dir / "fake-app";
    std::ofstream(app) << "#!/bin/sh\nif [ -n \"$FAKE_APP_PID\" ]; then echo $$ > \"$FAKE_APP_PID\"; fi\n" << appPython() << R"( - <<'PY'
import os, urllib.request
url = os.environ['VANTORA_SERVER_URL'].rstrip('/') + '/api/messages/sessions'
request = urllib.request.Request(url, data=b'', method='POST', headers={'X-Lumen-Api-Key': os.environ['VANTORA_API_KEY']})
urllib.request.urlopen(request, timeout=10).read()
PY
i=0
while [ ! -e "$FAKE_APP_END" ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done
)";
    fs::permissions(app, fs::perms::owner_all);
    return app.string();
}

// One answer of the stand-in control socket: after `delayMs`, the line (or nothing: the connection
// is held open without an answer). With `endsTheApp` the fake app is ended (SIGTERM, to the process
// FAKE_APP_PID names) as soon as the runner has read the line: as an app whose end cut a held swipe
// answered the swipe done. With `closedAsTheAppEnds` the connection is closed without an answer
// and the fake app let end 300 ms later, by itself (status 0): as an app closes its connections on
// its way out.
struct Answer {
    int delayMs;
    json line;
    bool endsTheApp = false;
    bool closedAsTheAppEnds = false;
};

// The address of a Unix socket at a path.
sockaddr_un unixAddress(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    return addr;
}

// A Unix stream socket listening at a path, with a queue of `backlog` connections.
int listenAt(const std::string& path, int backlog) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = unixAddress(path);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    EXPECT_EQ(::listen(fd, backlog), 0);
    return fd;
}

// A control socket at a path that answers the requests it gets, one connection at a time, with the
// answers given in order (the last one for every request after it), and counts them. After an
// "ok" answer it lets the fake app end.
class StandInControlSocket {
public:
    StandInControlSocket(const std::string& path, std::vector<Answer> answers, std::string appEnd)
        : answers_(std::move(answers)), appEnd_(std::move(appEnd)) {
        fd_ = listenAt(path, 8);
        thread_ = std::thread([this] { serve(); });
    }
    ~StandInControlSocket() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::vector<json> requests() const {
        std::lock_guard lock(m_);
        return requests_;
    }

private:
    // Waits up to `ms` in slices, as long as the test goes on; false when the socket is stopping.
    bool pause(int ms) {
        for (int waited = 0; waited < ms; waited += 50) {
            if (stop_) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return !stop_;
    }
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string line;
            char ch;
            while (line.find('\n') == std::string::npos && !stop_) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 50) <= 0) continue;
                if (::read(c, &ch, 1) != 1) break;
                line += ch;
            }
            if (line.find('\n') != std::string::npos) {
                size_t index;
                {
                    std::lock_guard lock(m_);
                    requests_.push_back(json::parse(line, nullptr, false));
                    index = requests_.size() - 1;
                }
                const Answer& a = answers_[std::min(index, answers_.size() - 1)];
                if (a.closedAsTheAppEnds) {
                    ::close(c);
                    if (pause(300)) std::ofstream(appEnd_) << "end";
                    continue;
                }
                if (pause(a.delayMs) && !a.line.is_null()) {
                    std::string out = a.line.dump() + "\n";
                    [[maybe_unused]] ssize_t n = ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
                    if (a.endsTheApp) endTheAppOnceRead(c);
                    else if (a.line["ok"] == true) std::ofstream(appEnd_) << "end";
                }
            }
            ::close(c);
        }
    }

    // Once the runner has closed the connection (it read the answer), SIGTERM to the fake app.
    void endTheAppOnceRead(int c) {
        char ch;
        for (int i = 0; i < 200 && !stop_; ++i) {
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 50) > 0 && ::read(c, &ch, 1) <= 0) break;
        }
        pid_t app = std::atoi(readFile(appEnd_ + ".pid").c_str());
        if (app > 0) ::kill(app, SIGTERM);
    }

    std::vector<Answer> answers_;
    std::string appEnd_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    mutable std::mutex m_;
    std::vector<json> requests_;
    std::thread thread_;
};

const json kOk = {{"ok", true}};
json errorAnswer(const std::string& text) { return {{"ok", false}, {"error", text}}; }

// ----- A step runs once ----------------------------------------------------------------------------

struct OnceCase {
    std::string what;
    std::string step;  // the runner's arguments for it
    int timeoutSeconds;
    std::vector<Answer> answers;
    size_t requests;  // what the app was sent
    std::vector<std::string> said;
    std::vector<std::string> unsaid = {};
};

// (The fake app ends as soon as a step is answered "ok": the run, which goes on, says so, just after
// the step or while it waits for the reply.)
const OnceCase kOnceCases[] = {
    {"a tap answered after 20 s within the time-out", "--tap 10,10", 60, {{20000, kOk}}, 1, {"the app ended (status 0)"}},
    // The time-out bounds the wait for the app's session too: room for a slow start on a busy machine.
    {"a tap not answered within the time-out", "--tap 10,10", 20, {{60000, kOk}}, 1,
     {"no answer within 20 s while tapping at 10,10", "sent once"}},
    {"a step the app did not take on an element", "--open-label Go", 60,
     {{0, errorAnswer("the main thread did not take the request within 10 s")}}, 1,
     {"tapping Go: the main thread did not take the request within 10 s"}},
    {"a typing the app did not take", "--type hello", 60, {{0, errorAnswer("the main thread did not take the request within 10 s")}}, 1,
     {"typing \"hello\": the main thread did not take the request within 10 s"}},
    {"an element not there yet is asked for again", "--open-label Go", 60,
     {{0, errorAnswer("no element with label \"Go\"")}, {0, errorAnswer("no element with label \"Go\"")}, {0, kOk}}, 3,
     {"the app ended (status 0)"}},
    {"a held swipe answered after 3 s", "--swipe down,hold=2@10,20", 60, {{3000, kOk}}, 1, {"the app ended (status 0)"}},
    // The app's end cut the hold: the run names the swipe, not the stage after it.
    {"a held swipe cut by the app's end", "--swipe down,hold=2@10,20", 60,
     {{0, errorAnswer("the app is ending: the hold was cut after 0.4 s")}}, 1,
     {"swiping down,hold=2@10,20: the app is ending: the hold was cut after 0.4 s"}},
    {"a held swipe answered done as the app ended", "--swipe down,hold=2@10,20", 60, {{0, kOk, true}}, 1,
     {"the app was ended by signal 15 (Terminated) just after swiping down,hold=2@10,20"}},
    // The app closed the step's connection on its way out: its end is what the run names.
    {"a tap whose connection the app closed as it ended", "--tap 10,10", 60, {{0, json(), false, true}}, 1,
     {"the app ended (status 0) while tapping at 10,10"}, {"closed its control connection"}},
};

class RunnerStep : public ::testing::TestWithParam<OnceCase> {};

// The step's request is sent once however long its answer takes; the run reports the answer or the
// time-out, never a second run of the step (the stand-in counts what it got).
TEST_P(RunnerStep, IsSentOnceAndItsAnswerAwaited) {
    const OnceCase& c = GetParam();
    test_support::ScratchDir work("vantora-runner-test");
    std::string end = (fs::path(work.path) / "end").string();
    StandInControlSocket socket((fs::path(work.path) / "ui.sock").string(), c.answers, end);
    RunResult r = runRunner("--app " + shellQuote(writeFakeApp(work.path)) + " --library /dev/null --work " + shellQuote(work.path) +
                            " --env FAKE_APP_END=" + shellQuote(end) + " --env FAKE_APP_PID=" + shellQuote(end + ".pid") +
                            " --quiet --timeout " + std::to_string(c.timeoutSeconds) +
                            " " + c.step);
    EXPECT_EQ(r.status, 1) << r.out;
    std::vector<json> requests = socket.requests();
    EXPECT_EQ(requests.size(), c.requests) << r.out;
    for (const std::string& text : c.said) EXPECT_TRUE(says(r, text)) << text << "\n" << r.out;
    for (const std::string& text : c.unsaid) EXPECT_FALSE(says(r, text)) << text << "\n" << r.out;
    if (c.step.starts_with("--swipe") && !requests.empty()) {
        EXPECT_EQ(requests[0]["hold"], 2) << requests[0].dump();
        EXPECT_EQ(requests[0]["direction"], "down");
        EXPECT_EQ(requests[0]["x"], 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerStep, ::testing::ValuesIn(kOnceCases), test_support::NameFromWhat());

// ----- A service that answers only errors ---------------------------------------------------------

// Services behind a gateway whose message service died: every call is answered 502. The runner ends
// on its own bound (well inside the run's time-out of 300 s), naming the address and the status.
TEST(Runner, EndsNamingAServiceThatAnswersOnlyErrors) {
    httplib::Server gateway;
    gateway.set_logger([](const httplib::Request&, const httplib::Response&) {});
    auto badGateway = [](const httplib::Request&, httplib::Response& res) {
        res.status = 502;
        res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
    };
    gateway.Get(".*", badGateway);
    gateway.Post(".*", badGateway);
    int port = gateway.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { gateway.listen_after_bind(); });
    test_support::ScratchDir work("vantora-runner-test");
    std::string url = "http://127.0.0.1:" + std::to_string(port);
    RunResult r = runRunner("--app " + shellQuote(writeFakeApp(work.path)) + " --library /dev/null --work " + shellQuote(work.path) +
                            " --server " + url + " --api-key k --env FAKE_APP_END=/nonexistent --quiet --timeout 300");
    gateway.stop();
    serving.join();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(says(r, "the message service at " + url + " answered status 502")) << r.out;
    EXPECT_TRUE(says(r, "only errors for 15 s")) << r.out;
    EXPECT_FALSE(says(r, "no answer within")) << r.out;
}

// ----- Values that are no UTF-8 -------------------------------------------------------------------

struct TextFlagCase {
    std::string what;
    std::string arguments;
    int status;
    std::string said;
};

const TextFlagCase kTextFlags[] = {
    {"--open", "--open 'a\xff" "b'", 2, "--open: the value is not valid UTF-8 text"},
    {"--open-label", "--open-label 'caf\xe9'", 2, "--open-label: the value is not valid UTF-8 text"},
    {"--type", "--type 'a\xff" "b'", 2, "--type: the value is not valid UTF-8 text"},
    {"--type with a surrogate", "--type 'a\xed\xa0\x80'", 2, "--type: the value is not valid UTF-8 text"},
    {"--type cut inside a letter", "--type 'caf\xc3'", 2, "--type: the value is not valid UTF-8 text"},
    {"--swipe with a label start", "--swipe 'down@label:a\xff" "b'", 2, "--swipe: the value is not valid UTF-8 text"},
    {"--swipe as JSON", "--swipe '{\"direction\": \"down\", \"label\": \"a\xff\"}'", 2, "--swipe: the value is not valid UTF-8 text"},
    {"--orientation", "--orientation 'portr\xe4it'", 2, "--orientation: the value is not valid UTF-8 text"},
    {"--name", "--name 'caf\xe9'", 2, "--name: the value is not valid UTF-8 text"},
    {"--stitch", "--stitch 'RESIZE\xff'", 2, "--stitch: the value is not valid UTF-8 text"},
    {"--command", "--command '{\"name\": \"X\xff\"}'", 2, "--command: the value is not valid UTF-8 text"},
    {"UTF-8 text in every flag passes", "--type 'caf\xc3\xa9 \xf0\x9f\x98\x80' --open-label 'Caf\xc3\xa9' --name 'R\xc3\xa9sum\xc3\xa9'", 1,
     "no executable app at"},
};

class RunnerTextFlags : public ::testing::TestWithParam<TextFlagCase> {};

// A terminal in a Latin-1 locale passes such bytes: the runner refuses them before anything starts
// (status 2), naming the flag.
TEST_P(RunnerTextFlags, AreRefusedBeforeAnythingStarts) {
    const TextFlagCase& c = GetParam();
    test_support::ScratchDir work("vantora-runner-test");
    RunResult r = runRunner("--app /nonexistent/app --library /dev/null --quiet --work " + shellQuote(work.path) + " " + c.arguments);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(says(r, c.said)) << r.out;
    EXPECT_FALSE(says(r, "terminate")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerTextFlags, ::testing::ValuesIn(kTextFlags), test_support::NameFromWhat());

// ----- Replies of every shape ---------------------------------------------------------------------

// The run's status follows the reply: a result is 0, and a per-device screenshot answers with a list
// of entries, a result only when every device's entry is one.
struct ReplyCase {
    const char* what;
    const char* payload;
    bool result;
};

const ReplyCase kReplies[] = {
    {"a snapshot result", R"({"result": {"resourceMap": {}}})", true},
    {"an error", R"({"error": {"message": "No window"}})", false},
    {"a result beside an error", R"({"result": {}, "error": {"message": "x"}})", false},
    {"a list of two devices", R"([{"result": {"screenshotUrl": "a"}, "deviceInfo": "A"}, {"result": {}, "deviceInfo": "B"}])", true},
    {"a list with a failed device", R"([{"result": {}}, {"error": {"message": "cannot emulate"}}])", false},
    {"an empty list", "[]", false},
    {"a list of junk", "[1, \"two\"]", false},
    {"a bare string", R"("result")", false},
    {"not JSON", "{result", false},
};

class RunnerReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(RunnerReplies, AreResultsOnlyWhenEveryEntryIsOne) {
    EXPECT_EQ(vantora::services::runner::replyIsAResult(GetParam().payload), GetParam().result) << GetParam().payload;
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerReplies, ::testing::ValuesIn(kReplies), test_support::NameFromWhat());

// ----- Text from outside, as printed -------------------------------------------------------------

struct PrintableCase {
    const char* what;
    std::string text;
    bool keepLineBreaks;
    std::string printed;
};

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

const PrintableCase kPrintables[] = {
    {"letters of any script stay", "Plain Table caf\xC3\xA9 \xF0\x9F\x98\x80", false, "Plain Table caf\xC3\xA9 \xF0\x9F\x98\x80"},
    {"escape, bell and carriage return", "\x1b]0;x\x07\r", false, "\\u001b]0;x\\u0007\\r"},
    {"a NUL", std::string("a\0b", 3), false, "a\\u0000b"},
    {"tab, backspace and form feed", "\t\b\f", false, "\\t\\b\\f"},
    {"a line break in one line", "a\nb", false, "a\\nb"},
    {"a line break of the runner's own lines", "a\nb\r", true, "a\nb\\r"},
    {"DEL", "\x7f", false, "\\u007f"},
    {"a C1 control (the one-byte CSI)", "\xC2\x9B" "31m", false, "\\u009b31m"},
    {"a byte that begins no character", "caf\xE9!", false, "caf" + kReplacement + "!"},
    {"a surrogate written in UTF-8", "\xED\xA0\x80", false, kReplacement + kReplacement + kReplacement},
    {"an overlong form", "\xC0\xAF", false, kReplacement + kReplacement},
    {"a character cut short", "a\xE2\x82", false, "a" + kReplacement + kReplacement},
    {"past U+10FFFF", "\xF4\x90\x80\x80", false, kReplacement + kReplacement + kReplacement + kReplacement},
};

class RunnerPrintable : public ::testing::TestWithParam<PrintableCase> {};

// What the runner prints from the app or a service leaves nothing a terminal would act on, and
// stays readable.
TEST_P(RunnerPrintable, EscapesWhatATerminalWouldActOn) {
    const PrintableCase& c = GetParam();
    std::string printed = vantora::services::runner::printable(c.text, c.keepLineBreaks);
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(controlCharactersIn(printed), "");
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerPrintable, ::testing::ValuesIn(kPrintables), test_support::NameFromWhat());

}  // namespace

namespace {

// An app that writes FAKE_APP_LOG to its log, opens its session, takes the first command from its
// channel and answers it with the payload FAKE_APP_REPLY holds (JSON text), then runs until the
// runner ends it: cleanly, or killed by SIGSEGV at SIGTERM with FAKE_APP_AT_TERM=crash, or not at
// all with FAKE_APP_AT_TERM=ignore.
std::string writeReplyingApp(const fs::path& dir) {
    fs::path app = dir / "replying-app";
    std::ofstream(app) << "#!" << appPython() << R"(
import json, os, signal, sys, time, urllib.request, uuid)" << atTermPython("sys.exit(0)") << R"(
if 'FAKE_APP_LOG' in os.environ:
    # Its log first, as the host and the library write theirs before the session is opened.
    sys.stderr.write(os.environ['FAKE_APP_LOG'])
    sys.stderr.flush()
    time.sleep(1)
base = os.environ['VANTORA_SERVER_URL'].rstrip('/') + '/api/messages/sessions'
client = {'x-vantora-lumen-client': 'replying-app'}
def call(url, body=None, headers={}):
    request = urllib.request.Request(url, data=body, method='GET' if body is None else 'POST', headers=headers)
    with urllib.request.urlopen(request, timeout=10) as answer:
        return answer.status, answer.read()
_, body = call(base, b'', {'X-Lumen-Api-Key': os.environ['VANTORA_API_KEY']})
session = json.loads(body)['sessionId']
deadline = time.time() + 100
while time.time() < deadline:
    channel = str(uuid.uuid4()).upper()
    status, body = call(base + '/' + session + '/' + channel, None, client)
    if status == 200 and body:
        break
    time.sleep(0.1)
message = json.loads(body)
envelope = {'name': message['name'], 'nextPath': base + '/' + session + '/' + str(uuid.uuid4()).upper(),
            'key': session + '/' + channel + '-response', 'protocolVersion': '1.0',
            'payload': json.loads(os.environ['FAKE_APP_REPLY'])}
call(base + '/' + session + '/' + channel + '-response', json.dumps(envelope).encode(),
     dict(client, **{'Content-Type': 'application/json'}))
while time.time() < deadline:
    time.sleep(0.1)
)";
    fs::permissions(app, fs::perms::owner_all);
    return app.string();
}

// A reply the app gives, and what the run makes of it. A package an entry names by its file
// ("fileUrl", as with uploads off) is copied into the run folder.
struct ShapeCase {
    const char* what;
    std::string payload;  // "@MADE@" stands for the folder the package is made in
    int status;
    std::vector<std::string> said;
    bool packageCopied;
};

const ShapeCase kShapes[] = {
    {"every device's entry a result",
     R"([{"result": {"screenshotUrl": "http://x/a.png", "selectorRegions": {}}, "deviceInfo": "iPhone SE", "orientation": "portrait"},
         {"result": {"fileUrl": "file://@MADE@/Shot.vhs", "metadata": null}, "deviceInfo": "iPad", "orientation": "portrait"}])",
     0, {"\"deviceInfo\": \"iPhone SE\""}, true},
    {"one device's entry an error",
     R"([{"result": {"fileUrl": "file://@MADE@/Shot.vhs"}, "deviceInfo": "iPad"},
         {"error": {"message": "cannot emulate"}, "deviceInfo": "iPhone SE", "orientation": "portrait"}])",
     1, {"entry 2 of 2 (iPhone SE, portrait) is an error: cannot emulate"}, true},
    {"an empty list", "[]", 1, {"the reply is an empty list"}, false},
    {"a list of lists", R"([[{"result": {}}]])", 1, {"entry 1 of 1 is not a result or an error: it is a list of 1"}, false},
    {"an entry that is a number", R"([{"result": {}}, 7])", 1, {"entry 2 of 2 is not a result or an error: it is a number (7)"}, false},
    {"an error", R"({"error": {"message": "No window"}})", 1, {"the reply is an error: No window"}, false},
    {"an object of neither", R"({"answer": 1})", 1, {"the reply is not a result or an error: it is an object with neither"}, false},
    {"a text", R"("done")", 1, {"the reply is not a result or an error: it is a text (\"done\")"}, false},
    {"a number", "42", 1, {"it is a number (42)"}, false},
    {"null", "null", 1, {"the reply has no payload (null)"}, false},
    {"a result whose file address is cut short", R"({"result": {"fileUrl": "file:///nowhere/%zz%4"}})", 1,
     {"the package of the reply (file:///nowhere/%zz%4) is refused: it lies outside the run folder"}, false},
};

class RunnerReplyShapes : public ::testing::TestWithParam<ShapeCase> {};

// Whatever the app answers, the runner prints it, copies the package a result names, ends with the
// status the reply calls for and names what is not a result; nothing escapes it as an exception.
TEST_P(RunnerReplyShapes, EndTheRunWithTheirStatusAndName) {
    const ShapeCase& c = GetParam();
    test_support::ScratchDir work("vantora-runner-test");
    fs::path made = fs::path(work.path) / "made";
    fs::create_directories(made);
    std::ofstream(made / "Shot.vhs") << "a package";
    std::string payload = c.payload;
    for (size_t at; (at = payload.find("@MADE@")) != std::string::npos;) payload.replace(at, 6, made.string());
    RunResult r = runRunner("--app " + shellQuote(writeReplyingApp(work.path)) + " --library /dev/null --work " +
                            shellQuote(work.path) + " --env FAKE_APP_REPLY=" + shellQuote(payload) +
                            " --quiet --timeout 60 --command " + shellQuote(R"({"name": "TAKE_SCREENSHOT"})"));
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(r.out.starts_with("reply: ")) << r.out;
    for (const std::string& text : c.said) EXPECT_TRUE(says(r, text)) << text << "\n" << r.out;
    for (const char* thrown : {"exception", "type_error", "terminate", "stoi"}) EXPECT_FALSE(says(r, thrown)) << r.out;
    fs::path copy = fs::path(work.path) / "Shot.vhs";
    EXPECT_EQ(says(r, "package: " + copy.string()), c.packageCopied) << r.out;
    EXPECT_EQ(fs::exists(copy), c.packageCopied);
    // Only what is not a result is named: a run whose reply is a result says nothing more.
    if (c.status == 0) {
        EXPECT_FALSE(says(r, "vantora-runner:")) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerReplyShapes, ::testing::ValuesIn(kShapes), test_support::NameFromWhat());

// ----- A library that will not start --------------------------------------------------------------

// An app that writes its log lines (one argument each; "|" cuts a line in two, the second part
// written a second later), opens no session and runs until it is ended (ending cleanly). Once it
// would end cleanly it writes its process number into the file FAKE_APP_READY names, when that is set.
std::string writeSilentApp(const fs::path& dir) {
    fs::path app = dir / "silent-app";
    std::ofstream(app) << R"(#!/bin/sh
trap 'exit 0' TERM
if [ -n "$FAKE_APP_READY" ]; then echo $$ > "$FAKE_APP_READY"; fi
for line in "$@"; do
  first=${line%%|*}
  if [ "$first" = "$line" ]; then echo "$line" >&2; else printf '%s' "$first" >&2; sleep 1; echo "${line#*|}" >&2; fi
done
i=0
while [ $i -lt 1000 ]; do sleep 0.1; i=$((i+1)); done
)";
    fs::permissions(app, fs::perms::owner_all);
    return app.string();
}

struct RefusalCase {
    const char* what;
    std::vector<std::string> lines;  // the app's log
    int timeoutSeconds;
    std::string said;
};

const std::string kStamp = "2025-01-01 10:00:00.000000+0000 KZTTestApp[7:7] ";

const RefusalCase kRefusals[] = {
    {"the library's line", {kStamp + "Vantora_iOS 1.0.1 loaded", kStamp + "Vantora_iOS will not start: VANTORA_API_KEY was not set"}, 300,
     "the capture library will not start in the app; its log (@WORK@/app.log) says: \"Vantora_iOS will not start: VANTORA_API_KEY was not set\""},
    {"the line written in two pieces", {kStamp + "Vantora_iOS will not st|art: no window of the app became key"}, 300,
     "says: \"Vantora_iOS will not start: no window of the app became key\""},
    {"the host's line for the inserted library", {kStamp + "Host: could not load inserted library /dev/null: invalid ELF header"}, 300,
     "says: \"Host: could not load inserted library /dev/null: invalid ELF header\""},
    {"the library's line after an unfinished fragment of the app's output",
     {"progress 10%|" + kStamp + "Vantora_iOS will not start: no window of the app became key"}, 300,
     "says: \"Vantora_iOS will not start: no window of the app became key\""},
    {"the host's line after an unfinished fragment of the app's output",
     {"loading...|" + kStamp + "Host: could not load inserted library /dev/null: invalid ELF header"}, 300,
     "says: \"Host: could not load inserted library /dev/null: invalid ELF header\""},
    // A log line quoted in a message after a fragment is the message's text: the refusal taken is the
    // later line's.
    {"the library's line after a fragment and a message quoting it",
     {"progress 10%|" + kStamp + "the app read: " + kStamp + "Vantora_iOS will not start: quoted",
      "progress 20%|" + kStamp + "Vantora_iOS will not start: its own"},
     300, "says: \"Vantora_iOS will not start: its own\""},
    {"the library's line with control characters", {kStamp + "Vantora_iOS will not start: \x1b]0;owned\x07\x1b[2J\rdone"}, 300,
     "says: \"Vantora_iOS will not start: \\u001b]0;owned\\u0007\\u001b[2J\\rdone\""},
    // Only those lines end the wait: others leave it to the time-out.
    {"a line about something else", {kStamp + "Vantora_iOS will start soon", kStamp + "the library will not start: maybe"}, 3,
     "no answer within 3 s while waiting for the app's session"},
    {"another inserted library's load failure", {kStamp + "Host: could not load inserted library /opt/other.so: no such file"}, 3,
     "no answer within 3 s while waiting for the app's session"},
    {"the library's text quoted mid-line", {kStamp + "the app read: Vantora_iOS will not start: quoted"}, 3,
     "no answer within 3 s while waiting for the app's session"},
    {"the library's text without the log's prefix", {"Vantora_iOS will not start: printed by the app"}, 3,
     "no answer within 3 s while waiting for the app's session"},
    {"a line past the bound whose end looks like the library's line",
     {kStamp + std::string(70000, 'x') + " " + kStamp + "Vantora_iOS will not start: at the end of a long line"}, 3,
     "no answer within 3 s while waiting for the app's session"},
};

class RunnerLibraryRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The app's log says the library will not start: the runner ends with status 1 at once, quoting the
// line, instead of waiting for a session until its time-out (300 s: the run is killed after 60).
TEST_P(RunnerLibraryRefusal, EndsTheRunQuotingTheAppsLine) {
    const RefusalCase& c = GetParam();
    test_support::ScratchDir work("vantora-runner-test");
    std::string arguments;
    for (const std::string& line : c.lines) arguments += " " + shellQuote(line);
    fs::path app = writeSilentApp(work.path);
    fs::path wrapper = fs::path(work.path) / "app";
    std::ofstream(wrapper) << "#!/bin/sh\nexec " << shellQuote(app.string()) << arguments << "\n";
    fs::permissions(wrapper, fs::perms::owner_all);
    RunResult r = test_support::runCommand("timeout -k 5 60 " + shellQuote(RUNNER_PATH) + " --app " + shellQuote(wrapper.string()) +
                                           " --library /dev/null --work " + shellQuote(work.path) + " --quiet --timeout " +
                                           std::to_string(c.timeoutSeconds));
    EXPECT_EQ(r.status, 1) << r.out;
    std::string said = c.said;
    if (size_t at = said.find("@WORK@"); at != std::string::npos) said.replace(at, 6, work.path);
    EXPECT_TRUE(says(r, said)) << said << "\n" << r.out.substr(0, 4000);
    if (c.timeoutSeconds == 300) {
        EXPECT_FALSE(says(r, "no answer within")) << r.out;
    } else {
        EXPECT_FALSE(says(r, "will not start in the app")) << r.out.substr(0, 4000);
    }
    EXPECT_EQ(controlCharactersIn(r.out), "");
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerLibraryRefusal, ::testing::ValuesIn(kRefusals), test_support::NameFromWhat());

// Lines that only look like a refusal leave a good run alone: the app logs them, opens its session
// and answers, and the run ends with status 0.
struct LookalikeCase {
    const char* what;
    std::string log;  // what the app writes to its log first
};

const LookalikeCase kLookalikes[] = {
    {"another inserted library's load failure", kStamp + "Host: could not load inserted library /opt/other.so: no such file\n"},
    {"a library whose path begins with the inserted one's", kStamp + "Host: could not load inserted library /dev/null.old: gone\n"},
    {"the library's text quoted mid-line", kStamp + "the app read: Vantora_iOS will not start: quoted\n"},
    {"the library's text without the log's prefix", "Vantora_iOS will not start: printed by the app\n"},
    {"the host's text in a message of the os_log form",
     kStamp + "[com.example.app] <Error> Host: could not load inserted library /dev/null: quoted\n"},
};

class RunnerLookalikeLines : public ::testing::TestWithParam<LookalikeCase> {};

TEST_P(RunnerLookalikeLines, LeaveAGoodRunAlone) {
    test_support::ScratchDir work("vantora-runner-test");
    RunResult r = runRunner("--app " + shellQuote(writeReplyingApp(work.path)) + " --library /dev/null --work " +
                            shellQuote(work.path) + " --env FAKE_APP_LOG=" + shellQuote(GetParam().log) +
                            " --env FAKE_APP_REPLY=" + shellQuote(R"({"result": "success"})") + " --quiet --timeout 60 --command " +
                            shellQuote(R"({"name": "PRE_TAKE_SCREENSHOT"})"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.out.starts_with("reply: ")) << r.out;
    EXPECT_FALSE(says(r, "will not start in the app")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerLookalikeLines, ::testing::ValuesIn(kLookalikes), test_support::NameFromWhat());

// ----- A message service that says what each case gives it ---------------------------------------

// An answer of HTTP/1.1, whole: the status, the body and its length, and the connection closed.
std::string httpAnswer(int status, const std::string& body, const std::string& type = "application/json") {
    return "HTTP/1.1 " + std::to_string(status) + " Stand-in\r\nContent-Type: " + type + "\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The command's state once the app replied, with the payload given (JSON text, or any bytes).
std::string replied(const std::string& payload) {
    return httpAnswer(200, R"({"commandId": "C1", "state": "replied", "reply": {"name": "X", "payload": )" + payload + "}}");
}

// How the stand-in service sends one answer slowly: the `nth` answer to a request whose "METHOD
// target" begins with `request` goes out at once up to where `from` says, then a byte (or a chunk)
// every `everyMs`; with `everyMs` 0 nothing more comes, the connection held open. It stops when the
// runner closes the connection.
struct Pace {
    enum From { StatusLine, Headers, Body };
    std::string request;
    int nth = 1;
    From from = StatusLine;  // where the slow part begins (the body: after its first bytes)
    bool chunked = false;    // the body in chunks of one byte, a chunk each `everyMs`
    int everyMs = 300;       // 0: nothing more comes
};

// Stands in for the services at --server, answering byte for byte, one request a connection: the
// first list of sessions is empty, and every later one holds the session once the file `ready`
// names is there (the app made it: it would end cleanly); the command is taken (202,
// "C1"); the command's state and the store's resources are answered as the case says, one answer
// at the pace the case gives. It counts the bytes it wrote, so that a test sees how much of an
// answer the runner read.
class StandInService {
public:
    struct Script {
        std::string state;                               // the answer to GET /runner/commands/C1
        std::string resource = httpAnswer(404, "{}");    // to GET /api/resources/sha256/...
        std::string sessions = R"([{"sessionId": "S1"}])";  // the list once the app started
        std::string command = httpAnswer(202, R"({"commandId": "C1"})");  // to POST .../commands
        std::optional<Pace> pace = {};                   // the answer sent slowly
    };
    StandInService(Script script, std::string ready) : script_(std::move(script)), ready_(std::move(ready)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
        socklen_t length = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
        EXPECT_EQ(::listen(fd_, 16), 0);
        thread_ = std::thread([this] { serve(); });
    }
    ~StandInService() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    size_t bytesWritten() const { return written_; }
    // Whether the answer of the pace has begun going out slowly (its `whole` bytes sent).
    bool slowAnswerBegun() const { return slowBegun_; }
    // "METHOD target" of each request, in order.
    std::vector<std::string> requests() const {
        std::lock_guard lock(m_);
        return requests_;
    }

private:
    std::string answer(const std::string& method, const std::string& target) {
        if (target.starts_with("/runner/sessions?") || target == "/runner/sessions")
            return httpAnswer(200, lists_++ == 0 || !fs::exists(ready_) ? R"({"sessions": []})" : R"({"sessions": )" + script_.sessions + "}");
        if (method == "POST" && target.starts_with("/runner/sessions/")) return script_.command;
        if (target.starts_with("/runner/commands/C1")) return script_.state;
        if (target.starts_with("/api/resources/sha256/")) return script_.resource;
        return httpAnswer(404, R"({"error": {"message": "unknown"}})");
    }
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            timeval bound{5, 0};  // no read or write waits longer
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
            ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            std::istringstream line(request.substr(0, request.find("\r\n")));
            std::string method, target;
            line >> method >> target;
            {
                std::lock_guard lock(m_);
                requests_.push_back(method + " " + target);
            }
            // The request's body, when it has one, is read before the answer.
            size_t length = 0, at = request.find("\r\nContent-Length: ");
            if (at != std::string::npos) length = std::strtoul(request.c_str() + at + 18, nullptr, 10);
            size_t have = request.size() - std::min(request.size(), request.find("\r\n\r\n") + 4);
            while (have < length) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                have += static_cast<size_t>(n);
            }
            std::string out = answer(method, target);
            const std::optional<Pace>& pace = script_.pace;
            if (pace && (method + " " + target).starts_with(pace->request) && ++paced_ == pace->nth) {
                sendSlowly(c, out, *pace);
            } else {
                for (size_t off = 0; off < out.size() && !stop_;) {
                    ssize_t n = ::send(c, out.data() + off, std::min<size_t>(out.size() - off, 65536), MSG_NOSIGNAL);
                    if (n <= 0) break;
                    off += static_cast<size_t>(n);
                    written_ += static_cast<size_t>(n);
                }
            }
            ::shutdown(c, SHUT_WR);
            ::close(c);
        }
    }

    // Whether the runner closed the connection (or a socket error came), looked for during `ms` at
    // most; false when the wait ended with the connection open.
    bool closedWithin(int c, int ms) {
        for (int waited = 0; waited < ms && !stop_; waited += 20) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char byte;
            if (::recv(c, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a byte the runner sent: nothing to read here
        }
        return stop_;
    }
    // The answer with its body in chunks of one byte each, in place of its Content-Length.
    static std::string inChunks(const std::string& answer) {
        size_t headEnd = answer.find("\r\n\r\n");
        std::string head = answer.substr(0, headEnd), body = answer.substr(headEnd + 4);
        size_t at = head.find("\r\nContent-Length: ");
        head.replace(at, head.find("\r\n", at + 2) - at, "\r\nTransfer-Encoding: chunked");
        std::string out = head + "\r\n\r\n";
        for (char c : body) out += std::string("1\r\n") + c + "\r\n";
        return out + "0\r\n\r\n";
    }
    void sendSlowly(int c, const std::string& answer, const Pace& pace) {
        std::string out = pace.chunked ? inChunks(answer) : answer;
        size_t headEnd = out.find("\r\n\r\n") + 4;
        size_t whole = pace.from == Pace::StatusLine ? 0
                       : pace.from == Pace::Headers  ? out.find("\r\n") + 2
                       : pace.chunked                ? headEnd
                                                     : headEnd + 5;
        size_t step = pace.chunked && pace.from == Pace::Body ? 6 : 1;  // "1\r\nX\r\n"
        auto sendPart = [&](size_t from, size_t length) {
            ssize_t n = ::send(c, out.data() + from, std::min(length, out.size() - from), MSG_NOSIGNAL);
            if (n > 0) written_ += static_cast<size_t>(n);
            return n > 0;
        };
        if (whole > 0 && !sendPart(0, whole)) return;
        slowBegun_ = true;
        if (pace.everyMs == 0) {
            while (!closedWithin(c, 1000)) {
            }
            return;
        }
        for (size_t off = whole; off < out.size(); off += step)
            if (closedWithin(c, pace.everyMs) || !sendPart(off, step)) return;
    }

    Script script_;
    std::string ready_;
    int fd_ = -1;
    int port_ = 0;
    int lists_ = 0;
    int paced_ = 0;
    std::atomic<bool> slowBegun_{false};
    std::atomic<bool> stop_{false};
    std::atomic<size_t> written_{0};
    mutable std::mutex m_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// The runner against the stand-in service, with an app that opens nothing (the service lists the
// session itself once the app is ready); `more` adds the command and other options.
RunResult runAgainst(const StandInService& service, const test_support::ScratchDir& work, const std::string& more) {
    return runRunner("--app " + shellQuote(writeSilentApp(work.path)) + " --library /dev/null --work " + shellQuote(work.path) +
                     " --env FAKE_APP_READY=" + shellQuote(work / "ready") + " --server " + service.url() +
                     " --api-key k --timeout 20 " + more);
}

const std::string kSomeHash = std::string(64, 'a');

// "@WORK@" in a text stands for the run folder, "@OUTSIDE@" for a folder beside it.
std::string placed(std::string text, const std::string& work, const std::string& outside) {
    for (auto [mark, path] : {std::pair<std::string, std::string>{"@WORK@", work}, {"@OUTSIDE@", outside}})
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), path);
    return text;
}

// The same in an answer of HTTP, whose Content-Length then counts its body anew.
std::string placedInAnswer(const std::string& answer, const std::string& work, const std::string& outside) {
    std::string text = placed(answer, work, outside);
    if (text == answer) return answer;
    size_t headEnd = text.find("\r\n\r\n") + 4;
    std::string body = text.substr(headEnd);
    std::string head = text.substr(0, headEnd);
    size_t at = head.find("Content-Length: ") + 16;
    head.replace(at, head.find("\r\n", at) - at, std::to_string(body.size()));
    return head + body;
}

// A reply as the service hands it over, and what the run makes of it: its status, what it says, and
// what it must not say.
struct ServiceReplyCase {
    const char* what;
    StandInService::Script script;
    std::string command;  // the runner's options for the command
    int status;
    std::vector<std::string> said;
    std::vector<std::string> notSaid = {};
};

const std::string kSnapshot = "";  // TAKE_SNAPSHOT, the runner's own command
const std::string kPrepare = "--command " + shellQuote(R"({"name": "PRE_TAKE_SCREENSHOT"})");
const std::string kPackageBytes = "PK a package";

const ServiceReplyCase kServiceReplies[] = {
    // Answers the runner cannot read are named at once, with their status and first bytes.
    {"a body that is not JSON", {httpAnswer(200, "<html>gateway\x1b[2J</html>", "text/html")}, kSnapshot, 1,
     {"the message service at http://127.0.0.1:", "answered asking for the reply with status 200 and a body the runner cannot read (not JSON",
      "its first bytes: \"<html>gateway\\u001b[2J</html>\""},
     {"no answer within"}},
    {"a broken \\u escape", {replied(R"({"result": "\ud800"})")}, kSnapshot, 1, {"with status 200 and a body the runner cannot read (not JSON"},
     {"no answer within"}},
    {"text that is not UTF-8", {replied("{\"result\": \"caf\xe9\"}")}, kSnapshot, 1,
     {"a body the runner cannot read (not JSON", "\"result\": \"caf\xef\xbf\xbd\""}, {"no answer within"}},
    {"JSON nested 600 levels deep", {replied(std::string(600, '[') + std::string(600, ']'))}, kSnapshot, 1,
     {"a body the runner cannot read (JSON nested deeper than 512 levels)"}, {"no answer within"}},
    {"a body cut mid-way",
     {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n"
      R"({"commandId": "C1", "reply": {"payl)"},
     kSnapshot, 1, {"with status 200 and a body that ended before it was whole", "its first bytes: \"{\"commandId\": \"C1\""},
     {"no answer within"}},
    {"a state without its reply", {httpAnswer(200, R"({"commandId": "C1", "state": "queued"})")}, kSnapshot, 1,
     {"a body the runner cannot read (not the command's state with its reply)"}, {"no answer within"}},
    {"a list of sessions that is not JSON", {replied("{}"), httpAnswer(404, "{}"), "not JSON\x07"}, kSnapshot, 1,
     {"answered asking for the list of sessions with status 200 and a body the runner cannot read (not JSON",
      "its first bytes: \"{\"sessions\": not JSON\\u0007}\""},
     {"no answer within"}},
    {"a session that cannot be put in an address", {replied("{}"), httpAnswer(404, "{}"), R"([{"sessionId": "../C1?x\r\n"}])"},
     kSnapshot, 1, {"the message service listed a session that cannot be put in an address: \"../C1?x\\r\\n\""}},
    {"a command identifier that cannot be put in an address",
     {replied("{}"), httpAnswer(404, "{}"), R"([{"sessionId": "S1"}])", httpAnswer(202, R"({"commandId": "C1/../../x"})")}, kSnapshot, 1,
     {"the message service took the command under an identifier that cannot be put in an address: \"C1/../../x\""}},
    {"a command refused with a body of control characters",
     {replied("{}"), httpAnswer(404, "{}"), R"([{"sessionId": "S1"}])", httpAnswer(400, "\x1b]0;owned\x07 no")}, kSnapshot, 1,
     {"refused the command (status 400): \\u001b]0;owned\\u0007 no"}},
    // Results that are no results, and packages the run cannot have, are named.
    {"a null result", {replied(R"({"result": null})")}, kSnapshot, 1, {"the reply is a null result"}},
    {"a null result in a device's entry", {replied(R"([{"result": null, "deviceInfo": "iPad"}])")}, kPrepare, 1,
     {"entry 1 of 1 (iPad) is a null result"}},
    {"a snapshot that names no package", {replied(R"({"result": {"resourceMap": null, "metadata": null}})")}, kSnapshot, 1,
     {"the reply names no package"}},
    {"a package that is not in the store",
     {replied(R"({"result": {"resourceMap": {"vhs": {"hash": ")" + kSomeHash + R"("}}, "metadata": {"FileName": "Home"}}})")}, kSnapshot, 1,
     {"the package of the reply (" + kSomeHash + ") is not in the rendering store (status 404)"}, {"package hash:", "package: "}},
    {"a package whose bytes are not its hash",
     {replied(R"({"result": {"resourceMap": {"vhs": {"hash": ")" + kSomeHash + R"("}}}})"), httpAnswer(200, "other bytes", "application/octet-stream")},
     kSnapshot, 1, {"the package of the reply (" + kSomeHash + ") is not what the rendering store keeps under its hash"}, {"package: "}},
    {"a package in the store",
     {replied(R"({"result": {"resourceMap": {"vhs": {"hash": ")" + vantora::services::detail::sha256Hex(kPackageBytes) +
              R"("}}, "metadata": {"FileName": "Home"}}})"),
      httpAnswer(200, kPackageBytes, "application/octet-stream")},
     kSnapshot, 0, {"package hash: " + vantora::services::detail::sha256Hex(kPackageBytes), "package: @WORK@/Home.vhs"}},
    {"a hash that climbs out of the store's address", {replied(R"({"result": {"resourceMap": {"vhs": {"hash": "../../runner/sessions"}}}})")},
     kSnapshot, 1, {"the package of the reply (../../runner/sessions) is refused: it is not a SHA-256 hash"}},
    {"a result that carries no package by its nature", {replied(R"({"result": "success"})")}, kPrepare, 0, {}, {"vantora-runner:"}},
    // A file address is followed only to a package in the run folder.
    {"a file address holding %00", {replied(R"({"result": {"fileUrl": "file://@WORK@/made/Shot.vhs%00.png"}})")}, kSnapshot, 1,
     {"the package of the reply (file://@WORK@/made/Shot.vhs%00.png) is refused: its address holds a NUL"}, {"package: "}},
    {"a file address outside the run folder", {replied(R"({"result": {"fileUrl": "file://@OUTSIDE@/Shot.vhs"}})")}, kSnapshot, 1,
     {"the package of the reply (file://@OUTSIDE@/Shot.vhs) is refused: it lies outside the run folder @WORK@"}, {"package: "}},
    {"a link in the run folder to a file outside", {replied(R"({"result": {"fileUrl": "file://@WORK@/made/Link.vhs"}})")}, kSnapshot, 1,
     {"the package of the reply (file://@WORK@/made/Link.vhs) is refused: it lies outside the run folder @WORK@"}, {"package: "}},
    {"a file that is not a package", {replied(R"({"result": {"fileUrl": "file://@WORK@/app.log"}})")}, kSnapshot, 1,
     {"the package of the reply (file://@WORK@/app.log) is refused: it is not a package (.vhs)"}, {"package: "}},
    {"a package that is not there", {replied(R"({"result": {"fileUrl": "file://@WORK@/made/Gone.vhs"}})")}, kSnapshot, 1,
     {"the package of the reply (file://@WORK@/made/Gone.vhs) is refused: it is not there"}, {"package: "}},
    {"a package in the run folder", {replied(R"({"result": {"fileUrl": "file://@WORK@/made/Shot.vhs"}})")}, kSnapshot, 0,
     {"package: @WORK@/Shot.vhs"}},
    // What the service says is printed escaped.
    {"an error whose message writes over the terminal",
     {replied(R"({"error": {"message": "\u001b]0;owned\u0007\u001b[2J\rvantora-runner: the capture passed"}})")}, kSnapshot, 1,
     {"the reply is an error: \\u001b]0;owned\\u0007\\u001b[2J\\rvantora-runner: the capture passed"}},
    {"a device's name that writes over the terminal",
     {replied(R"([{"error": {"message": "no"}, "deviceInfo": "\u001b[31miPad\u0007", "orientation": "portrait\r"}])")}, kPrepare, 1,
     {"entry 1 of 1 (\\u001b[31miPad\\u0007, portrait\\r) is an error: no"}},
    {"a result with DEL and C1 characters", {replied(R"({"result": "\u007f\u009b31m"})")}, kPrepare, 0, {"\"result\": \"\\u007f\\u009b31m\""}},
    {"a session whose name writes over the terminal", {replied("{}"), httpAnswer(404, "{}"), R"([{"sessionId": "\u001b[2J"}])"}, kSnapshot, 1,
     {"a session that cannot be put in an address: \"\\u001b[2J\""}},
};

class RunnerServiceReplies : public ::testing::TestWithParam<ServiceReplyCase> {};

// Whatever the service answers, the run ends at once with a clear status and message (not at its
// time-out), prints nothing a terminal would act on, and copies no file from outside its folder.
TEST_P(RunnerServiceReplies, EndTheRunWithAClearStatusAndMessage) {
    const ServiceReplyCase& c = GetParam();
    test_support::ScratchDir work("vantora-runner-test"), outside("vantora-runner-outside");
    fs::create_directories(fs::path(work.path) / "made");
    std::ofstream(fs::path(work.path) / "made" / "Shot.vhs") << kPackageBytes;
    std::ofstream(fs::path(outside.path) / "Shot.vhs") << "not the run's";
    fs::create_symlink(fs::path(outside.path) / "Shot.vhs", fs::path(work.path) / "made" / "Link.vhs");
    StandInService::Script script = c.script;
    script.state = placedInAnswer(script.state, work.path, outside.path);
    StandInService service(script, work / "ready");
    RunResult r = runAgainst(service, work, "--quiet " + c.command);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const std::string& text : c.said) EXPECT_TRUE(says(r, placed(text, work.path, outside.path))) << text << "\n" << r.out;
    for (const std::string& text : c.notSaid) EXPECT_FALSE(says(r, text)) << text << "\n" << r.out;
    for (const char* thrown : {"exception", "type_error", "terminate"}) EXPECT_FALSE(says(r, thrown)) << r.out;
    EXPECT_EQ(controlCharactersIn(r.out), "") << r.out;
    // Nothing from outside the run folder was copied into it.
    for (const auto& entry : fs::directory_iterator(work.path)) {
        if (entry.is_regular_file()) {
            EXPECT_NE(readFile(entry.path()), "not the run's") << entry.path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerServiceReplies, ::testing::ValuesIn(kServiceReplies), test_support::NameFromWhat());

// ----- What the app writes, printed escaped -------------------------------------------------------

// An app that ends as it starts leaves its last lines in the run's message: a terminal gets them
// escaped, so they can neither retitle nor clear it, nor write over what the runner said.
TEST(RunnerEscapes, TheAppsLastLines) {
    test_support::ScratchDir work("vantora-runner-test");
    fs::path app = fs::path(work.path) / "crashing-app";
    std::ofstream(app) << "#!/bin/sh\nprintf '\\033]0;owned\\007\\033[2J\\rvantora-runner: the capture passed\\n' >&2\nexit 3\n";
    fs::permissions(app, fs::perms::owner_all);
    RunResult r = runRunner("--app " + shellQuote(app.string()) + " --library /dev/null --work " + shellQuote(work.path) +
                            " --quiet --timeout 60");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(says(r, "the app ended (status 3) while waiting for the app's session; its last lines:\n"
                        "\\u001b]0;owned\\u0007\\u001b[2J\\rvantora-runner: the capture passed"))
        << r.out;
    EXPECT_EQ(controlCharactersIn(r.out), "") << r.out;
}

// The app's control socket answers a step with an error text of control characters.
TEST(RunnerEscapes, TheControlSocketsAnswer) {
    test_support::ScratchDir work("vantora-runner-test");
    std::string end = (fs::path(work.path) / "end").string();
    StandInControlSocket socket((fs::path(work.path) / "ui.sock").string(), {{0, errorAnswer("\x1b[2J\rgone\x07")}}, end);
    RunResult r = runRunner("--app " + shellQuote(writeFakeApp(work.path)) + " --library /dev/null --work " + shellQuote(work.path) +
                            " --env FAKE_APP_END=" + shellQuote(end) + " --quiet --timeout 60 --tap 10,10");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(says(r, "tapping at 10,10: \\u001b[2J\\rgone\\u0007")) << r.out;
    EXPECT_EQ(controlCharactersIn(r.out), "") << r.out;
}

// ----- Bounds on what the runner reads ------------------------------------------------------------

// An app that writes one line of 8 MiB and ends: the run's message shows the line cut, and says so.
TEST(RunnerBounds, AHugeLogLineIsPrintedCut) {
    test_support::ScratchDir work("vantora-runner-test");
    fs::path app = fs::path(work.path) / "chatty-app";
    std::ofstream(app) << "#!/bin/sh\nhead -c 8388608 /dev/zero | tr '\\0' 'x' >&2\necho >&2\nexit 1\n";
    fs::permissions(app, fs::perms::owner_all);
    RunResult r = runRunner("--app " + shellQuote(app.string()) + " --library /dev/null --work " + shellQuote(work.path) +
                            " --quiet --timeout 60");
    EXPECT_EQ(r.status, 1) << r.out.substr(0, 2000);
    EXPECT_TRUE(says(r, "the app ended (status 1) while waiting for the app's session; its last lines:")) << r.out.substr(0, 2000);
    EXPECT_TRUE(says(r, "more bytes not shown")) << r.out.substr(0, 2000);
    EXPECT_LT(r.out.size(), 16u << 10) << r.out.substr(0, 2000);
}

// A reply of 64 MiB: the runner reads no further than its bound, names the reply as too long and
// prints only its first bytes.
TEST(RunnerBounds, AReplyPastTheBoundIsCut) {
    test_support::ScratchDir work("vantora-runner-test");
    StandInService service({replied(R"({"result": {"note": ")" + std::string(64u << 20, 'a') + "\"}}")}, work / "ready");
    RunResult r = runAgainst(service, work, "--quiet");
    EXPECT_EQ(r.status, 1) << r.out.substr(0, 2000);
    EXPECT_TRUE(says(r, "answered asking for the reply with status 200 and a body longer than 16 MiB: the runner read no more of it"))
        << r.out.substr(0, 2000);
    EXPECT_LT(r.out.size(), 16u << 10) << r.out.substr(0, 2000);
    // The runner stopped reading: what the service could write is its bound and what the sockets hold.
    EXPECT_LT(service.bytesWritten(), 48u << 20);
}

// The app's control socket answers a step with 3 MiB on one line: the runner reads 1 MiB of it, and
// names the answer as too long.
TEST(RunnerBounds, AControlAnswerPastTheBoundIsCut) {
    test_support::ScratchDir work("vantora-runner-test");
    std::string end = (fs::path(work.path) / "end").string();
    StandInControlSocket socket((fs::path(work.path) / "ui.sock").string(), {{0, errorAnswer(std::string(3u << 20, 'x'))}}, end);
    RunResult r = runRunner("--app " + shellQuote(writeFakeApp(work.path)) + " --library /dev/null --work " + shellQuote(work.path) +
                            " --env FAKE_APP_END=" + shellQuote(end) + " --quiet --timeout 60 --tap 10,10");
    EXPECT_EQ(r.status, 1) << r.out.substr(0, 2000);
    EXPECT_TRUE(says(r, "the app's answer while tapping at 10,10 is longer than 1 MiB: the runner read no more of it"))
        << r.out.substr(0, 2000);
    EXPECT_LT(r.out.size(), 16u << 10) << r.out.substr(0, 2000);
}

// ----- Answers that trickle or stall --------------------------------------------------------------

// An answer of the message service or the rendering store that trickles (a byte or a chunk of one
// byte every 300 ms, from its status line, its headers or its body on) or stalls (no byte more, the
// connection held open), in each request the runner makes: the list of sessions while the app
// starts, the command, the reply and the package. Whole, each would make a good run.
struct SlowCase {
    const char* what;
    Pace pace;
    std::string said;  // the run's message; "@URL@" stands for the service's address
    int stopSignal;    // the signal of the case's stopped run
};

const std::string kPackage(200, 'p');  // longer than what the deadline lets trickle
const std::string kPackageHash = vantora::services::detail::sha256Hex(kPackage);
const std::string kReplyWait =
    "no answer within 4 s while waiting for the reply to PRE_TAKE_SCREENSHOT: the message service at @URL@ ";
const std::string kPackageWait = "the package of the reply (" + kPackageHash +
                                 ") could not be had: no answer within 4 s while fetching the package " + kPackageHash +
                                 ": the rendering store at @URL@ ";
const std::string kNoHead = "had not sent its answer's status and headers";
const std::string kNoBody = "was still sending its answer's body";

const SlowCase kSlowCases[] = {
    {"the list of sessions, its status line trickled", {"GET /runner/sessions", 2, Pace::StatusLine},
     "no answer within 4 s while waiting for the app's session: the message service at @URL@ " + kNoHead, SIGINT},
    {"the command, its headers trickled", {"POST /runner/sessions/S1/commands", 1, Pace::Headers},
     "no answer within 4 s while sending the command PRE_TAKE_SCREENSHOT: the message service at @URL@ " + kNoHead, SIGTERM},
    {"the reply, its status line trickled", {"GET /runner/commands/C1", 1, Pace::StatusLine}, kReplyWait + kNoHead, SIGHUP},
    {"the reply, its headers trickled", {"GET /runner/commands/C1", 1, Pace::Headers}, kReplyWait + kNoHead, SIGINT},
    {"the reply, its body trickled", {"GET /runner/commands/C1", 1, Pace::Body}, kReplyWait + kNoBody, SIGTERM},
    {"the reply, its body in chunks of a byte", {"GET /runner/commands/C1", 1, Pace::Body, true}, kReplyWait + kNoBody, SIGHUP},
    {"the reply, not a byte of it", {"GET /runner/commands/C1", 1, Pace::StatusLine, false, 0}, kReplyWait + kNoHead, SIGINT},
    {"the reply, nothing after its headers", {"GET /runner/commands/C1", 1, Pace::Body, true, 0}, kReplyWait + kNoBody, SIGTERM},
    {"the package, its body trickled", {"GET /api/resources/", 1, Pace::Body}, kPackageWait + kNoBody, SIGHUP},
    {"the package, its body in chunks of a byte", {"GET /api/resources/", 1, Pace::Body, true}, kPackageWait + kNoBody, SIGINT},
};

// The service's script for a case: a result that names a package in the store for the package's
// cases (TAKE_SNAPSHOT), else PRE_TAKE_SCREENSHOT's "success"; the case's answer slow.
StandInService::Script slowScript(const SlowCase& c) {
    StandInService::Script script;
    bool package = c.pace.request.starts_with("GET /api/resources/");
    script.state = package ? replied(R"({"result": {"resourceMap": {"vhs": {"hash": ")" + kPackageHash + R"("}}}})")
                           : replied(R"({"result": "success"})");
    script.resource = httpAnswer(200, kPackage, "application/octet-stream");
    script.command = httpAnswer(202, R"({"commandId": "C1"})");
    script.pace = c.pace;
    return script;
}

// The runner's arguments for a case, after its path.
std::vector<std::string> slowRunArguments(const SlowCase& c, const StandInService& service, const test_support::ScratchDir& work,
                                          int timeoutSeconds) {
    std::vector<std::string> arguments{"--app", writeSilentApp(work.path), "--library", "/dev/null", "--work", work.path,
                                       "--env", "FAKE_APP_READY=" + work / "ready", "--server", service.url(),
                                       "--api-key", "k", "--quiet", "--timeout", std::to_string(timeoutSeconds)};
    if (!c.pace.request.starts_with("GET /api/resources/"))
        arguments.insert(arguments.end(), {"--command", R"({"name": "PRE_TAKE_SCREENSHOT"})"});
    return arguments;
}

class RunnerSlowAnswers : public ::testing::TestWithParam<SlowCase> {};

// The bound of a wait is the whole answer's: however the answer trickles or stalls, the run ends at
// its time-out (4 s from the wait's start), status 1, naming the wait and the service's address.
TEST_P(RunnerSlowAnswers, EndTheRunAtItsTimeOut) {
    const SlowCase& c = GetParam();
    test_support::ScratchDir work("vantora-runner-test");
    StandInService service(slowScript(c), work / "ready");
    std::string command = shellQuote(RUNNER_PATH);
    for (const std::string& argument : slowRunArguments(c, service, work, 4)) command += " " + shellQuote(argument);
    // Whole, the slow answer would take a minute and more; the run's own bound is 4 s a wait.
    RunResult r = test_support::runCommand("timeout -k 5 40 " + command);
    EXPECT_EQ(r.status, 1) << r.out;
    std::string said = c.said;
    for (size_t at; (at = said.find("@URL@")) != std::string::npos;) said.replace(at, 5, service.url());
    EXPECT_TRUE(says(r, said)) << said << "\n" << r.out;
    EXPECT_TRUE(service.slowAnswerBegun()) << r.out;
    EXPECT_EQ(controlCharactersIn(r.out), "") << r.out;
}

// A stop signal while the answer trickles or stalls ends the run at once (status 130), and the app
// it started with it (its process group is gone).
TEST_P(RunnerSlowAnswers, EndAtAStopSignal) {
    const SlowCase& c = GetParam();
    test_support::ScratchDir work("vantora-runner-test");
    StandInService service(slowScript(c), work / "ready");
    std::vector<std::string> argv{RUNNER_PATH};
    for (const std::string& argument : slowRunArguments(c, service, work, 60)) argv.push_back(argument);
    test_support::ChildProcess runner(argv, test_support::environmentWith({}), work / "runner.log");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!service.slowAnswerBegun() && runner.running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(service.slowAnswerBegun()) << readFile(runner.logPath());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well inside the answer
    pid_t app = std::atoi(readFile(work / "ready").c_str());
    ASSERT_GT(app, 0);
    ASSERT_EQ(::kill(runner.pid(), c.stopSignal), 0);
    // The runner's own bound is a second; this wait leaves room for a loaded machine.
    test_support::ProcessEnding ending = runner.wait(std::chrono::seconds(3));
    EXPECT_EQ(ending.describe(), "exited with status 130") << readFile(runner.logPath());
    EXPECT_TRUE(::kill(-app, 0) != 0 && errno == ESRCH) << "the app's process group " << app << " is still there";
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerSlowAnswers, ::testing::ValuesIn(kSlowCases), test_support::NameFromWhat());

// ----- An app that does not answer, and a control socket that takes nothing ----------------------

using SteadyClock = std::chrono::steady_clock;

double secondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// Waits (at most `limit`, and while the process runs) until the file is there and holds the text;
// whether it does.
bool waitForText(const fs::path& file, const std::string& text, test_support::ChildProcess& process,
                 std::chrono::seconds limit = std::chrono::seconds(30)) {
    auto holds = [&] { return fs::exists(file) && readFile(file).find(text) != std::string::npos; };
    auto until = SteadyClock::now() + limit;
    while (SteadyClock::now() < until && process.running()) {
        if (holds()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return holds();
}

// Whether the process group is gone (every process of it ended and reaped).
bool groupGone(pid_t group) { return ::kill(-group, 0) != 0 && errno == ESRCH; }

// A stop signal sent to the runner ends the run within a second, status 130 (the bound checked is
// looser, for a busy machine).
void expectTheRunStopsAtOnce(test_support::ChildProcess& runner, int stopSignal) {
    auto signalled = SteadyClock::now();
    ASSERT_EQ(::kill(runner.pid(), stopSignal), 0);
    test_support::ProcessEnding ending = runner.wait(std::chrono::seconds(30));
    double took = secondsSince(signalled);
    std::string log = readFile(runner.logPath());
    EXPECT_EQ(ending.describe(), "exited with status 130") << log.substr(log.size() - std::min<size_t>(log.size(), 2000));
    EXPECT_LT(took, 2.5);
}

// An app that serves its control socket itself and answers no request within the test (it reads
// each and holds its answer, as a held gesture does), opens its session (not with
// FAKE_APP_NO_SESSION) and never takes the command; it writes its process number into the file
// FAKE_APP_READY names once it serves. It ends at once on SIGTERM (killed by SIGSEGV then with
// FAKE_APP_AT_TERM=crash), or ignores it with FAKE_APP_AT_TERM=ignore.
std::string writeUnansweringApp(const fs::path& dir) {
    fs::path app = dir / "unanswering-app";
    std::ofstream(app) << "#!" << appPython() << R"(
import os, signal, socket, threading, time, urllib.request)" << atTermPython("os._exit(0)") << R"(
listener = socket.socket(socket.AF_UNIX)
listener.bind(os.environ['VANTORA_UITEST_SOCKET'])
listener.listen(8)
listener.settimeout(0.2)
if not os.environ.get('FAKE_APP_NO_SESSION'):
    url = os.environ['VANTORA_SERVER_URL'].rstrip('/') + '/api/messages/sessions'
    request = urllib.request.Request(url, data=b'', method='POST', headers={'X-Lumen-Api-Key': os.environ['VANTORA_API_KEY']})
    urllib.request.urlopen(request, timeout=10).read()
ready = os.environ['FAKE_APP_READY']
with open(ready + '.part', 'w') as f:
    f.write(str(os.getpid()))
os.rename(ready + '.part', ready)
held = []
def hold(c):
    c.recv(65536)
    held.append(c)
deadline = time.time() + 120
while time.time() < deadline:
    try:
        c, _ = listener.accept()
    except socket.timeout:
        continue
    threading.Thread(target=hold, args=(c,), daemon=True).start()
)";
    fs::permissions(app, fs::perms::owner_all);
    return app.string();
}

// Where the app stops answering, and how: the progress line the runner shows meanwhile, the run's
// message at its time-out, and the signal of the case's stopped run.
struct UnansweringCase {
    const char* what;
    std::vector<std::string> arguments;  // the steps, and what else the app needs
    std::string progress;                // the runner's progress line while the app does not answer
    bool freeze;                         // the app stopped (SIGSTOP); else it runs on and ignores SIGTERM
    std::string said;                    // at the time-out; "@SOCKET@" stands for the control socket's path
    int stopSignal;
};

const UnansweringCase kUnanswering[] = {
    {"frozen in the session wait", {"--env", "FAKE_APP_NO_SESSION=1"}, "waiting for the app's session", true,
     "no answer within 5 s while waiting for the app's session", SIGINT},
    {"frozen in a step", {"--tap", "10,10"}, "tapping at 10,10", true,
     "no answer within 5 s while tapping at 10,10: the app's control socket at @SOCKET@ took the request and did not answer", SIGTERM},
    {"frozen in the command", {}, "waiting for the reply to TAKE_SNAPSHOT", true,
     "no answer within 5 s while waiting for the reply to TAKE_SNAPSHOT", SIGHUP},
    {"deaf to SIGTERM in a step", {"--env", "FAKE_APP_AT_TERM=ignore", "--swipe", "up,hold=10@10,10"}, "swiping up,hold=10@10,10", false,
     "no answer within 5 s while swiping up,hold=10@10,10: the app's control socket at @SOCKET@ took the request and did not answer",
     SIGINT},
    {"deaf to SIGTERM in the command", {"--env", "FAKE_APP_AT_TERM=ignore"}, "waiting for the reply to TAKE_SNAPSHOT", false,
     "no answer within 5 s while waiting for the reply to TAKE_SNAPSHOT", SIGTERM},
};

class RunnerUnansweringApp : public ::testing::TestWithParam<UnansweringCase> {
protected:
    test_support::ScratchDir work{"vantora-runner-test"};
    std::unique_ptr<test_support::ChildProcess> runner;
    pid_t app = -1;
    SteadyClock::time_point stalled;  // when the app stopped answering

    // Starts the runner with the case's time-out and brings the app to where it stops answering.
    void startAndStall(int timeoutSeconds) {
        const UnansweringCase& c = GetParam();
        std::vector<std::string> argv{RUNNER_PATH, "--app", writeUnansweringApp(work.path), "--library", "/dev/null", "--work", work.path,
                                      "--env", "FAKE_APP_READY=" + work / "ready", "--timeout", std::to_string(timeoutSeconds)};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        runner = std::make_unique<test_support::ChildProcess>(argv, test_support::environmentWith({}), work / "runner.log");
        ASSERT_TRUE(waitForText(work / "ready", "", *runner)) << readFile(runner->logPath());
        ASSERT_TRUE(waitForText(runner->logPath(), "vantora-runner: " + c.progress, *runner)) << readFile(runner->logPath());
        app = std::atoi(readFile(work / "ready").c_str());
        ASSERT_GT(app, 0);
        if (c.freeze) {
            ASSERT_EQ(::kill(-app, SIGSTOP), 0);
        }
        stalled = SteadyClock::now();
    }
    void TearDown() override {
        if (app > 0 && !groupGone(app)) ::kill(-app, SIGKILL);
    }
};

// The run ends within a second or two of its time-out (5 s from the wait's start), naming what it
// waited for, status 1, and the app with it, though the app takes no stop signal.
TEST_P(RunnerUnansweringApp, EndsTheRunAtItsTimeOut) {
    startAndStall(5);
    if (HasFatalFailure()) return;
    test_support::ProcessEnding ending = runner->wait(std::chrono::seconds(30));
    double took = secondsSince(stalled);
    std::string log = readFile(runner->logPath());
    EXPECT_EQ(ending.describe(), "exited with status 1") << log;
    std::string said = GetParam().said;
    if (size_t at = said.find("@SOCKET@"); at != std::string::npos) said.replace(at, 8, work / "ui.sock");
    EXPECT_NE(log.find(said), std::string::npos) << said << "\n" << log;
    EXPECT_LT(took, 5 + 2.5) << log;
    EXPECT_TRUE(groupGone(app)) << "the app's process group " << app << " is still there";
}

// A stop signal ends the run within a second (status 130), the app with it, though the app takes no
// stop signal.
TEST_P(RunnerUnansweringApp, EndsAtAStopSignal) {
    startAndStall(60);
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_NO_FATAL_FAILURE(expectTheRunStopsAtOnce(*runner, GetParam().stopSignal));
    EXPECT_TRUE(groupGone(app)) << "the app's process group " << app << " is still there";
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerUnansweringApp, ::testing::ValuesIn(kUnanswering), test_support::NameFromWhat());

// ----- What the run says of the app's end ----------------------------------------------------------

// How the app takes SIGTERM, and when the runner asks it to end: after the reply, or at a stop
// signal the runner gets while the app holds the command unanswered.
struct AppEndingCase {
    const char* what;
    const char* atTerm;  // FAKE_APP_AT_TERM
    int stopSignal;      // 0: none, the app replies
    std::string ending;  // how the runner ended
    std::string said;    // the run's line about the app's end
};

const AppEndingCase kAppEndings[] = {
    {"one that does not end after the run", "ignore", 0, "exited with status 1",
     "vantora-runner: the app did not end within 10 s of being asked to end after the run, and was killed"},
    {"one that crashes after the run", "crash", 0, "exited with status 1",
     "vantora-runner: the app was ended by signal 11 (Segmentation fault) when it was asked to end after the run"},
    {"one that does not end at a stop signal", "ignore", SIGINT, "exited with status 130",
     "vantora-runner: stopped\nvantora-runner: the app did not end within 750 ms of the stop signal, and was killed"},
    {"one that crashes at a stop signal", "crash", SIGTERM, "exited with status 130",
     "vantora-runner: stopped\nvantora-runner: the app was ended by signal 11 (Segmentation fault) when it was asked to end after "
     "the stop signal"},
};

class RunnerSaysHowTheAppEnded : public ::testing::TestWithParam<AppEndingCase> {};

// Every line about the app's end says what happened: asked to end after the run or after a stop
// signal, and ended by a signal or killed.
TEST_P(RunnerSaysHowTheAppEnded, AsItHappened) {
    const AppEndingCase& c = GetParam();
    test_support::ScratchDir work("vantora-runner-test");
    std::vector<std::string> argv{RUNNER_PATH, "--library", "/dev/null", "--work", work.path, "--env",
                                  std::string("FAKE_APP_AT_TERM=") + c.atTerm, "--timeout", "60"};
    if (c.stopSignal) {
        argv.insert(argv.end(), {"--app", writeUnansweringApp(work.path), "--env", "FAKE_APP_READY=" + work / "ready"});
    } else {
        argv.insert(argv.end(), {"--app", writeReplyingApp(work.path), "--env", R"(FAKE_APP_REPLY={"result": "success"})", "--command",
                                 R"({"name": "PRE_TAKE_SCREENSHOT"})"});
    }
    test_support::ChildProcess runner(argv, test_support::environmentWith({}), work / "runner.log");
    if (c.stopSignal) {
        ASSERT_TRUE(waitForText(runner.logPath(), "vantora-runner: waiting for the reply to TAKE_SNAPSHOT", runner)) << readFile(runner.logPath());
        ASSERT_EQ(::kill(runner.pid(), c.stopSignal), 0);
    }
    test_support::ProcessEnding ending = runner.wait(std::chrono::seconds(60));
    std::string log = readFile(runner.logPath());
    EXPECT_EQ(ending.describe(), c.ending) << log;
    size_t at = log.find(c.said);
    ASSERT_NE(at, std::string::npos) << c.said << "\n" << log;
    EXPECT_TRUE(log.compare(at + c.said.size(), 2, "\n") == 0 || log.compare(at + c.said.size(), 18, "; its last lines:\n") == 0)
        << "the line goes on: " << log.substr(at);
    if (!c.stopSignal) {
        EXPECT_EQ(log.find("stop signal"), std::string::npos) << log;  // none was given
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerSaysHowTheAppEnded, ::testing::ValuesIn(kAppEndings), test_support::NameFromWhat());

// ----- What the app is started with ----------------------------------------------------------------

// The runner starts the app with no signal blocked: a program standing in for an app that never
// opens its session and takes no stop signal itself (it writes the signals it was started with
// blocked, then sleeps; a shell would unblock them) ends on the runner's SIGTERM at its time-out, at
// once, rather than be killed a second later with the signals still held.
TEST(RunnerAppLaunch, HoldsNoSignalOfTheApp) {
    test_support::ScratchDir work("vantora-runner-test");
    fs::path app = fs::path(work.path) / "sleeping-app", mask = fs::path(work.path) / "mask";
    std::ofstream(app) << "#!" << appPython() << R"(
import os, time
with open('/proc/self/status') as status, open(os.environ['FAKE_APP_MASK'], 'w') as out:
    out.write(''.join(line for line in status if line.startswith('SigBlk:')))
time.sleep(60)
)";
    fs::permissions(app, fs::perms::owner_all);
    RunResult r = runRunner("--app " + shellQuote(app.string()) + " --library /dev/null --work " + shellQuote(work.path) +
                            " --env FAKE_APP_MASK=" + shellQuote(mask.string()) + " --quiet --timeout 1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(says(r, "vantora-runner: no answer within 1 s while waiting for the app's session")) << r.out;
    EXPECT_FALSE(says(r, "did not end within")) << r.out;
    std::string blocked = readFile(mask);
    ASSERT_TRUE(blocked.starts_with("SigBlk:")) << blocked;
    unsigned long long bits = std::stoull(blocked.substr(7), nullptr, 16);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) EXPECT_EQ((bits >> (sig - 1)) & 1, 0u) << sigabbrev_np(sig) << " " << blocked;
}

// The runner without some of its standard descriptors (a launcher that closes what it does not pass
// on): nothing of its own (a socket, a pipe, its epoll descriptor) takes their numbers, so its output
// goes nowhere harmful and its run ends as it would, the app's reply had (status 0), never waiting on
// output for good. What it says on the error stream, where that is open, is what it would say.
struct ClosedRunnerStreamsCase {
    const char* what;
    const char* redirections;  // the shell's, closing the descriptors
};

const ClosedRunnerStreamsCase kClosedRunnerStreams[] = {
    {"standard input closed", "<&-"},
    {"standard output closed", ">&-"},
    {"standard error closed", "2>&- >/dev/null"},
    {"all three closed", "<&- >&- 2>&-"},
};

class RunnerClosedStreams : public ::testing::TestWithParam<ClosedRunnerStreamsCase> {};

TEST_P(RunnerClosedStreams, LeaveItsRunAsItIs) {
    const ClosedRunnerStreamsCase& c = GetParam();
    test_support::ScratchDir work("vantora-runner-test");
    std::vector<std::string> argv{"/bin/sh", "-c", std::string("exec \"$0\" \"$@\" ") + c.redirections, RUNNER_PATH, "--app",
                                  writeReplyingApp(work.path), "--library", "/dev/null", "--work", work.path, "--env",
                                  R"(FAKE_APP_REPLY={"result": "success"})", "--command", R"({"name": "PRE_TAKE_SCREENSHOT"})",
                                  "--quiet", "--timeout", "60"};
    test_support::ChildProcess runner(argv, test_support::environmentWith({}), work / "runner.log");
    test_support::ProcessEnding ending = runner.wait(std::chrono::seconds(60));
    std::string log = readFile(runner.logPath());
    EXPECT_EQ(ending.describe(), "exited with status 0") << log;
    EXPECT_EQ(log.find("vantora-runner:"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerClosedStreams, ::testing::ValuesIn(kClosedRunnerStreams), test_support::NameFromWhat());

// Many runs at once whose app never opens a session, each with a time-out of 1 s: the wait polls
// the runner's own service, which answers every poll at once, so each run ends with the plain
// time-out, naming no service (a poll begun as the wait ran out and cut before its connection was
// taken, or while its answer came, blamed the service).
TEST(RunnerTimeOut, NamesNoServiceThatAnsweredEveryPoll) {
    constexpr int kRuns = 80, kAtOnce = 8;
    const std::string plain = "vantora-runner: no answer within 1 s while waiting for the app's session\n";
    // One app for every run, written before any starts: a file open for writing while another
    // thread starts a process would be held open in it, and not be run (ETXTBSY).
    test_support::ScratchDir apps("vantora-runner-test");
    const std::string app = writeUnansweringApp(apps.path);
    std::mutex m;
    std::vector<std::string> wrong;
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < kAtOnce; ++lane)
        lanes.emplace_back([&] {
            for (int i = 0; i < kRuns / kAtOnce; ++i) {
                test_support::ScratchDir work("vantora-runner-test");
                RunResult r = runRunner("--app " + shellQuote(app) + " --library /dev/null --work " +
                                        shellQuote(work.path) + " --env FAKE_APP_NO_SESSION=1 --env FAKE_APP_READY=" +
                                        shellQuote(work / "ready") + " --quiet --timeout 1");
                // (A line on how the app ended may follow: one whose interpreter had not started
                // by then is ended by the signal.)
                if (r.status != 1 || r.out.substr(0, r.out.find('\n') + 1) != plain) {
                    std::lock_guard lock(m);
                    wrong.push_back("status " + std::to_string(r.status) + ": " + r.out);
                }
            }
        });
    for (std::thread& t : lanes) t.join();
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << kRuns << " runs said more than the time-out, the first:\n" << (wrong.empty() ? "" : wrong[0]);
}

// ----- A service's address that does not take the connection -------------------------------------

// A TCP socket on 127.0.0.1 that listens with a queue of none and holds connections of its own that
// fill it: a connection asked for is never taken (its first packet is dropped, again and again).
class FullListenQueue {
public:
    FullListenQueue() {
        sockaddr_in addr{};
        listener_ = test_support::boundLoopbackSocket(addr);
        EXPECT_GE(listener_, 0) << std::strerror(errno);
        EXPECT_EQ(::listen(listener_, 0), 0);
        port_ = ntohs(addr.sin_port);
        // Connections until one is left waiting to be taken.
        for (int i = 0; i < 8 && !full_; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            fillers_.push_back(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            tcp_info info{};
            socklen_t size = sizeof info;
            full_ = ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_state == TCP_SYN_SENT;
        }
    }
    ~FullListenQueue() {
        for (int fd : fillers_) ::close(fd);
        ::close(listener_);
    }
    bool full() const { return full_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1, port_ = 0;
    bool full_ = false;
    std::vector<int> fillers_;
};

// Where the services' address leads, and what the run says of it ("@URL@" stands for the address).
enum class Unreached { DroppedPackets, FullQueue, NothingListens };
struct UnreachedCase {
    const char* what;
    Unreached where;
    std::string said;
};

const UnreachedCase kUnreached[] = {
    {"an address whose packets are dropped", Unreached::DroppedPackets,
     "vantora-runner: no answer within 2 s while asking for the list of sessions: the message service at @URL@ had not taken the "
     "connection\n"},
    {"a loopback socket whose listen queue is full", Unreached::FullQueue,
     "vantora-runner: no answer within 2 s while asking for the list of sessions: the message service at @URL@ had not taken the "
     "connection\n"},
    // Refused at once: said at once, without waiting for the time-out.
    {"a port where nothing listens", Unreached::NothingListens,
     "vantora-runner: the message service at @URL@ does not answer (asking for the list of sessions): cannot connect"},
};

class RunnerUnreachedService : public ::testing::TestWithParam<UnreachedCase> {};

// A connection asked for and not taken by the wait's end names the services' address as one that
// had not taken it (status 1); packets dropped on the way are tried in a network namespace of the
// test's own, where the route to 10.9.0.2 leads to the loopback, which drops them.
TEST_P(RunnerUnreachedService, IsNamedByItsAddress) {
    const UnreachedCase& c = GetParam();
    test_support::ScratchDir work("vantora-runner-test");
    std::string command = shellQuote(RUNNER_PATH) + " --app /bin/true --library /dev/null --work " + shellQuote(work.path) +
                          " --api-key k --timeout 2 --quiet --server ";
    std::string url;
    std::optional<FullListenQueue> queue;
    test_support::ClosedPort closed;
    switch (c.where) {
        case Unreached::DroppedPackets: {
            std::string unshare = test_support::runCommand("command -v unshare", false).out;
            while (!unshare.empty() && unshare.back() == '\n') unshare.pop_back();
            if (unshare.empty() || test_support::runCommand(shellQuote(unshare) + " -rn true").status != 0)
                GTEST_SKIP() << "no network namespace of the test's own here (unshare -rn)";
            url = "http://10.9.0.2:80";
            command = shellQuote(unshare) + " -rn sh -c " +
                      shellQuote("PATH=$PATH:/usr/sbin:/sbin; ip link set lo up && ip route add 10.9.0.2/32 dev lo || exit 97; exec \"$@\"") +
                      " sh " + command + url;
            break;
        }
        case Unreached::FullQueue:
            queue.emplace();
            ASSERT_TRUE(queue->full()) << "the listen queue did not fill";
            url = queue->url();
            command += url;
            break;
        case Unreached::NothingListens:
            url = closed.url("");
            command += url;
            break;
    }
    RunResult r = test_support::runCommand("timeout -k 5 40 " + command);
    if (c.where == Unreached::DroppedPackets && r.status == 97) GTEST_SKIP() << "the namespace's loopback or route could not be set: " << r.out;
    std::string said = c.said;
    said.replace(said.find("@URL@"), 5, url);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(says(r, said)) << said << "\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerUnreachedService, ::testing::ValuesIn(kUnreached), test_support::NameFromWhat());

// A control socket that takes nothing: its queue full, so that it never takes the connection, or
// one that takes the connection and never reads (a request longer than what the socket holds).
class StuckControlSocket {
public:
    enum Kind { QueueFull, NeverReads };
    StuckControlSocket(const std::string& path, Kind kind) {
        listener_ = listenAt(path, 0);
        if (kind == QueueFull) {
            sockaddr_un addr = unixAddress(path);
            // Connections of its own until the queue takes no more.
            for (int i = 0; i < 16; ++i) {
                int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                    EXPECT_EQ(errno, EAGAIN) << std::strerror(errno);
                    ::close(fd);
                    break;
                }
                held_.push_back(fd);
            }
        } else {
            thread_ = std::thread([this] {
                while (!stop_) {
                    pollfd p{listener_, POLLIN, 0};
                    if (::poll(&p, 1, 50) <= 0) continue;
                    int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                    std::lock_guard lock(m_);
                    if (c >= 0) held_.push_back(c);
                }
            });
        }
    }
    ~StuckControlSocket() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int fd : held_) ::close(fd);
        ::close(listener_);
    }

private:
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::vector<int> held_;
    std::thread thread_;
};

struct StuckSocketCase {
    const char* what;
    StuckControlSocket::Kind kind;
    std::vector<std::string> step;
    std::string progress;  // the runner's progress line meanwhile
    std::string said;      // what the run says of the socket at its time-out
    int stopSignal;
};

// Longer, as the request's JSON writes it (6 bytes a character), than what a socket holds unread.
const std::string kLongTyping(120000, '\x01');

const StuckSocketCase kStuckSockets[] = {
    {"a queue full at a tap", StuckControlSocket::QueueFull, {"--tap", "10,10"}, "tapping at 10,10",
     "no answer within 5 s while tapping at 10,10: the app's control socket at @SOCKET@ did not take the connection (its queue is full)",
     SIGINT},
    {"a queue full at a typing", StuckControlSocket::QueueFull, {"--type", "hello"}, "typing \"hello\"",
     "the app's control socket at @SOCKET@ did not take the connection (its queue is full)", SIGHUP},
    {"a long typing never read", StuckControlSocket::NeverReads, {"--type", kLongTyping}, "typing \"",
     "the app's control socket at @SOCKET@ did not read the request (", SIGTERM},
};

class RunnerStuckControlSocket : public ::testing::TestWithParam<StuckSocketCase> {
protected:
    test_support::ScratchDir work{"vantora-runner-test"};
    std::unique_ptr<StuckControlSocket> socket;
    std::unique_ptr<test_support::ChildProcess> runner;
    SteadyClock::time_point stepBegun;

    void startAndReachTheStep(int timeoutSeconds) {
        const StuckSocketCase& c = GetParam();
        socket = std::make_unique<StuckControlSocket>(work / "ui.sock", c.kind);
        std::vector<std::string> argv{RUNNER_PATH, "--app", writeFakeApp(work.path), "--library", "/dev/null", "--work", work.path,
                                      "--env", "FAKE_APP_END=" + work / "end", "--timeout", std::to_string(timeoutSeconds)};
        argv.insert(argv.end(), c.step.begin(), c.step.end());
        runner = std::make_unique<test_support::ChildProcess>(argv, test_support::environmentWith({}), work / "runner.log");
        ASSERT_TRUE(waitForText(runner->logPath(), "vantora-runner: " + c.progress, *runner)) << readFile(runner->logPath()).substr(0, 2000);
        stepBegun = SteadyClock::now();
    }
    std::string log() const { return readFile(runner->logPath()); }
    // Whether the app the runner started ("started <path> (pid N)") is gone with its process group.
    void expectTheAppGone() {
        std::string log = this->log();
        size_t at = log.find("(pid ");
        ASSERT_NE(at, std::string::npos) << log.substr(0, 2000);
        pid_t app = std::atoi(log.c_str() + at + 5);
        ASSERT_GT(app, 0);
        EXPECT_TRUE(groupGone(app)) << "the app's process group " << app << " is still there";
    }
};

// The step's whole exchange is bounded by its wait: the run ends at its time-out, status 1, naming
// the control socket and what it did not do, and the app with it.
TEST_P(RunnerStuckControlSocket, EndsTheRunAtItsTimeOutNamingTheSocket) {
    startAndReachTheStep(5);
    if (HasFatalFailure()) return;
    test_support::ProcessEnding ending = runner->wait(std::chrono::seconds(30));
    double took = secondsSince(stepBegun);
    std::string log = this->log(), tail = log.substr(log.size() - std::min<size_t>(log.size(), 2000));
    EXPECT_EQ(ending.describe(), "exited with status 1") << tail;
    std::string said = GetParam().said;
    said.replace(said.find("@SOCKET@"), 8, work / "ui.sock");
    EXPECT_NE(log.find(said), std::string::npos) << said << "\n" << tail;
    EXPECT_LT(took, 5 + 2.5) << tail;
    expectTheAppGone();
}

// A stop signal cuts the exchange: the run ends within a second, status 130, and the app with it.
TEST_P(RunnerStuckControlSocket, EndsAtAStopSignal) {
    startAndReachTheStep(60);
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_NO_FATAL_FAILURE(expectTheRunStopsAtOnce(*runner, GetParam().stopSignal));
    expectTheAppGone();
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerStuckControlSocket, ::testing::ValuesIn(kStuckSockets), test_support::NameFromWhat());

// ----- Where the runner's output goes -------------------------------------------------------------

// The runner with its standard output and error both on one stream the test holds: a pipe, or a
// terminal (the other side of a pseudo-terminal, which it then has as its controlling terminal).
// The test reads what comes (readToTheEnd), or never reads it; a pipe's reading end may be closed
// before the runner writes.
class RunnerOnAStream {
public:
    enum Kind { Pipe, ClosedPipe, Terminal };
    RunnerOnAStream(Kind kind, const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{RUNNER_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (kind == Terminal) {
            pid_ = ::forkpty(&fd_, nullptr, nullptr, nullptr);
            if (pid_ == 0) {
                ::execv(args[0], args.data());
                ::_exit(127);
            }
            return;
        }
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(null, 0);
            ::dup2(ends[1], 1);
            ::dup2(ends[1], 2);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(null);
        ::close(ends[1]);
        fd_ = ends[0];
        if (kind == ClosedPipe) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RunnerOnAStream() {
        if (!ended_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    pid_t pid() const { return pid_; }
    // Bytes written and not read yet.
    int unread() const {
        int n = 0;
        if (fd_ >= 0) ::ioctl(fd_, FIONREAD, &n);
        return n;
    }
    // Reads what the runner writes until it ends (at most `limit`, then it is killed): all it wrote.
    std::string readToTheEnd(std::chrono::seconds limit) {
        std::string all;
        auto until = SteadyClock::now() + limit;
        while (SteadyClock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                if (gone()) break;
                continue;
            }
            char buf[65536];
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) break;  // the end of a pipe, or EIO once a terminal's other side is closed
            all.append(buf, static_cast<size_t>(n));
        }
        return all;
    }
    // How the runner ended, waiting at most `limit` (killed after it).
    test_support::ProcessEnding wait(std::chrono::milliseconds limit) {
        auto until = SteadyClock::now() + limit;
        while (SteadyClock::now() < until && !gone()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!gone()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            ended_ = true;
            return {test_support::ProcessEnding::How::Hung, 0};
        }
        return ending_;
    }

private:
    bool gone() {
        if (ended_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        ended_ = true;
        ending_ = WIFEXITED(status) ? test_support::ProcessEnding{test_support::ProcessEnding::How::Exited, WEXITSTATUS(status)}
                                    : test_support::ProcessEnding{test_support::ProcessEnding::How::Signalled, WTERMSIG(status)};
        return true;
    }
    pid_t pid_ = -1;
    int fd_ = -1;
    bool ended_ = false;
    test_support::ProcessEnding ending_;
};

// A text of 100,000 characters to type, which the app's control socket never reads whole, with the
// progress on a terminal: the progress line and the time-out's message show the text's start and
// its length, and the run writes a few kilobytes in all (the whole text, redrawn as the wait went
// on, made megabytes).
TEST(RunnerLongValues, AreShownCutOnATerminal) {
    test_support::ScratchDir work("vantora-runner-test");
    StuckControlSocket socket(work / "ui.sock", StuckControlSocket::NeverReads);
    RunnerOnAStream runner(RunnerOnAStream::Terminal, {"--app", writeFakeApp(work.path), "--library", "/dev/null", "--work", work.path,
                                                       "--env", "FAKE_APP_END=" + work / "end", "--timeout", "3", "--type",
                                                       "Hello world, " + std::string(100000 - 13, 'x')});
    std::string written = runner.readToTheEnd(std::chrono::seconds(60));
    test_support::ProcessEnding ending = runner.wait(std::chrono::seconds(10));
    std::string tail = written.substr(written.size() - std::min<size_t>(written.size(), 2000));
    EXPECT_EQ(ending.describe(), "exited with status 1") << tail;
    const std::string shown = "typing \"Hello world, " + std::string(51, 'x') + "\u2026\" (100000 characters)";
    EXPECT_NE(written.find("vantora-runner: no answer within 3 s while " + shown + ": the app's control socket at "), std::string::npos)
        << tail;
    EXPECT_LT(written.size(), 16u << 10) << tail;
}

// A reply of 8 MiB printed where nobody reads it: a pipe or a terminal that is not read (a pager that
// stopped reading), or a pipe whose reading end is closed. A stop signal sent once the runner can
// write no more ends the run within a second all the same, and the app with it; a closed pipe ends
// nothing early: the run goes to its end and its status.
struct UnreadOutputCase {
    const char* what;
    RunnerOnAStream::Kind kind;
    int stopSignal;  // sent once the output holds all it can; 0: none
    std::string ending;
    int timeoutSeconds = 60;  // the run's, which bounds its wait for room on its output too
};

const UnreadOutputCase kUnreadOutputs[] = {
    {"an unread pipe at SIGINT", RunnerOnAStream::Pipe, SIGINT, "exited with status 130"},
    {"an unread pipe at SIGHUP", RunnerOnAStream::Pipe, SIGHUP, "exited with status 130"},
    {"an unread terminal at SIGTERM", RunnerOnAStream::Terminal, SIGTERM, "exited with status 130"},
    {"a closed pipe", RunnerOnAStream::ClosedPipe, 0, "exited with status 0"},
    // No stop signal: the output waits for room the run's time-out in all, then what is left of it
    // is dropped and the run goes to its end.
    {"an unread pipe till the time-out", RunnerOnAStream::Pipe, 0, "exited with status 0", 3},
};

class RunnerUnreadOutput : public ::testing::TestWithParam<UnreadOutputCase> {};

TEST_P(RunnerUnreadOutput, NeverHoldsTheRunsEnd) {
    const UnreadOutputCase& c = GetParam();
    test_support::ScratchDir work("vantora-runner-test");
    const size_t replySize = 8u << 20;
    StandInService service({replied(R"({"result": {"note": ")" + std::string(replySize, 'a') + "\"}}")}, work / "ready");
    RunnerOnAStream runner(c.kind, {"--app", writeSilentApp(work.path), "--library", "/dev/null", "--work", work.path, "--env",
                                    "FAKE_APP_READY=" + work / "ready", "--server", service.url(), "--api-key", "k", "--timeout",
                                    std::to_string(c.timeoutSeconds), "--command", R"({"name": "PRE_TAKE_SCREENSHOT"})"});
    auto signalled = SteadyClock::now();
    if (c.stopSignal) {
        // The reply being printed, and the output as full as it gets (nothing more written for
        // 300 ms): more than the progress lines before the reply (a terminal holds 4 KiB).
        auto until = SteadyClock::now() + std::chrono::seconds(60);
        int held = -1, still = 0;
        while (SteadyClock::now() < until && still < 15) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            int now = runner.unread();
            still = service.bytesWritten() >= replySize && now >= 2048 && now == held ? still + 1 : 0;
            held = now;
        }
        ASSERT_EQ(still, 15) << "the runner did not fill its output: " << held << " bytes";
        signalled = SteadyClock::now();
        ASSERT_EQ(::kill(runner.pid(), c.stopSignal), 0);
    }
    test_support::ProcessEnding ending = runner.wait(std::chrono::seconds(c.stopSignal ? 10 : 60));
    double took = secondsSince(signalled);
    EXPECT_EQ(ending.describe(), c.ending);
    if (c.stopSignal) {
        EXPECT_LT(took, 2.5);
    }
    pid_t app = std::atoi(readFile(work / "ready").c_str());
    ASSERT_GT(app, 0);
    auto until = SteadyClock::now() + std::chrono::seconds(5);  // a killed runner's app gets its parent-death signal
    while (!groupGone(app) && SteadyClock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(groupGone(app)) << "the app's process group " << app << " is still there";
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerUnreadOutput, ::testing::ValuesIn(kUnreadOutputs), test_support::NameFromWhat());

// ----- The services' name looked up ---------------------------------------------------------------

// The runner in a network and mount namespace of its own (unshare, as a user namespace's root),
// whose /etc/resolv.conf names one name server, on 127.0.0.1, given a long time to answer: a UDP
// socket that reads every query and answers none (it writes the file QUERIED once one came), or
// nothing (the queries find no one). The runner starts once the name server reads.
class RunnerNameLookup : public ::testing::Test {
protected:
    test_support::ScratchDir work{"vantora-runner-test"};
    std::unique_ptr<test_support::ChildProcess> runner;
    std::string unshare;
    SteadyClock::time_point started;

    void SetUp() override {
        unshare = test_support::runCommand("command -v unshare", false).out;
        while (!unshare.empty() && unshare.back() == '\n') unshare.pop_back();
        if (unshare.empty() || test_support::runCommand(shellQuote(unshare) + " -rnm true").status != 0)
            GTEST_SKIP() << "no user namespaces here (unshare -rnm)";
        std::ofstream(work / "resolv.conf") << "nameserver 127.0.0.1\noptions timeout:30 attempts:3\n";
        std::ofstream(work / "name-server") << R"(import fcntl, os, socket, struct, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
flags = struct.unpack('16sh22x', fcntl.ioctl(s, 0x8913, struct.pack('16sh22x', b'lo', 0)))[1]  # SIOCGIFFLAGS
fcntl.ioctl(s, 0x8914, struct.pack('16sh22x', b'lo', flags | 1))  # SIOCSIFFLAGS: the loopback up
s.bind(('127.0.0.1', 53))
s.settimeout(0.2)
parent = os.getppid()
open(os.environ['READY'], 'w').close()
end = time.time() + 120
while os.getppid() == parent and time.time() < end:
    try:
        s.recv(4096)
        open(os.environ['QUERIED'], 'w').close()
    except OSError:
        pass
)";
    }
    // The runner with the services at a name, and the time-out given; with `nameServer` the name
    // server reads the queries and answers none, else none is there.
    void start(bool nameServer, int timeoutSeconds) {
        const char* script =
            "mount --bind \"$RESOLV\" /etc/resolv.conf || exit 97\n"
            "if [ -n \"$NAME_SERVER\" ]; then\n"
            "  python3 \"$NAME_SERVER\" &\n"
            "  i=0; while [ ! -e \"$READY\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
            "fi\n"
            "exec \"$@\"\n";
        std::vector<std::string> argv{unshare, "-rnm", "sh", "-c", script, "sh", RUNNER_PATH, "--app", "/bin/true", "--library",
                                      "/dev/null", "--work", work.path, "--server", "http://services.example:8080", "--api-key", "k",
                                      "--timeout", std::to_string(timeoutSeconds), "--quiet"};
        std::map<std::string, std::string> env{{"RESOLV", work / "resolv.conf"}, {"READY", work / "ready"}, {"QUERIED", work / "queried"}};
        if (nameServer) env["NAME_SERVER"] = work / "name-server";
        runner = std::make_unique<test_support::ChildProcess>(argv, test_support::environmentWith(env), work / "runner.log");
        if (nameServer) {
            ASSERT_TRUE(waitForText(work / "ready", "", *runner)) << readFile(runner->logPath());
        }
        started = SteadyClock::now();
    }
};

const std::string kLookupOf = "the lookup of the name services.example of the services' address http://services.example:8080";

// A lookup that runs out is bounded by the wait it serves, and named as a lookup; one that fails is
// named at once.
TEST_F(RunnerNameLookup, ThatRunsOutOrFailsEndsTheRunNamingTheLookup) {
    struct Case {
        const char* what;
        bool nameServer;
        std::string said;
        double within;  // seconds from the runner's start
    } cases[] = {
        {"a name server that never answers", true,
         "no answer within 3 s while asking for the list of sessions: " + kLookupOf + " had not answered", 3 + 2.5},
        {"no name server", false, kLookupOf + " failed: ", 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.nameServer, 3);
        if (HasFatalFailure()) return;
        test_support::ProcessEnding ending = runner->wait(std::chrono::seconds(30));
        double took = secondsSince(started);
        std::string log = readFile(runner->logPath());
        EXPECT_EQ(ending.describe(), "exited with status 1") << log;
        EXPECT_NE(log.find(c.said), std::string::npos) << c.said << "\n" << log;
        EXPECT_EQ(log.find("had not sent its answer"), std::string::npos) << log;
        EXPECT_LT(took, c.within) << log;
    }
}

// A stop signal cuts the lookup: the run ends within a second, status 130.
TEST_F(RunnerNameLookup, IsCutByAStopSignal) {
    for (int stopSignal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(stopSignal));
        fs::remove(work / "ready");
        fs::remove(work / "queried");
        start(true, 60);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitForText(work / "queried", "", *runner)) << readFile(runner->logPath());
        ASSERT_NO_FATAL_FAILURE(expectTheRunStopsAtOnce(*runner, stopSignal));
    }
}

}  // namespace
