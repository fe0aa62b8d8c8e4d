// What a catalogue screen keeps once it is left (build/bench/Catalogue/screen_memory_bench). Every menu
// item is opened as a selection of its row opens it, laid out, drawn, shown for a second on the
// virtual clock, then left (presented screens dismissed, the catalogue put back as the window's root,
// the menu popped to), 25 times, with the capture library loaded. Each screen runs in a process of its
// own (this program again, with --visit=<menu title>), so that nothing another screen made or cached
// is counted. The first five visits pay the process's one-time costs (fonts, classes, caches, the
// decoders' libraries); the counters weigh what the next twenty add. Where the allocator puts what a
// visit makes and when free pages go back differ between runs by up to a few megabytes, tens of KB a
// visit: each screen's process is run SCREEN_MEMORY_RUNS times (3 unless set), and the counters are
// the median run's (by KB_per_visit), with the spread beside it:
//   KB_per_visit        resident memory after 25 visits against after 5, per visit (/proc/self/statm):
//                       what the app's memory grows by, seen from outside
//   KB_per_visit_min, KB_per_visit_max   the least and the most of the runs
//   heap_KB_per_visit   the same for malloc's bytes in use (mallinfo2, mapped blocks included)
//   resident_25_over_5  resident memory after 25 visits over after 5
//   screens_kept        of the 25 screens made, the most still alive after the last was left in a run
// BM_CapturedVisits/<menu title> does the same with a TAKE_SNAPSHOT (stitch mode "RESIZE", no upload)
// of the screen on every visit, for the heavier screens.
//
// --visit=<title> [--visits=N] [--capture] runs one screen's visits and prints "mark <visits> <heap>
// <resident>" after the fifth and the last; with SCREEN_MEMORY_EXIT_AT_END set it exits right after
// the last mark without running static destructors, so that a heap profiler's "leaked" of a run of 5
// visits against one of 25 is what the visits kept, caches included. (heap_KB_per_visit also counts
// the small blocks each thread keeps for itself once freed, which a profiler counts as freed.) With
// SCREEN_MEMORY_SMAPS=<prefix> it copies its /proc/self/smaps to <prefix><visits> at each mark, to
// tell which mappings grew.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureSupport.h"
#include "CatalogueShown.h"
#include "ChildProcess.h"
#include "Foundation/NSBundle.h"
#include "Shell/Menu.h"
#include "UIKit/UIFont.h"
#include "UIKit/UITableViewController.h"

extern char** environ;

namespace {

constexpr int kFirstMark = 5;
constexpr int kVisits = 25;

// The heavier screens, captured on each visit.
const char* const kCapturedScreens[] = {
    "Video Cells", "Vector Animation", "Vector Animation Bridged", "Web View", "Web View with full page content",
    "Safari View Controller", "Map Views", "Engine View Controller", "Engine in Tab Bar View Controller",
    "Huge Header", "Full Page Cell", "Image Background Grid", "Text layer", "Tab Bar Controller",
};

struct Usage {
    double heap = 0, resident = 0;
};

Usage usage() {
    Usage u;
    struct mallinfo2 info = mallinfo2();
    u.heap = static_cast<double>(info.uordblks + info.hblkhd);
    long pages = 0, residentPages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &residentPages) != 2) residentPages = 0;
        std::fclose(statm);
    }
    u.resident = static_cast<double>(residentPages) * static_cast<double>(sysconf(_SC_PAGESIZE));
    return u;
}

// The catalogue shown on a phone, as the app shows it at launch, and its menu.
struct Catalogue : CatalogueShown {
    Ref<UITableViewController> menu;
    Catalogue() {
        Ref<NSArray> stack = navigation->viewControllers();
        menu = Ref<UITableViewController>(objc::dyn<UITableViewController>(static_cast<id>(stack->items()[0])));
    }
    // Selects the item's row as a tap does, draws a frame and runs the run loop for a second; the
    // screen shown (the top of the navigation, what is presented or the window's new root).
    Weak<UIViewController> open(NSIndexPath* path) {
        Ref<UITableView> table = menu->tableView();
        table->selectRow(path, false, 0);
        objc::send(menu.get(), UITableView::sel::tableView_didSelectRowAtIndexPath, table.get(), path);
        harness.layout();
        Ref<CGImage> frame = harness.render();
        harness.runFor(1.0);
        UIWindow* window = harness.window();
        Ref<NSObject> root = window->rootViewController();
        Ref<UIViewController> shown;
        if (root != split.get()) shown = Ref<UIViewController>(objc::dyn<UIViewController>(root.get()));
        for (UIViewController* c : {static_cast<UIViewController*>(split.get()), static_cast<UIViewController*>(navigation.get()),
                                    static_cast<UIViewController*>(menu.get())})
            if (!shown) shown = c->presentedViewController();
        Ref<NSArray> stack = navigation->viewControllers();
        if (!shown && stack->count() > 1) shown = Ref<UIViewController>(objc::dyn<UIViewController>(static_cast<id>(stack->items().back())));
        return Weak<UIViewController>(shown.get());
    }
    // Back to the menu, whatever the screen did: what is presented dismissed, the catalogue the
    // window's root again, the menu the top of its navigation; the menu drawn, then a second on the
    // run loop.
    void leave() {
        UIWindow* window = harness.window();
        if (window->rootViewController() != split.get()) window->setRootViewController(split.get());
        for (UIViewController* c : {static_cast<UIViewController*>(split.get()), static_cast<UIViewController*>(navigation.get()),
                                    static_cast<UIViewController*>(menu.get())})
            if (c->presentedViewController()) c->dismissViewControllerAnimated(false);
        navigation->popToRootViewControllerAnimated(false);
        harness.layout();
        Ref<CGImage> frame = harness.render();
        harness.runFor(1.0);
    }
};

