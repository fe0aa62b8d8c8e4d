/*
 * Relays commands from runners to a polling client and carries the client's replies back, over
 * HTTP and through C++ calls. A client creates a session and polls channels under it; a command
 * waits in the session's queue until a poll takes it, and the reply is posted to a path that
 * matches the key stored at delivery. Both sides meet in State, where one mutex guards the tables
 * and one condition variable wakes held polls and waiting runners to recheck their own conditions.
 * A command goes from queued to delivered to replied, or from queued to cancelled. Routes are
 * registered at construction, before start.
 */
#include "Services/MessageService.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_map>

#include "Services/ServiceHost.h"
#include "Services/ServiceServer.h"
#include "Services/ServiceSupport.h"

namespace vantora::services {

using detail::json;
using detail::sendError;
using detail::sendJSON;

// These names go out as the "state" member of runner answers, so changing one changes what runners
// read. The return after the switch covers a value outside the enumeration.
const char* commandStateName(CommandState state) {
    switch (state) {
    case CommandState::Queued: return "queued";
    case CommandState::Delivered: return "delivered";
    case CommandState::Replied: return "replied";
    case CommandState::Cancelled: return "cancelled";
    }
    return "unknown";
}

namespace {

constexpr long long kMaxRunnerWaitMs = 600000;
// What the service keeps is bounded: the oldest replies, finished commands, sessions and request
// records go first.
constexpr size_t kMaxSessions = 1000;
constexpr size_t kMaxRecords = 10000;
constexpr long long kDefaultRunnerWaitMs = 60000;
// Upper bound on how long a poll is held open, whatever pollHold the options ask for.
constexpr auto kMaxPollHold = std::chrono::milliseconds(15000);
// Serves as the route for creating sessions, the prefix for the body limit and the request record,
// and the base of "nextPath"; the channel pattern in install spells the same path out and has to
// change with it.
const char* const kSessionsPath = "/api/messages/sessions";

// One command is shared by the session's queue and the tables of State, so a state change made by
// the handler that takes the reply is seen by whoever waits on the same object. Its fields are
// read and changed with the lock held.
struct Command {
    std::string id;
    std::string sessionID;
    std::string name;
    // Empty when the sender gave no payload, which differs from a payload of JSON null: the first
    // leaves "payload" out of the message, the second sends it as null.
    std::optional<json> payload;
    bool explicitReplyPath = false;
    CommandState state = CommandState::Queued;
    // Empty until a poll delivers the command, since the key depends on the channel that poll
    // used.
    std::string key;
    std::string replyJSON;
    std::string channel;  // "<session>/<channel>" it was delivered on
    std::string message;  // the poll answer that delivered it
};

struct Session {
    std::string id;
    // May be empty after creation; the first poll or reply that names a client then binds the
    // session to it.
    std::string clientID;
    unsigned long polls = 0;
    std::deque<std::shared_ptr<Command>> queue;
};

}  // namespace

struct MessageService::State {
    MessageServiceOptions options;
    std::unique_ptr<detail::ServerThread> ownServer;  // none when the service shares a host's server
    detail::ServerThread* server;

    // Guards the members below it. It is mutable, like the condition variable, so that const
    // readers such as sessions() and waitForSession() can lock and wait.
    mutable std::mutex m;
    mutable std::condition_variable changed;
    bool stopping = false;
    // Session ids, oldest first. It changes together with the sessions table under one lock, so an
    // id listed here has an entry there.
    std::vector<std::string> sessionOrder;
    std::unordered_map<std::string, Session> sessions;
    std::unordered_map<std::string, std::shared_ptr<Command>> commands;
    std::unordered_map<std::string, std::shared_ptr<Command>> awaiting;  // reply key -> command
    std::unordered_map<std::string, std::shared_ptr<Command>> deliveredOn;  // channel -> command awaiting its reply
    std::map<std::string, std::string> replies;                          // reply key -> envelope text
    std::deque<std::string> replyOrder;                                  // reply keys, oldest first
    size_t replyBytes = 0;                                               // of the kept replies
    std::deque<std::string> commandOrder;                                // command ids, oldest first
    std::deque<RequestRecord> records;

    explicit State(MessageServiceOptions o)
        : options(std::move(o)),
          ownServer(std::make_unique<detail::ServerThread>("message-service", options.log)),
          server(ownServer.get()) {}
    // The shared server is borrowed, not owned: it has to stay valid for as long as this service
    // is used.
    State(MessageServiceOptions o, detail::ServerThread& shared) : options(std::move(o)), server(&shared) {}

