// Rendering of layer trees: pixels checked at known points, and deterministic PNG output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSData.h"
#include "Foundation/NSValue.h"
#include "ImageIO/ImageIO.h"
#include "QuartzCore/QuartzCore.h"
#include "support/TestNames.h"

namespace {

// Components run from 0 to 1, while pixels read back run from 0 to 255, so a layer filled with
// rgb(1, 0, 0) is checked against kRed.
Ref<CGColor> rgb(double r, double g, double b, double a = 1) { return CGColorCreateGenericRGB(r, g, b, a); }

// The frame is in the coordinates of the layer it will be added to. The transform test passes a
// null colour to get a layer that paints nothing itself.
Ref<CALayer> box(CGRect frame, const Ref<CGColor>& bg) {
    Ref<CALayer> l = CALayer::layer();
    l->setFrame(frame);
    l->setBackgroundColor(bg);
    return l;
}

// A 200 x 200 point root (transparent) holding the given layers, rendered at `scale`.
Ref<CGImage> render(std::initializer_list<CALayer*> layers, CGFloat scale = 1) {
    Ref<CALayer> root = CALayer::layer();
    // The bounds start at (0, 0) and match the picture's size, so at scale 1 a point in the root
    // has the same numbers as the pixel that px reads.
    root->setBounds(CGRectMake(0, 0, 200, 200));
    // List order is drawing order for layers with equal zPosition. The list holds plain pointers,
    // so the caller's Refs must keep the layers alive during the call.
    for (CALayer* l : layers) root->addSublayer(l);
    return CALayerRenderToImage(root, CGSizeMake(200, 200), scale);
}

// Takes pixels, not points: at a scale other than 1 the caller multiplies first. A negative
// coordinate would wrap to a huge size_t.
CGPixelRGBA px(CGImage* img, int x, int y) { return CGImageGetPixelRGBA(img, size_t(x), size_t(y)); }

// Channels are compared one by one, so a failure shows which of them is off. A tolerance of 0 asks
// for an exact match.
void expectNear(CGPixelRGBA got, CGPixelRGBA want, int tol, const char* what) {
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
    EXPECT_NEAR(got.a, want.a, tol) << what;
}

constexpr CGPixelRGBA kClear{0, 0, 0, 0}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255};

TEST(LayerRendering, BackgroundBorderAndClippedRoundedCorner) {
    Ref<CALayer> card = box(CGRectMake(10, 10, 80, 80), rgb(1, 0, 0));
    // With the card at 10 to 90, the top-left corner's circle is centred on (30, 30). Pixel (12,
    // 12) is about 25 points from it, beyond the radius of 20, so neither the card nor its
    // sublayer may show there.
    card->setCornerRadius(20);
    card->setMasksToBounds(true);
    Ref box2 = box(CGRectMake(0, 0, 80, 80), rgb(0, 0, 1));
    card->addSublayer(box2);  // covers the card; clipped at the corners
    Ref<CALayer> framed = box(CGRectMake(110, 10, 80, 80), rgb(1, 1, 1));
    framed->setBorderWidth(4);
    Ref rgb2 = rgb(0, 1, 0);
    framed->setBorderColor(rgb2);
    Ref<CALayer> onlyTop = box(CGRectMake(10, 110, 80, 80), rgb(1, 0, 0));
    onlyTop->setCornerRadius(30);
    // The radius applies to the top-left corner alone. Its circle is centred on (40, 140), and
    // pixel (12, 112) is about 39 points away, outside the radius of 30.
    onlyTop->setMaskedCorners(kCALayerMinXMinYCorner);
    Ref<CGImage> img = render({card, framed, onlyTop});
    ASSERT_TRUE(img);
    expectNear(px(img, 12, 12), kClear, 0, "clipped top-left corner");
    expectNear(px(img, 88, 88), kClear, 0, "clipped bottom-right corner");
    expectNear(px(img, 50, 50), kBlue, 0, "sublayer inside");
    expectNear(px(img, 11, 50), kBlue, 0, "edge middle is not rounded");
    // The border lies inside the bounds: from the left edge at 110 it covers x 110 to 113, so 111
    // is green and 115 already shows the background.
    expectNear(px(img, 111, 50), kGreen, 0, "border");
    expectNear(px(img, 115, 50), kWhite, 0, "inside the border");
    expectNear(px(img, 5, 50), kClear, 0, "outside");
    expectNear(px(img, 12, 112), kClear, 0, "the masked corner is rounded");
    expectNear(px(img, 88, 188), kRed, 0, "the other corners are square");
}

