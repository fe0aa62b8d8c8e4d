// Views drawn by their layers and by drawing code, on the screen: backing layers of a view's own
// class, shadows along paths and along the layer's alpha, mask views and mask layers, text layers with
// attributed runs, drawRect: with the current context, and views placed by autoresizing masks, by
// layoutIfNeeded outside a window and by scroll-view guides. Pixels are read from the rendered screen.
#include <gtest/gtest.h>

#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreText/CTFont.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSValue.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "QuartzCore/QuartzCore.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIStoryboard.h"
#include "UIKit/UIViewController.h"
#include "support/TestNames.h"

// A view backed by a shape layer that shows a unit outline scaled to its smaller side on each pass.
class LayersShapeView : public UIView {
    OBJC_CLASS(LayersShapeView, UIView)
public:
    // Builds a fresh path on each call. Callers scale the result in place with applyTransform, so
    // a shared path would grow with every layout pass or drawing. Coordinates are fractions of the
    // view's side.
    static Ref<UIBezierPath> unitBird() {
        Ref<UIBezierPath> p = UIBezierPath::bezierPath();
        p->moveToPoint({0.534, 0.5816});
        // The end point comes first, then the two control points. Here the first control point
        // equals the start, so the curve leaves the start heading straight for the second one.
        p->addCurveToPoint({0.1877, 0.088}, {0.534, 0.5816}, {0.2529, 0.4205});
        p->addCurveToPoint({0.9728, 0.8259}, {0.4922, 0.4949}, {1.0968, 0.4148});
        p->addCurveToPoint({0.0397, 0.5431}, {0.7118, 0.5248}, {0.3329, 0.7442});
        // Control values above 1, such as 1.1956 and 1.3042, only pull on the curve. The outline
        // itself stays within the unit square.
        p->addCurveToPoint({0.6211, 0.0279}, {0.508, 1.1956}, {1.3042, 0.5345});
        p->addCurveToPoint({0.6904, 0.3615}, {0.7282, 0.2481}, {0.6904, 0.3615});
        return p;
    }
};

// A view backed by a text layer.
class LayersTextView : public UIView {
    OBJC_CLASS(LayersTextView, UIView)
};

// A view whose content is its drawRect: a filled and stroked outline, a saved and restored state, and
// two strings.
class LayersDrawingView : public UIView {
    OBJC_CLASS(LayersDrawingView, UIView)
};

// A view that answers its layer with an animation for opacity.
class LayersAnsweringView : public UIView {
    OBJC_CLASS(LayersAnsweringView, UIView)
};
// A layer that answers an animation for opacity itself, and a plain view backed by it.
class LayersAnsweringLayer : public CALayer {
    OBJC_CLASS(LayersAnsweringLayer, CALayer)
};
class LayersAnsweringLayerView : public UIView {
    OBJC_CLASS(LayersAnsweringLayerView, UIView)
};

namespace {

// Holds the functions that the OBJC_IMPLEMENTATION blocks below bind to selectors. Each instance
// method takes its receiver as an explicit self.
struct ViewsImpl {
    static Class shapeLayerClass(id) { return CAShapeLayer::class_(); }
    static Class textLayerClass(id) { return CATextLayer::class_(); }
    // Runs as layoutSubviews, so the path is rebuilt from the current bounds whenever the view is
    // laid out. It does not call UIView's own layoutSubviews.
    static void layoutShape(LayersShapeView* self) {
        auto* shape = objc::dyn<CAShapeLayer>(self->layer());
        if (!shape) return;
        CGRect b = self->bounds();
        // The smaller side is the scale for both axes, which keeps the proportions: a 300 by 150
        // view scales by 150. A view of zero size scales by 0, and all points fall on the origin.
        CGFloat s = std::min(b.size.width, b.size.height);
        Ref<UIBezierPath> path = LayersShapeView::unitBird();
        path->applyTransform(CGAffineTransformMakeScale(s, s));
        // A shape layer fills with opaque black unless told otherwise, so the clear fill is needed
        // to leave the inside see-through.
        Ref black = UIColor::blackColor()->CGColor(), clear = UIColor::clearColor()->CGColor();
        shape->setStrokeColor(black);
        shape->setFillColor(clear);
        shape->setLineWidth(2);
        Ref cg = path->CGPath();
        shape->setPath(cg);
    }
    // Runs as drawRect:. The colours set here go to the current context, while line widths are
    // kept by the path, and the drawing depends on that difference.
    static void drawBird(LayersDrawingView* self, CGRect) {
        Ref<UIBezierPath> path = LayersShapeView::unitBird();
        UIColor::blueColor()->setStroke();
        path->applyTransform(CGAffineTransformMakeScale(200, 200));
        CGContextRef ctx = UIGraphicsGetCurrentContext();
        UIColor::brownColor()->setFill();
        path->fill();
        // The path still has its default width of 1, so this blue line reaches half a point to
        // each side of the outline.
        path->stroke();
        // The save and restore bracket the yellow stroke colour, so that blue is the stroke colour
        // again afterwards. Both calls are skipped when there is no current context.
        if (ctx) CGContextSaveGState(ctx);
        UIColor::yellowColor()->setStroke();
        // Six points of width reach three to each side of the outline, which hides the half point
        // of blue drawn before. The width belongs to the path, so restoring the context does not
        // bring back the old one.
        path->setLineWidth(6);
        path->stroke();
        // The fill colour is still brown, since only the stroke colour changed. Filling after the
        // stroke covers the inner half of the yellow rim and leaves about three points of it
        // outside the outline.
        path->fill();
        if (ctx) CGContextRestoreGState(ctx);
        // Back to blue: a thin stroke over the yellow rim's outer half.
        path->setLineWidth(1);
        Ref<NSString> hello = "hello"_ns;
        // Null attributes mean the default font and black ink; the stroke and fill colours set
        // above do not tint the string.
        UIStringDrawing::drawAtPoint(hello.get(), CGPointMake(10, 250), nullptr);
        Ref<NSMutableDictionary> attributes = NSMutableDictionary::dictionary();
        attributes->setObject(UIColor::blueColor(), NSBackgroundColorAttributeName);
        Ref<NSStringDrawingContext> context = NSStringDrawingContext::context();
        objc::send(context.get(), NSStringDrawingContext::sel::setMinimumScaleFactor, CGFloat(0.5));
        // With the line fragment origin option, the rectangle's origin is the top left of the
        // first line rather than its baseline. The text therefore starts just below y 10, where
        // the test samples its background.
        UIStringDrawing::drawWithRect(hello.get(), CGRectMake(10, 10, 120, 60), NSStringDrawingUsesLineFragmentOrigin,
                                      attributes, context);
        (void)self;
    }
};

}  // namespace

