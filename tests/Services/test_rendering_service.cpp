#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ServiceTestSupport.h"
#include "Services/RenderingService.h"

using namespace vantora::services;
using namespace vantora::services::testing;

namespace {

// The "/" and "+" are there to be escaped: in a query a bare "+" is read as a blank, so the key
// arrives whole only through encode_query_param. The log test searches for its first part,
// "render-key".
const std::string kRenderingKey = "render-key/with+plus";
const char* const kPackage = "x-vantora-vhs/ios";
// SHA-256 of "package bytes".
const std::string kBody = "package bytes";

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison with the bytes expected.
std::string renderingReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the text to a scratch file, runs the tool on it and keeps the first 64 characters
// printed, which are the digest in hexadecimal; the file's name, printed after it, is left out.
// The process number keeps test processes running side by side off each other's file. If the tool
// cannot run, the result is empty.
std::string sha256Of(const std::string& text) {
    // An independent digest: the system's sha256sum.
    std::string file = std::string(TEST_BINARY_DIR) + "/digest-input-" + std::to_string(getpid());
    // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
    // closes the file before the tool reads it.
    std::ofstream(file, std::ios::binary) << text;
    std::string cmd = "sha256sum '" + file + "'";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[65] = {};
    size_t n = p ? fread(buf, 1, 64, p) : 0;
    if (p) pclose(p);
    std::filesystem::remove(file);
    return std::string(buf, n);
}

// The eight bytes of the PNG signature, then plain text. An upload of this is expected to succeed,
// so the tests rely on the signature being looked at and not on a picture that decodes.
const std::string kPNG = std::string("\x89PNG\r\n\x1a\n", 8) + "not really pixels";

// Holds the running service and its client for one test. A fatal failure in SetUp skips the test's
// body but still runs TearDown, which therefore may use the service, already made by then, but not
// the client.
class RenderingServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process number and test name together keep the folder apart from that of another test or
        // another process.
        store = std::string(TEST_BINARY_DIR) + "/render-store-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A folder left by an earlier process with the same number would turn a first upload's 201
        // into 200, and would break the check that nothing was kept.
        std::filesystem::remove_all(store);
        RenderingServiceOptions o;
        o.apiKey = kRenderingKey;
        o.storeDir = store;
        o.maxImageHeight = 4000;
        o.log = log.sink();
        service = std::make_unique<RenderingService>(o);
        std::string error;
        ASSERT_TRUE(service->start(&error)) << error;
        // The client comes after start(), because it needs the port the running service listens
        // on.
        cl = std::make_unique<httplib::Client>("127.0.0.1", service->port());
    }
    void TearDown() override {
        // Stopped first, so that the folder is not removed under a service still answering.
        service->stop();
        std::filesystem::remove_all(store);
    }

    // Fetches the render info with the right key. The check on the status does not end the calling
    // test; with no answer at all the caller gets a null value instead of a read through an empty
    // result.
    json renderInfo() {
        auto r = cl->Get("/api/sessions/renderinfo?apiKey=" + httplib::detail::encode_query_param(kRenderingKey),
                         httplib::Headers{{"Accept", "application/json"}});
        EXPECT_TRUE(r && r->status == 200);
        return r ? bodyOf(r) : json();
    }
    // Reads the token anew at each call, so headers made after a rotation carry the current one.
    httplib::Headers upload() const {
        return {{"X-Auth-Token", service->accessToken()},
                {"Accept", "application/json"},
                {"x-vantora-lumen-client", "vantora-ios/2.3.41"}};
    }
    // Takes digest and body separately, so a test can send a body under an address that does not
    // match it.
    httplib::Result putResource(const std::string& hash, const std::string& body, const char* type = kPackage) {
        return cl->Put("/api/resources/sha256/" + hash + "?render-id=NONE", upload(), body, type);
    }

    std::string store;
    // Declared before the service and so destroyed after it: the service's log sink writes here.
    CapturedLog log;
    std::unique_ptr<RenderingService> service;
    std::unique_ptr<httplib::Client> cl;
};