Ref<NSIndexPath> pathOf(const std::string& title) {
    kzt::Menu menu = kzt::Menu::catalogue();
    for (size_t s = 0; s < menu.sections.size(); ++s)
        for (size_t r = 0; r < menu.sections[s].items.size(); ++r)
            if (menu.sections[s].items[r].title == title) return NSIndexPath::indexPathForRow(long(r), long(s));
    return nullptr;
}

// The child: visits the screen and prints its marks, then how many of the screens it made live on.
int visit(const std::string& title, bool capture, int visits) {
    bench_capture::ready();
    NSBundle::setMainBundlePath(NSStr(KZT_APP_BUNDLE));
    UIFontRegisterApplicationFonts();
    Ref<NSIndexPath> path = pathOf(title);
    if (!path) return 2;
    Catalogue catalogue;
    Ref<VantoraView> command = VantoraView::sharedView();
    Ref<objc_object> payload = bench_capture::snapshotPayload();
    std::vector<Weak<UIViewController>> screens;
    for (int i = 1; i <= visits; ++i) {
        screens.push_back(catalogue.open(path.get()));
        if (capture) {
            catalogue.harness.window()->addSubview(command);
            std::string package = bench_capture::takeSnapshot(command.get(), payload.get());
            if (package.empty()) return 3;
            std::error_code ec;
            std::filesystem::remove(package, ec);
            command->removeFromSuperview();
        }
        catalogue.leave();
        if (i == kFirstMark || i == visits) {
            catalogue.harness.runFor(5.0);
            Usage u = usage();
            std::printf("mark %d %.0f %.0f\n", i, u.heap, u.resident);
            std::fflush(stdout);
            if (const char* prefix = getenv("SCREEN_MEMORY_SMAPS")) {
                std::ifstream smaps("/proc/self/smaps");
                std::ofstream(prefix + std::to_string(i)) << smaps.rdbuf();
            }
        }
        // _exit: no static destructor frees a cache first, so a profiler's "leaked" is what was live here.
        if (i == visits && getenv("SCREEN_MEMORY_EXIT_AT_END")) _exit(0);
    }
    long kept = std::count_if(screens.begin(), screens.end(), [](const Weak<UIViewController>& w) { return !w.expired(); });
    std::printf("kept %ld\n", kept);
    return 0;
}

std::string gSelf;

struct ChildResult {
    std::map<int, Usage> marks;
    long kept = -1;
};

// Runs this program for one screen.
ChildResult runChild(const std::string& title, bool capture) {
    std::vector<std::string> args{gSelf, "--visit=" + title};
    if (capture) args.push_back("--capture");
    bench_child::Output child = bench_child::run(gSelf, args, environ, true);
    if (!child.succeeded()) return {};
    const std::string& text = child.text;
    ChildResult result;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "kept") words >> result.kept;
        int visits = 0;
        Usage u;
        if (tag == "mark" && words >> visits >> u.heap >> u.resident) result.marks[visits] = u;
    }
    return result;
}

int runsWanted() {
    const char* runs = getenv("SCREEN_MEMORY_RUNS");
    return runs ? std::max(1, std::atoi(runs)) : 3;
}

void BM_Visits(benchmark::State& state, std::string title, bool capture) {
    std::vector<ChildResult> runs;
    for (auto _ : state)
        for (int r = runsWanted(); r > 0; --r) runs.push_back(runChild(title, capture));
    for (const ChildResult& run : runs)
        if (!run.marks.count(kFirstMark) || !run.marks.count(kVisits)) return state.SkipWithError("the screen's process did not finish");
    double visits = kVisits - kFirstMark;
    auto perVisit = [&](const ChildResult& run) { return (run.marks.at(kVisits).resident - run.marks.at(kFirstMark).resident) / visits / 1024; };
    std::sort(runs.begin(), runs.end(), [&](const ChildResult& x, const ChildResult& y) { return perVisit(x) < perVisit(y); });
    const ChildResult& median = runs[runs.size() / 2];
    const Usage& a = median.marks.at(kFirstMark);
    const Usage& b = median.marks.at(kVisits);
    state.counters["KB_per_visit"] = perVisit(median);
    state.counters["KB_per_visit_min"] = perVisit(runs.front());
    state.counters["KB_per_visit_max"] = perVisit(runs.back());
    state.counters["heap_KB_per_visit"] = (b.heap - a.heap) / visits / 1024;
    state.counters["resident_25_over_5"] = a.resident > 0 ? b.resident / a.resident : 0;
    long kept = 0;
    for (const ChildResult& run : runs) kept = std::max(kept, run.kept);
    state.counters["screens_kept"] = double(kept);
}

}  // namespace

int main(int argc, char** argv) {
    gSelf = objc::executablePath();
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--visit=", 8) == 0) {
            bool capture = false;
            int visits = kVisits;
            for (int j = 1; j < argc; ++j) {
                capture = capture || std::strcmp(argv[j], "--capture") == 0;
                if (std::strncmp(argv[j], "--visits=", 9) == 0) visits = std::max(1, std::atoi(argv[j] + 9));
            }
            return visit(argv[i] + 8, capture, visits);
        }
    NSBundle::setMainBundlePath(NSStr(KZT_APP_BUNDLE));
    for (const auto& section : kzt::Menu::catalogue().sections)
        for (const auto& item : section.items)
            benchmark::RegisterBenchmark(("BM_Visits/" + item.title).c_str(), BM_Visits, item.title, false)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    for (const char* title : kCapturedScreens)
        benchmark::RegisterBenchmark((std::string("BM_CapturedVisits/") + title).c_str(), BM_Visits, std::string(title), true)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
