// The catalogue's control and text screens, as Google Benchmark programs
// (build/bench/Catalogue/control_screens_bench):
//
// - BM_ControlScreenPass/<menu title>: a screen opened from the menu in a navigation controller on a
//   phone; each iteration is one pass: the root view's layout marked, laid out and the screen
//   rendered. BM_ControlScreenPass/plain_text_field is a controller with one plain text field, the
//   floor of the ratios.
// - BM_TypeCharacters/customized and /plain: 1,000 characters typed one at a time through the
//   emulated keyboard's typing road (insertText: on the first responder, then layout) into the
//   customized text field screen's second field, against a plain UITextField; per character.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Controls/CustomizedTextFieldViewController.h"
#include "Foundation/NSBundle.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "Shell/Menu.h"
#include "UIKit/UIKit.h"

namespace {

const bool kAppBundle = [] {
    setenv("NSBUNDLE_MAIN_PATH", KZT_APP_BUNDLE, 1);
    return true;
}();

const std::vector<std::string> kTitles = {"Image Rendering Mode", "Custom Button", "Custom Fonts", "Button Subclass",
                                          "Text View Links", "Customized Text Field"};

Ref<UIViewController> screenTitled(const std::string& title) {
    static const bool fonts = (UIFontRegisterApplicationFonts(), true);  // as the app does at launch
    (void)fonts;
    static kzt::Menu menu = kzt::Menu::catalogue();
    for (auto& section : menu.sections)
        for (auto& item : section.items)
            if (item.title == title) return item.titledScreen();
    return nullptr;
}

// A controller whose view holds one plain rounded text field, placed as the customized ones are.
Ref<UIViewController> plainTextFieldScreen() {
    Ref<UIViewController> vc = UIViewController::new_();
    UIView* root = vc->view();
    root->setBackgroundColor(UIColor::whiteColor());
    Ref<UITextField> field = ref_cast<UITextField>(UITextField::new_());
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    field->setText("TextField Text"_ns);
    field->setAccessibilityIdentifier("field"_ns);
    field->setFrame(CGRectMake(16, 80, root->bounds().size.width - 32, 60));
    root->addSubview(field);
    return vc;
}

void BM_ControlScreenPass(benchmark::State& state) {
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone SE (3rd generation)"));
    long index = state.range(0);
    Ref<UIViewController> screen = index < 0 ? plainTextFieldScreen() : screenTitled(kTitles[size_t(index)]);
    Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(screen.get());
    harness.showViewController(nav);
    harness.runFor(0.1);
    state.SetLabel(index < 0 ? "plain_text_field" : kTitles[size_t(index)]);
    for (auto _ : state) {
        screen->view()->setNeedsLayout();
        harness.layout();
        benchmark::DoNotOptimize(harness.render());
    }
    if (Ref<UIResponder> r = UIResponder::currentFirstResponder()) r->resignFirstResponder();
}
BENCHMARK(BM_ControlScreenPass)->DenseRange(-1, 5)->Unit(benchmark::kMillisecond);

void BM_TypeCharacters(benchmark::State& state) {
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone SE (3rd generation)"));
    bool customized = state.range(0) == 1;
    state.SetLabel(customized ? "customized" : "plain");
    for (auto _ : state) {
        state.PauseTiming();
        Ref<UIViewController> screen = customized ? screenTitled("Customized Text Field") : plainTextFieldScreen();
        Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(screen.get());
        harness.showViewController(nav);
        harness.runFor(0.1);
        UITextField* field = nullptr;
        Ref<NSArray> subs = screen->view()->subviews();
        for (auto* v : subs->of<UIView>())
            if (auto* f = objc::dyn<UITextField>(v)) field = f;
        field->becomeFirstResponder();
        harness.layout();
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) harness.type(std::string(1, char('a' + i % 26)));
        state.PauseTiming();
        field->resignFirstResponder();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TypeCharacters)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
