// How a run stops: the stop signals (SIGINT, SIGTERM, SIGHUP), seen by a thread of their own and
// checked by every wait at least once a slice (kSlice); the failure that ends a run with its reason;
// a wait and its bound; and the progress of a wait on the error stream.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <utility>

namespace vantora::services::runner {

using Clock = std::chrono::steady_clock;

// A wait is cut into slices of this length, so that a stop signal is seen within one.
constexpr auto kSlice = std::chrono::milliseconds(200);

struct Stopped {};  // thrown when a stop signal ends the run
struct Failure {
    explicit Failure(std::string message, std::string lastLines = {}) : message(std::move(message)), lastLines(std::move(lastLines)) {}
    std::string message;    // one line (printed escaped)
    std::string lastLines;  // the app's last lines, each escaped already; printed after the message
};

// One wait of the run: what it waits for, in words ("waiting for the reply to TAKE_SNAPSHOT"), and its
// bound, the run's time-out from the wait's start. Whatever the wait does (a request and the reading
// of its whole answer included) ends by `deadline`.
struct Wait {
    Wait(std::string what, std::chrono::milliseconds bound) : what(std::move(what)), bound(bound), deadline(Clock::now() + bound) {}
    std::string what;
    std::chrono::milliseconds bound;
    Clock::time_point deadline;
    // "no answer within 300 s while <what>", then `more`.
    Failure timedOut(const std::string& more = {}) const;
};

// Waits for the stop signals on a thread of its own (they are blocked in every thread); once.
void watchStopSignals();
// Whether a stop signal came.
bool stopRequested();
// Throws Stopped after a stop signal.
void checkStop();
// One slice of a wait, with a look for a stop signal before and after it.
void sleepSlice(std::chrono::milliseconds d = kSlice);

// Progress on the error stream: a line that updates in place on a terminal, one line every few
// seconds otherwise.
class Progress {
public:
    Progress(std::ostream& err, bool quiet);
    void begin(std::string what);
    void tick();
    void end();
    void say(const std::string& line);

private:
    std::ostream& err_;
    bool quiet_;
    bool tty_;
    std::string what_;
    Clock::time_point start_;
    long lastLine_ = -1;
};

}  // namespace vantora::services::runner
