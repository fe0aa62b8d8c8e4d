// Reading the private state of platform objects by key-value coding without letting a missing key
// end the capture: the value at the key path, or nil when an object on the way does not know its
// key (the platform raises an unknown-key exception there).
#pragma once

#include "Foundation/NSString.h"
#include "objc/NSObject.h"

OBJC_EXPORT Ref<NSObject> KZTValueForKeyPathOrNil(id object, NSString* keyPath);
