// The runner as a user runs it, against stand-ins that show what it does: an "app" that is a script
// (it opens its session with the message service, then waits until the test lets it end), a control
// socket served by the test that counts the requests it gets and answers each as it is told, and a
// gateway that answers 502 to everything. Every run is bounded by `timeout`.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ServiceTestSupport.h"
#include "Services/Runner.h"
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

// An app that opens its session with the services it is given, then waits (two minutes at most)
// until the file FAKE_APP_END names exists, and ends.
std::string writeFakeApp(const fs::path& dir) {
    fs::path app = dir / "fake-app";
    std::ofstream(app) << R"(#!/bin/sh
python3 - <<'PY'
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
// is held open without an answer).
struct Answer {
    int delayMs;
    json line;
};

// A control socket at a path that answers the requests it gets, one connection at a time, with the
// answers given in order (the last one for every request after it), and counts them. After an
// "ok" answer it lets the fake app end.
class StandInControlSocket {
public:
    StandInControlSocket(const std::string& path, std::vector<Answer> answers, std::string appEnd)
        : answers_(std::move(answers)), appEnd_(std::move(appEnd)) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
        EXPECT_EQ(::listen(fd_, 8), 0);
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
                if (pause(a.delayMs) && !a.line.is_null()) {
                    std::string out = a.line.dump() + "\n";
                    [[maybe_unused]] ssize_t n = ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
                    if (a.line["ok"] == true) std::ofstream(appEnd_) << "end";
                }
            }
            ::close(c);
        }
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
};

const OnceCase kOnceCases[] = {
    {"a tap answered after 20 s within the time-out", "--tap 10,10", 60, {{20000, kOk}}, 1,
     {"the app ended (status 0) while waiting for the reply to TAKE_SNAPSHOT"}},
    {"a tap not answered within the time-out", "--tap 10,10", 8, {{20000, kOk}}, 1,
     {"no answer within 8 s while tapping at 10,10", "sent once"}},
    {"a step the app did not take on an element", "--open-label Go", 60,
     {{0, errorAnswer("the main thread did not take the request within 10 s")}}, 1,
     {"tapping Go: the main thread did not take the request within 10 s"}},
    {"a typing the app did not take", "--type hello", 60, {{0, errorAnswer("the main thread did not take the request within 10 s")}}, 1,
     {"typing \"hello\": the main thread did not take the request within 10 s"}},
    {"an element not there yet is asked for again", "--open-label Go", 60,
     {{0, errorAnswer("no element with label \"Go\"")}, {0, errorAnswer("no element with label \"Go\"")}, {0, kOk}}, 3,
     {"the app ended (status 0) while waiting for the reply"}},
    {"a held swipe answered after 3 s", "--swipe down,hold=2@10,20", 60, {{3000, kOk}}, 1,
     {"the app ended (status 0) while waiting for the reply"}},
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
                            " --env FAKE_APP_END=" + shellQuote(end) + " --quiet --timeout " + std::to_string(c.timeoutSeconds) +
                            " " + c.step);
    EXPECT_EQ(r.status, 1) << r.out;
    std::vector<json> requests = socket.requests();
    EXPECT_EQ(requests.size(), c.requests) << r.out;
    for (const std::string& text : c.said) EXPECT_TRUE(says(r, text)) << text << "\n" << r.out;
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

}  // namespace

namespace {

// An app that opens its session, takes the first command from its channel and answers it with the
// payload FAKE_APP_REPLY holds (JSON text), then runs until the runner ends it (ending cleanly).
std::string writeReplyingApp(const fs::path& dir) {
    fs::path app = dir / "replying-app";
    std::ofstream(app) << R"(#!/usr/bin/env python3
import json, os, signal, sys, time, urllib.request, uuid
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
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
    {"a result whose file address is cut short", R"({"result": {"fileUrl": "file:///nowhere/%zz%4"}})", 0, {}, false},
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
// written a second later), opens no session and runs until it is ended (ending cleanly).
std::string writeSilentApp(const fs::path& dir) {
    fs::path app = dir / "silent-app";
    std::ofstream(app) << R"(#!/bin/sh
trap 'exit 0' TERM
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
    {"the host's line", {kStamp + "Host: could not load inserted library /x/lib.so: invalid ELF header"}, 300,
     "says: \"Host: could not load inserted library /x/lib.so: invalid ELF header\""},
    // Only those lines end the wait: others leave it to the time-out.
    {"a line about something else", {kStamp + "Vantora_iOS will start soon", kStamp + "the library will not start: maybe"}, 3,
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
    EXPECT_TRUE(says(r, said)) << said << "\n" << r.out;
    if (c.timeoutSeconds == 300) {
        EXPECT_FALSE(says(r, "no answer within")) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RunnerLibraryRefusal, ::testing::ValuesIn(kRefusals), test_support::NameFromWhat());

}  // namespace
