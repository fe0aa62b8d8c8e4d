// URL sessions and their tasks. The transfer machinery (the loading thread over curl) lives in
// NSURLSessionEngine.cpp; this file holds the objects, their states and the completion path.
#include "Foundation/NSURLSession.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

#include "Foundation/NSURLSession_internal.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"

// Dictionary keys are matched by their characters, so a dictionary written with the plain text
// "HTTPProxy" also matches. Changing one of these texts would break such callers.
NSString* const kCFNetworkProxiesHTTPEnable = "HTTPEnable"_ns;
NSString* const kCFNetworkProxiesHTTPProxy = "HTTPProxy"_ns;
NSString* const kCFNetworkProxiesHTTPPort = "HTTPPort"_ns;
NSString* const kCFNetworkProxiesHTTPSEnable = "HTTPSEnable"_ns;
NSString* const kCFNetworkProxiesHTTPSProxy = "HTTPSProxy"_ns;
NSString* const kCFNetworkProxiesHTTPSPort = "HTTPSPort"_ns;
NSString* const kCFProxyUsernameKey = "kCFProxyUsernameKey"_ns;
NSString* const kCFProxyPasswordKey = "kCFProxyPasswordKey"_ns;

// Errors -----------------------------------------------------------------------------------------

namespace objc::urlerror {

// Two codes, cannot find host and DNS lookup failed, share one text, so the text alone does not
// identify the error. A code that is not listed gives "unknown error".
std::string descriptionFor(long code) {
    switch (code) {
        case NSURLErrorCancelled: return "cancelled";
        case NSURLErrorBadURL: return "bad URL";
        case NSURLErrorTimedOut: return "The request timed out.";
        case NSURLErrorUnsupportedURL: return "unsupported URL";
        case NSURLErrorCannotFindHost: return "A server with the specified hostname could not be found.";
        case NSURLErrorCannotConnectToHost: return "Could not connect to the server.";
        case NSURLErrorNetworkConnectionLost: return "The network connection was lost.";
        case NSURLErrorDNSLookupFailed: return "A server with the specified hostname could not be found.";
        case NSURLErrorHTTPTooManyRedirects: return "too many HTTP redirects";
        case NSURLErrorResourceUnavailable: return "resource unavailable";
        case NSURLErrorNotConnectedToInternet: return "The Internet connection appears to be offline.";
        case NSURLErrorBadServerResponse: return "bad server response";
        case NSURLErrorUserAuthenticationRequired: return "user authentication required";
        case NSURLErrorCannotDecodeContentData: return "cannot decode content data";
        case NSURLErrorCannotParseResponse: return "cannot parse response";
        case NSURLErrorFileDoesNotExist: return "The requested URL was not found on this server.";
        case NSURLErrorFileIsDirectory: return "file is directory";
        case NSURLErrorNoPermissionsToReadFile: return "You do not have permission to access the requested resource.";
        case NSURLErrorSecureConnectionFailed:
            return "An SSL error has occurred and a secure connection to the server cannot be made.";
        case NSURLErrorServerCertificateUntrusted: return "The certificate for this server is invalid.";
        default: return "unknown error";
    }
}

Ref<NSError> make(long code, const Ref<NSURL>& failingURL) {
    auto info = NSMutableDictionary::dictionary();
    info->setObject(NSStr(descriptionFor(code)), NSLocalizedDescriptionKey);
    // Without a URL the two URL entries are left out, so code that reads the error must be ready
    // for them to be missing.
    if (failingURL) {
        info->setObject(failingURL, NSURLErrorFailingURLErrorKey);
        info->setObject(failingURL->absoluteString(), NSURLErrorFailingURLStringErrorKey);
    }
    return NSError::errorWithDomain(NSURLErrorDomain, code, info);
}

}  // namespace objc::urlerror

// Configuration ----------------------------------------------------------------------------------

Ref<NSURLSessionConfiguration> NSURLSessionConfiguration::defaultSessionConfiguration() { return new_(); }

Ref<NSURLSessionConfiguration> NSURLSessionConfiguration::ephemeralSessionConfiguration() {
    auto c = new_();
    c->ephemeral_ = true;
    return c;
}

// Sessions run on a copy made here, so a new setting must be added to this list or it would fall
// back to its default in every session. The two dictionaries are shared with the copy; that is
// enough because their setters store a snapshot and replace it whole.
Ref<NSURLSessionConfiguration> NSURLSessionConfiguration::copyConfiguration() const {
    auto c = new_();
    c->ephemeral_ = ephemeral_;
    c->waits_ = waits_;
    c->cellular_ = cellular_;
    c->cachePolicy_ = cachePolicy_;
    c->requestTimeout_ = requestTimeout_;
    c->resourceTimeout_ = resourceTimeout_;
    c->additionalHeaders_ = additionalHeaders_;
    c->proxy_ = proxy_;
    c->maxPerHost_ = maxPerHost_;
    return c;
}

