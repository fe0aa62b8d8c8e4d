#include "Services/Runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string_view>

#include "Services/MessageService.h"
#include "Services/RenderingService.h"
#include "Services/RunnerApp_internal.h"
#include "Services/RunnerChannel_internal.h"
#include "Services/RunnerControl_internal.h"
#include "Services/RunnerReply_internal.h"
#include "Services/RunnerSteps.h"
#include "Services/RunnerStop_internal.h"
#include "Services/RunnerText_internal.h"
#include "Services/ServiceHost.h"
#include "Services/ServiceSupport.h"

namespace vantora::services::runner {

namespace {

namespace fs = std::filesystem;

// How long the screen gets to settle after a tap.
constexpr auto kAfterTap = std::chrono::milliseconds(500);

// The runner's own services on one local address.
struct OwnServices {
    ServiceHost host{silentLog()};
    std::unique_ptr<MessageService> messages;
    std::unique_ptr<RenderingService> rendering;
    ~OwnServices() {
        if (messages) messages->stop();
        if (rendering) rendering->stop();
        host.stop();
    }
};

// The run folder holds the packages, the app's log and its temporary files: one the runner makes is
// private to the user (a folder that was there already keeps its permissions).
std::string makeWorkDir(const std::string& wanted) {
    if (!wanted.empty()) {
        std::error_code ec;
        bool existed = fs::exists(wanted, ec);
        fs::create_directories(wanted, ec);
        if (!ec && !existed) fs::permissions(wanted, fs::perms::owner_all, std::filesystem::perm_options::replace, ec);
        if (ec) throw Failure{"cannot make the run folder " + wanted + ": " + ec.message()};
        return fs::absolute(wanted).string();
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantora-run-XXXXXX";
    if (!mkdtemp(templ.data())) throw Failure{"cannot make a run folder: " + std::string(std::strerror(errno))};
    return templ;
}

json commandFrom(const Options& o) {
    if (!o.commandJSON.empty()) {
        json command = detail::parseBounded(o.commandJSON);
        if (!command.is_object() || !command["name"].is_string() || command["name"].get<std::string>().empty())
            throw Failure{"--command must be a JSON object with a \"name\" text"};
        json out{{"name", command["name"]}};
        if (command.contains("payload")) out["payload"] = command["payload"];
        return out;
    }
    json payload = json::object();
    if (!o.name.empty()) payload["name"] = o.name;
    if (!o.stitchMode.empty()) payload["stitchMode"] = o.stitchMode;
    if (o.waitBeforeCapture >= 0) payload["waitBeforeCapture"] = o.waitBeforeCapture;
    return json{{"name", "TAKE_SNAPSHOT"}, {"payload", payload}};
}

// A file name that stays one name in its folder.
std::string safeFileName(std::string name) {
    for (char& c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    while (!name.empty() && name.front() == '.') name.erase(0, 1);
    if (name.empty()) name = "package";
    return name.substr(0, 200);
}

// The path a "file://" address names, its "%XX" decoded ("" when it is no file address). A "%"
// without two hexadecimal digits after it stands for itself. A "%00" decodes to a NUL, which no path
// holds: the caller refuses it.
std::string pathOfFileURL(const std::string& url) {
    if (!url.starts_with("file://")) return {};
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string encoded = url.substr(7), path;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size() && hex(encoded[i + 1]) >= 0 && hex(encoded[i + 2]) >= 0) {
            path += static_cast<char>(hex(encoded[i + 1]) * 16 + hex(encoded[i + 2]));
            i += 2;
        } else {
            path += encoded[i];
        }
    }
    return path;
}

// Whether `path` (made canonical: no link, no "..") lies inside the folder `inside` (canonical too).
bool liesInside(const fs::path& path, const fs::path& inside) {
    auto [end, at] = std::mismatch(inside.begin(), inside.end(), path.begin(), path.end());
    return end == inside.end() && at != path.end();
}

struct Run {
    const Options& o;
    std::ostream& out;
    std::ostream& err;
    Progress progress;
    std::string work;
    std::chrono::milliseconds timeout;
    // How the app ended when the run ended otherwise than by its reply ("" when cleanly): said after
    // what ended the run.
    std::string appEnding;

    Run(const Options& options, std::ostream& out, std::ostream& err)
        : o(options),
          out(out),
          err(err),
          progress(err, options.quiet),
          timeout(static_cast<long long>(options.timeoutSeconds * 1000)) {}

