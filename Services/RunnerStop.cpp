#include "Services/RunnerStop_internal.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <streambuf>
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

// A descriptor of the standard streams written without waiting. A pipe or a terminal is written
// through a description of its own opened without blocking (/proc/self/fd/N), so that the
// description the shell and others share keeps its flags; a socket with MSG_DONTWAIT; a regular
// file as it is (it never waits for a reader). Where none of those can be had, a write of at most
// PIPE_BUF bytes follows a look that there is room.
class Unwaited {
public:
    explicit Unwaited(int fd) : fd_(fd) {
        struct stat st {};
        bool known = ::fstat(fd, &st) == 0;
        if (known && S_ISREG(st.st_mode)) {
            kind_ = Kind::File;
        } else if (known && S_ISSOCK(st.st_mode)) {
            kind_ = Kind::Socket;
        } else {
            own_ = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            kind_ = own_ >= 0 ? Kind::Own : Kind::Looked;
        }
    }
    ~Unwaited() {
        if (own_ >= 0) ::close(own_);
    }
    Unwaited(const Unwaited&) = delete;
    Unwaited& operator=(const Unwaited&) = delete;

    // Writes what fits now: the bytes written; 0 when nothing fits yet; -1 when nothing ever will
    // (the reader is gone, or the descriptor cannot be written).
    ssize_t writeSome(const char* bytes, size_t size) {
        for (;;) {
            ssize_t n = -1;
            switch (kind_) {
                case Kind::File: n = ::write(fd_, bytes, size); break;
                case Kind::Own: n = ::write(own_, bytes, size); break;
                case Kind::Socket: n = ::send(fd_, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL); break;
                case Kind::Looked: {
                    pollfd p{fd_, POLLOUT, 0};
                    if (::poll(&p, 1, 0) != 1) return 0;
                    n = ::write(fd_, bytes, std::min<size_t>(size, PIPE_BUF));
                    break;
                }
            }
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        }
    }
    // Waits at most `d` for room.
    void waitForRoom(std::chrono::milliseconds d) {
        pollfd p{own_ >= 0 ? own_ : fd_, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(d.count()));
    }

private:
    enum class Kind { File, Own, Socket, Looked };
    int fd_;
    int own_ = -1;
    Kind kind_ = Kind::Looked;
};

// Writes what of the text fits now; the rest is dropped.
void writeWithoutWaiting(int fd, std::string_view text) {
    Unwaited target(fd);
    while (!text.empty()) {
        ssize_t n = target.writeSome(text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

// Standard output or error for the run: buffered, and written without waiting (Unwaited). While no
// stop signal has come, output that does not fit waits for room, looking for a stop signal every
// kOutputLook, for at most `longestWait` in all; after a stop signal, or once that is spent, what
// does not fit at once is dropped. A reader that is gone drops the rest. Dropped output is no error
// of the stream's: what the run writes next is tried as well (the word that the run stopped among it).
class StandardStream : public std::streambuf {
public:
    StandardStream(int fd, std::chrono::milliseconds longestWait) : target_(fd), waitLeft_(longestWait) {
        setp(buffer_, buffer_ + sizeof buffer_);
    }
    ~StandardStream() override { sync(); }

protected:
    int overflow(int c) override {
        sync();
        if (c != traits_type::eof()) {
            *pptr() = static_cast<char>(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        send(pbase(), static_cast<size_t>(pptr() - pbase()));
        setp(buffer_, buffer_ + sizeof buffer_);
        return 0;
    }

private:
    static constexpr auto kOutputLook = std::chrono::milliseconds(50);
    void send(const char* bytes, size_t size) {
        while (size > 0 && !gone_) {
            ssize_t n = target_.writeSome(bytes, size);
            if (n < 0) gone_ = true;
            if (n > 0) {
                bytes += n;
                size -= static_cast<size_t>(n);
            } else if (n == 0) {
                if (stopRequested() || waitLeft_.count() <= 0) return;
                auto began = Clock::now();
                target_.waitForRoom(std::min(kOutputLook, waitLeft_));
                waitLeft_ -= std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - began);
            }
        }
    }
    Unwaited target_;
    std::chrono::milliseconds waitLeft_;  // of the time the output may wait for room
    bool gone_ = false;
    char buffer_[1 << 16];
};

// The run has not ended within kStopBound of the stop signal: its app's process group is killed
// and reaped (briefly: a process the kernel holds cannot be waited out), and the process ends
// (saying so, unless its error stream has no room for it).
[[noreturn]] void endTheRunNow(pid_t group) {
    if (group > 0) {
        ::kill(-group, SIGKILL);
        for (int i = 0; i < 50 && ::waitpid(group, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    writeWithoutWaiting(STDERR_FILENO, "\nvantora-runner: stopped\n");
    ::_exit(130);
}

}  // namespace

std::unique_ptr<std::streambuf> standardStream(int fd, std::chrono::milliseconds longestWait) {
    return std::make_unique<StandardStream>(fd, longestWait);
}

void watchStopSignals() {
    if (gWatching.exchange(true)) return;
    // A write to a pipe whose reader is gone fails (EPIPE) rather than ending the run.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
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
