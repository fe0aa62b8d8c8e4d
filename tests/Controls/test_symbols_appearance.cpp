// What the control screens need of the toolkit: symbols drawn at a configuration's point size (and
// keeping it), a storyboard button's per-state title colour and a font the system lacks, the text
// view's link style from its appearance proxy, and a controller that becomes first responder when it
// shows, bringing its input accessory view up alone.
#include "ControlsTestSupport.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UIImageSymbolConfiguration.h"
#include "UIKit/UIKeyboard.h"
#include "support/TestNames.h"

// A controller that can be first responder and offers a 60-point bar as its input accessory view.
class KZTBarController : public UIViewController {
    OBJC_CLASS(KZTBarController, UIViewController)
public:
    // The bar is built with the controller and kept by it, so the getter below can hand out the
    // same view on repeated calls. Its width of 10 does not matter: the last test expects it
    // stretched to the screen's width, with the height of 60 kept.
    Ref<UIView> bar = [] {
        Ref<UIView> v = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 10, 60));
        v->setBackgroundColor(UIColor::orangeColor());
        return v;
    }();
};
OBJC_IMPLEMENTATION(KZTBarController) {
    // Both overrides are added to the runtime class under their selectors, not declared as C++
    // virtual functions, so the class declaration above shows no sign of them.
    objc::addMethod(cls, UIResponder::sel::canBecomeFirstResponder, [](KZTBarController*) { return true; });
    objc::addMethod(cls, UIResponder::sel::inputAccessoryView,
                    [](KZTBarController* self) { return Ref<UIResponder>(self->bar.get()); });
}

namespace {

using controls_test::Screen;
using controls_test::text;

struct SymbolCase {
    const char* what;
    const char* name;
    double pointSize;  // 0: no configuration
    // Compared with the image's width alone, within half a point; the height is not checked.
    double side;       // points
};

// The expected side grows in proportion to the point size, from 20 points at size 17: 32 gives 640
// / 17, about 37.6, and 8 gives about 9.4. The rows without a configuration expect the plain 20,
// which is what the same formula gives for 17.
const SymbolCase kSymbolCases[] = {
    {"minus square at 32", "minus.square", 32, 20.0 * 32 / 17},
    {"battery block at 8", "minus.plus.batteryblock", 8, 20.0 * 8 / 17},
    {"battery block at 16", "minus.plus.batteryblock", 16, 20.0 * 16 / 17},
    {"xmark app by default", "xmark.app", 0, 20},
    {"plus by default", "plus", 0, 20},
};

class SymbolConfigurations : public ::testing::TestWithParam<SymbolCase> {};

TEST_P(SymbolConfigurations, DrawAtThePointSizeAndKeepTheConfiguration) {
    const SymbolCase& c = GetParam();
    // A point size of 0 leaves this reference null, so the call below gets no configuration at
    // all, which is a different case from a configuration whose size is 0.
    Ref<UIImageSymbolConfiguration> config =
        c.pointSize > 0 ? UIImageSymbolConfiguration::configurationWithPointSize(c.pointSize) : nullptr;
    Ref<NSString> name = NSStr(c.name);
    Ref<UIImage> image = UIImage::systemImageNamed(name, config.get());
    ASSERT_TRUE(image) << c.name;
    EXPECT_TRUE(image->isSymbolImage());
    EXPECT_NEAR(image->size().width, c.side, 0.5);
    EXPECT_EQ(image->renderingMode(), UIImageRenderingModeAlwaysTemplate);
    // The configuration is read from this copy, not from the first image, so the check fails if
    // changing the rendering mode drops it.
    Ref<UIImage> original = image->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal);
    if (c.pointSize > 0) {
        // The reference must stay in scope while the raw pointer cast from it is in use.
        Ref<NSObject> keptConfig = original->symbolConfiguration();
        auto* kept = objc::dyn<UIImageSymbolConfiguration>(keptConfig.get());
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->pointSize(), c.pointSize);
        EXPECT_TRUE(kept->isEqual(UIImageSymbolConfiguration::configurationWithPointSize(c.pointSize)));
    } else {
        EXPECT_FALSE(original->symbolConfiguration());
    }
    // Something of the artwork is drawn (black, opaque).
    Ref<CGImage> cg = image->CGImage();
    // Counts the pixels that are nearly opaque, by alpha alone. The bar is as low as five pixels
    // because the smallest row draws a symbol only about 9 points wide.
    int opaque = 0;
    for (size_t y = 0; y < cg->height(); ++y)
        for (size_t x = 0; x < cg->width(); ++x)
            if (CGImageGetPixelRGBA(cg, x, y).a > 200) ++opaque;
    EXPECT_GT(opaque, 4);
}

INSTANTIATE_TEST_SUITE_P(Table, SymbolConfigurations, ::testing::ValuesIn(kSymbolCases), test_support::NameFromWhat());

