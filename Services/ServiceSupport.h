// Pieces shared by the local services: JSON error answers, digests, random identifiers, files written
// as they arrive, and request logging that never records a secret. The server is ServiceServer.h.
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

#include "Services/ServiceServer.h"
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

// A file written as its bytes arrive, with the SHA-256 of what was written so far. The bytes go to a
// temporary file in `folder` (made on the first bytes; its name marks it partial, so that a start
// after a crash removes it), through a buffer of bounded size; keep() moves the file into its place,
// and a file not kept is removed when this goes. Made with `folder` empty, it only counts and
// digests the bytes.
class StreamedFile {
public:
    explicit StreamedFile(std::string folder);
    ~StreamedFile();
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;

    // False when the bytes cannot be written (error() says why); nothing more is taken then.
    bool append(const char* data, size_t size);
    uint64_t size() const { return size_; }
    // The digest of every byte appended (call once, after the last).
    std::string sha256Hex();
    // Moves the file into place, replacing what is there; creates the folders.
    bool keep(const std::string& path);
    const std::string& error() const { return error_; }

private:
    bool openTemporary();
    bool flush();
    std::string folder_, temp_, error_;
    int fd_ = -1;
    std::vector<char> buffer_;
    uint64_t size_ = 0;
    struct Digest;
    std::unique_ptr<Digest> digest_;
};

// Records one request in a log that holds no secret: the path without its query, and whether the
// secret headers were present, never their values.
RequestRecord recordOf(const httplib::Request& req, const httplib::Response& res, size_t bodySize);

// Milliseconds from a JSON member or query parameter, clamped to [0, max]; false when malformed.
bool readMilliseconds(const json& value, long long max, long long& out);
bool readMilliseconds(const std::string& text, long long max, long long& out);

}  // namespace vantora::services::detail
