// Auto Layout through views: a table of layout cases with the frames they must give, autoresizing,
// safe areas fed by the scene's private query, conflicts, fitting sizes and constraint bookkeeping.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSLog.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "support/TestNames.h"

namespace {

// Builds small view hierarchies in a test window, runs layout passes and compares the resulting
// frames, logs and installed constraints with expected values. The fixture supplies the window and
// a 300 by 400 container, the helpers add views and activate constraints, and small view
// subclasses answer layout's questions from fields that a test sets. A test builds, activates,
// calls layoutIfNeeded and reads frames, often followed by a change and another layoutIfNeeded.
// The log and the class method tables outlive a hierarchy, so tests clear the log before counting
// messages and put replaced method implementations back themselves.
Ref<UIView> makeView(CGRect r = CGRectZero) { return UIView::alloc()->initWithFrame(r); }

// Translation is turned off before the view is added, so its zero frame does not become implied
// constraints that would fight the explicit ones. The view is already in the tree on return, which
// lets callers activate constraints against its parent at once. The parent must not be null.
Ref<UIView> autoView(UIView* parent) {
    Ref<UIView> v = makeView();
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(v);
    return v;
}

// Activates in list order, and that order matters where required constraints conflict: the
// conflict tests list the one they expect to break last. The views named must already share an
// ancestor, since activation raises otherwise, so callers add their subviews first.
void activate(std::initializer_list<Ref<NSLayoutConstraint>> cs) {
    for (const auto& c : cs) c->setActive(true);
}

// Two views side by side filling the container's width, both at its top.
std::vector<Ref<UIView>> sideBySide(UIView* c, UIView* a, UIView* b) {
    // Both views join the container before the first constraint is activated, because b's leading
    // edge refers to a and the other constraints refer to the container.
    for (UIView* v : {a, b}) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        c->addSubview(v);
    }
    // The horizontal chain fixes the sum of the two widths at the container's 300 points but not
    // how they share it. Intrinsic widths with their hugging and compression priorities decide the
    // split, and since no bottom or height is constrained, the heights come from the intrinsic
    // sizes too.
    activate({a->leadingAnchor()->constraintEqualToAnchor(c->leadingAnchor()),
              b->leadingAnchor()->constraintEqualToAnchor(a->trailingAnchor()),
              b->trailingAnchor()->constraintEqualToAnchor(c->trailingAnchor()),
              a->topAnchor()->constraintEqualToAnchor(c->topAnchor()),
              b->topAnchor()->constraintEqualToAnchor(c->topAnchor())});
    return {Ref<UIView>(a), Ref<UIView>(b)};
}

// Sets the priority and hands the same constraint back, so a list given to activate can hold
// optional constraints inline. The priority is thus in place before the constraint becomes active,
// and the constraint does not enter the system as required first.
Ref<NSLayoutConstraint> withPriority(Ref<NSLayoutConstraint> c, float p) {
    c->setPriority(p);
    return c;
}

}  // namespace

// A view with an intrinsic size.
class KZTSizedView : public UIView {
    OBJC_CLASS(KZTSizedView, UIView)
public:
    // With no metric on either axis the view adds no size of its own to the layout until a test
    // assigns one.
    CGSize intrinsic{UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric};
};
OBJC_IMPLEMENTATION(KZTSizedView) {
    // The answer is read from the field at the time of the call. A change made after a layout
    // therefore also needs invalidateIntrinsicContentSize, or the layout has no sign that it
    // should ask again.
    objc::addMethod(cls, sel::intrinsicContentSize, [](KZTSizedView* self) { return self->intrinsic; });
}

// A multi-line label stand-in: `chars` characters 10 points wide, lines 20 points high, wrapping at
// the width layout gives it.
class KZTWrapView : public UIView {
    OBJC_CLASS(KZTWrapView, UIView)
public:
    int chars = 0;
    int heightQueries = 0;
};
OBJC_IMPLEMENTATION(KZTWrapView) {
    // The natural size is the whole text on one line: 45 characters give 450 by 20. This is what a
    // measurement with a free width sees.
    objc::addMethod(cls, sel::intrinsicContentSize,
                    [](KZTWrapView* self) { return CGSizeMake(self->chars * 10.0, 20.0); });
    // Asks for a second constraints pass. The height depends on the width, and the width is known
    // only once a first pass has solved it.
    objc::addMethod(cls, sel::_needsDoubleUpdateConstraintsPass, [](KZTWrapView*) { return YES; });
    // Counts the lines needed at the given width, rounding up, at 20 points each. For 45
    // characters at 300 points, 450 / 300 = 1.5 rounds up to 2 lines, so the height is 40.
    objc::addMethod(cls, sel::_intrinsicHeightForWidth, [](KZTWrapView* self, CGFloat w) {
        ++self->heightQueries;
        // A width of zero or less means no width has been given yet. One line is answered, which
        // also keeps the division below from running with zero.
        if (w <= 0) return 20.0;
        return std::ceil(self->chars * 10.0 / w) * 20.0;
    });
}

// A view that places its first subview itself, in its layoutSubviews (as a table places its cells).
class KZTPlacingView : public UIView {
    OBJC_CLASS(KZTPlacingView, UIView)
public:
    // The frame given to the first subview at the next layout. Writing it marks nothing as needing
    // layout, so the caller has to call setNeedsLayout as well.
    CGRect placed = CGRectZero;
};
OBJC_IMPLEMENTATION(KZTPlacingView) {
    // The inherited layout runs first and the frame is set after it, so `placed` has the last word
    // on the subview. The new size therefore arrives in the middle of a pass, after the
    // constraints were solved for the old one, which is the situation the test needs.
    objc::addMethod(cls, sel::layoutSubviews, [](KZTPlacingView* self) {
        objc::sendSuper(self, KZTPlacingView::class_(), UIView::sel::layoutSubviews);
        Ref<NSArray> subs = self->subviews();
        if (subs && subs->count() > 0) subs->at<UIView>(0)->setFrame(self->placed);
    });
}

// A view that, in its layoutSubviews, gives a view below it a new intrinsic size (as a collection
// view sets the text of a reused cell's label while it places its cells).
class KZTRelabellingView : public UIView {
    OBJC_CLASS(KZTRelabellingView, UIView)
public:
    // Stays null until a test assigns it, and the override then does no more than the inherited
    // layout. The target has to lie below this view, so that its size changes while an ancestor is
    // laying out.
    Ref<KZTSizedView> target;
    CGSize next{UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric};
};
OBJC_IMPLEMENTATION(KZTRelabellingView) {
    objc::addMethod(cls, sel::layoutSubviews, [](KZTRelabellingView* self) {
        objc::sendSuper(self, KZTRelabellingView::class_(), UIView::sel::layoutSubviews);
        // The comparison makes the change happen once per new size. Without it, each run of
        // layoutSubviews would invalidate the label again and could keep asking for further
        // layout.
        if (self->target && !CGSizeEqualToSize(self->target->intrinsic, self->next)) {
            self->target->intrinsic = self->next;
            // Storing the field alone tells the layout nothing; this call makes it ask for the
            // intrinsic size again.
            self->target->invalidateIntrinsicContentSize();
        }
    });
}

// A controller that lets its view's margins go below the system's minimum.
class MarginsOptOutVC : public UIViewController {
    OBJC_CLASS(MarginsOptOutVC, UIViewController)
};

OBJC_IMPLEMENTATION(MarginsOptOutVC) {
    // Answering false lifts the 16-point floor on the side margins of the controller's root view,
    // so margins such as 8, 4 or 0 stay as given.
    objc::addMethod(cls, UIViewController::sel::viewRespectsSystemMinimumLayoutMargins, [](MarginsOptOutVC*) { return false; });
}

// Shared setup for the layout tests. The container sits at the window's top left, so it reaches
// under the 47-point top inset but ends at y 400, far above the bottom inset of the 844-point
// window. Expected frames that involve safe areas or margins depend on this position.
class ConstraintLayout : public ::testing::Test {
protected:
    // Runs once before a test body, and again for each case in TableOfCases, so it has to replace
    // the window and container completely instead of adding to what is there.
    void SetUp() override {
        t = UIKitTesting::makeWindow();
        container = makeView(CGRectMake(0, 0, 300, 400));
        t.window->addSubview(container);
    }
    void TearDown() override { UIKitTesting::reset(); }
    UIKitTesting::TestWindow t;
    Ref<UIView> container;
};