// A plain test may share its suite name with the parameterised fixture, because the table's tests
// are registered under the prefix "Table/".
TEST(SymbolConfigurations, ABadPointSizeAsksForTheDefault) {
    // A negative size is stored as 0, and the image then comes out at the default 20 points, just
    // as it does with no configuration.
    Ref<UIImageSymbolConfiguration> c = UIImageSymbolConfiguration::configurationWithPointSize(-3);
    EXPECT_EQ(c->pointSize(), 0);
    Ref<UIImage> image = UIImage::systemImageNamed("plus"_ns, c.get());
    ASSERT_TRUE(image);
    EXPECT_NEAR(image->size().width, 20, 0.5);
    // An unknown name gives a null image even when a configuration is passed, so callers have to
    // check the result.
    EXPECT_FALSE(UIImage::systemImageNamed("no.such.symbol"_ns, c.get()));
}

TEST(StoryboardControls, AButtonsTitleColourAndAMissingFontComeFromTheScene) {
    std::string error;
    Ref<UIStoryboard> sb = UIStoryboard::storyboardWithXMLString(R"(
      <storyboard>
        <scene identifier="S">
          <viewController id="vc">
            <view id="root">
              <subviews>
                <button id="b" buttonType="custom" title="Go" titleColor="systemBrown"/>
                <label id="l" text="Hi" font="No Such Face Anywhere 15"/>
              </subviews>
            </view>
          </viewController>
        </scene>
      </storyboard>)", nullptr, &error);
    ASSERT_TRUE(sb) << error;
    Ref<UIViewController> vc = ref_cast<UIViewController>(sb->instantiateViewControllerWithIdentifier("S"_ns));
    ASSERT_TRUE(vc);
    Ref<NSArray> subs = vc->view()->subviews();
    // The children are found by their order in the XML, button first and label second; changing
    // that order there means changing the indexes here.
    auto* button = objc::dyn<UIButton>(subs->objectAtIndex(0));
    auto* label = objc::dyn<UILabel>(subs->objectAtIndex(1));
    ASSERT_TRUE(button && label);
    EXPECT_EQ(text(button->currentTitle()), "Go");
    EXPECT_TRUE(button->titleColorForState(UIControlStateNormal)->isEqual(UIColor::systemBrownColor()));
    EXPECT_EQ(long(objc::send(button, UIButton::sel::buttonType)), long(UIButtonTypeCustom));
    // The font attribute holds a face and a size. Only the face is replaced when the system lacks
    // it: the size of 15 at the end of the attribute is still applied, as the next check shows.
    EXPECT_EQ(text(label->font()->fontName()), ".SFUI-Regular") << "the system font, not a failure";
    EXPECT_EQ(label->font()->pointSize(), 15);
}

TEST(ButtonLayout, ATitleWiderThanTheRoomWrapsBesideTheImage) {
    Screen s;
    Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeCustom);
    b->setImage(UIImage::systemImageNamed("minus.square"_ns, 40), UIControlStateNormal);
    b->setTitle("A title far wider than the button"_ns, UIControlStateNormal);
    // Zero lines means no limit, which lets the title wrap; the second half of the test sets 1 to
    // forbid it.
    b->titleLabel()->setNumberOfLines(0);
    s.place(b, CGRectMake(20, 100, 150, 60));
    // Both frames are in the button's own coordinates, so its right edge is 150, not 170 as it
    // would be on the screen.
    CGRect image = b->imageView()->frame(), title = b->titleLabel()->frame();
    EXPECT_GE(image.origin.x, 0);
    EXPECT_DOUBLE_EQ(title.origin.x, CGRectGetMaxX(image));
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(title), 150);
    // One and a half line heights lies midway between one line and two, so the same limit tells
    // them apart both here and after the change to a single line.
    CGFloat line = b->titleLabel()->font()->lineHeight();
    EXPECT_GT(title.size.height, 1.5 * line) << "more than one line";

    b->titleLabel()->setNumberOfLines(1);
    // The frame is read straight away, so the layout has to be asked for and carried out at once.
    b->setNeedsLayout();
    b->layoutIfNeeded();
    EXPECT_LT(b->titleLabel()->frame().size.height, 1.5 * line) << "one line: cut, not wrapped";
}

// The text view's link style from its appearance proxy ------------------------------------------------

class TextViewLinkProxy : public ::testing::Test {
protected:
    // The proxy is shared by the whole process, so a style left on it would reach text views in
    // later tests. The cleanup stands here because it then runs even when a failed assertion ends
    // the test early.
    void TearDown() override {
        Ref<NSObject> proxy = UIAppearance::appearance(UITextView::class_());
        objc::send(proxy.get(), UITextView::sel::setLinkTextAttributes, static_cast<NSDictionary*>(nullptr));
    }
    // A null style clears the proxy, since the null pointer is passed on as it is.
    static void setProxyStyle(const Ref<NSDictionary>& style) {
        Ref<NSObject> proxy = UIAppearance::appearance(UITextView::class_());
        objc::send(proxy.get(), UITextView::sel::setLinkTextAttributes, style.get());
    }
    static Ref<UITextView> linkedTextView() {
        Ref<UITextView> tv = ref_cast<UITextView>(UITextView::alloc()->initWithFrame(CGRectMake(0, 100, 300, 120)));
        Ref<NSMutableAttributedString> t = NSMutableAttributedString::attributedString(
            "Open the shop now"_ns, NSDictionary::dictionaryWithPairs({{NSFontAttributeName, UIFont::boldSystemFontOfSize(24)}}));
        // The link covers the first eight characters, "Open the", so the pixel counts below look
        // at the left part of the first line.
        t->addAttribute(NSLinkAttributeName, "https://shop.example"_ns, NSRange{0, 8});
        tv->setAttributedText(t);
        return tv;
    }
};

