// UIWindow(SDKClassicFlow): the window prepared for screenshots with element regions, and the scroll
// root that the last content frame chose.
#include "Capture/UIWindow+KZT_internal.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Foundation/NSNotification.h"
#include "Requests/KZTCommonSelector.h"
#include "Support/KZTNotifications.h"

namespace {
}

struct UIWindow_SDKClassicFlow::Impl {
    static Ref<UIScrollView> kzt_scrollRootElement(UIWindow*) { return kzt::window::scrollRoot(); }

    static Ref<NSArray> kzt_verticalScrollViews(UIWindow*) {
        auto list = NSMutableArray::array();
        for (auto& view : kzt::window::verticalScrollViews()) list->addObject(view);
        return list;
    }

    // The selectors asked about and the request's region; views in "region" rectangles get temporary
    // identifiers, and an "offscreen-unidentified" selector makes the window as tall as its content
    // and tags the views outside the frame it had. The window keeps that size for the screenshot that
    // follows, which puts the frame back.
    static void kzt_preCaptureScreenshotWithSnapshotInfo(UIWindow* self, VantoraSnapshotInfo* info) {
        auto selectors = NSMutableArray::array();
        if (info) {
            if (Ref<NSArray> asked = info->selectorsToFindRegionsFor()) selectors->addObjectsFromArray(asked);
            if (Ref<KZTCommonSelector> region = info->region()) selectors->addObject(region);
        }
        if (selectors->count() == 0) return;
        objc::send(self, UIWindow_KZT::sel::setKzt_isResizedOnPreCapture, false);
        auto rects = NSMutableArray::array();
        bool offscreen = false;
        for (auto* selector : selectors->of<KZTCommonSelector>()) {
            Ref<NSString> type = selector ? selector->type() : nil;
            if (!type) continue;
            if (type->isEqualToString(VantoraSelectorTypeRegion)) {
                if (Ref<NSString> text = selector->selector()) rects->addObject(text);
            } else if (type->isEqualToString(VantoraSelectorTypeOffscreenUnidentified)) {
                objc::send(self, UIWindow_KZT::sel::setKzt_isResizedOnPreCapture, true);
                offscreen = true;
            }
        }
        if (objc::send(self, UIWindow_KZT::sel::kzt_isResizedOnPreCapture)) {
            // A second preparation before the screenshot keeps the frame saved by the first: the
            // window already has its content's height then, and that is not the frame to go back to.
            CGRect saved = objc::send(self, UIWindow_KZT::sel::kzt_originalFrame);
            if (CGRectIsNull(saved)) objc::send(self, UIWindow_KZT::sel::setKzt_originalFrame, self->frame());
            CGRect content = objc::send(self, UIWindow_KZT::sel::kzt_fullVerticalContentFrame);
            objc::send(self, UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, content);
        }
        objc::send(self, UIView_KZT::sel::kzt_updateAccessibilityIdentifierIfNeededInRects, rects.get());
        if (offscreen) objc::send(self, UIView_KZT::sel::kzt_updateAccessibilityIdentifierToOffscreenViews);
    }

    static void kzt_postCaptureScreenshot(UIWindow*) {
        NSNotificationCenter::defaultCenter()->postNotificationName(KZTRevertAccessibilityIdentifierNotification, nil);
    }
};

OBJC_CATEGORY(UIWindow, SDKClassicFlow) {
    using Impl = UIWindow_SDKClassicFlow::Impl;
    using sel = UIWindow_SDKClassicFlow::sel;
    objc::methods(cls, {
        OBJC_METHOD(kzt_preCaptureScreenshotWithSnapshotInfo),
        OBJC_METHOD(kzt_postCaptureScreenshot),
        OBJC_METHOD(kzt_scrollRootElement),
        OBJC_METHOD(kzt_verticalScrollViews),
    });
}
