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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace catalogue_test {

using json = nlohmann::json;

// How the app is started: as a shell starts it, or with the stop signals (SIGTERM, SIGINT, SIGHUP)
// blocked, as a launcher may start it; in the test's process group or in one of its own; directly, or
// through a program that execs it (nohup); with its output and error into the log file, or into a
// pipe the test holds (`outputPipe`, its writing end); and without some of its standard descriptors
// (`closed`: 0, 1, 2).
struct Launch {
    bool stopSignalsHeld = false;
    bool ownGroup = false;
    std::string through = {};
    int outputPipe = -1;
    std::vector<int> closed = {};
};

// The app started with the control socket in a scratch folder of its own; ended and removed at the end.
// The stop signals start with their default actions, whatever the test's process was started with.
struct AppProcess {
    std::filesystem::path dir;
    std::string socket;
    pid_t pid = -1;

    explicit AppProcess(std::vector<std::string> extraEnv = {}, const Launch& launch = {}) {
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
        std::vector<char*> argv;
        if (!launch.through.empty()) argv.push_back(const_cast<char*>(launch.through.c_str()));
        argv.push_back(program.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (launch.outputPipe >= 0) posix_spawn_file_actions_adddup2(&actions, launch.outputPipe, 1);
        else posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        for (int fd : launch.closed) posix_spawn_file_actions_addclose(&actions, fd);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t stopSignals, none;
        sigemptyset(&stopSignals);
        sigemptyset(&none);
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stopSignals, sig);
        posix_spawnattr_setsigdefault(&attributes, &stopSignals);
        posix_spawnattr_setsigmask(&attributes, launch.stopSignalsHeld ? &stopSignals : &none);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        if (launch.ownGroup) {
            posix_spawnattr_setpgroup(&attributes, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        posix_spawnattr_setflags(&attributes, flags);
        if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawnattr_destroy(&attributes);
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

    // Waits at most `limit` for the app to end; how it ended ("exited with status 0", "ended by signal
    // 15"), or "still running" (it is then killed). Once it has, the app is not ended again.
    std::string waitForItsEnd(std::chrono::milliseconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                pid = -1;
                return "still running";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid = -1;
        if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
        return "ended by signal " + std::to_string(WTERMSIG(status));
    }

    // Whether the app's process is there and has not ended (a process that ended and is not reaped
    // yet is a zombie, "Z", in /proc/<pid>/stat).
    bool alive() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), {});
        size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    }

    // The signals the app catches, ignores or blocks, from the kernel's view of it ("SigCgt",
    // "SigIgn", "SigBlk" of /proc/<pid>/status); whether `sig` is among them.
    bool signalListed(const char* field, int sig) const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(std::string(field) + ":", 0) == 0)
                return (std::stoull(line.substr(std::strlen(field) + 1), nullptr, 16) >> (sig - 1)) & 1;
        return false;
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
