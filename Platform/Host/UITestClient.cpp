// vantora-uitest: sends one request to an app's UI-test control socket and prints the answer line.
//
//   vantora-uitest [--socket PATH] [--wait SECONDS] [--timeout SECONDS] COMMAND [OPTIONS]
//     ping
//     query   (--id ID | --label LABEL)
//     tap     (--id ID | --label LABEL | --point X,Y)
//     swipe   (--id ID | --label LABEL | --point X,Y) (--direction left|right|up|down [--distance N]
//             | --to X,Y) [--duration SECONDS] [--hold SECONDS]
//     orientation [portrait | portraitUpsideDown | landscapeLeft | landscapeRight]
//     size    [WIDTHxHEIGHT]              the key window's scene, in points
//     type    TEXT [--id ID | --label LABEL]
//     key     INPUT [--modifiers command,shift,...]
//     screenshot | background | foreground | tree | terminate
//     render  [--out FILE]          without --out the PNG comes back as base64 in the answer
//     raw     JSON                  sends the line as it is
//
// The socket is --socket, else the environment's VANTORA_UITEST_SOCKET. --wait retries the
// connection for up to that many seconds (the app may still be starting); --timeout bounds the wait
// for the answer (30 s by default). Exit status: 0 when the answer says "ok": true, 1 when it says
// false, 2 for a usage, connection or protocol failure (with a message on standard error).
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

// Prints the reason and the command summary to standard error and returns 2, so that a failed
// check can end main with `return usage(...)` and the exit status for usage errors.
int usage(const std::string& why) {
    std::cerr << "vantora-uitest: " << why << "\n"
              << "usage: vantora-uitest [--socket PATH] [--wait SECONDS] [--timeout SECONDS] COMMAND [OPTIONS]\n"
                 "  ping | query (--id ID|--label L) | tap (--id ID|--label L|--point X,Y)\n"
                 "  swipe (--id ID|--label L|--point X,Y) (--direction D [--distance N]|--to X,Y) [--duration S] [--hold S]\n"
                 "  orientation [NAME] | size [WIDTHxHEIGHT]\n"
                 "  type TEXT [--id ID|--label L] | key INPUT [--modifiers a,b] | render [--out FILE]\n"
                 "  screenshot | background | foreground | tree | terminate | raw JSON\n";
    return 2;
}

