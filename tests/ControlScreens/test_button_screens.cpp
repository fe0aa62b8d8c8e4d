// The catalogue's button screens opened from the menu: template and original rendering on image
// views and buttons (pixels in the tint or in the image's own colours), the custom button with its
// inner image view and attachment title, the vertical buttons and their constraint passes, the
// custom fonts, and the button subclass's four arrangements.
#include <climits>
#include <filesystem>

#include "Controls/ButtonSubclassViewController.h"
#include "Controls/CustomButtonViewController.h"
#include "Controls/UIImageViewController.h"
#include "ControlScreens/ControlScreensSupport.h"
#include "UIKit/NSTextAttachment.h"
#include "UIKit/UIImageSymbolConfiguration.h"
#include "support/ScratchDir.h"
#include "support/TestNames.h"

using namespace control_screens;

namespace {

// Opens catalogue screens by menu title and checks their structure, geometry and drawn pixels.
// Screen builds the navigation stack, shows it and runs it briefly; the tests then reach views
// through controller accessors or by position among the subviews, so the order in which a screen
// adds its views is part of what is tested. Layout is mostly compared in root coordinates, while
// pixel counts need screen coordinates. Tables supply the rows of the parameterized tests. The
// image cases open the screen in a child process against a reduced bundle, and one constraint
// counter serves both the repeated-pass and the storyboard test.
struct MenuCase {
    const char* what;
    const char* title;
    // Compared with the exact runtime class name, so a subclass of the expected controller fails
    // just as a wrong screen does.
    const char* className;
};

// The table reaches beyond the button screens: the text view links and customized text field
// screens get their opening check here too.
const MenuCase kMenuCases[] = {
    {"image rendering mode", "Image Rendering Mode", "UIImageViewController"},
    {"custom button", "Custom Button", "CustomButtonViewController"},
    {"custom fonts", "Custom Fonts", "CustomFontsViewController"},
    {"button subclass", "Button Subclass", "ButtonSubclassViewController"},
    {"text view links", "Text View Links", "TextViewController"},
    {"customized text field", "Customized Text Field", "CustomizedTextFieldViewController"},
};

class ControlScreenFromMenu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(ControlScreenFromMenu, OpensAsItsClassUnderTheItemsTitle) {
    const MenuCase& c = GetParam();
    Screen s(c.title);
    // The class is read from the object itself because objc::dyn also accepts subclasses.
    // EXPECT_STREQ compares the characters, not the two pointers.
    EXPECT_STREQ(objc::class_getName(objc::object_getClass(s.screen.get())), c.className);
    EXPECT_EQ(text(s.screen->navigationItem()->title()), c.title);
    EXPECT_TRUE(s.screen->isViewLoaded());
    // A loaded view need not be on display; having a window shows that the harness really put the
    // screen up.
    EXPECT_TRUE(s.root()->window());
}

// The last argument turns a row into its test's name. GoogleTest needs these names to be unique
// within the suite, so a new row needs its own description.
INSTANTIATE_TEST_SUITE_P(Table, ControlScreenFromMenu, ::testing::ValuesIn(kMenuCases), test_support::NameFromWhat());

// Image rendering mode ---------------------------------------------------------------------------------

TEST(ImageRenderingScreen, TheCodeButtonsFollowTheSceneButtonsInOrderAndPlace) {
    Screen s("Image Rendering Mode");
    auto* vc = objc::dyn<UIImageViewController>(s.screen.get());
    ASSERT_TRUE(vc);
    std::vector<UIView*> subs = subviewsOf(s.root());
    // The fatal check comes before the fixed indexes 4 to 6 below: with fewer subviews the test
    // ends here instead of reading past the vector. The buttons made in code come after the four
    // subviews ahead of them.
    ASSERT_EQ(subs.size(), 7u);
    auto* templateCode = objc::dyn<UIButton>(subs[4]);
    auto* originalCode = objc::dyn<UIButton>(subs[5]);
    auto* icon = objc::dyn<UIButton>(subs[6]);
    ASSERT_TRUE(templateCode && originalCode && icon);
    EXPECT_EQ(text(templateCode->currentTitle()), "Button With Template Mode");
    EXPECT_EQ(text(originalCode->currentTitle()), "Button With Original Mode");
    EXPECT_FALSE(icon->currentTitle());

    // The scene buttons come from the controller and the code buttons from the subview list.
    // Converting all five frames to the root makes them comparable whatever superview holds them.
    CGRect tb = s.frameInRoot(vc->templateButton()), ob = s.frameInRoot(vc->originalButton());
    CGRect t = s.frameInRoot(templateCode), o = s.frameInRoot(originalCode), i = s.frameInRoot(icon);
    CGFloat width = s.root()->bounds().size.width;
    EXPECT_DOUBLE_EQ(t.origin.x, 16);
    EXPECT_DOUBLE_EQ(t.origin.y, CGRectGetMaxY(tb) + 32);
    EXPECT_DOUBLE_EQ(t.size.width, tb.size.width);
    // The original button is pinned by its right edge, so its position is checked through the
    // maximum x: in a root 375 points wide it would end at 359.
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(o), width - 16);
    EXPECT_DOUBLE_EQ(o.origin.y, CGRectGetMaxY(ob) + 32);
    EXPECT_DOUBLE_EQ(o.size.width, ob.size.width);
    EXPECT_EQ(i.size.width, 32);
    EXPECT_EQ(i.size.height, 32);
    // The icon hangs from the template code button, not from the root: centred under it, with an
    // 8-point gap.
    EXPECT_DOUBLE_EQ(CGRectGetMidX(i), CGRectGetMidX(t));
    EXPECT_DOUBLE_EQ(i.origin.y, CGRectGetMaxY(t) + 8);

