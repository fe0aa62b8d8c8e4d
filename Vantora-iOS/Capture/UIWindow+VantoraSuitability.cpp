/*
 * Compares plain rectangles to settle whether stitching can work: the scroll root's frame is
 * trimmed to the band that scrolls, and the views that neighbors collects are tested against it.
 * Those views do not move with the root, so the first one level with the band ends the search with
 * a no. Views are only read here, never moved or laid out.
 */
#include "Capture/UIWindow+VantoraSuitability.h"

#include <algorithm>

#include "Capture/UIWindow+KZT.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Screenshots/VantoraFullpageScreenshotMaker.h"
#include "Support/UIView+VantoraCommon.h"
#include "UIKit/UIScrollView.h"

namespace {

// A frame is expressed in its superview's coordinates, so the superview converts it; both callers
// check that there is one.
CGRect toWindow(UIView* view, UIWindow* window) {
    return objc::send(view->superview(), UIView::sel::convertRect_toCoordinateSpace, view->frame(), static_cast<id>(window));
}

}  // namespace

std::vector<Ref<UIView>> UIWindow_VantoraSuitability::neighbors(UIView* target, UIView* root) {
    std::vector<Ref<UIView>> found;
    if (root == target || root->isDescendantOfView(target)) return found;
    // An ancestor of the target is left out but still walked, since its other children can be
    // neighbours.
    if (!target->isDescendantOfView(root)) found.emplace_back(root);
    if (Ref<NSArray> subviews = root->subviews())
        for (auto* sub : subviews->of<UIView>()) {
            if (!sub) continue;
            std::vector<Ref<UIView>> inner = neighbors(target, sub);
            found.insert(found.end(), inner.begin(), inner.end());
        }
    return found;
}

bool UIWindow_VantoraSuitability::isSuitableForScrollAndStitch(UIWindow* window, VantoraSnapshotInfo* request) {
    Ref<UIScrollView> root = objc::send(window, UIWindow_SDKClassicFlow::sel::kzt_scrollRootElement);
    if (!root) return false;
    if (objc::send(root.get(), UIView_VantoraCommon::sel::vantora_isEngineScrollView)) return false;
    if (!root->superview()) return false;

    CGRect frame = toWindow(root.get(), window);
    double asked = request ? static_cast<double>(request->topOverlap()) : 0;
    double top = std::max(asked, VantoraFullpageScreenshotMaker::heuristicTopOverlap(window, root.get()));
    asked = request ? static_cast<double>(request->bottomOverlap()) : 0;
    double bottom = std::max(asked, VantoraFullpageScreenshotMaker::heuristicBottomOverlap(window, root.get()));
    CGRect cut, band;
    CGRectDivide(frame, &cut, &band, top, CGRectMinYEdge);
    // Cuts what the first division left: a frame from y 100 to 700 with overlaps 50 and 80 gives a
    // band from 150 to 620.
    CGRectDivide(band, &cut, &band, bottom, CGRectMaxYEdge);

    CGRect inside = window->bounds();
    for (auto& view : neighbors(root.get(), window)) {
        if (!view->superview()) continue;
        CGRect rect = toWindow(view.get(), window);
        if (CGRectIntersectsRect(rect, frame)) continue;
        if (!CGRectContainsRect(inside, rect)) continue;
        // Touching edges do not count as level: with a band ending at 620, a bar starting at 620
        // is passed over.
        if (CGRectGetMinY(band) >= CGRectGetMaxY(rect) || CGRectGetMinY(rect) >= CGRectGetMaxY(band)) continue;
        return false;
    }
    return true;
}