// Returns a connected descriptor, which the caller must close, or -1 with `*error` filled in. At
// least one attempt is made, even when waitSeconds is 0.
int connectTo(const std::string& path, double waitSeconds, std::string* error) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path and its terminating zero must both fit in sun_path. With the 108 bytes it has on
    // Linux, the longest accepted path is 107 bytes. The `>=` leaves room for the zero that the
    // memcpy below copies too.
    if (path.size() >= sizeof addr.sun_path) {
        *error = "socket path too long";
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    while (true) {
        // Each attempt takes a new socket, since the state of a stream socket after a failed
        // connect is not specified by POSIX.
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Failing to create a socket has nothing to do with the app still starting, so this ends
        // at once instead of being retried.
        if (fd < 0) {
            *error = std::string("socket: ") + std::strerror(errno);
            return -1;
        }
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
        // errno is saved first because close may overwrite it, and the message below needs the
        // reason connect gave.
        int err = errno;
        ::close(fd);
        // The deadline is looked at after the attempt, not before. With a wait of 0 there is one
        // attempt; with a wait of 1 second there are about twenty, 50 ms apart.
        if (std::chrono::steady_clock::now() >= deadline) {
            *error = "cannot connect to " + path + ": " + std::strerror(err);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

// Works in four stages: sort the arguments into options, command and positionals; build one
// request line; connect and send it; read until the first newline and turn the answer into the
// exit status. Arguments are checked before the socket is opened, so a usage error never reaches
// the app.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The environment gives the default; a --socket option read in the loop below replaces it.
    std::string socketPath = std::getenv("VANTORA_UITEST_SOCKET") ? std::getenv("VANTORA_UITEST_SOCKET") : "";
    double wait = 0, timeout = 30;
    std::string command, id, label, point, out, modifiers, direction, distance, to, duration, hold;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves `i` onto it, so the loop does not see it
        // again. The value is taken whatever it looks like, even when it starts with dashes. `a`
        // still refers to the option's own text afterwards, which the error messages rely on.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        std::string v;
        if (a == "--socket") {
            if (!value(socketPath)) return usage("--socket needs a path");
        } else if (a == "--wait" || a == "--timeout") {
            if (!value(v)) return usage(a + " needs seconds");
            char* end = nullptr;
            double d = std::strtod(v.c_str(), &end);
            // The whole text must be a number that is not negative: "2.5" passes, "2s" stops at
            // the "s" and is refused, and empty text is refused because strtod consumed nothing.
            if (end == v.c_str() || *end || d < 0) return usage(a + " needs seconds");
            (a == "--wait" ? wait : timeout) = d;
        } else if (a == "--id") {
            if (!value(id)) return usage("--id needs an identifier");
        } else if (a == "--label") {
            if (!value(label)) return usage("--label needs a label");
        } else if (a == "--point") {
            if (!value(point)) return usage("--point needs X,Y");
        } else if (a == "--direction") {
            if (!value(direction)) return usage("--direction needs left, right, up or down");
        } else if (a == "--distance") {
            if (!value(distance)) return usage("--distance needs points");
        } else if (a == "--to") {
            if (!value(to)) return usage("--to needs X,Y");
        } else if (a == "--duration") {
            if (!value(duration)) return usage("--duration needs seconds");
        } else if (a == "--hold") {
            if (!value(hold)) return usage("--hold needs seconds");
        } else if (a == "--out") {
            if (!value(out)) return usage("--out needs a file");
        } else if (a == "--modifiers") {
            if (!value(modifiers)) return usage("--modifiers needs names");
        } else if (a.starts_with("--")) {
            return usage("unknown option " + a);
        } else if (command.empty()) {
            // The first bare word is the command and later ones are its positionals, so options
            // may stand before or after the command.
            command = a;
        } else {
            positional.push_back(a);
        }
    }
    if (command.empty()) return usage("no command");
    if (socketPath.empty()) return usage("no socket: give --socket or set VANTORA_UITEST_SOCKET");

    // "id" numbers the request and is constant because a run sends only one. The text given with
    // --id is something else and travels as "identifier".
    json req{{"id", 1}, {"cmd", command}};
    // Adds the element to act on. The identifier wins when both options are given, and nothing is
    // added when neither is, which lets `type` go out without a target.
    auto target = [&]() {
        if (!id.empty()) req["identifier"] = id;
        else if (!label.empty()) req["label"] = label;
    };
    // "X,Y" into two members; false when the text is not two numbers.
    auto pair = [&](const std::string& text, const char* x, const char* y, const char* format) {
        // `extra` catches trailing text. The format must end in %c, so a good text gives exactly 2
        // conversions: "10,20" gives 2, "10,20x" gives 3 and "10" gives 1. The members are written
        // only after this check.
        double a = 0, b = 0;
        char extra = 0;
        if (std::sscanf(text.c_str(), format, &a, &b, &extra) != 2) return false;
        req[x] = a;
        req[y] = b;
        return true;
    };
    // True only when strtod used up the whole text: "1.5" passes, "1.5s" does not.
    auto number = [](const std::string& text, double& out) {
        char* end = nullptr;
        out = std::strtod(text.c_str(), &end);
        return !text.empty() && end && !*end;
    };
    std::string line;
    // The argument is not parsed here, and the members built from other options are not added to
    // it.
    if (command == "raw") {
        if (positional.size() != 1) return usage("raw needs one JSON argument");
        line = positional[0];
    } else {
        if (command == "query") {
            if (id.empty() && label.empty()) return usage("query needs --id or --label");
            target();
        } else if (command == "tap") {
            if (!point.empty()) {
                double x, y;
                if (std::sscanf(point.c_str(), "%lf,%lf", &x, &y) != 2) return usage("--point needs X,Y");
                req["x"] = x;
                req["y"] = y;
            } else if (id.empty() && label.empty()) {
                return usage("tap needs --id, --label or --point");
            }
            target();
        } else if (command == "swipe") {
            if (!point.empty()) {
                if (!pair(point, "x", "y", "%lf,%lf%c")) return usage("--point needs X,Y");
            } else if (id.empty() && label.empty()) {
                return usage("swipe needs --id, --label or --point");
            }
            target();
            // --to is looked at first, so a direction given along with it is not sent.
            if (!to.empty()) {
                if (!pair(to, "toX", "toY", "%lf,%lf%c")) return usage("--to needs X,Y");
            } else if (!direction.empty()) {
                req["direction"] = direction;
            } else {
                return usage("swipe needs --direction or --to");
            }
            // Each of the three optional numbers is sent only when it was given; an absent member
            // leaves the choice to the app.
            double d = 0;
            if (!distance.empty()) {
                if (!number(distance, d)) return usage("--distance needs points");
                req["distance"] = d;
            }
            if (!duration.empty()) {
                if (!number(duration, d)) return usage("--duration needs seconds");
                req["duration"] = d;
            }
            if (!hold.empty()) {
                if (!number(hold, d)) return usage("--hold needs seconds");
                req["hold"] = d;
            }
        } else if (command == "orientation") {
            if (positional.size() > 1) return usage("orientation takes one name");
            if (!positional.empty()) req["orientation"] = positional[0];
        } else if (command == "size") {
            if (positional.size() > 1) return usage("size takes WIDTHxHEIGHT");
            if (!positional.empty() && !pair(positional[0], "width", "height", "%lfx%lf%c"))
                return usage("size takes WIDTHxHEIGHT");
        } else if (command == "type") {
            if (positional.size() != 1) return usage("type needs the text");
            req["text"] = positional[0];
            target();
        } else if (command == "key") {
            if (positional.size() != 1) return usage("key needs the input");
            req["input"] = positional[0];
            json names = json::array();
            // Splits at commas and drops empty names: "command,,shift" gives two names. A trailing
            // comma puts `start` at the end of the text, which ends the loop. Without --modifiers
            // an empty array is sent.
            size_t start = 0;
            while (start < modifiers.size()) {
                size_t comma = modifiers.find(',', start);
                std::string name = modifiers.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!name.empty()) names.push_back(name);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            req["modifiers"] = names;
        } else if (command == "render") {
            if (!out.empty()) {
                // With the working directory /tmp, "a.png" is sent as "/tmp/a.png". If getcwd
                // fails, the path goes out as it was given.
                char resolved[4096];
                // The app may run in another directory: send an absolute path.
                if (out[0] != '/' && ::getcwd(resolved, sizeof resolved)) out = std::string(resolved) + "/" + out;
                req["path"] = out;
            }
        }
        // Commands with no branch above, such as ping or tree, go out with just "id" and "cmd". An
        // unknown command is not refused here either; the app answers it. dump() without an indent
        // escapes newlines inside strings, so the request stays on one line.
        line = req.dump();
    }

    std::string error;
    int fd = connectTo(socketPath, wait, &error);
    if (fd < 0) {
        std::cerr << "vantora-uitest: " << error << "\n";
        return 2;
    }
    // The newline marks the end of the request, as it does for the answer below.
    line += "\n";
    size_t off = 0;
    while (off < line.size()) {
        // send may take only part of the line, so `off` keeps the place. MSG_NOSIGNAL turns a
        // connection closed by the app into an EPIPE error, reported below, instead of a SIGPIPE
        // that would kill this program.
        ssize_t n = ::send(fd, line.data() + off, line.size() - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::cerr << "vantora-uitest: send failed: " << std::strerror(errno) << "\n";
            ::close(fd);
            return 2;
        }
        off += static_cast<size_t>(n);
    }
    std::string answer;
    // One deadline covers the whole answer, counted from the end of sending. An answer arriving in
    // pieces does not extend it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (answer.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            std::cerr << "vantora-uitest: no answer within " << timeout << " s\n";
            ::close(fd);
            return 2;
        }
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        // When poll times out, the top of the loop finds no time left and reports it.
        if (r <= 0) continue;
        char buf[65536];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 bytes means the connection ended before a newline came; a partial answer is
        // not printed.
        if (n <= 0) {
            std::cerr << "vantora-uitest: the app closed the connection without an answer\n";
            ::close(fd);
            return 2;
        }
        answer.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    // The loop ended because a newline is there, so find succeeds. Anything after the first line
    // is dropped.
    answer.erase(answer.find('\n'));
    // Printed before parsing, so the caller sees the line even when it turns out not to be JSON.
    std::cout << answer << "\n";
    try {
        json a = json::parse(answer);
        // A missing "ok" counts as false and gives 1. An answer that is no object, or whose "ok"
        // is no boolean, makes value() throw and ends with 2 like text that does not parse.
        return a.value("ok", false) ? 0 : 1;
    } catch (const json::exception&) {
        std::cerr << "vantora-uitest: the answer is not JSON\n";
        return 2;
    }
}