    // Where a reply's file is kept ("" without a store): its key is "<session>/<channel>".
    std::string replyFile(const std::string& key) const {
        return options.storeDir.empty() ? std::string() : options.storeDir + "/replies/" + key + ".json";
    }
    // Keeps a reply, forgetting the oldest (and removing their files) beyond the bounds of count and
    // bytes; the newest stays. Called with the lock held.
    void keepReply(const std::string& key, std::string text) {
        // The key must not be kept already, or its bytes would be counted twice and the key listed
        // twice; handleReply answers a repeated key before it gets here. A keptReplies of 0 counts
        // as 1, and a single reply larger than keptReplyBytes stays, because the loop stops at one
        // entry.
        replyBytes += text.size();
        replies[key] = std::move(text);
        replyOrder.push_back(key);
        while (replyOrder.size() > 1 &&
               (replyOrder.size() > std::max<size_t>(options.keptReplies, 1) || replyBytes > options.keptReplyBytes)) {
            // A reference into the deque, so pop_front has to come after the last use of it.
            const std::string& oldest = replyOrder.front();
            if (auto it = replies.find(oldest); it != replies.end()) {
                replyBytes -= it->second.size();
                replies.erase(it);
            }
            if (std::string file = replyFile(oldest); !file.empty()) {
                std::error_code ec;
                std::filesystem::remove(file, ec);
                std::filesystem::remove(std::filesystem::path(file).parent_path(), ec);  // only when empty
            }
            replyOrder.pop_front();
        }
    }
    // Forgets the oldest finished commands beyond the bound (queued and delivered ones stay, so that
    // their runners still get the reply). Called with the lock held.
    void trimCommands() {
        // With a bound of 2 and the order A replied, B queued, C replied, D queued, A goes, B is
        // passed over, C goes, and the loop stops at two. When too few commands are finished, the
        // table stays above the bound until a later call.
        for (auto it = commandOrder.begin(); commands.size() > std::max<size_t>(options.keptReplies, 1) && it != commandOrder.end();) {
            auto found = commands.find(*it);
            bool finished = found == commands.end() || found->second->state == CommandState::Replied ||
                            found->second->state == CommandState::Cancelled;
            if (!finished) {
                ++it;
                continue;
            }
            if (found != commands.end()) commands.erase(found);
            it = commandOrder.erase(it);
        }
    }
    // Forgets the oldest sessions beyond the bound, with their queued commands. Called with the lock held.
    void trimSessions() {
        while (sessionOrder.size() > kMaxSessions) {
            auto it = sessions.find(sessionOrder.front());
            if (it != sessions.end()) {
                // These commands sit in no other queue, so no poll can deliver them any more.
                // Marking them makes a later look at their state show "cancelled" instead of
                // "queued".
                for (auto& c : it->second.queue) c->state = CommandState::Cancelled;
                sessions.erase(it);
            }
            // Has to run before the id leaves sessionOrder, because the comparison reads it from
            // the front.
            std::erase_if(deliveredOn, [&](const auto& entry) { return entry.second->sessionID == sessionOrder.front(); });
            sessionOrder.erase(sessionOrder.begin());
        }
    }

    // Answers 401 and returns false unless the request carries the service's API key.
    bool checkAPIKey(const httplib::Request& req, httplib::Response& res) const {
        if (!req.has_header("X-Lumen-Api-Key")) {
            sendError(res, 401, "missing X-Lumen-Api-Key header");
            return false;
        }
        if (!detail::constantTimeEquals(req.get_header_value("X-Lumen-Api-Key"), options.apiKey)) {
            sendError(res, 401, "invalid API key");
            return false;
        }
        return true;
    }

    // The checks shared by polls and replies; on failure the answer is written and false returned.
    // Called with the lock held.
    Session* channelSession(const httplib::Request& req, httplib::Response& res, const std::string& sessionID,
                            const std::string& channel) {
        // The returned pointer holds only while the lock does: once a wait releases it,
        // trimSessions may erase the session, so a caller that waits has to look the session up
        // again.
        std::string client = detail::header(req, "x-vantora-lumen-client");
        if (client.empty()) {
            sendError(res, 400, "missing x-vantora-lumen-client header");
            return nullptr;
        }
        // Both segments later become parts of a file path in replyFile, so they are checked before
        // they are used for anything.
        if (!detail::isSafeSegment(sessionID) || !detail::isSafeSegment(channel)) {
            sendError(res, 400, "malformed channel address");
            return nullptr;
        }
        auto it = sessions.find(sessionID);
        if (it == sessions.end()) {
            sendError(res, 404, "unknown session");
            return nullptr;
        }
        Session& s = it->second;
        if (s.clientID.empty())
            s.clientID = client;
        else if (s.clientID != client) {
            sendError(res, 403, "client identifier does not match the session's");
            return nullptr;
        }
        return &s;
    }

