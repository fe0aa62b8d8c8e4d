// The run of one request: discovery, the property actions' values and the answer document.
#include <exception>
#include <unordered_set>

#include "DebugHierarchy/DebugHierarchyTargetHub_internal.h"
#include "Foundation/JSONWriter.h"
#include "Foundation/NSData.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSValue.h"

namespace dbg {

namespace {

// The order of the groups in the answer. Each is written even when no object belongs to it.
NSString* const kGroups[] = {DBGGroupApplication, DBGGroupScreen,   DBGGroupScene,
                             DBGGroupWindow,      DBGGroupView,     DBGGroupViewController,
                             DBGGroupLayoutConstraint, DBGGroupLayoutGuide, DBGGroupLayer};

// The ID is the text of the object's address, so it identifies an object while that object lives.
// Nil gives an empty string, which writeGroups takes as "leave the member out".
std::string idOf(id object) { return object ? objc::pointerText(object) : std::string(); }

// A property value as the service stores it: the value turned into the encoder's form (a box into
// its numbers, a colour or an image into the form and format that its fallback reports) and encoded,
// written as the record's JSON text. False when the encoded value cannot be written as JSON.
// `leadingMembers` are the record's members before its value, in the property's own format.
bool writeRecord(JSONWriter& json, const PropertyDefinition& p, std::string_view leadingMembers, id object) {
    Ref<NSObject> value;
    try {
        value = p.read(object);
    } catch (const std::exception&) {
        value = nil;  // a reader that fails reports no value
    }
    NumericValue numeric;
    // Plain numbers and numeric boxes are written here without making encoder objects. There are
    // three outcomes: written, no value (the record closes without "propertyValue"), and not
    // handled, which goes on to the slower road below.
    NumericEncoding fast = encodeNumeric(value, p.format, numeric);
    if (fast != NumericEncoding::NotHandled) {
        json.beginObject();
        json.rawMembers(leadingMembers);
        if (fast == NumericEncoding::Written) {
            json.key("propertyValue");
            writeNumeric(json, numeric);
        }
        json.endObject();
        return true;
    }
    Ref<NSString> format(p.format);
    Ref<NSError> ignored;
    using F = DebugHierarchyValueFallback;
    SEL fallback = F::fallback_debugHierarchyValueWithOutOptions_outError;
    // No options are asked for here: a structure box becomes an array of its numbers, but the
    // property's own format still describes it.
    if (value && objc::dyn<NSValue>(value.get()) && value->respondsToSelector(fallback)) {
        value = objc::send(value, F::fallback_debugHierarchyValueWithOutOptions_outError, nullptr, &ignored);
    } else if (value && value->respondsToSelector(fallback)) {  // colours and images
        // Here the form may change along with the value, so the format is taken from what the
        // fallback reports. Without options the format becomes nil.
        Ref<NSDictionary> options;
        value = objc::send(value, F::fallback_debugHierarchyValueWithOutOptions_outError, &options, &ignored);
        format = options ? Ref<NSString>(options->get<NSString>(DBGPropertyFormatOptionKey)) : nil;
    }
    json.beginObject();
    // With the format unchanged, the members prepared by propertiesOf fit as they stand. Otherwise
    // they are written one by one in the same order with the new format, for example when a
    // property declared as "color" comes back as "color.srgb".
    if (format.get() == p.format) {
        json.rawMembers(leadingMembers);
    } else {
        json.key("fetchStatus");
        json.integer(4);
        if (format) {
            json.key("propertyFormat");
            json.string(format->utf8());
        }
        json.key("propertyName");
        json.string(p.name->utf8());
    }
    bool written = true;
    // A value that cannot be encoded is not a failure of the record: its error is dropped and
    // "propertyValue" is left out. The result is false only when an encoded value cannot be
    // written as JSON.
    if (Ref<NSObject> encoded = encodeValue(value, format, &ignored)) {
        json.key("propertyValue");
        written = json.value(encoded);
    }
    json.endObject();
    return written;
}

// Describes the property itself, without a value, for the class tree. The runtime type is left out
// for object references, which have none.
Ref<NSDictionary> descriptionOf(const PropertyDefinition& p) {
    Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
    d->setObject(p.name, "propertyName"_ns);
    if (p.runtimeType) d->setObject(p.runtimeType, "propertyRuntimeType"_ns);
    d->setObject(p.logicalType, "propertyLogicalType"_ns);
    d->setObject(p.format, "propertyFormat"_ns);
    return d;
}

// Starts at the class itself, so a class counts as a kind of its own name.
bool isKindOfNamedClass(Class cls, const std::string& name) {
    for (Class c = cls; c; c = c->superclass)
        if (c->name == name) return true;
    return false;
}

// The filter's own `passes` would compare just one name, so superclasses are walked here. With the
// filter naming UIView, a UILabel is listed: it passes a plain filter (true != false) and fails an
// exclusive one (true != true).
bool passesTypes(const NameFilter& types, Class cls) {
    if (types.any) return true;
    bool listed = false;
    for (const std::string& name : types.names)
        if (isKindOfNamedClass(cls, name)) listed = true;
    return listed != types.exclusive;
}

}  // namespace

RequestRun::RequestRun(HubTable& table, DebugHierarchyRequest* request)
    : table_(table), request_(request), discovery_(request->objectDiscovery()),
      recordWriter_(std::make_unique<JSONWriter>(records_)) {
    // Takes over the buffer that an earlier run gave back, for its capacity; the old text is
    // cleared before the writer adds to it.
    records_.swap(table_.recordsBuffer);
    records_.clear();
    // A request after kept records answers about as many: room for them at once.
    if (table_.keepsRecords && records_.capacity() < table_.keptText.size()) records_.reserve(table_.keptText.size() + 4096);
    // The object opened here stays open while the property actions add their records; answer()
    // appends the closing brace itself.
    recordWriter_->beginObject();
}

// The kept records this run made move out of its records: the whole text becomes the kept text
// when nothing was kept before it (the first request's records, most of the text, are not copied),
// or each is copied onto the kept text.
void RequestRun::settleKeptRecords() {
    if (madeKept_.empty()) return;
    if (table_.keptText.empty()) {
        // The offsets in the kept records stay right because the text moves as a whole, keys and
        // all.
        table_.keptText.swap(records_);
        records_.clear();
        for (auto [object, slot] : madeKept_) table_.keptRecord(object, slot).inRun = false;
    } else {
        for (auto [object, slot] : madeKept_) {
            HubTable::KeptRecord& kept = table_.keptRecord(object, slot);
            // The offset is moved to the record's new place: a record at 300 of the run's text,
            // appended to 1000 bytes of kept text, is found at 1000 from then on.
            size_t at = table_.keptText.size();
            table_.keptText.append(records_, kept.at, kept.length);
            kept.at = at;
            kept.inRun = false;
        }
    }
    madeKept_.clear();
}

// Kept records have to be settled first, since their text still lies in the buffer that is given
// back next. A buffer grown beyond the limit is not given back, so one large request does not hold
// its memory for later ones.
RequestRun::~RequestRun() {
    settleKeptRecords();
    if (records_.capacity() > HubTable::kKeptRecordsBytes) return;
    records_.clear();
    table_.recordsBuffer.swap(records_);
}

// The live entries point into the table and the list of new kept records names places in it, so
// both are emptied along with it. Records already written stay in the answer, and `reported_`
// stays with them, so the same key is not written twice. The next ensureObjects() loads again:
// full discovery searches anew, while discovery of known objects finds an empty table.
void RequestRun::reset() {
    live_.clear();
    madeKept_.clear();
    table_.clear();
    loaded_ = false;
}

// Fills the live list at most once between resets, so actions and answer() can all call it.
// Without discovery the list stays empty even if the table holds objects of an earlier request.
void RequestRun::ensureObjects() {
    if (loaded_) return;
    loaded_ = true;
    if (discovery_ == DBGObjectDiscoveryFull) discover();
    if (discovery_ == DBGObjectDiscoveryNone) return;
    live_.reserve(table_.objects.size());
    reported_.reserve(reported_.size() + table_.objects.size());
    for (size_t i = 0; i < table_.objects.size(); ++i) {
        const KnownObject& known = table_.objects[i];
        // An object freed since it was found drops out here; the others are held by a strong
        // reference while they are in the list. The index is the place in the table, not in the
        // live list, since kept records are filed by it: if the second of three objects is gone,
        // the indices are 0 and 2.
        if (Ref<objc_object> object = known.object.lock()) live_.push_back({object, &known, &reported_[known.objectID], i});
    }
}

// Replaces what the table knew. Without a provider the table is left empty, so the request answers
// no objects.
void RequestRun::discover() {
    madeKept_.clear();
    table_.clear();
    ObjectProvider* provider = registeredObjectProvider();
    if (!provider) return;
    std::unordered_set<std::string> seen;
    for (DiscoveredObject& found : provider->discoverObjects()) {
        if (!found.object) continue;
        std::string objectID = idOf(found.object);
        // Of objects with the same ID the first counts, so the order of the provider decides.
        if (!seen.insert(objectID).second) continue;
        // The object is held weakly, and its parent and layer as ID text, so the table keeps
        // nothing of the application alive between requests. The last member is the start of a
        // JSON key, its quote left open for the property name.
        table_.objects.push_back({objectID, Weak<objc_object>(found.object.get()), objc::object_getClass(found.object),
                                  found.group, idOf(found.parent), idOf(found.layer), found.visibility,
                                  "\"" + JSONWriter::escaped(objectID)});
    }
}

// Gives the properties of a class and its superclasses, worked out once per class and then taken
// from `chains_`.
const std::vector<RequestRun::ChainEntry>& RequestRun::propertiesOf(Class cls) {
    auto it = chains_.find(cls);
    if (it != chains_.end()) return it->second;
    std::vector<Class> chain;
    // Each superclass goes in front, so the root's properties come first and the class's own last.
    for (Class c = cls; c; c = c->superclass) chain.insert(chain.begin(), c);
    std::vector<ChainEntry> list;
    if (ObjectProvider* provider = registeredObjectProvider()) {
        for (Class c : chain)
            for (const PropertyDefinition& p : provider->propertiesDeclaredBy(c)) {
                std::string text = p.name->utf8();
                // Each distinct name gets the next number: the first gets 0, the next new one 1,
                // and a name met again keeps its number. Two classes of a chain that declare the
                // same name thus share a number, which lets reportProperties write that name once
                // per object.
                size_t name = names_.emplace(p.name->utf8(), names_.size()).first->second;  // the name's own text
                // Has to keep the member order that writeRecord uses when it writes these members
                // itself.
                std::string members = "\"fetchStatus\":4";
                if (p.format) members.append(",\"propertyFormat\":").append(JSONWriter::quoted(p.format->utf8()));
                members.append(",\"propertyName\":").append(JSONWriter::quoted(text));
                // Completes the key begun in discover(): for an object ID X and the property
                // "frame", the halves join to "X.frame" and a colon.
                std::string tail = JSONWriter::escaped("." + text) + "\":";
                // The entry points at the provider's own definition, so the provider's list must
                // stay in place and unchanged as long as the entry is used.
                list.push_back({&p, name, std::move(text), std::move(tail), std::move(members)});
            }
    }
    return chains_.emplace(cls, std::move(list)).first->second;
}

// Each property of each object is read once per request: a later action that names it again (the
// lazy properties' legacy twin) finds its record made.
void RequestRun::reportProperties(const PropertyFilter& filter) {
    ensureObjects();
    JSONWriter& json = *recordWriter_;
    for (const LiveObject& live : live_) {
        const KnownObject& known = *live.known;
        // One shared visibility bit is enough: an object that is hidden and offscreen (2 + 4 = 6)
        // passes the mask 15 or 4, but not 1.
        if (!filter.objectIdentifiers.passes(known.objectID) || !passesTypes(filter.types, known.cls) ||
            !filter.exactTypes.passes(known.cls->name) || !(known.visibility & filter.visibility))
            continue;
        Reported& reported = *live.reported;
        for (const ChainEntry& entry : propertiesOf(known.cls)) {
            const PropertyDefinition& p = *entry.property;
            if (!filter.propertyNames.passes(entry.nameText) || !filter.passesOptions(p.options)) continue;
            // The flags are indexed by the name's number and grow on demand, because a class met
            // later may have added names. The resize reaches far enough, since each number is
            // smaller than the count of names.
            if (entry.name < reported.size() && reported[entry.name]) continue;
            if (entry.name >= reported.size()) reported.resize(names_.size());
            reported[entry.name] = true;
            json.rawKey(known.keyHead, entry.keyTail);
            if (!table_.keepsRecords) {
                if (!writeRecord(json, p, entry.leadingMembers, live.object)) unwritable_ = true;
                continue;
            }
            // Kept records are filed by object and property definition, so a later request on the
            // same table can copy the text instead of reading the property again.
            size_t slot = table_.keptSlot(&p);
            HubTable::KeptRecord& kept = table_.keptRecord(live.index, slot);
            if (kept.made) {
                if (kept.inRun)  // in the records being written to: copied out first
                    json.raw(records_.substr(kept.at, kept.length));
                else
                    json.raw(std::string_view(table_.keptText).substr(kept.at, kept.length));
            } else {
                // Measured after the key, so the kept text is the record alone: if the text grows
                // from 500 to 620 bytes, the record is kept as 120 bytes at 500.
                size_t start = records_.size();
                kept.written = writeRecord(json, p, entry.leadingMembers, live.object);
                kept.at = start;
                kept.length = records_.size() - start;
                kept.made = true;
                kept.inRun = true;
                madeKept_.emplace_back(live.index, slot);
            }
            // The flag is kept with the record, so a copied record that could not be written fails
            // this answer as well.
            if (!kept.written) unwritable_ = true;
        }
    }
}

void RequestRun::writeGroups(JSONWriter& json) {
    json.beginObject();
    for (NSString* group : kGroups) {
        json.key(group->utf8());
        json.beginObject();
        json.key("debugHierarchyObjects");
        json.beginArray();
        // One pass over the live objects per group keeps them in the order of discovery, with a
        // parent ahead of its children in the same group.
        for (const LiveObject& live : live_) {
            const KnownObject& known = *live.known;
            if (known.group != group) continue;
            json.beginObject();
            json.key("objectID");
            json.string(known.objectID);
            json.key("className");
            json.string(known.cls->name);
            json.key("visibility");
            json.integer(known.visibility);
            json.key("fetchStatus");
            json.integer(4);
            json.key("properties");
            // Left empty because the values are in "topLevelPropertyDescriptions", keyed by object
            // ID and property name.
            json.raw("[]");
            if (!known.parentID.empty()) {
                json.key("parentObjectID");
                json.string(known.parentID);
            }
            if (!known.layerID.empty()) {
                json.key("layerObjectID");
                json.string(known.layerID);
            }
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }
    json.endObject();
}

// The class tree of the objects of the answer, rooted at NSObject: each class met with its
// superclasses, children in the order first met; each node lists the properties its class declares.
Ref<NSDictionary> RequestRun::classInformation() {
    struct Node {
        Class cls;
        std::vector<size_t> children;
    };
    std::vector<Node> nodes{{NSObject::class_(), {}}};
    std::unordered_map<Class, size_t> index{{NSObject::class_(), 0}};
    // Places the superclass before the class itself and ends at a class already in the index, at
    // the latest NSObject, which is put in beforehand. Nodes refer to each other by index because
    // the vector may move them as it grows.
    std::function<size_t(Class)> place = [&](Class cls) -> size_t {
        if (auto it = index.find(cls); it != index.end()) return it->second;
        size_t parent = place(cls->superclass);
        size_t at = nodes.size();
        nodes.push_back({cls, {}});
        index[cls] = at;
        nodes[parent].children.push_back(at);
        return at;
    };
    for (const LiveObject& live : live_) {
        // A class that does not descend from NSObject is left out of the tree: place() would climb
        // past its root to a null class.
        bool underRoot = false;
        for (Class c = live.known->cls; c; c = c->superclass) underRoot = underRoot || c == NSObject::class_();
        if (underRoot) place(live.known->cls);
    }
    ObjectProvider* provider = registeredObjectProvider();
    // Builds from the leaves up, since a node's dictionary needs those of its subclasses. Classes
    // that are there merely as superclasses list their properties too.
    std::function<Ref<NSDictionary>(size_t)> build = [&](size_t i) -> Ref<NSDictionary> {
        NSArray::Items properties, subclasses;
        if (provider)
            for (const PropertyDefinition& p : provider->propertiesDeclaredBy(nodes[i].cls))
                properties.push_back(descriptionOf(p));
        for (size_t child : nodes[i].children) subclasses.push_back(build(child));
        return NSDictionary::dictionaryWithPairs({{"className"_ns, NSStr(nodes[i].cls->name)},
                                                  {"instanceProperties"_ns, NSArray::arrayWithVector(std::move(properties))},
                                                  {"subclasses"_ns, NSArray::arrayWithVector(std::move(subclasses))}});
    };
    return build(0);
}

// Loads the objects itself, as a request without property actions has not done so yet. The result
// is nil if any part could not be written.
Ref<NSData> RequestRun::answer() {
    ensureObjects();
    NSProcessInfo* process = NSProcessInfo::processInfo();
    Ref<NSDictionary> metadata = NSDictionary::dictionaryWithPairs({
        {"processName"_ns, process->processName()},
        {"processIdentifier"_ns, NSNumber::numberWithInt(process->processIdentifier())},
        {"requestName"_ns, request_->name()},
        {"requestIdentifier"_ns, request_->identifier()},
        {"objectCount"_ns, NSNumber::numberWithUnsignedInteger(live_.size())},
    });
    std::string text;
    text.reserve(4096 + live_.size() * 160);
    JSONWriter json(text);
    json.beginObject();
    json.key("metadata");
    bool ok = json.value(metadata);
    json.key("classInformation");
    json.beginArray();
    Ref<NSDictionary> classes = classInformation();
    // The writing stands before `&& ok`, so an earlier failure does not skip it and the writer
    // stays in step with its keys.
    ok = json.value(classes) && ok;
    json.endArray();
    json.key("topLevelGroups");
    writeGroups(json);
    // The records go into the answer's bytes as they stand: the text before them, the records' object
    // (closed here), then the text after them.
    json.key("topLevelPropertyDescriptions");
    // The writer is given an empty object so that it counts the key as answered and puts the comma
    // before "request"; the two characters are then cut off again. `head` marks the gap: with head
    // at 5000, the answer is bytes 0 to 4999, the records with their closing brace, then the text
    // from 5000 on.
    size_t head = text.size();
    json.raw("{}");
    text.resize(head);
    json.key("request");
    Ref<NSDictionary> document = request_->document();
    ok = json.value(document) && ok;
    json.key("version");
    json.integer(2);
    json.endObject();
    if (!ok || unwritable_) return nil;
    auto bytesOf = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() + records_.size() + 1);
    bytes.insert(bytes.end(), bytesOf(text), bytesOf(text) + head);
    bytes.insert(bytes.end(), bytesOf(records_), bytesOf(records_) + records_.size());
    // Closes the object that the constructor opened, on the copied bytes, so `records_` itself is
    // left as it was for the kept records.
    bytes.push_back('}');
    bytes.insert(bytes.end(), bytesOf(text) + head, bytesOf(text) + text.size());
    return NSData::dataWithVector(std::move(bytes));
}

}  // namespace dbg
