// The app the runner starts: its executable and environment, its process (in a process group of its
// own, ended on every exit path), and its log (the last lines for a message, and the capture
// library's refusal to start, read as the log grows).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Services/Runner.h"
#include "Services/RunnerStop_internal.h"

namespace vantora::services::runner {

// The executable of an app: the bundle's CFBundleExecutable (else the folder's name without
// ".app"), or the path itself.
std::string appExecutable(const std::string& app);

// The app's environment: the runner's, with the insertion and the settings in place.
std::vector<std::string> appEnvironment(const Options& o, const std::string& serverURL, const std::string& apiKey,
                                        const std::string& work);

// How long the app gets to end after SIGTERM at the end of a run that got its reply, and after a
// failure (a time-out among them: the run ends within a second or two of it, an app that does not
// end included). After a stop signal it gets what is left of kStopBound, less kStopReserve.
inline constexpr auto kAppEndGrace = std::chrono::seconds(10);
inline constexpr auto kAppEndGraceAfterFailure = std::chrono::seconds(1);
// An app is asked to end (SIGTERM) once its first code runs, which holds the stop signals until its
// handlers take them (Platform/Host/AppStart.cpp): before, while the system's loader maps and binds
// its images, the signal would end it before it made anything, cleanly or not. The runner waits for
// that (it sees the app block, catch or ignore SIGTERM) at most kFirstCodeBound from the launch, and
// never so long that the app has less than kRoomToEnd of the time it is given to end: a program that
// does none of these (a script standing in for an app) is sent the signal then, and ends on it.
inline constexpr auto kFirstCodeBound = std::chrono::seconds(1);
inline constexpr auto kRoomToEnd = std::chrono::milliseconds(250);

// When the runner asks the app to end: the messages about its end say so.
enum class EndAsked {
    AfterTheRun,         // the reply had and read: "after the run"
    AfterAFailure,       // what ended the run is said before: "after the failure"
    AfterTheStopSignal,  // "after the stop signal"
};

// The app's process, in a process group of its own, which the stop watch knows; ended (TERM, then
// KILL) when the object goes, within kAppEndGraceAfterFailure.
class AppProcess {
public:
    ~AppProcess() { end(kAppEndGraceAfterFailure, EndAsked::AfterAFailure); }
    // Starts the executable with the environment, its standard output and error into the log, and
    // no signal blocked; returns once the child has executed it (or failed to).
    void start(const std::string& executable, const std::vector<std::string>& environment, const std::string& logPath);
    bool running();
    pid_t pid() const { return pid_; }
    // How the app ended, once it has: "ended (status 3)", "was ended by signal 11 (Segmentation
    // fault)"; "" while it runs.
    std::string howItEnded() const;
    // Ends the app: SIGTERM to its group (and SIGCONT, so that an app someone stopped takes it), once
    // its first code ran (at most kFirstCodeBound from the launch, and within the bounds below), then
    // SIGKILL when it has not ended within `grace`, or by what is left of the stop bound after a stop
    // signal, whichever comes first. "" when it ended cleanly (status 0); else how it ended, saying
    // when it was asked to: "was ended by signal 11 (Segmentation fault) when it was asked to end
    // after the run", "ended with status 3 when it was asked to end after the stop signal", "did not
    // end within 10 s of being asked to end after the run, and was killed", "did not end within
    // 750 ms of the stop signal, and was killed"; or, when it had ended by itself before, "had ended
    // (status 3) before it was asked to end after the run" ("" after a failure, which says so).
    std::string end(Clock::duration grace, EndAsked why);

private:
    // Reaps the app after SIGKILL, waiting briefly: a process the kernel holds cannot be waited out.
    void reapKilled();
    // Whether the app's main thread blocks SIGTERM, or the app catches or ignores it
    // (/proc/<pid>/status): its first code has run, or the signal would not end it where it stands.
    bool meetsSIGTERMSafely() const;
    // Waits until the app's first code has run, the app ended, kFirstCodeBound from the launch or
    // `until`, whichever comes first.
    void awaitItsFirstCode(Clock::time_point until);
    pid_t pid_ = -1;
    Clock::time_point started_;
    std::optional<int> exitStatus_;  // once ended by itself: its status, or 0 when a signal ended it
    int endSignal_ = 0;              // the signal that ended it
};

// The app's last lines, at most `count` of them, for a message: read from the last kLogTailBytes of
// its log whatever its size, each escaped and cut (printedLine), one a line.
std::string lastLines(const std::string& path, size_t count);

// Reads the app's log as it grows, a whole line at a time, for a line that says the capture library
// will not run in the app. Only a message of the system log counts, from its start (the line's, or
// the end of a fragment of the app's own output without a line break before it): the library's own
// "Vantora_iOS will not start: <reason>" (it says so within a few seconds of the launch when no
// window takes its command view, and at once without an API key or when the message service refuses
// its session), and the host's "Host: could not load inserted library <path>: <why>" for the library
// the runner inserted (it is not in the app at all). No session comes after either. A line longer than
// kLongestLogLine is none of them: it is skipped to its end, unread.
class LibraryRefusal {
public:
    LibraryRefusal(std::string logPath, const std::string& insertedLibrary);
    // The first such message, escaped; "" while there is none.
    std::string line();

private:
    bool look(std::string_view line);
    std::string path_;
    std::string hostLine_;
    size_t offset_ = 0;
    std::string pending_;   // the line being read, up to kLongestLogLine
    bool skipping_ = false;  // the line being read is longer: none of those looked for
    std::string found_;
};

}  // namespace vantora::services::runner