    // The service's own address (never the client's Host header, which any client may set).
    std::string absoluteBase() const { return "http://" + server->host() + ":" + std::to_string(server->port()); }

    // Called with the lock held. The command is still queued when trimCommands runs, so the
    // trimming cannot drop the one just added. The notification wakes polls that are being held
    // for this session.
    std::shared_ptr<Command> enqueueLocked(Session& s, const std::string& name, std::optional<json> payload,
                                           bool explicitReplyPath) {
        auto c = std::make_shared<Command>();
        c->id = detail::randomUUID();
        c->sessionID = s.id;
        c->name = name;
        c->payload = std::move(payload);
        c->explicitReplyPath = explicitReplyPath;
        commands[c->id] = c;
        commandOrder.push_back(c->id);
        trimCommands();
        s.queue.push_back(c);
        changed.notify_all();
        return c;
    }

    // Knows just two statuses, so a command that is merely queued or delivered comes out as
    // TimedOut; waitLocked turns that into Stopped when the service is ending.
    static CommandOutcome outcomeOf(const Command& c) {
        CommandOutcome o;
        o.commandID = c.id;
        o.key = c.key;
        o.state = c.state;
        o.replyJSON = c.replyJSON;
        o.status =
            c.state == CommandState::Replied ? CommandOutcome::Status::Replied : CommandOutcome::Status::TimedOut;
        return o;
    }

    // The wait releases the lock, which lets polls and replies move the command on meanwhile. A
    // command that was delivered but not answered is left as it is even when withdrawal is asked
    // for, so its reply can still arrive and be fetched later. A reply that came before the
    // service began to stop is still reported as Replied.
    CommandOutcome waitLocked(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Command>& c,
                              std::chrono::milliseconds timeout, bool withdrawIfUndelivered) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        changed.wait_until(lock, deadline, [&] { return stopping || c->state == CommandState::Replied; });
        // The state is tested under the same lock that a poll needs to take the command, so a
        // command is either withdrawn or delivered, not both.
        if (withdrawIfUndelivered && c->state == CommandState::Queued) {
            // Nobody took it: withdraw it so that it cannot reach the app after the runner gave up.
            if (auto it = sessions.find(c->sessionID); it != sessions.end()) std::erase(it->second.queue, c);
            c->state = CommandState::Cancelled;
        }
        // Taken after the withdrawal, so that the outcome reports the command as cancelled.
        CommandOutcome o = outcomeOf(*c);
        if (o.status != CommandOutcome::Status::Replied) {
            if (stopping) {
                o.status = CommandOutcome::Status::Stopped;
                o.message = "the service is stopping";
            } else {
                o.message = "no reply within " + std::to_string(timeout.count()) + " ms";
            }
        }
        return o;
    }

    void install();
    bool admitReply(const httplib::Request& req, httplib::Response& res, const std::string& sessionID,
                    const std::string& channel);
    void handleCreateSession(const httplib::Request& req, httplib::Response& res, detail::RequestBody& body);
    void handlePoll(const httplib::Request& req, httplib::Response& res);
    void handleReply(const httplib::Request& req, httplib::Response& res, detail::RequestBody& body);
    void handleRunnerSessions(const httplib::Request& req, httplib::Response& res);
    void handleRunnerCommand(const httplib::Request& req, httplib::Response& res, detail::RequestBody& body);
    void handleRunnerCommandState(const httplib::Request& req, httplib::Response& res);
    void handleRunnerReply(const httplib::Request& req, httplib::Response& res);
};

static json commandJSON(const Command& c) {
    json j{{"commandId", c.id}, {"name", c.name}, {"sessionId", c.sessionID}, {"state", commandStateName(c.state)}};
    if (!c.key.empty()) j["key"] = c.key;
    // The stored text came from dump(), so it parses again; the last argument asks for a discarded
    // value instead of an exception.
    if (c.state == CommandState::Replied) j["reply"] = json::parse(c.replyJSON, nullptr, false);
    return j;
}

namespace {

using Request = httplib::Request;
using Response = httplib::Response;
using Body = detail::RequestBody;

}  // namespace

