/*
 * Runs a command channel over HTTP polling. Setting a delegate opens a session; its reply gives
 * the session identifier and poll delay, from which a channel address is made and polled. A
 * command stops polling, goes to the delegate on the main queue with a reply handler, and polling
 * resumes on a fresh channel that the reply announces. Replies are posted separately, with
 * retries. The same class holds the sending side, which posts a command and waits for its answer.
 * Shared fields live in State behind one mutex, while requests finish on other threads.
 */
#include "Messaging/VantoraMessenger.h"

#include <algorithm>
#include <mutex>

#include "Foundation/Clock.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURLRequest.h"
#include "Foundation/NSUUID.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"
#include "Messaging/NSString+Wexa.h"
#include "Messaging/VantoraConstants.h"
#include "Messaging/VantoraStartWatch.h"

namespace {

NSString* const kDomain = "VantoraMessenger"_ns;
NSString* const kBadSessionID = "BADF00D"_ns;
NSString* const kProtocolVersion = "1.0"_ns;

using D = VantoraMessengerDelegateSel;

// A string value of a JSON object, nil when absent or of another type.
NSString* textFor(NSDictionary* dict, NSString* key) { return dict ? dict->get<NSString>(key) : nullptr; }

// Nil when the object cannot be written as JSON; the callers then publish nothing.
Ref<NSString> jsonText(id object) {
    Ref<NSError> error;
    std::string text = NSJSONSerialization::stringWithJSONObject(object, 0, &error);
    if (error) return nullptr;
    return NSStr(text);
}

Ref<NSString> debugText(NSError* error) {
    Ref<NSString> text = objc::send(error, NSObject::sel::debugDescription);
    return text ? text : NSStr("(null)");
}

// Errors made here share their domain with those that carry an HTTP status as code. The negative
// codes used for local failures, such as -2 for bad JSON, keep the two apart when
// worthSendingAgain looks at the code.
Ref<NSError> messengerError(long code, std::string_view description) {
    return NSError::errorWithDescription(kDomain, code, description);
}

// The delegate's advertiseSessionInfo:, on the main queue.
void publish(VantoraMessenger* messenger, NSString* text) {
    // The block holds the messenger weakly, so text waiting for the main queue does not keep it
    // alive. The delegate is looked up when the block runs, so a delegate set in the meantime
    // receives the text.
    Weak<VantoraMessenger> weak(messenger);
    Ref<NSString> copy = text;
    dispatch_async(dispatch_get_main_queue(), [weak, copy] {
        Ref<VantoraMessenger> self = weak.lock();
        if (!self) return;
        Ref<NSObject> delegate = self->delegate();
        if (delegate && delegate->respondsToSelector(D::advertiseSessionInfo))
            objc::send(delegate.get(), D::advertiseSessionInfo, copy.get());
    });
}

// Sleeps on the process clock (virtual time in tests).
void sleepMilliseconds(uint64_t ms) {
    if (ms == 0) return;
    // Nobody signals this semaphore, so the wait ends only by its time-out, which makes it a
    // sleep.
    dispatch_semaphore_t never = dispatch_semaphore_create(0);
    dispatch_semaphore_wait(never, dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(ms * NSEC_PER_MSEC)));
}

// Answers -1 without an HTTP response, a value that is neither a success nor a status that says
// "later".
long statusOf(NSURLResponse* response) {
    auto* http = dynamic_cast<NSHTTPURLResponse*>(response);
    return http ? http->statusCode() : -1;
}

// A message or reply as a log line shows it: its description, cut to a bounded length (a command of
// several megabytes would otherwise add as much to the app's log, each time it is logged).
Ref<NSString> logged(id object) {
    Ref<NSString> text = NSString::stringWithFormat("%@", object);
    std::string s = text->utf8();
    if (s.size() <= VantoraMessenger::kMaxLoggedCharacters) return text;
    // The limit is applied to UTF-8 bytes. If a two-byte character such as C3 A9 has its second
    // byte at the limit, A9 & C0 is 80 and the cut moves back by one; C3 & C0 is C0, so it stops
    // before the whole character. The bytes given up are counted in the "more bytes" figure.
    size_t cut = VantoraMessenger::kMaxLoggedCharacters;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return NSStr(s.substr(0, cut) + "... (" + std::to_string(s.size() - cut) + " more bytes)");
}

// Whether an HTTP status says "later" rather than "no": a server error, 408 (the request took too
// long) or 429 (too many requests: a rate-limiting gateway). The session and the replies are both
// asked again on these, and only on these among the statuses.
bool statusSaysLater(long status) { return status >= 500 || status == 408 || status == 429; }

// Whether a failed reply may get through when it is sent again: a transport failure (no answer, a
// cut or refused connection) or a status that says "later"; not a refusal of the reply itself.
bool worthSendingAgain(NSError* error) {
    // In the messenger's own domain the code is an HTTP status or a negative local code: 503 and
    // 429 are sent again, 404 and -2 are not. In the URL domain a cancelled request or an unusable
    // address is excluded, since repeating it would end the same way.
    long code = error->code();
    if (error->domain()->isEqualToString(kDomain)) return statusSaysLater(code);
    return error->domain()->isEqualToString(NSURLErrorDomain) && code != NSURLErrorCancelled &&
           code != NSURLErrorBadURL && code != NSURLErrorUnsupportedURL;
}

// Negative once the moment has passed.
double secondsFromNow(objc::clock::Duration when) {
    return std::chrono::duration<double>(when - objc::clock::now()).count();
}

// The shortest try worth making when a reply is sent again.
constexpr double kShortestReplyTry = 1.0;

}  // namespace

// Finds or registers the delegate protocol at run time. An existing registration is reused, and
// the static local makes the lookup happen once even when several threads arrive together.
objc::Protocol* VantoraMessengerDelegateProtocol() {
    static objc::Protocol* const protocol = [] {
        if (objc::Protocol* existing = objc::objc_getProtocol("VantoraMessengerDelegate")) return existing;
        return objc::objc_registerProtocol("VantoraMessengerDelegate",
                                           {D::advertiseSessionInfo.sel(), D::didReceiveMessageNamed_payload_completionHandler.sel()},
                                           {}, {objc::objc_getProtocol("NSObject")});
    }();
    return protocol;
}

