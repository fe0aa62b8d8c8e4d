// URL sessions: NSURLSessionConfiguration, NSURLSession and its data and upload tasks, over libcurl.
//
// Transfers run on one loading thread that drives every task of every session with a curl multi
// handle, so many tasks in flight need no thread each. A task's completion handler runs exactly once,
// on its session's delegate queue (never on the thread that resumed or cancelled the task), after
// the task's state has become completed. HTTP answers of any status (404, 500...) complete with their
// body and response and no error; transport failures complete with an NSURLErrorDomain error whose
// user info holds the description and the failing URL.
//
// Time-outs read the process clock (Foundation/Clock.h), so under virtual time they fire only when the
// clock is advanced. The request's timeoutInterval (or, when the request keeps the default 60 s, the
// configuration's timeoutIntervalForRequest) is an idle time-out: the task fails with
// NSURLErrorTimedOut when no byte moves for that long. timeoutIntervalForResource bounds the whole
// task, waiting for connectivity included.
//
// No cookies and no cache are kept, by any configuration: NSURLRequestReturnCacheDataDontLoad
// therefore fails with NSURLErrorResourceUnavailable.
#pragma once

#include <functional>
#include <memory>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSOperationQueue.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSURLResponse.h"

class NSURLSession;

// NSURLErrorDomain codes.
enum NSURLErrorCode : long {
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotFindHost = -1003,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorNetworkConnectionLost = -1005,
    NSURLErrorDNSLookupFailed = -1006,
    NSURLErrorHTTPTooManyRedirects = -1007,
    NSURLErrorResourceUnavailable = -1008,
    NSURLErrorNotConnectedToInternet = -1009,
    NSURLErrorBadServerResponse = -1011,
    NSURLErrorUserAuthenticationRequired = -1013,
    NSURLErrorCannotDecodeContentData = -1016,
    NSURLErrorCannotParseResponse = -1017,
    NSURLErrorFileDoesNotExist = -1100,
    NSURLErrorFileIsDirectory = -1101,
    NSURLErrorNoPermissionsToReadFile = -1102,
    NSURLErrorSecureConnectionFailed = -1200,
    NSURLErrorServerCertificateUntrusted = -1202,
};

namespace objc::urlerror {
// The platform's description of a URL-loading error code ("The request timed out." for -1001).
OBJC_EXPORT std::string descriptionFor(long code);
// An NSURLErrorDomain error with NSLocalizedDescriptionKey and, when a URL is given,
// NSURLErrorFailingURLErrorKey and NSURLErrorFailingURLStringErrorKey.
OBJC_EXPORT Ref<NSError> make(long code, const Ref<NSURL>& failingURL);
}  // namespace objc::urlerror

// Keys of connectionProxyDictionary. The enable keys take a boolean NSNumber, the port keys an
// NSNumber, the host and credential keys strings.
OBJC_EXPORT extern NSString* const kCFNetworkProxiesHTTPEnable;   // "HTTPEnable"
OBJC_EXPORT extern NSString* const kCFNetworkProxiesHTTPProxy;    // "HTTPProxy"
OBJC_EXPORT extern NSString* const kCFNetworkProxiesHTTPPort;     // "HTTPPort"
OBJC_EXPORT extern NSString* const kCFNetworkProxiesHTTPSEnable;  // "HTTPSEnable"
OBJC_EXPORT extern NSString* const kCFNetworkProxiesHTTPSProxy;   // "HTTPSProxy"
OBJC_EXPORT extern NSString* const kCFNetworkProxiesHTTPSPort;    // "HTTPSPort"
OBJC_EXPORT extern NSString* const kCFProxyUsernameKey;           // "kCFProxyUsernameKey"
OBJC_EXPORT extern NSString* const kCFProxyPasswordKey;           // "kCFProxyPasswordKey"

// NSURLSessionConfiguration --------------------------------------------------------------------

class OBJC_EXPORT NSURLSessionConfiguration : public NSObject {
    OBJC_CLASS(NSURLSessionConfiguration, NSObject)
public:
    // Each call returns a new configuration; a session keeps a copy of the one it was made with.
    static Ref<NSURLSessionConfiguration> defaultSessionConfiguration();
    static Ref<NSURLSessionConfiguration> ephemeralSessionConfiguration();
    Ref<NSURLSessionConfiguration> copyConfiguration() const;

