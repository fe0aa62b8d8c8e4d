// The message service's memory under oversized bodies: the service runs as its own process
// (vantora-message-service), four clients at once each send a 200 MB body to the reply address
// (streamed from a small buffer, so only the service's memory grows), and the service's peak resident
// memory (VmHWM) is read before and after. The counters give the peak as a ratio of the idle service's
// and the growth in bytes. A service that refuses from the headers stays near its idle size; one that
// reads the bodies first holds them.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The peak resident memory of a process, in bytes.
double peakResident(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
    return 0;
}

struct ServiceProcess {
    pid_t pid = -1;
    int port = 0;
    ServiceProcess() {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execl(MESSAGE_SERVICE_PATH, MESSAGE_SERVICE_PATH, "--api-key", "bench-key", "--quiet", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos && read(out[0], &c, 1) == 1) line += c;  // "http://127.0.0.1:<port>/"
        close(out[0]);
        auto colon = line.rfind(':');
        if (colon != std::string::npos) port = std::atoi(line.c_str() + colon + 1);
    }
    ~ServiceProcess() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

// Sends the headers of a `bytes`-long body, then as much of the body as the service takes; the status
// line it answers with, or "<closed after N bytes>" when it closed the connection first.
std::string sendLargeBody(int port, size_t bytes) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return "<no connection>";
    timeval bound{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    std::string head = "POST /api/messages/sessions/S/C-response HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                       "x-vantora-lumen-client: bench\r\nContent-Type: application/json\r\nContent-Length: " +
                       std::to_string(bytes) + "\r\n\r\n";
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    std::vector<char> chunk(1 << 20, ' ');
    size_t sent = 0;
    while (sent < bytes) {
        ssize_t n = send(fd, chunk.data(), std::min(chunk.size(), bytes - sent), MSG_NOSIGNAL);
        if (n <= 0) break;  // the service refused and closed
        sent += static_cast<size_t>(n);
    }
    std::string answer;
    char buf[256];
    ssize_t n;
    while (answer.find("\r\n") == std::string::npos && (n = recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, n);
    close(fd);
    if (answer.empty()) return "<closed after " + std::to_string(sent) + " bytes>";
    return answer.substr(0, answer.find("\r\n"));
}

void BM_MessageServicePeakUnderLargeBodies(benchmark::State& state) {
    const size_t bodyBytes = 200u << 20;
    ServiceProcess service;
    if (service.port <= 0) return state.SkipWithError("the message service did not start");
    double idle = peakResident(service.pid);
    std::vector<std::string> answers(4);
    for (auto _ : state) {
        std::vector<std::thread> clients;
        for (size_t i = 0; i < answers.size(); ++i)
            clients.emplace_back([&, i] { answers[i] = sendLargeBody(service.port, bodyBytes); });
        for (auto& t : clients) t.join();
    }
    double peak = peakResident(service.pid);
    // Refused: the 413 answer, or the connection closed before the body was through (the answer may
    // be lost with the body the client could not send).
    for (auto& a : answers)
        if (a.find(" 413 ") == std::string::npos && a.find("<closed after") == std::string::npos)
            return state.SkipWithError(("a body was not refused: " + a).c_str());
    state.counters["peak_over_idle"] = idle > 0 ? peak / idle : 0;
    state.counters["peak_growth_bytes"] = peak - idle;
}

BENCHMARK(BM_MessageServicePeakUnderLargeBodies)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