// The mutable state of one messenger. The mutex is not recursive, and the property messages take
// it themselves, so code that holds it must use the fields directly and send no property message
// until it is released.
struct VantoraMessenger::State {
    std::mutex m;
    Weak<objc_object> delegate;
    uint64_t delayBetweenPolls = 0;
    Ref<NSString> clientID, apiKey, sessionID, channelID;
    Ref<NSURL> baseURL;
    Ref<NSURLSession> session;
    double sessionRetryDelay = VantoraMessenger::kSessionRetryInitialSeconds;
    unsigned failedPolls = 0;  // polls in a row that failed (transport error, error status, not JSON)

    template <class T>
    Ref<T> read(const Ref<T>& field) {
        // The returned reference is taken under the lock, so the object stays alive for the caller
        // even if another thread replaces the field straight afterwards.
        std::lock_guard lock(m);
        return field;
    }
    template <class T>
    void write(Ref<T>& field, T* value) {
        std::lock_guard lock(m);
        field = value;
    }
};

// Constructor and destructor are defined after State because the unique_ptr needs the complete
// type to create and delete it.
VantoraMessenger::VantoraMessenger() : st_(std::make_unique<State>()) {}
VantoraMessenger::~VantoraMessenger() = default;

uint64_t VantoraMessenger::effectivePollDelayMilliseconds() {
    // The delay asked for by the service, raised to the minimum. delayBetweenPolls() locks the
    // mutex itself, so it is called outside the locked block below.
    uint64_t delay = std::max<uint64_t>(delayBetweenPolls(), kMinimumPollDelayMilliseconds);
    unsigned failed;
    {
        std::lock_guard lock(st_->m);
        failed = st_->failedPolls;
    }
    // Polls that keep failing wait longer each time, up to the back-off's ceiling.
    for (unsigned i = 1; i < failed && delay < kMaxPollBackoffMilliseconds; ++i) delay *= 2;
    // Doubling can step over the ceiling, so the result is cut back to it. A service that asked
    // for a longer delay than the ceiling still gets its own delay, as back-off must not make
    // polling faster.
    return std::min(delay, std::max<uint64_t>(kMaxPollBackoffMilliseconds, delayBetweenPolls()));
}

unsigned VantoraMessenger::failedPollsInARow() {
    std::lock_guard lock(st_->m);
    return st_->failedPolls;
}

struct VantoraMessenger::Impl {
    // Class messages ------------------------------------------------------------------------------
    static Ref<VantoraMessenger> messengerWithSettings(Class self, NSDictionary* settings) {
        // Missing settings and values of another type become nil here. The address defaults and
        // the handling of an incomplete proxy are left to the two messages that follow.
        auto* apiKey = settings ? settings->get<NSString>(VANTORA_API_KEY) : nullptr;
        auto* server = settings ? settings->get<NSString>(VANTORA_SERVER_URL) : nullptr;
        auto* proxy = settings ? settings->get<NSString>(VANTORA_PROXY_URL) : nullptr;
        Ref<NSURL> serverURL = server ? NSURL::URLWithString(server) : nullptr;
        Ref<NSURL> proxyURL = proxy ? NSURL::URLWithString(proxy) : nullptr;
        return objc::send(self, sel::messengerWithAPIKey_baseURL_proxyURL, apiKey, serverURL.get(), proxyURL.get());
    }

    static Ref<VantoraMessenger> messengerWithAPIKey_baseURL_proxyURL(Class self, NSString* apiKey, NSURL* baseURL,
                                                                      NSURL* proxyURL) {
        auto messenger = VantoraMessenger::new_();
        // Written without the lock, since no other thread can know the new messenger yet.
        State& st = *messenger->st_;
        st.apiKey = apiKey ? NSString::stringWithString(apiKey) : nullptr;
        Ref<NSURL> server = baseURL ? Ref<NSURL>(baseURL) : NSURL::URLWithString(kDefaultServerURL);
        // The stored base is already the sessions address. The session request posts to it
        // directly, and generateNextChannelID appends the session and channel parts to it.
        st.baseURL = server->URLByAppendingPathComponent(kSessionsPath);
        Ref<NSURLSessionConfiguration> config = objc::send(self, sel::configWithProxyURL, proxyURL);
        st.session = NSURLSession::sessionWithConfiguration(config, nullptr, nullptr);
        st.session->setSessionDescription("VantoraMessenger"_ns);
        return messenger;
    }

    static Ref<NSURLSessionConfiguration> configWithProxyURL(Class, NSURL* proxyURL) {
        auto config = NSURLSessionConfiguration::ephemeralSessionConfiguration();
        config->setWaitsForConnectivity(true);
        config->setRequestCachePolicy(NSURLRequestReloadIgnoringLocalAndRemoteCacheData);
        // Waiting for connectivity also waits out a server that refuses connections: every request
        // ends within this time, waiting included.
        config->setTimeoutIntervalForResource(kChannelResourceTimeout);
        if (!proxyURL) return config;
        Ref<NSString> host = proxyURL->host();
        Ref<NSNumber> port = proxyURL->port();
        if (!host || host->length() == 0 || !port) {
            // A proxy needs both; without them the connection goes direct.
            NSLog("[Vantora] Proxy URL without host or port ignored");
            return config;
        }
        // The same host and port serve for both HTTP and HTTPS requests. User and password are
        // added only when the proxy URL has them.
        auto proxy = NSMutableDictionary::dictionary();
        proxy->setObject(NSNumber::numberWithBool(true), kCFNetworkProxiesHTTPEnable);
        proxy->setObject(host, kCFNetworkProxiesHTTPProxy);
        proxy->setObject(port, kCFNetworkProxiesHTTPPort);
        proxy->setObject(NSNumber::numberWithBool(true), kCFNetworkProxiesHTTPSEnable);
        proxy->setObject(host, kCFNetworkProxiesHTTPSProxy);
        proxy->setObject(port, kCFNetworkProxiesHTTPSPort);
        if (Ref<NSString> user = proxyURL->user()) proxy->setObject(user, kCFProxyUsernameKey);
        if (Ref<NSString> password = proxyURL->password()) proxy->setObject(password, kCFProxyPasswordKey);
        config->setConnectionProxyDictionary(proxy);
        return config;
    }