    // With no practical line limit, the height the label asks for below covers the whole title,
    // not a truncated number of lines.
    EXPECT_EQ(templateCode->titleLabel()->numberOfLines(), LONG_MAX);
    for (UIButton* b : {templateCode, originalCode}) {
        CGRect image = b->imageView()->frame(), title = b->titleLabel()->frame();
        EXPECT_GE(image.origin.x, 0) << "the symbol stays inside the button";
        EXPECT_LE(CGRectGetMaxX(title), b->bounds().size.width + 0.5);
        // Asks how tall the title would be at its present width if height were no limit. A label
        // shorter than this would cut lines off. The half point of slack is one pixel at 2x, which
        // allows for rounding to the pixel grid.
        CGSize whole = b->titleLabel()->sizeThatFits(CGSizeMake(title.size.width, 1e6));
        EXPECT_GE(title.size.height, whole.height - 0.5) << "the title wraps within the button, never cut";
    }
    EXPECT_EQ(templateCode->imageForState(UIControlStateNormal)->renderingMode(), UIImageRenderingModeAlwaysTemplate);
    EXPECT_EQ(originalCode->imageForState(UIControlStateNormal)->renderingMode(), UIImageRenderingModeAlwaysOriginal);
    // The Ref holds the configuration while the raw pointer taken from it by dyn is in use.
    Ref<NSObject> templateConfig = templateCode->imageForState(UIControlStateNormal)->symbolConfiguration();
    auto* config = objc::dyn<UIImageSymbolConfiguration>(templateConfig.get());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->pointSize(), 32);
    EXPECT_EQ(vc->templateImageView()->image()->renderingMode(), UIImageRenderingModeAlwaysTemplate);
    EXPECT_EQ(vc->originalImageView()->image()->renderingMode(), UIImageRenderingModeAlwaysOriginal);
}

