// The catalogue's collection screens, one layout pass at a time (build/bench/Catalogue/collections_bench):
//
// - BM_CollectionPass/circle: the circle layout screen (its ten items, made anew at every pass, whatever
//   the rectangle) invalidated and laid out.
// - BM_CollectionPass/calculated_375 and _414: the calculated-size grid on phones 375 and 414 points
//   wide (every item's size computed by the screen at every query), invalidated, scrolled on by half a
//   screen (back to the top at the end) and laid out.
// - BM_CollectionPass/plain_grid: the plain grid (fixed 50-point items) the same way, the floor of the
//   ratios.
//
// Counter: "cells" on screen after a pass.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Foundation/NSBundle.h"
#include "Shell/Menu.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UINavigationController.h"

namespace {

const bool kBundle = [] {
    setenv("NSBUNDLE_MAIN_PATH", KZT_APP_BUNDLE, 1);
    return true;
}();

UICollectionView* firstCollection(UIView* view) {
    if (auto* cv = objc::dyn<UICollectionView>(view)) return cv;
    Ref<NSArray> subviews = view->subviews();
    if (subviews)
        for (auto* sub : subviews->of<UIView>())
            if (UICollectionView* found = firstCollection(sub)) return found;
    return nullptr;
}

void BM_CollectionPass(benchmark::State& state, std::string title, CGFloat width, bool scroll) {
    objc::loadImages();
    DeviceProfile profile;
    profile.size = CGSizeMake(width, 844);
    UIKitTesting::TestWindow tw = UIKitTesting::makeWindow(profile);
    Ref<UIViewController> screen;
    for (const auto& section : kzt::Menu::catalogue().sections)
        for (const auto& item : section.items)
            if (item.title == title) screen = item.titledScreen();
    if (!screen) {
        state.SkipWithError("no such screen");
        return;
    }
    Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(screen.get());
    tw.window->setRootViewController(nav.get());
    tw.window->layoutIfNeeded();
    UICollectionView* cv = firstCollection(screen->view());
    CGFloat top = -cv->adjustedContentInset().top, y = top;
    for (auto _ : state) {
        cv->collectionViewLayout()->invalidateLayout();
        if (scroll) {
            y += cv->bounds().size.height / 2;
            if (y + cv->bounds().size.height > cv->contentSize().height) y = top;
            cv->setContentOffset(CGPointMake(0, y));
        }
        cv->layoutIfNeeded();
    }
    state.counters["cells"] = double(cv->visibleCells()->count());
    tw.window->setRootViewController(nullptr);
    UIKitTesting::reset();
}

BENCHMARK_CAPTURE(BM_CollectionPass, circle, std::string("Circle"), 390, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CollectionPass, calculated_375, std::string("Calculated Size Item Grid"), 375, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CollectionPass, calculated_414, std::string("Calculated Size Item Grid"), 414, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CollectionPass, plain_grid, std::string("Plain Grid"), 390, true)->Unit(benchmark::kMicrosecond);

}  // namespace
