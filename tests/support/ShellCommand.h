// A shell command a test runs: words quoted for the shell, and the command's output and exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace test_support {

// The word in single quotes, its own single quotes written as '\''.
inline std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The python3 that reads what the code under test wrote: the system's own where it is there (the one
// the set-up installs, with the packages it installs), else the first on the PATH. A version
// manager's python3 on the PATH is a shell script that costs more than a second of CPU a start,
// and the tests start python a few hundred times.
inline const std::string& python3() {
    static const std::string python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    return python;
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
