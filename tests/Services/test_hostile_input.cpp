// The local services under hostile input and long use: deep JSON, oversized bodies, idle
// connections, what they keep, and what a crash left behind. Each case ends with the service still
// answering.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "ServiceTestSupport.h"
#include "Services/MessageService.h"
#include "Services/RenderingService.h"
#include "Services/ServiceSupport.h"

using namespace vantora::services;
using namespace vantora::services::testing;

namespace {

const std::string kKey = "hostile-key";
const std::string kClient = "vantora-ios/2.3.41";
const char* const kSessions = "/api/messages/sessions";

std::string nested(size_t depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

std::string scratchFolder(const char* what) {
    std::string dir = std::string(TEST_BINARY_DIR) + "/hostile-" + what + "-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    return dir;
}

json envelope(const std::string& name, const std::string& key, const json& payload) {
    return json{{"name", name}, {"nextPath", "http://127.0.0.1/next"}, {"key", key}, {"protocolVersion", "1.0"},
                {"payload", payload}};
}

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
    std::unique_ptr<httplib::Client> client() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", service->port());
        c->set_connection_timeout(std::chrono::seconds(5));
        c->set_read_timeout(std::chrono::seconds(10));
        return c;
    }
    std::string createSession() {
        auto r = client()->Post(kSessions, httplib::Headers{{"X-Lumen-Api-Key", kKey}}, "", "");
        return r && r->status == 200 ? bodyOf(r).value("sessionId", "") : "";
    }
    // Delivers a queued command on the channel and posts its reply; the reply's status.
    int deliverAndReply(const std::string& session, const std::string& channel, const json& payload) {
        service->enqueueCommand(session, "TAKE_SNAPSHOT", "");
        auto poll = client()->Get(std::string(kSessions) + "/" + session + "/" + channel, library());
        if (!poll || poll->status != 200) return -1;
        auto r = client()->Post(std::string(kSessions) + "/" + session + "/" + channel + "-response", library(),
                                envelope("TAKE_SNAPSHOT", session + "/" + channel + "-response", payload).dump(),
                                "application/json");
        return r ? r->status : -1;
    }
    static httplib::Headers library() { return {{"x-vantora-lumen-client", kClient}}; }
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
    ASSERT_EQ(client()->Get(channel, library())->status, 200);
    std::string replyText = R"({"name":"TAKE_SNAPSHOT","nextPath":"x","key":")" + session +
                            R"(/DEEP-response","protocolVersion":"1.0","payload":)" + deep + "}";
    auto reply = client()->Post(channel + "-response", library(), replyText, "application/json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 400);
    EXPECT_EQ(errorMessage(reply), "the reply nests deeper than 512 levels");
    EXPECT_FALSE(service->replyForKey(session + "/DEEP-response"));

    auto command = client()->Post("/runner/sessions/" + session + "/commands", httplib::Headers{{"X-Lumen-Api-Key", kKey}},
                                  R"({"name":"TAKE_SNAPSHOT","wait":false,"payload":)" + deep + "}", "application/json");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->status, 400);
    EXPECT_EQ(errorMessage(command), "the command nests deeper than 512 levels");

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
        CommandOutcome o = service->enqueueCommand(session, "TAKE_SNAPSHOT", c.payload);
        EXPECT_EQ(!o.commandID.empty(), c.taken) << c.what;
        if (!c.taken) {
            EXPECT_EQ(o.message, "the payload nests deeper than 512 levels") << c.what;
        }
    }
    EXPECT_TRUE(answers());
}

