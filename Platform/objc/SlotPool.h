// Fixed-size slots for objects made and freed by the many thousand (a notification centre's tokens),
// cheaper than malloc for them on both ends.
//
// Slots are carved from blocks of kBlockBytes, aligned to their size, so a slot's block is its
// address rounded down. Each thread keeps a short list of free slots of its own (a magazine) and a
// run of never-used slots of one block: taking and giving back a slot touch nothing else. A thread
// whose list and run are empty takes a batch from the shared blocks under the pool's lock; one whose
// list grows too long gives a batch back. A slot may be freed on any thread: it joins that thread's
// list, and from there its block. A block whose slots are all back is as new again (its slots are
// handed out in runs, without reading them), and is returned to malloc but for a few kept for the
// next batch. A thread that ends gives its list and run back.
//
// One pool per (SlotBytes, Tag): instantiate it with a tag of the user's own (a type in an unnamed
// namespace keeps the pool inside its image).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace objc {

template <size_t SlotBytes, class Tag>
class SlotPool {
public:
    static constexpr size_t kBlockBytes = 16384;

private:
    struct FreeSlot {
        FreeSlot* next;
    };
    // A block's header, at its start; its slots follow. Read and written under the pool's lock.
    struct Block {
        Block* prev;
        Block* next;
        FreeSlot* free;     // slots given back
        uint32_t carved;    // slots handed out since the block was made or last emptied
        uint32_t available; // slots in `free` and not yet carved
    };
    // Slots start at a cache line: one of 128 bytes then spans two lines, not three.
    static constexpr size_t kAlign = alignof(std::max_align_t);
    static constexpr size_t kCacheLine = 64;
    static constexpr size_t kSlotBytes = (SlotBytes + kAlign - 1) / kAlign * kAlign;
    static constexpr size_t kFirstSlot = (sizeof(Block) + kCacheLine - 1) / kCacheLine * kCacheLine;

public:
    static constexpr uint32_t kSlotsPerBlock = static_cast<uint32_t>((kBlockBytes - kFirstSlot) / kSlotBytes);
    // Slots a thread takes or gives back at once; its list holds at most twice as many.
    static constexpr uint32_t kBatch = 32;
    // Blocks with every slot free kept for the next batches (1 MiB): an app that frees a screen of
    // views and makes the next one takes its slots back from them, not from malloc's fresh pages.
    static constexpr size_t kKeptEmptyBlocks = 64;
    static_assert(SlotBytes >= sizeof(FreeSlot) && kSlotsPerBlock >= 2 * kBatch);

    static void* allocate() {
        Magazine& m = magazine;
        if (FreeSlot* s = m.head) [[likely]] {
            m.head = s->next;
            --m.count;
            return s;
        }
        if (m.next != m.end) [[likely]] {
            void* s = m.next;
            m.next += kSlotBytes;
            return s;
        }
        return allocateSlowly();
    }

    static void deallocate(void* p) noexcept {
        if (!p) return;
        Magazine& m = magazine;
        auto* s = static_cast<FreeSlot*>(p);
        if (m.state != Magazine::kActive) [[unlikely]]
            if (givenBackOrStarted(s)) return;
        s->next = m.head;
        m.head = s;
        if (++m.count > 2 * kBatch) [[unlikely]] drain(m, kBatch);
    }

    // What the pool holds, for tests and measurements: slots handed out to threads' lists or to
    // their users, and blocks taken from malloc.
    static size_t slotsOutsideBlocks() {
        Shared& sh = shared();
        std::lock_guard<std::mutex> g(sh.m);
        return sh.outside;
    }
    static size_t blocksHeld() {
        Shared& sh = shared();
        std::lock_guard<std::mutex> g(sh.m);
        return sh.blocks;
    }
    // Gives the calling thread's free slots back to their blocks (a thread that ends does so).
    static void flushThisThread() noexcept {
        Magazine& m = magazine;
        while (m.next != m.end) {  // the run's slots join the list first
            auto* s = reinterpret_cast<FreeSlot*>(m.next);
            m.next += kSlotBytes;
            s->next = m.head;
            m.head = s;
            ++m.count;
        }
        if (m.count) drain(m, m.count);
    }

private:
    struct Shared {
        std::mutex m;
        Block* withFree = nullptr;  // blocks with an available slot, doubly linked
        size_t blocks = 0;
        size_t emptyBlocks = 0;     // of `withFree`, those with every slot available
        size_t outside = 0;         // slots not available in their blocks
    };
    // Never destroyed: threads may give slots back while the process ends.
    static Shared& shared() {
        static Shared* const s = new Shared;
        return *s;
    }

    // A thread's free slots: those given back to it, and a run of slots of a block never used since
    // the block was made or last emptied (handed out without reading or writing them). Trivially
    // destructible, so that it stays readable after the thread's end has given its slots back (a
    // later destructor of the thread may still free one).
    struct Magazine {
        enum State : uint8_t { kUnused, kActive, kEnded };
        FreeSlot* head;
        char* next;  // the run [next, end)
        char* end;
        uint32_t count;  // slots in `head`'s list
        State state;
    };
    // Read at every slot taken and given back: in the initial-exec model it is one load from the
    // thread pointer, not a call to the loader's look-up (an image that keeps a pool is loaded with
    // its program, not opened later).
    static inline thread_local Magazine magazine __attribute__((tls_model("initial-exec"))){};
    // Made on a thread's first batch; its destructor ends the thread's magazine.
    struct EndOfThread {
        bool started = false;
        ~EndOfThread() {
            flushThisThread();
            magazine.state = Magazine::kEnded;
        }
    };
    static inline thread_local EndOfThread endOfThread;

