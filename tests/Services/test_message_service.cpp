/*
 * Runs a real MessageService on a local port and checks it from both sides: a library that polls
 * channels and posts replies, and a runner that queues commands and collects those replies. A
 * session comes first; a command queued on it is handed to the next poll, and the channel that
 * delivered it fixes the key its reply must carry. The fixture starts the service when a test
 * calls start(), so a test can set its options beforehand. Requests go over HTTP where status
 * codes and messages matter, and straight to the service object where its state or a wait outcome
 * does.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "ServiceTestSupport.h"
#include "Services/MessageService.h"

using namespace vantora::services;
using namespace vantora::services::testing;

namespace {

// Holds characters that change under query encoding, which matters where the log test puts the key
// into a URL.
const std::string kMessageKey = "test-key+with/odd&chars=";
const std::string kMessageClient = "vantora-ios/2.3.41";
const char* const kMessageSessions = "/api/messages/sessions";

// Owns one service per test. The helpers read its port, so start() has to run before any of them.
class MessageServiceTest : public ::testing::Test {
protected:
    void SetUp() override {}
    void TearDown() override {
        // The pointer is null when a test did not call start(). One test stops the service itself,
        // so stop() gets called a second time here.
        if (service) service->stop();
    }

    // Builds the service from the fixture's fields and starts it. With pollHold at zero an empty
    // poll is answered at once; tests in which a poll may come before its command pass 3000 ms. A
    // failed ASSERT in here leaves this helper, not the test that called it.
    void start(std::chrono::milliseconds pollHold = std::chrono::milliseconds(0), std::string store = {}) {
        MessageServiceOptions o;
        o.apiKey = kMessageKey;
        // The session test expects this same 75 back in the session reply.
        o.delayBetweenPolls = 75;
        o.pollHold = pollHold;
        o.storeDir = std::move(store);
        o.keptReplies = keptReplies;
        o.log = log.sink();
        service = std::make_unique<MessageService>(o);
        std::string error;
        ASSERT_TRUE(service->start(&error)) << error;
        // No port is chosen above, so the tests ask the running service which one it got.
        ASSERT_GT(service->port(), 0);
    }

    // Gives the caller a client of its own, so a runner request still waiting for its reply cannot
    // hold up a poll made meanwhile.
    std::unique_ptr<httplib::Client> client() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", service->port());
        // Longer than the longest wait the tests ask for over HTTP, 30000 ms, so the server's
        // answer comes before the client gives up.
        c->set_read_timeout(std::chrono::seconds(60));
        return c;
    }

    std::string createSession() {
        auto r = client()->Post(kMessageSessions, httplib::Headers{{"X-Lumen-Api-Key", kMessageKey}}, "", "");
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns a string. On failure the caller gets an empty session ID.
        EXPECT_TRUE(r);
        if (!r) return {};
        EXPECT_EQ(r->status, 200);
        return bodyOf(r).value("sessionId", "");
    }

    // The two roles identify themselves differently: channel requests carry a client identifier
    // and no key, runner requests carry the API key.
    static httplib::Headers library() { return {{"x-vantora-lumen-client", kMessageClient}}; }
    static httplib::Headers runner() { return {{"X-Lumen-Api-Key", kMessageKey}}; }
    // Gives the poll address. Appending "-response" to the uuid argument gives the address for the
    // reply, and the same two last parts joined by a slash form the reply's key.
    static std::string channel(const std::string& session, const std::string& uuid) {
        return std::string(kMessageSessions) + "/" + session + "/" + uuid;
    }
    // Builds a reply that passes the service's checks when name and key fit the delivered command.
    // Passing nullptr as payload gives a JSON null, which counts as present; leaving the member
    // out is refused.
    static json envelope(const std::string& name, const std::string& key, json payload) {
        return json{{"name", name},
                    {"nextPath", "http://127.0.0.1/next"},
                    {"key", key},
                    {"protocolVersion", "1.0"},
                    {"payload", payload}};
    }

    // Polls (holding) until a command arrives on the channel.
    httplib::Result pollForCommand(const std::string& path) {
        auto c = client();
        // Meant for a service started with a poll hold: at 3000 ms a try, 20 tries cover about a
        // minute. Without a hold they could all be over before another thread has queued its
        // command. A transport failure ends the loop too, so callers check the result first.
        for (int i = 0; i < 20; ++i) {
            auto r = c->Get(path, library());
            if (!r || r->status != 204) return r;
        }
        // The last try is returned as it is, even a 204, so the caller's status check reports that
        // no command came.
        return c->Get(path, library());
    }

    // Declared before the service, so it is destroyed after it and outlives the service that
    // writes to its sink.
    CapturedLog log;
    // Read once by start(); a test that wants another limit sets it before that call.
    size_t keptReplies = 1000;
    std::unique_ptr<MessageService> service;
};

TEST_F(MessageServiceTest, SessionCreationChecksTheAPIKey) {
    start();
    // The suffix case catches a comparison that looks only at the start of the key. The last case
    // sends the right key under the wrong header, which must count as no key at all.
    struct Case {
        const char* what;
        httplib::Headers headers;
        int status;
        const char* message;
    } cases[] = {
        {"no key", {}, 401, "missing X-Lumen-Api-Key header"},
        {"wrong key", {{"X-Lumen-Api-Key", "not-the-key"}}, 401, "invalid API key"},
        {"key with a suffix", {{"X-Lumen-Api-Key", kMessageKey + "x"}}, 401, "invalid API key"},
        {"runner key on client header only", {{"x-vantora-lumen-client", kMessageKey}}, 401, "missing X-Lumen-Api-Key header"},
    };
    for (const auto& c : cases) {
        auto r = client()->Post(kMessageSessions, c.headers, "", "");
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        EXPECT_EQ(errorMessage(r), c.message) << c.what;
    }
    // A refused request must not leave a session behind.
    EXPECT_TRUE(service->sessions().empty());

    auto r = client()->Post(kMessageSessions, runner(), "", "");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    json reply = bodyOf(r);
    ASSERT_TRUE(reply.is_object());
    // Exactly sessionId and delayBetweenPolls; an extra member fails the test.
    EXPECT_EQ(reply.size(), 2u) << reply.dump();
    // An upper-case version 4 UUID: the third group starts with 4 and the fourth with 8, 9, A or
    // B. regex_match has to cover the whole text, so nothing may surround it.
    EXPECT_TRUE(std::regex_match(reply["sessionId"].get<std::string>(),
                                 std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));
    // Checked apart from the value, because 75.0 would also compare equal to 75.
    EXPECT_TRUE(reply["delayBetweenPolls"].is_number_integer());
    EXPECT_EQ(reply["delayBetweenPolls"], 75);
    ASSERT_EQ(service->sessions().size(), 1u);
    EXPECT_EQ(service->sessions()[0].sessionID, reply["sessionId"]);
}

TEST_F(MessageServiceTest, PollIsEmptyUntilACommandIsQueuedThenDeliversItOnce) {
    start();
    std::string session = createSession();
    std::string path = channel(session, "0C1D2E3F-0000-4000-8000-000000000001");

    auto empty = client()->Get(path, library());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 204);
    EXPECT_TRUE(empty->body.empty());

    // With "wait" false the call returns 202 and a command ID at once instead of blocking until a
    // reply comes.
    auto queued = client()->Post("/runner/sessions/" + session + "/commands", runner(),
                                 R"({"name":"TAKE_SNAPSHOT","payload":{"name":"home","fully":true},"wait":false})",
                                 "application/json");
    ASSERT_TRUE(queued);
    ASSERT_EQ(queued->status, 202);
    std::string commandID = bodyOf(queued)["commandId"];

    auto delivered = client()->Get(path, library());
    ASSERT_TRUE(delivered);
    ASSERT_EQ(delivered->status, 200);
    json message = bodyOf(delivered);
    // Comparing the whole object also shows that nothing else, such as a nextPath, is sent by
    // default.
    EXPECT_EQ(message, (json{{"name", "TAKE_SNAPSHOT"}, {"payload", {{"name", "home"}, {"fully", true}}}}));

    // A client that got the command polls a new channel, where nothing waits.
    auto next = client()->Get(channel(session, "0C1D2E3F-0000-4000-8000-000000000002"), library());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 204);

    auto state = client()->Get("/runner/commands/" + commandID, runner());
    ASSERT_TRUE(state);
    EXPECT_EQ(bodyOf(state)["state"], "delivered");
    // The key comes from the channel that took the command, not from the later poll on the second
    // channel.
    EXPECT_EQ(bodyOf(state)["key"], session + "/0C1D2E3F-0000-4000-8000-000000000001-response");

    auto sessions = service->sessions();
    ASSERT_EQ(sessions.size(), 1u);
    // The session was created without a client identifier; it takes the one sent with its polls.
    EXPECT_EQ(sessions[0].clientID, kMessageClient);
    // The empty poll, the delivering poll and the empty one on the second channel: polls answered
    // with 204 count too.
    EXPECT_EQ(sessions[0].polls, 3u);
}

TEST_F(MessageServiceTest, CommandWithoutPayloadHasNoPayloadMember) {
    start();
    std::string session = createSession();
    // An empty payload text means no payload, which differs from the JSON text "null" or "{}".
    auto queued = service->enqueueCommand(session, "PRE_TAKE_SCREENSHOT", "");
    ASSERT_FALSE(queued.commandID.empty());
    auto r = client()->Get(channel(session, "A"), library());
    ASSERT_TRUE(r);
    EXPECT_EQ(bodyOf(r), (json{{"name", "PRE_TAKE_SCREENSHOT"}}));
}

TEST_F(MessageServiceTest, CommandsStayWithTheirSessionAndKeepTheirOrder) {
    start();
    // Session a is polled first while the commands wait on b, so a queue shared between sessions
    // would show up as a 200 on a.
    std::string a = createSession(), b = createSession();
    service->enqueueCommand(b, "FIRST", "1");
    service->enqueueCommand(b, "SECOND", "2");
    auto onA = client()->Get(channel(a, "X"), library());
    ASSERT_TRUE(onA);
    EXPECT_EQ(onA->status, 204);
    auto first = client()->Get(channel(b, "X"), library());
    // A new channel is needed here: X has not been replied to yet, so polling it again would
    // repeat FIRST.
    auto second = client()->Get(channel(b, "Y"), library());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(bodyOf(first)["name"], "FIRST");
    EXPECT_EQ(bodyOf(second)["name"], "SECOND");
}

TEST_F(MessageServiceTest, ReplyOnTheResponseChannelReachesTheWaitingRunner) {
    start(std::chrono::milliseconds(3000));
    std::string session = createSession();

    // The runner's call blocks until the reply arrives, so it needs its own thread while this one
    // plays the library. If an ASSERT leaves the test early, the future's destructor waits for the
    // call, which its 30000 ms timeout bounds.
    auto runnerCall = std::async(std::launch::async, [&] {
        auto c = client();
        return c->Post("/runner/sessions/" + session + "/commands", runner(),
                       R"({"name":"TAKE_SCREENSHOT","payload":{"deviceList":[]},"timeoutMs":30000})",
                       "application/json");
    });

    std::string uuid = "5B9E43C1-2F7A-4C1D-9E11-0123456789AB";
    auto command = pollForCommand(channel(session, uuid));
    ASSERT_TRUE(command);
    ASSERT_EQ(command->status, 200);
    EXPECT_EQ(bodyOf(command)["name"], "TAKE_SCREENSHOT");
    EXPECT_FALSE(bodyOf(command).contains("nextPath"));

    // The library answers on its channel followed by "-response", with the channel's key.
    std::string key = session + "/" + uuid + "-response";
    json reply = envelope("TAKE_SCREENSHOT", key, json{{"screenshots", json::array({"a.png"})}});
    auto posted = client()->Post(channel(session, uuid + "-response"), library(), reply.dump(), "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 200) << posted->body;

    auto answer = runnerCall.get();
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    json got = bodyOf(answer);
    EXPECT_EQ(got["key"], key);
    EXPECT_EQ(got["reply"], reply);

    // The key contains a slash, so it is encoded before it goes into the query.
    auto kept = client()->Get("/runner/replies?key=" + httplib::detail::encode_query_param(key), runner());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->status, 200);
    EXPECT_EQ(bodyOf(kept), reply);
    // Compares text, not parsed JSON, so member order and spacing count as well.
    EXPECT_EQ(service->replyForKey(key), reply.dump());
}

TEST_F(MessageServiceTest, ExplicitReplyPathIsAnAbsoluteAddressOnThisServer) {
    start(std::chrono::milliseconds(3000));
    std::string session = createSession();
    auto queued = service->enqueueCommand(session, "TAKE_SNAPSHOT", "{}", /*explicitReplyPath=*/true);
    auto command = client()->Get(channel(session, "C1"), library());
    ASSERT_TRUE(command);
    std::string nextPath = bodyOf(command).value("nextPath", "");
    std::string prefix = "http://127.0.0.1:" + std::to_string(service->port()) + kMessageSessions + "/" + session + "/";
    // rfind with position 0 looks for the prefix at the very start only. A missing nextPath reads
    // as empty text and fails here, before substr is called below.
    ASSERT_EQ(nextPath.rfind(prefix, 0), 0u) << nextPath;
    std::string last = nextPath.substr(prefix.size());

    // With an explicit path the key is still the session and the last part of the address,
    // whatever that part is. The null payload is accepted as "none".
    json reply = envelope("TAKE_SNAPSHOT", session + "/" + last, nullptr);
    auto posted =
        client()->Post(nextPath.substr(nextPath.find(kMessageSessions)), library(), reply.dump(), "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 200) << posted->body;
    auto outcome = service->waitForReply(queued.commandID, std::chrono::milliseconds(10000));
    EXPECT_EQ(outcome.status, CommandOutcome::Status::Replied);
    EXPECT_EQ(json::parse(outcome.replyJSON)["payload"], nullptr);
}

