// UIViewController(KZT): registers every view controller for capture when it is made, tracks per
// window which controllers are on screen (the last is the visible one, which names a snapshot),
// records the presentation style in force when the application changes the style of a presented
// controller, and describes controllers through the property protocol (the responder root's list
// followed by twelve entries).
//
// Hooks (installed at load, the library's step before the platform's): viewDidAppear: appends the
// controller to its view's window's list, viewWillDisappear: removes it (and forgets the recorded
// style when it is being dismissed), initWithNibName:bundle: and initWithCoder: register it,
// setModalPresentationStyle: records the style held before the first change made while presented.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Foundation/NSBundle.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

extern OBJC_EXPORT NSString* const KZTCurrentAdaptivePresentationStylePropertyName;
extern OBJC_EXPORT NSString* const KZTActualModalPresentationStylePropertyName;
extern OBJC_EXPORT NSString* const KZTUserInterfaceStylePropertyName;
extern OBJC_EXPORT NSString* const KZTEdgesForExtendedLayoutPropertyName;
extern OBJC_EXPORT NSString* const KZTNavigationItemPropertyName;
extern OBJC_EXPORT NSString* const KZTTopLayoutGuidePropertyName;
extern OBJC_EXPORT NSString* const KZTBottomLayoutGuidePropertyName;
extern OBJC_EXPORT NSString* const KZTPopoverSourceViewPropertyName;
extern OBJC_EXPORT NSString* const KZTPopoverSourceRectPropertyName;
extern OBJC_EXPORT NSString* const KZTPopoverBackgroundColorPropertyName;
extern OBJC_EXPORT NSString* const KZTPopoverArrowDirectionPropertyName;
extern OBJC_EXPORT NSString* const KZTCanBecomeFirstResponderPropertyName;

struct UIViewController_KZT {
    struct sel {
        static inline const objc::Sel<void()> kzt_viewDidAppear{"kzt_viewDidAppear"};
        static inline const objc::Sel<void()> kzt_viewWillDisappear{"kzt_viewWillDisappear"};
        static inline const objc::Sel<void(long)> kzt_willSetModalPresentationStyle{"kzt_willSetModalPresentationStyle:"};
        static inline const objc::Sel<Ref<NSNumber>()> kzt_actualModalPresentationStyle{"kzt_actualModalPresentationStyle"};
        static inline const objc::Sel<void(NSNumber*)> setKzt_actualModalPresentationStyle{
            "setKzt_actualModalPresentationStyle:"};
        static inline const objc::Sel<void()> kzt_setUpPreCaptureObservation{"kzt_setUpPreCaptureObservation"};
        static inline const objc::Sel<void()> kzt_setUpPostCaptureObservation{"kzt_setUpPostCaptureObservation"};
        static inline const objc::Sel<Ref<NSObject>()> kzt_preCaptureObserver{"kzt_preCaptureObserver"};
        static inline const objc::Sel<Ref<NSObject>()> kzt_postCaptureObserver{"kzt_postCaptureObserver"};
        static inline const objc::Sel<void()> kzt_preCapture{"kzt_preCapture"};
        static inline const objc::Sel<void()> kzt_postCapture{"kzt_postCapture"};
    };
    struct Impl;  // the bodies (in the .cpp)
};

// The window's visible view-controller list (UIWindow(KZT)): weak references in order of
// appearance; the controllers still alive, in order; the last is the visible one.
struct UIWindow_KZTVisibleControllers {
    struct sel {
        static inline const objc::Sel<Ref<NSPointerArray>()> kzt_visibleViewControllersPointers{
            "kzt_visibleViewControllersPointers"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_visibleViewControllers{"kzt_visibleViewControllers"};
    };
    struct Impl;  // the bodies (in the .cpp)
};
