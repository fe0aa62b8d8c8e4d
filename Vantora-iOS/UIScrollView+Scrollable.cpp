/*
 * Scrolls a view through its content one visible extent at a time and lets a caller's block act at
 * each stop. A shared Walk record carries the arguments and the start offset from the entry method
 * through begin, stepFrom and callStep to finish; the closures hold it, so it lives until the last
 * of them is released. Between stops control returns to the main queue, so the stack does not grow
 * with the number of steps.
 */
#include "UIScrollView+Scrollable.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/dispatch.h"

namespace {

// One walk: the view, its arguments and where it began.
struct Walk {
    // Retained so the view outlives the waits between steps.
    Ref<UIScrollView> view;
    unsigned long axis = KZTScrollAxisVertical;
    double overlap = 0;
    unsigned long interval = 0;
    KZTScrollStep step;
    KZTScrollCompletion completion;
    CGPoint start{};
    bool finished = false;
};
using WalkRef = std::shared_ptr<Walk>;

void afterMilliseconds(unsigned long ms, dispatch_block_t block) {
    // Zero still goes through the queue, so the block does not run inside the caller.
    if (ms == 0) {
        dispatch_async(dispatch_get_main_queue(), std::move(block));
        return;
    }
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(ms * NSEC_PER_MSEC)), dispatch_get_main_queue(),
                   std::move(block));
}

void finish(const WalkRef& walk, bool restore) {
    if (walk->finished) return;
    walk->finished = true;
    if (restore) walk->view->setContentOffset(walk->start, false);
    if (walk->completion) walk->completion(nullptr);
}

// The next offset along the walk's axes, clamped to the end of the content.
CGPoint nextOffset(const WalkRef& walk) {
    UIScrollView* view = walk->view.get();
    CGRect bounds = view->bounds();
    CGSize content = view->contentSize();
    UIEdgeInsets inset = view->adjustedContentInset();
    CGPoint offset = view->contentOffset();
    if (walk->axis & KZTScrollAxisVertical) {
        // Content 2000 high, a bottom inset of 34 and bounds 800 high give a last offset of 1234;
        // content too short to scroll gives the top position instead. With an overlap of 100 the
        // walk from 0 stops at 700, then at 1234. The step is at least one point, so an overlap as
        // large as the view cannot stall it.
        double last = std::max(-inset.top, content.height + inset.bottom - bounds.size.height);
        offset.y = std::min(offset.y + std::max(1.0, bounds.size.height - walk->overlap), last);
    }
    if (walk->axis & KZTScrollAxisHorizontal) {
        double last = std::max(-inset.left, content.width + inset.right - bounds.size.width);
        offset.x = std::min(offset.x + std::max(1.0, bounds.size.width - walk->overlap), last);
    }
    return offset;
}

void callStep(const WalkRef& walk, std::function<void(bool)> then) {
    // Shared because the step block may keep copies of the reply, and they must agree on whether
    // it was used.
    auto answered = std::make_shared<bool>(false);
    walk->step(walk->view.get(), [answered, then](bool goOn) {
        if (*answered) return;  // one answer per step
        *answered = true;
        dispatch_async(dispatch_get_main_queue(), [then, goOn] { then(goOn); });
    });
}

void stepFrom(const WalkRef& walk) {
    callStep(walk, [walk](bool goOn) {
        if (!goOn) return finish(walk, true);
        CGPoint before = walk->view->contentOffset();
        CGPoint next = nextOffset(walk);
        // Both axes must stand still to end the walk; at the last offset the clamp yields the same
        // point again.
        if (std::fabs(next.x - before.x) < 0.5 && std::fabs(next.y - before.y) < 0.5) return finish(walk, true);
        walk->view->setContentOffset(next, false);
        afterMilliseconds(walk->interval, [walk] { stepFrom(walk); });
    });
}

void begin(const WalkRef& walk) {
    UIScrollView* view = walk->view.get();
    walk->start = view->contentOffset();
    if (view->contentSize().height <= CGRectGetMaxY(view->bounds())) {
        // The content ends within the visible area: one step, nothing to scroll.
        callStep(walk, [walk](bool) { finish(walk, false); });
        return;
    }
    stepFrom(walk);
}

}  // namespace

struct UIScrollView_Scrollable::Impl {
    static void scrollContentWithAxis(UIScrollView* self, unsigned long axis, double overlap, unsigned long interval,
                                      bool waitBeforeFirstScroll, KZTScrollStep didScroll, KZTScrollCompletion completion) {
        auto walk = std::make_shared<Walk>();
        walk->view = Ref<UIScrollView>(self);
        walk->axis = axis;
        walk->overlap = overlap;
        walk->interval = interval;
        // Without a step block the walk answers yes to itself and runs on to the end.
        walk->step = didScroll ? std::move(didScroll) : [](UIScrollView*, KZTScrollStepReply reply) { reply(true); };
        walk->completion = std::move(completion);
        afterMilliseconds(waitBeforeFirstScroll ? interval : 0, [walk] { begin(walk); });
    }
};

OBJC_CATEGORY(UIScrollView, Scrollable) {
    using Impl = UIScrollView_Scrollable::Impl;
    using sel = UIScrollView_Scrollable::sel;
    objc::methods(cls, {
        OBJC_METHOD(scrollContentWithAxis),
    });
}