TEST(LayerRendering, BlurredShadowFallsOffBelowTheLayer) {
    Ref<CALayer> l = box(CGRectMake(50, 50, 100, 50), rgb(0, 0, 0));
    Ref rgb2 = rgb(1, 0, 0);
    l->setShadowColor(rgb2);
    l->setShadowOpacity(1);
    l->setShadowRadius(8);
    l->setShadowOffset(CGSizeMake(0, 10));  // down the screen
    Ref<CGImage> img = render({l});
    expectNear(px(img, 100, 75), CGPixelRGBA{0, 0, 0, 255}, 0, "the layer covers its shadow");
    // The layer ends at y 100 and its shadow, moved down by 10, spans y 60 to 110. The samples are
    // 8 points inside the shadow's lower edge, on the edge, 8 beyond it and 40 beyond it, where
    // the blur must have run out. The sample above the layer, at y 48, is 12 points outside the
    // shadow's upper edge.
    int a1 = px(img, 100, 102).a, a2 = px(img, 100, 110).a, a3 = px(img, 100, 118).a, a4 = px(img, 100, 150).a;
    EXPECT_GT(a1, a2);
    EXPECT_GT(a2, a3);
    EXPECT_GT(a3, 0);
    EXPECT_EQ(a4, 0);
    EXPECT_GT(a1, 150);
    // Full red is expected although the alpha here need only exceed 150, so the check relies on px
    // giving colours that are not multiplied by alpha.
    EXPECT_EQ(px(img, 100, 102).r, 255);  // red shadow
    EXPECT_EQ(px(img, 100, 102).g, 0);
    // The offset moves the shadow down: less of it shows above the layer than below.
    EXPECT_LT(px(img, 100, 48).a, a1);

    // The platform's default offset (0, -3) puts the shadow above.
    Ref<CALayer> d = box(CGRectMake(50, 50, 100, 50), rgb(0, 0, 0));
    d->setShadowOpacity(1);
    // Without blur the shadow has hard edges. Moved up by 3 it spans y 47 to 97, so y 48 is fully
    // opaque and y 101, just below the layer, is clear.
    d->setShadowRadius(0.0);
    Ref<CGImage> up = render({d});
    EXPECT_EQ(px(up, 100, 48).a, 255);
    EXPECT_EQ(px(up, 100, 101).a, 0);
}

TEST(LayerRendering, ShadowPathCastsWithoutPaintingThePath) {
    Ref<CALayer> l = CALayer::layer();
    l->setFrame(CGRectMake(50, 50, 100, 100));
    // The path is in the layer's own coordinates, so it lands on 50 to 100 of the root in both
    // directions. The layer has no background, which leaves the shadow as the one thing that can
    // paint.
    Ref path = CGPathCreateWithRect(CGRectMake(0, 0, 50, 50), nullptr);
    l->setShadowPath(path);
    l->setShadowOpacity(0.5f);
    l->setShadowRadius(2);
    l->setShadowOffset(CGSizeMake(0, 0));
    Ref<CGImage> img = render({l});
    // The point is 25 points from each edge of the path, out of reach of the small blur, so the
    // alpha is the plain opacity: 0.5 x 255, about 128.
    EXPECT_NEAR(px(img, 75, 75).a, 128, 2);  // the shadow's colour at its opacity, nothing opaque
    EXPECT_EQ(px(img, 75, 75).r, 0);
    EXPECT_EQ(px(img, 130, 130).a, 0);
    EXPECT_GT(px(img, 100, 75).a, 0);  // blurred edge
    EXPECT_LT(px(img, 100, 75).a, 128);
}