TEST_F(MessageServiceTest, ChannelRequestsAreCheckedAndRefusedWithAReason) {
    start();
    std::string session = createSession();
    std::string other = createSession();
    // The second session's client is fixed by its first poll.
    ASSERT_TRUE(client()->Get(channel(other, "P"), httplib::Headers{{"x-vantora-lumen-client", "someone-else"}}));
    // Queued and then delivered on C, so the reply cases below meet a channel with a command
    // outstanding and fail for their own reason.
    service->enqueueCommand(session, "TAKE_SNAPSHOT", "");
    auto command = client()->Get(channel(session, "C"), library());
    ASSERT_EQ(command->status, 200);
    std::string key = session + "/C-response";
    std::string replyPath = channel(session, "C-response");
    // The reply cases that alter the JSON start from this valid one or spoil a single aspect of
    // it, so the expected message points to one check.
    json good = envelope("TAKE_SNAPSHOT", key, json::object());

    // Many refusals share status 400, so the message is compared as well to tell which check
    // answered.
    struct Case {
        const char* what;
        std::string method, path;
        httplib::Headers headers;
        std::string body, contentType;
        int status;
        std::string message;
    } cases[] = {
        {"poll without client header",
         "GET",
         channel(session, "D"),
         {},
         "",
         "",
         400,
         "missing x-vantora-lumen-client header"},
        {"poll of unknown session", "GET", channel("NO-SUCH-SESSION", "D"), library(), "", "", 404, "unknown session"},
        {"poll by another client", "GET", channel(other, "D"), library(), "", "", 403,
         "client identifier does not match the session's"},
        {"poll on a dot channel", "GET", channel(session, "..hidden"), library(), "", "", 400,
         "malformed channel address"},
        {"reply as text", "POST", replyPath, library(), good.dump(), "text/plain", 415,
         "a reply must be sent as application/json"},
        {"reply not JSON", "POST", replyPath, library(), "{\"name\":", "application/json", 400,
         "malformed JSON in the reply"},
        {"reply is an array", "POST", replyPath, library(), "[1]", "application/json", 400,
         "the reply must be a JSON object"},
        {"reply without name", "POST", replyPath, library(), json{{"key", key}}.dump(), "application/json", 400,
         "the reply has no \"name\" text"},
        {"reply for another key", "POST", replyPath, library(), envelope("TAKE_SNAPSHOT", "x/y", 1).dump(),
         "application/json", 400, "the reply's \"key\" does not match its channel"},
        {"reply of another protocol", "POST", replyPath, library(),
         [&] {
             // The lambda is called on the spot: it copies the valid reply, changes one member and
             // yields the text for the table.
             json e = good;
             e["protocolVersion"] = "2.0";
             return e.dump();
         }(),
         "application/json", 400, "the reply's \"protocolVersion\" must be \"1.0\""},
        {"reply without payload", "POST", replyPath, library(),
         [&] {
             json e = good;
             e.erase("payload");
             return e.dump();
         }(),
         "application/json", 400, "the reply has no \"payload\" (null stands for none)"},
        {"reply naming another command", "POST", replyPath, library(), envelope("TAKE_SCREENSHOT", key, 1).dump(),
         "application/json", 400, "the reply's \"name\" is not the name of the command sent on this channel"},
        {"reply without client header",
         "POST",
         replyPath,
         {},
         good.dump(),
         "application/json",
         400,
         "missing x-vantora-lumen-client header"},
    };
    for (const auto& c : cases) {
        auto cl = client();
        auto r = c.method == "GET" ? cl->Get(c.path, c.headers) : cl->Post(c.path, c.headers, c.body, c.contentType);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
        EXPECT_EQ(errorMessage(r), c.message) << c.what;
    }
    // None of the refused replies was kept; the good one is, once.
    EXPECT_FALSE(service->replyForKey(key));
    // The same reply sent again (its answer lost) is taken once; a different one is refused.
    auto first = client()->Post(replyPath, library(), good.dump(), "application/json");
    auto repeated = client()->Post(replyPath, library(), good.dump(), "application/json");
    // Same key and name, but payload 2 instead of an empty object, which is enough to make it a
    // different reply.
    auto differing = client()->Post(replyPath, library(), envelope("TAKE_SNAPSHOT", key, 2).dump(), "application/json");
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(repeated->status, 200);
    // The sender cannot tell a repeat from the first delivery, so a retry after a lost answer
    // simply succeeds.
    EXPECT_EQ(bodyOf(repeated), bodyOf(first));
    EXPECT_EQ(differing->status, 409);
    EXPECT_EQ(errorMessage(differing), "a reply for this key was already received");
    // The refused reply must not have replaced the one kept first.
    EXPECT_EQ(json::parse(*service->replyForKey(key)), good);
}