void NSURLSessionConfiguration::setHTTPAdditionalHeaders(NSDictionary* headers) {
    // The snapshot keeps later changes to a mutable dictionary from reaching the configuration.
    // nil clears the setting.
    additionalHeaders_ = headers ? NSDictionary::dictionaryWithDictionary(headers) : nullptr;
}

void NSURLSessionConfiguration::setConnectionProxyDictionary(NSDictionary* proxy) {
    proxy_ = proxy ? NSDictionary::dictionaryWithDictionary(proxy) : nullptr;
}

struct NSURLSessionConfiguration::Impl {
    static Ref<NSObject> copy(NSURLSessionConfiguration* self) { return Ref<NSObject>(self->copyConfiguration()); }
};

OBJC_IMPLEMENTATION(NSURLSessionConfiguration) {
    objc::methods(cls, {
        OBJC_METHOD(copy),
    });
}

// Tasks ------------------------------------------------------------------------------------------

namespace objc::urlsession {

// The new state is passed in and not read from st, since another thread may have moved the task on
// by now. Each observer is thus told of the change that caused this call.
void notifyState(NSURLSessionTask* task, TaskState& st, NSURLSessionTaskState state) {
    std::vector<NSURLSessionTask::StateObserver> observers;
    {
        std::lock_guard lock(st.m);
        // The observers are copied under the lock and called after it is released, so one of them
        // may call state() or removeStateObserver(), which take the same lock. An observer removed
        // after this copy was made can still be called once.
        for (auto& o : st.observers) observers.push_back(o.second);
    }
    for (auto& o : observers) o(task, state);
}

// The single way for a task to end, whether by success, failure or cancellation. It records the
// result, tells the observers, queues the handler or the delegate messages, and takes the task off
// the session's count. If a cancel and the end of a load meet, the first to get the lock decides
// the result and the later call returns without effect.
void finishTask(NSURLSessionTask* task, Ref<NSData> data, Ref<NSURLResponse> response, Ref<NSError> error) {
    TaskState& st = stateOf(task);
    NSURLSessionCompletionHandler handler;
    Ref<NSURLSession> session;
    Ref<NSOperationQueue> queue;
    {
        std::lock_guard lock(st.m);
        if (st.finished) return;
        st.finished = true;
        // The result is stored before the completion is queued, so a handler that asks the task
        // for its response or error finds it there.
        st.response = response;
        st.error = error;
        st.state = NSURLSessionTaskStateCompleted;
        // The handler is moved out, so the finished task no longer holds what the handler
        // captured.
        handler = std::move(st.handler);
        st.handler = nullptr;
        // The task's strong reference to its session ends here. Until this point it keeps the
        // session alive even if the app has dropped it; the local variable carries it on to
        // taskEnded below.
        session = std::move(st.session);
        st.session = nullptr;
        queue = st.queue;
    }
    // Released once the completion is queued: the queued block keeps the process busy from then on.
    std::unique_ptr<objc::dispatch::OutstandingWork> work;
    {
        std::lock_guard lock(st.m);
        work = std::move(st.work);
    }
    notifyState(task, st, NSURLSessionTaskStateCompleted);
    // The delegate (and the session, for its messages) are taken along only for a task without a
    // handler, so that the session can go as soon as the app lets it go.
    Ref<NSObject> delegate = (session && !handler) ? sessionDelegate(session) : nullptr;
    Ref<NSURLSession> sessionForDelegate = delegate ? session : nullptr;
    // Keeps the task alive until the queued block has run, as the caller may hold the last other
    // reference.
    Ref<NSURLSessionTask> keep(task);
    // Handlers and delegate messages run on the session's queue, not on the thread that finished
    // the load. The lambda is mutable so that it can clear its handler after the call.
    queue->addOperationWithBlock([handler = std::move(handler), data, response, error, keep,
                                  session = sessionForDelegate, delegate]() mutable {
        if (handler) {
            handler(data, response, error);
            handler = nullptr;  // what the handler holds goes now, on this queue
            return;
        }
        if (!delegate) return;
        Class dc = objc::object_getClass(delegate);
        // The data arrives as one piece, before the completion message, and is sent only when it
        // is not empty. Delegate methods are optional, so the class is asked for each one before
        // it is sent.
        if (data && data->length() > 0 && objc::isKindOf<NSURLSessionDataTask>(keep.get()) &&
            objc::class_respondsToSelector(dc, NSURLSessionDelegateSel::dataTask_didReceiveData))
            objc::send(delegate.get(), NSURLSessionDelegateSel::dataTask_didReceiveData, session.get(),
                       static_cast<NSURLSessionDataTask*>(keep.get()), data.get());
        if (objc::class_respondsToSelector(dc, NSURLSessionDelegateSel::task_didCompleteWithError))
            objc::send(delegate.get(), NSURLSessionDelegateSel::task_didCompleteWithError, session.get(), keep.get(),
                       error.get());
    });
    // Comes after the completion has been queued. If this was the last task of an invalidated
    // session, taskEnded queues the invalidation message, which on a serial queue then runs after
    // the completion.
    if (session) taskEnded(session);
}

// Ends a task with an error that names the URL of its current request. There is no data and no
// response.
void finishTaskWithError(NSURLSessionTask* task, long code) {
    NSURL* url = nullptr;
    Ref<NSURLRequest> req;
    {
        std::lock_guard lock(stateOf(task).m);
        // The lock is released before finishTask is called, because finishTask takes it again.
        req = stateOf(task).current;
    }
    // url is a plain pointer that req keeps alive.
    if (req) url = req->URL();
    finishTask(task, nullptr, nullptr, objc::urlerror::make(code, url));
}

namespace {

// Gives the extension in lower case, or an empty string when there is none, as mimeForExtension
// compares exactly. "photo.JPG" gives "jpg" and so image/jpeg.
std::string lowerExt(NSURL* url) {
    Ref<NSString> ext = url->pathExtension();
    std::string e = ext ? ext->utf8() : std::string();
    for (auto& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

const char* mimeForExtension(const std::string& e) {
    static const std::pair<const char*, const char*> table[] = {
        {"txt", "text/plain"},        {"text", "text/plain"},        {"html", "text/html"},
        {"htm", "text/html"},         {"css", "text/css"},           {"js", "text/javascript"},
        {"json", "application/json"}, {"xml", "application/xml"},    {"plist", "application/x-plist"},
        {"png", "image/png"},         {"jpg", "image/jpeg"},         {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},         {"svg", "image/svg+xml"},      {"pdf", "application/pdf"},
        {"zip", "application/zip"},   {"mp4", "video/mp4"},          {"mp3", "audio/mpeg"},
    };
    for (auto& [ext, mime] : table)
        if (e == ext) return mime;
    // The general type for unknown bytes, used for a missing extension as well as an unlisted one.
    return "application/octet-stream";
}

// file: URLs are answered by reading the file, off the calling thread.
void loadFile(Ref<NSURLSessionTask> task, Ref<NSURL> url) {
    // The block holds its own references to the task and the URL, so both outlast the caller.
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [task, url] {
        Ref<NSString> path = url->path();
        struct stat sb {};
        // The checks run from the outside in, to give each failure its own code: no path or a
        // failed stat, then a directory, then a file that is there but cannot be read.
        if (!path || ::stat(path->UTF8String(), &sb) != 0) return finishTaskWithError(task, NSURLErrorFileDoesNotExist);
        if (S_ISDIR(sb.st_mode)) return finishTaskWithError(task, NSURLErrorFileIsDirectory);
        Ref<NSData> data = NSData::dataWithContentsOfFile(path);
        if (!data) return finishTaskWithError(task, NSURLErrorNoPermissionsToReadFile);
        // The whole file is read at once, so received and expected are equal. Both are set before
        // finishTask so that the completion sees the final counts.
        stateOf(task).received = static_cast<long long>(data->length());
        stateOf(task).expectedReceive = static_cast<long long>(data->length());
        // The type is judged from the file's extension alone; the contents are not looked at.
        Ref mimeType = NSStr(mimeForExtension(lowerExt(url)));
        auto response = NSURLResponse::alloc()->initWithURL(url, mimeType,
                                                            static_cast<long>(data->length()), nullptr);
        // If the task was cancelled while the file was being read, it is already finished and this
        // call does nothing.
        finishTask(task, data, response, nullptr);
    });
}

// Decides how a resumed task loads: from the network, from a file, or not at all.
void launch(NSURLSessionTask* task) {
    TaskState& st = stateOf(task);
    Ref<NSURLRequest> req;
    {
        std::lock_guard lock(st.m);
        req = st.current;
    }
    NSURL* url = req ? req->URL() : nullptr;
    Ref<NSString> scheme = url ? url->scheme() : nullptr;
    std::string s = scheme ? scheme->lowercaseString()->utf8() : std::string();
    // Tested before the scheme, so this policy makes a file: URL fail as well.
    if (req && req->cachePolicy() == NSURLRequestReturnCacheDataDontLoad)
        return finishTaskWithError(task, NSURLErrorResourceUnavailable);  // nothing is ever cached
    if (s == "file") return loadFile(task, url);
    if (s != "http" && s != "https") return finishTaskWithError(task, NSURLErrorUnsupportedURL);
    if (!url->host() || url->host()->length() == 0) return finishTaskWithError(task, NSURLErrorBadURL);
    // The upload file is examined when the task is resumed, not when it is created. It may
    // therefore be written in between, and a missing file is reported through the completion.
    if (st.bodyKind == BodyKind::File) {
        struct stat sb {};
        if (::stat(st.bodyPath.c_str(), &sb) != 0) return finishTaskWithError(task, NSURLErrorFileDoesNotExist);
        if (S_ISDIR(sb.st_mode)) return finishTaskWithError(task, NSURLErrorFileIsDirectory);
        st.expectedSend = static_cast<long long>(sb.st_size);
    } else if (st.bodyData) {
        st.expectedSend = static_cast<long long>(st.bodyData->length());
    }
    // From here the engine carries the task. The failures above finish it without the engine
    // having seen it.
    Engine::shared().start(task);
}

}  // namespace
}  // namespace objc::urlsession

using objc::urlsession::TaskState;

NSURLSessionTask::NSURLSessionTask() : st_(std::make_shared<TaskState>()) {}
NSURLSessionTask::~NSURLSessionTask() = default;

bool NSURLSessionTask::isCancelled() const {
    std::lock_guard lock(st_->m);
    return st_->cancelled;
}

long NSURLSessionTask::addStateObserver(StateObserver observer) {
    std::lock_guard lock(st_->m);
    // Tokens count upward and are not used again within a task, so an old token cannot remove a
    // newer observer.
    long token = ++st_->nextObserver;
    st_->observers.emplace_back(token, std::move(observer));
    return token;
}

void NSURLSessionTask::removeStateObserver(long token) {
    std::lock_guard lock(st_->m);
    // An unknown token, or one already removed, has no effect.
    std::erase_if(st_->observers, [&](auto& o) { return o.first == token; });
}

NSURLSession* NSURLSessionTask::session() const {
    // The session lives while a task that it made is not completed; afterwards the weak reference
    // tells whether it still does.
    Ref<NSURLSession> s = st_->sessionWeak.lock();
    return s.get();
}

using objc::urlsession::Engine;

// The first resume launches the load, and a later one only lifts the pause in the engine. A task
// that is running, being cancelled or finished is left as it is.
void NSURLSessionTask::Impl::resume(NSURLSessionTask* self) {
    TaskState& st = *self->st_;
    bool first = false;
    {
        std::lock_guard lock(st.m);
        if (st.finished || st.state != NSURLSessionTaskStateSuspended) return;
        st.state = NSURLSessionTaskStateRunning;
        // started stays set through later suspensions, and that is how a second resume is told
        // from the first. It is read and set under the same lock as the state, so two threads
        // cannot both launch.
        first = !st.started;
        st.started = true;
    }
    objc::urlsession::notifyState(self, st, NSURLSessionTaskStateRunning);
    if (first) {
        Ref<NSURLSession> session;
        {
            std::lock_guard lock(st.m);
            session = st.session;
        }
        // Must come before launch, which can finish the task at once, for example on an
        // unsupported URL. Counted first, inFlight goes 0, 1, 0. The other way round, taskEnded
        // would find 0 and the later count would stay at 1, so an invalidated session would never
        // tell its delegate.
        if (session) objc::urlsession::taskStarted(session);
        objc::urlsession::launch(self);
    } else {
        Engine::shared().setPaused(self, false);
    }
}

// Acts only on a running task. One that has not been resumed yet is already in the suspended
// state, so nothing is reported for it.
void NSURLSessionTask::Impl::suspend(NSURLSessionTask* self) {
    TaskState& st = *self->st_;
    {
        std::lock_guard lock(st.m);
        if (st.finished || st.state != NSURLSessionTaskStateRunning) return;
        st.state = NSURLSessionTaskStateSuspended;
    }
    objc::urlsession::notifyState(self, st, NSURLSessionTaskStateSuspended);
    Engine::shared().setPaused(self, true);
}

// Marks the task as cancelling and then has it finished with NSURLErrorCancelled, by the engine if
// it holds the task and directly if not. A second cancel, or one after the end, does nothing.
void NSURLSessionTask::Impl::cancel(NSURLSessionTask* self) {
    TaskState& st = *self->st_;
    bool inEngine = false, started = false;
    {
        std::lock_guard lock(st.m);
        if (st.finished || st.state == NSURLSessionTaskStateCanceling) return;
        st.cancelled = true;
        st.state = NSURLSessionTaskStateCanceling;
        // Both flags are copied under the lock that sets the state, so the steps below work from
        // one consistent view.
        inEngine = st.inEngine;
        started = st.started;
    }
    objc::urlsession::notifyState(self, st, NSURLSessionTaskStateCanceling);
    if (!started) {
        // A task cancelled before it ever ran still counts as one the session waited for.
        Ref<NSURLSession> session;
        {
            std::lock_guard lock(st.m);
            session = st.session;
            st.started = true;
        }
        // Balances the taskEnded call that finishTask makes. With one other task running, the
        // count goes 1, 2, 1; without this step it would drop to 0 while that task still runs.
        if (session) objc::urlsession::taskStarted(session);
    }
    if (inEngine) Engine::shared().cancel(self);
    else objc::urlsession::finishTaskWithError(self, NSURLErrorCancelled);
}

long NSURLSessionTask::Impl::state(NSURLSessionTask* self) {
    std::lock_guard lock(self->st_->m);
    return self->st_->state;
}

// Read without the lock, because makeTask sets the identifier before it hands the task out.
unsigned long NSURLSessionTask::Impl::taskIdentifier(NSURLSessionTask* self) { return self->st_->identifier; }

// The request as the caller gave it. currentRequest below also has the session's additional
// headers and cache policy.
Ref<NSURLRequest> NSURLSessionTask::Impl::originalRequest(NSURLSessionTask* self) {
    std::lock_guard lock(self->st_->m);
    return self->st_->original;
}

Ref<NSURLRequest> NSURLSessionTask::Impl::currentRequest(NSURLSessionTask* self) {
    std::lock_guard lock(self->st_->m);
    return self->st_->current;
}

Ref<NSURLResponse> NSURLSessionTask::Impl::response(NSURLSessionTask* self) {
    std::lock_guard lock(self->st_->m);
    return self->st_->response;
}

Ref<NSError> NSURLSessionTask::Impl::error(NSURLSessionTask* self) {
    std::lock_guard lock(self->st_->m);
    return self->st_->error;
}

// The byte counters are read by load() and not under the lock, so a progress display can poll them
// without waiting. Each value is whole, but two read in a row may belong to different moments.
long long NSURLSessionTask::Impl::countOfBytesSent(NSURLSessionTask* self) { return self->st_->sent.load(); }
long long NSURLSessionTask::Impl::countOfBytesReceived(NSURLSessionTask* self) { return self->st_->received.load(); }
long long NSURLSessionTask::Impl::countOfBytesExpectedToSend(NSURLSessionTask* self) {
    return self->st_->expectedSend.load();
}
long long NSURLSessionTask::Impl::countOfBytesExpectedToReceive(NSURLSessionTask* self) {
    return self->st_->expectedReceive.load();
}

Ref<NSString> NSURLSessionTask::Impl::taskDescription(NSURLSessionTask* self) {
    std::lock_guard lock(self->st_->m);
    return self->st_->description;
}

void NSURLSessionTask::Impl::setTaskDescription(NSURLSessionTask* self, NSString* text) {
    // Copied so that later changes to a mutable string do not show up in the task, and copied
    // before the lock is taken to keep the locked part short.
    Ref<NSString> copy = text ? NSString::stringWithString(text) : nullptr;
    std::lock_guard lock(self->st_->m);
    self->st_->description = copy;
}

Ref<NSString> NSURLSessionTask::Impl::description(NSURLSessionTask* self) {
    return NSString::stringWithFormat("LocalDataTask <%p>.<%lu>", static_cast<const void*>(self), self->st_->identifier);
}

OBJC_IMPLEMENTATION(NSURLSessionTask) {
    objc::methods(cls, {
        OBJC_METHOD(resume),
        OBJC_METHOD(suspend),
        OBJC_METHOD(cancel),
        OBJC_METHOD(state),
        OBJC_METHOD(taskIdentifier),
        OBJC_METHOD(originalRequest),
        OBJC_METHOD(currentRequest),
        OBJC_METHOD(response),
        OBJC_METHOD(error),
        OBJC_METHOD(countOfBytesSent),
        OBJC_METHOD(countOfBytesReceived),
        OBJC_METHOD(countOfBytesExpectedToSend),
        OBJC_METHOD(countOfBytesExpectedToReceive),
        OBJC_METHOD(taskDescription),
        OBJC_METHOD(setTaskDescription),
        OBJC_METHOD(description),
    });
}

// Neither class adds methods of its own. They exist so that makeTask can create the right kind and
// so that code can ask which kind it has, as finishTask does before it sends data to a delegate.
OBJC_IMPLEMENTATION(NSURLSessionDataTask) {}
OBJC_IMPLEMENTATION(NSURLSessionUploadTask) {}

// Sessions ---------------------------------------------------------------------------------------

namespace objc::urlsession {

// Returns a counted reference taken under the lock, so the delegate stays alive for the caller
// even if the session lets it go right after.
Ref<NSObject> sessionDelegate(NSURLSession* session) {
    std::lock_guard lock(stateOf(session).m);
    return stateOf(session).delegate;
}

// inFlight counts tasks that have been started and are not yet finished. Each call must be matched
// by one taskEnded, since an invalidated session waits for the count to reach 0.
void taskStarted(NSURLSession* session) {
    std::lock_guard lock(stateOf(session).m);
    ++stateOf(session).inFlight;
}

// Sends didBecomeInvalidWithError: on the delegate queue, then lets the delegate go.
void deliverInvalidation(NSURLSession* session) {
    auto& s = stateOf(session);
    Ref<NSObject> delegate;
    {
        std::lock_guard lock(s.m);
        // More than one path can find the count at 0, such as the last taskEnded and
        // invalidateAndCancel at the same time. The flag lets just one of them send the message.
        if (s.invalidationSent) return;
        s.invalidationSent = true;
        delegate = std::move(s.delegate);
        s.delegate = nullptr;
    }
    if (!delegate) return;
    // The session may have no other owner by now, so the block keeps it alive until the message
    // has been sent.
    Ref<NSURLSession> keep(session);
    s.queue->addOperationWithBlock([keep, delegate] {
        if (objc::class_respondsToSelector(objc::object_getClass(delegate), NSURLSessionDelegateSel::didBecomeInvalidWithError))
            objc::send(delegate.get(), NSURLSessionDelegateSel::didBecomeInvalidWithError, keep.get(),
                       static_cast<NSError*>(nullptr));
    });
}

void taskEnded(NSURLSession* session) {
    bool invalidateNow = false;
    {
        std::lock_guard lock(stateOf(session).m);
        // The test keeps the count from going below 0.
        if (stateOf(session).inFlight > 0) --stateOf(session).inFlight;
        invalidateNow = stateOf(session).invalidated && stateOf(session).inFlight == 0;
    }
    // Called with the lock released, since deliverInvalidation takes it again.
    if (invalidateNow) deliverInvalidation(session);
}

}  // namespace objc::urlsession

NSURLSession::NSURLSession() : s_(std::make_shared<State>()) {}
NSURLSession::~NSURLSession() = default;

NSURLSession* NSURLSession::sharedSession() {
    // A function-local static is initialized once even when several threads arrive together.
    // release() gives up the reference without dropping it, so the object outlives s.
    static NSURLSession* const shared = [] {
        Ref<NSURLSession> s = sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration());
        // Makes invalidateAndCancel and finishTasksAndInvalidate return at once, so no part of the
        // app can shut the shared session for the others.
        s->s_->shared = true;
        s->makeImmortal();
        return s.release();
    }();
    return shared;
}

