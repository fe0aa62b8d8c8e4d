#include "Services/ServiceSupport.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <list>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

namespace vantora::services {

LogSink stderrLog() {
    return [](std::string_view line) {
        static std::mutex m;
        std::lock_guard lock(m);
        std::cerr << line << '\n';
    };
}

LogSink silentLog() {
    return [](std::string_view) {};
}

}  // namespace vantora::services

namespace vantora::services::detail {

void sendJSON(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void sendError(httplib::Response& res, int status, std::string_view message, const json& extra) {
    json error = extra.is_object() ? extra : json::object();
    error["message"] = std::string(message);
    sendJSON(res, status, json{{"error", error}});
}

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
    static const char* const hex = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

bool isSHA256Hex(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    // The length is not secret; the contents are.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

static void randomBytes(unsigned char* out, size_t n) {
    if (RAND_bytes(out, static_cast<int>(n)) == 1) return;
    // The generator failed (no entropy source): fall back to the C++ one rather than stop the service.
    static std::mutex m;
    static std::random_device rd;
    std::lock_guard lock(m);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(rd());
}

std::string randomHex(size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    randomBytes(buf.data(), bytes);
    static const char* const hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : buf) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

std::string randomUUID() {
    unsigned char b[16];
    randomBytes(b, sizeof b);
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

bool isSafeSegment(std::string_view s) {
    if (s.empty() || s.size() > 200 || s.front() == '.') return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
}

std::string header(const httplib::Request& req, const char* name) {
    return req.has_header(name) ? req.get_header_value(name) : std::string();
}

std::string mediaType(const httplib::Request& req) {
    std::string type = header(req, "Content-Type");
    if (auto semi = type.find(';'); semi != std::string::npos) type.resize(semi);
    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back()))) type.pop_back();
    size_t start = 0;
    while (start < type.size() && std::isspace(static_cast<unsigned char>(type[start]))) ++start;
    type.erase(0, start);
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type;
}

namespace {
// Marks the temporary files of writeFileAtomically: "<name>.partial-<random>".
const std::string kPartialMark = ".partial-";
}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) {
        if (error) *error = "cannot create the folder: " + ec.message();
        return false;
    }
    std::string temp = path + kPartialMark + randomHex(6);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            if (error) *error = "cannot create the file";
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            if (error) *error = "cannot write the file";
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        if (error) *error = "cannot move the file into place: " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

size_t removePartialFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> partial;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().filename().string().find(kPartialMark) != std::string::npos)
            partial.push_back(it->path());
    size_t removed = 0;
    for (const auto& p : partial) removed += fs::remove(p, ec);
    return removed;
}