    // Properties ----------------------------------------------------------------------------------
    static Ref<NSObject> delegate(VantoraMessenger* self) {
        // The weak reference is turned into a strong one under the lock, so the delegate cannot go
        // away between this check and the caller's use of it.
        Ref<objc_object> d;
        {
            std::lock_guard lock(self->st_->m);
            d = self->st_->delegate.lock();
        }
        return objc::ref_cast<NSObject>(std::move(d));
    }
    static void setDelegate(VantoraMessenger* self, id delegate) {
        State& st = *self->st_;
        bool first;
        {
            std::lock_guard lock(st.m);
            // True whenever no living delegate was stored, so it also holds after an earlier
            // delegate has gone. Replacing a delegate that still lives changes only the receiver
            // and starts no second session.
            first = !st.delegate.lock();
            st.delegate = Weak<objc_object>(delegate);
        }
        if (!first) return;
        // Done after the lock is released: apiKey() and the messages sent below take the same
        // mutex.
        Ref<NSString> key = self->apiKey();
        if (key && key->length() > 0) {
            objc::send(self, sel::createSession);
        } else {
            Ref<NSString> missing = NSString::stringWithFormat("%@ was not set", VANTORA_API_KEY);
            // Without a key no request is made. The delegate stored just above is told through
            // advertiseError, and the start watch is told that the session will not come.
            auto error = NSError::errorWithDomain(kDomain, -1, NSDictionary::dictionaryWithPairs({{NSLocalizedDescriptionKey, missing.get()}}));
            objc::send(self, sel::advertiseError, error.get());
            VantoraStartWatch::willNotStart(missing);
        }
    }
    static uint64_t delayBetweenPolls(VantoraMessenger* self) {
        std::lock_guard lock(self->st_->m);
        return self->st_->delayBetweenPolls;
    }
    static void setDelayBetweenPolls(VantoraMessenger* self, uint64_t ms) {
        std::lock_guard lock(self->st_->m);
        // Larger values are cut here as well as in the session reply, so the stored delay stays
        // within the limit on both paths.
        self->st_->delayBetweenPolls = std::min(ms, kMaxPollDelayMilliseconds);
    }
    static Ref<NSString> clientID(VantoraMessenger* self) { return self->st_->read(self->st_->clientID); }
    static void setClientID(VantoraMessenger* self, NSString* clientID) {
        self->st_->write<NSString>(self->st_->clientID, clientID);
    }
    static Ref<NSString> apiKey(VantoraMessenger* self) { return self->st_->read(self->st_->apiKey); }
    static Ref<NSURL> baseURL(VantoraMessenger* self) { return self->st_->read(self->st_->baseURL); }
    static Ref<NSURLSession> URLSession(VantoraMessenger* self) { return self->st_->read(self->st_->session); }
    static Ref<NSString> sessionID(VantoraMessenger* self) { return self->st_->read(self->st_->sessionID); }
    static Ref<NSString> channelID(VantoraMessenger* self) { return self->st_->read(self->st_->channelID); }

    // Publishing: storing the channel publishes the session information (once there is a session).
    static void setChannelID(VantoraMessenger* self, NSString* channel) {
        State& st = *self->st_;
        Ref<NSString> sessionID;
        uint64_t delay;
        {
            // Channel, session and delay are handled under one lock, so the published text
            // describes a single state. Publishing itself waits until the lock is released.
            std::lock_guard lock(st.m);
            st.channelID = channel ? NSString::stringWithString(channel) : nullptr;
            sessionID = st.sessionID;
            delay = st.delayBetweenPolls;
        }
        // Before the session reply there is nothing useful to announce, so the channel is only
        // stored.
        if (!sessionID) return;
        // A nil channel is published with an empty nextPath, which is how stopPolling shows up in
        // the session information.
        auto info = NSDictionary::dictionaryWithPairs({{"sessionId"_ns, sessionID.get()},
                                                       {"delayBetweenPolls"_ns, NSNumber::numberWithUnsignedLongLong(delay)},
                                                       {"nextPath"_ns, channel ? channel : ""_ns}});
        if (Ref<NSString> text = jsonText(info)) publish(self, text);
    }

