// Runs the accept loop of a test's local HTTP server on a thread of its own, so that stopping it
// always ends the loop.
//
// The server library acts on stop() only once its loop has begun: it closes the listening socket of
// a server it sees running and does nothing otherwise. A stop() that came before the loop thread had
// begun left the loop waiting in accept for ever, and the join with it. start() therefore returns
// once the loop runs, and stop() waits for the loop to run (or to end) before it stops it.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace test_support {

class HttpServerThread {
public:
    explicit HttpServerThread(httplib::Server& server) : server_(server) {}
    ~HttpServerThread() { stop(); }
    HttpServerThread(const HttpServerThread&) = delete;
    HttpServerThread& operator=(const HttpServerThread&) = delete;

    // Runs the loop of a server already bound (bind_to_port, bind_to_any_port). True once the loop
    // runs; false when it did not begin within the bound (stop() still ends it).
    bool start(std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        if (thread_.joinable()) return server_.is_running();
        ended_ = false;
        thread_ = std::thread([this] {
            server_.listen_after_bind();
            ended_ = true;
        });
        auto deadline = std::chrono::steady_clock::now() + bound;
        while (!begunOrEnded()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !ended_;
    }

    // Stops the loop and joins its thread. Safe to call twice, and before the loop has begun.
    void stop() {
        if (!thread_.joinable()) return;
        // The thread exists, so the loop begins or the thread ends: this wait always comes to an end.
        while (!begunOrEnded()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server_.stop();
        thread_.join();
    }

private:
    bool begunOrEnded() const { return server_.is_running() || ended_; }

    httplib::Server& server_;
    std::thread thread_;
    std::atomic<bool> ended_{false};
};

}  // namespace test_support