TEST(LayerRendering, MaskLayerAlphaMasksLayerAndSublayers) {
    Ref<CALayer> l = box(CGRectMake(50, 50, 100, 100), rgb(0, 1, 0));
    Ref box2 = box(CGRectMake(50, 0, 50, 100), rgb(0, 0, 1));
    l->addSublayer(box2);
    Ref<CAShapeLayer> circle = CAShapeLayer::layer();
    // A mask's frame is in the coordinates of the layer it masks, so the circle is centred on
    // (100, 100) in the root with a radius of 50. The mask gives its alpha but not its colour: the
    // circle's black default fill must not show in the result.
    circle->setFrame(CGRectMake(0, 0, 100, 100));
    Ref path = CGPathCreateWithEllipseInRect(CGRectMake(0, 0, 100, 100), nullptr);
    circle->setPath(path);
    l->setMask(circle);
    Ref<CGImage> img = render({l});
    // About 67 points from the circle's centre, so outside it though still inside the layer's
    // square frame.
    expectNear(px(img, 52, 52), kClear, 0, "outside the circle");
    expectNear(px(img, 148, 148), kClear, 0, "outside the circle (sublayer)");
    expectNear(px(img, 75, 100), kGreen, 0, "inside");
    expectNear(px(img, 125, 100), kBlue, 0, "inside (sublayer)");
}

TEST(LayerRendering, GradientsAxialRadialConic) {
    auto colors = NSArray::of(rgb(1, 0, 0), rgb(0, 0, 1));
    Ref<CAGradientLayer> axial = CAGradientLayer::layer();
    axial->setFrame(CGRectMake(0, 0, 100, 100));
    axial->setColors(colors);
    Ref<CAGradientLayer> radial = CAGradientLayer::layer();
    radial->setFrame(CGRectMake(100, 0, 100, 100));
    radial->setColors(colors);
    radial->setType(kCAGradientLayerRadial);
    radial->setStartPoint(CGPointMake(0.5, 0.5));
    // The distance from start to end along each axis gives the radius: half of 100 points, so 50.
    // Pixel (175, 50) is then half-way out, where red and blue mix evenly.
    radial->setEndPoint(CGPointMake(1, 1));
    Ref<CAGradientLayer> conic = CAGradientLayer::layer();
    conic->setFrame(CGRectMake(0, 100, 100, 100));
    // Red is repeated at the end so that the full turn closes without a jump. Pixels just above
    // and just below the start direction are then both red.
    Ref list2 = NSArray::of(rgb(1, 0, 0), rgb(0, 0, 1), rgb(1, 0, 0));
    conic->setColors(list2);
    conic->setType(kCAGradientLayerConic);
    conic->setStartPoint(CGPointMake(0.5, 0.5));
    // The end point sets the direction where the sweep starts, here to the right of the centre. A
    // quarter turn is half-way from red at 0 to blue at 0.5, hence about 127 of each below the
    // centre.
    conic->setEndPoint(CGPointMake(1, 0.5));
    Ref<CAGradientLayer> located = CAGradientLayer::layer();
    located->setFrame(CGRectMake(100, 100, 100, 100));
    located->setColors(colors);
    // Locations are fractions of the way from start to end. On this layer, 100 points wide from x
    // 100, the blend runs from x 150 to 160; the end colours continue unchanged on either side.
    Ref list3 = NSArray::of(NSDouble(0.5), NSDouble(0.6));
    located->setLocations(list3);
    located->setStartPoint(CGPointMake(0, 0.5));
    located->setEndPoint(CGPointMake(1, 0.5));
    Ref<CGImage> img = render({axial, radial, conic, located});
    // Axial, top to bottom.
    EXPECT_GT(px(img, 50, 1).r, 240);
    EXPECT_GT(px(img, 50, 98).b, 240);
    EXPECT_NEAR(px(img, 50, 50).r, 127, 4);
    EXPECT_NEAR(px(img, 50, 50).b, 127, 4);
    EXPECT_EQ(px(img, 50, 50).a, 255);
    // Radial: red at the centre, blue at the radius (50 points across), blue beyond.
    EXPECT_GT(px(img, 150, 50).r, 240);
    EXPECT_NEAR(px(img, 175, 50).r, 127, 6);
    EXPECT_GT(px(img, 199, 50).b, 240);
    // Conic: red to the right of the centre, blue on the left (half a turn), a mix below (a quarter).
    EXPECT_GT(px(img, 95, 151).r, 230);
    EXPECT_GT(px(img, 5, 151).b, 230);
    EXPECT_NEAR(px(img, 50, 195).r, 127, 8);
    EXPECT_NEAR(px(img, 50, 195).b, 127, 8);
    // Locations: pure red until half-way, pure blue after 60 %.
    EXPECT_EQ(px(img, 145, 150).r, 255);
    EXPECT_EQ(px(img, 165, 150).b, 255);
}

