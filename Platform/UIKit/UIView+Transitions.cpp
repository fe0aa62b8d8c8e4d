// UIView(Transitions): content transitions, applied at once.
#include "UIKit/UIView+Transitions.h"

#include "Foundation/dispatch.h"

// Adds a class method to UIView that runs the animations block before returning and queues the
// completion, while the C++ wrapper reaches that method through its selector.
struct UIView_Transitions::Impl {
    static void transitionWithView_duration_options_animations_completion(id, UIView*, double, unsigned long,
                                                                         std::function<void()> animations,
                                                                         std::function<void(bool)> completion) {
        if (animations) animations();
        // Queuing lets the caller's remaining main-thread work finish before the completion runs;
        // the test matters because calling an empty std::function throws.
        if (completion) dispatch_async(dispatch_get_main_queue(), [done = std::move(completion)] { done(true); });
    }
};

void UIView_Transitions::transition(UIView* view, double duration, unsigned long options, std::function<void()> animations,
                                    std::function<void(bool)> completion) {
    // The class is the receiver; view is a mere argument, which the body ignores along with
    // duration and options.
    objc::send(UIView::class_(), sel::transitionWithView_duration_options_animations_completion, view, duration, options,
               std::move(animations), std::move(completion));
}

OBJC_CATEGORY(UIView, Transitions) {
    using Impl = UIView_Transitions::Impl;
    objc::methods(cls, {
        objc::classMethod<&Impl::transitionWithView_duration_options_animations_completion>(
            UIView_Transitions::sel::transitionWithView_duration_options_animations_completion),
    });
}