bool jsonNestingWithin(std::string_view text, size_t limit) {
    size_t depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

json parseBounded(std::string_view text, bool* tooDeep) {
    bool deep = !jsonNestingWithin(text);
    if (tooDeep) *tooDeep = deep;
    if (deep) return json(json::value_t::discarded);
    return json::parse(text, nullptr, false);
}

RequestRecord recordOf(const httplib::Request& req, const httplib::Response& res) {
    RequestRecord r;
    r.method = req.method;
    r.path = req.path;
    r.hadApiKey = req.has_header("X-Lumen-Api-Key") || req.has_param("apiKey");
    r.hadAuthToken = req.has_header("X-Auth-Token");
    r.clientID = header(req, "x-vantora-lumen-client");
    r.contentType = header(req, "Content-Type");
    r.blobType = header(req, "x-ms-blob-type");
    r.bodySize = req.body.size();
    r.status = res.status;
    return r;
}

bool readMilliseconds(const json& value, long long max, long long& out) {
    if (!value.is_number_integer() && !value.is_number_unsigned()) return false;
    long long v = value.is_number_unsigned()
                      ? static_cast<long long>(std::min<uint64_t>(value.get<uint64_t>(), INT64_MAX))
                      : value.get<long long>();
    if (v < 0) return false;
    out = std::min(v, max);
    return true;
}

bool readMilliseconds(const std::string& text, long long max, long long& out) {
    if (text.empty() || text.size() > 12 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    out = std::min(std::stoll(text), max);
    return true;
}

// The server thread -------------------------------------------------------------------------------

namespace {

// Serves connections on as many threads as they need, up to a ceiling. A connection holds its thread
// while it sends nothing (until the keep-alive or read time-out), and runner calls wait for replies
// on theirs: with a small fixed pool a few hundred idle connections would queue every real request
// behind them. Threads beyond the few kept retire after a while without work.
class ElasticPool final : public httplib::TaskQueue {
public:
    ElasticPool(size_t kept, size_t most) : kept_(kept), most_(most) {}
    ~ElasticPool() override { shutdown(); }

    void enqueue(std::function<void()> job) override {
        std::lock_guard lock(m_);
        jobs_.push_back(std::move(job));
        if (jobs_.size() > waiting_ && live_ < most_) {
            reapLocked();
            ++live_;
            threads_.emplace_back([this] { work(); });
        }
        cv_.notify_one();
    }

    void shutdown() override {
        std::list<std::thread> threads;
        {
            std::lock_guard lock(m_);
            stopping_ = true;
            cv_.notify_all();
            threads.swap(threads_);
        }
        for (auto& t : threads)
            if (t.joinable()) t.join();
    }

private:
    static constexpr auto kRetireAfter = std::chrono::seconds(10);

    void work() {
        std::unique_lock lock(m_);
        for (;;) {
            ++waiting_;
            bool woken = cv_.wait_for(lock, kRetireAfter, [&] { return stopping_ || !jobs_.empty(); });
            --waiting_;
            if (!jobs_.empty()) {
                auto job = std::move(jobs_.front());
                jobs_.pop_front();
                lock.unlock();
                job();
                lock.lock();
                continue;
            }
            if (stopping_ || (!woken && live_ > kept_)) break;
        }
        --live_;
        retired_.push_back(std::this_thread::get_id());
    }

    // Joins the threads that retired (they hold no lock once their id is listed).
    void reapLocked() {
        for (auto id : retired_) {
            auto it = std::find_if(threads_.begin(), threads_.end(), [&](const std::thread& t) { return t.get_id() == id; });
            if (it != threads_.end()) {
                it->join();
                threads_.erase(it);
            }
        }
        retired_.clear();
    }

    const size_t kept_, most_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    std::list<std::thread> threads_;
    std::vector<std::thread::id> retired_;
    size_t live_ = 0, waiting_ = 0;
    bool stopping_ = false;
};

// Stops reading the connection a request came on, so that the server closes it (after its answer is
// written: a connection that cannot be read takes no answer). The server would otherwise read what
// follows a refused request's headers (the body it refused) as the next request, keeping it whole in
// memory. The connection is the socket whose two ends are the request's ports.
void stopReading(const httplib::Request& req) {
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return;
    auto portOf = [](const sockaddr_storage& a) {
        if (a.ss_family == AF_INET) return static_cast<int>(ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port));
        if (a.ss_family == AF_INET6) return static_cast<int>(ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port));
        return -1;
    };
    while (dirent* entry = readdir(fds)) {
        int fd = std::atoi(entry->d_name);
        if (fd <= 2 || fd == dirfd(fds)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
            continue;
        if (portOf(local) == req.local_port && portOf(peer) == req.remote_port) {
            ::shutdown(fd, SHUT_RD);
            break;
        }
    }
    closedir(fds);
}

// Set while a request refused from its headers is being answered on this thread: once its answer is
// written (the server's logger runs then), its connection stops being read.
thread_local bool closeAfterAnswer = false;

constexpr size_t kKeptThreads = 8;
constexpr size_t kMostThreads = 256;

}  // namespace

ServerThread::ServerThread(std::string serviceName, LogSink log)
    : name_(std::move(serviceName)),
      log_(log ? std::move(log) : stderrLog()),
      server_(std::make_unique<httplib::Server>()) {
    server_->new_task_queue = [] { return new ElasticPool(kKeptThreads, kMostThreads); };
    // The server's own options (an address in use may be bound again), and the listening socket kept
    // so that start() can lengthen its queue of connections not yet accepted.
    server_->set_socket_options([this](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening_ = sock;
    });
    // An idle keep-alive connection holds its worker until this time-out, and stop() waits for the
    // workers: keep it short so that a service stops promptly and idle connections go soon.
    server_->set_keep_alive_timeout(1);
    server_->set_read_timeout(5);
    // Bodies are refused from their headers: without a length (one would be read until the client
    // gives up) or longer than their route takes (before any key check would read them whole).
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        bool bodyMethod = req.method == "POST" || req.method == "PUT" || req.method == "PATCH";
        if (!bodyMethod) return httplib::Server::HandlerResponse::Unhandled;
        uint64_t length = 0;
        std::string declared = header(req, "Content-Length");
        bool known = !req.has_header("Transfer-Encoding") && !declared.empty() &&
                     std::from_chars(declared.data(), declared.data() + declared.size(), length).ec == std::errc();
        size_t limit = bodyLimitFor(req.path);
        if (known && length <= limit) return httplib::Server::HandlerResponse::Unhandled;
        res.set_header("Connection", "close");
        closeAfterAnswer = true;
        if (!known)
            sendError(res, 411, "a Content-Length header is required");
        else
            sendError(res, 413, "the body is larger than this address takes", json{{"limit", limit}});
        return httplib::Server::HandlerResponse::Handled;
    });
    server_->set_logger([](const httplib::Request& req, const httplib::Response&) {
        if (!closeAfterAnswer) return;
        closeAfterAnswer = false;
        stopReading(req);
    });
    // Runs before the answer is written, so a caller that got its answer finds the record.
    server_->set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!recorders_.empty()) {
            RequestRecord record = recordOf(req, res);
            for (auto& recorder : recorders_) recorder(record);
        }
        // The path only: queries may carry the API key, and headers are never logged.
        this->log("[" + name_ + "] " + req.method + " " + req.path + " -> " + std::to_string(res.status));
    });
    server_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "internal error";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = std::string("internal error: ") + e.what();
        } catch (...) {
        }
        sendError(res, 500, what);
    });
    server_->set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            if (res.status == 404)
                sendError(res, 404, "no such resource");
            else if (res.status == 405)
                sendError(res, 405, "method not allowed");
            else if (res.status == 413)
                sendError(res, 413, "body too large");
            else if (res.status == 400)
                sendError(res, 400, "malformed request");
            else
                return httplib::Server::HandlerResponse::Unhandled;
            return httplib::Server::HandlerResponse::Handled;
        }));
}

