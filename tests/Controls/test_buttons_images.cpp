// Buttons on a screen: the title's colour by type and state (a table of rendered pixels), the typed
// factory answering the subclass it is sent to, a system glyph type's image, a filled configuration's
// background; and an image view's frame animation over (virtual) time.
#include "ControlsTestSupport.h"

#include "support/TestNames.h"

using namespace controls_test;

// A button subclass of the application.
class KZTRoundButton : public UIButton {
    OBJC_CLASS(KZTRoundButton, UIButton)
};
// The empty body adds no methods, so whatever the tests send to this class is answered by what it
// inherits from UIButton.
OBJC_IMPLEMENTATION(KZTRoundButton) {}

namespace {

// The context is opaque at scale 1 and the fill covers it whole, so the default size gives 8 by 8
// pixels of one colour. The image has to be fetched before UIGraphicsEndImageContext, which pops
// the context it is read from.
Ref<UIImage> filledImage(const Ref<UIColor>& color, CGSize size = CGSizeMake(8, 8)) {
    UIGraphicsBeginImageContextWithOptions(size, true, 1);
    color->setFill();
    UIRectFill(CGRectMake(0, 0, size.width, size.height));
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// One button: its type and state, the colour behind it, and the title colour its pixels must show.
struct TitleCase {
    const char* what;
    long type;
    std::function<void(UIButton*)> setState;
    // True gives the root view a black background, without which a white title could not be told
    // from the screen behind it.
    bool darkBehind;
    std::function<bool(CGPixelRGBA)> titlePixel;  // what a pixel of the title looks like
    std::function<bool(CGPixelRGBA)> absent;      // what no pixel of the button may look like
};

// Solid glyph pixels of a pure red title pass. An edge pixel half covered over white is about
// (255,128,128) and fails the limit of 70.
bool strongRed(CGPixelRGBA p) { return p.r > 200 && p.g < 70 && p.b < 70; }
// Bounded on both sides: full red has green 0 and white has green 255, so both fail, while red at
// 20% over white, (255,204,204), passes.
bool paleRed(CGPixelRGBA p) { return p.r > 235 && p.g > 150 && p.g < 235 && std::abs(int(p.g) - int(p.b)) < 20; }
// Nearly equal channels, with limits that shut out a black or white background. (142,142,147), for
// example, passes with differences of 0 and 5.
bool grey(CGPixelRGBA p) { return std::abs(int(p.r) - int(p.g)) < 12 && std::abs(int(p.g) - int(p.b)) < 12 && p.r > 90 && p.r < 210; }
bool white(CGPixelRGBA p) { return p.r > 240 && p.g > 240 && p.b > 240; }
// For rows with no forbidden colour: no pixel matches, so the count of 0 that the test demands
// holds by itself.
bool never(CGPixelRGBA) { return false; }

// The test tints the button red in all rows, so strongRed as the forbidden colour shows that a
// highlighted or disabled button has left the full tint, and that a custom button's title takes no
// notice of it.
const TitleCase kTitleCases[] = {
    {"system button's title is its tint", UIButtonTypeSystem, [](UIButton*) {}, false, strongRed, never},
    {"system button highlighted is its tint faded", UIButtonTypeSystem, [](UIButton* b) { b->setHighlighted(true); }, false,
     paleRed, strongRed},
    {"system button disabled is grey", UIButtonTypeSystem, [](UIButton* b) { b->setEnabled(false); }, false, grey, strongRed},
    {"custom button's title is white", UIButtonTypeCustom, [](UIButton*) {}, true, white, strongRed},
};

class ButtonTitleColour : public ::testing::TestWithParam<TitleCase> {};

// The state changes after the button is placed, so the change has to reach a button that has
// already been laid out. Two counts over its frame, each from its own rendering, then check that
// the title colour appears and the forbidden one does not.
TEST_P(ButtonTitleColour, FollowsTypeAndState) {
    const TitleCase& c = GetParam();
    Screen screen;
    if (c.darkBehind) screen.root()->setBackgroundColor(UIColor::blackColor());
    Ref<UIButton> button = UIButton::buttonWithType(c.type);
    button->setTintColor(UIColor::redColor());
    button->setTitle("MMMM"_ns, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(24));
    screen.place(button, CGRectMake(20, 100, 160, 50));
    c.setState(button);
    screen.harness.layout();
    CGRect area = CGRectMake(20, 100, 160, 50);
    // At 2x the area is 320 by 100 pixels. Asking for more than 20 matches rules out a few stray
    // pixels without depending on exact glyph shapes.
    EXPECT_GT(countPixels(screen, area, c.titlePixel), 20);
    EXPECT_EQ(countPixels(screen, area, c.absent), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ButtonTitleColour, ::testing::ValuesIn(kTitleCases), test_support::NameFromWhat());

TEST(Buttons, TheTypedFactoryAnswersTheClassItIsSentTo) {
    // Sent through the class object so that the receiver is the subclass. The static type of the
    // result is still UIButton, hence the check of the runtime class name below.
    Ref<UIButton> round = objc::send(KZTRoundButton::class_(), UIButton::sel::buttonWithType, long(UIButtonTypeSystem));
    ASSERT_TRUE(round);
    EXPECT_STREQ(objc::class_getName(objc::object_getClass(round.get())), "KZTRoundButton");
    EXPECT_EQ(long(objc::send(round.get(), UIButton::sel::buttonType)), long(UIButtonTypeSystem));
    Ref<UIButton> info = UIButton::buttonWithType(UIButtonTypeDetailDisclosure);
    EXPECT_TRUE(Ref<UIImage>(objc::send(info.get(), UIButton::sel::currentImage))) << "a glyph type comes with its image";
    Ref<UIButton> custom = UIButton::buttonWithType(UIButtonTypeCustom);
    // The counterpart of the glyph type: a custom button starts with no image, so the check above
    // would not pass for just any button.
    EXPECT_FALSE(Ref<UIImage>(objc::send(custom.get(), UIButton::sel::currentImage)));
}

TEST(Buttons, AFilledConfigurationDrawsItsBackgroundAndTakesOverTheTitle) {
    Screen screen;
    Ref<UIButtonConfiguration> configuration = UIButtonConfiguration::filled();
    configuration->setTitle("Go"_ns);
    objc::send(configuration.get(), UIButtonConfiguration::sel::setBaseBackgroundColor, UIColor::blueColor());
    Ref<UIButton> button = objc::send(UIButton::class_(), UIButton::sel::buttonWithConfiguration_primaryAction,
                                      static_cast<id>(configuration.get()), static_cast<id>(nullptr));
    // The configuration's title wins while it is set, but this one must be kept, because
    // currentTitle has to give it again once the configuration is nil.
    button->setTitle("Ignored"_ns, UIControlStateNormal);
    screen.place(button, CGRectMake(20, 100, 160, 50));
    EXPECT_EQ(text(button->currentTitle()), "Go");
    // Twelve points in and six down from the button's top left corner, to stay away from the title
    // in the middle. At 2x that is pixel (64, 212).
    CGPixelRGBA corner = screen.pixel(20 + 12, 100 + 6);
    EXPECT_TRUE(near(corner, 0, 0, 255)) << describe(corner);
    // The configuration gone, the per-state title and no background come back.
    objc::send(button.get(), UIButton::sel::setConfiguration, static_cast<id>(nullptr));
    screen.harness.layout();
    EXPECT_EQ(text(button->currentTitle()), "Ignored");
    EXPECT_TRUE(near(screen.pixel(20 + 12, 100 + 6), 255, 255, 255));
}

// A configuration's title of several lines: a line break, or a title too long for the width the button
// is given. The button measures as tall as the lines and draws each of them.
struct ConfigurationTitleCase {
    const char* what;
    const char* title;
    CGFloat width;  // offered to sizeThatFits: (0: the intrinsic size)
};
// The first row breaks at its newline and is measured by intrinsic size. The second has only
// spaces to wrap at, so it needs the 100-point limit to become several lines.
const ConfigurationTitleCase kConfigurationTitles[] = {
    {"line break", "Go\nGo", 0},
    {"long title in a narrow button", "MMMM MMMM MMMM", 100},
};
class ConfigurationTitle : public ::testing::TestWithParam<ConfigurationTitleCase> {};

Ref<UIButton> filledButton(const char* title) {
    Ref<UIButtonConfiguration> configuration = UIButtonConfiguration::filled();
    configuration->setTitle(NSStr(title));
    objc::send(configuration.get(), UIButtonConfiguration::sel::setBaseBackgroundColor, UIColor::blueColor());
    return objc::send(UIButton::class_(), UIButton::sel::buttonWithConfiguration_primaryAction, static_cast<id>(configuration.get()),
                      static_cast<id>(nullptr));
}

// The one-line button gives the baseline: its height holds one line plus the padding, so a further
// line must add at least one line height. With a line height of 20 and a baseline of 34, say, the
// measured height must be 53 or more, 1 point being slack.
TEST_P(ConfigurationTitle, TakesSeveralLines) {
    const ConfigurationTitleCase& c = GetParam();
    Ref<UIButton> oneLine = filledButton("Go");
    Ref<UIButton> button = filledButton(c.title);
    CGFloat line = oneLine->intrinsicContentSize().height;
    CGSize size = c.width > 0 ? button->sizeThatFits(CGSizeMake(c.width, 0)) : button->intrinsicContentSize();
    CGFloat lineHeight = button->titleLabel()->font()->lineHeight();
    EXPECT_GE(size.height, line + lineHeight - 1) << "measured as one line";
    if (c.width > 0) {
        EXPECT_LE(size.width, c.width) << "the button keeps to the width it is offered";
        // Compared exactly, since a different answer here would give the button another height
        // under Auto Layout than sizeThatFits: reports.
        CGFloat height = objc::send(button.get(), UIView::sel::_intrinsicHeightForWidth, c.width);
        EXPECT_EQ(height, size.height) << "Auto Layout's height at that width";
    }

    // Drawn: white title pixels on the blue background in the upper and in the lower half.
    Screen screen;
    // Rounded up, because a frame even a fraction smaller than the measured size could wrap or cut
    // the title differently.
    CGRect frame = CGRectMake(20, 100, std::ceil(size.width), std::ceil(size.height));
    screen.place(button, frame);
    screen.harness.layout();
    EXPECT_GE(button->titleLabel()->frame().size.height, 2 * lineHeight - 1);
    auto whiteish = [](CGPixelRGBA p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    CGFloat mid = frame.origin.y + frame.size.height / 2;
    EXPECT_GT(countPixels(screen, CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, mid - frame.origin.y), whiteish), 10);
    EXPECT_GT(countPixels(screen, CGRectMake(frame.origin.x, mid, frame.size.width, CGRectGetMaxY(frame) - mid), whiteish), 10);
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigurationTitle, ::testing::ValuesIn(kConfigurationTitles), test_support::NameFromWhat());

// Three frames over 0.3 seconds last 0.1 each. Readings at 0, 0.1, 0.2 and 0.3 seconds should give
// red, green, blue and red again, which also shows that the animation repeats.
TEST(ImageViewAnimation, ShowsEachFrameInTurnAndTheImageWhenStopped) {
    Screen screen;
    Ref<UIImageView> view = ref_cast<UIImageView>(UIImageView::alloc()->initWithFrame(CGRectZero));
    // Black differs from the three frames and from the white root view, so a reading tells which
    // of them is on screen.
    view->setImage(filledImage(UIColor::blackColor()));
    Ref<NSArray> frames = NSArray::of(filledImage(UIColor::redColor()), filledImage(UIColor::greenColor()),
                                      filledImage(UIColor::blueColor()));
    objc::send(view.get(), UIImageView::sel::setAnimationImages, frames.get());
    objc::send(view.get(), UIImageView::sel::setAnimationDuration, 0.3);
    screen.place(view, CGRectMake(40, 120, 40, 40));
    EXPECT_TRUE(near(screen.pixel(60, 140), 0, 0, 0)) << "the image before the animation";
    view->startAnimating();
    screen.harness.layout();
    const int expected[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CGPixelRGBA p = screen.pixel(60, 140);
        EXPECT_TRUE(near(p, expected[i][0], expected[i][1], expected[i][2])) << describe(p);
        screen.harness.runFor(0.1);
        screen.harness.layout();
    }
    // The loop ends 0.4 seconds in, when the green frame would be due, so black at the same pixel
    // comes from stopping and not from the timing.
    view->stopAnimating();
    screen.harness.layout();
    EXPECT_FALSE(view->isAnimating());
    EXPECT_TRUE(near(screen.pixel(60, 140), 0, 0, 0)) << "the image again";
}

}  // namespace
