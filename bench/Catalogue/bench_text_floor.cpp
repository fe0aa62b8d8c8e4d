// The text of a screen against the least its drawing costs (build/bench/Catalogue/catalogue_bench):
//
// - BM_FirstOpenAgainstTextFloor/<menu title>: a fresh process shows the catalogue on a phone, opens a
//   plain controller once (the process's first-time costs), then opens the screen from the menu once,
//   timed (as BM_FirstOpenAgainstEmptyController's probe does); against a second fresh process set up
//   the same way that draws the same texts with Pango and cairo directly, timed: for every label the
//   opened screen shows (listed once, beforehand, by a third process that opened it), a new ARGB
//   surface of the label's size at the screen's scale, a Pango layout of its text with the same
//   fonts (the platform's font configuration: the same files), sizes, colours, strike-through,
//   underline, outline and shadow, its width, lines, alignment and truncation, drawn where the label
//   draws it. The counter x_text_floor is the median of the pairs' ratios (goal at most 2 for
//   "Picker View" and "Plain Table"); screen_ms and floor_ms the medians of the times, labels the
//   number of labels, screen_cpu_ms and floor_cpu_ms the main thread's processor time.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FirstOpen.h"
#include "CoreGraphics/CGColor.h"
#include "CoreText/CTTextEngine.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSValue.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "Shell/Menu.h"
#include "UIKit/NSParagraphStyle.h"
#include "UIKit/NSShadow.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UISplitViewController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIStoryboard.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The variables that make this program a child: one that lists a screen's labels into a file, one
// that draws such a list as the floor, and BM_FirstOpenAgainstEmptyController's probe.
constexpr const char* kListVariable = "VANTORA_BENCH_TEXT_LIST";
constexpr const char* kListTitleVariable = "VANTORA_BENCH_TEXT_LIST_OF";
constexpr const char* kFloorVariable = "VANTORA_BENCH_TEXT_FLOOR";
constexpr const char* kOpenProbeVariable = "VANTORA_BENCH_FIRST_OPEN";
constexpr int kPairs = 5;

using first_open::median;
using first_open::menuItem;
using first_open::threadCpuSeconds;

// A colour as red, green, blue and alpha (0...1).
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
    bool set() const { return a > 0; }
};

// One run of a label's text: its characters and what draws them.
struct Run {
    std::string text;
    std::string font;  // a Pango font description
    Rgba color, strikeColor, underlineColor, strokeColor, shadowColor;
    long strike = 0, underline = 0;
    double strokeWidth = 0;  // points, positive outlining alone and negative filling too, as the attribute
    double shadowX = 0, shadowY = 0;
};

// One label as drawn: its size in points, the screen's scale, where its text rectangle starts, its
// lines, alignment and line break mode, and its runs.
struct Label {
    double width = 0, height = 0, scale = 1, textY = 0;
    long lines = 1, alignment = 0, lineBreak = 4;
    std::vector<Run> runs;
};

// The list's file: a label a line group, fields separated by tabs, texts with their tabs, new lines and
// backslashes escaped.
std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::string unescaped(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    }
    return out;
}

std::string colorText(const Rgba& c) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.6f %.6f %.6f %.6f", c.r, c.g, c.b, c.a);
    return buffer;
}

Rgba colorFrom(const std::string& text) {
    Rgba c;
    std::istringstream in(text);
    in >> c.r >> c.g >> c.b >> c.a;
    return c;
}

