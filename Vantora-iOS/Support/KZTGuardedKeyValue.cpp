/*
 * Probes objects and classes by name at run time, so that absence becomes a return value.
 */
#include "Support/KZTGuardedKeyValue.h"

#include "Foundation/NSError.h"
#include "Foundation/NSLog.h"

Ref<NSObject> KZTGuardedValueForKey(id object, NSString* key) {
    if (!object || !key) return nullptr;
    try {
        return objc::send(object, NSObject::sel::valueForKey, key);
    } catch (const objc::Exception&) {
        // Any Objective-C exception ends here, one raised inside a getter as well as an undefined
        // key.
        return nullptr;
    }
}

bool KZTToolkitAnswers(Class cls, const char* name, const char* what) {
    if (objc::class_respondsToSelector(cls, objc::sel_registerName(name))) return true;
    NSLog("[Vantora] %s: the toolkit has no %s, not hooked", what, name);
    return false;
}