// One row of the table. Expected frames are in the coordinates of each view's own superview, so a
// nested view is compared relative to its parent and not to the container.
struct LayoutCase {
    const char* name;
    // Builds the views and constraints inside the container; answers the views to check in order.
    std::function<std::vector<Ref<UIView>>(UIView* c)> build;
    std::vector<CGRect> expected;
};

TEST_F(ConstraintLayout, TableOfCases) {
    const LayoutCase cases[] = {
        {"equalities",
         [](UIView* c) {
             auto v = autoView(c);
             activate({v->leadingAnchor()->constraintEqualToAnchor(c->leadingAnchor(), 20),
                       v->topAnchor()->constraintEqualToAnchor(c->topAnchor(), 30),
                       v->widthAnchor()->constraintEqualToConstant(100), v->heightAnchor()->constraintEqualToConstant(50)});
             return std::vector<Ref<UIView>>{v};
         },
         {CGRectMake(20, 30, 100, 50)}},
        {"edges",
         [](UIView* c) {
             auto v = autoView(c);
             // The bottom edge is written with the container first, so its constant is positive
             // while the trailing one is negative; both mean an inset of 10. The size follows from
             // the edges alone: 300 - 20 = 280 wide and 400 - 20 = 380 high.
             activate({v->leadingAnchor()->constraintEqualToAnchor(c->leadingAnchor(), 10),
                       v->trailingAnchor()->constraintEqualToAnchor(c->trailingAnchor(), -10),
                       v->topAnchor()->constraintEqualToAnchor(c->topAnchor(), 10),
                       c->bottomAnchor()->constraintEqualToAnchor(v->bottomAnchor(), 10)});
             return std::vector<Ref<UIView>>{v};
         },
         {CGRectMake(10, 10, 280, 380)}},
        {"centres",
         [](UIView* c) {
             auto v = autoView(c);
             // The origin follows from the centre and the size: x is 150 - 50 = 100 and y is 200 -
             // 50 = 150.
             activate({v->centerXAnchor()->constraintEqualToAnchor(c->centerXAnchor()),
                       v->centerYAnchor()->constraintEqualToAnchor(c->centerYAnchor()),
                       v->widthAnchor()->constraintEqualToConstant(100), v->heightAnchor()->constraintEqualToConstant(100)});
             return std::vector<Ref<UIView>>{v};
         },
         {CGRectMake(100, 150, 100, 100)}},
        {"multipliers",
         [](UIView* c) {
             auto v = autoView(c);
             // Covers two ways to give a multiplier, the anchor call and the item-and-attribute
             // call. Half of 300 gives the width 150, and a quarter of 400 gives the height 100.
             activate({v->leftAnchor()->constraintEqualToAnchor(c->leftAnchor()),
                       v->topAnchor()->constraintEqualToAnchor(c->topAnchor()),
                       v->widthAnchor()->constraintEqualToAnchor(c->widthAnchor(), 0.5, 0),
                       NSLayoutConstraint::constraintWithItem(v, NSLayoutAttributeHeight, NSLayoutRelationEqual, c,
                                                              NSLayoutAttributeHeight, 0.25, 0)});
             return std::vector<Ref<UIView>>{v};
         },
         {CGRectMake(0, 0, 150, 100)}},
        {"inequalities beat an optional wish",
         [](UIView* c) {
             auto v = autoView(c);
             // The two inequalities are required and allow 200 to 250. The wish for 400 is
             // optional and cannot be met in full, but it still pulls the width as close as it
             // can, to 250 and not to 200.
             activate({v->leftAnchor()->constraintEqualToAnchor(c->leftAnchor()),
                       v->topAnchor()->constraintEqualToAnchor(c->topAnchor()),
                       v->heightAnchor()->constraintEqualToConstant(10),
                       v->widthAnchor()->constraintGreaterThanOrEqualToConstant(200),
                       v->widthAnchor()->constraintLessThanOrEqualToConstant(250),
                       withPriority(v->widthAnchor()->constraintEqualToConstant(400), 500)});
             return std::vector<Ref<UIView>>{v};
         },
         {CGRectMake(0, 0, 250, 10)}},
        {"higher priority wins",
         [](UIView* c) {
             auto v = autoView(c);
             // The weaker wish is activated first, so the expected 100 shows that priority decides
             // and not the order of activation.
             activate({v->leftAnchor()->constraintEqualToAnchor(c->leftAnchor()),
                       v->topAnchor()->constraintEqualToAnchor(c->topAnchor()),
                       v->heightAnchor()->constraintEqualToConstant(10),
                       withPriority(v->widthAnchor()->constraintEqualToConstant(200), 250),
                       withPriority(v->widthAnchor()->constraintEqualToConstant(100), 750)});
             return std::vector<Ref<UIView>>{v};
         },
         {CGRectMake(0, 0, 100, 10)}},
        {"hugging: the view that hugs harder keeps its intrinsic width",
         [](UIView* c) {
             auto a = ref_cast<KZTSizedView>(KZTSizedView::alloc()->init());
             auto b = ref_cast<KZTSizedView>(KZTSizedView::alloc()->init());
             a->intrinsic = CGSizeMake(50, 20);
             b->intrinsic = CGSizeMake(60, 20);
             // The intrinsic widths add up to 110, so one view has to stretch to fill 300. The
             // default hugging priority is 250, so 251 is just enough to hold a at 50 and leave
             // 250 for b.
             a->setContentHuggingPriority(251, UILayoutConstraintAxisHorizontal);
             return sideBySide(c, a, b);
         },
         {CGRectMake(0, 0, 50, 20), CGRectMake(50, 0, 250, 20)}},
        {"compression: the view that resists harder keeps its intrinsic width",
         [](UIView* c) {
             auto a = ref_cast<KZTSizedView>(KZTSizedView::alloc()->init());
             auto b = ref_cast<KZTSizedView>(KZTSizedView::alloc()->init());
             a->intrinsic = b->intrinsic = CGSizeMake(200, 20);
             // The two widths add up to 400 and have to shrink into 300. The default resistance is
             // 750, so 751 keeps a at 200 and b gives up 100.
             a->setContentCompressionResistancePriority(751, UILayoutConstraintAxisHorizontal);
             return sideBySide(c, a, b);
         },
         {CGRectMake(0, 0, 200, 20), CGRectMake(200, 0, 100, 20)}},
        {"multi-line text wraps at the width it gets (second pass)",
         [](UIView* c) {
             auto w = ref_cast<KZTWrapView>(KZTWrapView::alloc()->init());
             w->chars = 45;
             w->setTranslatesAutoresizingMaskIntoConstraints(false);
             c->addSubview(w);
             auto below = autoView(c);
             // The label gets its width from both sides of the container and has no height
             // constraint, so its height comes from the wrapping. Its 450 points of text at width
             // 300 take two lines, 40 points, and the view below starts at 40 + 5 = 45. A layout
             // that stopped after the first pass would put it at 25.
             activate({w->leadingAnchor()->constraintEqualToAnchor(c->leadingAnchor()),
                       w->trailingAnchor()->constraintEqualToAnchor(c->trailingAnchor()),
                       w->topAnchor()->constraintEqualToAnchor(c->topAnchor()),
                       below->topAnchor()->constraintEqualToAnchor(w->bottomAnchor(), 5),
                       below->leadingAnchor()->constraintEqualToAnchor(c->leadingAnchor()),
                       below->widthAnchor()->constraintEqualToConstant(10),
                       below->heightAnchor()->constraintEqualToConstant(10)});
             return std::vector<Ref<UIView>>{w, below};
         },
         {CGRectMake(0, 0, 300, 40), CGRectMake(0, 45, 10, 10)}},
        {"a translated subview of a constrained view follows its mask",
         [](UIView* c) {
             auto parent = autoView(c);
             // The parent needs a size before the child is added, because the child's mask is read
             // against it: 100 - 50 leaves a fixed right margin of 50. The parent does not
             // translate its own mask, so this frame adds no constraint that could hold it at 100.
             parent->setFrame(CGRectMake(0, 0, 100, 100));
             Ref<UIView> child = makeView(CGRectMake(0, 0, 50, 50));
             child->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
             parent->addSubview(child);
             // The parent becomes 300 - 20 = 280 wide. The child's left margin of 0 and right
             // margin of 50 are fixed, so its width grows to 230. The explicit height of 50 agrees
             // with the height its mask implies and causes no conflict.
             activate({parent->leadingAnchor()->constraintEqualToAnchor(c->leadingAnchor(), 10),
                       parent->trailingAnchor()->constraintEqualToAnchor(c->trailingAnchor(), -10),
                       parent->topAnchor()->constraintEqualToAnchor(c->topAnchor()),
                       parent->heightAnchor()->constraintEqualToConstant(100),
                       child->heightAnchor()->constraintEqualToConstant(50)});
             return std::vector<Ref<UIView>>{parent, child};
         },
         {CGRectMake(10, 0, 280, 100), CGRectMake(0, 0, 230, 50)}},
        {"margins guide: margins plus the safe area the container gets from the window",
         [](UIView* c) {
             auto v = autoView(c);
             UILayoutGuide* g = c->layoutMarginsGuide();
             // The default margins are 8 on each side, and the top adds the 47-point safe area,
             // giving 55. The bottom stays at 400 - 8 = 392, so the height is 392 - 55 = 337, and
             // the width is 300 - 16 = 284.
             activate({v->leadingAnchor()->constraintEqualToAnchor(g->leadingAnchor()),
                       v->trailingAnchor()->constraintEqualToAnchor(g->trailingAnchor()),
                       v->topAnchor()->constraintEqualToAnchor(g->topAnchor()),
                       v->bottomAnchor()->constraintEqualToAnchor(g->bottomAnchor())});
             return std::vector<Ref<UIView>>{v};
         },
         {CGRectMake(8, 55, 284, 337)}},
        {"margin attributes",
         [](UIView* c) {
             auto v = autoView(c);
             // Keeps the 47-point top inset out of the margins, so the top edge lands at exactly 5
             // instead of 52.
             c->setInsetsLayoutMarginsFromSafeArea(false);
             c->setLayoutMargins(UIEdgeInsetsMake(5, 6, 7, 8));
             // The insets are given as top, left, bottom, right, so the view starts at x 6 and
             // ends 8 before the container's edge: 300 - 14 = 286 wide. The trailing constraint
             // has the container's margin as its first item.
             activate({NSLayoutConstraint::constraintWithItem(v, NSLayoutAttributeLeading, NSLayoutRelationEqual, c,
                                                              NSLayoutAttributeLeadingMargin, 1, 0),
                       NSLayoutConstraint::constraintWithItem(v, NSLayoutAttributeTop, NSLayoutRelationEqual, c,
                                                              NSLayoutAttributeTopMargin, 1, 0),
                       NSLayoutConstraint::constraintWithItem(c, NSLayoutAttributeTrailingMargin, NSLayoutRelationEqual, v,
                                                              NSLayoutAttributeTrailing, 1, 0),
                       v->heightAnchor()->constraintEqualToConstant(10)});
             return std::vector<Ref<UIView>>{v};
         },
         {CGRectMake(6, 5, 286, 10)}},
        {"safe-area guide",
         [](UIView* c) {
             auto v = autoView(c);
             UILayoutGuide* g = c->safeAreaLayoutGuide();
             // The container has a top inset but none at the sides, so the view keeps the full
             // width of 300 and starts at y 47.
             activate({v->leadingAnchor()->constraintEqualToAnchor(g->leadingAnchor()),
                       v->trailingAnchor()->constraintEqualToAnchor(g->trailingAnchor()),
                       v->topAnchor()->constraintEqualToAnchor(g->topAnchor()),
                       v->heightAnchor()->constraintEqualToConstant(10)});
             return std::vector<Ref<UIView>>{v};
         },
         {CGRectMake(0, 47, 300, 10)}},
        {"custom layout guide between two views",
         [](UIView* c) {
             Ref<UILayoutGuide> g = ref_cast<UILayoutGuide>(UILayoutGuide::alloc()->init());
             // The guide needs an owning view before its constraints are activated, because its
             // place in the tree comes from its owner when the common ancestor is looked up.
             c->addLayoutGuide(g);
             auto a = autoView(c);
             auto b = autoView(c);
             // The guide takes 40 points between the views, and equal widths share the rest: (300
             // - 40) / 2 = 130 each, so b starts at 130 + 40 = 170. The guide's own top and height
             // are fixed as well, which leaves nothing about it undetermined.
             activate({g->leadingAnchor()->constraintEqualToAnchor(a->trailingAnchor()),
                       g->trailingAnchor()->constraintEqualToAnchor(b->leadingAnchor()),
                       g->widthAnchor()->constraintEqualToConstant(40), g->topAnchor()->constraintEqualToAnchor(c->topAnchor()),
                       g->heightAnchor()->constraintEqualToConstant(1),
                       a->leadingAnchor()->constraintEqualToAnchor(c->leadingAnchor()),
                       b->trailingAnchor()->constraintEqualToAnchor(c->trailingAnchor()),
                       a->widthAnchor()->constraintEqualToAnchor(b->widthAnchor()),
                       a->topAnchor()->constraintEqualToAnchor(c->topAnchor()), b->topAnchor()->constraintEqualToAnchor(c->topAnchor()),
                       a->heightAnchor()->constraintEqualToConstant(10), b->heightAnchor()->constraintEqualToConstant(10)});
             return std::vector<Ref<UIView>>{a, b};
         },
         {CGRectMake(0, 0, 130, 10), CGRectMake(170, 0, 130, 10)}},
    };
    for (const auto& k : cases) {
        // The test framework has already run SetUp once before this body and runs TearDown once
        // after it. Calling both per case gives each row its own window and container, so
        // constraints of one row cannot influence the next.
        SetUp();
        std::vector<Ref<UIView>> views = k.build(container);
        t.window->layoutIfNeeded();
        // Stops the test on a mismatch, because the loop below indexes the expected frames by the
        // number of views.
        ASSERT_EQ(views.size(), k.expected.size()) << k.name;
        for (size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(views[i]->frame(), k.expected[i])
                << k.name << " view " << i << ": " << NSStringFromCGRect(views[i]->frame())->utf8();
        TearDown();
    }
}

TEST_F(ConstraintLayout, ConstantChangesAndDeactivationReSolve) {
    auto v = autoView(container);
    // Kept in a variable because the steps below change its constant and priority while it is
    // active.
    Ref<NSLayoutConstraint> width = v->widthAnchor()->constraintEqualToConstant(100);
    activate({v->leftAnchor()->constraintEqualToAnchor(container->leftAnchor()),
              v->topAnchor()->constraintEqualToAnchor(container->topAnchor()), width,
              v->heightAnchor()->constraintEqualToConstant(10)});
    EXPECT_TRUE(width->isActive());
    EXPECT_EQ(container->constraints()->count(), 2u) << "installed on the nearest common ancestor";
    EXPECT_EQ(v->constraints()->count(), 2u) << "constant-only constraints live on the view itself";
    t.window->layoutIfNeeded();
    EXPECT_EQ(v->frame().size.width, 100);
    // A constant may change on an active constraint without deactivating it. The next layout has
    // to pick up the new value by itself.
    width->setConstant(140);
    t.window->layoutIfNeeded();
    EXPECT_EQ(v->frame().size.width, 140);
    Ref<NSLayoutConstraint> wide = v->widthAnchor()->constraintEqualToConstant(200);
    // Made optional before activation, so it can lose to the required width of 140 without being
    // reported as a conflict. Once that width drops to 250 below, the priority of 500 wins and the
    // view becomes 200 wide.
    wide->setPriority(500);
    wide->setActive(true);
    width->setPriority(250);  // required to optional on an active constraint
    t.window->layoutIfNeeded();
    EXPECT_EQ(v->frame().size.width, 200);
    wide->setActive(false);
    EXPECT_FALSE(wide->isActive());
    t.window->layoutIfNeeded();
    // With the 200 wish gone, the width of 140 is again the strongest one, and even at priority
    // 250 it is met in full because nothing opposes it.
    EXPECT_EQ(v->frame().size.width, 140);
    // Removing the view deactivates the constraints that mention it.
    v->removeFromSuperview();
    EXPECT_EQ(container->constraints()->count(), 0u);
    EXPECT_TRUE(width->isActive()) << "constraints installed on the view itself stay";
}

// Taking a view out of its superview (or moving it under another) deactivates the constraints held
// above it that mention any view of its subtree, or a guide such a view owns, at any depth; the
// constraints among the subtree's own views, those on the moved views themselves and those among
// the views that stay are kept.
TEST_F(ConstraintLayout, LeavingSubtreeTakesItsConstraintsAlong) {
    // container > {a > inner > deep (owning `guide`), b}
    struct Tree {
        // The views are held here by reference, so they outlive their removal from the tree and
        // the constraints can still be asked for their state.
        Ref<UIView> a, inner, deep, b;
        Ref<UILayoutGuide> guide;
        // deep~b, guide~b, b alone, a~container, inner~a, b~container, inner~deep.
        std::vector<Ref<NSLayoutConstraint>> constraints;
    };
    struct LeavingCase {
        const char* what;
        std::function<void(Tree&)> leave;
        std::vector<bool> active;  // per constraint, in the order above
    };
    // Example for the middle view: deep~b and guide~b cross from the leaving subtree to b, and
    // inner~a crosses to a, so these three go. The constraint inner~deep is held by inner itself
    // and moves along. When deep is removed instead, that same constraint goes, because inner
    // stays behind.
    const LeavingCase cases[] = {
        {"a deep view removed", [](Tree& x) { x.deep->removeFromSuperview(); }, {false, false, true, true, true, true, false}},
        {"a middle view removed", [](Tree& x) { x.inner->removeFromSuperview(); }, {false, false, true, true, false, true, true}},
        {"a top view removed", [](Tree& x) { x.a->removeFromSuperview(); }, {false, false, true, false, true, true, true}},
        {"the other branch removed", [](Tree& x) { x.b->removeFromSuperview(); }, {false, false, true, true, true, false, true}},
        {"a middle view moved under the other branch", [](Tree& x) { x.b->addSubview(x.inner); },
         {false, false, true, true, false, true, true}},
    };
    for (const LeavingCase& k : cases) {
        SCOPED_TRACE(k.what);
        Tree x;
        x.a = autoView(container);
        x.inner = autoView(x.a);
        x.deep = autoView(x.inner);
        x.b = autoView(container);
        x.guide = ref_cast<UILayoutGuide>(UILayoutGuide::alloc()->init());
        // The guide belongs to the deepest view, so a removal higher up has to look at the guides
        // of descendants as well as at the descendants themselves.
        x.deep->addLayoutGuide(x.guide);
        x.constraints = {x.deep->widthAnchor()->constraintEqualToAnchor(x.b->widthAnchor()),
                         x.guide->heightAnchor()->constraintEqualToAnchor(x.b->heightAnchor()),
                         x.b->widthAnchor()->constraintEqualToConstant(50),
                         x.a->topAnchor()->constraintEqualToAnchor(container->topAnchor()),
                         x.inner->leftAnchor()->constraintEqualToAnchor(x.a->leftAnchor()),
                         x.b->heightAnchor()->constraintEqualToAnchor(container->heightAnchor()),
                         x.inner->topAnchor()->constraintEqualToAnchor(x.deep->topAnchor())};
        for (const auto& c : x.constraints) c->setActive(true);
        // Lays out while everything is active, so the removal acts on constraints that have
        // already taken part in a solved layout and not on freshly activated ones.
        t.window->layoutIfNeeded();
        k.leave(x);
        std::vector<bool> active;
        for (const auto& c : x.constraints) active.push_back(c->isActive());
        EXPECT_EQ(active, k.active);
        // The cases share one container, so both branches are taken out before the next tree is
        // built. In some cases a branch has already left, and its removal is then repeated on a
        // view without a superview.
        for (UIView* v : {x.a.get(), x.b.get()}) v->removeFromSuperview();
    }
}

TEST_F(ConstraintLayout, ActivationWithoutCommonAncestorRaises) {
    // This view has no superview, so it and the container have no view in common that could hold
    // the constraint. Creating the constraint is still allowed; the exception is expected at
    // activation.
    Ref<UIView> loose = makeView();
    Ref<NSLayoutConstraint> c = loose->leadingAnchor()->constraintEqualToAnchor(container->leadingAnchor());
    try {
        c->setActive(true);
        FAIL() << "expected an exception";
    } catch (const objc::Exception& e) {
        EXPECT_EQ(e.name, "NSGenericException");
        EXPECT_NE(e.reason.find("because they have no common ancestor"), std::string::npos) << e.reason;
    }
    // A failed activation must not leave the constraint marked as active.
    EXPECT_FALSE(c->isActive());
    // A left edge equal to a plain constant has no second item to be measured from. Unlike the
    // missing ancestor above, this is rejected when the constraint is created.
    EXPECT_THROW(NSLayoutConstraint::constraintWithItem(container, NSLayoutAttributeLeft, NSLayoutRelationEqual, nil,
                                                        NSLayoutAttributeNotAnAttribute, 1, 10),
                 objc::Exception);
}

TEST_F(ConstraintLayout, UnsatisfiableConstraintsBreakOneAndLog) {
    objc::log::clear();
    auto v = autoView(container);
    Ref<NSLayoutConstraint> first = v->widthAnchor()->constraintEqualToConstant(100);
    Ref<NSLayoutConstraint> second = v->widthAnchor()->constraintEqualToConstant(200);
    // The identifier replaces the address in the constraint's description, which lets the test
    // tell the broken constraint from the other one in the log.
    second->setIdentifier("second"_ns);
    activate({v->leftAnchor()->constraintEqualToAnchor(container->leftAnchor()),
              v->topAnchor()->constraintEqualToAnchor(container->topAnchor()),
              v->heightAnchor()->constraintEqualToConstant(10), first, second});
    t.window->layoutIfNeeded();
    // Both widths are required and cannot hold together. The one activated first is kept, so the
    // width is 100.
    EXPECT_EQ(v->frame(), CGRectMake(0, 0, 100, 10));
    std::string log;
    for (auto& l : objc::log::lines()) log += l + "\n";
    EXPECT_NE(log.find("Unable to simultaneously satisfy constraints."), std::string::npos) << log;
    // The position is kept so that the search for 'second' begins after this phrase. The list of
    // conflicting constraints comes earlier and may name it too, which would prove nothing about
    // which one was broken.
    auto breaking = log.find("Will attempt to recover by breaking constraint");
    ASSERT_NE(breaking, std::string::npos) << log;
    EXPECT_NE(log.find("'second' UIView:0x", breaking), std::string::npos) << "names the broken constraint: " << log;
    EXPECT_NE(log.find("<NSLayoutConstraint:" + objc::pointerText(first.get())), std::string::npos) << log;
    // Later passes neither log again nor loop.
    objc::log::clear();
    v->setNeedsLayout();
    t.window->layoutIfNeeded();
    EXPECT_FALSE(objc::log::contains("Unable to simultaneously satisfy constraints."));
    // Breaking a constraint takes it out of the solution but does not deactivate it. It stays
    // active and can be enforced again once it fits.
    EXPECT_TRUE(second->isActive());
}

// A conflict is logged when the constraint breaks. What follows it logs nothing more unless it
// changes the broken constraint itself (a new try that fails again).
struct AfterConflict {
    // One sequence of steps after a first conflict between the widths 100 and 200. The names kept
    // and broken describe that first outcome; a later change of a constant can swap the roles.
    const char* what;
    // Runs after the conflict's first layout, given the container, the view and its two widths.
    std::function<void(UIWindow* w, UIView* c, UIView* v, NSLayoutConstraint* kept, NSLayoutConstraint* broken)> then;
    int reports;  // conflict reports in the log, the first one included
    CGFloat width;  // the view's width at the end
};

// Counts the log lines that hold the heading of a conflict report, so the result is the number of
// reports since the log was last cleared.
size_t conflictReports() {
    size_t n = 0;
    for (const std::string& l : objc::log::lines())
        if (l.find("Unable to simultaneously satisfy constraints.") != std::string::npos) ++n;
    return n;
}

// The fixture is already a test class, so parameters are added through WithParamInterface.
// TestWithParam would bring in a second test base.
class ConflictFollowedBy : public ConstraintLayout, public ::testing::WithParamInterface<AfterConflict> {};

TEST_P(ConflictFollowedBy, LogsWhenTheConstraintBreaks) {
    auto v = autoView(container);
    Ref<NSLayoutConstraint> kept = v->widthAnchor()->constraintEqualToConstant(100);
    Ref<NSLayoutConstraint> broken = v->widthAnchor()->constraintEqualToConstant(200);
    Ref<NSLayoutConstraint> top = v->topAnchor()->constraintEqualToAnchor(container->topAnchor());
    activate({v->leftAnchor()->constraintEqualToAnchor(container->leftAnchor()), top,
              v->heightAnchor()->constraintEqualToConstant(10), kept, broken});
    // Cleared just before the first layout, which is where the conflict is expected to be
    // reported. The log is not cleared again, so the final count includes this first report.
    objc::log::clear();
    t.window->layoutIfNeeded();
    ASSERT_EQ(conflictReports(), 1u);
    GetParam().then(t.window, container, v, kept, broken);
    EXPECT_EQ(conflictReports(), size_t(GetParam().reports));
    EXPECT_EQ(v->frame().size.width, GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConflictFollowedBy,
    ::testing::Values(
        AfterConflict{"fifty layout passes",
                      [](UIWindow* w, UIView*, UIView* v, NSLayoutConstraint*, NSLayoutConstraint*) {
                          // A pass that changes no value must not try the broken constraint again,
                          // so the count stays at 1 however many passes follow.
                          for (int i = 0; i < 50; ++i) {
                              v->setNeedsLayout();
                              w->layoutIfNeeded();
                          }
                      },
                      1, 100},
        AfterConflict{"constant changes of another constraint",
                      [](UIWindow* w, UIView* c, UIView* v, NSLayoutConstraint*, NSLayoutConstraint*) {
                          // The top constraint names both views and is therefore held by the
                          // container, where it can be found by its first attribute. The width
                          // constraints name no other view and are held by the view itself.
                          Ref<NSArray> cs = c->constraints();
                          for (auto* k : cs->of<NSLayoutConstraint>())
                              if (k->firstAttribute() == NSLayoutAttributeTop)
                                  for (int i = 1; i <= 5; ++i) {
                                      k->setConstant(i);
                                      w->layoutIfNeeded();
                                      EXPECT_EQ(v->frame().origin.y, i);
                                  }
                      },
                      1, 100},
        AfterConflict{"views and constraints added and removed",
                      [](UIWindow* w, UIView* c, UIView*, NSLayoutConstraint*, NSLayoutConstraint*) {
                          // Adding and removing an unrelated view changes the set of constraints
                          // twice per round. Neither change touches the broken width, so no
                          // further report may appear.
                          for (int i = 0; i < 5; ++i) {
                              auto other = autoView(c);
                              activate({other->widthAnchor()->constraintEqualToConstant(5 + i)});
                              w->layoutIfNeeded();
                              other->removeFromSuperview();
                              w->layoutIfNeeded();
                          }
                      },
                      1, 100},
        AfterConflict{"the broken constraint's constant changed, still in conflict",
                      [](UIWindow* w, UIView*, UIView*, NSLayoutConstraint*, NSLayoutConstraint* broken) {
                          // Moving from 200 to 150 still disagrees with the required 100. The
                          // change counts as a new try and adds one report; the second pass
                          // changes nothing and adds none, so the total is 2.
                          broken->setConstant(150);
                          w->layoutIfNeeded();
                          w->layoutIfNeeded();
                      },
                      2, 100},
        AfterConflict{"the kept one's constant changed to agree, then both move apart again",
                      [](UIWindow* w, UIView*, UIView* v, NSLayoutConstraint* kept, NSLayoutConstraint*) {
                          // The reports add up to 3: one from the first layout and one for each
                          // time the constant goes back to 100. The two changes to 200 make the
                          // constraints agree and log nothing. The width ends at 200 because the
                          // constraint that changed last is the one that breaks.
                          kept->setConstant(200);  // the broken one fits again: enforced, nothing logged
                          w->layoutIfNeeded();
                          EXPECT_EQ(v->frame().size.width, 200);
                          kept->setConstant(100);  // the kept one is the one that changes: it breaks now
                          w->layoutIfNeeded();
                          EXPECT_EQ(v->frame().size.width, 200);
                          kept->setConstant(200);
                          w->layoutIfNeeded();
                          kept->setConstant(100);
                          w->layoutIfNeeded();
                      },
                      3, 200}),
    test_support::NameFromWhat());

// The log names each constraint of a conflict by the address of a real object: the explicit one by
// its own, the one standing for an autoresizing mask by an object of the platform's class for it,
// the same in every report while that constraint lives.
TEST_F(ConstraintLayout, AConflictNamesEveryConstraintByARealObject) {
    Ref<UIView> v = makeView(CGRectMake(10, 10, 50, 50));  // translates its autoresizing mask
    container->addSubview(v);
    auto impliedAddresses = [] {
        std::vector<std::string> out;
        // Collects the address after each occurrence of the class name in the log. The prefix is
        // 36 characters long, so the address begins at `at` + 36 and runs to the next space. A
        // line may hold several of them, so the search goes on one character further.
        for (const std::string& l : objc::log::lines())
            for (size_t at = l.find("<NSAutoresizingMaskLayoutConstraint:"); at != std::string::npos;
                 at = l.find("<NSAutoresizingMaskLayoutConstraint:", at + 1))
                out.push_back(l.substr(at + 36, l.find(' ', at) - at - 36));
        return out;
    };
    objc::log::clear();
    // The frame of the translating view implies a required width of 50, so a required 80 cannot
    // hold with it.
    Ref<NSLayoutConstraint> wide = v->widthAnchor()->constraintEqualToConstant(80);
    wide->setActive(true);
    t.window->layoutIfNeeded();
    ASSERT_EQ(conflictReports(), 1u);
    std::string log;
    for (const std::string& l : objc::log::lines()) log += l + "\n";
    EXPECT_NE(log.find("\"<NSLayoutConstraint:" + objc::pointerText(wide.get())), std::string::npos) << log;
    std::vector<std::string> first = impliedAddresses();
    ASSERT_FALSE(first.empty()) << log;
    EXPECT_NE(log.find("\"<NSAutoresizingMaskLayoutConstraint:" + first[0] + " UIView:" + objc::pointerText(v.get()) +
                       ".width == 50   (active)>\""),
              std::string::npos)
        << log;
    // Base 16 also accepts the 0x prefix. The bound rejects null and small numbers, such as an
    // index printed in place of a pointer.
    EXPECT_GT(std::stoull(first[0], nullptr, 16), 0x10000ull) << "not an object's address: " << first[0];
    // The width implied by the mask is kept and the explicit one breaks.
    EXPECT_EQ(v->frame().size.width, 50);

    // A second conflict with the same mask constraint names it by the same object.
    wide->setActive(false);
    Ref<NSLayoutConstraint> wider = v->widthAnchor()->constraintEqualToConstant(90);
    wider->setActive(true);
    objc::log::clear();
    t.window->layoutIfNeeded();
    ASSERT_EQ(conflictReports(), 1u);
    std::vector<std::string> second = impliedAddresses();
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second[0], first[0]);
}

// A pass after which only constants or priorities changed gives the frames that a hierarchy built
// with the final values gets from its first layout.
struct ValueChange {
    // One case of changing values after a first layout. The build function runs twice, on two
    // containers, so it may depend only on its arguments and has to fill the knobs in the same
    // order. The change sets final values and is applied to both results.
    const char* what;
    // Builds views and constraints in `c` (300 x 400 at the window's top left); answers the views to
    // compare and, in `knobs`, the constraints that `change` changes.
    std::function<std::vector<Ref<UIView>>(UIView* c, std::vector<Ref<NSLayoutConstraint>>& knobs)> build;
    std::function<void(std::vector<Ref<NSLayoutConstraint>>& knobs)> change;
};

class ConstraintValueChanges : public ConstraintLayout, public ::testing::WithParamInterface<ValueChange> {
protected:
    // Converts to window coordinates, so a view that moves because an ancestor moved counts as
    // moved even when its own frame stays the same.
    std::vector<CGRect> framesOf(const std::vector<Ref<UIView>>& views) {
        std::vector<CGRect> out;
        for (auto& v : views) out.push_back(v->convertRectToView(v->bounds(), t.window));
        return out;
    }
};

TEST_P(ConstraintValueChanges, LayOutAsAFreshHierarchy) {
    std::vector<Ref<NSLayoutConstraint>> knobs;
    std::vector<Ref<UIView>> views = GetParam().build(container, knobs);
    t.window->layoutIfNeeded();
    // Kept to prove later that the change had an effect. Without that comparison, a case that
    // moves nothing would pass as well.
    std::vector<CGRect> before = framesOf(views);
    GetParam().change(knobs);
    t.window->layoutIfNeeded();
    std::vector<CGRect> changed = framesOf(views);

    // The second container has the same position and size, and the first one leaves the window, so
    // both hierarchies are laid out under the same insets. The frames of the first are already
    // copied by then.
    Ref<UIView> fresh = makeView(CGRectMake(0, 0, 300, 400));
    container->removeFromSuperview();
    t.window->addSubview(fresh);
    std::vector<Ref<NSLayoutConstraint>> freshKnobs;
    std::vector<Ref<UIView>> freshViews = GetParam().build(fresh, freshKnobs);
    // Here the values change before the first layout, so the fresh hierarchy is solved with the
    // final values from the start and serves as the reference.
    GetParam().change(freshKnobs);
    t.window->layoutIfNeeded();
    EXPECT_EQ(changed, framesOf(freshViews));
    EXPECT_NE(changed, before) << "the change moves something";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConstraintValueChanges,
    ::testing::Values(
        ValueChange{"a row moved down with the views in it",
                    [](UIView* c, std::vector<Ref<NSLayoutConstraint>>& knobs) {
                        auto row = autoView(c);
                        // Only the row's top changes, from 10 to 60. The three views keep their
                        // frames inside the row, but in the window they move from y 14 to y 64, so
                        // an update has to reach their positions too.
                        knobs.push_back(row->topAnchor()->constraintEqualToAnchor(c->topAnchor(), 10));
                        activate({knobs[0], row->leadingAnchor()->constraintEqualToAnchor(c->leadingAnchor(), 8),
                                  row->trailingAnchor()->constraintEqualToAnchor(c->trailingAnchor(), -8),
                                  row->heightAnchor()->constraintEqualToConstant(40)});
                        std::vector<Ref<UIView>> views{row};
                        Ref<UIView> previous;
                        for (int i = 0; i < 3; ++i) {
                            auto v = autoView(row);
                            activate({v->topAnchor()->constraintEqualToAnchor(row->topAnchor(), 4),
                                      v->bottomAnchor()->constraintEqualToAnchor(row->bottomAnchor(), -4),
                                      v->widthAnchor()->constraintEqualToConstant(50),
                                      previous ? v->leadingAnchor()->constraintEqualToAnchor(previous->trailingAnchor(), 6)
                                               : v->leadingAnchor()->constraintEqualToAnchor(row->leadingAnchor())});
                            views.push_back(v);
                            previous = v;
                        }
                        return views;
                    },
                    [](std::vector<Ref<NSLayoutConstraint>>& knobs) { knobs[0]->setConstant(60); }},
        ValueChange{"a width that resizes translated subviews",
                    [](UIView* c, std::vector<Ref<NSLayoutConstraint>>& knobs) {
                        // The box has its size before the inner view is added, so the inner view's
                        // mask fixes margins of 10 on the left and 100 - 90 = 10 on the right.
                        // When the width goes from 100 to 200, the inner width goes from 80 to
                        // 180.
                        Ref<UIView> box = makeView(CGRectMake(0, 0, 100, 50));
                        box->setTranslatesAutoresizingMaskIntoConstraints(false);
                        c->addSubview(box);
                        knobs.push_back(box->widthAnchor()->constraintEqualToConstant(100));
                        activate({knobs[0], box->heightAnchor()->constraintEqualToConstant(50),
                                  box->leftAnchor()->constraintEqualToAnchor(c->leftAnchor(), 20),
                                  box->topAnchor()->constraintEqualToAnchor(c->topAnchor(), 100)});
                        Ref<UIView> inner = makeView(CGRectMake(10, 10, 80, 20));
                        inner->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
                        box->addSubview(inner);
                        return std::vector<Ref<UIView>>{box, inner};
                    },
                    [](std::vector<Ref<NSLayoutConstraint>>& knobs) { knobs[0]->setConstant(200); }},
        ValueChange{"a priority that changes which wish wins",
                    [](UIView* c, std::vector<Ref<NSLayoutConstraint>>& knobs) {
                        auto v = autoView(c);
                        // At priority 500 this width beats the other at 400 and the view is 100
                        // wide. Lowering it to 300 lets the other win, and the width becomes 200
                        // although no constant changed.
                        knobs.push_back(v->widthAnchor()->constraintEqualToConstant(100));
                        knobs[0]->setPriority(500);
                        Ref<NSLayoutConstraint> other = v->widthAnchor()->constraintEqualToConstant(200);
                        other->setPriority(400);
                        activate({knobs[0], other, v->heightAnchor()->constraintEqualToConstant(10),
                                  v->leftAnchor()->constraintEqualToAnchor(c->leftAnchor()),
                                  v->topAnchor()->constraintEqualToAnchor(c->topAnchor(), 100)});
                        return std::vector<Ref<UIView>>{v};
                    },
                    [](std::vector<Ref<NSLayoutConstraint>>& knobs) { knobs[0]->setPriority(300); }},
        ValueChange{"a view moved under the status bar, its content kept in its safe area",
                    [](UIView* c, std::vector<Ref<NSLayoutConstraint>>& knobs) {
                        auto v = autoView(c);
                        // At y 100 the view is clear of the status bar and its top inset is 0. At
                        // y 10 it lies 37 points under the 47-point inset, so its content moves to
                        // y 37 inside it. The inset depends on the solved position, so solving
                        // once with the old inset is not enough.
                        knobs.push_back(v->topAnchor()->constraintEqualToAnchor(c->topAnchor(), 100));
                        activate({knobs[0], v->leftAnchor()->constraintEqualToAnchor(c->leftAnchor()),
                                  v->widthAnchor()->constraintEqualToConstant(100),
                                  v->heightAnchor()->constraintEqualToConstant(100)});
                        auto content = autoView(v);
                        activate({content->topAnchor()->constraintEqualToAnchor(v->safeAreaLayoutGuide()->topAnchor()),
                                  content->leftAnchor()->constraintEqualToAnchor(v->leftAnchor()),
                                  content->widthAnchor()->constraintEqualToConstant(10),
                                  content->heightAnchor()->constraintEqualToConstant(10)});
                        return std::vector<Ref<UIView>>{v, content};
                    },
                    [](std::vector<Ref<NSLayoutConstraint>>& knobs) { knobs[0]->setConstant(10); }}),
    test_support::NameFromWhat());

// A transform moves a view as a frame change does: a later pass that changed only a constant gives the
// view the safe area of where it now is, and its content follows.
TEST_F(ConstraintLayout, ATransformedViewGetsTheSafeAreaOfWhereItIsNow) {
    auto v = autoView(container);
    activate({v->topAnchor()->constraintEqualToAnchor(container->topAnchor(), 100),
              v->leftAnchor()->constraintEqualToAnchor(container->leftAnchor()),
              v->widthAnchor()->constraintEqualToConstant(100), v->heightAnchor()->constraintEqualToConstant(100)});
    auto content = autoView(v);
    activate({content->topAnchor()->constraintEqualToAnchor(v->safeAreaLayoutGuide()->topAnchor()),
              content->leftAnchor()->constraintEqualToAnchor(v->leftAnchor()),
              content->widthAnchor()->constraintEqualToConstant(10), content->heightAnchor()->constraintEqualToConstant(10)});
    Ref<UIView> elsewhere = makeView(CGRectMake(0, 500, 300, 200));  // a branch of its own
    t.window->addSubview(elsewhere);
    auto other = autoView(elsewhere);
    // The constraint that changes later belongs to another branch, so updating just the views it
    // affects would miss the transformed view.
    Ref<NSLayoutConstraint> knob = other->topAnchor()->constraintEqualToAnchor(elsewhere->topAnchor(), 30);
    activate({knob, other->leftAnchor()->constraintEqualToAnchor(elsewhere->leftAnchor()),
              other->widthAnchor()->constraintEqualToConstant(10), other->heightAnchor()->constraintEqualToConstant(10)});
    t.window->layoutIfNeeded();
    // The starting point matters: at y 100 the view has no inset, so the 27 points checked later
    // must come from the transform.
    ASSERT_EQ(v->safeAreaInsets(), UIEdgeInsetsZero);

    // The transform leaves the constraints and their solution as they are. The view now reaches 47
    // - 20 = 27 points into the top inset.
    v->setTransform(CGAffineTransformMakeTranslation(0, -80));  // now from y 20, under the 47-point status bar
    knob->setConstant(40);
    t.window->layoutIfNeeded();
    EXPECT_EQ(v->safeAreaInsets(), UIEdgeInsetsMake(27, 0, 0, 0));
    EXPECT_EQ(content->frame(), CGRectMake(0, 27, 10, 10));
}

TEST_F(ConstraintLayout, FittingSizeFromConstraintsAndIntrinsicSizes) {
    // The cell is in no window and is only 10 points wide, so the measurements have to come from
    // the constraints and the text, not from its current frame.
    Ref<UIView> cell = makeView(CGRectMake(0, 0, 10, 10));
    auto w = ref_cast<KZTWrapView>(KZTWrapView::alloc()->init());
    w->chars = 25;
    w->setTranslatesAutoresizingMaskIntoConstraints(false);
    cell->addSubview(w);
    activate({w->leadingAnchor()->constraintEqualToAnchor(cell->leadingAnchor(), 10),
              w->trailingAnchor()->constraintEqualToAnchor(cell->trailingAnchor(), -10),
              w->topAnchor()->constraintEqualToAnchor(cell->topAnchor(), 5),
              w->bottomAnchor()->constraintEqualToAnchor(cell->bottomAnchor(), -5)});
    // Free width: one line of 250 points.
    EXPECT_EQ(cell->systemLayoutSizeFittingSize(UILayoutFittingCompressedSize), CGSizeMake(270, 30));
    // Width held at 120 (100 for the text): three lines.
    EXPECT_EQ(cell->systemLayoutSizeFittingSize(CGSizeMake(120, 0), UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel),
              CGSizeMake(120, 70));
    EXPECT_EQ(cell->frame(), CGRectMake(0, 0, 10, 10)) << "measuring leaves the view alone";
}

TEST_F(ConstraintLayout, ClassicAutoresizingOnSuperviewResize) {
    // The parent grows by 100 in width and 200 in height. A single flexible part takes the whole
    // growth. Two flexible margins share it in proportion: 10 on the left and 190 on the right
    // give the left 100 * 10 / 200 = 5, so x becomes 15.
    struct Case {
        unsigned long mask;
        CGRect expected;
    } cases[] = {
        {UIViewAutoresizingNone, CGRectMake(10, 20, 100, 50)},
        {UIViewAutoresizingFlexibleWidth, CGRectMake(10, 20, 200, 50)},
        {UIViewAutoresizingFlexibleLeftMargin, CGRectMake(110, 20, 100, 50)},
        {UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin, CGRectMake(15, 20, 100, 50)},
        {UIViewAutoresizingFlexibleHeight, CGRectMake(10, 20, 100, 250)},
        {UIViewAutoresizingFlexibleTopMargin, CGRectMake(10, 220, 100, 50)},
        {UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight, CGRectMake(10, 20, 200, 250)},
    };
    for (auto& k : cases) {
        Ref<UIView> parent = makeView(CGRectMake(0, 0, 300, 400));
        Ref<UIView> child = makeView(CGRectMake(10, 20, 100, 50));
        child->setAutoresizingMask(k.mask);
        parent->addSubview(child);
        // The frames are read right after this call without a layout pass, so the masks have to be
        // applied while the size is being set.
        parent->setFrame(CGRectMake(0, 0, 400, 600));
        EXPECT_EQ(child->frame(), k.expected) << "mask " << k.mask;
    }
    // A zero-frame child of a zero-size container grows to fill it.
    Ref<UIView> holder = makeView();
    Ref<UIView> fill = makeView();
    fill->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    holder->addSubview(fill);
    // All margins and sizes start at zero, so there is no old proportion to scale by. The full
    // growth of 120 by 80 has to go into the flexible width and height.
    holder->setBounds(CGRectMake(0, 0, 120, 80));
    EXPECT_EQ(fill->frame(), CGRectMake(0, 0, 120, 80));
    // Turning autoresizesSubviews off keeps the frames.
    holder->setAutoresizesSubviews(false);
    holder->setBounds(CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(fill->frame(), CGRectMake(0, 0, 120, 80));
}

// A view that code gives a new size during a layout pass (a reused cell given its new row's height)
// lays out its constraint-placed subviews for that size in the same pass, not one pass later.
TEST_F(ConstraintLayout, AViewResizedByCodeDuringThePassPlacesItsSubviewsForItsNewSize) {
    // Clear of the window's safe areas, so that no change of them lays the hierarchy out again.
    Ref<KZTPlacingView> placing = ref_cast<KZTPlacingView>(KZTPlacingView::alloc()->initWithFrame(CGRectMake(20, 150, 260, 240)));
    container->addSubview(placing);
    // The holder translates its mask and is sized by code, while its subview is sized by
    // constraints against it. The new frame has to reach those constraints before the pass ends.
    Ref<UIView> holder = makeView();
    placing->addSubview(holder);
    auto inner = autoView(holder);
    activate({inner->leadingAnchor()->constraintEqualToAnchor(holder->leadingAnchor(), 10),
              inner->trailingAnchor()->constraintEqualToAnchor(holder->trailingAnchor(), -10),
              inner->topAnchor()->constraintEqualToAnchor(holder->topAnchor(), 10),
              inner->bottomAnchor()->constraintEqualToAnchor(holder->bottomAnchor(), -10)});
    // The sizes grow and shrink, so an inner view left at the size for the previous holder shows
    // up as a wrong frame. The holder's 200 by 100, for example, must give 180 by 80.
    const CGRect sizes[] = {CGRectMake(0, 0, 200, 100), CGRectMake(0, 20, 200, 200), CGRectMake(10, 0, 120, 60)};
    for (const CGRect& r : sizes) {
        placing->placed = r;
        placing->setNeedsLayout();
        // One call per size is the point of the test: a second one could hide a subview that was
        // laid out one pass late.
        t.window->layoutIfNeeded();
        EXPECT_EQ(holder->frame(), r);
        EXPECT_EQ(inner->frame(), CGRectMake(10, 10, r.size.width - 20, r.size.height - 20)) << "for " << r.size.height;
    }
}

// A view whose intrinsic size changes while its ancestor lays out (a reused cell's label given its new
// item's text) takes its new size in that same pass, not one pass later.
TEST_F(ConstraintLayout, AnIntrinsicSizeChangedDuringThePassIsLaidOutInIt) {
    // Clear of the window's safe areas, so that no change of them lays the hierarchy out again.
    Ref<KZTRelabellingView> relabelling =
        ref_cast<KZTRelabellingView>(KZTRelabellingView::alloc()->initWithFrame(CGRectMake(20, 150, 260, 240)));
    container->addSubview(relabelling);
    Ref<UIView> cell = makeView(CGRectMake(0, 0, 100, 100));
    relabelling->addSubview(cell);
    Ref<KZTSizedView> label = ref_cast<KZTSizedView>(KZTSizedView::alloc()->initWithFrame(CGRectZero));
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    cell->addSubview(label);
    // Only the centre is constrained, so the width and height come from the intrinsic size. A new
    // size therefore moves the origin too: 24 by 20 in the 100 by 100 cell gives x 50 - 12 = 38
    // and y 50 - 10 = 40.
    activate({label->centerXAnchor()->constraintEqualToAnchor(cell->centerXAnchor()),
              label->centerYAnchor()->constraintEqualToAnchor(cell->centerYAnchor())});
    relabelling->target = label;
    const CGSize sizes[] = {CGSizeMake(10, 20), CGSizeMake(24, 20), CGSizeMake(8, 30), CGSizeMake(60, 10)};
    for (const CGSize& size : sizes) {
        relabelling->next = size;
        // The parent is marked and not the label, so the label's size changes only once the pass
        // is already under way.
        relabelling->setNeedsLayout();
        t.window->layoutIfNeeded();
        EXPECT_EQ(label->frame(), CGRectMake(50 - size.width / 2, 50 - size.height / 2, size.width, size.height))
            << "for " << size.width << " x " << size.height;
    }
}

TEST_F(ConstraintLayout, LayoutBeforeTheViewIsInAWindow) {
    Ref<UIView> root = makeView(CGRectMake(0, 0, 200, 200));
    auto v = autoView(root);
    activate({v->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor(), 50),
              v->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor(), -50),
              v->topAnchor()->constraintEqualToAnchor(root->topAnchor(), 50),
              v->heightAnchor()->constraintEqualToAnchor(v->widthAnchor())});
    // The call is made on the subview, yet its size depends on its superview, so the layout has to
    // start from the top of the hierarchy. The width is 200 - 100 = 100, and the height follows
    // it.
    v->layoutIfNeeded();
    EXPECT_EQ(v->bounds(), CGRectMake(0, 0, 100, 100));
    // The same hierarchy keeps working after it joins a window.
    container->addSubview(root);
    // The new size is set after joining the window, and the constraints are not activated again.
    // The edges give 300 - 100 = 200, and the height follows the width.
    root->setFrame(CGRectMake(0, 0, 300, 300));
    t.window->layoutIfNeeded();
    EXPECT_EQ(v->frame(), CGRectMake(50, 50, 200, 200));
}

