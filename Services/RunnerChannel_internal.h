// The runner's side of the message service, and the rendering store's packages, over HTTP
// (cpp-httplib's client): the sessions, the command, its reply, and a package by its hash.
#pragma once

#include <httplib.h>

#include <optional>
#include <set>
#include <string>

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

// The runner side of the message service, over HTTP. Every answer is read within its bound; one the
// runner cannot read is named at once (a Failure), with its status and first bytes.
class Channel {
public:
    Channel(const std::string& serverURL, std::string apiKey);
    // The sessions the service lists, after waiting for a new one at most `waitMs`.
    std::set<std::string> sessions(long waitMs);
    // Queues the command for the session; its identifier.
    std::string enqueue(const std::string& session, const json& command);
    // The reply envelope once there is one; nothing yet after the wait.
    std::optional<json> reply(const std::string& command, long waitMs);
    // Copies the package kept under `hash` in the rendering store to `target`, through a partial file
    // in `folder`, checking its bytes against the hash; "" when done, else why not (a sentence's end:
    // "is not in the rendering store (status 404)").
    std::string fetchPackage(const std::string& hash, const std::string& target, const std::string& folder);

private:
    // One request; its answer read within kLongestServiceAnswer. A service that cannot be reached, or
    // that refuses the key, is reported at once with the reason: waiting on would only end in the
    // run's time-out. A read that timed out before the answer began is a slow answer, which the
    // caller's bounded wait covers (nothing, with `slowIsLate`); one that ended mid-body is named.
    std::optional<ServiceAnswer> call(const std::string& method, const std::string& path, const std::string& what,
                                      const std::string& body, bool slowIsLate = false);
    // The answer's body as JSON, or a Failure naming it when the runner cannot read it.
    json readable(const ServiceAnswer& a, const std::string& what) const;
    Failure unreadable(const ServiceAnswer& a, const std::string& what, const std::string& why) const;
    // Notes an answer: an error answer (`fits` false) begins or continues a run of them, which ends
    // the run once it outlasts kServiceErrorBound (15 s); any answer that fits ends it. Answers `fits`.
    bool expected(bool fits, const ServiceAnswer& a, const std::string& what);
    httplib::Headers headers() const { return {{"X-Lumen-Api-Key", key_}}; }
    httplib::Client client_;
    std::string url_;
    std::string key_;
    std::optional<Clock::time_point> errorsSince_;  // the first of the error answers in a row
};

}  // namespace vantora::services::runner