TEST(LayerRendering, TransformsRotateAndScaleAboutTheAnchor) {
    Ref<CALayer> bar = box(CGRectMake(30, 45, 40, 10), rgb(1, 0, 0));  // centre (50, 50)
    // A quarter turn about the centre makes the 40 x 10 bar cover x 45 to 55 and y 30 to 70, so
    // (50, 35) is now inside it and (35, 50) is not.
    bar->setAffineTransform(CGAffineTransformMakeRotation(M_PI / 2));
    Ref<CALayer> scaled = box(CGRectMake(140, 40, 20, 20), rgb(0, 0, 1));  // centre (150, 50)
    // Doubling about the centre stretches the box from x 140 to 160 out to x 130 to 170. Scaling
    // about a corner would move it elsewhere.
    scaled->setTransform(CATransform3DMakeScale(2, 2, 1));
    Ref<CALayer> parent = box(CGRectMake(100, 100, 100, 100), nullptr);
    // This transform acts on the sublayers, not on the parent itself, and works about the parent's
    // anchor, its centre by default. The green box shrinks to 125 to 175 in both directions.
    parent->setSublayerTransform(CATransform3DMakeScale(0.5, 0.5, 1));
    Ref box2 = box(CGRectMake(0, 0, 100, 100), rgb(0, 1, 0));
    parent->addSublayer(box2);
    Ref<CGImage> img = render({bar, scaled, parent});
    expectNear(px(img, 50, 35), kRed, 0, "rotated bar is vertical");
    expectNear(px(img, 35, 50), kClear, 0, "and no longer horizontal");
    expectNear(px(img, 131, 50), kBlue, 0, "scaled about its centre");
    expectNear(px(img, 128, 50), kClear, 0, "outside the scaled box");
    expectNear(px(img, 150, 150), kGreen, 0, "sublayer transform about the anchor");
    expectNear(px(img, 110, 110), kClear, 0, "sublayer shrunk towards the centre");
}

TEST(LayerRendering, GroupOpacityZOrderAndHidden) {
    Ref<CALayer> group = box(CGRectMake(0, 0, 100, 100), rgb(1, 1, 1));
    // Opacity applies to the group after its contents are drawn together, so both samples have an
    // alpha of about 128. Applied to each layer separately, the overlap at (25, 25) would reach
    // 0.75, about 191.
    group->setOpacity(0.5f);
    Ref box2 = box(CGRectMake(0, 0, 50, 50), rgb(1, 1, 1));
    group->addSublayer(box2);  // overlap: still half opaque
    Ref<CALayer> front = box(CGRectMake(110, 10, 50, 50), rgb(1, 0, 0));
    // The two boxes overlap at (140, 40), where list order alone would put the blue one on top.
    front->setZPosition(1);
    Ref<CALayer> back = box(CGRectMake(130, 30, 50, 50), rgb(0, 0, 1));  // added later, drawn below
    Ref<CALayer> hidden = box(CGRectMake(110, 110, 50, 50), rgb(0, 1, 0));
    hidden->setHidden(true);
    Ref<CGImage> img = render({group, front, back, hidden});
    EXPECT_NEAR(px(img, 25, 25).a, 128, 1);
    EXPECT_NEAR(px(img, 75, 75).a, 128, 1);
    expectNear(px(img, 140, 40), kRed, 0, "higher zPosition on top");
    expectNear(px(img, 170, 70), kBlue, 0, "the other one below");
    expectNear(px(img, 130, 130), kClear, 0, "hidden layers are skipped");
}

