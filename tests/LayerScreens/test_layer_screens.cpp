// The catalogue's layer, drawing and layout screens opened from the menu on a device: what each screen
// builds (layers, paths, radii, offsets, opacities, sublayer order, frames at two sizes) and what the
// rendered screen shows where the screen promises something visible (a darkened band under a shadow,
// a hard edge, a ring, a disc clipped by its mask, coloured text backgrounds, a masked corner).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGImage.h"
#include "CoreGraphics/CGPath.h"
#include "CoreText/CTFont.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSValue.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "Layers/ComplexCustomShadowViewController.h"
#include "Layers/ContentLayoutGuidesScrollViewController.h"
#include "Layers/LegacyLayoutGuidesScrollViewViewController.h"
#include "Layers/ShapeViewController.h"
#include "Layers/CustomShadowBars.h"
#include "Layers/CreateLayerInDrawRectViewController.h"
#include "Layers/StackViewsViewController.h"
#include "Layers/SimpleCustomShadowViewController.h"
#include "Layers/ShapeLayerViewController.h"
#include "Layers/TextLayerViewController.h"
#include "QuartzCore/QuartzCore.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIStackView.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIWindow.h"
#include "support/TestNames.h"
#include "support/CatalogueScreens.h"

namespace {

using test_support::as;

// Comparing rectangles as text checks all four numbers in one expectation and prints both in
// readable form when they differ.
std::string rectText(CGRect r) { return NSStringFromCGRect(r)->utf8(); }

// A screen of the menu shown on a device inside a navigation controller, as the menu pushes it.
struct OpenScreen {
    // Declared first, so it is built before the screen and destroyed after it: the device is set
    // up by the time the constructor's body makes the screen from the menu.
    host::ScreenHarness harness;
    Ref<UINavigationController> navigation;
    Ref<UIViewController> screen;
    // The device name must be a known one, since the profile is dereferenced at once. The
    // controllers are copied out of the local MenuScreen so that they outlive it. The final layout
    // lets tests read frames straight after construction.
    OpenScreen(const std::string& item_, const char* device = "iPhone 14") : harness(*host::knownDeviceProfile(device)), title(item_) {
        test_support::MenuScreen opened(title);
        screen = opened.screen;
        navigation = opened.navigation;
        harness.showViewController(navigation.get());
        harness.layout();
    }
    UIView* root() { return screen->view(); }
    // The rendered screen (also written to $LAYER_SCREENS_PNG_DIR/<title>.png when that is set).
    Ref<CGImage> shot() {
        // Lays out first, so that changes a test made since opening the screen, such as a hidden
        // view or new bounds, are in the picture.
        harness.layout();
        if (const char* dir = std::getenv("LAYER_SCREENS_PNG_DIR")) harness.writePNG(std::string(dir) + "/" + title + ".png");
        return harness.render();
    }
    std::string title;
    // The pixel under a point of a view.
    CGPixelRGBA at(CGImage* img, UIView* view, CGPoint p) {
        // A nil target view converts to window coordinates, and the scale then turns points into
        // pixels. At scale 3 the window point (140, 450.5) reads pixel (420, 1351). The point has
        // to lie on the screen, as a negative coordinate has no meaning as size_t.
        CGPoint w = view->convertPointToView(p, nullptr);
        CGFloat s = harness.profile().scale;
        return CGImageGetPixelRGBA(img, size_t(std::floor(w.x * s)), size_t(std::floor(w.y * s)));
    }
};

// The margins in these three helpers allow for rounding in blending and edge smoothing, so that a
// pixel needn't match to the last unit.
bool isWhite(CGPixelRGBA p) { return p.r > 250 && p.g > 250 && p.b > 250; }
bool isBlack(CGPixelRGBA p) { return p.r < 10 && p.g < 10 && p.b < 10; }
// Tells a neutral tone from a coloured one: the channels may differ by 2 at most. Any grey below
// 250 counts, black included, so it is meant for places where the ground is known to be white.
bool isGreyDarkened(CGPixelRGBA p) { return p.r < 250 && std::abs(p.r - p.g) < 3 && std::abs(p.g - p.b) < 3; }

// The elements of a path as text: "M x y", "L x y", "C x1 y1 x2 y2 x y", "Z".
std::string pathText(CGPathRef path) {
    std::string out;
    CGPathApplyWithBlock(path, [&](const CGPathElement* e) {
        auto pt = [&](int i) {
            char b[64];
            // %g drops trailing zeros and keeps six significant digits. The expected strings in
            // the tests are printed with %g too, so both sides round alike.
            std::snprintf(b, sizeof b, " %g %g", e->points[i].x, e->points[i].y);
            out += b;
        };
        // The number of points read must fit the element: one for a move or a line, two for a
        // quadratic curve, three for a cubic one and none for a close. The end point comes last.
        switch (e->type) {
        case kCGPathElementMoveToPoint: out += "M"; pt(0); break;
        case kCGPathElementAddLineToPoint: out += "L"; pt(0); break;
        case kCGPathElementAddQuadCurveToPoint: out += "Q"; pt(0); pt(1); break;
        case kCGPathElementAddCurveToPoint: out += "C"; pt(0); pt(1); pt(2); break;
        case kCGPathElementCloseSubpath: out += "Z"; break;
        }
        out += ";";
    });
    return out;
}

}  // namespace

class LayerScreens : public test_support::CatalogueTest {};

// Every screen of the family opens from its menu item as the class the item names ---------------------

struct OpenCase {
    // Names the test case through NameFromWhat, so it must differ from row to row: GoogleTest
    // refuses duplicate names within a suite.
    const char* what;
    // Both the menu item to open and, save for one screen, the title expected in the navigation
    // bar.
    const char* title;
    const char* className;
};

const OpenCase kOpens[] = {
    {"simple shadow path", "Simple shadow path", "SimpleCustomShadowViewController"},
    {"complex shadow path", "Complex shadow path", "ComplexCustomShadowViewController"},
    {"shape layer", "Shape layer", "ShapeLayerViewController"},
    {"text layer", "Text layer", "TextLayerViewController"},
    {"layer in drawRect", "Create layer in drawRect", "CreateLayerInDrawRectViewController"},
    {"layer contents", "Layer Contents", "ContentsViewController"},
    {"core graphics shape", "Core Graphics Shape", "ShapeViewController"},
    {"inserted arranged subviews", "Inserted Arranged Subviews", "StackViewsViewController"},
    {"stack view with spacing", "UIStackView With Spacing", "StackViewsWithSpacingViewController"},
    {"layout margins", "Layout Margins", "LayoutMarginsViewController"},
    {"autoresizing mask", "Autoresizing Mask Subviews", "AutoresizingMaskSubviewsViewController"},
    {"mask view", "Mask View", "MaskViewController"},
    {"scroll view", "Scroll View", "ScrollViewViewController"},
    {"scroll view with header footer", "Scroll View with Header Footer", "ScrollViewWithHeaderFooterViewController"},
    {"content layout scroll", "Content Layout Scroll", "ContentLayoutGuidesScrollViewController"},
    {"legacy layout scroll", "Legacy Layout Scroll", "LegacyLayoutGuidesScrollViewViewController"},
};

