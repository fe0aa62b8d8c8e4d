// The shared image and collection helpers: the crop of an image to a rectangle of its bitmap, the
// whole-application screenshot (one pixel per point; the windows on screen each at its own frame;
// hidden windows and the remote keyboard's window left out), and NSArray(Functional).
#include <gtest/gtest.h>

#include <string>

#include "DumpTestSupport.h"
#include "Foundation/NSValue.h"
#include "Support/NSArray+Functional.h"
#include "Support/UIApplication+VantoraCommon.h"
#include "Support/UIImage+VantoraCommon.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIScreen.h"
#include "support/TestNames.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

// 100 x 100 points at scale 2 (200 x 200 pixels): red at the top-left quarter, blue elsewhere.
Ref<UIImage> quarteredImage() {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(100, 100), true, 2);
    Ref<UIColor> blue = UIColor::colorWithRed(0, 0, 1, 1);
    Ref<UIColor> red = UIColor::colorWithRed(1, 0, 0, 1);
    blue->setFill();
    UIRectFill(CGRectMake(0, 0, 100, 100));
    red->setFill();
    UIRectFill(CGRectMake(0, 0, 50, 50));
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

uint32_t helpersPixelOf(UIImage* image, size_t x, size_t y) {
    Ref<CGImage> bitmap = image->CGImage();
    return bitmap->pixel(x, y);
}

struct CropCase {
    const char* what;
    CGRect rect;
    bool gives;
    size_t width, height;
    uint32_t topLeft, bottomRight;
};

const CropCase kCropCases[] = {
    {"the rectangle is read in pixels, not points", {{0, 0}, {100, 100}}, true, 100, 100, kRed, kRed},
    {"a rectangle over the edge is cut to the bitmap", {{150, 150}, {100, 100}}, true, 50, 50, kBlue, kBlue},
    {"a fractional rectangle is rounded out", {{90.5, 90.5}, {10, 10}}, true, 11, 11, kRed, kBlue},
    {"a rectangle wholly outside gives nothing", {{300, 300}, {10, 10}}, false, 0, 0, 0, 0},
};

class ImageCrop : public ::testing::TestWithParam<CropCase> {};

TEST_P(ImageCrop, CutsTheBitmap) {
    const CropCase& c = GetParam();
    Ref<UIImage> source = quarteredImage();
    ASSERT_EQ(source->scale(), 2);
    Ref<UIImage> crop = vantora_cropRect(source, c.rect);
    if (!c.gives) {
        EXPECT_FALSE(crop);
        return;
    }
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->scale(), 1);
    EXPECT_EQ(crop->size().width, c.width);
    EXPECT_EQ(crop->size().height, c.height);
    EXPECT_EQ(helpersPixelOf(crop, 0, 0), c.topLeft);
    EXPECT_EQ(helpersPixelOf(crop, c.width - 1, c.height - 1), c.bottomRight);
}

INSTANTIATE_TEST_SUITE_P(Table, ImageCrop, ::testing::ValuesIn(kCropCases), test_support::NameFromWhat());

TEST(ImageHelpers, AnImageWithoutBitmapHasNoCrop) {
    Ref<UIImage> empty = UIImage::new_();
    EXPECT_FALSE(vantora_cropRect(empty, CGRectMake(0, 0, 10, 10)));
}

// Screenshots --------------------------------------------------------------------------------------

// A window of the scene with a background colour over the given frame, shown or hidden.
Ref<UIWindow> colouredWindow(UIWindowScene* scene, Class cls, CGRect frame, const Ref<UIColor>& colour, bool shown) {
    Ref<UIWindow> window = objc::ref_cast<UIWindow>(objc::init(objc::ref_cast<UIWindow>(objc::allocInstance(cls)),
                                                                UIWindow::sel::initWithWindowScene, static_cast<NSObject*>(scene)));
    window->setFrame(frame);
    window->setBackgroundColor(colour);
    window->setHidden(!shown);
    return window;
}

