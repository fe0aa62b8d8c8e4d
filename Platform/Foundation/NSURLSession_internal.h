// The URL-loading machinery shared by NSURLSession.cpp and NSURLSessionEngine.cpp (not installed for
// other code).
#pragma once

#include <memory>

#include "Foundation/dispatch.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/NSURLSession.h"

struct NSURLSession::State {
    std::mutex m;
    Ref<NSURLSessionConfiguration> config;
    Ref<NSObject> delegate;  // strong until the session is invalidated
    Ref<NSOperationQueue> queue;
    Ref<NSString> description;
    std::vector<Weak<NSURLSessionTask>> tasks;
    unsigned long nextIdentifier = 0;
    long inFlight = 0;  // tasks resumed (or cancelled) and not yet completed
    bool shared = false;
    bool invalidated = false;
    bool invalidationSent = false;
};

namespace objc::urlsession {

enum class BodyKind { None, Data, File };

struct TaskState {
    std::mutex m;
    unsigned long identifier = 0;
    Ref<NSURLSession> session;       // held until the task completes
    Weak<NSURLSession> sessionWeak;
    Ref<NSOperationQueue> queue;     // the session's delegate queue
    Ref<NSURLSessionConfiguration> config;
    Ref<NSURLRequest> original, current;
    NSURLSessionCompletionHandler handler;
    Ref<NSURLResponse> response;
    Ref<NSError> error;
    Ref<NSString> description;
    NSURLSessionTaskState state = NSURLSessionTaskStateSuspended;
    bool started = false;    // resumed (or cancelled) once
    bool finished = false;   // completion handed to the queue
    bool cancelled = false;
    bool inEngine = false;   // handed to the loading thread
    std::vector<std::pair<long, NSURLSessionTask::StateObserver>> observers;
    long nextObserver = 0;

    // The body: set when the task is made, read by the loading thread.
    BodyKind bodyKind = BodyKind::None;
    Ref<NSData> bodyData;
    std::string bodyPath;

    std::atomic<long long> sent{0}, received{0}, expectedSend{0}, expectedReceive{-1};

    // Held while the transfer is on the loading thread, so that virtual time does not jump past a
    // reply that is still on its way.
    std::unique_ptr<objc::dispatch::OutstandingWork> work;
};

}  // namespace objc::urlsession

// The bodies of the tasks' and sessions' methods (NSURLSession.cpp), and the door of the loading
// machinery to their records.
struct NSURLSessionTask::Impl {
    static const std::shared_ptr<objc::urlsession::TaskState>& record(NSURLSessionTask* task) { return task->st_; }

    static void resume(NSURLSessionTask* self);
    static void suspend(NSURLSessionTask* self);
    static void cancel(NSURLSessionTask* self);
    static long state(NSURLSessionTask* self);
    static unsigned long taskIdentifier(NSURLSessionTask* self);
    static Ref<NSURLRequest> originalRequest(NSURLSessionTask* self);
    static Ref<NSURLRequest> currentRequest(NSURLSessionTask* self);
    static Ref<NSURLResponse> response(NSURLSessionTask* self);
    static Ref<NSError> error(NSURLSessionTask* self);
    static long long countOfBytesSent(NSURLSessionTask* self);
    static long long countOfBytesReceived(NSURLSessionTask* self);
    static long long countOfBytesExpectedToSend(NSURLSessionTask* self);
    static long long countOfBytesExpectedToReceive(NSURLSessionTask* self);
    static Ref<NSString> taskDescription(NSURLSessionTask* self);
    static void setTaskDescription(NSURLSessionTask* self, NSString* text);
    static Ref<NSString> description(NSURLSessionTask* self);
};

struct NSURLSession::Impl {
    static NSURLSession::State& record(NSURLSession* session) { return *session->s_; }

    static Ref<NSURLSession> initWithConfiguration_delegate_delegateQueue(NSURLSession* self,
                                                                          NSURLSessionConfiguration* configuration,
                                                                          id delegate, NSOperationQueue* queue);
    static void dealloc(NSURLSession* self);
    static Ref<NSURLSessionDataTask> dataTaskWithRequest_completionHandler(NSURLSession* self, NSURLRequest* request,
                                                                           NSURLSessionCompletionHandler handler);
    static Ref<NSURLSessionDataTask> dataTaskWithURL_completionHandler(NSURLSession* self, NSURL* url,
                                                                       NSURLSessionCompletionHandler handler);
    static Ref<NSURLSessionUploadTask> uploadTaskWithRequest_fromFile_completionHandler(
        NSURLSession* self, NSURLRequest* request, NSURL* file, NSURLSessionCompletionHandler handler);
    static Ref<NSURLSessionUploadTask> uploadTaskWithRequest_fromData_completionHandler(
        NSURLSession* self, NSURLRequest* request, NSData* body, NSURLSessionCompletionHandler handler);
    static void getAllTasksWithCompletionHandler(NSURLSession* self, TasksHandler handler);
    static void invalidateAndCancel(NSURLSession* self);
    static void finishTasksAndInvalidate(NSURLSession* self);
    static Ref<NSString> sessionDescription(NSURLSession* self);
    static void setSessionDescription(NSURLSession* self, NSString* text);
    static Ref<NSURLSessionConfiguration> configuration(NSURLSession* self);
    static Ref<NSOperationQueue> delegateQueue(NSURLSession* self);
    static Ref<NSObject> delegate(NSURLSession* self);
};

namespace objc::urlsession {

inline TaskState& stateOf(NSURLSessionTask* task) { return *NSURLSessionTask::Impl::record(task); }
inline NSURLSession::State& stateOf(NSURLSession* session) { return NSURLSession::Impl::record(session); }

// Completes the task once: records the outcome, moves the state to completed (observers hear it on
// this thread), and queues the completion handler (or the delegate messages) on the delegate queue.
void finishTask(NSURLSessionTask* task, Ref<NSData> data, Ref<NSURLResponse> response, Ref<NSError> error);
void finishTaskWithError(NSURLSessionTask* task, long code);
void notifyState(NSURLSessionTask* task, TaskState& st, NSURLSessionTaskState state);

Ref<NSObject> sessionDelegate(NSURLSession* session);
void taskStarted(NSURLSession* session);
void taskEnded(NSURLSession* session);
// After invalidation, once no task is left: didBecomeInvalidWithError: to the delegate, which then goes.
void deliverInvalidation(NSURLSession* session);

// The loading thread: one curl multi handle driving every network task of the process.
class Engine {
public:
    static Engine& shared();
    void start(NSURLSessionTask* task);  // takes a strong reference until the task completes
    void cancel(NSURLSessionTask* task);
    void setPaused(NSURLSessionTask* task, bool paused);

    struct Impl;

private:
    Engine();
    Impl* impl_;
};

}  // namespace objc::urlsession
