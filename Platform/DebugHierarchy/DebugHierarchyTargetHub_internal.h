// Shared by the files of the service: the hub's table of known objects and the run of one request.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "DebugHierarchy/DebugHierarchyAction.h"
#include "DebugHierarchy/DebugHierarchyProvider.h"
#include "DebugHierarchy/DebugHierarchyTargetHub.h"

namespace dbg {

// An object found by a discovery, remembered between requests.
struct KnownObject {
    std::string objectID;  // "%p" of the object
    Weak<objc_object> object;
    Class cls = nullptr;
    NSString* group = nullptr;
    std::string parentID;  // empty at the top
    std::string layerID;   // a view's layer; empty for other objects
    unsigned visibility = DBGVisibilityShown;
};

struct HubTable {
    std::vector<KnownObject> objects;  // in discovery order
    void clear() { objects.clear(); }
};

// The work of one request: its objects, the values that its property actions report, and the answer.
class RequestRun {
public:
    RequestRun(HubTable& table, DebugHierarchyRequest* request);

    // The reset action: the hub forgets the objects found so far; a later action of the same request
    // finds them anew (full discovery) or finds none (known objects only).
    void reset();
    // A property action: every property that passes the filter, of every object that passes it.
    void reportProperties(const PropertyFilter& filter);
    // The answer document.
    Ref<NSDictionary> answer();

private:
    struct LiveObject {
        Ref<objc_object> object;
        const KnownObject* known;
    };
    void ensureObjects();
    void discover();
    const std::vector<const PropertyDefinition*>& propertiesOf(Class cls);
    Ref<NSDictionary> classInformation();
    Ref<NSDictionary> groups();

    HubTable& table_;
    Ref<DebugHierarchyRequest> request_;
    long discovery_;
    bool loaded_ = false;
    std::vector<LiveObject> live_;
    Ref<NSMutableDictionary> values_;
    std::unordered_map<Class, std::vector<const PropertyDefinition*>> chains_;
};

}  // namespace dbg
