#include "Capture/UIWindow+VantoraScreenshot.h"
#include "Screenshots/VideoFreezer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

#include "Capture/KZTCaptureState.h"
#include "Capture/UIWindow+KZT.h"
#include "Capture/UIWindow+VantoraSuitability.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Devices/UIDevice+KZT.h"
#include "Packaging/Vantora_iOS_main.h"
#include "Requests/KZTCaptureScreenshotResult.h"
#include "Requests/KZTDeviceInfoError.h"
#include "Requests/VantoraDeviceInfo+Emulation.h"
#include "Screenshots/KZTSelectorToRegionConverter.h"
#include "Screenshots/UIWindow+Vantora.h"
#include "Screenshots/VantoraFullpageScreenshotMaker.h"
#include "Support/KZTTaskSupport.h"
#include "Support/UIImage+VantoraCommon.h"
#include "Support/UIView+VantoraCommon.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITableViewCell.h"

NSString* const KZTScreenshotErrorDomain = "KZTScreenshot"_ns;

namespace {

using objc::Task;

// The wait before a screenshot of a web view's or the embedded engine's content, when the request
// names none.
constexpr uint64_t kSlowContentWaitMilliseconds = 300;

bool isMode(const Ref<NSString>& mode, NSString* constant) { return mode && mode->isEqualToString(constant); }

Ref<NSError> screenshotError(long code, std::string_view message) {
    return NSError::errorWithDescription(KZTScreenshotErrorDomain, code, message);
}

Ref<KZTCaptureScreenshotResult> errorResult(const Ref<NSError>& error) {
    return KZTCaptureScreenshotResult::resultWithError(error.get());
}

// Where one scroll view of the capturing window stood when the command came: its offset, the
// adjusted inset and bounds' size it stood in, and whether it lay within its scrollable range.
struct FoundPlace {
    Weak<UIScrollView> view;
    CGPoint offset{};
    UIEdgeInsets adjusted{};
    CGSize size{};
    bool paging = false, withinX = false, withinY = false;
};

// The offset's lowest and highest values on one axis (the inset before, the inset after the content).
std::pair<double, double> rangeOf(double before, double content, double after, double viewport) {
    return {-before, std::max(-before, content + after - viewport)};
}
bool within(double value, std::pair<double, double> range) {
    constexpr double kTolerance = 0.5;
    return value >= range.first - kTolerance && value <= range.second + kTolerance;
}

// Whether the view lies in a table's or a collection's reusable view (a cell, a header or a
// footer): what it shows, and where its scroll views stand, belongs to the row it is given.
bool inReusableView(UIView* view, UIWindow* window) {
    for (UIView* v = view->superview(); v && v != window; v = v->superview())
        if (objc::isKindOf<UITableViewCell>(v) || objc::isKindOf<UICollectionReusableView>(v) ||
            objc::isKindOf<UITableViewHeaderFooterView>(v))
            return true;
    return false;
}

void findPlaces(UIView* view, UIWindow* window, std::vector<FoundPlace>& out) {
    if (auto* scroll = objc::dyn<UIScrollView>(view); scroll && !inReusableView(scroll, window)) {
        FoundPlace place;
        place.view = scroll;
        place.offset = scroll->contentOffset();
        place.adjusted = scroll->adjustedContentInset();
        place.size = scroll->bounds().size;
        place.paging = objc::send(scroll, UIScrollView::sel::isPagingEnabled);
        CGSize content = scroll->contentSize();
        place.withinX = within(place.offset.x, rangeOf(place.adjusted.left, content.width, place.adjusted.right, place.size.width));
        place.withinY = within(place.offset.y, rangeOf(place.adjusted.top, content.height, place.adjusted.bottom, place.size.height));
        out.push_back(place);
    }
    Ref<NSArray> subviews = view->subviews();
    if (subviews)
        for (auto* sub : subviews->of<UIView>())
            if (sub) findPlaces(sub, window, out);
}

// The screen as the command found it: the window's frame and where its scroll views stood (those
// of reusable views left out). A device's screenshot starts from it, and the screen goes back to it
// after each device and at the end, so that no device sees what an earlier one left.
struct FoundScreen {
    CGRect frame = CGRectNull;
    std::vector<FoundPlace> places;
};

FoundScreen findScreen(UIWindow* window, CGRect frame) {
    FoundScreen found;
    found.frame = frame;
    findPlaces(window, window, found.places);
    return found;
}

// Lays the window out again from its top, its safe areas worked out anew: a device emulated (or no
// longer) changes them without changing the window's frame.
void layOutAnew(UIWindow* window) {
    window->setNeedsUpdateConstraints();
    window->setNeedsLayout();
    window->layoutIfNeeded();
}

// One axis of a found place under the geometry that holds now: the same distance from the start of
// the scrollable range (a paging view: the same page), kept within the range when it was within.
double placedOn(double offset, double before, double size, double nowBefore, double nowAfter, double nowSize,
                double nowContent, bool paging, bool wasWithin) {
    double placed = offset + before - nowBefore;
    if (paging && size > 0 && nowSize > 0) placed = std::round((offset + before) / size) * nowSize - nowBefore;
    if (!wasWithin) return placed;
    auto range = rangeOf(nowBefore, nowContent, nowAfter, nowSize);
    return std::clamp(placed, range.first, range.second);
}

// Every found scroll view placed, under the device's geometry, as it stood under the running one: a
// list shows under the device's bar the content it showed under the running device's.
void placeAsFound(UIWindow* window, const FoundScreen& found) {
    for (const FoundPlace& place : found.places) {
        Ref<UIScrollView> view = place.view.lock();
        if (!view || view->window() != window) continue;
        UIEdgeInsets now = view->adjustedContentInset();
        CGSize size = view->bounds().size, content = view->contentSize();
        CGPoint wanted = CGPointMake(
            placedOn(place.offset.x, place.adjusted.left, place.size.width, now.left, now.right, size.width, content.width,
                     place.paging, place.withinX),
            placedOn(place.offset.y, place.adjusted.top, place.size.height, now.top, now.bottom, size.height, content.height,
                     place.paging, place.withinY));
        if (!CGPointEqualToPoint(wanted, view->contentOffset())) view->setContentOffset(wanted, false);
    }
    window->layoutIfNeeded();
}

// The screen as the command found it: no device emulated, the window at its frame, every found
// scroll view at its offset.
void putBack(UIWindow* window, const FoundScreen& found) {
    bool emulated = UIWindow_Vantora::currentDeviceInfo() != nullptr;
    UIWindow_Vantora::setCurrentDeviceInfo(nil);
    bool resized = !CGRectIsNull(found.frame) && objc::send(window, UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, found.frame);
    if (emulated && !resized) layOutAnew(window);
    for (const FoundPlace& place : found.places) {
        Ref<UIScrollView> view = place.view.lock();
        if (view && view->window() == window && !CGPointEqualToPoint(view->contentOffset(), place.offset))
            view->setContentOffset(place.offset, false);
    }
    window->layoutIfNeeded();
}

// What one call settles once and shares with its screenshots.
struct Call {
    Ref<UIWindow> window;
    Ref<VantoraSnapshotInfo> request;
    Ref<NSDictionary> rendering;
    std::optional<Ref<NSString>> mode;
    std::optional<uint64_t> wait;
    bool fullPage = false;
    long orientation = 1;
    FoundScreen found;

