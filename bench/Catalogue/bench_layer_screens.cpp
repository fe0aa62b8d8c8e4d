// The catalogue's layer and drawing screens rendered whole, one frame per iteration, on a phone at its
// scale (iPhone 14, 3x): BM_RenderLayerScreen/<menu title>, with BM_RenderLayerScreen/empty_controller
// (a plain controller in the same navigation controller) as the floor of the ratios. The renderer's
// own figures (the shadow recipes blurred and unblurred against cairo filling the same paths, and the
// blur's cost against the shadowed area) are bench_layer_screens in vantora_bench.
#include <benchmark/benchmark.h>

#include <functional>

#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "Shell/Menu.h"
#include "UIKit/UINavigationController.h"

namespace {

void renderFrames(benchmark::State& state, const std::function<Ref<UIViewController>()>& make) {
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14"));
    Ref<UIViewController> screen = make();
    Ref<UINavigationController> navigation = UINavigationController::alloc()->initWithRootViewController(screen.get());
    harness.showViewController(navigation.get());
    harness.layout();
    for (auto _ : state) {
        Ref<CGImage> frame = harness.render();
        benchmark::DoNotOptimize(frame.get());
    }
}

const char* const kLayerScreens[] = {
    "Complex shadow path", "Simple shadow path", "Shape layer", "Text layer",
    "Core Graphics Shape", "Layer Contents",     "Mask View",
};

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("BM_RenderLayerScreen/empty_controller", [](benchmark::State& state) {
        renderFrames(state, [] { return UIViewController::new_(); });
    })->Unit(benchmark::kMillisecond);
    for (const char* title : kLayerScreens)
        benchmark::RegisterBenchmark((std::string("BM_RenderLayerScreen/") + title).c_str(), [title](benchmark::State& state) {
            for (const auto& section : kzt::Menu::catalogue().sections)
                for (const auto& item : section.items)
                    if (item.title == title) return renderFrames(state, [&] { return item.titledScreen(); });
            state.SkipWithError("no such menu item");
        })->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