class LayerScreenOpens : public test_support::CatalogueTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(LayerScreenOpens, AsItsClassAndRenders) {
    const OpenCase& c = GetParam();
    OpenScreen s(c.title);
    EXPECT_EQ(objc::class_getName(objc::object_getClass(s.screen.get())), std::string(c.className));
    Ref<NSString> title = s.screen->navigationItem()->title();
    ASSERT_TRUE(title);
    // The drawing-layer screen names itself; every other keeps the menu's title.
    EXPECT_EQ(title->utf8(), std::string(c.title) == "Create layer in drawRect" ? "Layer in drawRect" : c.title);
    Ref<CGImage> img = s.shot();
    ASSERT_TRUE(img);
    // The default device is 390 points wide at scale 3, which gives 1170 pixels.
    EXPECT_EQ(CGImageGetWidth(img.get()), size_t(390 * 3));
}

INSTANTIATE_TEST_SUITE_P(Table, LayerScreenOpens, ::testing::ValuesIn(kOpens), test_support::NameFromWhat());

// Shadow paths -------------------------------------------------------------------------------------------

TEST_F(LayerScreens, ComplexShadowPathsFollowEachViewsSize) {
    OpenScreen s("Complex shadow path");
    auto* vc = objc::dyn<ComplexCustomShadowViewController>(s.screen.get());
    ASSERT_TRUE(vc);
    // One row for each view. The path is a function of the size rather than a fixed string, so the
    // same row serves before and after the views are resized.
    struct Expect {
        UIView* view;
        CGFloat radius, opacity;
        CGSize offset;
        std::function<std::string(CGFloat, CGFloat)> path;
    };
    // Built with the same bezier call that gives an ellipse its curves, so the expected text
    // needn't spell out the control points.
    auto oval = [](CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
        Ref<CGPath> p = UIBezierPath::bezierPathWithOvalInRect(CGRectMake(x, y, w, h))->CGPath();
        return pathText(p.get());
    };
    // Shared by the lambdas below. Each copies it into a string before returning, so the next may
    // overwrite it.
    char buf[512];
    std::vector<Expect> expects = {
        {vc->bottomShadowView(), 5, 0.4, {0, -3}, [&](CGFloat w, CGFloat h) { return oval(-20, h - 8, w + 40, 20); }},
        {vc->bottomFloatingShadowView(), 5, 0.4, {0, -3}, [&](CGFloat w, CGFloat h) { return oval(-20, h - 8 + 20, w + 40, 20); }},
        {vc->bottomFloatingShadowPrettyView(), 5, 0.4, {0, -3}, [&](CGFloat w, CGFloat h) { return oval(10, h - 4 + 40, w - 20, 10); }},
        {vc->depthShadowView(), 5, 0.2, {0, 0},
         [&](CGFloat w, CGFloat h) {
             // A trapezium that widens downwards by a quarter of the width on each side. For a
             // view of 100 by 100 it reads "M 2.5 97.5;L 97.5 97.5;L 125 150;L -25 150;".
             std::snprintf(buf, sizeof buf, "M 2.5 %g;L %g %g;L %g %g;L %g %g;", h - 2.5, w - 2.5, h - 2.5, w * 1.25, h * 1.5, w * -0.25, h * 1.5);
             return std::string(buf);
         }},
        {vc->sideDepthShadowView(), 5, 0.2, {0, 0},
         [&](CGFloat w, CGFloat h) {
             // Here the lower edge is also shifted 50 points to the left. For 100 by 100 it runs
             // from x 70 to x -70 at y 150, under an upper edge from 2.5 to 100 at y 97.5.
             std::snprintf(buf, sizeof buf, "M 2.5 %g;L %g %g;L %g %g;L %g %g;", h - 2.5, w, h - 2.5, w * 1.2 - 50, h * 1.5,
                           w * (1 - 1.2) - 50, h * 1.5);
             return std::string(buf);
         }},
        {vc->flatShadowView(), 0, 0.2, {0, 0},
         [&](CGFloat w, CGFloat h) {
             // A long band towards the lower right. For 100 by 100 it reads "M 0 100;L 100 100;L
             // 2100 2000;L 2000 2000;", and the fill closes it along the line from (2000, 2000)
             // back to (0, 100).
             std::snprintf(buf, sizeof buf, "M 0 %g;L %g %g;L %g 2000;L 2000 2000;", h, w, h, w + 2000);
             return std::string(buf);
         }},
        {vc->curvedShadowView(), 5, 0.5, {0, 10},
         [&](CGFloat w, CGFloat h) {
             // The bottom is a curve whose control points lie above its ends, so it arches upwards
             // in the middle. For 100 by 100 it reads "M 5 0;L 95 0;L 95 120;C 100 95 0 95 5
             // 120;".
             std::snprintf(buf, sizeof buf, "M 5 0;L %g 0;L %g %g;C %g %g 0 %g 5 %g;", w - 5, w - 5, h + 20, w, h - 5, h - 5, h + 20);
             return std::string(buf);
         }},
    };
    // The first pass checks the sizes the screen was laid out with, the second the halved ones set
    // at the end of the first.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& e : expects) {
            ASSERT_TRUE(e.view);
            CALayer* layer = e.view->layer();
            CGSize size = e.view->frame().size;
            // A view of zero width would make the path comparison pass on a degenerate shape, so
            // the test stops here instead.
            ASSERT_GT(size.width, 0);
            EXPECT_EQ(pathText(layer->shadowPath()), e.path(size.width, size.height)) << objc::pointerText(e.view);
            EXPECT_DOUBLE_EQ(layer->shadowRadius(), e.radius);
            // The layer stores its opacity as a float. 0.4 as a double isn't the same number, so
            // the expected value goes through float as well.
            EXPECT_FLOAT_EQ(layer->shadowOpacity(), float(e.opacity));
            EXPECT_EQ(layer->shadowOffset().height, e.offset.height);
            // The default colour is read from a new layer and not written down, so the check says
            // that the screen left the colour alone.
            Ref<CALayer> fresh = CALayer::layer();
            EXPECT_TRUE(CGColorEqualToColor(layer->shadowColor(), fresh->shadowColor())) << "the default colour";
        }
        // A new size gives new paths on the next layout pass.
        for (auto& e : expects) {
            CGRect f = e.view->frame();
            // Lets the frame set on the next line stand as the view's own layout; otherwise the
            // view's constraints would still decide its size.
            e.view->setTranslatesAutoresizingMaskIntoConstraints(true);
            e.view->setFrame(CGRectMake(f.origin.x, f.origin.y, f.size.width / 2, f.size.height / 2));
        }
        // Sent directly, so the controller works out its paths from the frames just set.
        objc::send(s.screen.get(), UIViewController::sel::viewDidLayoutSubviews);
    }
}