// layerClass is bound as a class method because UIKit asks the class for it while the view is
// being made, before there is an instance to ask. layoutSubviews is an ordinary instance method.
OBJC_IMPLEMENTATION(LayersShapeView) {
    objc::methods(cls, {
        objc::classMethod<&ViewsImpl::shapeLayerClass>(UIView::sel::layerClass),
        objc::method<&ViewsImpl::layoutShape>(UIView::sel::layoutSubviews),
    });
}
OBJC_IMPLEMENTATION(LayersTextView) {
    objc::methods(cls, {objc::classMethod<&ViewsImpl::textLayerClass>(UIView::sel::layerClass)});
}
OBJC_IMPLEMENTATION(LayersDrawingView) {
    objc::methods(cls, {objc::method<&ViewsImpl::drawBird>(UIView::sel::drawRect)});
}

namespace {
// An animation of one second for opacity, nil for other keys.
Ref<NSObject> opacityAnimation(NSString* key) {
    // Returning nil for other keys lets the test change position and opacity together and see that
    // only opacity is animated.
    if (!key->isEqualToString("opacity")) return nullptr;
    // No start value is set here. The action test expects the layer to supply it from the opacity
    // held before the change.
    Ref<CABasicAnimation> a = CABasicAnimation::animationWithKeyPath(key);
    a->setDuration(1);
    return a;
}
// This form matches the question a layer puts to its delegate, which for a backing layer is its
// view, so the layer comes as an extra argument. answerKey below is the form for a layer that
// answers on its own behalf.
Ref<NSObject> answerLayer(UIView*, CALayer*, NSString* key) { return opacityAnimation(key); }
Ref<NSObject> answerKey(CALayer*, NSString* key) { return opacityAnimation(key); }
Class answeringLayerClass(id) { return LayersAnsweringLayer::class_(); }
}  // namespace
OBJC_IMPLEMENTATION(LayersAnsweringView) {
    objc::methods(cls, {objc::method<&answerLayer>(CALayer::sel::actionForLayer_forKey)});
}
OBJC_IMPLEMENTATION(LayersAnsweringLayer) {
    // Overriding actionForKey replaces the layer's whole search for an action, so for these layers
    // neither the view nor an actions dictionary is consulted through this method.
    objc::methods(cls, {objc::method<&answerKey>(CALayer::sel::actionForKey)});
}
OBJC_IMPLEMENTATION(LayersAnsweringLayerView) {
    objc::methods(cls, {objc::classMethod<&answeringLayerClass>(UIView::sel::layerClass)});
}

