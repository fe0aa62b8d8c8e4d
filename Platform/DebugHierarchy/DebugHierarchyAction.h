// The actions of a request. An action object of the document names its class ("actionClass"); the
// service makes an instance of that class, which must be one of the classes below:
//
//   DebugHierarchyResetAction            forgets the objects found so far
//   DebugHierarchyPropertyAction         reports properties of the objects that pass its filters
//   DebugHierarchyPropertyActionLegacyV1 the same, under the older name (answered alike)
#pragma once

#include <string>
#include <vector>

#include "DebugHierarchy/DebugHierarchyFoundation.h"

namespace dbg {
class RequestRun;

// A list filter: no list passes everything; a list passes its members, or with `exclusive` every
// string but its members.
struct NameFilter {
    bool any = true;
    bool exclusive = false;
    std::vector<std::string> names;
    bool passes(std::string_view name) const;
};

// How a property's options are compared with the action's "options".
enum class OptionsComparison : long {
    Ignore = 0,    // every property passes
    Equal = 1,     // the property's options equal the action's
    AnyBit = 2,    // they share at least one bit
    AllBits = 3,   // the property has every bit of the action's
};

// The filters of a property action.
struct PropertyFilter {
    NameFilter objectIdentifiers;  // by "objectID"
    NameFilter types;              // by class name: the object is of a named class or a subclass
    NameFilter exactTypes;         // by class name: the object's own class is named
    NameFilter propertyNames;
    unsigned options = 0;
    OptionsComparison optionsComparison = OptionsComparison::Ignore;
    unsigned visibility = 15;      // mask over the objects' DBGVisibility bits
    bool passesOptions(unsigned propertyOptions) const;
};
}  // namespace dbg

class OBJC_EXPORT DebugHierarchyAction : public NSObject {
    OBJC_CLASS(DebugHierarchyAction, NSObject)
public:
    struct sel : NSObject::sel {
        // Class method: the action of a document's action object, of the class that it names; nil and
        // an error when the class is unknown or a key has the wrong type.
        static inline const objc::Sel<Ref<DebugHierarchyAction>(NSDictionary*, Ref<NSError>*)> actionWithDictionary_error{
            "actionWithDictionary:error:"};
        static inline const objc::Sel<Ref<DebugHierarchyAction>(NSDictionary*, Ref<NSError>*)> initWithDictionary_error{
            "initWithDictionary:error:"};
        // Does the action's work in the run of a request (sent by the hub, which knows the run).
        static inline const objc::Sel<void(dbg::RequestRun*)> performInRun{"performInRun:"};
    };

    static Ref<DebugHierarchyAction> actionWithDictionary(NSDictionary* d, Ref<NSError>* error) {
        return objc::send(class_(), sel::actionWithDictionary_error, d, error);
    }
};

class OBJC_EXPORT DebugHierarchyResetAction : public DebugHierarchyAction {
    OBJC_CLASS(DebugHierarchyResetAction, DebugHierarchyAction)
};

class OBJC_EXPORT DebugHierarchyPropertyAction : public DebugHierarchyAction {
    OBJC_CLASS(DebugHierarchyPropertyAction, DebugHierarchyAction)
public:
    struct sel : DebugHierarchyAction::sel {
        static inline const objc::Sel<const dbg::PropertyFilter*()> filter{"filter"};
    };
    const dbg::PropertyFilter* filter() { return objc::send(this, sel::filter); }

private:
    dbg::PropertyFilter filter_;
};

class OBJC_EXPORT DebugHierarchyPropertyActionLegacyV1 : public DebugHierarchyPropertyAction {
    OBJC_CLASS(DebugHierarchyPropertyActionLegacyV1, DebugHierarchyPropertyAction)
};