// Runner routes check the API key, those with a body in their guard and the GET ones at the start
// of their handler. Channel routes instead go through channelSession, which ties them to a session
// and its client.
void MessageService::State::install() {
    server->limitBodies(kSessionsPath, options.maxBodyBytes);
    server->limitBodies("/runner/", options.maxBodyBytes);
    using detail::getRoute;
    const char* const channel = R"(/api/messages/sessions/([^/]+)/([^/]+))";
    auto withKey = [this](const Request& q, Response& r, const std::smatch&) { return checkAPIKey(q, r); };
    server->route({"POST", kSessionsPath, withKey,
                   [this](const Request& q, Response& r, Body& body) { handleCreateSession(q, r, body); }});
    server->route(getRoute(channel, [this](const Request& q, Response& r) { handlePoll(q, r); }));
    server->route({"POST", channel,
                   [this](const Request& q, Response& r, const std::smatch& m) { return admitReply(q, r, m[1], m[2]); },
                   [this](const Request& q, Response& r, Body& body) { handleReply(q, r, body); }});
    server->route(getRoute("/runner/sessions", [this](const Request& q, Response& r) { handleRunnerSessions(q, r); }));
    server->route({"POST", R"(/runner/sessions/([^/]+)/commands)", withKey,
                   [this](const Request& q, Response& r, Body& body) { handleRunnerCommand(q, r, body); }});
    server->route(getRoute(R"(/runner/commands/([^/]+))",
                           [this](const Request& q, Response& r) { handleRunnerCommandState(q, r); }));
    server->route(getRoute("/runner/replies", [this](const Request& q, Response& r) { handleRunnerReply(q, r); }));
    server->addRecorder([this](const RequestRecord& r) {
        // On a shared server only this service's requests are its own.
        if (!r.path.starts_with(kSessionsPath) && !r.path.starts_with("/runner/")) return;
        // The recorder takes the lock itself, so it must not be run by code that already holds it.
        std::lock_guard lock(m);
        records.push_back(r);
        while (records.size() > kMaxRecords) records.pop_front();
    });
}

void MessageService::State::handleCreateSession(const Request& req, Response& res, Body& body) {
    if (!body.discard()) {  // the session takes nothing from a body
        body.answerFailure(res);
        return;
    }
    std::lock_guard lock(m);
    Session session;
    session.id = detail::randomUUID();
    session.clientID = detail::header(req, "x-vantora-lumen-client");
    // Copied before the session is moved into the table, since the id is still needed for the
    // order list and the answer.
    std::string id = session.id;
    sessions.emplace(id, std::move(session));
    sessionOrder.push_back(id);
    // Runs after the new session is listed last, so it removes older ones. The notification that
    // follows wakes polls held on a removed session, which then answer 404, and runners waiting
    // for a first session.
    trimSessions();
    changed.notify_all();
    sendJSON(res, 200, json{{"sessionId", id}, {"delayBetweenPolls", options.delayBetweenPolls}});
}