// Safe areas come from the scene's private query, so replacing it changes layout.
TEST_F(ConstraintLayout, SafeAreaFollowsTheSceneQueryAndItsReplacement) {
    auto v = autoView(t.window);
    UILayoutGuide* g = t.window->safeAreaLayoutGuide();
    activate({v->topAnchor()->constraintEqualToAnchor(g->topAnchor()), v->bottomAnchor()->constraintEqualToAnchor(g->bottomAnchor()),
              v->leadingAnchor()->constraintEqualToAnchor(g->leadingAnchor()),
              v->trailingAnchor()->constraintEqualToAnchor(g->trailingAnchor())});
    t.window->layoutIfNeeded();
    // The window is 844 high, so the view between the insets is 844 - 47 - 34 = 763 high. The
    // container ends at y 400, above the bottom strip, and so gets the top inset alone.
    EXPECT_EQ(t.window->safeAreaInsets(), UIEdgeInsetsMake(47, 0, 34, 0));
    EXPECT_EQ(v->frame(), CGRectMake(0, 47, 390, 763));
    EXPECT_EQ(container->safeAreaInsets(), UIEdgeInsetsMake(47, 0, 0, 0));

    Method m = objc::class_getInstanceMethod(UIWindowScene::class_(), UIWindowScene::sel::_safeAreaInsetsForInterfaceOrientation);
    ASSERT_NE(m, nullptr);
    IMP previous = objc::method_getImplementation(m);
    int calls = 0;
    // The replacement calls the previous implementation and then overrides the top and bottom of
    // its result. It holds a reference to the local counter, so the previous implementation has to
    // be back in place before the test returns.
    objc::method_setImplementation(m, objc::imp_implementationWithBlock(
                                          UIWindowScene::sel::_safeAreaInsetsForInterfaceOrientation,
                                          [&calls, previous](UIWindowScene* self, long o) {
                                              ++calls;
                                              UIEdgeInsets i = objc::Imp<UIEdgeInsets(long)>(previous)(
                                                  self, UIWindowScene::sel::_safeAreaInsetsForInterfaceOrientation, o);
                                              i.top = 100;
                                              i.bottom = 20;
                                              return i;
                                          }));
    // Replacing a method marks no view as changed, so the window is marked by hand to make it ask
    // again. The new insets leave 844 - 100 - 20 = 724.
    t.window->setNeedsLayout();
    t.window->layoutIfNeeded();
    EXPECT_GT(calls, 0);
    EXPECT_EQ(v->frame(), CGRectMake(0, 100, 390, 724));
    objc::method_setImplementation(m, previous);

    // The status bar's default height is a floor for the top inset.
    Method bar = objc::class_getInstanceMethod(UIStatusBarManager::class_(),
                                               UIStatusBarManager::sel::defaultStatusBarHeightInOrientation);
    IMP barPrevious = objc::method_getImplementation(bar);
    // The scene's own insets are back by now, so the 60 meets a top inset of 47 and raises it. The
    // bottom inset stays 34, which leaves 844 - 60 - 34 = 750.
    objc::method_setImplementation(bar, objc::imp_implementationWithBlock(
                                            UIStatusBarManager::sel::defaultStatusBarHeightInOrientation,
                                            [](UIStatusBarManager*, long) { return CGFloat(60); }));
    t.window->setNeedsLayout();
    t.window->layoutIfNeeded();
    EXPECT_EQ(v->frame(), CGRectMake(0, 60, 390, 750));
    objc::method_setImplementation(bar, barPrevious);
    t.window->layoutIfNeeded();
    EXPECT_EQ(v->frame(), CGRectMake(0, 47, 390, 763));
}