Ref<NSURLSession> NSURLSession::sessionWithConfiguration(const Ref<NSURLSessionConfiguration>& configuration) {
    return sessionWithConfiguration(configuration, nullptr, nullptr);
}

Ref<NSURLSession> NSURLSession::sessionWithConfiguration(const Ref<NSURLSessionConfiguration>& configuration,
                                                         id delegate,
                                                         NSOperationQueue* delegateQueue) {
    return objc::init(alloc(), sel::initWithConfiguration_delegate_delegateQueue, configuration, delegate,
                      delegateQueue);
}

bool NSURLSession::isInvalidated() const {
    std::lock_guard lock(s_->m);
    return s_->invalidated;
}

// Creates a task of the given class, still suspended, with its requests, handler and queue filled
// in. A nil request or an invalidated session raises an exception. The upload methods add the body
// afterwards, before the task reaches the caller.
Ref<NSURLSessionTask> NSURLSession::makeTask(Class taskClass, NSURLRequest* request,
                                             NSURLSessionCompletionHandler handler) {
    if (!request) NSException::raise(NSInvalidArgumentException, "Cannot create a task with a nil request");
    Ref<NSURLSessionConfiguration> config;
    unsigned long identifier = 0;
    {
        std::lock_guard lock(s_->m);
        if (s_->invalidated)
            NSException::raise(NSGenericException, "Task created in a session that has been invalidated");
        config = s_->config;
        identifier = ++s_->nextIdentifier;
    }
    auto task = objc::ref_cast<NSURLSessionTask>(objc::newInstance(taskClass));
    TaskState& st = objc::urlsession::stateOf(task);

    // The request as it will be sent: the session's additional header fields fill in what the
    // request does not set itself.
    Ref<NSMutableURLRequest> current = request->mutableCopyRequest();
    if (NSDictionary* extra = config->HTTPAdditionalHeaders()) {
        extra->forEach([&](id k, id v) {
            auto* key = dynamic_cast<NSString*>(k);
            // Names are compared without regard to case, so a request that sets "accept" keeps its
            // own value against a session-wide "Accept". Keys that are not strings are skipped.
            if (!key || current->headers().find(key->utf8())) return;
            // A value that is not a string, such as a number, is turned into text by
            // objc::describe.
            std::string value = objc::isKindOf<NSString>(v) ? static_cast<NSString*>(v)->utf8() : objc::describe(v);
            current->setValueForHTTPHeaderField(value, key->utf8());
        });
    }
    // The protocol policy is also the default of a request, so one that chose it on purpose cannot
    // be told from one that left it alone. Both take the session's policy.
    if (current->cachePolicy() == NSURLRequestUseProtocolCachePolicy)
        current->setCachePolicy(config->requestCachePolicy());

    st.identifier = identifier;
    st.original = request->copyRequest();
    // An immutable copy, so the request cannot change through current while the task is in use.
    st.current = current->copyRequest();
    st.handler = std::move(handler);
    // The strong reference lasts until finishTask clears it, while the weak one serves session()
    // after that. The session in turn refers to its tasks only weakly, so the two do not keep each
    // other alive for good.
    st.session = this;
    st.sessionWeak = this;
    st.queue = s_->queue;
    st.config = config;
    {
        std::lock_guard lock(s_->m);
        // Entries of tasks that are gone are cleared each time a task is added, so the list does
        // not grow with every task the session ever made.
        std::erase_if(s_->tasks, [](const Weak<NSURLSessionTask>& w) { return w.expired(); });
        s_->tasks.emplace_back(task.get());
    }
    return task;
}

