// Shared by the files of the service: the hub's table of known objects and the run of one request.
#pragma once

#include <memory>
#include <string>
#include <string_view>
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
    std::string keyHead;   // the opening quote and the escaped identifier: the start of its records' keys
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
// The value's JSON text, as the encoder's object of it is written.
void writeNumeric(JSONWriter& json, const NumericValue& value);

struct HubTable {
    std::vector<KnownObject> objects;  // in discovery order
    void clear() {
        objects.clear();
        dropKeptRecords();
    }
    // Records kept between requests while the client asks for it (`keepsRecords`): a property's
    // record made for a known object by one request answers a later request for the same object and
    // property as it stands, its value not read again. They go with the objects (a reset, a new
    // discovery) and when keeping ends.
    struct KeptRecord {
        size_t at = 0, length = 0;  // in keptText, or in the records of the run that made it
        bool made = false;
        bool inRun = false;   // made by the running request: its text is still in that run's records
        bool written = true;  // false: its value could not be written as JSON
    };
    bool keepsRecords = false;
    std::unordered_map<const PropertyDefinition*, size_t> keptSlots;  // a property's place in a row
    std::vector<std::vector<KeptRecord>> keptRecords;                  // a row per known object
    std::string keptText;
    size_t keptSlot(const PropertyDefinition* property) { return keptSlots.emplace(property, keptSlots.size()).first->second; }
    KeptRecord& keptRecord(size_t object, size_t slot) {
        if (object >= keptRecords.size()) keptRecords.resize(objects.size() > object ? objects.size() : object + 1);
        std::vector<KeptRecord>& row = keptRecords[object];
        if (slot >= row.size()) row.resize(keptSlots.size());
        return row[slot];
    }
    // The kept text's memory serves the next request's records when it is the larger buffer.
    void dropKeptRecords() {
        std::vector<std::vector<KeptRecord>>().swap(keptRecords);
        if (keptText.capacity() > recordsBuffer.capacity() && keptText.capacity() <= kKeptRecordsBytes) {
            keptText.clear();
            recordsBuffer.swap(keptText);
        }
        std::string().swap(keptText);
    }
    // The records' buffer between requests: a request's records take its memory again rather than
    // growing a new buffer (up to kKeptRecordsBytes is kept).
    std::string recordsBuffer;
    static constexpr size_t kKeptRecordsBytes = 32 << 20;
};

// The work of one request: its objects, the values that its property actions report, and the answer.
class RequestRun {
public:
    RequestRun(HubTable& table, DebugHierarchyRequest* request);
    ~RequestRun();
    RequestRun(const RequestRun&) = delete;
    RequestRun& operator=(const RequestRun&) = delete;

    // The reset action: the hub forgets the objects found so far; a later action of the same request
    // finds them anew (full discovery) or finds none (known objects only).
    void reset();
    // A property action: every property that passes the filter, of every object that passes it.
    void reportProperties(const PropertyFilter& filter);
    // The answer document's JSON text; nil when a value cannot be written as JSON.
    Ref<NSData> answer();

private:
    // The properties an object has reported in this request, by the number of their name.
    using Reported = std::vector<bool>;
    struct LiveObject {
        Ref<objc_object> object;
        const KnownObject* known;
        Reported* reported;
        size_t index;  // in the hub's table
    };
    // A class's properties, superclasses' first, each with the number of its name in this request
    // and the texts of its records made once: the name, the end of a record's key (".<name>":) and
    // the members before the value in the declared format.
    struct ChainEntry {
        const PropertyDefinition* property;
        size_t name;
        std::string nameText;
        std::string keyTail;
        std::string leadingMembers;
    };
    void ensureObjects();
    void discover();
    const std::vector<ChainEntry>& propertiesOf(Class cls);
    Ref<NSDictionary> classInformation();
    void writeGroups(JSONWriter& json);

    HubTable& table_;
    Ref<DebugHierarchyRequest> request_;
    long discovery_;
    bool loaded_ = false;
    std::vector<LiveObject> live_;
    // The property records, written as members of one JSON object under their "<object>.<property>"
    // keys, in the order made (the object is closed by the answer). Each property of each object is
    // recorded once per request, also across a reset: what each object identifier has reported is
    // kept by identifier.
    std::string records_;
    std::unique_ptr<JSONWriter> recordWriter_;
    std::unordered_map<std::string, Reported> reported_;
    std::unordered_map<std::string_view, size_t> names_;
    bool unwritable_ = false;  // a record's value could not be written as JSON
    std::unordered_map<Class, std::vector<ChainEntry>> chains_;
    // The kept records this run made (object, slot), whose texts are in records_ until it ends.
    std::vector<std::pair<size_t, size_t>> madeKept_;
    void settleKeptRecords();
};

}  // namespace dbg