    bool isEphemeral() const { return ephemeral_; }
    bool waitsForConnectivity() const { return waits_; }
    void setWaitsForConnectivity(bool on) { waits_ = on; }
    NSURLRequestCachePolicy requestCachePolicy() const { return cachePolicy_; }
    void setRequestCachePolicy(NSURLRequestCachePolicy p) { cachePolicy_ = p; }
    NSTimeInterval timeoutIntervalForRequest() const { return requestTimeout_; }  // 60 s
    void setTimeoutIntervalForRequest(NSTimeInterval t) { requestTimeout_ = t; }
    NSTimeInterval timeoutIntervalForResource() const { return resourceTimeout_; }  // 7 days
    void setTimeoutIntervalForResource(NSTimeInterval t) { resourceTimeout_ = t; }
    NSDictionary* HTTPAdditionalHeaders() const { return additionalHeaders_; }
    void setHTTPAdditionalHeaders(NSDictionary* headers);
    NSDictionary* connectionProxyDictionary() const { return proxy_; }
    void setConnectionProxyDictionary(NSDictionary* proxy);
    long HTTPMaximumConnectionsPerHost() const { return maxPerHost_; }  // 6
    void setHTTPMaximumConnectionsPerHost(long n) { maxPerHost_ = n; }
    bool allowsCellularAccess() const { return cellular_; }
    void setAllowsCellularAccess(bool on) { cellular_ = on; }

private:
    bool ephemeral_ = false;
    bool waits_ = false;
    bool cellular_ = true;
    NSURLRequestCachePolicy cachePolicy_ = NSURLRequestUseProtocolCachePolicy;
    NSTimeInterval requestTimeout_ = 60.0;
    NSTimeInterval resourceTimeout_ = 7 * 24 * 3600.0;
    Ref<NSDictionary> additionalHeaders_;
    Ref<NSDictionary> proxy_;
    long maxPerHost_ = 6;
};

// Tasks -------------------------------------------------------------------------------------------

enum NSURLSessionTaskState : long {
    NSURLSessionTaskStateRunning = 0,
    NSURLSessionTaskStateSuspended = 1,
    NSURLSessionTaskStateCanceling = 2,
    NSURLSessionTaskStateCompleted = 3,
};

using NSURLSessionCompletionHandler = std::function<void(NSData*, NSURLResponse*, NSError*)>;

namespace objc::urlsession {
struct TaskState;  // the loading machinery's record of a task
class Engine;
}  // namespace objc::urlsession

class OBJC_EXPORT NSURLSessionTask : public NSObject {
    OBJC_CLASS(NSURLSessionTask, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<void()> resume{"resume"};
        static inline const objc::Sel<void()> suspend{"suspend"};
        static inline const objc::Sel<void()> cancel{"cancel"};
        static inline const objc::Sel<long()> state{"state"};
        static inline const objc::Sel<unsigned long()> taskIdentifier{"taskIdentifier"};
        static inline const objc::Sel<Ref<NSURLRequest>()> originalRequest{"originalRequest"};
        static inline const objc::Sel<Ref<NSURLRequest>()> currentRequest{"currentRequest"};
        static inline const objc::Sel<Ref<NSURLResponse>()> response{"response"};
        static inline const objc::Sel<Ref<NSError>()> error{"error"};
        static inline const objc::Sel<long long()> countOfBytesSent{"countOfBytesSent"};
        static inline const objc::Sel<long long()> countOfBytesReceived{"countOfBytesReceived"};
        static inline const objc::Sel<long long()> countOfBytesExpectedToSend{"countOfBytesExpectedToSend"};
        static inline const objc::Sel<long long()> countOfBytesExpectedToReceive{"countOfBytesExpectedToReceive"};
        static inline const objc::Sel<Ref<NSString>()> taskDescription{"taskDescription"};
        static inline const objc::Sel<void(NSString*)> setTaskDescription{"setTaskDescription:"};
    };

    NSURLSessionTask();
    ~NSURLSessionTask() override;

    // Starts (or continues) the transfer; only a suspended task moves.
    void resume() { objc::send(this, sel::resume); }
    // Pauses the transfer of a running task (the idle time-out rests meanwhile; the resource one runs).
    void suspend() { objc::send(this, sel::suspend); }
    // Stops the task: its completion runs once with NSURLErrorCancelled. No effect once completed.
    void cancel() { objc::send(this, sel::cancel); }

