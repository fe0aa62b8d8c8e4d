// The transition coordinator of presentations and dismissals.
#include "UIKit/UIViewControllerTransitionCoordinator.h"

#include "Foundation/dispatch.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UIView.h"

// Holds the blocks of one presentation or dismissal and runs them at its start and at its end. A
// coordinator is filled by make, start drains the alongside animations, and finishAfterDuration
// puts the ending on the main queue: completions, then the caller's block, then what whenEnded
// collected. The flags started_ and ended_ decide whether a newly given block is stored, run at
// once or refused. The Objective-C methods in Impl work on the same fields.
NSString* const UITransitionContextFromViewControllerKey = "UITransitionContextFromViewControllerKey"_ns;
NSString* const UITransitionContextToViewControllerKey = "UITransitionContextToViewControllerKey"_ns;

namespace {
}

UIViewControllerTransitionCoordinator::~UIViewControllerTransitionCoordinator() = default;

// The view and both controllers go into Weak fields, so a coordinator that outlives its transition
// keeps none of them alive.
Ref<UIViewControllerTransitionCoordinator> UIViewControllerTransitionCoordinator::make(bool animated, long style, UIView* container, UIViewController* from, UIViewController* to, const uikit::Key&) {
    Ref<UIViewControllerTransitionCoordinator> c = UIViewControllerTransitionCoordinator::new_();
    c->animated_ = animated;
    c->style_ = style;
    c->container_ = container;
    c->from_ = from;
    c->to_ = to;
    return c;
}

void UIViewControllerTransitionCoordinator::start(const uikit::Key&) {
    if (started_) return;
    // Set before the loop, so an animation that adds another from its own body has it run at once
    // instead of stored in a list already drained.
    started_ = true;
    // The loop walks a local vector, which blocks calling back into this object cannot grow or
    // reallocate.
    std::vector<Block> animations = std::move(animations_);
    animations_.clear();
    for (auto& a : animations)
        if (a) a(this);
}

void UIViewControllerTransitionCoordinator::finishAfterDuration(std::function<void()> then, const uikit::Key&) {
    // The queued block owns this reference, so the coordinator lives until its end even if the
    // caller drops its own.
    Ref<UIViewControllerTransitionCoordinator> keep(this);
    auto end = [keep, then = std::move(then)] {
        // Raised before any block runs: a completion that calls animateAlongsideTransition gets
        // false, and one that calls whenEnded has its block run at once.
        keep->ended_ = true;
        std::vector<Block> completions = std::move(keep->completions_);
        keep->completions_.clear();
        for (auto& c : completions)
            if (c) c(keep.get());
        if (then) then();
        std::vector<std::function<void()>> after = std::move(keep->afterEnd_);
        keep->afterEnd_.clear();
        for (auto& a : after) a();
    };
    // Both branches go through the queue, so `then` never runs inside this call, even without
    // animation.
    if (animated_)
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(uikit::kModalTransitionDuration * NSEC_PER_SEC)),
                       dispatch_get_main_queue(), std::move(end));
    else
        dispatch_async(dispatch_get_main_queue(), std::move(end));
}

void UIViewControllerTransitionCoordinator::whenEnded(std::function<void()> block, const uikit::Key&) {
    if (ended_) block();
    else afterEnd_.push_back(std::move(block));
}

struct UIViewControllerTransitionCoordinator::Impl {
    static bool animateAlongsideTransition_completion(UIViewControllerTransitionCoordinator* self, Block animation, Block completion) {
        if (self->ended_) return false;
        if (self->started_) {
            if (animation) animation(self);
        } else {
            // An empty animation is stored too; start skips it, as the ending skips empty
            // completions.
            self->animations_.push_back(std::move(animation));
        }
        self->completions_.push_back(std::move(completion));
        return true;
    }
    static bool isAnimated(UIViewControllerTransitionCoordinator* self) { return self->animated_; }
    static bool isInteractive(UIViewControllerTransitionCoordinator*) { return false; }
    static bool isCancelled(UIViewControllerTransitionCoordinator*) { return false; }
    static double transitionDuration(UIViewControllerTransitionCoordinator* self) { return self->animated_ ? uikit::kModalTransitionDuration : 0; }
    static long presentationStyle(UIViewControllerTransitionCoordinator* self) { return self->style_; }
    static UIView* containerView(UIViewControllerTransitionCoordinator* self) {
        Ref<UIView> v = self->container_.lock();
        return v.get();  // borrowed: the presentation controller keeps its container while the transition runs
    }
    static UIViewController* viewControllerForKey(UIViewControllerTransitionCoordinator* self, NSString* key) {
        Ref<UIViewController> vc;
        // Keys are compared by content, so an equal string built elsewhere works. A null or
        // unknown key leaves vc empty and answers null.
        if (key && key->isEqualToString(UITransitionContextFromViewControllerKey)) vc = self->from_.lock();
        else if (key && key->isEqualToString(UITransitionContextToViewControllerKey)) vc = self->to_.lock();
        return vc.get();  // borrowed: both controllers live while the transition runs
    }
};

OBJC_IMPLEMENTATION_NAMED(UIViewControllerTransitionCoordinator, "_UIViewControllerTransitionCoordinator") {
    objc::methods(cls, {
        OBJC_METHOD(animateAlongsideTransition_completion),
        OBJC_METHOD(isAnimated),
        OBJC_METHOD(isInteractive),
        OBJC_METHOD(isCancelled),
        OBJC_METHOD(transitionDuration),
        OBJC_METHOD(presentationStyle),
        OBJC_METHOD(containerView),
        OBJC_METHOD(viewControllerForKey),
    });
}
