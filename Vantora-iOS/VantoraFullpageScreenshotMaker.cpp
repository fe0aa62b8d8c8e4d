#include "VantoraFullpageScreenshotMaker.h"

#include "Foundation/dispatch.h"
#include "UIImage+VantoraCommon.h"

struct VantoraFullpageScreenshotMaker::Impl {
    static void screenshotWith(Class, UIWindow* window, UIScrollView* scrollRoot, long topOverlap, long bottomOverlap,
                               long maxHeight, unsigned long waitBeforeCapture,
                               KZTMetaDataProvider::ScreenshotCompletion completion) {
        auto take = [maxHeight, completion] {
            Ref<UIImage> image = KZTMetaDataProvider::screenshot();
            if (image && maxHeight > 0 && image->size().height > static_cast<double>(maxHeight)) {
                Ref<UIImage> cut = vantora_cropRect(image, CGRectMake(0, 0, image->size().width, static_cast<double>(maxHeight)));
                if (cut) image = cut;
            }
            if (completion) completion(image);
        };
        if (waitBeforeCapture == 0) {
            dispatch_async(dispatch_get_main_queue(), take);
            return;
        }
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(waitBeforeCapture * NSEC_PER_MSEC)),
                       dispatch_get_main_queue(), take);
    }
};

OBJC_IMPLEMENTATION(VantoraFullpageScreenshotMaker) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(screenshotWith),
    });
}