TEST_F(ConstraintLayout, SceneReferenceBoundsReplacementSizesNewWindowsAndTheirSafeArea) {
    Method m = objc::class_getInstanceMethod(UIWindow::class_(), UIWindow::sel::_sceneReferenceBounds);
    ASSERT_NE(m, nullptr);
    IMP previous = objc::method_getImplementation(m);
    // Replaces just the size and keeps the origin the previous implementation gives. The window
    // below must be created after this, since it takes its initial frame from the replaced method.
    objc::method_setImplementation(m, objc::imp_implementationWithBlock(UIWindow::sel::_sceneReferenceBounds,
                                                                        [previous](UIWindow* self) {
                                                                            CGRect r = objc::Imp<CGRect()>(previous)(
                                                                                self, UIWindow::sel::_sceneReferenceBounds);
                                                                            r.size = CGSizeMake(375, 667);
                                                                            return r;
                                                                        }));
    Ref<UIWindow> w = ref_cast<UIWindow>(objc::init(UIWindow::alloc(), UIWindow::sel::initWithWindowScene,
                                                    static_cast<NSObject*>(t.scene.get())));
    EXPECT_EQ(w->frame(), CGRectMake(0, 0, 375, 667));
    EXPECT_EQ(w->safeAreaInsets(), UIEdgeInsetsMake(47, 0, 34, 0));
    // The old window (390 x 844) now reaches beyond the reference bottom: the whole inset applies,
    // and a window whose bottom lies inside the unsafe strip gets what is left of it.
    w->setFrame(CGRectMake(0, 0, 375, 650));
    // The bottom strip begins at 667 - 34 = 633. A window that ends at 650 covers 650 - 633 = 17
    // points of it, and these become its bottom inset.
    EXPECT_EQ(w->safeAreaInsets(), UIEdgeInsetsMake(47, 0, 17, 0));
    // The method belongs to the class, so a replacement left in place would also size the windows
    // of later tests.
    objc::method_setImplementation(m, previous);
}

