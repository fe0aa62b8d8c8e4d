/*
 * Serves render information, resource packages and screenshots over HTTP, and keeps uploads on
 * disk under the store folder. Each upload passes twice: an admit method judges its headers and
 * address, then a handler streams the body to a partial file and moves it into place once it has
 * proved right. A client first asks for render information with the API key and gets the token
 * that its uploads must carry. Handlers and public methods share one State, whose mutex guards the
 * token, the armed faults, the request records and the hold switch. Construction installs the
 * routes; start() must succeed before the service is used.
 */
#include "Services/RenderingService.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "Services/ServiceHost.h"
#include "Services/ServiceServer.h"
#include "Services/ServiceSupport.h"

namespace vantora::services {

using detail::json;
using detail::sendError;
using detail::sendJSON;

namespace {

// Both the type an upload must declare and the type a kept resource is served with.
const char* const kPackageType = "x-vantora-vhs/ios";
// The length, 8, is also the smallest announced size a screenshot may have and the number of
// leading bytes that handleResultUpload holds back for its comparison.
const std::string_view kPNGSignature("\x89PNG\r\n\x1a\n", 8);
// The request records kept (the oldest go first).
constexpr size_t kRenderingMaxRecords = 10000;
// The longest a held render-information request waits.
constexpr auto kMaxRenderInfoHold = std::chrono::seconds(30);

// A file name as a client may give it in a results address: any text without path separators,
// control characters or a leading dot.
bool isSafeFileName(std::string_view name) {
    // Refusing a leading dot also rules out "." and "..", so a name cannot climb out of its
    // folder. A name of 255 bytes passes, one of 256 does not.
    if (name.empty() || name.size() > 255 || name.front() == '.') return false;
    // The bytes are taken as unsigned: where char is signed, the bytes of a UTF-8 letter such as
    // "é" would be negative, fall below 0x20 and be refused.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}

}  // namespace

// What the handlers, which run on server threads, share with the public methods. The mutex is not
// recursive: checkToken and applyFault take it themselves, so neither may be called with it held.
// The options are not changed after construction and are read without it.
struct RenderingService::State {
    RenderingServiceOptions options;
    // Declared before `server` because members are initialised in this order and `server` takes
    // its pointer from here. start() and stop() also test it to tell whether listening is their
    // business.
    std::unique_ptr<detail::ServerThread> ownServer;  // none when the service shares a host's server
    detail::ServerThread* server;
    // Mutable so that const methods such as checkToken can lock it.
    mutable std::mutex m;
    std::string token;
    // In the order they were armed; applyFault takes the first that fits.
    std::deque<UploadFault> faults;
    std::deque<RequestRecord> records;
    std::condition_variable released;
    bool holdRenderInfo = false;
    size_t renderInfoHeld = 0;  // render-information requests waiting for the switch now
    // Set by stop() and cleared by start(); while set, render information is not held even if the
    // switch is on.
    bool stopping = false;

    // The log is read from the member `options`, not from `o`, which has already been moved from
    // by then.
    explicit State(RenderingServiceOptions o)
        : options(std::move(o)),
          ownServer(std::make_unique<detail::ServerThread>("rendering-service", options.log)),
          server(ownServer.get()),
          token(detail::randomHex(24)) {}
    State(RenderingServiceOptions o, detail::ServerThread& shared)
        : options(std::move(o)), server(&shared), token(detail::randomHex(24)) {}

    // The addresses the service hands out are built from its own address, never from the client's
    // Host header (which any client may set).
    std::string base() const { return "http://" + server->host() + ":" + std::to_string(server->port()); }

    // The header wins over the query parameter: a wrong header is refused even when the parameter
    // holds the right key. An empty key is never accepted, whatever the options hold.
    bool hasAPIKey(const httplib::Request& req) const {
        std::string key =
            req.has_header("X-Lumen-Api-Key") ? req.get_header_value("X-Lumen-Api-Key") : req.get_param_value("apiKey");
        return !key.empty() && detail::constantTimeEquals(key, options.apiKey);
    }

    bool checkAPIKey(const httplib::Request& req, httplib::Response& res) const {
        if (!req.has_header("X-Lumen-Api-Key") && !req.has_param("apiKey")) {
            sendError(res, 401, "missing API key (X-Lumen-Api-Key header or apiKey query parameter)");
            return false;
        }
        if (!hasAPIKey(req)) {
            sendError(res, 401, "invalid API key");
            return false;
        }
        return true;
    }

