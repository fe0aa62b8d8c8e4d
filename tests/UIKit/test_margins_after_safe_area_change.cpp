// A layout pass tells a view of its new safe area before it works out its margins; what the view or
// its controller does when told (insets added, the view moved, its margins no longer following the
// safe area) reaches the margins the same pass tells of, and those the view answers after it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/TestNames.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

// A view that runs `onSafeArea` when told of a new safe area (once), and notes the safe area and
// margins it has each time it is told of new margins.
class KZTTellingView : public UIView {
    OBJC_CLASS(KZTTellingView, UIView)
public:
    std::function<void(KZTTellingView*)> onSafeArea;
    struct Told {
        UIEdgeInsets safeArea, margins;
        bool operator==(const Told&) const = default;
    };
    std::vector<Told> told;
};
OBJC_IMPLEMENTATION(KZTTellingView) {
    objc::addMethod(cls, sel::safeAreaInsetsDidChange, [](KZTTellingView* self) {
        if (auto f = std::exchange(self->onSafeArea, nullptr)) f(self);
    });
    objc::addMethod(cls, sel::layoutMarginsDidChange,
                    [](KZTTellingView* self) { self->told.push_back({self->safeAreaInsets(), self->layoutMargins()}); });
}

// A controller that runs `onSafeArea` when told of its view's new safe area (once).
class KZTTellingController : public UIViewController {
    OBJC_CLASS(KZTTellingController, UIViewController)
public:
    std::function<void(KZTTellingController*)> onSafeArea;
};
OBJC_IMPLEMENTATION(KZTTellingController) {
    objc::addMethod(cls, UIViewController::sel::viewSafeAreaInsetsDidChange, [](KZTTellingController* self) {
        if (auto f = std::exchange(self->onSafeArea, nullptr)) f(self);
    });
}

namespace {

using Told = KZTTellingView::Told;

struct ToldCase {
    const char* what;
    // Run when the view (a controller's root view at (0, 0, 300, 400) in a window of the default
    // phone, safe area 47 at the top) is told of the safe area it has once moved 10 down.
    std::function<void(KZTTellingView*)> byTheView;
    std::function<void(KZTTellingController*)> byTheController;
    std::vector<Told> told;  // what the view noted, in order
    UIEdgeInsets margins;    // what it answers after the pass
};

const ToldCase kToldCases[] = {
    {"nothing done", nullptr, nullptr, {{{37, 0, 0, 0}, {45, 16, 8, 16}}}, {45, 16, 8, 16}},
    // Back at the margins it had: nothing to tell.
    {"its controller adds insets", nullptr,
     [](KZTTellingController* c) { c->setAdditionalSafeAreaInsets(UIEdgeInsetsMake(10, 0, 0, 0)); }, {},
     {55, 16, 8, 16}},
    {"the view moves further down", [](KZTTellingView* v) { v->setFrame(CGRectMake(0, 20, 300, 400)); }, nullptr,
     {{{27, 0, 0, 0}, {35, 16, 8, 16}}}, {35, 16, 8, 16}},
    {"the view's margins stop following the safe area",
     [](KZTTellingView* v) { v->setInsetsLayoutMarginsFromSafeArea(false); }, nullptr,
     {{{37, 0, 0, 0}, {8, 16, 8, 16}}}, {8, 16, 8, 16}},
};

class MarginsAfterSafeAreaChange : public ::testing::TestWithParam<ToldCase> {
protected:
    void TearDown() override { UIKitTesting::reset(); }
};

TEST_P(MarginsAfterSafeAreaChange, FollowWhatWasDoneWhenTold) {
    const ToldCase& c = GetParam();
    UIKitTesting::TestWindow t = UIKitTesting::makeWindow();
    Ref<KZTTellingController> controller = KZTTellingController::new_();
    Ref<KZTTellingView> view = ref_cast<KZTTellingView>(KZTTellingView::alloc()->initWithFrame(CGRectMake(0, 0, 300, 400)));
    controller->setView(view.get());
    t.window->addSubview(view);
    t.window->layoutIfNeeded();
    ASSERT_EQ(view->safeAreaInsets(), UIEdgeInsetsMake(47, 0, 0, 0));
    ASSERT_EQ(view->layoutMargins(), UIEdgeInsetsMake(55, 16, 8, 16));
    ASSERT_TRUE(view->told.empty());

    view->onSafeArea = c.byTheView;
    controller->onSafeArea = c.byTheController;
    view->setFrame(CGRectMake(0, 10, 300, 400));
    t.window->layoutIfNeeded();
    EXPECT_EQ(view->told, c.told);
    EXPECT_EQ(view->layoutMargins(), c.margins);
    view->told.clear();
    t.window->layoutIfNeeded();
    EXPECT_TRUE(view->told.empty()) << "a pass after it tells of nothing";
}

INSTANTIATE_TEST_SUITE_P(Table, MarginsAfterSafeAreaChange, ::testing::ValuesIn(kToldCases), test_support::NameFromWhat());

}  // namespace
