// The service commands as processes: they print their address, serve, and stop on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "ServiceTestSupport.h"

using namespace vantora::services::testing;

namespace {

// Runs the service executables as child processes and checks them from outside: by what they
// print, the HTTP answers they give and the code they exit with. A test calls spawn, reads the
// printed address with readLine, turns it into a port with portOf, and ends with finish. A Child
// holds a process and two open streams until finish reaps the one and closes the others, so finish
// is called once for a started child. The refusal test instead reads standard error to its end and
// lets the child exit by itself.
struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
    FILE* err = nullptr;
};

// Starts the command with the environment plus one variable; its standard output and error are
// pipes.
Child spawn(const std::string& path, std::vector<std::string> args, const std::string& env) {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        // putenv keeps the pointer it is given, which is enough here because execv follows and
        // hands the environment to the new program.
        if (!env.empty()) putenv(const_cast<char*>(env.c_str()));
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        // Reached when execv fails. _exit skips the exit handlers and stdio buffers copied from
        // the test process, and finish then reports 127.
        _exit(127);
    }
    // The parent must give up its write ends, or reading a pipe would never reach end of file
    // after the child has exited.
    close(outPipe[1]);
    close(errPipe[1]);
    return {pid, fdopen(outPipe[0], "r"), fdopen(errPipe[0], "r")};
}

std::string readLine(FILE* f) {
    char buf[512];
    if (!f || !fgets(buf, sizeof buf, f)) return {};
    std::string s = buf;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Returns at end of file, which comes when the child has closed its end, so it suits a command
// that stops by itself.
std::string readAll(FILE* f) {
    std::string s;
    char buf[512];
    size_t n;
    while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

// Gives the exit code, or the negated signal number when a signal ended the child: an unhandled
// SIGTERM yields -15, a normal stop 0. Without `terminate` it waits until the child exits on its
// own.
int finish(Child& c, bool terminate) {
    if (terminate) kill(c.pid, SIGTERM);
    int status = 0;
    waitpid(c.pid, &status, 0);
    if (c.out) fclose(c.out);
    if (c.err) fclose(c.err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::string command(const char* name) { return std::string(TEST_BINARY_DIR) + "/../bin/" + name; }

int portOf(const std::string& url) {
    auto colon = url.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
}

TEST(ServiceCommands, MessageServicePrintsItsAddressServesAndStopsOnSIGTERM) {
    ASSERT_TRUE(std::filesystem::exists(command("vantora-message-service")));
    Child c = spawn(command("vantora-message-service"), {"--port", "0", "--delay-between-polls", "40"},
                    "VANTORA_API_KEY=from-the-environment");
    std::string url = readLine(c.out);
    // rfind from position 0 tests for a prefix. An empty line fails here, so back() below never
    // sees an empty string.
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    ASSERT_EQ(url.back(), '/');
    httplib::Client cl("127.0.0.1", portOf(url));
    auto r = cl.Post("/api/messages/sessions", httplib::Headers{{"X-Lumen-Api-Key", "from-the-environment"}}, "", "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(bodyOf(r)["delayBetweenPolls"], 40);
    EXPECT_EQ(finish(c, true), 0);
}

TEST(ServiceCommands, RenderingServiceKeepsUploadsInItsStore) {
    std::string store = std::string(TEST_BINARY_DIR) + "/command-store-" + std::to_string(getpid());
    std::filesystem::remove_all(store);
    Child c = spawn(command("vantora-rendering-service"), {"--store", store, "--api-key", "k1", "--quiet"}, "");
    std::string url = readLine(c.out);
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    httplib::Client cl("127.0.0.1", portOf(url));
    auto info = cl.Get("/api/sessions/renderinfo?apiKey=k1");
    ASSERT_TRUE(info);
    ASSERT_EQ(info->status, 200);
    std::string token = bodyOf(info)["accessToken"];
    // SHA-256 of "abc".
    std::string hash = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    auto up =
        cl.Put("/api/resources/sha256/" + hash, httplib::Headers{{"X-Auth-Token", token}}, "abc", "x-vantora-vhs/ios");
    ASSERT_TRUE(up);
    EXPECT_EQ(up->status, 201);
    EXPECT_TRUE(std::filesystem::exists(store + "/resources/sha256/" + hash));
    EXPECT_EQ(finish(c, true), 0);
    std::filesystem::remove_all(store);
}

TEST(ServiceCommands, RefuseToStartWithoutWhatTheyNeed) {
    struct Case {
        const char* command;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"vantora-message-service", {}, "an API key is required (--api-key or VANTORA_API_KEY)"},
        {"vantora-message-service", {"--api-key", "k", "--port", "70000"}, "--port must be 0 to 65535"},
        {"vantora-message-service", {"--api-key", "k", "--bogus"}, "unknown option: --bogus"},
        {"vantora-rendering-service", {"--api-key", "k"}, "--store DIR is required"},
    };
    for (const auto& k : cases) {
        // An empty VANTORA_API_KEY stands for none, whatever the test's own environment holds.
        Child c = spawn(command(k.command), k.args, "VANTORA_API_KEY=");
        // Standard error is drained before waiting, since a child blocked on a full pipe would
        // never exit.
        std::string err = readAll(c.err);
        EXPECT_EQ(finish(c, false), 2) << k.command;
        EXPECT_NE(err.find(k.message), std::string::npos) << err;
    }
}

}  // namespace
