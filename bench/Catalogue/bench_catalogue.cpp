// The catalogue app's costs, as Google Benchmark programs (build/bench/Catalogue/catalogue_bench):
//
// - BM_LaunchToFirstFrame/catalogue and /empty_window: a process started until its first laid-out,
//   rendered frame (the first answer to the control socket's "render", which lays out, displays and
//   draws the screen), KZTTestApp against an app whose scene shows one empty window.
// - BM_OpenScreen/<menu title>: every menu item whose screen the app has, made, pushed on the menu's
//   navigation controller on a phone, laid out and popped; BM_OpenScreen/empty_controller pushes a
//   plain controller the same way, the floor of the ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CatalogueShown.h"
#include "Foundation/NSBundle.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "Shell/MainMenuViewController.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UISplitViewController.h"

extern char** environ;

namespace {

// One request line to a control socket; the answer line, or "" when the socket does not answer.
std::string controlRequest(const std::string& path, const std::string& line) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        std::string request = line + "\n";
        if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buf[4096];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0) {
                answer.append(buf, static_cast<size_t>(n));
                if (answer.find('\n') != std::string::npos) break;
            }
        }
    }
    ::close(fd);
    return answer;
}

// Starts the app, waits (at most 30 s) for its first rendered frame; the seconds it took, or -1.
double launchToFirstFrame(const std::string& executable, const std::string& socket) {
    std::filesystem::remove(socket);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("VANTORA_UITEST_SOCKET=", 0) != 0 && std::string_view(*e).rfind("DYLD_INSERT_LIBRARIES=", 0) != 0)
            env.emplace_back(*e);
    env.push_back("VANTORA_UITEST_SOCKET=" + socket);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = executable;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    double seconds = -1;
    auto deadline = start + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string answer = controlRequest(socket, R"({"id":1,"cmd":"render"})");
        if (answer.find("\"ok\":true") != std::string::npos) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    controlRequest(socket, R"({"id":2,"cmd":"terminate"})");
    for (int i = 0; i < 500; ++i) {
        int status;
        if (::waitpid(pid, &status, WNOHANG) == pid) return seconds;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return seconds;
}

void BM_LaunchToFirstFrame(benchmark::State& state, std::string executable) {
    std::string socket = (std::filesystem::temp_directory_path() / ("catalogue-bench-" + std::to_string(::getpid()) + ".sock")).string();
    for (auto _ : state) {
        double seconds = launchToFirstFrame(executable, socket);
        if (seconds < 0) {
            state.SkipWithError("the app showed no frame within 30 s");
            break;
        }
        state.SetIterationTime(seconds);
    }
    std::filesystem::remove(socket);
}

// The catalogue shown on a phone, kept for every screen benchmark.
using Catalogue = CatalogueShown;

Catalogue& catalogue() {
    static Catalogue* c = new Catalogue();
    return *c;
}

void pushAndLayOut(const std::function<Ref<UIViewController>()>& make) {
    Catalogue& c = catalogue();
    Ref<UIViewController> screen = make();
    c.navigation->pushViewController(screen.get(), false);
    c.harness.layout();
    c.navigation->popToRootViewControllerAnimated(false);
}

void BM_OpenScreen(benchmark::State& state, kzt::Item item) {
    for (auto _ : state) pushAndLayOut([&] { return item.titledScreen(); });
}

void BM_OpenEmptyScreen(benchmark::State& state) {
    for (auto _ : state) pushAndLayOut([] { return UIViewController::new_(); });
}

}  // namespace

int main(int argc, char** argv) {
    NSBundle::setMainBundlePath(NSStr(KZT_APP_BUNDLE));
    benchmark::RegisterBenchmark("BM_LaunchToFirstFrame/catalogue", BM_LaunchToFirstFrame, std::string(KZT_APP_BUNDLE "/KZTTestApp"))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    benchmark::RegisterBenchmark("BM_LaunchToFirstFrame/empty_window", BM_LaunchToFirstFrame, std::string(EMPTY_WINDOW_APP))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    benchmark::RegisterBenchmark("BM_OpenScreen/empty_controller", BM_OpenEmptyScreen)->Unit(benchmark::kMicrosecond);
    for (const auto& section : kzt::Menu::catalogue().sections)
        for (const auto& item : section.items)
            benchmark::RegisterBenchmark(("BM_OpenScreen/" + item.title).c_str(), BM_OpenScreen, item)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
