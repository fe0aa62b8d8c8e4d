// VantoraMessenger: the library's HTTP channel to the outside test runner.
//
// It opens one session with the message service (POST <server>/api/messages/sessions with the
// "X-Lumen-Api-Key" header), publishes the session information through its delegate, polls a channel
// address for one command at a time, hands each command to the delegate on the main queue, and posts
// the delegate's reply to the reply channel. It has no thread of its own: its steps run on the
// completion queue of its URL session, on the high-priority global queue for timed re-polls, and on
// the main queue wherever the delegate is involved.
//
// Published texts (JSON, through advertiseSessionInfo:):
//   {"sessionId", "delayBetweenPolls", "nextPath"}  the session and the channel polled ("" while none)
//   {"error": <the error's debug description>}      a missing API key, a failed session or reply
//
// Beyond the bare protocol, the messenger guards against a few faults of the service or the delegate:
//   - a poll answer without a "name" text (or not a JSON object) counts as an empty poll: polling goes
//     on after the delay instead of resting for good (every poll that brought no command is polled
//     again in one place, pollAgainLater);
//   - a reply that cannot be encoded as JSON is replaced by {"error": {"message": ...}}, so the runner
//     always gets an answer;
//   - the delay between empty polls is never shorter than kMinimumPollDelayMilliseconds, so a session
//     reply without "delayBetweenPolls" does not make a tight request loop;
//   - polls that keep failing (a transport error, an error status, a body that is not JSON) wait
//     longer each time, up to kMaxPollBackoffMilliseconds; an empty answer is a plain empty poll;
//   - a session request that fails with a transport error or a status that says "later" (5xx, 408,
//     429: the same statuses on which a reply is sent again) is tried again with a growing pause
//     (kSessionRetryInitialSeconds doubling up to kSessionRetryMaxSeconds); the error stays
//     published meanwhile, so a rate-limiting gateway at the app's start only delays the session.
//     Any other status (a refused key) is final. The session request never carries the client
//     identifier, also when it is tried again;
//   - no request of the channel blocks the main thread: the reply is posted without waiting, a
//     failed reply is published and polling goes on; every request ends within
//     kChannelResourceTimeout, a server that refuses connections included (the session waits for
//     connectivity);
//   - every command is answered once: the handler the delegate gets passes the first reply only, and
//     a delegate that raises while it runs a command gets an error reply sent for it (both by
//     VantoraReply, Messaging/VantoraReply.h);
//   - a reply whose POST fails (a transport error, an answer held past the request's time-out, a
//     5xx, 408 or 429 status) is sent again, the same text each time, after pauses that double from
//     kReplyRetryInitialSeconds up to kReplyRetryMaxSeconds, as long as the next try can end within
//     kReplyDeliveryBound of the first (each try's own time-out is cut to fit), so a service that
//     recovers within the bound gets it; the service takes a repeated reply once. When the bound is
//     over the reply is given up with one log line and the last failure is published;
//   - a "delayBetweenPolls" beyond kMaxPollDelayMilliseconds is held to it (a huge value would
//     overflow the clock into a tight loop of polls);
//   - a message or reply is logged cut to kMaxLoggedCharacters characters;
//   - a missing API key, and a session the service refuses for good (a status that does not say
//     "later", or an answer that is no session), are also said in the app's log in the one line of
//     VantoraStartWatch ("Vantora_iOS will not start: <reason>"), which the runner reads.
// The API key only travels in the "X-Lumen-Api-Key" header of the session request; no log line or
// address holds it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Foundation/NSDictionary.h"
#include "Foundation/NSURLSession.h"
#include "Messaging/VantoraReply.h"

class NSURLRequest;
class NSMutableURLRequest;
class NSURLSessionConfiguration;

// The delegate's side: a runtime protocol named "VantoraMessengerDelegate" with two required messages.
using VantoraPostCompletion = std::function<void(NSError* error)>;
struct VantoraMessengerDelegateSel {
    // Publishes one JSON text: the session information or an error.
    static inline const objc::Sel<void(NSString*)> advertiseSessionInfo{"advertiseSessionInfo:"};
    // Runs one command (payload nil when the message has none) and calls the handler once with the
    // reply (or nil), on any thread, at any later time. The messenger hands over a handler of
    // VantoraReply::once, which passes only the first reply.
    static inline const objc::Sel<void(NSString*, id, VantoraReplyHandler)> didReceiveMessageNamed_payload_completionHandler{
        "didReceiveMessageNamed:payload:completionHandler:"};
};
// The protocol, registered on first use.
objc::Protocol* VantoraMessengerDelegateProtocol();