// Holds the request until there is something to send, then answers with a message, with 204 when
// the hold ran out, or with an error. The command is taken, keyed and entered in the tables under
// one lock, so two polls cannot receive the same command on different channels.
void MessageService::State::handlePoll(const httplib::Request& req, httplib::Response& res) {
    std::string sessionID = req.matches[1], channel = req.matches[2];
    std::unique_lock lock(m);
    Session* s = channelSession(req, res, sessionID, channel);
    if (!s) return;
    // Counted before the hold, so a poll that is still waiting already shows in the session's
    // number.
    ++s->polls;
    auto hold = std::min(options.pollHold, kMaxPollHold);
    std::string where = sessionID + "/" + channel;
    // Looks the session up by id on each wake instead of using the pointer from above, because the
    // session may be erased while the wait has released the lock. A missing session counts as
    // work, so that the poll ends at once with 404.
    auto hasWork = [&] {
        auto it = sessions.find(sessionID);
        return it == sessions.end() || !it->second.queue.empty() || deliveredOn.count(where);
    };
    // A hold of zero skips the wait, and the poll answers from what is there now.
    if (hold.count() > 0) changed.wait_for(lock, hold, [&] { return stopping || hasWork(); });
    if (stopping) {
        sendError(res, 503, "the service is stopping");
        return;
    }
    auto found = sessions.find(sessionID);
    if (found == sessions.end()) {
        sendError(res, 404, "unknown session");
        return;
    }
    Session& session = found->second;
    if (auto again = deliveredOn.find(where); again != deliveredOn.end()) {
        // Polled again before the reply came: the answer that delivered the command was lost on its
        // way, so it is answered again (a client that got it polls a new channel).
        res.status = 200;
        res.set_content(again->second->message, "application/json");
        return;
    }
    if (session.queue.empty()) {
        // Nothing for the library: an empty answer, which it treats as "poll again later".
        res.status = 204;
        return;
    }
    std::shared_ptr<Command> c = session.queue.front();
    session.queue.pop_front();
    // The reply is posted to a sibling of the polled channel: a poll on "s1/c1" expects it at
    // "s1/c1-response". That is also the key handleReply builds from the two segments of its own
    // path, which is how it finds the command.
    std::string channelKey = sessionID + "/" + channel + "-response";
    // A reused channel would make two commands share one reply key: give the later one its own path.
    bool explicitPath = c->explicitReplyPath || awaiting.count(channelKey) || replies.count(channelKey);
    json message{{"name", c->name}};
    if (c->payload) message["payload"] = *c->payload;
    // The command id stands in for the channel here, giving "s1/<command id>-response", and
    // "nextPath" tells the client the full address, which it could not derive from the channel it
    // polled.
    if (explicitPath) {
        c->key = sessionID + "/" + c->id + "-response";
        message["nextPath"] = absoluteBase() + kSessionsPath + "/" + sessionID + "/" + c->id + "-response";
    } else {
        c->key = channelKey;
    }
    // From here on waitLocked no longer withdraws the command, even when its runner gives up.
    c->state = CommandState::Delivered;
    c->channel = where;
    // The exact text is kept, so that a repeated poll on this channel gets the same answer,
    // including the same "nextPath".
    c->message = message.dump();
    awaiting[c->key] = c;
    deliveredOn[where] = c;
    // Another poll held on the same channel wakes too and is given the same message.
    changed.notify_all();
    res.status = 200;
    res.set_content(c->message, "application/json");
}

// A reply's channel and content type are judged before its body is read.
bool MessageService::State::admitReply(const Request& req, Response& res, const std::string& sessionID,
                                       const std::string& channel) {
    // The lock is held for this check alone and released before the body is read, so a slow upload
    // does not block other requests.
    std::lock_guard lock(m);
    if (!channelSession(req, res, sessionID, channel)) return false;
    if (detail::mediaType(req) != "application/json") {
        sendError(res, 415, "a reply must be sent as application/json");
        return false;
    }
    return true;
}

// Judges the reply step by step and changes nothing until it has passed each check and, when there
// is a store, has been written. A refused reply therefore leaves its command waiting, and the
// client can send a corrected one.
void MessageService::State::handleReply(const Request& req, Response& res, Body& body) {
    std::string sessionID = req.matches[1], channel = req.matches[2];
    std::string bytes;
    if (!body.readAll(bytes)) {
        body.answerFailure(res);
        return;
    }
    std::unique_lock lock(m);
    // The session may have been forgotten while the body came.
    if (!channelSession(req, res, sessionID, channel)) return;
    bool tooDeep = false;
    json envelope = detail::parseBounded(bytes, &tooDeep);
    if (tooDeep) {
        sendError(res, 400, "the reply nests deeper than " + std::to_string(detail::kMaxJSONNesting) + " levels");
        return;
    }
    if (envelope.is_discarded()) {
        sendError(res, 400, "malformed JSON in the reply");
        return;
    }
    std::string key = sessionID + "/" + channel;
    // The first failing test decides the message. Each member is tested for presence before it is
    // read, because operator[] on a JSON object adds a missing member as null, and "key" is
    // compared only once it is known to be text.
    const char* problem = nullptr;
    if (!envelope.is_object())
        problem = "the reply must be a JSON object";
    else if (!envelope.contains("name") || !envelope["name"].is_string())
        problem = "the reply has no \"name\" text";
    else if (!envelope.contains("key") || !envelope["key"].is_string())
        problem = "the reply has no \"key\" text";
    else if (envelope["key"].get<std::string>() != key)
        problem = "the reply's \"key\" does not match its channel";
    else if (!envelope.contains("protocolVersion") || envelope["protocolVersion"] != "1.0")
        problem = "the reply's \"protocolVersion\" must be \"1.0\"";
    else if (!envelope.contains("nextPath") || !envelope["nextPath"].is_string())
        problem = "the reply has no \"nextPath\" text";
    else if (!envelope.contains("payload"))
        problem = "the reply has no \"payload\" (null stands for none)";
    if (problem) {
        sendError(res, 400, problem);
        return;
    }
    // Parsing and dumping again evens out the spacing, so a resent reply that differs only in
    // whitespace still counts as the same one below.
    std::string text = envelope.dump();
    if (auto kept = replies.find(key); kept != replies.end()) {
        // The same reply sent again (its first answer was lost) is taken once; another one is refused.
        if (kept->second == text)
            sendJSON(res, 200, json{{"status", "received"}, {"key", key}});
        else
            sendError(res, 409, "a reply for this key was already received", json{{"key", key}});
        return;
    }
    // A reply without a waiting command is still accepted and kept under its key; replyForKey and
    // /runner/replies can return it.
    auto waiting = awaiting.find(key);
    if (waiting != awaiting.end() && waiting->second->name != envelope["name"].get<std::string>()) {
        sendError(res, 400, "the reply's \"name\" is not the name of the command sent on this channel",
                  json{{"expected", waiting->second->name}});
        return;
    }
    // Written before the tables change: if the write fails, the client gets 500, the key is still
    // free, and the same reply can be sent again.
    if (!options.storeDir.empty()) {
        std::string error;
        if (!detail::writeFileAtomically(replyFile(key), text, &error)) {
            sendError(res, 500, "cannot keep the reply: " + error);
            return;
        }
    }
    keepReply(key, text);
    if (waiting != awaiting.end()) {
        waiting->second->replyJSON = text;
        waiting->second->state = CommandState::Replied;
        // Uses the command's channel through the iterator, so it has to come before the iterator
        // is erased. Once the entry is gone, another poll on that channel gets the next queued
        // command instead of the old message.
        deliveredOn.erase(waiting->second->channel);
        awaiting.erase(waiting);
    }
    // Wakes the runners in waitLocked and handleRunnerCommandState, whose conditions look for the
    // Replied state.
    changed.notify_all();
    sendJSON(res, 200, json{{"status", "received"}, {"key", key}});
}