// The backdrop blur (a bar's material): what was drawn under a layer is blurred where the layer is,
// when the tree is rendered. A white root with black stripes 4 points wide every 8 points; a "bar"
// over the top 60 points.
struct StripedScene {
    Ref<CALayer> root = CALayer::layer();
    Ref<CALayer> bar = CALayer::layer();
    // Kept so that a test can recolour the stripes between two renderings of the same tree.
    std::vector<Ref<CALayer>> stripes;
    explicit StripedScene(CGRect barFrame = CGRectMake(0, 0, 200, 60)) {
        root->setBounds(CGRectMake(0, 0, 200, 200));
        Ref white = rgb(1, 1, 1);
        root->setBackgroundColor(white);
        // Each 8-point period is black for its first 4 points and white for the rest, so an even
        // blur tends towards a mid grey of about 128.
        for (int x = 0; x < 200; x += 8) {
            stripes.push_back(box(CGRectMake(x, 0, 4, 200), rgb(0, 0, 0)));
            root->addSublayer(stripes.back());
        }
        bar->setFrame(barFrame);
        // The bar must be added after the stripes: the backdrop is what was drawn before it.
        root->addSublayer(bar);
    }
    Ref<CGImage> render(CGFloat scale) { return CALayerRenderToImage(root, CGSizeMake(200, 200), scale); }
};

// How much the red channel swings along a row across a few stripes (points 40 to 80).
int swing(CGImage* img, CGFloat y, CGFloat scale) {
    // The limits start out reversed so that the first pixel sets both of them.
    int lo = 255, hi = 0;
    // The loop runs over pixels, so at scale 3 it covers 120 to 239. The 40 points hold five whole
    // stripe periods: sharp stripes give a swing of 255 and a strong blur one near 0.
    for (int x = int(40 * scale); x < int(80 * scale); ++x) {
        int r = px(img, x, int(y * scale)).r;
        lo = std::min(lo, r), hi = std::max(hi, r);
    }
    return hi - lo;
}

struct BackdropCase {
    const char* what;
    CGFloat scale, radius;
    float opacity;
    // Both limits are inclusive. The lower one catches a blur where none is wanted, the upper one
    // a blur that is missing or too weak.
    int leastSwing, mostSwing;  // of the red channel along a row under the bar
};

// At half opacity the blurred picture is mixed evenly with the sharp one, so about half of the
// swing of 255 remains, which 100 to 160 brackets. With no radius or no opacity the stripes must
// come through untouched.
const BackdropCase kBackdropCases[] = {
    {"blurred at scale 1", 1, 20, 1, 0, 40},
    {"blurred at scale 3", 3, 20, 1, 0, 40},
    {"no radius: sharp", 1, 0, 1, 255, 255},
    {"a half transparent layer: half blurred", 1, 20, 0.5f, 100, 160},
    {"a layer of zero alpha: nothing", 2, 20, 0, 255, 255},
};

// Holds no state; it ties the parameter type to the tests run over the table.
class BackdropBlur : public ::testing::TestWithParam<BackdropCase> {};

TEST_P(BackdropBlur, BlursWhatLiesUnderTheLayerAndNothingElse) {
    const BackdropCase& c = GetParam();
    StripedScene scene;
    objc::send(scene.bar.get(), CALayer::sel::_setBackdropBlurRadius, c.radius);
    scene.bar->setOpacity(c.opacity);
    Ref<CGImage> img = scene.render(c.scale);
    ASSERT_TRUE(img);
    int under = swing(img, 30, c.scale);
    EXPECT_GE(under, c.leastSwing);
    EXPECT_LE(under, c.mostSwing);
    EXPECT_EQ(swing(img, 100, c.scale), 255) << "below the bar the stripes stay sharp";
    // Point 60 starts a white gap (black from 56 to 60, white from 60 to 64), so a sharp picture
    // would read 255 here. A value near 128 shows that neighbouring stripes were mixed, and full
    // alpha that the blur did not thin the picture.
    if (c.radius > 0 && c.opacity >= 1) {
        // The stripes' average stays: a blur, not a fade.
        int red = px(img, int(60 * c.scale), int(30 * c.scale)).r;
        EXPECT_NEAR(red, 128, 30);
        EXPECT_EQ(px(img, int(60 * c.scale), int(30 * c.scale)).a, 255);
    }
}

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores, so
// keep the texts in the table distinct when adding a row.
INSTANTIATE_TEST_SUITE_P(Table, BackdropBlur, ::testing::ValuesIn(kBackdropCases), test_support::NameFromWhat());