    // A wait of the run's time-out, from now.
    Wait startWait(std::string what) const { return Wait(std::move(what), timeout); }

    // Waits until `done` (given the wait, whose deadline bounds what it does) answers true, for the
    // run's time-out, failing with `what` when it does not (or when the app ended); `whyNot`, when
    // given, says what was still missing at the time-out.
    // `done` is not asked again once the wait has run out: no request starts past the deadline.
    template <class F>
    void waitFor(const std::string& what, AppProcess& app, F done, const std::function<std::string()>& whyNot = {}) {
        progress.begin(what);
        Wait wait = startWait(what);
        for (;;) {
            bool finished = false;
            try {
                finished = done(wait);
            } catch (const Failure&) {
                progress.end();
                throw;
            }
            if (finished) break;
            if (!app.running()) {
                progress.end();
                throw appEnded(app, what);
            }
            if (pauseWithin(wait)) continue;
            progress.end();
            if (!app.running()) throw appEnded(app, what);
            throw wait.timedOut(whyNot ? ": " + whyNot() : "");
        }
        progress.end();
    }

    // A pause of a slice between two tries of a wait, cut at its deadline; whether the wait goes on
    // (its deadline not reached).
    bool pauseWithin(const Wait& wait) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(wait.deadline - Clock::now());
        if (left.count() <= 0) return false;
        progress.tick();
        sleepSlice(std::min(left, std::chrono::milliseconds(kSlice)));
        return Clock::now() < wait.deadline;
    }

    // Whether the app ends within `d` (a stop signal cuts the look short).
    bool endsWithin(AppProcess& app, Clock::duration d) {
        auto until = Clock::now() + d;
        while (app.running()) {
            auto now = Clock::now();
            if (now >= until || waitUnlessStopped(std::min<Clock::time_point>(until, now + std::chrono::milliseconds(10)))) return false;
        }
        return true;
    }

    Failure appEnded(AppProcess& app, const std::string& what) const {
        return Failure{"the app " + app.howItEnded() + " while " + what, lastLines(work + "/app.log", 20)};
    }

    // One step on the screen: its request is sent once, and its answer awaited within the run's
    // time-out, the whole exchange with the control socket included (the connection, the request
    // and the answer). It is sent again only when nothing took it (the app's socket does not listen
    // yet), and, for a step on an element, when the app answered that the element is not there yet
    // (nothing was done). Any other error answer, the app's "did not take the request" and its "the
    // app is ending: the hold was cut after N s" included, ends the run, as does no answer, naming
    // what the control socket did not do, and an app that ended by the end of the settling pause
    // after the answer.
    void step(AppProcess& app, const std::string& socket, const Step& s) {
        std::string error;
        std::string text = controlRequestFor(s, &error);
        if (text.empty()) throw Failure{error};
        json request = detail::parseBounded(text);
        bool onElement = request.contains("identifier") || request.contains("label");
        auto waiting = [&] {
            progress.tick();
            return !stopRequested() && app.running();
        };
        if (stepNamed(s.flag)->fromScreenMiddle && !onElement && !request.contains("x")) {
            // No start given: the middle of the screen (asking for the size changes nothing, so it
            // may be asked again, a try every few seconds).
            std::optional<json> size;
            ControlExchange last;
            waitFor(
                "reading the screen's size", app,
                [&](const Wait& wait) {
                    last = controlRequest(socket, json{{"cmd", "size"}}, std::min(wait.deadline, Clock::now() + std::chrono::seconds(2)),
                                          waiting);
                    checkStop();
                    if (!last.unreadable.empty()) throw Failure{"the app's answer while reading the screen's size " + last.unreadable};
                    size = std::move(last.answer);
                    return size.has_value();
                },
                [&] { return whatTheSocketDid(last, socket); });
            const json* given = memberOf(*size, "size");
            const json* width = given ? memberOf(*given, "width") : nullptr;
            const json* height = given ? memberOf(*given, "height") : nullptr;
            if ((*size)["ok"] != true || !width || !height || !width->is_number() || !height->is_number())
                throw Failure{"the app did not tell its size: " + shortText(*size)};
            request["x"] = width->get<double>() / 2;
            request["y"] = height->get<double>() / 2;
        }
        std::string what = progressLine(s);
        std::string lastError;  // the app's last "not there yet" while the element was looked for
        progress.begin(what);
        Wait wait = startWait(what);
        ControlExchange x;
        for (;;) {
            checkStop();
            if (!app.running()) {
                progress.end();
                throw appEnded(app, what);
            }
            x = controlRequest(socket, request, wait.deadline, waiting);
            checkStop();
            if (!x.unreadable.empty()) {
                progress.end();
                throw Failure{"the app's answer while " + what + " " + x.unreadable};
            }
            if (x.answer && (*x.answer)["ok"] == true) break;
            if (x.answer) {
                json why = (*x.answer)["error"];
                std::string said = why.is_string() ? why.get<std::string>() : shortText(*x.answer);
                if (!(onElement && said.starts_with("no element with"))) {
                    progress.end();
                    throw Failure{what + ": " + shown(said, kLongestPrintedLine)};
                }
                lastError = shown(said, kLongestPrintedLine);
            } else if (x.reached != ControlExchange::Reached::NoConnection) {
                // Taken as far as it went by the wait's end (or the app's): never sent again.
                progress.end();
                if (!app.running()) throw appEnded(app, what);
                // An app closes its connections as it ends: its end, when it comes, is what is said.
                if (x.closed && endsWithin(app, kAppEndGraceAfterFailure)) throw appEnded(app, what);
                if (x.closed) throw Failure{"the app closed its control connection without answering while " + what};
                // The time ran out while the element was asked for again: the app's last answer says why.
                if (lastError.empty())
                    throw wait.timedOut(": " + whatTheSocketDid(x, socket) +
                                        (x.sent() ? " (the step was sent once and is not sent again)" : ""));
            }
            // Sent again only while the wait lasts: no request reaches the app past its deadline.
            if (pauseWithin(wait)) continue;
            progress.end();
            if (!app.running()) throw appEnded(app, what);
            if (!lastError.empty())
                throw Failure{what + " did not succeed within " + std::to_string(timeout.count() / 1000) +
                              " s: the app's last answer was \"" + lastError + "\""};
            throw wait.timedOut(": " + whatTheSocketDid(x, socket));
        }
        progress.end();
        sleepSlice(kAfterTap);
        // An app that ended as the step was answered (its end may have cut what the step did, a held
        // swipe's hold) is named with the step, not with the stage after it.
        if (!app.running())
            throw Failure{"the app " + app.howItEnded() + " just after " + what, lastLines(work + "/app.log", 20)};
    }