    Ref<NSString> stitchMode() {
        if (!mode) {
            if (Ref<NSString> asked = request->stitchMode()) mode = asked;
            else if (objc::send(window.get(), UIWindow_KZT::sel::kzt_isResizedOnPreCapture)) mode = Ref<NSString>(VantoraStitchModeResize);
            else if (UIWindow_VantoraSuitability::isSuitableForScrollAndStitch(window.get(), request.get()))
                mode = Ref<NSString>(VantoraStitchModeScroll);
            else mode = Ref<NSString>(VantoraStitchModeResize);
        }
        return *mode;
    }
    uint64_t waitBeforeCapture() {
        if (!wait) {
            uint64_t asked = std::min(request->waitBeforeCapture(), KZTMaxWaitMilliseconds);
            if (asked == 0) {
                Ref<UIScrollView> root = objc::send(window.get(), UIWindow_SDKClassicFlow::sel::kzt_scrollRootElement);
                Class web = objc::objc_getClass("WKWebView");
                UIView* superview = root ? root->superview() : nullptr;
                bool slow = root && ((web && superview && objc::isKindOf(superview, web)) ||
                                     objc::send(root.get(), UIView_VantoraCommon::sel::vantora_isEngineScrollView));
                if (slow) asked = kSlowContentWaitMilliseconds;
            }
            wait = asked;
        }
        return *wait;
    }
};
using CallRef = std::shared_ptr<Call>;

Ref<UIImage> cropToRegion(UIWindow* window, UIImage* image, VantoraSnapshotInfo* request) {
    Ref<UIImage> kept(image);
    Ref<KZTCommonSelector> region = request->region();
    if (!region || !image) return kept;
    Ref<NSObject> answer = KZTSelectorToRegionConverter::regionFromSelector(region.get(), window);
    auto* list = objc::dyn<NSArray>(answer.get());
    if (!list || list->count() != 4) return kept;
    double v[4];
    for (unsigned long i = 0; i < 4; ++i) {
        auto* number = objc::dyn<NSNumber>(list->objectAtIndex(i));
        if (!number) return kept;
        v[i] = number->doubleValue();
    }
    Ref<UIImage> cut = vantora_cropRect(image, CGRectMake(v[0], v[1], v[2], v[3]));
    return cut ? cut : kept;
}

Task<Ref<KZTCaptureScreenshotResult>> takeScreenshot(CallRef c, Ref<NSString> model) {
    UIWindow* window = c->window.get();
    Ref<UIImage> image;
    if (c->fullPage && isMode(c->stitchMode(), VantoraStitchModeScroll)) {
        Ref<UIScrollView> root = objc::send(window, UIWindow_SDKClassicFlow::sel::kzt_scrollRootElement);
        image = co_await KZTAwait(VantoraFullpageScreenshotMaker::screenshot(
            c->window, root, static_cast<long>(c->request->topOverlap()), static_cast<long>(c->request->bottomOverlap()),
            UIWindow_VantoraScreenshot::maxImageHeight(c->rendering.get()), c->waitBeforeCapture()));
    } else {
        image = co_await KZTAwait(UIWindow_VantoraScreenshot::windowScreenshot(c->window));
    }
    if (!image) co_return errorResult(screenshotError(KZTScreenshotErrorNoImage, "The screenshot could not be made"));
    image = cropToRegion(window, image.get(), c->request.get());

    Ref<NSString> name = c->request->name();
    if (!name) name = objc::send(window, UIWindow_KZT::sel::kzt_visibleViewControllerName);
    UIWindowScene* scene = window->windowScene();
    Ref<UITraitCollection> traits = scene ? scene->traitCollection() : nil;
    Ref<NSURL> url = Vantora_iOS_main::sharedKZT()->dumpScreenshot(image.get(), name.get(), model.get(), c->orientation, traits.get());
    if (!url) co_return errorResult(screenshotError(KZTScreenshotErrorNotWritten, "The screenshot could not be written"));

    Ref<NSArray> selectors = c->request->selectorsToFindRegionsFor();
    if (!selectors) selectors = NSArray::array();
    Ref<NSArray> regions = KZTSelectorToRegionConverter::regionsFromSelectors(selectors.get(), window);
    co_return KZTCaptureScreenshotResult::resultWith(image.get(), url.get(), regions.get());
}

Ref<NSError> errorOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return screenshotError(KZTScreenshotErrorInterrupted, e.what());
    } catch (...) {
        return screenshotError(KZTScreenshotErrorInterrupted, "The screenshot was interrupted");
    }
}