Ref<NSURLSession> NSURLSession::Impl::initWithConfiguration_delegate_delegateQueue(
    NSURLSession* self, NSURLSessionConfiguration* configuration, id delegate, NSOperationQueue* queue) {
    // The session works on its own copy, so changes to the caller's configuration after this have
    // no effect on it.
    self->s_->config =
        configuration ? configuration->copyConfiguration() : NSURLSessionConfiguration::defaultSessionConfiguration();
    self->s_->delegate = dynamic_cast<NSObject*>(delegate);
    if (queue) {
        self->s_->queue = queue;
    } else {
        Ref<NSOperationQueue> q = NSOperationQueue::new_();
        // One operation at a time, so handlers and delegate messages run in the order they were
        // queued. A queue supplied by the caller keeps its own settings.
        q->setMaxConcurrentOperationCount(1);
        q->setName("NSURLSession delegate queue"_ns);
        self->s_->queue = q;
    }
    return self;
}

void NSURLSession::Impl::dealloc(NSURLSession* self) {
    Ref<NSObject> delegate;
    {
        // What the session holds goes with it (released outside the lock).
        std::lock_guard lock(self->s_->m);
        delegate = std::move(self->s_->delegate);
        self->s_->delegate = nullptr;
        self->s_->tasks.clear();
    }
    // Releasing the delegate can run its dealloc, which may call back into code that takes the
    // session's lock, so this is done after the lock is released.
    delegate = nullptr;
    // Has to be last: the superclass goes on to destroy the object.
    objc::sendSuper(self, NSURLSession::class_(), NSObject::sel::dealloc);
}