TEST_F(LayerScreens, ComplexShadowsDarkenUnderTheirPathsAndTheFlatBandHasAHardEdge) {
    OpenScreen s("Complex shadow path");
    auto* vc = objc::dyn<ComplexCustomShadowViewController>(s.screen.get());
    Ref<CGImage> img = s.shot();
    UIView* bottom = vc->bottomShadowView();
    CGSize b = bottom->bounds().size;
    // The ellipse's middle, at the default offset (3 points up), is inside the view; just below the view
    // the ellipse's lower half shows darkened.
    EXPECT_TRUE(isGreyDarkened(s.at(img, bottom, {b.width / 2, b.height + 5}))) << "under the bottom shadow";
    EXPECT_TRUE(isWhite(s.at(img, bottom, {b.width / 2, b.height + 25}))) << "past the ellipse";
    UIView* flat = vc->flatShadowView();
    CGSize f = flat->bounds().size;
    // The flat band runs from the bottom edge down-right to (2000, 2000); radius 0 gives it a hard left
    // edge, the line from (0, h) to (2000, 2000), and an even tint of opacity 0.2 inside.
    CGFloat y = f.height + 40, edge = (y - f.height) * 2000 / (2000 - f.height);
    CGPixelRGBA inside = s.at(img, flat, {edge + 1.5, y});
    EXPECT_TRUE(isGreyDarkened(inside));
    // Black at 0.2 leaves four fifths of white, so 204 is expected, give or take 3.
    EXPECT_NEAR(inside.r, 255 * 0.8, 3) << "opacity 0.2 of black over white";
    // Both probes are on the same row, one next to the edge and one deep inside. With any blur the
    // first would be lighter.
    EXPECT_EQ(inside.r, s.at(img, flat, {edge + 60, y}).r) << "no fall-off: unblurred";
    EXPECT_TRUE(isWhite(s.at(img, flat, {edge - 1.5, y}))) << "left of the band's edge";
    // The curved shadow, 10 points down: its lower edge bends up in the middle and down at the sides.
    UIView* curved = vc->curvedShadowView();
    CGSize c = curved->bounds().size;
    // Halfway along, the curve is at a quarter of h + 20 plus three quarters of h - 5, which is h
    // + 1.25; the offset of 10 takes it to h + 11.25. So h + 4 is in the shadow, and h + 22 lies
    // more than 10 points below it.
    EXPECT_TRUE(isGreyDarkened(s.at(img, curved, {c.width / 2, c.height + 4}))) << "the middle, above the curve";
    EXPECT_TRUE(isWhite(s.at(img, curved, {c.width / 2, c.height + 22}))) << "the middle, below the curve";
    EXPECT_TRUE(isGreyDarkened(s.at(img, curved, {10, c.height + 22}))) << "a side, down to h + 30";
}

TEST_F(LayerScreens, SimpleShadowsDifferInPathRadiusAndOffsetAndBackLeaves) {
    OpenScreen s("Simple shadow path");
    auto* vc = objc::dyn<SimpleCustomShadowViewController>(s.screen.get());
    ASSERT_TRUE(vc);
    CALayer* plain = vc->defaultShadowView()->layer();
    EXPECT_FLOAT_EQ(plain->shadowOpacity(), 1);
    // With no path the shadow follows what the layer draws. Radius 3 and offset -3 are the
    // defaults of CALayer, so this view sets little more than the opacity.
    EXPECT_FALSE(plain->shadowPath());
    EXPECT_DOUBLE_EQ(plain->shadowRadius(), 3);
    EXPECT_EQ(plain->shadowOffset().height, -3);
    UIView* bounded = vc->pathEqualBoundsView();
    CALayer* layer = bounded->layer();
    // The path is compared by its bounding box, which has to equal the bounds and not the frame.
    EXPECT_EQ(rectText(CGPathGetBoundingBox(layer->shadowPath())), rectText(bounded->bounds()));
    EXPECT_DOUBLE_EQ(layer->shadowRadius(), 5);
    EXPECT_EQ(layer->shadowOffset().height, 0);
    Ref<NSArray> right = vc->navigationItem()->rightBarButtonItems();
    ASSERT_EQ(right->count(), 1u);
    auto* back = objc::dyn<UIBarButtonItem>(right->objectAtIndex(0));
    EXPECT_EQ(back->title()->utf8(), "Back");
    // A bounds origin off zero moves the path with it.
    bounded->setBounds(CGRectMake(10, 20, 150, 150));
    objc::send(s.screen.get(), UIViewController::sel::viewDidLayoutSubviews);
    EXPECT_EQ(rectText(CGPathGetBoundingBox(layer->shadowPath())), rectText(CGRectMake(10, 20, 150, 150)));

    Ref<CGImage> img = s.shot();
    CGSize size = bounded->bounds().size;
    // The bounds now run from x 10 to x 160, so 150 + 10 is just past the right edge, and y 75 is
    // within 20 to 170. The pixel there belongs to the shadow and not to the view.
    EXPECT_TRUE(isGreyDarkened(s.at(img, bounded, {size.width + 10, size.height / 2})));  // (its bounds are shifted)
    // Pushed above the root (as the detail of a wide split view), Back goes back.
    Ref<UIViewController> first = UIViewController::new_();
    // Puts an empty controller under the screen, since Back can't pop the root of a stack.
    Ref<NSArray> stack = NSArray::of(first, s.screen);
    s.navigation->setViewControllers(stack.get());
    objc::send(s.screen.get(), SimpleCustomShadowViewController::sel::backToMainMenuWithSender, back);
    // Gives the pop time to finish before the stack is counted; one controller left means that the
    // screen was popped.
    s.harness.runFor(1);
    EXPECT_EQ(s.navigation->viewControllers()->count(), 1u);
}

TEST_F(LayerScreens, SimpleShadowPresentedOnItsOwnShowsBackInItsSceneBarAndBackDismisses) {
    // A harness of its own, as OpenScreen would put the screen inside a navigation controller,
    // where its own bar is hidden.
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14"));
    Ref<UIViewController> base = UIViewController::new_();
    harness.showViewController(base.get());
    Ref<UIViewController> screen = test_support::menuItem("Simple shadow path").titledScreen();
    // Presented without animation. The run that follows lets the presentation settle before the
    // bar is looked up.
    base->presentViewController(screen.get(), false);
    harness.runFor(1);
    harness.layout();
    harness.layout();  // the bar takes the item while laid out; its buttons come with the next pass
    host::ElementInfo bar = harness.query(host::ElementQuery::withIdentifier("simpleShadowBar"));
    ASSERT_TRUE(bar.element);
    EXPECT_TRUE(bar.visible);
    auto* navigationBar = objc::dyn<UINavigationBar>(bar.element.get());
    ASSERT_TRUE(navigationBar);
    Ref<UINavigationItem> item = screen->navigationItem();
    EXPECT_EQ(navigationBar->topItem(), item.get());
    // The bar's button for "Back", pressed.
    std::function<UIButton*(UIView*)> backButton = [&](UIView* v) -> UIButton* {
        if (auto* b = objc::dyn<UIButton>(v)) {
            Ref<NSString> t = objc::send(b, UIButton::sel::currentTitle);
            if (t && t->utf8() == "Back") return b;
        }
        Ref<NSArray> subviews = v->subviews();
        for (unsigned long i = 0; subviews && i < subviews->count(); ++i)
            if (UIButton* b = backButton(objc::dyn<UIView>(subviews->objectAtIndex(i)))) return b;
        return nullptr;
    };
    UIButton* back = backButton(navigationBar);
    ASSERT_TRUE(back);
    // Sends the button's actions as a finished tap would, without going through hit testing.
    objc::send(back, UIControl::sel::sendActionsForControlEvents, (unsigned long)UIControlEventTouchUpInside);
    harness.runFor(1);
    // The base controller no longer presents anything, so the screen was dismissed, not merely
    // covered or hidden.
    EXPECT_FALSE(base->presentedViewController());
}

