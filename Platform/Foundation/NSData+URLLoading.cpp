// dataWithContentsOfURL: for http and https: one GET on a session of its own, waited for on the
// calling thread. The session's completions run on its own serial queue, never on the caller's, so
// the wait cannot hold up the completion it waits for; the wait ends with the task, whose time-outs
// (the request's idle time-out and the resource time-out) bound it.
#include <condition_variable>
#include <mutex>

#include "Foundation/NSData_internal.h"
#include "Foundation/NSURLSession.h"

namespace foundation {

namespace {
NSURLSession* loadingSession() {
    static NSURLSession* const session = [] {
        Ref<NSURLSession> s = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration(),
                                                                     nullptr, nullptr);
        s->setSessionDescription("NSData loading"_ns);
        return s.release();
    }();
    return session;
}
}  // namespace

Ref<NSData> loadRemoteData(NSURL* url, Ref<NSError>* error) {
    struct Outcome {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        Ref<NSData> data;
        Ref<NSError> error;
        long status = 0;
    };
    auto outcome = std::make_shared<Outcome>();
    Ref<NSURLSessionDataTask> task =
        loadingSession()->dataTaskWithURL(Ref<NSURL>(url), [outcome](NSData* data, NSURLResponse* response, NSError* failure) {
            std::lock_guard g(outcome->m);
            outcome->data = data;
            outcome->error = failure;
            if (auto* http = objc::dyn<NSHTTPURLResponse>(response)) outcome->status = http->statusCode();
            outcome->done = true;
            outcome->cv.notify_all();
        });
    task->resume();
    std::unique_lock lock(outcome->m);
    outcome->cv.wait(lock, [&] { return outcome->done; });
    if (outcome->error) {
        if (error) *error = outcome->error;
        return nullptr;
    }
    if (outcome->status < 200 || outcome->status > 299) {
        if (error) *error = objc::urlerror::make(NSURLErrorBadServerResponse, Ref<NSURL>(url));
        return nullptr;
    }
    return outcome->data ? outcome->data : NSData::data();
}

}  // namespace foundation