    // Session -------------------------------------------------------------------------------------
    static void createSession(VantoraMessenger* self) {
        NSLog("[Vantora] Creating session");
        // The nil body marks this POST as the session request: requestWithURL_method_body then
        // adds the API key, leaves out the client identifier and sets the session time-out.
        Ref<NSMutableURLRequest> request = objc::send(self, sel::post_toURL, nullptr, self->baseURL());
        Ref<NSURLSession> session = self->URLSession();
        if (!request || !session || session->isInvalidated()) return;
        // The request holds the messenger strongly, so it lives until the reply has been handled.
        // The retry timer below holds it weakly, so a messenger nobody uses ends its retries.
        Ref<VantoraMessenger> strong(self);
        auto task = session->dataTaskWithRequest(request, [strong](NSData* data, NSURLResponse* response, NSError* error) {
            VantoraMessenger* self = strong.get();
            State& st = *self->st_;
            Ref<NSError> failure;
            Ref<NSObject> result =
                objc::send(self, sel::resultFromData_response_NSURLError_error, data, response, error, &failure);
            auto* reply = objc::dyn<NSDictionary>(result.get());
            // A transport error, a bad status or unreadable JSON has already set the failure. This
            // adds valid JSON of the wrong kind, such as an array, so reply is not null past the
            // failure branch.
            if (result && !reply) failure = messengerError(-2, "The session reply is not a JSON object");
            if (failure) {
                objc::send(self, sel::advertiseError, failure.get());
                // A service that is down, failing or asking for patience may come back; a refused
                // key will not.
                long status = statusOf(response);
                // A transport error or a "later" status leads to another try. A 401 or a 200 with
                // an unusable body does not, and ends in the start watch's message instead.
                if (error || statusSaysLater(status)) {
                    double delay;
                    {
                        std::lock_guard lock(st.m);
                        // Takes the current pause and stores the next one in the same locked step.
                        // Starting from a pause d, the tries wait d, 2d, 4d and so on, until
                        // kSessionRetryMaxSeconds holds them.
                        delay = st.sessionRetryDelay;
                        st.sessionRetryDelay = std::min(delay * 2, kSessionRetryMaxSeconds);
                    }
                    Weak<VantoraMessenger> weak(self);
                    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(delay * NSEC_PER_SEC)),
                                   dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [weak] {
                                       if (Ref<VantoraMessenger> again = weak.lock())
                                           objc::send(again.get(), sel::createSession);
                                   });
                } else {
                    // Final: no session will come.
                    Ref<NSURL> base = self->baseURL();
                    Ref<NSString> where = base ? base->absoluteString() : NSStr("(no address)");
                    Ref<NSString> said = failure->localizedDescription();
                    if (!said) said = NSStr("(no reason given)");
                    // With status 200 the service did answer, so the failure's own text explains
                    // what was wrong with the body. For other statuses the number is the
                    // explanation.
                    Ref<NSString> reason =
                        status == 200 ? NSString::stringWithFormat("the message service at %@ answered with no session: %@", where.get(), said.get())
                                      : NSString::stringWithFormat("the message service at %@ refused the session (status %ld)", where.get(), status);
                    VantoraStartWatch::willNotStart(reason);
                }
                return;
            }
            // A reply without a session identifier is still accepted; the placeholder is stored
            // for it below, and polling starts with that in the address.
            NSString* sessionID = textFor(reply, "sessionId"_ns);
            uint64_t delay = 0;
            id rawDelay = reply->objectForKey("delayBetweenPolls"_ns);
            // The delay may come as a number or as text. 250 and "250" both give 250, while -5,
            // "abc" or a missing value gives 0, which effectivePollDelayMilliseconds later raises
            // to the minimum.
            if (auto* number = objc::dyn<NSNumber>(rawDelay)) {
                long long v = number->longLongValue();
                delay = v > 0 ? static_cast<uint64_t>(v) : 0;
            } else if (auto* text = objc::dyn<NSString>(rawDelay)) {
                long long v = text->longLongValue();
                delay = v > 0 ? static_cast<uint64_t>(v) : 0;
            }
            if (delay > kMaxPollDelayMilliseconds) {
                NSLog("[Vantora] delayBetweenPolls of %@ ms held to %@ ms", NSNumber::numberWithUnsignedLongLong(delay),
                      NSNumber::numberWithUnsignedLongLong(kMaxPollDelayMilliseconds));
                delay = kMaxPollDelayMilliseconds;
            }
            {
                // The session must be stored before the channel is generated, because
                // generateNextChannelID reads it back. The retry pause returns to its start so
                // that a later createSession does not inherit a long wait.
                std::lock_guard lock(st.m);
                st.sessionID = sessionID ? NSString::stringWithString(sessionID) : Ref<NSString>(kBadSessionID);
                st.delayBetweenPolls = delay;
                st.sessionRetryDelay = kSessionRetryInitialSeconds;
            }
            Ref<NSString> channel = objc::send(self, sel::generateNextChannelID);
            NSLog("[Vantora] sessionID: %@", self->sessionID());
            NSLog("[Vantora] delayBetweenPolls(milliseconds): %@", NSNumber::numberWithUnsignedLongLong(delay));
            objc::send(self, sel::startPollingOnChannel, channel.get());
        });
        task->resume();
    }

    // Builds base/session/UUID, so each call gives a new address. channelKey keeps the last two
    // parts: for "base/s1/u1" the key is "s1/u1".
    static Ref<NSString> generateNextChannelID(VantoraMessenger* self) {
        Ref<NSString> sessionID = self->sessionID();
        Ref<NSURL> url = self->baseURL()
                             ->URLByAppendingPathComponent(sessionID ? sessionID->utf8() : std::string("BADF00D"))
                             ->URLByAppendingPathComponent(NSUUID::UUID()->UUIDString()->utf8());
        return url->absoluteString();
    }

    // Polling -------------------------------------------------------------------------------------
    static void startPollingOnChannel(VantoraMessenger* self, NSString* channel) {
        // Stored first, because pollChannel takes its address from channelID and does nothing when
        // that is nil.
        objc::send(self, sel::setChannelID, channel);
        objc::send(self, sel::pollChannel);
        NSLog("[Vantora] Start polling on %@", channel);
    }

    // A poll that brought no command (a failure, an empty answer, a message without a name): the same
    // channel is polled again after the delay, on the high-priority global queue.
    static void pollAgainLater(VantoraMessenger* self) {
        // A weak reference, so that a waiting timer does not keep the messenger alive. The address
        // is read again when the timer fires: a channel cleared by then ends the polling, and a
        // changed one is followed.
        Weak<VantoraMessenger> weak(self);
        dispatch_after(
            dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(self->effectivePollDelayMilliseconds() * NSEC_PER_MSEC)),
            dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [weak] {
                if (Ref<VantoraMessenger> again = weak.lock()) objc::send(again.get(), sel::pollChannel);
            });
    }

    static void stopPolling(VantoraMessenger* self) {
        // Logged before the channel is cleared, while it can still be read. Clearing does not
        // cancel a request already on its way; it keeps later pollChannel messages from sending
        // one.
        NSLog("[Vantora] Stop polling on %@", self->channelID());
        objc::send(self, sel::setChannelID, nullptr);
    }

    static void pollChannel(VantoraMessenger* self) {
        Ref<NSString> channel = self->channelID();
        if (!channel) return;  // polling rests
        Ref<NSURLSession> session = self->URLSession();
        // A missing or invalidated session ends the polling loop, since no timer is set on this
        // path.
        if (!session || session->isInvalidated()) return;
        Ref<NSURL> url = NSURL::URLWithString(channel);
        Ref<NSMutableURLRequest> request = objc::send(self, sel::get, url.get());
        if (!request) return;
        NSLog("[Vantora] GET %@", url ? url->lastPathComponent() : Ref<NSString>(channel));
        Ref<VantoraMessenger> strong(self);
        auto task = session->dataTaskWithRequest(request, [strong](NSData* data, NSURLResponse* response, NSError* error) {
            VantoraMessenger* self = strong.get();
            Ref<NSError> failure;
            Ref<NSObject> result =
                objc::send(self, sel::resultFromData_response_NSURLError_error, data, response, error, &failure);
            {
                // An answer without a message (nothing queued) is a plain empty poll; a transport error,
                // an error status or a body that is not JSON is a failed one.
                long status = statusOf(response);
                // This looks at the status itself, as resultFromData treats everything but 200 as
                // an error. A 204 has no result but counts as an empty poll and resets the
                // counter; 404, 503, a missing response, or 200 with unreadable JSON raises it.
                bool failed = error || status < 200 || status >= 400 || (status == 200 && !result);
                // Updated before the next poll is scheduled, since pollAgainLater works out its
                // delay from this counter.
                std::lock_guard lock(self->st_->m);
                self->st_->failedPolls = failed ? self->st_->failedPolls + 1 : 0;
            }
            if (auto* message = objc::dyn<NSDictionary>(result.get())) {
                objc::send(self, sel::handleIncomingMessage, message);
                return;
            }
            // No message (an error, an empty answer, or JSON that is not an object).
            pollAgainLater(self);
        });
        task->resume();
    }

    static void handleIncomingMessage(VantoraMessenger* self, NSDictionary* message) {
        NSLog("[Vantora] Got message: %@", logged(message));
        // Read before stopPolling clears it, since the fallback reply address is built from it.
        // For a command on "base/s1/u1" without nextPath, the reply goes to "base/s1/u1-response",
        // the address sendMessage waits on.
        Ref<NSString> channel = self->channelID();
        Ref<NSString> replyChannel = textFor(message, "nextPath"_ns);
        if (!replyChannel) replyChannel = channel ? channel->stringByAppendingString("-response") : NSStr("-response");
        Ref<NSString> name = textFor(message, "name"_ns);
        if (!name) {
            // Not a command: treated as an empty poll, so that the channel does not fall silent.
            NSLog("[Vantora] Ignoring a message without a name");
            pollAgainLater(self);
            return;
        }
        // A JSON null payload counts as none.
        id rawPayload = message->objectForKey("payload"_ns);
        Ref<NSObject> payload(objc::isKindOf<NSNull>(rawPayload) ? nullptr : static_cast<NSObject*>(rawPayload));
        // Stops polling while the command is handed over, so no second command is fetched before
        // the delegate has received this one. Channel polling starts again at the end of the block
        // below.
        objc::send(self, sel::stopPolling);
        Weak<VantoraMessenger> weak(self);
        dispatch_async(dispatch_get_main_queue(), [weak, name, payload, replyChannel] {
            Ref<VantoraMessenger> self = weak.lock();
            if (!self) return;
            // Chosen before the delegate is called, because the reply handler may run during that
            // call and must announce the same channel that is polled afterwards.
            Ref<NSString> next = objc::send(self.get(), sel::generateNextChannelID);
            VantoraReplyHandler completion = VantoraReply::once(
                [self, name, replyChannel, next](id reply) {
                    objc::send(self.get(), sel::sendResponse_named_toChannel_nextChannelID, reply, name.get(),
                               replyChannel.get(), next.get());
                },
                name);
            Ref<NSObject> delegate = self->delegate();
            // The function passed here uses the local variables by reference, so it relies on
            // running before this block ends.
            VantoraReply::guard(name, completion, [&] {
                if (delegate && delegate->respondsToSelector(D::didReceiveMessageNamed_payload_completionHandler)) {
                    objc::send(delegate.get(), D::didReceiveMessageNamed_payload_completionHandler, name.get(),
                               static_cast<id>(payload.get()), completion);
                } else {
                    // Nobody to run the command: the runner still gets an answer.
                    Ref<NSDictionary> answer = VantoraReply::error("No command handler"_ns);
                    completion(answer.get());
                }
            });
            // Polling resumes when the delegate's method returns, without waiting for the reply. A
            // delegate that works on in the background can therefore be given the next command
            // before it has answered this one.
            objc::send(self.get(), sel::startPollingOnChannel, next.get());
        });
    }

    // Replies -------------------------------------------------------------------------------------
    static void sendResponse_named_toChannel_nextChannelID(VantoraMessenger* self, id reply, NSString* name,
                                                           NSString* replyChannel, NSString* next) {
        auto envelope = NSMutableDictionary::dictionary();
        // Missing values become empty text or JSON null, so the envelope has the same five fields
        // whatever the caller passed.
        envelope->setObject(name ? name : ""_ns, "name"_ns);
        envelope->setObject(next ? next : ""_ns, "nextPath"_ns);
        envelope->setObject(VantoraChannelKey(replyChannel ? replyChannel : ""_ns), "key"_ns);
        envelope->setObject(kProtocolVersion, "protocolVersion"_ns);
        envelope->setObject(reply ? reply : NSNull::null(), "payload"_ns);
        // Checked before posting, while the payload can still be replaced. Only the payload
        // changes: name, key and nextPath stay, so the waiting side can match the answer and learn
        // the next channel.
        if (!NSJSONSerialization::isValidJSONObject(envelope)) {
            // The runner waits for an answer: send one that says what went wrong.
            NSLog("[Vantora] Error Encoding JSON");
            envelope->setObject(VantoraReply::error("The reply could not be encoded as JSON"_ns), "payload"_ns);
        }
        // The reply leaves without holding any thread; a failed one is sent again until the service
        // takes it or the delivery bound is over, then published, and polling goes on meanwhile.
        auto deadline = objc::clock::now() + std::chrono::duration_cast<objc::clock::Duration>(
                                                 std::chrono::duration<double>(kReplyDeliveryBound));
        postReply(self, envelope, replyChannel ? Ref<NSString>(replyChannel) : NSStr(""), deadline,
                  kReplyRetryInitialSeconds);
    }

    // One try of a reply. A failure that may pass is tried again after a pause (doubling each time, up
    // to a ceiling) while the next try can end by the deadline; its time-out is cut to the time left.
    static void postReply(VantoraMessenger* self, Ref<NSDictionary> envelope, Ref<NSString> channel,
                          objc::clock::Duration deadline, double pause) {
        // Unlike the polling timers, the tries and pauses of a reply hold the messenger strongly
        // until the reply is delivered or given up.
        Ref<VantoraMessenger> strong(self);
        // With 4 seconds left and a longer kRequestTimeout, this try gets 4 seconds, so it does
        // not run past the deadline.
        double timeout = std::min(kRequestTimeout, secondsFromNow(deadline));
        postEnvelope(self, envelope, channel, timeout, [strong, envelope, channel, deadline, pause](NSError* error) {
            if (!error) return;
            // The next try must have at least one second after the pause. With 10 seconds left, a
            // pause of 8 leaves 2 and is taken; a pause of 9.5 leaves 0.5, and the error is
            // published instead.
            if (worthSendingAgain(error) && secondsFromNow(deadline) - pause >= kShortestReplyTry) {
                NSLog("[Vantora] Sending message %@ again in %@ s", envelope->objectForKey("name"_ns),
                      NSNumber::numberWithDouble(pause));
                dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(pause * NSEC_PER_SEC)),
                               dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0),
                               [strong, envelope, channel, deadline, pause] {
                                   // Passes on the doubled pause but the unchanged deadline.
                                   postReply(strong.get(), envelope, channel, deadline,
                                             std::min(pause * 2, kReplyRetryMaxSeconds));
                               });
                return;
            }
            if (worthSendingAgain(error))
                NSLog("[Vantora] Gave up sending message %@ to %@ after %@ s", envelope->objectForKey("name"_ns),
                      channel.get(), NSNumber::numberWithDouble(kReplyDeliveryBound));
            objc::send(strong.get(), sel::advertiseError, error);
        });
    }

    static void postMessage_toChannel_completion(VantoraMessenger* self, NSDictionary* message, NSString* channel,
                                                 VantoraPostCompletion completion) {
        postEnvelope(self, message, channel, kRequestTimeout, std::move(completion));
    }

    // Posts without blocking and reports through the completion, with nil for success. When the
    // address, the encoding or the session fails, the completion runs on the calling thread before
    // this method returns; otherwise it runs when the request ends. Callers must cope with both.
    static void postEnvelope(VantoraMessenger* self, NSDictionary* message, NSString* channel, double timeout,
                            VantoraPostCompletion completion) {
        NSLog("[Vantora] Sending message %@ on %@", logged(message), channel);
        auto fail = [&](Ref<NSError> error) {
            if (completion) completion(error);
        };
        Ref<NSURL> url = channel ? NSURL::URLWithString(channel) : nullptr;
        if (!url) return fail(objc::urlerror::make(NSURLErrorBadURL, nullptr));
        Ref<NSMutableURLRequest> request = objc::send(self, sel::post_toURL, static_cast<id>(message), url.get());
        if (!request) return fail(messengerError(-2, "The message could not be encoded as JSON"));
        // A time-out of 0.4 seconds becomes 1.0. This covers time lost between computing the
        // remaining time and sending the request, which could otherwise leave a tiny or negative
        // value.
        request->setTimeoutInterval(std::max(timeout, kShortestReplyTry));
        Ref<NSURLSession> session = self->URLSession();
        if (!session || session->isInvalidated()) return fail(objc::urlerror::make(NSURLErrorCancelled, url));
        Ref<VantoraMessenger> strong(self);
        // The message is kept for the log line written when the request ends, by which time the
        // caller may have released it.
        Ref<NSDictionary> kept(message);
        auto task = session->dataTaskWithRequest(
            request, [strong, kept, completion](NSData*, NSURLResponse* response, NSError* error) {
                Ref<NSError> failure = objc::send(strong.get(), sel::errorFromResponse_NSURLError, response, error);
                Ref<NSURL> where = response ? Ref<NSURL>(response->URL()) : nullptr;
                if (failure) NSLog("[Vantora] Couldn't send message %@ to: %@", logged(kept), where);
                else NSLog("[Vantora] Sent message %@ to: %@", logged(kept), where);
                if (completion) completion(failure);
            });
        task->resume();
    }

    // The blocking counterpart of postEnvelope, used by sendMessage, which needs to know that the
    // command was accepted before it waits for an answer. It returns true only for status 200, and
    // outError may be null.
    static bool postMessageSynchronously_toChannel_error(VantoraMessenger* self, NSDictionary* message,
                                                         NSString* channel, Ref<NSError>* outError) {
        NSLog("[Vantora] Sending message %@ on %@", logged(message), channel);
        if (outError) *outError = nullptr;
        Ref<NSURL> url = channel ? NSURL::URLWithString(channel) : nullptr;
        if (!url) {
            if (outError) *outError = objc::urlerror::make(NSURLErrorBadURL, nullptr);
            return false;
        }
        Ref<NSMutableURLRequest> request = objc::send(self, sel::post_toURL, static_cast<id>(message), url.get());
        if (!request) {
            if (outError) *outError = messengerError(-2, "The message could not be encoded as JSON");
            return false;
        }
        Ref<NSURLSession> session = self->URLSession();
        if (!session || session->isInvalidated()) {
            if (outError) *outError = objc::urlerror::make(NSURLErrorCancelled, url);
            return false;
        }
        struct Outcome {
            Ref<NSError> error;
        };
        // Shared between this method and the handler, because after a time-out the handler can
        // still run when this method has returned; a local variable on the stack would be gone by
        // then.
        auto outcome = std::make_shared<Outcome>();
        Ref<VantoraMessenger> strong(self);
        Ref<NSDictionary> kept(message);
        // Waits on the calling thread (never on the main thread's behalf), bounded by the session's
        // resource time-out and a margin.
        dispatch_semaphore_t done = dispatch_semaphore_create(0);
        auto task = session->dataTaskWithRequest(
            request, [strong, kept, outcome, done](NSData*, NSURLResponse* response, NSError* error) {
                Ref<NSError> failure = objc::send(strong.get(), sel::errorFromResponse_NSURLError, response, error);
                Ref<NSURL> where = response ? Ref<NSURL>(response->URL()) : nullptr;
                if (failure) {
                    outcome->error = failure;
                    NSLog("[Vantora] Couldn't send message %@ to: %@", logged(kept), where);
                } else {
                    NSLog("[Vantora] Sent message %@ to: %@", logged(kept), where);
                }
                dispatch_semaphore_signal(done);
            });
        task->resume();
        dispatch_time_t deadline =
            dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>((kChannelResourceTimeout + 5) * NSEC_PER_SEC));
        if (dispatch_semaphore_wait(done, deadline) != 0) {
            task->cancel();
            if (outError) *outError = objc::urlerror::make(NSURLErrorTimedOut, url);
            return false;
        }
        // Read after the wait succeeded: the handler stored the error before its signal, so the
        // value is complete here.
        if (outError) *outError = outcome->error;
        return !outcome->error;
    }

    static void advertiseError(VantoraMessenger* self, NSError* error) {
        // Errors travel to the delegate by the same route as the session information, as a JSON
        // text whose "error" entry holds the description.
        auto info = NSDictionary::dictionaryWithPairs({{"error"_ns, debugText(error)}});
        if (Ref<NSString> text = jsonText(info)) publish(self, text);
    }

    // Requests and answers ------------------------------------------------------------------------
    static Ref<NSMutableURLRequest> get(VantoraMessenger* self, NSURL* url) {
        return objc::send(self, sel::requestWithURL_method_body, url, "GET"_ns, nullptr);
    }
    static Ref<NSMutableURLRequest> post_toURL(VantoraMessenger* self, id body, NSURL* url) {
        return objc::send(self, sel::requestWithURL_method_body, url, "POST"_ns, body);
    }
    static Ref<NSMutableURLRequest> requestWithURL_method_body(VantoraMessenger* self, NSURL* url, NSString* method,
                                                               id body) {
        // The client identifier, API key, body and time-out depend on method and body together.
        // GET carries no body, a POST with a body is a message, and a POST without one is taken as
        // the session request. A message must therefore be passed as a body, or the request
        // changes its meaning.
        auto request = NSMutableURLRequest::requestWithURL(url, NSURLRequestReloadIgnoringLocalCacheData, kRequestTimeout);
        request->setHTTPMethod(method);
        bool sessionRequest = method && method->isEqualToString("POST") && !body;
        // The session request goes without the client identifier, also when it is tried again after
        // the identifier was set.
        if (Ref<NSString> clientID = self->clientID(); clientID && !sessionRequest)
            request->setValueForHTTPHeaderField(clientID, VantoraClientIDHeaderField);
        if (method && method->isEqualToString("POST")) {
            if (body) {
                Ref<NSError> error;
                Ref<NSData> data = NSJSONSerialization::dataWithJSONObject(body, 0, &error);
                if (!data) {
                    NSLog("[Vantora] Error Encoding JSON");
                    // A nil request tells the caller that the body could not be encoded; the
                    // posting methods turn it into their -2 error.
                    return nullptr;
                }
                request->setValueForHTTPHeaderField("application/json"_ns, "Content-Type"_ns);
                request->setHTTPBody(data);
            } else {
                request->setValueForHTTPHeaderField(self->apiKey(), VantoraAPIKeyHeaderField);
                // Replaces the general time-out set when the request was made.
                request->setTimeoutInterval(kSessionRequestTimeout);
            }
        }
        return request;
    }

    static Ref<NSError> errorFromResponse_NSURLError(VantoraMessenger*, NSURLResponse* response, NSError* error) {
        if (error) {
            Ref<NSURL> where = response ? Ref<NSURL>(response->URL()) : nullptr;
            // A failed connection has no response to take the address from, so the error's own
            // information is asked for it. Just the last path component is logged.
            if (!where && error->userInfo()) where = error->userInfo()->get<NSURL>(NSURLErrorFailingURLErrorKey);
            NSLog("[Vantora] error : %@ on %@", error->description(), where ? where->lastPathComponent() : nullptr);
            return error;
        }
        long status = statusOf(response);
        // Only 200 counts as success, so 204 and redirects become errors too. The status is kept
        // as the error code, which worthSendingAgain and activeWait examine. Without an HTTP
        // response the code is -1.
        if (status != 200) return NSError::errorWithDomain(kDomain, status, nullptr);
        return nullptr;
    }

    static Ref<NSObject> resultFromData_response_NSURLError_error(VantoraMessenger* self, NSData* data,
                                                                  NSURLResponse* response, NSError* transport,
                                                                  Ref<NSError>* outError) {
        if (outError) *outError = nullptr;
        // The transport and the status are judged first; a body that came with an error status is
        // not parsed.
        Ref<NSError> error = objc::send(self, sel::errorFromResponse_NSURLError, response, transport);
        if (error) {
            if (outError) *outError = error;
            return nullptr;
        }
        Ref<NSError> parseError;
        // A missing body is parsed as empty data, so it takes the ordinary parse-error path and
        // needs no case of its own.
        Ref<objc_object> result = NSJSONSerialization::JSONObjectWithData(data ? Ref<NSData>(data) : NSData::data(), 0, &parseError);
        if (!result) {
            if (!parseError) parseError = messengerError(-2, "The answer is not JSON");
            NSLog("[Vantora] Error Parsing JSON: %@", parseError);
            if (outError) *outError = parseError;
            return nullptr;
        }
        // The result can be any JSON value the parser accepts. Callers check for a dictionary
        // themselves.
        return objc::ref_cast<NSObject>(std::move(result));
    }

    // The runner-side pair ------------------------------------------------------------------------
    static Ref<NSObject> sendMessage_payload_channel_error(VantoraMessenger* self, NSString* name,
                                                           NSDictionary* payload, NSString* channel,
                                                           Ref<NSError>* outError) {
        if (outError) *outError = nullptr;
        // Without an explicit channel the command goes to the stored one, which activeWait sets
        // from the previous answer. After an answer whose nextPath is "base/s1/u2", the next
        // command goes there.
        Ref<NSString> target = channel ? Ref<NSString>(channel) : self->channelID();
        if (!target) target = NSStr("");
        // The command names its reply address in nextPath, and the same address is polled below.
        // For "base/s1/u1" that is "base/s1/u1-response".
        Ref<NSString> responseChannel = target->stringByAppendingString("-response");
        auto message = NSDictionary::dictionaryWithPairs(
            {{"name"_ns, name ? name : ""_ns},
             {"protocolVersion"_ns, kProtocolVersion},
             {"nextPath"_ns, responseChannel.get()},
             {"key"_ns, VantoraChannelKey(target)},
             {"payload"_ns, payload ? Ref<NSDictionary>(payload) : NSDictionary::dictionary()}});
        Ref<NSError> error;
        // The command has to be accepted before the wait starts; if the post fails, no answer can
        // be expected and the method returns at once.
        if (!objc::send(self, sel::postMessageSynchronously_toChannel_error, message.get(), target.get(), &error)) {
            if (outError) *outError = error;
            return nullptr;
        }
        Ref<NSDictionary> answer = objc::send(self, sel::activeWait_timeout_error, responseChannel.get(), kActiveWaitTimeout, &error);
        if (!answer) {
            if (outError) *outError = error;
            return nullptr;
        }
        return Ref<NSObject>(static_cast<NSObject*>(answer->objectForKey("payload"_ns)));
    }

    static Ref<NSDictionary> activeWait_timeout_error(VantoraMessenger* self, NSString* address, double timeout,
                                                      Ref<NSError>* outError) {
        NSLog("[Vantora] waiting for response on %@", address);
        if (outError) *outError = nullptr;
        // One deadline for the whole wait, pauses included, so repeated passes do not extend it.
        dispatch_time_t deadline = dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(timeout * NSEC_PER_SEC));
        Ref<NSURL> url = address ? NSURL::URLWithString(address) : nullptr;
        Ref<NSMutableURLRequest> request = objc::send(self, sel::get, url.get());
        Ref<NSURLSession> session = self->URLSession();
        Ref<NSDictionary> result;
        Ref<NSError> failure;
        if (!url || !request || !session || session->isInvalidated()) failure = objc::urlerror::make(NSURLErrorBadURL, url);
        while (!failure && !result) {
            // The pause comes before the first request as well, giving the other side time to
            // answer. It is not shortened by the deadline, which is checked when the request is
            // waited for.
            sleepMilliseconds(self->effectivePollDelayMilliseconds());
            struct Pass {
                Ref<NSObject> result;
                Ref<NSError> error;
            };
            // A new record and semaphore for each pass, shared with the handler, so a handler that
            // runs late after a cancel writes only to its own record.
            auto pass = std::make_shared<Pass>();
            dispatch_semaphore_t done = dispatch_semaphore_create(0);
            Ref<VantoraMessenger> strong(self);
            auto task = session->dataTaskWithRequest(request, [strong, pass, done](NSData* data, NSURLResponse* response, NSError* error) {
                pass->result = objc::send(strong.get(), sel::resultFromData_response_NSURLError_error, data, response, error,
                                          &pass->error);
                dispatch_semaphore_signal(done);
            });
            task->resume();
            if (dispatch_semaphore_wait(done, deadline) != 0) {
                task->cancel();
                // The time-out code is placed in the messenger's domain here, unlike the time-out
                // of the blocking post, which uses a URL error.
                failure = messengerError(NSURLErrorTimedOut, "Polling timed out");
                break;
            }
            if (pass->error) {
                // A 404 means that no answer has been placed at this address yet, so the loop goes
                // round again. Other errors end the wait, including server errors that a poll for
                // commands would outlast.
                if (pass->error->code() == 404) continue;
                failure = pass->error;
            } else if (auto* dict = objc::dyn<NSDictionary>(pass->result.get())) {
                result = dict;
            } else {
                failure = messengerError(-2, "The answer is not a JSON object");
            }
        }
        // The answer's nextPath becomes the stored channel, ready for the next command. After a
        // failure, or when the answer names none, the channel is cleared and a following command
        // has to name its own.
        objc::send(self, sel::setChannelID, result ? textFor(result, "nextPath"_ns) : nullptr);
        NSLog("[Vantora] Got message %@", logged(result));
        if (outError) *outError = failure;
        return result;
    }
};

