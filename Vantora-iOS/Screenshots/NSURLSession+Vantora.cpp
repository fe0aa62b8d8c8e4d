/*
 * Replaces three NSURLSession methods at load so that sessions enter a registry when they make
 * certain tasks and leave it when they are released. Each replacement does its registry step and
 * then calls the implementation it displaced, so the session's own behaviour goes on as before.
 */
#include "Screenshots/NSURLSession+Vantora.h"

#include <cstdlib>
#include <string_view>

#include "Foundation/NSURLRequest.h"
#include "Screenshots/NSURLSession+VantoraCommon.h"
#include "Support/KZT_Swizzle.h"

struct NSURLSession_Vantora::Impl {
    using S = NSURLSession::sel;
    // The displaced implementations, filled in by the load step below. The hooks call them
    // directly, since sending the selector again would come back to the hook.
    static inline objc::Imp<Ref<NSURLSessionDataTask>(NSURLRequest*, NSURLSessionCompletionHandler)> previousDataTaskWithRequest;
    static inline objc::Imp<Ref<NSURLSessionDataTask>(NSURL*, NSURLSessionCompletionHandler)> previousDataTaskWithURL;
    static inline objc::Imp<void()> previousDealloc;

    static Ref<NSURLSessionDataTask> dataTaskWithRequest(NSURLSession* self, NSURLRequest* request,
                                                         NSURLSessionCompletionHandler handler) {
        NSString* method = request ? request->HTTPMethod() : nullptr;
        // The method name is compared exactly, and a request that is null or uses another method
        // is still passed on, just without registration.
        if (method && method->isEqualToString("GET"_ns)) vantora_trackSession(self);
        return previousDataTaskWithRequest(self, S::dataTaskWithRequest_completionHandler, request, std::move(handler));
    }
    static Ref<NSURLSessionDataTask> dataTaskWithURL(NSURLSession* self, NSURL* url, NSURLSessionCompletionHandler handler) {
        vantora_trackSession(self);
        return previousDataTaskWithURL(self, S::dataTaskWithURL_completionHandler, url, std::move(handler));
    }
    // Runs in place of the session's release: out of the registry, then the platform's release.
    static void vantora_dealloc(NSURLSession* self) {
        // The registry must drop the session while it still exists; after the earlier dealloc the
        // pointer is no longer valid.
        vantora_untrackSession(self);
        previousDealloc(self, NSObject::sel::dealloc);
    }
};

OBJC_CATEGORY_LOAD(NSURLSession, Vantora) {
    const char* lazyLoading = std::getenv("VANTORA_LAZY_LOADING");
    // Only the exact text "NO" turns the hooks off. An unset variable, "no" or "0" leaves them on.
    if (lazyLoading && std::string_view(lazyLoading) == "NO") return;
    using Impl = NSURLSession_Vantora::Impl;
    Impl::previousDataTaskWithRequest =
        KZTReplaceMethod<&Impl::dataTaskWithRequest>(cls, NSURLSession::sel::dataTaskWithRequest_completionHandler);
    Impl::previousDataTaskWithURL = KZTReplaceMethod<&Impl::dataTaskWithURL>(cls, NSURLSession::sel::dataTaskWithURL_completionHandler);
    Impl::previousDealloc = KZTReplaceMethod<&Impl::vantora_dealloc>(cls, NSObject::sel::dealloc);
}
