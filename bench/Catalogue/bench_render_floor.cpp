// The renderer against what cairo needs for a frame of the same size, and the cost of the first
// look-up of a font the system lacks, each a ratio within one run:
//
// - BM_RenderFloor/cairo_new_surface: cairo makes an ARGB surface of a phone's screen at its scale
//   (iPhone 14, 390 x 844 points at 3x: 1170 x 2532 pixels), paints it one colour, and its pixels
//   are copied out once into new memory: what one fresh frame costs at the least.
//   BM_RenderFloor/cairo_kept_surface: the same with the surface and the memory copied into kept
//   between frames (no new memory at all).
// - BM_RenderEmptyControllerAgainstFloor: the screen showing a plain controller in a navigation
//   controller rendered whole (what a capture's screenshot draws), frame by frame interleaved with
//   the two floors; its counters are the medians of the frames' ratios, x_new_surface (goal at most
//   1.2) and x_kept_surface.
// - BM_RenderBarMaterialAgainstFloor: a list scrolled under a navigation bar and over a tab bar, whose
//   default backgrounds blur what lies under them, rendered whole, frame by frame interleaved with
//   the same screen with the blur off and with the new-surface floor: x_new_surface and
//   x_without_blur (what the bars' material costs a frame).
// - BM_FirstOpenAgainstEmptyController/<menu title>: a fresh process shows the catalogue on a phone,
//   opens a plain controller once (the process's first-time costs), then opens the screen from the
//   menu once, timed; the same again with a second plain controller in place of the screen. The
//   counter x_empty_controller is the median of the pairs' ratios ("Picker View" asks for a font the
//   system lacks and draws four pickers' rows of text: goal at most 2; "Plain Table", a list of
//   titled cells, for a screen of plain text). screen_page_faults and empty_controller_page_faults
//   are the medians of the pages each open wrote for the first time: on a virtual machine a page
//   fault can cost more than drawing the page. screen_cpu_ms and empty_controller_cpu_ms are the
//   main thread's processor time during the opens (less moved by other processes than the time).
//   Profiling one open: `perf record -D -1 --control fifo:<path> ...` with VANTORA_BENCH_PROFILER_FIFO
//   naming the same pipe and VANTORA_BENCH_FIRST_OPEN the title records the timed open alone.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "FirstOpen.h"
#include "Foundation/NSBundle.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "QuartzCore/CALayer.h"
#include "Shell/Menu.h"
#include "UIKit/UIColor.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UISplitViewController.h"
#include "UIKit/UIStoryboard.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UITabBarController.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

using first_open::median;
using first_open::menuItem;
using first_open::threadCpuSeconds;

// The phone's screen in pixels.
constexpr int kPhoneWidth = 1170, kPhoneHeight = 2532;

// One fresh frame: a new surface painted one colour, its pixels copied out into new memory.
void newSurfaceFrame() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPhoneWidth, kPhoneHeight);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    size_t bytes = size_t(cairo_image_surface_get_stride(s)) * kPhoneHeight;
    std::unique_ptr<unsigned char[]> out(new unsigned char[bytes]);
    std::memcpy(out.get(), cairo_image_surface_get_data(s), bytes);
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
    cairo_surface_destroy(s);
}

