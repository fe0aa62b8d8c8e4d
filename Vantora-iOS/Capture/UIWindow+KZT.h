// UIWindow(KZT): the library follows the application's windows and captures them.
//
// Hooks (installed at load, each calling the platform's implementation after the library's step):
//   becomeKeyWindow    attaches the command view, the switches and the device-screenshot observer
//                      (user windows only), then the helper overlay (every window)
//   resignKeyWindow    removes the device-screenshot observer and the overlay; the command view stays
//   setHidden:         a user window with a scene, not key, being shown, gets both set-ups
//   setWindowScene:    a visible user window, not key, getting a scene without holding the command
//                      view, gets both set-ups
//   keyCommands        with MARQUEE_DIR set at load: the app's commands, then Control-"§" and
//                      Control-Shift-"s", both starting a local capture
//   and the three emulated-device queries (vantora_multiViewportSupport).
// Switches applied at every attachment: KZT_DISABLE_ANIMATIONS=YES turns view animations off,
// KZT_DISABLE_SOFTWARE_KEYBOARD=YES gives the active input modes no hardware layout and new text
// fields empty input and accessory views. A device screenshot starts a local capture when the
// library was inserted (DYLD_INSERT_LIBRARIES names Vantora_iOS), VANTORA_API_KEY or MARQUEE_DIR is
// set.
//
// Capture (UIWindow+KZTCapture.cpp): kzt_captureWithSnapshotInfo:completionHandler: turns a request
// into packages: the stitch mode (STITCH_MODE overrides the request's) and the snapshot name (the
// request's, else the visible controller's title or class name); a full-page screenshot first unless
// the mode is "RESIZE"; the viewport screenshot; with MARQUEE_DIR and KZT_SCREENSHOT_ONLY=YES only
// that screenshot's file. Otherwise the pre-capture notification, the command view out of the window,
// the window resized to its content (unless "SCROLL"), then one package after the request's wait, or
// with a scroll root and a mode other than "RESIZE" one package per scroll step (each step announced
// with its own pre-capture notification). The window's frame, the constraints a resize changed and the
// command view are put back on every road, failures included, before the completion runs (once, on the
// main thread) with the package addresses, their file names, the first package's metadata and, when no
// package could be made, an error. One capture at a time in the process: a capture asked for while
// another runs is refused at once with an error and changes nothing (also a call of the driver proper,
// kzt_captureWithSnapshotInfo:snapshotName:fullScrollScreenshot:completionHandler:, from elsewhere than
// the entry, which hands it the turn it took). A failed capture hands over no package: the steps it
// made before it failed are removed, as is a package that completes after its capture ended.
// A capture always ends, whatever the app does meanwhile: a scrolled capture makes at most as many
// steps as viewports fit the full page's maximum image height (15000 points), and never more than
// kKZTMaxScrolledSteps; when its scroll root leaves the window (the screen was popped or replaced)
// it ends with the error KZTCaptureErrorScreenGone; and when no step of it moves on within
// kKZTCaptureProgressSeconds plus three times the request's wait, it ends with KZTCaptureErrorTimedOut.
// Nor does a capture hold the app's end: once the main run loop is asked to stop (the app is ending,
// objc::runloop::stopPending), it gives way between two of its steps on the main thread (and each
// resolution of the other devices' documents, and its wait for the package's work off the main
// thread, is such a step) and ends with KZTCaptureErrorAppEnding, so that the loop ends at once.
// Each of these ends puts the window back as any other.
//
// Content frame (UIWindow+KZTContentFrame.cpp): kzt_fullContentFrame grows the window's frame by the
// content of its vertical scroll views and chooses the scroll root; kzt_resizeWindowIfNeeded: sets a
// frame with the height capped at 8192 pixels (kzt_maxWindowHeight points), scrolling tall views to
// the top first and putting recorded offsets back when the window gets shorter.
//
// Resolutions (UIWindow+KZTResolutions.cpp): the frames document and the lightweight documents of the
// screen at other device sizes ("<width>x<height>" -> JSON bytes).
#pragma once

