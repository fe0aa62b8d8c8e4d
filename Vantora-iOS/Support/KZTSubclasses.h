// Class-list helpers of the load steps: the strict subclasses of a class, and the ancestor test.
//
// KZTSubclassesOfClass walks the runtime's class list once, in its order, into a growable list, so
// that a class registered while the walk runs cannot overrun a buffer sized by an earlier count.
#pragma once

#include <vector>

#include "objc/runtime.h"

// The classes of which `cls` is a proper ancestor, in the runtime's class-list order.
OBJC_EXPORT std::vector<Class> KZTSubclassesOfClass(Class cls);
// YES when `ancestor` is a proper ancestor of `cls` (NO for the same class).
OBJC_EXPORT bool KZTIsSubclassOfClass(Class cls, Class ancestor);
