// Layout through the toolkit on the 2,000-view hierarchy of bench_layout.cpp, built from real views
// and NSLayoutConstraints, against the engine alone on the same constraints:
//
// - BM_ToolkitFirstLayout2000Views: the first layoutIfNeeded of a freshly built hierarchy (building
//   the views and constraints is not timed). "over_engine_full_solve" divides it by the engine's
//   full solve of the same constraints (items and constraints added, then layout()).
// - BM_ToolkitRelayoutAfterOneConstant: one constant changes (the first row's top), then
//   layoutIfNeeded. "over_engine_resolve" divides it by the engine's setConstant + layout().
//
// Both check that the views end up where the engine puts them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "UIKit/Layout/LayoutEngine.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIView.h"

// A view with an intrinsic content size of 30 x 20, as every fifth view of a row has.
class BenchIntrinsicView : public UIView {
    OBJC_CLASS(BenchIntrinsicView, UIView)
};

struct BenchIntrinsicView::Impl {
    // EngineSink::intrinsicSize gives the engine the same 30 x 20; change both together, or the
    // two sides no longer solve the same problem.
    static CGSize intrinsicContentSize(BenchIntrinsicView*) { return CGSizeMake(30, 20); }
};

// Registers the function under UIView's own selector, so code that asks a plain UIView for its
// intrinsic size gets this answer for instances of this class.
OBJC_IMPLEMENTATION(BenchIntrinsicView) {
    objc::methods(cls, {
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
    });
}

namespace {

constexpr int kViewsRows = 40;
constexpr int kViewsPerRow = 49;
constexpr double kRootWidth = 2000, kRootHeight = 4000;

using layout::Attribute;
using layout::Relation;

// The hierarchy's constraints, told to a sink that makes them in the engine or as NSLayoutConstraints.
template <class Sink>
void describeHierarchy(Sink& s) {
    // A sink supplies an Item type, root(), item(), pin() and intrinsicSize(), and the fields
    // firstRowTop, rows and last, which are filled in here. Both sinks receive the same calls in
    // the same order, which is what makes their timings and frames comparable.
    auto root = s.root();
    typename Sink::Item previousRow{};
    for (int r = 0; r < kViewsRows; ++r) {
        auto row = s.item(root, UIView::class_());
        s.pin(row, Attribute::Leading, Relation::Equal, root, Attribute::Leading, 8);
        s.pin(row, Attribute::Trailing, Relation::Equal, root, Attribute::Trailing, -8);
        if (r == 0)
            s.firstRowTop = s.pin(row, Attribute::Top, Relation::Equal, root, Attribute::Top, 20);
        else
            s.pin(row, Attribute::Top, Relation::Equal, previousRow, Attribute::Bottom, 6);
        typename Sink::Item previous{}, first{};
        for (int i = 0; i < kViewsPerRow; ++i) {
            auto v = s.item(row, i % 5 == 0 ? BenchIntrinsicView::class_() : UIView::class_());
            s.pin(v, Attribute::Top, Relation::Equal, row, Attribute::Top, 4);
            // The optional equality pulls the row's bottom to 4 points below the view, while the
            // required inequality on the next line keeps the row from ever being shorter than
            // that. Together they make the row fit its tallest view.
            s.pin(row, Attribute::Bottom, Relation::Equal, v, Attribute::Bottom, 4, 1, 750);
            s.pin(row, Attribute::Bottom, Relation::GreaterThanOrEqual, v, Attribute::Bottom, 4);
            s.pin(v, Attribute::Height, Relation::Equal, v, Attribute::Width, 0, 0.75);
            if (i == 0) {
                s.pin(v, Attribute::Leading, Relation::Equal, row, Attribute::Leading, 4);
                first = v;
            } else {
                s.pin(v, Attribute::Leading, Relation::Equal, previous, Attribute::Trailing, 4);
                // One step below required, so an equal width yields before any required constraint
                // does. When all hold, a row is 2000 - 16 = 1984 wide, its 50 gaps of 4 take 200,
                // and each view gets 1784 / 49, about 36.4 points, with a height of about 27.3.
                s.pin(v, Attribute::Width, Relation::Equal, first, Attribute::Width, 0, 1, 999);
            }
            // The condition has to match the one that picks BenchIntrinsicView above: the engine
            // learns the size from this call, the views from their class.
            if (i % 5 == 0) s.intrinsicSize(v);
            previous = v;
        }
        // After the inner loop, previous is the row's last view. Pinning its trailing edge closes
        // the chain, and only then does the row's width determine the shared view width.
        s.pin(previous, Attribute::Trailing, Relation::Equal, row, Attribute::Trailing, -4);
        s.rows.push_back(row);
        s.last = previous;
        previousRow = row;
    }
}

struct EngineSink {
    using Item = layout::ItemId;
    layout::LayoutEngine engine;
    std::vector<Item> rows;
    Item last;
    layout::LayoutConstraintId firstRowTop;