TEST_F(MessageServiceTest, RunnerCallsNeedTheAPIKey) {
    start();
    std::string session = createSession();
    auto cl = client();
    httplib::Headers wrong{{"X-Lumen-Api-Key", "nope"}};
    EXPECT_EQ(cl->Get("/runner/sessions", wrong)->status, 401);
    EXPECT_EQ(cl->Get("/runner/sessions")->status, 401);
    EXPECT_EQ(
        cl->Post("/runner/sessions/" + session + "/commands", wrong, R"({"name":"X"})", "application/json")->status,
        401);
    // No reply exists under this key, yet the answer is 401: a caller without the API key does not
    // learn whether one does.
    EXPECT_EQ(cl->Get("/runner/replies?key=a/b", wrong)->status, 401);
    // The command refused above must not have reached the queue.
    EXPECT_EQ(service->sessions()[0].queued, 0u);

    auto list = cl->Get("/runner/sessions", runner());
    ASSERT_EQ(list->status, 200);
    EXPECT_EQ(bodyOf(list)["sessions"][0]["sessionId"], session);
}

TEST_F(MessageServiceTest, MalformedRunnerCommandsAreRefused) {
    start();
    std::string session = createSession();
    // The last three bodies have a valid name and fail on an optional member, so those members
    // must be checked before the command is queued.
    struct Case {
        std::string body;
        int status;
        std::string message;
    } cases[] = {
        {"not json", 400, "the command must be a JSON object"},
        {R"({"payload":{}})", 400, "the command needs a non-empty \"name\" text"},
        {R"({"name":""})", 400, "the command needs a non-empty \"name\" text"},
        {R"({"name":"X","timeoutMs":-5})", 400, "\"timeoutMs\" must be a whole number of milliseconds"},
        {R"({"name":"X","wait":"yes"})", 400, "\"wait\" must be true or false"},
        {R"({"name":"X","replyPath":"somewhere"})", 400, "\"replyPath\" must be \"channel\" or \"explicit\""},
    };
    for (const auto& c : cases) {
        auto r = client()->Post("/runner/sessions/" + session + "/commands", runner(), c.body, "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << c.body;
        EXPECT_EQ(errorMessage(r), c.message) << c.body;
    }
    // The body is valid here, so the 404 comes from the session alone.
    auto unknown = client()->Post("/runner/sessions/NOPE/commands", runner(), R"({"name":"X"})", "application/json");
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(service->sessions()[0].queued, 0u);
}

TEST_F(MessageServiceTest, UnansweredCommandTimesOutAndIsWithdrawnIfUndelivered) {
    start();
    std::string session = createSession();
    // Without a "wait" member the call waits for a reply, here for 20 ms. Nothing polls in that
    // time, so the command is still queued when the wait ends.
    auto r = client()->Post("/runner/sessions/" + session + "/commands", runner(),
                            R"({"name":"TAKE_SNAPSHOT","timeoutMs":20})", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 504);
    EXPECT_EQ(errorMessage(r), "no reply within 20 ms");
    EXPECT_EQ(bodyOf(r)["error"]["state"], "cancelled");
    // A late poll must not start a capture nobody waits for.
    auto poll = client()->Get(channel(session, "late"), library());
    EXPECT_EQ(poll->status, 204);

    // A delivered command stays delivered: its reply is still kept when it comes.
    auto queued = service->enqueueCommand(session, "TAKE_SNAPSHOT", "");
    ASSERT_EQ(client()->Get(channel(session, "D"), library())->status, 200);
    // OTHER is not polled by anyone, so its timeout cancels it, as over HTTP above.
    auto outcome = service->sendCommand(session, "OTHER", "", std::chrono::milliseconds(1));
    EXPECT_EQ(outcome.status, CommandOutcome::Status::TimedOut);
    EXPECT_EQ(outcome.state, CommandState::Cancelled);
    // This wait times out too, but the command has already gone out, so it stays Delivered and its
    // reply remains welcome.
    auto waited = service->waitForReply(queued.commandID, std::chrono::milliseconds(1));
    EXPECT_EQ(waited.state, CommandState::Delivered);
    auto late = client()->Post(channel(session, "D-response"), library(),
                               envelope("TAKE_SNAPSHOT", session + "/D-response", 7).dump(), "application/json");
    EXPECT_EQ(late->status, 200);
    // A zero wait asks for the present state; the reply was accepted just before, so it is already
    // there.
    auto state = client()->Get("/runner/commands/" + queued.commandID + "?waitMs=0", runner());
    EXPECT_EQ(state->status, 200);
    EXPECT_EQ(bodyOf(state)["state"], "replied");
    EXPECT_EQ(bodyOf(state)["reply"]["payload"], 7);
}

// A poll answer can be lost on its way: polling the channel again before the reply came answers the
// same command again. Once it is replied, the channel's next command gets a reply path of its own.
TEST_F(MessageServiceTest, ChannelPolledAgainBeforeTheReplyGetsTheSameCommand) {
    start();
    std::string session = createSession();
    auto one = service->enqueueCommand(session, "ONE", R"({"n":1})");
    service->enqueueCommand(session, "TWO", "");
    auto first = client()->Get(channel(session, "SAME"), library());
    auto again = client()->Get(channel(session, "SAME"), library());
    ASSERT_EQ(again->status, 200);
    // The repeat must match in full, not merely name the same command.
    EXPECT_EQ(again->body, first->body);
    EXPECT_EQ(bodyOf(again), (json{{"name", "ONE"}, {"payload", {{"n", 1}}}}));
    // ONE left the queue when first delivered, and the repeat did not take TWO in its place.
    EXPECT_EQ(service->sessions()[0].queued, 1u);  // TWO still waits

    json reply = envelope("ONE", session + "/SAME-response", 1);
    ASSERT_EQ(client()->Post(channel(session, "SAME-response"), library(), reply.dump(), "application/json")->status, 200);
    // A zero wait is enough, because the reply was accepted before this call.
    EXPECT_EQ(service->waitForReply(one.commandID, std::chrono::milliseconds(0)).status, CommandOutcome::Status::Replied);
    auto second = client()->Get(channel(session, "SAME"), library());
    EXPECT_EQ(bodyOf(second)["name"], "TWO");
    ASSERT_TRUE(bodyOf(second).contains("nextPath"));
    // The key ending in SAME-response already holds the reply to ONE, and a differing reply there
    // is refused with 409. TWO therefore has to name another address.
    EXPECT_EQ(bodyOf(second)["nextPath"].get<std::string>().find("SAME"), std::string::npos);
}

TEST_F(MessageServiceTest, RepliesAreKeptInTheStoreFolder) {
    // The process ID keeps test processes running side by side out of each other's folder.
    std::string store = std::string(TEST_BINARY_DIR) + "/message-store-" + std::to_string(getpid());
    // Clears what an earlier run with the same process ID may have left, since a failed ASSERT
    // skips the removal at the end.
    std::filesystem::remove_all(store);
    start(std::chrono::milliseconds(0), store);
    std::string session = createSession();
    service->enqueueCommand(session, "TAKE_SNAPSHOT", "");
    ASSERT_EQ(client()->Get(channel(session, "S"), library())->status, 200);
    json reply = envelope("TAKE_SNAPSHOT", session + "/S-response", json{{"vhs", "abc"}});
    ASSERT_EQ(client()->Post(channel(session, "S-response"), library(), reply.dump(), "application/json")->status, 200);
    // The two parts of the key become a folder and a file name: session, then "S-response" with
    // ".json" added.
    std::ifstream in(store + "/replies/" + session + "/S-response.json");
    ASSERT_TRUE(in);
    EXPECT_EQ(json::parse(in), reply);
    std::filesystem::remove_all(store);
}

// Replies nobody collects do not pile up: the service keeps the latest ones only.
TEST_F(MessageServiceTest, KeptRepliesAreBounded) {
    keptReplies = 3;
    start();
    std::string session = createSession();
    // Each round uses a new channel and so a new key; five replies meet a limit of three.
    for (int i = 1; i <= 5; ++i) {
        std::string uuid = "S" + std::to_string(i);
        service->enqueueCommand(session, "TAKE_SNAPSHOT", "");
        ASSERT_EQ(client()->Get(channel(session, uuid), library())->status, 200);
        json reply = envelope("TAKE_SNAPSHOT", session + "/" + uuid + "-response", json{{"n", i}});
        ASSERT_EQ(client()->Post(channel(session, uuid + "-response"), library(), reply.dump(), "application/json")->status, 200);
    }
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        auto kept = service->replyForKey(session + "/S" + std::to_string(i) + "-response");
        // Five replies less the three kept leaves two dropped, the oldest: S1 and S2 are gone, S3
        // to S5 remain.
        EXPECT_EQ(kept.has_value(), i > 2);
    }
}

