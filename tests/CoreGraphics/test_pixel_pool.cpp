// Freed pixel memory is kept for the next frame or image that fits it, but not for ever: a block no
// one took again within the idle time is freed, so an app that stops drawing keeps none.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <string>
#include <vector>

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGPixelPool.h"
#include "Foundation/Clock.h"
#include "Foundation/FreePages.h"
#include "Foundation/dispatch.h"
#include "Foundation/NSRunLoop.h"
#include "support/TestNames.h"

namespace {

constexpr size_t kSide = 1024;  // a 4 MB bitmap
constexpr size_t kBytes = kSide * kSide * 4;

// A bitmap context that makes its own memory, drawn into and let go.
void drawABitmap() {
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> context = CGBitmapContextCreate(nullptr, kSide, kSide, 8, 0, rgb, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    ASSERT_TRUE(context);
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 10, 10));
}

struct AgeingCase {
    const char* what;
    double takenAgainAt;  // seconds after the block was first freed; < 0: never taken again
    double lookedAt;      // seconds after the block was first freed
    size_t blocksKept;
};

const AgeingCase kAgeingCases[] = {
    {"left for less than the idle time", -1, 1.5, 1},
    {"left for the idle time", -1, 2.5, 0},
    {"taken again and freed before its time was up", 1.5, 3, 1},
    {"taken again and then left for the idle time", 1.5, 4, 0},
};

class PixelPoolAgeing : public ::testing::TestWithParam<AgeingCase> {};

TEST_P(PixelPoolAgeing, FreesBlocksNoOneTookWithinTheIdleTime) {
    const AgeingCase& c = GetParam();
    objc::clock::VirtualScope virtualTime;
    objc::runloop::runFor(3);  // what earlier tests left
    ASSERT_EQ(cg::pooledPixelBytes(), 0u);
    drawABitmap();
    EXPECT_EQ(cg::pooledPixelBytes(), kBytes);
    double now = 0;
    if (c.takenAgainAt >= 0) {
        objc::runloop::runFor(c.takenAgainAt);
        now = c.takenAgainAt;
        drawABitmap();  // served by the kept block, which is kept again
        EXPECT_EQ(cg::pooledPixelBytes(), kBytes);
    }
    objc::runloop::runFor(c.lookedAt - now);
    EXPECT_EQ(cg::pooledPixelBytes(), c.blocksKept * kBytes);
}

INSTANTIATE_TEST_SUITE_P(Table, PixelPoolAgeing, ::testing::ValuesIn(kAgeingCases), test_support::NameFromWhat());

// Blocks under the size from which the allocator maps them of their own (an encoder's output, a
// document's text) come from a heap. One freed by a worker at the heap's top goes back to the system
// when the app is idle, as what the main thread frees does.
TEST(AllocatorSettings, ALargeBlockAWorkerFreedGoesBackWhenTheAppIsIdle) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own pages";
#endif
    if (std::getenv("MALLOC_ARENA_MAX")) GTEST_SKIP() << "the environment sets the arenas";
    objc::clock::VirtualScope virtualTime;
    cg::pooledPixelBytes();  // the pool sets the allocator's thresholds when it is first used
    constexpr size_t kBlock = size_t(16) << 20;
    std::atomic<size_t> withBlock{0};
    std::atomic<bool> freed{false};
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] {
        auto* block = static_cast<char*>(std::malloc(kBlock));
        if (block) std::memset(block, 1, kBlock);
        withBlock = mallinfo2().arena;
        std::free(block);
        freed = true;
    });
    ASSERT_TRUE(objc::runloop::runUntil([&] { return freed.load(); }, 30));
    objc::memory::givePagesBackWhenIdle();
    ASSERT_TRUE(objc::runloop::runUntil([] { return !objc::memory::pagesBackPending(); }, 30));
    size_t after = mallinfo2().arena;
    EXPECT_GE(withBlock.load(), after + kBlock * 3 / 4) << "heap bytes with the block " << withBlock << ", after the pass " << after;
}


// The "THPeligible" entry of the mapping that holds the address (/proc/self/smaps): 1 where the
// mapping may be backed by huge pages, 0 where not, -1 when not found.
int largePagesEligible(const void* address) {
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return -1;
    auto at = reinterpret_cast<uintptr_t>(address);
    char line[512];
    bool inside = false;
    int eligible = -1;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long from = 0, to = 0;
        char dash = 0;
        if (std::sscanf(line, "%lx%c%lx", &from, &dash, &to) == 3 && dash == '-') {
            if (inside) break;
            inside = at >= from && at < to;
            continue;
        }
        if (inside && std::strncmp(line, "THPeligible:", 12) == 0) eligible = std::atoi(line + 12);
    }
    std::fclose(f);
    return eligible;
}

// A drawing process's heap asks for large pages: what it holds when the app allocates pixels or its
// run loop turns, and again once it shrank when idle and grew back; so do bitmaps mapped of their own.
TEST(AllocatorSettings, TheHeapAsksForLargePagesAsItGrows) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own pages";
#endif
    cg::pooledPixelBytes();  // the pool sets the allocator up when it is first used
    if (!objc::memory::useLargePagesForHeap()) GTEST_SKIP() << "the system offers no transparent huge pages";
    auto growAndLook = [](const char* when) {
        std::vector<void*> blocks;
        for (int i = 0; i < 256; ++i) blocks.push_back(std::malloc(size_t(64) << 10));  // 16 MB from the heap
        drawABitmap();
        EXPECT_EQ(largePagesEligible(blocks.back()), 1) << when << ": the heap's newest block";
        objc::runloop::runFor(0.01);
        void* after = std::malloc(size_t(64) << 10);
        EXPECT_EQ(largePagesEligible(after), 1) << when << ": a block made after the run loop turned";
        std::free(after);
        for (void* b : blocks) std::free(b);
    };
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> frame = CGBitmapContextCreate(nullptr, kSide, kSide, 8, 0, rgb, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    ASSERT_TRUE(frame);
    EXPECT_EQ(largePagesEligible(static_cast<char*>(CGBitmapContextGetData(frame)) + kBytes / 2), 1)
        << "a bitmap mapped of its own";
    growAndLook("first growth");
    objc::memory::givePagesBackWhenIdle();
    ASSERT_TRUE(objc::runloop::runUntil([] { return !objc::memory::pagesBackPending(); }, 30));
    growAndLook("grown again after the heap was trimmed");
}

}  // namespace
