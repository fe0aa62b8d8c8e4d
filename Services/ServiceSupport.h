// Pieces shared by the local services: the HTTP server thread, JSON error answers, digests, random
// identifiers, and request logging that never records a secret.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Services/ServiceTypes.h"

namespace vantora::services::detail {

using json = nlohmann::json;

// Writes {"error": {"message": ...}} with the status. Extra members go into the "error" object.
void sendError(httplib::Response& res, int status, std::string_view message, const json& extra = json::object());
void sendJSON(httplib::Response& res, int status, const json& body);

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
bool isSHA256Hex(std::string_view text);
// Comparison whose time does not depend on where the texts differ.
bool constantTimeEquals(std::string_view a, std::string_view b);
// A random version-4 UUID in upper-case canonical text, and random hexadecimal text.
std::string randomUUID();
std::string randomHex(size_t bytes);

// A path segment that is safe as a file name: letters, digits, ".", "_" and "-", not starting with a
// dot, at most 200 characters.
bool isSafeSegment(std::string_view segment);

// The first value of a header, or "" (names are matched without regard to case).
std::string header(const httplib::Request& req, const char* name);
// The media type of Content-Type without parameters, lower-cased.
std::string mediaType(const httplib::Request& req);

// Writes bytes to a file through a temporary file and a rename; creates the folders.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error);
bool readFile(const std::string& path, std::string& out);
// Removes what writeFileAtomically left behind when the process ended mid-write (its temporary
// files) anywhere under the folder; returns how many it removed.
size_t removePartialFiles(const std::string& folder);

// The deepest nesting of arrays and objects the services take. Parsing, writing and freeing a JSON
// value recurse per level, so deeper text is refused before anything parses it.
inline constexpr size_t kMaxJSONNesting = 512;
// Whether the arrays and objects of JSON text nest at most `limit` deep (counted in one pass, without
// recursion; brackets inside strings do not count).
bool jsonNestingWithin(std::string_view text, size_t limit = kMaxJSONNesting);
// The text parsed, or a discarded value when it is not JSON or nests too deep (`tooDeep` says which).
json parseBounded(std::string_view text, bool* tooDeep = nullptr);

// A server running on its own thread, bound to a host and a port (0 chooses a free port).
class ServerThread {
public:
    ServerThread(std::string serviceName, LogSink log);
    ~ServerThread();
    httplib::Server& server() { return *server_; }
    bool start(const std::string& host, int port, std::string* error);
    // Stops accepting, closes connections and joins the thread. Safe to call twice, and from another
    // thread than start's (start and stop take turns).
    void stop();
    int port() const { return port_; }
    const std::string& host() const { return host_; }
    bool running() const { return running_; }
    void log(std::string_view line) const;
    // A body sent to a path that starts with `prefix` may be at most `bytes` long (the longest prefix
    // that matches holds; other paths take kDefaultBodyLimit). A longer one is refused from its
    // Content-Length header, before anything reads it; a body without a length is refused too. Set
    // limits before start().
    void limitBodies(std::string prefix, size_t bytes);
    static constexpr size_t kDefaultBodyLimit = 64 * 1024;
    // Each is called after every answered request with its record (before the log line). Services
    // that share the server add one each; add them before start().
    void addRecorder(std::function<void(const RequestRecord&)> recorder) { recorders_.push_back(std::move(recorder)); }

private:
    std::vector<std::function<void(const RequestRecord&)>> recorders_;
    std::vector<std::pair<std::string, size_t>> bodyLimits_;
    size_t bodyLimitFor(const std::string& path) const;
    std::string name_;
    LogSink log_;
    std::unique_ptr<httplib::Server> server_;
    bool loopBegunOrEnded() const;
    // Stops the server's loop and joins its thread, whether or not the loop has begun yet.
    void endLoop();

    std::mutex lifecycle_;  // start and stop take turns
    std::thread thread_;
    std::atomic<bool> loopEnded_{false};
    std::string host_;
    int port_ = 0;
    std::atomic<bool> running_{false};
    int listening_ = -1;
};

// Records one request in a log that holds no secret: the path without its query, and whether the
// secret headers were present, never their values.
RequestRecord recordOf(const httplib::Request& req, const httplib::Response& res);

// Milliseconds from a JSON member or query parameter, clamped to [0, max]; false when malformed.
bool readMilliseconds(const json& value, long long max, long long& out);
bool readMilliseconds(const std::string& text, long long max, long long& out);

}  // namespace vantora::services::detail
