// ServiceHost: one HTTP server that several local services share, so that one address serves them
// all. The capture library reaches the message service and the rendering service through the one
// server URL of its settings (VANTORA_SERVER_URL), so a runner on one machine puts both on one host:
//
//   ServiceHost host;
//   MessageService messages(messageOptions, host);     // routes installed on the host's server
//   RenderingService rendering(renderingOptions, host);
//   messages.start(); rendering.start(); host.start("127.0.0.1", 0);
//   ... host.serverURL() ...
//   messages.stop(); rendering.stop(); host.stop();
//
// The services' own start() then only checks their options, and their stop() wakes what waits in
// them; the host listens and stops listening. The services' routes do not overlap.
#pragma once

#include <memory>
#include <string>

#include "Services/ServiceTypes.h"

namespace vantora::services {

namespace detail {
class ServerThread;
}

class ServiceHost {
public:
    explicit ServiceHost(LogSink log = {});
    ~ServiceHost();
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    bool start(const std::string& host, int port, std::string* error = nullptr);
    void stop();
    int port() const;
    std::string host() const;
    std::string serverURL() const;  // "http://<host>:<port>/"

    // The services' door to the server.
    detail::ServerThread& server();

private:
    std::unique_ptr<detail::ServerThread> server_;
};

}  // namespace vantora::services