TEST(ImageRenderingScreen, TemplatesAreDrawnInTheTintAndOriginalsInTheirOwnColours) {
    Screen s("Image Rendering Mode");
    auto* vc = objc::dyn<UIImageViewController>(s.screen.get());
    std::vector<UIView*> subs = subviewsOf(s.root());
    auto* templateCode = objc::dyn<UIButton>(subs[4]);
    auto* originalCode = objc::dyn<UIButton>(subs[5]);
    // The same positions as in the structure test above: 4 for the template button, 5 for the
    // original one and 6 for the icon.
    auto* icon = objc::dyn<UIButton>(subs[6]);
    // The symbol of the template button is green; the original's is black, although its tint is green.
    CGRect templateSymbol = s.frameOnScreen(templateCode->imageView());
    // count() samples the rendered screen, so these rectangles are in window coordinates; root
    // coordinates would be wrong if the root did not start at the window's origin.
    CGRect originalSymbol = s.frameOnScreen(originalCode->imageView());
    // The positive count shows that the symbol was drawn at all; without it an empty area would
    // pass the check for no dark pixels. The two predicates cannot both accept a pixel, since
    // green needs a green value above 150 and dark needs one below 80.
    EXPECT_GT(s.count(templateSymbol, isGreen), 20);
    EXPECT_EQ(s.count(templateSymbol, isDark), 0);
    EXPECT_GT(s.count(originalSymbol, isDark), 20);
    EXPECT_EQ(s.count(originalSymbol, isGreen), 0);
    // The icon is a green silhouette of the information glyph.
    CGRect iconRect = s.frameOnScreen(icon);
    EXPECT_GT(s.count(iconRect, isGreen), 40);
    // This range reaches darker blues than isBlueTint: a pixel of red 0, green 60, blue 140 counts
    // here, while isBlueTint wants blue above 180.
    EXPECT_EQ(s.count(iconRect, [](CGPixelRGBA p) { return p.b > 120 && p.r < 60 && p.g < 100; }), 0) << "no blue of the asset";
    // The template image view is a silhouette in its inherited tint (system blue); the original one
    // keeps its red quarter although its tint is green.
    CGRect templateView = s.frameOnScreen(vc->templateImageView());
    CGRect originalView = s.frameOnScreen(vc->originalImageView());
    EXPECT_EQ(s.count(templateView, isRed), 0);
    // System blue, 0/122/255 in the light appearance, lies inside isBlueTint: blue above 180, red
    // below 80 and green between 60 and 160.
    EXPECT_GT(s.count(templateView, isBlueTint), 100);
    EXPECT_GT(s.count(originalView, isRed), 100);
    EXPECT_EQ(s.count(originalView, isGreen), 0);
}

// Custom button ---------------------------------------------------------------------------------------

TEST(CustomButtonScreen, TheSceneButtonHoldsAnImageViewAndAnAttachmentTitle) {
    Screen s("Custom Button");
    auto* vc = objc::dyn<CustomButtonViewController>(s.screen.get());
    ASSERT_TRUE(vc);
    UIButton* custom = vc->customButton();
    std::vector<UIView*> inner = subviewsOf(custom);
    // The added picture is the last subview, after the button's own views. The inequality below
    // proves that it is a separate view and not the image view that UIButton manages.
    auto* picture = objc::dyn<UIImageView>(inner.back());
    ASSERT_TRUE(picture);
    EXPECT_NE(picture, custom->imageView());
    EXPECT_TRUE(CGRectEqualToRect(picture->frame(), CGRectMake(0, 0, 40, 40)));

    Ref<NSAttributedString> title = objc::send(custom, UIButton::sel::attributedTitleForState, static_cast<unsigned long>(UIControlStateNormal));
    ASSERT_TRUE(title);
    // The three escaped bytes are U+FFFC in UTF-8, the object replacement character that stands
    // for an attachment in an attributed string.
    EXPECT_EQ(text(title->string()), "Add to cart\xEF\xBF\xBC");
    // "Add to cart" fills indexes 0 to 10, so the attachment sits at 11. Changing the title's
    // length moves this index.
    auto* attachment = objc::dyn<NSTextAttachment>(static_cast<NSObject*>(title->attributeAtIndex(NSAttachmentAttributeName, 11)));
    ASSERT_TRUE(attachment);
    EXPECT_EQ(attachment->image()->renderingMode(), UIImageRenderingModeAlwaysTemplate);
    EXPECT_EQ(title->attributesAtIndex(0)->count(), 0u) << "the title's own text has no attributes";
    EXPECT_EQ(text(custom->titleForState(UIControlStateNormal)), "Add to cart") << "the plain title stays";

    // The cart at the title's end is a template: drawn in the title's colour, not in its own grey.
    CGRect label = s.frameOnScreen(custom->titleLabel());
    // A strip 26 points wide at the label's right end, over its full height. If the label ended at
    // x = 200, the strip would run from 174 to 200 and leave most of the text out of the counts.
    CGRect cartArea = CGRectMake(CGRectGetMaxX(label) - 26, label.origin.y, 26, label.size.height);
    EXPECT_GT(s.count(cartArea, isBlueTint), 30);
    EXPECT_EQ(s.count(cartArea, isDark), 0);
}