void writeList(const std::vector<Label>& labels, const std::string& path) {
    std::ofstream out(path);
    for (const Label& l : labels) {
        out << "label\t" << l.width << '\t' << l.height << '\t' << l.scale << '\t' << l.textY << '\t' << l.lines << '\t'
            << l.alignment << '\t' << l.lineBreak << '\n';
        for (const Run& r : l.runs)
            out << "run\t" << escaped(r.text) << '\t' << r.font << '\t' << colorText(r.color) << '\t' << r.strike << '\t'
                << colorText(r.strikeColor) << '\t' << r.underline << '\t' << colorText(r.underlineColor) << '\t'
                << r.strokeWidth << '\t' << colorText(r.strokeColor) << '\t' << r.shadowX << '\t' << r.shadowY << '\t'
                << colorText(r.shadowColor) << '\n';
    }
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) out.push_back(line.substr(from, tab - from));
    out.push_back(line.substr(from));
    return out;
}

std::vector<Label> readList(const std::string& path) {
    std::vector<Label> labels;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f = fields(line);
        if (f[0] == "label" && f.size() == 8) {
            Label l;
            l.width = std::stod(f[1]);
            l.height = std::stod(f[2]);
            l.scale = std::stod(f[3]);
            l.textY = std::stod(f[4]);
            l.lines = std::stol(f[5]);
            l.alignment = std::stol(f[6]);
            l.lineBreak = std::stol(f[7]);
            labels.push_back(l);
        } else if (f[0] == "run" && f.size() == 13 && !labels.empty()) {
            Run r;
            r.text = unescaped(f[1]);
            r.font = f[2];
            r.color = colorFrom(f[3]);
            r.strike = std::stol(f[4]);
            r.strikeColor = colorFrom(f[5]);
            r.underline = std::stol(f[6]);
            r.underlineColor = colorFrom(f[7]);
            r.strokeWidth = std::stod(f[8]);
            r.strokeColor = colorFrom(f[9]);
            r.shadowX = std::stod(f[10]);
            r.shadowY = std::stod(f[11]);
            r.shadowColor = colorFrom(f[12]);
            labels.back().runs.push_back(r);
        }
    }
    return labels;
}

// The catalogue on a phone with a plain controller opened once, as BM_FirstOpenProbe sets up.
struct ShownCatalogue {
    host::ScreenHarness harness{*host::knownDeviceProfile("iPhone 14 Pro")};
    Ref<UINavigationController> navigation;
    ShownCatalogue() {
        Ref<UIStoryboard> main = UIStoryboard::storyboardWithName("Main"_ns, NSBundle::mainBundle());
        Ref<NSObject> root = main->instantiateInitialViewController();
        Ref<UISplitViewController> split(objc::dyn<UISplitViewController>(root.get()));
        harness.showViewController(split.get());
        navigation = Ref<UINavigationController>(objc::dyn<UINavigationController>(split->viewControllerForColumn(0)));
        open(UIViewController::new_());
        navigation->popToRootViewControllerAnimated(false);
        harness.layout();
    }
    void open(const Ref<UIViewController>& controller) {
        navigation->pushViewController(controller.get(), false);
        harness.layout();
    }
};

Rgba rgbaOf(id value) {
    Ref<CGColor> c = CTTextColorFromValue(value);
    if (!c) return {};
    const std::vector<CGFloat>& k = c->components();
    if (k.size() == 2) return {k[0], k[0], k[0], k[1]};
    if (k.size() >= 4) return {k[0], k[1], k[2], k[3]};
    return {};
}

long numberOf(NSDictionary* attrs, NSString* name) {
    auto* n = objc::dyn<NSNumber>(static_cast<NSObject*>(attrs->objectForKey(name)));
    return n ? n->integerValue() : 0;
}

bool shownInWindow(UIView* view) {
    for (UIView* v = view; v; v = v->superviewValue())
        if (v->isHidden() || v->alpha() <= 0) return false;
    return true;
}

