// The HTTP server under the local services: routes that judge a request by its headers before a
// byte of its body is read, bodies handed over in pieces as they arrive, and connections that hold
// no worker while they have no whole request.
//
// A connection waits in the server's gate (one thread for all of them) until the headers of its
// next request are in; only then does a worker take it, serve that one request and give it back to
// the gate. A request's headers must arrive within kHeaderDeadline of the moment its connection was
// opened (or of its previous answer), however they trickle, and the first byte within the
// keep-alive time-out (one second); a connection that misses either is closed. A request refused
// from its headers is answered at once; what the client still sends of its body is read and thrown
// away for a short while (so that the client reads the answer rather than a reset), then the
// connection is closed.
//
// Every connection is closed on exec from the moment it is accepted: no process that the server's
// host starts (the runner's app, the apps of an end-to-end test) holds one, so a connection the
// server closes ends for its client too.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Services/ServiceTypes.h"

namespace vantora::services::detail {

// The body of an admitted request, read as its route asks. Bodies are read at most once.
class RequestBody {
public:
    using Sink = std::function<bool(const char* data, size_t size)>;
    RequestBody(const httplib::ContentReader* reader, uint64_t announced, size_t limit)
        : reader_(reader), announced_(announced), limit_(limit) {}

    // The length the headers announced (0 for a request without a body).
    uint64_t announced() const { return announced_; }
    // Hands the body over in pieces of a few KiB as they arrive. False when the client stopped before
    // the announced length, the sink returned false, or the body (decoded) went over the route's
    // limit; failed() says which.
    bool read(const Sink& sink);
    // The whole body as text; for routes whose limit keeps bodies small.
    bool readAll(std::string& out);
    // Reads the body and keeps none of it (a route that takes no body).
    bool discard();

    enum class Failure { None, Stopped, ClientStopped, TooLarge };
    Failure failed() const { return failure_; }
    // Writes the answer for a failed read (400 for a body cut short, 413 for one too large) and
    // returns false, for `if (!body.readAll(text)) return body.answerFailure(res);`.
    bool answerFailure(httplib::Response& res) const;

private:
    const httplib::ContentReader* reader_;
    uint64_t announced_;
    size_t limit_;
    bool used_ = false;
    Failure failure_ = Failure::None;
};

// One address of a service.
struct Route {
    std::string method;   // "GET" (HEAD too), "POST" or "PUT"
    std::string pattern;  // a regular expression the whole path must match; its groups are the captures
    // Judges the request from its headers and address alone (key or token, captures, content type,
    // announced length) before any of its body is read: on refusal it writes the answer and returns
    // false. Empty: every request is admitted. Called once per request.
    std::function<bool(const httplib::Request&, httplib::Response&, const std::smatch& captures)> admit;
    // Serves an admitted request (req.matches holds the captures); reads the body when it wants it.
    std::function<void(const httplib::Request&, httplib::Response&, RequestBody& body)> serve;
};

// A GET route whose handler judges the request itself (there is no body to keep from it).
Route getRoute(std::string pattern, std::function<void(const httplib::Request&, httplib::Response&)> handle);

// The body length a request's Content-Length announces (0 without one).
uint64_t announcedLength(const httplib::Request& req);

class ServiceServer;

// A server running on its own thread, bound to a host and a port (0 chooses a free port).
class ServerThread {
public:
    ServerThread(std::string serviceName, LogSink log);
    ~ServerThread();
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    // Adds a route (before start). Routes are tried in the order they were added.
    void route(Route route);
    // A body sent to a path that starts with `prefix` may be at most `bytes` long (the longest prefix
    // that matches holds; other paths take kDefaultBodyLimit). A longer one is refused from its
    // Content-Length header (413), before anything reads it; a body without a length (chunked, or a
    // POST, PUT, PATCH or DELETE without Content-Length) is refused too (411). Set before start().
    void limitBodies(std::string prefix, size_t bytes);
    static constexpr size_t kDefaultBodyLimit = 64 * 1024;
    // Each is called after every answered request with its record (before the log line). Services
    // that share the server add one each; add them before start().
    void addRecorder(std::function<void(const RequestRecord&)> recorder) { recorders_.push_back(std::move(recorder)); }

    bool start(const std::string& host, int port, std::string* error);
    // Stops accepting, closes the waiting connections, stops reading the ones being served and joins
    // every thread. Safe to call twice, and from another thread than start's (start and stop take
    // turns).
    void stop();
    int port() const { return port_; }
    const std::string& host() const { return host_; }
    bool running() const { return running_; }
    void log(std::string_view line) const;

    // All of a request's headers must be in within this time (see the top of this file).
    static constexpr std::chrono::seconds kHeaderDeadline{5};

private:
    size_t bodyLimitFor(const std::string& path) const;
    // Judges a request from its headers: the announced length, then its route's own checks. Handled
    // when it was refused (the answer is written).
    httplib::Server::HandlerResponse admit(const httplib::Request& req, httplib::Response& res);
    const Route* routeFor(const httplib::Request& req, std::smatch& captures) const;
    void record(const httplib::Request& req, httplib::Response& res);
    // Stops the accept loop, joins its thread and closes the server's connections and socket.
    void endLoop();

    std::vector<std::function<void(const RequestRecord&)>> recorders_;
    std::vector<std::pair<std::string, size_t>> bodyLimits_;
    std::vector<std::unique_ptr<Route>> routes_;
    std::vector<std::regex> patterns_;
    std::string name_;
    LogSink log_;
    std::unique_ptr<ServiceServer> server_;

    std::mutex lifecycle_;  // start and stop take turns
    std::thread thread_;
    std::string host_;
    int port_ = 0;
    std::atomic<bool> running_{false};
};

}  // namespace vantora::services::detail