// Nothing is kept from one frame to the next: content that changes every frame (a video, an
// animation) is blurred as it stands.
TEST(BackdropBlurEdges, ContentThatChangesBetweenFramesIsBlurredAsItStands) {
    StripedScene scene;
    objc::send(scene.bar.get(), CALayer::sel::_setBackdropBlurRadius, CGFloat(20));
    Ref<CGImage> first = scene.render(1);
    Ref red = rgb(1, 0, 0);
    // The layers are recoloured in place and the tree keeps its shape, so the second rendering has
    // to pick up the new colours from the same objects.
    for (auto& stripe : scene.stripes) stripe->setBackgroundColor(red);
    Ref<CGImage> second = scene.render(1);
    CGPixelRGBA before = px(first, 60, 30), after = px(second, 60, 30);
    EXPECT_NEAR(before.g, 128, 30);
    // Red tells the frames apart: blurred black and white gives about 128, while red and white
    // both have 255. Green averages about 128 in both frames.
    EXPECT_EQ(after.r, 255) << "red stripes on white: all red";
    EXPECT_NEAR(after.g, 128, 30) << "the new frame's stripes, blurred";
}

// A layer reaching beyond the picture, its own background under the blur, a clipping superlayer.
TEST(BackdropBlurEdges, ALayerBeyondThePictureAndUnderItsOwnBackground) {
    // The bar spans -50 to 250 across and -50 to 60 down. The part inside the picture matches the
    // default bar, so the same rows are sampled and the same limits hold.
    StripedScene beyond(CGRectMake(-50, -50, 300, 110));
    objc::send(beyond.bar.get(), CALayer::sel::_setBackdropBlurRadius, CGFloat(20));
    Ref<CGImage> img = beyond.render(2);
    ASSERT_TRUE(img);
    EXPECT_LE(swing(img, 30, 2), 40);
    EXPECT_EQ(swing(img, 100, 2), 255);
    // A translucent background of its own is drawn over the blur.
    StripedScene tinted;
    objc::send(tinted.bar.get(), CALayer::sel::_setBackdropBlurRadius, CGFloat(20));
    Ref halfBlue = rgb(0, 0, 1, 0.5);
    tinted.bar->setBackgroundColor(halfBlue);
    img = tinted.render(1);
    CGPixelRGBA p = px(img, 60, 30);
    // Half blue over a grey of about 128 gives 0.5 x 128 = 64 for red and 0.5 x 255 + 64, about
    // 191, for blue. Had the tint been blurred in or drawn beneath, these sums would not hold.
    EXPECT_NEAR(p.r, 64, 20);
    EXPECT_NEAR(p.b, 191, 20);
    EXPECT_LE(swing(img, 30, 1), 25);
    // Inside a half transparent superlayer the blur still holds to the layer's bounds.
    StripedScene grouped;
    Ref<CALayer> holder = CALayer::layer();
    holder->setFrame(CGRectMake(0, 0, 200, 200));
    holder->setOpacity(0.5f);
    // The bar moves from the root into the holder, while the stripes stay in the root, outside the
    // group.
    grouped.bar->removeFromSuperlayer();
    holder->addSublayer(grouped.bar);
    grouped.root->addSublayer(holder);
    objc::send(grouped.bar.get(), CALayer::sel::_setBackdropBlurRadius, CGFloat(20));
    img = grouped.render(1);
    ASSERT_TRUE(img);
    // The holder covers the whole picture, so a blur that spread to the superlayer's area would
    // soften the stripes in this row.
    EXPECT_EQ(swing(img, 100, 1), 255);
}

