#include "Services/ServiceServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <set>

#include "Services/ServiceSupport.h"

namespace vantora::services::detail {

namespace {

using Clock = std::chrono::steady_clock;

// Workers: a few kept, more made while connections with whole requests wait for one.
constexpr size_t kKeptThreads = 8;
constexpr size_t kMostThreads = 256;
// What the gate gathers of a request's headers before the parser takes them as they are (it then
// refuses what is too long; the deadline still holds).
constexpr size_t kMostHeaderBytes = 64 * 1024;
// How much the connection reads at a time for the parser, which asks for a byte at a time.
constexpr size_t kReadChunk = 16 * 1024;
// What is read and thrown away of a refused body before its connection is closed.
constexpr auto kDrainFor = std::chrono::seconds(2);
constexpr size_t kMostDrained = 4u << 20;
// How often the gate looks at its deadlines when nothing arrives.
constexpr int kGateTickMs = 100;

// Waits until the socket is ready for `events` (or closed) or the deadline passes; false on time-out
// or failure.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, INT_MAX)));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

Clock::duration durationOf(time_t sec, time_t usec) { return std::chrono::seconds(sec) + std::chrono::microseconds(usec); }

std::string addressText(const sockaddr_storage& a, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    port = -1;
    if (a.ss_family == AF_INET) {
        auto& in = reinterpret_cast<const sockaddr_in&>(a);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (a.ss_family == AF_INET6) {
        auto& in6 = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    return text;
}

}  // namespace

// One client connection, as the request parser reads and writes it: what was received and not read
// yet (kept from one request to the next), the socket, and what the current request announced.
class Connection final : public httplib::Stream {
public:
    Connection(int fd, Clock::duration readTimeout, Clock::duration writeTimeout)
        : fd_(fd), readTimeout_(readTimeout), writeTimeout_(writeTimeout) {}
    ~Connection() override {
        if (fd_ >= 0) ::close(fd_);
    }

    bool is_readable() const override { return unread() > 0 || waitFor(fd_, POLLIN, readDeadline()); }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, Clock::now() + writeTimeout_); }

    ssize_t read(char* ptr, size_t size) override {
        if (unread() == 0) {
            if (!waitFor(fd_, POLLIN, readDeadline())) return -1;
            if (size >= kReadChunk) {
                ssize_t n = receive(ptr, size);
                if (n > 0) consumed_ += static_cast<uint64_t>(n);
                return n;
            }
            pending_.resize(kReadChunk);
            pendingAt_ = 0;
            ssize_t n = receive(pending_.data(), kReadChunk);
            pending_.resize(n > 0 ? static_cast<size_t>(n) : 0);
            if (n <= 0) return n;
        }
        size_t n = std::min(size, unread());
        std::memcpy(ptr, pending_.data() + pendingAt_, n);
        pendingAt_ += n;
        consumed_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        size_t done = 0;
        while (done < size) {
            if (!waitFor(fd_, POLLOUT, Clock::now() + writeTimeout_)) return -1;
            ssize_t n = ::send(fd_, ptr + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
                return -1;
            }
            done += static_cast<size_t>(n);
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t size = sizeof a;
        port = -1;
        if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &size) == 0) ip = addressText(a, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t size = sizeof a;
        port = -1;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) == 0) ip = addressText(a, port);
    }
    socket_t socket() const override { return fd_; }

    // The gate's side: bytes received ahead of the parser.
    size_t unread() const { return pending_.size() - pendingAt_; }
    // Appends what the socket has, at most `room` bytes; the count, 0 at the end of the stream, -1
    // when nothing is there now (or on failure, with errno set).
    ssize_t receiveMore(size_t room) {
        if (pendingAt_ > 0 && pendingAt_ == pending_.size()) {
            pending_.clear();
            pendingAt_ = scanned_ = 0;
        }
        char chunk[kReadChunk];  // what waits in the gate holds only what it received
        ssize_t n = ::recv(fd_, chunk, std::min(room, sizeof chunk), MSG_DONTWAIT);
        if (n > 0) pending_.append(chunk, static_cast<size_t>(n));
        return n;
    }
    // Whether the received bytes hold a request's headers up to their blank line.
    bool hasWholeHeaders() {
        std::string_view rest(pending_.data() + pendingAt_, unread());
        size_t from = scanned_ > pendingAt_ + 3 ? scanned_ - pendingAt_ - 3 : 0;
        scanned_ = pending_.size();
        return rest.find("\r\n\r\n", from) != std::string_view::npos;
    }

    // Starts the next request: its headers are due by `headersBy`.
    void beginRequest(Clock::time_point headersBy) {
        headersBy_ = headersBy;
        headersRead = admitted = closeAfter = unknownLength = false;
        bodyStart_ = consumed_;
        announced = 0;
        scanned_ = pendingAt_;
        if (unread() == 0) {
            pending_.clear();
            pending_.shrink_to_fit();
            pendingAt_ = scanned_ = 0;
        }
    }
    // The parser has the headers (called once per request, before the body is read).
    void headersDone() {
        if (headersRead) return;
        headersRead = true;
        bodyStart_ = consumed_;
    }
    uint64_t bodyRead() const { return headersRead ? consumed_ - bodyStart_ : 0; }
    // Whether the request's body was read to its end, so that the next request starts right after it.
    bool bodyComplete() const { return headersRead && !unknownLength && bodyRead() >= announced; }

    bool headersRead = false;    // the parser has read the headers
    bool admitted = false;       // the request was judged from its headers (it is not judged again)
    bool closeAfter = false;     // the answer goes out with "Connection: close"
    bool unknownLength = false;  // chunked, or a body method without a length
    uint64_t announced = 0;      // the body's announced length
    size_t served = 0;           // requests served on this connection

