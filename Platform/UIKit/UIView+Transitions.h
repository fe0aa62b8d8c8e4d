// Transitions of a view's content (transitionWithView:duration:options:animations:completion:), a
// class method of UIView. As with the animation blocks, there is no animation: the changes of the
// animations block apply at once, whatever the transition option, and the completion runs once,
// finished, on the next turn of the main queue. The view is the one whose content changes; nil is
// accepted, as the platform does.
#pragma once

#include <functional>

#include "UIKit/UIView.h"

enum UIViewAnimationOptions : unsigned long {
    UIViewAnimationOptionTransitionNone = 0ul << 20,
    UIViewAnimationOptionTransitionFlipFromLeft = 1ul << 20,
    UIViewAnimationOptionTransitionFlipFromRight = 2ul << 20,
    UIViewAnimationOptionTransitionCurlUp = 3ul << 20,
    UIViewAnimationOptionTransitionCurlDown = 4ul << 20,
    UIViewAnimationOptionTransitionCrossDissolve = 5ul << 20,
    UIViewAnimationOptionTransitionFlipFromTop = 6ul << 20,
    UIViewAnimationOptionTransitionFlipFromBottom = 7ul << 20,
};

struct OBJC_EXPORT UIView_Transitions {
    struct sel {
        static inline const objc::Sel<void(UIView*, double, unsigned long, std::function<void()>, std::function<void(bool)>)>
            transitionWithView_duration_options_animations_completion{"transitionWithView:duration:options:animations:completion:"};
    };
    struct Impl;
    static void transition(UIView* view, double duration, unsigned long options, std::function<void()> animations,
                           std::function<void(bool)> completion = nullptr);
};