    Item root() {
        // The empty handler drops the engine's messages, so none are printed while build() is
        // being timed.
        engine.setLogHandler([](const std::string&) {});
        Item r = engine.addItem();
        engine.setAutoresizingFrame(r, {}, layout::Rect{0, 0, kRootWidth, kRootHeight}, layout::AutoresizingNone,
                                    layout::Size{kRootWidth, kRootHeight});
        return r;
    }
    // The superview and class are ignored: engine items form no tree here, and a view is tied to
    // its row by constraints alone.
    Item item(Item, Class) { return engine.addItem(); }
    void intrinsicSize(Item v) { engine.setIntrinsicContentSize(v, {30, 20}); }
    layout::LayoutConstraintId pin(Item a, Attribute aa, Relation rel, Item b, Attribute ba, double c, double m = 1,
                                   double p = 1000) {
        return engine.addConstraint(layout::LayoutConstraint{a, aa, rel, b, ba, m, c, p});
    }
    // Covers adding items and constraints as well as solving, unlike ViewSink::build, which leaves
    // the layout to its caller.
    void build() {
        describeHierarchy(*this);
        engine.layout();
    }
    // The last view's frame relative to its row.
    layout::Rect lastFrame() const {
        // Engine frames share the root's coordinates, whereas a UIView's frame is relative to its
        // superview, so the row's origin is subtracted before the two are compared.
        layout::Rect f = engine.frame(last), row = engine.frame(rows.back());
        return layout::Rect{f.x - row.x, f.y - row.y, f.width, f.height};
    }
};

struct ViewSink {
    using Item = UIView*;
    Ref<UIView> top;
    // Owns the created views. The raw pointers in rows and last, and those handed to
    // describeHierarchy, are good only while these references and top are held.
    std::vector<Ref<UIView>> views;
    std::vector<Item> rows;
    Item last = nullptr;
    Ref<NSLayoutConstraint> firstRowTop;

    Item root() {
        top = UIView::alloc()->initWithFrame(CGRectMake(0, 0, kRootWidth, kRootHeight));
        return top.get();
    }
    Item item(Item superview, Class cls) {
        Ref<UIView> v = objc::ref_cast<UIView>(objc::send(objc::allocInstance(cls), UIView::sel::initWithFrame, CGRectZero));
        // Otherwise the view's zero frame would be turned into constraints that compete with the
        // ones pinned below.
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Must come before pin() activates anything on the view, because activating a constraint
        // between two views needs them to share an ancestor.
        superview->addSubview(v);
        views.push_back(v);
        return v.get();
    }
    void intrinsicSize(Item) {}  // the view's class answers it
    Ref<NSLayoutConstraint> pin(Item a, Attribute aa, Relation rel, Item b, Attribute ba, double c, double m = 1,
                                double p = 1000) {
        // The casts pass the engine's enum values straight through, so layout::Attribute and
        // layout::Relation have to keep the same numbers as the NSLayoutConstraint constants.
        Ref<NSLayoutConstraint> k = NSLayoutConstraint::constraintWithItem(a, long(aa), long(rel), b, long(ba), m, c);
        // Set before activation, since UIKit does not allow an installed constraint to change
        // between required and optional.
        if (p != 1000) k->setPriority(float(p));
        k->setActive(true);
        return k;
    }
    void build() { describeHierarchy(*this); }
    void tearDown() {
        // A row is appended before its views, so going backwards detaches the views first and the
        // row after them. Read any frames through last or rows before calling this.
        for (auto it = views.rbegin(); it != views.rend(); ++it) (*it)->removeFromSuperview();
        views.clear();
        top = nullptr;
    }
};

bool sameFrame(CGRect view, layout::Rect engine) {
    return std::fabs(view.origin.x - engine.x) < 1e-6 && std::fabs(view.origin.y - engine.y) < 1e-6 &&
           std::fabs(view.size.width - engine.width) < 1e-6 && std::fabs(view.size.height - engine.height) < 1e-6;
}

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The engine's full solve of the hierarchy: the best of a few runs.
double engineFullSolveSeconds(layout::Rect* lastFrame) {
    // Larger than any real run, so the first of the three replaces it. Each run uses a fresh sink,
    // and its construction and destruction fall outside the measured span.
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        EngineSink e;
        auto t0 = Clock::now();
        e.build();
        best = std::min(best, secondsSince(t0));
        *lastFrame = e.lastFrame();
    }
    return best;
}

