// UIScrollView(Scrollable): the scroll engine. It walks a scroll view through its content one viewport
// at a time; at the start and after every step that moved it hands the view to the caller, which
// captures what is shown and answers whether to go on. After each change of the offset it waits the
// interval and then for the application's network traffic to settle (NSURLSession+VantoraCommon.h),
// so that what a step made the application load is on screen before the caller looks.
//
// Every scroll view is Scrollable (the marker protocol "Scrollable"). All of it runs on the main
// queue as coroutine tasks; every wait is on the process clock.
//
//   scrollContentWithAxis:overlap:interval:waitBeforeFirstScroll:didScroll:completion:  (message)
//       returns at once; with the flag the walk first waits `interval` ms; each step call gets the
//       view and a reply block (callable once, from any thread); the completion runs once, on the main
//       queue, with nil or the error that ended the walk (the walk's task was cancelled)
//   alternativeScroll(view, axis, overlap, interval, shouldContinue)
//       the walk: content that ends within the viewport along the walked axes, and a viewport that
//       cannot hold a step (its extent less the overlap is no more than a point along every walked
//       axis: a scene a point tall, a viewport smaller than the bands the overlap keeps, which would
//       otherwise step backwards or a point at a time), get one call and no scrolling; otherwise a
//       call where the content stands, then rows left to right (horizontal) and viewports downwards
//       (vertical; a direction the viewport cannot step is not walked), each step reaching the
//       previous viewport's far edge less the overlap, a call after every step that moved more than a
//       point; it ends when a call says NO or a step no longer moves, and puts the offset back where
//       it began, also when it fails
//   alternativeScrollTo(view, target, interval)
//       one step: the target clamped to the end of the content (vertically to the content height less
//       the viewport plus the adjusted bottom inset), never before the first offset along an axis the
//       content does not fill; the offset set, the waits, and again while the content grew and the
//       target is not reached yet (at most KZTScrollGrowthFollows times)
//   scroll(view, ...) and scrollTo(view, ...)
//       the second walk: no content-fits test, steps clamped to the content less the viewport, only
//       forward moves count, and a direction ends when the viewport's far edge passes the content
//   contentViewport  the bounds: the current offset and the visible size
//
// A walk calls its caller at most KZTScrollMaxSteps times, so content that grows without end (an
// endless list) still ends the walk.
#pragma once

#include <functional>

#include "Foundation/NSError.h"
#include "Foundation/Task.h"
#include "UIKit/UIScrollView.h"

using KZTScrollStepReply = std::function<void(bool goOn)>;
using KZTScrollStep = std::function<void(UIScrollView* scrollView, KZTScrollStepReply reply)>;
using KZTScrollCompletion = std::function<void(NSError* error)>;
// The caller of a walk: an asynchronous answer to "go on?" for the view where it now stands.
using KZTScrollShouldContinue = std::function<objc::Task<bool>(UIScrollView* scrollView)>;

enum KZTScrollAxis : unsigned long {
    KZTScrollAxisHorizontal = 1,
    KZTScrollAxisVertical = 2,
    KZTScrollAxisBoth = 3,
};

inline constexpr int KZTScrollGrowthFollows = 100;
inline constexpr int KZTScrollMaxSteps = 1000;

// The error domain of a walk that did not end normally.
extern OBJC_EXPORT NSString* const KZTScrollErrorDomain;  // "KZTScrollEngine"

struct UIScrollView_Scrollable {
    struct sel {
        static inline const objc::Sel<void(unsigned long, double, unsigned long, bool, KZTScrollStep, KZTScrollCompletion)>
            scrollContentWithAxis{"scrollContentWithAxis:overlap:interval:waitBeforeFirstScroll:didScroll:completion:"};
        static inline const objc::Sel<CGRect()> contentViewport{"contentViewport"};
    };

    static objc::Task<void> alternativeScroll(Ref<UIScrollView> view, unsigned long axis, double overlap,
                                              unsigned long interval, KZTScrollShouldContinue shouldContinue);
    static objc::Task<void> alternativeScrollTo(Ref<UIScrollView> view, CGPoint target, unsigned long interval);
    static objc::Task<void> scroll(Ref<UIScrollView> view, unsigned long axis, double overlap, unsigned long interval,
                                   KZTScrollShouldContinue shouldContinue);
    static objc::Task<bool> scrollTo(Ref<UIScrollView> view, CGPoint target, unsigned long interval);

    struct Impl;  // the bodies (in the .cpp)
};

inline CGRect KZTContentViewport(UIScrollView* view) {
    return objc::send(view, UIScrollView_Scrollable::sel::contentViewport);
}