    NSURLSessionTaskState state() { return static_cast<NSURLSessionTaskState>(objc::send(this, sel::state)); }
    unsigned long taskIdentifier() { return objc::send(this, sel::taskIdentifier); }
    Ref<NSURLRequest> originalRequest() { return objc::send(this, sel::originalRequest); }
    Ref<NSURLRequest> currentRequest() { return objc::send(this, sel::currentRequest); }
    Ref<NSURLResponse> response() { return objc::send(this, sel::response); }
    Ref<NSError> error() { return objc::send(this, sel::error); }
    long long countOfBytesSent() { return objc::send(this, sel::countOfBytesSent); }
    long long countOfBytesReceived() { return objc::send(this, sel::countOfBytesReceived); }
    long long countOfBytesExpectedToSend() { return objc::send(this, sel::countOfBytesExpectedToSend); }
    long long countOfBytesExpectedToReceive() { return objc::send(this, sel::countOfBytesExpectedToReceive); }
    Ref<NSString> taskDescription() { return objc::send(this, sel::taskDescription); }
    void setTaskDescription(NSString* text) { objc::send(this, sel::setTaskDescription, text); }
    // Whether cancel was called (the platform's task.progress.isCancelled).
    bool isCancelled() const;

    // State observation (what key-value observing of "state" reports on the platform): the callback
    // runs on the thread that changes the state, after the change, once per change. Returns a token
    // for removeStateObserver.
    using StateObserver = std::function<void(NSURLSessionTask*, NSURLSessionTaskState)>;
    long addStateObserver(StateObserver observer);
    void removeStateObserver(long token);

    // The session that made the task.
    NSURLSession* session() const;

private:
    // The loading machinery's record of the task (reached through Impl, NSURLSession_internal.h).
    const std::shared_ptr<objc::urlsession::TaskState> st_;
};

class OBJC_EXPORT NSURLSessionDataTask : public NSURLSessionTask {
    OBJC_CLASS(NSURLSessionDataTask, NSURLSessionTask)
};

class OBJC_EXPORT NSURLSessionUploadTask : public NSURLSessionDataTask {
    OBJC_CLASS(NSURLSessionUploadTask, NSURLSessionDataTask)
};

// Sessions ----------------------------------------------------------------------------------------

// The delegate messages a session sends (each only when the delegate answers it):
//   URLSession:didBecomeInvalidWithError:     after invalidation, once the last task has ended
//   URLSession:dataTask:didReceiveData:        tasks without a completion handler: the whole body
//   URLSession:task:didCompleteWithError:      tasks without a completion handler
struct NSURLSessionDelegateSel {
    static inline const objc::Sel<void(NSURLSession*, NSError*)> didBecomeInvalidWithError{
        "URLSession:didBecomeInvalidWithError:"};
    static inline const objc::Sel<void(NSURLSession*, NSURLSessionDataTask*, NSData*)> dataTask_didReceiveData{
        "URLSession:dataTask:didReceiveData:"};
    static inline const objc::Sel<void(NSURLSession*, NSURLSessionTask*, NSError*)> task_didCompleteWithError{
        "URLSession:task:didCompleteWithError:"};
};

class OBJC_EXPORT NSURLSession : public NSObject {
    OBJC_CLASS(NSURLSession, NSObject)
public:
    using TasksHandler = std::function<void(NSArray*)>;
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSURLSession>(NSURLSessionConfiguration*, id, NSOperationQueue*)>
            initWithConfiguration_delegate_delegateQueue{"initWithConfiguration:delegate:delegateQueue:"};
        static inline const objc::Sel<Ref<NSURLSessionDataTask>(NSURLRequest*, NSURLSessionCompletionHandler)>
            dataTaskWithRequest_completionHandler{"dataTaskWithRequest:completionHandler:"};
        static inline const objc::Sel<Ref<NSURLSessionDataTask>(NSURL*, NSURLSessionCompletionHandler)>
            dataTaskWithURL_completionHandler{"dataTaskWithURL:completionHandler:"};
        static inline const objc::Sel<Ref<NSURLSessionUploadTask>(NSURLRequest*, NSURL*, NSURLSessionCompletionHandler)>
            uploadTaskWithRequest_fromFile_completionHandler{"uploadTaskWithRequest:fromFile:completionHandler:"};
        static inline const objc::Sel<Ref<NSURLSessionUploadTask>(NSURLRequest*, NSData*, NSURLSessionCompletionHandler)>
            uploadTaskWithRequest_fromData_completionHandler{"uploadTaskWithRequest:fromData:completionHandler:"};
        static inline const objc::Sel<void(TasksHandler)> getAllTasksWithCompletionHandler{
            "getAllTasksWithCompletionHandler:"};
        static inline const objc::Sel<void()> invalidateAndCancel{"invalidateAndCancel"};
        static inline const objc::Sel<void()> finishTasksAndInvalidate{"finishTasksAndInvalidate"};
        static inline const objc::Sel<Ref<NSString>()> sessionDescription{"sessionDescription"};
        static inline const objc::Sel<void(NSString*)> setSessionDescription{"setSessionDescription:"};
        static inline const objc::Sel<Ref<NSURLSessionConfiguration>()> configuration{"configuration"};
        static inline const objc::Sel<Ref<NSOperationQueue>()> delegateQueue{"delegateQueue"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
    };

