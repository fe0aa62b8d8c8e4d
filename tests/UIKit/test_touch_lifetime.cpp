// A touch whose own action lets go of what it touched: a button that removes itself, a tab bar that
// rebuilds its buttons on selection, recognisers whose actions (or delegates) take views out of the
// window, a swipe that ends the screen. The window answers the view the touch began on, alive, and the
// view goes once the caller lets go of it (so only that answer kept it: reading a borrowed pointer
// there was a use after free).
#include <gtest/gtest.h>

#include <functional>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSRunLoop.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UIMenu.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UITabBarItem.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "support/TestNames.h"

namespace {

const objc::Sel<void(id)> kFire{"fire:"};

}  // namespace

// A recogniser's target and delegate that runs what the test gives it.
class KZTLifetimeTarget : public NSObject {
    OBJC_CLASS(KZTLifetimeTarget, NSObject)
public:
    std::function<void()> onFire, onReceive;
    int fired = 0;
};
OBJC_IMPLEMENTATION(KZTLifetimeTarget) {
    objc::addMethod(cls, kFire, [](KZTLifetimeTarget* self, id) {
        ++self->fired;
        if (self->onFire) self->onFire();
    });
    objc::addMethod(cls, UIGestureRecognizer::sel::gestureRecognizer_shouldReceiveTouch,
                    [](KZTLifetimeTarget* self, UIGestureRecognizer*, UITouch*) {
                        if (self->onReceive) self->onReceive();
                        return YES;
                    });
}

namespace {

template <class Allocated>
Ref<UIGestureRecognizer> recogniser(Allocated allocated, KZTLifetimeTarget* target) {
    return ref_cast<UIGestureRecognizer>(
        objc::init(allocated, UIGestureRecognizer::sel::initWithTarget_action, static_cast<id>(target), kFire.sel()));
}

CGPoint centreInWindow(UIView* v) {
    CGRect r = v->convertRectToView(v->bounds(), nullptr);
    return CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r));
}

// A screen set up in the window: the view to touch, where the touch goes (window points) and whether
// its action ran afterwards.
struct Scene {
    Weak<UIView> touched;
    CGPoint from{}, to{};
    bool drag = false;
    std::function<bool()> actionRan;
    std::string touchedClass;
    std::vector<Ref<NSObject>> keep;  // targets and items the screen needs besides its views
};

struct LifetimeCase {
    const char* what;
    Scene (*build)(UIWindow* window);
};

Scene buttonThatRemovesItself(UIWindow* window) {
    Scene s;
    Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeSystem);
    button->setFrame(CGRectMake(40, 200, 120, 44));
    auto ran = std::make_shared<bool>(false);
    Weak<UIButton> weak(button.get());
    Ref<UIAction> action = UIAction::action(""_ns, nullptr, nullptr, [weak, ran](UIAction*) {
        *ran = true;
        if (Ref<UIButton> b = weak.lock()) b->removeFromSuperview();
    });
    objc::send(button.get(), UIControl::sel::addAction_forControlEvents, static_cast<id>(action.get()),
               static_cast<unsigned long>(UIControlEventPrimaryActionTriggered));
    window->addSubview(button);
    s.touched = button.get();
    s.from = s.to = centreInWindow(button.get());
    s.actionRan = [ran] { return *ran; };
    s.touchedClass = "UIButton";
    return s;
}

Scene tabBarThatRebuildsItsButtons(UIWindow* window) {
    Scene s;
    Ref<UITabBar> bar = ref_cast<UITabBar>(UITabBar::alloc()->initWithFrame(CGRectMake(0, 700, 390, 49)));
    Ref<UITabBarItem> first = UITabBarItem::itemWithTitle("One"_ns, nullptr, 1L);
    Ref<UITabBarItem> second = UITabBarItem::itemWithTitle("Two"_ns, nullptr, 2L);
    bar->setItems(NSArray::arrayWithVector({first.get(), second.get()}));
    bar->setSelectedItem(first.get());
    window->addSubview(bar);
    bar->layoutIfNeeded();
    Ref<NSArray> buttons = objc::send(bar.get(), UITabBar::sel::_buttons);
    auto* button = objc::dyn<UIView>(buttons->objectAtIndex(1));
    s.touched = button;
    s.from = s.to = centreInWindow(button);
    Weak<UITabBar> weakBar(bar.get());
    UITabBarItem* expected = second.get();
    s.actionRan = [weakBar, expected] {
        Ref<UITabBar> b = weakBar.lock();
        return b && b->selectedItem() == expected;
    };
    s.touchedClass = "UITabBarButton";
    s.keep = {first, second};
    return s;
}

// A view with a recogniser whose action takes the view out of the window.
Scene recogniserThatRemovesItsView(UIWindow* window, bool swipe) {
    Scene s;
    Ref<UIView> view = UIView::alloc()->initWithFrame(CGRectMake(20, 300, 300, 100));
    Ref<KZTLifetimeTarget> target = KZTLifetimeTarget::new_();
    Weak<UIView> weak(view.get());
    target->onFire = [weak] {
        if (Ref<UIView> v = weak.lock()) v->removeFromSuperview();
    };
    Ref<UIGestureRecognizer> g = swipe ? recogniser(UISwipeGestureRecognizer::alloc(), target.get())
                                       : recogniser(UITapGestureRecognizer::alloc(), target.get());
    objc::send(view.get(), UIView::sel::addGestureRecognizer, static_cast<id>(g.get()));
    window->addSubview(view);
    s.touched = view.get();
    s.from = centreInWindow(view.get());
    s.to = swipe ? CGPointMake(s.from.x + 120, s.from.y) : s.from;
    s.drag = swipe;
    KZTLifetimeTarget* t = target.get();
    s.actionRan = [t] { return t->fired == 1; };
    s.touchedClass = "UIView";
    s.keep = {target};
    return s;
}

