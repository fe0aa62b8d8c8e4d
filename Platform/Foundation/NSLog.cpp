/*
 * Sends each message to standard error, when the echo is on, and appends it to a bounded in-memory
 * ring. NSLogv and the formatting templates end in write, and the readers copy or search the ring
 * under its lock. That lock is not held while a line is printed, so messages from different
 * threads can appear in a different order in the two places.
 */
#include "Foundation/NSLog.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>

#include "Foundation/NSProcessInfo.h"

namespace objc::log {

namespace {

constexpr size_t kCapacity = 10000;

struct Ring {
    std::mutex lock;
    std::deque<Entry> entries;
    // The environment is read once, when the ring is made, and only the exact value "1" turns the
    // echo off.
    bool echo = [] {
        const char* q = std::getenv("OBJC_LOG_QUIET");
        return !(q && std::strcmp(q, "1") == 0);
    }();
};
Ring& ring() {
    static auto* r = new Ring;  // never destroyed: logging may happen during exit
    return *r;
}

const char* levelText(Level l) {
    switch (l) {
        case Level::Debug: return "Debug";
        case Level::Info: return "Info";
        case Level::Default: return "Default";
        case Level::Error: return "Error";
        case Level::Fault: return "Fault";
    }
    return "Default";
}

// "2026-01-02 03:04:05.123456+0000 name[pid:tid] ", the platform's NSLog prefix (local time).
std::string prefix() {
    auto now = std::chrono::system_clock::now();
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    time_t secs = static_cast<time_t>(us / 1000000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    long off = tm.tm_gmtoff;
    char buf[128];
    // The sign is printed apart from the offset's size: -12600 seconds gives '-', 12600 / 3600 = 3
    // and (12600 / 60) % 60 = 30, so "-0330".
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06lld%c%02ld%02ld ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(us % 1000000),
                  off < 0 ? '-' : '+', (off < 0 ? -off : off) / 3600, ((off < 0 ? -off : off) / 60) % 60);
    std::string p = buf;
    p += NSProcessInfo::processInfo()->processName()->utf8();
    std::snprintf(buf, sizeof buf, "[%d:%ld] ", static_cast<int>(getpid()), static_cast<long>(syscall(SYS_gettid)));
    return p + buf;
}

}  // namespace

void write(Level level, std::string_view subsystem, std::string_view text) {
    // Copies the views into strings the ring can own, before the lock is taken.
    Entry e{level, std::string(subsystem), std::string(text)};
    bool echo;
    {
        std::lock_guard<std::mutex> g(ring().lock);
        // The flag is copied out so that prefix and the output run unlocked; the mutex is not
        // recursive, so a message logged while building the prefix would otherwise block on it.
        echo = ring().echo;
    }
    if (echo) {
        std::string line = prefix();
        if (!subsystem.empty()) line += "[" + std::string(subsystem) + "] <" + levelText(level) + "> ";
        line += text;
        line += '\n';
        // One call for the whole line, newline included, keeps threads from mixing their text, as
        // stdio locks the stream for each call.
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    std::lock_guard<std::mutex> g(ring().lock);
    // Appended first and trimmed after, so the 10001st message pushes out the oldest.
    ring().entries.push_back(std::move(e));
    while (ring().entries.size() > kCapacity) ring().entries.pop_front();
}

std::vector<std::string> lines() {
    std::lock_guard<std::mutex> g(ring().lock);
    std::vector<std::string> out;
    out.reserve(ring().entries.size());
    for (auto& e : ring().entries) out.push_back(e.text);
    return out;
}

std::vector<Entry> entries() {
    std::lock_guard<std::mutex> g(ring().lock);
    return {ring().entries.begin(), ring().entries.end()};
}

void clear() {
    std::lock_guard<std::mutex> g(ring().lock);
    ring().entries.clear();
}

bool contains(std::string_view text) {
    std::lock_guard<std::mutex> g(ring().lock);
    // An empty text is found in the first entry, so it gives false only for an empty ring.
    for (auto& e : ring().entries)
        if (e.text.find(text) != std::string::npos) return true;
    return false;
}

size_t capacity() { return kCapacity; }

void setEchoToStderr(bool on) {
    std::lock_guard<std::mutex> g(ring().lock);
    // A write that has already read the flag still follows the old value.
    ring().echo = on;
}

}  // namespace objc::log

void NSLogv(std::string_view message) { objc::log::write(objc::log::Level::Default, {}, message); }
