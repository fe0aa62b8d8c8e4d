// The library's cost to the app it lives in: the same app (CostApp/main.cpp) runs its rounds in two
// processes, once as it is and once with the library inserted through DYLD_INSERT_LIBRARIES (eight
// such pairs, taking turns, so that a busy machine weighs on both alike). Both processes of every
// pair run on the one core the benchmark runs on: the machine's cores need not run at one speed. Each
// pair inserts a copy of its own of the library's folder: one file's pages in memory, wherever they
// fell, move the create step's ratio by several points for as long as the file stays cached (the same
// bytes copied to another file measured 1.16x against 1.22x), so a single file would decide the
// figures for every run of a build. The
// app runs from its app folder (argument 0: a bundle with a name) and as a plain executable in a
// folder without Info.plist (argument 1: no bundle name, as a test program). This benchmark reports,
// as counters:
//   create_x, add_x, layout_x, release_x   step time with the library / without it: the median of
//                                           the pairs' ratios of median step times (the first round
//                                           of each process, which warms up, left out)
//   B_per_registration_peak                 heap the library adds per registered object, at the peak
//   B_per_registration_kept                 heap it still holds per registration after the release
//   B_per_view_peak                         heap the library adds per view the app made, at the peak
//   B_growth_per_round_with / _without      heap growth from the end of round 1 to the last round's,
//                                           per round
//   dump_us_round<n>_with / _without        one dump notification, posted after round n
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"

extern char** environ;

namespace {

constexpr int kRounds = 5;
constexpr int kPairs = 8;

struct Round {
    std::map<std::string, double> values;
    double operator[](const char* key) const {
        auto it = values.find(key);
        return it == values.end() ? 0 : it->second;
    }
};

// Copies of the library's folder, one a pair, in a temporary folder removed with this.
struct LibraryCopies {
    std::filesystem::path root;
    std::vector<std::string> libraries;
    LibraryCopies() {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "vantora-cost-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        root = pattern;
        fs::path library = VANTORA_LIBRARY_PATH, folder = library.parent_path();
        std::error_code error;
        for (int pair = 0; pair < kPairs && !error; ++pair) {
            fs::path copy = root / std::to_string(pair) / folder.filename();
            fs::create_directories(copy, error);
            if (!error) fs::copy(folder, copy, fs::copy_options::recursive, error);
            if (!error) libraries.push_back((copy / library.filename()).string());
        }
        if (error) libraries.clear();
    }
    ~LibraryCopies() {
        std::error_code error;
        if (!root.empty()) std::filesystem::remove_all(root, error);
    }
};

// Runs the app, with `library` inserted unless null, and reads its round lines; an app that fails to
// run gives none.
std::vector<Round> runApp(const char* library, bool plain) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DYLD_INSERT_LIBRARIES=", 22) != 0 && std::strncmp(*e, "VANTORA_COST_ROUNDS=", 20) != 0)
            env.emplace_back(*e);
    env.push_back("VANTORA_COST_ROUNDS=" + std::to_string(kRounds));
    if (library) env.push_back(std::string("DYLD_INSERT_LIBRARIES=") + library);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string app = plain ? COST_APP_PLAIN_PATH : COST_APP_PATH;
    bench_child::Output child = bench_child::run(app, {app}, envp.data(), false);
    if (!child.ran) return {};
    const std::string& text = child.text;

    std::vector<Round> rounds;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("round ")) continue;
        std::istringstream words(line);
        Round round;
        for (std::string key; words >> key;) {
            double value = 0;
            words >> value;
            round.values[key] = value;
        }
        rounds.push_back(std::move(round));
    }
    return rounds;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
double median(const std::vector<Round>& rounds, F value) {
    std::vector<double> v;
    for (const Round& r : rounds) v.push_back(value(r));
    return median(std::move(v));
}

void BM_AppWithAndWithoutLibrary(benchmark::State& state) {
    bool plain = state.range(0) == 1;
    state.SetLabel(plain ? "plain executable" : "app bundle");
    const char* const steps[] = {"create", "add", "layout", "release"};
    std::vector<Round> without, with;
    std::map<std::string, std::vector<double>> ratios;  // by step, one per pair
    // The apps inherit the benchmark's core.
    cpu_set_t previous, one;
    bool pinned = sched_getaffinity(0, sizeof previous, &previous) == 0 && sched_getcpu() >= 0;
    if (pinned) {
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    LibraryCopies copies;
    if (copies.libraries.size() != size_t(kPairs)) {
        if (pinned) sched_setaffinity(0, sizeof previous, &previous);
        state.SkipWithError("the library's folder could not be copied");
        return;
    }
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            without = runApp(nullptr, plain);
            with = runApp(copies.libraries[pair].c_str(), plain);
            if (without.size() != size_t(kRounds) || with.size() != size_t(kRounds)) {
                if (pinned) sched_setaffinity(0, sizeof previous, &previous);
                state.SkipWithError("the cost app did not report every round");
                return;
            }
            std::vector<Round> warmWithout(without.begin() + 1, without.end()), warmWith(with.begin() + 1, with.end());
            for (const char* step : steps)
                ratios[step].push_back(median(warmWith, [&](const Round& r) { return r[step]; }) /
                                       median(warmWithout, [&](const Round& r) { return r[step]; }));
        }
    }
    if (pinned) sched_setaffinity(0, sizeof previous, &previous);
    for (const char* step : steps) state.counters[std::string(step) + "_x"] = median(ratios[step]);
    // Heap per registration, the app's own heap taken out (rounds of the last pair, paired by number).
    std::vector<Round> perRound;
    for (size_t i = 0; i < with.size(); ++i) {
        double registrations = with[i]["observers_peak"] - with[i]["observers_start"];
        if (registrations <= 0) continue;
        Round r;
        r.values["peak"] = ((with[i]["heap_peak"] - with[i]["heap_start"]) -
                            (without[i]["heap_peak"] - without[i]["heap_start"])) / registrations;
        r.values["kept"] = ((with[i]["heap_end"] - with[i]["heap_start"]) -
                            (without[i]["heap_end"] - without[i]["heap_start"])) / registrations;
        r.values["view"] = ((with[i]["heap_peak"] - with[i]["heap_start"]) -
                            (without[i]["heap_peak"] - without[i]["heap_start"])) / std::max(1.0, with[i]["views"]);
        perRound.push_back(std::move(r));
    }
    state.counters["B_per_registration_peak"] = median(perRound, [](const Round& r) { return r["peak"]; });
    state.counters["B_per_registration_kept"] = median(perRound, [](const Round& r) { return r["kept"]; });
    state.counters["B_per_view_peak"] = median(perRound, [](const Round& r) { return r["view"]; });
    state.counters["registrations"] = with[0]["observers_peak"] - with[0]["observers_start"];
    auto growth = [](const std::vector<Round>& rounds) {
        return (rounds.back()["heap_end"] - rounds.front()["heap_end"]) / double(rounds.size() - 1);
    };
    state.counters["B_growth_per_round_with"] = growth(with);
    state.counters["B_growth_per_round_without"] = growth(without);
    for (int n = 1; n <= 3; ++n) {
        state.counters["dump_us_round" + std::to_string(n) + "_with"] = with[n - 1]["dump"] / 1000;
        state.counters["dump_us_round" + std::to_string(n) + "_without"] = without[n - 1]["dump"] / 1000;
    }
}
BENCHMARK(BM_AppWithAndWithoutLibrary)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
