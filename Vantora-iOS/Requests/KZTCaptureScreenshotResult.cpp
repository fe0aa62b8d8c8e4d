/*
 * Holds the outcome of one device's capture, behind Objective-C methods whose bodies are the
 * static functions of Impl. Each of the two initialisers fills its own set of fields: one the
 * image, address and regions, the other just the error. The device is set by neither and stays nil
 * until setDeviceInfo is sent. The address and the error can also be replaced later through their
 * setters.
 */
#include "Requests/KZTCaptureScreenshotResult.h"

struct KZTCaptureScreenshotResult::Impl {
    static Ref<KZTCaptureScreenshotResult> initWithScreenshot_screenshotURL_selectorRegions(
        KZTCaptureScreenshotResult* self, UIImage* screenshot, NSURL* url, NSArray* regions) {
        Ref<NSObject> base = objc::sendSuper(self, KZTCaptureScreenshotResult::class_(), NSObject::sel::init);
        if (!base) return nil;
        self->screenshot_ = screenshot;
        // The null test comes first because copy is called through the pointer; a nil address is
        // stored as nil. setScreenshotURL follows the same rule.
        self->screenshotURL_ = url ? objc::ref_cast<NSURL>(url->copy()) : nil;
        // A new array is built, so later changes to the caller's array do not reach the result,
        // though the elements are shared. Nil stays nil and does not become an empty array.
        self->selectorRegions_ = regions ? NSArray::arrayWithArray(Ref<NSArray>(regions)) : nil;
        return Ref<KZTCaptureScreenshotResult>(self);
    }
    static Ref<KZTCaptureScreenshotResult> initWithError(KZTCaptureScreenshotResult* self, NSError* error) {
        Ref<NSObject> base = objc::sendSuper(self, KZTCaptureScreenshotResult::class_(), NSObject::sel::init);
        if (!base) return nil;
        self->error_ = error;
        return Ref<KZTCaptureScreenshotResult>(self);
    }
    static Ref<UIImage> screenshot(KZTCaptureScreenshotResult* self) { return self->screenshot_; }
    static Ref<NSURL> screenshotURL(KZTCaptureScreenshotResult* self) { return self->screenshotURL_; }
    static void setScreenshotURL(KZTCaptureScreenshotResult* self, NSURL* url) {
        self->screenshotURL_ = url ? objc::ref_cast<NSURL>(url->copy()) : nil;
    }
    static Ref<NSArray> selectorRegions(KZTCaptureScreenshotResult* self) { return self->selectorRegions_; }
    static Ref<NSError> error(KZTCaptureScreenshotResult* self) { return self->error_; }
    // Replaces just the error: an image, address or regions already held stay, so a result can
    // carry both.
    static void setError(KZTCaptureScreenshotResult* self, NSError* error) { self->error_ = error; }
    static Ref<VantoraDeviceInfo> deviceInfo(KZTCaptureScreenshotResult* self) { return self->deviceInfo_; }
    static void setDeviceInfo(KZTCaptureScreenshotResult* self, VantoraDeviceInfo* info) { self->deviceInfo_ = info; }
};

OBJC_IMPLEMENTATION(KZTCaptureScreenshotResult) {
    objc::methods(cls, {
        OBJC_METHOD(initWithScreenshot_screenshotURL_selectorRegions),
        OBJC_METHOD(initWithError),
        OBJC_METHOD(screenshot),
        OBJC_METHOD(screenshotURL),
        OBJC_METHOD(setScreenshotURL),
        OBJC_METHOD(selectorRegions),
        OBJC_METHOD(error),
        OBJC_METHOD(setError),
        OBJC_METHOD(deviceInfo),
        OBJC_METHOD(setDeviceInfo),
    });
}