Ref<NSURLSessionDataTask> NSURLSession::Impl::dataTaskWithRequest_completionHandler(
    NSURLSession* self, NSURLRequest* request, NSURLSessionCompletionHandler handler) {
    return objc::ref_cast<NSURLSessionDataTask>(
        self->makeTask(NSURLSessionDataTask::class_(), request, std::move(handler)));
}

Ref<NSURLSessionDataTask> NSURLSession::Impl::dataTaskWithURL_completionHandler(NSURLSession* self, NSURL* url,
                                                                               NSURLSessionCompletionHandler handler) {
    // A nil URL is accepted here. The task is created as usual and ends with an unsupported URL
    // error when it is resumed.
    Ref<NSURLRequest> request = NSURLRequest::requestWithURL(url);
    return objc::ref_cast<NSURLSessionDataTask>(
        self->makeTask(NSURLSessionDataTask::class_(), request, std::move(handler)));
}

Ref<NSURLSessionUploadTask> NSURLSession::Impl::uploadTaskWithRequest_fromFile_completionHandler(
    NSURLSession* self, NSURLRequest* request, NSURL* file, NSURLSessionCompletionHandler handler) {
    Ref<NSURLSessionTask> task = self->makeTask(NSURLSessionUploadTask::class_(), request, std::move(handler));
    Ref<NSString> path = file ? file->path() : nullptr;
    TaskState& st = objc::urlsession::stateOf(task);
    st.bodyKind = objc::urlsession::BodyKind::File;
    // A nil file leaves an empty path, for which stat fails, so a resumed http task ends with
    // NSURLErrorFileDoesNotExist.
    st.bodyPath = path ? path->utf8() : std::string();
    return objc::ref_cast<NSURLSessionUploadTask>(task);
}

