/*
 * Finds strict subclasses, direct or not, by climbing each listed class's superclass chain.
 */
#include "Support/KZTSubclasses.h"

bool KZTIsSubclassOfClass(Class cls, Class ancestor) {
    if (!cls || !ancestor || cls == ancestor) return false;
    for (Class c = objc::class_getSuperclass(cls); c; c = objc::class_getSuperclass(c))
        if (c == ancestor) return true;
    return false;
}

std::vector<Class> KZTSubclassesOfClass(Class cls) {
    std::vector<Class> out;
    if (!cls) return out;
    // Metaclasses are skipped because their superclass chains end at the root class, so they would
    // pass as its subclasses.
    for (Class c : objc::objc_getClassList())
        if (!objc::class_isMetaClass(c) && KZTIsSubclassOfClass(c, cls)) out.push_back(c);
    return out;
}