OBJC_IMPLEMENTATION(VantoraMessenger) {
    // Registers the delegate protocol while the class is being set up, so code can look it up by
    // name before a messenger exists.
    VantoraMessengerDelegateProtocol();
    objc::methods(cls, {
        // Class messages ------------------------------------------------------------------------------
        OBJC_CLASS_METHOD(messengerWithSettings),
        OBJC_CLASS_METHOD(messengerWithAPIKey_baseURL_proxyURL),
        OBJC_CLASS_METHOD(configWithProxyURL),

        // Properties ----------------------------------------------------------------------------------
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(delayBetweenPolls),
        OBJC_METHOD(setDelayBetweenPolls),
        OBJC_METHOD(clientID),
        OBJC_METHOD(setClientID),
        OBJC_METHOD(apiKey),
        OBJC_METHOD(baseURL),
        OBJC_METHOD(URLSession),
        OBJC_METHOD(sessionID),
        OBJC_METHOD(channelID),
        OBJC_METHOD(setChannelID),

        // Session -------------------------------------------------------------------------------------
        OBJC_METHOD(createSession),
        OBJC_METHOD(generateNextChannelID),

        // Polling -------------------------------------------------------------------------------------
        OBJC_METHOD(startPollingOnChannel),
        OBJC_METHOD(stopPolling),
        OBJC_METHOD(pollChannel),
        OBJC_METHOD(handleIncomingMessage),

        // Replies -------------------------------------------------------------------------------------
        OBJC_METHOD(sendResponse_named_toChannel_nextChannelID),
        OBJC_METHOD(postMessageSynchronously_toChannel_error),
        OBJC_METHOD(postMessage_toChannel_completion),
        OBJC_METHOD(advertiseError),

        // Requests and answers ------------------------------------------------------------------------
        OBJC_METHOD(get),
        OBJC_METHOD(post_toURL),
        OBJC_METHOD(requestWithURL_method_body),
        OBJC_METHOD(errorFromResponse_NSURLError),
        OBJC_METHOD(resultFromData_response_NSURLError_error),

        // The runner-side pair ------------------------------------------------------------------------
        OBJC_METHOD(sendMessage_payload_channel_error),
        OBJC_METHOD(activeWait_timeout_error),
    });
}
