// A screen that goes gives the pages it freed back to the system.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "support/TestNames.h"

namespace {

void* volatile gSink;

// How many of the whole pages inside [p, p + bytes) are resident.
size_t residentPages(uintptr_t p, size_t bytes) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t first = (p + page - 1) & ~(page - 1);
    uintptr_t end = (p + bytes) & ~(page - 1);
    if (end <= first) return 0;
    std::vector<unsigned char> flags((end - first) / page);
    if (mincore(reinterpret_cast<void*>(first), end - first, flags.data()) != 0) return 0;
    size_t n = 0;
    for (unsigned char f : flags) n += f & 1;
    return n;
}

// A frame-sized block freed inside the heap (a small block made after it keeps it from the heap's
// top), resident until the heap's free pages are given back.
class FreedFrame {
public:
    static constexpr size_t kBytes = 4u << 20;
    FreedFrame() {
        // A mapped block of twice the size freed first: the allocator then takes frame-sized blocks
        // from its heap, as it does once a process has drawn a few frames.
        void* large = std::malloc(2 * kBytes);
        std::memset(large, 1, 2 * kBytes);
        gSink = large;
        std::free(large);
        void* frame = std::malloc(kBytes);
        std::memset(frame, 1, kBytes);
        frame_ = reinterpret_cast<uintptr_t>(frame);  // an address to look at once freed, never used
        // Small blocks until one stands after the frame (the first may reuse freed ones before it).
        for (int i = 0; i < 100000 && (pins_.empty() || reinterpret_cast<uintptr_t>(pins_.back()) < frame_); ++i)
            pins_.push_back(std::malloc(200));
        std::free(frame);
    }
    ~FreedFrame() {
        for (void* p : pins_) std::free(p);
    }
    size_t residentPages() const { return ::residentPages(frame_, kBytes); }
    static size_t pages() { return kBytes / static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

private:
    uintptr_t frame_ = 0;
    std::vector<void*> pins_;
};

struct GoingCase {
    const char* what;
    bool viewShown;
    bool givesPagesBack;
};

class ControllerGoing : public ::testing::TestWithParam<GoingCase> {};

// A screen that goes gives back what its views and their bitmaps freed, once the main run loop has run
// what its going set off; a controller that never made its view sets nothing off, so making and
// dropping controllers costs no pass over the allocator.
TEST_P(ControllerGoing, GivesTheHeapsFreePagesBackWhenItsViewWasMade) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own pages";
#endif
    const GoingCase& c = GetParam();
    objc::clock::VirtualScope virtualTime;
    objc::runloop::runFor(2);  // what earlier controllers set off
    FreedFrame freed;
    size_t before = freed.residentPages();
    if (before < FreedFrame::pages() / 2) GTEST_SKIP() << "the freed block did not stay resident in the heap";
    {
        Ref<UIViewController> screen = UIViewController::new_();
        if (c.viewShown) {
            EXPECT_TRUE(screen->view());
        }
    }
    objc::runloop::runFor(2);
    if (c.givesPagesBack) EXPECT_LT(freed.residentPages(), FreedFrame::pages() / 8) << "the freed frame's pages are still resident";
    else EXPECT_EQ(freed.residentPages(), before);
}

const GoingCase kGoingCases[] = {
    {"a screen whose view was made", true, true},
    {"a controller that never made its view", false, false},
};
INSTANTIATE_TEST_SUITE_P(Table, ControllerGoing, ::testing::ValuesIn(kGoingCases), test_support::NameFromWhat());

}  // namespace
