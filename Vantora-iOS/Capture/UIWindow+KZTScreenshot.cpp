// UIWindow(KZT): the emulated-device queries and the single-screenshot capture with cropping and
// selector regions.
#include <mutex>

#include "Capture/UIWindow+KZT_internal.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Encoders/Lists/UIScrollView+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Packaging/KZTMetaDataProvider.h"
#include "Packaging/Vantora_iOS_main.h"
#include "Requests/KZTCaptureScreenshotResult.h"
#include "Screenshots/KZTSelectorToRegionConverter.h"
#include "Screenshots/UIWindow+Vantora.h"
#include "Screenshots/VideoFreezer.h"
#include "Support/KZT_Swizzle.h"
#include "Support/UIImage+VantoraCommon.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIStatusBarManager.h"

namespace {


// The tallest screenshot when the render information names none.
constexpr long kDefaultMaxImageHeight = 15000;

// The platform's private layout queries, answered for the emulated device while there is one: each
// asks the platform first and keeps its answer when no device is emulated.
struct DeviceQueries {
    // The hooks below call these without a check, so they must hold the platform's
    // implementations, which vantora_multiViewportSupport stores.
    static inline objc::Imp<UIEdgeInsets(long)> previousSafeAreaInsets;
    static inline objc::Imp<CGFloat(long)> previousStatusBarHeight;
    static inline objc::Imp<CGRect()> previousSceneReferenceBounds;

    static UIEdgeInsets safeAreaInsetsForInterfaceOrientation(UIWindowScene* self, long orientation) {
        UIEdgeInsets own = previousSafeAreaInsets(self, UIWindowScene::sel::_safeAreaInsetsForInterfaceOrientation, orientation);
        Ref<NSValue> emulated = objc::send(UIWindow::class_(), UIWindow_Vantora::sel::vantora_safeAreaInsetsFor, orientation);
        return emulated ? emulated->value<UIEdgeInsets>() : own;
    }
    static CGFloat defaultStatusBarHeightInOrientation(UIStatusBarManager* self, long orientation) {
        CGFloat own = previousStatusBarHeight(self, UIStatusBarManager::sel::defaultStatusBarHeightInOrientation, orientation);
        Ref<NSNumber> emulated = objc::send(UIWindow::class_(), UIWindow_Vantora::sel::vantora_statusBarHeightFor, orientation);
        return emulated ? emulated->doubleValue() : own;
    }
    // Only the size is replaced and the platform's origin stays: (0, 0, 390, 844) with an emulated
    // 430 by 932 becomes (0, 0, 430, 932).
    static CGRect sceneReferenceBounds(UIWindow* self) {
        CGRect own = previousSceneReferenceBounds(self, UIWindow::sel::_sceneReferenceBounds);
        Ref<NSValue> emulated = objc::send(UIWindow::class_(), UIWindow_Vantora::sel::vantora_resolution);
        if (emulated) own.size = emulated->value<CGSize>();
        return own;
    }
};

// A window without a scene gives 0, the platform's value for an unknown orientation.
long orientationOf(UIWindow* window) {
    UIWindowScene* scene = window->windowScene();
    return scene ? scene->interfaceOrientation() : 0;
}
// Nil for a window that has no scene.
Ref<UITraitCollection> traitsOf(UIWindow* window) {
    UIWindowScene* scene = window->windowScene();
    return scene ? scene->traitCollection() : nil;
}

// A missing text equals nothing, so a request without a stitch mode matches neither the resize nor
// the scroll mode.
bool equals(const Ref<NSString>& text, NSString* constant) { return text && text->isEqualToString(constant); }

}  // namespace

// Runs its body once per process. A second replacement would store the hook as its own previous
// implementation, and each query would then call itself without end.
void UIWindow_KZT::Impl::vantora_multiViewportSupport(Class) {
    static std::once_flag once;
    std::call_once(once, [] {
        DeviceQueries::previousSafeAreaInsets = KZTReplaceMethod<&DeviceQueries::safeAreaInsetsForInterfaceOrientation>(
            UIWindowScene::class_(), UIWindowScene::sel::_safeAreaInsetsForInterfaceOrientation);
        DeviceQueries::previousStatusBarHeight = KZTReplaceMethod<&DeviceQueries::defaultStatusBarHeightInOrientation>(
            UIStatusBarManager::class_(), UIStatusBarManager::sel::defaultStatusBarHeightInOrientation);
        DeviceQueries::previousSceneReferenceBounds =
            KZTReplaceMethod<&DeviceQueries::sceneReferenceBounds>(UIWindow::class_(), UIWindow::sel::_sceneReferenceBounds);
    });
}

