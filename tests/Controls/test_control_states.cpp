// Controls on a screen: each control's states and the pixels each state draws (a table), the
// interactions that change their values and send valueChanged, weak targets and UIAction handlers.
#include "ControlsTestSupport.h"

#include "UIKit/UIGraphics.h"
#include "support/TestNames.h"

using namespace controls_test;

// Builds the four action methods from one lambda that differs only in the name it records. The
// inner lambda keeps the bare pointer, which stays valid because the names passed in are string
// literals. A tapped switch, for example, appends "valueChanged UISwitch".
OBJC_IMPLEMENTATION(KZTControlsController) {
    auto record = [](const char* name) {
        return [name](KZTControlsController* self, id sender) {
            self->received.push_back(std::string(name) + " " + objc::class_getName(objc::object_getClass(sender)));
        };
    };
    objc::addMethod(cls, valueChanged, record("valueChanged"));
    objc::addMethod(cls, tapped, record("tapped"));
    objc::addMethod(cls, swiped, record("swiped"));
    objc::addMethod(cls, editingEvent, record("editingEvent"));
}

namespace {

// One opaque colour at scale 1. Stretched over a button as its background it stays that colour
// throughout, so a probe does not depend on how the image is scaled.
Ref<UIImage> solid(const Ref<UIColor>& color, CGSize size = CGSizeMake(8, 8)) {
    UIGraphicsBeginImageContextWithOptions(size, true, 1);
    color->setFill();
    UIRectFill(CGRectMake(0, 0, size.width, size.height));
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// One state of one control: how to make and put it in the state, where to look, what to see.
struct StateCase {
    const char* what;
    // Called inside the test body, so each case gets a fresh control and the table itself creates
    // none while it is being initialised.
    std::function<Ref<UIControl>()> make;
    // A width of 0 asks the test to use the control's intrinsic size, for both width and height;
    // the origin is kept.
    CGRect frame;
    // Runs once the control is on screen, so it tests a change of state and not only a first
    // drawing.
    std::function<void(UIControl*)> setState;
    // Compared for equality, so an extra state bit fails the case too. A switch that is on still
    // expects the normal state: being on is its value, not the selected state.
    unsigned long expectedState;
    CGPoint probe;  // in the control's coordinates
    // The colour expected at the probe, matched within 12 per channel.
    int r, g, b;
};

// Each state has a colour of its own, so a single pixel tells which state's image was drawn.
Ref<UIButton> customButtonWithBackgrounds() {
    Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeCustom);
    b->setBackgroundImage(solid(UIColor::redColor()), UIControlStateNormal);
    b->setBackgroundImage(solid(UIColor::greenColor()), UIControlStateHighlighted);
    b->setBackgroundImage(solid(UIColor::grayColor()), UIControlStateDisabled);
    b->setBackgroundImage(solid(UIColor::blueColor()), UIControlStateSelected);
    return b;
}

// The value is a fraction of the default range, 0 to 1. With a thumb 28 points wide on a 200-point
// slider, 0.75 puts the thumb's centre at 14 + 0.75 * 172 = 143, well past the probe at 10. At
// 0.25 it is at 57, well before the probe at 190.
Ref<UISlider> coloredSlider(float value) {
    Ref<UISlider> s = ref_cast<UISlider>(UISlider::alloc()->initWithFrame(CGRectZero));
    s->setMinimumTrackTintColor(UIColor::redColor());
    s->setMaximumTrackTintColor(UIColor::blueColor());
    s->setValue(value);
    return s;
}

Ref<UISegmentedControl> segments(long selected) {
    Ref<UISegmentedControl> s = UISegmentedControl::withItems(NSArray::of("One"_ns, "Two"_ns, "Three"_ns));
    s->setSelectedSegmentTintColor(UIColor::redColor());
    // A negative index leaves the control with no selection. With index 1 in a width of 240 the
    // selected segment runs from 80 to 160, so the probe at x 84 falls in it and the one at 12 in
    // the first segment.
    if (selected >= 0) s->setSelectedSegmentIndex(selected);
    return s;
}

Ref<UIPageControl> pages(long current) {
    Ref<UIPageControl> p = ref_cast<UIPageControl>(UIPageControl::alloc()->initWithFrame(CGRectZero));
    // The number of pages has to come first, because the current page is held within it: set on a
    // control that has no pages yet, page 1 would not stick.
    p->setNumberOfPages(3);
    p->setCurrentPage(current);
    objc::send(p.get(), UIPageControl::sel::setCurrentPageIndicatorTintColor, UIColor::redColor());
    objc::send(p.get(), UIPageControl::sel::setPageIndicatorTintColor, UIColor::blueColor());
    return p;
}

// For rows that test the control as made. The test calls setState for each row, and an empty
// std::function would throw there.
auto noChange = [](UIControl*) {};

// A system button showing a 20-point square template image, tinted red.
Ref<UIControl> systemButtonWithTemplateImage() {
    // Not opaque, since a template image is drawn from its alpha alone. The fill gives full alpha
    // over the square and its black is discarded, so red on screen can come only from the tint.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(20, 20), false, 1);
    UIColor::blackColor()->setFill();
    UIRectFill(CGRectMake(0, 0, 20, 20));
    Ref<UIImage> square = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeSystem);
    b->setImage(square->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate), UIControlStateNormal);
    b->setTintColor(UIColor::redColor());
    return b;
}

