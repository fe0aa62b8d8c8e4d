// The heap in large pages (FreePages.h).
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Foundation/FreePages.h"

namespace {

constexpr size_t kHeapStep = size_t(32) << 20;

std::atomic<bool> gOn{false};
uintptr_t gHeapStart = 0;  // set before gOn
// The end of the heap when it was last advised.
std::atomic<uintptr_t> gAdvisedEnd{0};
std::mutex gAdvising;

// Whether the system hands out transparent huge pages to memory that asks ("always" or "madvise").
bool systemOffersLargePages() {
    FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re");
    if (!f) return false;
    char line[128] = {};
    bool offered = std::fgets(line, sizeof line, f) && (std::strstr(line, "[always]") || std::strstr(line, "[madvise]"));
    std::fclose(f);
    return offered;
}

// Where the heap starts (the system's start_brk, field 47 of /proc/self/stat), 0 when unknown.
uintptr_t heapStart() {
    FILE* f = std::fopen("/proc/self/stat", "re");
    if (!f) return 0;
    char buffer[4096];
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = '\0';
    // The command's name (field 2) is in parentheses and may hold anything: count from its end.
    const char* at = std::strrchr(buffer, ')');
    if (!at) return 0;
    int field = 2;
    for (const char* p = at + 1; *p; ++p) {
        if (*p != ' ') continue;
        if (++field == 47) return static_cast<uintptr_t>(std::strtoull(p + 1, nullptr, 10));
    }
    return 0;
}

uintptr_t heapEnd() { return reinterpret_cast<uintptr_t>(::sbrk(0)); }

}  // namespace

bool objc::memory::useLargePagesForHeap() {
    static const bool on = [] {
        if (!systemOffersLargePages()) return false;
        gHeapStart = heapStart();
        if (gHeapStart == 0) return false;
        mallopt(M_TOP_PAD, static_cast<int>(kHeapStep));
        gOn.store(true, std::memory_order_release);
        adviseHeapGrowth();
        return true;
    }();
    return on;
}

void objc::memory::adviseHeapGrowth() {
    if (!gOn.load(std::memory_order_acquire)) return;
    if (heapEnd() == gAdvisedEnd.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> hold(gAdvising);
    uintptr_t end = heapEnd();
    // The heap whole: what it grew by is a mapping of its own until advised, and a heap that shrank
    // (given back when idle) and grew again may have done so since the last look, at any end.
    // Stretches advised before cost nothing again.
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    uintptr_t first = gHeapStart / page * page, last = (end + page - 1) / page * page;
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    gAdvisedEnd.store(end, std::memory_order_relaxed);
}