private:
    // Reads before the headers are in are held to the request's header deadline as well.
    Clock::time_point readDeadline() const {
        auto by = Clock::now() + readTimeout_;
        return headersRead ? by : std::min(by, headersBy_);
    }
    ssize_t receive(char* into, size_t size) {
        for (;;) {
            ssize_t n = ::recv(fd_, into, size, 0);
            if (n >= 0 || errno != EINTR) return n;
        }
    }

    int fd_;
    Clock::duration readTimeout_, writeTimeout_;
    std::string pending_;
    size_t pendingAt_ = 0;
    size_t scanned_ = 0;
    uint64_t consumed_ = 0;  // bytes the parser has read on this connection
    uint64_t bodyStart_ = 0;
    Clock::time_point headersBy_ = Clock::time_point::max();
};

namespace {

// The connection whose request this worker thread is serving (the parser's handlers run on it).
thread_local Connection* tlConnection = nullptr;

}  // namespace

// Serves connections whose request is in on as many threads as they need, up to a ceiling: runner
// calls wait for replies on theirs, so a small fixed pool would queue real requests behind them.
// Threads beyond the few kept retire after a while without work.
class WorkerPool {
public:
    WorkerPool(size_t kept, size_t most) : kept_(kept), most_(most) {}
    ~WorkerPool() { shutdown(); }

    void enqueue(std::function<void()> job) {
        std::lock_guard lock(m_);
        if (stopping_) return;  // the job (and what it holds) goes
        jobs_.push_back(std::move(job));
        if (jobs_.size() > waiting_ && live_ < most_) {
            reapLocked();
            ++live_;
            threads_.emplace_back([this] { work(); });
        }
        cv_.notify_one();
    }

    // Runs what is queued, then joins every thread.
    void shutdown() {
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
                job = nullptr;  // what the job held goes before the next wait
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

// Holds the connections that have no whole request, without a worker: new ones, kept-alive ones
// between requests, and refused ones being drained before they close. One thread waits on all of
// them and hands a connection on once its request's headers are in.
class ConnectionGate {
public:
    using Ready = std::function<void(std::unique_ptr<Connection>)>;
    ConnectionGate(Ready ready, Clock::duration firstByte) : ready_(std::move(ready)), firstByte_(firstByte) {}
    ~ConnectionGate() { stop(); }

    bool start() {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (epoll_ < 0 || wake_ < 0) return false;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = wake_;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev) != 0) return false;
        thread_ = std::thread([this] { run(); });
        return true;
    }