// Probes sit where one part of the control shows by itself. The template image, 20 points square
// in a 60 by 40 button, covers 20 to 40 across and 10 to 30 down, so {30, 20} is its centre. With
// three page dots in 64 points the middle one is at x 32 and its neighbour at 16.
const StateCase kStateCases[] = {
    {"custom button normal", [] { return Ref<UIControl>(customButtonWithBackgrounds()); }, CGRectMake(20, 100, 100, 40), noChange,
     UIControlStateNormal, {50, 20}, 255, 0, 0},
    {"custom button highlighted", [] { return Ref<UIControl>(customButtonWithBackgrounds()); }, CGRectMake(20, 100, 100, 40),
     [](UIControl* c) { c->setHighlighted(true); }, UIControlStateHighlighted, {50, 20}, 0, 255, 0},
    {"custom button disabled", [] { return Ref<UIControl>(customButtonWithBackgrounds()); }, CGRectMake(20, 100, 100, 40),
     [](UIControl* c) { c->setEnabled(false); }, UIControlStateDisabled, {50, 20}, 128, 128, 128},
    {"custom button selected", [] { return Ref<UIControl>(customButtonWithBackgrounds()); }, CGRectMake(20, 100, 100, 40),
     [](UIControl* c) { c->setSelected(true); }, UIControlStateSelected, {50, 20}, 0, 0, 255},
    {"system button draws its template image in its tint", systemButtonWithTemplateImage, CGRectMake(20, 100, 60, 40), noChange,
     UIControlStateNormal, {30, 20}, 255, 0, 0},
    {"system button disabled draws its template image grey", systemButtonWithTemplateImage, CGRectMake(20, 100, 60, 40),
     [](UIControl* c) { c->setEnabled(false); }, UIControlStateDisabled, {30, 20}, 142, 142, 147},
    {"system button enabled again draws its template image in its tint", systemButtonWithTemplateImage,
     CGRectMake(20, 100, 60, 40),
     [](UIControl* c) {
         // Off and on again: the grey of the disabled state must not stay behind when the button
         // returns to normal.
         c->setEnabled(false);
         c->setEnabled(true);
     },
     UIControlStateNormal, {30, 20}, 255, 0, 0},
    {"switch off shows the grey track", [] { return Ref<UIControl>(ref_cast<UISwitch>(UISwitch::alloc()->initWithFrame(CGRectZero))); },
     CGRectMake(20, 100, 0, 0), noChange, UIControlStateNormal, {42, 15}, 229, 229, 234},
    {"switch on shows the on tint",
     [] {
         // Turned on, the thumb moves to the right end, so x 8 of the 51 points is bare track. The
         // case for off looks at x 42 for the same reason, the thumb then being at the left.
         Ref<UISwitch> s = ref_cast<UISwitch>(UISwitch::alloc()->initWithFrame(CGRectZero));
         s->setOn(true);
         return Ref<UIControl>(s);
     },
     CGRectMake(20, 100, 0, 0), noChange, UIControlStateNormal, {8, 15}, 52, 199, 89},
    {"switch on and disabled draws at half opacity",
     [] {
         // Half opacity averages the on colour with the white root view: (52 + 255) / 2 is about
         // 153, (199 + 255) / 2 is 227 and (89 + 255) / 2 is 172.
         Ref<UISwitch> s = ref_cast<UISwitch>(UISwitch::alloc()->initWithFrame(CGRectZero));
         s->setOn(true);
         return Ref<UIControl>(s);
     },
     CGRectMake(20, 100, 0, 0), [](UIControl* c) { c->setEnabled(false); }, UIControlStateDisabled, {8, 15}, 153, 227, 172},
    {"slider draws the minimum track before the thumb", [] { return Ref<UIControl>(coloredSlider(0.75f)); },
     CGRectMake(20, 100, 200, 31), noChange, UIControlStateNormal, {10, 15}, 255, 0, 0},
    {"slider draws the maximum track after the thumb", [] { return Ref<UIControl>(coloredSlider(0.25f)); },
     CGRectMake(20, 100, 200, 31), noChange, UIControlStateNormal, {190, 15}, 0, 0, 255},
    {"segmented control draws the selected segment in its tint", [] { return Ref<UIControl>(segments(1)); },
     CGRectMake(20, 100, 240, 32), noChange, UIControlStateNormal, {84, 5}, 255, 0, 0},
    {"segmented control draws the others on the light track", [] { return Ref<UIControl>(segments(1)); },
     CGRectMake(20, 100, 240, 32), noChange, UIControlStateNormal, {12, 5}, 245, 245, 245},
    {"page control draws the current page's dot in its colour", [] { return Ref<UIControl>(pages(1)); },
     CGRectMake(20, 100, 64, 26), noChange, UIControlStateNormal, {32, 13}, 255, 0, 0},
    {"page control draws the other dots in theirs", [] { return Ref<UIControl>(pages(1)); },
     CGRectMake(20, 100, 64, 26), noChange, UIControlStateNormal, {16, 13}, 0, 0, 255},
};

