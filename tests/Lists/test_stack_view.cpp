// UIStackView on the screen: frames of the arranged views for each distribution and alignment, and
// hidden arranged views.
#include "ListsTestSupport.h"

#include "CoreText/CTTextEngine.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UILabel.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIStackView.h"
#include "UIKit/UIViewController.h"

// A view with a fixed intrinsic size.
class ListsBox : public UIView {
    OBJC_CLASS(ListsBox, UIView)
public:
    // Handed back as it stands by intrinsicContentSize. Writing it tells the layout nothing, so
    // the tests set it before the box is first laid out.
    CGSize size_{};
};
namespace {
// Holds the override as a static function taking the box as self; the registration below installs
// it under UIView's own selector, so layout that asks any view for its intrinsic size gets size_
// from a box.
struct BoxImpl {
    static CGSize intrinsicContentSize(ListsBox* self) { return self->size_; }
};
}  // namespace
OBJC_IMPLEMENTATION(ListsBox) {
    objc::methods(cls, {objc::method<&BoxImpl::intrinsicContentSize>(UIView::sel::intrinsicContentSize)});
}

namespace {

// Activates constraints made on the spot.
void activate(const Ref<NSArray>& constraints) { NSLayoutConstraint::activateConstraints(constraints); }

struct Stack {
    // Declared first, so the harness exists before the stack is shown on it and is destroyed after
    // the references to the stack and boxes.
    host::ScreenHarness screen{*host::knownDeviceProfile("iPhone SE (3rd generation)")};
    Ref<UIStackView> stack;
    std::vector<Ref<ListsBox>> boxes;
    // Three boxes of 40 x 20, 60 x 30 and 80 x 40 in a 300 x 50 row, 10 apart; the middle one hugs
    // least.
    Stack(long axis = UILayoutConstraintAxisHorizontal) {
        Ref<NSMutableArray> views = NSMutableArray::array();
        for (CGSize s : {CGSize{40, 20}, CGSize{60, 30}, CGSize{80, 40}}) {
            Ref box = objc::ref_cast<ListsBox>(ListsBox::alloc()->initWithFrame(CGRectZero));
            // A vertical stack gets the sizes with width and height swapped, so the lengths along
            // the axis are 40, 60 and 80 either way and one set of expected numbers serves both
            // axes.
            box->size_ = axis == UILayoutConstraintAxisHorizontal ? s : CGSizeMake(s.height, s.width);
            boxes.push_back(box);
            views->addObject(box);
        }
        // Below the default hugging priority of 250 that the other two keep, so under the fill
        // distribution this box is the one to stretch. Without it the choice of which box grows
        // would be ambiguous.
        boxes[1]->setContentHuggingPriority(200, axis);
        stack = UIStackView::make(views);
        stack->setAxis(axis);
        stack->setSpacing(10);
        // The frame is fixed at 300 along the axis and 50 across, more than the boxes need, so
        // each distribution has spare room to hand out. The offset of 100 does not show in the
        // expected frames, which are in the stack's own coordinates.
        stack->setFrame(axis == UILayoutConstraintAxisHorizontal ? CGRectMake(0, 100, 300, 50) : CGRectMake(0, 100, 50, 300));
        screen.showView(stack, false);
    }
};

// Expected positions and lengths along the axis, one entry per box in order. For a vertical stack
// x is compared with the y origins and widths with the heights.
struct DistributionCase {
    const char* what;
    long distribution;
    std::vector<CGFloat> x, widths;
};

// Two gaps of 10 leave 280 of the 300 points. Fill gives the middle box 280 - 40 - 80 = 160.
// Proportional filling scales each length by 280 / 180, the natural lengths adding up to 180.
// Equal spacing keeps the lengths and splits the spare 120 into two gaps of 60, so the second box
// starts at 40 + 60 = 100. Equal centering puts the middle centre halfway between 20 and 260, at
// 140, so that box starts at 140 - 30 = 110 and the gaps are 70 and 50.
const DistributionCase kDistributions[] = {
    {"fill: the least hugging view grows", UIStackViewDistributionFill, {0, 50, 220}, {40, 160, 80}},
    {"fill equally", UIStackViewDistributionFillEqually, {0, 280.0 / 3 + 10, 2 * (280.0 / 3 + 10)}, {280.0 / 3, 280.0 / 3, 280.0 / 3}},
    {"fill proportionally", UIStackViewDistributionFillProportionally, {0, 40 * 280.0 / 180 + 10, 100 * 280.0 / 180 + 20},
     {40 * 280.0 / 180, 60 * 280.0 / 180, 80 * 280.0 / 180}},
    {"equal spacing", UIStackViewDistributionEqualSpacing, {0, 100, 220}, {40, 60, 80}},
    {"equal centering", UIStackViewDistributionEqualCentering, {0, 110, 220}, {40, 60, 80}},
};

class StackDistributions : public ::testing::TestWithParam<DistributionCase> {};

TEST_P(StackDistributions, ArrangedFramesAlongTheAxis) {
    const DistributionCase& c = GetParam();
    for (long axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
        // A new stack and screen for each axis, so no frames or constraints carry over from the
        // horizontal pass.
        Stack s(axis);
        s.stack->setDistribution(c.distribution);
        s.screen.layout();
        for (size_t i = 0; i < 3; ++i) {
            CGRect f = s.boxes[i]->frame();
            bool h = axis == UILayoutConstraintAxisHorizontal;
            EXPECT_NEAR(h ? f.origin.x : f.origin.y, c.x[i], 1e-9) << "axis " << axis << " view " << i;
            EXPECT_NEAR(h ? f.size.width : f.size.height, c.widths[i], 1e-9) << "axis " << axis << " view " << i;
            EXPECT_EQ(h ? f.size.height : f.size.width, 50) << "axis " << axis << " view " << i;  // fill alignment
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stack, StackDistributions, ::testing::ValuesIn(kDistributions), test_support::NameFromWhat());

// Whole frames in the stack's coordinates, since alignment decides both the position and the size
// across the axis.
struct AlignmentCase {
    const char* what;
    long alignment;
    std::vector<CGRect> frames;
};

// The x values are those of equal spacing. Across the 50-point height a box of height h keeps its
// height and sits at 0, (50 - h) / 2 or 50 - h: the 20-point box is at 0, 15 and 30.
const AlignmentCase kAlignments[] = {
    {"top", UIStackViewAlignmentTop, {{0, 0, 40, 20}, {100, 0, 60, 30}, {220, 0, 80, 40}}},
    {"center", UIStackViewAlignmentCenter, {{0, 15, 40, 20}, {100, 10, 60, 30}, {220, 5, 80, 40}}},
    {"bottom", UIStackViewAlignmentBottom, {{0, 30, 40, 20}, {100, 20, 60, 30}, {220, 10, 80, 40}}},
};

class StackAlignments : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(StackAlignments, ArrangedFramesAcrossTheAxis) {
    Stack s;
    // Equal spacing keeps the boxes at their natural widths, so the expected frames differ between
    // cases only in y.
    s.stack->setDistribution(UIStackViewDistributionEqualSpacing);
    s.stack->setAlignment(GetParam().alignment);
    s.screen.layout();
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rectText(s.boxes[i]->frame()), rectText(GetParam().frames[i])) << i;
}

INSTANTIATE_TEST_SUITE_P(Stack, StackAlignments, ::testing::ValuesIn(kAlignments), test_support::NameFromWhat());

TEST(StackHidden, AHiddenViewTakesNoRoomAndComesBack) {
    Stack s;
    s.stack->setDistribution(UIStackViewDistributionFillEqually);
    s.screen.layout();
    // Hiding takes away the box and one of the gaps: the two left share 300 - 10 = 290, 145 each,
    // and the last starts at 145 + 10 = 155. The box stays an arranged view, so showing it again
    // restores the three equal shares without inserting it anew.
    s.boxes[1]->setHidden(true);
    s.screen.layout();
    EXPECT_EQ(rectText(s.boxes[0]->frame()), rectText(CGRectMake(0, 0, 145, 50)));
    EXPECT_EQ(rectText(s.boxes[2]->frame()), rectText(CGRectMake(155, 0, 145, 50)));
    s.boxes[1]->setHidden(false);
    s.screen.layout();
    EXPECT_NEAR(s.boxes[2]->frame().origin.x, 2 * (280.0 / 3 + 10), 1e-9);
}

TEST(StackFittingSize, TheArrangementSizesTheStack) {
    Stack s;
    // Replaces the general spacing of 10 after the first box only; the gap between the second and
    // third stays 10.
    objc::send(s.stack.get(), UIStackView::sel::setCustomSpacing_afterView, CGFloat(30), static_cast<UIView*>(s.boxes[0].get()));
    EXPECT_EQ(NSStringFromCGSize(s.stack->intrinsicContentSize())->utf8(), "{-1, -1}");  // none of its own
    // 180 + 30 + 10 along, the broadest view across.
    EXPECT_EQ(NSStringFromCGSize(s.stack->systemLayoutSizeFittingSize(UILayoutFittingCompressedSize))->utf8(), "{220, 40}");
    // The margins are top 1, left 2, bottom 3, right 4. They count only once the arrangement is
    // made relative to them, and then add 2 + 4 to the width and 1 + 3 to the height: 226 by 44.
    s.stack->setLayoutMargins(UIEdgeInsetsMake(1, 2, 3, 4));
    objc::send(s.stack.get(), UIStackView::sel::setLayoutMarginsRelativeArrangement, true);
    EXPECT_EQ(NSStringFromCGSize(s.stack->systemLayoutSizeFittingSize(UILayoutFittingCompressedSize))->utf8(), "{226, 44}");
}

// Arranged views also answer to the application's own constraints, solved with the stack's: a row of
// labels, fixed widths and two spacers, whose bar is centred on the safe area (and not on the row).
TEST(StackWithConstraints, ArrangedViewsFollowTheirOwnConstraintsToo) {
    for (const char* device : {"iPhone SE (3rd generation)", "iPhone 14"}) {
        host::ScreenHarness screen{*host::knownDeviceProfile(device)};
        Ref<UIViewController> vc = UIViewController::new_();
        UIView* root = vc->view();
        auto label = [](const char* text, long alignment) {
            Ref<UILabel> l = UILabel::new_();
            Ref<NSString> t = NSStr(text);
            l->setText(t);
            l->setTextAlignment(alignment);
            return l;
        };
        Ref<UILabel> lorem = label("Lorem Ipsum", NSTextAlignmentLeft), n145 = label("145", NSTextAlignmentRight);
        Ref<UILabel> veni = label("veni vidi vici", NSTextAlignmentLeft), n32 = label("32", NSTextAlignmentRight);
        // The spacers have no intrinsic size and no constraints of their own, so their widths are
        // free. The texts on the two sides differ in length, and the spacers take up the
        // difference that lets the bar sit at the centre.
        Ref<UIView> bar = UIView::new_(), spacer1 = UIView::new_(), spacer2 = UIView::new_();
        Ref<UIColor> black = UIColor::blackColor();
        bar->setBackgroundColor(black);
        Ref<UIStackView> row = UIStackView::make(NSArray::of(lorem, n145, spacer1, bar, spacer2, veni, n32));
        row->setAxis(UILayoutConstraintAxisHorizontal);
        row->setAlignment(UIStackViewAlignmentCenter);
        row->setSpacing(5);
        // The column's default fill alignment stretches the row to the column's width, which is
        // tied to the margins below; that is how the row comes to have a definite width to fill.
        Ref<UIStackView> column = UIStackView::make(NSArray::of(row));
        column->setAxis(UILayoutConstraintAxisVertical);
        // The column must be in the root before the constraints are activated, because they tie it
        // and the bar to the root's guides and need a common ancestor.
        root->addSubview(column);
        // Done by hand because the root is no stack: left on, the column's autoresizing mask would
        // become constraints that compete with the ones below. The arranged views need no such
        // call.
        column->setTranslatesAutoresizingMaskIntoConstraints(false);
        UILayoutGuide* margins = root->layoutMarginsGuide();
        activate(NSArray::of(
            column->centerYAnchor()->constraintEqualToAnchor(margins->centerYAnchor()),
            column->centerXAnchor()->constraintEqualToAnchor(margins->centerXAnchor()),
            column->widthAnchor()->constraintEqualToAnchor(margins->widthAnchor()),
            row->heightAnchor()->constraintEqualToConstant(20), n145->widthAnchor()->constraintEqualToConstant(40),
            n32->widthAnchor()->constraintEqualToConstant(40), bar->widthAnchor()->constraintEqualToConstant(2),
            bar->heightAnchor()->constraintEqualToConstant(20),
            bar->centerXAnchor()->constraintEqualToAnchor(root->safeAreaLayoutGuide()->centerXAnchor())));
        screen.showViewController(vc);
        screen.layout();
        EXPECT_FALSE(lorem->translatesAutoresizingMaskIntoConstraints()) << "the stack turns translation off";
        CGRect safe = root->safeAreaLayoutGuide()->layoutFrame(), m = margins->layoutFrame();
        // The bar's frame is in the row's coordinates, two levels down, so it is converted to the
        // root's before it is compared with the safe area.
        CGRect barInRoot = bar->convertRectToView(bar->bounds(), root);
        EXPECT_NEAR(CGRectGetMidX(barInRoot), CGRectGetMidX(safe), 1e-6) << device;
        EXPECT_NEAR(column->frame().size.width, m.size.width, 1e-6) << device;
        EXPECT_NEAR(column->frame().origin.x, m.origin.x, 1e-6) << device;
        EXPECT_EQ(row->frame().size.height, 20);
        EXPECT_EQ(n145->frame().size.width, 40);
        EXPECT_EQ(n32->frame().size.width, 40);
        // In order, 5 apart, filling the row; labels centred across it, the spacers of no height.
        std::vector<UIView*> order{lorem.get(), n145.get(), spacer1.get(), bar.get(), spacer2.get(), veni.get(), n32.get()};
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_NEAR(order[i]->frame().origin.x, CGRectGetMaxX(order[i - 1]->frame()) + 5, 1e-6) << device << " " << i;
        EXPECT_NEAR(CGRectGetMaxX(n32->frame()), row->bounds().size.width, 1e-6);
        // Half of the row's fixed height of 20.
        EXPECT_NEAR(CGRectGetMidY(lorem->frame()), 10, 1e-6);
        EXPECT_EQ(spacer1->frame().size.height, 0);
        EXPECT_GT(spacer1->frame().size.width + spacer2->frame().size.width, 0);
    }
}

// Views inserted at the front after the stacks were placed come first, in both nested stacks.
TEST(StackInsertion, InsertedViewsComeFirstAndTheNestedStacksSizeEachOther) {
    host::ScreenHarness screen{*host::knownDeviceProfile("iPhone 14")};
    Ref<UIViewController> vc = UIViewController::new_();
    UIView* root = vc->view();
    Ref<ListsBox> image1 = objc::ref_cast<ListsBox>(ListsBox::alloc()->initWithFrame(CGRectZero));
    image1->size_ = CGSizeMake(120, 80);
    Ref<ListsBox> image2 = objc::ref_cast<ListsBox>(ListsBox::alloc()->initWithFrame(CGRectZero));
    image2->size_ = CGSizeMake(120, 80);
    Ref<ListsBox> label = objc::ref_cast<ListsBox>(ListsBox::alloc()->initWithFrame(CGRectZero));
    label->size_ = CGSizeMake(100, 20);
    Ref<UIStackView> inner = UIStackView::make(NSArray::of(image1));
    inner->setAxis(UILayoutConstraintAxisVertical);
    Ref<UIStackView> outer = UIStackView::make(NSArray::of(inner));
    root->addSubview(outer);
    outer->setTranslatesAutoresizingMaskIntoConstraints(false);
    activate(NSArray::of(
        outer->centerYAnchor()->constraintEqualToAnchor(root->layoutMarginsGuide()->centerYAnchor()),
        outer->centerXAnchor()->constraintEqualToAnchor(root->layoutMarginsGuide()->centerXAnchor())));
    // The outer stack already has its superview and active centring constraints here, so both
    // insertions must rework an existing arrangement. Index 0 puts the new view ahead of the one
    // given to make.
    objc::send(outer.get(), UIStackView::sel::insertArrangedSubview_atIndex, static_cast<UIView*>(image2.get()), 0ul);
    objc::send(inner.get(), UIStackView::sel::insertArrangedSubview_atIndex, static_cast<UIView*>(label.get()), 0ul);
    screen.showViewController(vc);
    screen.layout();
    ASSERT_EQ(outer->arrangedSubviews()->count(), 2u);
    EXPECT_EQ(outer->arrangedSubviews()->objectAtIndex(0), image2.get());
    EXPECT_EQ(inner->arrangedSubviews()->objectAtIndex(0), label.get());
    // The inner column is 20 + 80 = 100 tall and as wide as its broadest view, 120. Beside the
    // 120-point image, with no spacing set, that makes 240 by 100. Nothing else fixes the outer
    // stack's size, as its own constraints only centre it.
    EXPECT_EQ(rectText(outer->bounds()), "{{0, 0}, {240, 100}}");
    EXPECT_EQ(rectText(image2->frame()), "{{0, 0}, {120, 100}}");  // fills the row's height
    EXPECT_EQ(rectText(inner->frame()), "{{120, 0}, {120, 100}}");
    // Stretched from its natural width of 100 to the column's 120 by fill alignment.
    EXPECT_EQ(rectText(label->frame()), "{{0, 0}, {120, 20}}");
    EXPECT_EQ(rectText(image1->frame()), "{{0, 20}, {120, 80}}");
    CGRect m = root->layoutMarginsGuide()->layoutFrame();
    EXPECT_NEAR(CGRectGetMidX(outer->frame()), CGRectGetMidX(m), 1e-6);
    EXPECT_NEAR(CGRectGetMidY(outer->frame()), CGRectGetMidY(m), 1e-6);
    // The arrangement is the stack's own constraints, named as the platform names them.
    bool named = false;
    Ref<NSArray> installed = outer->constraints();
    // A constraint may have no identifier, so that is tested before the text is read. One match is
    // enough.
    for (NSLayoutConstraint* c : installed->of<NSLayoutConstraint>())
        named |= c->identifier() && c->identifier()->utf8() == "UISV-canvas-connection";
    EXPECT_TRUE(named);
}

}  // namespace
