// UIImageView(Download): a picture downloaded into the image view. downloadFrom: shows the "newspaper"
// symbol, then fetches the URL on the shared URL session; the running task is kept on the image view
// (task, an associated object) so that a reused cell can cancel it. Only a 200 answer whose body is an
// image replaces the placeholder, in a 0.75-second cross-dissolve on the main queue, and only while the
// task is still the image view's own, uncancelled one: a late answer never lands in a view that has
// moved on to another picture. Everything else leaves the placeholder.
#pragma once

#include "Foundation/NSURLSession.h"
#include "UIKit/UIImageView.h"

struct UIImageView_Download {
    struct sel {
        static inline const objc::Sel<Ref<NSURLSessionDataTask>()> task{"task"};
        static inline const objc::Sel<void(NSURLSessionDataTask*)> setTask{"setTask:"};
        static inline const objc::Sel<void(NSURL*)> downloadFrom{"downloadFrom:"};
    };
    struct Impl;
    static Ref<NSURLSessionDataTask> task(UIImageView* view) { return objc::send(view, sel::task); }
    static void downloadFrom(UIImageView* view, NSURL* url) { objc::send(view, sel::downloadFrom, url); }
    static Ref<UIImage> placeholder();
};
