// What the service asks of the library that knows the toolkit's objects (the support library,
// libViewDebuggerSupport.dylib): which objects the live process holds, and which properties each
// class has and how to read them. The support library registers one provider when it is opened; the
// service without a provider knows no object and answers empty hierarchies.
#pragma once

#include <vector>

#include "DebugHierarchy/DebugHierarchyFoundation.h"

namespace dbg {

// One object found in the live process, with its place in the hierarchy.
struct DiscoveredObject {
    Ref<objc_object> object;
    NSString* group = nullptr;   // one of the DBGGroup constants
    Ref<objc_object> parent;     // the object it belongs under (superview, superlayer, ...); nil at the top
    Ref<objc_object> layer;      // a view's layer; nil for other objects
    unsigned visibility = DBGVisibilityShown;
};

// One property of the instances of a class.
struct PropertyDefinition {
    NSString* name = nullptr;
    NSString* runtimeType = nullptr;  // nil for object references
    NSString* logicalType = nullptr;
    NSString* format = nullptr;
    unsigned options = 0;             // DBGPropertyOptions
    // Reads the value from an instance (of the declaring class or a subclass); nil for none.
    Ref<NSObject> (*read)(id object) = nullptr;
};

class OBJC_EXPORT ObjectProvider {
public:
    virtual ~ObjectProvider();
    // Every object of the live process that the provider describes, each once, a parent before the
    // objects that belong under it.
    virtual std::vector<DiscoveredObject> discoverObjects() = 0;
    // The properties that the class itself declares (not those of its superclasses), in order.
    virtual const std::vector<PropertyDefinition>& propertiesDeclaredBy(Class cls) = 0;
};

// Registers the provider (kept for the life of the process; a later registration replaces it).
OBJC_EXPORT void registerObjectProvider(ObjectProvider* provider);
OBJC_EXPORT ObjectProvider* registeredObjectProvider();

}  // namespace dbg
