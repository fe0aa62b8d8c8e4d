// The embedded engine: one engine run once, two view controllers on it (only the attached one
// draws), detaching that is safe whichever controller goes first, and the engine's surface with its
// semantics scroll view, which the capture library recognises.
#include <gtest/gtest.h>

#include "EmbeddedEngine/EmbeddedEngineViewController.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIKitTesting.h"
#include "Support/UIView+VantoraCommon.h"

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
    UIScrollView* list = nullptr;
    for (auto* sub : surface->subviews()->of<UIView>())
        if (objc::send(sub, UIView_VantoraCommon::sel::vantora_isEngineScrollView)) list = objc::dyn<UIScrollView>(sub);
    ASSERT_TRUE(list) << "the library knows the engine's scroll view";
    EXPECT_STREQ(objc::class_getName(objc::object_getClass(list)), KZTEngineScrollViewClassName);
    EXPECT_EQ(list->frame().origin.y, EmbeddedEngineView::kAppBarHeight);
    EXPECT_EQ(list->contentSize().height, 30 * 48);
    uint32_t firstRow = pixelOf(surface, 300, EmbeddedEngineView::kAppBarHeight + 10);  // row 1: white
    uint32_t secondRow = pixelOf(surface, 300, EmbeddedEngineView::kAppBarHeight + 58);  // row 2: tinted
    EXPECT_NE(firstRow, secondRow);
    list->setContentOffset(CGPointMake(0, 48));
    EXPECT_EQ(pixelOf(surface, 300, EmbeddedEngineView::kAppBarHeight + 10), secondRow) << "the rows moved up by one";
}

}  // namespace
