// UIWindow(KZT): the capture driver. One request becomes one package of the window resized to its
// content, or one package per scroll step of its scroll root; the window is put back on every road.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "Capture/KZTCaptureState.h"
#include "Capture/KZTCommandViewSlot.h"
#include "Capture/UIWindow+KZT_internal.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Encoders/Lists/UIScrollView+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Encoders/Views/UIViewController+KZT.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/dispatch.h"
#include "Packaging/Vantora_iOS_main.h"
#include "Screenshots/UIScrollView+Scrollable.h"
#include "Screenshots/VideoFreezer.h"
#include "Support/KZTNotifications.h"
#include "Support/KZTTaskSupport.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIScene.h"

namespace {


// The tallest full-page screenshot a capture asks for.
constexpr long kFullPageMaxImageHeight = 15000;

bool environmentEquals(const char* name, std::string_view value) {
    const char* v = std::getenv(name);
    return v && value == v;
}

bool modeIs(const Ref<NSString>& mode, NSString* constant) { return mode && mode->isEqualToString(constant); }

Ref<NSError> captureError(long code, const Ref<NSString>& message) {
    return NSError::errorWithDescription(KZTCaptureErrorDomain, code, message ? message->utf8() : std::string());
}

// The resolutions of the per-resolution documents: phone sizes in portrait, pad sizes in portrait on
// a pad, none in landscape.
Ref<NSArray> resolutionsFor(long orientation) {
    auto list = NSMutableArray::array();
    if (orientation != 1 && orientation != 2) return list;
    bool pad = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
    if (pad) {
        for (long index : {10L, 11L, 12L, 14L, 15L, 16L}) list->addObject(NSNumber::numberWithInteger(index));
    } else {
        for (long index = 0; index <= 9; ++index) list->addObject(NSNumber::numberWithInteger(index));
    }
    return list;
}

// Every scroll view below the view (itself included), depth first.
template <class Step>
void forEachScrollView(UIView* view, const Step& step) {
    if (!view) return;
    if (auto* scrollView = objc::dyn<UIScrollView>(view)) step(scrollView);
    for (UIView* sub : view->subviews()->of<UIView>()) forEachScrollView(sub, step);
}

// What one capture keeps from its start to its end.
struct Capture {
    Ref<UIWindow> window;
    Ref<VantoraSnapshotInfo> info;
    Ref<NSString> mode;
    Ref<NSString> name;
    Ref<UIImage> fullScroll;
    KZTCaptureCompletion completion;
    Ref<Vantora_iOS_main> root;
    long orientation = 0;
    Ref<UITraitCollection> traits;
    Ref<UIImage> viewport;
    Ref<NSString> synopsis;
    CGRect originalFrame{};
    Ref<NSArray> resolutions;
    Ref<NSDictionary> frames;
    bool marquee = false;
    bool prepared = false;  // the window was changed and must be put back
    bool ended = false;
    // The scrolled road.
    CGRect stepFrame{};
    Ref<NSMutableArray> urls = NSMutableArray::array();
    Ref<NSMutableArray> names = NSMutableArray::array();
    Ref<NSMutableArray> metadata = NSMutableArray::array();
    Ref<NSString> lastFailure;
    unsigned long step = 0;
    Ref<NSTimer> watchdog;  // ends the capture when it makes no progress; invalidated at every step and at the end
    // The package asked for and not yet made: what its completion goes on with. The packaging's own
    // completion reaches it only through the capture, so a package that never completes holds nothing
    // of it once the capture has ended.
    Vantora_iOS_main::PackageCompletion awaiting;
    // The scroll walk's step waiting for that package (the walk is suspended until it is answered).
    KZTScrollStepReply pendingReply;
};
using CaptureRef = std::shared_ptr<Capture>;

// Packages nobody will be handed: those of a capture that failed, and one that completes after its
// capture ended. They are removed; what a capture hands its caller stays.
void discardPackages(NSArray* urls) {
    NSFileManager* files = NSFileManager::defaultManager();
    for (auto* url : urls->of<NSURL>()) {
        if (!url || !url->isFileURL()) continue;
        Ref<NSString> path = url->path();
        if (files->fileExistsAtPath(path) && files->removeItemAtPath(path, nullptr))
            NSLog("Vantora_iOS package of an ended capture removed: %@", path);
    }
}

// The completion to hand the packaging: goes on with `then` unless the capture ended meanwhile (the
// package is then nobody's and goes). Until then the capture keeps itself through `then`.
Vantora_iOS_main::PackageCompletion awaitPackage(const CaptureRef& c, Vantora_iOS_main::PackageCompletion then) {
    c->awaiting = std::move(then);
    return [weak = std::weak_ptr<Capture>(c)](NSURL* url, NSString* fileName, NSDictionary* metadata) {
        CaptureRef c = weak.lock();
        if (!c || !c->awaiting) {
            if (url) {
                Ref<NSArray> late = NSArray::of(url);
                discardPackages(late);
            }
            return;
        }
        Vantora_iOS_main::PackageCompletion then = std::move(c->awaiting);
        c->awaiting = nullptr;
        then(url, fileName, metadata);
    };
}

// The window's frame, the constraints a resize changed, the command view and the flags, back as they
// were; then the one completion call.
void end(const CaptureRef& c, NSError* error) {
    if (c->ended) return;
    c->ended = true;
    if (c->watchdog) c->watchdog->invalidate();
    c->watchdog = nil;
    // What waits for a package that will now never be used is let go: the suspended scroll walk is
    // told to stop (it puts its view back and ends), and the package's completion finds nothing.
    Vantora_iOS_main::PackageCompletion awaiting = std::move(c->awaiting);
    c->awaiting = nullptr;
    KZTScrollStepReply pendingReply = std::move(c->pendingReply);
    c->pendingReply = nullptr;
    UIWindow* window = c->window.get();
    if (c->prepared) {
        bool differed = !CGRectEqualToRect(window->frame(), c->originalFrame);
        objc::send(window, UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, c->originalFrame);
        objc::send(window, UIView_KZT::sel::kzt_restoreSubviewsConstraintsIfNeeded);
        if (differed)
            NSNotificationCenter::defaultCenter()->postNotificationName(KZTWindowDidResizeToOriginalFrameNotification, nil);
        // The offsets remembered at the start and the frames saved by resizes served every package;
        // they are this capture's only.
        forEachScrollView(window, [](UIScrollView* view) { objc::send(view, UIScrollView_KZT::sel::kzt_forgetCaptureState); });
        if (Ref<UIView> commandView = KZTCommandViewSlot::shared()) window->addSubview(commandView);
        objc::send(window, UIWindow_KZT::sel::setKzt_capturing, false);
    }
    KZTCaptureState::setRunning(false);
    Ref<NSDictionary> first = c->metadata->count() > 0 ? objc::dyn<NSDictionary>(c->metadata->objectAtIndex(0)) : nullptr;
    Ref<NSError> failure(error);
    if (!failure && c->urls->count() == 0)
        failure = captureError(KZTCaptureErrorPackageFailed, c->lastFailure ? c->lastFailure.get() : "No package was made"_ns);
    // A failed capture hands over none of its packages: the steps made before it failed go.
    if (failure) discardPackages(c->urls);
    if (c->completion) {
        Ref<NSArray> none = NSArray::array();
        if (failure) c->completion(none, none, nullptr, failure);
        else c->completion(c->urls, c->names, first, nullptr);
    }
    if (pendingReply) pendingReply(false);
}

void endWithException(const CaptureRef& c, const objc::Exception& e) {
    NSLog("Vantora_iOS capture failed, reason: %s", e.reason);
    Ref<NSError> error = captureError(KZTCaptureErrorPackageFailed, NSStr(e.reason));
    end(c, error);
}

// The capture moved on: a watchdog armed now ends it with an error unless it moves on again (or ends)
// within its bound, so that a capture answers whatever the app does meanwhile.
void progressed(const CaptureRef& c) {
    if (c->watchdog) c->watchdog->invalidate();
    double wait = static_cast<double>(KZTClampedWaitNanoseconds(c->info->waitBeforeCapture())) / NSEC_PER_SEC;
    double bound = kKZTCaptureProgressSeconds + 3 * wait;
    std::weak_ptr<Capture> weak = c;
    c->watchdog = NSTimer::scheduledTimerWithTimeInterval(bound, false, [weak, bound](NSTimer*) {
        CaptureRef c = weak.lock();
        if (!c || c->ended) return;
        NSLog("Vantora_iOS capture stopped: no progress within %g s", bound);
        char text[96];
        std::snprintf(text, sizeof text, "The capture made no progress within %g s", bound);
        Ref<NSError> error = captureError(KZTCaptureErrorTimedOut, NSStr(text));
        end(c, error.get());
    });
}

// The app is ending (its main run loop was asked to stop): the capture gives way at once, between
// two of its steps, rather than hold the end for the rest of its work; it ends as a failed capture
// (what it made goes, the window is put back). Whether it did.
bool gaveWayToTheAppsEnd(const CaptureRef& c) {
    if (c->ended || !objc::runloop::stopPending()) return false;
    NSLog("Vantora_iOS capture stopped: the app is ending");
    Ref<NSError> error = captureError(KZTCaptureErrorAppEnding, "The app is ending"_ns);
    end(c, error.get());
    return true;
}

// The pre-capture notification, then the window laid out: the registered objects' pre-capture steps
// may change the hierarchy (a tab bar controller left with its selected tab rebuilds its bar's
// buttons), and what the documents read must be laid out as the screenshot shows it.
void layOutAfterPreCapture(const CaptureRef& c) { c->window->layoutIfNeeded(); }
void announcePreCapture(const CaptureRef& c) {
    NSNotificationCenter::defaultCenter()->postNotificationName(KZTPreCaptureNotification, nil);
    layOutAfterPreCapture(c);
}

// Whether the scrolled view is still on the captured window's screen.
bool stillShown(const CaptureRef& c, UIScrollView* view) { return view && view->window() == c->window.get(); }

Ref<NSError> screenGone() {
    NSLog("Vantora_iOS capture stopped: the screen being captured left the window");
    return captureError(KZTCaptureErrorScreenGone, "The screen being captured left the window"_ns);
}

// The steps a scrolled capture makes at most: as many viewports as the full page's maximum image
// height holds (the content beyond it would not be on the page either), at least one.
unsigned long maxScrolledSteps(UIScrollView* view) {
    double viewport = view ? view->bounds().size.height : 0;
    if (!(viewport >= 1)) return kKZTMaxScrolledSteps;
    double fit = std::ceil(static_cast<double>(kFullPageMaxImageHeight) / viewport);
    return static_cast<unsigned long>(std::clamp(fit, 1.0, static_cast<double>(kKZTMaxScrolledSteps)));
}

// Records one package's outcome in the capture's lists (a failure only its message).
void record(const CaptureRef& c, NSURL* url, NSString* fileName, NSDictionary* metadata) {
    if (!url) {
        c->lastFailure = fileName ? Ref<NSString>(fileName) : Ref<NSString>("The package could not be made"_ns);
        NSLog("Vantora_iOS package failed: %@", c->lastFailure);
        return;
    }
    c->urls->addObject(url);
    c->names->addObject(fileName ? fileName : ""_ns);
    c->metadata->addObject(metadata ? static_cast<id>(metadata) : static_cast<id>(NSNull::null()));
}

// One package of the window as it is now: the viewport screenshot taken at the start, this moment's
// screenshot as the full page, and the documents of the other resolutions (of the scroll root's step).
void packageNow(const CaptureRef& c, NSString* name, UIScrollView* scrollRoot, Vantora_iOS_main::PackageCompletion done) {
    Vantora_iOS_main::PackageRequest request;
    request.screenshot = c->viewport;
    request.fullPageScreenshot = KZTMetaDataProvider::screenshot();
    request.synopsis = c->synopsis;
    request.name = name;
    request.originFramesAndBounds = c->frames;
    request.orientation = c->orientation;
    request.traits = c->traits;
    request.snapshotInfo = c->info;
    request.resizeResolutions = [window = c->window, resolutions = c->resolutions, root = Ref<UIScrollView>(scrollRoot)] {
        return Ref<NSDictionary>(
            objc::send(window.get(), UIWindow_KZT::sel::kzt_lightweightPropertiesFor_rootScrollElement, resolutions.get(), root.get()));
    };
    c->root->dumpPackage(std::move(request), std::move(done));
}

// The players' items that are still loading when the full page is due (the rows a resize showed made
// their players just now) are waited for, at most the freezer's own bound, so that the full page
// shows their first frames; the package follows at once when none is loading.
void whenPlayersLoaded(const CaptureRef& c, std::function<void()> then) {
    KZTAfterPlayersLoaded(c->window, [c, then = std::move(then)] {
        if (!c->ended) then();
    });
}

void singleRoad(const CaptureRef& c) {
    auto package = [c] {
        if (c->ended || gaveWayToTheAppsEnd(c)) return;
        try {
            packageNow(c, c->name, nullptr, awaitPackage(c, [c](NSURL* url, NSString* fileName, NSDictionary* metadata) {
                           if (!url && gaveWayToTheAppsEnd(c)) return;  // the package gave way too
                           record(c, url, fileName, metadata);
                           end(c, nullptr);
                       }));
        } catch (const objc::Exception& e) {
            endWithException(c, e);
        }
    };
    auto loadedThenPackage = [c, package] { whenPlayersLoaded(c, package); };
    uint64_t wait = c->info->waitBeforeCapture();
    if (wait == 0) return loadedThenPackage();
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, KZTClampedWaitNanoseconds(wait)), dispatch_get_main_queue(),
                   loadedThenPackage);
}

