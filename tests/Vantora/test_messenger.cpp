// The runner message channel against the local message service (and, for faults the service does not
// make, a small scripted HTTP server), both on 127.0.0.1 with a port chosen by the system.
#include <gtest/gtest.h>
#include <httplib.h>
#include "CoreGraphics/CGGeometry.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Clock.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSValue.h"
#include "Messaging/NSString+Wexa.h"
#include "Messaging/VantoraConstants.h"
#include "Messaging/VantoraMessenger.h"
#include "Services/MessageService.h"
#include "support/ClosedPort.h"
#include "support/HttpServerThread.h"

using namespace std::chrono_literals;
using json = nlohmann::json;
namespace svc = vantora::services;

namespace {

constexpr double kWait = 10.0;  // bound of every run-loop wait; a healthy run takes milliseconds
constexpr const char* kAPIKey = "secret-key-7d1f";
constexpr const char* kClientID = "vantora-ios/2.3.41";

}  // namespace

// A delegate standing in for the command view: keeps what it is given, answers with a scripted reply.
class MessengerTestDelegate : public NSObject {
    OBJC_CLASS(MessengerTestDelegate, NSObject)
public:
    struct Command {
        std::string name;
        Ref<NSObject> payload;
        bool onMainThread = false;
        std::string publishedAtHandOff;  // the last published text when the command arrived
    };
    std::mutex m;
    std::vector<std::string> published;
    std::vector<Command> commands;
    std::function<void(NSString*, id, VantoraReplyHandler)> responder;

    std::vector<std::string> publishedTexts() {
        std::lock_guard lock(m);
        return published;
    }
    size_t commandCount() {
        std::lock_guard lock(m);
        return commands.size();
    }
    // The last published session information (a JSON object with "sessionId"), or null.
    json lastSessionInfo() {
        auto texts = publishedTexts();
        for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
            json j = json::parse(*it, nullptr, false);
            if (j.is_object() && j.contains("sessionId")) return j;
        }
        return json();
    }
};

struct MessengerTestDelegate::Impl {
    static void advertiseSessionInfo(MessengerTestDelegate* self, NSString* text) {
        std::lock_guard lock(self->m);
        self->published.push_back(text ? text->utf8() : std::string("<nil>"));
    }
    static void didReceiveMessageNamed_payload_completionHandler(MessengerTestDelegate* self, NSString* name,
                                                                 id payload, VantoraReplyHandler completion) {
        {
            std::lock_guard lock(self->m);
            self->commands.push_back({name->utf8(), Ref<NSObject>(static_cast<NSObject*>(payload)), NSThread::isMainThread(),
                                      self->published.empty() ? "" : self->published.back()});
        }
        if (self->responder) self->responder(name, payload, completion);
        else completion(nullptr);
    }
};

OBJC_IMPLEMENTATION(MessengerTestDelegate) {
    objc::class_addProtocol(cls, VantoraMessengerDelegateProtocol());
    objc::methods(cls, {
        objc::method<&Impl::advertiseSessionInfo>(VantoraMessengerDelegateSel::advertiseSessionInfo),
        objc::method<&Impl::didReceiveMessageNamed_payload_completionHandler>(VantoraMessengerDelegateSel::didReceiveMessageNamed_payload_completionHandler),
    });
}

namespace {

json parse(const std::string& text) { return json::parse(text, nullptr, false); }

// A messenger talking to the server at `url`, with its URL session shut when the test ends.
struct MessengerHandle {
    Ref<VantoraMessenger> messenger;
    Ref<MessengerTestDelegate> delegate = MessengerTestDelegate::new_();
    MessengerHandle(const char* apiKey, const std::string& url) {
        messenger = VantoraMessenger::messengerWithAPIKey(apiKey ? NSStr(apiKey) : nullptr,
                                                          NSURL::URLWithString(url), nullptr);
    }
    void start() {
        messenger->setDelegate(delegate);
        Ref clientID = NSStr(kClientID);
        messenger->setClientID(clientID);
    }
    ~MessengerHandle() {
        objc::send(messenger.get(), VantoraMessenger::sel::setChannelID, nullptr);
        messenger->URLSession()->invalidateAndCancel();
        objc::runloop::runFor(0.05);
    }
};

// The local message service with a short delay between polls.
class MessengerTest : public ::testing::Test {
protected:
    void SetUp() override {
        svc::MessageServiceOptions options;
        options.apiKey = kAPIKey;
        options.delayBetweenPolls = 50;
        options.log = svc::silentLog();
        service = std::make_unique<svc::MessageService>(options);
        std::string error;
        ASSERT_TRUE(service->start(&error)) << error;
    }
    // A service stops only once the client's idle keep-alive connections time out: stop each in the
    // background and wait for all of them once, at the end of the suite.
    void TearDown() override {
        auto* s = service.release();
        stopping().emplace_back([s] {
            s->stop();
            delete s;
        });
    }
    static void TearDownTestSuite() {
        for (auto& t : stopping()) t.join();
        stopping().clear();
    }
    static std::vector<std::thread>& stopping() {
        static std::vector<std::thread> threads;
        return threads;
    }

    // Pumps the main run loop until the messenger polls a channel.
    std::string waitForChannel(MessengerTestDelegate* delegate) {
        std::string channel;
        objc::runloop::runUntil(
            [&] {
                json info = delegate->lastSessionInfo();
                if (info.is_object() && info["nextPath"].is_string()) channel = info["nextPath"].get<std::string>();
                return !channel.empty();
            },
            kWait);
        return channel;
    }