// What one label draws.
std::optional<Label> labelDrawing(UILabel* label, double scale) {
    CGRect b = label->bounds();
    Ref<NSAttributedString> text = label->shownText();
    if (b.size.width <= 0 || b.size.height <= 0 || !text || text->length() == 0) return std::nullopt;
    Label l;
    l.width = b.size.width;
    l.height = b.size.height;
    l.scale = scale;
    long lines = objc::send(label, UILabel::sel::numberOfLines);
    CGRect t = objc::send(label, UILabel::sel::textRectForBounds_limitedToNumberOfLines, b, lines);
    l.textY = std::floor((b.size.height - t.size.height) / 2);
    l.lines = lines;
    l.alignment = objc::send(label, UILabel::sel::textAlignment);
    l.lineBreak = objc::send(label, UILabel::sel::lineBreakMode);
    Ref<UIColor> labelShadow = objc::send(label, UILabel::sel::shadowColor);
    CGSize labelShadowOffset = objc::send(label, UILabel::sel::shadowOffset);
    text->enumerateAttributesInRange(NSRange{0, text->length()}, 0, [&](NSDictionary* attrs, NSRange r, bool*) {
        Run run;
        Ref<NSAttributedString> piece = text->attributedSubstringFromRange(r);
        run.text = piece->string()->utf8();
        Ref<CTFont> font = CTTextFontFromValue(attrs->objectForKey(NSFontAttributeName));
        if (!font) {
            Ref<UIFont> system = UIFont::systemFontOfSize(12);
            font = CTTextFontFromValue(static_cast<id>(system.get()));
        }
        PangoFontDescription* d = CTTextEngineCreateFontDescription(font->face(), font->size());
        char* described = pango_font_description_to_string(d);
        run.font = described;
        g_free(described);
        pango_font_description_free(d);
        run.color = rgbaOf(attrs->objectForKey(NSForegroundColorAttributeName));
        if (!run.color.set()) run.color = {0, 0, 0, 1};
        run.strike = numberOf(attrs, NSStrikethroughStyleAttributeName);
        run.strikeColor = rgbaOf(attrs->objectForKey(NSStrikethroughColorAttributeName));
        run.underline = numberOf(attrs, NSUnderlineStyleAttributeName);
        run.underlineColor = rgbaOf(attrs->objectForKey(NSUnderlineColorAttributeName));
        if (auto* w = objc::dyn<NSNumber>(static_cast<NSObject*>(attrs->objectForKey(NSStrokeWidthAttributeName))))
            run.strokeWidth = w->doubleValue() * font->size() / 100;
        run.strokeColor = rgbaOf(attrs->objectForKey(NSStrokeColorAttributeName));
        if (auto* s = objc::dyn<NSShadow>(static_cast<NSObject*>(attrs->objectForKey(NSShadowAttributeName)))) {
            run.shadowX = s->shadowOffset().width;
            run.shadowY = s->shadowOffset().height;
            Ref<UIColor> color = s->shadowColor();
            run.shadowColor = rgbaOf(static_cast<id>(color.get()));
        } else if (labelShadow) {
            run.shadowX = labelShadowOffset.width;
            run.shadowY = labelShadowOffset.height;
            run.shadowColor = rgbaOf(static_cast<id>(labelShadow.get()));
        }
        l.runs.push_back(run);
    });
    return l;
}

void collectLabels(UIView* view, double scale, std::vector<Label>* out) {
    if (!shownInWindow(view)) return;
    if (auto* label = objc::dyn<UILabel>(view))
        if (std::optional<Label> l = labelDrawing(label, scale)) out->push_back(*l);
    Ref<NSArray> subs = view->subviews();
    for (auto* v : subs->of<UIView>()) collectLabels(v, scale, out);
}

// In the child: the screen opened as the probe opens it, every label it shows written to the list.
void BM_TextFloorList(benchmark::State& state) {
    std::string title = std::getenv(kListTitleVariable);
    ShownCatalogue shown;
    std::optional<kzt::Item> item = menuItem(title);
    if (!item) {
        state.SkipWithError("no such menu item");
        return;
    }
    Ref<UIViewController> screen = item->titledScreen();
    shown.open(screen);
    std::vector<Label> labels;
    collectLabels(shown.harness.window(), shown.harness.profile().scale, &labels);
    writeList(labels, std::getenv(kListVariable));
    for (auto _ : state) {
    }
}

