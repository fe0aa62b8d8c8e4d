#include "Services/RunnerControl_internal.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vantora::services::runner {

namespace {

// Waits for `events` on the socket until the next look at the exchange's bounds; whether they came.
bool pollFor(int fd, short events, Clock::time_point deadline) {
    auto now = Clock::now();
    if (now >= deadline) return false;
    auto slice = std::min<Clock::duration>(deadline - now, kControlWatch);
    pollfd p{fd, events, 0};
    int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count());
    return ::poll(&p, 1, ms) > 0;
}

}  // namespace

ControlExchange controlRequest(const std::string& socketPath, const json& request, Clock::time_point deadline,
                               const std::function<bool()>& waiting) {
    ControlExchange x;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof addr.sun_path) return x;
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return x;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    auto going = [&] { return Clock::now() < deadline && waiting(); };

    // The connection. A socket whose queue is full answers EAGAIN (a socket of this kind never
    // connects in the background): it is asked again until the bounds.
    for (;;) {
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return x;  // no socket there (yet), or nothing listens on it
        x.reached = ControlExchange::Reached::Connecting;
        if (!going()) return x;
        pollFor(-1, 0, deadline);  // a pause of a slice
    }

    // The request, as far as the app reads it.
    x.reached = ControlExchange::Reached::Sending;
    std::string line = request.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    x.requestBytes = line.size();
    while (x.sentBytes < line.size()) {
        ssize_t n = send(fd, line.data() + x.sentBytes, line.size() - x.sentBytes, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Cut short, the request is no whole JSON object, which the app does not run (unless only
            // its line break is left: the app takes a last line without one).
            if (!going()) return x;
            pollFor(fd, POLLOUT, deadline);
            continue;
        }
        if (n <= 0) {  // the app closed the connection
            x.closed = x.sent();
            if (!x.sent()) x.reached = ControlExchange::Reached::NoConnection;
            return x;
        }
        x.sentBytes += static_cast<size_t>(n);
    }

    // The answer line, read up to kLongestControlAnswer bytes.
    x.reached = ControlExchange::Reached::Answering;
    std::string answer;
    size_t end = std::string::npos;
    while (end == std::string::npos && answer.size() <= kLongestControlAnswer && going()) {
        if (!pollFor(fd, POLLIN, deadline)) continue;
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) {
            x.closed = true;
            break;
        }
        size_t from = answer.size();
        answer.append(buf, static_cast<size_t>(n));
        end = answer.find('\n', from);
    }
    if (end == std::string::npos ? answer.size() > kLongestControlAnswer : end > kLongestControlAnswer) {
        x.unreadable = "is longer than " + sizeText(kLongestControlAnswer) + ": the runner read no more of it; its first bytes: " +
                       firstBytes(answer);
        return x;
    }
    if (end == std::string::npos) return x;
    x.reached = ControlExchange::Reached::Answered;
    json parsed = detail::parseBounded(std::string_view(answer).substr(0, end));
    if (parsed.is_object()) x.answer = std::move(parsed);
    else x.unreadable = "is not a JSON object; its first bytes: " + firstBytes(answer.substr(0, end));
    return x;
}

std::string whatTheSocketDid(const ControlExchange& x, const std::string& socketPath) {
    std::string socket = "the app's control socket at " + socketPath;
    switch (x.reached) {
        case ControlExchange::Reached::NoConnection: return "no control socket of the app took a connection at " + socketPath;
        case ControlExchange::Reached::Connecting: return socket + " did not take the connection (its queue is full)";
        case ControlExchange::Reached::Sending:
            return socket + " did not read the request (" + std::to_string(x.sentBytes) + " of its " + std::to_string(x.requestBytes) +
                   " bytes taken)";
        case ControlExchange::Reached::Answering:
        case ControlExchange::Reached::Answered: break;
    }
    return socket + " took the request and did not answer";
}

}  // namespace vantora::services::runner