TEST_F(RenderingServiceTest, RenderInfoPointsBackAtThisServer) {
    json info = renderInfo();
    std::string base = "http://127.0.0.1:" + std::to_string(service->port());
    EXPECT_EQ(info["accessToken"], service->accessToken());
    EXPECT_EQ(info["serviceUrl"], base + "/api");
    EXPECT_EQ(info["resultsUrl"], base + "/results/__random__/__filename__");
    // The JSON library compares whole and floating numbers by value, so 4000 and 4000.0 both pass.
    EXPECT_EQ(info["maxImageHeight"], 4000.0);
    // The addresses come from the service's own address, whatever Host a client names.
    auto forged = cl->Get("/api/sessions/renderinfo?apiKey=" + httplib::detail::encode_query_param(kRenderingKey), httplib::Headers{{"Host", "evil.example:80"}});
    ASSERT_TRUE(forged);
    ASSERT_EQ(forged->status, 200);
    json answer = json::parse(forged->body);
    EXPECT_EQ(answer["serviceUrl"], base + "/api");
    EXPECT_EQ(answer["resultsUrl"], base + "/results/__random__/__filename__");
    // The header form of the key is accepted too.
    auto byHeader = cl->Get("/api/sessions/renderinfo", httplib::Headers{{"X-Lumen-Api-Key", kRenderingKey}});
    EXPECT_EQ(byHeader->status, 200);
}

// A missing key and a wrong one share status 401; only the message tells them apart, so the
// message is compared too.
TEST_F(RenderingServiceTest, RenderInfoRefusesAMissingOrWrongKey) {
    struct Case {
        std::string target;
        httplib::Headers headers;
        std::string message;
    } cases[] = {
        {"/api/sessions/renderinfo", {}, "missing API key (X-Lumen-Api-Key header or apiKey query parameter)"},
        {"/api/sessions/renderinfo?apiKey=wrong", {}, "invalid API key"},
        // Sent unescaped, "+" reads as a blank and the key no longer matches.
        {"/api/sessions/renderinfo?apiKey=" + kRenderingKey, {}, "invalid API key"},
        {"/api/sessions/renderinfo", {{"X-Lumen-Api-Key", "wrong"}}, "invalid API key"},
    };
    // Send the addresses exactly as written.
    httplib::Client raw("127.0.0.1", service->port());
    raw.set_url_encode(false);
    for (const auto& c : cases) {
        auto r = raw.Get(c.target, c.headers);
        ASSERT_TRUE(r) << c.target;
        EXPECT_EQ(r->status, 401) << c.target;
        EXPECT_EQ(errorMessage(r), c.message) << c.target;
    }
}

TEST_F(RenderingServiceTest, UploadKeepsTheBodyUnderItsDigest) {
    std::string hash = sha256Of(kBody);
    // Stops here when the digest tool gave nothing, rather than letting that look like a refusal
    // by the service.
    ASSERT_EQ(hash.size(), 64u);
    auto r = putResource(hash, kBody);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 201) << r->body;
    EXPECT_EQ(bodyOf(r)["hash"], hash);
    EXPECT_EQ(bodyOf(r)["hashFormat"], "sha256");
    // Checks the place on disk as well as the answer: the file's name is the digest itself, with
    // no ending.
    EXPECT_EQ(service->resourcePath(hash), store + "/resources/sha256/" + hash);
    EXPECT_EQ(renderingReadAll(service->resourcePath(hash)), kBody);

    // The same content again is already there.
    auto again = putResource(hash, kBody);
    EXPECT_EQ(again->status, 200);
    EXPECT_EQ(bodyOf(again)["hash"], hash);

    auto back = cl->Get("/api/resources/sha256/" + hash, httplib::Headers{{"X-Auth-Token", service->accessToken()}});
    ASSERT_EQ(back->status, 200);
    EXPECT_EQ(back->body, kBody);
}

