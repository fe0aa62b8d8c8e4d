/*
 * Sends the runner's HTTP requests to the message service and the rendering store and turns the
 * answers into values or failures. call() and fetchPackage() build a request; send() resolves the
 * host once and tries its addresses in turn; sendOnce() runs the client while a second thread
 * watches for a stop or the deadline and shuts the sockets down. The socket list and the cut flag
 * are shared by those two threads under one mutex. The lookup's results and the error clock have
 * no lock, so a Channel carries one request at a time.
 */
#include "Services/RunnerChannel_internal.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>

namespace vantora::services::runner {

namespace {

// How long the message service may answer nothing but errors (a gateway whose service died answers
// 502 to every poll) before the run ends naming it, whatever the run's time-out.
constexpr auto kServiceErrorBound = std::chrono::seconds(15);

std::string stripSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// The host and port of an address "scheme://host:port" as the client reads it: an IPv6 address
// without its brackets, the scheme's port when none is given.
std::pair<std::string, std::string> hostAndPort(const std::string& url) {
    std::string rest = url, scheme = "http", host;
    if (size_t at = rest.find("://"); at != std::string::npos) {
        scheme = rest.substr(0, at);
        rest.erase(0, at + 3);
    }
    // The colons inside the brackets are not a port's: "[::1]:8080" gives the host "::1" and
    // leaves ":8080". Without a closing bracket the rest is the host and no port is read.
    if (rest.starts_with("[")) {
        size_t close = rest.find(']');
        host = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        rest = close == std::string::npos ? "" : rest.substr(close + 1);
    } else {
        size_t end = rest.find_first_of(":/?#");
        host = rest.substr(0, end);
        rest = end == std::string::npos ? "" : rest.substr(end);
    }
    std::string port = scheme == "https" ? "443" : "80";
    // For ":8080/x" the slash is at 5, so 4 characters after the colon are taken. With no such
    // character the count is huge and substr stops at the end.
    if (rest.starts_with(":")) port = rest.substr(1, rest.find_first_of("/?#") - 1);
    return {host, port};
}

// A socket's TCP state (TCP_SYN_SENT while its connection is asked for and not taken), or -1.
int tcpState(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 ? info.tcpi_state : -1;
}

// A lookup of a name on a thread of its own, which its waiter may leave behind.
struct Lookup {
    std::mutex m;
    std::condition_variable done;
    // Set under m together with the results, so a waiter that sees it true sees them complete.
    bool finished = false;
    std::string failed;                   // why it failed
    std::vector<std::string> addresses;   // by number, in the resolver's order
};

// The thread shares ownership of the Lookup and works on its own copies of the host and port, so
// it can finish after its waiter, and even the Channel, has gone.
void lookUpOnItsThread(const std::shared_ptr<Lookup>& lookup, const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;  // as the client asks
    // Without a socket type, getaddrinfo would list an address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    // errno tells the reason only for EAI_SYSTEM, and is read before another call can change it.
    std::string failed = status == 0 ? "" : status == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(status);
    std::vector<std::string> addresses;
    for (addrinfo* a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST];
        if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0 &&
            std::find(addresses.begin(), addresses.end(), text) == addresses.end())
            addresses.push_back(text);
    }
    if (found) ::freeaddrinfo(found);
    // A lookup without a failure therefore has at least one address, which lookUp() relies on when
    // it takes the first.
    if (failed.empty() && addresses.empty()) failed = "the name stands for no address";
    {
        std::lock_guard lock(lookup->m);
        lookup->failed = std::move(failed);
        lookup->addresses = std::move(addresses);
        lookup->finished = true;
    }
    lookup->done.notify_all();
}

}  // namespace

Channel::Channel(const std::string& serverURL, std::string apiKey)
    : client_(stripSlash(serverURL)), url_(serverURL), key_(std::move(apiKey)) {
    std::tie(host_, port_) = hostAndPort(stripSlash(serverURL));
    // These bound the single steps on the client's side; the watch in sendOnce() ends the request
    // as a whole when its wait runs out.
    client_.set_connection_timeout(5);
    client_.set_read_timeout(10);
    client_.set_write_timeout(10);
    // Each socket the client makes, kept as a duplicate that a cut can shut down. (Without one, a
    // request is bounded only by the client's time-outs.)
    client_.set_socket_options([this](socket_t sock) {
        std::lock_guard lock(socketsMutex_);
        // The duplicate stands for the same connection, so shutting it down wakes the client. The
        // client may close its own descriptor at any moment, and its number could then belong to
        // something else; the duplicate's cannot until sendOnce() closes it.
        int copy = ::fcntl(sock, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) return;
        sockets_.push_back(copy);
        // A socket made after the cut was not in the list when shutDownSockets() went through it,
        // so it is shut down here.
        if (cut_) ::shutdown(copy, SHUT_RDWR);
    });
}