void MessageService::State::handleRunnerSessions(const httplib::Request& req, httplib::Response& res) {
    if (!checkAPIKey(req, res)) return;
    // Without waitMs the list is sent at once. With it, the answer waits until there is at least
    // one session, and when the time runs out it is still 200, with an empty list.
    long long waitMs = 0;
    if (req.has_param("waitMs") && !detail::readMilliseconds(req.get_param_value("waitMs"), kMaxRunnerWaitMs, waitMs)) {
        sendError(res, 400, "waitMs must be a whole number of milliseconds");
        return;
    }
    std::unique_lock lock(m);
    if (waitMs > 0)
        changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return stopping || !sessionOrder.empty(); });
    json list = json::array();
    for (const auto& id : sessionOrder) {
        const Session& s = sessions[id];
        list.push_back({{"sessionId", s.id}, {"clientId", s.clientID}, {"polls", s.polls}, {"queued", s.queue.size()}});
    }
    sendJSON(res, 200, json{{"sessions", list}});
}

// Checks the whole request before taking the lock, so a malformed command never reaches a queue. A
// body with just a "name" waits for the reply for 60000 ms and uses the channel's own reply path.
void MessageService::State::handleRunnerCommand(const Request& req, Response& res, Body& text) {
    std::string sessionID = req.matches[1];
    std::string bytes;
    if (!text.readAll(bytes)) {
        text.answerFailure(res);
        return;
    }
    bool tooDeep = false;
    json body = detail::parseBounded(bytes, &tooDeep);
    if (tooDeep) {
        sendError(res, 400, "the command nests deeper than " + std::to_string(detail::kMaxJSONNesting) + " levels");
        return;
    }
    if (body.is_discarded() || !body.is_object()) {
        sendError(res, 400, "the command must be a JSON object");
        return;
    }
    if (!body.contains("name") || !body["name"].is_string() || body["name"].get<std::string>().empty()) {
        sendError(res, 400, "the command needs a non-empty \"name\" text");
        return;
    }
    long long timeoutMs = kDefaultRunnerWaitMs;
    if (body.contains("timeoutMs") && !detail::readMilliseconds(body["timeoutMs"], kMaxRunnerWaitMs, timeoutMs)) {
        sendError(res, 400, "\"timeoutMs\" must be a whole number of milliseconds");
        return;
    }
    bool wait = true;
    if (body.contains("wait")) {
        if (!body["wait"].is_boolean()) {
            sendError(res, 400, "\"wait\" must be true or false");
            return;
        }
        wait = body["wait"].get<bool>();
    }
    bool explicitPath = false;
    if (body.contains("replyPath")) {
        if (body["replyPath"] == "explicit")
            explicitPath = true;
        else if (body["replyPath"] != "channel") {
            sendError(res, 400, "\"replyPath\" must be \"channel\" or \"explicit\"");
            return;
        }
    }
    std::optional<json> payload;
    // A "payload" of null is stored as a present null, not as an absent payload.
    if (body.contains("payload")) payload = body["payload"];

    std::unique_lock lock(m);
    auto it = sessions.find(sessionID);
    if (it == sessions.end()) {
        sendError(res, 404, "unknown session");
        return;
    }
    auto c = enqueueLocked(it->second, body["name"].get<std::string>(), std::move(payload), explicitPath);
    // The command stays queued without a time limit of its own; the runner follows it through
    // /runner/commands/ with the id it gets here.
    if (!wait) {
        sendJSON(res, 202, json{{"commandId", c->id}});
        return;
    }
    CommandOutcome o = waitLocked(lock, c, std::chrono::milliseconds(timeoutMs), true);
    if (o.status == CommandOutcome::Status::Replied) {
        sendJSON(res, 200,
                 json{{"commandId", o.commandID}, {"key", o.key}, {"reply", json::parse(o.replyJSON, nullptr, false)}});
    } else {
        // The state tells the runner what a missing reply means: "cancelled" says that the command
        // was not delivered and will not be, "delivered" that its reply may still come.
        sendError(res, o.status == CommandOutcome::Status::Stopped ? 503 : 504, o.message,
                  json{{"commandId", o.commandID}, {"state", commandStateName(o.state)}});
    }
}

