#include "Screenshots/VantoraFullpageScreenshotMaker.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Screenshots/VideoFreezer.h"
#include "Screenshots/UIScrollView+Scrollable.h"
#include "Support/KZTTaskSupport.h"
#include "Support/UIApplication+VantoraCommon.h"
#include "Support/UIImage+VantoraCommon.h"
#include "Support/UIView+VantoraCommon.h"
#include "UIKit/UIGraphics.h"

namespace {

using objc::Task;
using Maker = VantoraFullpageScreenshotMaker;

// The stitched image, drawn in place: a canvas of the window's width that grows (doubling) as the
// page grows, so that a slice costs its own pixels and not the whole page's. Each slice covers what
// lies below its placement, and a page that gets shorter loses what lies below its new end, as if
// every slice had redrawn the page so far into a canvas of the new height. The first screenshot is cut
// to the window's width, so that a window narrower than the screen keeps its proportions.
struct Canvas {
    Ref<CGContext> context;
    double width = 0;
    double capacity = 0;
    double height = 0;
    double expected = 0;  // the page height the content's size foretells, a first capacity

    bool grow(double needed) {
        if (needed <= capacity && context) return true;
        double next = std::max(needed, context ? capacity * 2 : expected);
        next = std::min(next, static_cast<double>(KZTMaxFullPageHeight) * 2);
        if (next < needed) return false;
        Ref<CGContext> bigger = UIGraphicsCreateImageContext(CGSizeMake(width, next), false, 1);
        if (!bigger) return false;
        if (context && height > 0) {
            Ref<UIImage> sofar = imageOfHeight(height);
            if (!sofar) return false;
            UIGraphicsPushContext(bigger.get());
            sofar->drawInRect(CGRectMake(0, 0, width, height));
            UIGraphicsPopContext();
        }
        context = bigger;
        capacity = next;
        return true;
    }
    Ref<UIImage> imageOfHeight(double h) {
        Ref<CGImage> all = CGBitmapContextCreateImage(context.get());
        if (!all) return nil;
        if (h < capacity) all = CGImageCreateWithImageInRect(all.get(), CGRectMake(0, 0, width, h));
        return all ? UIImage::imageWithCGImage(all.get(), 1) : nil;
    }
};

// What one capture shares between its slices (main queue only).
struct Capture {
    Ref<UIWindow> window;
    Ref<UIScrollView> root;
    CGRect rootFrame{};
    double safeExtension = 0;
    UIEdgeInsets startInsets{};
    double startPosition = 0;
    double capOffset = 0;
    long maxHeight = 0;
    uint64_t wait = 0;
    Maker::FloatingViews floating;
    bool topHidden = false;
    Ref<UIImage> image;  // the first screenshot; nil until the first slice
    Canvas canvas;       // the page from the second slice on

