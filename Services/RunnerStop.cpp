#include "Services/RunnerStop_internal.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

#include "Services/Runner.h"

namespace vantora::services::runner {

namespace {

// What the stop watch and the run share: whether and when a stop signal came, the app's process
// group and whether the run has ended. A waiter sleeps on `changed`, which a stop signal wakes.
struct StopState {
    std::mutex m;
    std::condition_variable changed;
    std::atomic<bool> requested{false};
    Clock::time_point at = Clock::time_point::max();  // when the stop signal came
    pid_t group = 0;
    bool ended = false;
};

StopState& stopState() {
    static StopState* s = new StopState();  // outlives static destruction: the watch thread reads it
    return *s;
}

std::atomic<bool> gWatching{false};

// The run has not ended within kStopBound of the stop signal: its app's process group is killed
// and reaped (briefly: a process the kernel holds cannot be waited out), and the process ends.
[[noreturn]] void endTheRunNow(pid_t group) {
    if (group > 0) {
        ::kill(-group, SIGKILL);
        for (int i = 0; i < 50 && ::waitpid(group, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    static const char kSaid[] = "\nvantora-runner: stopped\n";
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
    ::_exit(130);
}

}  // namespace

void watchStopSignals() {
    if (gWatching.exchange(true)) return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        StopState& s = stopState();
        int sig = 0;
        while (sigwait(&set, &sig) != 0) {
        }
        std::unique_lock lock(s.m);
        s.at = Clock::now();
        s.requested = true;
        s.changed.notify_all();
        if (!s.changed.wait_until(lock, s.at + kStopBound, [&] { return s.ended; })) endTheRunNow(s.group);
        lock.unlock();
        for (;;) sigwait(&set, &sig);  // later signals change nothing
    }).detach();
}

Failure Wait::timedOut(const std::string& more) const {
    return Failure{"no answer within " + std::to_string(bound.count() / 1000) + " s while " + what + more};
}

bool stopRequested() { return stopState().requested; }

void checkStop() {
    if (stopRequested()) throw Stopped{};
}

Clock::time_point stopDeadline() {
    StopState& s = stopState();
    std::lock_guard lock(s.m);
    return s.at == Clock::time_point::max() ? s.at : s.at + kStopBound;
}

bool waitUnlessStopped(Clock::time_point until) {
    StopState& s = stopState();
    std::unique_lock lock(s.m);
    return s.changed.wait_until(lock, until, [&] { return s.requested.load(); });
}

void sleepSlice(std::chrono::milliseconds d) {
    checkStop();
    waitUnlessStopped(Clock::now() + d);
    checkStop();
}

void watchProcessGroup(pid_t group) {
    StopState& s = stopState();
    std::lock_guard lock(s.m);
    s.group = group;
}

void runEnded() {
    StopState& s = stopState();
    std::lock_guard lock(s.m);
    s.ended = true;
    s.changed.notify_all();
}

Progress::Progress(std::ostream& err, bool quiet) : err_(err), quiet_(quiet), tty_(isatty(STDERR_FILENO)) {}

void Progress::begin(std::string what) {
    what_ = std::move(what);
    start_ = Clock::now();
    lastLine_ = -1;
    tick();
}

void Progress::tick() {
    if (quiet_) return;
    long seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start_).count();
    if (tty_) {
        // Drawn again when what it shows changes, not at every look.
        if (seconds == lastLine_) return;
        err_ << "\rvantora-runner: " << printable(what_) << " (" << seconds << " s)" << std::flush;
        lastLine_ = seconds;
    } else if (lastLine_ < 0 || seconds - lastLine_ >= 5) {
        err_ << "vantora-runner: " << printable(what_) << " (" << seconds << " s)\n" << std::flush;
        lastLine_ = seconds;
    }
}

void Progress::end() {
    if (!quiet_ && tty_) err_ << "\n" << std::flush;
}

void Progress::say(const std::string& line) {
    if (!quiet_) err_ << "vantora-runner: " << printable(line) << "\n" << std::flush;
}

}  // namespace vantora::services::runner