    void stop() {
        {
            std::lock_guard lock(m_);
            if (stopping_) return;
            stopping_ = true;
            entries_.clear();  // closes them
        }
        if (wake_ >= 0) {
            uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
        }
        if (thread_.joinable()) thread_.join();
        if (epoll_ >= 0) ::close(epoll_);
        if (wake_ >= 0) ::close(wake_);
        epoll_ = wake_ = -1;
    }

    // The connection waits for its next request; its deadlines run from now.
    void wait(std::unique_ptr<Connection> c) {
        auto now = Clock::now();
        auto headersBy = now + ServerThread::kHeaderDeadline;
        c->beginRequest(headersBy);
        if (c->hasWholeHeaders()) return ready_(std::move(c));
        auto firstByteBy = c->unread() > 0 ? Clock::time_point::max() : now + firstByte_;
        add(std::move(c), false, headersBy, firstByteBy);
    }

    // What the client still sends is read and thrown away for a while, then the connection closes.
    void drain(std::unique_ptr<Connection> c) {
        ::shutdown(c->socket(), SHUT_WR);
        add(std::move(c), true, Clock::now() + kDrainFor, Clock::time_point::max());
    }

private:
    struct Entry {
        std::unique_ptr<Connection> connection;
        bool draining = false;
        Clock::time_point headersBy;    // the request's headers (or the end of the drain) by then
        Clock::time_point firstByteBy;  // the request's first byte by then
        size_t drained = 0;
    };
    enum class Outcome { Keep, Close, Ready };

    void add(std::unique_ptr<Connection> c, bool draining, Clock::time_point by, Clock::time_point firstByteBy) {
        std::lock_guard lock(m_);
        if (stopping_) return;  // closed with c
        int fd = c->socket();
        Entry e;
        e.connection = std::move(c);
        e.draining = draining;
        e.headersBy = by;
        e.firstByteBy = firstByteBy;
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.fd = fd;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) return;
        entries_[fd] = std::move(e);
    }

    void run() {
        epoll_event events[64];
        std::vector<char> scratch(64 * 1024);
        for (;;) {
            int n = ::epoll_wait(epoll_, events, 64, kGateTickMs);
            std::vector<std::unique_ptr<Connection>> ready;
            {
                std::lock_guard lock(m_);
                if (stopping_) return;
                for (int i = 0; i < n; ++i) {
                    int fd = events[i].data.fd;
                    if (fd == wake_) continue;
                    auto it = entries_.find(fd);
                    if (it == entries_.end()) continue;
                    Outcome o = it->second.draining ? drainSome(it->second, scratch) : gather(it->second);
                    if (o == Outcome::Keep) continue;
                    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
                    if (o == Outcome::Ready) ready.push_back(std::move(it->second.connection));
                    entries_.erase(it);
                }
                auto now = Clock::now();
                for (auto it = entries_.begin(); it != entries_.end();) {
                    if (now < it->second.headersBy && now < it->second.firstByteBy) {
                        ++it;
                        continue;
                    }
                    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->first, nullptr);
                    it = entries_.erase(it);  // too slow: closed
                }
            }
            for (auto& c : ready) ready_(std::move(c));
        }
    }

    // Takes what a waiting connection sent; Ready once its request's headers are whole.
    Outcome gather(Entry& e) {
        Connection& c = *e.connection;
        for (;;) {
            if (c.unread() >= kMostHeaderBytes) return Outcome::Ready;
            ssize_t n = c.receiveMore(std::min(kReadChunk, kMostHeaderBytes - c.unread()));
            if (n > 0) {
                e.firstByteBy = Clock::time_point::max();
                continue;
            }
            if (n == 0) return c.hasWholeHeaders() ? Outcome::Ready : Outcome::Close;  // the client stopped sending
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return Outcome::Close;
            return c.hasWholeHeaders() ? Outcome::Ready : Outcome::Keep;
        }
    }

    Outcome drainSome(Entry& e, std::vector<char>& scratch) {
        for (;;) {
            ssize_t n = ::recv(e.connection->socket(), scratch.data(), scratch.size(), MSG_DONTWAIT);
            if (n > 0) {
                e.drained += static_cast<size_t>(n);
                if (e.drained >= kMostDrained) return Outcome::Close;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Outcome::Keep;
            return Outcome::Close;
        }
    }

    Ready ready_;
    Clock::duration firstByte_;
    std::mutex m_;
    std::map<int, Entry> entries_;
    bool stopping_ = false;
    int epoll_ = -1, wake_ = -1;
    std::thread thread_;
};