Ref<KZTCaptureScreenshotResult> failedDevice(Call& c, VantoraDeviceInfo* device, NSError* error) {
    putBack(c.window.get(), c.found);
    Ref<KZTCaptureScreenshotResult> result = KZTCaptureScreenshotResult::resultWithError(error);
    result->setDeviceInfo(Ref<VantoraDeviceInfo>(device));
    return result;
}

Task<Ref<KZTCaptureScreenshotResult>> oneDevice(CallRef c, Ref<VantoraDeviceInfo> device) {
    using E = VantoraDeviceInfo_Emulation;
    if (!E::dataFor(device.get(), c->orientation)) {
        Ref<KZTDeviceInfoError> error = KZTDeviceInfoError::noDataForOrientation(c->orientation);
        co_return failedDevice(*c, device.get(), error.get());
    }
    std::optional<CGSize> size = E::displaySizeFor(device.get(), c->orientation);
    if (!size) {
        Ref<KZTDeviceInfoError> error = KZTDeviceInfoError::noDeviceSize();
        co_return failedDevice(*c, device.get(), error.get());
    }
    // The device starts from the screen as the command found it, whatever an earlier step left.
    UIWindow* window = c->window.get();
    putBack(window, c->found);
    Ref<NSString> model = E::model(device.get());
    Ref<NSString> running = kzt_modelIdentifier();
    bool emulated = !model->isEqualToString(running ? running.get() : ""_ns);
    if (emulated) UIWindow_Vantora::setCurrentDeviceInfo(device);
    bool resized = objc::send(window, UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, CGRectMake(0, 0, size->width, size->height));
    if (emulated && !resized) layOutAnew(window);
    placeAsFound(window, c->found);
    std::exception_ptr failure;
    Ref<KZTCaptureScreenshotResult> result;
    try {
        co_await KZTSleepMilliseconds(c->waitBeforeCapture());
        result = co_await KZTAwait(takeScreenshot(c, model));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Ref<NSError> error = errorOf(failure);
        co_return failedDevice(*c, device.get(), error.get());
    }
    result->setDeviceInfo(device);
    putBack(window, c->found);
    co_return result;
}