    // Sends a command from a runner thread while the main run loop turns; returns the outcome.
    svc::CommandOutcome runCommand(const std::string& sessionID, const std::string& name, const std::string& payload,
                                   bool explicitReplyPath = false) {
        svc::CommandOutcome outcome;
        std::atomic<bool> done{false};
        std::thread runner([&] {
            outcome = service->sendCommand(sessionID, name, payload, 8s, explicitReplyPath);
            done = true;
        });
        objc::runloop::runUntil([&] { return done.load(); }, kWait);
        runner.join();
        return outcome;
    }

    std::unique_ptr<svc::MessageService> service;
};

TEST_F(MessengerTest, SessionRequestCarriesTheKeyAndLaterRequestsTheClient) {
    objc::log::clear();
    MessengerHandle h(kAPIKey, service->serverURL());
    h.start();
    std::string channel = waitForChannel(h.delegate);
    ASSERT_FALSE(channel.empty());
    ASSERT_TRUE(objc::runloop::runUntil([&] {
        for (auto& r : service->requests()) if (r.method == "GET") return true;
        return false;
    }, kWait));

    auto requests = service->requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/messages/sessions");
    EXPECT_TRUE(requests[0].hadApiKey);
    EXPECT_EQ(requests[0].clientID, "");  // the delegate was set before the client identifier
    for (size_t i = 1; i < requests.size(); ++i) {
        EXPECT_FALSE(requests[i].hadApiKey) << requests[i].path;
        EXPECT_EQ(requests[i].clientID, kClientID) << requests[i].path;
    }

    // The published information names the service's session and the channel address polled.
    auto sessions = service->sessions();
    ASSERT_EQ(sessions.size(), 1u);
    json info = h.delegate->lastSessionInfo();
    EXPECT_EQ(info["sessionId"], sessions[0].sessionID);
    EXPECT_EQ(info["delayBetweenPolls"], 50);
    std::string prefix = service->serverURL() + "api/messages/sessions/" + sessions[0].sessionID + "/";
    ASSERT_EQ(channel.rfind(prefix, 0), 0u) << channel;
    std::string uuid = channel.substr(prefix.size());
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_EQ(NSStr(uuid)->uppercaseString()->utf8(), uuid);

    // The key is in no log line and in no address.
    for (auto& line : objc::log::lines()) EXPECT_EQ(line.find(kAPIKey), std::string::npos) << line;
    EXPECT_EQ(channel.find(kAPIKey), std::string::npos);
}

TEST_F(MessengerTest, CommandReachesTheDelegateAndTheReplyEnvelopeTheService) {
    struct Case {
        const char* label;
        bool explicitReplyPath;
    };
    for (const Case& c : {Case{"reply on channel-response", false}, Case{"reply on the given nextPath", true}}) {
        SCOPED_TRACE(c.label);
        MessengerHandle h(kAPIKey, service->serverURL());
        h.delegate->responder = [](NSString* name, id payload, VantoraReplyHandler done) {
            Ref dictionary = NSDictionary::dictionaryWithPairs({{"echo"_ns, name}, {"payload"_ns, payload}});
            done(dictionary);
        };
        h.start();
        std::string first = waitForChannel(h.delegate);
        ASSERT_FALSE(first.empty());
        std::string sessionID = h.delegate->lastSessionInfo()["sessionId"];

        svc::CommandOutcome outcome = runCommand(sessionID, "TAKE_SNAPSHOT", R"({"name":"home"})", c.explicitReplyPath);
        ASSERT_EQ(outcome.status, svc::CommandOutcome::Status::Replied) << outcome.message;

        ASSERT_EQ(h.delegate->commandCount(), 1u);
        auto& command = h.delegate->commands[0];
        EXPECT_EQ(command.name, "TAKE_SNAPSHOT");
        EXPECT_TRUE(command.onMainThread);
        EXPECT_EQ(parse(command.publishedAtHandOff)["nextPath"], "");  // polling stopped during the hand-off
        auto* payload = objc::dyn<NSDictionary>(command.payload.get());
        ASSERT_NE(payload, nullptr);
        EXPECT_EQ(objc::describe(payload->objectForKey("name"_ns)), "home");

        json envelope = parse(outcome.replyJSON);
        EXPECT_EQ(envelope["name"], "TAKE_SNAPSHOT");
        EXPECT_EQ(envelope["key"], outcome.key);
        EXPECT_EQ(envelope["protocolVersion"], "1.0");
        EXPECT_EQ(envelope["payload"], (json{{"echo", "TAKE_SNAPSHOT"}, {"payload", {{"name", "home"}}}}));
        if (!c.explicitReplyPath) {
            // The key is the session, "/", the channel's UUID and "-response".
            EXPECT_EQ(outcome.key, sessionID + "/" + first.substr(first.rfind('/') + 1) + "-response");
        }

        // Polling resumes on the envelope's next channel, which is published.
        std::string next = envelope["nextPath"];
        EXPECT_NE(next, first);
        ASSERT_TRUE(objc::runloop::runUntil([&] { return h.delegate->lastSessionInfo()["nextPath"] == next; }, kWait));
        std::string nextPath = next.substr(service->serverURL().size() - 1);
        ASSERT_TRUE(objc::runloop::runUntil([&] {
            for (auto& r : service->requests()) if (r.method == "GET" && r.path == nextPath) return true;
            return false;
        }, kWait));
    }
}

TEST_F(MessengerTest, RepliesOfEveryKindAreAnswered) {
    struct Case {
        const char* label;
        std::function<Ref<NSObject>()> reply;
        json expected;  // the envelope's payload
    };
    const Case cases[] = {
        {"nil reply", [] { return Ref<NSObject>(); }, json(nullptr)},
        {"array reply", [] { return Ref<NSObject>(NSArray::of("a"_ns, NSNumber::numberWithInt(2))); }, json{"a", 2}},
        {"reply that is not JSON",
         [] {
             return Ref<NSObject>(NSDictionary::dictionaryWithPairs({{"rect"_ns, NSValue::valueWith(CGRectMake(0, 0, 1, 1))}}));
         },
         json{{"error", {{"message", "The reply could not be encoded as JSON"}}}}},
    };
    MessengerHandle h(kAPIKey, service->serverURL());
    h.start();
    ASSERT_FALSE(waitForChannel(h.delegate).empty());
    std::string sessionID = h.delegate->lastSessionInfo()["sessionId"];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto reply = c.reply;
        h.delegate->responder = [reply](NSString*, id, VantoraReplyHandler done) {
            Ref<NSObject> answer = reply();
            done(answer);
        };
        svc::CommandOutcome outcome = runCommand(sessionID, "PRE_TAKE_SCREENSHOT", "");
        ASSERT_EQ(outcome.status, svc::CommandOutcome::Status::Replied) << outcome.message;
        EXPECT_EQ(parse(outcome.replyJSON)["payload"], c.expected);
    }
    // A reply sent later from another thread, after polling went on, arrives too.
    h.delegate->responder = [](NSString*, id, VantoraReplyHandler done) {
        std::thread([done] {
            std::this_thread::sleep_for(20ms);
            done("late"_ns);
        }).detach();
    };
    svc::CommandOutcome outcome = runCommand(sessionID, "TAKE_SCREENSHOT", "");
    ASSERT_EQ(outcome.status, svc::CommandOutcome::Status::Replied) << outcome.message;
    EXPECT_EQ(parse(outcome.replyJSON)["payload"], "late");
}