void MessageService::State::handleRunnerCommandState(const httplib::Request& req, httplib::Response& res) {
    if (!checkAPIKey(req, res)) return;
    std::string id = req.matches[1];
    // -1 stands for no waitMs at all, which asks for the present state and gets 200 whatever it
    // is. A waitMs of 0 asks for the reply instead, so a command without one gets 504 at once.
    long long waitMs = -1;
    if (req.has_param("waitMs") && !detail::readMilliseconds(req.get_param_value("waitMs"), kMaxRunnerWaitMs, waitMs)) {
        sendError(res, 400, "waitMs must be a whole number of milliseconds");
        return;
    }
    std::unique_lock lock(m);
    auto it = commands.find(id);
    if (it == commands.end()) {
        sendError(res, 404, "unknown command");
        return;
    }
    // A copy of the shared pointer keeps the command alive through the wait, during which
    // trimCommands may drop it from the table.
    auto c = it->second;
    if (waitMs >= 0 && c->state != CommandState::Replied) {
        // A cancelled command is in no queue and cannot be replied to, so waiting for it would
        // only use up the time.
        if (c->state == CommandState::Cancelled) {
            sendError(res, 410, "the command was withdrawn before delivery", commandJSON(*c));
            return;
        }
        changed.wait_for(lock, std::chrono::milliseconds(waitMs),
                         [&] { return stopping || c->state == CommandState::Replied; });
        if (c->state != CommandState::Replied) {
            sendError(res, stopping ? 503 : 504, stopping ? "the service is stopping" : "no reply yet",
                      commandJSON(*c));
            return;
        }
    }
    sendJSON(res, 200, commandJSON(*c));
}

void MessageService::State::handleRunnerReply(const httplib::Request& req, httplib::Response& res) {
    if (!checkAPIKey(req, res)) return;
    if (!req.has_param("key")) {
        sendError(res, 400, "the \"key\" query parameter is required");
        return;
    }
    // Looks in memory alone: a reply that keepReply has pushed out gets 404, the same as a key
    // that was never used.
    std::lock_guard lock(m);
    auto it = replies.find(req.get_param_value("key"));
    if (it == replies.end()) {
        sendError(res, 404, "no reply under this key");
        return;
    }
    res.status = 200;
    res.set_content(it->second, "application/json");
}

// The public face -----------------------------------------------------------------------------------

MessageService::MessageService(MessageServiceOptions options) : state_(std::make_unique<State>(std::move(options))) {
    state_->install();
}

MessageService::MessageService(MessageServiceOptions options, ServiceHost& host)
    : state_(std::make_unique<State>(std::move(options), host.server())) {
    state_->install();
}

MessageService::~MessageService() { stop(); }

// An empty API key is refused because a request with an empty key header would match it.
bool MessageService::start(std::string* error) {
    if (state_->options.apiKey.empty()) {
        if (error) *error = "an API key is required";
        return false;
    }
    {
        std::lock_guard lock(state_->m);
        // Cleared here so that a service that was stopped can wait again; left set, polls would
        // answer 503 and waits would end at once.
        state_->stopping = false;
    }
    if (!state_->options.storeDir.empty()) detail::removePartialFiles(state_->options.storeDir);
    if (!state_->ownServer) return true;  // the host listens
    return state_->server->start(state_->options.host, state_->options.port, error);
}