void scrolledRoad(const CaptureRef& c, UIScrollView* scrollRoot) {
    c->stepFrame = c->window->frame();
    Ref<UIScrollView> root(scrollRoot);
    KZTScrollStep step = [c, root](UIScrollView* scrollView, KZTScrollStepReply reply) {
        if (c->ended || gaveWayToTheAppsEnd(c)) return reply(false);
        if (!stillShown(c, scrollView)) {
            Ref<NSError> error = screenGone();
            end(c, error.get());
            return reply(false);
        }
        // Content that keeps changing could be walked without end: the steps stop at the page's bound.
        if (c->step >= maxScrolledSteps(scrollView)) return reply(false);
        progressed(c);
        Ref<NSString> stepName = NSString::stringWithFormat("%@_%02lu_%@", c->name, c->step, NSStringFromCGPoint(scrollView->contentOffset()));
        // Every step is a capture of its own for the registered objects: the pre-capture state that the
        // previous package's post-capture notification undid is taken again.
        if (c->step > 0) announcePreCapture(c);
        c->step += 1;
        CGPoint offset = scrollView->contentOffset();
        Ref<UIScrollView> view(scrollView);
        c->pendingReply = reply;
        try {
            packageNow(c, stepName, scrollView, awaitPackage(c, [c, view, offset](NSURL* url, NSString* fileName, NSDictionary* metadata) {
                           KZTScrollStepReply reply = std::move(c->pendingReply);
                           c->pendingReply = nullptr;
                           objc::send(c->window.get(), UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, c->stepFrame);
                           view->setContentOffset(offset, false);
                           if (!url && gaveWayToTheAppsEnd(c)) {  // the package gave way too
                               if (reply) reply(false);
                               return;
                           }
                           record(c, url, fileName, metadata);
                           if (reply) reply(true);
                       }));
        } catch (const objc::Exception& e) {
            c->pendingReply = nullptr;
            c->awaiting = nullptr;
            NSLog("Vantora_iOS package failed, reason: %s", e.reason);
            c->lastFailure = NSStr(e.reason);
            objc::send(c->window.get(), UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, c->stepFrame);
            view->setContentOffset(offset, false);
            reply(true);
        }
    };
    KZTScrollCompletion finished = [c, root](NSError*) {
        if (c->ended) return;
        if (!stillShown(c, root.get())) {
            Ref<NSError> error = screenGone();
            return end(c, error.get());
        }
        if (c->marquee && c->urls->count() > 0) {
            objc::send(c->root.get(), Vantora_iOS_main::sel::dumpVHSCollectionWithName, c->name.get(), c->urls.get(),
                       c->fullScroll.get(), c->orientation, c->traits.get());
        }
        end(c, nullptr);
    };
    objc::send(scrollRoot, UIScrollView_Scrollable::sel::scrollContentWithAxis, static_cast<unsigned long>(KZTScrollAxisVertical),
               0.0, static_cast<unsigned long>(c->info->waitBeforeCapture()), true, std::move(step), std::move(finished));
}