TEST_F(MessengerTest, WithoutAnAPIKeyTheErrorIsPublishedAndNothingIsSent) {
    for (const char* key : {static_cast<const char*>(nullptr), ""}) {
        MessengerHandle h(key, service->serverURL());
        h.start();
        ASSERT_TRUE(objc::runloop::runUntil([&] { return !h.delegate->publishedTexts().empty(); }, kWait));
        json published = parse(h.delegate->publishedTexts()[0]);
        ASSERT_TRUE(published["error"].is_string());
        std::string text = published["error"];
        EXPECT_NE(text.find("VANTORA_API_KEY was not set"), std::string::npos) << text;
        EXPECT_NE(text.find("VantoraMessenger"), std::string::npos) << text;
        EXPECT_NE(text.find("-1"), std::string::npos) << text;
    }
    EXPECT_TRUE(service->requests().empty());
}

TEST_F(MessengerTest, ARefusedKeyIsPublished) {
    MessengerHandle h("not-the-key", service->serverURL());
    h.start();
    ASSERT_TRUE(objc::runloop::runUntil([&] { return !h.delegate->publishedTexts().empty(); }, kWait));
    std::string text = parse(h.delegate->publishedTexts()[0])["error"];
    EXPECT_NE(text.find("Code=401"), std::string::npos) << text;
    EXPECT_EQ(text.find("not-the-key"), std::string::npos) << text;
}

TEST_F(MessengerTest, ASecondDelegateDoesNotStartAnotherSession) {
    MessengerHandle h(kAPIKey, service->serverURL());
    h.start();
    ASSERT_FALSE(waitForChannel(h.delegate).empty());
    auto other = MessengerTestDelegate::new_();
    h.messenger->setDelegate(other);
    EXPECT_EQ(h.messenger->delegate(), static_cast<NSObject*>(other.get()));
    objc::runloop::runFor(0.2);
    EXPECT_EQ(service->sessions().size(), 1u);
}

// A scripted server: each route answers from a queue of (status, body), the last entry repeating.
class ScriptedServer {
public:
    struct Answer {
        int status;  // 0: the request is held unanswered until the server ends
        std::string body;
    };
    ScriptedServer() {
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            Answer a;
            {
                std::lock_guard lock(m_);
                seen_.push_back(req.method + " " + req.path);
                heard_.push_back({req.method + " " + req.path, req.get_header_value("x-vantora-lumen-client"), req.body});
                auto& queue = req.method == "POST" && req.path == "/api/messages/sessions" ? sessions_
                              : req.method == "POST"                                       ? replies_
                                                                                           : polls_;
                a = queue.front();
                if (queue.size() > 1) queue.pop_front();
            }
            cv_.notify_all();
            if (a.status == 0) {
                // Held: no answer until the server ends (bounded, so that a held thread never outlives a test).
                std::unique_lock lock(m_);
                cv_.wait_for(lock, 60s, [&] { return ending_; });
                a.status = 503;
            }
            res.status = a.status;
            if (!a.body.empty()) res.set_content(a.body, "application/json");
        };
        server_.Post(".*", handler);
        server_.Get(".*", handler);
        loop_.start();
    }
    ~ScriptedServer() {
        {
            std::lock_guard lock(m_);
            ending_ = true;
        }
        cv_.notify_all();
        loop_.stop();
    }
    void script(std::deque<Answer> sessions, std::deque<Answer> polls, std::deque<Answer> replies = {{200, "{}"}}) {
        std::lock_guard lock(m_);
        sessions_ = std::move(sessions);
        polls_ = std::move(polls);
        replies_ = std::move(replies);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::vector<std::string> seen() {
        std::lock_guard lock(m_);
        return seen_;
    }
    // Each request with its client header and body.
    struct Heard {
        std::string request, clientID, body;
    };
    std::vector<Heard> heard() {
        std::lock_guard lock(m_);
        return heard_;
    }
    size_t count(const std::string& prefix) {
        size_t n = 0;
        for (auto& s : seen()) n += s.rfind(prefix, 0) == 0;
        return n;
    }
    bool waitFor(const std::string& prefix, size_t n, std::chrono::milliseconds bound = 10s) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, bound, [&] {
            size_t k = 0;
            for (auto& s : seen_) k += s.rfind(prefix, 0) == 0;
            return k >= n;
        });
    }

