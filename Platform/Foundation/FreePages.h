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
