// How a run stops: the stop signals (SIGINT, SIGTERM, SIGHUP), seen by a thread of their own and
// checked by every wait at least once a slice (kSlice; a wait that sleeps wakes at the signal); the
// failure that ends a run with its reason; a wait and its bound; and the progress of a wait on the
// error stream.
//
// A stop signal ends the run within kStopBound of its coming, from any point: the waits see it at
// once or within a slice, the app gets what is left of the bound (less kStopReserve) to end by
// itself and is killed then (RunnerApp.cpp), and should the run still not have ended when the bound
// is over, the stop watch kills the app's process group itself and ends the process (status 130).
// Output never holds that up: the run's standard output and error (standardStream, Runner.h) drop
// what does not fit once a stop signal came, and so does the stop watch's last word.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <iosfwd>
#include <string>
#include <utility>

namespace vantora::services::runner {

using Clock = std::chrono::steady_clock;

// A wait is cut into slices of this length, so that a stop signal is seen within one.
constexpr auto kSlice = std::chrono::milliseconds(200);
// A stop signal ends the run within this, the app with it.
constexpr auto kStopBound = std::chrono::seconds(1);
// Of that bound, what the runner keeps for itself once the app is killed: reaping it, stopping its
// own services, saying it stopped.
constexpr auto kStopReserve = std::chrono::milliseconds(250);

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

// Waits for the stop signals on a thread of their own (they are blocked in every thread); once.
// SIGPIPE is blocked too: a write to a pipe whose reader is gone fails instead.
void watchStopSignals();
// Whether a stop signal came.
bool stopRequested();
// Throws Stopped after a stop signal.
void checkStop();
// By when the run must have ended after the stop signal (kStopBound after it); Clock's maximum
// before one came.
Clock::time_point stopDeadline();
// Waits until `until`, or less should a stop signal come (or have come); whether one did.
bool waitUnlessStopped(Clock::time_point until);
// One slice of a wait, with a look for a stop signal before and after it; a stop signal ends the
// slice at once.
void sleepSlice(std::chrono::milliseconds d = kSlice);

// The app's process group (0: none now), which the stop watch kills should the run not have ended
// within kStopBound of a stop signal.
void watchProcessGroup(pid_t group);
// The run has ended (what it started ended with it): the stop watch leaves the process alone.
void runEnded();

// Progress on the error stream: a line that updates in place on a terminal (drawn again when its
// seconds change), one line every few seconds otherwise.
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
