// A hierarchy whose constraints all go away between layout passes and later come back: once none is
// left, nothing the engine solved before places a view any more, and constraints added afterwards
// lay out as in a hierarchy that never had any.
#include <gtest/gtest.h>

#include <functional>

#include "support/TestNames.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

namespace {

Ref<UIView> makeView(CGRect r = CGRectZero) { return UIView::alloc()->initWithFrame(r); }

// a == b * multiplier.
Ref<NSLayoutConstraint> scaled(const Ref<NSLayoutDimension>& a, const Ref<NSLayoutDimension>& b, CGFloat multiplier) {
    return objc::send(a.get(), NSLayoutAnchor::sel::constraintEqualToAnchor_multiplier, b.get(), multiplier);
}

// `container` (300 x 400 at the window's top left) holds `placed`, laid out by constraints that all
// live on the container: 10 from its left, 20 from its top, half of its width, an eighth of its
// height (10, 20, 150, 50).
struct Scene {
    UIKitTesting::TestWindow t;
    Ref<UIView> container, placed;
    std::vector<Ref<NSLayoutConstraint>> constraints;
};

struct GoingCase {
    const char* what;
    // Takes every constraint out of the hierarchy; `placed` is in the container again afterwards.
    std::function<void(Scene&)> go;
};

const GoingCase kGoingCases[] = {
    {"deactivated",
     [](Scene& s) {
         for (auto& c : s.constraints) c->setActive(false);
     }},
    {"removed from the view they are installed on",
     [](Scene& s) {
         Ref<NSArray> installed = s.container->constraints();
         s.container->removeConstraints(installed.get());
     }},
    {"the view they place left and came back",
     [](Scene& s) {
         s.placed->removeFromSuperview();
         s.t.window->layoutIfNeeded();
         s.container->addSubview(s.placed);
     }},
    {"the view they place went to another view",
     [](Scene& s) {
         Ref<UIView> other = makeView(CGRectMake(0, 500, 300, 100));
         s.t.window->addSubview(other);
         other->addSubview(s.placed);
         s.t.window->layoutIfNeeded();
         s.container->addSubview(s.placed);
     }},
};

class ConstraintsComeAndGo : public ::testing::TestWithParam<GoingCase> {
protected:
    void TearDown() override { UIKitTesting::reset(); }
};

TEST_P(ConstraintsComeAndGo, NothingSolvedBeforePlacesAView) {
    Scene s;
    s.t = UIKitTesting::makeWindow();
    s.container = makeView(CGRectMake(0, 0, 300, 400));
    s.t.window->addSubview(s.container);
    s.placed = makeView();
    s.placed->setTranslatesAutoresizingMaskIntoConstraints(false);
    s.container->addSubview(s.placed);
    UIView* c = s.container.get();
    UIView* p = s.placed.get();
    s.constraints = {p->leftAnchor()->constraintEqualToAnchor(c->leftAnchor(), 10),
                     p->topAnchor()->constraintEqualToAnchor(c->topAnchor(), 20),
                     scaled(p->widthAnchor(), c->widthAnchor(), 0.5),
                     scaled(p->heightAnchor(), c->heightAnchor(), 0.125)};
    for (auto& k : s.constraints) k->setActive(true);
    s.t.window->layoutIfNeeded();
    ASSERT_EQ(p->frame(), CGRectMake(10, 20, 150, 50));

    GetParam().go(s);
    s.t.window->layoutIfNeeded();
    EXPECT_EQ(p->frame(), CGRectMake(10, 20, 150, 50)) << "a view keeps the frame it was given";

    // Placed by code now: passes that lay out the container leave it where the code put it.
    p->setFrame(CGRectMake(5, 6, 60, 70));
    c->setNeedsLayout();
    s.t.window->layoutIfNeeded();
    EXPECT_EQ(p->frame(), CGRectMake(5, 6, 60, 70));
    c->setFrame(CGRectMake(0, 0, 320, 420));
    s.t.window->layoutIfNeeded();
    EXPECT_EQ(p->frame(), CGRectMake(5, 6, 60, 70)) << "after the container was resized";

    // New constraints, on a view made after the old ones went: they alone place it.
    Ref<UIView> fresh = makeView();
    fresh->setTranslatesAutoresizingMaskIntoConstraints(false);
    c->addSubview(fresh);
    for (auto& k : {fresh->rightAnchor()->constraintEqualToAnchor(c->rightAnchor(), -30),
                    fresh->bottomAnchor()->constraintEqualToAnchor(c->bottomAnchor(), -40),
                    fresh->widthAnchor()->constraintEqualToConstant(70),
                    fresh->heightAnchor()->constraintEqualToConstant(20)})
        k->setActive(true);
    s.t.window->layoutIfNeeded();
    EXPECT_EQ(fresh->frame(), CGRectMake(220, 360, 70, 20));
    EXPECT_EQ(p->frame(), CGRectMake(5, 6, 60, 70)) << "the view without constraints stays where code put it";

    // And the old constraints again: they place their view as before.
    for (auto& k : s.constraints) k->setActive(true);
    s.t.window->layoutIfNeeded();
    EXPECT_EQ(p->frame(), CGRectMake(10, 20, 160, 52.5));
    EXPECT_EQ(fresh->frame(), CGRectMake(220, 360, 70, 20));
}

INSTANTIATE_TEST_SUITE_P(Table, ConstraintsComeAndGo, ::testing::ValuesIn(kGoingCases), test_support::NameFromWhat());

}  // namespace
