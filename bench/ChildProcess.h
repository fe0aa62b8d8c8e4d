// Running a program as a child of a benchmark and reading what it prints: the benchmarks that weigh a
// process of their own (an app with and without the library, a screen's visits) read its results
// from its standard output.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace bench_child {

struct Output {
    bool ran = false;  // started and waited for
    int status = 0;    // waitpid's status
    std::string text;  // its standard output
    bool succeeded() const { return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs `program` with `args` (argument 0 included) in the environment `envp`, its standard output
// read through a pipe until it closes; its standard error goes to /dev/null when `quietErrors`.
inline Output run(const std::string& program, std::vector<std::string> args, char* const* envp, bool quietErrors) {
    Output out;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    if (quietErrors) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.text.append(buffer, size_t(n));
    close(pipeEnds[0]);
    if (spawned != 0) return out;
    out.ran = waitpid(pid, &out.status, 0) == pid;
    return out;
}

}  // namespace bench_child