// A controller's root view keeps at least the system's minimum side margins (16 points on a phone)
// unless its controller opts out; other views keep the margins they are given.
struct RootMarginsCase {
    const char* what;
    bool optOut;
    // Tells margins that were left alone from margins set to zero. When false, `margins` is
    // ignored and the default of 8 applies.
    bool set;
    UIEdgeInsets margins;  // set on the root view when `set`
    CGFloat left, right;   // the root view's effective side margins
};

// The minimum lifts a side and does not add to it: 4 and 0 both become 16, while 20 and 30 stay.
// With the opt-out, 4 and 0 remain. The four values are in the order top, left, bottom, right.
const RootMarginsCase kRootMarginsCases[] = {
    {"the default margins rise to the minimum", false, false, {}, 16, 16},
    {"smaller margins rise to the minimum", false, true, {20, 4, 0, 0}, 16, 16},
    {"larger margins stay", false, true, {0, 20, 0, 30}, 20, 30},
    {"a controller that opts out keeps the default", true, false, {}, 8, 8},
    {"a controller that opts out keeps smaller margins", true, true, {0, 4, 0, 0}, 4, 0},
};

class RootViewMargins : public ::testing::TestWithParam<RootMarginsCase> {
protected:
    void TearDown() override { UIKitTesting::reset(); }
};