PangoAttribute* colorAttribute(PangoAttribute* (*make)(guint16, guint16, guint16), const Rgba& c) {
    auto channel = [](double v) { return guint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); };
    return make(channel(c.r), channel(c.g), channel(c.b));
}

void insert(PangoAttrList* list, PangoAttribute* a, size_t from, size_t to) {
    a->start_index = guint(from);
    a->end_index = guint(to);
    pango_attr_list_insert(list, a);
}

// The label drawn with Pango and cairo alone, into a new surface of its size at its scale.
void drawFloor(PangoContext* context, const Label& l) {
    int w = int(std::ceil(l.width * l.scale)), h = int(std::ceil(l.height * l.scale));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, l.scale, l.scale);
    PangoLayout* layout = pango_layout_new(context);
    std::string text;
    PangoAttrList* attrs = pango_attr_list_new();
    bool outlined = false, shadowed = false;
    for (const Run& r : l.runs) {
        size_t from = text.size();
        text += r.text;
        PangoFontDescription* d = pango_font_description_from_string(r.font.c_str());
        insert(attrs, pango_attr_font_desc_new(d), from, text.size());
        pango_font_description_free(d);
        insert(attrs, colorAttribute(pango_attr_foreground_new, r.color), from, text.size());
        if (r.strike) {
            insert(attrs, pango_attr_strikethrough_new(TRUE), from, text.size());
            if (r.strikeColor.set()) insert(attrs, colorAttribute(pango_attr_strikethrough_color_new, r.strikeColor), from, text.size());
        }
        if (r.underline) {
            insert(attrs, pango_attr_underline_new(r.underline == 9 ? PANGO_UNDERLINE_DOUBLE : PANGO_UNDERLINE_SINGLE), from, text.size());
            if (r.underlineColor.set()) insert(attrs, colorAttribute(pango_attr_underline_color_new, r.underlineColor), from, text.size());
        }
        outlined = outlined || r.strokeWidth != 0;
        shadowed = shadowed || r.shadowColor.set();
    }
    pango_layout_set_text(layout, text.c_str(), int(text.size()));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_width(layout, int(l.width * PANGO_SCALE));
    if (l.lines == 1) {
        pango_layout_set_ellipsize(layout, l.lineBreak == 3 ? PANGO_ELLIPSIZE_START : l.lineBreak == 5 ? PANGO_ELLIPSIZE_MIDDLE
                                                           : l.lineBreak == 4 ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
    } else {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        if (l.lines > 1) pango_layout_set_height(layout, -int(l.lines));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    pango_layout_set_alignment(layout, l.alignment == 1 ? PANGO_ALIGN_CENTER : l.alignment == 2 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    if (shadowed) {
        const Run& r = l.runs.front();
        cairo_save(cr);
        cairo_move_to(cr, r.shadowX, l.textY + r.shadowY);
        cairo_set_source_rgba(cr, r.shadowColor.r, r.shadowColor.g, r.shadowColor.b, r.shadowColor.a);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
    }
    cairo_move_to(cr, 0, l.textY);
    if (outlined) {
        const Run& r = l.runs.front();
        pango_cairo_layout_path(cr, layout);
        const Rgba& c = r.strokeColor.set() ? r.strokeColor : r.color;
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_set_line_width(cr, std::abs(r.strokeWidth));
        if (r.strokeWidth < 0) {
            cairo_fill_preserve(cr);
        }
        cairo_stroke(cr);
    } else {
        pango_cairo_show_layout(cr, layout);
    }
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    cairo_surface_destroy(surface);
}

// In the child: set up as the probe, then every label of the list drawn as the floor, timed; prints
// "seconds <s> cpu <the main thread's processor seconds> labels <n>".
void BM_TextFloorProbe(benchmark::State& state) {
    std::vector<Label> labels = readList(std::getenv(kFloorVariable));
    ShownCatalogue shown;
    PangoContext* context = CTTextEngineCreatePangoContext();
    double cpuBefore = threadCpuSeconds();
    auto start = Clock::now();
    for (const Label& l : labels) drawFloor(context, l);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    double cpu = threadCpuSeconds() - cpuBefore;
    g_object_unref(context);
    for (auto _ : state) {
    }
    std::printf("seconds %.9f cpu %.9f labels %zu\n", seconds, cpu, labels.size());
    std::fflush(stdout);
}

// This program again with one more variable (the others as they are) and a filter; its output.
bench_child::Output runSelf(const std::string& variable, const std::string& filter, const std::vector<std::string>& more = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(variable);
    for (const auto& m : more) env.push_back(m);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    return bench_child::run("/proc/self/exe", {"/proc/self/exe", "--benchmark_filter=" + filter}, envp.data(), true);
}

double numberAfter(const std::string& text, const std::string& word) {
    size_t at = text.find(word + " ");
    return at == std::string::npos ? -1 : std::strtod(text.c_str() + at + word.size() + 1, nullptr);
}

void BM_FirstOpenAgainstTextFloor(benchmark::State& state, std::string title) {
    char folder[] = "/tmp/vantora-text-floor-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string list = std::string(folder) + "/labels.txt";
    bench_child::Output listed = runSelf(std::string(kListVariable) + "=" + list, "^BM_TextFloorList", {std::string(kListTitleVariable) + "=" + title});
    std::vector<double> ratios, screenTimes, floorTimes, screenCpu, floorCpu;
    double labels = 0;
    for (auto _ : state) {
        if (!listed.succeeded()) break;
        for (int pair = 0; pair < kPairs; ++pair) {
            bench_child::Output screen = runSelf(std::string(kOpenProbeVariable) + "=" + title, "^BM_FirstOpenProbe/");
            bench_child::Output floor = runSelf(std::string(kFloorVariable) + "=" + list, "^BM_TextFloorProbe");
            double s = numberAfter(screen.text, "seconds"), f = numberAfter(floor.text, "seconds");
            if (!screen.succeeded() || !floor.succeeded() || s <= 0 || f <= 0) {
                listed.ran = false;
                break;
            }
            screenTimes.push_back(s);
            floorTimes.push_back(f);
            screenCpu.push_back(numberAfter(screen.text, "cpu"));
            floorCpu.push_back(numberAfter(floor.text, "cpu"));
            labels = numberAfter(floor.text, "labels");
            ratios.push_back(s / f);
        }
        state.SetIterationTime(median(screenTimes));
    }
    std::remove(list.c_str());
    ::rmdir(folder);
    if (!listed.succeeded()) {
        state.SkipWithError("a child process failed");
        return;
    }
    state.counters["x_text_floor"] = median(ratios);
    state.counters["screen_ms"] = median(screenTimes) * 1000;
    state.counters["floor_ms"] = median(floorTimes) * 1000;
    state.counters["screen_cpu_ms"] = median(screenCpu) * 1000;
    state.counters["floor_cpu_ms"] = median(floorCpu) * 1000;
    state.counters["labels"] = labels;
}

const bool kFloorRegistered = [] {
    if (std::getenv(kListVariable)) {
        benchmark::RegisterBenchmark("BM_TextFloorList", BM_TextFloorList)->Iterations(1);
        return true;
    }
    if (std::getenv(kFloorVariable)) {
        benchmark::RegisterBenchmark("BM_TextFloorProbe", BM_TextFloorProbe)->Iterations(1);
        return true;
    }
    if (std::getenv(kOpenProbeVariable)) return true;
    first_open::registerForTextScreens("BM_FirstOpenAgainstTextFloor", BM_FirstOpenAgainstTextFloor);
    return true;
}();

}  // namespace