// A surface and an output kept between frames.
struct KeptSurface {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPhoneWidth, kPhoneHeight);
    std::vector<unsigned char> out = std::vector<unsigned char>(size_t(cairo_image_surface_get_stride(surface)) * kPhoneHeight);
    ~KeptSurface() { cairo_surface_destroy(surface); }
    void frame() {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        std::memcpy(out.data(), cairo_image_surface_get_data(surface), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
};

void BM_RenderFloorNewSurface(benchmark::State& state) {
    for (auto _ : state) newSurfaceFrame();
}

void BM_RenderFloorKeptSurface(benchmark::State& state) {
    KeptSurface kept;
    for (auto _ : state) kept.frame();
}

// The seconds one render of the harness's screen takes (the frame made and let go).
double timedRender(host::ScreenHarness& harness) {
    auto start = Clock::now();
    Ref<CGImage> frame = harness.render();
    benchmark::DoNotOptimize(frame.get());
    frame = nullptr;
    return secondsSince(start);
}

// The seconds the new-surface floor takes for one frame.
double timedNewSurfaceFrame() {
    auto start = Clock::now();
    newSurfaceFrame();
    return secondsSince(start);
}

void BM_RenderEmptyControllerAgainstFloor(benchmark::State& state) {
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14"));
    Ref<UIViewController> screen = UIViewController::new_();
    Ref<UINavigationController> navigation = UINavigationController::alloc()->initWithRootViewController(screen.get());
    harness.showViewController(navigation.get());
    harness.layout();
    if (Ref<CGImage> first = harness.render(); !first || first->width() != size_t(kPhoneWidth) || first->height() != size_t(kPhoneHeight)) {
        state.SkipWithError("the screen is not 1170 x 2532 pixels");
        return;
    }
    KeptSurface kept;
    std::vector<double> overNew, overKept;
    for (auto _ : state) {
        double render = timedRender(harness);
        double fresh = timedNewSurfaceFrame();
        auto start = Clock::now();
        kept.frame();
        double keptTime = secondsSince(start);
        overNew.push_back(render / fresh);
        overKept.push_back(render / keptTime);
        state.SetIterationTime(render);
    }
    state.counters["x_new_surface"] = median(overNew);
    state.counters["x_kept_surface"] = median(overKept);
}

void BM_RenderBarMaterialAgainstFloor(benchmark::State& state) {
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14"));
    Ref<UIViewController> screen = UIViewController::new_();
    Ref<UIScrollView> list = ref_cast<UIScrollView>(UIScrollView::alloc()->initWithFrame(CGRectMake(0, 0, 390, 844)));
    for (int row = 0; row < 60; ++row) {
        Ref<UIView> band = UIView::alloc()->initWithFrame(CGRectMake(16, row * 50.0, 358, 30));
        band->setBackgroundColor(UIColor::colorWithHue(row / 60.0, 0.8, 0.8, 1));
        list->addSubview(band);
    }
    objc::send(list.get(), UIScrollView::sel::setContentSize, CGSizeMake(390, 3000));
    screen->setView(list);
    Ref<UINavigationController> navigation = UINavigationController::alloc()->initWithRootViewController(screen.get());
    Ref<UITabBarController> tabs = UITabBarController::new_();
    tabs->setViewControllers(NSArray::of(navigation, UIViewController::new_()));
    harness.showViewController(tabs.get());
    harness.layout();
    objc::send(list.get(), UIScrollView::sel::setContentOffset, CGPointMake(0, 600));
    harness.layout();
    // The bars' backgrounds: the first subview of each bar.
    std::vector<CALayer*> materials;
    for (UIView* bar : {static_cast<UIView*>(navigation->navigationBar()), static_cast<UIView*>(tabs->tabBar())})
        materials.push_back(bar->subviewsValue().front()->layer());
    for (CALayer* m : materials)
        if (CGFloat(objc::send(m, CALayer::sel::_backdropBlurRadius)) <= 0) {
            state.SkipWithError("a bar shows no material");
            return;
        }
    const CGFloat radius = objc::send(materials.front(), CALayer::sel::_backdropBlurRadius);
    auto blur = [&](CGFloat r) {
        for (CALayer* m : materials) objc::send(m, CALayer::sel::_setBackdropBlurRadius, r);
    };
    std::vector<double> overNew, overPlain;
    for (auto _ : state) {
        double render = timedRender(harness);
        blur(0);
        double plain = timedRender(harness);
        blur(radius);
        double fresh = timedNewSurfaceFrame();
        overNew.push_back(render / fresh);
        overPlain.push_back(render / plain);
        state.SetIterationTime(render);
    }
    state.counters["x_new_surface"] = median(overNew);
    state.counters["x_without_blur"] = median(overPlain);
}

// First opens ------------------------------------------------------------------------------------

// The variable that makes this program a child that opens one screen and prints the seconds.
constexpr const char* kProbeVariable = "VANTORA_BENCH_FIRST_OPEN";
// The variable naming a profiler's control pipe (see BM_FirstOpenProbe).
constexpr const char* kProfilerVariable = "VANTORA_BENCH_PROFILER_FIFO";
// The title that stands for a plain controller.
constexpr const char* kEmptyController = "empty_controller";
// Pairs of processes per screen.
constexpr int kFirstOpenPairs = 5;

// The process's page faults so far that read no file (each page of memory written for the first time).
long minorFaults() {
    rusage usage{};
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_minflt : 0;
}

// In the child: the catalogue shown on a phone, a plain controller opened once, then the screen
// opened once and timed; prints "seconds <s> faults <page faults during the open> cpu <the main
// thread's processor seconds during the open>".
void BM_FirstOpenProbe(benchmark::State& state) {
    std::string title = std::getenv(kProbeVariable);
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14 Pro"));
    Ref<UIStoryboard> main = UIStoryboard::storyboardWithName("Main"_ns, NSBundle::mainBundle());
    Ref<NSObject> root = main->instantiateInitialViewController();
    Ref<UISplitViewController> split(objc::dyn<UISplitViewController>(root.get()));
    harness.showViewController(split.get());
    Ref<UINavigationController> navigation(objc::dyn<UINavigationController>(split->viewControllerForColumn(0)));
    // A profiler's control pipe, when given, is told to record the timed open alone
    // (`perf record -D -1 --control fifo:<path>`).
    int profiler = -1;
    // The profiler reads its pipe between its own work: it is given a moment to act on a command, so
    // the recording neither misses the open's start nor runs on into what follows it.
    auto tellProfiler = [&](std::string_view command) {
        if (profiler < 0) return;
        if (::write(profiler, command.data(), command.size()) < 0) profiler = -1;
        else std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    long faults = 0;
    double cpuSeconds = 0;
    auto open = [&](const std::function<Ref<UIViewController>()>& make) {
        tellProfiler("enable\n");
        long faultsBefore = minorFaults();
        double cpuBefore = threadCpuSeconds();
        auto start = Clock::now();
        Ref<UIViewController> controller = make();
        navigation->pushViewController(controller.get(), false);
        harness.layout();
        double seconds = secondsSince(start);
        cpuSeconds = threadCpuSeconds() - cpuBefore;
        faults = minorFaults() - faultsBefore;
        tellProfiler("disable\n");
        navigation->popToRootViewControllerAnimated(false);
        harness.layout();
        return seconds;
    };
    open([] { return UIViewController::new_(); });
    std::optional<kzt::Item> item = title == kEmptyController ? std::nullopt : menuItem(title);
    if (const char* fifo = std::getenv(kProfilerVariable)) profiler = ::open(fifo, O_WRONLY);
    double seconds = item ? open([&] { return item->titledScreen(); }) : open([] { return UIViewController::new_(); });
    if (profiler >= 0) ::close(profiler);
    for (auto _ : state) {
    }
    std::printf("seconds %.9f faults %ld cpu %.9f\n", seconds, faults, cpuSeconds);
    std::fflush(stdout);
}

struct FirstOpen {
    double seconds = -1;  // -1 when the probe failed
    long faults = 0;
    double cpuSeconds = 0;
};

// Runs this program as a probe for the title (its output read, its errors dropped); what it printed.
FirstOpen firstOpenInChild(const std::string& title) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind(std::string(kProbeVariable) + "=", 0) != 0) env.emplace_back(*e);
    env.push_back(std::string(kProbeVariable) + "=" + title);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--benchmark_filter=^BM_FirstOpenProbe/";
    char* argv[] = {self.data(), filter.data(), nullptr};
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    if (spawned == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    }
    ::close(fds[0]);
    if (spawned != 0) return {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    size_t at = out.find("seconds "), faultsAt = out.find(" faults "), cpuAt = out.find(" cpu ");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos || faultsAt == std::string::npos ||
        cpuAt == std::string::npos)
        return {};
    return {std::strtod(out.c_str() + at + 8, nullptr), std::strtol(out.c_str() + faultsAt + 8, nullptr, 10),
            std::strtod(out.c_str() + cpuAt + 5, nullptr)};
}