    // The package of a "fileUrl", copied into the run folder; "" when done (its path in `copy`), else
    // why it is refused. Only a package (".vhs") inside the run folder is followed: the places the
    // runner gives the app (its temporary folder, the runner's own store) are in it. The file is
    // opened without following a link and checked again where it was opened, so that a link swapped
    // in meanwhile leads nowhere else.
    std::string copyFromFile(const std::string& url, std::string& copy) {
        if (!url.starts_with("file://")) return "it is not a file address";
        std::string path = pathOfFileURL(url);
        if (path.find('\0') != std::string::npos) return "its address holds a NUL";
        if (path.empty() || path.front() != '/') return "it is not a file address";
        std::error_code ec;
        fs::path folder = fs::canonical(work, ec);
        if (ec) return "the run folder cannot be read: " + ec.message();
        fs::path source = fs::weakly_canonical(path, ec);
        if (ec || !liesInside(source, folder)) return "it lies outside the run folder " + work;
        if (!fs::exists(source, ec)) return "it is not there";
        if (source.extension() != ".vhs") return "it is not a package (.vhs)";
        int fd = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return std::string("it cannot be opened: ") + std::strerror(errno);
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return "it is not a file";
        fs::path opened = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
        if (ec || !liesInside(opened, folder)) return "it lies outside the run folder " + work;
        std::string target = work + "/" + safeFileName(source.filename().string());
        if (fs::equivalent(source, target, ec)) {
            copy = target;
            return {};
        }
        detail::StreamedFile file(work);
        char buf[1 << 16];
        for (;;) {
            checkStop();
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::string("it cannot be read: ") + std::strerror(errno);
            if (n == 0) break;
            if (file.size() + static_cast<uint64_t>(n) > kLongestPackage)
                return "it is longer than " + sizeText(kLongestPackage) + ": the runner copied no more of it";
            if (!file.append(buf, static_cast<size_t>(n))) return "it could not be copied: " + file.error();
        }
        if (!file.keep(target)) return "it could not be copied: " + file.error();
        copy = target;
        return {};
    }

