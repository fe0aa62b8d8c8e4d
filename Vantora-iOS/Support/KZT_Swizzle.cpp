#include "Support/KZT_Swizzle.h"

#include <string>

#include "Foundation/NSError.h"

namespace {

[[noreturn]] void reportMissing(const char* condition) {
    NSAssertionHandler::currentHandler()->handleFailureInFunction(
        "KZTReplaceMethodWithBlock", __FILE__, __LINE__,
        NSString::stringWithFormat("Invalid parameter not satisfying: %@", NSStr(condition)));
}

}  // namespace

namespace kzt::detail {

objc::Method replacementTarget(Class cls, SEL sel, bool hasBlock, const char* signature) {
    if (!hasBlock) reportMissing("block");
    objc::Method origMethod = objc::class_getInstanceMethod(cls, sel);
    if (!origMethod) reportMissing("origMethod");
    objc::IMP current = objc::method_getImplementation(origMethod);
    if (current && !objc::sameSignature(current->sig, signature)) {
        NSException::raise(NSInvalidArgumentException,
                           "KZTReplaceMethodWithBlock: -[%s %s] is implemented as %s, the replacement as %s",
                           objc::class_getName(cls), objc::sel_getName(sel), objc::demangle(current->sig),
                           objc::demangle(signature));
    }
    return origMethod;
}

objc::IMP installReplacement(Class cls, SEL sel, objc::Method origMethod, objc::IMP imp) {
    // Succeeds only when the class inherits the method: the class gets its own override and the
    // base class keeps its implementation, which is the one reached until now.
    objc::IMP inherited = objc::method_getImplementation(origMethod);
    if (objc::class_addMethod(cls, sel, imp, objc::method_getTypeEncoding(origMethod))) return inherited;
    // The class implements the method itself: exchange its implementation.
    return objc::method_setImplementation(objc::class_getOwnMethod(cls, sel), imp);
}

}  // namespace kzt::detail