private:
    httplib::Server server_;
    test_support::HttpServerThread loop_{server_};
    int port_ = 0;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Answer> sessions_{{200, R"({"sessionId":"S1","delayBetweenPolls":100})"}}, polls_{{204, ""}}, replies_{{200, "{}"}};
    std::vector<std::string> seen_;
    std::vector<Heard> heard_;
    bool ending_ = false;
};

// Waits until the messenger's session has no request in flight and its completions have run, so that
// whatever they scheduled is scheduled (the clock is virtual: nothing scheduled has run yet).
void settle(VantoraMessenger* messenger) {
    Ref<NSURLSession> session = messenger->URLSession();
    for (int i = 0; i < 2000; ++i) {
        std::mutex m;
        std::condition_variable cv;
        long pending = -1;
        session->getAllTasksWithCompletionHandler([&](NSArray* tasks) {
            std::lock_guard lock(m);
            pending = static_cast<long>(tasks->count());
            cv.notify_all();
        });
        std::unique_lock lock(m);
        cv.wait_for(lock, 5s, [&] { return pending >= 0; });
        if (pending == 0) break;
        lock.unlock();
        std::this_thread::sleep_for(2ms);
    }
    session->delegateQueue()->waitUntilAllOperationsAreFinished();
}

// Pumps the main run loop until the predicate holds, within a bound of real time (a run-loop wait
// under virtual time would only end when the clock is moved).
bool pumpUntil(const std::function<bool()>& predicate, std::chrono::milliseconds bound = 10s) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        objc::runloop::runUntil(predicate, 0);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Moves the virtual clock on by `step` at a time until the predicate holds (a request is timed from
// when its transfer begins, which may come a moment after it was resumed), within a bound of real time.
bool advanceUntil(const std::function<bool()>& predicate, std::chrono::milliseconds step, int steps = 20) {
    for (int i = 0; i < steps; ++i) {
        objc::clock::advance(step);
        if (pumpUntil(predicate, 500ms)) return true;
    }
    return false;
}

// A local address where nothing listens: connections to it are refused. The port stays held for
// the process, so that no server takes it meanwhile.
std::string refusingAddress() {
    static test_support::ClosedPort* const closed = new test_support::ClosedPort;
    return closed->url("/");
}

TEST(MessengerFaults, PollAnswersWithoutACommandLeadToTheNextPoll) {
    struct Case {
        const char* label;
        ScriptedServer::Answer first;
    };
    const Case cases[] = {
        {"404", {404, R"({"error":{"message":"no"}})"}},
        {"500", {500, ""}},
        {"not JSON", {200, "<html>"}},
        {"an object without a name", {200, R"({"payload":{}})"}},
        {"a name that is not text", {200, R"({"name":7})"}},
        {"an array", {200, "[1,2]"}},
        {"JSON nested 60,000 levels", {200, R"({"name":"GO","payload":)" + std::string(60000, '[') + std::string(60000, ']') + "}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedServer server;
        server.script({{200, R"({"sessionId":"S1","delayBetweenPolls":100})"}}, {c.first, {204, ""}});
        MessengerHandle h(kAPIKey, server.url());
        h.start();
        ASSERT_TRUE(objc::runloop::runUntil([&] { return server.count("GET /api/messages/sessions/S1/") >= 3; }, kWait));
        EXPECT_EQ(h.delegate->commandCount(), 0u);
        // Only session information was published, for the one channel.
        std::string channel;
        for (auto& text : h.delegate->publishedTexts()) {
            json j = parse(text);
            ASSERT_TRUE(j.contains("sessionId")) << text;
            if (channel.empty()) channel = j["nextPath"];
            EXPECT_EQ(j["nextPath"], channel);
        }
        auto seen = server.seen();
        for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[1]);
    }
}

TEST(MessengerFaults, SessionReplyWithoutKeysUsesThePlaceholderSession) {
    ScriptedServer server;
    server.script({{200, "{}"}}, {{204, ""}});
    MessengerHandle h(kAPIKey, server.url());
    h.start();
    ASSERT_TRUE(server.waitFor("GET /api/messages/sessions/BADF00D/", 2));
    EXPECT_EQ(h.messenger->delayBetweenPolls(), 0u);
    EXPECT_EQ(h.messenger->effectivePollDelayMilliseconds(), VantoraMessenger::kMinimumPollDelayMilliseconds);
    ASSERT_TRUE(objc::runloop::runUntil([&] { return h.delegate->lastSessionInfo().is_object(); }, kWait));
    EXPECT_EQ(h.delegate->lastSessionInfo()["sessionId"], "BADF00D");
    EXPECT_EQ(h.delegate->lastSessionInfo()["delayBetweenPolls"], 0);
}

TEST(MessengerFaults, AFailedSessionIsPublishedAndTriedAgain) {
    ScriptedServer server;
    server.script({{500, R"({"error":{"message":"down"}})"}, {200, R"({"sessionId":"S2","delayBetweenPolls":100})"}},
                  {{204, ""}});
    MessengerHandle h(kAPIKey, server.url());
    h.start();
    ASSERT_TRUE(objc::runloop::runUntil([&] { return h.delegate->lastSessionInfo().is_object(); }, kWait));
    auto texts = h.delegate->publishedTexts();
    std::string error = parse(texts.front())["error"];
    EXPECT_NE(error.find("Code=500"), std::string::npos) << error;
    EXPECT_EQ(h.delegate->lastSessionInfo()["sessionId"], "S2");
    EXPECT_EQ(server.count("POST /api/messages/sessions"), 2u);
}

// A session answered with a status that says "later" (a server error; 408, the request took too
// long; 429, a rate-limiting gateway at the app's start) is asked again after the pause; any other
// refusal is final. Either way the failure is published (virtual time: the pause passes at once).
TEST(MessengerFaults, ASessionIsAskedAgainOnlyWhenTheServiceSaysLater) {
    struct Case {
        int status;
        bool askedAgain;
    };
    const Case cases[] = {{500, true}, {503, true}, {408, true}, {429, true}, {400, false}, {401, false}, {403, false}, {404, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ScriptedServer server;
        server.script({{c.status, R"({"error":{"message":"not now"}})"}, {200, R"({"sessionId":"S9","delayBetweenPolls":100})"}},
                      {{204, ""}});
        objc::clock::VirtualScope virtualTime;
        MessengerHandle h(kAPIKey, server.url());
        h.start();
        ASSERT_TRUE(server.waitFor("POST /api/messages/sessions", 1));
        settle(h.messenger);
        ASSERT_TRUE(pumpUntil([&] { return !h.delegate->publishedTexts().empty(); }));
        std::string error = parse(h.delegate->publishedTexts().front())["error"];
        EXPECT_NE(error.find("Code=" + std::to_string(c.status)), std::string::npos) << error;
        if (c.askedAgain) {
            EXPECT_TRUE(advanceUntil([&] { return server.count("GET /api/messages/sessions/S9/") >= 1; }, 1s));
            EXPECT_EQ(server.count("POST /api/messages/sessions"), 2u);
        } else {
            // Well past the longest pause between tries.
            objc::clock::advance(std::chrono::seconds(static_cast<int>(2 * VantoraMessenger::kSessionRetryMaxSeconds)));
            std::this_thread::sleep_for(200ms);
            EXPECT_EQ(server.count("POST /api/messages/sessions"), 1u);
        }
    }
}

// Moves the virtual clock on a quarter second at a time until the predicate holds (at most `seconds`
// of virtual time), giving the channel's requests a moment of real time after each step.
bool advanceInSmallSteps(const std::function<bool()>& predicate, int seconds) {
    for (int i = 0; i < seconds * 4; ++i) {
        if (pumpUntil(predicate, 20ms)) return true;
        objc::clock::advance(250ms);
    }
    return pumpUntil(predicate, 1s);
}

// A reply whose POST fails in a way that may pass is sent again, the same text each time, with
// pauses that double (0.5, 1, 2, 4, then 8 s each) while a try can still end within the delivery
// bound; then the last failure is published. A held POST is a failed try once its time-out passes,
// and a service that answers again gets the reply. A refusal of the reply itself is published at
// once. The command is never run twice.
TEST(MessengerFaults, AFailedReplyIsSentAgainWithinItsBoundThenPublished) {
    struct Case {
        const char* what;
        std::deque<ScriptedServer::Answer> replies;
        size_t posts;     // at least this many (the pauses are timed by the service's answers)
        size_t atMost;
        const char* published;  // in the error, or nullptr for none
    } cases[] = {
        {"taken at the third try", {{500, ""}, {503, ""}, {200, "{}"}}, 3, 3, nullptr},
        {"held three times, then taken", {{0, ""}, {0, ""}, {0, ""}, {200, "{}"}}, 4, 4, nullptr},
        // 0, 0.5, 1.5, 3.5, 7.5, then every 8 s while a try ends before 120 s.
        {"failing every time", {{502, ""}}, 15, 18, "Code=502"},
        {"refused as malformed", {{400, R"({"error":{"message":"no"}})"}}, 1, 1, "Code=400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server;
        server.script({{200, R"({"sessionId":"S3","delayBetweenPolls":100})"}}, {{200, R"({"name":"GO"})"}, {204, ""}},
                      c.replies);
        objc::clock::VirtualScope virtualTime;
        objc::log::clear();
        MessengerHandle h(kAPIKey, server.url());
        h.delegate->responder = [](NSString*, id, VantoraReplyHandler done) { done("answer"_ns); };
        h.start();
        auto posts = [&] { return server.count("POST /api/messages/sessions/S3/"); };
        auto errors = [&] {
            std::vector<std::string> out;
            for (auto& t : h.delegate->publishedTexts())
                if (parse(t).contains("error")) out.push_back(parse(t)["error"]);
            return out;
        };
        // A reply the service takes is done once the answer has been read: moving the clock on while it
        // is still on its way would time it out on the client's side.
        auto delivered = [&] {
            for (auto& line : objc::log::lines())
                if (line.find("[Vantora] Sent message") != std::string::npos &&
                    line.find("-response") != std::string::npos)
                    return true;
            return false;
        };
        ASSERT_TRUE(advanceInSmallSteps(
            [&] { return posts() >= c.posts && (c.published ? !errors().empty() : delivered()); },
            static_cast<int>(VantoraMessenger::kReplyDeliveryBound) + 10));
        // Nothing more comes once the bound is over.
        objc::clock::advance(std::chrono::seconds(static_cast<int>(VantoraMessenger::kReplyDeliveryBound)));
        std::this_thread::sleep_for(100ms);
        EXPECT_GE(posts(), c.posts);
        EXPECT_LE(posts(), c.atMost);
        EXPECT_EQ(h.delegate->commandCount(), 1u);
        std::set<std::string> bodies;
        for (auto& heard : server.heard())
            if (heard.request.rfind("POST /api/messages/sessions/S3/", 0) == 0) bodies.insert(heard.body);
        EXPECT_EQ(bodies.size(), 1u);
        auto published = errors();
        if (c.published) {
            ASSERT_EQ(published.size(), 1u);
            EXPECT_NE(published[0].find(c.published), std::string::npos) << published[0];
        } else {
            EXPECT_TRUE(published.empty());
        }
    }
}

// A command of several megabytes adds a bounded amount to the app's log, wherever it is logged.
TEST(MessengerFaults, AHugeCommandIsLoggedCutShort) {
    ScriptedServer server;
    std::string huge = R"({"name":"GO","payload":")" + std::string(7u << 20, 'x') + R"("})";
    server.script({{200, R"({"sessionId":"S10","delayBetweenPolls":100})"}}, {{200, huge}, {204, ""}});
    MessengerHandle h(kAPIKey, server.url());
    h.delegate->responder = [](NSString*, id payload, VantoraReplyHandler done) { done(payload); };  // echoed back
    objc::log::clear();
    h.start();
    ASSERT_TRUE(pumpUntil([&] {
        for (auto& line : objc::log::lines())
            if (line.find("[Vantora] Sent message") != std::string::npos) return true;
        return false;
    }, 60s));  // megabytes each way: a loaded machine takes its time
    size_t total = 0, longest = 0;
    for (auto& line : objc::log::lines()) {
        total += line.size();
        longest = std::max(longest, line.size());
    }
    EXPECT_LT(longest, 2 * VantoraMessenger::kMaxLoggedCharacters + 200);
    EXPECT_LT(total, 64u * 1024);
    size_t replyBytes = 0;
    for (auto& heard : server.heard())
        if (heard.request.rfind("POST /api/messages/sessions/S10/", 0) == 0) replyBytes = heard.body.size();
    EXPECT_GT(replyBytes, 7u << 20);  // the reply itself goes whole
}

// An empty poll is followed by the next one exactly delayBetweenPolls later (virtual time). A delay too
// large for the clock (9,300,000,000,000 ms would overflow into a tight loop of polls) is held to the
// maximum, and that is what is published.
TEST(MessengerFaults, AnEmptyPollIsReArmedAfterTheDelay) {
    struct Case {
        const char* what;
        const char* sessionReply;
        uint64_t delay;
    } cases[] = {
        {"500 ms", R"({"sessionId":"S4","delayBetweenPolls":500})", 500},
        {"too large for the clock", R"({"sessionId":"S4","delayBetweenPolls":9300000000000})",
         VantoraMessenger::kMaxPollDelayMilliseconds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server;
        server.script({{200, c.sessionReply}}, {{204, ""}});
        objc::clock::VirtualScope virtualTime;
        MessengerHandle h(kAPIKey, server.url());
        h.start();
        ASSERT_TRUE(server.waitFor("GET ", 1));
        EXPECT_EQ(h.messenger->delayBetweenPolls(), c.delay);
        ASSERT_TRUE(pumpUntil([&] { return h.delegate->lastSessionInfo().is_object(); }));
        EXPECT_EQ(h.delegate->lastSessionInfo()["delayBetweenPolls"], c.delay);
        settle(h.messenger);  // the poll's completion has run and scheduled the next poll
        objc::clock::advance(std::chrono::milliseconds(c.delay - 1));
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(server.count("GET "), 1u);
        objc::clock::advance(1ms);
        EXPECT_TRUE(server.waitFor("GET ", 2));
    }
}

// The session request goes without the client identifier, also when it is tried again after the
// identifier was set; every other request carries it.
TEST(MessengerFaults, ARetriedSessionRequestCarriesNoClientHeader) {
    ScriptedServer server;
    server.script({{503, ""}, {200, R"({"sessionId":"S5","delayBetweenPolls":100})"}}, {{204, ""}});
    MessengerHandle h(kAPIKey, server.url());
    h.start();
    ASSERT_TRUE(objc::runloop::runUntil([&] { return server.count("GET /api/messages/sessions/S5/") >= 1; }, kWait));
    size_t sessions = 0;
    for (auto& r : server.heard()) {
        bool session = r.request == "POST /api/messages/sessions";
        sessions += session;
        EXPECT_EQ(r.clientID, session ? "" : kClientID) << r.request;
    }
    EXPECT_EQ(sessions, 2u);
}

// A command whose handler raises is answered with an error reply, and the channel goes on.
TEST(MessengerFaults, ARaisingCommandIsAnsweredWithAnError) {
    ScriptedServer server;
    server.script({{200, R"({"sessionId":"S6","delayBetweenPolls":100})"}}, {{200, R"({"name":"GO"})"}, {204, ""}});
    MessengerHandle h(kAPIKey, server.url());
    h.delegate->responder = [](NSString*, id, VantoraReplyHandler) { objc::raise("NSInvalidArgumentException", "no such view"); };
    h.start();
    ASSERT_TRUE(objc::runloop::runUntil([&] { return server.count("POST /api/messages/sessions/S6/") >= 1; }, kWait));
    std::string body;
    for (auto& r : server.heard())
        if (r.request.rfind("POST /api/messages/sessions/S6/", 0) == 0) body = r.body;
    json envelope = parse(body);
    EXPECT_EQ(envelope["name"], "GO");
    ASSERT_TRUE(envelope["payload"]["error"]["message"].is_string()) << body;
    std::string message = envelope["payload"]["error"]["message"];
    EXPECT_NE(message.find("no such view"), std::string::npos) << message;
    // Polling resumed on the next channel.
    std::string next = envelope["nextPath"];
    std::string nextPath = next.substr(server.url().size() - 1);
    EXPECT_TRUE(server.waitFor("GET " + nextPath, 1));
}

// A reply address that refuses connections holds nothing up: the command's handler returns, the next
// channel is polled at once, and once the reply's delivery bound is over the failure is published
// (virtual time: the refused reply waits for connectivity until then).
TEST(MessengerFaults, AReplyToARefusingAddressBlocksNothingAndIsReported) {
    ScriptedServer server;
    std::string refused = refusingAddress() + "api/messages/sessions/S7/gone-response";
    server.script({{200, R"({"sessionId":"S7","delayBetweenPolls":100})"}},
                  {{200, R"({"name":"GO","nextPath":")" + refused + R"("})"}, {204, ""}});
    objc::clock::VirtualScope virtualTime;
    MessengerHandle h(kAPIKey, server.url());
    std::atomic<bool> handled{false};
    h.delegate->responder = [&](NSString*, id, VantoraReplyHandler done) {
        done("answer"_ns);  // posted to the refusing address
        handled = true;     // reached only if the reply did not hold this (main) thread
    };
    h.start();
    ASSERT_TRUE(pumpUntil([&] { return handled.load(); }));
    ASSERT_TRUE(pumpUntil([&] { return server.count("GET ") >= 2; }));  // the next channel
    auto errors = [&] {
        size_t n = 0;
        for (auto& t : h.delegate->publishedTexts()) n += parse(t).contains("error");
        return n;
    };
    EXPECT_EQ(errors(), 0u);
    // Within the reply's delivery bound the failure is published.
    ASSERT_TRUE(advanceUntil([&] { return errors() > 0; }, 10s, static_cast<int>(VantoraMessenger::kReplyDeliveryBound / 10) + 4));
    // Polling goes on: the next empty poll comes after the delay.
    settle(h.messenger);
    size_t polls = server.count("GET ");
    objc::clock::advance(100ms);
    EXPECT_TRUE(server.waitFor("GET ", polls + 1));
}

// A message service that is down when the app starts: the failure is published once the session
// request's bounded time is over, and the session is tried again after a pause.
TEST(MessengerFaults, AServiceDownAtStartIsPublishedAndTriedAgain) {
    objc::clock::VirtualScope virtualTime;
    MessengerHandle h(kAPIKey, refusingAddress());
    objc::log::clear();
    h.start();
    auto errors = [&] {
        size_t n = 0;
        for (auto& t : h.delegate->publishedTexts()) n += parse(t).contains("error");
        return n;
    };
    auto attempts = [] {
        size_t n = 0;
        for (auto& line : objc::log::lines()) n += line.find("[Vantora] Creating session") != std::string::npos;
        return n;
    };
    ASSERT_EQ(attempts(), 1u);
    ASSERT_TRUE(advanceUntil([&] { return errors() >= 1; }, std::chrono::seconds(static_cast<int>(VantoraMessenger::kChannelResourceTimeout))));
    std::string error = parse(h.delegate->publishedTexts().front())["error"];
    EXPECT_NE(error.find("NSURLErrorDomain"), std::string::npos) << error;
    EXPECT_TRUE(advanceUntil([&] { return attempts() >= 2; }, 1s));
}

// Polls that keep failing wait longer each time, doubling up to the ceiling; an answer that is only
// empty brings the delay back (virtual time).
TEST(MessengerFaults, FailingPollsBackOff) {
    std::deque<ScriptedServer::Answer> polls;
    for (int i = 0; i < 8; ++i) polls.push_back({500, ""});
    polls.push_back({204, ""});
    ScriptedServer server;
    server.script({{200, R"({"sessionId":"S8","delayBetweenPolls":100})"}}, polls);
    objc::clock::VirtualScope virtualTime;
    MessengerHandle h(kAPIKey, server.url());
    h.start();
    ASSERT_TRUE(server.waitFor("GET ", 1));
    // The pause after the 1st, 2nd, ... failed poll, then after the empty one.
    const uint64_t expected[] = {100, 200, 400, 800, 1600, 3200, 5000, 5000, 100};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        settle(h.messenger);
        // The answer is handled on the session's thread, which may still be on its way once the task
        // has left the session: wait (bounded) until the poll is counted.
        const unsigned failedSoFar = i < 8 ? static_cast<unsigned>(i + 1) : 0;
        for (int k = 0; k < 500 && h.messenger->failedPollsInARow() != failedSoFar; ++k) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(h.messenger->failedPollsInARow(), failedSoFar);
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(h.messenger->effectivePollDelayMilliseconds(), expected[i]);
        objc::clock::advance(std::chrono::milliseconds(expected[i] - 1));
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(server.count("GET "), i + 1);
        // The next poll is due now. Should the handler have scheduled it only after the clock moved
        // (a loaded machine), it is due at most one pause later.
        objc::clock::advance(1ms);
        bool polled = server.waitFor("GET ", i + 2, 3000ms);
        if (!polled) {
            objc::clock::advance(std::chrono::milliseconds(expected[i]));
            polled = server.waitFor("GET ", i + 2);
        }
        ASSERT_TRUE(polled);
    }
}

TEST(Messenger, ProxyConfiguration) {
    struct Case {
        const char* proxy;
        bool hasDictionary;
        bool hasCredentials;
    };
    const Case cases[] = {
        {nullptr, false, false},
        {"http://proxy.local:3128", true, false},
        {"http://user:pa55@proxy.local:3128", true, true},
        {"http://proxy.local", false, false},  // no port: no proxy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proxy ? c.proxy : "none");
        Ref<NSURLSessionConfiguration> config =
            VantoraMessenger::configWithProxyURL(c.proxy ? NSURL::URLWithString(c.proxy) : nullptr);
        EXPECT_TRUE(config->isEphemeral());
        EXPECT_TRUE(config->waitsForConnectivity());
        EXPECT_EQ(config->requestCachePolicy(), NSURLRequestReloadIgnoringLocalAndRemoteCacheData);
        NSDictionary* proxy = config->connectionProxyDictionary();
        ASSERT_EQ(proxy != nullptr && proxy->count() > 0, c.hasDictionary);
        if (!c.hasDictionary) continue;
        EXPECT_EQ(objc::describe(proxy->objectForKey(kCFNetworkProxiesHTTPProxy)), "proxy.local");
        EXPECT_EQ(objc::describe(proxy->objectForKey(kCFNetworkProxiesHTTPSProxy)), "proxy.local");
        EXPECT_EQ(proxy->get<NSNumber>(kCFNetworkProxiesHTTPPort)->longLongValue(), 3128);
        EXPECT_EQ(proxy->get<NSNumber>(kCFNetworkProxiesHTTPSPort)->longLongValue(), 3128);
        EXPECT_TRUE(proxy->get<NSNumber>(kCFNetworkProxiesHTTPEnable)->boolValue());
        EXPECT_TRUE(proxy->get<NSNumber>(kCFNetworkProxiesHTTPSEnable)->boolValue());
        EXPECT_EQ(proxy->objectForKey(kCFProxyUsernameKey) != nullptr, c.hasCredentials);
        if (c.hasCredentials) {
            EXPECT_EQ(objc::describe(proxy->objectForKey(kCFProxyUsernameKey)), "user");
            EXPECT_EQ(objc::describe(proxy->objectForKey(kCFProxyPasswordKey)), "pa55");
        }
    }
}

TEST(Messenger, SettingsAndFactory) {
    auto settings = NSDictionary::dictionaryWithPairs({{VANTORA_API_KEY, "k"_ns},
                                                       {VANTORA_SERVER_URL, "http://127.0.0.1:9/base/"_ns}});
    Ref<VantoraMessenger> m = VantoraMessenger::messengerWithSettings(settings);
    EXPECT_EQ(m->apiKey()->utf8(), "k");
    EXPECT_EQ(m->baseURL()->absoluteString()->utf8(), "http://127.0.0.1:9/base/api/messages/sessions");
    EXPECT_EQ(m->URLSession()->sessionDescription()->utf8(), "VantoraMessenger");
    Ref settings2 = NSDictionary::dictionary();
    Ref<VantoraMessenger> fallback = VantoraMessenger::messengerWithSettings(settings2);
    EXPECT_EQ(fallback->baseURL()->absoluteString()->utf8(),
              std::string(VantoraMessenger::kDefaultServerURL) + "api/messages/sessions");
    EXPECT_TRUE(objc::class_conformsToProtocol(MessengerTestDelegate::class_(), VantoraMessengerDelegateProtocol()));
    m->URLSession()->invalidateAndCancel();
    fallback->URLSession()->invalidateAndCancel();
}

TEST(Messenger, ChannelKey) {
    struct Case {
        const char* channel;
        const char* key;
    };
    const Case cases[] = {
        {"http://h:1/api/messages/sessions/S/U-1-response", "S/U-1-response"},
        {"S/U", "S/U"},
        {"single", "single"},
        {"", ""},
        {"a/b/c", "b/c"},
        {"a/b/", "b/"},    // split at every "/": the last part is empty
        {"/a/b", "a/b"},
        {"a//b", "/b"},
    };
    for (const Case& c : cases) EXPECT_EQ(VantoraChannelKey(NSStr(c.channel))->utf8(), c.key) << c.channel;
}

}  // namespace