void BM_ToolkitFirstLayout2000Views(benchmark::State& state) {
    layout::Rect expected;
    double engineSeconds = engineFullSolveSeconds(&expected);
    double layoutSeconds = 0;
    int64_t layouts = 0;
    for (auto _ : state) {
        // The pauses keep building, checking and teardown out of the library's time; layoutSeconds
        // is measured separately, around layoutIfNeeded alone, for the ratio.
        state.PauseTiming();
        ViewSink v;
        v.build();
        state.ResumeTiming();
        auto t0 = Clock::now();
        v.top->layoutIfNeeded();
        layoutSeconds += secondsSince(t0);
        ++layouts;
        state.PauseTiming();
        if (!sameFrame(v.last->frame(), expected)) state.SkipWithError("the views are not where the engine puts them");
        v.tearDown();
        state.ResumeTiming();
    }
    if (layouts > 0) {
        state.counters["engine_full_solve_ms"] = engineSeconds * 1e3;
        state.counters["over_engine_full_solve"] = layoutSeconds / double(layouts) / engineSeconds;
    }
}
// The count is fixed because the library otherwise repeats until enough timed work has
// accumulated, and every repeat also builds 2,000 views off the clock.
BENCHMARK(BM_ToolkitFirstLayout2000Views)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ToolkitRelayoutAfterOneConstant(benchmark::State& state) {
    // The engine's re-solve after the same change, averaged over many.
    EngineSink e;
    e.build();
    double offset = 20;
    // Keep this even. The offset flips between 20 and 36, so 200 flips end on 20, the constant the
    // views are built with, and the first timed step below sets 36, a real change.
    constexpr int kResolves = 200;
    auto t0 = Clock::now();
    for (int i = 0; i < kResolves; ++i) {
        offset = offset == 20 ? 36 : 20;
        e.engine.setConstant(e.firstRowTop, offset);
        e.engine.layout();
    }
    double engineSeconds = secondsSince(t0) / kResolves;

    ViewSink v;
    v.build();
    // The first full layout is done here, so the loop measures only relayouts.
    v.top->layoutIfNeeded();
    double relayoutSeconds = 0;
    int64_t relayouts = 0;
    for (auto _ : state) {
        offset = offset == 20 ? 36 : 20;
        auto t1 = Clock::now();
        v.firstRowTop->setConstant(offset);
        v.top->layoutIfNeeded();
        relayoutSeconds += secondsSince(t1);
        ++relayouts;
    }
    // Brings the engine to the offset the views ended on, which depends on how many iterations
    // ran.
    e.engine.setConstant(e.firstRowTop, offset);
    e.engine.layout();
    // The last view's frame is relative to its row and would not show whether the row moved, so
    // the row's y is compared too. The root's origin is 0, 0, so that y is the same in both
    // coordinate systems.
    if (!sameFrame(v.last->frame(), e.lastFrame()) || std::fabs(v.rows.back()->frame().origin.y - e.engine.frame(e.rows.back()).y) > 1e-6)
        state.SkipWithError("the views are not where the engine puts them");
    if (relayouts > 0) {
        state.counters["engine_resolve_us"] = engineSeconds * 1e6;
        state.counters["over_engine_resolve"] = relayoutSeconds / double(relayouts) / engineSeconds;
    }
    v.tearDown();
}
BENCHMARK(BM_ToolkitRelayoutAfterOneConstant)->Unit(benchmark::kMicrosecond);

}  // namespace