Ref<CGImage> quadrantImage() {
    // 2 x 2 pixels: red, green on the top row; blue, white below.
    Ref<CGColorSpace> space = CGColorSpaceCreateDeviceRGB();
    // Alpha first in host byte order makes each pixel a 32-bit number of the form 0xAARRGGBB,
    // whatever the machine's endianness. The indexes below take a row to be two words long,
    // without padding.
    Ref<CGContext> c = CGBitmapContextCreate(nullptr, 2, 2, 8, 0, space, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    auto* words = static_cast<uint32_t*>(CGBitmapContextGetData(c));
    words[0] = 0xffff0000;
    words[1] = 0xff00ff00;
    words[2] = 0xff0000ff;
    words[3] = 0xffffffff;
    return CGBitmapContextCreateImage(c);
}

TEST(LayerRendering, ContentsGravityRectAndUprightImages) {
    Ref<CGImage> q = quadrantImage();
    Ref<CALayer> full = CALayer::layer();
    full->setFrame(CGRectMake(0, 0, 100, 100));
    full->setContents(q);
    // Each source pixel is stretched to 50 x 50 points. Nearest filtering keeps the blocks flat,
    // which allows exact colour checks.
    full->setMagnificationFilter(kCAFilterNearest);
    Ref<CALayer> top = CALayer::layer();  // "top" is the far edge of a top-left layer
    top->setFrame(CGRectMake(100, 0, 100, 100));
    top->setContents(q);
    top->setContentsScale(0.1);  // 20 x 20 points
    // The 20 x 20 image sits at the far edge, centred across: x 140 to 160 and y 80 to 100. Red at
    // its upper left and white at its lower right show that it is moved there without being
    // flipped.
    top->setContentsGravity(kCAGravityTop);
    top->setMagnificationFilter(kCAFilterNearest);
    Ref<CALayer> part = CALayer::layer();
    part->setFrame(CGRectMake(0, 100, 100, 100));
    part->setContents(q);
    // The rectangle is in fractions of the image, so this picks the lower right quarter, one
    // pixel, and stretches it over the layer.
    part->setContentsRect(CGRectMake(0.5, 0.5, 0.5, 0.5));  // the white pixel
    Ref<CGImage> img = render({full, top, part});
    expectNear(px(img, 25, 25), kRed, 0, "top-left pixel at the top-left");
    expectNear(px(img, 75, 25), kGreen, 0, "top-right");
    expectNear(px(img, 25, 75), kBlue, 0, "bottom-left");
    expectNear(px(img, 145, 85), kRed, 0, "top gravity: at the bottom edge, centred");
    expectNear(px(img, 155, 95), kWhite, 0, "top gravity: upright");
    expectNear(px(img, 145, 10), kClear, 0, "nothing at the top edge");
    expectNear(px(img, 120, 85), kClear, 0, "natural size");
    expectNear(px(img, 50, 150), kWhite, 0, "contents rect");
}

TEST(LayerRendering, ShapeLayerFillAndStroke) {
    Ref<CAShapeLayer> s = CAShapeLayer::layer();
    s->setFrame(CGRectMake(0, 0, 200, 200));
    Ref<CGMutablePath> p = CGPathCreateMutable();
    CGPathAddRect(p, nullptr, CGRectMake(20, 20, 60, 60));
    // The second rectangle lies inside the first and runs the same way round. The even-odd rule
    // counts two outlines around (50, 50) and leaves a hole, where the non-zero rule would fill
    // it.
    CGPathAddRect(p, nullptr, CGRectMake(40, 40, 20, 20));
    s->setPath(p);
    s->setFillRule(kCAFillRuleEvenOdd);
    Ref rgb2 = rgb(1, 0, 0);
    s->setStrokeColor(rgb2);
    s->setLineWidth(4);
    s->setStrokeEnd(0.25);  // only part of the outer square's outline: its top edge
    Ref<CGImage> img = render({s});
    expectNear(px(img, 30, 30), CGPixelRGBA{0, 0, 0, 255}, 0, "black default fill");
    expectNear(px(img, 50, 50), kClear, 0, "even-odd hole");
    expectNear(px(img, 60, 20), kRed, 0, "stroked top edge");
    // A stroke along this side, 4 wide and centred on x 80, would cover x 78 to 81, so both of the
    // last samples would be red if it were drawn at this height.
    expectNear(px(img, 78, 60), CGPixelRGBA{0, 0, 0, 255}, 0, "right edge not stroked");
    expectNear(px(img, 81, 60), kClear, 0, "right edge not stroked (outside)");
}

TEST(LayerRendering, TextRunPixels) {
    Ref<CATextLayer> t = CATextLayer::layer();
    t->setFrame(CGRectMake(0, 0, 200, 60));
    t->setString("Hello"_ns);
    t->setFontSize(36);
    // Text is white by default, so on black any pixel with some red belongs to a glyph.
    Ref<CALayer> back = box(CGRectMake(0, 0, 200, 60), rgb(0, 0, 0));
    back->addSublayer(t);
    Ref<CGImage> img = render({back});
    int white = 0, mixed = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            CGPixelRGBA p = px(img, x, y);
            // Nearly full coverage counts as white and partial coverage as mixed. The counts have
            // lower limits only, so they do not fix the exact glyph shapes.
            if (p.r > 200 && p.g > 200 && p.b > 200) ++white;
            else if (p.r > 0) ++mixed;
        }
    EXPECT_GT(white, 100);  // the glyphs, white by default
    EXPECT_GT(mixed, 10);   // antialiased edges
    // Nothing below the line and nothing to the far right of the run.
    for (int x = 0; x < 200; ++x) EXPECT_EQ(px(img, x, 58).r, 0);
    for (int y = 0; y < 60; ++y) EXPECT_EQ(px(img, 195, y).r, 0);
}