    // The package a result names (its hash in the store, or its file), copied into the run folder and
    // printed; "" when done, or when the result names none and `needsPackage` is false; else what is
    // wrong with it, naming `who`.
    std::string reportPackage(Channel& channel, const json& result, const std::string& who, bool needsPackage) {
        const json* map = memberOf(result, "resourceMap");
        const json* vhs = map ? memberOf(*map, "vhs") : nullptr;
        const json* hash = vhs ? memberOf(*vhs, "hash") : nullptr;
        const json* fileURL = memberOf(result, "fileUrl");
        if (hash && !hash->is_null()) {
            std::string named = hash->is_string() ? hash->get<std::string>() : hash->dump();
            std::string about = "the package of " + who + " (" + shown(named, 80) + ")";
            if (!hash->is_string() || !detail::isSHA256Hex(named)) return about + " is refused: it is not a SHA-256 hash";
            std::string fileName = "package";
            const json* metadata = memberOf(result, "metadata");
            const json* given = metadata ? memberOf(*metadata, "FileName") : nullptr;
            if (given && given->is_string()) fileName = given->get<std::string>();
            std::string target = work + "/" + safeFileName(fileName) + ".vhs";
            if (std::string why = channel.fetchPackage(named, target, work, startWait("fetching the package " + named)); !why.empty())
                return about + " " + why;
            out << "package hash: " << named << "\n";
            out << "package: " << printable(target) << "\n";
            return {};
        }
        if (fileURL && fileURL->is_string()) {
            const std::string& url = fileURL->get_ref<const std::string&>();
            std::string copy;
            if (std::string why = copyFromFile(url, copy); !why.empty())
                return "the package of " + who + " (" + shown(url, kLongestPrintedLine) + ") is refused: " + why;
            out << "package: " << printable(copy) << "\n";
            return {};
        }
        if (needsPackage)
            return who + " names no package: its result holds neither a hash under \"resourceMap\".\"vhs\" nor a \"fileUrl\"";
        return {};
    }

    int go() {
        if (o.app.empty()) throw Failure{"--app is required"};
        for (const Step& s : o.steps) {
            std::string error;
            if (controlRequestFor(s, &error).empty()) throw Failure{error};
        }
        std::string executable = appExecutable(o.app);
        if (access(executable.c_str(), X_OK) != 0) throw Failure{"no executable app at " + executable};
        std::error_code ec;
        if (o.library.empty() || !fs::exists(o.library, ec)) throw Failure{"no capture library at " + o.library};
        work = makeWorkDir(o.workDir);
        fs::create_directories(work + "/tmp", ec);
        progress.say("run folder " + work);

        // 1. The services.
        std::unique_ptr<OwnServices> own;
        std::string serverURL = o.server, apiKey = o.apiKey;
        if (serverURL.empty()) {
            if (apiKey.empty()) apiKey = detail::randomHex(16);
            own = std::make_unique<OwnServices>();
            MessageServiceOptions m;
            m.apiKey = apiKey;
            m.log = silentLog();
            RenderingServiceOptions r;
            r.apiKey = apiKey;
            r.storeDir = work + "/store";
            r.log = silentLog();
            own->messages = std::make_unique<MessageService>(m, own->host);
            own->rendering = std::make_unique<RenderingService>(r, own->host);
            std::string error;
            if (!own->messages->start(&error) || !own->rendering->start(&error) || !own->host.start("127.0.0.1", 0, &error))
                throw Failure{"cannot start the services: " + error};
            serverURL = own->host.serverURL();
            progress.say("services at " + serverURL);
        } else if (apiKey.empty()) {
            throw Failure{"--server needs the services' API key (--api-key or VANTORA_API_KEY)"};
        }
        Channel channel(serverURL, apiKey);
        std::set<std::string> before = channel.sessions(0, startWait("asking for the list of sessions"));

        // 2. The app. A run that ends otherwise than by its reply (a stop signal, a failure) asks it to
        // end here, so that the run can say how it ended.
        AppProcess app;
        app.start(executable, appEnvironment(o, serverURL, apiKey, work), work + "/app.log");
        progress.say("started " + executable + " (pid " + std::to_string(app.pid()) + ")");
        try {
            return withTheApp(app, channel, before);
        } catch (...) {
            if (appEnding.empty())
                appEnding = app.end(kAppEndGraceAfterFailure, stopRequested() ? EndAsked::AfterTheStopSignal : EndAsked::AfterAFailure);
            throw;
        }
    }