TEST(CustomButtonScreen, VerticalButtonsStackImageOverTitleAndSitAtTheRootsMiddle) {
    Screen s("Custom Button");
    auto* vc = objc::dyn<CustomButtonViewController>(s.screen.get());
    std::vector<UIView*> subs = subviewsOf(s.root());
    // Keeps the unsigned size() - 2 below from wrapping and leaves room for the scene button in
    // front of the two vertical ones, which are the last subviews.
    ASSERT_GE(subs.size(), 3u);
    auto* passenger = objc::dyn<VerticalButton>(subs[subs.size() - 2]);
    auto* driver = objc::dyn<VerticalButton>(subs.back());
    ASSERT_TRUE(passenger && driver);
    EXPECT_TRUE(passenger->clipsToBounds());
    EXPECT_FALSE(driver->clipsToBounds());
    CGRect p = s.frameInRoot(passenger), d = s.frameInRoot(driver), c = s.frameInRoot(vc->customButton());
    // Both vertical buttons are centred on the root's own middle, not on the safe area's. Half a
    // point of slack admits a centre rounded to a pixel.
    CGFloat midY = CGRectGetMidY(s.root()->bounds());
    EXPECT_DOUBLE_EQ(p.origin.x, 8);
    EXPECT_NEAR(CGRectGetMidY(p), midY, 0.5);
    // The driver button is placed from the custom button's right edge, so a change to that
    // button's width moves the driver button too.
    EXPECT_DOUBLE_EQ(d.origin.x, CGRectGetMaxX(c) + 8);
    EXPECT_NEAR(CGRectGetMidY(d), midY, 0.5);
    for (VerticalButton* b : {passenger, driver}) {
        CGRect image = b->imageView()->frame(), title = b->titleLabel()->frame();
        // From the top down: 16 points of space, the image at its natural size, 10 points of
        // space, then the title. An image 30 points high would put the title at 16 + 30 + 10 = 56.
        EXPECT_DOUBLE_EQ(image.origin.y, 16);
        EXPECT_NEAR(CGRectGetMidX(image), b->bounds().size.width / 2, 0.5);
        EXPECT_TRUE(CGSizeEqualToSize(image.size, UIImage::imageNamed("TabBarProfileSelected"_ns)->size()))
            << "the image view takes the image's own size";
        EXPECT_DOUBLE_EQ(title.origin.y, CGRectGetMaxY(image) + 10);
        EXPECT_NEAR(CGRectGetMidX(title), b->bounds().size.width / 2, 0.5);
        // The title must stay inside the button on the left, right and bottom; the hundredth of a
        // point only absorbs floating-point error.
        EXPECT_GE(title.origin.x, -0.01);
        EXPECT_LE(CGRectGetMaxX(title), b->bounds().size.width + 0.01);
        EXPECT_LE(CGRectGetMaxY(title), b->bounds().size.height + 0.01);
    }
    EXPECT_EQ(text(passenger->currentTitle()), "Passenger");
    EXPECT_EQ(text(driver->currentTitle()), "Driver");
}

// The app ships the custom button's images; a bundle without one is broken, and the screen stops the
// program with the ground floor's fatal error rather than an exception someone may catch.
struct MissingImageCase {
    const char* what;
    const char* image;  // left out of the bundle
};

const MissingImageCase kMissingImageCases[] = {
    {"the scene button's picture", "image"},
    {"the title's cart", "TabBarCartSelected"},
};

// Holds no state of its own: the reduced bundle is built inside the test body, separately for each
// row.
class CustomButtonScreenWithout : public ::testing::TestWithParam<MissingImageCase> {};

