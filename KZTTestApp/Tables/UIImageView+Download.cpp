#include "Tables/UIImageView+Download.h"

#include "Foundation/NSURLResponse.h"
#include "Foundation/dispatch.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIView+Transitions.h"

namespace {
const char associatedKey = 0;  // its address keys the image view's task
constexpr double kTransitionDuration = 0.75;
constexpr long kStatusOK = 200;
}  // namespace

Ref<UIImage> UIImageView_Download::placeholder() { return UIImage::systemImageNamed("newspaper"_ns); }

struct UIImageView_Download::Impl {
    static Ref<NSURLSessionDataTask> task(UIImageView* self) {
        Ref<objc_object> held = objc::objc_getAssociatedObject(self, &associatedKey);
        return Ref<NSURLSessionDataTask>(objc::dyn<NSURLSessionDataTask>(held.get()));
    }
    static void setTask(UIImageView* self, NSURLSessionDataTask* task) {
        objc::objc_setAssociatedObject(self, &associatedKey, task, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    }
    // The picture goes in on the main queue, only while the task is still the view's own.
    static void show(Ref<UIImageView> view, Ref<NSURLSessionDataTask> task, Ref<UIImage> image) {
        Ref<NSURLSessionDataTask> current = objc::send(view.get(), sel::task);
        if (current != task || task->isCancelled()) return;
        UIView_Transitions::transition(view.get(), kTransitionDuration, UIViewAnimationOptionTransitionCrossDissolve,
                                       [view, image] { objc::send(view.get(), UIImageView::sel::setImage, image.get()); });
    }
    static void downloadFrom(UIImageView* self, NSURL* url) {
        objc::send(self, UIImageView::sel::setImage, placeholder());
        auto taskBox = std::make_shared<Ref<NSURLSessionDataTask>>();
        // The handler runs on the session's queue and holds the image view until it has run; the view
        // and the task are let go on the main queue, where views live.
        Ref<NSURLSessionDataTask> task = NSURLSession::sharedSession()->dataTaskWithURL(
            Ref<NSURL>(url), [view = Ref<UIImageView>(self), taskBox](NSData* data, NSURLResponse* response, NSError* error) mutable {
                auto* http = objc::dyn<NSHTTPURLResponse>(response);
                Ref<UIImage> image = data && !error && http && http->statusCode() == kStatusOK ? UIImage::imageWithData(data) : nullptr;
                Ref<NSURLSessionDataTask> finished = std::move(*taskBox);
                dispatch_async(dispatch_get_main_queue(), [view = std::move(view), finished = std::move(finished), image]() mutable {
                    if (image && finished) show(view, finished, image);
                    view = nullptr;
                });
            });
        *taskBox = task;
        objc::send(self, sel::setTask, task.get());
        Ref<NSURLSessionDataTask> running = objc::send(self, sel::task);
        if (running) running->resume();
    }
};

OBJC_CATEGORY(UIImageView, Download) {
    using Impl = UIImageView_Download::Impl;
    using sel = UIImageView_Download::sel;
    objc::methods(cls, {
        OBJC_METHOD(task),
        OBJC_METHOD(setTask),
        OBJC_METHOD(downloadFrom),
    });
}
