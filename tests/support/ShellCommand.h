// A shell command a test runs: words quoted for the shell, and the command's output and exit status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace test_support {

// The word in single quotes, its own single quotes written as '\''.
inline std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct CommandResult {
    int status = -1;  // the exit status; -1 when the command did not exit by itself
    std::string out;
};

// Runs a shell command; its output (standard output, then standard error when `mergeErrors`) and
// exit status. A command that can hang is given its bound by the caller (`timeout …`).
inline CommandResult runCommand(const std::string& command, bool mergeErrors = true) {
    CommandResult r;
    if (FILE* p = popen((command + (mergeErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return r;
}

}  // namespace test_support
