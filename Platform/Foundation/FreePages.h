// Giving the allocator's free pages back to the system.
//
// glibc keeps what large blocks leave when they are freed resident in its heap, between the small
// objects made meanwhile, until it is asked to give free pages back (malloc_trim), a pass over all
// its arenas. Whatever frees much at once (a screen that goes, pixel memory no longer kept) asks for a
// pass; the pass runs on the main thread the next time the main run loop has nothing to run, once for
// all the asks made until then, so that what the freeing set off (the views' bitmaps, the next frame)
// is freed first and a burst of frees costs one pass.
#pragma once

#include "objc/objc.h"

namespace objc::memory {

// Asks for a pass (any thread).
OBJC_EXPORT void givePagesBackWhenIdle();
// Whether a pass was asked for and has not run yet.
OBJC_EXPORT bool pagesBackPending();

}  // namespace objc::memory

// The heap in large pages.
//
// Each page the process writes for the first time costs a page fault, and on the virtual machines
// this runs on a fault costs microseconds: a screen's first drawing writes hundreds of fresh pages
// (its labels' bitmaps, the drawing's scratch memory) and spent a third of its time in faults. Where
// the system offers transparent huge pages on request, a drawing process asks for them on its heap:
// a 2 MB page costs one fault, and is cleared at memory speed. The heap then grows in steps of 32 MB
// of address space (pages become resident only as they are written), and a heap whose end moved is
// advised again the next time the process allocates pixels or its main run loop turns. What the pass above
// gives back still goes back: the system splits a large page that is partly freed.
namespace objc::memory {

// Turns it on for this process, where the system offers such pages (once; any thread). False where
// it does not.
OBJC_EXPORT bool useLargePagesForHeap();
// Advises the heap again, once turned on, when its end moved since the last call (cheap when it
// did not).
OBJC_EXPORT void adviseHeapGrowth();

}  // namespace objc::memory