namespace {

// Activates constraints made on the spot.
void activate(const Ref<NSArray>& constraints) { NSLayoutConstraint::activateConstraints(constraints); }

// Casts the result of initWithFrame back to T, so that callers get a LayersTextView, for example,
// without a cast of their own.
template <class T>
Ref<T> makeView(CGRect frame) {
    return objc::ref_cast<T>(T::alloc()->initWithFrame(frame));
}

// A white screen of the device holding the given views at their frames.
struct Screen {
    // Declared before root, so it is built first and destroyed last: the constructor needs its
    // window to size root, and root's reference is dropped while the harness still exists.
    host::ScreenHarness harness;
    Ref<UIView> root;
    // The name must be one that knownDeviceProfile knows, because its result is dereferenced at
    // once.
    explicit Screen(const char* device = "iPhone SE (3rd generation)") : harness(*host::knownDeviceProfile(device)) {
        root = makeView<UIView>(harness.window()->bounds());
        Ref white = UIColor::whiteColor();
        // The pixel checks rely on this white: isWhite means that nothing was drawn at a point,
        // and darkened looks for grey laid over it.
        root->setBackgroundColor(white);
        harness.showView(root, true);
    }
    // Lays out before rendering, so frames, paths and content sizes read after this call are up to
    // date. Some tests call it for the layout alone and drop the image.
    Ref<CGImage> shot() {
        harness.layout();
        return harness.render();
    }
    CGFloat scale() const { return harness.profile().scale; }
    // The pixel under a point of the root view.
    CGPixelRGBA at(CGImage* img, CGFloat x, CGFloat y) const {
        // Flooring picks the pixel that contains the point: at a scale of 2, y 199.5 is row 399
        // and y 200.25 is row 400. Coordinates must not be negative, since the result is converted
        // to an unsigned size.
        return CGImageGetPixelRGBA(img, size_t(std::floor(x * scale())), size_t(std::floor(y * scale())));
    }
};

// Demands exact white, so even a faint trace of shadow or antialiasing fails. Alpha is not looked
// at.
bool isWhite(CGPixelRGBA p) { return p.r == 255 && p.g == 255 && p.b == 255; }
// Values from 250 to 254 count as neither darkened nor white, so a barely visible shadow fails
// both kinds of check. The equal channels rule out a coloured view found by mistake.
bool darkened(CGPixelRGBA p) { return p.r < 250 && p.r == p.g && p.g == p.b; }  // grey: a black shadow over white

// Shape layers -------------------------------------------------------------------------------------------

struct ShapeCase {
    const char* what;
    CGSize size;
    CGRect bounds;  // of the displayed path (nil-sized for a collapsed one)
};

const ShapeCase kShapes[] = {
    {"a square view scales the outline by its side", {250, 250}, {{9.9, 7.0}, {237.4, 199.5}}},
    {"a wide view scales by its height and keeps the proportions", {300, 150}, {{5.96, 4.19}, {142.44, 119.7}}},
    {"a view of zero size collapses the outline to a point", {0, 0}, {{0, 0}, {0, 0}}},
};

class ShapeLayerViews : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeLayerViews, TheBackingLayerShowsTheScaledOutline) {
    const ShapeCase& c = GetParam();
    Screen screen;
    Ref shape = makeView<LayersShapeView>(CGRectMake(20, 20, c.size.width, c.size.height));
    screen.root->addSubview(shape);
    // Must come before the path is read, because the path is set only when the layout pass reaches
    // layoutShape.
    Ref<CGImage> img = screen.shot();
    auto* layer = objc::dyn<CAShapeLayer>(shape->layer());
    ASSERT_TRUE(layer) << "layerClass makes the backing layer";
    // The path bounding box encloses the curve itself and leaves out the control points. A box
    // that took those in would be wider, since some of them lie beyond the unit square.
    CGRect box = CGPathGetPathBoundingBox(layer->path());
    EXPECT_NEAR(box.origin.x, c.bounds.origin.x, 0.1);
    EXPECT_NEAR(box.origin.y, c.bounds.origin.y, 0.1);
    EXPECT_NEAR(box.size.width, c.bounds.size.width, 0.2);
    EXPECT_NEAR(box.size.height, c.bounds.size.height, 0.2);
    // Black along the outline (its first point), the inside left clear over the white screen.
    CGFloat s = std::min(c.size.width, c.size.height);
    // Along the outline (a point of its first curve), black.
    int darkest = 255;
    // The sampled point is the first curve at its halfway parameter: (0.534 + 3 * 0.534 + 3 *
    // 0.2529 + 0.1877) / 8 = 0.3853 across, and 0.4595 down by the same sum. The darkest of 49
    // samples within 1.5 points is kept, so rounding to pixels cannot miss the thin line.
    for (CGFloat dx = -1.5; dx <= 1.5; dx += 0.5)
        for (CGFloat dy = -1.5; dy <= 1.5; dy += 0.5)
            darkest = std::min<int>(darkest, screen.at(img, 20 + 0.3853 * s + dx, 20 + 0.4595 * s + dy).r);
    // With a side of zero there is no outline to find, so only the collapsed box is checked. The
    // check of the inside lets that case through as well.
    if (s > 0) {
        EXPECT_LT(darkest, 60) << "outline";
    }
    EXPECT_TRUE(isWhite(screen.at(img, 20 + 0.45 * s + 1, 20 + 0.62 * s + 1)) || s == 0) << "transparent inside";
    // A second pass at another size shows the outline for that size (the unit path is kept).
    shape->setFrame(CGRectMake(20, 20, 100, 100));
    // The new frame makes the view lay out again, and the path is rebuilt for a side of 100:
    // 0.9496 * 100 = 94.96. This also shows that the zero-sized case recovers its outline after
    // having collapsed.
    screen.shot();
    EXPECT_NEAR(CGPathGetPathBoundingBox(layer->path()).size.width, 94.96, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Table, ShapeLayerViews, ::testing::ValuesIn(kShapes), test_support::NameFromWhat());

// Shadows -----------------------------------------------------------------------------------------------

struct ShadowCase {
    const char* what;
    // Receives the layer and the size of its view. Properties a case leaves alone keep the layer's
    // defaults: an offset of three points up, a radius of 3 and an opacity of 0, which is why each
    // case sets an opacity.
    std::function<void(CALayer*, CGFloat w, CGFloat h)> style;
    std::vector<CGPoint> darkened, clean;  // in the view's coordinates
};

// Joins the points with straight lines and leaves the outline open. Filling it for a shadow closes
// it from the last point back to the first.
Ref<CGPath> pathOf(std::initializer_list<CGPoint> points) {
    Ref<UIBezierPath> p = UIBezierPath::bezierPath();
    bool first = true;
    for (CGPoint q : points) {
        if (first) p->moveToPoint(q);
        else p->addLineToPoint(q);
        first = false;
    }
    return p->CGPath();
}

const ShadowCase kShadows[] = {
    {"an oval under the view keeps the default offset and blurs",
     [](CALayer* l, CGFloat w, CGFloat h) {
         // For a view of 100 by 100 the oval spans y 92 to 112, and the default offset lifts it to
         // 89 to 109. So (50, 104) lies in the shadow, while (50, 125) is 16 points below it and
         // beyond the blur.
         Ref path = UIBezierPath::bezierPathWithOvalInRect(CGRectMake(-20, h - 8, w + 40, 20))->CGPath();
         l->setShadowPath(path);
         l->setShadowRadius(5);
         l->setShadowOpacity(0.4f);
     },
     {{50, 104}, {-12, 102}},
     {{50, 125}, {-35, 102}}},
    {"a depth trapezoid widens below the view",
     [](CALayer* l, CGFloat w, CGFloat h) {
         // The corners are (2.5, 97.5), (97.5, 97.5), (125, 150) and (-25, 150). At y 140 the left
         // side has reached about x -19.8, so (-15, 140) is dark although it lies outside the
         // view's own width.
         Ref path = pathOf({{2.5, h - 2.5}, {w - 2.5, h - 2.5}, {w * 1.25, h + h * 0.5}, {w * -0.25, h + h * 0.5}});
         l->setShadowPath(path);
         l->setShadowRadius(5);
         l->setShadowOffset(CGSizeZero);
         l->setShadowOpacity(0.2f);
     },
     {{50, 130}, {-15, 140}, {115, 140}},
     {{50, 170}, {-40, 110}}},
    {"a flat band to the far corner has hard edges",
     [](CALayer* l, CGFloat w, CGFloat h) {
         // Without blur the shadow ends exactly at the path, so points a single unit outside it
         // can be expected to be pure white.
         l->setShadowRadius(0);
         l->setShadowOffset(CGSizeZero);
         l->setShadowOpacity(0.2f);
         // The band slants to the right: at y 200 it runs from about x 105 to 205, so (150, 200)
         // is inside it. (-1, 101) is just left of its starting corner.
         Ref path = pathOf({{0, h}, {w, h}, {w + 2000, 2000}, {2000, 2000}});
         l->setShadowPath(path);
     },
     {{50, 101}, {150, 200}},
     {{-1, 101}, {-1, 99}}},
    {"a curved lower edge is drawn ten points down",
     [](CALayer* l, CGFloat w, CGFloat h) {
         l->setShadowRadius(5);
         l->setShadowOffset(CGSizeMake(0, 10));
         l->setShadowOpacity(0.5f);
         Ref<UIBezierPath> p = UIBezierPath::bezierPath();
         p->moveToPoint({5, 0});
         p->addLineToPoint({w - 5, 0});
         p->addLineToPoint({w - 5, h + 20});
         // The control points pull the lower edge upwards in the middle: (120 + 3 * 95 + 3 * 95 +
         // 120) / 8 = 101.25 at x 50. Shifted ten points down that is 111.25, so (50, 104) is dark
         // and (50, 140) is clean.
         p->addCurveToPoint({5, h + 20}, {w, h - 5}, {0, h - 5});
         Ref path = p->CGPath();
         l->setShadowPath(path);
     },
     {{50, 104}, {95, 125}},
     {{50, 140}, {50, -5}}},
    {"no path: the shadow follows the layer's content, three points up",
     [](CALayer* l, CGFloat, CGFloat) { l->setShadowOpacity(1); },
     {{50, -2}, {-1, 50}},
     {{50, 108}, {50, -15}}},
    {"the bounds as the path: an even ring around the view",
     [](CALayer* l, CGFloat w, CGFloat h) {
         // The path has the same size as the view, so with no offset the view hides everything but
         // the blur. The ring seen around it is that blur alone.
         Ref path = UIBezierPath::bezierPathWithRect(CGRectMake(0, 0, w, h))->CGPath();
         l->setShadowPath(path);
         l->setShadowRadius(5);
         l->setShadowOffset(CGSizeZero);
         l->setShadowOpacity(1);
     },
     {{50, -2}, {50, 102}, {-2, 50}, {102, 50}},
     {{50, -20}, {50, 120}}},
};

class ShadowViews : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(ShadowViews, DarkenWhereThePathSaysAndNowhereElse) {
    const ShadowCase& c = GetParam();
    // The two devices have different pixel scales, 2 and 3, so a radius or offset taken in pixels
    // rather than points would show up on one of them.
    for (const char* device : {"iPhone SE (3rd generation)", "iPhone 14"}) {
        Screen screen(device);
        Ref v = makeView<UIView>(CGRectMake(100, 100, 100, 100));
        Ref orange = UIColor::orangeColor();
        v->setBackgroundColor(orange);
        screen.root->addSubview(v);
        c.style(v->layer(), 100, 100);
        Ref<CGImage> img = screen.shot();
        for (CGPoint p : c.darkened)
            EXPECT_TRUE(darkened(screen.at(img, 100 + p.x, 100 + p.y))) << device << " darkened at " << p.x << "," << p.y;
        for (CGPoint p : c.clean)
            EXPECT_TRUE(isWhite(screen.at(img, 100 + p.x, 100 + p.y))) << device << " clean at " << p.x << "," << p.y;
        // Orange has full red, so a grey shadow painted over the view would lower this channel.
        EXPECT_EQ(screen.at(img, 150, 150).r, 255) << "the view covers its shadow";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ShadowViews, ::testing::ValuesIn(kShadows), test_support::NameFromWhat());

TEST(ShadowViews, HardEdgeOfAnUnblurredBandIsOnePixelWide) {
    Screen screen;
    // The view gets no background colour, so any grey in the image comes from the shadow path
    // alone.
    Ref v = makeView<UIView>(CGRectMake(100, 100, 100, 100));
    screen.root->addSubview(v);
    CALayer* l = v->layer();
    l->setShadowRadius(0);
    l->setShadowOffset(CGSizeZero);
    l->setShadowOpacity(0.2f);
    // The band begins at the view's bottom edge, which is y 200 on the screen. The two samples
    // around that edge fall in neighbouring pixel rows at a scale of 2.
    Ref path = pathOf({{0, 100}, {100, 100}, {2100, 2000}, {2000, 2000}});
    l->setShadowPath(path);
    Ref<CGImage> img = screen.shot();
    // Below the view's bottom edge: white above, 20% black below, nothing between.
    EXPECT_TRUE(isWhite(screen.at(img, 150, 199.5)));
    // Black at an opacity of 0.2 over white leaves 255 * 0.8 = 204.
    EXPECT_EQ(screen.at(img, 150, 200.25).r, 204);
    // In the view's coordinates this is (210, 230), where the slanting band runs from about x 137
    // to 237. The shade must be as even here as it is at the edge.
    EXPECT_EQ(screen.at(img, 310, 330).r, 204);
}

TEST(ShadowViews, AnEmptyOrZeroSizedPathCastsNothing) {
    Screen screen;
    // The three ovals are an empty one at the origin, one collapsed to a point and one collapsed
    // to an upright line. All three views stay on the screen, so a single render checks them
    // together.
    for (CGRect oval : {CGRectZero, CGRectMake(50, 50, 0, 0), CGRectMake(50, 50, 0, 40)}) {
        Ref v = makeView<UIView>(CGRectMake(100, 100, 0, 0));
        screen.root->addSubview(v);
        Ref path = UIBezierPath::bezierPathWithOvalInRect(oval)->CGPath();
        v->layer()->setShadowPath(path);
        // Full opacity makes any stray ink as visible as it can be.
        v->layer()->setShadowOpacity(1);
        v->layer()->setShadowRadius(5);
    }
    Ref<CGImage> img = screen.shot();
    ASSERT_TRUE(img);
    // The samples lie around the places where ink could appear: the views' origin at (100, 100),
    // the same point lifted by the default offset to y 97, and the collapsed ovals at x 150 from y
    // 150 down.
    for (CGFloat x : {100.0, 150.0, 155.0})
        for (CGFloat y : {97.0, 100.0, 150.0, 170.0}) EXPECT_TRUE(isWhite(screen.at(img, x, y))) << x << "," << y;
}

// Masks ------------------------------------------------------------------------------------------------

TEST(MaskViews, ASymbolMaskShowsOnlyTheCornerItCovers) {
    Screen screen;
    Ref square = makeView<UIView>(CGRectMake(100, 200, 100, 100));
    Ref black = UIColor::blackColor();
    square->setBackgroundColor(black);
    screen.root->addSubview(square);
    Ref<UIImage> sun = UIImage::systemImageNamed("sun.max.fill"_ns);
    ASSERT_TRUE(sun);
    // An image view made from an image takes the image's size at the origin. As a mask it is
    // placed in the square's coordinates, so it covers the top left corner only.
    Ref<UIImageView> mask = objc::ref_cast<UIImageView>(objc::init(UIImageView::alloc(), UIImageView::sel::initWithImage, sun.get()));
    square->setMaskView(mask);
    Ref<CGImage> img = screen.shot();
    CGSize s = sun->size();
    EXPECT_LT(s.width, 100);
    // Frames are compared as strings, so that a failure prints readable rectangles.
    EXPECT_EQ(NSStringFromCGRect(mask->frame())->utf8(), NSStringFromCGRect(CGRectMake(0, 0, s.width, s.height))->utf8());
    EXPECT_EQ(square->subviews()->count(), 0u) << "the mask is not a subview";
    EXPECT_EQ(square->layer()->mask(), mask->layer());
    // A mask contributes only its alpha, so the colour seen through the symbol is the square's
    // black and not the symbol's tint.
    EXPECT_LT(screen.at(img, 100 + s.width / 2, 200 + s.height / 2).r, 40) << "the symbol's middle shows black";
    EXPECT_TRUE(isWhite(screen.at(img, 190, 290))) << "the rest of the square is not drawn";
    EXPECT_TRUE(isWhite(screen.at(img, 100 + s.width + 2, 202)));
}

TEST(MaskViews, AGradientMaskedByACircleIsADisc) {
    Screen screen;
    Ref<CAGradientLayer> gradient = CAGradientLayer::layer();
    Ref red = UIColor::redColor()->colorWithAlphaComponent(0.5)->CGColor();
    Ref purple = UIColor::purpleColor()->colorWithAlphaComponent(0.7)->CGColor();
    Ref colors = NSArray::of(red, purple);
    gradient->setColors(colors);
    // Start and end are fractions of the layer's size: in a 200 by 225 layer the gradient runs
    // from (100, 135) to (120, 157.5). The disc's centre at (50, 60) lies before the start and so
    // gets the first colour, red at half opacity.
    gradient->setStartPoint(CGPointMake(0.5, 0.6));
    gradient->setEndPoint(CGPointMake(0.6, 0.7));
    Ref locations = NSArray::of(NSNumber::numberWithDouble(0), NSNumber::numberWithDouble(1));
    gradient->setLocations(locations);
    gradient->setFrame(CGRectMake(0, 250, 200, 225));
    Ref<CAShapeLayer> disc = CAShapeLayer::layer();
    // A mask's path is in the coordinates of the layer it masks. The gradient sits at y 250, so
    // the disc spans y 270 to 350 on the screen and its centre is (50, 310).
    Ref oval = UIBezierPath::bezierPathWithOvalInRect(CGRectMake(10, 20, 80, 80))->CGPath();
    disc->setPath(oval);
    gradient->setMask(disc);
    screen.root->layer()->addSublayer(gradient);
    Ref<CGImage> img = screen.shot();
    CGPixelRGBA centre = screen.at(img, 50, 310);
    // Half-opaque red over white keeps red at 255 and brings green down to about 127, so the two
    // limits tell the tint from both white and a dark colour.
    EXPECT_GT(centre.r, 200);
    EXPECT_LT(centre.g, 200) << "tinted inside the disc";
    // Two points inside the corner of the oval's rectangle: a mask that used the path's box
    // instead of its curve would show colour here.
    EXPECT_TRUE(isWhite(screen.at(img, 12, 272))) << "the rectangle's corner is masked out";
    // This point is still within the gradient's own frame, so only the mask can keep it white.
    EXPECT_TRUE(isWhite(screen.at(img, 150, 400))) << "outside the disc";
}

// Text layers --------------------------------------------------------------------------------------------

// Rows of the rendered rectangle holding a pixel close to the colour.
int rowsWith(const Screen& screen, CGImage* img, CGRect r, CGPixelRGBA colour) {
    // The rectangle is in points and is converted to pixels with its far edges left out. It must
    // lie within the image, because the pixels are read without a bounds check here.
    int rows = 0;
    long x0 = long(r.origin.x * screen.scale()), x1 = long(CGRectGetMaxX(r) * screen.scale());
    long y0 = long(r.origin.y * screen.scale()), y1 = long(CGRectGetMaxY(r) * screen.scale());
    for (long y = y0; y < y1; ++y)
        for (long x = x0; x < x1; ++x) {
            CGPixelRGBA p = CGImageGetPixelRGBA(img, size_t(x), size_t(y));
            // The tolerance of 40 per channel lets in slightly blended pixels at the edges of
            // glyphs.
            if (std::abs(p.r - colour.r) < 40 && std::abs(p.g - colour.g) < 40 && std::abs(p.b - colour.b) < 40) {
                ++rows;
                // One match is enough, so each row counts once however much ink it holds.
                break;
            }
        }
    return rows;
}

// Runs of pixels close to the colour down each column of the rectangle, added up.
int runsDown(const Screen& screen, CGImage* img, CGRect r, CGPixelRGBA colour) {
    int runs = 0;
    long x0 = long(r.origin.x * screen.scale()), x1 = long(CGRectGetMaxX(r) * screen.scale());
    long y0 = long(r.origin.y * screen.scale()), y1 = long(CGRectGetMaxY(r) * screen.scale());
    for (long x = x0; x < x1; ++x) {
        // Reset for each column, so a run touching the bottom of one column does not swallow a run
        // at the top of the next.
        bool in = false;
        for (long y = y0; y < y1; ++y) {
            CGPixelRGBA p = CGImageGetPixelRGBA(img, size_t(x), size_t(y));
            bool near = std::abs(p.r - colour.r) < 60 && std::abs(p.g - colour.g) < 60 && std::abs(p.b - colour.b) < 60;
            // Counts only the step from another colour into this one. A column that crosses a
            // letter's bar, a gap and then an underline adds two, whatever their thickness.
            runs += near && !in;
            in = near;
        }
    }
    return runs;
}

TEST(TextLayerViews, PlainStringsUseTheLayerFontAndAttributedRunsTheirOwn) {
    Screen screen;
    Ref plain = makeView<LayersTextView>(CGRectMake(60, 100, 260, 100));
    auto* text = objc::dyn<CATextLayer>(plain->layer());
    ASSERT_TRUE(text);
    Ref clear = UIColor::clearColor();
    // Set first on purpose: the layer's green background set below then replaces it, and the view
    // must report green because it keeps no colour of its own.
    plain->setBackgroundColor(clear);
    text->setString("Hello"_ns);
    Ref red = UIColor::redColor()->CGColor(), green = UIColor::greenColor()->CGColor();
    text->setForegroundColor(red);
    text->setBackgroundColor(green);
    text->setContentsScale(UIScreen::mainScreen()->scale());
    Ref<CGFont> face = CGFontCreateWithFontName("DejaVuSerif-Bold"_ns);
    ASSERT_TRUE(face);
    // A CGFont carries no point size, so the size has to be given to the layer separately.
    text->setFont(face);
    text->setFontSize(25);
    screen.root->addSubview(plain);
    EXPECT_EQ(plain->backgroundColor()->CGColor(), green) << "the view's colour is the layer's";

    // "Hello world": purple 19-point "Hello ", then "world" in blue at 15 points, underlined.
    auto runs = [&](long underline) {
        // This view sits below the plain one, which ends at y 200, so neither text enters the rows
        // counted for the other.
        Ref v = makeView<LayersTextView>(CGRectMake(60, 300, 260, 70));
        Ref<NSMutableAttributedString> s = NSMutableAttributedString::attributedString("Hello world"_ns);
        Ref<NSMutableDictionary> first = NSMutableDictionary::dictionary(), second = NSMutableDictionary::dictionary();
        first->setObject(UIColor::purpleColor(), NSForegroundColorAttributeName);
        first->setObject(UIFont::fontWithName("DejaVuSerif"_ns, 19), NSFontAttributeName);
        second->setObject(NSNumber::numberWithInteger(underline), NSUnderlineStyleAttributeName);
        second->setObject(UIColor::blueColor(), NSForegroundColorAttributeName);
        second->setObject(UIFont::fontWithName("DejaVuSans-Bold"_ns, 15), NSFontAttributeName);
        // The first range takes in the space: six characters for "Hello " and five for "world",
        // together the eleven of the string.
        s->setAttributes(first, NSMakeRange(0, 6));
        s->setAttributes(second, NSMakeRange(6, 5));
        objc::dyn<CATextLayer>(v->layer())->setString(s);
        screen.root->addSubview(v);
        Ref<CGImage> img = screen.shot();
        // Removed after rendering, so the next variant is not drawn on top of this one and the
        // last shot holds the plain string alone.
        v->removeFromSuperview();
        return img;
    };
    // The values are underline styles: 0 is none, 1 is single and 9 is double.
    Ref<CGImage> none = runs(0), single = runs(1), twice = runs(9);
    Ref<CGImage> img = screen.shot();
    EXPECT_EQ(screen.at(img, 62, 102).g, 255) << "green background";
    EXPECT_GT(rowsWith(screen, img, CGRectMake(60, 100, 100, 40), {255, 0, 0, 255}), 10) << "red ink of the plain string";
    CGRect band = CGRectMake(60, 300, 200, 40);
    EXPECT_GT(rowsWith(screen, none, band, {128, 0, 128, 255}), 8) << "purple first run";
    EXPECT_GT(rowsWith(screen, none, band, {0, 0, 255, 255}), 5) << "blue second run";
    // Down each column under "world": an underline adds a run of blue, a double one two.
    CGRect world = CGRectMake(120, 300, 60, 40);
    int plainRuns = runsDown(screen, none, world, {0, 0, 255, 255}), singleRuns = runsDown(screen, single, world, {0, 0, 255, 255}),
        doubleRuns = runsDown(screen, twice, world, {0, 0, 255, 255});
    // The rectangle is 60 points wide, or 120 pixel columns at a scale of 2. An underline across
    // all of them would add up to 120 runs; asking for more than 80 leaves room for gaps and for
    // columns where it joins a letter.
    EXPECT_GT(singleRuns, plainRuns + 80) << "an underline under each column";
    EXPECT_GT(doubleRuns, singleRuns + 80) << "a second line under each column";
}

// Drawing code ---------------------------------------------------------------------------------------------

TEST(DrawingViews, DrawRectDrawsWithTheCurrentContextAndItsSavedState) {
    Screen screen;
    Ref v = makeView<LayersDrawingView>(CGRectMake(0, 0, 300, 300));
    Ref white = UIColor::whiteColor();
    v->setBackgroundColor(white);
    screen.root->addSubview(v);
    Ref<CGImage> img = screen.shot();
    // A brown bird with a yellow rim; the blue stroke under the rim is covered, and the state the
    // drawing restored leaves no yellow on what follows.
    int yellow = 0, blue = 0;
    // Steps of half a point visit each pixel once at a scale of 2. Starting at x 45 keeps clear of
    // the second string, whose blue background ends near x 38 and would otherwise be counted as
    // blue stroke.
    for (CGFloat y = 0; y < 170; y += 0.5)
        for (CGFloat x = 45; x < 200; x += 0.5) {
            CGPixelRGBA p = screen.at(img, x, y);
            yellow += p.r > 220 && p.g > 220 && p.b < 60;
            blue += p.b > 200 && p.r < 80 && p.g < 80;
        }
    EXPECT_GT(yellow, 500);
    EXPECT_EQ(blue, 0);
    CGPixelRGBA inside = screen.at(img, 75, 145);
    // UIColor's brown is 0.6, 0.4 and 0.2, which is 0x99, 0x66 and 0x33 in bytes.
    EXPECT_NEAR(inside.r, 0x99, 20);
    EXPECT_NEAR(inside.g, 0x66, 20);
    EXPECT_NEAR(inside.b, 0x33, 20) << "brown fill";
    // The strings: black ink in the default font at (10, 250); a blue background behind the second.
    EXPECT_GT(rowsWith(screen, img, CGRectMake(10, 250, 60, 25), {0, 0, 0, 255}), 6);
    CGPixelRGBA back = screen.at(img, 30, 11);  // inside the text's width (10 to about 38)
    EXPECT_EQ(back.b, 255);
    EXPECT_LT(back.r, 30) << "blue text background";
}

// Layout without constraints and outside windows -----------------------------------------------------------

TEST(ViewLayout, NestedAutoresizingViewsKeepTheirLoadTimeFrames) {
    Screen screen;
    Ref<UIView> root = makeView<UIView>(CGRectMake(0, 0, 375, 600));
    UIView* parent = root;
    std::vector<Ref<UIView>> views;
    // Builds a chain in which each view is the parent of the next. The outer two keep the default
    // mask and only the innermost is flexible in width and height, 2 + 16 = 18.
    for (unsigned long mask : {0ul, 0ul, static_cast<unsigned long>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight)}) {
        Ref v = UIView::new_();
        if (mask) v->setAutoresizingMask(mask);
        v->setFrame(parent->bounds());
        parent->addSubview(v);
        views.push_back(v);
        parent = v;
    }
    EXPECT_EQ(views[2]->autoresizingMask(), 18ul);
    EXPECT_EQ(views[0]->autoresizingMask(), views[1]->autoresizingMask());
    screen.root->addSubview(root);
    screen.shot();
    // The outermost of the three is not flexible and keeps 375 by 600. Its descendants therefore
    // see no parent change size, and the flexible one has nothing to follow.
    root->setFrame(CGRectMake(0, 0, 667, 375));
    screen.shot();
    for (auto& v : views) EXPECT_EQ(NSStringFromCGRect(v->frame())->utf8(), "{{0, 0}, {375, 600}}");
    // A flexible view follows its parent when the parent itself changes size.
    views[1]->setFrame(CGRectMake(0, 0, 200, 100));
    // Read without a layout pass in between: the resize must reach the child at once. The parent
    // loses 175 by 500 points, and the child takes all of that change.
    EXPECT_EQ(NSStringFromCGRect(views[2]->frame())->utf8(), "{{0, 0}, {200, 100}}");
}

namespace {

// The root view of scene "S" of a storyboard whose root holds the given subviews (XML), shown over the
// screen's white root.
Ref<UIView> showSceneRoot(Screen& screen, const std::string& subviews) {
    Ref<UIStoryboard> board = UIStoryboard::storyboardWithXMLString(
        R"(<storyboard><scene identifier="S"><viewController id="vc"><view id="root"><subviews>)" + subviews +
        "</subviews></view></viewController></scene></storyboard>");
    // A board that cannot be read, or a scene that yields no view controller, gives null. Callers
    // assert on the result before using it.
    if (!board) return nullptr;
    Ref<NSObject> made = board->instantiateViewControllerWithIdentifier("S"_ns);
    auto* vc = objc::dyn<UIViewController>(made.get());
    if (!vc) return nullptr;
    Ref<UIView> root = vc->view();
    screen.root->addSubview(root);
    // The storyboard gives the root no frame, so it takes the size of the screen's root. The
    // frames in the XML can then be read as screen coordinates.
    root->setFrame(screen.root->bounds());
    return root;
}

}  // namespace

TEST(ViewLayout, AScrollViewFromAStoryboardClipsItsContent) {
    Screen screen;
    // The red content is 400 points tall in a scroll view that covers y 100 to 200. Unclipped it
    // would reach y 500, so the sample at y 250 tells the two outcomes apart.
    Ref<UIView> root = showSceneRoot(screen, R"(
          <scrollView id="scroll" frame="0 100 200 100" contentSize="200 400">
            <subviews><view id="tall" frame="0 0 200 400" backgroundColor="red"/></subviews>
          </scrollView>
          <scrollView id="open" frame="0 300 200 100" clipsToBounds="NO"/>)");
    ASSERT_TRUE(root);
    auto* scroll = objc::dyn<UIScrollView>(root->subviews()->objectAtIndex(0));
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(scroll->clipsToBounds());
    EXPECT_FALSE(objc::dyn<UIView>(root->subviews()->objectAtIndex(1))->clipsToBounds()) << "the file's own attribute holds";
    Ref<CGImage> img = screen.shot();
    EXPECT_GT(screen.at(img, 100, 150).r, 200) << "inside the scroll view";
    EXPECT_TRUE(isWhite(screen.at(img, 100, 250))) << "the content below the scroll view is clipped";
}

TEST(ViewLayout, BarsFromAStoryboardAreSetUpAsBarsMadeInCode) {
    Screen screen;
    // Entering a window refreshes each bar's background: without its set-up a bar has none.
    Ref<UIView> root = showSceneRoot(screen, R"(
          <navigationBar id="nav" frame="0 50 300 44"/>
          <toolbar id="tool" frame="0 150 300 44"/>
          <tabBar id="tab" frame="0 250 300 49"/>)");
    ASSERT_TRUE(root);
    Ref<CGImage> img = screen.shot();
    ASSERT_TRUE(img);
    Ref<NSArray> bars = root->subviews();
    ASSERT_EQ(bars->count(), 3u);
    // Index 0 is the rearmost subview, where the background view is expected, behind anything else
    // the bar holds.
    for (unsigned long i = 0; i < 3; ++i) {
        auto* bar = objc::dyn<UIView>(bars->objectAtIndex(i));
        Ref<NSArray> own = bar->subviews();
        ASSERT_TRUE(own && own->count() > 0) << "the bar's background view";
        // The class is compared by its runtime name, so the test needs no declaration of it.
        EXPECT_STREQ(objc::class_getName(objc::object_getClass(own->objectAtIndex(0))), "_UIBarBackground");
    }
}

TEST(ViewLayout, LayoutIfNeededSolvesASubtreeOutsideAWindow) {
    Ref<UIView> root = makeView<UIView>(CGRectMake(0, 0, 390, 844));
    Ref<UIView> box = UIView::new_();
    // Without this, the box's empty frame would be turned into constraints of its own and would
    // conflict with the size and centre given below.
    box->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(box);
    activate(NSArray::of(
        box->heightAnchor()->constraintEqualToConstant(100), box->widthAnchor()->constraintEqualToConstant(100),
        box->centerXAnchor()->constraintEqualToAnchor(root->centerXAnchor()),
        box->centerYAnchor()->constraintEqualToAnchor(root->centerYAnchor())));
    // Called on the box and not on its parent, yet its position depends on the parent's centre, so
    // the solution has to take in the constraints that tie it to root.
    box->layoutIfNeeded();
    EXPECT_EQ(box->window(), nullptr);
    // The centring gives (390 - 100) / 2 = 145 and (844 - 100) / 2 = 372.
    EXPECT_EQ(NSStringFromCGRect(box->frame())->utf8(), "{{145, 372}, {100, 100}}");
    Ref<CALayer> sub = CALayer::layer();
    sub->setFrame(box->bounds());
    box->layer()->addSublayer(sub);
    // A plain sublayer has no constraints, so laying it out must leave the frame it was given.
    sub->layoutIfNeeded();
    EXPECT_EQ(NSStringFromCGRect(sub->frame())->utf8(), "{{0, 0}, {100, 100}}");
}

struct ScrollCase {
    const char* what;
    bool guides;  // the content and frame layout guides, or the scroll view's own edges
};

const ScrollCase kScrolls[] = {{"content and frame layout guides", true}, {"edges of the scroll view itself", false}};

class ScrollContentLayout : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollContentLayout, ConstraintsGiveTheContentSize) {
    for (const char* device : {"iPhone SE (3rd generation)", "iPhone 14"}) {
        Screen screen(device);
        Ref<UIScrollView> scroll = objc::ref_cast<UIScrollView>(UIScrollView::alloc()->initWithFrame(CGRectZero));
        scroll->setTranslatesAutoresizingMaskIntoConstraints(false);
        screen.root->addSubview(scroll);
        Ref<UIView> content = UIView::new_();
        content->setTranslatesAutoresizingMaskIntoConstraints(false);
        scroll->addSubview(content);
        UIView* r = screen.root;
        // The bottom constant is negative because it is added to the root's bottom edge, and y
        // grows downwards. With 20 points lost at each end, the scroll view is 40 shorter than the
        // window, as checked at the end.
        activate(NSArray::of(
            scroll->topAnchor()->constraintEqualToAnchor(r->topAnchor(), 20), scroll->bottomAnchor()->constraintEqualToAnchor(r->bottomAnchor(), -20),
            scroll->leadingAnchor()->constraintEqualToAnchor(r->leadingAnchor()), scroll->trailingAnchor()->constraintEqualToAnchor(r->trailingAnchor()),
            content->heightAnchor()->constraintEqualToConstant(2000)));
        // Either way the four edges tie the content to the scrollable area and so set the content
        // size. The width needs a separate tie to the visible frame: edges alone would let the
        // scrollable area and the content take any width together.
        if (GetParam().guides) {
            UILayoutGuide* g = objc::send(scroll.get(), UIScrollView::sel::contentLayoutGuide);
            UILayoutGuide* f = objc::send(scroll.get(), UIScrollView::sel::frameLayoutGuide);
            activate(NSArray::of(
                content->topAnchor()->constraintEqualToAnchor(g->topAnchor()), content->bottomAnchor()->constraintEqualToAnchor(g->bottomAnchor()),
                content->leadingAnchor()->constraintEqualToAnchor(g->leadingAnchor()),
                content->trailingAnchor()->constraintEqualToAnchor(g->trailingAnchor()),
                content->widthAnchor()->constraintEqualToAnchor(f->widthAnchor())));
        } else {
            // A scroll view's own edge anchors stand for its content area when used by its
            // subviews, while its width anchor stands for its frame. That is why the same five
            // constraints give the same result without the guides.
            activate(NSArray::of(
                content->topAnchor()->constraintEqualToAnchor(scroll->topAnchor()), content->bottomAnchor()->constraintEqualToAnchor(scroll->bottomAnchor()),
                content->leadingAnchor()->constraintEqualToAnchor(scroll->leadingAnchor()),
                content->trailingAnchor()->constraintEqualToAnchor(scroll->trailingAnchor()),
                content->widthAnchor()->constraintEqualToAnchor(scroll->widthAnchor())));
        }
        screen.shot();
        CGFloat w = screen.harness.window()->bounds().size.width;
        // The width comes from the visible frame and the height from the fixed 2000, so the
        // content scrolls vertically only.
        EXPECT_EQ(NSStringFromCGSize(scroll->contentSize())->utf8(), NSStringFromCGSize(CGSizeMake(w, 2000))->utf8()) << device;
        EXPECT_EQ(NSStringFromCGRect(content->frame())->utf8(), NSStringFromCGRect(CGRectMake(0, 0, w, 2000))->utf8()) << device;
        EXPECT_EQ(scroll->frame().size.height, screen.harness.window()->bounds().size.height - 40) << device;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ScrollContentLayout, ::testing::ValuesIn(kScrolls), test_support::NameFromWhat());

}  // namespace

