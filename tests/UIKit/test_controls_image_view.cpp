// UIImageView: sizes, content modes drawn through the layer's contents (pixels), template tinting,
// frame animation on the run loop's clock.
#include <gtest/gtest.h>

#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIKitTesting.h"
#include "UIKitFixture.h"

namespace {

using IV = UIImageView::sel;

// A 20 x 10 image: red left half, blue right half.
Ref<UIImage> twoTone() {
    // At a scale of 1 a point is one pixel, so the image comes out 20 by 10 pixels with its
    // colours meeting exactly at x = 10.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(20, 10), false, 1);
    UIColor::redColor()->setFill();
    UIRectFill(CGRectMake(0, 0, 10, 10));
    UIColor::blueColor()->setFill();
    UIRectFill(CGRectMake(10, 0, 10, 10));
    // The image is read from the current context, so it must be taken before the context ends.
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// A 4 x 4 image filled edge to edge with one colour, so a probe at any pixel answers for the whole
// image.
Ref<UIImage> solid(const Ref<UIColor>& c) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(4, 4), false, 1);
    c->setFill();
    UIRectFill(CGRectMake(0, 0, 4, 4));
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

enum Colour { Clear, Red, Blue, Other };
// Sorts a pixel into broad classes, with room for filtering at scaled edges. Alpha is tested
// first: below 20 the pixel is Clear whatever its colour. Opaque (255, 0, 0) is Red, while a blend
// such as (128, 0, 128), black or green falls through to Other.
Colour colourAt(CGImageRef image, int x, int y) {
    CGPixelRGBA p = CGImageGetPixelRGBA(image, size_t(x), size_t(y));
    if (p.a < 20) return Clear;
    if (p.r > 200 && p.g < 60 && p.b < 60) return Red;
    if (p.b > 200 && p.r < 60 && p.g < 60) return Blue;
    return Other;
}

}  // namespace

class ImageViewTest : public ::testing::Test {
protected:
    void SetUp() override { t = UIKitTesting::makeWindow(); }
    void TearDown() override { UIKitTesting::reset(); }
    UIKitTesting::TestWindow t;
};

TEST_F(ImageViewTest, SizesFollowTheImage) {
    Ref<UIImage> image = twoTone();
    Ref<UIImageView> v = UIImageView::alloc()->initWithImage(image);
    EXPECT_EQ(v->frame(), CGRectMake(0, 0, 20, 10));
    EXPECT_EQ(v->intrinsicContentSize(), CGSizeMake(20, 10));
    EXPECT_FALSE(v->isUserInteractionEnabled());
    // Removing the image must clear both what was derived from it: the size goes back to no
    // intrinsic metric and the layer lets go of its contents.
    v->setImage(nullptr);
    EXPECT_EQ(v->intrinsicContentSize(), CGSizeMake(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric));
    EXPECT_EQ(v->layer()->contents(), nullptr);
}

TEST_F(ImageViewTest, ContentModesDrawTheImageWhereThePlatformDoes) {
    struct Probe {
        int x, y;
        Colour c;
    };
    // The 20 x 10 image is shown in a 100 x 100 view. Aspect fit scales by 5 to 100 x 50, covering
    // y 25 to 75, so (10, 30) is red and (50, 10) clear. Aspect fill scales by 10 to 200 x 100,
    // cropped at both sides, with the colours still meeting at x = 50. Centre keeps the size and
    // covers x 40 to 60, y 45 to 55.
    struct Case {
        long mode;
        std::vector<Probe> probes;
    } cases[] = {
        {UIViewContentModeScaleToFill, {{5, 5, Red}, {95, 95, Blue}, {45, 50, Red}, {55, 50, Blue}}},
        {UIViewContentModeScaleAspectFit, {{50, 10, Clear}, {50, 90, Clear}, {10, 50, Red}, {90, 50, Blue}, {10, 30, Red}}},
        {UIViewContentModeScaleAspectFill, {{10, 5, Red}, {90, 95, Blue}, {45, 50, Red}, {55, 50, Blue}}},
        {UIViewContentModeCenter, {{45, 50, Red}, {55, 50, Blue}, {10, 50, Clear}, {50, 40, Clear}}},
        {UIViewContentModeTop, {{45, 5, Red}, {55, 5, Blue}, {45, 50, Clear}}},
        {UIViewContentModeBottomRight, {{85, 95, Red}, {95, 95, Blue}, {85, 50, Clear}, {5, 95, Clear}}},
    };
    for (const Case& c : cases) {
        Ref image = twoTone();
        Ref<UIImageView> v = UIImageView::alloc()->initWithImage(image);
        // The initializer sized the view to the image, 20 x 10, and at that size the modes would
        // look alike; the square frame makes them differ.
        v->setFrame(CGRectMake(0, 0, 100, 100));
        v->setContentMode(c.mode);
        Ref<CGImage> pixels = CALayerRenderToImage(v->layer(), CGSizeMake(100, 100), 1);
        for (const Probe& p : c.probes) EXPECT_EQ(colourAt(pixels, p.x, p.y), p.c) << "mode " << c.mode << " at " << p.x << "," << p.y;
    }
}