// Builds a new tree from fixed values on each call, so two renderings share no layers. It combines
// shadow, border, gradient, clipping, text, rotation and opacity in one picture.
Ref<CALayer> fixtureScene() {
    Ref<CALayer> root = box(CGRectMake(0, 0, 200, 200), rgb(0.95, 0.95, 0.95));
    Ref<CALayer> card = box(CGRectMake(20, 20, 160, 100), rgb(1, 1, 1));
    card->setCornerRadius(12);
    card->setShadowOpacity(0.4f);
    card->setShadowRadius(6);
    card->setShadowOffset(CGSizeMake(0, 4));
    card->setBorderWidth(1);
    Ref rgb2 = rgb(0.8, 0.8, 0.8);
    card->setBorderColor(rgb2);
    root->addSublayer(card);
    Ref<CAGradientLayer> g = CAGradientLayer::layer();
    g->setFrame(CGRectMake(10, 10, 60, 60));
    Ref list2 = NSArray::of(rgb(1, 0.5, 0), rgb(0.2, 0, 0.8));
    g->setColors(list2);
    // Half of the 60-point side, which turns the square into a circle.
    g->setCornerRadius(30);
    g->setMasksToBounds(true);
    card->addSublayer(g);
    Ref<CATextLayer> t = CATextLayer::layer();
    t->setFrame(CGRectMake(80, 20, 80, 30));
    t->setString("Title"_ns);
    t->setFontSize(18);
    Ref rgb3 = rgb(0.1, 0.1, 0.1);
    t->setForegroundColor(rgb3);
    card->addSublayer(t);
    Ref<CALayer> tilted = box(CGRectMake(60, 140, 80, 30), rgb(0.2, 0.6, 1));
    tilted->setAffineTransform(CGAffineTransformMakeRotation(0.2));
    tilted->setOpacity(0.8f);
    root->addSublayer(tilted);
    return root;
}

TEST(LayerRendering, SameSceneGivesByteIdenticalPNG) {
    Ref<NSData> first, second;
    // Both passes build, render and encode from the start, so a difference from any of these steps
    // shows up in the bytes.
    for (Ref<NSData>* out : {&first, &second}) {
        Ref<CALayer> scene = fixtureScene();
        Ref<CGImage> img = CALayerRenderToImage(scene, CGSizeMake(200, 200), 3);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width(), 600u);
        *out = ImageIOEncodePNG(img);
        ASSERT_TRUE(*out);
    }
    // The lengths must match before the comparison, because memcmp reads the first one's length
    // from both buffers.
    ASSERT_EQ(first->length(), second->length());
    EXPECT_EQ(std::memcmp(first->bytes(), second->bytes(), first->length()), 0);
    std::ofstream(std::string(TEST_BINARY_DIR) + "/layer_scene.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(first->bytes()), long(first->length()));
}

}  // namespace
