// Helpers of the end-to-end tests: the message and rendering services on one local address, the
// demonstration app in a process of its own with the capture library inserted, the vantora-uitest
// client as the UI-test process, and python's zipfile as the independent reader of packages.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Services/MessageService.h"
#include "Services/RenderingService.h"
#include "Services/ServiceHost.h"
#include "support/ChildProcess.h"
#include "support/ScratchDir.h"
#include "support/ShellCommand.h"

namespace demo_test {

namespace svc = vantora::services;
using json = nlohmann::json;
namespace fs = std::filesystem;

constexpr auto kReplyTimeout = std::chrono::seconds(60);
constexpr auto kSessionTimeout = std::chrono::seconds(30);
constexpr const char* kAPIKey = "demo-test-key-5c1e";

// A file URL's path with its percent escapes decoded.
inline std::string pathOfFileURL(const std::string& url) {
    std::string path;
    for (size_t i = 7; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size()) {
            path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += url[i];
        }
    }
    return path;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using test_support::CommandResult;
using test_support::runCommand;
using test_support::shellQuote;

// A fresh folder, removed with the object.
struct Scratch : test_support::ScratchDir {
    Scratch() : ScratchDir("vantora-demo-test") {}
};

// The two services on one address, as the runner puts them.
struct Services {
    Scratch store;
    svc::ServiceHost host{svc::silentLog()};
    std::unique_ptr<svc::MessageService> messages;
    std::unique_ptr<svc::RenderingService> rendering;
    Services() {
        svc::MessageServiceOptions m;
        m.apiKey = kAPIKey;
        m.log = svc::silentLog();
        svc::RenderingServiceOptions r;
        r.apiKey = kAPIKey;
        r.storeDir = store.path;
        r.log = svc::silentLog();
        messages = std::make_unique<svc::MessageService>(m, host);
        rendering = std::make_unique<svc::RenderingService>(r, host);
        std::string error;
        bool ok = messages->start(&error) && rendering->start(&error) && host.start("127.0.0.1", 0, &error);
        EXPECT_TRUE(ok) << error;
    }
    ~Services() {
        rendering->holdRenderInfo(false);
        messages->stop();
        rendering->stop();
        host.stop();
    }
    std::string url() const { return host.serverURL(); }
};

// The demonstration app (or another app's executable) in its own process, with the capture library
// inserted and the services' settings; its temporary folder, keychain and control socket in a scratch
// folder. It is ended with SIGTERM when the object goes (or by stop()), and the test fails unless it
// then ended cleanly.
struct DemoApp {
    Scratch dir;
    pid_t pid = -1;  // as started
    std::string socket, log, tmp;
    std::unique_ptr<test_support::ChildProcess> process;

    DemoApp(const Services& services, const std::map<std::string, std::string>& extra = {},
            const std::string& program = DEMO_APP_PATH) {
        socket = dir / "ui.sock";
        log = dir / "app.log";
        tmp = dir / "tmp";
        fs::create_directories(tmp);
        std::map<std::string, std::string> vars{{"DYLD_INSERT_LIBRARIES", VANTORA_LIBRARY_PATH},
                                                {"VANTORA_API_KEY", kAPIKey},
                                                {"VANTORA_SERVER_URL", services.url()},
                                                {"VANTORA_UITEST_SOCKET", socket},
                                                {"KEYCHAIN_PATH", dir / "keychain.db"},
                                                {"TMPDIR", tmp}};
        for (auto& [k, v] : extra) vars[k] = v;
        auto settingOfAnotherRun = [](std::string_view key) {
            return key.starts_with("SIMULATOR_") || key.starts_with("VANTORA_") || key.starts_with("KZT_") ||
                   key.starts_with("USE_CUSTOM_") || key == "MARQUEE_DIR" || key == "SCREENSHOT_DIR" || key == "STITCH_MODE";
        };
        process = std::make_unique<test_support::ChildProcess>(std::vector<std::string>{program},
                                                               test_support::environmentWith(vars, settingOfAnotherRun), log);
        pid = process->pid();
    }
    bool running() { return process->running(); }
    // Ends the app with SIGTERM (killed after `grace`); a test failure unless it ended cleanly.
    test_support::ProcessEnding stop(std::chrono::milliseconds grace = std::chrono::seconds(20)) {
        test_support::ProcessEnding ending = process->stop(grace);
        test_support::expectCleanEnding(ending, log, "the demonstration app");
        return ending;
    }
    ~DemoApp() {
        if (!process->ending()) stop();
    }
    // The UI-test client's answer to one request (it waits for the socket while the app starts).
    json client(const std::string& args) const {
        CommandResult r = runCommand(shellQuote(UITEST_CLIENT_PATH) + " --socket " + shellQuote(socket) + " --wait 20 " + args,
                                     false);
        return json::parse(r.out, nullptr, false);
    }
    // One control request as JSON, through the client.
    json request(const json& req) const { return client("raw " + shellQuote(req.dump())); }
};

// The reply envelope's payload of a command sent to the app's session (null when none came).
inline json sendCommand(Services& services, const std::string& session, const std::string& name,
                        const std::string& payload = "") {
    svc::CommandOutcome o = services.messages->sendCommand(session, name, payload,
                                                           std::chrono::duration_cast<std::chrono::milliseconds>(kReplyTimeout));
    EXPECT_EQ(o.status, svc::CommandOutcome::Status::Replied) << name << ": " << o.message;
    json envelope = json::parse(o.replyJSON, nullptr, false);
    return envelope.is_object() && envelope.contains("payload") ? envelope["payload"] : json();
}

// Every entry of a zip archive as python's zipfile reads it after checking each entry's data, one a
// line ("corrupt ..." when one is damaged).
inline std::string zipfileListing(const std::string& archive) {
    std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nbad = z.testzip()\n"
                         "if bad: print('corrupt', bad)\nfor n in z.namelist(): print(n)\n";
    return runCommand(test_support::python3() + " -c " + shellQuote(script) + " " + shellQuote(archive)).out;
}

// One member of a zip archive, read by python's zipfile.
inline std::string zipMember(const std::string& archive, const std::string& member) {
    std::string script = "import sys, zipfile\nsys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))\n";
    return runCommand(test_support::python3() + " -c " + shellQuote(script) + " " + shellQuote(archive) + " " + shellQuote(member), false).out;
}

// The package a runner's output names on its "package: " line; empty when it names none.
inline std::string packagePrintedBy(const std::string& out) {
    auto at = out.find("\npackage: ");
    if (at == std::string::npos) return {};
    std::string package = out.substr(at + 10);
    return package.substr(0, package.find('\n'));
}

#if defined(KZT_APP_BUNDLE) && defined(RUNNER_PATH) && defined(VANTORA_LIBRARY_PATH)
// The runner on the catalogue with the capture library: the screen steps (command-line text), then a
// RESIZE capture named `name`, its run folder `run`.
inline CommandResult runOnCatalogue(const std::string& steps, const std::string& name, const std::string& run) {
    return runCommand(shellQuote(RUNNER_PATH) + " --app " + shellQuote(KZT_APP_BUNDLE) + " --library " +
                          shellQuote(VANTORA_LIBRARY_PATH) + " " + steps + " --name " + name + " --stitch RESIZE --work " +
                          shellQuote(run) + " --timeout 90 --quiet",
                      false);
}
#endif

}  // namespace demo_test