ServerThread::~ServerThread() { stop(); }

void ServerThread::log(std::string_view line) const {
    if (log_) log_(line);
}

bool ServerThread::start(const std::string& host, int port, std::string* error) {
    std::lock_guard lock(lifecycle_);
    if (thread_.joinable()) {
        if (error) *error = "already running";
        return false;
    }
    if (port < 0 || port > 65535) {
        if (error) *error = "port out of range: " + std::to_string(port);
        return false;
    }
    int bound = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        if (error) *error = "cannot listen on " + host + ":" + std::to_string(port);
        return false;
    }
    // The server listens with a queue of 5: a burst of connections (hundreds of idle ones, say)
    // would have later ones, real requests among them, dropped and tried again seconds later.
    if (listening_ >= 0) ::listen(listening_, SOMAXCONN);
    host_ = host;
    port_ = bound;
    loopEnded_ = false;
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        loopEnded_ = true;
    });
    // The server acts on stop() only once its loop runs: answer once it does.
    for (int i = 0; i < 10000 && !loopBegunOrEnded(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server_->is_running()) {
        if (error) *error = "the server did not start";
        endLoop();
        return false;
    }
    running_ = true;
    return true;
}

void ServerThread::stop() {
    std::lock_guard lock(lifecycle_);
    running_ = false;
    endLoop();
}

void ServerThread::limitBodies(std::string prefix, size_t bytes) {
    bodyLimits_.emplace_back(std::move(prefix), bytes);
    size_t most = kDefaultBodyLimit;
    for (const auto& [p, limit] : bodyLimits_) most = std::max(most, limit);
    // Whatever the pre-routing check does not see is still held to the largest limit.
    server_->set_payload_max_length(most);
}

size_t ServerThread::bodyLimitFor(const std::string& path) const {
    size_t matched = 0, limit = kDefaultBodyLimit;
    for (const auto& [prefix, bytes] : bodyLimits_)
        if (path.starts_with(prefix) && prefix.size() >= matched) {
            matched = prefix.size();
            limit = bytes;
        }
    return limit;
}

bool ServerThread::loopBegunOrEnded() const { return server_->is_running() || loopEnded_; }

void ServerThread::endLoop() {
    if (!thread_.joinable()) return;
    // A stop() before the loop has begun would be ignored and leave the loop waiting in accept for
    // ever: wait for it to begin (or to end, when it failed), then stop it. The thread exists, so one
    // of the two always comes.
    while (!loopBegunOrEnded()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_->stop();
    thread_.join();
}

}  // namespace vantora::services::detail