// The cases depart from a good upload in one respect, so that the message can be tied to one
// check. The empty body, for one, goes under its own correct digest, which leaves emptiness as the
// only ground for refusal.
TEST_F(RenderingServiceTest, UploadRefusesWhatItCannotVerify) {
    std::string hash = sha256Of(kBody);
    std::string otherHash = sha256Of("other bytes");
    struct Case {
        const char* what;
        std::string hash, body;
        httplib::Headers headers;
        const char* type;
        int status;
        std::string message;
    } cases[] = {
        {"digest of other bytes", otherHash, kBody, upload(), kPackage, 400,
         "the body's SHA-256 does not match the address"},
        {"upper-case digest",
         [&] {
             std::string h = hash;
             // Digits stay as they are and a to f become A to F: the same digest in a spelling the
             // address does not allow.
             for (auto& ch : h) ch = static_cast<char>(toupper(ch));
             return h;
         }(),
         kBody, upload(), kPackage, 400,
         "the address must end in a SHA-256 digest of 64 lower-case hexadecimal digits"},
        {"short digest", hash.substr(0, 63), kBody, upload(), kPackage, 400,
         "the address must end in a SHA-256 digest of 64 lower-case hexadecimal digits"},
        {"empty body", sha256Of(""), "", upload(), kPackage, 400, "the body is empty"},
        {"wrong content type", hash, kBody, upload(), "application/octet-stream", 415,
         "a resource must be sent as x-vantora-vhs/ios"},
        {"no token", hash, kBody, {{"Accept", "application/json"}}, kPackage, 401, "missing X-Auth-Token header"},
        {"wrong token", hash, kBody, {{"X-Auth-Token", "0000"}}, kPackage, 403, "access token not accepted"},
        {"API key instead of token",
         hash,
         kBody,
         {{"X-Lumen-Api-Key", kRenderingKey}},
         kPackage,
         401,
         "missing X-Auth-Token header"},
    };
    for (const auto& c : cases) {
        // Calls the client directly because putResource would put its own headers in place of the
        // case's.
        auto r = cl->Put("/api/resources/sha256/" + c.hash, c.headers, c.body, c.type);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
        EXPECT_EQ(errorMessage(r), c.message) << c.what;
    }
    auto mismatch = putResource(otherHash, kBody);
    // The refusal also carries the digest of the body that came, which here must be the one
    // computed for kBody.
    EXPECT_EQ(bodyOf(mismatch)["error"]["actual"], hash);
    // Nothing was kept.
    EXPECT_FALSE(std::filesystem::exists(store + "/resources"));
}

// Armed faults are used up in order by the uploads they target, after which uploads are answered
// normally again. One armed without a count serves a single upload.
TEST_F(RenderingServiceTest, InjectedFaultsAnswerTheNextUploadsThenStop) {
    std::string hash = sha256Of(kBody);
    UploadFault notFound;
    notFound.target = UploadFault::Target::Resources;
    notFound.status = 404;
    service->injectFault(notFound);
    auto first = putResource(hash, kBody);
    auto second = putResource(hash, kBody);
    EXPECT_EQ(first->status, 404);
    EXPECT_EQ(errorMessage(first), "injected fault");
    // 201 and not 200: the upload that met the fault left nothing in the store, so this one is the
    // first to be kept.
    EXPECT_EQ(second->status, 201);

    // The HTTP switch: two answers 200 without "hash", then one that is not JSON.
    auto arm = [&](const std::string& body) {
        return cl->Post("/admin/faults", httplib::Headers{{"X-Lumen-Api-Key", kRenderingKey}}, body, "application/json");
    };
    EXPECT_EQ(arm(R"({"status":200,"body":"no-hash","count":2,"target":"resources"})")->status, 200);
    // Armed behind the earlier two and without count or target. The next uploads thus get 200, 200
    // and 502, and the fourth is answered normally.
    EXPECT_EQ(arm(R"({"status":502,"body":"not-json"})")->status, 200);
    for (int i = 0; i < 2; ++i) {
        auto r = putResource(hash, kBody);
        EXPECT_EQ(r->status, 200);
        EXPECT_FALSE(bodyOf(r).contains("hash"));
    }
    auto notJSON = putResource(hash, kBody);
    EXPECT_EQ(notJSON->status, 502);
    // A discarded value is what the JSON library gives for text it cannot parse when told not to
    // throw.
    EXPECT_TRUE(bodyOf(notJSON).is_discarded());
    // 200 because the body has been in the store since the second upload of this test.
    EXPECT_EQ(putResource(hash, kBody)->status, 200);

    // A fault for screenshots leaves resources alone.
    UploadFault screenshotsOnly;
    screenshotsOnly.target = UploadFault::Target::Results;
    service->injectFault(screenshotsOnly);
    EXPECT_EQ(putResource(hash, kBody)->status, 200);

    struct Bad {
        std::string body, message;
    } bad[] = {
        {R"({"status":"500"})", "\"status\" must be an HTTP status from 100 to 599"},
        {R"({"status":700})", "\"status\" must be an HTTP status from 100 to 599"},
        {R"({"status":500,"count":0})", "\"count\" must be a positive whole number"},
        {R"({"status":500,"body":"html"})", "\"body\" must be \"error\", \"no-hash\" or \"not-json\""},
        {R"({"status":500,"target":"all"})", "\"target\" must be \"resources\", \"results\" or \"any\""},
    };
    for (const auto& b : bad) {
        auto r = arm(b.body);
        EXPECT_EQ(r->status, 400) << b.body;
        EXPECT_EQ(errorMessage(r), b.message) << b.body;
    }
    // The body is a valid fault, so the 401 can only come from the missing key.
    EXPECT_EQ(cl->Post("/admin/faults", R"({"status":500})", "application/json")->status, 401);
}

