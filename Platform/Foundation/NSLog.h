// The system log: NSLog and an os_log-style writer. Every line goes to standard error (prefixed with
// the date, the process name and id, as the platform's NSLog prints) and into an in-memory ring of
// the most recent lines that tests can read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Foundation/NSString.h"

namespace objc::log {

enum class Level { Debug, Info, Default, Error, Fault };

struct Entry {
    Level level;
    std::string subsystem;  // empty for NSLog
    std::string text;       // the message alone, without the prefix
};

// Writes one message (os_log stand-in). Messages with several lines are kept as one entry.
void write(Level level, std::string_view subsystem, std::string_view text);
template <class... A>
void writef(Level level, std::string_view subsystem, std::string_view fmt, const A&... args) {
    write(level, subsystem, NSString::stringWithFormat(fmt, args...)->utf8());
}

// The messages in the ring, oldest first (at most capacity() of them).
std::vector<std::string> lines();
std::vector<Entry> entries();
void clear();
// Whether any message in the ring contains the text.
bool contains(std::string_view text);
size_t capacity();

// Standard error echo is on unless the environment sets OBJC_LOG_QUIET=1; tests may switch it.
void setEchoToStderr(bool on);

}  // namespace objc::log

// The platform's NSLog: formats as stringWithFormat: does and writes to the system log.
void NSLogv(std::string_view message);
template <class... A>
void NSLog(std::string_view fmt, const A&... args) {
    NSLogv(NSString::stringWithFormat(fmt, args...)->utf8());
}