    // A missing token gets 401 and a wrong one 403, so a client can tell a token that has been
    // rotated away from one it forgot to send. The lock is needed because a rotation may replace
    // the token meanwhile.
    bool checkToken(const httplib::Request& req, httplib::Response& res) const {
        if (!req.has_header("X-Auth-Token")) {
            sendError(res, 401, "missing X-Auth-Token header");
            return false;
        }
        std::lock_guard lock(m);
        if (!detail::constantTimeEquals(req.get_header_value("X-Auth-Token"), token)) {
            sendError(res, 403, "access token not accepted");
            return false;
        }
        return true;
    }

    // Token or API key: for reading back what was kept.
    bool checkReader(const httplib::Request& req, httplib::Response& res) const {
        // A token header decides alone: a stale token is refused even when the request also
        // carries a valid API key.
        if (req.has_header("X-Auth-Token")) return checkToken(req, res);
        return checkAPIKey(req, res);
    }

    // Answers with an injected fault when one is due for this target.
    bool applyFault(UploadFault::Target target, httplib::Response& res, const std::string& hash) {
        UploadFault fault;
        {
            std::lock_guard lock(m);
            auto it = std::find_if(faults.begin(), faults.end(), [&](const UploadFault& f) {
                return f.target == UploadFault::Target::Any || f.target == target;
            });
            if (it == faults.end()) return false;
            // Copied before the erase, which would leave the iterator dangling, and so that the
            // answer can be built after the lock is released.
            fault = *it;
            if (--it->count <= 0) faults.erase(it);
        }
        // The NotJSON case needs this, since set_content does not set a status; the other two pass
        // the status on themselves.
        res.status = fault.status;
        switch (fault.body) {
        case UploadFault::Body::Error: sendError(res, fault.status, "injected fault"); break;
        // Well-formed JSON that lacks the "hash" field. With a status such as 201 it looks like a
        // success until the client reads the body.
        case UploadFault::Body::NoHash: sendJSON(res, fault.status, json{{"hashFormat", "sha256"}}); break;
        case UploadFault::Body::NotJSON:
            res.set_content("<html>not json" + (hash.empty() ? std::string() : " " + hash) + "</html>", "text/html");
            break;
        }
        return true;
    }

    // Joins the text as it stands. Handlers must have held the digest to isSHA256Hex first, or a
    // crafted segment could name another path.
    std::string resourcePath(const std::string& hash) const { return options.storeDir + "/resources/sha256/" + hash; }
    // Where uploads are written while they arrive (as partial files, which a start removes).
    std::string incomingFolder() const { return options.storeDir + "/incoming"; }

