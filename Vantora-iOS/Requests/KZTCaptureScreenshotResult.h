// KZTCaptureScreenshotResult: the outcome of one device's screenshot: the image, the address of its
// file (replaced by the uploaded address once uploaded), one region or null per selector the request
// asked about (a region is [x, y, width, height] in points, window coordinates), or the error of a
// device that failed; and the device it was taken for.
#pragma once

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Requests/VantoraDeviceInfo.h"
#include "UIKit/UIImage.h"

class OBJC_EXPORT KZTCaptureScreenshotResult : public NSObject {
    OBJC_CLASS(KZTCaptureScreenshotResult, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<KZTCaptureScreenshotResult>(UIImage*, NSURL*, NSArray*)>
            initWithScreenshot_screenshotURL_selectorRegions{"initWithScreenshot:screenshotURL:selectorRegions:"};
        static inline const objc::Sel<Ref<KZTCaptureScreenshotResult>(NSError*)> initWithError{"initWithError:"};
        static inline const objc::Sel<Ref<UIImage>()> screenshot{"screenshot"};
        static inline const objc::Sel<Ref<NSURL>()> screenshotURL{"screenshotURL"};
        static inline const objc::Sel<void(NSURL*)> setScreenshotURL{"setScreenshotURL:"};
        static inline const objc::Sel<Ref<NSArray>()> selectorRegions{"selectorRegions"};
        static inline const objc::Sel<Ref<NSError>()> error{"error"};
        static inline const objc::Sel<void(NSError*)> setError{"setError:"};
        static inline const objc::Sel<Ref<VantoraDeviceInfo>()> deviceInfo{"deviceInfo"};
        static inline const objc::Sel<void(VantoraDeviceInfo*)> setDeviceInfo{"setDeviceInfo:"};
    };

    static Ref<KZTCaptureScreenshotResult> resultWith(UIImage* screenshot, NSURL* url, NSArray* regions) {
        return objc::init(alloc(), sel::initWithScreenshot_screenshotURL_selectorRegions, screenshot, url, regions);
    }
    static Ref<KZTCaptureScreenshotResult> resultWithError(NSError* error) {
        return objc::init(alloc(), sel::initWithError, error);
    }
    Ref<UIImage> screenshot() { return objc::send(this, sel::screenshot); }
    Ref<NSURL> screenshotURL() { return objc::send(this, sel::screenshotURL); }
    void setScreenshotURL(const Ref<NSURL>& url) { objc::send(this, sel::setScreenshotURL, url); }
    Ref<NSArray> selectorRegions() { return objc::send(this, sel::selectorRegions); }
    Ref<NSError> error() { return objc::send(this, sel::error); }
    void setError(const Ref<NSError>& error) { objc::send(this, sel::setError, error); }
    Ref<VantoraDeviceInfo> deviceInfo() { return objc::send(this, sel::deviceInfo); }
    void setDeviceInfo(const Ref<VantoraDeviceInfo>& info) { objc::send(this, sel::setDeviceInfo, info); }

private:
    Ref<UIImage> screenshot_;
    Ref<NSURL> screenshotURL_;
    Ref<NSArray> selectorRegions_;
    Ref<NSError> error_;
    Ref<VantoraDeviceInfo> deviceInfo_;
};