// The flag and the notification come before the server is stopped, because held polls and waiting
// runners sit inside its handlers and would otherwise stay there until their time ran out. The
// lock is released in between, since those handlers need it to finish their answers.
void MessageService::stop() {
    {
        std::lock_guard lock(state_->m);
        state_->stopping = true;
        state_->changed.notify_all();
    }
    if (state_->ownServer) state_->ownServer->stop();
}

int MessageService::port() const { return state_->server->port(); }

std::string MessageService::serverURL() const { return state_->absoluteBase() + "/"; }

std::vector<SessionInfo> MessageService::sessions() const {
    std::lock_guard lock(state_->m);
    std::vector<SessionInfo> out;
    for (const auto& id : state_->sessionOrder) {
        const Session& s = state_->sessions.at(id);
        out.push_back({s.id, s.clientID, s.polls, static_cast<unsigned long>(s.queue.size())});
    }
    return out;
}

// Gives the oldest session still kept, at once if there is one, even while the service is
// stopping; nothing when the time runs out or the service stops without a session.
std::optional<std::string> MessageService::waitForSession(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->m);
    state_->changed.wait_for(lock, timeout, [&] { return state_->stopping || !state_->sessionOrder.empty(); });
    if (state_->sessionOrder.empty()) return std::nullopt;
    return state_->sessionOrder.front();
}

// Returns without waiting for delivery. An empty payloadJSON means no payload, while the text
// "null" sends a null one. The payload is parsed before the lock is taken.
CommandOutcome MessageService::enqueueCommand(const std::string& sessionID, const std::string& name,
                                              const std::string& payloadJSON, bool explicitReplyPath) {
    CommandOutcome o;
    if (name.empty()) {
        o.message = "a command needs a name";
        return o;
    }
    std::optional<json> payload;
    if (!payloadJSON.empty()) {
        bool tooDeep = false;
        json p = detail::parseBounded(payloadJSON, &tooDeep);
        if (p.is_discarded()) {
            o.message = tooDeep ? "the payload nests deeper than " + std::to_string(detail::kMaxJSONNesting) + " levels"
                                : "the payload is not JSON";
            return o;
        }
        payload = std::move(p);
    }
    std::lock_guard lock(state_->m);
    auto it = state_->sessions.find(sessionID);
    if (it == state_->sessions.end()) {
        o.status = CommandOutcome::Status::UnknownSession;
        o.message = "unknown session";
        return o;
    }
    auto c = state_->enqueueLocked(it->second, name, std::move(payload), explicitReplyPath);
    o = State::outcomeOf(*c);
    o.status = CommandOutcome::Status::TimedOut;  // not replied yet
    return o;
}

CommandOutcome MessageService::sendCommand(const std::string& sessionID, const std::string& name,
                                           const std::string& payloadJSON, std::chrono::milliseconds timeout,
                                           bool explicitReplyPath) {
    CommandOutcome queued = enqueueCommand(sessionID, name, payloadJSON, explicitReplyPath);
    // The failing paths of enqueueCommand return before a command exists, so an empty id marks
    // them and the outcome is passed on with its message.
    if (queued.commandID.empty()) return queued;
    std::unique_lock lock(state_->m);
    return state_->waitLocked(lock, state_->commands.at(queued.commandID), timeout, true);
}

// Unlike sendCommand, running out of time here does not withdraw a command that is still queued,
// so it can still be delivered and waited for again.
CommandOutcome MessageService::waitForReply(const std::string& commandID, std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->m);
    auto it = state_->commands.find(commandID);
    if (it == state_->commands.end()) {
        CommandOutcome o;
        o.message = "unknown command";
        return o;
    }
    return state_->waitLocked(lock, it->second, timeout, false);
}

std::optional<std::string> MessageService::replyForKey(const std::string& key) const {
    std::lock_guard lock(state_->m);
    auto it = state_->replies.find(key);
    if (it == state_->replies.end()) return std::nullopt;
    return it->second;
}

std::vector<RequestRecord> MessageService::requests() const {
    std::lock_guard lock(state_->m);
    // A copy, oldest first, of at most the last 10000 requests, so the caller can go through it
    // without the lock.
    return {state_->records.begin(), state_->records.end()};
}

}  // namespace vantora::services