// Done once for the Channel, before the first request. A lookup that fails or runs out of time
// leaves lookedUp_ false, and a later request tries again.
void Channel::lookUp(const Wait& wait) {
    if (lookedUp_) return;
    addrinfo numeric{};
    numeric.ai_family = AF_UNSPEC;
    numeric.ai_socktype = SOCK_STREAM;
    numeric.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (host_.empty() || ::getaddrinfo(host_.c_str(), port_.c_str(), &numeric, &found) == 0) {  // no name to look up
        if (found) ::freeaddrinfo(found);
        lookedUp_ = true;
        return;
    }
    std::string lookupOf = "the lookup of the name " + host_ + " of the services' address " + url_;
    auto lookup = std::make_shared<Lookup>();
    // getaddrinfo cannot be interrupted, so the thread is detached: when the wait ends first, it
    // is left to finish by itself.
    std::thread(lookUpOnItsThread, lookup, host_, port_).detach();
    std::unique_lock lock(lookup->m);
    while (!lookup->finished) {
        checkStop();
        if (Clock::now() >= wait.deadline) throw wait.timedOut(": " + lookupOf + " had not answered");
        // Woken by the lookup's end, or after kTransferWatch to look at the stop and the deadline
        // again.
        lookup->done.wait_for(lock, kTransferWatch);
    }
    if (!lookup->failed.empty()) throw Failure{lookupOf + " failed: " + lookup->failed};
    addresses_ = lookup->addresses;
    address_ = 0;
    client_.set_hostname_addr_map({{host_, addresses_[0]}});
    lookedUp_ = true;
}

bool Channel::nextAddress() {
    if (addresses_.empty()) return false;
    // With two addresses, the first call moves from 0 to 1 and returns true, the next goes back to
    // 0 and returns false. An address that works stays in use for later requests.
    bool more = address_ + 1 < addresses_.size();
    address_ = more ? address_ + 1 : 0;  // the next request begins again with the first
    client_.set_hostname_addr_map({{host_, addresses_[address_]}});
    return more;
}

Channel::Sent Channel::send(const httplib::Request& req, const Wait& wait) {
    // No request starts once its wait has run out: nothing was asked of the service.
    checkStop();
    if (Clock::now() >= wait.deadline) return {httplib::Result(nullptr, httplib::Error::Canceled), Cut::Deadline, Reach::NotBegun};
    lookUp(wait);
    for (;;) {
        Sent sent = sendOnce(req, wait);
        // Nothing went to an address that cannot be connected to: the next one is tried, while the
        // wait lasts.
        if (sent.cut != Cut::None || sent.result || sent.result.error() != httplib::Error::Connection || !nextAddress()) return sent;
        if (Clock::now() >= wait.deadline) return {std::move(sent.result), Cut::Deadline, Reach::NotBegun};
    }
}

Channel::Sent Channel::sendOnce(const httplib::Request& req, const Wait& wait) {
    {
        // Cleared before the client makes a socket, or the last request's cut would shut this
        // one's down. The previous watch has been joined and cannot set it again.
        std::lock_guard lock(socketsMutex_);
        cut_ = false;
    }
    std::mutex m;
    std::condition_variable changed;
    bool done = false;
    Reach reach = Reach::Connected;
    Cut cut = Cut::None;
    std::thread watch([&] {
        std::unique_lock lock(m);
        while (!done) {
            // The stop is looked at first, so it wins when both are due.
            if (stopRequested()) cut = Cut::Stop;
            else if (Clock::now() >= wait.deadline) cut = Cut::Deadline;
            if (cut != Cut::None) {
                lock.unlock();  // the client may end meanwhile
                // Written without the lock on m, which is sound because the requesting thread
                // reads it only after the join.
                reach = shutDownSockets(cut == Cut::Deadline);
                return;
            }
            changed.wait_for(lock, kTransferWatch);
        }
    });
    httplib::Result result = client_.send(req);
    {
        std::lock_guard lock(m);
        done = true;
    }
    changed.notify_all();
    // The join comes before the duplicates are closed, since the watch may still be shutting them
    // down. A request that succeeded just as the watch cut it still comes back with its cut, which
    // callers look at first.
    watch.join();
    std::lock_guard lock(socketsMutex_);
    for (int fd : sockets_) ::close(fd);
    sockets_.clear();
    return {std::move(result), cut, reach};
}

