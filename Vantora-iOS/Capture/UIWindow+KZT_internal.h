// UIWindow(KZT)'s bodies, shared by its files: the hooks and window state (UIWindow+KZT.cpp), the
// capture driver (UIWindow+KZTCapture.cpp), the content frame (UIWindow+KZTContentFrame.cpp), the
// per-resolution documents (UIWindow+KZTResolutions.cpp) and the emulated-device queries with the
// single-screenshot capture (UIWindow+KZTScreenshot.cpp).
#pragma once

#include "Capture/UIWindow+KZT.h"

// Bodies for methods of UIWindow, written as static functions: the window, or the class for a
// class method, comes in as the first parameter. Per-window state goes through the accessor pairs
// below, not through fields here.
struct UIWindow_KZT::Impl {
    // Hooks and state (UIWindow+KZT.cpp).
    static inline objc::Imp<void()> previousBecomeKeyWindow;
    // These are inline statics, so the files that include this header share one copy of each
    // stored implementation.
    static inline objc::Imp<void()> previousResignKeyWindow;
    static inline objc::Imp<void(bool)> previousSetHidden;
    static inline objc::Imp<void(NSObject*)> previousSetWindowScene;
    static inline objc::Imp<Ref<NSArray>()> previousKeyCommands;
    static void becomeKeyWindow(UIWindow* self);
    static void resignKeyWindow(UIWindow* self);
    static void setHidden(UIWindow* self, bool hidden);
    static void setWindowScene(UIWindow* self, NSObject* scene);
    static Ref<NSArray> keyCommands(UIWindow* self);
    // On from the start of a single-screenshot capture until its completion has put the frame
    // back.
    static bool kzt_capturing(UIWindow* self);
    static void setKzt_capturing(UIWindow* self, bool on);
    // While on, the content frame leaves out vertical scroll views that have empty bottom space.
    static bool kzt_isSnapshot(UIWindow* self);
    static void setKzt_isSnapshot(UIWindow* self, bool on);
    // Written by each resize that changes the frame: true when the resulting height is within one
    // point of the cap.
    static bool kzt_isMaxHeight(UIWindow* self);
    static void setKzt_isMaxHeight(UIWindow* self, bool on);
    // The frame to return to after a capture, or CGRectNull when none is saved. The pre-capture
    // step or the screenshot capture saves it, whichever comes first, and the capture's completion
    // clears it.
    static CGRect kzt_originalFrame(UIWindow* self);
    static void setKzt_originalFrame(UIWindow* self, CGRect frame);
    // Set when an offscreen selector made the pre-capture step enlarge the window, so that the
    // screenshot capture does not resize it again.
    static bool kzt_isResizedOnPreCapture(UIWindow* self);
    static void setKzt_isResizedOnPreCapture(UIWindow* self, bool on);
    static Ref<NSObject> kzt_userScreenshotObserver(UIWindow* self);
    static void kzt_setUpVantoraViewAndGestures(UIWindow* self);
    static void kzt_tearDownVantoraViewAndGestures(UIWindow* self);
    static void kzt_userDidTakeScreenshot(UIWindow* self, NSNotification* notification);
    static Ref<NSArray> kzt_keyCommands(UIWindow* self);
    static void kzt_manualAction(UIWindow* self);
    static bool kzt_shouldSkipSerialization(UIWindow* self);
    static Ref<NSArray> kzt_propertyDescriptions(Class self);
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object);
    static void registerState(Class cls);

    // Capture (UIWindow+KZTCapture.cpp).
    static void kzt_captureWithSnapshotInfo_completionHandler(UIWindow* self, VantoraSnapshotInfo* info,
                                                              KZTCaptureCompletion completion);
    static void kzt_captureWithSnapshotInfo_snapshotName_fullScrollScreenshot_completionHandler(
        UIWindow* self, VantoraSnapshotInfo* info, NSString* name, UIImage* fullScrollScreenshot,
        KZTCaptureCompletion completion);
    static void kzt_captureWithCompletionHandler(UIWindow* self, KZTCaptureCompletion completion);
    static Ref<NSString> kzt_visibleViewControllerName(UIWindow* self);
    static bool kzt_isCaptureRunning(Class self);
    static void registerCapture(Class cls);

    // Content frame (UIWindow+KZTContentFrame.cpp).
    static CGRect kzt_fullContentFrame(UIWindow* self);
    // Not a plain getter: it recomputes the content frame and so replaces the process-wide lists
    // and root.
    static CGRect kzt_fullVerticalContentFrame(UIWindow* self);
    static double kzt_maxWindowHeight(Class self);
    // Returns false, with nothing changed, when the window already has the wanted frame. Otherwise
    // the height is capped and the window is laid out before it returns true.
    static bool kzt_resizeWindowIfNeeded(UIWindow* self, CGRect wanted);
    static void kzt_scrollToTopIfNeeded(UIWindow* self);
    // Like kzt_scrollToTopIfNeeded, it ignores its window and acts on the scroll views of the last
    // content frame.
    static void kzt_restoreOffsetsIfNeeded(UIWindow* self);
    static void registerContentFrame(Class cls);

    // Per-resolution documents (UIWindow+KZTResolutions.cpp).
    static Ref<NSDictionary> kzt_lightweightPropertiesFor_rootScrollElement(UIWindow* self, NSArray* resolutions,
                                                                           UIScrollView* root);
    // Describes the window at its present size, without resizing it.
    static Ref<NSDictionary> kzt_frameAndBoundsProperties(UIWindow* self);
    static void registerResolutions(Class cls);

    // Emulated-device queries and the single-screenshot capture (UIWindow+KZTScreenshot.cpp).
    static void vantora_multiViewportSupport(Class self);
    static void kzt_captureScreenshotWithSnapshotInfo_renderInfo_completion(UIWindow* self, VantoraSnapshotInfo* info,
                                                                          NSDictionary* renderInfo,
                                                                          std::function<void(id)> completion);
    // The completion may run before this returns, or later when the capture scrolls or waits for
    // players.
    static void kzt_takeScreenshotAndCropIfNeeded_maxImageHeight_completion(UIWindow* self, VantoraSnapshotInfo* info,
                                                                          long maxImageHeight,
                                                                          std::function<void(UIImage*)> completion);
    // Gives back the image it was handed when there is no region or the region cannot be cut.
    static Ref<UIImage> kzt_cropScreenshotIfNeeded_snapshotInfo(UIWindow* self, UIImage* image, VantoraSnapshotInfo* info);
    static Ref<UIScrollView> kzt_scrollViewFromScrollRootElementSelector(UIWindow* self, id selector);
    static void registerScreenshot(Class cls);
};

// The process-wide state of the last content frame (UIWindow+KZTContentFrame.cpp): the scroll root
// and the vertical and horizontal scroll views it met, all held weakly.
namespace kzt::window {
// Null before the first content frame, when no scroll view reached below the window, or once the
// chosen view is gone.
Ref<UIScrollView> scrollRoot();
// Both lists are built anew at each call, holding strong references to the views still alive. A
// later content frame does not change a list already returned.
std::vector<Ref<UIScrollView>> verticalScrollViews();
std::vector<Ref<UIScrollView>> horizontalScrollViews();
}  // namespace kzt::window
