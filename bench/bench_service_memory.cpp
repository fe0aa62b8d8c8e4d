// The services' memory under large bodies. Each service runs as its own process, clients send their
// bodies from a small buffer (so only the service's memory grows), and the service's peak resident
// memory (VmHWM) is read before and after; the resident memory (VmRSS) a second after the last
// answer tells what it keeps. The counters give the peak and what is kept as ratios of the idle
// service's, and the growth in MB (the goal: below 64 MB above idle).
//
// - BM_MessageServicePeakUnderLargeBodies: four clients at once send a 200 MB reply body.
// - BM_RenderingServicePeakUnderUnauthenticatedBodies: four clients at once send a 500 MB upload
//   without an access token (refused from the headers; a service that read first would hold them).
// - BM_RenderingServicePeakUnderUploads: eight clients at once upload 50 MB packages with the token
//   and their digests (each taken, 201).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "Services/ServiceSupport.h"

namespace {

// A line of /proc/<pid>/status ("VmHWM", "VmRSS"), in bytes.
double statusBytes(pid_t pid, const char* key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line, prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) * 1024;
    return 0;
}

struct ServiceProcess {
    pid_t pid = -1;
    int port = 0;
    std::string store;
    explicit ServiceProcess(bool rendering) {
        if (rendering) {
            store = std::filesystem::temp_directory_path() / ("bench-render-store-" + std::to_string(getpid()));
            std::filesystem::remove_all(store);
        }
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            if (rendering)
                execl(RENDERING_SERVICE_PATH, RENDERING_SERVICE_PATH, "--api-key", "bench-key", "--store", store.c_str(),
                      "--quiet", static_cast<char*>(nullptr));
            else
                execl(MESSAGE_SERVICE_PATH, MESSAGE_SERVICE_PATH, "--api-key", "bench-key", "--quiet",
                      static_cast<char*>(nullptr));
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
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!store.empty()) std::filesystem::remove_all(store);
    }
};

// Sends `head` and then `bytes` of body made of `chunk` repeated, as much as the service takes; the
// status line it answers with, or "<closed after N bytes>" when it closed the connection first.
std::string sendBody(int port, const std::string& head, size_t bytes, const std::string& chunk) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return "<no connection>";
    timeval bound{60, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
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

// Runs the clients at once and reports the service's peak and kept memory against its idle size.
template <class Client>
bool measure(benchmark::State& state, ServiceProcess& service, size_t clients, Client client,
             std::vector<std::string>& answers) {
    double idlePeak = statusBytes(service.pid, "VmHWM"), idle = statusBytes(service.pid, "VmRSS");
    answers.assign(clients, "");
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < clients; ++i) threads.emplace_back([&, i] { answers[i] = client(i); });
        for (auto& t : threads) t.join();
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double peak = statusBytes(service.pid, "VmHWM"), kept = statusBytes(service.pid, "VmRSS");
    if (idle <= 0 || idlePeak <= 0) return false;
    state.counters["peak_over_idle"] = peak / idlePeak;
    state.counters["peak_growth_MB"] = (peak - idlePeak) / 1e6;
    state.counters["kept_over_idle"] = kept / idle;
    state.counters["kept_growth_MB"] = (kept - idle) / 1e6;
    return true;
}

void BM_MessageServicePeakUnderLargeBodies(benchmark::State& state) {
    ServiceProcess service(false);
    if (service.port <= 0) return state.SkipWithError("the message service did not start");
    const size_t bodyBytes = 200u << 20;
    std::string head = "POST /api/messages/sessions/S/C-response HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                       "x-vantora-lumen-client: bench\r\nContent-Type: application/json\r\nContent-Length: " +
                       std::to_string(bodyBytes) + "\r\n\r\n";
    std::string chunk(1 << 20, ' ');
    std::vector<std::string> answers;
    if (!measure(state, service, 4, [&](size_t) { return sendBody(service.port, head, bodyBytes, chunk); }, answers))
        return state.SkipWithError("no memory figures");
    // Refused: the 413 answer, or the connection closed before the body was through (the answer may
    // be lost with the body the client could not send).
    for (auto& a : answers)
        if (a.find(" 413 ") == std::string::npos && a.find("<closed after") == std::string::npos)
            return state.SkipWithError(("a body was not refused: " + a).c_str());
}

void BM_RenderingServicePeakUnderUnauthenticatedBodies(benchmark::State& state) {
    ServiceProcess service(true);
    if (service.port <= 0) return state.SkipWithError("the rendering service did not start");
    const size_t bodyBytes = 500000000;
    std::string head = "PUT /api/resources/sha256/" + std::string(64, 'a') +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: x-vantora-vhs/ios\r\nContent-Length: " +
                       std::to_string(bodyBytes) + "\r\n\r\n";
    std::string chunk(1 << 20, 'u');
    std::vector<std::string> answers;
    if (!measure(state, service, 4, [&](size_t) { return sendBody(service.port, head, bodyBytes, chunk); }, answers))
        return state.SkipWithError("no memory figures");
    for (auto& a : answers)
        if (a.find(" 401 ") == std::string::npos && a.find("<closed after") == std::string::npos)
            return state.SkipWithError(("a body was not refused: " + a).c_str());
}

void BM_RenderingServicePeakUnderUploads(benchmark::State& state) {
    ServiceProcess service(true);
    if (service.port <= 0) return state.SkipWithError("the rendering service did not start");
    httplib::Client c("127.0.0.1", service.port);
    auto info = c.Get("/api/sessions/renderinfo?apiKey=bench-key");
    if (!info || info->status != 200) return state.SkipWithError("no render information");
    std::string token = nlohmann::json::parse(info->body).value("accessToken", "");
    const size_t clients = 8, bodyBytes = 50u << 20;
    // Each client's body: a 1 MB chunk of its own, repeated; its digest computed as the service does.
    std::vector<std::string> chunks, heads;
    for (size_t i = 0; i < clients; ++i) {
        chunks.emplace_back(1 << 20, static_cast<char>('A' + i));
        vantora::services::detail::StreamedFile digest("");
        for (size_t sent = 0; sent < bodyBytes; sent += chunks[i].size()) digest.append(chunks[i].data(), chunks[i].size());
        heads.push_back("PUT /api/resources/sha256/" + digest.sha256Hex() + "?render-id=NONE HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                        "X-Auth-Token: " + token + "\r\nContent-Type: x-vantora-vhs/ios\r\nContent-Length: " +
                        std::to_string(bodyBytes) + "\r\n\r\n");
    }
    std::vector<std::string> answers;
    if (!measure(state, service, clients, [&](size_t i) { return sendBody(service.port, heads[i], bodyBytes, chunks[i]); },
                 answers))
        return state.SkipWithError("no memory figures");
    for (auto& a : answers)
        if (a.find(" 201 ") == std::string::npos) return state.SkipWithError(("an upload was not taken: " + a).c_str());
}

BENCHMARK(BM_MessageServicePeakUnderLargeBodies)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RenderingServicePeakUnderUnauthenticatedBodies)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RenderingServicePeakUnderUploads)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
