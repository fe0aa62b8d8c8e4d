/*
 * Small stateless helpers for the bar encoders: pointer-text identifiers, a system version check,
 * and message sends that first make sure the object answers.
 */
#include "Encoders/Bars/KZTBarEncoders.h"

#include "Foundation/NSObject+Foundation.h"
#include "Foundation/NSProcessInfo.h"

namespace kzt::bars {

Ref<NSString> identifierOf(id object) { return object ? NSStr(objc::pointerText(object)) : nullptr; }

Ref<NSArray> identifiersOf(const Ref<NSArray>& objects) {
    if (!objects || objects->count() == 0) return nullptr;
    NSArray::Items ids;
    ids.reserve(objects->count());
    for (auto& o : *objects) ids.emplace_back(identifierOf(o.get()));
    return NSArray::arrayWithVector(std::move(ids));
}

bool responds(id object, SEL selector) { return object && objc::send(object, NSObject::sel::respondsToSelector, selector); }

bool systemIsAtLeast15() {
    return NSProcessInfo::processInfo()->isOperatingSystemAtLeastVersion(NSOperatingSystemVersion{15, 0, 0});
}

Ref<NSObject> sendIfAnswered(id object, const char* selectorName) {
    SEL selector = objc::sel_registerName(selectorName);
    if (!responds(object, selector)) return nullptr;
    objc::IMP imp = objc::class_getMethodImplementation(objc::object_getClass(object), selector);
    // The message below is sent with an empty argument list, so an implementation that declares
    // arguments is turned away with nil, as is a missing one.
    if (!imp || !imp->argTypes.empty()) return nullptr;
    return objc::ref_cast<NSObject>(objc::performSelector(object, selector, {}));
}

}  // namespace kzt::bars