void BM_FirstOpenAgainstEmptyController(benchmark::State& state, std::string title) {
    std::vector<double> ratios, screenTimes, emptyTimes, screenFaults, emptyFaults, screenCpu, emptyCpu;
    for (auto _ : state) {
        for (int pair = 0; pair < kFirstOpenPairs; ++pair) {
            FirstOpen screen = firstOpenInChild(title), empty = firstOpenInChild(kEmptyController);
            if (screen.seconds <= 0 || empty.seconds <= 0) {
                state.SkipWithError("a probe process failed");
                return;
            }
            screenTimes.push_back(screen.seconds);
            emptyTimes.push_back(empty.seconds);
            screenFaults.push_back(double(screen.faults));
            emptyFaults.push_back(double(empty.faults));
            screenCpu.push_back(screen.cpuSeconds);
            emptyCpu.push_back(empty.cpuSeconds);
            ratios.push_back(screen.seconds / empty.seconds);
        }
        state.SetIterationTime(median(screenTimes));
    }
    state.counters["x_empty_controller"] = median(ratios);
    state.counters["screen_ms"] = median(screenTimes) * 1000;
    state.counters["empty_controller_ms"] = median(emptyTimes) * 1000;
    state.counters["screen_page_faults"] = median(screenFaults);
    state.counters["empty_controller_page_faults"] = median(emptyFaults);
    state.counters["screen_cpu_ms"] = median(screenCpu) * 1000;
    state.counters["empty_controller_cpu_ms"] = median(emptyCpu) * 1000;
}

const bool kFloorRegistered = [] {
    if (std::getenv(kProbeVariable)) {
        benchmark::RegisterBenchmark("BM_FirstOpenProbe", BM_FirstOpenProbe)->Iterations(1);
        return true;
    }
    benchmark::RegisterBenchmark("BM_RenderFloor/cairo_new_surface", BM_RenderFloorNewSurface)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RenderFloor/cairo_kept_surface", BM_RenderFloorKeptSurface)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RenderEmptyControllerAgainstFloor", BM_RenderEmptyControllerAgainstFloor)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RenderBarMaterialAgainstFloor", BM_RenderBarMaterialAgainstFloor)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    first_open::registerForTextScreens("BM_FirstOpenAgainstEmptyController", BM_FirstOpenAgainstEmptyController);
    return true;
}();

}  // namespace