TEST_F(LayerScreens, SimpleShadowSceneBarHidesInsideANavigationController) {
    OpenScreen s("Simple shadow path");
    // The query returns the bar even though it is hidden, which lets the test tell a hidden bar
    // from a missing one.
    host::ElementInfo bar = s.harness.query(host::ElementQuery::withIdentifier("simpleShadowBar"));
    ASSERT_TRUE(bar.element);
    EXPECT_FALSE(bar.visible) << "the navigation controller's bar carries Back";
}

// Shape and gradient layers ------------------------------------------------------------------------------

TEST_F(LayerScreens, ShapeLayerScreenBuildsItsLayersInOrder) {
    OpenScreen s("Shape layer");
    auto* vc = objc::dyn<ShapeLayerViewController>(s.screen.get());
    ASSERT_TRUE(vc);
    // The order of the sublayers is part of what is tested, since a later one is drawn over an
    // earlier one. Each is then taken by its index, and a wrong class gives null and stops the
    // test.
    Ref<NSArray> sublayers = vc->containerView()->layer()->sublayers();
    ASSERT_EQ(sublayers->count(), 6u);
    auto* square = objc::dyn<CAShapeLayer>(sublayers->objectAtIndex(0));
    auto* triangle = objc::dyn<CAShapeLayer>(sublayers->objectAtIndex(1));
    auto* dashed = objc::dyn<CAShapeLayer>(sublayers->objectAtIndex(2));
    auto* ring = objc::dyn<CAShapeLayer>(sublayers->objectAtIndex(3));
    auto* first = objc::dyn<CAGradientLayer>(sublayers->objectAtIndex(4));
    auto* second = objc::dyn<CAGradientLayer>(sublayers->objectAtIndex(5));
    ASSERT_TRUE(square && triangle && dashed && ring && first && second);
    // The outline returns to its start with a fifth point, not a close, so the text ends in "L 0
    // 0;" and has no "Z".
    EXPECT_EQ(pathText(square->path()), "M 0 0;L 200 0;L 200 200;L 0 200;L 0 0;");
    EXPECT_DOUBLE_EQ(square->lineWidth(), 3);
    Ref<CAShapeLayer> fresh = CAShapeLayer::layer();
    EXPECT_TRUE(CGColorEqualToColor(triangle->fillColor(), fresh->fillColor())) << "the default fill";
    EXPECT_TRUE(triangle->allowsEdgeAntialiasing());
    EXPECT_EQ(dashed->lineDashPattern()->count(), 4u);
    // Compares pointers: the two layers share one path, so two equal copies would fail here.
    EXPECT_EQ(dashed->path(), ring->path()) << "one path object";
    EXPECT_FALSE(ring->fillColor());
    // A frame without size doesn't hide a shape layer, which draws its path from its origin
    // without clipping. The circle seen at (140, 500) in the container is therefore centred on
    // (100, 150) in the layer's own coordinates.
    EXPECT_EQ(rectText(ring->frame()), rectText(CGRectMake(40, 350, 0, 0)));
    EXPECT_EQ(rectText(first->frame()), rectText(CGRectMake(0, 225, 200, 225)));
    ASSERT_TRUE(second->mask());
    // The mask's path is in the coordinates of the gradient it masks. The frame above ends at y
    // 450, and from there y 20 to 100 becomes the 470 to 550 probed in the next test.
    EXPECT_EQ(rectText(CGPathGetBoundingBox(objc::dyn<CAShapeLayer>(second->mask())->path())), rectText(CGRectMake(10, 20, 80, 80)));
    Ref<NSArray> rootSubviews = s.root()->subviews();
    ASSERT_EQ(rootSubviews->count(), 4u);
    EXPECT_EQ(rootSubviews->objectAtIndex(1), static_cast<id>(vc->birdyShapeView()));
    // The strip spans the centre 300 points at the top of the safe area; the sublayers view 50 past it.
    CGRect strip = vc->gradientLayerContainerView()->frame();
    // On a width of 390 a centred strip of 300 starts at (390 - 300) / 2 = 45.
    EXPECT_EQ(rectText(strip), rectText(CGRectMake(45, s.root()->safeAreaInsets().top, 300, 20)));
    // 45 + 300: this view starts where the strip ends.
    EXPECT_EQ(vc->unsupportedSublayersView()->frame().origin.x, 345);
    EXPECT_EQ(rectText(vc->gradientLayerView()->frame()), rectText(CGRectMake(0, 0, 300, 20)));
}

TEST_F(LayerScreens, ShapeLayerScreenShowsTheRingAndTheMaskedDisc) {
    OpenScreen s("Shape layer");
    auto* vc = objc::dyn<ShapeLayerViewController>(s.screen.get());
    UIView* container = vc->containerView();
    // Keep the bird view out of the probes: it lies over part of the container's lower layers.
    vc->birdyShapeView()->setHidden(true);
    Ref<CGImage> img = s.shot();
    // The ring: pink on its circle (centre (140, 500), radius 50), clear inside.
    CGPixelRGBA onRing = s.at(img, container, {140, 450.5});
    EXPECT_GT(onRing.r, 200);
    EXPECT_LT(onRing.g, 120);
    // The second gradient shows only inside its circle (x 10..90, y 470..550).
    CGPixelRGBA disc = s.at(img, container, {50, 510});
    EXPECT_GT(disc.r, 90) << "inside the mask: translucent red over black";
    // The root has no background: what no layer covers is black.
    EXPECT_TRUE(isBlack(s.at(img, container, {5, 455}))) << "the second gradient's corner is clipped away";
    EXPECT_TRUE(isBlack(s.at(img, container, {180, 660}))) << "below the disc, inside the gradient's frame";
    EXPECT_TRUE(isBlack(s.at(img, container, {140, 500}))) << "the ring has no fill";
    // The orange square with the green dashed circle's fill inside.
    CGPixelRGBA square = s.at(img, container, {20, 20});
    EXPECT_GT(square.r, 200);
    EXPECT_LT(square.b, 60);
}

struct ShapeViewCase {
    const char* what;
    CGSize size;
    // Worked out from the smaller side: the bird is about 0.95 of it wide and 0.8 high. For 300 by
    // 150 that gives 142.44 by 119.7, and for 250 by 250 it gives 237.4 by 199.5.
    CGRect bounds;  // of the shown path, approximately
};

const ShapeViewCase kShapeViews[] = {
    {"square view scales by its side", {250, 250}, {{9.9, 7.0}, {237.4, 199.5}}},
    {"wide view keeps the bird's proportions", {300, 150}, {{5.96, 4.19}, {142.44, 119.7}}},
};

class ShapeViewSizes : public ::testing::TestWithParam<ShapeViewCase> {};