TEST_F(RenderingServiceTest, ScreenshotIsKeptAtTheResultsAddress) {
    json info = renderInfo();
    std::string url = info["resultsUrl"];
    std::string base = "http://127.0.0.1:" + std::to_string(service->port());
    // Cuts off the scheme, host and port, leaving "/results/__random__/__filename__" for the
    // client, which already has the host.
    std::string path = url.substr(base.size());
    std::string random = "6F1C2B3A-1111-4222-8333-444455556666";
    // 10 and 12 are the lengths of the two placeholders, which are replaced whole.
    path.replace(path.find("__random__"), 10, random);
    path.replace(path.find("__filename__"), 12, "iPhone%2014%20Pro%20(portrait).png");

    httplib::Headers headers{{"X-Auth-Token", info["accessToken"]}, {"x-ms-blob-type", "BlockBlob"}};
    auto r = cl->Put(path, headers, kPNG, "image/png");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 201) << r->body;
    // The answer repeats the address as it was sent, with "%20" in it, while the file on disk has
    // the decoded name with blanks.
    EXPECT_EQ(bodyOf(r)["url"], base + path);
    EXPECT_EQ(renderingReadAll(service->resultsDirectory() + "/" + random + "/iPhone 14 Pro (portrait).png"), kPNG);
    // Reads the screenshot back with the API key, where the upload used the token.
    auto back = cl->Get(path, httplib::Headers{{"X-Lumen-Api-Key", kRenderingKey}});
    ASSERT_EQ(back->status, 200);
    EXPECT_EQ(back->body, kPNG);

    struct Case {
        const char* what;
        std::string path;
        httplib::Headers headers;
        std::string body;
        const char* type;
        int status;
        std::string message;
    } cases[] = {
        {"not a PNG", "/results/R1/a.png", headers, "GIF89a....", "image/png", 400, "the body is not a PNG image"},
        {"no blob type",
         "/results/R1/a.png",
         {{"X-Auth-Token", info["accessToken"]}},
         kPNG,
         "image/png",
         400,
         "x-ms-blob-type must be BlockBlob"},
        {"JPEG type", "/results/R1/a.png", headers, kPNG, "image/jpeg", 415, "a screenshot must be sent as image/png"},
        {"hidden file name", "/results/R1/.profile", headers, kPNG, "image/png", 400, "unsafe results address"},
        // Decoded, the address leaves the results folder and so names nothing the service serves.
        {"escaped separator", "/results/R1/..%2F..%2Fescape.png", headers, kPNG, "image/png", 404, "no such resource"},
        {"no token",
         "/results/R1/a.png",
         {{"x-ms-blob-type", "BlockBlob"}},
         kPNG,
         "image/png",
         401,
         "missing X-Auth-Token header"},
    };
    for (const auto& c : cases) {
        auto res = cl->Put(c.path, c.headers, c.body, c.type);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
        EXPECT_EQ(errorMessage(res), c.message) << c.what;
    }
    // The refused uploads must not even leave their folder behind; the good one above went to a
    // folder of another name.
    EXPECT_FALSE(std::filesystem::exists(service->resultsDirectory() + "/R1"));
    EXPECT_FALSE(std::filesystem::exists(store + "/escape.png"));
}