    // Steps 3 to 6 with the app started; the run's status.
    int withTheApp(AppProcess& app, Channel& channel, const std::set<std::string>& before) {
        // 3. The session, unless the app's log says the library will not start.
        std::string session, refused;
        LibraryRefusal refusal(work + "/app.log", fs::absolute(o.library).string());
        waitFor("waiting for the app's session", app, [&](const Wait& wait) {
            for (auto& id : channel.sessions(static_cast<long>(kSlice.count()), wait))
                if (!before.count(id)) {
                    session = id;
                    return true;
                }
            refused = refusal.line();
            return !refused.empty();
        });
        if (session.empty())
            throw Failure{"the capture library will not start in the app; its log (" + work + "/app.log) says: \"" + refused + "\""};
        if (!detail::isSafeSegment(session))
            throw Failure{"the message service listed a session that cannot be put in an address: \"" + shown(session, kShownBytes) + "\""};
        progress.say("session " + session);

        // 4. The screen.
        for (const Step& s : o.steps) step(app, work + "/ui.sock", s);

        // 5. The command.
        json command = commandFrom(o);
        std::string commandID = channel.enqueue(session, command, startWait("sending the command " + command["name"].get<std::string>()));
        std::optional<json> envelope;
        waitFor("waiting for the reply to " + command["name"].get<std::string>(), app, [&](const Wait& wait) {
            envelope = channel.reply(commandID, static_cast<long>(kSlice.count()), wait);
            return envelope.has_value();
        });

        // 6. The reply and the packages its results name; whatever in it is not a result is named.
        // A capture's result names its package by its nature; another command's need not. (The
        // reply is moved, not copied, and printed as it is escaped: it may be as long as the bound.)
        json payload;
        if (envelope->is_object())
            if (auto given = envelope->find("payload"); given != envelope->end()) payload = std::move(*given);
        envelope.reset();
        out << "reply: ";
        escapeInto(payload.dump(2, ' ', false, json::error_handler_t::replace), true,
                   [&](const char* bytes, size_t n) { out.write(bytes, static_cast<std::streamsize>(n)); });
        out << "\n";
        ReplyVerdict verdict = judgeReply(payload);
        bool capture = command["name"] == "TAKE_SNAPSHOT";
        for (const ReplyVerdict::Result& r : verdict.results)
            if (std::string problem = reportPackage(channel, *r.result, r.who, capture); !problem.empty())
                verdict.problems.push_back(problem);
        out << std::flush;
        for (const std::string& problem : verdict.problems) err << "vantora-runner: " << printable(problem) << "\n";
        err << std::flush;
        // An app that crashes or hangs on its way out is a failed run, whatever it replied (after a
        // stop signal that cut its ending short, the run says how it ended).
        std::string ending = app.end(kAppEndGrace, EndAsked::AfterTheRun);
        if (stopRequested()) {
            appEnding = ending;
            throw Stopped{};
        }
        if (!ending.empty()) throw Failure{"the app " + ending, lastLines(work + "/app.log", 20)};
        return verdict.ok() ? 0 : 1;
    }
};

}  // namespace

int run(const Options& options, std::ostream& out, std::ostream& err) {
    watchStopSignals();
    Run r(options, out, err);
    // What the run started has ended by each of the returns below (go()'s objects are gone): the stop
    // watch leaves the process alone from then on.
    auto sayTheAppsEnd = [&] {
        if (r.appEnding.empty()) return;
        err << "vantora-runner: the app " << printable(r.appEnding) << "; its last lines:\n"
            << printable(lastLines(r.work + "/app.log", 20), true) << "\n";
    };
    auto stopped = [&] {
        err << "\nvantora-runner: stopped\n";
        sayTheAppsEnd();
        return 130;
    };
    try {
        int status = r.go();
        runEnded();
        return status;
    } catch (const Stopped&) {
        runEnded();
        return stopped();
    } catch (const Failure& f) {
        runEnded();
        if (stopRequested()) return stopped();  // what failed went with the stop
        err << "vantora-runner: " << printable(f.message);
        if (!f.lastLines.empty()) err << "; its last lines:\n" << printable(f.lastLines, true);
        err << "\n";
        sayTheAppsEnd();
        return 1;
    } catch (const std::exception& e) {
        runEnded();
        if (stopRequested()) return stopped();
        err << "vantora-runner: " << printable(e.what()) << "\n";
        sayTheAppsEnd();
        return 1;
    }
}

}  // namespace vantora::services::runner