TEST_P(CustomButtonScreenWithout, AnImageStopsTheProgram) {
    const MissingImageCase& c = GetParam();
    // The style is a process-wide flag, so its old value is kept here and put back at the end for
    // the tests that follow.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // In this style GoogleTest starts the test binary again for the child instead of just forking.
    // The child runs this test from its beginning, so the lines that build the bundle run there as
    // well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The app's bundle without the image's files, its other files linked.
    test_support::ScratchDir dir("bundle");
    const std::filesystem::path bundle = dir / "KZTTestApp.app";
    std::filesystem::create_directories(bundle);
    // The iteration does not descend: a subdirectory of the app bundle is a single entry and is
    // linked whole.
    for (const auto& entry : std::filesystem::directory_iterator(KZT_APP_BUNDLE)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(std::string(c.image) + "@") || name.starts_with(std::string(c.image) + ".")) continue;
        std::filesystem::create_symlink(entry.path(), bundle / name);
    }
    // Passes when the child dies with a failing status and its error output matches the pattern,
    // which names the image, so a death over another one does not count. An exception leaving the
    // block would fail the test. The bundle path has to be replaced before Screen is constructed,
    // because opening the screen loads the images. The escaped final dot matches a literal full
    // stop.
    EXPECT_DEATH(
        {
            NSBundle::setMainBundlePath(NSStr(bundle.string()));
            Screen s("Custom Button");
        },
        "Fatal error: Could not find an image named \"" + std::string(c.image) + "\"\\.");
    GTEST_FLAG_SET(death_test_style, style);
}

INSTANTIATE_TEST_SUITE_P(Table, CustomButtonScreenWithout, ::testing::ValuesIn(kMissingImageCases), test_support::NameFromWhat());

// The constraints among a vertical button, its image view and its title label that are active.
long activeInnerConstraints(VerticalButton* b) {
    long n = 0;
    // Auto Layout keeps an active constraint on a single view, so adding up the three lists does
    // not count one twice.
    for (UIView* v : {static_cast<UIView*>(b), static_cast<UIView*>(b->imageView()), static_cast<UIView*>(b->titleLabel())}) {
        Ref<NSArray> cs = v->constraints();
        for (auto* c : cs->of<NSLayoutConstraint>()) {
            if (!c->isActive()) continue;
            Ref<NSObject> a = c->firstItemValue(), z = c->secondItemValue();
            auto inner = [&](NSObject* o) {
                return o == static_cast<NSObject*>(b) || o == static_cast<NSObject*>(b->imageView()) ||
                       o == static_cast<NSObject*>(b->titleLabel());
            };
            // A constraint with a constant alone, such as a fixed width, has no second item and is
            // left out. So is one that ties the button to something outside, such as the root.
            if (inner(a.get()) && z && inner(z.get())) ++n;
        }
    }
    return n;
}

TEST(CustomButtonScreen, EachConstraintPassReplacesTheSevenConstraints) {
    Screen s("Custom Button");
    auto* driver = objc::dyn<VerticalButton>(subviewsOf(s.root()).back());
    ASSERT_TRUE(driver);
    // The starting count shows that the first display already went through a constraint pass.
    EXPECT_EQ(activeInnerConstraints(driver), 7);
    CGRect before = driver->frame();
    for (int pass = 0; pass < 5; ++pass) {
        // Marking the button and then laying out the root forces an update pass at once. If a pass
        // added its constraints without taking the old ones away, the count would be 14 after the
        // first round; repeating it also catches slower growth.
        driver->setNeedsUpdateConstraints();
        s.root()->layoutIfNeeded();
        EXPECT_EQ(activeInnerConstraints(driver), 7) << "after pass " << pass;
    }
    // Replacing the constraints must not move or resize the button either.
    EXPECT_TRUE(CGRectEqualToRect(driver->frame(), before));
}

TEST(CustomButtonScreen, AnArchivedVerticalButtonIsConfiguredAsOneMadeInCode) {
    std::string error;
    // The storyboard pins just the leading and top edges, so the button's width and height have to
    // come from its own content and inner constraints.
    Ref<UIStoryboard> sb = UIStoryboard::storyboardWithXMLString(R"(
      <storyboard>
        <scene identifier="S">
          <viewController id="vc">
            <view id="root">
              <subviews>
                <button id="b" class="KZTTestApp.VerticalButton" buttonType="custom" title="Archived"/>
              </subviews>
              <constraints>
                <constraint firstItem="b" firstAttribute="leading" secondItem="root" secondAttribute="leading" constant="20"/>
                <constraint firstItem="b" firstAttribute="top" secondItem="root" secondAttribute="top" constant="100"/>
              </constraints>
            </view>
          </viewController>
        </scene>
      </storyboard>)", nullptr, &error);
    ASSERT_TRUE(sb) << error;
    Ref<UIViewController> vc = ref_cast<UIViewController>(sb->instantiateViewControllerWithIdentifier("S"_ns));
    ASSERT_TRUE(vc);
    // This controller is not in the menu, so the test drives a harness directly instead of going
    // through Screen.
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone SE (3rd generation)"));
    harness.showViewController(vc);
    auto* made = objc::dyn<VerticalButton>(subviewsOf(vc->view()).front());
    ASSERT_TRUE(made);
    // Left on, the autoresizing mask would be turned into constraints of its own, which would
    // compete with the seven inner ones.
    EXPECT_FALSE(made->imageView()->translatesAutoresizingMaskIntoConstraints());
    EXPECT_FALSE(made->titleLabel()->translatesAutoresizingMaskIntoConstraints());
    EXPECT_EQ(long(objc::send(made->titleLabel(), UILabel::sel::lineBreakMode)), long(NSLineBreakByWordWrapping));
    EXPECT_EQ(activeInnerConstraints(made), 7);
    EXPECT_EQ(text(made->currentTitle()), "Archived");
}

