// Safe areas asked between layout passes: each answer follows what changed since the view was last
// asked, with no layout pass in between (and a layout pass after agrees with it), and the margins
// follow the safe area.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "support/ScopedReplacement.h"
#include "support/TestNames.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace {

using test_support::Replacement;

Ref<UIView> makeView(CGRect r) { return UIView::alloc()->initWithFrame(r); }

// In a window of the default phone (safe area 47 at the top, 34 at the bottom): `outer` at
// (0, 0, 300, 400), a plain view or a scroll view with tall content; `middle` filling it; `inner`, a
// controller's view, at (0, 20, 100, 100) in `middle`.
struct Views {
    UIKitTesting::TestWindow t;
    Ref<UIView> outer, middle, inner, elsewhere;
    Ref<UIViewController> controller;
    std::optional<Replacement<UIEdgeInsets(long)>> sceneInsets;
};

struct QuestionCase {
    const char* what;
    bool scrolls;  // `outer` is a scroll view
    UIEdgeInsets before;
    std::function<void(Views&)> change;
    UIEdgeInsets after;
    CGFloat marginTop;  // inner's top layout margin after the change
};

const QuestionCase kQuestionCases[] = {
    {"the view moved", false, {27, 0, 0, 0}, [](Views& v) { v.inner->setFrame(CGRectMake(0, 40, 100, 100)); },
     {7, 0, 0, 0}, 15},
    {"its superview moved", false, {27, 0, 0, 0}, [](Views& v) { v.middle->setFrame(CGRectMake(0, 30, 300, 400)); },
     {0, 0, 0, 0}, 8},
    {"an ancestor moved", false, {27, 0, 0, 0}, [](Views& v) { v.outer->setFrame(CGRectMake(0, 10, 300, 400)); },
     {17, 0, 0, 0}, 25},
    {"its superview's bounds moved", false, {27, 0, 0, 0},
     [](Views& v) { v.middle->setBounds(CGRectMake(0, 10, 300, 400)); }, {37, 0, 0, 0}, 45},
    {"the view was moved by a transform", false, {27, 0, 0, 0},
     [](Views& v) { v.inner->setTransform(CGAffineTransformMakeTranslation(0, -20)); }, {47, 0, 0, 0}, 55},
    {"the window moved", false, {27, 0, 0, 0}, [](Views& v) { v.t.window->setFrame(CGRectMake(0, 20, 390, 824)); },
     {7, 0, 0, 0}, 15},
    {"the view went to another superview", false, {27, 0, 0, 0}, [](Views& v) { v.elsewhere->addSubview(v.inner); },
     {0, 0, 0, 0}, 8},
    {"the view left the window", false, {27, 0, 0, 0}, [](Views& v) { v.inner->removeFromSuperview(); }, {0, 0, 0, 0}, 8},
    {"its controller's additional insets", false, {27, 0, 0, 0},
     [](Views& v) { v.controller->setAdditionalSafeAreaInsets(UIEdgeInsetsMake(5, 0, 0, 0)); }, {32, 0, 0, 0}, 40},
    {"what its container lays over it", false, {27, 0, 0, 0},
     [](Views& v) { objc::send(v.controller.get(), UIViewController::sel::_setContentOverlayInsets, UIEdgeInsetsMake(60, 0, 0, 0)); },
     {60, 0, 0, 0}, 68},
    {"margins no longer inset by the safe area", false, {27, 0, 0, 0},
     [](Views& v) { v.inner->setInsetsLayoutMarginsFromSafeArea(false); }, {27, 0, 0, 0}, 8},
    {"the scene's insets replaced", false, {27, 0, 0, 0},
     [](Views& v) {
         v.sceneInsets.emplace(UIWindowScene::class_(), UIWindowScene::sel::_safeAreaInsetsForInterfaceOrientation,
                               [](UIWindowScene*, long) { return UIEdgeInsetsMake(100, 0, 34, 0); });
     },
     {80, 0, 0, 0}, 88},
    {"another device", false, {27, 0, 0, 0},
     [](Views&) {
         DeviceProfile taller;
         taller.safeAreaPortrait = UIEdgeInsetsMake(60, 0, 34, 0);
         taller.statusBarHeightPortrait = 60;
         UIScreen::configureMainScreen(taller);
     },
     {40, 0, 0, 0}, 48},
    // The scroll view rests below the window's top inset and insets its content by it: its content
    // inherits none until it stops adjusting, and rests at the top again.
    {"a scroll view that stops adjusting its inset", true, {0, 0, 0, 0},
     [](Views& v) {
         objc::send(static_cast<UIScrollView*>(v.outer.get()), UIScrollView::sel::setContentInsetAdjustmentBehavior,
                    long(UIScrollViewContentInsetAdjustmentNever));
     },
     {27, 0, 0, 0}, 35},
};