#include <functional>

#include "Foundation/NSDictionary.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSValue.h"
#include "Requests/VantoraSnapshotInfo.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIWindow.h"

// (package file URLs, package file names, metadata of the first package or nil, error or nil). The
// error says why no package was made (a refused or failed capture); the lists are then empty.
using KZTCaptureCompletion = std::function<void(NSArray* packageURLs, NSArray* fileNames, NSDictionary* metadata, NSError* error)>;

// The bounds of a capture that the app keeps busy (see above).
inline constexpr unsigned long kKZTMaxScrolledSteps = 100;
inline constexpr double kKZTCaptureProgressSeconds = 90;

// The error domain of refused and failed captures, and its codes.
extern OBJC_EXPORT NSString* const KZTCaptureErrorDomain;  // "KZTCapture"
enum KZTCaptureErrorCode : long {
    KZTCaptureErrorAlreadyRunning = 1,  // "A capture is already running"
    KZTCaptureErrorPackageFailed = 2,   // the packaging's failure message
    KZTCaptureErrorScreenGone = 3,      // "The screen being captured left the window"
    KZTCaptureErrorTimedOut = 4,        // "The capture made no progress within %g s"
    KZTCaptureErrorAppEnding = 5,       // "The app is ending"
};

struct UIWindow_KZT {
    struct sel {
        // Window state (associated values).
        static inline const objc::Sel<bool()> kzt_capturing{"kzt_capturing"};
        static inline const objc::Sel<void(bool)> setKzt_capturing{"setKzt_capturing:"};
        static inline const objc::Sel<bool()> kzt_isSnapshot{"kzt_isSnapshot"};
        static inline const objc::Sel<void(bool)> setKzt_isSnapshot{"setKzt_isSnapshot:"};
        static inline const objc::Sel<bool()> kzt_isMaxHeight{"kzt_isMaxHeight"};
        static inline const objc::Sel<void(bool)> setKzt_isMaxHeight{"setKzt_isMaxHeight:"};
        static inline const objc::Sel<CGRect()> kzt_originalFrame{"kzt_originalFrame"};
        static inline const objc::Sel<void(CGRect)> setKzt_originalFrame{"setKzt_originalFrame:"};
        static inline const objc::Sel<bool()> kzt_isResizedOnPreCapture{"kzt_isResizedOnPreCapture"};
        static inline const objc::Sel<void(bool)> setKzt_isResizedOnPreCapture{"setKzt_isResizedOnPreCapture:"};
        static inline const objc::Sel<Ref<NSObject>()> kzt_userScreenshotObserver{"kzt_userScreenshotObserver"};