void endCapture(Call& c) {
    UIWindow* window = c.window.get();
    UIWindow_Vantora::setCurrentDeviceInfo(nil);
    objc::send(window, UIWindow_SDKClassicFlow::sel::kzt_postCaptureScreenshot);
    // The window at its kzt_originalFrame (the frame noted at the start), its scroll views where they were.
    putBack(window, c.found);
    objc::send(window, UIWindow_KZT::sel::setKzt_capturing, false);
    objc::send(window, UIWindow_KZT::sel::setKzt_originalFrame, CGRectNull);
}

Task<void> answer(Ref<UIWindow> window, Ref<VantoraSnapshotInfo> request, Ref<NSDictionary> rendering,
                  KZTScreenshotResultsHandler handler) {
    Ref<NSArray> results = co_await KZTAwait(UIWindow_VantoraScreenshot::captureScreenshot(window, request, rendering));
    if (handler) handler(results.get());
}

}  // namespace

long UIWindow_VantoraScreenshot::maxImageHeight(NSDictionary* renderingInfo) {
    auto* number = renderingInfo ? objc::dyn<NSNumber>(renderingInfo->objectForKey("maxImageHeight"_ns)) : nullptr;
    if (!number || number->isBoolean()) return KZTDefaultMaxImageHeight;
    double value = number->doubleValue();
    if (!std::isfinite(value) || value != std::trunc(value)) return KZTDefaultMaxImageHeight;
    // Whole numbers are taken, within what a bitmap can hold.
    return static_cast<long>(std::clamp(value, 0.0, static_cast<double>(KZTMaxFullPageHeight)));
}

namespace {

Ref<UIImage> drawWindows(const Ref<UIWindow>& window) {
    CGSize size = window->bounds().size;
    UIGraphicsBeginImageContextWithOptions(size, false, 1.0);
    struct EndContext {
        ~EndContext() { UIGraphicsEndImageContext(); }
    } end;
    Class keyboard = objc::objc_getClass("UIRemoteKeyboardWindow");
    Ref<NSArray> windows = UIApplication::sharedApplication()->windows();
    if (windows)
        for (auto* each : windows->of<UIWindow>()) {
            if (!each || (keyboard && objc::object_getClass(each) == keyboard)) continue;
            // Each window at its own place relative to the captured one, never stretched over it.
            CGRect place = each == window.get() ? CGRectMake(0, 0, size.width, size.height)
                                                : CGRectOffset(each->frame(), -window->frame().origin.x, -window->frame().origin.y);
            objc::send(each, UIView::sel::drawViewHierarchyInRect_afterScreenUpdates, place, true);
        }
    return UIGraphicsGetImageFromCurrentImageContext();
}

}  // namespace