TEST_F(MessageServiceTest, StopWakesAWaitingRunner) {
    start();
    std::string session = createSession();
    // The ten-minute timeout is far beyond a normal test run, so a prompt return can only come
    // from stop().
    auto waiting = std::async(std::launch::async, [&] {
        return service->sendCommand(session, "TAKE_SNAPSHOT", "", std::chrono::milliseconds(600000));
    });
    // Wait until the command is queued, then stop: the call must come back.
    while (service->sessions()[0].queued == 0) std::this_thread::yield();
    // Queued is now 1, so the command is in but nobody has polled it; the waiter must return
    // Stopped rather than TimedOut.
    service->stop();
    EXPECT_EQ(waiting.get().status, CommandOutcome::Status::Stopped);
}

TEST_F(MessageServiceTest, TheAPIKeyNeverReachesTheLog) {
    start();
    std::string session = createSession();
    // A refused key is as unwelcome in the log as the right one, and this one begins with the
    // right one.
    client()->Post(kMessageSessions, httplib::Headers{{"X-Lumen-Api-Key", kMessageKey + "-wrong"}}, "", "");
    // The header grants access here; the key in the query is there to see whether the address is
    // logged or recorded with it.
    client()->Get("/runner/sessions?apiKey=" + httplib::detail::encode_query_param(kMessageKey), runner());
    client()->Get(channel(session, "L"), library());
    auto lines = log.lines();
    // One line at least for each of the four requests: creation, refused creation, list and poll.
    // An empty log would pass the next check without proving anything.
    ASSERT_GE(lines.size(), 4u);
    // The first eight characters are unchanged by query encoding, so this finds the key in its raw
    // and its encoded form.
    EXPECT_FALSE(log.anyLineContains(kMessageKey.substr(0, 8)));
    EXPECT_TRUE(log.anyLineContains("POST /api/messages/sessions -> 200"));
    for (const auto& r : service->requests()) {
        EXPECT_EQ(r.path.find("apiKey"), std::string::npos);
    }
    // Requests record which headers came, not their values.
    auto records = service->requests();
    // Records run from oldest to newest: the first is the session creation with a key, the last
    // the poll with a client identifier.
    EXPECT_TRUE(records[0].hadApiKey);
    EXPECT_TRUE(records[0].clientID.empty());
    EXPECT_FALSE(records.back().hadApiKey);
    EXPECT_EQ(records.back().clientID, kMessageClient);
}

// The requests are written as raw text because the HTTP client would add a Content-Length itself.
TEST_F(MessageServiceTest, BodyWithoutALengthIsRefusedAtOnce) {
    start();
    // Without the length the server could only read until the client gives up.
    EXPECT_EQ(rawStatusLine(service->port(),
                            "POST /api/messages/sessions HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "X-Lumen-Api-Key: " +
                                kMessageKey + "\r\n\r\n"),
              "HTTP/1.1 411 Length Required");
    EXPECT_TRUE(service->sessions().empty());
    // The same request with a length of 0 succeeds, so the missing header alone caused the 411.
    EXPECT_EQ(rawStatusLine(service->port(),
                            "POST /api/messages/sessions HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Length: 0\r\nX-Lumen-Api-Key: " +
                                kMessageKey + "\r\n\r\n"),
              "HTTP/1.1 200 OK");
}

// Does without the fixture, whose start() sets a key and expects success.
TEST(MessageServiceStart, RefusesToStartWithoutAnAPIKey) {
    MessageServiceOptions options;
    options.log = silentLog();
    MessageService service(options);
    std::string error;
    EXPECT_FALSE(service.start(&error));
    EXPECT_EQ(error, "an API key is required");
}

}  // namespace