// Driver steps after the request and name are settled.
void drive(const CaptureRef& c) {
    UIWindow* window = c->window.get();
    c->root = Ref<Vantora_iOS_main>(Vantora_iOS_main::sharedKZT());
    UIWindowScene* scene = window->windowScene();
    c->orientation = scene ? scene->interfaceOrientation() : 0;
    c->traits = scene ? scene->traitCollection() : nil;
    c->viewport = KZTMetaDataProvider::screenshot();
    if (gaveWayToTheAppsEnd(c)) return;

    // Only the viewport screenshot, as a file of the screenshot directory.
    if (std::getenv("MARQUEE_DIR") && environmentEquals("KZT_SCREENSHOT_ONLY", "YES")) {
        Ref<NSURL> url = c->root->dumpScreenshot(c->viewport, c->name, c->orientation, c->traits);
        if (url) {
            c->urls->addObject(url);
            c->names->addObject(url->lastPathComponent());
            return end(c, nullptr);
        }
        Ref<NSError> error = captureError(KZTCaptureErrorPackageFailed, "The screenshot could not be written"_ns);
        return end(c, error);
    }

    objc::send(window, UIWindow_KZT::sel::setKzt_capturing, true);
    objc::send(window, UIWindow_KZT::sel::setKzt_isSnapshot, true);
    c->prepared = true;
    NSNotificationCenter::defaultCenter()->postNotificationName(KZTPreCaptureNotification, nil);
    if (UIView* commandView = KZTCommandViewSlot::existing()) commandView->removeFromSuperview();
    layOutAfterPreCapture(c);
    c->synopsis = objc::send(window, UIView_KZT::sel::kzt_recursiveDescription);
    c->originalFrame = window->frame();
    c->resolutions = resolutionsFor(c->orientation);
    c->frames = objc::send(window, UIWindow_KZT::sel::kzt_frameAndBoundsProperties);
    if (gaveWayToTheAppsEnd(c)) return;
    // The content frame remembers the offsets this capture reports; none is left from an earlier one.
    forEachScrollView(window, [](UIScrollView* view) {
        objc::send(view, UIScrollView_KZT::sel::setKztContentOffset, static_cast<NSValue*>(nullptr));
    });
    CGRect content = objc::send(window, UIWindow_KZT::sel::kzt_fullVerticalContentFrame);
    if (!modeIs(c->mode, VantoraStitchModeScroll)) objc::send(window, UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, content);
    Ref<UIScrollView> scrollRoot = objc::send(window, UIWindow_SDKClassicFlow::sel::kzt_scrollRootElement);
    if (gaveWayToTheAppsEnd(c)) return;
    progressed(c);
    if (scrollRoot && !modeIs(c->mode, VantoraStitchModeResize)) return scrolledRoad(c, scrollRoot.get());
    singleRoad(c);
}