Ref<NSURLSessionUploadTask> NSURLSession::Impl::uploadTaskWithRequest_fromData_completionHandler(
    NSURLSession* self, NSURLRequest* request, NSData* body, NSURLSessionCompletionHandler handler) {
    Ref<NSURLSessionTask> task = self->makeTask(NSURLSessionUploadTask::class_(), request, std::move(handler));
    TaskState& st = objc::urlsession::stateOf(task);
    st.bodyKind = objc::urlsession::BodyKind::Data;
    // The bytes are copied, so the caller may reuse a mutable buffer. A nil body becomes empty
    // data, and expectedSend is then 0.
    st.bodyData = body ? NSData::dataWithBytes(body->bytes(), body->length()) : NSData::data();
    return objc::ref_cast<NSURLSessionUploadTask>(task);
}

void NSURLSession::Impl::getAllTasksWithCompletionHandler(NSURLSession* self, TasksHandler handler) {
    auto list = NSMutableArray::array();
    // Strong references are taken under the session's lock, and the states are read after it is
    // released. state() takes a task's own lock, so the two locks are not held together.
    std::vector<Ref<NSURLSessionTask>> alive;
    {
        std::lock_guard lock(self->s_->m);
        for (auto& w : self->s_->tasks)
            if (Ref<NSURLSessionTask> t = w.lock()) alive.push_back(t);
    }
    for (auto& t : alive)
        if (t->state() != NSURLSessionTaskStateCompleted) list->addObject(t);
    if (!handler) return;
    Ref<NSArray> tasks = list;
    // The list is fixed now but delivered later on the session's queue, so a task in it may have
    // completed by the time the handler sees it.
    self->s_->queue->addOperationWithBlock([handler = std::move(handler), tasks]() mutable {
        handler(tasks);
        handler = nullptr;
    });
}