Class remoteKeyboardWindowClass() {
    static Class cls = [] {
        Class c = objc::objc_getClass("UIRemoteKeyboardWindow");
        if (!c) {
            c = objc::objc_allocateClassPair(UIWindow::class_(), "UIRemoteKeyboardWindow");
            objc::objc_registerClassPair(c);
        }
        return c;
    }();
    return cls;
}

TEST(ImageHelpers, ScreenshotDrawsTheWindowsOnScreenAtOnePixelPerPoint) {
    dump_test::FixtureWindow fixture;  // 120 x 240, white controller view
    fixture.controller->view()->setBackgroundColor(UIColor::colorWithRed(1, 1, 1, 1));
    Ref<UIColor> red = UIColor::colorWithRed(1, 0, 0, 1);
    Ref<UIColor> green = UIColor::colorWithRed(0, 1, 0, 1);
    Ref<UIWindow> small = colouredWindow(fixture.scene, UIWindow::class_(), CGRectMake(20, 30, 40, 50), green, true);
    Ref<UIWindow> hidden = colouredWindow(fixture.scene, UIWindow::class_(), CGRectMake(0, 0, 390, 844), red, false);
    Ref<UIWindow> keyboard = colouredWindow(fixture.scene, remoteKeyboardWindowClass(), CGRectMake(0, 0, 390, 844), red, true);

    Ref<UIImage> shot = vantora_screenshot();
    ASSERT_TRUE(shot);
    // The screen is 390 x 844 points at scale 3: the image has one pixel per point.
    CGRect screen = UIScreen::mainScreen()->bounds();
    EXPECT_EQ(UIScreen::mainScreen()->scale(), 3);
    EXPECT_EQ(shot->scale(), 1);
    EXPECT_EQ(shot->size().width, screen.size.width);
    EXPECT_EQ(shot->size().height, screen.size.height);
    EXPECT_EQ(helpersPixelOf(shot, 10, 10), 0xFFFFFFFFu);  // the fixture window, not the red ones
    EXPECT_EQ(helpersPixelOf(shot, 40, 55), kGreen);        // the small window at its frame
    EXPECT_EQ(helpersPixelOf(shot, 70, 90), 0xFFFFFFFFu);   // beside it: not stretched over the screen
    EXPECT_NE(helpersPixelOf(shot, 300, 700), kRed);        // neither the hidden nor the keyboard's window

    small->setHidden(true);
    keyboard->setHidden(true);
}

// NSArray(Functional) ------------------------------------------------------------------------------

TEST(ImageHelpers, FunctionalArrayOperations) {
    Ref<NSArray> three = NSArray::of(NSInt(1), NSInt(2), NSInt(3));
    auto doubledButTwo = [](id element) -> Ref<objc_object> {
        long n = objc::dyn<NSNumber>(element)->integerValue();
        return n == 2 ? nil : Ref<objc_object>(NSInt(n * 2));
    };
    Ref<NSArray> mapped = kzt_map(three, doubledButTwo);
    ASSERT_EQ(mapped->count(), 3u);
    EXPECT_EQ(objc::dyn<NSNumber>(mapped->at<NSObject>(0))->integerValue(), 2);
    EXPECT_TRUE(objc::dyn<NSNull>(mapped->at<NSObject>(1)));
    EXPECT_EQ(objc::dyn<NSNumber>(mapped->at<NSObject>(2))->integerValue(), 6);
    Ref<NSArray> compact = kzt_compactMap(three, doubledButTwo);
    ASSERT_EQ(compact->count(), 2u);
    EXPECT_EQ(objc::dyn<NSNumber>(compact->at<NSObject>(1))->integerValue(), 6);
    Ref<objc_object> firstAboveOne = kzt_first(three, [](id e) { return objc::dyn<NSNumber>(e)->integerValue() > 1; });
    EXPECT_EQ(objc::dyn<NSNumber>(firstAboveOne.get())->integerValue(), 2);
    Ref<NSArray> empty = NSArray::array();
    EXPECT_FALSE(kzt_first(empty, [](id) { return true; }));
}

}  // namespace
