// A TCP port on 127.0.0.1 that nothing listens on, for tests of what a client does when its
// connection is refused. (A server that was bound but never run is no such port: it listens, and
// a connection to it waits for an answer that never comes.)
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace test_support {

// A TCP socket bound to a free port of 127.0.0.1 (-1 when none can be made); its address in `addr`.
inline int boundLoopbackSocket(sockaddr_in& addr) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        int why = errno;
        if (fd >= 0) ::close(fd);
        errno = why;
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return fd;
}

// Connecting to it is refused. It stays bound (without listening) while the object lives, so that
// no server of a test process running beside this one takes it meanwhile.
class ClosedPort {
public:
    ClosedPort() {
        sockaddr_in addr{};
        fd_ = boundLoopbackSocket(addr);
        port_ = ntohs(addr.sin_port);
    }
    ~ClosedPort() { release(); }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int port() const { return port_; }
    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    // Frees the port for a server of the test itself.
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace test_support
