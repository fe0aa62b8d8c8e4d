// The custom presentation: a content screen ("Lorem ipsum", a "Dismiss" button, a long body text)
// shown as a bottom sheet by a presentation controller of the app's own.
//
// ContentViewController            the content: title and "Dismiss" on one row over the body text,
//                                  inset 20 points (25 at the bottom) in the safe area; "Dismiss"
//                                  dismisses with animation.
// CustomPresentationViewController the content asking for the custom style, with its transitioning
//                                  delegate (held strongly; the toolkit holds it weakly).
// CustomTransitioningDelegate      makes a CustomPresentationController for each presentation.
// CustomPresentationController     puts the presented view into the container on the container's
//                                  full width and bottom edge, as short as its content allows and never
//                                  closer than 24 points to the top of the safe area, with a corner
//                                  radius of 10 and a black shadow (0.3, radius 10, no offset); a black
//                                  dimming view behind it fades to 0.3 alongside the presentation and
//                                  back to 0 alongside the dismissal, then leaves. The dimming view
//                                  covers the container's bounds and follows its size.
#pragma once

#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIPresentationController.h"
#include "UIKit/UIViewController.h"

class ContentViewController : public UIViewController {
    OBJC_CLASS(ContentViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<void()> onDismiss{"onDismiss"};
    };
    UILabel* titleLabel() const { return titleLabel_.get(); }
    UIButton* dismissButton() const { return dismissButton_.get(); }
    UILabel* contentLabel() const { return contentLabel_.get(); }

private:
    Ref<UILabel> titleLabel_;
    Ref<UIButton> dismissButton_;
    Ref<UILabel> contentLabel_;
};

class CustomTransitioningDelegate : public NSObject {
    OBJC_CLASS(CustomTransitioningDelegate, NSObject)
};

class CustomPresentationViewController : public ContentViewController {
    OBJC_CLASS(CustomPresentationViewController, ContentViewController)
public:
    CustomTransitioningDelegate* customTransitioningDelegate() const { return customTransitioningDelegate_.get(); }

private:
    Ref<CustomTransitioningDelegate> customTransitioningDelegate_;
};

class CustomPresentationController : public UIPresentationController {
    OBJC_CLASS(CustomPresentationController, UIPresentationController)
public:
    UIView* backgroundView() const { return backgroundView_.get(); }

private:
    Ref<UIView> backgroundView_;
};
