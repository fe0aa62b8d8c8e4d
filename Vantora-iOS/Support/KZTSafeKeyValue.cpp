/*
 * Reads a key path, turning only the unknown-key exception into nil.
 */
#include "Support/KZTSafeKeyValue.h"

#include "Foundation/NSError.h"

Ref<NSObject> KZTValueForKeyPathOrNil(id object, NSString* keyPath) {
    if (!object || !keyPath) return nil;
    try {
        return objc::send(object, NSObject::sel::valueForKeyPath, keyPath);
    } catch (const objc::Exception& e) {
        // Any other exception goes on to the caller unchanged.
        if (e.name != NSUnknownKeyException->utf8()) throw;
        return nil;
    }
}
