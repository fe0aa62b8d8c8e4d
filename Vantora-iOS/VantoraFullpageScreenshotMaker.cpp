/*
 * Builds one tall image of a window by scrolling its scroll view from the top and stitching a
 * cropped screenshot onto the image at each stop. The class method starts a detached task that
 * runs screenshot, which measures the geometry, hides the bottom views and hands takeSlice to the
 * scroller as its callback. The slices share one Capture, whose image grows through stitch. The
 * start position must be read after the move to the top, since later placements count from it;
 * hidden views and a moved offset are put back once scrolling ends.
 */
#include "VantoraFullpageScreenshotMaker.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "KZTTaskSupport.h"
#include "UIApplication+VantoraCommon.h"
#include "UIImage+VantoraCommon.h"
#include "UIKit/UIGraphics.h"
#include "UIScrollView+Scrollable.h"
#include "UIView+VantoraCommon.h"

namespace {

using objc::Task;
using Maker = VantoraFullpageScreenshotMaker;

// What one capture shares between its slices (main queue only).
struct Capture {
    Ref<UIWindow> window;
    Ref<UIScrollView> root;
    CGRect rootFrame{};
    double safeExtension = 0;
    UIEdgeInsets startInsets{};
    double startPosition = 0;
    // The offset at which the image reaches maxHeight. For a maximum of 5000, a window 800 high
    // and a start at -88 under a top inset of 88, it is 5000 - 888 = 4112, and a slice taken there
    // ends at 5000.
    double capOffset = 0;
    long maxHeight = 0;
    uint64_t wait = 0;
    Maker::FloatingViews floating;
    bool topHidden = false;
    Ref<UIImage> image;  // nil until the first slice
};
using CaptureRef = std::shared_ptr<Capture>;

void say(const std::string& line) {
    std::printf("[Qvx] %s\n", line.c_str());
    std::fflush(stdout);
}

void setHidden(const std::vector<Ref<UIView>>& views, bool hidden) {
    for (auto& view : views) view->setHidden(hidden);
}

Ref<UIScrollView> firstScrollView(UIWindow* window) {
    Ref<NSArray> all = objc::send(window, UIView_VantoraCommon::sel::vantora_allScrollViews);
    if (!all) return nil;
    // Takes the first entry whose runtime class name does not begin with an underscore; null
    // entries are passed over.
    for (auto* view : all->of<UIScrollView>()) {
        if (!view) continue;
        if (!std::string_view(objc::class_getName(objc::object_getClass(view))).starts_with("_")) return Ref<UIScrollView>(view);
    }
    return nil;
}

double heightOf(UIImage* image) { return image ? image->size().height : 0; }

// Draws the image so far and the slice into a canvas of the window's width, the slice covering what
// lies below its placement. The image is first cut to the window's width, so that a window narrower
// than the screen keeps the first screenshot's proportions.
void stitch(Capture& c, UIImage* slice, double placement) {
    double width = c.window->frame().size.width;
    Ref<UIImage> image = c.image;
    if (image->size().width > width) {
        Ref<UIImage> cut = vantora_cropRect(image.get(), CGRectMake(0, 0, width, image->size().height));
        if (cut) image = cut;
    }
    CGSize sliceSize = slice->size();
    // With placement 700 and a slice 600 high the canvas is 1300 high and the slice fills 700 to
    // 1300, covering whatever the old image had there.
    double height = placement + sliceSize.height;
    // Rejects NaN too, and returns before a context is begun, so the begin and end calls below
    // stay paired.
    if (!(height > 0) || !(width > 0)) return;
    UIGraphicsBeginImageContext(CGSizeMake(width, height));
    image->drawInRect(CGRectMake(0, 0, width, image->size().height));
    slice->drawInRect(CGRectMake(0, height - sliceSize.height, sliceSize.width, sliceSize.height));
    Ref<UIImage> stitched = UIGraphicsGetImageFromCurrentImageContext();
    if (stitched) c.image = stitched;
    UIGraphicsEndImageContext();
}

Task<bool> takeSlice(CaptureRef c, Ref<UIScrollView> root) {
    // The first slice is the uncropped screenshot, with the top views still showing. If it comes
    // back null the height stays 0 and the next stop tries again as the first.
    if (heightOf(c->image.get()) == 0) {
        c->image = vantora_screenshot();
        co_return true;
    }
    bool goOn = true;
    CGPoint offset = root->contentOffset();
    // From the cap onwards the view is sent back to exactly the cap, so that the last slice ends
    // at the maximum height.
    if (offset.y >= c->capOffset) {
        offset.y = c->capOffset;
        try {
            co_await KZTAwait(UIScrollView_Scrollable::alternativeScrollTo(root, offset, c->wait));
        } catch (...) {
            // The slice is still taken where the move left the content; the capture stops after it.
        }
        goOn = false;
    }
    // Hidden from the second slice on, so a fixed header appears once, in the first.
    if (!c->topHidden) {
        setHidden(c->floating.topFloatingView, true);
        c->topHidden = true;
    }
    // Content 3000 high in a window of 800 makes 2200 the last position. This brings the bottom
    // views into the final slice but does not itself stop the scrolling.
    bool last = !goOn || offset.y >= root->contentSize().height - c->window->bounds().size.height;
    if (last) setHidden(c->floating.bottomFloatingViews, false);

    Ref<UIImage> shot = vantora_screenshot();
    // The part of the shot above this line is dropped. With the root at 0, a top inset of 88 and
    // an extension of 12 it is 100, so a shot 800 high leaves a slice of 700.
    double cropTop = CGRectGetMinY(c->rootFrame) + root->adjustedContentInset().top + c->safeExtension;
    Ref<UIImage> slice =
        shot ? vantora_cropRect(shot.get(), CGRectMake(0, cropTop, c->window->frame().size.width, shot->size().height - cropTop))
             : nil;
    if (slice) {
        // The live bounds origin is used, so the placement follows the content even if the move to
        // the cap failed. After a start at -88 with an inset of 88, offset 612 and a crop of 100
        // give 88 + 100 + 612 - 0 = 800, right below a first shot 800 high.
        double placement = c->startInsets.top + cropTop + root->bounds().origin.y - c->startPosition;
        stitch(*c, slice.get(), placement);
    }
    if (!goOn) {
        double height = heightOf(c->image.get());
        if (static_cast<long>(height) != c->maxHeight) {
            char text[160];
            std::snprintf(text, sizeof text, "fullpage height %.1f is not equal to max image height %ld", height, c->maxHeight);
            say(text);
        }
    }
    co_return goOn;
}

}  // namespace