TEST_P(ShapeViewSizes, PathIsTheUnitBirdScaledBySmallerSide) {
    const ShapeViewCase& c = GetParam();
    Ref<ShapeView> v = objc::ref_cast<ShapeView>(ShapeView::alloc()->initWithFrame(CGRectMake(0, 0, 0, 0)));
    // Lays out once at zero size, then again at the real one. If the first pass scaled the stored
    // path itself, it would shrink to nothing and the second could not bring it back.
    v->layoutIfNeeded();
    v->setFrame(CGRectMake(0, 0, c.size.width, c.size.height));
    v->layoutIfNeeded();
    auto* shape = objc::dyn<CAShapeLayer>(v->layer());
    ASSERT_TRUE(shape);
    // The path bounding box leaves the control points of curves out, so it measures the shape as
    // drawn.
    CGRect r = CGPathGetPathBoundingBox(shape->path());
    EXPECT_NEAR(r.origin.x, c.bounds.origin.x, 0.2);
    EXPECT_NEAR(r.origin.y, c.bounds.origin.y, 0.2);
    EXPECT_NEAR(r.size.width, c.bounds.size.width, 0.3);
    EXPECT_NEAR(r.size.height, c.bounds.size.height, 0.3);
    EXPECT_DOUBLE_EQ(shape->lineWidth(), 2);
    Ref<CGPath> unit = v->birdyPath()->CGPath();
    // The view's own path must still be the unscaled one after two layouts; the layer's path is a
    // scaled version of it.
    EXPECT_LT(CGPathGetPathBoundingBox(unit.get()).size.width, 1) << "kept in unit coordinates";
}

INSTANTIATE_TEST_SUITE_P(Table, ShapeViewSizes, ::testing::ValuesIn(kShapeViews), test_support::NameFromWhat());

TEST(LayerViews, UnsupportedSublayersGrowByThreeCustomLayersPerPass) {
    Ref<UnsupportedLayerSublayersView> v = objc::ref_cast<UnsupportedLayerSublayersView>(
        UnsupportedLayerSublayersView::alloc()->initWithFrame(CGRectMake(0, 0, 50, 20)));
    // Nothing is removed between passes, so the count goes from 3 to 6, and pass 2 has its new
    // layers at indices 3 to 5.
    for (int pass = 1; pass <= 2; ++pass) {
        // Without this the second layoutIfNeeded would find nothing to do, and no layers would be
        // added.
        v->setNeedsLayout();
        v->layoutIfNeeded();
        Ref<NSArray> sublayers = v->layer()->sublayers();
        ASSERT_EQ(sublayers->count(), 3u * pass);
        for (unsigned long i = 0; i < 3; ++i) {
            auto* custom = objc::dyn<CALayer>(sublayers->objectAtIndex(3 * (pass - 1) + i));
            EXPECT_EQ(std::string(objc::class_getName(objc::object_getClass(custom))), "UnsupportedLayerSublayersView.CustomLayer");
            EXPECT_TRUE(objc::dyn<CAGradientLayer>(custom));
            // The layers are 5 points wide and 10 apart, at x 5, 15 and 25, and each pass puts its
            // three in the same places.
            EXPECT_EQ(rectText(custom->frame()), rectText(CGRectMake(10.0 * double(i) + 5, 0, 5, 5)));
            Ref<NSArray> inner = custom->sublayers();
            ASSERT_EQ(inner->count(), 1u);
            EXPECT_TRUE(objc::dyn<CAShapeLayer>(inner->objectAtIndex(0)));
        }
    }
}

// Text layers ----------------------------------------------------------------------------------------------

TEST_F(LayerScreens, TextLayerScreenStacksFourGreenTextViews) {
    OpenScreen s("Text layer");
    Ref<NSArray> views = s.root()->subviews();
    ASSERT_EQ(views->count(), 4u);
    // The edges of the four views from top to bottom. They give heights of 100, 85, 90 and 70,
    // with 5 points between neighbours, and the width is 0.7 of 390, which is 273.
    const CGFloat tops[] = {100, 205, 295, 390}, bottoms[] = {200, 290, 385, 460};
    Ref<CGImage> img = s.shot();
    for (unsigned long i = 0; i < 4; ++i) {
        auto* view = objc::dyn<TextView>(views->objectAtIndex(i));
        ASSERT_TRUE(view);
        CGRect f = view->frame();
        EXPECT_EQ(rectText(f), rectText(CGRectMake(60, tops[i], 390 * 0.7, bottoms[i] - tops[i])));
        auto* text = objc::dyn<CATextLayer>(view->layer());
        ASSERT_TRUE(text);
        // The layer must take the device's scale of 3, or its text would be drawn coarse and then
        // enlarged.
        EXPECT_DOUBLE_EQ(text->contentsScale(), 3);
        // Read 2 points in from the lower right corner, so that the pixel shows the background and
        // not a letter.
        CGPixelRGBA corner = s.at(img, view, {f.size.width - 2, f.size.height - 2});
        EXPECT_TRUE(corner.g > 200 && corner.r < 60 && corner.b < 60) << "green background " << i;
        if (i < 3) {
            EXPECT_TRUE(objc::dyn<NSString>(text->string()));
            // Repeats the lookups behind the first three views: (79, 0), (79, 1) and (25, 1).
            // Which faces exist depends on the fonts installed, so both outcomes are accepted, and
            // a missing face must leave the layer at its default size.
            Ref<UIFont> font = TextLayerViewController::font(i < 2 ? 79 : 25, i == 0 ? 0 : 1, 25);
            if (font) EXPECT_DOUBLE_EQ(text->fontSize(), 25);
            else EXPECT_DOUBLE_EQ(text->fontSize(), kCATextLayerDefaultFontSize) << "no such face: the default font";
        } else {
            auto* attributed = objc::dyn<NSAttributedString>(text->string());
            ASSERT_TRUE(attributed);
            EXPECT_EQ(attributed->string()->utf8(), "Hello world");
        }
    }
}

TEST(TextLayerFaces, PositionsPastTheListsGiveNoFaceAndTheRunsTheSystemFont) {
    Ref<NSArray> families = UIFont::familyNames();
    ASSERT_TRUE(families);
    // Positions count from zero, so the number of families is itself the first position past the
    // end.
    EXPECT_FALSE(TextLayerViewController::faceName(families->count(), 0)) << "a family past the list";
    EXPECT_FALSE(TextLayerViewController::faceName(0, 10000)) << "a face past the family";
    Ref<NSString> first = TextLayerViewController::faceName(0, 0);
    ASSERT_TRUE(first);
    Ref<UIFont> font = TextLayerViewController::font(0, 0, 19);
    ASSERT_TRUE(font);
    EXPECT_DOUBLE_EQ(font->pointSize(), 19);
    Ref<NSString> name = font->fontName();
    // A face name is of use to the layer only if a CGFont can be made from it, so the name is
    // checked by making one.
    EXPECT_TRUE(CGFontCreateWithFontName(name.get())) << "the layer's font is made from the face's name";
}

// Drawing code ---------------------------------------------------------------------------------------------

TEST_F(LayerScreens, CoreGraphicsShapeDrawsABrownBirdWithAYellowRimAndHello) {
    OpenScreen s("Core Graphics Shape");
    Ref<NSArray> views = s.root()->subviews();
    ASSERT_EQ(views->count(), 1u);
    auto* bird = objc::dyn<BirdShapeView>(views->objectAtIndex(0));
    ASSERT_TRUE(bird);
    EXPECT_EQ(rectText(bird->frame()), rectText(CGRectMake(60, 100, 273, 844 - 150)));
    Ref<CGImage> img = s.shot();
    // Scaled by 300 (273 > 270): the body near unit (0.55, 0.55) is brown.
    CGPixelRGBA body = s.at(img, bird, {120, 215});  // the lower wing, near unit (0.4, 0.72)
    EXPECT_TRUE(body.r > 120 && body.r < 180 && body.g > 80 && body.g < 130 && body.b < 80) << int(body.r) << "," << int(body.g) << "," << int(body.b);
    // The second hello's blue text background near (10, 10).
    bool blue = false;
    // Letters cover parts of the background, so a single fixed pixel could miss it. The row at y
    // 18 is walked from x 10 to 39 and the search ends at the first blue pixel.
    for (CGFloat x = 10; x < 40 && !blue; x += 1) {
        CGPixelRGBA p = s.at(img, bird, {x, 18});
        blue = p.b > 200 && p.r < 60 && p.g < 60;
    }
    EXPECT_TRUE(blue) << "the blue text background";
}