// Saves the frame, resizes the window if the request needs it, and hands over to the method that
// takes and crops the image. The steps that follow the image, including putting the frame back,
// run in the completion, which may come after this method has returned.
void UIWindow_KZT::Impl::kzt_captureScreenshotWithSnapshotInfo_renderInfo_completion(UIWindow* self,
                                                                                   VantoraSnapshotInfo* info,
                                                                                   NSDictionary* renderInfo,
                                                                                   std::function<void(id)> completion) {
    objc::send(self, UIWindow_KZT::sel::setKzt_capturing, true);
    CGRect saved = objc::send(self, UIWindow_KZT::sel::kzt_originalFrame);
    // CGRectNull means that no frame is saved. A frame saved by the pre-capture step is kept,
    // because the window may already be enlarged and its present frame is not the one to return
    // to.
    objc::send(self, UIWindow_KZT::sel::setKzt_originalFrame, CGRectIsNull(saved) ? self->frame() : saved);
    bool resized = objc::send(self, UIWindow_KZT::sel::kzt_isResizedOnPreCapture);
    // Skipped when the pre-capture step has already made the window as tall as its content.
    if (info && info->fully() && equals(info->stitchMode(), VantoraStitchModeResize) && !resized) {
        CGRect content = objc::send(self, UIWindow_KZT::sel::kzt_fullVerticalContentFrame);
        objc::send(self, UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, content);
    }
    // A missing entry, or one that is not a number, falls back to the default height.
    auto* maxHeight = renderInfo ? objc::dyn<NSNumber>(renderInfo->objectForKey("maxImageHeight"_ns)) : nullptr;
    long height = maxHeight ? maxHeight->integerValue() : kDefaultMaxImageHeight;
    // Strong references, held by the completion, keep the window and the request alive until the
    // image arrives.
    Ref<UIWindow> window(self);
    Ref<VantoraSnapshotInfo> request(info);
    objc::send(self, UIWindow_KZT::sel::kzt_takeScreenshotAndCropIfNeeded_maxImageHeight_completion, info, height,
               std::function<void(UIImage*)>([window, request, completion](UIImage* image) {
                   UIWindow* self = window.get();
                   Ref<NSString> name = request ? request->name() : nil;
                   // A request without a name takes that of the visible view controller.
                   if (!name) name = objc::send(self, UIWindow_KZT::sel::kzt_visibleViewControllerName);
                   Ref<UITraitCollection> traits = traitsOf(self);
                   Ref<NSURL> url = Vantora_iOS_main::sharedKZT()->dumpScreenshot(image, name, orientationOf(self), traits);
                   Ref<NSArray> asked = request ? request->selectorsToFindRegionsFor() : nil;
                   // The regions are looked up while the window still has the layout of the image
                   // and the views still carry their temporary identifiers. The next two steps
                   // undo both, so this must come first.
                   Ref<NSArray> regions = KZTSelectorToRegionConverter::regionsFromSelectors(asked, self);
                   objc::send(self, UIWindow_SDKClassicFlow::sel::kzt_postCaptureScreenshot);
                   CGRect original = objc::send(self, UIWindow_KZT::sel::kzt_originalFrame);
                   // Going back through the same resize also restores the recorded scroll offsets
                   // when the window shrinks.
                   if (!CGRectEqualToRect(self->frame(), original)) objc::send(self, UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, original);
                   objc::send(self, UIWindow_KZT::sel::setKzt_capturing, false);
                   // Marks the frame as not saved, so the next capture records the window's frame
                   // at that time instead of reusing this one.
                   objc::send(self, UIWindow_KZT::sel::setKzt_originalFrame, CGRectNull);
                   Ref<KZTCaptureScreenshotResult> result = KZTCaptureScreenshotResult::resultWith(image, url, regions);
                   // Called last, when the capturing flag and the saved frame are already reset,
                   // so the caller finds the window's state settled and may start another capture.
                   if (completion) completion(result.get());
               }));
}

