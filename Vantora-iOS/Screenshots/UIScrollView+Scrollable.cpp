#include "Screenshots/UIScrollView+Scrollable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Screenshots/NSURLSession+VantoraCommon.h"
#include "Support/KZTTaskSupport.h"
#include "UIKit/UIWindow.h"

NSString* const KZTScrollErrorDomain = "KZTScrollEngine"_ns;

namespace {

using objc::Task;

enum KZTScrollErrorCode : long { KZTScrollErrorCancelled = 1, KZTScrollErrorFailed = 2 };

bool walks(unsigned long axis, KZTScrollAxis direction) { return (axis & direction) != 0; }

// The content ends within the viewport along every walked axis.
bool contentFits(UIScrollView* view, unsigned long axis) {
    CGRect viewport = KZTContentViewport(view);
    CGSize content = view->contentSize();
    if (walks(axis, KZTScrollAxisVertical) && content.height > CGRectGetMaxY(viewport)) return false;
    if (walks(axis, KZTScrollAxisHorizontal) && content.width > CGRectGetMaxX(viewport)) return false;
    return true;
}

// How far a step must move for the walk to count it: the engine's measure of progress.
constexpr double kProgress = 1;

// Whether a step along the direction advances: the viewport's extent less the overlap must be more
// than the measure of progress. A viewport no larger than that (a scene a point tall, a viewport
// smaller than the bands the overlap keeps) cannot hold a step: walked, it would step backwards, or
// by a point, until the walk's bound.
bool canStep(UIScrollView* view, KZTScrollAxis direction, double overlap) {
    CGRect viewport = KZTContentViewport(view);
    double extent = direction == KZTScrollAxisVertical ? viewport.size.height : viewport.size.width;
    return extent - overlap > kProgress;
}

// Along which walked direction a step can advance: none means one call where the content stands.
bool stepsAlong(UIScrollView* view, unsigned long axis, KZTScrollAxis direction, double overlap) {
    return walks(axis, direction) && canStep(view, direction, overlap);
}

// A coordinate of a step: the target, no further than `last`; `last` itself is never before `first`,
// so that content shorter than the viewport does not move the view before its first offset. (Adding
// 0.0 turns the -0.0 of a zero inset negated into 0.0, which offsets print as "0".)
double clampStep(double target, double last, double first) { return std::min(target, std::max(last, first + 0.0)); }

void restore(UIScrollView* view, CGPoint start) {
    CGPoint now = view->contentOffset();
    if (now.x != start.x || now.y != start.y) view->setContentOffset(start, false);
}

// Sets the offset and lays the window out at once, as the display cycle after a scroll does, so that
// the content that scrolled in (cells, their players and images) exists and loads while the step
// waits; then waits the interval and for the application's traffic to settle.
Task<void> settle(Ref<UIScrollView> view, CGPoint offset, uint64_t wait) {
    view->setContentOffset(offset, false);
    if (UIWindow* window = view->window()) window->layoutIfNeeded();
    else view->layoutIfNeeded();
    co_await KZTSleepMilliseconds(wait);
    co_await KZTAwait(NSURLSession_VantoraCommon::waitForAllSessions(wait));
}

// One call of the entry's step block, answered through its reply.
Task<bool> askStep(KZTScrollStep step, Ref<UIScrollView> view) {
    bool goOn = co_await objc::withContinuation<bool>([&step, &view](objc::Continuation<bool> k) {
        auto replied = std::make_shared<std::atomic<bool>>(false);
        step(view.get(), [k, replied](bool answer) {
            if (!replied->exchange(true)) k.resume(answer);
        });
    });
    co_return goOn;
}

Ref<NSError> errorFor(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const objc::CancellationError& e) {
        return NSError::errorWithDescription(KZTScrollErrorDomain, KZTScrollErrorCancelled, e.what());
    } catch (const std::exception& e) {
        return NSError::errorWithDescription(KZTScrollErrorDomain, KZTScrollErrorFailed, e.what());
    } catch (...) {
        return NSError::errorWithDescription(KZTScrollErrorDomain, KZTScrollErrorFailed, "the walk failed");
    }
}

Task<void> runEntry(Ref<UIScrollView> view, unsigned long axis, double overlap, unsigned long interval, bool waitFirst,
                    KZTScrollStep didScroll, KZTScrollCompletion completion) {
    std::exception_ptr failure;
    try {
        if (waitFirst) co_await KZTSleepMilliseconds(interval);
        KZTScrollShouldContinue ask = [didScroll](UIScrollView* v) { return askStep(didScroll, Ref<UIScrollView>(v)); };
        co_await KZTAwait(UIScrollView_Scrollable::alternativeScroll(view, axis, overlap, interval, std::move(ask)));
    } catch (...) {
        failure = std::current_exception();
    }
    Ref<NSError> error = failure ? errorFor(failure) : nil;
    if (completion) completion(error.get());
}

}  // namespace

struct UIScrollView_Scrollable::Impl {
    static CGRect contentViewport(UIScrollView* self) { return self->bounds(); }

    static void scrollContentWithAxis(UIScrollView* self, unsigned long axis, double overlap, unsigned long interval,
                                      bool waitBeforeFirstScroll, KZTScrollStep didScroll, KZTScrollCompletion completion) {
        if (!didScroll) didScroll = [](UIScrollView*, KZTScrollStepReply reply) { reply(true); };
        objc::detach(runEntry(Ref<UIScrollView>(self), axis, overlap, interval, waitBeforeFirstScroll, std::move(didScroll),
                              std::move(completion)));
    }
};