class ControlStateRendering : public ::testing::TestWithParam<StateCase> {};

// Each row passes through the same steps: make, place, change the state, lay out again, then
// compare the state and one pixel. The second layout lets the control apply its new state before
// the rendering is taken.
TEST_P(ControlStateRendering, StateAndPixels) {
    const StateCase& c = GetParam();
    Screen screen;
    Ref<UIControl> control = c.make();
    CGRect frame = c.frame;
    // For a switch this replaces the empty size with 51 by 31.
    if (frame.size.width == 0) frame.size = control->intrinsicContentSize();
    screen.place(control, frame);
    c.setState(control);
    screen.harness.layout();
    EXPECT_EQ(control->state(), c.expectedState);
    // A nil view means window coordinates, which is what the pixel reading takes. For a control at
    // (20, 100) the probe {50, 20} becomes (70, 120), pixel (140, 240) at 2x.
    CGPoint p = control->convertPointToView(c.probe, nullptr);
    CGPixelRGBA px = screen.pixel(p.x, p.y);
    EXPECT_TRUE(near(px, c.r, c.g, c.b)) << describe(px);
}

INSTANTIATE_TEST_SUITE_P(Table, ControlStateRendering, ::testing::ValuesIn(kStateCases), test_support::NameFromWhat());

class ControlsOnScreen : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the list of received actions starts empty
    // every time.
    Screen screen;
    template <class C>
    C* add(const Ref<C>& control, CGRect frame, const char* identifier) {
        // The identifier is how the harness finds the control later, so it must differ between the
        // controls of one test.
        Ref<NSString> ident = NSStr(identifier);
        control->setAccessibilityIdentifier(ident);
        control->addTarget(screen.controller, valueChanged.sel(), UIControlEventValueChanged);
        return screen.place(control, frame);
    }
    // A tap that fails is recorded with the harness's message but does not stop the test; the
    // checks after it then fail as well.
    bool tap(const char* identifier) {
        std::string error;
        bool ok = screen.harness.tap(host::ElementQuery::withIdentifier(identifier), &error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
};

// One controller is the target of all five controls, so its list also proves the order of the
// reports and that none of the controls reports twice for one tap.
TEST_F(ControlsOnScreen, TapsChangeValuesAndSendValueChanged) {
    Ref<UISwitch> sw = ref_cast<UISwitch>(UISwitch::alloc()->initWithFrame(CGRectZero));
    add(sw, CGRectMake(20, 80, 0, 0), "switch");
    // The frame given was empty, yet the switch must take its own fixed size.
    EXPECT_TRUE(CGSizeEqualToSize(sw->bounds().size, CGSizeMake(51, 31)));
    tap("switch");
    EXPECT_TRUE(sw->isOn());

    Ref<UIStepper> stepper = ref_cast<UIStepper>(UIStepper::alloc()->initWithFrame(CGRectZero));
    add(stepper, CGRectMake(20, 140, 94, 32), "stepper");
    screen.harness.tap(host::ElementQuery::withIdentifier("stepper"));  // the centre: the plus half
    EXPECT_EQ(stepper->value(), 1);

    Ref<UISegmentedControl> seg = UISegmentedControl::withItems(NSArray::of("A"_ns, "B"_ns));
    add(seg, CGRectMake(20, 200, 200, 32), "segments");
    tap("segments");  // the centre: the second segment begins there
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);

    Ref<UIPageControl> pc = ref_cast<UIPageControl>(UIPageControl::alloc()->initWithFrame(CGRectZero));
    // Needed before the tap: without further pages there would be nothing to advance to.
    pc->setNumberOfPages(4);
    add(pc, CGRectMake(20, 260, 200, 26), "pages");
    tap("pages");  // the centre is the trailing half's start: one page on
    EXPECT_EQ(pc->currentPage(), 1);

    Ref<UISlider> slider = ref_cast<UISlider>(UISlider::alloc()->initWithFrame(CGRectZero));
    add(slider, CGRectMake(20, 320, 300, 31), "slider");
    std::string error;
    ASSERT_TRUE(screen.harness.swipe(host::ElementQuery::withIdentifier("slider"), CGVector{100, 0}, &error)) << error;
    // The swipe starts at the slider's centre, which stands for 0.5. The thumb's 28 points leave
    // 272 of travel, so 100 points to the right add 100 / 272, about 0.368, and the value ends
    // near 0.868.
    EXPECT_NEAR(slider->value(), 0.5 + 100.0 / (300 - 28), 0.01);

    std::vector<std::string> got = screen.controller->received;
    // An ASSERT, because the slices below step four entries past begin(), which would be undefined
    // on a shorter list. The 14 are 4 taps and 10 moves.
    ASSERT_EQ(got.size(), 14u) << "four taps, then one report per move of the continuous slider";
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 4),
              (std::vector<std::string>{"valueChanged UISwitch", "valueChanged UIStepper", "valueChanged UISegmentedControl",
                                        "valueChanged UIPageControl"}));
    EXPECT_EQ(std::vector<std::string>(got.begin() + 4, got.end()), std::vector<std::string>(10, "valueChanged UISlider"));

    // A slider that is not continuous reports once, when the touch ends.
    screen.controller->received.clear();
    objc::send(slider, UISlider::sel::setContinuous, false);
    ASSERT_TRUE(screen.harness.swipe(host::ElementQuery::withIdentifier("slider"), CGVector{-60, 0}, &error)) << error;
    EXPECT_EQ(screen.controller->received, std::vector<std::string>{"valueChanged UISlider"});
}

