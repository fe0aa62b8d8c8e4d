// Types shared by the public faces of the local services.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vantora::services {

// Receives one log line (without a line break). The services never put a secret into a line: paths
// are logged without their query, header values are not logged.
using LogSink = std::function<void(std::string_view line)>;

// Writes to standard error, prefixed with the service name.
LogSink stderrLog();
// Drops every line.
LogSink silentLog();

// One request as a service saw it, for tests and the runner: what was asked, which identifying
// headers came with it (presence only for secrets), and the answer's status.
struct RequestRecord {
    std::string method;
    std::string path;           // without the query
    bool hadApiKey = false;     // an "X-Lumen-Api-Key" header or an "apiKey" query parameter
    bool hadAuthToken = false;  // an "X-Auth-Token" header
    std::string clientID;       // the "x-vantora-lumen-client" header, "" when absent
    std::string contentType;
    std::string blobType;  // the "x-ms-blob-type" header
    size_t bodySize = 0;
    int status = 0;
};

}  // namespace vantora::services
