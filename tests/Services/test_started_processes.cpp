// The services in a process that starts other processes, as the runner starts the app and the
// end-to-end tests start apps beside their services: no connection of a service goes to a child, so
// one the service closes ends for its client however long the children run.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "ServiceTestSupport.h"
#include "Services/MessageService.h"
#include "support/ChildProcess.h"
#include "support/ScratchDir.h"

using namespace vantora::services;
using namespace vantora::services::testing;

namespace {

const std::string kKey = "started-processes-key";
const std::string kRequest = "GET /runner/sessions HTTP/1.1\r\nHost: x\r\nX-Lumen-Api-Key: " + kKey + "\r\n\r\n";

// A process started while the service runs, as an app is: it is given every descriptor of this
// process that is not closed on exec, and runs through the case.
struct Bystander {
    test_support::ScratchDir dir{"started-processes"};
    test_support::ChildProcess process{{"/bin/sleep", "30"}, test_support::environmentWith({}), dir / "sleep.log"};
};

// Whether the service's end of the connection closes within `limit`: the client reads what comes
// (the rest of an answer) until the end of the stream or a reset.
bool closedWithin(int fd, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return true;
    }
}

}  // namespace

// The keep-alive time-out (one second without a request) closes the connection for the client too,
// so that its next request goes on a new connection instead of into one nobody reads.
TEST(StartedProcesses, AnIdleConnectionTheServiceClosesEndsForItsClient) {
    MessageServiceOptions options;
    options.apiKey = kKey;
    options.log = silentLog();
    MessageService service(options);
    std::string error;
    ASSERT_TRUE(service.start(&error)) << error;
    int fd = connectTo(service.port());
    ASSERT_GE(fd, 0);
    send(fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL);
    pollfd answer{fd, POLLIN, 0};
    ASSERT_EQ(poll(&answer, 1, 10000), 1) << "no answer";  // the service took the connection
    Bystander bystander;
    EXPECT_TRUE(closedWithin(fd, std::chrono::seconds(5))) << "the connection stayed open past the keep-alive time-out";
    close(fd);
}
