/*
 * Gives the root class its behaviour: the Impl functions are the method bodies, and the block at
 * the end enters them in the class's method table and adds the root protocol. Creation goes by
 * messages: newInstance sends new, whose body sends alloc and then init, so a subclass can
 * override either step. Teardown ends in dealloc, which hands the object to the runtime.
 */
#include "objc/NSObject.h"

namespace objc {

Ref<objc_object> allocInstance(Class cls) {
    return sendNamed<Ref<objc_object>>(cls, NSObject::sel::alloc.sel());
}

Ref<objc_object> newInstance(Class cls) { return sendNamed<Ref<objc_object>>(cls, NSObject::sel::new_.sel()); }

}  // namespace objc

// The root class's methods. Class objects answer the instance side too (the root metaclass's
// superclass is the root class), so the instance bodies take id, not NSObject*.
struct NSObject::Impl {
    // Class side. +alloc makes the C++ object of the receiving class (a +1 result).
    static Ref<NSObject> alloc(Class self) {
        if (!self->factory)
            objc::raise("NSInvalidArgumentException",
                        std::string("+[") + self->name + " alloc]: class cannot be instantiated");
        objc_object* o = self->factory();
        // The factory takes no argument, so it is not told which class is receiving; isa records
        // it here.
        o->isa = self;
        // A new object starts with a count of 1, which adopt takes over; a Ref built from the raw
        // pointer would raise it to 2 and leak the object.
        return Ref<NSObject>::adopt(static_cast<NSObject*>(o));
    }
    static Ref<NSObject> new_(Class self) {
        // The local owns the object while init runs. With the root init the count goes from 1 to 2
        // for the returned Ref, then back to 1 when the local ends.
        Ref<NSObject> o = objc::send(static_cast<id>(self), sel::alloc);
        return objc::send(o.get(), sel::init);
    }
    static bool isSubclassOfClass(Class self, Class c) { return objc::class_isSubclassOf(self, c); }
    static bool instancesRespondToSelector(Class self, SEL s) { return objc::class_respondsToSelector(self, s); }
    static bool classConformsToProtocol(Class self, objc::Protocol* p) {
        return objc::class_conformsToProtocol(self, p);
    }
    // The instance body would answer the metaclass here, since that is a class object's isa.
    static Class classClass(Class self) { return self; }
    static Class classSuperclass(Class self) { return self->superclass; }

    // Instance side.
    static Ref<NSObject> init(id self) { return Ref<NSObject>(static_cast<NSObject*>(self)); }
    static void dealloc(id self) { objc::destroyInstance(self); }
    static Class class_(id self) { return objc::object_getClass(self); }
    static Class superclass(id self) { return objc::object_getClass(self)->superclass; }
    static id self(id self) { return self; }
    static bool isKindOfClass(id self, Class c) { return objc::class_isSubclassOf(objc::object_getClass(self), c); }
    static bool isMemberOfClass(id self, Class c) { return objc::object_getClass(self) == c; }
    static bool respondsToSelector(id self, SEL s) {
        return objc::class_respondsToSelector(objc::object_getClass(self), s);
    }
    static bool conformsToProtocol(id self, objc::Protocol* p) {
        return objc::class_conformsToProtocol(objc::object_getClass(self), p);
    }
    // Follows identity, as isEqual does: 0x1010 gives 0x101. A subclass that compares by value
    // must override both, or equal objects would hash differently.
    static unsigned long hash(id self) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(self) >> 4); }
    static bool isEqual(id self, id other) { return self == other; }
};

OBJC_ROOT_IMPLEMENTATION(NSObject) {
    // The classMethod entries name their selector by hand because the instance bodies already use
    // those C++ names.
    objc::methods(cls, {
        OBJC_CLASS_METHOD(alloc),
        OBJC_CLASS_METHOD(new_),
        OBJC_CLASS_METHOD(isSubclassOfClass),
        OBJC_CLASS_METHOD(instancesRespondToSelector),
        objc::classMethod<&Impl::classConformsToProtocol>(sel::conformsToProtocol),
        objc::classMethod<&Impl::classClass>(sel::class_),
        objc::classMethod<&Impl::classSuperclass>(sel::superclass),

        OBJC_METHOD(init),
        OBJC_METHOD(dealloc),
        OBJC_METHOD(class_),
        OBJC_METHOD(superclass),
        OBJC_METHOD(self),
        OBJC_METHOD(isKindOfClass),
        OBJC_METHOD(isMemberOfClass),
        OBJC_METHOD(respondsToSelector),
        OBJC_METHOD(conformsToProtocol),
        OBJC_METHOD(hash),
        OBJC_METHOD(isEqual),
    });
    // The root protocol that other protocols extend; the root class adopts it.
    objc::class_addProtocol(cls, objc::objc_registerProtocol("NSObject", {sel::class_.sel(), sel::isEqual.sel(),
                                                                          sel::hash.sel(), sel::isKindOfClass.sel(),
                                                                          sel::respondsToSelector.sel()}));
}