TEST_P(RootViewMargins, FollowTheSystemMinimum) {
    const RootMarginsCase& c = GetParam();
    UIKitTesting::TestWindow t = UIKitTesting::makeWindow();
    // The two branches create different types, so the first is converted to the base reference to
    // give the expression one type.
    Ref<UIViewController> vc = c.optOut ? Ref<UIViewController>(MarginsOptOutVC::new_()) : UIViewController::new_();
    UIView* root = vc->view();
    if (c.set) root->setLayoutMargins(c.margins);
    // Placed at y 200, clear of the status bar, as a plain subview of the root. It shows that the
    // minimum is not passed down to descendants.
    Ref<UIView> plain = makeView(CGRectMake(0, 200, 100, 100));
    root->addSubview(plain);
    t.window->setRootViewController(vc);
    t.window->layoutIfNeeded();
    UIEdgeInsets m = root->layoutMargins();
    UIEdgeInsets safe = root->safeAreaInsets();
    EXPECT_EQ(m.left, c.left);
    EXPECT_EQ(m.right, c.right);
    // The system minimum covers the sides alone. The top is the given value, or the default of 8,
    // plus the safe area: 20 set under a 47-point inset gives 67, and a top of 0 is not raised to
    // 16.
    EXPECT_EQ(m.top, (c.set ? c.margins.top : 8) + safe.top) << "top and bottom keep what they are given";
    UIEdgeInsets own = plain->layoutMargins();
    EXPECT_EQ(own.left, 8) << "a view of no controller keeps its own";
    // What is laid out against the margins guide follows.
    CGRect guide = root->layoutMarginsGuide()->layoutFrame();
    EXPECT_EQ(guide.origin.x, c.left);
    EXPECT_EQ(CGRectGetMaxX(guide), root->bounds().size.width - c.right);
}

INSTANTIATE_TEST_SUITE_P(Table, RootViewMargins, ::testing::ValuesIn(kRootMarginsCases), test_support::NameFromWhat());
