// UIWindow(VantoraSuitability): whether a full page of the window can be made by scrolling its
// scroll root and stitching the slices (else the window is resized to its content).
//
// NO without a scroll root, for the embedded engine's scroll view and for a root without a superview.
// Otherwise YES unless a view outside the root (neither the root, nor inside it, nor one of its
// ancestors; hidden ones too) stands wholly inside the window, beside the root without crossing its
// frame, and within the band the root scrolls: its frame less the top and bottom overlaps (the
// request's, or the full-page maker's heuristics when larger). Rectangles are in the window's
// coordinates, and "inside the window" is read against its bounds.
#pragma once

#include <vector>

#include "Requests/VantoraSnapshotInfo.h"
#include "UIKit/UIWindow.h"

struct UIWindow_VantoraSuitability {
    static bool isSuitableForScrollAndStitch(UIWindow* window, VantoraSnapshotInfo* request);
    // Depth-first, in pre-order: `root` and its subtree without `target`'s subtree and ancestors.
    static std::vector<Ref<UIView>> neighbors(UIView* target, UIView* root);
};
