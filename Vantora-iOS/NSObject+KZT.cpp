/*
 * Lets an object answer the dump notification, and tells whether an object's class has its own
 * implementation of a method. Setting up observation creates one notification token per object and
 * keeps it as an associated object under the getter's selector. When the notification arrives, the
 * object is sent kzt_dump, which passes it on to the dumper that the notification carries.
 */
#include "NSObject+KZT.h"

#include "Foundation/NSError.h"
#include "Foundation/NSNotification.h"
#include "KZTNotifications.h"

using S = NSObject_KZT::sel;

namespace {

[[noreturn]] void reportMissing(const char* condition) {
    // The method is named by hand, since __func__ would give the name of this helper. As the
    // function is marked noreturn, the handler must not come back.
    NSAssertionHandler::currentHandler()->handleFailureInFunction(
        "+[NSObject(KZT) checkIfObject:overridesSelector:comparingToClass:]", __FILE__, __LINE__,
        NSString::stringWithFormat("Invalid parameter not satisfying: %@", NSStr(condition)));
}

}  // namespace

bool KZTHasObserver(id object, SEL getterKey) {
    // Only looks, and never creates a token, unlike KZTObserverFor with the same key.
    return object && objc::objc_getAssociatedObject(object, getterKey);
}

Ref<NSObject> KZTObserverFor(id object, SEL getterKey, NSString* name, KZTObserverAction action) {
    if (!object) return nil;
    // A second call with the same key returns the first token; its name and action are ignored, so
    // one getter key must stand for one notification.
    if (Ref<objc_object> token = objc::objc_getAssociatedObject(object, getterKey))
        return objc::ref_cast<NSObject>(std::move(token));
    // The notification center keeps the block, so a strong reference in it would keep the object
    // alive. The weak one is locked for each notification: a living object is held while the
    // action runs, and one that is gone is skipped.
    Weak<objc_object> weakObject(object);
    Ref<NSObject> token = NSNotificationCenter::defaultCenter()->addObserverForName(
        name, nil, nil, [weakObject, action = std::move(action)](NSNotification* note) {
            if (Ref<objc_object> strong = weakObject.lock()) action(strong.get(), note);
        });
    objc::objc_setAssociatedObject(object, getterKey, token, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    return token;
}

bool KZTCheckIfObjectOverridesSelector(id object, SEL selector, Class referenceClass) {
    return objc::send(NSObject::class_(), S::checkIfObject_overridesSelector_comparingToClass, object, selector,
                      referenceClass);
}

struct NSObject_KZT::Impl {
    static void kzt_setUpObservation(id self) {
        // The key checked here must be the one kzt_dumpObserver stores under, or the check would
        // never find the token.
        if (!KZTHasObserver(self, S::kzt_dumpObserver)) objc::send(self, S::kzt_dumpObserver);
    }

    static Ref<NSObject> kzt_dumpObserver(id self) {
        return KZTObserverFor(self, S::kzt_dumpObserver, KZTDumpTriggeredNotification,
                              [](id object, NSNotification* note) { objc::send(object, S::kzt_dump, note); });
    }

    // The notification's object is the supplementary dumper, which answers serialize:; a
    // notification without an object records nothing.
    static void kzt_dump(id self, NSNotification* note) {
        if (!note) return;
        objc::send(note->object(), S::serialize, self);
    }

    static Ref<NSString> kzt_id(id self) { return NSStr(objc::pointerText(self)); }

    static bool kzt_shouldSkipSerialization(id) { return NO; }

    static bool checkIfObject_overridesSelector_comparingToClass(Class, id object, SEL selector, Class referenceClass) {
        Class objectClass = objc::object_getClass(object);
        // The same class cannot override itself, so this answers before the selector is looked up,
        // even for one the class lacks.
        if (objectClass == referenceClass) return NO;
        objc::Method objectMethod = objc::class_getInstanceMethod(objectClass, selector);
        objc::Method referenceMethod = objc::class_getInstanceMethod(referenceClass, selector);
        if (!objectMethod) reportMissing("objectMethod");
        if (!referenceMethod) reportMissing("referenceMethod");
        // The lookup also searches superclasses, so an inherited method yields the same
        // implementation and the answer is NO. If B derives from A and only A implements the
        // selector, comparing a B with A gives NO; once B implements it too, YES.
        return objc::method_getImplementation(objectMethod) !=
               objc::method_getImplementation(referenceMethod);
    }
};

OBJC_CATEGORY(NSObject, KZT) {
    using Impl = NSObject_KZT::Impl;
    using sel = NSObject_KZT::sel;
    objc::methods(cls, {
        OBJC_METHOD(kzt_setUpObservation),
        OBJC_METHOD(kzt_dumpObserver),
        OBJC_METHOD(kzt_dump),
        OBJC_METHOD(kzt_id),
        OBJC_METHOD(kzt_shouldSkipSerialization),
        OBJC_CLASS_METHOD(checkIfObject_overridesSelector_comparingToClass),
    });
}