    void install();
    bool admitResourceUpload(const httplib::Request& req, httplib::Response& res, const std::string& hash);
    bool admitResultUpload(const httplib::Request& req, httplib::Response& res, const std::string& random,
                           const std::string& name);
    void handleRenderInfo(const httplib::Request& req, httplib::Response& res);
    void handleResourceUpload(const httplib::Request& req, httplib::Response& res, detail::RequestBody& body);
    void handleResourceRead(const httplib::Request& req, httplib::Response& res);
    void handleResultUpload(const httplib::Request& req, httplib::Response& res, detail::RequestBody& body);
    void handleResultRead(const httplib::Request& req, httplib::Response& res);
    void handleFaults(const httplib::Request& req, httplib::Response& res, detail::RequestBody& body);
    void handleRotateToken(const httplib::Request& req, httplib::Response& res, detail::RequestBody& body);
    void handleRequestLog(const httplib::Request& req, httplib::Response& res);
};

namespace {

using Request = httplib::Request;
using Response = httplib::Response;
using Body = detail::RequestBody;

// Answers with a kept file's bytes as they are read from disk (a kept upload may be hundreds of MB).
bool serveFile(Response& res, const std::string& path, const char* type) {
    // Shared because the content provider runs after this function has returned and, being stored
    // in a std::function, must be copyable. The file stays open until the last copy goes.
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(path, ec);
    if (!*file || ec) return false;
    res.status = 200;
    res.set_content_provider(size, type, [file](size_t offset, size_t length, httplib::DataSink& sink) {
        // Sends at most 256 KiB a call; the library calls again with the next offset until the
        // whole size is sent. A file of 600 KiB goes out as 256, 256 and 88 KiB.
        std::vector<char> chunk(std::min<size_t>(length, 256 * 1024));
        file->seekg(static_cast<std::streamoff>(offset));
        file->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        std::streamsize n = file->gcount();
        // Reading nothing, as when the file has become shorter than the size announced, returns
        // false and ends the transfer instead of looping.
        return n > 0 && sink.write(chunk.data(), static_cast<size_t>(n));
    });
    return true;
}

}  // namespace

// Registers the routes and the recorder. They capture `this`, so the State must outlive the
// server's use of them, on a shared server too.
void RenderingService::State::install() {
    server->limitBodies("/api/resources/", options.maxUploadBytes);
    server->limitBodies("/results/", options.maxUploadBytes);
    using detail::getRoute;
    // The admission check of the two POST switches. Their handlers do not look at the key again,
    // so a new admin route with a body needs this check as well. The GET routes have no admission
    // step here: their handlers check access first.
    auto withKey = [this](const Request& q, Response& r, const std::smatch&) { return checkAPIKey(q, r); };
    server->route(getRoute("/api/sessions/renderinfo", [this](const Request& q, Response& r) { handleRenderInfo(q, r); }));
    // The pattern takes any single segment, so a malformed digest reaches admitResourceUpload and
    // gets an explanation with its 400.
    server->route({"PUT", R"(/api/resources/sha256/([^/]+))",
                   [this](const Request& q, Response& r, const std::smatch& m) { return admitResourceUpload(q, r, m[1]); },
                   [this](const Request& q, Response& r, Body& body) { handleResourceUpload(q, r, body); }});
    server->route(getRoute(R"(/api/resources/sha256/([^/]+))",
                           [this](const Request& q, Response& r) { handleResourceRead(q, r); }));
    server->route({"PUT", R"(/results/([^/]+)/([^/]+))",
                   [this](const Request& q, Response& r, const std::smatch& m) {
                       return admitResultUpload(q, r, m[1], m[2]);
                   },
                   [this](const Request& q, Response& r, Body& body) { handleResultUpload(q, r, body); }});
    server->route(getRoute(R"(/results/([^/]+)/([^/]+))", [this](const Request& q, Response& r) { handleResultRead(q, r); }));
    server->route({"POST", "/admin/faults", withKey,
                   [this](const Request& q, Response& r, Body& body) { handleFaults(q, r, body); }});
    server->route({"POST", "/admin/rotate-token", withKey,
                   [this](const Request& q, Response& r, Body& body) { handleRotateToken(q, r, body); }});
    server->route(getRoute("/admin/requests", [this](const Request& q, Response& r) { handleRequestLog(q, r); }));
    // Runs on server threads, hence the lock. It takes the same mutex as the handlers, so a
    // handler must have released it before its request is recorded.
    server->addRecorder([this](const RequestRecord& r) {
        // On a shared server the message service's requests are not this service's.
        if (r.path.starts_with("/api/messages") || r.path.starts_with("/runner/")) return;
        std::lock_guard lock(m);
        records.push_back(r);
        while (records.size() > kRenderingMaxRecords) records.pop_front();
    });
}

// The body has no meaning here but is read off first; if that fails, the token stays as it was.
// Uploads already admitted under the old token still finish, because the token is checked only at
// admission.
void RenderingService::State::handleRotateToken(const Request&, Response& res, Body& body) {
    if (!body.discard()) {
        body.answerFailure(res);
        return;
    }
    // Held until the answer is built, so that it carries the token made here even when two
    // rotations meet.
    std::lock_guard lock(m);
    token = detail::randomHex(24);
    sendJSON(res, 200, json{{"accessToken", token}});
}

// The requests answered so far, as the log keeps them (no secret).
void RenderingService::State::handleRequestLog(const Request& req, Response& res) {
    if (!checkAPIKey(req, res)) return;
    std::lock_guard lock(m);
    // Made an array explicitly, so that an empty log is answered as [] and not as null.
    json list = json::array();
    for (const auto& rec : records)
        list.push_back({{"method", rec.method},
                        {"path", rec.path},
                        {"status", rec.status},
                        {"hadApiKey", rec.hadApiKey},
                        {"hadAuthToken", rec.hadAuthToken},
                        {"clientId", rec.clientID},
                        {"contentType", rec.contentType},
                        {"bodySize", rec.bodySize}});
    sendJSON(res, 200, json{{"requests", list}});
}

// Each request passes through the wait, but with the switch off the condition is true at once and
// the lock is not released, so renderInfoHeld() does not see it. After 30 seconds a held request
// is answered normally, not with an error.
void RenderingService::State::handleRenderInfo(const Request& req, Response& res) {
    if (!checkAPIKey(req, res)) return;
    std::string b = base();
    std::unique_lock lock(m);
    ++renderInfoHeld;
    released.wait_for(lock, kMaxRenderInfoHold, [&] { return !holdRenderInfo || stopping; });
    --renderInfoHeld;
    // The token is read after the wait: a request held across a rotation gets the new one.
    // "__random__" and "__filename__" go out literally, standing where an upload address has its
    // two segments.
    sendJSON(res, 200,
             json{{"accessToken", token},
                  {"serviceUrl", b + "/api"},
                  {"resultsUrl", b + "/results/__random__/__filename__"},
                  {"maxImageHeight", options.maxImageHeight}});
}

// What an upload's headers and address tell is judged before a byte of its body is read.
bool RenderingService::State::admitResourceUpload(const Request& req, Response& res, const std::string& hash) {
    // The token comes before the fault, so a refused client does not use up an armed fault. The
    // fault comes before the remaining checks, so it answers even an upload that they would have
    // refused.
    if (!checkToken(req, res)) return false;
    if (applyFault(UploadFault::Target::Resources, res, hash)) return false;
    if (detail::mediaType(req) != kPackageType) {
        sendError(res, 415, std::string("a resource must be sent as ") + kPackageType);
        return false;
    }
    if (!detail::isSHA256Hex(hash)) {
        sendError(res, 400, "the address must end in a SHA-256 digest of 64 lower-case hexadecimal digits");
        return false;
    }
    // Judges only the length the client announced; handleResourceUpload tests the size that really
    // arrived.
    if (detail::announcedLength(req) == 0) {
        sendError(res, 400, "the body is empty");
        return false;
    }
    return true;
}

// The body goes to a partial file as it arrives, digested on the way, and becomes the resource only
// when its digest is the address's. For a resource already kept only the digest is needed.
void RenderingService::State::handleResourceUpload(const Request& req, Response& res, Body& body) {
    // The same segment that admitResourceUpload has held to the form of a digest, which is why it
    // can go into a path here.
    std::string hash = req.matches[1];
    std::string path = resourcePath(hash);
    std::error_code ec;
    // Even when the resource is kept already, the body is digested and compared, so wrong bytes
    // sent to an existing address get 400 and not 200.
    detail::StreamedFile file(std::filesystem::exists(path, ec) ? std::string() : incomingFolder());
    if (!body.read([&](const char* data, size_t size) { return file.append(data, size); })) {
        // Stopped means that the callback returned false, that is, the write to disk failed, and
        // the file knows why. Other failures lie with the request body, which answers for itself.
        if (body.failed() == Body::Failure::Stopped)
            sendError(res, 500, "cannot keep the resource: " + file.error());
        else
            body.answerFailure(res);
        return;
    }
    if (file.size() == 0) {
        sendError(res, 400, "the body is empty");
        return;
    }
    std::string actual = file.sha256Hex();
    if (actual != hash) {
        sendError(res, 400, "the body's SHA-256 does not match the address", json{{"actual", actual}});
        return;
    }
    bool existed;
    {
        // Of identical uploads at once, the first to end keeps its file and the others find it kept.
        std::lock_guard lock(m);
        // Asked again because the first look, before the body was read, was made without the lock
        // and may be out of date by now.
        existed = std::filesystem::exists(path, ec);
        if (!existed && !file.keep(path)) {
            sendError(res, 500, "cannot keep the resource: " + file.error());
            return;
        }
    }
    sendJSON(res, existed ? 200 : 201, json{{"hash", hash}, {"hashFormat", "sha256"}, {"size", file.size()}});
}

void RenderingService::State::handleResourceRead(const Request& req, Response& res) {
    std::string hash = req.matches[1];
    if (!checkReader(req, res)) return;
    // The digest's form is tested first, so serveFile is not reached with anything else. A
    // malformed digest and an unknown one get the same 404.
    if (!detail::isSHA256Hex(hash) || !serveFile(res, resourcePath(hash), kPackageType))
        sendError(res, 404, "no resource with this digest");
}

bool RenderingService::State::admitResultUpload(const Request& req, Response& res, const std::string& random,
                                                const std::string& name) {
    if (!checkToken(req, res)) return false;
    if (applyFault(UploadFault::Target::Results, res, {})) return false;
    if (detail::header(req, "x-ms-blob-type") != "BlockBlob") {
        sendError(res, 400, "x-ms-blob-type must be BlockBlob");
        return false;
    }
    if (detail::mediaType(req) != "image/png") {
        sendError(res, 415, "a screenshot must be sent as image/png");
        return false;
    }
    // Both segments become parts of a path in handleResultUpload, which does not check them again.
    if (!detail::isSafeSegment(random) || !isSafeFileName(name)) {
        sendError(res, 400, "unsafe results address");
        return false;
    }
    // An announced length of 7 cannot even hold the signature. The bytes themselves are compared
    // as they arrive.
    if (detail::announcedLength(req) < kPNGSignature.size()) {
        sendError(res, 400, "the body is not a PNG image");
        return false;
    }
    return true;
}

// Streams the screenshot to a partial file while checking its first 8 bytes, which may come split
// over several pieces. The file is moved to its final name only after the whole body has been
// read.
void RenderingService::State::handleResultUpload(const Request& req, Response& res, Body& body) {
    std::string random = req.matches[1], name = req.matches[2];
    detail::StreamedFile file(incomingFolder());
    std::string head;  // the first bytes, until they show the PNG signature
    bool notPNG = false;
    bool read = body.read([&](const char* data, size_t size) {
        if (head.size() < kPNGSignature.size()) {
            // Takes only what the signature still lacks. With pieces of 5 and 10 bytes, `head`
            // gets 5 and then 3, and the comparison waits for the second piece; the file receives
            // all 15 bytes.
            head.append(data, std::min(size, kPNGSignature.size() - head.size()));
            notPNG = head.size() == kPNGSignature.size() && head != kPNGSignature;
            if (notPNG) return false;
        }
        return file.append(data, size);
    });
    // Tested before the general failure below: a wrong signature also stops the read and would
    // otherwise be reported as a storage error with 500. A short `head` counts only when the body
    // was read whole, so a broken transfer is answered with its own cause.
    if (notPNG || (read && head.size() < kPNGSignature.size())) {
        sendError(res, 400, "the body is not a PNG image");
        return;
    }
    if (!read) {
        if (body.failed() == Body::Failure::Stopped)
            sendError(res, 500, "cannot keep the screenshot: " + file.error());
        else
            body.answerFailure(res);
        return;
    }
    if (!file.keep(options.storeDir + "/results/" + random + "/" + name)) {
        sendError(res, 500, "cannot keep the screenshot: " + file.error());
        return;
    }
    // Built from the raw target, which keeps the client's percent-encoding, while the matched
    // segments are decoded. The query is cut off: "/results/ab/my%20shot.png?x=1" gives an address
    // ending in "my%20shot.png". Without a "?", find returns npos and substr keeps the whole
    // target.
    sendJSON(res, 201, json{{"url", base() + req.target.substr(0, req.target.find('?'))}, {"size", file.size()}});
}

void RenderingService::State::handleResultRead(const Request& req, Response& res) {
    std::string random = req.matches[1], name = req.matches[2];
    if (!checkReader(req, res)) return;
    if (!detail::isSafeSegment(random) || !isSafeFileName(name) ||
        !serveFile(res, options.storeDir + "/results/" + random + "/" + name, "image/png"))
        sendError(res, 404, "no such screenshot");
}

// Checks all fields before anything is queued, so a refused request leaves the armed faults as
// they were. Only "status" is required; left out, "count" is 1, "body" is "error" and "target" is
// "any".
void RenderingService::State::handleFaults(const Request&, Response& res, Body& text) {
    std::string bytes;
    if (!text.readAll(bytes)) {
        text.answerFailure(res);
        return;
    }
    json body = detail::parseBounded(bytes);
    if (body.is_discarded() || !body.is_object()) {
        sendError(res, 400, "the fault must be a JSON object");
        return;
    }
    UploadFault f;
    // The order matters: the presence test comes first because operator[] would insert a missing
    // key, and the type test comes before get<int>, which throws on text. Success codes are
    // allowed, so a fault can pair 200 with an unusable body.
    if (!body.contains("status") || !body["status"].is_number_integer() || body["status"].get<int>() < 100 ||
        body["status"].get<int>() > 599) {
        sendError(res, 400, "\"status\" must be an HTTP status from 100 to 599");
        return;
    }
    f.status = body["status"].get<int>();
    if (body.contains("count")) {
        if (!body["count"].is_number_integer() || body["count"].get<int>() < 1) {
            sendError(res, 400, "\"count\" must be a positive whole number");
            return;
        }
        f.count = body["count"].get<int>();
    }
    std::string kind = body.value("body", std::string("error"));
    if (kind == "error")
        f.body = UploadFault::Body::Error;
    else if (kind == "no-hash")
        f.body = UploadFault::Body::NoHash;
    else if (kind == "not-json")
        f.body = UploadFault::Body::NotJSON;
    else {
        sendError(res, 400, "\"body\" must be \"error\", \"no-hash\" or \"not-json\"");
        return;
    }
    std::string target = body.value("target", std::string("any"));
    if (target == "any")
        f.target = UploadFault::Target::Any;
    else if (target == "resources")
        f.target = UploadFault::Target::Resources;
    else if (target == "results")
        f.target = UploadFault::Target::Results;
    else {
        sendError(res, 400, "\"target\" must be \"resources\", \"results\" or \"any\"");
        return;
    }
    std::lock_guard lock(m);
    faults.push_back(f);
    // "pending" counts queue entries, not uploads: one fault with a count of 3 adds 1.
    sendJSON(res, 200, json{{"status", "armed"}, {"pending", faults.size()}});
}

// The public face -----------------------------------------------------------------------------------

RenderingService::RenderingService(RenderingServiceOptions options)
    : state_(std::make_unique<State>(std::move(options))) {
    // Done once the State is complete, because the routes keep a pointer to it. The State lives on
    // the heap behind state_, so that pointer stays valid.
    state_->install();
}

RenderingService::RenderingService(RenderingServiceOptions options, ServiceHost& host)
    : state_(std::make_unique<State>(std::move(options), host.server())) {
    state_->install();
}

// Wakes held requests and stops an own server before the State goes. A shared server is not
// stopped here, so its host must have finished with these routes first.
RenderingService::~RenderingService() { stop(); }

// Clears the stop mark, then checks the options and prepares the store. On a shared server it
// returns true without listening; the host is started separately.
bool RenderingService::start(std::string* error) {
    {
        std::lock_guard lock(state_->m);
        state_->stopping = false;
    }
    // hasAPIKey refuses an empty key, so without one nobody could obtain render information.
    if (state_->options.apiKey.empty()) {
        if (error) *error = "an API key is required";
        return false;
    }
    if (state_->options.storeDir.empty()) {
        if (error) *error = "a store folder is required";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(state_->options.storeDir, ec);
    // Has to happen before requests are served: partial files of uploads in progress would be
    // swept away with the old ones.
    detail::removePartialFiles(state_->options.storeDir);
    if (ec) {
        if (error) *error = "cannot create the store folder: " + ec.message();
        return false;
    }
    if (!state_->ownServer) return true;  // the host listens
    return state_->server->start(state_->options.host, state_->options.port, error);
}

void RenderingService::stop() {
    {
        // The mark is set and the waiting requests are woken before the server is stopped;
        // otherwise a held request could keep its handler busy for up to 30 seconds.
        std::lock_guard lock(state_->m);
        state_->stopping = true;
        state_->released.notify_all();
    }
    if (state_->ownServer) state_->ownServer->stop();
}

void RenderingService::holdRenderInfo(bool hold) {
    std::lock_guard lock(state_->m);
    state_->holdRenderInfo = hold;
    // Waiting requests test the condition again on waking, so a call that turns the hold on just
    // sends them back to waiting.
    state_->released.notify_all();
}

size_t RenderingService::renderInfoHeld() const {
    std::lock_guard lock(state_->m);
    return state_->renderInfoHeld;
}

int RenderingService::port() const { return state_->server->port(); }

std::string RenderingService::serverURL() const { return state_->base() + "/"; }

std::string RenderingService::accessToken() const {
    std::lock_guard lock(state_->m);
    return state_->token;
}

// The change and the returned copy are made under one lock, so the caller gets its own token and
// not that of a rotation right after it.
std::string RenderingService::rotateAccessToken() {
    std::lock_guard lock(state_->m);
    state_->token = detail::randomHex(24);
    return state_->token;
}

void RenderingService::injectFault(const UploadFault& fault) {
    // A count of 0 must not be queued: applyFault answers first and counts down afterwards, so it
    // would still spoil one upload.
    if (fault.count < 1) return;
    std::lock_guard lock(state_->m);
    state_->faults.push_back(fault);
}

std::string RenderingService::resourcePath(const std::string& sha256) const { return state_->resourcePath(sha256); }

std::string RenderingService::resultsDirectory() const { return state_->options.storeDir + "/results"; }

// Returns a copy, oldest first, which later requests do not change.
std::vector<RequestRecord> RenderingService::requests() const {
    std::lock_guard lock(state_->m);
    return {state_->records.begin(), state_->records.end()};
}

}  // namespace vantora::services
