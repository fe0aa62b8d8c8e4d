// Capturing the catalogue's bar, table and collection screens (build/bench/Catalogue/screen_capture_bench):
// TAKE_SNAPSHOT (stitch mode "RESIZE", no uploads) of each screen shown as the menu shows it (pushed
// on a navigation controller, the window's root), BM_CaptureScreen/<menu title>, against the same
// capture of the demonstration app's screen (a list taller than the screen) holding as many views,
// BM_CaptureList/<menu title>; and each table screen scrolled from top to bottom in viewport steps, per
// step (BM_ScrollTableScreen/<menu title>), against the list scrolled the same way. The ratio tells what the bars, their items and appearances, or the
// tables, collection views and their layouts, add to a capture beyond their number of views.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "CaptureSupport.h"
#include "Foundation/NSBundle.h"
#include "Shell/Menu.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableView.h"

namespace {

using namespace bench_capture;

const char* const kTables[] = {
    "Plain Table", "Table Sections", "Headers and Footers", "Huge Header", "Grouped Table", "Inset Grouped Table",
    "Built-in Cells", "Custom Table View Cells", "Table with Margins", "Edit Table", "Background Table View",
    "Hidden Cells Table", "Full Page Cell", "Self Sized Cell", "Configured Layer Cell", "Collapsing Header",
    "Floating Buttons",
};

const char* const kScreens[] = {
    // Bars.
    "Built-in Toolbar", "Toolbar", "Toolbar Appearance", "Navigation Bar Items", "Custom Navigation Bar Items",
    "Navigation Bar Appearance", "Navigation Item Appearance", "BarButtonItem Proxy", "Navigation Bar With Image TitleView",
    "Navigation Bar With Label TitleView", "Large Title Examples", "Tab Bar Controller", "TabBarItem Proxy",
    "TabBar Appearance", "Alert and UIBarItems", "Picker View", "Date Picker", "Drop Down Menu",
    "Navigation Controller with subview",
    // Collections.
    "Plain Grid", "Grid Sections", "Pinned Grid Sections", "Grid Custom Sections", "Multi-Pinned Grid Custom Sections",
    "Image Background Grid", "Collection View Controller", "Customized Cell Subviews View Controller",
    "Calculated Size Item Grid", "Constraint Sized Collection View Cells",
    "Collection View Flow Layout with Overridden Attributes", "Circle", "One column flow layout", "One row flow layout",
};

const kzt::Item* itemTitled(const kzt::Menu& menu, const std::string& title) {
    for (const auto& section : menu.sections)
        for (const auto& item : section.items)
            if (item.title == title) return &item;
    return nullptr;
}

long countViews(UIView* view) {
    long n = 1;
    for (const auto& sub : view->subviewsValue()) n += countViews(sub.get());
    return n;
}

// A key window showing the screen of a menu item over the menu's navigation controller (a screen
// that is itself a navigation controller, or that makes itself the window's root, stays so).
struct MenuScreen {
    Ref<UIWindowScene> scene = UIWindowScene::makeConnectedScene();
    Ref<UIWindow> window;
    explicit MenuScreen(const kzt::Item& item) {
        window = objc::ref_cast<UIWindow>(
            objc::init(UIWindow::alloc(), UIWindow::sel::initWithWindowScene, static_cast<NSObject*>(scene.get())));
        Ref<UIViewController> menu = UIViewController::new_();
        Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(menu.get());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        Ref<UIViewController> screen = item.titledScreen();
        if (objc::dyn<UINavigationController>(screen.get())) menu->presentViewController(screen.get(), false);
        else nav->pushViewController(screen.get(), false);
        objc::runloop::runFor(0.3);
        window->layoutIfNeeded();
    }
    ~MenuScreen() {
        window->setHidden(true);
        window->setRootViewController(nil);
    }
    long views() const {
        Ref<NSArray> windows = scene->windows();
        long n = 0;
        for (UIWindow* w : windows->of<UIWindow>()) n += countViews(w);
        return n;
    }
};

std::map<std::string, long>& viewCounts() {
    static std::map<std::string, long> counts;
    return counts;
}

void BM_CaptureScreen(benchmark::State& state, std::string title) {
    ready();
    kzt::Menu menu = kzt::Menu::catalogue();
    const kzt::Item* item = itemTitled(menu, title);
    if (!item) return state.SkipWithError("the menu has no such screen");
    MenuScreen screen(*item);
    long views = screen.views();
    viewCounts()[title] = views;
    state.counters["views"] = static_cast<double>(views);
    timeCaptures(state, screen.window.get());
}

void BM_CaptureList(benchmark::State& state, std::string title) {
    ready();
    long views = viewCounts().count(title) ? viewCounts()[title] : 100;
    ListScreen screen(views);
    state.counters["views"] = static_cast<double>(views);
    timeCaptures(state, screen.window.get());
}


// The first table in a view's tree (depth first), or nil.
UITableView* firstTable(UIView* view) {
    if (auto* table = objc::dyn<UITableView>(view)) return table;
    for (const auto& sub : view->subviewsValue())
        if (UITableView* found = firstTable(sub.get())) return found;
    return nullptr;
}

// One step of a scroll from top to bottom in viewport steps (back to the top after the last), laid out.
void scrollStep(UIScrollView* scroll, UIWindow* window) {
    CGFloat viewport = scroll->bounds().size.height;
    CGFloat top = -scroll->adjustedContentInset().top;
    CGFloat bottom = std::max(top, scroll->contentSize().height + scroll->adjustedContentInset().bottom - viewport);
    CGFloat next = scroll->contentOffset().y + viewport;
    scroll->setContentOffset(CGPointMake(scroll->contentOffset().x, next > bottom + 0.5 ? top : std::min(next, bottom)));
    window->layoutIfNeeded();
}

void BM_ScrollTableScreen(benchmark::State& state, std::string title) {
    ready();
    kzt::Menu menu = kzt::Menu::catalogue();
    const kzt::Item* item = itemTitled(menu, title);
    if (!item) return state.SkipWithError("the menu has no such screen");
    MenuScreen screen(*item);
    UITableView* table = firstTable(screen.window);
    if (!table) return state.SkipWithError("the screen shows no table");
    long views = screen.views();
    viewCounts()[title] = views;
    for (auto _ : state) scrollStep(table, screen.window);
    state.counters["views"] = static_cast<double>(views);
}

void BM_ScrollList(benchmark::State& state, std::string title) {
    ready();
    long views = viewCounts().count(title) ? viewCounts()[title] : 100;
    ListScreen screen(views);
    for (auto _ : state) scrollStep(screen.list, screen.window);
    state.counters["views"] = static_cast<double>(views);
}

}  // namespace

int main(int argc, char** argv) {
    NSBundle::setMainBundlePath(NSStr(KZT_APP_BUNDLE));
    UIFontRegisterApplicationFonts();
    std::vector<std::string> captured(std::begin(kScreens), std::end(kScreens));
    captured.insert(captured.end(), std::begin(kTables), std::end(kTables));
    for (const std::string& title : captured) {
        std::string name(title);
        benchmark::RegisterBenchmark(("BM_CaptureScreen/" + name).c_str(), BM_CaptureScreen, name)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(("BM_CaptureList/" + name).c_str(), BM_CaptureList, name)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    for (const char* title : kTables) {
        std::string name(title);
        benchmark::RegisterBenchmark(("BM_ScrollTableScreen/" + name).c_str(), BM_ScrollTableScreen, name)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_ScrollList/" + name).c_str(), BM_ScrollList, name)->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
