#include "Services/RenderingService.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>

#include "Services/ServiceHost.h"
#include "Services/ServiceSupport.h"

namespace vantora::services {

using detail::json;
using detail::sendError;
using detail::sendJSON;

namespace {

const char* const kPackageType = "x-vantora-vhs/ios";
const std::string_view kPNGSignature("\x89PNG\r\n\x1a\n", 8);
// The request records kept (the oldest go first).
constexpr size_t kMaxRecords = 10000;
// The longest a held render-information request waits.
constexpr auto kMaxRenderInfoHold = std::chrono::seconds(30);

// A file name as a client may give it in a results address: any text without path separators,
// control characters or a leading dot.
bool isSafeFileName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '.') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}

}  // namespace

struct RenderingService::State {
    RenderingServiceOptions options;
    std::unique_ptr<detail::ServerThread> ownServer;  // none when the service shares a host's server
    detail::ServerThread* server;
    mutable std::mutex m;
    std::string token;
    std::deque<UploadFault> faults;
    std::deque<RequestRecord> records;
    std::condition_variable released;
    std::condition_variable stored;
    std::set<std::string> storing;  // digests whose file is being written
    bool holdRenderInfo = false;
    bool stopping = false;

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
            fault = *it;
            if (--it->count <= 0) faults.erase(it);
        }
        res.status = fault.status;
        switch (fault.body) {
        case UploadFault::Body::Error: sendError(res, fault.status, "injected fault"); break;
        case UploadFault::Body::NoHash: sendJSON(res, fault.status, json{{"hashFormat", "sha256"}}); break;
        case UploadFault::Body::NotJSON:
            res.set_content("<html>not json" + (hash.empty() ? std::string() : " " + hash) + "</html>", "text/html");
            break;
        }
        return true;
    }

    std::string resourcePath(const std::string& hash) const { return options.storeDir + "/resources/sha256/" + hash; }

    void install();
    void handleRenderInfo(const httplib::Request& req, httplib::Response& res);
    void handleResourceUpload(const httplib::Request& req, httplib::Response& res);
    void handleResourceRead(const httplib::Request& req, httplib::Response& res);
    void handleResultUpload(const httplib::Request& req, httplib::Response& res);
    void handleResultRead(const httplib::Request& req, httplib::Response& res);
    void handleFaults(const httplib::Request& req, httplib::Response& res);
    void handleRotateToken(const httplib::Request& req, httplib::Response& res);
    void handleRequestLog(const httplib::Request& req, httplib::Response& res);
};

void RenderingService::State::install() {
    server->limitBodies("/api/resources/", options.maxUploadBytes);
    server->limitBodies("/results/", options.maxUploadBytes);
    auto& s = server->server();
    s.Get("/api/sessions/renderinfo",
          [this](const httplib::Request& q, httplib::Response& r) { handleRenderInfo(q, r); });
    s.Put(R"(/api/resources/sha256/([^/]+))",
          [this](const httplib::Request& q, httplib::Response& r) { handleResourceUpload(q, r); });
    s.Get(R"(/api/resources/sha256/([^/]+))",
          [this](const httplib::Request& q, httplib::Response& r) { handleResourceRead(q, r); });
    s.Put(R"(/results/([^/]+)/([^/]+))",
          [this](const httplib::Request& q, httplib::Response& r) { handleResultUpload(q, r); });
    s.Get(R"(/results/([^/]+)/([^/]+))",
          [this](const httplib::Request& q, httplib::Response& r) { handleResultRead(q, r); });
    s.Post("/admin/faults", [this](const httplib::Request& q, httplib::Response& r) { handleFaults(q, r); });
    s.Post("/admin/rotate-token", [this](const httplib::Request& q, httplib::Response& r) { handleRotateToken(q, r); });
    s.Get("/admin/requests", [this](const httplib::Request& q, httplib::Response& r) { handleRequestLog(q, r); });
    server->addRecorder([this](const RequestRecord& r) {
        // On a shared server the message service's requests are not this service's.
        if (r.path.starts_with("/api/messages") || r.path.starts_with("/runner/")) return;
        std::lock_guard lock(m);
        records.push_back(r);
        while (records.size() > kMaxRecords) records.pop_front();
    });
}

void RenderingService::State::handleRotateToken(const httplib::Request& req, httplib::Response& res) {
    if (!checkAPIKey(req, res)) return;
    std::lock_guard lock(m);
    token = detail::randomHex(24);
    sendJSON(res, 200, json{{"accessToken", token}});
}

