// The local services under hostile input and long use: deep JSON, oversized bodies, idle
// connections, what they keep, and what a crash left behind. Each case ends with the service still
// answering.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <poll.h>

#include <algorithm>
#include <future>
#include <set>
#include <thread>

#include "ServiceTestSupport.h"
#include "Services/MessageService.h"
#include "Services/RenderingService.h"
#include "Services/ServiceSupport.h"

using namespace vantora::services;
using namespace vantora::services::testing;

namespace {

// Puts the message and rendering services, run inside the test process, under oversized,
// malformed, slow and abandoned requests, and checks their answers, their request records and the
// files in their store. Raw sockets are used where a normal HTTP client could not misbehave as
// needed, for instance by announcing a body that it never sends. The message fixture leaves the
// start to the test, so limits are set in `options` before start() is called, while the rendering
// fixture starts its service in SetUp. Stores are scratch folders, removed once the service using
// them has stopped.
const std::string kKey = "hostile-key";
const std::string kClient = "vantora-ios/2.3.41";
const char* const kSessions = "/api/messages/sessions";

// Wraps `inner` in `depth` arrays: nested(2) gives "[[1]]". The text is built without a JSON
// value, so the depth costs the test no recursion.
std::string nested(size_t depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// Clears what an earlier run with the same process id may have left, and returns the path without
// creating the folder. The process id keeps test processes running side by side apart.
std::string scratchFolder(const char* what) {
    std::string dir = std::string(TEST_BINARY_DIR) + "/hostile-" + what + "-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    return dir;
}

// Builds the reply that deliverAndReply posts; `key` there repeats the session and channel of the
// address it is posted to.
json envelope(const std::string& name, const std::string& key, const json& payload) {
    return json{{"name", name}, {"nextPath", "http://127.0.0.1/next"}, {"key", key}, {"protocolVersion", "1.0"},
                {"payload", payload}};
}

// Fixture whose service does not exist until start() is called, which is why TearDown checks for
// it. A test that uses a store sets both `store`, for the clean-up, and options.storeDir, for the
// service.
class HostileMessageTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (service) service->stop();
        if (!store.empty()) std::filesystem::remove_all(store);
    }
    void start() {
        options.apiKey = kKey;
        options.log = silentLog();
        service = std::make_unique<MessageService>(options);
        std::string error;
        ASSERT_TRUE(service->start(&error)) << error;
    }
    // Makes a new client for each call, so requests do not share a connection. The time-outs turn
    // a service that has gone silent into a failed test instead of a hang.
    std::unique_ptr<httplib::Client> client() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", service->port());
        c->set_connection_timeout(std::chrono::seconds(5));
        c->set_read_timeout(std::chrono::seconds(10));
        return c;
    }
    // Returns an empty string when the session could not be created.
    std::string createSession() {
        auto r = client()->Post(kSessions, httplib::Headers{{"X-Lumen-Api-Key", kKey}}, "", "");
        return r && r->status == 200 ? bodyOf(r).value("sessionId", "") : "";
    }
    // Delivers a queued command on the channel and posts its reply; the reply's status.
    int deliverAndReply(const std::string& session, const std::string& channel, const json& payload) {
        // The command is queued before the poll, so that the GET has something to deliver and the
        // reply below answers a real command.
        service->enqueueCommand(session, "TAKE_SNAPSHOT", "");
        auto poll = client()->Get(std::string(kSessions) + "/" + session + "/" + channel, library());
        // -1 is no HTTP status, so a failed delivery cannot be mistaken for an answer to the
        // reply.
        if (!poll || poll->status != 200) return -1;
        auto r = client()->Post(std::string(kSessions) + "/" + session + "/" + channel + "-response", library(),
                                envelope("TAKE_SNAPSHOT", session + "/" + channel + "-response", payload).dump(),
                                "application/json");
        return r ? r->status : -1;
    }
    static httplib::Headers library() { return {{"x-vantora-lumen-client", kClient}}; }
    // True when an ordinary request with the key still gets 200; tests call it last to show that
    // the service outlived what they did.
    bool answers() const {
        auto r = client()->Get("/runner/sessions", httplib::Headers{{"X-Lumen-Api-Key", kKey}});
        return r && r->status == 200;
    }

    MessageServiceOptions options;
    std::string store;
    std::unique_ptr<MessageService> service;
};