TEST(DrawingLayers, PairsAreAddedPerNewWindowSizeAndKept) {
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14"));
    Ref<CreateLayerInDrawRectView> v =
        objc::ref_cast<CreateLayerInDrawRectView>(CreateLayerInDrawRectView::alloc()->initWithFrame(CGRectMake(0, 0, 390, 100)));
    harness.showView(v.get());
    // Lists the text layers in order as their string and frame, so that one comparison checks
    // count, order and place. Sublayers of other classes are skipped, and having none gives an
    // empty string.
    auto frames = [&] {
        std::string out;
        Ref<NSArray> sublayers = v->layer()->sublayers();
        if (sublayers)
            for (unsigned long i = 0; i < sublayers->count(); ++i) {
                auto* t = objc::dyn<CATextLayer>(sublayers->objectAtIndex(i));
                if (!t) continue;
                out += objc::dyn<NSString>(t->string())->utf8() + rectText(t->frame()) + ";";
            }
        return out;
    };
    harness.layout();
    harness.render();
    // The window is 390 by 844. A tenth of its width gives the y of 39, and a tenth of its height
    // gives the gap of 84.4. A ends at 143, and 143 + 84.4 is about 227, where B starts.
    EXPECT_EQ(frames(), "A{{123, 39}, {20, 20}};B{{227, 39}, {20, 20}};");
    EXPECT_DOUBLE_EQ(v->distanceBetweenLayers(), 84.4);
    // Asks for another drawing, as a render alone needn't draw the view again when nothing has
    // changed.
    v->setNeedsDisplay();
    harness.render();
    EXPECT_EQ(frames(), "A{{123, 39}, {20, 20}};B{{227, 39}, {20, 20}};") << "the same size adds nothing";
    harness.window()->setFrame(CGRectMake(0, 0, 844, 390));
    v->setNeedsDisplay();
    harness.render();
    // The first pair stays, and a second one follows for the turned window. Now a tenth of the
    // width gives y 84 and a tenth of the height a gap of 39, so B starts at 143 + 39 = 182.
    EXPECT_EQ(frames(), "A{{123, 39}, {20, 20}};B{{227, 39}, {20, 20}};A{{123, 84}, {20, 20}};B{{182, 84}, {20, 20}};");
    EXPECT_DOUBLE_EQ(v->distanceBetweenLayers(), 39);
}

TEST(DrawingLayers, OutsideAWindowEveryDrawingAddsAPairAtTheOrigin) {
    Ref<CreateLayerInDrawRectView> v =
        objc::ref_cast<CreateLayerInDrawRectView>(CreateLayerInDrawRectView::alloc()->initWithFrame(CGRectMake(0, 0, 100, 100)));
    for (int i = 1; i <= 2; ++i) {
        // Marks and displays the layer by hand, since no window or harness is there to bring about
        // the drawing.
        v->layer()->setNeedsDisplay();
        v->layer()->displayIfNeeded();
        Ref<NSArray> sublayers = v->layer()->sublayers();
        // Unlike in a window, a second drawing adds a pair again, so the count is 2 and then 4.
        // The newest pair is at indices 2i - 2 and 2i - 1.
        ASSERT_EQ(sublayers->count(), 2u * i);
        EXPECT_EQ(rectText(objc::dyn<CALayer>(sublayers->objectAtIndex(2 * i - 2))->frame()), rectText(CGRectMake(0, 0, 20, 20)));
        // With no window the gap is 0, so B starts right at the end of A's 20 points.
        EXPECT_EQ(rectText(objc::dyn<CALayer>(sublayers->objectAtIndex(2 * i - 1))->frame()), rectText(CGRectMake(20, 0, 20, 20)));
        EXPECT_EQ(v->distanceBetweenLayers(), 0);
    }
}

TEST_F(LayerScreens, LayerInDrawRectScreenIsAOneRowTable) {
    OpenScreen s("Create layer in drawRect");
    auto* vc = objc::dyn<CreateLayerInDrawRectViewController>(s.screen.get());
    ASSERT_TRUE(vc);
    UITableView* table = vc->tableView();
    EXPECT_EQ(table->style(), UITableViewStylePlain);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    Ref<NSIndexPath> row = NSIndexPath::indexPathForRow(0, 0);
    EXPECT_EQ(table->rectForRowAtIndexPath(row).size.height, 100);
    // The layers are made while drawing, so the screen must be rendered before the cell's
    // sublayers can be counted.
    s.shot();
    auto* cell = objc::dyn<CustomDrawingCell>(table->cellForRowAtIndexPath(row));
    ASSERT_TRUE(cell);
    Ref<NSArray> sublayers = cell->createLayerInDrawRectView()->layer()->sublayers();
    ASSERT_TRUE(sublayers);
    EXPECT_EQ(sublayers->count(), 2u) << "one pair for the window's size";
}

// Views: contents, masks ------------------------------------------------------------------------------------

TEST_F(LayerScreens, LayerContentsHoldTheImageInOneSublayer) {
    OpenScreen s("Layer Contents");
    Ref<NSArray> views = s.root()->subviews();
    ASSERT_EQ(views->count(), 1u);
    auto* contents = objc::dyn<UIView>(views->objectAtIndex(0));
    EXPECT_EQ(contents->bounds().size.width, 100);
    Ref<NSArray> sublayers = contents->layer()->sublayers();
    ASSERT_EQ(sublayers->count(), 1u);
    auto* layer = objc::dyn<CALayer>(sublayers->objectAtIndex(0));
    // The layer fills the view it belongs to, which is 100 points on a side.
    EXPECT_EQ(rectText(layer->frame()), rectText(CGRectMake(0, 0, 100, 100)));
    ASSERT_TRUE(layer->contents());
    EXPECT_TRUE(objc::dyn<CGImage>(layer->contents()));
    Ref<CGImage> img = s.shot();
    CGPixelRGBA centre = s.at(img, contents, {25, 50});  // the image fills the layer: 2 points a pixel
    EXPECT_TRUE(centre.b > 150 && centre.r < 120) << "the glyph's blue disc";
    EXPECT_TRUE(isWhite(s.at(img, contents, {1, 1}))) << "transparent corner over the white root";
}