class VantoraMessenger : public NSObject {
    OBJC_CLASS(VantoraMessenger, NSObject)
public:
    static constexpr const char* kDefaultServerURL = "https://lumen.vantora.io/";
    static constexpr const char* kSessionsPath = "api/messages/sessions";
    static constexpr uint64_t kMinimumPollDelayMilliseconds = 100;
    static constexpr double kSessionRetryInitialSeconds = 1.0;
    static constexpr double kSessionRetryMaxSeconds = 60.0;
    static constexpr double kRequestTimeout = 20.0;
    static constexpr double kSessionRequestTimeout = 30.0;
    static constexpr double kActiveWaitTimeout = 180.0;
    // The longest any one request of the channel takes, waiting for connectivity included.
    static constexpr double kChannelResourceTimeout = 30.0;
    // The longest pause between polls that keep failing.
    static constexpr uint64_t kMaxPollBackoffMilliseconds = 5000;
    // The longest delay between polls taken from a session reply.
    static constexpr uint64_t kMaxPollDelayMilliseconds = 60000;
    // The first pause before a failed reply is sent again.
    static constexpr double kReplyRetryInitialSeconds = 0.5;
    // The longest pause before a failed reply is sent again.
    static constexpr double kReplyRetryMaxSeconds = 8.0;
    // How long a reply is tried in all, from its first try; beyond it the reply is given up.
    static constexpr double kReplyDeliveryBound = 120.0;
    // The longest text of a message or reply in a log line.
    static constexpr size_t kMaxLoggedCharacters = 2000;

    struct sel : NSObject::sel {
        // Class messages.
        static inline const objc::Sel<Ref<VantoraMessenger>(NSDictionary*)> messengerWithSettings{"messengerWithSettings:"};
        static inline const objc::Sel<Ref<VantoraMessenger>(NSString*, NSURL*, NSURL*)> messengerWithAPIKey_baseURL_proxyURL{
            "messengerWithAPIKey:baseURL:proxyURL:"};
        static inline const objc::Sel<Ref<NSURLSessionConfiguration>(NSURL*)> configWithProxyURL{"configWithProxyURL:"};

        // Properties.
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<uint64_t()> delayBetweenPolls{"delayBetweenPolls"};
        static inline const objc::Sel<void(uint64_t)> setDelayBetweenPolls{"setDelayBetweenPolls:"};
        static inline const objc::Sel<Ref<NSString>()> clientID{"clientID"};
        static inline const objc::Sel<void(NSString*)> setClientID{"setClientID:"};
        static inline const objc::Sel<Ref<NSString>()> apiKey{"apiKey"};
        static inline const objc::Sel<Ref<NSURL>()> baseURL{"baseURL"};
        static inline const objc::Sel<Ref<NSURLSession>()> URLSession{"URLSession"};
        static inline const objc::Sel<Ref<NSString>()> sessionID{"sessionID"};
        static inline const objc::Sel<Ref<NSString>()> channelID{"channelID"};
        static inline const objc::Sel<void(NSString*)> setChannelID{"setChannelID:"};

        // Steps.
        static inline const objc::Sel<void()> createSession{"createSession"};
        static inline const objc::Sel<void(NSString*)> startPollingOnChannel{"startPollingOnChannel:"};
        static inline const objc::Sel<void()> pollChannel{"pollChannel"};
        static inline const objc::Sel<void()> stopPolling{"stopPolling"};
        static inline const objc::Sel<void(NSDictionary*)> handleIncomingMessage{"handleIncomingMessage:"};
        static inline const objc::Sel<void(id, NSString*, NSString*, NSString*)> sendResponse_named_toChannel_nextChannelID{
            "sendResponse:named:toChannel:nextChannelID:"};
        static inline const objc::Sel<bool(NSDictionary*, NSString*, Ref<NSError>*)> postMessageSynchronously_toChannel_error{
            "postMessageSynchronously:toChannel:error:"};
        // Posts without waiting; the completion gets the failure or nil, on the session's queue.
        static inline const objc::Sel<void(NSDictionary*, NSString*, VantoraPostCompletion)> postMessage_toChannel_completion{
            "postMessage:toChannel:completion:"};
        static inline const objc::Sel<void(NSError*)> advertiseError{"advertiseError:"};
        static inline const objc::Sel<Ref<NSString>()> generateNextChannelID{"generateNextChannelID"};

