// The catalogue app in a process of its own, driven through its UI-test control socket: started from
// its bundle with the socket in a scratch folder of its own, ended and the folder removed at the end.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace catalogue_test {

using json = nlohmann::json;

// The app started with the control socket in a scratch folder of its own; ended and removed at the end.
struct AppProcess {
    std::filesystem::path dir;
    std::string socket;
    pid_t pid = -1;

    explicit AppProcess(std::vector<std::string> extraEnv = {}) {
        dir = std::filesystem::temp_directory_path() / ("catalogue-app-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        socket = (dir / "control.sock").string();
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string_view v(*e);
            if (v.rfind("USE_CUSTOM_", 0) == 0 || v.rfind("DYLD_INSERT_LIBRARIES=", 0) == 0 || v.rfind("VANTORA_", 0) == 0) continue;
            env.emplace_back(v);
        }
        env.push_back("VANTORA_UITEST_SOCKET=" + socket);
        env.push_back("TMPDIR=" + dir.string());
        for (auto& e : extraEnv) env.push_back(e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = std::string(KZT_APP_BUNDLE) + "/KZTTestApp";
        std::string log = (dir / "app.log").string();
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~AppProcess() {
        if (pid > 0) {
            request({{"cmd", "terminate"}});
            bool ended = false;
            for (int i = 0; i < 300 && !ended; ++i) {
                ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
                if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!ended) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
        std::filesystem::remove_all(dir);
    }

    // One request; the answer, or null when the app does not answer.
    json request(const json& req) const {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket.c_str());
        timeval tv{15, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string answer;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            std::string line = req.dump() + "\n";
            if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
                char buf[65536];
                ssize_t n;
                while (answer.find('\n') == std::string::npos && (n = ::read(fd, buf, sizeof buf)) > 0) answer.append(buf, size_t(n));
            }
        }
        ::close(fd);
        return answer.empty() ? json() : json::parse(answer, nullptr, false);
    }

    // Waits (at most 30 s) until the app answers.
    bool ready() const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            json a = request({{"cmd", "ping"}});
            if (a.is_object() && a.value("ok", false)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

// Every view node of the tree, depth first.
inline void walk(const json& node, const std::function<void(const json&)>& visit) {
    visit(node);
    if (node.contains("subviews"))
        for (const json& sub : node["subviews"]) walk(sub, visit);
}

}  // namespace catalogue_test