    double pageHeight() { return canvas.context ? canvas.height : image ? image->size().height : 0; }
    Ref<UIImage> page() {
        if (!canvas.context) return image;
        Ref<UIImage> stitched = canvas.imageOfHeight(canvas.height);
        return stitched ? stitched : image;
    }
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
    for (auto* view : all->of<UIScrollView>()) {
        if (!view) continue;
        if (!std::string_view(objc::class_getName(objc::object_getClass(view))).starts_with("_")) return Ref<UIScrollView>(view);
    }
    return nil;
}

void stitch(Capture& c, Canvas& canvas, UIImage* slice, double placement) {
    CGSize sliceSize = slice->size();
    double height = placement + sliceSize.height;
    if (!(height > 0)) return;
    if (!canvas.context) {
        Ref<UIImage> first = c.image;
        canvas.width = c.window->frame().size.width;
        if (!(canvas.width > 0)) return;
        if (first->size().width > canvas.width) {
            Ref<UIImage> cut = vantora_cropRect(first.get(), CGRectMake(0, 0, canvas.width, first->size().height));
            if (cut) first = cut;
        }
        if (!canvas.grow(std::max(height, first->size().height))) return;
        UIGraphicsPushContext(canvas.context.get());
        first->drawInRect(CGRectMake(0, 0, canvas.width, first->size().height));
        UIGraphicsPopContext();
        canvas.height = first->size().height;
    }
    if (!canvas.grow(height)) return;
    if (height < canvas.height) CGContextClearRect(canvas.context.get(), CGRectMake(0, height, canvas.width, canvas.height - height));
    UIGraphicsPushContext(canvas.context.get());
    slice->drawInRect(CGRectMake(0, height - sliceSize.height, sliceSize.width, sliceSize.height));
    UIGraphicsPopContext();
    canvas.height = height;
}

Task<bool> sliceBody(CaptureRef c, Ref<UIScrollView> root) {
    if (c->pageHeight() == 0) {
        c->image = vantora_screenshot();
        co_return true;
    }
    bool goOn = true;
    CGPoint offset = root->contentOffset();
    if (offset.y >= c->capOffset) {
        offset.y = c->capOffset;
        try {
            co_await KZTAwait(UIScrollView_Scrollable::alternativeScrollTo(root, offset, c->wait));
        } catch (...) {
            // The slice is still taken where the move left the content; the capture stops after it.
        }
        goOn = false;
    }
    if (!c->topHidden) {
        setHidden(c->floating.topFloatingView, true);
        c->topHidden = true;
    }
    bool last = !goOn || offset.y >= root->contentSize().height - c->window->bounds().size.height;
    if (last) setHidden(c->floating.bottomFloatingViews, false);

    Ref<UIImage> shot = vantora_screenshot();
    double cropTop = CGRectGetMinY(c->rootFrame) + root->adjustedContentInset().top + c->safeExtension;
    Ref<UIImage> slice =
        shot ? vantora_cropRect(shot.get(), CGRectMake(0, cropTop, c->window->frame().size.width, shot->size().height - cropTop))
             : nil;
    if (slice) {
        double placement = c->startInsets.top + cropTop + root->bounds().origin.y - c->startPosition;
        stitch(*c, c->canvas, slice.get(), placement);
    }
    if (!goOn) {
        double height = c->pageHeight();
        if (static_cast<long>(height) != c->maxHeight) {
            char text[160];
            std::snprintf(text, sizeof text, "fullpage height %.1f is not equal to max image height %ld", height, c->maxHeight);
            say(text);
        }
    }
    co_return goOn;
}

// One slice step, with the videos under the root held at their start while it looks (resumed also
// when the step fails).
Task<bool> takeSlice(CaptureRef c, Ref<UIScrollView> root) {
    return KZTWithVideosFrozen<bool>(root, [c, root]() { return sliceBody(c, root); });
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
    c->maxHeight = std::clamp(maxHeight, 0L, KZTMaxFullPageHeight);
    c->wait = waitBeforeCapture;
    c->rootFrame = window->convertRectFromView(root->frame(), root->superview());
    double top = std::max(static_cast<double>(topOverlap), heuristicTopOverlap(window.get(), root.get()));
    c->safeExtension = heuristicTopOverlapSafeExtension(window.get(), root.get());
    double bottom = std::max(static_cast<double>(bottomOverlap), heuristicBottomOverlap(window.get(), root.get()));

    c->startInsets = root->adjustedContentInset();
    const CGPoint initial = root->contentOffset();
    const bool movedToTop = initial.y > -c->startInsets.top;
    if (movedToTop) root->setContentOffset(CGPointMake(initial.x, -c->startInsets.top), false);
    double startOffsetY = root->contentOffset().y;
    // Never above the start: a cap lower than the screen still stops at the first position.
    c->capOffset = std::max(startOffsetY, static_cast<double>(c->maxHeight) - (window->frame().size.height - startOffsetY));
    c->startPosition = startOffsetY + root->adjustedContentInset().top;
    // The page the content foretells (the first screen and the rest of the content), within the cap:
    // a first size for the canvas, which grows if the content does.
    double lastOffset = root->contentSize().height - root->bounds().size.height + c->startInsets.bottom;
    c->canvas.expected = std::clamp(window->frame().size.height + lastOffset - startOffsetY, window->frame().size.height,
                                    static_cast<double>(c->maxHeight) + window->frame().size.height);

    c->floating = floatingViews(window.get(), root.get(), top, bottom);
    setHidden(c->floating.bottomFloatingViews, true);

    KZTScrollShouldContinue slice = [c](UIScrollView* view) { return takeSlice(c, Ref<UIScrollView>(view)); };
    try {
        co_await KZTAwait(UIScrollView_Scrollable::alternativeScroll(root, KZTScrollAxisVertical, top + bottom, waitBeforeCapture,
                                                                     std::move(slice)));
    } catch (const std::exception& e) {
        say(e.what());
    }
    setHidden(c->floating.topFloatingView, false);
    setHidden(c->floating.bottomFloatingViews, false);
    if (movedToTop) root->setContentOffset(initial, false);
    Ref<UIImage> page = c->page();
    co_return page ? page : vantora_screenshot();
}

namespace {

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
