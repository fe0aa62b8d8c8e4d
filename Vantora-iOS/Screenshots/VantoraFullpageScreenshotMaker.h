// VantoraFullpageScreenshotMaker: one tall image of the whole content of a window's scroll root.
//
// The first slice is the whole-application screenshot with the content at its top; the scroll engine
// then moves the content a viewport at a time (less the top and bottom overlaps) and each later
// screenshot is cut below the band that bars, insets and pinned headers cover and drawn where its rows
// belong, covering the image below that height. Views floating over the root are hidden and shown
// slice by slice, so that top ones show once at the top and bottom ones once at the bottom. The image
// is at most `maxHeight` points tall (one pixel per point): once the content has scrolled far enough,
// one last slice is taken at exactly that height. Without a scroll root (the given one, else the
// window's first scroll view whose class name does not begin with "_") the result is the
// whole-application screenshot. Offsets and visibility are put back on every road; messages go to
// standard output, one line each, beginning with "[Qvx] ".
//
//   screenshot(...)                              the coroutine (main queue); never nil
//   screenshotWith:scrollRootElement:...completionHandler:   (class method) the same for a block,
//                                                returns at once; the block runs once, on the main queue
//
// The overlaps (VantoraFullpageScreenshotMaker+Overlaps.cpp), in window points:
//   heuristicTopOverlap            the root's top (the navigation bar's bottom when the root starts at
//                                  0), at least a list's first visible cell's top, plus the extension
//   heuristicTopOverlapSafeExtension  100 under a web view, else at least 50 and a pinned header + 1
//   heuristicBottomOverlap         100 under a web view, else tab bar + bottom inset + 50
//   floatingViews                  the views over the root, split into top and bottom ones
#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Task.h"
#include "Packaging/KZTMetaDataProvider.h"

// The tallest full-page image the graphics can make (a bitmap dimension), whatever is asked.
inline constexpr long KZTMaxFullPageHeight = 32767;

class OBJC_EXPORT VantoraFullpageScreenshotMaker : public NSObject {
    OBJC_CLASS(VantoraFullpageScreenshotMaker, NSObject)
public:
    using sel = VantoraFullpageScreenshotMakerSel;

    static objc::Task<Ref<UIImage>> screenshot(Ref<UIWindow> window, Ref<UIScrollView> scrollRootElement, long topOverlap,
                                               long bottomOverlap, long maxHeight, uint64_t waitBeforeCapture);

    static double heuristicTopOverlap(UIWindow* window, UIScrollView* root);
    static double heuristicTopOverlapSafeExtension(UIWindow* window, UIScrollView* root);
    static double heuristicBottomOverlap(UIWindow* window, UIScrollView* root);
    struct FloatingViews {
        std::vector<Ref<UIView>> topFloatingView;
        std::vector<Ref<UIView>> bottomFloatingViews;
    };
    static FloatingViews floatingViews(UIWindow* window, UIScrollView* root, double topOverlap, double bottomOverlap);
};
