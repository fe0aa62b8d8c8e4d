// The app's UI-test control socket (Platform/Host/ControlServer.h) as the runner speaks it: one JSON
// request line, one answer line, on a connection of their own.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Services/RunnerStop_internal.h"
#include "Services/RunnerText_internal.h"

namespace vantora::services::runner {

// One JSON line to the app's control socket and its answer line. The request is sent at most once:
// `sent` tells whether any byte of it left (only then may the app act on it); the answer is awaited
// until `deadline`, while `waiting` answers true (the app runs, no stop signal), and read up to
// kLongestControlAnswer bytes.
struct ControlExchange {
    bool sent = false;
    std::optional<json> answer;  // nothing: no answer line (none came in time, or the app closed the connection)
    bool closed = false;         // the app closed the connection without answering
    std::string unreadable;      // why the answer cannot be read (not JSON, too long), with its first bytes
};

ControlExchange controlRequest(const std::string& socketPath, const json& request, Clock::time_point deadline,
                               const std::function<bool()>& waiting);

}  // namespace vantora::services::runner