Scene tapRecogniserThatRemovesItsView(UIWindow* window) { return recogniserThatRemovesItsView(window, false); }
Scene swipeRecogniserThatRemovesItsView(UIWindow* window) { return recogniserThatRemovesItsView(window, true); }

// A swipe on the screen's view that makes another controller the window's root: the screen and its
// view go while the touch still moves.
Scene swipeThatReplacesTheRoot(UIWindow* window) {
    Scene s;
    Ref<UIViewController> screen = UIViewController::new_();
    window->setRootViewController(screen.get());
    window->layoutIfNeeded();
    Ref<KZTLifetimeTarget> target = KZTLifetimeTarget::new_();
    Weak<UIWindow> weakWindow(window);
    target->onFire = [weakWindow] {
        Ref<UIViewController> next = UIViewController::new_();
        if (Ref<UIWindow> w = weakWindow.lock()) w->setRootViewController(next.get());
    };
    Ref<UIGestureRecognizer> g = recogniser(UISwipeGestureRecognizer::alloc(), target.get());
    UIView* view = screen->view();
    objc::send(view, UIView::sel::addGestureRecognizer, static_cast<id>(g.get()));
    s.touched = view;
    s.from = CGPointMake(40, 400);
    s.to = CGPointMake(300, 400);
    s.drag = true;
    KZTLifetimeTarget* t = target.get();
    s.actionRan = [t] { return t->fired == 1; };
    s.touchedClass = "UIView";
    s.keep = {target};
    return s;
}

// The delegate of an outer view's recogniser takes that view (and the touched view inside it) out of
// the window while the window is still handing the touch to the recognisers up the chain.
Scene delegateThatRemovesAnAncestor(UIWindow* window) {
    Scene s;
    Ref<UIView> outer = UIView::alloc()->initWithFrame(CGRectMake(0, 100, 390, 300));
    Ref<UIView> inner = UIView::alloc()->initWithFrame(CGRectMake(50, 50, 100, 100));
    outer->addSubview(inner);
    Ref<KZTLifetimeTarget> target = KZTLifetimeTarget::new_();
    Weak<UIView> weakOuter(outer.get());
    auto removed = std::make_shared<bool>(false);
    target->onReceive = [weakOuter, removed] {
        if (Ref<UIView> o = weakOuter.lock()) o->removeFromSuperview();
        *removed = true;
    };
    Ref<UIGestureRecognizer> g = recogniser(UITapGestureRecognizer::alloc(), target.get());
    objc::send(g.get(), UIGestureRecognizer::sel::setDelegate, static_cast<id>(target.get()));
    objc::send(outer.get(), UIView::sel::addGestureRecognizer, static_cast<id>(g.get()));
    // A recogniser further up the chain, on the window's own view, is asked after the outer one.
    window->addSubview(outer);
    s.touched = inner.get();
    s.from = s.to = centreInWindow(inner.get());
    s.actionRan = [removed] { return *removed; };
    s.touchedClass = "UIView";
    s.keep = {target};
    return s;
}

const LifetimeCase kCases[] = {
    {"a button whose action removes it", buttonThatRemovesItself},
    {"a tab bar that rebuilds its buttons on a selection", tabBarThatRebuildsItsButtons},
    {"a tap recogniser whose action removes its view", tapRecogniserThatRemovesItsView},
    {"a swipe recogniser whose action removes its view", swipeRecogniserThatRemovesItsView},
    {"a swipe that makes another controller the root", swipeThatReplacesTheRoot},
    {"a recogniser delegate that removes an ancestor", delegateThatRemovesAnAncestor},
};

class TouchLifetime : public ::testing::TestWithParam<LifetimeCase> {
protected:
    void TearDown() override { UIKitTesting::reset(); }
};

TEST_P(TouchLifetime, TheTouchedViewOutlivesItsActionUntilTheCallerLetsGo) {
    auto t = UIKitTesting::makeWindow();
    Scene s = GetParam().build(t.window.get());
    t.window->layoutIfNeeded();
    ASSERT_TRUE(s.touched.lock());
    Ref<UIView> received = s.drag ? t.window->dragFromPoint(s.from, s.to, 8) : t.window->tapAtPoint(s.from);
    ASSERT_TRUE(received);
    EXPECT_TRUE(s.actionRan()) << "the touch did what a finger's does";
    EXPECT_EQ(received, s.touched.lock()) << "the view the touch began on";
    EXPECT_EQ(objc::class_getName(objc::object_getClass(received.get())), s.touchedClass);
    EXPECT_FALSE(received->windowValue()) << "the action took it out of the window";
    received = nullptr;
    objc::runloop::drain();  // what the action left for the main queue (a root's appearance transition)
    EXPECT_FALSE(s.touched.lock()) << "only the answer kept it";
}

INSTANTIATE_TEST_SUITE_P(Table, TouchLifetime, ::testing::ValuesIn(kCases), test_support::NameFromWhat());

}  // namespace