// The capture turn (KZTCaptureState). Every entry that ends a capture takes the turn first, since
// `end` gives it back: the entry at its start, before the full-page screenshot, and the driver
// proper when something else than the entry calls it. The entry hands the turn it holds to the one
// driver call it makes, for its window and request.
struct TurnHandOver {
    UIWindow* window = nullptr;
    VantoraSnapshotInfo* request = nullptr;
};
std::optional<TurnHandOver>& handedOverTurn() {
    static std::optional<TurnHandOver> turn;  // main thread only
    return turn;
}

// The turn the entry handed to this driver call, claimed.
bool claimHandedOverTurn(UIWindow* window, VantoraSnapshotInfo* request) {
    std::optional<TurnHandOver>& handed = handedOverTurn();
    if (!handed || handed->window != window || handed->request != request) return false;
    handed.reset();
    return true;
}

// The turn taken now; false (the completion told) while another capture runs.
bool takeTheTurn(const KZTCaptureCompletion& completion) {
    if (KZTCaptureState::setRunning(true)) return true;
    NSLog("Vantora_iOS capture refused: another capture is running");
    Ref<NSArray> none = NSArray::array();
    Ref<NSError> refused = captureError(KZTCaptureErrorAlreadyRunning, "A capture is already running"_ns);
    if (completion) completion(none, none, nullptr, refused);
    return false;
}

