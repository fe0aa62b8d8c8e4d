// Runs a python3 script over bytes written by the code under test, as an independent reader.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

#include "support/ShellCommand.h"

namespace testsupport {

// Writes `input` to a temporary file, runs `python3 <script> <file>` and returns what the script
// printed (standard output and standard error together).
inline std::string runPython(std::string_view script, std::string_view input) {
    char dataPath[] = "/tmp/vantora-py-data-XXXXXX";
    char scriptPath[] = "/tmp/vantora-py-script-XXXXXX";
    int fd = mkstemp(dataPath);
    if (fd < 0) return "cannot create a temporary file";
    if (::write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {}
    ::close(fd);
    int sfd = mkstemp(scriptPath);
    if (sfd < 0) return "cannot create a temporary file";
    if (::write(sfd, script.data(), script.size()) != static_cast<ssize_t>(script.size())) {}
    ::close(sfd);
    std::string out = test_support::runCommand(test_support::python3() + " " + scriptPath + " " + dataPath).out;
    unlink(dataPath);
    unlink(scriptPath);
    return out;
}

}  // namespace testsupport
