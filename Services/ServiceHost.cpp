/*
 * Forwards to one ServerThread that the host owns and lends out by reference, so a service must
 * not use it once the host is destroyed.
 */
#include "Services/ServiceHost.h"

#include "Services/ServiceSupport.h"

namespace vantora::services {

ServiceHost::ServiceHost(LogSink log) : server_(std::make_unique<detail::ServerThread>("local-services", std::move(log))) {}

ServiceHost::~ServiceHost() { stop(); }

bool ServiceHost::start(const std::string& host, int port, std::string* error) { return server_->start(host, port, error); }

void ServiceHost::stop() { server_->stop(); }

int ServiceHost::port() const { return server_->port(); }

std::string ServiceHost::host() const { return server_->host(); }

// Read this after start() succeeds: with port 0 the real port is known only then.
std::string ServiceHost::serverURL() const { return "http://" + server_->host() + ":" + std::to_string(server_->port()) + "/"; }

detail::ServerThread& ServiceHost::server() { return *server_; }

}  // namespace vantora::services