// httplib's parser over connections of its own: its own accept loop hands each new connection to
// the gate, and a worker serves one request at a time through the parser.
class ServiceServer final : public httplib::Server {
public:
    ~ServiceServer() override { close(); }

    // Once bound, before the accept loop starts: the listening socket's queue, the gate, the
    // workers, and what wakes the accept loop to end it.
    bool open() {
        // httplib listens with a queue of 5: a burst of connections (hundreds of idle ones, say) would
        // have later ones, real requests among them, dropped and tried again seconds later.
        int listening = svr_sock_;
        if (listening == INVALID_SOCKET || ::listen(listening, SOMAXCONN) != 0) return false;
        int flags = ::fcntl(listening, F_GETFL);
        if (flags < 0 || ::fcntl(listening, F_SETFL, flags | O_NONBLOCK) != 0) return false;
        stopping_ = false;
        wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wake_ < 0) return false;
        pool_ = std::make_unique<WorkerPool>(kKeptThreads, kMostThreads);
        gate_ = std::make_unique<ConnectionGate>(
            [this](std::unique_ptr<Connection> c) {
                auto held = std::make_shared<std::unique_ptr<Connection>>(std::move(c));
                pool_->enqueue([this, held] { serve(std::move(*held)); });
            },
            std::chrono::seconds(keep_alive_timeout_sec_));
        return gate_->start();
    }

    // The accept loop: hands each connection the listening socket takes to the gate, until
    // stopAccepting(). A connection is closed on exec from the moment it exists (accept4 with
    // SOCK_CLOEXEC; httplib's own loop accepts without it): a process that this one starts (the
    // runner's app, the apps an end-to-end test starts beside its services) would otherwise keep a copy
    // of every connection open at its start, and a connection the service then closed (its keep-alive
    // time-out, its last request) would not end for the client, which would send its next request
    // into it and wait for an answer that never comes.
    void acceptConnections() {
        int listening = svr_sock_;
        for (;;) {
            pollfd waits[2] = {{listening, POLLIN, 0}, {wake_, POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0 && errno != EINTR) return;
            if (stopping_) return;
            if (waits[0].revents == 0) continue;
            int sock = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (sock < 0) {
                if (errno == EBADF || errno == EINVAL || errno == ENOTSOCK || errno == EFAULT) return;
                // Out of descriptors or memory: the connection waits in the queue until some are free.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;  // the connection went before it was taken, or a signal came
            }
            gate_->wait(std::make_unique<Connection>(sock, durationOf(read_timeout_sec_, read_timeout_usec_),
                                                     durationOf(write_timeout_sec_, write_timeout_usec_)));
        }
    }

    // Ends the accept loop (it returns at once) and stops giving served connections back to the gate.
    void stopAccepting() {
        stopping_ = true;
        if (wake_ >= 0) {
            uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
        }
    }

    // After the accept loop has ended: closes what waits, stops reading what is being served (its
    // request fails at once), joins the workers once they are done, and closes the listening socket.
    void close() {
        stopping_ = true;
        if (gate_) gate_->stop();
        {
            std::lock_guard lock(activeLock_);
            for (int fd : active_) ::shutdown(fd, SHUT_RD);
        }
        if (pool_) pool_->shutdown();
        pool_.reset();
        gate_.reset();
        if (int listening = svr_sock_.exchange(INVALID_SOCKET); listening != INVALID_SOCKET) ::close(listening);
        if (wake_ >= 0) ::close(wake_);
        wake_ = -1;
    }

private:
    bool stopping() const { return stopping_; }

    // Serves the connection's request, then gives the connection back to the gate (for the next
    // request, or to drain a body that was not read) or closes it.
    void serve(std::unique_ptr<Connection> c) {
        if (stopping()) return;
        int fd = c->socket();
        {
            std::lock_guard lock(activeLock_);
            active_.insert(fd);
        }
        bool last = ++c->served >= keep_alive_max_count_;
        bool clientCloses = false;
        tlConnection = c.get();
        bool answered = process_request(*c, last, clientCloses, {});
        tlConnection = nullptr;
        {
            std::lock_guard lock(activeLock_);
            active_.erase(fd);
        }
        if (!answered) return;  // the client went, or the answer could not be written
        if (!c->bodyComplete()) return gate_->drain(std::move(c));
        if (last || clientCloses || c->closeAfter || stopping()) return;
        gate_->wait(std::move(c));
    }

    std::unique_ptr<WorkerPool> pool_;
    std::unique_ptr<ConnectionGate> gate_;
    std::mutex activeLock_;
    std::set<int> active_;
    std::atomic<bool> stopping_{false};
    int wake_ = -1;
};