    // The process-wide session (default configuration, no delegate); invalidating it does nothing.
    static NSURLSession* sharedSession();
    static Ref<NSURLSession> sessionWithConfiguration(const Ref<NSURLSessionConfiguration>& configuration);
    // delegate may be nil; a nil queue gives the session a new serial operation queue.
    static Ref<NSURLSession> sessionWithConfiguration(const Ref<NSURLSessionConfiguration>& configuration, id delegate,
                                                      NSOperationQueue* delegateQueue);

    // Task creation. The handler may be empty (the delegate then hears of the task). Creating a task
    // in an invalidated session raises NSGenericException.
    Ref<NSURLSessionDataTask> dataTaskWithRequest(const Ref<NSURLRequest>& request,
                                                  NSURLSessionCompletionHandler handler = {}) {
        return objc::send(this, sel::dataTaskWithRequest_completionHandler, request, std::move(handler));
    }
    Ref<NSURLSessionDataTask> dataTaskWithURL(const Ref<NSURL>& url, NSURLSessionCompletionHandler handler = {}) {
        return objc::send(this, sel::dataTaskWithURL_completionHandler, url, std::move(handler));
    }
    // Streams the file as the body; a missing file completes with NSURLErrorFileDoesNotExist.
    Ref<NSURLSessionUploadTask> uploadTaskWithRequestFromFile(NSURLRequest* request, NSURL* fileURL,
                                                              NSURLSessionCompletionHandler handler = {}) {
        return objc::send(this, sel::uploadTaskWithRequest_fromFile_completionHandler, request, fileURL,
                          std::move(handler));
    }
    Ref<NSURLSessionUploadTask> uploadTaskWithRequestFromData(NSURLRequest* request, NSData* body,
                                                              NSURLSessionCompletionHandler handler = {}) {
        return objc::send(this, sel::uploadTaskWithRequest_fromData_completionHandler, request, body,
                          std::move(handler));
    }
    // Hands the tasks not yet completed (running, suspended or canceling) to the handler, on the
    // delegate queue.
    void getAllTasksWithCompletionHandler(TasksHandler handler) {
        objc::send(this, sel::getAllTasksWithCompletionHandler, std::move(handler));
    }
    void invalidateAndCancel() { objc::send(this, sel::invalidateAndCancel); }
    void finishTasksAndInvalidate() { objc::send(this, sel::finishTasksAndInvalidate); }

    Ref<NSString> sessionDescription() { return objc::send(this, sel::sessionDescription); }
    void setSessionDescription(NSString* text) { objc::send(this, sel::setSessionDescription, text); }
    // A copy of the configuration the session was made with.
    Ref<NSURLSessionConfiguration> configuration() { return objc::send(this, sel::configuration); }
    Ref<NSOperationQueue> delegateQueue() { return objc::send(this, sel::delegateQueue); }
    Ref<NSObject> delegate() { return objc::send(this, sel::delegate); }
    bool isInvalidated() const;

    NSURLSession();
    ~NSURLSession() override;

    struct State;  // the session's record (NSURLSession_internal.h)

private:
    const std::shared_ptr<State> s_;
    Ref<NSURLSessionTask> makeTask(Class taskClass, NSURLRequest* request, NSURLSessionCompletionHandler handler);
};