// Parsing, writing and freeing JSON recurse per level: text nested deeper than 512 levels is refused
// with a clear error before anything parses it, wherever it comes in.
TEST_F(HostileMessageTest, DeepJSONIsRefusedBeforeAnythingParsesIt) {
    start();
    std::string session = createSession();
    const std::string deep = nested(60000);

    service->enqueueCommand(session, "TAKE_SNAPSHOT", "");
    std::string channel = std::string(kSessions) + "/" + session + "/DEEP";
    // Taking the command on this channel first makes the deep reply an answer to a delivered
    // command, leaving its depth as the thing to refuse.
    ASSERT_EQ(client()->Get(channel, library())->status, 200);
    // Joined by hand, because dumping such a value through the JSON library would recurse 60,000
    // levels in the test itself.
    std::string replyText = R"({"name":"TAKE_SNAPSHOT","nextPath":"x","key":")" + session +
                            R"(/DEEP-response","protocolVersion":"1.0","payload":)" + deep + "}";
    auto reply = client()->Post(channel + "-response", library(), replyText, "application/json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 400);
    EXPECT_EQ(errorMessage(reply), "the reply nests deeper than 512 levels");
    // A refused reply must not be kept under its key either.
    EXPECT_FALSE(service->replyForKey(session + "/DEEP-response"));

    auto command = client()->Post("/runner/sessions/" + session + "/commands", httplib::Headers{{"X-Lumen-Api-Key", kKey}},
                                  R"({"name":"TAKE_SNAPSHOT","wait":false,"payload":)" + deep + "}", "application/json");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->status, 400);
    EXPECT_EQ(errorMessage(command), "the command nests deeper than 512 levels");

    // The limit is inclusive: 512 levels are taken and 513 refused. In the string case 5,000
    // brackets stand between quotes and count as text, so its depth is 10 and it is taken.
    struct Case {
        const char* what;
        std::string payload;
        bool taken;
    } cases[] = {
        {"512 levels", nested(512), true},
        {"513 levels", nested(513), false},
        {"brackets inside strings", nested(10, "\"" + std::string(5000, '[') + "\""), true},
        {"60,000 levels", deep, false},
    };
    for (const auto& c : cases) {
        // This hands the payload over directly, without HTTP, so the depth check has to hold there
        // as well. An empty commandID marks a refusal, and `message` gives the reason.
        CommandOutcome o = service->enqueueCommand(session, "TAKE_SNAPSHOT", c.payload);
        EXPECT_EQ(!o.commandID.empty(), c.taken) << c.what;
        if (!c.taken) {
            EXPECT_EQ(o.message, "the payload nests deeper than 512 levels") << c.what;
        }
    }
    EXPECT_TRUE(answers());
}

TEST_F(HostileMessageTest, OversizedBodiesAreRefusedFromTheirHeaders) {
    // A small limit lets the cases send bodies on both sides of it: 4097 bytes must give 413,
    // while 4096 must pass the size check.
    options.maxBodyBytes = 4096;
    start();
    std::string session = createSession();
    const std::string replyPath = std::string(kSessions) + "/" + session + "/BIG-response";
    // The body at the exact limit is 4096 spaces, which is not JSON, so its 400 shows that it got
    // past the size check. The chunked request announces no length that could be judged, and gets
    // 411.
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    } cases[] = {
        // Only the headers are sent: a service that waited for the body before refusing would not answer.
        {"200 MB reply", "POST " + replyPath + " HTTP/1.1\r\nHost: x\r\nx-vantora-lumen-client: " + kClient +
                             "\r\nContent-Type: application/json\r\nContent-Length: 200000000\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large"},
        {"200 MB runner command without a key",
         "POST /runner/sessions/" + session + "/commands HTTP/1.1\r\nHost: x\r\nContent-Length: 200000000\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large"},
        {"200 MB to an unknown address", "PUT /nowhere HTTP/1.1\r\nHost: x\r\nContent-Length: 200000000\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large"},
        {"one byte over the route's limit", "POST " + replyPath + " HTTP/1.1\r\nHost: x\r\nx-vantora-lumen-client: " +
                                                kClient + "\r\nContent-Length: 4097\r\n\r\n" + std::string(4097, ' '),
         "HTTP/1.1 413 Payload Too Large"},
        {"the route's limit exactly", "POST " + replyPath + " HTTP/1.1\r\nHost: x\r\nx-vantora-lumen-client: " + kClient +
                                          "\r\nContent-Type: application/json\r\nContent-Length: 4096\r\n\r\n" +
                                          std::string(4096, ' '),
         "HTTP/1.1 400 Bad Request"},
        {"a chunked body", "POST " + replyPath + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
         "HTTP/1.1 411 Length Required"},
    };
    for (const auto& c : cases) EXPECT_EQ(rawStatusLine(service->port(), c.request), c.status) << c.what;

    // A client that sends the refused body anyway finds the connection closed: the service does not
    // go on reading it (as the next request, kept whole in memory).
    int fd = connectTo(service->port());
    ASSERT_GE(fd, 0);
    // Without a send time-out, a service that neither reads nor closes would block the loop below
    // for good.
    timeval bound{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    std::string head = "POST " + replyPath + " HTTP/1.1\r\nHost: x\r\nContent-Length: 200000000\r\n\r\n";
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    std::string chunk(1 << 20, ' ');
    size_t sent = 0;
    // send fails once the service has closed the connection or the time-out has passed, which ends
    // the loop. MSG_NOSIGNAL makes a closed connection an error return instead of a SIGPIPE that
    // would kill the test process.
    for (ssize_t n; sent < 200000000 && (n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL)) > 0;) sent += n;
    close(fd);
    // 64 MB, or 67,108,864 bytes, is a generous bound: socket buffers on both ends accept data
    // that the service itself never reads, so `sent` need not be near zero.
    EXPECT_LT(sent, 64u << 20);
    EXPECT_TRUE(answers());
}

