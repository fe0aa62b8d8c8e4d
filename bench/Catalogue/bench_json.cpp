// Keyed JSON decoding and reading a file into NSData, on the catalogue's periodic table
// (build-rel/bench/Catalogue/json_bench):
//
// - BM_DecodePeriodicTable: the app bundle's "PeriodicTableJSON.json", read once, decoded into the
//   app's PeriodicTable with snake-case keys converted, as the table screens make it;
// - BM_ReadPeriodicTableFile: the same file read into NSData (dataWithContentsOfURL);
// - BM_LoadPeriodicTable: both, as PeriodicTable(bundle) does them.
//
// Counters per iteration: bytes and allocations made with operator new on the benchmark's thread
// (this program counts every one of them), and what came out: elements (118 when the resource is read well) or file_bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>

#include "Data/PeriodicTable.h"
#include "Foundation/JSONCoding.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSData.h"
#include "Foundation/NSURL.h"

namespace {

// The benchmark's thread's allocations (the loop runs on one thread).
thread_local uint64_t gBytes = 0;
thread_local uint64_t gAllocations = 0;

void* counted(size_t n) {
    gBytes += n;
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* countedAligned(size_t n, std::align_val_t a) {
    gBytes += n;
    ++gAllocations;
    size_t align = static_cast<size_t>(a);
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t n) { return counted(n); }
void* operator new[](size_t n) { return counted(n); }
void* operator new(size_t n, std::align_val_t a) { return countedAligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return countedAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

NSBundle* appBundle() { return NSBundle::bundleWithPath(NSStr(KZT_APP_BUNDLE)); }

Ref<NSURL> resourceURL() { return NSURL::fileURLWithPath(NSStr(std::string(KZT_APP_BUNDLE) + "/PeriodicTableJSON.json")); }

// Runs the loop and sets the counters of what each iteration allocated.
template <class Body>
void measured(benchmark::State& state, const char* what, Body body) {
    size_t result = 0;
    uint64_t bytes = gBytes, allocations = gAllocations;
    for (auto _ : state) result = body();
    double n = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(gBytes - bytes) / n;
    state.counters["allocations"] = static_cast<double>(gAllocations - allocations) / n;
    state.counters[what] = static_cast<double>(result);
}

void BM_DecodePeriodicTable(benchmark::State& state) {
    Ref<NSData> data = NSData::dataWithContentsOfURL(resourceURL());
    if (!data) {
        state.SkipWithError("the app bundle's PeriodicTableJSON.json cannot be read");
        return;
    }
    measured(state, "elements", [&] {
        foundation::JSONDecoder decoder;
        decoder.keyDecodingStrategy = foundation::KeyDecodingStrategy::convertFromSnakeCase;
        PeriodicTable table = decoder.decode<PeriodicTable>(data.get());
        benchmark::DoNotOptimize(table.elements.data());
        return table.elements.size();
    });
}
BENCHMARK(BM_DecodePeriodicTable)->Unit(benchmark::kMicrosecond);

void BM_ReadPeriodicTableFile(benchmark::State& state) {
    Ref<NSURL> url = resourceURL();
    measured(state, "file_bytes", [&] {
        Ref<NSData> data = NSData::dataWithContentsOfURL(url);
        benchmark::DoNotOptimize(data.get());
        return data ? data->length() : 0;
    });
}
BENCHMARK(BM_ReadPeriodicTableFile)->Unit(benchmark::kMicrosecond);

void BM_LoadPeriodicTable(benchmark::State& state) {
    NSBundle* bundle = appBundle();
    measured(state, "elements", [&] {
        PeriodicTable table(bundle);
        benchmark::DoNotOptimize(table.elements.data());
        return table.elements.size();
    });
}
BENCHMARK(BM_LoadPeriodicTable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