// There are two ways to the image. A full request in scroll mode goes to the metadata provider
// with a scroll root, the overlaps, the wait and the height limit. Any other request takes one
// screenshot of the screen, for which maxImageHeight is not used. Both crop the image before the
// completion gets it.
void UIWindow_KZT::Impl::kzt_takeScreenshotAndCropIfNeeded_maxImageHeight_completion(UIWindow* self,
                                                                                   VantoraSnapshotInfo* info,
                                                                                   long maxImageHeight,
                                                                                   std::function<void(UIImage*)> completion) {
    Ref<UIWindow> window(self);
    Ref<VantoraSnapshotInfo> request(info);
    if (info && info->fully() && equals(info->stitchMode(), VantoraStitchModeScroll)) {
        Ref<KZTCommonSelector> rootSelector = info->scrollRootElement();
        // Nil when the request names no scroll root or no scroll view matches it; the provider is
        // then called with a null root.
        Ref<UIScrollView> root = objc::send(self, UIWindow_KZT::sel::kzt_scrollViewFromScrollRootElementSelector, static_cast<id>(rootSelector.get()));
        objc::send(KZTMetaDataProvider::class_(), KZTMetaDataProvider::sel::screenshotWithWindow, self, root.get(),
                   static_cast<long>(info->topOverlap()), static_cast<long>(info->bottomOverlap()), maxImageHeight,
                   static_cast<unsigned long>(info->waitBeforeCapture()),
                   KZTMetaDataProvider::ScreenshotCompletion([window, request, completion](UIImage* image) {
                       Ref<UIImage> cut = objc::send(window.get(), UIWindow_KZT::sel::kzt_cropScreenshotIfNeeded_snapshotInfo, image, request.get());
                       if (completion) completion(cut.get());
                   }));
        return;
    }
    // Takes the screenshot when it is called, not when it is made, so a delayed call sees the
    // screen as it is after the wait.
    auto take = [window, request, completion] {
        Ref<UIImage> screen = KZTMetaDataProvider::screenshot();
        Ref<UIImage> cut = objc::send(window.get(), UIWindow_KZT::sel::kzt_cropScreenshotIfNeeded_snapshotInfo, screen.get(), request.get());
        if (completion) completion(cut.get());
    };
    // The whole content of a resized window: the players of the rows the resize showed are still
    // loading; the screenshot waits for them (bounded) so that they show their first frames.
    bool resizedFullPage = info && info->fully() && !equals(info->stitchMode(), VantoraStitchModeScroll);
    // Without a full page there is nothing to wait for: the completion runs before this method
    // returns.
    if (!resizedFullPage) return take();
    KZTAfterPlayersLoaded(window, std::move(take));
}

// Cropping is optional at each step: without a region, without a usable answer from the converter,
// or when the cut itself fails, the image comes back whole.
Ref<UIImage> UIWindow_KZT::Impl::kzt_cropScreenshotIfNeeded_snapshotInfo(UIWindow* self, UIImage* image,
                                                                        VantoraSnapshotInfo* info) {
    Ref<UIImage> kept(image);
    Ref<KZTCommonSelector> region = info ? info->region() : nil;
    if (!region || !image) return kept;
    // The region is resolved against the window's present layout, so the window must still have
    // the size it had for the image.
    Ref<NSObject> answer = KZTSelectorToRegionConverter::regionFromSelector(region.get(), self);
    auto* list = objc::dyn<NSArray>(answer.get());
    if (!list || list->count() < 4) return kept;
    // Numbers are cut to whole values, so 10.7 becomes 10, and an entry that is not a number
    // counts as 0.
    auto number = [&](unsigned long i) {
        auto* n = objc::dyn<NSNumber>(list->objectAtIndex(i));
        return n ? static_cast<double>(n->integerValue()) : 0.0;
    };
    // The four entries are read as x, y, width and height; further ones are ignored.
    Ref<UIImage> cut = vantora_cropRect(image, CGRectMake(number(0), number(1), number(2), number(3)));
    return cut ? cut : kept;
}

// Returns the first scroll view that matches, in the order of kzt_allScrollViews. It understands
// accessibility identifiers and regions; a selector of another type, or one lacking its type or
// text, gives nil.
Ref<UIScrollView> UIWindow_KZT::Impl::kzt_scrollViewFromScrollRootElementSelector(UIWindow* self, id selector) {
    auto* chosen = objc::dyn<KZTCommonSelector>(selector);
    if (!chosen) return nil;
    Ref<NSString> type = chosen->type();
    Ref<NSString> text = chosen->selector();
    if (!type || !text) return nil;
    Ref<NSArray> views = objc::send(self, UIView_KZT::sel::kzt_allScrollViews);
    if (!views) return nil;
    bool byIdentifier = type->isEqualToString(VantoraSelectorTypeAccessibilityIdentifier);
    bool byRegion = type->isEqualToString(VantoraSelectorTypeRegion);
    // The text has the form {{0, 100}, {390, 600}}. It is compared exactly with the view's frame,
    // which is in the coordinates of its superview, not of the window.
    CGRect rect = byRegion ? CGRectFromString(text) : CGRectZero;
    for (auto* view : views->of<UIScrollView>()) {
        if (!view) continue;
        if (byIdentifier) {
            Ref<NSString> identifier = view->accessibilityIdentifier();
            if (identifier && identifier->isEqualToString(text)) return Ref<UIScrollView>(view);
        } else if (byRegion && CGRectEqualToRect(view->frame(), rect)) {
            return Ref<UIScrollView>(view);
        }
    }
    return nil;
}

// The bodies call one another by selector through objc::send, so this must have run before any of
// them is used.
void UIWindow_KZT::Impl::registerScreenshot(Class cls) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(vantora_multiViewportSupport),
        OBJC_METHOD(kzt_captureScreenshotWithSnapshotInfo_renderInfo_completion),
        OBJC_METHOD(kzt_takeScreenshotAndCropIfNeeded_maxImageHeight_completion),
        OBJC_METHOD(kzt_cropScreenshotIfNeeded_snapshotInfo),
        OBJC_METHOD(kzt_scrollViewFromScrollRootElementSelector),
    });
}
