// NSObject(KZT): what every captured object answers. Registration for the dump notification, the
// answer to it, the object's identity text, the opt-out from serialisation, and the override test.
// All are runtime methods, so the extensions of subclasses override them (views skip serialisation
// without a superview; scroll views add capture-phase observers to their set-up).
#pragma once

#include <functional>

// The complete notification type: selector signatures canonicalise object pointers by their class.
#include "Foundation/NSNotification.h"

struct NSObject_KZT {
    struct sel {
        // Registers the receiver for KZTDumpTriggeredNotification unless it already is.
        static inline const objc::Sel<void()> kzt_setUpObservation{"kzt_setUpObservation"};
        // The dump observer's token, created on first use (kept under this getter's selector).
        static inline const objc::Sel<Ref<NSObject>()> kzt_dumpObserver{"kzt_dumpObserver"};
        // Hands the receiver to the notification's object (the supplementary dumper) with serialize:.
        static inline const objc::Sel<void(NSNotification*)> kzt_dump{"kzt_dump:"};
        // "%p" of the receiver: "0x" and lower-case hex.
        static inline const objc::Sel<Ref<NSString>()> kzt_id{"kzt_id"};
        static inline const objc::Sel<bool()> kzt_shouldSkipSerialization{"kzt_shouldSkipSerialization"};
        // Class operation: whether the object's class answers the selector with another
        // implementation than the reference class's.
        static inline const objc::Sel<bool(id, SEL, Class)> checkIfObject_overridesSelector_comparingToClass{
            "checkIfObject:overridesSelector:comparingToClass:"};
        // What the supplementary dumper answers: records the object passed.
        static inline const objc::Sel<void(id)> serialize{"serialize:"};
    };
    struct Impl;  // the bodies (in the .cpp)
};

// C++ faces of the messages above.
inline void kzt_setUpObservation(id object) { objc::send(object, NSObject_KZT::sel::kzt_setUpObservation); }
inline Ref<NSString> kzt_id(id object) { return objc::send(object, NSObject_KZT::sel::kzt_id); }
inline bool kzt_shouldSkipSerialization(id object) {
    return objc::send(object, NSObject_KZT::sel::kzt_shouldSkipSerialization);
}
OBJC_EXPORT bool KZTCheckIfObjectOverridesSelector(id object, SEL selector, Class referenceClass);

// The observation pattern shared by every capture observer: one block observer of the default
// centre per object and getter, for the notification `name`, any sender, no queue (it runs on the
// posting thread, inside the post). The block holds the object weakly and calls `action` with the
// object and the notification while the object lives. The centre's token is kept as the object's
// associated object under `getterKey` (retained), created once and never replaced. When the object
// is freed, its tokens are taken out of the centre (NSObject's dealloc, replaced at load), so that
// the centre keeps no observer of a freed object. Returns the token.
using KZTObserverAction = std::function<void(id object, NSNotification* notification)>;
OBJC_EXPORT Ref<NSObject> KZTObserverFor(id object, SEL getterKey, NSString* name, KZTObserverAction action);
// The same with a plain function and a context it is given (a selector constant, say): the
// observer then takes the least memory the centre allows.
using KZTObserverFunction = void (*)(id object, NSNotification* notification, const void* context);
OBJC_EXPORT Ref<NSObject> KZTObserverFor(id object, SEL getterKey, NSString* name, KZTObserverFunction function,
                                         const void* context);

// Whether the object already holds the observer of that getter (what the set-up operations test
// before they call the getter). An object that has never had an associated value is answered
// without a call.
inline bool KZTHasObserver(id object, SEL getterKey) {
    return object && (object->flags_.load(std::memory_order_relaxed) & objc::kHasAssociations) &&
           objc::objc_hasAssociatedObject(object, getterKey);
}

// The registration a getter of the pattern above makes for an object that holds none yet, without
// the getter's look at the associations: for a set-up that has just looked. The object keeps the
// token.
OBJC_EXPORT void KZTRegisterObserver(id object, SEL getterKey, NSString* name, KZTObserverFunction function,
                                     const void* context);

// A set-up operation: registers the observer of `getter` unless the object holds it. `Getter` is
// the library's own body of that getter, a KZTObserverFor of `name`, `function` and `context`: when
// the object's class answers the getter with it, the set-up registers at once, without the send
// and the getter's second look at the associations; a getter overridden or replaced is sent.
template <auto Getter>
inline void KZTSetUpObserver(id object, const objc::Sel<Ref<NSObject>()>& getter, NSString* name,
                             KZTObserverFunction function, const void* context) {
    if (KZTHasObserver(object, getter.sel())) return;
    if (objc::answersWithOwn<Getter>(object, getter)) KZTRegisterObserver(object, getter.sel(), name, function, context);
    else objc::send(object, getter);
}

// The registration for the dump notification that NSObject(KZT)'s kzt_setUpObservation does; the
// overrides of subclasses' extensions do it first.
OBJC_EXPORT void KZTSetUpDumpObservation(id object);

// While a scope lives on a thread, the objects made there are not registered for the dump: the
// library's own reference objects (the pristine appearances it compares with) are no part of the
// application's documents.
struct OBJC_EXPORT KZTUnregisteredScope {
    KZTUnregisteredScope();
    ~KZTUnregisteredScope();
    KZTUnregisteredScope(const KZTUnregisteredScope&) = delete;
    KZTUnregisteredScope& operator=(const KZTUnregisteredScope&) = delete;
};

// Takes the object's capture observers (every token KZTObserverFor keeps on it) out of the default
// centre, for an object being freed: they are not called any more from the return on, and the
// centre frees them (and their blocks) at its next sweep. The replaced dealloc calls it for every
// object that has associated objects.
OBJC_EXPORT void KZTRemoveObservers(id object);