// The requests answered so far, as the log keeps them (no secret).
void RenderingService::State::handleRequestLog(const httplib::Request& req, httplib::Response& res) {
    if (!checkAPIKey(req, res)) return;
    std::lock_guard lock(m);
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

void RenderingService::State::handleRenderInfo(const httplib::Request& req, httplib::Response& res) {
    if (!checkAPIKey(req, res)) return;
    std::string b = base();
    std::unique_lock lock(m);
    released.wait_for(lock, kMaxRenderInfoHold, [&] { return !holdRenderInfo || stopping; });
    sendJSON(res, 200,
             json{{"accessToken", token},
                  {"serviceUrl", b + "/api"},
                  {"resultsUrl", b + "/results/__random__/__filename__"},
                  {"maxImageHeight", options.maxImageHeight}});
}

void RenderingService::State::handleResourceUpload(const httplib::Request& req, httplib::Response& res) {
    std::string hash = req.matches[1];
    if (!checkToken(req, res)) return;
    if (applyFault(UploadFault::Target::Resources, res, hash)) return;
    if (detail::mediaType(req) != kPackageType) {
        sendError(res, 415, std::string("a resource must be sent as ") + kPackageType);
        return;
    }
    if (!detail::isSHA256Hex(hash)) {
        sendError(res, 400, "the address must end in a SHA-256 digest of 64 lower-case hexadecimal digits");
        return;
    }
    if (req.body.empty()) {
        sendError(res, 400, "the body is empty");
        return;
    }
    std::string actual = detail::sha256Hex(req.body);
    if (actual != hash) {
        sendError(res, 400, "the body's SHA-256 does not match the address", json{{"actual", actual}});
        return;
    }
    std::string path = resourcePath(hash);
    std::error_code ec;
    bool existed;
    {
        // One upload of a digest writes its file; an identical one at the same time waits for it and
        // finds it kept.
        std::unique_lock lock(m);
        stored.wait(lock, [&] { return !storing.count(hash); });
        existed = std::filesystem::exists(path, ec);
        if (!existed) storing.insert(hash);
    }
    std::string error;
    if (!existed) {
        bool written = detail::writeFileAtomically(path, req.body, &error);
        {
            std::lock_guard lock(m);
            storing.erase(hash);
        }
        stored.notify_all();
        if (!written) {
            sendError(res, 500, "cannot keep the resource: " + error);
            return;
        }
    }
    sendJSON(res, existed ? 200 : 201, json{{"hash", hash}, {"hashFormat", "sha256"}, {"size", req.body.size()}});
}

void RenderingService::State::handleResourceRead(const httplib::Request& req, httplib::Response& res) {
    std::string hash = req.matches[1];
    if (!checkReader(req, res)) return;
    std::string bytes;
    if (!detail::isSHA256Hex(hash) || !detail::readFile(resourcePath(hash), bytes)) {
        sendError(res, 404, "no resource with this digest");
        return;
    }
    res.status = 200;
    res.set_content(std::move(bytes), kPackageType);
}

void RenderingService::State::handleResultUpload(const httplib::Request& req, httplib::Response& res) {
    std::string random = req.matches[1], name = req.matches[2];
    if (!checkToken(req, res)) return;
    if (applyFault(UploadFault::Target::Results, res, {})) return;
    if (detail::header(req, "x-ms-blob-type") != "BlockBlob") {
        sendError(res, 400, "x-ms-blob-type must be BlockBlob");
        return;
    }
    if (detail::mediaType(req) != "image/png") {
        sendError(res, 415, "a screenshot must be sent as image/png");
        return;
    }
    if (!detail::isSafeSegment(random) || !isSafeFileName(name)) {
        sendError(res, 400, "unsafe results address");
        return;
    }
    if (req.body.size() < kPNGSignature.size() ||
        std::string_view(req.body).substr(0, kPNGSignature.size()) != kPNGSignature) {
        sendError(res, 400, "the body is not a PNG image");
        return;
    }
    std::string error;
    if (!detail::writeFileAtomically(options.storeDir + "/results/" + random + "/" + name, req.body, &error)) {
        sendError(res, 500, "cannot keep the screenshot: " + error);
        return;
    }
    sendJSON(res, 201, json{{"url", base() + req.target.substr(0, req.target.find('?'))}, {"size", req.body.size()}});
}

void RenderingService::State::handleResultRead(const httplib::Request& req, httplib::Response& res) {
    std::string random = req.matches[1], name = req.matches[2];
    if (!checkReader(req, res)) return;
    std::string bytes;
    if (!detail::isSafeSegment(random) || !isSafeFileName(name) ||
        !detail::readFile(options.storeDir + "/results/" + random + "/" + name, bytes)) {
        sendError(res, 404, "no such screenshot");
        return;
    }
    res.status = 200;
    res.set_content(std::move(bytes), "image/png");
}

void RenderingService::State::handleFaults(const httplib::Request& req, httplib::Response& res) {
    if (!checkAPIKey(req, res)) return;
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        sendError(res, 400, "the fault must be a JSON object");
        return;
    }
    UploadFault f;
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
    sendJSON(res, 200, json{{"status", "armed"}, {"pending", faults.size()}});
}

// The public face -----------------------------------------------------------------------------------

RenderingService::RenderingService(RenderingServiceOptions options)
    : state_(std::make_unique<State>(std::move(options))) {
    state_->install();
}

RenderingService::RenderingService(RenderingServiceOptions options, ServiceHost& host)
    : state_(std::make_unique<State>(std::move(options), host.server())) {
    state_->install();
}

RenderingService::~RenderingService() { stop(); }

bool RenderingService::start(std::string* error) {
    {
        std::lock_guard lock(state_->m);
        state_->stopping = false;
    }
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
        std::lock_guard lock(state_->m);
        state_->stopping = true;
        state_->released.notify_all();
    }
    if (state_->ownServer) state_->ownServer->stop();
}

void RenderingService::holdRenderInfo(bool hold) {
    std::lock_guard lock(state_->m);
    state_->holdRenderInfo = hold;
    state_->released.notify_all();
}

int RenderingService::port() const { return state_->server->port(); }

std::string RenderingService::serverURL() const { return state_->base() + "/"; }

std::string RenderingService::accessToken() const {
    std::lock_guard lock(state_->m);
    return state_->token;
}

std::string RenderingService::rotateAccessToken() {
    std::lock_guard lock(state_->m);
    state_->token = detail::randomHex(24);
    return state_->token;
}

void RenderingService::injectFault(const UploadFault& fault) {
    if (fault.count < 1) return;
    std::lock_guard lock(state_->m);
    state_->faults.push_back(fault);
}

std::string RenderingService::resourcePath(const std::string& sha256) const { return state_->resourcePath(sha256); }

std::string RenderingService::resultsDirectory() const { return state_->options.storeDir + "/results"; }

std::vector<RequestRecord> RenderingService::requests() const {
    std::lock_guard lock(state_->m);
    return {state_->records.begin(), state_->records.end()};
}

}  // namespace vantora::services