TEST_F(HostileMessageTest, OversizedBodiesAreRefusedFromTheirHeaders) {
    options.maxBodyBytes = 4096;
    start();
    std::string session = createSession();
    const std::string replyPath = std::string(kSessions) + "/" + session + "/BIG-response";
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
    timeval bound{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    std::string head = "POST " + replyPath + " HTTP/1.1\r\nHost: x\r\nContent-Length: 200000000\r\n\r\n";
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    std::string chunk(1 << 20, ' ');
    size_t sent = 0;
    for (ssize_t n; sent < 200000000 && (n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL)) > 0;) sent += n;
    close(fd);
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
    auto c = std::make_unique<httplib::Client>("127.0.0.1", service->port());
    c->set_connection_timeout(std::chrono::seconds(3));
    c->set_read_timeout(std::chrono::seconds(3));
    auto r = c->Get("/runner/sessions", httplib::Headers{{"X-Lumen-Api-Key", kKey}});
    for (int fd : idle) close(fd);
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
}

TEST_F(HostileMessageTest, KeptRepliesAreBoundedByBytesAndTheirFilesGoWithThem) {
    store = scratchFolder("message-store");
    options.storeDir = store;
    options.keptReplyBytes = 2500;
    start();
    std::string session = createSession();
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(deliverAndReply(session, "R" + std::to_string(i), std::string(1000, 'a' + i)), 200) << i;
    for (int i = 1; i <= 5; ++i) {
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
    const std::string partial[] = {store + "/replies/S/C-response.json.partial-0a1b2c",
                                   store + "/resources/sha256/" + std::string(64, 'a') + ".partial-3d4e5f"};
    const std::string kept[] = {store + "/replies/S/B-response.json", store + "/resources/sha256/" + std::string(64, 'b')};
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
    ASSERT_TRUE(message.start());
    ASSERT_TRUE(render.start());
    for (const auto& p : partial) EXPECT_FALSE(std::filesystem::exists(p)) << p;
    for (const auto& p : kept) EXPECT_TRUE(std::filesystem::exists(p)) << p;
    message.stop();
    render.stop();
    std::filesystem::remove_all(store);
}

class HostileRenderingTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = scratchFolder("render-store");
        RenderingServiceOptions o;
        o.apiKey = kKey;
        o.storeDir = store;
        o.maxUploadBytes = 32u << 20;
        o.log = silentLog();
        service = std::make_unique<RenderingService>(o);
        ASSERT_TRUE(service->start());
    }
    void TearDown() override {
        service->stop();
        std::filesystem::remove_all(store);
    }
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
    for (char fill : {'p', 'q', 'r'}) {
        std::string body(2u << 20, fill);
        auto first = std::async(std::launch::async, [&] { return put(body); });
        auto second = std::async(std::launch::async, [&] { return put(body); });
        auto a = first.get(), b = second.get();
        ASSERT_TRUE(a) << httplib::to_string(a.error());
        ASSERT_TRUE(b) << httplib::to_string(b.error());
        std::multiset<int> statuses{a->status, b->status};
        EXPECT_EQ(statuses, (std::multiset<int>{200, 201})) << fill;
        EXPECT_EQ(std::filesystem::file_size(service->resourcePath(detail::sha256Hex(body))), body.size());
    }
    size_t files = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(store)) files += e.is_regular_file();
    EXPECT_EQ(files, 3u);
}

TEST_F(HostileRenderingTest, OversizedUploadsAreRefusedFromTheirHeaders) {
    const std::string resource = "/api/resources/sha256/" + std::string(64, 'a');
    EXPECT_EQ(rawStatusLine(service->port(), "PUT " + resource + " HTTP/1.1\r\nHost: x\r\nContent-Length: 200000000\r\n\r\n"),
              "HTTP/1.1 413 Payload Too Large");
    EXPECT_EQ(rawStatusLine(service->port(), "PUT /results/r/a.png HTTP/1.1\r\nHost: x\r\nContent-Length: 33554433\r\n\r\n"),
              "HTTP/1.1 413 Payload Too Large");
    EXPECT_EQ(rawStatusLine(service->port(), "POST /admin/faults HTTP/1.1\r\nHost: x\r\nContent-Length: 70000\r\n\r\n"),
              "HTTP/1.1 413 Payload Too Large");
    EXPECT_EQ(put("still answering")->status, 201);
}

}  // namespace