// Values are held within their limits both when set in code and when a limit moves past the
// current value. The stepper is driven by taps, the slider and page control by their setters
// alone.
TEST_F(ControlsOnScreen, ValuesStayWithinTheirBounds) {
    Ref<UIStepper> stepper = ref_cast<UIStepper>(UIStepper::alloc()->initWithFrame(CGRectZero));
    objc::send(stepper.get(), UIStepper::sel::setMaximumValue, 2.0);
    stepper->setValue(2);
    add(stepper, CGRectMake(20, 140, 94, 32), "stepper");
    tap("stepper");
    EXPECT_EQ(stepper->value(), 2) << "no wrapping: the plus half does nothing at the maximum";
    EXPECT_TRUE(screen.controller->received.empty());
    // With wrapping on, the same tap at the maximum goes round to the minimum, 0 by default.
    objc::send(stepper.get(), UIStepper::sel::setWraps, true);
    tap("stepper");
    EXPECT_EQ(stepper->value(), 0);

    Ref<UISlider> slider = ref_cast<UISlider>(UISlider::alloc()->initWithFrame(CGRectZero));
    // Above the default maximum of 1, so the value is cut to 1.
    slider->setValue(7);
    EXPECT_EQ(slider->value(), 1);
    // Lowering the maximum must pull the value down with it. 0.5 is exact in binary, so an
    // equality check is enough.
    slider->setMaximumValue(0.5f);
    EXPECT_EQ(slider->value(), 0.5f);

    Ref<UIPageControl> pc = ref_cast<UIPageControl>(UIPageControl::alloc()->initWithFrame(CGRectZero));
    pc->setNumberOfPages(2);
    // Pages count from 0, so the last of two is page 1, and dropping to a single page moves the
    // current page back to 0.
    pc->setCurrentPage(5);
    EXPECT_EQ(pc->currentPage(), 1);
    pc->setNumberOfPages(1);
    EXPECT_EQ(pc->currentPage(), 0);
    // Takes effect at once in both directions: the control hides with its one page and shows again
    // when the count becomes 3.
    objc::send(pc.get(), UIPageControl::sel::setHidesForSinglePage, true);
    EXPECT_TRUE(pc->isHidden());
    pc->setNumberOfPages(3);
    EXPECT_FALSE(pc->isHidden());
}

