// The Auto Layout engine on a 2,000-view hierarchy: a full solve from nothing, then the
// incremental re-solve after one constant changes (what a constraint animation or a label whose
// text changed costs). The ratio of the two is reported by the second benchmark as a counter.
//
// The hierarchy: a window-sized root holds 40 row containers stacked vertically with spacing;
// each row holds 49 views chained left to right with 4-point spacing and equal widths, pinned to
// the row's edges, heights tied to the width by an aspect ratio, and an intrinsic size with
// hugging and compression resistance on every fifth view. 40 + 40 * 49 = 2,000 views.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "UIKit/Layout/LayoutEngine.h"

namespace {

using layout::Attribute;
using layout::ItemId;
using layout::LayoutConstraint;
using layout::LayoutConstraintId;
using layout::LayoutEngine;
using layout::Relation;

constexpr int kRows = 40;
constexpr int kPerRow = 49;

struct Hierarchy {
    LayoutEngine engine;
    ItemId root;
    std::vector<ItemId> views;
    LayoutConstraintId firstRowTop;  // the constant the re-solve changes

    LayoutConstraintId pin(ItemId a, Attribute aa, ItemId b, Attribute ba, double c = 0, double m = 1,
                           double p = 1000) {
        return engine.addConstraint(LayoutConstraint{a, aa, Relation::Equal, b, ba, m, c, p});
    }

    void build() {
        engine.setLogHandler([](const std::string&) {});
        root = engine.addItem();
        engine.setAutoresizingFrame(root, {}, layout::Rect{0, 0, 2000, 4000}, layout::AutoresizingNone,
                                    layout::Size{2000, 4000});
        ItemId previousRow;
        for (int r = 0; r < kRows; ++r) {
            ItemId row = engine.addItem();
            views.push_back(row);
            pin(row, Attribute::Leading, root, Attribute::Leading, 8);
            pin(row, Attribute::Trailing, root, Attribute::Trailing, -8);
            if (r == 0)
                firstRowTop = pin(row, Attribute::Top, root, Attribute::Top, 20);
            else
                pin(row, Attribute::Top, previousRow, Attribute::Bottom, 6);
            ItemId previous;
            ItemId first;
            for (int i = 0; i < kPerRow; ++i) {
                ItemId v = engine.addItem();
                views.push_back(v);
                pin(v, Attribute::Top, row, Attribute::Top, 4);
                pin(row, Attribute::Bottom, v, Attribute::Bottom, 4, 1, 750);
                engine.addConstraint(LayoutConstraint{row, Attribute::Bottom, Relation::GreaterThanOrEqual, v,
                                                      Attribute::Bottom, 1, 4, 1000});
                pin(v, Attribute::Height, v, Attribute::Width, 0, 0.75);
                if (i == 0) {
                    pin(v, Attribute::Leading, row, Attribute::Leading, 4);
                    first = v;
                } else {
                    pin(v, Attribute::Leading, previous, Attribute::Trailing, 4);
                    pin(v, Attribute::Width, first, Attribute::Width, 0, 1, 999);
                }
                if (i % 5 == 0) engine.setIntrinsicContentSize(v, {30, 20});
                previous = v;
            }
            pin(previous, Attribute::Trailing, row, Attribute::Trailing, -4);
            previousRow = row;
        }
        engine.layout();
    }
};

void BM_LayoutFullSolve2000Views(benchmark::State& state) {
    for (auto _ : state) {
        Hierarchy h;
        h.build();
        benchmark::DoNotOptimize(h.engine.frame(h.views.back()));
        state.counters["views"] = static_cast<double>(h.views.size());
        state.counters["constraints"] = static_cast<double>(h.engine.constraintCount());
    }
}
BENCHMARK(BM_LayoutFullSolve2000Views)->Unit(benchmark::kMillisecond);

// Each iteration changes the first row's top offset (everything below moves) and re-solves.
// "full_over_incremental" is the full solve's time divided by one re-solve's.
void BM_LayoutResolveAfterOneConstant(benchmark::State& state) {
    Hierarchy h;
    auto start = std::chrono::steady_clock::now();
    h.build();
    double fullSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double offset = 20;
    int64_t resolves = 0;
    double resolveSeconds = 0;
    for (auto _ : state) {
        offset = offset == 20 ? 36 : 20;
        auto t0 = std::chrono::steady_clock::now();
        h.engine.setConstant(h.firstRowTop, offset);
        h.engine.layout();
        resolveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++resolves;
        benchmark::DoNotOptimize(h.engine.frame(h.views.back()));
    }
    if (h.engine.frame(h.views.back()).y <= offset) state.SkipWithError("the change did not reach the last row");
    if (resolves > 0 && resolveSeconds > 0) {
        state.counters["full_solve_ms"] = fullSeconds * 1e3;
        state.counters["resolve_us"] = resolveSeconds / static_cast<double>(resolves) * 1e6;
        state.counters["full_over_incremental"] = fullSeconds / (resolveSeconds / static_cast<double>(resolves));
    }
}
BENCHMARK(BM_LayoutResolveAfterOneConstant)->Unit(benchmark::kMicrosecond);

// A width change of one view in the middle of a row: only that row re-flows.
void BM_LayoutResolveOneViewWidth(benchmark::State& state) {
    Hierarchy h;
    h.build();
    ItemId v = h.views[kRows / 2 * (kPerRow + 1) + kPerRow / 2];
    LayoutConstraintId w = h.engine.addConstraint(
        LayoutConstraint{v, Attribute::Width, Relation::Equal, {}, Attribute::NotAnAttribute, 1, 30, 500});
    double width = 30;
    for (auto _ : state) {
        width = width == 30 ? 50 : 30;
        h.engine.setConstant(w, width);
        h.engine.layout();
        benchmark::DoNotOptimize(h.engine.frame(v));
    }
}
BENCHMARK(BM_LayoutResolveOneViewWidth)->Unit(benchmark::kMicrosecond);

}  // namespace
