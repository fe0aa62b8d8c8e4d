// UIWindow(VantoraScreenshot): the screenshots of a runner's "TAKE_SCREENSHOT" command, one per
// device of the request's device list (or one without a device for an empty or absent list).
//
// For each device the window emulates it: the toolkit answers the device's safe-area insets,
// status-bar height and scene bounds (UIWindow_Vantora::currentDeviceInfo, set only when the device's
// model is not the running one), the window takes the device's logical size, the capture waits the
// request's wait and takes the screenshot; a device without data for the window's orientation or
// without a display size gets a result holding a KZTDeviceInfoError instead, and the next device
// follows. With a device list every screenshot is a window screenshot; without one, a request asking
// for the full page in the "SCROLL" stitch mode gets the stitched full page (at most the rendering
// information's whole-number "maxImageHeight", else 15000, and never more than a bitmap can hold).
// Each screenshot is cut to the request's region, written to the screenshot directory and given the
// regions of the request's selectors. At the end the window has its frame back, is no longer
// capturing, and no device is emulated, whatever happened.
//
// Each device starts from the screen as the command found it, whatever devices came before it: the
// window's frame and each of its scroll views' offsets and adjusted insets are noted at the start
// (the scroll views of table and collection cells, headers and footers left out: they belong to the
// rows they are given). Under the device, once the window has its size, every noted scroll view is
// placed at the distance from its adjusted inset it had (a list at rest shows its first row under the
// device's bar; a paging view stays on its page; one that was within its scrollable range stays
// within it); a large title keeps its state, since the toolkit's bar follows a content that a new
// geometry did not move. After each device, whether it succeeded or not, and at the end, the window
// goes back to its frame and every noted scroll view to its offset, with no device emulated.
//
// The stitch mode: the request's, else "RESIZE" when the classic pre-capture step resized the window,
// else "SCROLL" when the window is suitable for scroll and stitch, else "RESIZE". The wait: the
// request's (at most KZTMaxWaitMilliseconds), or 300 ms when it is 0 and the scroll root sits in a
// web view or is the embedded engine's.
//
//   captureScreenshotWith:renderingInfo:completionHandler:  (message) returns at once; the block runs
//       once, on the main queue, with the results. A capture asked for while another screenshot
//       capture or a snapshot capture runs (KZTCaptureState.h) answers one result whose error says so.
//   captureScreenshot(window, request, renderingInfo)      the coroutine (main queue)
//   windowScreenshot(window)                               every window of the application but the
//       remote keyboard's, in window order, drawn at its own place into an image of the window's
//       size at one pixel per point
#pragma once

#include <functional>

#include "Foundation/Task.h"
#include "Requests/VantoraSnapshotInfo.h"
#include "UIKit/UIWindow.h"

using KZTScreenshotResultsHandler = std::function<void(NSArray* results)>;

// The error domain of a screenshot capture that could not be made, and its codes.
extern OBJC_EXPORT NSString* const KZTScreenshotErrorDomain;  // "KZTScreenshot"
enum KZTScreenshotErrorCode : long {
    KZTScreenshotErrorBusy = 1,         // "A capture is already running"
    KZTScreenshotErrorNoImage = 2,      // "The screenshot could not be made"
    KZTScreenshotErrorNotWritten = 3,   // "The screenshot could not be written"
    KZTScreenshotErrorInterrupted = 4,  // the wait before the screenshot was interrupted
};

// The full-page bound when the rendering information gives no whole number.
inline constexpr long KZTDefaultMaxImageHeight = 15000;

struct UIWindow_VantoraScreenshot {
    struct sel {
        static inline const objc::Sel<void(VantoraSnapshotInfo*, NSDictionary*, KZTScreenshotResultsHandler)>
            captureScreenshotWith{"captureScreenshotWith:renderingInfo:completionHandler:"};
    };

    static objc::Task<Ref<NSArray>> captureScreenshot(Ref<UIWindow> window, Ref<VantoraSnapshotInfo> request,
                                                      Ref<NSDictionary> renderingInfo);
    static objc::Task<Ref<UIImage>> windowScreenshot(Ref<UIWindow> window);
    // The full-page bound a rendering information gives.
    static long maxImageHeight(NSDictionary* renderingInfo);

    struct Impl;  // the bodies (in the .cpp)
};