TEST_F(RenderingServiceTest, RotatedTokenRefusesTheOldOne) {
    // Copied before the rotation, as the service hands out the new token afterwards.
    std::string old = service->accessToken();
    auto rotated = cl->Post("/admin/rotate-token", httplib::Headers{{"X-Lumen-Api-Key", kRenderingKey}}, "", "application/json");
    ASSERT_EQ(rotated->status, 200);
    std::string fresh = bodyOf(rotated)["accessToken"];
    EXPECT_NE(fresh, old);
    std::string hash = sha256Of(kBody);
    auto refused = cl->Put("/api/resources/sha256/" + hash, httplib::Headers{{"X-Auth-Token", old}}, kBody, kPackage);
    EXPECT_EQ(refused->status, 403);
    auto taken = cl->Put("/api/resources/sha256/" + hash, httplib::Headers{{"X-Auth-Token", fresh}}, kBody, kPackage);
    // 201 also shows that the upload refused just before was not stored.
    EXPECT_EQ(taken->status, 201);
    EXPECT_EQ(renderInfo()["accessToken"], fresh);
}

TEST_F(RenderingServiceTest, SecretsNeverReachTheLogOrTheRequestRecords) {
    renderInfo();
    putResource(sha256Of(kBody), kBody);
    // A refused key that has the real one inside it: a log line quoting what was refused would
    // show "render-key" as well.
    cl->Get("/api/sessions/renderinfo?apiKey=wrong-" + httplib::detail::encode_query_param(kRenderingKey));
    // Without this the checks below would pass on a log that recorded nothing.
    EXPECT_GE(log.lines().size(), 3u);
    // Searches for the part before the "/", which reads the same whether the key is escaped or
    // not.
    EXPECT_FALSE(log.anyLineContains("render-key"));
    EXPECT_FALSE(log.anyLineContains(service->accessToken()));
    EXPECT_TRUE(log.anyLineContains("GET /api/sessions/renderinfo -> 200"));
    auto records = service->requests();
    ASSERT_GE(records.size(), 3u);
    // Records stand in the order the requests came: 0 is the render info, 1 the upload. The path
    // is kept without its query, where the key was.
    EXPECT_TRUE(records[0].hadApiKey);
    EXPECT_EQ(records[0].path, "/api/sessions/renderinfo");
    EXPECT_TRUE(records[1].hadAuthToken);
    EXPECT_EQ(records[1].contentType, kPackage);
    EXPECT_EQ(records[1].clientID, "vantora-ios/2.3.41");
    auto listed = cl->Get("/admin/requests", httplib::Headers{{"X-Lumen-Api-Key", kRenderingKey}});
    ASSERT_EQ(listed->status, 200);
    // The listing is itself asked for with the key, and must show neither that nor the token.
    EXPECT_EQ(listed->body.find("render-key"), std::string::npos);
    EXPECT_EQ(listed->body.find(service->accessToken()), std::string::npos);
}

// Uses no fixture, since neither service gets as far as running. The two refusals have different
// texts, so the second comparison cannot pass on the error left by the first.
TEST(RenderingServiceStart, NeedsAKeyAndAStore) {
    std::string error;
    RenderingServiceOptions options;
    options.log = silentLog();
    options.storeDir = "/tmp/unused";
    RenderingService noKey(options);
    EXPECT_FALSE(noKey.start(&error));
    EXPECT_EQ(error, "an API key is required");
    // With a key present, the empty folder is the only thing left to refuse.
    options.apiKey = "k";
    options.storeDir = "";
    RenderingService noStore(options);
    EXPECT_FALSE(noStore.start(&error));
    EXPECT_EQ(error, "a store folder is required");
}

}  // namespace