Task<Ref<UIImage>> VantoraFullpageScreenshotMaker::screenshot(Ref<UIWindow> window, Ref<UIScrollView> scrollRootElement,
                                                             long topOverlap, long bottomOverlap, long maxHeight,
                                                             uint64_t waitBeforeCapture) {
    if (!window) co_return vantora_screenshot();
    Ref<UIScrollView> root = scrollRootElement ? scrollRootElement : firstScrollView(window.get());
    if (!root) co_return vantora_screenshot();

    auto c = std::make_shared<Capture>();
    c->window = window;
    c->root = root;
    // A maximum of 0 makes the cap equal the start, so the first callback after the opening
    // screenshot ends the scroll.
    c->maxHeight = std::clamp(maxHeight, 0L, KZTMaxFullPageHeight);
    c->wait = waitBeforeCapture;
    c->rootFrame = window->convertRectFromView(root->frame(), root->superview());
    // The larger of the caller's overlap and the estimated one wins; top and bottom together
    // become the overlap given to the scroller.
    double top = std::max(static_cast<double>(topOverlap), heuristicTopOverlap(window.get(), root.get()));
    c->safeExtension = heuristicTopOverlapSafeExtension(window.get(), root.get());
    double bottom = std::max(static_cast<double>(bottomOverlap), heuristicBottomOverlap(window.get(), root.get()));

    c->startInsets = root->adjustedContentInset();
    const CGPoint initial = root->contentOffset();
    // At the top the offset is minus the inset, not 0. The move is not animated, so the position
    // reached can be read straight after it.
    const bool movedToTop = initial.y > -c->startInsets.top;
    if (movedToTop) root->setContentOffset(CGPointMake(initial.x, -c->startInsets.top), false);
    double startOffsetY = root->contentOffset().y;
    // Never above the start: a cap lower than the screen still stops at the first position.
    c->capOffset = std::max(startOffsetY, static_cast<double>(c->maxHeight) - (window->frame().size.height - startOffsetY));
    // The inset is read again because the move may change it; for a view resting at its top the
    // sum is 0.
    c->startPosition = startOffsetY + root->adjustedContentInset().top;

    c->floating = floatingViews(window.get(), root.get(), top, bottom);
    setHidden(c->floating.bottomFloatingViews, true);

    KZTScrollShouldContinue slice = [c](UIScrollView* view) { return takeSlice(c, Ref<UIScrollView>(view)); };
    // A standard exception ends the scrolling but is just logged, so the views and the offset are
    // still put back and the image so far is returned.
    try {
        co_await KZTAwait(UIScrollView_Scrollable::alternativeScroll(root, KZTScrollAxisVertical, top + bottom, waitBeforeCapture,
                                                                     std::move(slice)));
    } catch (const std::exception& e) {
        say(e.what());
    }
    setHidden(c->floating.topFloatingView, false);
    setHidden(c->floating.bottomFloatingViews, false);
    if (movedToTop) root->setContentOffset(initial, false);
    co_return c->image ? c->image : vantora_screenshot();
}

namespace {

// Parameters are taken by value, so the coroutine frame keeps the window and scroll view alive
// after screenshotWith has returned.
Task<void> runForBlock(Ref<UIWindow> window, Ref<UIScrollView> root, long top, long bottom, long maxHeight, uint64_t wait,
                       KZTMetaDataProvider::ScreenshotCompletion completion) {
    Ref<UIImage> image = co_await KZTAwait(Maker::screenshot(window, root, top, bottom, maxHeight, wait));
    if (completion) completion(image.get());
}

}  // namespace

struct VantoraFullpageScreenshotMaker::Impl {
    static void screenshotWith(Class, UIWindow* window, UIScrollView* scrollRoot, long topOverlap, long bottomOverlap,
                               long maxHeight, unsigned long waitBeforeCapture,
                               KZTMetaDataProvider::ScreenshotCompletion completion) {
        // The task starts on the main queue whatever thread asks.
        objc::detach(runForBlock(Ref<UIWindow>(window), Ref<UIScrollView>(scrollRoot), topOverlap, bottomOverlap, maxHeight,
                                 waitBeforeCapture, std::move(completion)));
    }
};

OBJC_IMPLEMENTATION(VantoraFullpageScreenshotMaker) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(screenshotWith),
    });
}
