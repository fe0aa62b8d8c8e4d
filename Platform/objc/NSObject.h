// NSObject, the root class, with the messages every object answers. Foundation adds the messages
// that need its value classes (description, key-value coding, copying, performSelector).
#pragma once

#include "objc/runtime.h"

class NSString;
class NSException;

class OBJC_EXPORT NSObject : public objc_object {
    OBJC_CLASS(NSObject, objc_object)
public:
    struct sel {
        static inline const objc::Sel<Ref<NSObject>()> alloc{"alloc"};
        static inline const objc::Sel<Ref<NSObject>()> new_{"new"};
        static inline const objc::Sel<Ref<NSObject>()> init{"init"};
        static inline const objc::Sel<void()> dealloc{"dealloc"};
        static inline const objc::Sel<Class()> class_{"class"};
        static inline const objc::Sel<Class()> superclass{"superclass"};
        static inline const objc::Sel<id()> self{"self"};
        static inline const objc::Sel<bool(Class)> isKindOfClass{"isKindOfClass:"};
        static inline const objc::Sel<bool(Class)> isMemberOfClass{"isMemberOfClass:"};
        static inline const objc::Sel<bool(Class)> isSubclassOfClass{"isSubclassOfClass:"};
        static inline const objc::Sel<bool(SEL)> respondsToSelector{"respondsToSelector:"};
        static inline const objc::Sel<bool(SEL)> instancesRespondToSelector{"instancesRespondToSelector:"};
        static inline const objc::Sel<bool(objc::Protocol*)> conformsToProtocol{"conformsToProtocol:"};
        static inline const objc::Sel<unsigned long()> hash{"hash"};
        static inline const objc::Sel<bool(id)> isEqual{"isEqual:"};
        static inline const objc::Sel<void(SEL)> doesNotRecognizeSelector{"doesNotRecognizeSelector:"};
        // Answered once Foundation is loaded.
        static inline const objc::Sel<Ref<NSString>()> description{"description"};
        static inline const objc::Sel<Ref<NSString>()> debugDescription{"debugDescription"};
        static inline const objc::Sel<Ref<NSObject>()> copy{"copy"};
        static inline const objc::Sel<Ref<NSObject>()> mutableCopy{"mutableCopy"};
        static inline const objc::Sel<Ref<NSObject>(NSString*)> valueForKey{"valueForKey:"};
        static inline const objc::Sel<Ref<NSObject>(NSString*)> valueForKeyPath{"valueForKeyPath:"};
        static inline const objc::Sel<void(id, NSString*)> setValue_forKey{"setValue:forKey:"};
        static inline const objc::Sel<Ref<NSObject>(NSString*)> valueForUndefinedKey{"valueForUndefinedKey:"};
        static inline const objc::Sel<void(id, NSString*)> setValue_forUndefinedKey{"setValue:forUndefinedKey:"};
    };

    // C++ faces of the messages above; each is one send through the runtime.
    Ref<NSObject> init() { return objc::send(this, sel::init); }
    Class klass() { return objc::send(this, sel::class_); }
    bool isKindOfClass(Class c) { return objc::send(this, sel::isKindOfClass, c); }
    bool isMemberOfClass(Class c) { return objc::send(this, sel::isMemberOfClass, c); }
    bool respondsToSelector(SEL s) { return objc::send(this, sel::respondsToSelector, s); }
    bool conformsToProtocol(objc::Protocol* p) { return objc::send(this, sel::conformsToProtocol, p); }
    unsigned long hash() { return objc::send(this, sel::hash); }
    bool isEqual(const Ref<objc_object>& other) { return objc::send(this, sel::isEqual, other); }
    // Defined by Foundation.
    Ref<NSString> description();
    Ref<NSObject> copy();
    Ref<NSObject> mutableCopy();
    Ref<NSObject> valueForKey(const Ref<NSString>& key);
    Ref<NSObject> valueForKeyPath(const Ref<NSString>& keyPath);
    void setValueForKey(const Ref<objc_object>& value, const Ref<NSString>& key);
};

namespace objc {
// Frees an object whose dealloc has run: clears weak references and associated objects, then
// runs the C++ destructors. NSObject's dealloc ends here.
OBJC_EXPORT void destroyInstance(objc_object* obj);

// Kind tests on any object pointer.
inline bool isKindOf(id obj, Class c) { return obj && class_isSubclassOf(obj->isa, c); }
template <class T>
bool isKindOf(id obj) { return isKindOf(obj, T::class_()); }
}  // namespace objc