// A connection that sends nothing holds a worker only until its time-out, and the service has
// workers enough that a real request is not queued behind hundreds of them.
TEST_F(HostileMessageTest, IdleConnectionsDoNotHoldEveryWorker) {
    start();
    std::vector<int> idle;
    for (int i = 0; i < 500; ++i)
        if (int fd = connectTo(service->port()); fd >= 0) idle.push_back(fd);
    EXPECT_EQ(idle.size(), 500u);
    // Uses a shorter read time-out than client() does, so a request left waiting behind the idle
    // connections fails after 3 seconds.
    auto c = std::make_unique<httplib::Client>("127.0.0.1", service->port());
    c->set_connection_timeout(std::chrono::seconds(3));
    c->set_read_timeout(std::chrono::seconds(3));
    auto r = c->Get("/runner/sessions", httplib::Headers{{"X-Lumen-Api-Key", kKey}});
    // Closed before the assertion, because a failing ASSERT returns from the test and would leave
    // 500 sockets open.
    for (int fd : idle) close(fd);
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
}

TEST_F(HostileMessageTest, KeptRepliesAreBoundedByBytesAndTheirFilesGoWithThem) {
    store = scratchFolder("message-store");
    options.storeDir = store;
    // With replies of about 1,100 bytes, two take 2,200 and fit, while a third would make 3,300.
    // After five replies the newest two, R4 and R5, remain.
    options.keptReplyBytes = 2500;
    start();
    std::string session = createSession();
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(deliverAndReply(session, "R" + std::to_string(i), std::string(1000, 'a' + i)), 200) << i;
    for (int i = 1; i <= 5; ++i) {
        // The key holds a slash, so the file checked below lies in a folder named after the
        // session: replies/<session>/R1-response.json.
        std::string key = session + "/R" + std::to_string(i) + "-response";
        bool kept = i >= 4;  // two replies of about 1,100 bytes fit
        EXPECT_EQ(service->replyForKey(key).has_value(), kept) << i;
        EXPECT_EQ(std::filesystem::exists(store + "/replies/" + key + ".json"), kept) << i;
    }
}

// A reply or resource whose write was cut short by a crash leaves a temporary file: the next start
// removes it, and what was kept stays.
TEST(HostileServiceStart, PartialFilesLeftByACrashAreRemovedAtStart) {
    std::string store = scratchFolder("partial");
    std::filesystem::create_directories(store + "/replies/S");
    std::filesystem::create_directories(store + "/resources/sha256");
    std::filesystem::create_directories(store + "/incoming");
    // One cut-off file for each place where writing goes on: replies, resources and incoming
    // uploads. They differ from kept files by the ".partial-" in the name.
    const std::string partial[] = {store + "/replies/S/C-response.json.partial-0a1b2c",
                                   store + "/resources/sha256/" + std::string(64, 'a') + ".partial-3d4e5f",
                                   store + "/incoming/upload.partial-0123456789abcdef"};
    const std::string kept[] = {store + "/replies/S/B-response.json", store + "/resources/sha256/" + std::string(64, 'b')};
    // The temporary stream closes at the end of the statement, so the text is written out before
    // either service starts.
    for (const auto& p : partial) std::ofstream(p) << "half";
    for (const auto& p : kept) std::ofstream(p) << "whole";

    MessageServiceOptions messages;
    messages.apiKey = kKey;
    messages.storeDir = store;
    messages.log = silentLog();
    RenderingServiceOptions rendering;
    rendering.apiKey = kKey;
    rendering.storeDir = store;
    rendering.log = silentLog();
    MessageService message(messages);
    RenderingService render(rendering);
    // Both services start on the same folder before anything is checked, so a file that one of
    // them keeps must also survive the start of the other.
    ASSERT_TRUE(message.start());
    ASSERT_TRUE(render.start());
    for (const auto& p : partial) EXPECT_FALSE(std::filesystem::exists(p)) << p;
    for (const auto& p : kept) EXPECT_TRUE(std::filesystem::exists(p)) << p;
    message.stop();
    render.stop();
    std::filesystem::remove_all(store);
}