// A view answers no action for its layer's changes, so they animate nothing; whatever gives one along
// the way is still asked, and its animation starts from the old value.
struct LayerActionCase {
    const char* what;
    // Says who supplies the opacity animation: nobody, the view's class, the layer's actions
    // dictionary, the layer's class, or a replacement for UIView's own method.
    enum Source { None, ViewClass, LayerActions, LayerClass, ReplacedViewAnswer } source;
};

class ViewLayerActions : public ::testing::TestWithParam<LayerActionCase> {};

TEST_P(ViewLayerActions, AChangeAnimatesOnlyWhereAnActionIsGiven) {
    const LayerActionCase& c = GetParam();
    // The sources not named here use a plain UIView. For them the animation comes from what is set
    // on the layer or swapped into UIView further down.
    Class viewClass = c.source == LayerActionCase::ViewClass    ? LayersAnsweringView::class_()
                      : c.source == LayerActionCase::LayerClass ? LayersAnsweringLayerView::class_()
                                                                : UIView::class_();
    // The class is known only at run time, so the instance is made through the runtime and sent
    // initWithFrame by selector instead of going through makeView.
    Ref<objc_object> made = objc::allocInstance(viewClass);
    Ref<UIView> view = objc::ref_cast<UIView>(objc::send(made.get(), UIView::sel::initWithFrame, CGRectMake(0, 0, 40, 40)));
    ASSERT_TRUE(view);
    CALayer* layer = view->layer();
    Ref<NSDictionary> actions = NSDictionary::dictionaryWithPairs({{"opacity"_ns, opacityAnimation("opacity"_ns)}});
    if (c.source == LayerActionCase::LayerActions) layer->setActions(actions);
    Method answer = objc::class_getInstanceMethod(UIView::class_(), CALayer::sel::actionForLayer_forKey);
    // Kept so it can be put back, because replacing a method's implementation changes it for every
    // UIView in the process and would carry over into later tests.
    IMP original = objc::method_getImplementation(answer);
    if (c.source == LayerActionCase::ReplacedViewAnswer)
        objc::method_setImplementation(answer, objc::imp_implementationWithBlock(CALayer::sel::actionForLayer_forKey,
                                                                                 [](UIView*, CALayer*, NSString* key) { return opacityAnimation(key); }));
    // Both properties change outside any animation block. Position is the control:
    // opacityAnimation answers nil for it, so it should add no animation.
    layer->setPosition(CGPointMake(30, 30));
    layer->setOpacity(0.5f);
    // The animation and the keys are read while the replacement is still in place.
    Ref<CAAnimation> animation = layer->animationForKey("opacity"_ns);
    Ref<NSArray> keys = layer->animationKeys();
    // Comes before the expectations, since a failed ASSERT or the early return below would
    // otherwise leave UIView changed. In the cases that replaced nothing it writes back the same
    // implementation.
    objc::method_setImplementation(answer, original);
    // The layer's own values change at once, whether or not an animation runs.
    EXPECT_EQ(layer->opacity(), 0.5f);
    EXPECT_EQ(layer->position(), CGPointMake(30, 30));
    if (c.source == LayerActionCase::None) {
        // A layer without animations may report either no array or an empty one, and both are
        // accepted.
        EXPECT_FALSE(keys && keys->count()) << "nothing animates";
        return;
    }
    auto* basic = objc::dyn<CABasicAnimation>(animation.get());
    ASSERT_TRUE(basic);
    auto* from = objc::dyn<NSNumber>(static_cast<NSObject*>(basic->fromValue()));
    ASSERT_TRUE(from);
    // A new layer has an opacity of 1. The animation was made without a start value, so this 1 was
    // filled in from the state before the change to 0.5.
    EXPECT_EQ(from->doubleValue(), 1.0) << "from the old value";
    EXPECT_EQ(keys->count(), 1u) << "the position's change gives no action";
}

const LayerActionCase kLayerActionCases[] = {
    {"a plain view", LayerActionCase::None},
    {"a view class that answers", LayerActionCase::ViewClass},
    {"the layer's own actions", LayerActionCase::LayerActions},
    {"a layer class that answers", LayerActionCase::LayerClass},
    {"the view's answer replaced", LayerActionCase::ReplacedViewAnswer},
};

INSTANTIATE_TEST_SUITE_P(Table, ViewLayerActions, ::testing::ValuesIn(kLayerActionCases), test_support::NameFromWhat());
