// vantora-message-service: the runner's side of the library's message channel, as a command.
//
//   vantora-message-service [--host H] [--port N] [--api-key K] [--store DIR]
//                           [--delay-between-polls MS] [--poll-hold MS] [--quiet]
//
// The API key comes from --api-key or the VANTORA_API_KEY environment variable (prefer the variable:
// command lines are visible to other users). Prints the server URL on standard output once it
// listens, then serves until SIGINT or SIGTERM.
#include <cstdio>
#include <iostream>

#include "Services/CommandLine.h"
#include "Services/MessageService.h"

using namespace vantora::services;

int main(int argc, char** argv) {
    cli::blockStopSignals();
    cli::Flags flags;
    std::string error;
    if (!cli::parse(argc, argv, {"host", "port", "api-key", "store", "delay-between-polls", "poll-hold"},
                    {"quiet", "help"}, flags, error) ||
        flags.isOn("help")) {
        if (!error.empty()) std::cerr << "vantora-message-service: " << error << '\n';
        std::cerr << "usage: vantora-message-service [--host H] [--port N] [--api-key K] [--store DIR]\n"
                     "                               [--delay-between-polls MS] [--poll-hold MS] [--quiet]\n";
        return flags.isOn("help") && error.empty() ? 0 : 2;
    }
    MessageServiceOptions options;
    options.apiKey = cli::apiKey(flags);
    if (options.apiKey.empty()) {
        std::cerr << "vantora-message-service: an API key is required (--api-key or VANTORA_API_KEY)\n";
        return 2;
    }
    long long n = 0;
    if (flags.has("host")) options.host = flags.values["host"];
    if (flags.has("port")) {
        if (!cli::parseInteger(flags.values["port"], 0, 65535, n)) {
            std::cerr << "vantora-message-service: --port must be 0 to 65535\n";
            return 2;
        }
        options.port = static_cast<int>(n);
    }
    if (flags.has("store")) options.storeDir = flags.values["store"];
    if (flags.has("delay-between-polls")) {
        if (!cli::parseInteger(flags.values["delay-between-polls"], 0, 3600000, n)) {
            std::cerr << "vantora-message-service: --delay-between-polls must be 0 to 3600000 milliseconds\n";
            return 2;
        }
        options.delayBetweenPolls = n;
    }
    if (flags.has("poll-hold")) {
        if (!cli::parseInteger(flags.values["poll-hold"], 0, 15000, n)) {
            std::cerr << "vantora-message-service: --poll-hold must be 0 to 15000 milliseconds\n";
            return 2;
        }
        options.pollHold = std::chrono::milliseconds(n);
    }
    options.log = flags.isOn("quiet") ? silentLog() : stderrLog();

    MessageService service(options);
    if (!service.start(&error)) {
        std::cerr << "vantora-message-service: " << error << '\n';
        return 1;
    }
    std::cout << service.serverURL() << std::endl;
    cli::waitForStopSignal();
    service.stop();
    return 0;
}
