// The first code of an app's own: an entry of the app executable's DT_PREINIT_ARRAY, which the
// system's loader runs once it has mapped and bound every image and before any image's initialisers
// (the libraries' constructors, a preloaded library's set-up, the executable's own). Every app
// executable links this object (the HostAppStart object library); no test, tool or service does,
// since only an app takes the stop signals in UIApplicationMain.
//
// It does, in this order, what must hold before anything else of the app runs:
//   - SIGTERM, SIGINT and SIGHUP are blocked, so that one sent while the images' initialisers run
//     is held until UIApplicationMain's first step installs their handlers and unblocks them (the
//     signal held is then taken, by the app's end work). Only the loader's own work comes before.
//   - Each of the descriptors 0, 1 and 2 that is closed gets /dev/null, so that no descriptor the
//     app opens later (the signal pipe, a socket, a file) becomes its standard input, output or
//     error, where a print would go into it.
//   - SIGPIPE gets a handler that does nothing (not SIG_IGN, which the processes the app starts
//     would inherit): a write to a pipe whose reader is gone fails (EPIPE) and the line is dropped,
//     rather than the signal ending the app. A launcher that ignores SIGPIPE keeps it ignored.
// Only system calls here: nothing of the app, of the C++ library or of the sanitizers is set up yet.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

void holdTheStopSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kStopSignals) sigaddset(&held, sig);
    ::sigprocmask(SIG_BLOCK, &held, nullptr);
}

// /dev/null on each of 0, 1 and 2 that is closed (open gives the lowest free descriptor: the one
// looked at, once those below it are open).
void openClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int null = ::open("/dev/null", O_RDWR);
        if (null < 0) return;
        if (null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

void onPipeWithoutReader(int) {}

void dropWritesToAGoneReader() {
    struct sigaction was {};
    if (::sigaction(SIGPIPE, nullptr, &was) != 0 || was.sa_handler != SIG_DFL) return;
    struct sigaction sa {};
    sa.sa_handler = onPipeWithoutReader;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &sa, nullptr);
}

void atTheAppsStart(int, char**, char**) {
    int saved = errno;
    holdTheStopSignals();
    openClosedStandardStreams();
    dropWritesToAGoneReader();
    errno = saved;
}

}  // namespace

// The loader calls the entries of .preinit_array with the program's arguments and environment.
__attribute__((section(".preinit_array"), used)) static void (*const kAtTheAppsStart)(int, char**, char**) = atTheAppsStart;
