// vantora-rendering-service: render information, content-addressed uploads and screenshot results.
//
//   vantora-rendering-service --store DIR [--host H] [--port N] [--api-key K]
//                             [--max-image-height N] [--quiet]
//
// The API key comes from --api-key or the VANTORA_API_KEY environment variable. Prints the server
// URL on standard output once it listens, then serves until SIGINT or SIGTERM.
#include <iostream>

#include "Services/CommandLine.h"
#include "Services/RenderingService.h"

using namespace vantora::services;

int main(int argc, char** argv) {
    cli::blockStopSignals();
    cli::Flags flags;
    std::string error;
    if (!cli::parse(argc, argv, {"host", "port", "api-key", "store", "max-image-height"}, {"quiet", "help"}, flags,
                    error) ||
        flags.isOn("help")) {
        if (!error.empty()) std::cerr << "vantora-rendering-service: " << error << '\n';
        std::cerr << "usage: vantora-rendering-service --store DIR [--host H] [--port N] [--api-key K]\n"
                     "                                 [--max-image-height N] [--quiet]\n";
        return flags.isOn("help") && error.empty() ? 0 : 2;
    }
    RenderingServiceOptions options;
    options.apiKey = cli::apiKey(flags);
    if (options.apiKey.empty()) {
        std::cerr << "vantora-rendering-service: an API key is required (--api-key or VANTORA_API_KEY)\n";
        return 2;
    }
    if (!flags.has("store") || flags.values["store"].empty()) {
        std::cerr << "vantora-rendering-service: --store DIR is required\n";
        return 2;
    }
    options.storeDir = flags.values["store"];
    long long n = 0;
    if (flags.has("host")) options.host = flags.values["host"];
    if (flags.has("port")) {
        if (!cli::parseInteger(flags.values["port"], 0, 65535, n)) {
            std::cerr << "vantora-rendering-service: --port must be 0 to 65535\n";
            return 2;
        }
        options.port = static_cast<int>(n);
    }
    if (flags.has("max-image-height")) {
        if (!cli::parseInteger(flags.values["max-image-height"], 1, 1000000, n)) {
            std::cerr << "vantora-rendering-service: --max-image-height must be 1 to 1000000\n";
            return 2;
        }
        options.maxImageHeight = static_cast<double>(n);
    }
    options.log = flags.isOn("quiet") ? silentLog() : stderrLog();

    RenderingService service(options);
    if (!service.start(&error)) {
        std::cerr << "vantora-rendering-service: " << error << '\n';
        return 1;
    }
    std::cout << service.serverURL() << std::endl;
    cli::waitForStopSignal();
    service.stop();
    return 0;
}
