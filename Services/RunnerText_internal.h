// The runner's text from outside: what the app and the services write, as the runner prints it
// (escaped, cut to its bounds), and the JSON accessors its messages use. printable() (Runner.h) is
// escapeInto() into a string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Services/CommandLine.h"
#include "Services/Runner.h"
#include "Services/ServiceSupport.h"

namespace vantora::services::runner {

using detail::json;

// Hands `text` to `write` (a pointer and a length) as printable() makes it: the runs of bytes that
// need nothing in one piece each, and an escape, or U+FFFD, in place of what does.
template <class Write>
void escapeInto(std::string_view text, bool keepLineBreaks, Write write) {
    static const char* const kHex = "0123456789abcdef";
    auto escape = [&](uint32_t c) {
        switch (c) {
            case '\b': return write("\\b", 2);
            case '\f': return write("\\f", 2);
            case '\n': return write("\\n", 2);
            case '\r': return write("\\r", 2);
            case '\t': return write("\\t", 2);
            default: {
                const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                return write(u, 6);
            }
        }
    };
    size_t run = 0;  // where the bytes that need nothing began
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && !(c == '\n' && keepLineBreaks)) || c == 0x7F) {
                write(text.data() + run, i - run);
                escape(c);
                run = i + 1;
            }
            ++i;
            continue;
        }
        auto [code, length] = cli::utf8CharacterAt(text, i);
        if (length == 0) {
            write(text.data() + run, i - run);
            write("\xEF\xBF\xBD", 3);  // U+FFFD for the byte that begins no character
            run = ++i;
            continue;
        }
        if (code >= 0x80 && code <= 0x9F) {
            write(text.data() + run, i - run);
            escape(code);
            run = i + length;
        }
        i += length;
    }
    write(text.data() + run, text.size() - run);
}

// The length of text up to `limit` bytes that ends on a whole character.
size_t wholeCharacters(std::string_view text, size_t limit);

// Text from outside cut to `limit` bytes, as printed: escaped, and "..." when it was cut.
std::string shown(std::string_view text, size_t limit);

// The first bytes of an answer the runner cannot read, in quotes.
std::string firstBytes(std::string_view body);

// A line of the app's log as printed: escaped, and cut to kLongestPrintedLine bytes with a note.
std::string printedLine(std::string_view line);

// "16 MiB", "64 KiB": a bound as --help and the messages say it.
std::string sizeText(uint64_t bytes);

// A reply's member, or nullptr when the reply is no object or has no such member.
const json* memberOf(const json& value, const char* key);

// JSON text for a message, cut to `limit` bytes and escaped; never throws.
std::string shortText(const json& value, size_t limit = 300);

}  // namespace vantora::services::runner