// The driver proper, run with the turn the entry holds. A driver call that did not reach the driver
// (a replacement that answered on its own) leaves the turn unclaimed: it is given back.
void driveWithTheTurn(UIWindow* window, VantoraSnapshotInfo* request, NSString* name, UIImage* fullScroll,
                      KZTCaptureCompletion completion) {
    handedOverTurn() = TurnHandOver{window, request};
    objc::send(window, UIWindow_KZT::sel::kzt_captureWithSnapshotInfo_snapshotName_fullScrollScreenshot_completionHandler, request, name,
               fullScroll, std::move(completion));
    if (!handedOverTurn()) return;
    handedOverTurn().reset();
    KZTCaptureState::setRunning(false);
}

}  // namespace

void UIWindow_KZT::Impl::kzt_captureWithSnapshotInfo_completionHandler(UIWindow* self, VantoraSnapshotInfo* info,
                                                                      KZTCaptureCompletion completion) {
    if (!takeTheTurn(completion)) return;
    Ref<VantoraSnapshotInfo> request = info ? Ref<VantoraSnapshotInfo>(info) : VantoraSnapshotInfo::new_();
    if (const char* mode = std::getenv("STITCH_MODE")) request->setStitchMode(NSStr(mode));
    Ref<NSString> name = request->name();
    if (!name) name = objc::send(self, UIWindow_KZT::sel::kzt_visibleViewControllerName);
    Ref<UIWindow> window(self);
    if (modeIs(request->stitchMode(), VantoraStitchModeResize)) {
        driveWithTheTurn(self, request.get(), name.get(), nullptr, std::move(completion));
        return;
    }
    objc::send(KZTMetaDataProvider::class_(), KZTMetaDataProvider::sel::screenshotWithWindow, self,
               static_cast<UIScrollView*>(nullptr), static_cast<long>(request->topOverlap()),
               static_cast<long>(request->bottomOverlap()), kFullPageMaxImageHeight,
               static_cast<unsigned long>(request->waitBeforeCapture()),
               KZTMetaDataProvider::ScreenshotCompletion([window, request, name, completion](UIImage* image) {
                   driveWithTheTurn(window.get(), request.get(), name.get(), image, completion);
               }));
}

