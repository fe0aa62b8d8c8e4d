/*
 * Patches a private appearance class at run time so that its new objects register themselves as
 * they are initialised. Nothing happens to that class until hook is called; registering this
 * file's own class only makes hook and the description methods available. The replaced init and
 * its replacement are linked by one static slot.
 */
#include "UIBarItemProxyAppearanceHook.h"

#include "KZT_Swizzle.h"
#include "NSObject+KZT.h"

namespace {
using PS = KZTObjectProtocol::sel;
}

struct UIBarItemProxyAppearanceHook::Impl {
    // Filled by hook with the implementation that init reached before; proxyInit needs it to
    // finish the initialisation.
    static inline objc::Imp<Ref<NSObject>()> previousInit;

    // The proxy registers for the dump before the platform's initialiser runs.
    static Ref<NSObject> proxyInit(id self) {
        kzt_setUpObservation(self);
        return previousInit(self, NSObject::sel::init);
    }

    static Ref<NSArray> kzt_propertyDescriptions(Class) { return NSArray::array(); }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class, NSString*, id) { return nil; }

    static bool hook(Class) {
        Class proxy = objc::objc_getClass("_UIBarItemAppearance");
        // Leaves before the installed flag is touched, so a later call can still install the hook
        // once the class exists.
        if (!proxy) return NO;
        // Installed once: a second replacement would make the first its own previous body.
        static bool installed = false;
        if (installed) return YES;
        installed = true;
        previousInit = KZTReplaceMethod<&Impl::proxyInit>(proxy, NSObject::sel::init);
        // The proxy class gets the same two bodies as this class, so both answer with an empty
        // list and nil values.
        objc::methods(proxy, {
            objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
            objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
        });
        return YES;
    }
};

OBJC_IMPLEMENTATION(UIBarItemProxyAppearanceHook) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(hook),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