TEST_F(ControlsOnScreen, TargetsAreWeakAndActionsRunWithTheControlAsSender) {
    Ref<UISwitch> sw = ref_cast<UISwitch>(UISwitch::alloc()->initWithFrame(CGRectZero));
    add(sw, CGRectMake(20, 80, 0, 0), "switch");
    {
        // The end of the block drops the test's reference to this second controller, so the tap
        // meets a registered target that is gone. The first controller must still receive its one
        // report.
        Ref<KZTControlsController> gone = KZTControlsController::new_();
        sw->addTarget(gone, valueChanged.sel(), UIControlEventValueChanged);
    }
    // Declared before the action because the handler holds it by reference and appends to it on
    // each run.
    std::vector<std::string> handled;
    Ref<UIAction> action = UIAction::action("Toggle"_ns, nullptr, nullptr, [&handled](UIAction* a) {
        // The handler is given the action, not the control, and asks it for the sender, which must
        // be the switch that was tapped.
        Ref<NSObject> sender = objc::send(a, UIAction::sel::sender);
        handled.push_back(objc::class_getName(objc::object_getClass(sender.get())));
    });
    objc::send(sw.get(), UIControl::sel::addAction_forControlEvents, static_cast<id>(action.get()),
               static_cast<unsigned long>(UIControlEventValueChanged));
    tap("switch");
    EXPECT_EQ(screen.controller->received, std::vector<std::string>{"valueChanged UISwitch"});
    EXPECT_EQ(handled, std::vector<std::string>{"UISwitch"});
    objc::send(sw.get(), UIControl::sel::removeAction_forControlEvents, static_cast<id>(action.get()),
               static_cast<unsigned long>(UIControlEventValueChanged));
    // After the removal the switch still changes, but the handler must not run, so its count stays
    // at 1.
    tap("switch");
    EXPECT_EQ(handled.size(), 1u);
}

TEST_F(ControlsOnScreen, ActivityIndicatorHidesWhileStopped) {
    Ref<UIActivityIndicatorView> large = UIActivityIndicatorView::indicator(UIActivityIndicatorViewStyleLarge);
    EXPECT_TRUE(CGSizeEqualToSize(large->intrinsicContentSize(), CGSizeMake(37, 37)));
    Ref<UIActivityIndicatorView> medium = UIActivityIndicatorView::indicator(UIActivityIndicatorViewStyleMedium);
    EXPECT_TRUE(CGSizeEqualToSize(medium->intrinsicContentSize(), CGSizeMake(20, 20)));
    medium->setColor(UIColor::redColor());
    screen.place(medium, CGRectMake(100, 100, 20, 20));
    // Never started, so it counts as stopped and is hidden from the beginning; the count of 0 red
    // pixels confirms that nothing is drawn.
    EXPECT_TRUE(medium->isHidden());
    auto red = [](CGPixelRGBA p) { return p.r > 200 && p.g < 80 && p.b < 80; };
    EXPECT_EQ(countPixels(screen, CGRectMake(100, 100, 20, 20), red), 0);
    medium->startAnimating();
    screen.harness.layout();
    EXPECT_FALSE(medium->isHidden());
    // The indicator covers 40 by 40 pixels at 2x. More than 10 red ones show that it is drawn
    // without fixing its shape or the phase of its turn.
    EXPECT_GT(countPixels(screen, CGRectMake(100, 100, 20, 20), red), 10);
    medium->stopAnimating();
    EXPECT_TRUE(medium->isHidden());
    medium->setHidesWhenStopped(false);
    // The stop above left the view hidden, so it is shown by hand before another start and stop;
    // the last check then sees the effect of that stop alone.
    medium->setHidden(false);
    medium->startAnimating();
    medium->stopAnimating();
    EXPECT_FALSE(medium->isHidden()) << "without hidesWhenStopped, stopping leaves it shown";
}

}  // namespace
