// The full-page screenshot of a list 10,000 points tall (rows of 50 points with a label each, in a
// window of 390 x 844 points under virtual time, no wait between steps), made by the library's
// full-page maker: a whole-application screenshot per viewport, each cut and stitched into the image
// so far. Against it, the same rows rendered once into one bitmap 10,000 points tall: the ratio tells
// what scrolling and stitching cost over a single render. A third benchmark times one scroll step of
// the engine (the offset set, the pause of zero and the network wait with no session registered, and
// with one idle session registered).
#include <benchmark/benchmark.h>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "QuartzCore/CALayer.h"
#include "Screenshots/NSURLSession+VantoraCommon.h"
#include "Screenshots/UIScrollView+Scrollable.h"
#include "Screenshots/VantoraFullpageScreenshotMaker.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIViewController.h"

namespace {

constexpr double kListHeight = 10000;
constexpr double kRowHeight = 50;
constexpr double kWidth = 390;

// Rows of the list, into any container.
void addRows(UIView* container) {
    int rows = static_cast<int>(kListHeight / kRowHeight);
    for (int i = 0; i < rows; ++i) {
        Ref<UIView> row = UIView::alloc()->initWithFrame(CGRectMake(0, i * kRowHeight, kWidth, kRowHeight));
        row->setBackgroundColor(UIColor::colorWithRed(0.9, 0.92 + (i % 5) * 0.01, 1, 1));
        Ref<UILabel> label = objc::ref_cast<UILabel>(objc::init(UILabel::alloc(), UIView::sel::initWithFrame,
                                                                 CGRectMake(16, 10, kWidth - 32, 30)));
        objc::send(label.get(), UILabel::sel::setText, NSString::stringWithFormat("Row %d of the long list", i + 1));
        row->addSubview(label);
        container->addSubview(row);
    }
}

struct FullpageListScreen {
    UIKitTesting::TestWindow tw;
    Ref<UIViewController> controller = UIViewController::new_();
    Ref<UIScrollView> list;
    FullpageListScreen() {
        DeviceProfile profile;
        profile.scale = 3;
        tw = UIKitTesting::makeWindow(profile);
        tw.window->setRootViewController(controller.get());
        tw.window->layoutIfNeeded();
        UIView* view = controller->view();
        list = objc::ref_cast<UIScrollView>(objc::init(UIScrollView::alloc(), UIView::sel::initWithFrame, view->bounds()));
        list->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentNever);
        list->setContentSize(CGSizeMake(kWidth, kListHeight));
        addRows(list.get());
        view->addSubview(list);
        tw.window->layoutIfNeeded();
    }
    ~FullpageListScreen() { UIKitTesting::reset(); }
};

void BM_FullPageOfATallList(benchmark::State& state) {
    objc::clock::VirtualScope virtualTime;
    FullpageListScreen screen;
    double height = 0;
    for (auto _ : state) {
        objc::Task<Ref<UIImage>> task =
            VantoraFullpageScreenshotMaker::screenshot(screen.tw.window, screen.list, 0, 0, 15000, 0);
        objc::runloop::runUntil([&] { return task.isDone(); }, 3600);
        Ref<UIImage> image = task.result();
        height = image ? image->size().height : 0;
        benchmark::DoNotOptimize(image.get());
    }
    state.counters["image_height"] = height;
}
BENCHMARK(BM_FullPageOfATallList)->Unit(benchmark::kMillisecond);

void BM_SingleRenderOfTheSameRows(benchmark::State& state) {
    Ref<UIView> page = UIView::alloc()->initWithFrame(CGRectMake(0, 0, kWidth, kListHeight));
    addRows(page.get());
    page->layoutIfNeeded();
    for (auto _ : state) {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(kWidth, kListHeight), false, 1);
        objc::send(page->layer(), CALayer::sel::renderInContext, UIGraphicsGetCurrentContext());
        Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        benchmark::DoNotOptimize(image.get());
    }
}
BENCHMARK(BM_SingleRenderOfTheSameRows)->Unit(benchmark::kMillisecond);

void BM_OneScrollStep(benchmark::State& state) {
    objc::clock::VirtualScope virtualTime;
    FullpageListScreen screen;
    double y = 0;
    for (auto _ : state) {
        y = y + 800 > kListHeight - 844 ? 0 : y + 800;
        objc::Task<void> step = UIScrollView_Scrollable::alternativeScrollTo(screen.list, CGPointMake(0, y), 0);
        objc::runloop::runUntil([&] { return step.isDone(); }, 60);
        if (screen.list->contentOffset().y != y) state.SkipWithError("the step did not reach its target");
    }
}
BENCHMARK(BM_OneScrollStep)->Unit(benchmark::kMicrosecond);

// The same step with one registered application session that has nothing running: the network wait
// costs one all-tasks query (answered on the session's queue) per step.
void BM_OneScrollStepWithAnIdleSession(benchmark::State& state) {
    objc::clock::VirtualScope virtualTime;
    FullpageListScreen screen;
    Ref<NSURLSession> session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration());
    vantora_trackSession(session.get());
    double y = 0;
    for (auto _ : state) {
        y = y + 800 > kListHeight - 844 ? 0 : y + 800;
        objc::Task<void> step = UIScrollView_Scrollable::alternativeScrollTo(screen.list, CGPointMake(0, y), 0);
        objc::runloop::runUntil([&] { return step.isDone(); }, 60);
        if (screen.list->contentOffset().y != y) state.SkipWithError("the step did not reach its target");
    }
    vantora_untrackSession(session.get());
    session->invalidateAndCancel();
}
BENCHMARK(BM_OneScrollStepWithAnIdleSession)->Unit(benchmark::kMicrosecond);

}  // namespace
