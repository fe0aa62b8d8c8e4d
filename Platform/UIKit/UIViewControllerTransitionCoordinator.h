// The transition coordinator of a presentation or dismissal ("_UIViewControllerTransitionCoordinator"):
// what the presenting and presented controllers' transitionCoordinator answer while their transition
// runs, nil otherwise.
//
// A transition runs on the process clock (virtual in tests): an animated one lasts
// uikit::kModalTransitionDuration seconds, one without animation ends on the next turn of the main
// queue. There is no animation: the alongside animations run at once when the transition starts
// (after presentationTransitionWillBegin / dismissalTransitionWillBegin), or at once when added
// while it runs; their completions run when it ends, before the presentation controller hears
// presentationTransitionDidEnd: / dismissalTransitionDidEnd: and before the caller's completion.
// animateAlongsideTransition:completion: answers NO once the transition has ended (nothing is kept).
// Each block gets the coordinator as its context.
#pragma once

#include <functional>

#include "objc/NSObject.h"
#include "UIKit/UIViewController.h"

namespace uikit {
struct Key;
}

class OBJC_EXPORT UIViewControllerTransitionCoordinator : public NSObject {
    OBJC_CLASS(UIViewControllerTransitionCoordinator, NSObject)
public:
    ~UIViewControllerTransitionCoordinator() override;
    using Block = std::function<void(id)>;

    struct sel : NSObject::sel {
        static inline const objc::Sel<bool(Block, Block)> animateAlongsideTransition_completion{
            "animateAlongsideTransition:completion:"};
        static inline const objc::Sel<bool()> isAnimated{"isAnimated"};
        static inline const objc::Sel<bool()> isInteractive{"isInteractive"};
        static inline const objc::Sel<bool()> isCancelled{"isCancelled"};
        static inline const objc::Sel<double()> transitionDuration{"transitionDuration"};
        static inline const objc::Sel<long()> presentationStyle{"presentationStyle"};
        static inline const objc::Sel<UIView*()> containerView{"containerView"};
        // UITransitionContextFromViewControllerKey / ...ToViewControllerKey
        static inline const objc::Sel<UIViewController*(NSString*)> viewControllerForKey{"viewControllerForKey:"};
    };

    bool animateAlongsideTransition(Block animation, Block completion) {
        return objc::send(this, sel::animateAlongsideTransition_completion, std::move(animation), std::move(completion));
    }
    bool isAnimated() { return objc::send(this, sel::isAnimated); }
    double transitionDuration() { return objc::send(this, sel::transitionDuration); }

    // The presentation machinery's door.
    static Ref<UIViewControllerTransitionCoordinator> make(bool animated, long style, UIView* container,
                                                          UIViewController* from, UIViewController* to, const uikit::Key&);
    // Runs the alongside animations given so far; later ones run as they are given.
    void start(const uikit::Key&);
    // Schedules the end after the transition's duration: the alongside completions, then `then`.
    void finishAfterDuration(std::function<void()> then, const uikit::Key&);
    bool hasEnded() const { return ended_; }
    // Runs `block` once the transition has ended (at once when it has).
    void whenEnded(std::function<void()> block, const uikit::Key&);

private:
    std::vector<Block> animations_, completions_;
    std::vector<std::function<void()>> afterEnd_;
    Weak<UIView> container_;
    Weak<UIViewController> from_, to_;
    long style_ = 0;
    bool animated_ = false, started_ = false, ended_ = false;
};

extern OBJC_EXPORT NSString* const UITransitionContextFromViewControllerKey;
extern OBJC_EXPORT NSString* const UITransitionContextToViewControllerKey;