Route getRoute(std::string pattern, std::function<void(const httplib::Request&, httplib::Response&)> handle) {
    return {"GET", std::move(pattern), {},
            [handle = std::move(handle)](const httplib::Request& q, httplib::Response& r, RequestBody&) { handle(q, r); }};
}

uint64_t announcedLength(const httplib::Request& req) {
    std::string declared = header(req, "Content-Length");
    uint64_t length = 0;
    std::from_chars(declared.data(), declared.data() + declared.size(), length);
    return length;
}

// Bodies -------------------------------------------------------------------------------------------

bool RequestBody::read(const Sink& sink) {
    if (used_) return failure_ == Failure::None;
    used_ = true;
    if (!reader_) return true;
    uint64_t total = 0;
    bool ok = (*reader_)([&](const char* data, size_t size) {
        total += size;
        if (total > limit_) {
            failure_ = Failure::TooLarge;
            return false;
        }
        if (!sink(data, size)) {
            failure_ = Failure::Stopped;
            return false;
        }
        return true;
    });
    if (!ok && failure_ == Failure::None) failure_ = Failure::ClientStopped;
    return ok;
}

bool RequestBody::readAll(std::string& out) {
    out.clear();
    // Room for what was announced, up to a point: the text grows with what actually comes.
    out.reserve(static_cast<size_t>(std::min<uint64_t>({announced_, limit_, uint64_t{1} << 20})));
    return read([&](const char* data, size_t size) {
        out.append(data, size);
        return true;
    });
}

bool RequestBody::discard() {
    return read([](const char*, size_t) { return true; });
}

bool RequestBody::answerFailure(httplib::Response& res) const {
    switch (failure_) {
    case Failure::TooLarge: sendError(res, 413, "the body is larger than this address takes", json{{"limit", limit_}}); break;
    case Failure::ClientStopped: sendError(res, 400, "the body ended before its announced length"); break;
    case Failure::Stopped:
    case Failure::None: break;
    }
    return false;
}

// The server thread -------------------------------------------------------------------------------

ServerThread::ServerThread(std::string serviceName, LogSink log)
    : name_(std::move(serviceName)), log_(log ? std::move(log) : stderrLog()), server_(std::make_unique<ServiceServer>()) {
    // The server's own options: an address in use may be bound again.
    server_->set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // A connection that sends nothing is closed after this time; stop() closes waiting ones at once.
    server_->set_keep_alive_timeout(1);
    server_->set_read_timeout(5);
    // Every request is judged from its headers before its body is read: when it announces a body
    // with "Expect: 100-continue" the answer goes before the client sends it, otherwise before the
    // server reads it.
    server_->set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
        return admit(req, res) == httplib::Server::HandlerResponse::Handled ? res.status : 100;
    });
    server_->set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return admit(req, res); });
    // Runs before the answer is written, so a caller that got its answer finds the record.
    server_->set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) { record(req, res); });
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