Channel::Reach Channel::shutDownSockets(bool settle) {
    // Held during the whole settling time, so the client's socket callback waits here and then
    // finds cut_ set.
    std::lock_guard lock(socketsMutex_);
    cut_ = true;
    auto reachOf = [](int fd) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        // getpeername succeeds only on a connected socket, so the TCP state has to be asked for
        // only when it fails.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) return Reach::Connected;
        return tcpState(fd) == TCP_SYN_SENT ? Reach::Connecting : Reach::NotBegun;
    };
    auto furthest = [&] {
        Reach reach = Reach::NotBegun;
        // Taking the greatest relies on the order in which Reach declares its values, from nothing
        // begun to connected.
        for (int fd : sockets_) reach = std::max(reach, reachOf(fd));
        return reach;
    };
    Reach reach = furthest();
    // At a deadline, a connection still being asked for gets up to kConnectGrace to be taken or
    // refused, so that the message names the right state. A stop does not wait.
    for (auto until = Clock::now() + kConnectGrace; settle && reach == Reach::Connecting && Clock::now() < until; reach = furthest())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // This makes the client's blocked call return, and with it client_.send() in sendOnce().
    for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
    return reach;
}

// Only builds the failure: call() throws it, while fetchPackage() puts its message into a sentence
// of its own.
Failure Channel::cutAtDeadline(const Wait& wait, const char* service, Reach reach, bool heard) const {
    // No connection asked for by then: nothing was asked of the service, which is not named.
    if (reach == Reach::NotBegun) return wait.timedOut();
    return wait.timedOut(std::string(": ") + service + " at " + url_ +
                         (reach == Reach::Connecting ? " had not taken the connection"
                          : heard                    ? " was still sending its answer's body"
                                                     : " had not sent its answer's status and headers"));
}

std::set<std::string> Channel::sessions(long waitMs, const Wait& wait) {
    std::set<std::string> ids;
    const std::string what = "the list of sessions";
    std::optional<ServiceAnswer> a = call("GET", "/runner/sessions?waitMs=" + std::to_string(waitMs), what, {}, wait, waitMs);
    // An empty set means no session yet: the poll ended without an answer, or the service answered
    // an error that expected() still tolerates.
    if (!a || !expected(a->status == 200, *a, what)) return ids;
    json body = readable(*a, what);
    const json* listed = memberOf(body, "sessions");
    if (!listed || !listed->is_array()) throw unreadable(*a, what, "not a list of sessions");
    for (const json& s : *listed) {
        // Entries without a text identifier are passed over and do not spoil the list.
        const json* id = memberOf(s, "sessionId");
        if (id && id->is_string()) ids.insert(id->get<std::string>());
    }
    return ids;
}

std::string Channel::enqueue(const std::string& session, const json& command, const Wait& wait) {
    json body = command;
    // Replaces whatever the command says: the service is to answer at once with an identifier, and
    // reply() asks for the result.
    body["wait"] = false;
    const std::string what = "the command";
    std::optional<ServiceAnswer> a = call("POST", "/runner/sessions/" + session + "/commands", what, body.dump(), wait);
    // Any other status ends the run at once; the tolerance for errors that polls have does not
    // apply to a command.
    if (a->status != 202)
        throw Failure{"the message service at " + url_ + " refused the command (status " + std::to_string(a->status) +
                      "): " + shown(a->body, 500)};
    json answer = readable(*a, what);
    const json* id = memberOf(answer, "commandId");
    if (!id || !id->is_string()) throw unreadable(*a, what, "no \"commandId\" text");
    std::string commandID = id->get<std::string>();
    // The identifier goes unchanged into the path that reply() asks for, so it is checked before
    // it is handed out.
    if (!detail::isSafeSegment(commandID))
        throw Failure{"the message service took the command under an identifier that cannot be put in an address: \"" +
                      shown(commandID, kShownBytes) + "\""};
    return commandID;
}