class SafeAreaQuestions : public ::testing::TestWithParam<QuestionCase> {
protected:
    void TearDown() override {
        v.sceneInsets.reset();
        UIKitTesting::reset();
    }
    Views v;
};

TEST_P(SafeAreaQuestions, FollowWhatChangedSinceTheLastAnswer) {
    const QuestionCase& c = GetParam();
    v.t = UIKitTesting::makeWindow();
    if (c.scrolls) {
        Ref<UIScrollView> scroll = ref_cast<UIScrollView>(UIScrollView::alloc()->initWithFrame(CGRectMake(0, 0, 300, 400)));
        scroll->setContentSize(CGSizeMake(300, 2000));
        v.outer = scroll;
    } else {
        v.outer = makeView(CGRectMake(0, 0, 300, 400));
    }
    v.middle = makeView(CGRectMake(0, 0, 300, 400));
    v.controller = UIViewController::new_();
    v.inner = v.controller->view();
    v.inner->setFrame(CGRectMake(0, 20, 100, 100));
    v.elsewhere = makeView(CGRectMake(0, 500, 300, 300));
    v.t.window->addSubview(v.outer);
    v.t.window->addSubview(v.elsewhere);
    v.outer->addSubview(v.middle);
    v.middle->addSubview(v.inner);
    v.t.window->layoutIfNeeded();
    ASSERT_EQ(v.inner->safeAreaInsets(), c.before);
    ASSERT_EQ(v.inner->layoutMargins().top, 8 + c.before.top);
    ASSERT_EQ(v.inner->safeAreaInsets(), c.before) << "asked again, unchanged";

    c.change(v);
    EXPECT_EQ(v.inner->safeAreaInsets(), c.after) << "asked before any layout pass";
    EXPECT_EQ(v.inner->layoutMargins().top, c.marginTop);
    v.t.window->layoutIfNeeded();
    EXPECT_EQ(v.inner->safeAreaInsets(), c.after) << "after a layout pass";
    EXPECT_EQ(v.inner->layoutMargins().top, c.marginTop);
}

INSTANTIATE_TEST_SUITE_P(Table, SafeAreaQuestions, ::testing::ValuesIn(kQuestionCases), test_support::NameFromWhat());

// A superview whose class answers its own safe area: what it answers reaches the views inside it at
// each question, though nothing of theirs changed.
class KZTOwnSafeAreaView : public UIView {
    OBJC_CLASS(KZTOwnSafeAreaView, UIView)
public:
    UIEdgeInsets answer{};
};
OBJC_IMPLEMENTATION(KZTOwnSafeAreaView) {
    objc::addMethod(cls, sel::safeAreaInsets, [](KZTOwnSafeAreaView* self) { return self->answer; });
}

TEST(SafeAreaQuestion, FollowsASuperviewThatAnswersItsOwn) {
    UIKitTesting::TestWindow t = UIKitTesting::makeWindow();
    Ref<KZTOwnSafeAreaView> own = ref_cast<KZTOwnSafeAreaView>(KZTOwnSafeAreaView::alloc()->initWithFrame(CGRectMake(0, 300, 300, 300)));
    Ref<UIView> inner = makeView(CGRectMake(0, 20, 100, 100));
    t.window->addSubview(own);
    own->addSubview(inner);
    t.window->layoutIfNeeded();
    EXPECT_EQ(inner->safeAreaInsets(), UIEdgeInsetsZero);
    own->answer = UIEdgeInsetsMake(50, 0, 0, 0);
    EXPECT_EQ(inner->safeAreaInsets(), UIEdgeInsetsMake(30, 0, 0, 0));
    own->answer = UIEdgeInsetsMake(70, 0, 0, 0);
    EXPECT_EQ(inner->safeAreaInsets(), UIEdgeInsetsMake(50, 0, 0, 0));
    UIKitTesting::reset();
}

}  // namespace
