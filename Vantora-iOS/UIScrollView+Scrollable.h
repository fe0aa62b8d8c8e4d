// UIScrollView(Scrollable): the scroll engine's entry, as the window capture calls it on its scroll
// root. This is the plain walk the step-by-step capture needs; the full engine (pacing on the app's
// network traffic, pinned headers, both axes with overlaps) takes its place with scroll and stitch.
//
// scrollContentWithAxis:overlap:interval:waitBeforeFirstScroll:didScroll:completion: returns at once
// and walks on the main queue: with the flag it first waits `interval` ms; a content that ends within
// the visible area gets one step call and no scrolling; otherwise the step block gets the view at its
// current offset and then after each scroll along the axes (vertical 2, horizontal 1) by the visible
// extent less the overlap, each time `interval` ms after the offset changed, and the walk goes on
// while the block's reply says YES and the view still moves. At the end the offset goes back to where
// the walk began and the completion runs once, on the main queue, with no error.
#pragma once

#include <functional>

#include "Foundation/NSError.h"
#include "UIKit/UIScrollView.h"

using KZTScrollStepReply = std::function<void(bool goOn)>;
using KZTScrollStep = std::function<void(UIScrollView* scrollView, KZTScrollStepReply reply)>;
using KZTScrollCompletion = std::function<void(NSError* error)>;

enum KZTScrollAxis : unsigned long { KZTScrollAxisHorizontal = 1, KZTScrollAxisVertical = 2 };

struct UIScrollView_Scrollable {
    struct sel {
        static inline const objc::Sel<void(unsigned long, double, unsigned long, bool, KZTScrollStep, KZTScrollCompletion)>
            scrollContentWithAxis{"scrollContentWithAxis:overlap:interval:waitBeforeFirstScroll:didScroll:completion:"};
    };
    struct Impl;  // the bodies (in the .cpp)
};
