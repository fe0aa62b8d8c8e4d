#include "Services/RunnerStop_internal.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <ostream>
#include <thread>

#include "Services/Runner.h"

namespace vantora::services::runner {

namespace {

std::atomic<bool> gStopRequested{false};
std::atomic<bool> gWatching{false};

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
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) == 0) gStopRequested = true;
        }
    }).detach();
}

Failure Wait::timedOut(const std::string& more) const {
    return Failure{"no answer within " + std::to_string(bound.count() / 1000) + " s while " + what + more};
}

bool stopRequested() { return gStopRequested; }

void checkStop() {
    if (gStopRequested) throw Stopped{};
}

void sleepSlice(std::chrono::milliseconds d) {
    checkStop();
    std::this_thread::sleep_for(d);
    checkStop();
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
        err_ << "\rvantora-runner: " << printable(what_) << " (" << seconds << " s)" << std::flush;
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