void NSURLSession::Impl::invalidateAndCancel(NSURLSession* self) {
    std::vector<Ref<NSURLSessionTask>> alive;
    bool now = false;
    {
        std::lock_guard lock(self->s_->m);
        if (self->s_->shared || self->s_->invalidated) return;
        // Set before the tasks are cancelled, so makeTask refuses new ones from here on and the
        // list collected below is complete.
        self->s_->invalidated = true;
        for (auto& w : self->s_->tasks)
            if (Ref<NSURLSessionTask> t = w.lock()) alive.push_back(t);
    }
    // Done without the session's lock, because cancel can call taskStarted and taskEnded, which
    // take it.
    for (auto& t : alive) t->cancel();
    {
        std::lock_guard lock(self->s_->m);
        // Covers a session with nothing in flight, where no taskEnded would come to deliver the
        // message. If the engine is still ending tasks, the count is above 0 and the last
        // taskEnded delivers it.
        now = self->s_->inFlight == 0;
    }
    if (now) objc::urlsession::deliverInvalidation(self);
}

// Lets started tasks run to their end and only refuses new ones. With two in flight the count goes
// 2, 1, 0, and the second taskEnded sends the invalidation. A task that was never resumed is not
// in the count and does not hold it back.
void NSURLSession::Impl::finishTasksAndInvalidate(NSURLSession* self) {
    bool now = false;
    {
        std::lock_guard lock(self->s_->m);
        if (self->s_->shared || self->s_->invalidated) return;
        self->s_->invalidated = true;
        now = self->s_->inFlight == 0;
    }
    if (now) objc::urlsession::deliverInvalidation(self);
}

