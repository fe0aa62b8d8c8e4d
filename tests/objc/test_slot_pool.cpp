#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "objc/SlotPool.h"

namespace {

// What a slot holds while it is handed out: who has it, so that a slot handed out twice at once
// (or given back while in use) shows as a stamp overwritten.
struct Stamp {
    uint64_t owner;
    uint64_t serial;
    unsigned char fill[112];
};

void stampSlot(void* p, uint64_t owner, uint64_t serial) {
    auto* s = static_cast<Stamp*>(p);
    s->owner = owner;
    s->serial = serial;
    std::memset(s->fill, static_cast<int>(serial & 0xff), sizeof s->fill);
}

bool stampHolds(const void* p, uint64_t owner, uint64_t serial) {
    const auto* s = static_cast<const Stamp*>(p);
    if (s->owner != owner || s->serial != serial) return false;
    return std::all_of(std::begin(s->fill), std::end(s->fill),
                       [&](unsigned char c) { return c == static_cast<unsigned char>(serial & 0xff); });
}

struct HandedOut {
    void* slot;
    uint64_t owner;
    uint64_t serial;
};

// Slots made on one thread and freed on another go back to their blocks: once both threads have
// ended or given their lists back, no slot is out and only the few kept empty blocks remain. The
// slots of one batch do not overlap, and are aligned for any object.
struct CrossThreadTag;
using CrossThreadPool = objc::SlotPool<sizeof(Stamp), CrossThreadTag>;

TEST(SlotPool, SlotsFreedOnAnotherThreadGoBackToTheirBlocks) {
    // More blocks than are kept once empty, and a part of one.
    const size_t count = (CrossThreadPool::kKeptEmptyBlocks + 3) * CrossThreadPool::kSlotsPerBlock + 7;
    for (int pass = 0; pass < 2; ++pass) {  // the second from the blocks the first gave back
        std::vector<HandedOut> made;
        std::thread maker([&] {
            for (size_t i = 0; i < count; ++i) {
                void* p = CrossThreadPool::allocate();
                stampSlot(p, 1, i);
                made.push_back({p, 1, i});
            }
        });
        maker.join();
        std::vector<uintptr_t> addresses;
        for (const HandedOut& h : made) addresses.push_back(reinterpret_cast<uintptr_t>(h.slot));
        std::sort(addresses.begin(), addresses.end());
        for (size_t i = 0; i < addresses.size(); ++i) {
            EXPECT_EQ(addresses[i] % alignof(std::max_align_t), 0u);
            if (i > 0) {
                EXPECT_GE(addresses[i] - addresses[i - 1], sizeof(Stamp));
            }
        }
        EXPECT_EQ(CrossThreadPool::slotsOutsideBlocks(), count);

        std::thread freer([&] {
            for (const HandedOut& h : made) {
                EXPECT_TRUE(stampHolds(h.slot, h.owner, h.serial)) << h.serial;
                CrossThreadPool::deallocate(h.slot);
            }
        });
        freer.join();
        EXPECT_EQ(CrossThreadPool::slotsOutsideBlocks(), 0u) << "pass " << pass;
        EXPECT_LE(CrossThreadPool::blocksHeld(), CrossThreadPool::kKeptEmptyBlocks) << "pass " << pass;
    }
}

// Several threads make slots and free slots any of them made, in interleaved order: no slot is
// handed out twice, every stamp survives until its free, and at the end nothing is out and only the
// kept empty blocks remain (a slot freed after its thread ended goes straight back).
struct InterleavedTag;
using InterleavedPool = objc::SlotPool<sizeof(Stamp), InterleavedTag>;

TEST(SlotPool, InterleavedMakingAndFreeingAcrossThreads) {
    constexpr int kThreads = 4, kSteps = 3000;
    std::mutex lock;
    std::vector<HandedOut> live;
    std::atomic<int> overwritten{0};
    auto freeOne = [&](const HandedOut& h) {
        if (!stampHolds(h.slot, h.owner, h.serial)) ++overwritten;
        InterleavedPool::deallocate(h.slot);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t + 1));
            uint64_t serial = 0;
            for (int step = 0; step < kSteps; ++step) {
                int make = static_cast<int>(random() % 3), give = static_cast<int>(random() % 3);
                for (int i = 0; i < make; ++i) {
                    void* p = InterleavedPool::allocate();
                    stampSlot(p, static_cast<uint64_t>(t), ++serial);
                    std::lock_guard<std::mutex> g(lock);
                    live.push_back({p, static_cast<uint64_t>(t), serial});
                }
                for (int i = 0; i < give; ++i) {
                    HandedOut h{};
                    {
                        std::lock_guard<std::mutex> g(lock);
                        if (live.empty()) break;
                        size_t at = random() % live.size();
                        h = live[at];
                        live[at] = live.back();
                        live.pop_back();
                    }
                    freeOne(h);
                }
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(InterleavedPool::slotsOutsideBlocks(), live.size());
    for (const HandedOut& h : live) freeOne(h);  // on this thread, after their makers ended
    InterleavedPool::flushThisThread();
    EXPECT_EQ(overwritten.load(), 0);
    EXPECT_EQ(InterleavedPool::slotsOutsideBlocks(), 0u);
    EXPECT_LE(InterleavedPool::blocksHeld(), InterleavedPool::kKeptEmptyBlocks);
}

}  // namespace
