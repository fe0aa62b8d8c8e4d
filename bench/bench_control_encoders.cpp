// The control encoders' cost. The supplementary dump of a window holding 500 controls (buttons with
// titles, sliders, steppers, text fields, search fields, text views, image views, in turn) against
// the same number of plain views: the time per object tells what the controls' entries add. And the
// text-rectangle recorder: a field asked for its text rectangle with the same bounds every time (one
// record entry, replaced) against new bounds every time (the record full, its oldest entry dropped
// on each answer).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Documents/KZTSupplementaryDumper.h"
#include "Documents/ZvViewHierarchyDumper.h"
#include "Foundation/NSFileManager.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIScene.h"
#include "UIKit/UISearchTextField.h"
#include "UIKit/UISlider.h"
#include "UIKit/UIStepper.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace {

Ref<UIView> makeControl(long i) {
    static const Class classes[] = {UISlider::class_(), UIStepper::class_(), UITextField::class_(),
                                    UISearchTextField::class_(), UITextView::class_(), UIImageView::class_()};
    CGRect frame = CGRectMake(i % 40, i % 80, 60, 30);
    if (i % 7 == 6) {
        Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeSystem);
        button->setFrame(frame);
        button->setTitle("Button"_ns, UIControlStateNormal);
        return button;
    }
    return objc::ref_cast<UIView>(objc::send(objc::allocInstance(classes[i % 7]), UIView::sel::initWithFrame, frame));
}

void dumpWindowOf(benchmark::State& state, bool controls) {
    objc::loadImages();
    ZvViewHierarchyDumper::sharedDumper();
    const long count = state.range(0);
    Ref<UIWindowScene> scene = UIWindowScene::makeConnectedScene();
    Ref<UIWindow> window = objc::ref_cast<UIWindow>(
        objc::init(UIWindow::alloc(), UIWindow::sel::initWithWindowScene, static_cast<NSObject*>(scene.get())));
    Ref<UIViewController> controller = UIViewController::new_();
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    std::vector<Ref<UIView>> views;
    for (long i = 0; i < count; ++i) {
        Ref<UIView> v = controls ? makeControl(i) : UIView::alloc()->initWithFrame(CGRectMake(i % 40, i % 80, 60, 30));
        controller->view()->addSubview(v);
        views.push_back(v);
    }
    window->layoutIfNeeded();
    std::string path = "/tmp/vantora-bench-controls-" + std::to_string(getpid()) + ".json";
    Ref<NSURL> url = NSURL::fileURLWithPath(path);
    for (auto _ : state) {
        bool written = KZTSupplementaryDumper::sharedDumper()->dumpSupplementaryPropertiesToURL(url, nullptr);
        benchmark::DoNotOptimize(written);
    }
    state.counters["time_per_object"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    NSFileManager::defaultManager()->removeItemAtPath(NSStr(path));
    for (auto it = views.rbegin(); it != views.rend(); ++it) (*it)->removeFromSuperview();
    window->setHidden(true);
    window->setRootViewController(nil);
}

void BM_DumpOfControls(benchmark::State& state) { dumpWindowOf(state, true); }
void BM_DumpOfPlainViews(benchmark::State& state) { dumpWindowOf(state, false); }

void textRect(benchmark::State& state, bool newBounds) {
    objc::loadImages();
    Ref<UITextField> field = objc::ref_cast<UITextField>(
        objc::send(objc::allocInstance(UITextField::class_()), UIView::sel::initWithFrame, CGRectMake(0, 0, 200, 40)));
    double width = 100;
    for (auto _ : state) {
        if (newBounds) width += 1;
        CGRect r = objc::send(field.get(), UITextField::sel::textRectForBounds, CGRectMake(0, 0, width, 40));
        benchmark::DoNotOptimize(r);
    }
}

void BM_TextRectSameBounds(benchmark::State& state) { textRect(state, false); }
void BM_TextRectNewBounds(benchmark::State& state) { textRect(state, true); }

}  // namespace

BENCHMARK(BM_DumpOfControls)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DumpOfPlainViews)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TextRectSameBounds);
BENCHMARK(BM_TextRectNewBounds);