        // Attachment and local triggers.
        static inline const objc::Sel<void()> kzt_setUpVantoraViewAndGestures{"kzt_setUpVantoraViewAndGestures"};
        static inline const objc::Sel<void()> kzt_tearDownVantoraViewAndGestures{"kzt_tearDownVantoraViewAndGestures"};
        static inline const objc::Sel<void(NSNotification*)> kzt_userDidTakeScreenshot{"kzt_userDidTakeScreenshot:"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_keyCommands{"kzt_keyCommands"};
        static inline const objc::Sel<void()> kzt_manualAction{"kzt_manualAction"};

        // Capture.
        static inline const objc::Sel<void(VantoraSnapshotInfo*, KZTCaptureCompletion)> kzt_captureWithSnapshotInfo_completionHandler{
            "kzt_captureWithSnapshotInfo:completionHandler:"};
        static inline const objc::Sel<void(VantoraSnapshotInfo*, NSString*, UIImage*, KZTCaptureCompletion)>
            kzt_captureWithSnapshotInfo_snapshotName_fullScrollScreenshot_completionHandler{
                "kzt_captureWithSnapshotInfo:snapshotName:fullScrollScreenshot:completionHandler:"};
        static inline const objc::Sel<void(KZTCaptureCompletion)> kzt_captureWithCompletionHandler{
            "kzt_captureWithCompletionHandler:"};
        static inline const objc::Sel<Ref<NSString>()> kzt_visibleViewControllerName{"kzt_visibleViewControllerName"};
        // Class operation: whether a capture runs in the process now.
        static inline const objc::Sel<bool()> kzt_isCaptureRunning{"kzt_isCaptureRunning"};

        // Content frame and resizing.
        static inline const objc::Sel<CGRect()> kzt_fullContentFrame{"kzt_fullContentFrame"};
        static inline const objc::Sel<CGRect()> kzt_fullVerticalContentFrame{"kzt_fullVerticalContentFrame"};
        static inline const objc::Sel<double()> kzt_maxWindowHeight{"kzt_maxWindowHeight"};  // class operation
        static inline const objc::Sel<bool(CGRect)> kzt_resizeWindowIfNeeded{"kzt_resizeWindowIfNeeded:"};
        static inline const objc::Sel<void()> kzt_scrollToTopIfNeeded{"kzt_scrollToTopIfNeeded"};
        static inline const objc::Sel<void()> kzt_restoreOffsetsIfNeeded{"kzt_restoreOffsetsIfNeeded"};

        // Per-resolution documents: resolution indexes (numbers), scroll root or nil ->
        // "<width>x<height>" -> JSON bytes (those made before the app's end was asked for, when it
        // was meanwhile: objc::runloop::stopPending); the frames document of the window as it is.
        static inline const objc::Sel<Ref<NSDictionary>(NSArray*, UIScrollView*)> kzt_lightweightPropertiesFor_rootScrollElement{
            "kzt_lightweightPropertiesFor:rootScrollElement:"};
        static inline const objc::Sel<Ref<NSDictionary>()> kzt_frameAndBoundsProperties{"kzt_frameAndBoundsProperties"};

        // Emulated device queries (class operation, installed at load).
        static inline const objc::Sel<void()> vantora_multiViewportSupport{"vantora_multiViewportSupport"};

        // The single-screenshot capture (nothing in the library calls it; the runner's screenshot
        // command uses the per-device capture).
        static inline const objc::Sel<void(VantoraSnapshotInfo*, NSDictionary*, std::function<void(id result)>)>
            kzt_captureScreenshotWithSnapshotInfo_renderInfo_completion{
                "kzt_captureScreenshotWithSnapshotInfo:renderInfo:completion:"};
        static inline const objc::Sel<void(VantoraSnapshotInfo*, long, std::function<void(UIImage*)>)>
            kzt_takeScreenshotAndCropIfNeeded_maxImageHeight_completion{
                "kzt_takeScreenshotAndCropIfNeeded:maxImageHeight:completion:"};
        static inline const objc::Sel<Ref<UIImage>(UIImage*, VantoraSnapshotInfo*)> kzt_cropScreenshotIfNeeded_snapshotInfo{
            "kzt_cropScreenshotIfNeeded:snapshotInfo:"};
        static inline const objc::Sel<Ref<UIScrollView>(id)> kzt_scrollViewFromScrollRootElementSelector{
            "kzt_scrollViewFromScrollRootElementSelector:"};
    };
    struct Impl;  // the bodies (UIWindow+KZT_internal.h)
};

// UIWindow(SDKClassicFlow): the window prepared for screenshots with element regions, and the scroll
// root that the last content frame chose.
struct UIWindow_SDKClassicFlow {
    struct sel {
        static inline const objc::Sel<void(VantoraSnapshotInfo*)> kzt_preCaptureScreenshotWithSnapshotInfo{
            "kzt_preCaptureScreenshotWithSnapshotInfo:"};
        static inline const objc::Sel<void()> kzt_postCaptureScreenshot{"kzt_postCaptureScreenshot"};
        static inline const objc::Sel<Ref<UIScrollView>()> kzt_scrollRootElement{"kzt_scrollRootElement"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_verticalScrollViews{"kzt_verticalScrollViews"};
    };
    struct Impl;  // the bodies (in the .cpp)
};

// The window property the supplementary document describes.
extern OBJC_EXPORT NSString* const KZTIsMaxHeightPropertyName;  // "kztIsMaxHeight"