TEST_F(LayerScreens, MaskViewShowsOnlyTheSymbolsCorner) {
    OpenScreen s("Mask View");
    Ref<NSArray> views = s.root()->subviews();
    ASSERT_EQ(views->count(), 1u);
    auto* masked = objc::dyn<UIView>(views->objectAtIndex(0));
    // Centred on a screen of 390 by 844: (390 - 100) / 2 = 145 and (844 - 100) / 2 = 372.
    EXPECT_EQ(rectText(masked->frame()), rectText(CGRectMake(145, 372, 100, 100)));
    // A mask is held apart from the subviews, so the view has a mask and still no children.
    EXPECT_EQ(masked->subviews()->count(), 0u);
    Ref<UIView> mask = masked->maskView();
    ASSERT_TRUE(mask);
    CGSize m = mask->frame().size;
    EXPECT_EQ(mask->frame().origin.x, 0);
    EXPECT_LT(m.width, 100);
    Ref<CGImage> img = s.shot();
    // The mask lets its middle through, which shows the view's black there. The probe at (90, 90)
    // falls where the mask has nothing, and the root's white is seen.
    EXPECT_LT(s.at(img, masked, {m.width / 2, m.height / 2}).r, 40) << "the symbol's middle is black";
    EXPECT_TRUE(isWhite(s.at(img, masked, {90, 90}))) << "the rest of the square is not drawn";
}

// Layout: stacks, autoresizing, margins, scroll views --------------------------------------------------------

TEST_F(LayerScreens, InsertedArrangedSubviewsComeFirst) {
    OpenScreen s("Inserted Arranged Subviews");
    auto* outer = objc::dyn<UIStackView>(s.root()->subviews()->objectAtIndex(0));
    ASSERT_TRUE(outer);
    Ref<NSArray> arranged = outer->arrangedSubviews();
    ASSERT_EQ(arranged->count(), 2u);
    EXPECT_TRUE(objc::dyn<UIImageView>(arranged->objectAtIndex(0)));
    auto* inner = objc::dyn<UIStackView>(arranged->objectAtIndex(1));
    ASSERT_TRUE(inner);
    Ref<NSArray> innerArranged = inner->arrangedSubviews();
    ASSERT_EQ(innerArranged->count(), 2u);
    auto* label = objc::dyn<UILabel>(innerArranged->objectAtIndex(0));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text()->utf8(), "E pluribus unum");
    // The stack is centred in the margins and not in the whole root, so its middle is compared
    // with that of the margins guide.
    CGRect margins = s.root()->layoutMarginsGuide()->layoutFrame();
    CGRect f = outer->frame();
    EXPECT_NEAR(CGRectGetMidX(f), CGRectGetMidX(margins), 0.5);
    EXPECT_NEAR(CGRectGetMidY(f), CGRectGetMidY(margins), 0.5);
    EXPECT_GT(f.size.width, 120) << "image beside the inner stack";
}

TEST_F(LayerScreens, SpacedStackSpansTheMarginsWithTheBarOnTheSafeAreasCentre) {
    // Two devices of different width and safe area, so that the result can't rest on the measures
    // of one of them.
    for (const char* device : {"iPhone 14", "iPhone SE (3rd generation)"}) {
        OpenScreen s("UIStackView With Spacing", device);
        auto* column = objc::dyn<UIStackView>(s.root()->subviews()->objectAtIndex(0));
        ASSERT_TRUE(column);
        auto* row = objc::dyn<UIStackView>(column->arrangedSubviews()->objectAtIndex(0));
        ASSERT_TRUE(row);
        Ref<NSArray> arranged = row->arrangedSubviews();
        ASSERT_EQ(arranged->count(), 7u);
        CGRect margins = s.root()->layoutMarginsGuide()->layoutFrame();
        EXPECT_NEAR(column->frame().size.width, margins.size.width, 0.5) << device;
        auto* bar = objc::dyn<UIView>(arranged->objectAtIndex(3));
        // The bar's frame is relative to the row. It is converted to the root, which is where the
        // safe area's guide is measured too.
        CGRect barFrame = bar->convertRectToView(bar->bounds(), s.root());
        EXPECT_EQ(barFrame.size.width, 2);
        EXPECT_EQ(barFrame.size.height, 20);
        EXPECT_NEAR(CGRectGetMidX(barFrame), CGRectGetMidX(s.root()->safeAreaLayoutGuide()->layoutFrame()), 0.5) << device;
        EXPECT_EQ(objc::dyn<UIView>(arranged->objectAtIndex(1))->frame().size.width, 40);
        EXPECT_EQ(objc::dyn<UIView>(arranged->objectAtIndex(6))->frame().size.width, 40);
    }
}

TEST_F(LayerScreens, AutoresizedViewsKeepTheirLoadTimeFrames) {
    OpenScreen s("Autoresizing Mask Subviews");
    UIView* red = objc::dyn<UIView>(s.root()->subviews()->objectAtIndex(0));
    ASSERT_TRUE(red);
    UIView* green = objc::dyn<UIView>(red->subviews()->objectAtIndex(0));
    UIView* blue = objc::dyn<UIView>(green->subviews()->objectAtIndex(0));
    auto* image = objc::dyn<UIImageView>(blue->subviews()->objectAtIndex(0));
    ASSERT_TRUE(image);
    EXPECT_EQ(red->autoresizingMask(), 0ul);
    EXPECT_EQ(green->autoresizingMask(), 0ul);
    // 18 is flexible width (2) plus flexible height (16). The view still keeps its size below,
    // since it resizes with its parent, and the parent has no mask and stays as it is.
    EXPECT_EQ(blue->autoresizingMask(), 18ul);
    EXPECT_EQ(image->contentMode(), UIViewContentModeScaleAspectFit);
    CGRect loaded = red->frame();
    // Each frame is relative to its parent, so equal text means equal numbers and not the same
    // place on the screen.
    for (UIView* v : {red, green, blue, static_cast<UIView*>(image)}) EXPECT_EQ(rectText(v->frame()), rectText(loaded));
    // Turns the window to landscape, which would resize any view in the chain that followed it.
    s.harness.window()->setFrame(CGRectMake(0, 0, 844, 390));
    s.harness.layout();
    for (UIView* v : {red, green, blue, static_cast<UIView*>(image)}) EXPECT_EQ(rectText(v->frame()), rectText(loaded));
}

TEST_F(LayerScreens, LayoutMarginsSceneInsetsItsContent) {
    OpenScreen s("Layout Margins");
    host::ElementInfo card = s.harness.query(host::ElementQuery::withIdentifier("marginsCard"));
    host::ElementInfo title = s.harness.query(host::ElementQuery::withIdentifier("marginsTitle"));
    ASSERT_TRUE(card.element && title.element);
    // The query's frames share one coordinate space, so the difference of the origins is the inset
    // itself: 32 from the left and 16 from the top.
    EXPECT_NEAR(title.frame.origin.x - card.frame.origin.x, 32, 0.5);
    EXPECT_NEAR(title.frame.origin.y - card.frame.origin.y, 16, 0.5);
}

struct ScrollCase {
    const char* what;
    const char* title;
    // True for screens that expose their scroll view through a scrollView property, which must
    // then be the one found in the tree.
    bool outlet;
};

const ScrollCase kScrolls[] = {
    {"plain", "Scroll View", false},
    {"header and footer", "Scroll View with Header Footer", false},
    {"content layout guides", "Content Layout Scroll", true},
    {"legacy edges", "Legacy Layout Scroll", true},
};

class ScrollScreens : public test_support::CatalogueTest, public ::testing::WithParamInterface<ScrollCase> {};