TEST_F(ImageViewTest, TemplateImagesTakeTheTint) {
    // The source is black, which colourAt calls Other, so the checks for red and blue pass only if
    // the tint replaced the image's own colour.
    Ref<UIImage> image = objc::send(solid(UIColor::blackColor()), UIImage::sel::imageWithRenderingMode,
                                    static_cast<long>(UIImageRenderingModeAlwaysTemplate));
    Ref<UIImageView> v = UIImageView::alloc()->initWithImage(image);
    v->setFrame(CGRectMake(0, 0, 10, 10));
    v->setTintColor(UIColor::redColor());
    Ref<CGImage> pixels = CALayerRenderToImage(v->layer(), CGSizeMake(10, 10), 1);
    EXPECT_EQ(colourAt(pixels, 5, 5), Red);
    // An inherited tint change reaches it.
    Ref<UIView> holder = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 50, 50));
    Ref<UIImageView> inner = UIImageView::alloc()->initWithImage(image);
    holder->addSubview(inner);
    t.window->addSubview(holder);
    // The tint is set on the parent after the image view is already in the window, so the change
    // has to travel down to a view with no tint of its own.
    holder->setTintColor(UIColor::blueColor());
    pixels = CALayerRenderToImage(inner->layer(), CGSizeMake(4, 4), 1);
    EXPECT_EQ(colourAt(pixels, 2, 2), Blue);
}

// Entering a window, a template image takes the tint it inherits there; any other image's contents
// are left as they are (the same image object, not drawn again).
TEST_F(ImageViewTest, EnteringAWindowRedrawsOnlyATemplateImage) {
    Ref<UIView> holder = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 50, 50));
    // The tint is in place before the image view arrives, so nothing but entering the hierarchy
    // can bring it to the template image.
    holder->setTintColor(UIColor::blueColor());
    t.window->addSubview(holder);

    Ref<UIImage> image = objc::send(solid(UIColor::blackColor()), UIImage::sel::imageWithRenderingMode,
                                    static_cast<long>(UIImageRenderingModeAlwaysTemplate));
    Ref<UIImageView> tinted = UIImageView::alloc()->initWithImage(image);
    tinted->setFrame(CGRectMake(0, 0, 4, 4));
    holder->addSubview(tinted);
    Ref<CGImage> pixels = CALayerRenderToImage(tinted->layer(), CGSizeMake(4, 4), 1);
    EXPECT_EQ(colourAt(pixels, 2, 2), Blue);

    Ref<UIImage> drawn = twoTone();
    Ref<UIImageView> plain = UIImageView::alloc()->initWithImage(drawn);
    id before = plain->layer()->contents();
    ASSERT_TRUE(before);
    holder->addSubview(plain);
    plain->removeFromSuperview();
    // Compares object identity, not pixels: a redraw giving the same picture would still fail
    // here.
    EXPECT_EQ(plain->layer()->contents(), before);
    pixels = CALayerRenderToImage(plain->layer(), CGSizeMake(20, 10), 1);
    EXPECT_EQ(colourAt(pixels, 5, 5), Red);
    EXPECT_EQ(colourAt(pixels, 15, 5), Blue);
}

TEST_F(ImageViewTest, AnimationShowsTheFramesInTurnOnTheClock) {
    objc::clock::VirtualScope virtualTime;
    // Three different images, so the contents tell the still image from either frame.
    Ref<UIImage> still = solid(UIColor::greenColor()), red = solid(UIColor::redColor()), blue = solid(UIColor::blueColor());
    Ref<UIImageView> v = UIImageView::alloc()->initWithImage(still);
    objc::send(v.get(), IV::setAnimationImages, NSArray::of(red.get(), blue.get()));
    // One second over two images gives each 0.5 s. The run loop is then advanced to 0.55 s, inside
    // the second frame, and to 1.05 s, inside the first frame of the next round; the 0.05 s margin
    // keeps the checks off the frame boundaries.
    objc::send(v.get(), IV::setAnimationDuration, 1.0);
    auto shown = [&] { return v->layer()->contents(); };
    v->startAnimating();
    EXPECT_TRUE(v->isAnimating());
    Ref cGImage = red->CGImage();
    // The first frame shows as soon as the animation starts, before the run loop has run.
    EXPECT_EQ(shown(), static_cast<id>(cGImage.get()));
    objc::runloop::runFor(0.55);
    Ref cGImage2 = blue->CGImage();
    EXPECT_EQ(shown(), static_cast<id>(cGImage2.get()));
    objc::runloop::runFor(0.5);
    Ref cGImage3 = red->CGImage();
    EXPECT_EQ(shown(), static_cast<id>(cGImage3.get())) << "frames repeat";
    v->stopAnimating();
    EXPECT_FALSE(v->isAnimating());
    EXPECT_EQ(still->CGImage(), shown()) << "the image shows again";
}