// Nothing means no reply yet, and the caller may ask again; a withdrawn command or an unusable
// answer throws.
std::optional<json> Channel::reply(const std::string& command, long waitMs, const Wait& wait) {
    const std::string what = "the reply";
    std::optional<ServiceAnswer> a =
        call("GET", "/runner/commands/" + command + "?waitMs=" + std::to_string(waitMs), what, {}, wait, waitMs);
    if (!a) return std::nullopt;
    if (a->status == 410) throw Failure{"the command was withdrawn before the app took it"};
    if (a->status == 200) {
        // Called for its effect: an answer of status 200 sets the error clock back.
        expected(true, *a, what);
        json state = readable(*a, what);
        auto envelope = state.is_object() ? state.find("reply") : state.end();
        if (envelope == state.end()) throw unreadable(*a, what, "not the command's state with its reply");
        return std::move(*envelope);
    }
    // The service's "no reply yet" when the wait ends: 504 with the command's state.
    json state = a->tooLong ? json() : detail::parseBounded(a->body);
    const json* error = memberOf(state, "error");
    const json* id = error ? memberOf(*error, "commandId") : nullptr;
    // A gateway can answer 504 too. Only one whose error names this very command is the service's
    // own "not yet" and sets the error clock back; a bare 504 starts it or lets it run on.
    bool pending = a->status == 504 && id && *id == json(command);
    expected(pending, *a, what);
    return std::nullopt;
}

// Returns "" once the package is at the target, else the rest of a sentence about it, such as "is
// not in the rendering store (status 404)". A stop is thrown.
std::string Channel::fetchPackage(const std::string& hash, const std::string& target, const std::string& folder, const Wait& wait) {
    detail::StreamedFile file(folder);
    int status = 0;
    bool tooLong = false, unwritten = false;
    httplib::Request req;
    req.method = "GET";
    req.path = "/api/resources/sha256/" + hash;
    req.headers = headers();
    req.response_handler = [&](const httplib::Response& r) {
        status = r.status;
        return status == 200;  // the body of anything else is not read
    };
    req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
        // Tested before the append, so the file does not exceed the limit by even part of a chunk.
        if (file.size() + n > kLongestPackage) {
            tooLong = true;
            return false;
        }
        if (!file.append(data, n)) {
            unwritten = true;
            return false;
        }
        return true;
    };
    auto [res, cut, reach] = send(req, wait);
    if (cut == Cut::Stop) throw Stopped{};
    if (cut == Cut::Deadline) return "could not be had: " + cutAtDeadline(wait, "the rendering store", reach, status != 0).message;
    // The status and the two flags are looked at before the client's result: a handler that
    // returned false makes that result an error too, which would hide the real reason.
    if (status == 404) return "is not in the rendering store (status 404)";
    if (status != 0 && status != 200) return "could not be had from the rendering store (status " + std::to_string(status) + ")";
    if (tooLong) return "is longer than " + sizeText(kLongestPackage) + ": the runner copied no more of it";
    if (unwritten) return "could not be written into the run folder: " + file.error();
    if (!res) return "could not be read from the rendering store: " + httplib::to_string(res.error());
    // Compared as text, so the hash must be written as sha256Hex() writes it. keep() comes after,
    // and so gets only a whole body with the right digest.
    if (std::string digest = file.sha256Hex(); digest != hash)
        return "is not what the rendering store keeps under its hash: its bytes' SHA-256 is " + digest;
    if (!file.keep(target)) return "could not be written into the run folder: " + file.error();
    return {};
}