Task<void> UIScrollView_Scrollable::alternativeScroll(Ref<UIScrollView> view, unsigned long axis, double overlap,
                                                      unsigned long interval, KZTScrollShouldContinue shouldContinue) {
    bool stepsAnyWay = stepsAlong(view.get(), axis, KZTScrollAxisHorizontal, overlap) ||
                       stepsAlong(view.get(), axis, KZTScrollAxisVertical, overlap);
    if (contentFits(view.get(), axis) || !stepsAnyWay) {
        co_await KZTAwait(shouldContinue(view.get()));
        co_return;
    }
    const CGPoint start = view->contentOffset();
    try {
        CGPoint previous = start;
        int calls = 1;
        bool answer = co_await KZTAwait(shouldContinue(view.get()));
        while (answer && calls < KZTScrollMaxSteps) {
            bool moved = false;
            if (stepsAlong(view.get(), axis, KZTScrollAxisHorizontal, overlap)) {
                CGPoint target{CGRectGetMaxX(KZTContentViewport(view.get())) - overlap, view->contentOffset().y};
                co_await KZTAwait(alternativeScrollTo(view, target, interval));
                moved = std::fabs(view->contentOffset().x - previous.x) > kProgress;
            }
            if (!moved && stepsAlong(view.get(), axis, KZTScrollAxisVertical, overlap)) {
                CGPoint target{start.x, CGRectGetMaxY(KZTContentViewport(view.get())) - overlap};
                co_await KZTAwait(alternativeScrollTo(view, target, interval));
                moved = std::fabs(view->contentOffset().y - previous.y) > kProgress;
            }
            if (!moved) break;
            previous = view->contentOffset();
            ++calls;
            answer = co_await KZTAwait(shouldContinue(view.get()));
        }
    } catch (...) {
        // A walk that fails still gives the view back where it began.
        restore(view.get(), start);
        throw;
    }
    restore(view.get(), start);
}

Task<void> UIScrollView_Scrollable::alternativeScrollTo(Ref<UIScrollView> view, CGPoint target, unsigned long interval) {
    for (int follows = 1;; ++follows) {
        CGSize content = view->contentSize();
        CGRect viewport = KZTContentViewport(view.get());
        UIEdgeInsets inset = view->adjustedContentInset();
        double y = clampStep(target.y, content.height - viewport.size.height + inset.bottom, -inset.top);
        double x = clampStep(target.x, content.width - viewport.size.width, -inset.left);
        co_await KZTAwait(settle(view, CGPoint{x, y}, interval));
        CGSize grown = view->contentSize();
        bool follow = (grown.height > content.height && y < target.y) || (grown.width > content.width && x < target.x);
        if (!follow || follows >= KZTScrollGrowthFollows) co_return;
    }
}

Task<void> UIScrollView_Scrollable::scroll(Ref<UIScrollView> view, unsigned long axis, double overlap, unsigned long interval,
                                           KZTScrollShouldContinue shouldContinue) {
    const CGPoint start = view->contentOffset();
    try {
        int calls = 1;
        bool answer = co_await KZTAwait(shouldContinue(view.get()));
        while (answer && calls < KZTScrollMaxSteps) {
            bool going = false;
            if (walks(axis, KZTScrollAxisHorizontal)) {
                CGPoint target{CGRectGetMaxX(KZTContentViewport(view.get())) - overlap, view->contentOffset().y};
                bool moved = co_await KZTAwait(scrollTo(view, target, interval));
                going = moved && CGRectGetMaxX(KZTContentViewport(view.get())) <= view->contentSize().width;
            }
            if (!going && walks(axis, KZTScrollAxisVertical)) {
                CGPoint target{start.x, CGRectGetMaxY(KZTContentViewport(view.get())) - overlap};
                bool moved = co_await KZTAwait(scrollTo(view, target, interval));
                going = moved && CGRectGetMaxY(KZTContentViewport(view.get())) <= view->contentSize().height;
            }
            if (!going) break;
            ++calls;
            answer = co_await KZTAwait(shouldContinue(view.get()));
        }
    } catch (...) {
        restore(view.get(), start);
        throw;
    }
    restore(view.get(), start);
}

Task<bool> UIScrollView_Scrollable::scrollTo(Ref<UIScrollView> view, CGPoint target, unsigned long interval) {
    bool movedAny = false;
    for (int follows = 1;; ++follows) {
        CGSize content = view->contentSize();
        CGRect viewport = KZTContentViewport(view.get());
        UIEdgeInsets inset = view->adjustedContentInset();
        CGPoint previous = view->contentOffset();
        double y = clampStep(target.y, content.height - viewport.size.height, -inset.top);
        double x = clampStep(target.x, content.width - viewport.size.width, -inset.left);
        co_await KZTAwait(settle(view, CGPoint{x, y}, interval));
        CGPoint now = view->contentOffset();
        movedAny = movedAny || now.y - previous.y > 1 || now.x - previous.x > 1;
        CGSize grown = view->contentSize();
        bool follow = (grown.height > content.height && y < target.y) || (grown.width > content.width && x < target.x);
        if (!follow || follows >= KZTScrollGrowthFollows) co_return movedAny;
    }
}

OBJC_CATEGORY(UIScrollView, Scrollable) {
    using Impl = UIScrollView_Scrollable::Impl;
    using sel = UIScrollView_Scrollable::sel;
    objc::methods(cls, {
        OBJC_METHOD(scrollContentWithAxis),
        OBJC_METHOD(contentViewport),
    });
    objc::class_addProtocol(cls, objc::objc_registerProtocol("Scrollable"));
}
