/*
 * Turns command-line arguments into flags, checks integers and UTF-8 text, and prepares a
 * service's standard streams and stop signals. parse sorts the arguments into valued options and
 * switches, and apiKey reads the result. The signal helpers form a pair: blockStopSignals has to
 * run first, because sigwait needs the signals it waits for to be blocked, so that they stay
 * pending until it takes them.
 */
#include "Services/CommandLine.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace vantora::services::cli {

bool Flags::isOn(const std::string& name) const {
    return std::find(switches.begin(), switches.end(), name) != switches.end();
}

bool parse(int argc, char** argv, const std::vector<std::string>& valued, const std::vector<std::string>& switches,
           Flags& out, std::string& error) {
    auto known = [](const std::vector<std::string>& list, const std::string& n) {
        return std::find(list.begin(), list.end(), n) != list.end();
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!arg.starts_with("--")) {
            error = "unexpected argument: " + arg;
            return false;
        }
        std::string name = arg.substr(2), value;
        bool inlineValue = false;
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        // A switch written with a value, such as "--quiet=1", falls through to the valued names
        // and is refused as unknown unless it is listed there too.
        if (known(switches, name) && !inlineValue) {
            out.switches.push_back(name);
            continue;
        }
        if (!known(valued, name)) {
            error = "unknown option: --" + name;
            return false;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                error = "--" + name + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like: "--out --quiet" gives "out" the
            // value "--quiet". A repeated option keeps its last value.
            value = argv[++i];
        }
        out.values[name] = value;
    }
    return true;
}

bool parseInteger(const std::string& text, long long min, long long max, long long& out) {
    // Eighteen characters hold at most 999999999999999999, which fits a long long, so std::stoll
    // below cannot fail for range.
    if (text.empty() || text.size() > 18) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    long long v = std::stoll(text);
    if (v < min || v > max) return false;
    out = v;
    return true;
}

UTF8Character utf8CharacterAt(std::string_view bytes, size_t at) {
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};  // the smallest code point of each length
    auto b = static_cast<unsigned char>(bytes[at]);
    size_t more = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : 4;
    if (more == 4 || bytes.size() - at - 1 < more) return {};
    // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 when one, two or three
    // bytes follow. The bytes E2 82 AC give 0x2, then 0x82, then 0x20AC.
    char32_t c = more == 0 ? b : b & (0x3F >> more);
    for (size_t k = 1; k <= more; ++k) {
        auto n = static_cast<unsigned char>(bytes[at + k]);
        if ((n & 0xC0) != 0x80) return {};
        c = (c << 6) | (n & 0x3F);
    }
    if (c < kLeast[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
    return {c, more + 1};
}

bool isValidUTF8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        size_t length = utf8CharacterAt(bytes, i).length;
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string apiKey(const Flags& flags) {
    // An --api-key given with an empty value still wins over the environment.
    if (flags.has("api-key")) return flags.values.at("api-key");
    const char* env = std::getenv("VANTORA_API_KEY");
    return env ? env : "";
}

void openClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int null = ::open("/dev/null", O_RDWR);  // the lowest free descriptor: `fd`, those below are open
        if (null < 0) return;
        if (null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

void blockStopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void waitForStopSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    int sig = 0;
    sigwait(&set, &sig);
}

}  // namespace vantora::services::cli
