// UIStackView on the screen: frames of the arranged views for each distribution and alignment, and
// hidden arranged views.
#include "ListsTestSupport.h"

#include "UIKit/UIStackView.h"

// A view with a fixed intrinsic size.
class ListsBox : public UIView {
    OBJC_CLASS(ListsBox, UIView)
public:
    CGSize size_{};
};
namespace {
struct BoxImpl {
    static CGSize intrinsicContentSize(ListsBox* self) { return self->size_; }
};
}  // namespace
OBJC_IMPLEMENTATION(ListsBox) {
    objc::methods(cls, {objc::method<&BoxImpl::intrinsicContentSize>(UIView::sel::intrinsicContentSize)});
}

namespace {

std::string rectText(CGRect r) { return NSStringFromCGRect(r)->utf8(); }

struct Stack {
    host::ScreenHarness screen{*host::knownDeviceProfile("iPhone SE (3rd generation)")};
    Ref<UIStackView> stack;
    std::vector<Ref<ListsBox>> boxes;
    // Three boxes of 40 x 20, 60 x 30 and 80 x 40 in a 300 x 50 row, 10 apart; the middle one hugs
    // least.
    Stack(long axis = UILayoutConstraintAxisHorizontal) {
        Ref<NSMutableArray> views = NSMutableArray::array();
        for (CGSize s : {CGSize{40, 20}, CGSize{60, 30}, CGSize{80, 40}}) {
            Ref box = objc::ref_cast<ListsBox>(ListsBox::alloc()->initWithFrame(CGRectZero));
            box->size_ = axis == UILayoutConstraintAxisHorizontal ? s : CGSizeMake(s.height, s.width);
            boxes.push_back(box);
            views->addObject(box);
        }
        boxes[1]->setContentHuggingPriority(200, axis);
        stack = UIStackView::make(views);
        stack->setAxis(axis);
        stack->setSpacing(10);
        stack->setFrame(axis == UILayoutConstraintAxisHorizontal ? CGRectMake(0, 100, 300, 50) : CGRectMake(0, 100, 50, 300));
        screen.showView(stack, false);
    }
};

struct DistributionCase {
    const char* what;
    long distribution;
    std::vector<CGFloat> x, widths;
};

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

struct AlignmentCase {
    const char* what;
    long alignment;
    std::vector<CGRect> frames;
};

const AlignmentCase kAlignments[] = {
    {"top", UIStackViewAlignmentTop, {{0, 0, 40, 20}, {100, 0, 60, 30}, {220, 0, 80, 40}}},
    {"center", UIStackViewAlignmentCenter, {{0, 15, 40, 20}, {100, 10, 60, 30}, {220, 5, 80, 40}}},
    {"bottom", UIStackViewAlignmentBottom, {{0, 30, 40, 20}, {100, 20, 60, 30}, {220, 10, 80, 40}}},
};

class StackAlignments : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(StackAlignments, ArrangedFramesAcrossTheAxis) {
    Stack s;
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
    s.boxes[1]->setHidden(true);
    s.screen.layout();
    EXPECT_EQ(rectText(s.boxes[0]->frame()), rectText(CGRectMake(0, 0, 145, 50)));
    EXPECT_EQ(rectText(s.boxes[2]->frame()), rectText(CGRectMake(155, 0, 145, 50)));
    s.boxes[1]->setHidden(false);
    s.screen.layout();
    EXPECT_NEAR(s.boxes[2]->frame().origin.x, 2 * (280.0 / 3 + 10), 1e-9);
}

TEST(StackIntrinsicSize, TheArrangementSizesTheStack) {
    Stack s;
    objc::send(s.stack.get(), UIStackView::sel::setCustomSpacing_afterView, CGFloat(30), static_cast<UIView*>(s.boxes[0].get()));
    EXPECT_EQ(NSStringFromCGSize(s.stack->intrinsicContentSize())->utf8(), "{220, 40}");  // 180 + 30 + 10 along, 40 across
    s.stack->setLayoutMargins(UIEdgeInsetsMake(1, 2, 3, 4));
    objc::send(s.stack.get(), UIStackView::sel::setLayoutMarginsRelativeArrangement, true);
    EXPECT_EQ(NSStringFromCGSize(s.stack->intrinsicContentSize())->utf8(), "{226, 44}");
}

}  // namespace
