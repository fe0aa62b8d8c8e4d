// Untyped calls through the runtime, for key-value coding, target-action and the like.
#pragma once

#include <initializer_list>
#include <span>

#include "objc/NSObject.h"

namespace objc {

// Sends sel to target with object arguments: numbers and value boxes are unboxed for scalar and
// structure parameters, and the result is boxed (nil for void). Raises for an unknown selector.
Ref<objc_object> performSelector(id target, SEL sel, std::span<const id> args);
Ref<objc_object> performSelector(id target, SEL sel, std::initializer_list<id> args);
// The number of arguments the target's method for sel takes, or -1 when it has none.
int argumentCount(id target, SEL sel);

}  // namespace objc