TEST_F(TextViewLinkProxy, AppliesToTextViewsEnteringAWindowWhileItHolds) {
    Screen s;
    setProxyStyle(NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, UIColor::redColor()},
                                                     {NSUnderlineStyleAttributeName, NSInt(1)}}));
    Ref<UITextView> tv = linkedTextView();
    // The underscored getter answers null while no link style has been set or applied; the tests
    // use it to tell that state from the default style.
    EXPECT_FALSE(objc::send(tv.get(), UITextView::sel::_linkTextAttributes)) << "nothing before the window";
    s.place(tv, CGRectMake(0, 100, 300, 120));
    Ref<NSDictionary> applied = objc::send(tv.get(), UITextView::sel::linkTextAttributes);
    auto* red = objc::dyn<UIColor>(static_cast<NSObject*>(applied->objectForKey(NSForegroundColorAttributeName)));
    ASSERT_TRUE(red);
    EXPECT_TRUE(red->isEqual(UIColor::redColor()));
    int redPixels = controls_test::countPixels(s, CGRectMake(0, 100, 150, 50), [](CGPixelRGBA p) {
        return p.r > 200 && p.g < 60 && p.b < 60;
    });
    EXPECT_GT(redPixels, 100) << "the link drawn red";

    // Cleared: a new text view gets the default style, the one already shown keeps red.
    setProxyStyle(nullptr);
    // This view starts at y 300, below the first one, which ends at 220, so the red still shown
    // there cannot enter the second count.
    Ref<UITextView> later = linkedTextView();
    s.place(later, CGRectMake(0, 300, 300, 120));
    EXPECT_FALSE(objc::send(later.get(), UITextView::sel::_linkTextAttributes));
    EXPECT_TRUE(objc::send(tv.get(), UITextView::sel::_linkTextAttributes));
    int laterRed = controls_test::countPixels(s, CGRectMake(0, 300, 150, 50), [](CGPixelRGBA p) {
        return p.r > 200 && p.g < 60 && p.b < 60;
    });
    EXPECT_EQ(laterRed, 0);
}

TEST_F(TextViewLinkProxy, ATextViewsOwnStyleWins) {
    Screen s;
    setProxyStyle(NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, UIColor::redColor()}}));
    Ref<UITextView> tv = linkedTextView();
    // The view's style is set before it enters the window, the moment the proxy's style is
    // applied, so this checks that entering does not overwrite it.
    tv->setLinkTextAttributes(NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, UIColor::greenColor()}}));
    s.place(tv, CGRectMake(0, 100, 300, 120));
    Ref<NSDictionary> applied = objc::send(tv.get(), UITextView::sel::linkTextAttributes);
    auto* green = objc::dyn<UIColor>(static_cast<NSObject*>(applied->objectForKey(NSForegroundColorAttributeName)));
    ASSERT_TRUE(green);
    EXPECT_TRUE(green->isEqual(UIColor::greenColor()));
}

// A controller as first responder ---------------------------------------------------------------------

TEST(ControllerFirstResponder, BecomesItWhenShownAndShowsItsAccessoryAlone) {
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone SE (3rd generation)"));
    Ref<KZTBarController> vc = KZTBarController::new_();
    Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(vc.get());
    // The test does not call becomeFirstResponder itself: showing the controller and letting 0.1
    // seconds run must be enough.
    harness.showViewController(nav);
    harness.runFor(0.1);
    EXPECT_TRUE(vc->isFirstResponder());
    UIInputSetHostView* host = UIInputSetHostView::activeHostView();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->accessoryView(), vc->bar.get());
    EXPECT_FALSE(UIKeyboard::activeKeyboard());
    CGRect screen = UIScreen::mainScreen()->bounds();
    // Converting to a null view gives coordinates in the bar's own window, which does not start at
    // the top of the screen. Adding that window's origin turns them into screen coordinates: on a
    // screen 667 points tall the bar must start at 607.
    CGRect bar = vc->bar->convertRectToView(vc->bar->bounds(), nullptr);
    bar.origin.y += host->window()->frame().origin.y;
    EXPECT_TRUE(CGRectEqualToRect(bar, CGRectMake(0, screen.size.height - 60, screen.size.width, 60)));

    // Covered by another controller: it resigns and the bar goes.
    Ref<UIViewController> next = UIViewController::new_();
    // The test's own references keep the covered controller alive, so it can still be asked about
    // its state after the push.
    nav->pushViewController(next, false);
    harness.runFor(0.1);
    EXPECT_FALSE(vc->isFirstResponder());
    EXPECT_FALSE(UIInputSetHostView::activeHostView());
}

}  // namespace
