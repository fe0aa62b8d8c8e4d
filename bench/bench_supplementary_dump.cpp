// The supplementary dump of a window holding 500 and 5,000 registered views, each answering the dump
// notification with its property values (encoded by the view-debugging service): the time per
// object tells whether the dump grows linearly with the number of objects. Two shapes of the same
// count: every view a subview of the root view ("flat"), or the views in containers of ten
// ("grouped"), since a view's layer description looks at each of its subviews for each sublayer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Documents/KZTSupplementaryDumper.h"
#include "Documents/ZvViewHierarchyDumper.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Foundation/NSFileManager.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

static void supplementaryDump(benchmark::State& state, long perContainer) {
    objc::loadImages();  // the library's hooks register every view made below
    ZvViewHierarchyDumper::sharedDumper();  // loads the service whose encoder the dump uses
    const long count = state.range(0);
    Ref<UIWindowScene> scene = UIWindowScene::makeConnectedScene();
    Ref<UIWindow> window = objc::ref_cast<UIWindow>(
        objc::init(UIWindow::alloc(), UIWindow::sel::initWithWindowScene, static_cast<NSObject*>(scene.get())));
    Ref<UIViewController> controller = UIViewController::new_();
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    UIView* root = controller->view();
    std::vector<Ref<UIView>> views;
    Ref<UIView> container;
    for (long i = 0; i < count - 1; ++i) {  // the root view is one of the objects
        Ref<UIView> v = UIView::alloc()->initWithFrame(CGRectMake(i % 40, i % 80, 10, 10));
        if (perContainer == 0) {
            root->addSubview(v);
        } else if (!container || container->subviews()->count() == static_cast<unsigned long>(perContainer)) {
            root->addSubview(v);  // a new container
            container = v;
        } else {
            container->addSubview(v);
        }
        views.push_back(v);
    }
    std::string path = "/tmp/vantora-bench-supplementary-" + std::to_string(getpid()) + ".json";
    Ref<NSURL> url = NSURL::fileURLWithPath(path);
    KZTSupplementaryDumper* dumper = KZTSupplementaryDumper::sharedDumper();
    for (auto _ : state) {
        bool written = dumper->dumpSupplementaryPropertiesToURL(url, nullptr);
        benchmark::DoNotOptimize(written);
    }
    state.counters["objects"] = static_cast<double>(count);
    state.counters["time_per_object"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    NSFileManager::defaultManager()->removeItemAtPath(NSStr(path));
    // The views leave the hierarchy, so that the next run's dumps do not meet them.
    for (auto it = views.rbegin(); it != views.rend(); ++it) (*it)->removeFromSuperview();
    window->setHidden(true);
    window->setRootViewController(nil);
}
static void BM_SupplementaryDumpFlat(benchmark::State& state) { supplementaryDump(state, 0); }
static void BM_SupplementaryDumpGrouped(benchmark::State& state) { supplementaryDump(state, 10); }
BENCHMARK(BM_SupplementaryDumpFlat)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SupplementaryDumpGrouped)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The dumper's own work without the view encoders: registered bar items, which have no properties
// yet, land in their instance list and the class step.
static void BM_SupplementaryDumpOfBarItems(benchmark::State& state) {
    objc::loadImages();
    ZvViewHierarchyDumper::sharedDumper();
    const long count = state.range(0);
    std::vector<Ref<UIBarButtonItem>> items;
    for (long i = 0; i < count; ++i) {
        Ref<UIBarButtonItem> item = UIBarButtonItem::new_();
        kzt_setUpObservation(item);
        items.push_back(item);
    }
    std::string path = "/tmp/vantora-bench-items-" + std::to_string(getpid()) + ".json";
    Ref<NSURL> url = NSURL::fileURLWithPath(path);
    for (auto _ : state) {
        bool written = KZTSupplementaryDumper::sharedDumper()->dumpSupplementaryPropertiesToURL(url, nullptr);
        benchmark::DoNotOptimize(written);
    }
    state.counters["time_per_object"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    NSFileManager::defaultManager()->removeItemAtPath(NSStr(path));
}
BENCHMARK(BM_SupplementaryDumpOfBarItems)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);