void ServerThread::route(Route r) {
    auto owned = std::make_unique<Route>(std::move(r));
    const Route* route = owned.get();
    patterns_.emplace_back(route->pattern);
    routes_.push_back(std::move(owned));
    if (route->method == "GET") {
        server_->Get(route->pattern, [route](const httplib::Request& req, httplib::Response& res) {
            RequestBody none(nullptr, 0, 0);
            route->serve(req, res, none);
        });
        return;
    }
    httplib::Server::HandlerWithContentReader withBody =
        [this, route](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
            Connection* c = tlConnection;
            RequestBody body(&reader, c ? c->announced : 0, bodyLimitFor(req.path));
            route->serve(req, res, body);
            // A body the route did not read to its end ends the connection once answered.
            if (c && !c->bodyComplete()) res.set_header("Connection", "close");
        };
    if (route->method == "POST")
        server_->Post(route->pattern, std::move(withBody));
    else
        server_->Put(route->pattern, std::move(withBody));
}

const Route* ServerThread::routeFor(const httplib::Request& req, std::smatch& captures) const {
    const std::string& method = req.method == "HEAD" ? std::string("GET") : req.method;
    for (size_t i = 0; i < routes_.size(); ++i)
        if (routes_[i]->method == method && std::regex_match(req.path, captures, patterns_[i])) return routes_[i].get();
    return nullptr;
}

httplib::Server::HandlerResponse ServerThread::admit(const httplib::Request& req, httplib::Response& res) {
    using HR = httplib::Server::HandlerResponse;
    Connection* c = tlConnection;
    if (c) {
        c->headersDone();
        if (c->admitted) return HR::Unhandled;  // judged before the client sent its body
        c->admitted = true;
    }
    bool bodyMethod = req.method == "POST" || req.method == "PUT" || req.method == "PATCH" || req.method == "DELETE" ||
                      req.method == "PRI";
    bool chunked = req.has_header("Transfer-Encoding");
    std::string declared = header(req, "Content-Length");
    uint64_t length = 0;
    bool known = !chunked && !declared.empty() &&
                 std::from_chars(declared.data(), declared.data() + declared.size(), length).ec == std::errc();
    bool unknown = chunked || (bodyMethod && !known);
    if (c) {
        c->announced = known ? length : 0;
        c->unknownLength = unknown;
    }
    auto refuse = [&] {
        // The body, if one follows, is never read: the connection ends once the answer is out.
        if (unknown || length > 0) {
            res.set_header("Connection", "close");
            if (c) c->closeAfter = true;
        }
        return HR::Handled;
    };
    size_t limit = bodyLimitFor(req.path);
    if (unknown) {
        sendError(res, 411, "a Content-Length header is required");
        return refuse();
    }
    if (length > limit) {
        sendError(res, 413, "the body is larger than this address takes", json{{"limit", limit}});
        return refuse();
    }
    std::smatch captures;
    const Route* route = routeFor(req, captures);
    if (!route) {
        if (!bodyMethod) return HR::Unhandled;  // the server answers 404
        sendError(res, 404, "no such resource");
        return refuse();
    }
    if (route->admit && !route->admit(req, res, captures)) return refuse();
    return HR::Unhandled;
}

void ServerThread::record(const httplib::Request& req, httplib::Response& res) {
    if (!recorders_.empty()) {
        Connection* c = tlConnection;
        RequestRecord record = recordOf(req, res, c ? static_cast<size_t>(c->bodyRead()) : req.body.size());
        for (auto& recorder : recorders_) recorder(record);
    }
    // The path only: queries may carry the API key, and headers are never logged.
    log("[" + name_ + "] " + req.method + " " + req.path + " -> " + std::to_string(res.status));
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
    if (!server_->open()) {
        if (error) *error = "cannot wait for connections";
        server_->close();
        return false;
    }
    host_ = host;
    port_ = bound;
    // The socket listens already: connections that come before the loop runs wait in its queue.
    thread_ = std::thread([this] { server_->acceptConnections(); });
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
    // Whatever the check from the headers does not see is still held to the largest limit.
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

void ServerThread::endLoop() {
    if (!thread_.joinable()) return;
    server_->stopAccepting();
    thread_.join();
    server_->close();
}

}  // namespace vantora::services::detail