// Searches depth first, starting with the view itself, and returns the first scroll view or null.
// A scroll view nested within another is therefore not reached.
UIScrollView* findScrollView(UIView* v) {
    if (auto* s = objc::dyn<UIScrollView>(v)) return s;
    Ref<NSArray> subviews = v->subviews();
    for (unsigned long i = 0; subviews && i < subviews->count(); ++i)
        if (UIScrollView* s = findScrollView(objc::dyn<UIView>(subviews->objectAtIndex(i)))) return s;
    return nullptr;
}

TEST_P(ScrollScreens, ContentIsTallerThanTheScrollViewAndAsWide) {
    const ScrollCase& c = GetParam();
    for (const char* device : {"iPhone 14", "iPhone SE (3rd generation)"}) {
        OpenScreen s(c.title, device);
        UIScrollView* scroll = findScrollView(s.root());
        ASSERT_TRUE(scroll);
        if (c.outlet) {
            // The selector is borrowed from one class and sent to both outlet screens. A message
            // is looked up by name at run time, so the legacy screen answers it as well.
            UIScrollView* outlet = objc::send(s.screen.get(), ContentLayoutGuidesScrollViewController::sel::scrollView);
            EXPECT_EQ(outlet, scroll);
        }
        CGSize content = scroll->contentSize();
        CGRect frame = scroll->frame();
        EXPECT_GT(content.height, frame.size.height * 1.3) << device;
        // The row "plain" is allowed 20 points of difference in width; the other three must match
        // to half a point.
        EXPECT_NEAR(content.width, frame.size.width, c.outlet || std::string(c.what) != "plain" ? 0.5 : 20) << device;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ScrollScreens, ::testing::ValuesIn(kScrolls), test_support::NameFromWhat());

TEST_F(LayerScreens, TheScrollOutletKeepsItsScrollViewAlive) {
    OpenScreen s("Legacy Layout Scroll");
    auto* vc = objc::dyn<LegacyLayoutGuidesScrollViewViewController>(s.screen.get());
    ASSERT_TRUE(vc);
    // A weak reference sees whether the scroll view lives without keeping it alive itself.
    Weak<UIScrollView> weak = vc->scrollView();
    // Takes away the parent's hold, so what remains must be the controller's own reference.
    vc->scrollView()->removeFromSuperview();
    EXPECT_TRUE(weak.lock());
    Ref<UIScrollView> kept = weak.lock();
    EXPECT_EQ(vc->scrollView(), kept.get());
}

// Bars with shadow overlays -------------------------------------------------------------------------------------

struct BarCase {
    const char* what;
    const char* device;  // its scale sets the pixel
};

const BarCase kBars[] = {{"scale 2", "iPhone SE (3rd generation)"}, {"scale 3", "iPhone 14"}};

class ShadowBars : public ::testing::TestWithParam<BarCase> {};

TEST_P(ShadowBars, OverlaysSitOnePixelOffTheirEdgeOnce) {
    host::ScreenHarness harness(*host::knownDeviceProfile(GetParam().device));
    // One pixel in points: 0.5 at scale 2 and a third at scale 3. The harness must exist before
    // this line, since it sets up the device whose scale is read.
    CGFloat p = 1 / UIScreen::mainScreen()->scale();
    Ref<UIView> root = UIView::alloc()->initWithFrame(harness.window()->bounds());
    harness.showView(root.get(), true);
    Ref<CustomShadowNavigationBar> nav =
        objc::ref_cast<CustomShadowNavigationBar>(CustomShadowNavigationBar::alloc()->initWithFrame(CGRectMake(0, 50, 300, 44)));
    Ref<CustomShadowToolbar> tool =
        objc::ref_cast<CustomShadowToolbar>(CustomShadowToolbar::alloc()->initWithFrame(CGRectMake(0, 200, 300, 44)));
    Ref<CustomShadowTabBar> tab =
        objc::ref_cast<CustomShadowTabBar>(CustomShadowTabBar::alloc()->initWithFrame(CGRectMake(0, 400, 300, 49)));
    for (UIView* bar : {static_cast<UIView*>(nav.get()), static_cast<UIView*>(tool.get()), static_cast<UIView*>(tab.get())})
        root->addSubview(bar);
    // The second pass repeats the layout with nothing changed, to show that the overlays stay
    // where they are and aren't added again.
    for (int pass = 0; pass < 2; ++pass) {
        for (UIView* bar : {static_cast<UIView*>(nav.get()), static_cast<UIView*>(tool.get()), static_cast<UIView*>(tab.get())}) {
            bar->setNeedsLayout();
            bar->layoutIfNeeded();
        }
        // The overlays differ by bar. Those at the bottom start at the height of 44, just outside
        // the bar. The toolbar's top one starts at 0, inside it, and the tab bar's lies one pixel
        // above its edge.
        EXPECT_EQ(rectText(nav->bottomBorderOverlay()->frame()), rectText(CGRectMake(0, 44, 300, p)));
        EXPECT_EQ(rectText(tool->topBorderOverlay()->frame()), rectText(CGRectMake(0, 0, 300, p)));
        EXPECT_EQ(rectText(tool->bottomBorderOverlay()->frame()), rectText(CGRectMake(0, 44, 300, p)));
        EXPECT_EQ(rectText(tab->topBorderOverlay()->frame()), rectText(CGRectMake(0, -p, 300, p)));
        long overlays = 0;
        Ref<NSArray> toolViews = tool->subviews();
        // Counts the subviews that are one of the two overlays. An overlay added twice would make
        // it more than 2, while views of the toolbar's own don't count.
        for (unsigned long i = 0; i < toolViews->count(); ++i)
            overlays += toolViews->objectAtIndex(i) == static_cast<id>(tool->topBorderOverlay()) ||
                        toolViews->objectAtIndex(i) == static_cast<id>(tool->bottomBorderOverlay());
        EXPECT_EQ(overlays, 2) << "a second pass adds nothing";
    }
    EXPECT_FLOAT_EQ(nav->layer()->shadowOpacity(), 0.05f);
    EXPECT_EQ(nav->layer()->shadowOffset().height, p);
    EXPECT_FLOAT_EQ(tool->layer()->shadowOpacity(), 0.5f);
    Ref<CGColor> green = UIColor::greenColor()->CGColor();
    EXPECT_TRUE(CGColorEqualToColor(tool->layer()->shadowColor(), green.get()));
    // Negative, so the tab bar casts its shadow upwards, while the navigation bar's falls below
    // it.
    EXPECT_EQ(tab->layer()->shadowOffset().height, -p);
    EXPECT_DOUBLE_EQ(tab->layer()->shadowRadius(), 1);
    EXPECT_EQ(rectText(CGPathGetBoundingBox(tab->layer()->shadowPath())), rectText(tab->bounds()));
    // With the top overlay gone the toolbar adds both again (the bottom one comes to the front too).
    tool->topBorderOverlay()->removeFromSuperview();
    // Removing an overlay doesn't by itself run the toolbar's layout here, so a pass is asked for
    // and carried out at once.
    tool->setNeedsLayout();
    tool->layoutIfNeeded();
    Ref<NSArray> views = tool->subviews();
    // The last subview is the frontmost one. Finding the bottom overlay there shows that it was
    // added again after the top one.
    EXPECT_EQ(views->objectAtIndex(views->count() - 1), static_cast<id>(tool->bottomBorderOverlay()));
}

INSTANTIATE_TEST_SUITE_P(Table, ShadowBars, ::testing::ValuesIn(kBars), test_support::NameFromWhat());
