// Shared by the files of the service: the hub's table of known objects and the run of one request.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "DebugHierarchy/DebugHierarchyAction.h"
#include "DebugHierarchy/DebugHierarchyProvider.h"
#include "DebugHierarchy/DebugHierarchyTargetHub.h"

class JSONWriter;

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

// A number or a structure box encoded under a numeric format without the objects the general road
// makes on the way (the fallback's array, the encoder's copy): what encodeValue of the fallback's
// value gives, as plain numbers.
struct NumericValue {
    enum Kind { Boolean, Signed, Unsigned, Doubles, List } kind = Doubles;  // Doubles: one number
    long long integer = 0;
    unsigned long long unsignedInteger = 0;
    std::vector<double> values;
};
enum class NumericEncoding { Written, NoValue, NotHandled };
// NotHandled for other values, other formats, or a box class whose fallback is not the service's.
NumericEncoding encodeNumeric(id value, NSString* format, NumericValue& out);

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
    // The answer document's JSON text; nil when a value cannot be written as JSON.
    Ref<NSData> answer();

private:
    struct LiveObject {
        Ref<objc_object> object;
        const KnownObject* known;
    };
    void ensureObjects();
    void discover();
    const std::vector<const PropertyDefinition*>& propertiesOf(Class cls);
    Ref<NSDictionary> classInformation();
    void writeGroups(JSONWriter& json);

    HubTable& table_;
    Ref<DebugHierarchyRequest> request_;
    long discovery_;
    bool loaded_ = false;
    std::vector<LiveObject> live_;
    // The property records, as JSON text under their "<object>.<property>" keys, in the order made.
    struct Record {
        std::string key;
        std::string text;
    };
    std::vector<Record> records_;
    std::unordered_map<std::string, size_t> recordIndex_;
    bool unwritable_ = false;  // a record's value could not be written as JSON
    std::unordered_map<Class, std::vector<const PropertyDefinition*>> chains_;
};

}  // namespace dbg
