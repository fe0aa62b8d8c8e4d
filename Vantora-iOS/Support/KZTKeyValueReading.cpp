/*
 * Evaluates a key path and sorts exceptions by name into nil or failure.
 */
#include "Support/KZTKeyValueReading.h"

#include "Foundation/NSError.h"

Ref<NSObject> KZTValueForKeyPath(id object, NSString* keyPath) {
    if (!object || !keyPath) return nil;
    try {
        return objc::send(object, NSObject::sel::valueForKeyPath, keyPath);
    } catch (const objc::Exception& e) {
        if (e.name == "NSUnknownKeyException") return nil;
        // Other exceptions, such as a getter's own, reach the caller.
        throw;
    }
}
