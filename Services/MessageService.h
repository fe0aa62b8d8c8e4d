// The message service: the runner's side of the HTTP channel that the capture library polls.
//
// Library side (what the library's messenger speaks):
//   POST /api/messages/sessions                  "X-Lumen-Api-Key" required; no body needed.
//        200 {"sessionId": "<UUID>", "delayBetweenPolls": <ms>}    401 on a missing or wrong key
//   GET  /api/messages/sessions/{session}/{channel}                 "x-vantora-lumen-client" required
//        200 {"name", "payload"?, "nextPath"?}  the next queued command of the session
//        204 (no body)                          nothing queued (after the optional poll hold)
//        404 unknown session; 400 missing client header or a malformed channel
//   POST /api/messages/sessions/{session}/{channel}                 a reply envelope, JSON:
//        {"name", "nextPath", "key", "protocolVersion": "1.0", "payload"}
//        "key" must be "{session}/{channel}"; 200 {"status": "received"} when taken,
//        400 malformed, 409 a second reply for the same key, 415 not JSON
//   A command delivered on channel C is answered on "C-response" (or on the "nextPath" that the
//   service gave with it, built from the service's own address); the service keeps replies by key
//   and hands them to the waiting runner. A poll of C before its command was replied to answers the
//   same command again (the first answer may have been lost on its way), and a reply sent again with
//   the same content is taken once and answered 200 again. It keeps the latest replies and finished
//   commands (keptReplies, 1,000 by default, and keptReplyBytes of replies; a kept reply's file goes
//   with it), 1,000 sessions and 10,000 request records; older ones are forgotten.
//   Bodies are bounded (maxBodyBytes, refused with 413 from their Content-Length), and so is the
//   nesting of JSON (512 levels: deeper replies and commands are refused with 400). A reply's channel
//   and content type, and the key of a runner call, are checked before its body is read. Temporary files
//   that an interrupted write left in the store are removed at start.
//
// Runner side ("X-Lumen-Api-Key" required on every call):
//   GET  /runner/sessions[?waitMs=N]             {"sessions": [{"sessionId", "clientId", ...}]};
//                                                waits up to N ms for a first session
//   POST /runner/sessions/{session}/commands     {"name", "payload"?, "timeoutMs"?, "wait"?,
//                                                 "replyPath": "channel" | "explicit"}
//        200 {"commandId", "key", "reply": <envelope>}   504 when no reply came in time
//        202 {"commandId"} with "wait": false
//   GET  /runner/commands/{id}[?waitMs=N]        the command's state (and reply); 504 when a wait
//                                                for the reply ran out
//   GET  /runner/replies?key=K                   the reply envelope kept under key K, else 404
//
// Every error answer is {"error": {"message": ...}}.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Services/ServiceTypes.h"

namespace vantora::services {

class ServiceHost;

struct MessageServiceOptions {
    std::string apiKey;  // required
    std::string host = "127.0.0.1";
    int port = 0;          // 0: any free port
    std::string storeDir;  // when set, every reply is also written to <dir>/replies/<session>/<channel>.json
    long long delayBetweenPolls = 100;  // milliseconds, sent in the session reply
    // How long an empty poll is held open waiting for a command before the empty answer (0: answer
    // at once). Capped at 15 s, below the library's poll time-out.
    std::chrono::milliseconds pollHold{0};
    // How many replies, and how many finished commands, the service keeps (the oldest go first), and
    // how many bytes of replies.
    size_t keptReplies = 1000;
    size_t keptReplyBytes = 64u << 20;
    // The longest body a reply or a runner call may have.
    size_t maxBodyBytes = 8u << 20;
    LogSink log;  // default: standard error
};

// The state of a command sent by the runner.
enum class CommandState { Queued, Delivered, Replied, Cancelled };
const char* commandStateName(CommandState state);

struct CommandOutcome {
    enum class Status { Replied, TimedOut, UnknownSession, Invalid, Stopped } status = Status::Invalid;
    std::string commandID;
    std::string key;        // the reply channel's key, once delivered
    std::string replyJSON;  // the whole reply envelope, when replied
    CommandState state = CommandState::Queued;
    std::string message;  // why, when not replied
};

struct SessionInfo {
    std::string sessionID;
    std::string clientID;  // from the first poll or reply, "" before
    unsigned long polls = 0;
    unsigned long queued = 0;
};

class MessageService {
public:
    explicit MessageService(MessageServiceOptions options);
    // The service on a shared server (ServiceHost.h): options.host and options.port are not used.
    MessageService(MessageServiceOptions options, ServiceHost& host);
    ~MessageService();
    MessageService(const MessageService&) = delete;
    MessageService& operator=(const MessageService&) = delete;

    // Binds and starts serving; false with a reason when it cannot.
    bool start(std::string* error = nullptr);
    // Wakes every waiting call (they answer 503), then stops the server. Safe to call twice.
    void stop();
    int port() const;
    // "http://<host>:<port>/": the server URL to give the library.
    std::string serverURL() const;

    // The runner's calls, in process (the HTTP runner API uses the same ones).
    std::vector<SessionInfo> sessions() const;
    std::optional<std::string> waitForSession(std::chrono::milliseconds timeout) const;
    // Queues a command and waits for its reply. payloadJSON is JSON text or "" for no payload. A
    // command still undelivered when the time runs out is withdrawn (state Cancelled).
    CommandOutcome sendCommand(const std::string& sessionID, const std::string& name, const std::string& payloadJSON,
                               std::chrono::milliseconds timeout, bool explicitReplyPath = false);
    // Queues a command without waiting; the outcome holds its identifier (status Invalid or
    // UnknownSession when it was refused, Replied never).
    CommandOutcome enqueueCommand(const std::string& sessionID, const std::string& name, const std::string& payloadJSON,
                                  bool explicitReplyPath = false);
    // Waits for the reply of a queued or delivered command; it is not withdrawn on a time-out.
    CommandOutcome waitForReply(const std::string& commandID, std::chrono::milliseconds timeout);
    std::optional<std::string> replyForKey(const std::string& key) const;

    // Every request seen so far, oldest first.
    std::vector<RequestRecord> requests() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace vantora::services
