// Presenting and dismissing a controller in each presentation style, per transition on the virtual
// clock (each animated transition lasts its duration there, so the figure is the toolkit's own
// work), against pushing and popping the same controller on a navigation controller:
// BM_PresentAndDismiss/<style> over BM_PushAndPop.
#include <benchmark/benchmark.h>

#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIPresentationController.h"

namespace {

struct Stage {
    objc::clock::VirtualScope virtualTime;
    UIKitTesting::TestWindow tw = UIKitTesting::makeWindow();
    Ref<UIViewController> root = UIViewController::alloc()->init();
    Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(root.get());
    Stage() {
        tw.window->setRootViewController(nav.get());
        tw.window->layoutIfNeeded();
        objc::runloop::runFor(1);
    }
    ~Stage() {
        tw.window->setRootViewController(nullptr);
        objc::runloop::drain();
        UIKitTesting::reset();
    }
    // Runs the clock until `done` holds (each transition ends within a second of virtual time).
    static void until(const std::function<bool()>& done) { objc::runloop::runUntil(done, 5); }
};

void BM_PresentAndDismiss(benchmark::State& state) {
    Stage stage;
    long style = state.range(0);
    for (auto _ : state) {
        Ref<UIViewController> vc = UIViewController::alloc()->init();
        vc->setModalPresentationStyle(style);
        bool presented = false, dismissed = false;
        stage.root->presentViewController(vc.get(), true, [&] { presented = true; });
        Stage::until([&] { return presented; });
        vc->dismissViewControllerAnimated(true, [&] { dismissed = true; });
        Stage::until([&] { return dismissed; });
        if (!presented || !dismissed) state.SkipWithError("a transition did not end");
    }
    state.SetLabel(std::to_string(style));
}
BENCHMARK(BM_PresentAndDismiss)
    ->Arg(UIModalPresentationFullScreen)
    ->Arg(UIModalPresentationPageSheet)
    ->Arg(UIModalPresentationFormSheet)
    ->Arg(UIModalPresentationCustom)
    ->Arg(UIModalPresentationOverFullScreen)
    ->Arg(UIModalPresentationAutomatic)
    ->Unit(benchmark::kMicrosecond);

void BM_PushAndPop(benchmark::State& state) {
    Stage stage;
    for (auto _ : state) {
        Ref<UIViewController> vc = UIViewController::alloc()->init();
        stage.nav->pushViewController(vc.get(), true);
        Stage::until([&] { return stage.nav->topViewController() == vc.get() && vc->appearState() == UIViewControllerAppeared; });
        stage.nav->popViewControllerAnimated(true);
        Stage::until([&] { return vc->appearState() == UIViewControllerDisappeared; });
    }
}
BENCHMARK(BM_PushAndPop)->Unit(benchmark::kMicrosecond);

}  // namespace
