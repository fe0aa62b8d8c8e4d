// The app's UI-test control socket (Platform/Host/ControlServer.h) as the runner speaks it: one JSON
// request line, one answer line, on a connection of their own.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Services/RunnerStop_internal.h"
#include "Services/RunnerText_internal.h"

namespace vantora::services::runner {

// One JSON line to the app's control socket and its answer line. The whole exchange is bounded by
// `deadline` and by `waiting` (false once the app ended or a stop signal came), looked at at least
// every kControlWatch: the connection (a socket whose queue is full does not take it), the request
// (an app that does not read it holds it in the socket) and the answer, read up to
// kLongestControlAnswer bytes. The request is sent at most once: sent() tells whether any byte of it
// left (only then may the app act on it).
struct ControlExchange {
    // How far the exchange went.
    enum class Reached {
        NoConnection,  // nothing took the request: no socket at the path (yet), the connection refused, or
                       // closed by the app before the request's first byte
        Connecting,  // the socket did not take the connection (its queue full)
        Sending,     // the app did not read the whole request (`sentBytes` of `requestBytes` left)
        Answering,   // the request was sent whole; no whole answer line came
        Answered,
    };
    Reached reached = Reached::NoConnection;
    size_t sentBytes = 0, requestBytes = 0;
    // Whether any byte of the request left (only then may the app act on it).
    bool sent() const { return sentBytes > 0; }
    std::optional<json> answer;  // nothing: no answer line (none came in time, or the app closed the connection)
    bool closed = false;         // the app closed the connection before it answered
    std::string unreadable;      // why the answer cannot be read (not JSON, too long), with its first bytes
};

// How often an exchange looks at its deadline and `waiting`.
constexpr auto kControlWatch = std::chrono::milliseconds(50);

ControlExchange controlRequest(const std::string& socketPath, const json& request, Clock::time_point deadline,
                               const std::function<bool()>& waiting);

// What an exchange that ended without an answer says of the control socket at `socketPath`
// ("the app's control socket at <path> did not take the connection (its queue is full)", ...), for
// a message.
std::string whatTheSocketDid(const ControlExchange& x, const std::string& socketPath);

}  // namespace vantora::services::runner