// The drawing of every window into an image of the captured window's size, with the videos under
// the captured window held at their start meanwhile (resumed also when the drawing fails).
Task<Ref<UIImage>> UIWindow_VantoraScreenshot::windowScreenshot(Ref<UIWindow> window) {
    // Not a coroutine itself: a lambda with owning captures inside a co_await is destroyed twice.
    return KZTWithVideosFrozen<Ref<UIImage>>(window, [window]() -> Task<Ref<UIImage>> { co_return drawWindows(window); });
}

Task<Ref<NSArray>> UIWindow_VantoraScreenshot::captureScreenshot(Ref<UIWindow> window, Ref<VantoraSnapshotInfo> request,
                                                                 Ref<NSDictionary> renderingInfo) {
    auto results = NSMutableArray::array();
    if (!KZTCaptureState::setRunning(true)) {
        results->addObject(errorResult(screenshotError(KZTScreenshotErrorBusy, "A capture is already running")));
        co_return results;
    }
    auto c = std::make_shared<Call>();
    c->window = window;
    c->request = request ? request : VantoraSnapshotInfo::new_();
    c->rendering = renderingInfo;
    UIWindow* w = window.get();

    objc::send(w, UIWindow_KZT::sel::setKzt_capturing, true);
    CGRect saved = objc::send(w, UIWindow_KZT::sel::kzt_originalFrame);
    objc::send(w, UIWindow_KZT::sel::setKzt_originalFrame, CGRectIsNull(saved) ? w->frame() : saved);
    c->found = findScreen(w, objc::send(w, UIWindow_KZT::sel::kzt_originalFrame));
    std::exception_ptr failure;
    try {
        CGRect content = objc::send(w, UIWindow_KZT::sel::kzt_fullVerticalContentFrame);
        if (c->request->fully() && !objc::send(w, UIWindow_KZT::sel::kzt_isResizedOnPreCapture) &&
            isMode(c->stitchMode(), VantoraStitchModeResize)) {
            objc::send(w, UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, content);
            try {
                co_await KZTSleepMilliseconds(c->waitBeforeCapture());
            } catch (const objc::CancellationError&) {
                // An interrupted wait here is no failure: the screenshots follow.
            }
        }
        UIWindowScene* scene = w->windowScene();
        c->orientation = scene ? scene->interfaceOrientation() : 1;
        c->fullPage = c->request->fully();
        Ref<NSArray> devices = c->request->deviceList();
        if (devices && devices->count() > 0) {
            c->fullPage = false;
            for (auto* device : devices->of<VantoraDeviceInfo>()) {
                if (!device) continue;
                Ref<KZTCaptureScreenshotResult> result = co_await KZTAwait(oneDevice(c, Ref<VantoraDeviceInfo>(device)));
                results->addObject(result);
            }
        } else {
            Ref<KZTCaptureScreenshotResult> result = co_await KZTAwait(takeScreenshot(c, nil));
            results->addObject(result);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    endCapture(*c);
    KZTCaptureState::setRunning(false);
    if (failure) results->addObject(errorResult(errorOf(failure)));
    co_return results;
}

struct UIWindow_VantoraScreenshot::Impl {
    static void captureScreenshotWith(UIWindow* self, VantoraSnapshotInfo* request, NSDictionary* renderingInfo,
                                      KZTScreenshotResultsHandler completion) {
        objc::detach(answer(Ref<UIWindow>(self), Ref<VantoraSnapshotInfo>(request), Ref<NSDictionary>(renderingInfo),
                            std::move(completion)));
    }
};

OBJC_CATEGORY(UIWindow, VantoraScreenshot) {
    using Impl = UIWindow_VantoraScreenshot::Impl;
    using sel = UIWindow_VantoraScreenshot::sel;
    objc::methods(cls, {
        OBJC_METHOD(captureScreenshotWith),
    });
}
