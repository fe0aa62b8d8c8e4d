#include "Services/RunnerControl_internal.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace vantora::services::runner {

ControlExchange controlRequest(const std::string& socketPath, const json& request, Clock::time_point deadline,
                               const std::function<bool()>& waiting) {
    ControlExchange x;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return x;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof addr.sun_path) {
        ::close(fd);
        return x;
    }
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return x;
    }
    std::string line = request.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    size_t off = 0;
    while (off < line.size()) {
        ssize_t n = send(fd, line.data() + off, line.size() - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        off += static_cast<size_t>(n);
        x.sent = true;
    }
    if (off < line.size()) {  // a line cut short is never run: the app drops it with the connection
        ::close(fd);
        x.closed = x.sent;
        return x;
    }
    // The answer line, read up to kLongestControlAnswer bytes.
    std::string answer;
    size_t end = std::string::npos;
    while (end == std::string::npos && answer.size() <= kLongestControlAnswer && Clock::now() < deadline && waiting()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            x.closed = true;
            break;
        }
        size_t from = answer.size();
        answer.append(buf, static_cast<size_t>(n));
        end = answer.find('\n', from);
    }
    ::close(fd);
    if (end == std::string::npos ? answer.size() > kLongestControlAnswer : end > kLongestControlAnswer) {
        x.unreadable = "is longer than " + sizeText(kLongestControlAnswer) + ": the runner read no more of it; its first bytes: " +
                       firstBytes(answer);
        return x;
    }
    if (end == std::string::npos) return x;
    json parsed = detail::parseBounded(std::string_view(answer).substr(0, end));
    if (parsed.is_object()) x.answer = std::move(parsed);
    else x.unreadable = "is not a JSON object; its first bytes: " + firstBytes(answer.substr(0, end));
    return x;
}

}  // namespace vantora::services::runner
