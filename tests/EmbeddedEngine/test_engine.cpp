// The embedded engine: one engine run once, two view controllers on it (only the attached one
// draws), detaching that is safe whichever controller goes first, and the engine's surface with its
// semantics scroll view, which the capture library recognises, padded by the view's safe area.
#include <gtest/gtest.h>

#include "EmbeddedEngine/EmbeddedEngineViewController.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UINavigationController.h"
#include "Support/UIView+VantoraCommon.h"
#include "support/TestNames.h"

namespace {

Ref<EmbeddedEngine> runningEngine() {
    Ref<EmbeddedEngine> e = EmbeddedEngine::engineWithName("io.vantora.catalogue"_ns);
    EXPECT_TRUE(e->run());
    return e;
}

Ref<EmbeddedEngineViewController> controllerOn(EmbeddedEngine* engine) { return EmbeddedEngineViewController::alloc()->initWithEngine(engine); }

// The pixel of a view's current drawing.
uint32_t pixelOf(UIView* view, double x, double y) {
    view->layoutIfNeeded();
    UIView::displayLayerTreeIfNeeded(view->layer());
    Ref<CGImage> image = CALayerRenderToImage(view->layer(), view->bounds().size, 1);
    return image ? image->pixel(size_t(x), size_t(y)) : 0;
}

bool isAppBar(uint32_t argb) { return ((argb >> 16) & 0xff) < 60 && (argb & 0xff) > 200; }
bool isWhite(uint32_t argb) { return ((argb >> 16) & 0xff) > 230 && ((argb >> 8) & 0xff) > 230 && (argb & 0xff) > 230; }

// The engine's scroll view among the surface's subviews.
UIScrollView* engineList(UIView* surface) {
    for (auto* sub : surface->subviews()->of<UIView>())
        if (objc::send(sub, UIView_VantoraCommon::sel::vantora_isEngineScrollView)) return objc::dyn<UIScrollView>(sub);
    return nullptr;
}

class EngineTest : public ::testing::Test {
protected:
    UIKitTesting::TestWindow tw_ = UIKitTesting::makeWindow();
    void TearDown() override { UIKitTesting::reset(); }
    void show(UIViewController* vc) {
        tw_.window->setRootViewController(vc);
        tw_.window->layoutIfNeeded();
    }
};

TEST_F(EngineTest, AnEngineRunsItsEntryPointOnce) {
    Ref<EmbeddedEngine> e = EmbeddedEngine::engineWithName("io.vantora.catalogue"_ns);
    EXPECT_EQ(e->name()->utf8(), "io.vantora.catalogue");
    EXPECT_FALSE(e->isRunning());
    EXPECT_TRUE(e->run());
    EXPECT_FALSE(e->run()) << "started once";
    EXPECT_EQ(e->content().rows, 30);
    Ref<EmbeddedEngine> other = EmbeddedEngine::engineWithName("other"_ns);
    EXPECT_FALSE(other->runWithEntrypoint("nowhere"_ns));
    EXPECT_FALSE(other->isRunning());
}

TEST_F(EngineTest, TwoControllersShareOneEngineAndOnlyTheAttachedOneDraws) {
    Ref<EmbeddedEngine> engine = runningEngine();
    Ref<EmbeddedEngineViewController> first = controllerOn(engine);
    Ref<EmbeddedEngineViewController> second = controllerOn(engine);
    EXPECT_EQ(first->engine(), engine);
    EXPECT_EQ(second->engine(), engine);

    show(first);
    EXPECT_EQ(engine->viewController(), first.get());
    EXPECT_TRUE(isAppBar(pixelOf(first->view(), 10, 10)));

    show(second);
    EXPECT_TRUE(second->isAttached());
    EXPECT_FALSE(first->isAttached());
    EXPECT_TRUE(isAppBar(pixelOf(second->view(), 10, 10)));
    EXPECT_FALSE(isAppBar(pixelOf(first->view(), 10, 10))) << "a detached surface draws nothing";

    show(first);  // back: the first attaches again
    EXPECT_TRUE(first->isAttached());
    second = nullptr;  // a controller that is not attached leaves the engine alone
    EXPECT_EQ(engine->viewController(), first.get());

    Ref<EmbeddedEngineViewController> third = controllerOn(engine);
    engine->setViewController(third);
    third = nullptr;  // the attached one goes: the engine has none, and the others stay as they are
    EXPECT_EQ(engine->viewController(), nullptr);
    EXPECT_FALSE(first->isAttached());
    EXPECT_TRUE(engine->isRunning());
}

TEST_F(EngineTest, TheSurfaceScrollsItsListThroughTheEnginesScrollView) {
    Ref<EmbeddedEngine> engine = runningEngine();
    Ref<EmbeddedEngineViewController> vc = controllerOn(engine);
    show(vc);
    UIView* surface = vc->view();
    UIScrollView* list = engineList(surface);
    ASSERT_TRUE(list) << "the library knows the engine's scroll view";
    EXPECT_STREQ(objc::class_getName(objc::object_getClass(list)), KZTEngineScrollViewClassName);
    double top = surface->safeAreaInsets().top + EmbeddedEngineView::kAppBarHeight;
    EXPECT_EQ(list->frame().origin.y, top);
    EXPECT_EQ(list->contentSize().height, 30 * 48);
    uint32_t firstRow = pixelOf(surface, 300, top + 10);  // row 1: white
    uint32_t secondRow = pixelOf(surface, 300, top + 58);  // row 2: tinted
    EXPECT_NE(firstRow, secondRow);
    list->setContentOffset(CGPointMake(0, 48));
    EXPECT_EQ(pixelOf(surface, 300, top + 10), secondRow) << "the rows moved up by one";
}

// The surface pads its content by its safe area: the app bar's colour reaches up under the status bar
// (and under a navigation bar over it), while its title, the list and the rows' texts start inside the
// safe area, as the engine lays out its content by the view's padding.
struct PaddingCase {
    const char* what;
    bool inNavigation;
    bool landscape;
};
const PaddingCase kPaddings[] = {
    {"alone in the window", false, false},
    {"under a navigation bar", true, false},
    {"turned on its side", false, true},
};
class EnginePadding : public ::testing::TestWithParam<PaddingCase> {
protected:
    void TearDown() override { UIKitTesting::reset(); }
};
TEST_P(EnginePadding, TheAppBarReachesUnderTheBarsAndTheContentKeepsToTheSafeArea) {
    const PaddingCase& c = GetParam();
    DeviceProfile profile;
    if (c.landscape) {  // the screen wide side up, with the insets the device has on its side
        std::swap(profile.size.width, profile.size.height);
        profile.safeAreaPortrait = profile.safeAreaLandscapeLeft;
    }
    UIKitTesting::TestWindow tw = UIKitTesting::makeWindow(profile);
    Ref<EmbeddedEngine> engine = runningEngine();
    Ref<EmbeddedEngineViewController> vc = controllerOn(engine);
    Ref<UIViewController> root = vc;
    if (c.inNavigation)
        root = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController,
                          static_cast<UIViewController*>(vc.get()));
    tw.window->setRootViewController(root);
    tw.window->layoutIfNeeded();
    UIView* surface = vc->view();
    UIEdgeInsets safe = surface->safeAreaInsets();
    ASSERT_GT(safe.top + safe.left, 0) << "the device has a safe area to keep to";
    double top = safe.top + EmbeddedEngineView::kAppBarHeight;
    UIScrollView* list = engineList(surface);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->frame().origin.y, top);
    EXPECT_EQ(list->contentInset().bottom, safe.bottom) << "the last rows scroll clear of the bottom";
    EXPECT_EQ(list->adjustedContentInset().top, 0) << "the list is not under any bar";

    double width = surface->bounds().size.width;
    EXPECT_TRUE(isAppBar(pixelOf(surface, width / 2, 2))) << "the bar's colour under the status bar";
    Ref<CGImage> image = CALayerRenderToImage(surface->layer(), surface->bounds().size, 1);  // drawn above
    ASSERT_TRUE(image);
    auto whiteIn = [&](double x0, double y0, double x1, double y1) {
        int n = 0;
        for (double y = y0; y < y1; y += 1)
            for (double x = x0; x < x1; x += 1) n += isWhite(image->pixel(size_t(x), size_t(y)));
        return n;
    };
    EXPECT_EQ(whiteIn(0, 0, width, safe.top), 0) << "no title above the safe area";
    EXPECT_EQ(whiteIn(0, safe.top, safe.left + 14, top), 0) << "no title left of the safe area";
    EXPECT_GT(whiteIn(safe.left + 14, safe.top + 8, safe.left + 160, top - 8), 20) << "the title in the safe area";
    EXPECT_TRUE(isWhite(pixelOf(surface, width / 2, top + 2))) << "the first row right under the app bar";
}
INSTANTIATE_TEST_SUITE_P(Table, EnginePadding, ::testing::ValuesIn(kPaddings), test_support::NameFromWhat());

}  // namespace
