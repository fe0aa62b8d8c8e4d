// The rendering service: render information, content-addressed resource uploads and screenshot
// results, as the capture library's uploader speaks them.
//
//   GET  /api/sessions/renderinfo?apiKey=K        (or the "X-Lumen-Api-Key" header)
//        200 {"accessToken", "serviceUrl": "<base>/api",
//             "resultsUrl": "<base>/results/__random__/__filename__", "maxImageHeight"}
//        401 on a missing or wrong key
//   PUT  /api/resources/sha256/{hash}[?render-id=...]    "X-Auth-Token" required (401 missing,
//        403 wrong); "Content-Type: x-vantora-vhs/ios" (else 415); the body's SHA-256 must equal
//        {hash} (64 lower-case hex digits) (else 400). Kept at <store>/resources/sha256/{hash}.
//        201 {"hash", "hashFormat": "sha256", "size"} when new, 200 when already kept (of two
//        identical uploads at once, one keeps the file and answers 201, the other 200)
//   GET  /api/resources/sha256/{hash}               the kept bytes (token or API key)
//   PUT  /results/{random}/{filename}               "X-Auth-Token", "x-ms-blob-type: BlockBlob",
//        "Content-Type: image/png" and a PNG body. Kept at <store>/results/{random}/{filename}.
//        201 {"url", "size"}
//   GET  /results/{random}/{filename}               the kept image (token or API key)
//
// Test switches ("X-Lumen-Api-Key" required):
//   POST /admin/faults   {"count": N, "status": S, "body": "error" | "no-hash" | "not-json",
//                         "target": "resources" | "results" | "any"}: the next N uploads (after
//                         the token check) answer S with that body instead of being processed
//   POST /admin/rotate-token   a new access token; the old one is refused from then on (403)
//   GET  /admin/requests       {"requests": [...]}: what the service saw, without secrets
//
// The addresses it hands out ("serviceUrl", "resultsUrl", "url") are built from the service's own
// address. It keeps the latest 10,000 request records. Uploads may be at most maxUploadBytes long,
// other bodies 64 KiB (refused with 413 from their Content-Length). Every check that the headers and
// the address allow (token or key, content type, digest, announced length) is made before a byte of
// the body is read; an accepted upload is written to a partial file under <store>/incoming as it
// arrives and digested on the way, and becomes the resource or screenshot only once whole and
// verified. Partial files that an interrupted write left in the store are removed at start.
//
// Every error answer is {"error": {"message": ...}}.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Services/ServiceTypes.h"

namespace vantora::services {

class ServiceHost;

struct RenderingServiceOptions {
    std::string apiKey;    // required
    std::string storeDir;  // required: the content-addressed store and the results
    std::string host = "127.0.0.1";
    int port = 0;
    double maxImageHeight = 10000;
    size_t maxUploadBytes = 512u << 20;  // the longest package or screenshot taken
    LogSink log;  // default: standard error
};

// What an injected fault answers in place of an upload.
struct UploadFault {
    enum class Body { Error, NoHash, NotJSON } body = Body::Error;
    enum class Target { Resources, Results, Any } target = Target::Any;
    int status = 500;
    int count = 1;
};

class RenderingService {
public:
    explicit RenderingService(RenderingServiceOptions options);
    // The service on a shared server (ServiceHost.h): options.host and options.port are not used.
    RenderingService(RenderingServiceOptions options, ServiceHost& host);
    ~RenderingService();
    RenderingService(const RenderingService&) = delete;
    RenderingService& operator=(const RenderingService&) = delete;

    bool start(std::string* error = nullptr);
    void stop();
    int port() const;
    std::string serverURL() const;  // "http://<host>:<port>/"

    std::string accessToken() const;
    std::string rotateAccessToken();  // returns the new token
    void injectFault(const UploadFault& fault);
    // Where a resource with this digest is (or would be) kept.
    std::string resourcePath(const std::string& sha256) const;
    std::string resultsDirectory() const;
    std::vector<RequestRecord> requests() const;
    // A test switch: while held, render-information requests wait (at most 30 s) before they are
    // answered. Releasing answers the waiting ones at once.
    void holdRenderInfo(bool hold);
    // How many render-information requests wait for the switch now.
    size_t renderInfoHeld() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace vantora::services