        // Requests and answers.
        static inline const objc::Sel<Ref<NSMutableURLRequest>(NSURL*)> get{"get:"};
        static inline const objc::Sel<Ref<NSMutableURLRequest>(id, NSURL*)> post_toURL{"post:toURL:"};
        static inline const objc::Sel<Ref<NSMutableURLRequest>(NSURL*, NSString*, id)> requestWithURL_method_body{
            "requestWithURL:method:body:"};
        static inline const objc::Sel<Ref<NSError>(NSURLResponse*, NSError*)> errorFromResponse_NSURLError{
            "errorFromResponse:NSURLError:"};
        static inline const objc::Sel<Ref<NSObject>(NSData*, NSURLResponse*, NSError*, Ref<NSError>*)>
            resultFromData_response_NSURLError_error{"resultFromData:response:NSURLError:error:"};

        // The runner-side pair (nothing in the library calls them).
        static inline const objc::Sel<Ref<NSObject>(NSString*, NSDictionary*, NSString*, Ref<NSError>*)>
            sendMessage_payload_channel_error{"sendMessage:payload:channel:error:"};
        static inline const objc::Sel<Ref<NSDictionary>(NSString*, double, Ref<NSError>*)> activeWait_timeout_error{
            "activeWait:timeout:error:"};
    };

    // C++ faces of the messages.
    static Ref<VantoraMessenger> messengerWithSettings(NSDictionary* settings) {
        return objc::send(class_(), sel::messengerWithSettings, settings);
    }
    static Ref<VantoraMessenger> messengerWithAPIKey(const Ref<NSString>& apiKey, const Ref<NSURL>& baseURL,
                                                     const Ref<NSURL>& proxyURL) {
        return objc::send(class_(), sel::messengerWithAPIKey_baseURL_proxyURL, apiKey, baseURL, proxyURL);
    }
    static Ref<NSURLSessionConfiguration> configWithProxyURL(const Ref<NSURL>& proxyURL) {
        return objc::send(class_(), sel::configWithProxyURL, proxyURL);
    }
    Ref<NSObject> delegate() { return objc::send(this, sel::delegate); }
    void setDelegate(id delegate) { objc::send(this, sel::setDelegate, delegate); }
    uint64_t delayBetweenPolls() { return objc::send(this, sel::delayBetweenPolls); }
    Ref<NSString> clientID() { return objc::send(this, sel::clientID); }
    void setClientID(NSString* clientID) { objc::send(this, sel::setClientID, clientID); }
    Ref<NSString> apiKey() { return objc::send(this, sel::apiKey); }
    Ref<NSURL> baseURL() { return objc::send(this, sel::baseURL); }
    Ref<NSURLSession> URLSession() { return objc::send(this, sel::URLSession); }
    Ref<NSString> sessionID() { return objc::send(this, sel::sessionID); }
    Ref<NSString> channelID() { return objc::send(this, sel::channelID); }
    Ref<NSObject> sendMessage(NSString* name, NSDictionary* payload, NSString* channel, Ref<NSError>* error) {
        return objc::send(this, sel::sendMessage_payload_channel_error, name, payload, channel, error);
    }

    // The pause before the next re-poll: delayBetweenPolls, but at least the minimum; after polls
    // that failed in a row, doubled for each further failure up to kMaxPollBackoffMilliseconds.
    uint64_t effectivePollDelayMilliseconds();
    unsigned failedPollsInARow();

    VantoraMessenger();
    ~VantoraMessenger() override;

private:
    struct State;  // the properties and the bookkeeping, behind one lock
    std::unique_ptr<State> st_;
};
