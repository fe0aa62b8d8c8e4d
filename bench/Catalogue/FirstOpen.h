// What the first-open benchmarks share (bench_render_floor.cpp, bench_text_floor.cpp): the medians of
// their pairs, the main thread's processor time, the menu's items by title, and the two screens of
// text they weigh ("Picker View", four pickers' rows of text; "Plain Table", a list of titled cells).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "Shell/Menu.h"

namespace first_open {

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The calling thread's processor time so far (what it ran, the kernel's work for it included).
inline double threadCpuSeconds() {
    timespec t{};
    return ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0 ? double(t.tv_sec) + double(t.tv_nsec) * 1e-9 : 0;
}

// The menu's item of that title (none when there is no such item).
inline std::optional<kzt::Item> menuItem(const std::string& title) {
    kzt::Menu menu = kzt::Menu::catalogue();
    for (const auto& section : menu.sections)
        for (const auto& item : section.items)
            if (item.title == title) return item;
    return std::nullopt;
}

// Registers `<prefix>/<title>` for each screen of text: one iteration of processes in pairs, timed by
// hand, in milliseconds.
inline void registerForTextScreens(const std::string& prefix, void (*run)(benchmark::State&, std::string)) {
    for (const char* title : {"Picker View", "Plain Table"})
        benchmark::RegisterBenchmark((prefix + "/" + title).c_str(), run, std::string(title))
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
}

}  // namespace first_open
