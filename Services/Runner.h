// The runner: runs one command of the capture library in an app, end to end, on one machine.
//
//  1. The services: the message and rendering services on one local address (ServiceHost.h), or
//     the running ones at `server` (one address serving both).
//  2. The app: started (in a process group of its own) with the capture library inserted
//     (DYLD_INSERT_LIBRARIES), VANTORA_API_KEY and VANTORA_SERVER_URL, and, so that the run leaves
//     nothing behind it, its temporary folder, keychain and UI-test control socket in the run folder.
//  3. The session: the first session that appears after the app started. A line of the app's log
//     that says the capture library will not run in it ends the run at once, quoting the line. Only
//     two lines say so, each a message of the system log (after its prefix "<date> <time> name[pid:tid] ",
//     Foundation/NSLog.cpp, at the line's start or after a fragment of the app's own output that had
//     no line break), never a text quoted elsewhere in a line: the library's own "Vantora_iOS
//     will not start: <reason>" at the start of the message (within a few seconds of the launch when
//     no window of the app takes its command view, at once without an API key or when the service
//     refuses its session), and the host's "Host: could not load inserted library <path>: ..." when
//     <path> is the library the runner inserted (another inserted library that fails is not ours).
//  4. The screen: each step of `steps` in order, through the control socket (the steps are the rows
//     of RunnerSteps.cpp, which `--help` lists). Each request is sent once and its answer awaited
//     within the time-out, the whole exchange with the socket bounded so (the connection, which a
//     socket whose queue is full does not take, the request, which an app that does not read holds
//     in the socket, and the answer); it is sent again only when nothing took it (the app's socket
//     not there yet) and, for a step on an element, when the app answered that the element is not
//     there yet. Any other error answer (the app's "did not take the request within 10 s" when its
//     main thread is busy included), an answer that is not JSON or is longer than
//     kLongestControlAnswer, or no answer, ends the run; no answer names the control socket and what
//     it did not take (the connection, the request or the answer). The screen gets half a second to
//     settle after each step. A step's value is shown in its progress line and in the run's messages
//     cut to its first kShownValueCharacters characters, with its length (RunnerSteps.h), whatever
//     its size.
//  5. The command: TAKE_SNAPSHOT with the name, stitch mode and wait given, or the command given as
//     JSON ({"name", "payload"}); progress on the error stream while the reply is awaited.
//  6. The reply, printed; for each result in it (the one result, or each entry of a per-device
//     TAKE_SCREENSHOT's list that is one), the package's hash in the rendering store and a local copy
//     of the package it names: from the store (its bytes checked against the hash), or from the
//     "fileUrl" of an answer without upload, which is followed only to a package (".vhs") inside
//     the run folder (the place the runner gives the app: its temporary folder and the runner's own
//     store are in it); an address holding a NUL, or a file outside it (through a link included),
//     is refused. What is not a result is named on the error stream, one line each: an error (its
//     message), an entry that is an error (its place and device), a null result, an empty list, any
//     other shape (a list of lists, a text, a number, null), a TAKE_SNAPSHOT result that names no
//     package, and a package that cannot be had (not in the store, a hash that is not SHA-256, a
//     refused "fileUrl"); status 1 then, and no shape of reply throws out of the run. A result that
//     carries no package by its nature (another command's) is a result.
// Every wait is bounded by `timeoutSeconds` from its start, a request to a service and the reading
// of its whole answer included (the bound is the answer's, not each byte's: a service that trickles
// its status line, headers or body, or holds the connection silent, is cut at the wait's end and
// named, "no answer within N s while <what>: the message service at <address> ..."; no request
// starts past the wait's end, and one cut before its connection was taken names no service), and the
// lookup of the services' name with the first request (a lookup that fails or runs out is named as
// the lookup of that name); a message service that answers nothing but errors (a gateway's 502 when
// its service died) for 15 s ends the run sooner, naming its address and the status. An answer of the service the runner cannot read (a 200 whose body is not JSON, not UTF-8,
// nested too deep, cut before its announced length, of another shape, or longer than
// kLongestServiceAnswer) ends the run at once, naming the status and showing its first bytes, as
// does an identifier of a session or command that cannot be put in an address. Every process the
// runner started is ended on every exit path: it is asked to end (SIGTERM to its process group, and
// SIGCONT, so that a stopped app takes it; the app, started with no signal blocked, once its first
// code has run, RunnerApp_internal.h) and killed when it has not ended in time: 10 s after a
// reply (an app that hangs on its way out fails the run), a second after a failure (a run that
// timed out ends within a second or two of its time-out, an app that does not end included). A
// stop signal (SIGINT, SIGTERM, SIGHUP) ends the run within a second from any point, whatever the
// app does, with status 130: every wait sees it at once or within a slice (a request, a lookup and
// an exchange with the control socket in progress included), the app gets what is left of that
// second to end, and should the run still be going when the second is over, the stop watch kills
// the app and ends the process itself (RunnerStop_internal.h). The app also ends when the runner
// dies (its parent-death signal). Every line about the app's end says when it was asked to end and
// how it ended: "the app was ended by signal 11 (Segmentation fault) when it was asked to end after
// the stop signal", "the app did not end within 10 s of being asked to end after the run, and was
// killed"; after a stop signal or a failure such a line follows "stopped" or the failure's, when the
// app did not end cleanly. An app that closes a step's connection without answering and ends within a
// second (it closed its connections on its way out) is named by its end, whatever the step.
//
// The runner's first step puts /dev/null on each of its standard descriptors that is closed, so that
// nothing it opens later takes their place and gets its output.
//
// Standard output: "reply: <JSON>" (the reply's payload, pretty-printed over several lines), then
// "package hash: <sha256>" when a package was had from the store and "package: <path>" for its local
// copy. Standard error: the progress, and "vantora-runner: <why>" for each part of the reply that is
// not a result and for what ended the run. Every text that comes from the app or a service (its log
// lines, answers, messages, device names, identifiers) is printed through printable(): no control
// character reaches the terminal, on either stream.
//
// What the runner reads of what others write is bounded (the constants below, which --help states):
// past a bound it reads no more of that line or body and says so, so its memory stays flat whatever
// the app or a service writes.
//
// Its files under Services/, a concern each (each internal header says what its waits are bound by):
//   Runner.cpp          the run: the steps above in order, and every wait of the run (waitFor, step)
//   RunnerSteps.cpp     the command line: the screen steps and the run options as tables, --help
//   RunnerText.cpp      text from outside as printed: printable(), cut to its bounds
//   RunnerReply.cpp     the verdict on a reply: its results and what is wrong with the rest
//   RunnerStop.cpp      the stop signals, a run's failure, the progress, the standard streams
//   RunnerApp.cpp       the app: its executable, environment and process, and its log
//   RunnerControl.cpp   the app's control socket: one request line and its answer
//   RunnerChannel.cpp   the message service and the rendering store over HTTP
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace vantora::services::runner {

// One step on the screen before the command, as given on the command line: the flag (without its
// dashes) and its value. The steps and what each takes are the rows of RunnerSteps.cpp (`--help`
// lists them).
struct Step {
    std::string flag;
    std::string value;
};

// The control socket's request of a step as JSON text; empty, with an error text naming the flag,
// when the value is not one the step takes (text that is not UTF-8 included).
std::string controlRequestFor(const Step& step, std::string* error);

struct Options {
    std::string app;      // an app bundle folder (X.app, whose Info.plist names the executable) or an executable
    std::string library;  // the capture library inserted into the app
    std::string server;   // the address of running services; empty: the runner starts its own
    std::string apiKey;   // the services' key; a random one for the runner's own services when empty
    std::string workDir;  // the run folder; empty: a new folder under the temporary folder
    std::vector<Step> steps;
    std::string commandJSON;  // {"name", "payload"?}; empty: TAKE_SNAPSHOT with the fields below
    std::string name;
    std::string stitchMode;
    long long waitBeforeCapture = -1;  // milliseconds; negative leaves it out
    std::vector<std::string> environment;  // "NAME=VALUE" for the app, after the runner's own
    // Each wait's bound, whole seconds; the reply's outlasts a capture whose upload takes the longest
    // the library's uploader allows (two transfers: 90 s and 180 s).
    double timeoutSeconds = 300;
    bool quiet = false;  // no progress
};

// The bounds on what the runner reads.
inline constexpr size_t kLongestLogLine = 64 << 10;         // a line of the app's log, looked at for the library's refusal
inline constexpr size_t kLogTailBytes = 64 << 10;           // the end of the app's log read for its last lines
inline constexpr size_t kLongestPrintedLine = 2000;         // a line of the app's log, or a message, as printed
inline constexpr size_t kLongestControlAnswer = 1 << 20;    // an answer line of the app's control socket
inline constexpr size_t kLongestServiceAnswer = 16 << 20;   // an answer of the message service, a reply included
inline constexpr uint64_t kLongestPackage = 512ull << 20;   // a package copied from the store or the run folder
inline constexpr size_t kShownBytes = 200;                  // the first bytes shown of an answer the runner cannot read

// Text from outside as the runner prints it, escaped as its JSON output is: every control character
// (U+0000 to U+001F, U+007F, U+0080 to U+009F) written as JSON writes it ("\n", "\u001b", ...), and
// bytes that are not UTF-8 as U+FFFD. With `keepLineBreaks` a line break stays one (for the runner's
// own lines, and for JSON text, whose strings hold none). Nothing a terminal would act on is left.
std::string printable(std::string_view text, bool keepLineBreaks = false);

// Whether a reply's payload (JSON text) is a result: an object holding a "result" that is not null
// and no "error", or the list of a per-device TAKE_SCREENSHOT, not empty, whose every entry is such an
// object. (Whether its package can be had is the run's to see.)
bool replyIsAResult(const std::string& payloadJSON);

// The process's standard output or error (`fd`) as the run's `out` or `err` (RunnerStop.cpp):
// buffered, and never waited on once a stop signal came. A pipe or a terminal that has no room
// (nobody reads it) is waited on while the run goes, as any program's output is, for at most
// `longestWait` in all (the run's time-out); after a stop signal, or once that is spent, what does
// not fit at once is dropped, so the run ends within its bounds whoever reads its output. A reader
// that is gone (a closed pipe) drops the rest: the run goes on to its end and its status.
std::unique_ptr<std::streambuf> standardStream(int fd, std::chrono::milliseconds longestWait);

// Runs the whole road; the exit status: 0 when the reply is a result (replyIsAResult) and every package
// it names was had, 1 when it is anything else (an error, a list with an entry that is not a result,
// a null result, an empty list, another shape, a package that cannot be had) or a step failed (the
// app not ending cleanly when it is asked to after the run among them: a crash, a failure status or
// no end within 10 s), 130 after a stop signal. Call cli::blockStopSignals() first.
int run(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace vantora::services::runner
