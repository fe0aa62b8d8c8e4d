// Reading private values of platform objects by key-value coding, guarded: a key that the object does
// not answer gives nil instead of the platform's undefined-key exception, so that a capture never
// stops on a platform version without that key.
#pragma once

#include "Foundation/NSString.h"

// The value of the key path (dotted keys), nil when a key on the way is not answered.
OBJC_EXPORT Ref<NSObject> KZTValueForKeyPath(id object, NSString* keyPath);
