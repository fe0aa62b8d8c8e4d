// The runner's side of the message service, and the rendering store's packages, over HTTP
// (cpp-httplib's client): the sessions, the command, its reply, and a package by its hash.
//
// Every request is bounded as a whole by the wait it serves (Wait, its deadline): the lookup of the
// services' name, the connection, the request, the status line, the headers and the body, however
// the service trickles them. No request starts once its wait has run out, and a request cut before
// its connection was begun ends as the plain time-out; one whose connection was begun and not taken
// by then names the service's address as one that had not taken the connection, and one whose
// connection was taken names the service and what of its answer had not come. A stop signal cuts a
// request in progress within a slice of the watch (kTransferWatch). The client's own time-outs bound
// one connect (5 s) and one read or write (10 s) within that.
//
// The name in the services' address is looked up once, by the first request, on a thread of its own
// that the request's wait leaves behind when the lookup outlasts it (the system's resolver cannot be
// cut short); the client then connects to the addresses found, by number, in their order (the next
// when one cannot be connected to), and still names the services by their name (the "Host" header).
// An address given by number needs no lookup.
#pragma once

#include <httplib.h>

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Services/RunnerStop_internal.h"
#include "Services/RunnerText_internal.h"

namespace vantora::services::runner {

// An answer of the message service as the runner reads it: the status and at most
// kLongestServiceAnswer bytes of the body.
struct ServiceAnswer {
    int status = 0;
    std::string body;
    bool tooLong = false;  // the body went on past the bound; only its start was read
};

// How often a request in progress is looked at for a stop signal and for its wait's end.
constexpr auto kTransferWatch = std::chrono::milliseconds(50);
// How long a connection that is being made when its request is cut gets to be taken before the
// service is named as one that had not taken it (one to a service that takes it is taken within
// microseconds; the deadline's watch may look in between).
constexpr auto kConnectGrace = std::chrono::milliseconds(100);
// How long past its time a long poll may go unanswered before the service is named as the reason of
// a wait that ran out.
constexpr auto kPollGrace = std::chrono::seconds(1);

// The runner side of the message service, over HTTP. Every answer is read within its bound; one the
// runner cannot read is named at once (a Failure), with its status and first bytes. Each call ends
// by its wait's deadline: past it, the answer not yet whole, it fails with the wait's "no answer
// within N s" and the service's address; after a stop signal it throws Stopped.
class Channel {
public:
    Channel(const std::string& serverURL, std::string apiKey);
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    // The sessions the service lists, after waiting for a new one at most `waitMs`.
    std::set<std::string> sessions(long waitMs, const Wait& wait);
    // Queues the command for the session; its identifier.
    std::string enqueue(const std::string& session, const json& command, const Wait& wait);
    // The reply envelope once there is one; nothing yet after the wait.
    std::optional<json> reply(const std::string& command, long waitMs, const Wait& wait);
    // Copies the package kept under `hash` in the rendering store to `target`, through a partial file
    // in `folder`, checking its bytes against the hash; "" when done, else why not (a sentence's end:
    // "is not in the rendering store (status 404)").
    std::string fetchPackage(const std::string& hash, const std::string& target, const std::string& folder, const Wait& wait);

private:
    // The services' name looked up, when it is one, and the client set on its first address; a
    // lookup that fails is named (a Failure), one that outlasts the wait ends it ("no answer within
    // N s while <what>: the lookup of <name> ... had no answer"), a stop signal throws Stopped.
    void lookUp(const Wait& wait);
    // The client set on the next address found, when there is one.
    bool nextAddress();
    // Why a request ended before its answer was whole, if it was cut.
    enum class Cut { None, Deadline, Stop };
    // How far a cut request's connection had gone, in that order.
    enum class Reach {
        NotBegun,    // no connection was asked for (the request began as its wait ran out)
        Connecting,  // asked for, and not taken: the service's address did not answer it
        Connected,
    };
    struct Sent {
        httplib::Result result;
        Cut cut;
        Reach reach = Reach::Connected;  // of a cut request
    };
    // Sends the request and reads its answer, cutting it (its socket shut down) at the wait's deadline
    // or at a stop signal, whatever the client waits for then; the services' name looked up first.
    // A request whose wait has run out is not sent (cut at the deadline, not connected).
    Sent send(const httplib::Request& req, const Wait& wait);
    Sent sendOnce(const httplib::Request& req, const Wait& wait);
    // Shuts the sockets of the request in progress down; how far the furthest of them had gone. A
    // connection under way is first given kConnectGrace to be taken (`settle`), as one to a service
    // that takes it is within a moment: only one still not taken then is the service's.
    Reach shutDownSockets(bool settle);
    // The failure of a request to `service` ("the message service") cut at its wait's deadline:
    // the plain time-out when no connection had been asked for (the service was not asked), naming
    // the service's address as one that had not taken the connection when one was asked for, else
    // naming the service and what of its answer had not come (`heard`: its status line had).
    Failure cutAtDeadline(const Wait& wait, const char* service, Reach reach, bool heard) const;
    // One request; its answer read within kLongestServiceAnswer, and whole by the wait's deadline. A
    // service that cannot be reached, or that refuses the key, is reported at once with the reason:
    // waiting on would only end in the run's time-out. For a long poll (`pollMs` not negative: the
    // service holds the request that long when it has nothing to say) an answer that has not begun
    // is a late one, which the caller's wait covers (nothing): after a read that timed out, or at the
    // wait's end while the poll is still within its time (kPollGrace after `pollMs`), its answer begun
    // or not. An answer that ended mid-body, or was not whole at the wait's end, is named.
    std::optional<ServiceAnswer> call(const std::string& method, const std::string& path, const std::string& what,
                                      const std::string& body, const Wait& wait, long pollMs = -1);
    // The answer's body as JSON, or a Failure naming it when the runner cannot read it.
    json readable(const ServiceAnswer& a, const std::string& what) const;
    Failure unreadable(const ServiceAnswer& a, const std::string& what, const std::string& why) const;
    // Notes an answer: an error answer (`fits` false) begins or continues a run of them, which ends
    // the run once it outlasts kServiceErrorBound (15 s); any answer that fits ends it. Answers `fits`.
    bool expected(bool fits, const ServiceAnswer& a, const std::string& what);
    httplib::Headers headers() const { return {{"X-Lumen-Api-Key", key_}}; }
    httplib::Client client_;
    std::string url_;
    std::string host_, port_;          // of the address
    bool lookedUp_ = false;            // the name looked up (or a number)
    std::vector<std::string> addresses_;  // what the name stands for, by number
    size_t address_ = 0;               // the one the client connects to
    std::string key_;
    std::optional<Clock::time_point> errorsSince_;  // the first of the error answers in a row
    // The sockets of the request in progress, each a duplicate of the client's (so that shutting one
    // down never meets a descriptor the client closed and the process opened again), and whether the
    // request was cut: a socket the client opens after the cut is shut down as it is made.
    std::mutex socketsMutex_;
    std::vector<int> sockets_;
    bool cut_ = false;
};

}  // namespace vantora::services::runner
