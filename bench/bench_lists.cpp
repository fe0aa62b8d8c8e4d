// A 10,000-row table walked from top to bottom in steps of its viewport (667 points): the time of
// one step and the cells made on the way, for self-sized rows (a cell's constraints ask for 20 to 60
// points; unmeasured rows are estimated) against rows of a fixed 44 points. Reuse keeps the cells
// made near the number of rows that fit a viewport.
//
// Counters: "step" is the time of one viewport step (seconds), "cells" the cells made for the table in one walk (the first screen included),
// "steps" the steps of one walk.
#include <benchmark/benchmark.h>

#include "UIKit/NSLayoutAnchor.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UITableView.h"

namespace {

constexpr long kListsRows = 10000;
int gCellsMade = 0;

}  // namespace

// A cell whose content is a box of a per-row height pinned to the content view's margins.
class BenchListCell : public UITableViewCell {
    OBJC_CLASS(BenchListCell, UITableViewCell)
public:
    Ref<NSLayoutConstraint> height_;
};

class BenchListSource : public NSObject {
    OBJC_CLASS(BenchListSource, NSObject)
};

namespace {

struct CellImpl {
    static Ref<UITableViewCell> initWithStyle_reuseIdentifier(BenchListCell* self, long style, NSString* identifier) {
        ++gCellsMade;
        Ref<UITableViewCell> me =
            objc::sendSuper(self, BenchListCell::class_(), UITableViewCell::sel::initWithStyle_reuseIdentifier, style, identifier);
        Ref<UIView> box = UIView::alloc()->initWithFrame(CGRectZero);
        box->setTranslatesAutoresizingMaskIntoConstraints(false);
        UIView* content = self->contentView();
        content->addSubview(box);
        UILayoutGuide* margins = content->layoutMarginsGuide();
        using A = NSLayoutAnchor::sel;
        self->height_ = objc::send(box->heightAnchor(), A::constraintEqualToConstant, CGFloat(20));
        Ref<NSLayoutConstraint> bottom = objc::send(box->bottomAnchor(), A::constraintEqualToAnchor, margins->bottomAnchor());
        bottom->setPriority(999);
        Ref cs = NSArray::arrayWithVector({objc::send(box->topAnchor(), A::constraintEqualToAnchor, margins->topAnchor()), bottom,
                                           objc::send(box->leadingAnchor(), A::constraintEqualToAnchor, margins->leadingAnchor()),
                                           objc::send(box->trailingAnchor(), A::constraintEqualToAnchor, margins->trailingAnchor()),
                                           self->height_});
        NSLayoutConstraint::activateConstraints(cs);
        return me;
    }
};

struct SourceImpl {
    static long rows(BenchListSource*, UITableView*, long) { return kListsRows; }
    static Ref<UITableViewCell> cell(BenchListSource*, UITableView* t, NSIndexPath* p) {
        Ref<UITableViewCell> c = t->dequeueReusableCell("cell"_ns, p);
        objc::ref_cast<BenchListCell>(c)->height_->setConstant(20 + 10 * (p->rowValue() % 5));
        return c;
    }
};

}  // namespace

OBJC_IMPLEMENTATION(BenchListCell) {
    objc::methods(cls, {objc::method<&CellImpl::initWithStyle_reuseIdentifier>(UITableViewCell::sel::initWithStyle_reuseIdentifier)});
}
OBJC_IMPLEMENTATION(BenchListSource) {
    objc::methods(cls, {
        objc::method<&SourceImpl::rows>(UITableView::sel::tableView_numberOfRowsInSection),
        objc::method<&SourceImpl::cell>(UITableView::sel::tableView_cellForRowAtIndexPath),
    });
}

namespace {

void walk(benchmark::State& state, CGFloat rowHeight) {
    DeviceProfile profile;
    profile.size = {375, 667};
    UIKitTesting::TestWindow w = UIKitTesting::makeWindow(profile);
    Ref<BenchListSource> source = objc::ref_cast<BenchListSource>(BenchListSource::new_());
    double steps = 0, cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gCellsMade = 0;
        Ref<UITableView> table = UITableView::make(w.window->bounds(), UITableViewStylePlain);
        table->registerClassForCellReuseIdentifier(BenchListCell::class_(), "cell"_ns);
        table->setRowHeight(rowHeight);
        table->setDataSource(source);
        w.window->addSubview(table);
        w.window->layoutIfNeeded();
        steps = 0;
        state.ResumeTiming();
        CGFloat viewport = table->bounds().size.height;
        for (CGFloat y = table->contentOffset().y; y + viewport < table->contentSize().height; y += viewport) {
            table->setContentOffset(CGPointMake(0, y + viewport));
            table->layoutIfNeeded();
            ++steps;
        }
        state.PauseTiming();
        cells = gCellsMade;
        table->removeFromSuperview();
        state.ResumeTiming();
    }
    state.counters["steps"] = steps;
    state.counters["cells"] = cells;
    state.counters["step"] = benchmark::Counter(steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    UIKitTesting::reset();
}

void BM_ListWalkSelfSizedRows(benchmark::State& state) { walk(state, UITableViewAutomaticDimension); }
void BM_ListWalkFixedRows(benchmark::State& state) { walk(state, 44); }

BENCHMARK(BM_ListWalkSelfSizedRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListWalkFixedRows)->Unit(benchmark::kMillisecond);

}  // namespace
