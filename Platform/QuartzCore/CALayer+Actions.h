// What a layer's property change asks for its action. A layer whose class asks as the layer class
// does, with no actions of its own, finds one only through its delegate's actionForLayer:forKey:.
// A framework whose delegates' implementation of that message answers nil for every layer and key
// (the views': their animations do not go through layer actions) declares it here: a change of such
// a layer then skips asking, and boxes no old value for it. A delegate class that overrides the
// message, a layer class that overrides actionForKey:, or a replaced implementation is asked as
// before.
#pragma once

#include "objc/runtime.h"

namespace quartzcore {

// The implementation (as registered) known to answer nil; any thread, once at set-up.
OBJC_EXPORT void setActionlessDelegateAnswer(IMP imp);

}  // namespace quartzcore
