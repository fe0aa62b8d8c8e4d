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
// - BM_TypeLinesIntoFullTextView/plain and /links: 20,000 lines typed in one `type` (each line's text,
//   then the return key, then one layout and display, as the control socket types) into a text view
//   already holding 1 MB of text (20,000 lines), against the same typing into an empty one, each
//   iteration one pair of fresh screens, interleaved. /plain is a text view of plain text filling a
//   controller, /links the "Text View Links" screen's (attributed text with links). The counter
//   x_empty is the median of the pairs' ratios (goal at most 2: typing costs what is typed and
//   drawn, not what the view holds); full_ms and empty_ms the medians of the times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// `count` numbered lines of about `width` bytes each, every one ended by a new line.
std::string numberedLines(int count, size_t width, const std::string& word) {
    std::string out;
    out.reserve(size_t(count) * (width + 1));
    for (int i = 0; i < count; ++i) {
        std::string line = "Line " + std::to_string(i) + ":";
        while (line.size() + word.size() + 1 <= width) line += " " + word;
        out += line + "\n";
    }
    return out;
}

// A controller whose view is one plain text view.
Ref<UIViewController> plainTextViewScreen() {
    Ref<UIViewController> vc = UIViewController::new_();
    UIView* root = vc->view();
    Ref<UITextView> text = ref_cast<UITextView>(UITextView::new_());
    text->setFrame(root->bounds());
    text->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(text);
    return vc;
}

UITextView* firstTextView(UIView* view) {
    if (auto* t = objc::dyn<UITextView>(view)) return t;
    Ref<NSArray> subs = view->subviews();
    for (auto* v : subs->of<UIView>())
        if (UITextView* t = firstTextView(v)) return t;
    return nullptr;
}

// Seconds to type `typed` into the screen's text view after `held` was put there (plain text, or
// appended to the screen's attributed text), the caret at its end.
double typeIntoTextView(bool links, const std::string& held, const std::string& typed) {
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone SE (3rd generation)"));
    Ref<UIViewController> screen = links ? screenTitled("Text View Links") : plainTextViewScreen();
    Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(screen.get());
    harness.showViewController(nav);
    harness.runFor(0.1);
    UITextView* view = firstTextView(screen->view());
    if (!view) return -1;
    Ref<UITextView> keep(view);
    if (!held.empty()) {
        if (links) {
            Ref<NSMutableAttributedString> text = NSMutableAttributedString::attributedString(""_ns);
            Ref<NSAttributedString> current = view->attributedText();
            text->setAttributedString(current);
            Ref<NSString> more = NSStr(held);
            text->replaceCharactersInRange(NSRange{text->length(), 0}, more);
            view->setAttributedText(text);
        } else {
            view->setText(NSStr(held));
        }
    }
    view->becomeFirstResponder();
    harness.layout();
    auto start = std::chrono::steady_clock::now();
    harness.type(typed);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    view->resignFirstResponder();
    return seconds;
}

void BM_TypeLinesIntoFullTextView(benchmark::State& state) {
    bool links = state.range(0) == 1;
    state.SetLabel(links ? "links" : "plain");
    static const std::string held = numberedLines(20000, 51, "held");  // 1 MB
    static const std::string typed = numberedLines(20000, 11, "new");
    std::vector<double> ratios, full, empty;
    for (auto _ : state) {
        double f = typeIntoTextView(links, held, typed), e = typeIntoTextView(links, "", typed);
        if (f <= 0 || e <= 0) {
            state.SkipWithError("no text view on the screen");
            return;
        }
        full.push_back(f);
        empty.push_back(e);
        ratios.push_back(f / e);
        state.SetIterationTime(f);
    }
    state.counters["x_empty"] = median(ratios);
    state.counters["full_ms"] = median(full) * 1000;
    state.counters["empty_ms"] = median(empty) * 1000;
}
BENCHMARK(BM_TypeLinesIntoFullTextView)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
