// UIView(VantoraFloating): the views that float over a scroll root, for the full-page screenshot.
//
//   frameIn(view, window)            the view's bounds in the window's coordinate space
//   isOrderedAbove(a, b)             whether a is drawn in front of b: by the layers' zPosition, else
//                                    by the order of the branches of their nearest common ancestor
//                                    (b inside a: NO; a inside b: YES; no common ancestor: NO)
//   overlaps(view, root, window)     shown (not hidden, alpha above 0), neither the root nor inside it,
//                                    not holding the root, crossing the root's rectangle without
//                                    covering it whole, and in front of it
//   recursiveSubviewsOverlapping(view, root, window)
//                                    nothing for a view that overlaps itself; otherwise its subviews
//                                    that overlap (navigation and tab bars left out, with what they
//                                    hold), then what the search finds in each subview, in order
#pragma once

#include <vector>

#include "UIKit/UIScrollView.h"
#include "UIKit/UIWindow.h"

struct UIView_VantoraFloating {
    static CGRect frameIn(UIView* view, UIWindow* window);
    static bool isOrderedAbove(UIView* a, UIView* b);
    static bool overlaps(UIView* view, UIScrollView* root, UIWindow* window);
    static std::vector<Ref<UIView>> recursiveSubviewsOverlapping(UIView* view, UIScrollView* root, UIWindow* window);
};