// Fixture with a running service and an empty store for each test. A test that needs other options
// builds a second service with a folder of its own.
class HostileRenderingTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = scratchFolder("render-store");
        RenderingServiceOptions o;
        o.apiKey = kKey;
        o.storeDir = store;
        // 32 MB is 33,554,432 bytes; the cases below choose their announced lengths to fall under
        // or just over it.
        o.maxUploadBytes = 32u << 20;
        o.log = silentLog();
        service = std::make_unique<RenderingService>(o);
        ASSERT_TRUE(service->start());
    }
    void TearDown() override {
        // Stopped first, so that the service no longer works in the folder while it is being
        // removed.
        service->stop();
        std::filesystem::remove_all(store);
    }
    // Uploads `body` under its own SHA-256, so the address and the content agree. Each call has
    // its own client, which lets several threads call it at once without sharing a connection.
    httplib::Result put(const std::string& body) {
        httplib::Client c("127.0.0.1", service->port());
        c.set_read_timeout(std::chrono::seconds(60));
        c.set_write_timeout(std::chrono::seconds(60));
        return c.Put("/api/resources/sha256/" + detail::sha256Hex(body) + "?render-id=NONE",
                     httplib::Headers{{"X-Auth-Token", service->accessToken()}}, body, "x-vantora-vhs/ios");
    }
    std::string store;
    std::unique_ptr<RenderingService> service;
};

// Two identical uploads at once: one keeps the file (201), the other finds it kept (200).
TEST_F(HostileRenderingTest, IdenticalUploadsAtOnceKeepOneFileAndAnswer201And200) {
    // Three different fills give three digests, so each round is a fresh race for a file that is
    // not there yet.
    for (char fill : {'p', 'q', 'r'}) {
        std::string body(2u << 20, fill);
        // std::launch::async forces a thread of its own; a deferred task would run inside get(),
        // and the uploads would follow one another.
        auto first = std::async(std::launch::async, [&] { return put(body); });
        auto second = std::async(std::launch::async, [&] { return put(body); });
        auto a = first.get(), b = second.get();
        ASSERT_TRUE(a) << httplib::to_string(a.error());
        ASSERT_TRUE(b) << httplib::to_string(b.error());
        // Either upload may win, so the statuses are compared without regard to order.
        std::multiset<int> statuses{a->status, b->status};
        EXPECT_EQ(statuses, (std::multiset<int>{200, 201})) << fill;
        EXPECT_EQ(std::filesystem::file_size(service->resourcePath(detail::sha256Hex(body))), body.size());
    }
    // Counts the regular files in the whole store: one for each fill, so a forgotten temporary
    // file or a second copy would make it more than 3.
    size_t files = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(store)) files += e.is_regular_file();
    EXPECT_EQ(files, 3u);
}

TEST_F(HostileRenderingTest, OversizedUploadsAreRefusedFromTheirHeaders) {
    const std::string resource = "/api/resources/sha256/" + std::string(64, 'a');
    EXPECT_EQ(rawStatusLine(service->port(), "PUT " + resource + " HTTP/1.1\r\nHost: x\r\nContent-Length: 200000000\r\n\r\n"),
              "HTTP/1.1 413 Payload Too Large");
    // 33554433 is one byte over the 32 MB set in SetUp.
    EXPECT_EQ(rawStatusLine(service->port(), "PUT /results/r/a.png HTTP/1.1\r\nHost: x\r\nContent-Length: 33554433\r\n\r\n"),
              "HTTP/1.1 413 Payload Too Large");
    // 70,000 bytes lie far below the upload limit, so this refusal shows that the route has a
    // smaller limit of its own.
    EXPECT_EQ(rawStatusLine(service->port(), "POST /admin/faults HTTP/1.1\r\nHost: x\r\nContent-Length: 70000\r\n\r\n"),
              "HTTP/1.1 413 Payload Too Large");
    EXPECT_EQ(put("still answering")->status, 201);
}