// Custom fonts ----------------------------------------------------------------------------------------

struct FontCase {
    const char* what;
    const char* identifier;
    // The name the resolved font reports, not the name the screen asks for: the first two rows
    // reach the same face by different routes.
    const char* fontName;
    double size;
};

const FontCase kFontCases[] = {
    {"baby coffee by family name", "babyCoffeeTitle", "BabyCoffee", 34},
    {"baby coffee by postscript name", "babyCoffeeBody", "BabyCoffee", 18},
    {"comic neue bold", "comicNeueBold", "ComicNeue-Bold", 26},
    {"a face the system lacks is the system font", "missingFont", ".SFUI-Regular", 15},
};

class CustomFontsScreen : public ::testing::TestWithParam<FontCase> {};

TEST_P(CustomFontsScreen, LabelsShowTheBundledFaces) {
    const FontCase& c = GetParam();
    Screen s("Custom Fonts");
    // The label is found by its accessibility identifier, so its place in the view tree does not
    // matter here. The info object stays in scope while the raw label pointer is used.
    host::ElementInfo info = s.harness.query(host::ElementQuery::withIdentifier(c.identifier));
    auto* label = objc::dyn<UILabel>(info.element.get());
    ASSERT_TRUE(label) << c.identifier;
    EXPECT_EQ(text(label->font()->fontName()), c.fontName);
    EXPECT_EQ(label->font()->pointSize(), c.size);
    // A label squeezed to no width would still report the right font, so the layout is checked
    // too.
    EXPECT_GT(label->frame().size.width, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, CustomFontsScreen, ::testing::ValuesIn(kFontCases), test_support::NameFromWhat());

// Button subclass -------------------------------------------------------------------------------------

TEST(ButtonSubclassScreen, FourButtonsInAColumnWithTheirOwnAndAddedViews) {
    Screen s("Button Subclass");
    std::vector<UIView*> buttons = subviewsOf(s.root());
    ASSERT_EQ(buttons.size(), 4u);
    CGRect root = s.root()->bounds();
    // The first button is centred in the root and the others hang below it. At 30 points high with
    // gaps of 16 their tops lie 46 points apart: with the centre at 300 they are 285, 331, 377 and
    // 423.
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(objc::dyn<ButtonSubclass>(buttons[i])) << i;
        CGRect f = buttons[i]->frame();
        EXPECT_TRUE(CGSizeEqualToSize(f.size, CGSizeMake(300, 30))) << i;
        EXPECT_DOUBLE_EQ(CGRectGetMidX(f), CGRectGetMidX(root)) << i;
        if (i == 0) EXPECT_DOUBLE_EQ(CGRectGetMidY(f), CGRectGetMidY(root));
        else EXPECT_DOUBLE_EQ(f.origin.y, CGRectGetMaxY(buttons[i - 1]->frame()) + 16) << i;
    }
    auto* a = objc::dyn<UIButton>(buttons[0]);
    auto* b = objc::dyn<UIButton>(buttons[1]);
    auto* c = objc::dyn<UIButton>(buttons[2]);
    auto* d = objc::dyn<UIButton>(buttons[3]);
    EXPECT_EQ(long(objc::send(a, UIButton::sel::buttonType)), long(UIButtonTypeSystem));
    EXPECT_EQ(long(objc::send(c, UIButton::sel::buttonType)), long(UIButtonTypeSystem));
    EXPECT_EQ(long(objc::send(d, UIButton::sel::buttonType)), long(UIButtonTypeCustom));
    // Compared with isEqual because equal colours need not be the same object.
    for (UIButton* x : {a, b, c, d}) EXPECT_TRUE(x->backgroundColor()->isEqual(UIColor::whiteColor()));

    // A: its stack view fills it, beside its own image and title.
    auto* stack = objc::dyn<UIStackView>(subviewsOf(a).back());
    ASSERT_TRUE(stack);
    EXPECT_TRUE(CGRectEqualToRect(stack->frame(), a->bounds()));
    EXPECT_EQ(text(a->currentTitle()), "StackView");
    Ref<NSObject> aConfig = a->imageForState(UIControlStateNormal)->symbolConfiguration();
    auto* sixteen = objc::dyn<UIImageSymbolConfiguration>(aConfig.get());
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(sixteen->pointSize(), 16);
    // Adding the stack view must not have hidden the button's own image.
    EXPECT_FALSE(a->imageView()->isHidden());

    // B: the label 100 points left of the centre, the 25 x 25 image 100 points right of it.
    std::vector<UIView*> bs = subviewsOf(b);
    auto* bLabel = objc::dyn<UILabel>(bs[bs.size() - 2]);
    auto* bImage = objc::dyn<UIImageView>(bs.back());
    ASSERT_TRUE(bLabel && bImage);
    // The buttons are 300 points wide, so their centre is at 150: the label is centred at 50 and
    // the image at 250, where its 25 points run from 237.5 to 262.5.
    EXPECT_DOUBLE_EQ(CGRectGetMidX(bLabel->frame()), 150 - 100);
    EXPECT_DOUBLE_EQ(CGRectGetMidX(bImage->frame()), 150 + 100);
    EXPECT_TRUE(CGSizeEqualToSize(bImage->frame().size, CGSizeMake(25, 25)));

    // C: no content of its own; the label overlaps the 8-point symbol by 8 points.
    EXPECT_FALSE(c->currentTitle());
    EXPECT_FALSE(c->imageForState(UIControlStateNormal));
    std::vector<UIView*> cs = subviewsOf(c);
    auto* cLabel = objc::dyn<UILabel>(cs[cs.size() - 2]);
    auto* cImage = objc::dyn<UIImageView>(cs.back());
    ASSERT_TRUE(cLabel && cImage);
    // The label's right edge lies 8 points beyond the image's left edge, so the two frames overlap
    // on purpose; a gap or flush edges would fail.
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(cLabel->frame()), cImage->frame().origin.x + 8);
    EXPECT_DOUBLE_EQ(cLabel->frame().size.height, 18);
    // The symbol is held by the layout margin, read from the button so that the check follows
    // whatever margin is in force.
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(cImage->frame()), 300 - c->layoutMargins().right);
    Ref<NSObject> cConfig = cImage->image()->symbolConfiguration();
    auto* eight = objc::dyn<UIImageSymbolConfiguration>(cConfig.get());
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->pointSize(), 8);

    // D: its own black "System" title and image between the added label and the 24 x 24 image view.
    EXPECT_EQ(text(d->currentTitle()), "System");
    // Unlike A's image, this one carries no symbol configuration, so no point size is attached to
    // it.
    EXPECT_FALSE(d->imageForState(UIControlStateNormal)->symbolConfiguration());
    std::vector<UIView*> ds = subviewsOf(d);
    auto* dLabel = objc::dyn<UILabel>(ds[ds.size() - 2]);
    auto* dImage = objc::dyn<UIImageView>(ds.back());
    ASSERT_TRUE(dLabel && dImage);
    EXPECT_DOUBLE_EQ(dLabel->frame().origin.x, 8);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(dImage->frame()), 300 - 8);
    EXPECT_TRUE(CGSizeEqualToSize(dImage->frame().size, CGSizeMake(24, 24)));
    // The button's own content has to fit between the added views, with a point of slack at each
    // end. The right image view runs from 268 to 292, so the title must end before 269.
    EXPECT_GT(d->imageView()->frame().origin.x, CGRectGetMaxX(dLabel->frame()) - 1);
    EXPECT_LT(CGRectGetMaxX(d->titleLabel()->frame()), dImage->frame().origin.x + 1);
}

}  // namespace
