// Helpers shared by the service tests: a log that keeps its lines, and JSON of an answer.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Services/ServiceTypes.h"

namespace vantora::services::testing {

using json = nlohmann::json;

class CapturedLog {
public:
    LogSink sink() {
        return [this](std::string_view line) {
            std::lock_guard lock(m_);
            lines_.emplace_back(line);
        };
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(m_);
        return lines_;
    }
    bool anyLineContains(const std::string& text) const {
        for (const auto& l : lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

private:
    mutable std::mutex m_;
    std::vector<std::string> lines_;
};

inline json bodyOf(const httplib::Result& r) {
    if (!r) return json();
    return json::parse(r->body, nullptr, false);
}

inline std::string errorMessage(const httplib::Result& r) {
    json j = bodyOf(r);
    if (j.is_object() && j.contains("error") && j["error"].is_object() && j["error"].contains("message"))
        return j["error"]["message"].get<std::string>();
    return "<no error message>";
}

// A connected socket to 127.0.0.1:port (-1 when it cannot connect); the caller closes it.
inline int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// Sends raw bytes and returns the status line of the answer (waiting at most 10 s for it).
inline std::string rawStatusLine(int port, const std::string& request) {
    int fd = connectTo(port);
    if (fd < 0) return "<no connection>";
    timeval bound{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buf[256];
    ssize_t n;
    while (answer.find("\r\n") == std::string::npos && (n = recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, n);
    close(fd);
    return answer.substr(0, answer.find("\r\n"));
}

// Sends raw bytes, then (with `closeWrite`) ends the sending side; returns the status line of the
// answer, or "<closed>" when the service closed the connection without one, or "<no answer>" when
// none came within `limit`.
inline std::string exchange(int port, const std::string& request, bool closeWrite,
                            std::chrono::seconds limit = std::chrono::seconds(20)) {
    int fd = connectTo(port);
    if (fd < 0) return "<no connection>";
    timeval bound{static_cast<time_t>(limit.count()), 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    if (closeWrite) shutdown(fd, SHUT_WR);
    std::string answer;
    char buf[256];
    ssize_t n = 0;
    while (answer.find("\r\n") == std::string::npos && (n = recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, n);
    bool timedOut = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    close(fd);
    if (answer.empty()) return timedOut ? "<no answer>" : "<closed>";
    return answer.substr(0, answer.find("\r\n"));
}

}  // namespace vantora::services::testing
