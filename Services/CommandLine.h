// Command-line handling shared by the service commands.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vantora::services::cli {

struct Flags {
    std::map<std::string, std::string> values;  // "--name value" or "--name=value"
    std::vector<std::string> switches;          // "--name" alone, for the names listed as switches
    bool has(const std::string& name) const { return values.count(name) != 0; }
    bool isOn(const std::string& name) const;
};

// Parses argv; names not in `valued` or `switches` are errors. False with a message on error.
bool parse(int argc, char** argv, const std::vector<std::string>& valued, const std::vector<std::string>& switches,
           Flags& out, std::string& error);
bool parseInteger(const std::string& text, long long min, long long max, long long& out);
// Whether the bytes are UTF-8 text (no stray, overlong or surrogate sequences): a terminal in another
// locale passes other bytes, which no JSON text may carry.
bool isValidUTF8(std::string_view bytes);
// The UTF-8 character that begins at `at`: its code point and its length in bytes. Length 0 when the
// bytes there begin no character (a stray byte, an overlong form, a surrogate, a value past U+10FFFF,
// or a sequence cut short).
struct UTF8Character {
    char32_t code = 0;
    size_t length = 0;
};
UTF8Character utf8CharacterAt(std::string_view bytes, size_t at);

// The API key from --api-key, else from the VANTORA_API_KEY environment variable.
std::string apiKey(const Flags& flags);

// Puts /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that nothing the command
// opens later (a socket, a pipe, its epoll descriptor) becomes its standard input, output or error,
// where its output would go; call first in main, before anything opens a descriptor.
void openClosedStandardStreams();
// Blocks SIGINT and SIGTERM in this thread and every thread started after it; call first in main.
void blockStopSignals();
// Waits for SIGINT or SIGTERM.
void waitForStopSignal();

}  // namespace vantora::services::cli