std::optional<ServiceAnswer> Channel::call(const std::string& method, const std::string& path, const std::string& what,
                                           const std::string& body, const Wait& wait, long pollMs) {
    ServiceAnswer a;
    bool heard = false;
    httplib::Request req;
    req.method = method;
    req.path = path;
    req.headers = headers();
    if (method == "POST") {
        req.body = body;
        req.set_header("Content-Type", "application/json");
    }
    // Noted as soon as the headers are in, so the status is known even when the body then breaks
    // off.
    req.response_handler = [&](const httplib::Response& r) {
        heard = true;
        a.status = r.status;
        return true;
    };
    req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
        // The body never holds more than the limit, so this cannot wrap. With a limit of 100, 90
        // bytes held and a chunk of 30, 10 are added, tooLong is set and the transfer ends.
        size_t room = kLongestServiceAnswer - a.body.size();
        a.body.append(data, std::min(n, room));
        if (n > room) a.tooLong = true;
        return !a.tooLong;
    };
    auto asked = Clock::now();
    auto [res, cut, reach] = send(req, wait);
    if (cut == Cut::Stop) throw Stopped{};
    if (cut == Cut::Deadline) {
        // A long poll cut within its time was answering (or about to) as it should: only the wait
        // ran out.
        if (reach == Reach::Connected && pollMs >= 0 && Clock::now() - asked < std::chrono::milliseconds(pollMs) + kPollGrace)
            return std::nullopt;
        throw cutAtDeadline(wait, "the message service", reach, heard);
    }
    if (heard && (a.status == 401 || a.status == 403))
        throw Failure{"the message service at " + url_ + " refused the API key (status " + std::to_string(a.status) + ")"};
    // Before the client's result, which is an error here because the receiver ended the transfer.
    // The caller decides what a cut body means to it.
    if (a.tooLong) return a;
    if (res) return a;
    if (heard)
        throw Failure{"the message service at " + url_ + " answered asking for " + what + " with status " + std::to_string(a.status) +
                      " and a body that ended before it was whole (" + httplib::to_string(res.error()) + "); its first bytes: " +
                      firstBytes(a.body)};
    // A long poll whose connection ended or timed out before any status counts as "nothing yet";
    // for other requests it is a failure.
    if (pollMs >= 0 && res.error() == httplib::Error::Read) return std::nullopt;
    throw Failure{"the message service at " + url_ + " does not answer (asking for " + what + "): " +
                  (res.error() == httplib::Error::Connection ? "cannot connect, " : "") + httplib::to_string(res.error())};
}

json Channel::readable(const ServiceAnswer& a, const std::string& what) const {
    if (a.tooLong)
        throw Failure{"the message service at " + url_ + " answered asking for " + what + " with status " + std::to_string(a.status) +
                      " and a body longer than " + sizeText(kLongestServiceAnswer) + ": the runner read no more of it; its first bytes: " +
                      firstBytes(a.body)};
    bool tooDeep = false;
    json body = detail::parseBounded(a.body, &tooDeep);
    if (!body.is_discarded()) return body;
    std::string why = "JSON nested deeper than " + std::to_string(detail::kMaxJSONNesting) + " levels";
    if (!tooDeep) {
        why = "not JSON";
        try {
            // Parsed a second time only to learn the byte where it goes wrong, which the first
            // parse does not tell. If that gives no position, the reason stays "not JSON".
            json parsed = json::parse(a.body);
        } catch (const json::parse_error& e) {
            why += " at byte " + std::to_string(e.byte);
        } catch (const std::exception&) {
        }
    }
    throw unreadable(a, what, why);
}

Failure Channel::unreadable(const ServiceAnswer& a, const std::string& what, const std::string& why) const {
    return Failure{"the message service at " + url_ + " answered asking for " + what + " with status " + std::to_string(a.status) +
                   " and a body the runner cannot read (" + why + "); its first bytes: " + firstBytes(a.body)};
}

// sessions() and reply() share this clock. A first misfit at 0 s starts it, one at 14 s returns
// false and one at 15 s throws; a fitting answer between them starts the count anew. Polls that
// end without an answer leave it as it is.
bool Channel::expected(bool fits, const ServiceAnswer& a, const std::string& what) {
    if (fits) {
        errorsSince_.reset();
        return true;
    }
    auto now = Clock::now();
    if (!errorsSince_) errorsSince_ = now;
    if (now - *errorsSince_ >= kServiceErrorBound) {
        // The body is quoted only when it is a whole JSON object, so a gateway's HTML page stays
        // out of the message.
        std::string said = !a.tooLong && detail::parseBounded(a.body).is_object() ? " (" + shown(a.body, 200) + ")" : "";
        throw Failure{"the message service at " + url_ + " answered status " + std::to_string(a.status) + " asking for " +
                      what + ", and only errors for " + std::to_string(kServiceErrorBound.count()) + " s" + said};
    }
    return false;
}

}  // namespace vantora::services::runner
