// The UI-test control socket: a process that drives the app from outside (a UI test, the runner)
// sends JSON lines over a Unix stream socket and reads one JSON line back for each.
//
// The app listens when the environment variable VANTORA_UITEST_SOCKET names a path (UIApplicationMain
// starts the server before the app delegate runs). A socket file at the path that no process answers
// on (left by a killed app) is replaced; anything else there (a file, a folder, a link, a live app's
// socket) is left alone, and the app runs without the socket, saying why in its log (standard error).
// Requests, one JSON object a line, answered in order on the same connection:
//
//   {"id": any, "cmd": "ping"}                                  -> {"pid": n}
//   {"id", "cmd": "query", "identifier": "x" | "label": "y"}    -> {"element": {"class", "identifier",
//        "label", "value" (null when nil), "hidden", "visible", "isAccessibilityElement",
//        "frame": {"x", "y", "width", "height"} (screen points)}}
//   {"id", "cmd": "tap", "identifier" | "label" | "x" and "y"}  -> {"received": class name, "activated"}
//        (query and tap find an element by identifier, or by accessibility label or text, scrolling the
//        lists on screen until it is made and shown, within bounds: ScreenFinder.h). A tap is a
//        finger's: "received" names the class of the view the touch began on, which is held until the
//        answer is written (a tap may end its own screen or rebuild its own bar). A control that no
//        finger can reach there is activated instead (touch-down, touch-up-inside and the primary
//        action are sent); "activated" is true when that ran an action. A point in screen coordinates
//        goes to the front shown window whose views take a touch there; outside every window it is
//        an error.
//   {"id", "cmd": "swipe", "identifier" | "label" | "x" and "y",     the start (an element's centre)
//        "direction": "left" | "right" | "up" | "down" (optional "distance" in points, by default half
//        the window's width or height) | "toX" and "toY" (the end, screen coordinates),
//        optional "duration" (seconds, above 0 and at most 10; 0.25 by default),
//        optional "hold" (seconds, 0 to 10; 0 by default)}
//        -> {"received": class name, "from": {"x", "y"}, "to": {"x", "y"}}
//        one touch that moves to the end in a step each 1/60 s and ends there, as a finger swipes;
//        the end is kept inside the window the swipe began in. With a hold the finger stays down at
//        the end for that time while the app runs (a list stays pulled past its rest, and a capture
//        or a render meanwhile shows it so), then lifts without speed; the answer comes after the
//        lift. The app's end (SIGTERM, SIGINT, SIGHUP, "terminate") lifts it at once: the app ends
//        as promptly as when no finger is down, and the swipe answers an error that says its hold
//        was cut ("the app is ending: the hold was cut after 0.35 s"), never a done swipe (or
//        nothing, when its client no longer reads). While a swipe holds, only ping, tree, render and
//        terminate are answered (from other connections); every other command gets an error, as no
//        second finger joins the held one. A start outside every shown window and a direction of
//        another name are errors.
//   {"id", "cmd": "orientation", optional "orientation": "portrait" | "portraitUpsideDown" |
//        "landscapeLeft" | "landscapeRight"}   turns the device (ScreenRotation.h): the interface
//        follows when the app supports the orientation (a phone app stays upright upside down)
//        -> {"device", "interface": orientation names, "size": {"width", "height"} (the scene's)}
//   {"id", "cmd": "size", optional "width" and "height" (points, 1 to 8192 pixels' worth a side)}
//        resizes the key window's scene and the windows that fill it -> the orientation's answer
//        Both are refused while the capture library captures the screen.
//   {"id", "cmd": "type", "text": "...", optional "identifier" | "label"}   -> {}
//   {"id", "cmd": "key", "input": "k" (or up/down/left/right/escape),
//        "modifiers": ["command", "shift", ...] or a number}   -> {"handled": bool}
//   {"id", "cmd": "screenshot"}      posts UIApplicationUserDidTakeScreenshotNotification -> {}
//   {"id", "cmd": "background"} / {"cmd": "foreground"}    the app and scene lifecycle -> {"state": n}
//   {"id", "cmd": "render", "path": "/tmp/x.png"}  -> {"path", "width", "height"} (pixels);
//        without "path" the PNG comes back as base64 text in "png"
//   {"id", "cmd": "tree"}            -> {"tree": the view and layer tree (ScreenInspector)}
//   {"id", "cmd": "terminate"}       ends the main run loop after answering -> {}
//
// Every answer carries the request's "id" (null when it had none) and "ok": true, or "ok": false
// with "error": a text saying what was wrong. A line that is not a JSON object (any bytes, invalid
// UTF-8 included: the error text shows such bytes as replacement characters; numbers beyond a
// double such as 1e999; NaN; nesting deeper than 512 levels), lacks "cmd", names an unknown command
// or has a member of another type than the one above (a text for "x", a number for "label") gets
// such an error line and the connection stays open; so does a line longer than 1 MiB (one error
// line, the line is skipped up to its newline). Members that no command reads are ignored. A last
// line without its newline is answered when the client shuts down its sending side. A line must be
// whole within the line time-out (5 s by default) of its first byte, however its bytes trickle: a
// connection whose line is not is sent an error line and closed (others are served meanwhile).
//
// The work runs on the main queue, one request of a connection at a time. When the main thread does
// not take a request within the server's time-out (10 s by default) the answer is an error and the
// request is cancelled: it never runs later. When a client closes its socket, its request that the
// main thread has not taken and the requests it queued behind it are dropped. One thread serves all
// connections; at most 64 are open at once, and a client beyond that gets an error line and is
// closed. A connection with no request in flight that moves no byte for the idle time-out (30 s by
// default) is closed, so a client that holds connections open cannot lock others out. The socket
// file is removed when the server stops and when the process ends, by exit, quick_exit or a fatal
// signal (not by SIGKILL: the next start replaces it).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "objc/objc.h"

namespace host {

inline constexpr const char* kControlSocketVariable = "VANTORA_UITEST_SOCKET";

// Answers one request line. Must run on the main thread (the server calls it there).
OBJC_EXPORT std::string handleControlRequest(std::string_view line);

class OBJC_EXPORT ControlServer {
public:
    ControlServer();
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Listens at the path, served by one background thread; false and an error text when it cannot.
    bool start(const std::string& path, std::string* error = nullptr);
    // Stops listening, sends the answers that are ready as far as their sockets take them without
    // waiting, closes the connections and removes the socket file. Safe to call twice.
    void stop();
    bool isRunning() const;
    const std::string& path() const;
    void setMainThreadTimeout(double seconds);
    static constexpr double kDefaultIdleTimeout = 30.0;
    void setIdleTimeout(double seconds);
    static constexpr double kDefaultLineTimeout = 5.0;
    void setLineTimeout(double seconds);

private:
    struct State;  // the listening socket, the serving thread and the connections
    std::shared_ptr<State> state_;
};

}  // namespace host
