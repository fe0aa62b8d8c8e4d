#include "objc/NSObject.h"

#include <functional>

namespace objc {

Ref<objc_object> allocInstance(Class cls) {
    return sendNamed<Ref<objc_object>>(cls, NSObject::sel::alloc.sel());
}

Ref<objc_object> newInstance(Class cls) { return sendNamed<Ref<objc_object>>(cls, NSObject::sel::new_.sel()); }

}  // namespace objc

static objc_object* makeNSObject() { return new NSObject(); }

Class NSObject::class_() {
    static std::atomic<Class> slot{nullptr};
    if (Class c = slot.load(std::memory_order_acquire)) return c;
    static const objc::ClassSpec spec{"NSObject", nullptr, &makeNSObject, [](Class cls) {
        using S = NSObject::sel;
        // Class side. +alloc makes the C++ object of the receiving class (a +1 result).
        objc::addClassMethod(cls, S::alloc, [](Class self) -> Ref<NSObject> {
            if (!self->factory) objc::raise("NSInvalidArgumentException",
                                            std::string("+[") + self->name + " alloc]: class cannot be instantiated");
            objc_object* o = self->factory();
            o->isa = self;
            return Ref<NSObject>::adopt(static_cast<NSObject*>(o));
        });
        objc::addClassMethod(cls, S::new_, [](Class self) -> Ref<NSObject> {
            Ref<NSObject> o = objc::send(static_cast<id>(self), S::alloc);
            return objc::send(o.get(), S::init);
        });
        objc::addClassMethod(cls, S::isSubclassOfClass,
                             [](Class self, Class c) { return objc::class_isSubclassOf(self, c); });
        objc::addClassMethod(cls, S::instancesRespondToSelector,
                             [](Class self, SEL s) { return objc::class_respondsToSelector(self, s); });
        objc::addClassMethod(cls, S::conformsToProtocol,
                             [](Class self, objc::Protocol* p) { return objc::class_conformsToProtocol(self, p); });
        objc::addClassMethod(cls, S::class_, [](Class self) { return self; });
        objc::addClassMethod(cls, S::superclass, [](Class self) { return self->superclass; });

        // Instance side (class objects answer these too, through the root metaclass).
        objc::addMethod(cls, S::init, [](id self) { return Ref<NSObject>(static_cast<NSObject*>(self)); });
        objc::addMethod(cls, S::dealloc, [](id self) { objc::destroyInstance(self); });
        objc::addMethod(cls, S::class_, [](id self) { return objc::object_getClass(self); });
        objc::addMethod(cls, S::superclass, [](id self) { return objc::object_getClass(self)->superclass; });
        objc::addMethod(cls, S::self, [](id self) { return self; });
        objc::addMethod(cls, S::isKindOfClass, [](id self, Class c) {
            return objc::class_isSubclassOf(objc::object_getClass(self), c);
        });
        objc::addMethod(cls, S::isMemberOfClass, [](id self, Class c) { return objc::object_getClass(self) == c; });
        objc::addMethod(cls, S::respondsToSelector, [](id self, SEL s) {
            return objc::class_respondsToSelector(objc::object_getClass(self), s);
        });
        objc::addMethod(cls, S::conformsToProtocol, [](id self, objc::Protocol* p) {
            return objc::class_conformsToProtocol(objc::object_getClass(self), p);
        });
        objc::addMethod(cls, S::hash, [](id self) {
            return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(self) >> 4);
        });
        objc::addMethod(cls, S::isEqual, [](id self, id other) { return self == other; });

        // The root protocol that other protocols extend; the root class adopts it.
        objc::class_addProtocol(cls, objc::objc_registerProtocol(
                                         "NSObject", {S::class_.sel(), S::isEqual.sel(), S::hash.sel(),
                                                      S::isKindOfClass.sel(), S::respondsToSelector.sel()}));
    }, reinterpret_cast<const void*>(&makeNSObject)};
    return objc::registerClass(slot, spec);
}

static const bool nsobjectEnqueued =
    (objc::enqueueClass(&NSObject::class_, reinterpret_cast<const void*>(&makeNSObject)), true);