// Files of the store other than the kept resources and screenshots: what an upload left behind.
std::vector<std::string> leftovers(const std::string& store) {
    std::vector<std::string> found;
    // The error code replaces exceptions: a store that was never created gives an empty list, and
    // an error during the walk ends it.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(store, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // A file outside the two kept folders counts whatever its name, such as one under
        // incoming. Inside them it counts when its name contains ".partial-", as an unfinished
        // resource does.
        std::string path = it->path().string();
        if (it->is_regular_file() && path.find("/resources/sha256/") == std::string::npos &&
            path.find("/results/") == std::string::npos)
            found.push_back(path);
        else if (it->is_regular_file() && path.find(".partial-") != std::string::npos)
            found.push_back(path);
    }
    return found;
}

// `headers` must be empty or end with a line break, since Content-Length follows directly.
// `length` is what the request announces and need not match what the caller sends afterwards.
std::string uploadHead(const std::string& path, const std::string& headers, uint64_t length) {
    return "PUT " + path + " HTTP/1.1\r\nHost: x\r\n" + headers + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

// Every upload is judged from its headers and address before a byte of its body is read: only the
// headers of a 30 MB body are sent, and the refusal comes without the body (a service that waited
// for it would answer only once its read timed out, and with another status). None of it counts as
// read in the request records.
TEST_F(HostileRenderingTest, UploadsAreRefusedFromTheirHeadersBeforeTheirBodies) {
    const std::string digest = detail::sha256Hex("anything");
    const std::string token = "X-Auth-Token: " + service->accessToken() + "\r\n";
    const std::string package = "Content-Type: x-vantora-vhs/ios\r\n";
    const std::string png = "Content-Type: image/png\r\nx-ms-blob-type: BlockBlob\r\n";
    // Below the fixture's limit of 33,554,432 bytes, so the size cannot be the reason for a
    // refusal.
    const uint64_t big = 30000000;
    // A case breaks one thing and keeps right what is checked beside it: the wrong content type
    // comes with a valid token and digest, so its 415 can only come from the type.
    struct Case {
        const char* what;
        std::string head;
        const char* status;
    } cases[] = {
        {"resource without a token", uploadHead("/api/resources/sha256/" + digest, package, big), "HTTP/1.1 401 Unauthorized"},
        {"resource with a wrong token", uploadHead("/api/resources/sha256/" + digest, package + "X-Auth-Token: 00\r\n", big),
         "HTTP/1.1 403 Forbidden"},
        {"resource of another type", uploadHead("/api/resources/sha256/" + digest, token + "Content-Type: text/plain\r\n", big),
         "HTTP/1.1 415 Unsupported Media Type"},
        {"resource under a malformed digest", uploadHead("/api/resources/sha256/ABC", token + package, big),
         "HTTP/1.1 400 Bad Request"},
        {"resource announced empty", uploadHead("/api/resources/sha256/" + digest, token + package, 0), "HTTP/1.1 400 Bad Request"},
        {"screenshot without a token", uploadHead("/results/R/a.png", png, big), "HTTP/1.1 401 Unauthorized"},
        {"screenshot without the blob type", uploadHead("/results/R/a.png", token + "Content-Type: image/png\r\n", big),
         "HTTP/1.1 400 Bad Request"},
        {"screenshot at an unsafe address", uploadHead("/results/.R/a.png", token + png, big), "HTTP/1.1 400 Bad Request"},
        {"fault switch without the key", "POST /admin/faults HTTP/1.1\r\nHost: x\r\nContent-Length: 60000\r\n\r\n",
         "HTTP/1.1 401 Unauthorized"},
        {"a body to an address nobody serves", "POST /nowhere HTTP/1.1\r\nHost: x\r\nContent-Length: 60000\r\n\r\n",
         "HTTP/1.1 404 Not Found"},
        {"the same, announced with Expect: 100-continue",
         uploadHead("/api/resources/sha256/" + digest, package + "Expect: 100-continue\r\n", big), "HTTP/1.1 401 Unauthorized"},
    };
    // The sending side stays open, so the service cannot take an end of input for the end of the
    // body. exchange returns the first status line, so an interim "100 Continue" in the Expect
    // case would fail the comparison.
    for (const auto& c : cases) EXPECT_EQ(exchange(service->port(), c.head, false), c.status) << c.what;
    for (const auto& r : service->requests()) EXPECT_EQ(r.bodySize, 0u) << r.method << " " << r.path << " -> " << r.status;
    // A refused upload must not even create the resources folder.
    EXPECT_FALSE(std::filesystem::exists(store + "/resources"));
    EXPECT_TRUE(leftovers(store).empty());
}

// A client that sends a refused body anyway: a small one is read and thrown away so that the client
// gets its answer; of a large one the service reads no more than that before it closes the
// connection, and keeps none of it.
TEST_F(HostileRenderingTest, ARefusedBodySentAnywayIsThrownAwayAndCutShort) {
    // 2 MB is the small body here. The client must be able to send it and still read the answer:
    // closing a socket with unread data can reset the connection and lose the answer on its way.
    std::string small(2u << 20, 's');
    httplib::Client c("127.0.0.1", service->port());
    c.set_read_timeout(std::chrono::seconds(20));
    c.set_write_timeout(std::chrono::seconds(20));
    auto refused = c.Put("/api/resources/sha256/" + detail::sha256Hex(small), httplib::Headers{{"X-Auth-Token", "00"}},
                         small, "x-vantora-vhs/ios");
    ASSERT_TRUE(refused) << httplib::to_string(refused.error());
    EXPECT_EQ(refused->status, 403);
    // Tells the client not to send another request on a connection whose refused body may not have
    // been read to its end.
    EXPECT_EQ(refused->get_header_value("Connection"), "close");

    RenderingServiceOptions o;
    o.apiKey = kKey;
    // A folder of its own beside the fixture's store; TearDown does not know it, so the test
    // removes it at the end.
    o.storeDir = store + "-large";
    o.log = silentLog();
    RenderingService large(o);  // takes uploads of up to 512 MB
    ASSERT_TRUE(large.start());
    // Under the 512 MB limit of 536,870,912 bytes, so the request is refused for its missing token
    // with 401, not for its size with 413.
    const uint64_t announced = 400000000;
    int fd = connectTo(large.port());
    ASSERT_GE(fd, 0);
    timeval bound{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    std::string head = uploadHead("/api/resources/sha256/" + std::string(64, 'a'), "Content-Type: x-vantora-vhs/ios\r\n", announced);
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    std::string chunk(1 << 20, ' ');
    uint64_t sent = 0;
    for (ssize_t n; sent < announced && (n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL)) > 0;) sent += n;
    close(fd);
    // A quarter is 100,000,000 bytes, which leaves room for what the service throws away and for
    // what the socket buffers hold.
    EXPECT_LT(sent, announced / 4);
    // A single record also shows that none of the body was taken for further requests.
    ASSERT_EQ(large.requests().size(), 1u);
    EXPECT_EQ(large.requests()[0].status, 401);
    EXPECT_EQ(large.requests()[0].bodySize, 0u);
    large.stop();
    EXPECT_TRUE(leftovers(o.storeDir).empty());
    std::filesystem::remove_all(o.storeDir);
}

// Bodies that break their announcement and clients that go mid-body: each is answered or dropped,
// nothing partial is left in the store, and the service answers the next upload.
TEST_F(HostileRenderingTest, BodiesThatBreakTheirAnnouncementLeaveNothingBehind) {
    const std::string body(1u << 20, 'b');
    // The true digest of the 1 MB body, so in the first two cases the announced length is wrong
    // and not the content that was sent.
    const std::string digest = detail::sha256Hex(body);
    const std::string headers = "X-Auth-Token: " + service->accessToken() + "\r\nContent-Type: x-vantora-vhs/ios\r\n";
    const std::string path = "/api/resources/sha256/" + digest;
    // The first two cases send the same bytes and differ in `closeWrite`. With it the service sees
    // the input end early; without it the service has to give up waiting by itself, within the 20
    // seconds that exchange allows.
    struct Case {
        const char* what;
        std::string request;
        bool closeWrite;
        std::string status;
    } cases[] = {
        {"announced larger than sent, then the client stops sending",
         uploadHead(path, headers, body.size() * 2) + body, true, "HTTP/1.1 400 Bad Request"},
        {"announced larger than sent, and the client waits", uploadHead(path, headers, body.size() * 2) + body, false,
         "HTTP/1.1 400 Bad Request"},
        {"a chunked body", "PUT " + path + " HTTP/1.1\r\nHost: x\r\n" + headers + "Transfer-Encoding: chunked\r\n\r\n10\r\n" +
                               std::string(16, 'c') + "\r\n0\r\n\r\n",
         false, "HTTP/1.1 411 Length Required"},
        {"a POST without a length", "POST /admin/faults HTTP/1.1\r\nHost: x\r\nX-Lumen-Api-Key: " + kKey + "\r\n\r\n{}",
         false, "HTTP/1.1 411 Length Required"},
        // The first megabyte is the announced body; what follows is read as a request of its own.
        {"larger than announced", uploadHead(path, headers, body.size()) + body + "more than announced", false,
         "HTTP/1.1 201 Created"},
    };
    for (const auto& c : cases) {
        // exchange reads no further than the first status line, so whatever the service answers to
        // the extra bytes of the last case does not matter here.
        EXPECT_EQ(exchange(service->port(), c.request, c.closeWrite), c.status) << c.what;
        EXPECT_TRUE(leftovers(store).empty()) << c.what;
    }
    // A client that goes mid-body.
    int fd = connectTo(service->port());
    ASSERT_GE(fd, 0);
    // Announces 2 MB and sends 1 MB. The digest of the doubled body is used by no other request,
    // so its record and its file can be told apart.
    std::string cut = uploadHead("/api/resources/sha256/" + detail::sha256Hex(body + body), headers, body.size() * 2) + body;
    send(fd, cut.data(), cut.size(), MSG_NOSIGNAL);
    // Both directions are closed, so nobody receives the answer; the outcome has to be looked up
    // in the request records.
    close(fd);
    EXPECT_EQ(put("still answering")->status, 201);
    // Looks for the record of the abandoned upload, recognised by its path and status 400.
    auto cutAnswered = [&] {
        for (const auto& r : service->requests())
            if (r.path == "/api/resources/sha256/" + detail::sha256Hex(body + body) && r.status == 400) return true;
        return false;
    };
    // The service notices the lost client in its own time, so the record is polled for at most 200
    // times 50 ms, or 10 seconds.
    for (int i = 0; i < 200 && !cutAnswered(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(cutAnswered());
    EXPECT_TRUE(leftovers(store).empty());
    EXPECT_FALSE(std::filesystem::exists(service->resourcePath(detail::sha256Hex(body + body))));
}

// A hundred uploads of the same bytes at once: each streams on its own, one keeps the file (201) and
// the others find it kept (200); nothing else stays.
TEST_F(HostileRenderingTest, AHundredIdenticalUploadsAtOnceKeepOneFile) {
    std::string body(256u << 10, 'h');
    // Declared after `body`, which the tasks hold by reference: futures from std::async wait in
    // their destructors, and these are destroyed before `body` is.
    std::vector<std::future<int>> uploads;
    for (int i = 0; i < 100; ++i)
        uploads.push_back(std::async(std::launch::async, [&] {
            auto r = put(body);
            // An upload without an answer counts as -1, so it shows up as a missing 200 or 201
            // below.
            return r ? r->status : -1;
        }));
    std::multiset<int> statuses;
    for (auto& u : uploads) statuses.insert(u.get());
    EXPECT_EQ(statuses.count(201), 1u);
    EXPECT_EQ(statuses.count(200), 99u);
    EXPECT_EQ(std::filesystem::file_size(service->resourcePath(detail::sha256Hex(body))), body.size());
    EXPECT_TRUE(leftovers(store).empty());
}

// Clients that trickle their headers (one line a second) hold no worker and are closed once the
// headers' deadline has passed, however often they send; a real request is answered meanwhile.
TEST_F(HostileMessageTest, TricklingClientsAreClosedAndDoNotDelayARealRequest) {
    start();
    const int kTricklers = 300;
    std::vector<int> fds;
    for (int i = 0; i < kTricklers; ++i)
        if (int fd = connectTo(service->port()); fd >= 0) fds.push_back(fd);
    ASSERT_EQ(fds.size(), static_cast<size_t>(kTricklers));
    // This and `closed` are changed by the trickling thread without a lock, so the test reads them
    // only after joining it.
    std::vector<int> linesSent(fds.size(), 0);
    std::vector<bool> closed(fds.size(), false);
    // One line a second from each, for at most 30 s, until the service has closed them all.
    std::thread trickle([&] {
        for (int round = 0; round < 30 && std::count(closed.begin(), closed.end(), false) > 0; ++round) {
            for (size_t i = 0; i < fds.size(); ++i) {
                if (closed[i]) continue;
                // A connection closed by the service polls as readable, and recv then returns 0 or
                // an error. A byte that does arrive belongs to an answer, and the connection
                // counts as open for this round.
                pollfd p{fds[i], POLLIN, 0};
                char b;
                if (poll(&p, 1, 0) > 0 && recv(fds[i], &b, 1, MSG_DONTWAIT) <= 0) {
                    closed[i] = true;
                    continue;
                }
                // The first round sends the request line and later rounds one header line each.
                // The blank line that would end the headers never comes, so no request is ever
                // complete.
                std::string line = round == 0 ? "GET /runner/sessions HTTP/1.1\r\n" : "X-Line-" + std::to_string(round) + ": 1\r\n";
                if (send(fds[i], line.data(), line.size(), MSG_NOSIGNAL) < 0)
                    closed[i] = true;
                else
                    ++linesSent[i];
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    // By now the tricklers have sent their first lines, so the real request arrives while 300
    // unfinished ones are open.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    auto c = client();
    c->set_connection_timeout(std::chrono::seconds(3));
    c->set_read_timeout(std::chrono::seconds(3));
    auto r = c->Get("/runner/sessions", httplib::Headers{{"X-Lumen-Api-Key", kKey}});
    // Joined before the assertions: a failing ASSERT would return and destroy a joinable thread,
    // which terminates the program.
    trickle.join();
    for (int fd : fds) close(fd);
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    size_t stillOpen = std::count(closed.begin(), closed.end(), false);
    EXPECT_EQ(stillOpen, 0u) << "trickling connections the service kept open for 30 s";
    // Closed by the deadline of the headers as a whole, not of each line: a few lines each.
    EXPECT_LE(*std::max_element(linesSent.begin(), linesSent.end()), 8);
}

// A connection serves request after request, pipelined ones included, without holding a worker
// between them.
TEST_F(HostileMessageTest, AConnectionServesRequestAfterRequest) {
    start();
    int fd = connectTo(service->port());
    ASSERT_GE(fd, 0);
    timeval bound{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    const std::string one = "GET /runner/sessions HTTP/1.1\r\nHost: x\r\nX-Lumen-Api-Key: " + kKey + "\r\n\r\n";
    // Reads until `count` status lines have come in, or until the connection ends or stays silent
    // for 10 seconds, and returns the number found. `got` starts empty in each call, so answers
    // counted earlier are not counted again.
    auto answersIn = [&](size_t count) {
        std::string got;
        char buf[4096];
        ssize_t n;
        auto answers = [&] {
            size_t found = 0;
            for (size_t at = got.find("HTTP/1.1 200 OK"); at != std::string::npos; at = got.find("HTTP/1.1 200 OK", at + 1)) ++found;
            return found;
        };
        while (answers() < count && (n = recv(fd, buf, sizeof buf, 0)) > 0) got.append(buf, n);
        return answers();
    };
    // Both requests go out in one send, so the second can already be waiting at the service while
    // the first is being answered.
    std::string two = one + one;
    send(fd, two.data(), two.size(), MSG_NOSIGNAL);
    EXPECT_EQ(answersIn(2), 2u);
    // Leaves the connection idle for a moment, so the third request tests that it is picked up
    // again after a pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    send(fd, one.data(), one.size(), MSG_NOSIGNAL);
    EXPECT_EQ(answersIn(1), 1u);
    close(fd);
}

// A reply or a runner call refused from its headers is answered before its body is sent.
TEST_F(HostileMessageTest, RepliesAndCommandsAreRefusedFromTheirHeaders) {
    start();
    std::string session = createSession();
    // Ends with the blank line that closes the headers, so it must come last in each request. None
    // of the announced 5,000,000 bytes is sent.
    const std::string big = "Content-Length: 5000000\r\n\r\n";
    struct Case {
        const char* what;
        std::string head;
        const char* status;
    } cases[] = {
        {"reply to an unknown session", "POST /api/messages/sessions/NOPE/C-response HTTP/1.1\r\nHost: x\r\nx-vantora-lumen-client: " +
                                            kClient + "\r\nContent-Type: application/json\r\n" + big,
         "HTTP/1.1 404 Not Found"},
        {"reply without the client header", "POST /api/messages/sessions/" + session +
                                                "/C-response HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n" + big,
         "HTTP/1.1 400 Bad Request"},
        {"reply that is not JSON", "POST /api/messages/sessions/" + session + "/C-response HTTP/1.1\r\nHost: x\r\nx-vantora-lumen-client: " +
                                       kClient + "\r\nContent-Type: text/plain\r\n" + big,
         "HTTP/1.1 415 Unsupported Media Type"},
        {"runner command without the key", "POST /runner/sessions/" + session + "/commands HTTP/1.1\r\nHost: x\r\n" + big,
         "HTTP/1.1 401 Unauthorized"},
        {"session without the key", "POST /api/messages/sessions HTTP/1.1\r\nHost: x\r\n" + big, "HTTP/1.1 401 Unauthorized"},
    };
    // With the sending side left open, a service that waited for the body would run into the
    // 20-second limit and give "<no answer>".
    for (const auto& c : cases) EXPECT_EQ(exchange(service->port(), c.head, false), c.status) << c.what;
    // The records must agree with the answers: no body bytes were read for any of these requests,
    // nor for the creation of the session, which sent none.
    for (const auto& r : service->requests()) EXPECT_EQ(r.bodySize, 0u) << r.method << " " << r.path;
    EXPECT_TRUE(answers());
}

}  // namespace