    // The paths of a thread's first slot, of an empty magazine and of an ended thread, kept out of
    // allocate and deallocate: those two are inlined where tokens are made and freed, and stay a few
    // instructions long there.
    [[gnu::noinline, gnu::cold]] static void* allocateSlowly() {
        Magazine& m = magazine;
        if (m.state == Magazine::kEnded) return takeOne();
        start(m);
        refill(m);
        return allocate();
    }
    // A slot freed on a thread without an active magazine: given back to the pool once the thread
    // has ended (true), else the magazine is started and the slot joins it as on the common path.
    [[gnu::noinline, gnu::cold]] static bool givenBackOrStarted(FreeSlot* s) noexcept {
        Magazine& m = magazine;
        if (m.state == Magazine::kEnded) {
            s->next = nullptr;
            giveBack(s);
            return true;
        }
        start(m);
        return false;
    }

    static Block* blockOf(const void* p) {
        return reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kBlockBytes - 1));
    }

    static void link(Shared& sh, Block* b) {
        b->prev = nullptr;
        b->next = sh.withFree;
        if (sh.withFree) sh.withFree->prev = b;
        sh.withFree = b;
    }
    static void unlink(Shared& sh, Block* b) {
        if (b->prev) b->prev->next = b->next;
        else sh.withFree = b->next;
        if (b->next) b->next->prev = b->prev;
        b->prev = b->next = nullptr;
    }

    // A block with an available slot, under the lock (a new one when none has).
    static Block* blockWithFree(Shared& sh) {
        if (Block* b = sh.withFree) return b;
        void* memory = std::aligned_alloc(kBlockBytes, kBlockBytes);
        if (!memory) throw std::bad_alloc();
        auto* b = ::new (memory) Block{nullptr, nullptr, nullptr, 0, kSlotsPerBlock};
        ++sh.blocks;
        ++sh.emptyBlocks;
        link(sh, b);
        return b;
    }

    // Counts n slots of a block out. Call with the lock held.
    static void countOut(Shared& sh, Block* b, uint32_t n) {
        if (b->available == kSlotsPerBlock) --sh.emptyBlocks;
        b->available -= n;
        sh.outside += n;
        if (b->available == 0) unlink(sh, b);
    }

    // One slot from the shared blocks, under the lock.
    static FreeSlot* takeLocked(Shared& sh) {
        Block* b = blockWithFree(sh);
        FreeSlot* s;
        if (b->free) {
            s = b->free;
            b->free = s->next;
        } else {
            s = reinterpret_cast<FreeSlot*>(reinterpret_cast<char*>(b) + kFirstSlot + b->carved++ * kSlotBytes);
        }
        countOut(sh, b, 1);
        return s;
    }

    // A thread's first use: its end will give its slots back.
    static void start(Magazine& m) {
        if (m.state != Magazine::kUnused) return;
        endOfThread.started = true;  // made now (the thread's first use of it), destroyed at its end
        m.state = Magazine::kActive;
    }

    // Fills the thread's list: the slots a block was given back, or else a run of its unused ones.
    static void refill(Magazine& m) {
        Shared& sh = shared();
        std::lock_guard<std::mutex> g(sh.m);
        Block* b = blockWithFree(sh);
        uint32_t n = 0;
        if (b->free) {
            while (b->free && n < kBatch) {
                FreeSlot* s = b->free;
                b->free = s->next;
                s->next = m.head;
                m.head = s;
                ++n;
            }
            m.count += n;
        } else {
            n = std::min(kBatch, kSlotsPerBlock - b->carved);
            m.next = reinterpret_cast<char*>(b) + kFirstSlot + b->carved * kSlotBytes;
            m.end = m.next + n * kSlotBytes;
            b->carved += n;
        }
        countOut(sh, b, n);
    }

    static void* takeOne() {
        Shared& sh = shared();
        std::lock_guard<std::mutex> g(sh.m);
        return takeLocked(sh);
    }

    // Gives a chain of slots back to their blocks; blocks left with every slot free beyond the few
    // kept go back to malloc, once the lock is let go.
    static void giveBack(FreeSlot* chain) noexcept {
        Shared& sh = shared();
        Block* emptied = nullptr;  // chained through `next`
        {
            std::lock_guard<std::mutex> g(sh.m);
            while (chain) {
                FreeSlot* s = chain;
                chain = s->next;
                Block* b = blockOf(s);
                s->next = b->free;
                b->free = s;
                --sh.outside;
                if (b->available++ == 0) link(sh, b);
                if (b->available < kSlotsPerBlock) continue;
                // Every slot back: the block is as new, and its slots are handed out in runs again.
                b->free = nullptr;
                b->carved = 0;
                if (sh.emptyBlocks < kKeptEmptyBlocks) {
                    ++sh.emptyBlocks;
                    continue;
                }
                unlink(sh, b);
                --sh.blocks;
                b->next = emptied;
                emptied = b;
            }
        }
        while (emptied) {
            Block* b = emptied;
            emptied = b->next;
            std::free(b);
        }
    }

    // Gives the first n slots of the thread's list back.
    [[gnu::noinline]] static void drain(Magazine& m, uint32_t n) noexcept {
        FreeSlot* chain = m.head;
        FreeSlot* last = chain;
        for (uint32_t i = 1; i < n; ++i) last = last->next;
        m.head = last->next;
        m.count -= n;
        last->next = nullptr;
        giveBack(chain);
    }
};

}  // namespace objc
