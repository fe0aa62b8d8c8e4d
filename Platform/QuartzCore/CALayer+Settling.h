// The private message a drawing after screen updates sends to the shown layers whose contents may
// still be on their way (a video's first frame being decoded): each settles them, waiting until the
// deadline (the steady clock's nanoseconds) at most. A layer class that has nothing to settle does
// not answer it.
#pragma once

#include <cstdint>

#include "objc/runtime.h"

namespace quartzcore {

inline const objc::Sel<void(int64_t)> settleContentsBefore{"_settleContentsBefore:"};

}  // namespace quartzcore