Ref<NSString> NSURLSession::Impl::sessionDescription(NSURLSession* self) {
    std::lock_guard lock(self->s_->m);
    return self->s_->description;
}

void NSURLSession::Impl::setSessionDescription(NSURLSession* self, NSString* text) {
    Ref<NSString> copy = text ? NSString::stringWithString(text) : nullptr;
    std::lock_guard lock(self->s_->m);
    self->s_->description = copy;
}

Ref<NSURLSessionConfiguration> NSURLSession::Impl::configuration(NSURLSession* self) {
    // Gives out a copy, so a caller cannot change the settings of a live session. The
    // configuration is set once by the initializer, which is why no lock is taken.
    return self->s_->config->copyConfiguration();
}

Ref<NSOperationQueue> NSURLSession::Impl::delegateQueue(NSURLSession* self) { return self->s_->queue; }

Ref<NSObject> NSURLSession::Impl::delegate(NSURLSession* self) {
    // Returns nil once the session's invalidation has been delivered, because deliverInvalidation
    // moves the delegate out.
    std::lock_guard lock(self->s_->m);
    return self->s_->delegate;
}

OBJC_IMPLEMENTATION(NSURLSession) {
    objc::methods(cls, {
        OBJC_METHOD(initWithConfiguration_delegate_delegateQueue),
        OBJC_METHOD(dealloc),
        OBJC_METHOD(dataTaskWithRequest_completionHandler),
        OBJC_METHOD(dataTaskWithURL_completionHandler),
        OBJC_METHOD(uploadTaskWithRequest_fromFile_completionHandler),
        OBJC_METHOD(uploadTaskWithRequest_fromData_completionHandler),
        OBJC_METHOD(getAllTasksWithCompletionHandler),
        OBJC_METHOD(invalidateAndCancel),
        OBJC_METHOD(finishTasksAndInvalidate),
        OBJC_METHOD(sessionDescription),
        OBJC_METHOD(setSessionDescription),
        OBJC_METHOD(configuration),
        OBJC_METHOD(delegateQueue),
        OBJC_METHOD(delegate),
    });
}