void UIWindow_KZT::Impl::kzt_captureWithSnapshotInfo_snapshotName_fullScrollScreenshot_completionHandler(
    UIWindow* self, VantoraSnapshotInfo* info, NSString* name, UIImage* fullScrollScreenshot, KZTCaptureCompletion completion) {
    if (!claimHandedOverTurn(self, info) && !takeTheTurn(completion)) return;
    auto c = std::make_shared<Capture>();
    c->window = Ref<UIWindow>(self);
    c->info = info ? Ref<VantoraSnapshotInfo>(info) : VantoraSnapshotInfo::new_();
    c->mode = c->info->stitchMode();
    c->name = name ? Ref<NSString>(name) : Ref<NSString>(""_ns);
    c->fullScroll = Ref<UIImage>(fullScrollScreenshot);
    c->completion = std::move(completion);
    c->marquee = std::getenv("MARQUEE_DIR") != nullptr;
    try {
        drive(c);
    } catch (const objc::Exception& e) {
        endWithException(c, e);
    }
}

void UIWindow_KZT::Impl::kzt_captureWithCompletionHandler(UIWindow* self, KZTCaptureCompletion completion) {
    objc::send(self, UIWindow_KZT::sel::kzt_captureWithSnapshotInfo_completionHandler, static_cast<VantoraSnapshotInfo*>(nullptr),
               std::move(completion));
}

Ref<NSString> UIWindow_KZT::Impl::kzt_visibleViewControllerName(UIWindow* self) {
    Ref<NSArray> visible = objc::send(self, UIWindow_KZTVisibleControllers::sel::kzt_visibleViewControllers);
    auto* last = visible && visible->count() > 0 ? objc::dyn<UIViewController>(visible->lastObject()) : nullptr;
    if (!last) return ""_ns;
    // A controller without a navigation item gets none made here (its item would carry its title).
    using VC = UIViewController::sel;
    Ref<UINavigationItem> item = objc::class_respondsToSelector(objc::object_getClass(last), VC::_existingNavigationItem)
                                     ? objc::send(last, VC::_existingNavigationItem)
                                     : last->navigationItem();
    Ref<NSString> title = item ? objc::send(item.get(), UINavigationItem::sel::title) : nil;
    if (title) return title;
    title = last->title();
    if (title) return title;
    std::string className = objc::class_getName(objc::object_getClass(last));
    if (auto dot = className.rfind('.'); dot != std::string::npos) className = className.substr(dot + 1);
    return NSStr(className);
}

bool UIWindow_KZT::Impl::kzt_isCaptureRunning(Class) { return KZTCaptureState::running(); }

void UIWindow_KZT::Impl::registerCapture(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(kzt_captureWithSnapshotInfo_completionHandler),
        OBJC_METHOD(kzt_captureWithSnapshotInfo_snapshotName_fullScrollScreenshot_completionHandler),
        OBJC_METHOD(kzt_captureWithCompletionHandler),
        OBJC_METHOD(kzt_visibleViewControllerName),
        OBJC_CLASS_METHOD(kzt_isCaptureRunning),
    });
}
