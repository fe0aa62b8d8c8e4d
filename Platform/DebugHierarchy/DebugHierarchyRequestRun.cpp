// The run of one request: discovery, the property actions' values and the answer document.
#include <exception>
#include <unordered_set>

#include "DebugHierarchy/DebugHierarchyTargetHub_internal.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSValue.h"

namespace dbg {

namespace {

NSString* const kGroups[] = {DBGGroupApplication, DBGGroupScreen,   DBGGroupScene,
                             DBGGroupWindow,      DBGGroupView,     DBGGroupViewController,
                             DBGGroupLayoutConstraint, DBGGroupLayoutGuide, DBGGroupLayer};

std::string idOf(id object) { return object ? objc::pointerText(object) : std::string(); }

// A property value as the service stores it: the value turned into the encoder's form (a box into
// its numbers, a colour or an image into the form and format that its fallback reports) and encoded.
Ref<NSDictionary> recordOf(const PropertyDefinition& p, id object) {
    Ref<NSObject> value;
    try {
        value = p.read(object);
    } catch (const std::exception&) {
        value = nil;  // a reader that fails reports no value
    }
    Ref<NSString> format(p.format);
    Ref<NSError> ignored;
    using F = DebugHierarchyValueFallback;
    SEL fallback = F::fallback_debugHierarchyValueWithOutOptions_outError;
    if (value && objc::dyn<NSValue>(value.get()) && value->respondsToSelector(fallback)) {
        value = objc::send(value, F::fallback_debugHierarchyValueWithOutOptions_outError, nullptr, &ignored);
    } else if (value && value->respondsToSelector(fallback)) {  // colours and images
        Ref<NSDictionary> options;
        value = objc::send(value, F::fallback_debugHierarchyValueWithOutOptions_outError, &options, &ignored);
        format = options ? Ref<NSString>(options->get<NSString>(DBGPropertyFormatOptionKey)) : nil;
    }
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionary();
    record->setObject(NSNumber::numberWithInteger(4), "fetchStatus"_ns);
    if (format) record->setObject(format, "propertyFormat"_ns);
    record->setObject(p.name, "propertyName"_ns);
    if (Ref<NSObject> encoded = encodeValue(value, format, &ignored)) record->setObject(encoded, "propertyValue"_ns);
    return record;
}

Ref<NSDictionary> descriptionOf(const PropertyDefinition& p) {
    Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
    d->setObject(p.name, "propertyName"_ns);
    if (p.runtimeType) d->setObject(p.runtimeType, "propertyRuntimeType"_ns);
    d->setObject(p.logicalType, "propertyLogicalType"_ns);
    d->setObject(p.format, "propertyFormat"_ns);
    return d;
}

bool isKindOfNamedClass(Class cls, const std::string& name) {
    for (Class c = cls; c; c = c->superclass)
        if (c->name == name) return true;
    return false;
}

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
      values_(NSMutableDictionary::dictionary()) {}

void RequestRun::reset() {
    live_.clear();
    table_.clear();
    loaded_ = false;
}

void RequestRun::ensureObjects() {
    if (loaded_) return;
    loaded_ = true;
    if (discovery_ == DBGObjectDiscoveryFull) discover();
    if (discovery_ == DBGObjectDiscoveryNone) return;
    for (const KnownObject& known : table_.objects)
        if (Ref<objc_object> object = known.object.lock()) live_.push_back({object, &known});
}

void RequestRun::discover() {
    table_.clear();
    ObjectProvider* provider = registeredObjectProvider();
    if (!provider) return;
    std::unordered_set<std::string> seen;
    for (DiscoveredObject& found : provider->discoverObjects()) {
        if (!found.object) continue;
        std::string objectID = idOf(found.object);
        if (!seen.insert(objectID).second) continue;
        table_.objects.push_back({objectID, Weak<objc_object>(found.object.get()), objc::object_getClass(found.object),
                                  found.group, idOf(found.parent), idOf(found.layer), found.visibility});
    }
}

const std::vector<const PropertyDefinition*>& RequestRun::propertiesOf(Class cls) {
    auto it = chains_.find(cls);
    if (it != chains_.end()) return it->second;
    std::vector<Class> chain;
    for (Class c = cls; c; c = c->superclass) chain.insert(chain.begin(), c);
    std::vector<const PropertyDefinition*> list;
    if (ObjectProvider* provider = registeredObjectProvider()) {
        for (Class c : chain)
            for (const PropertyDefinition& p : provider->propertiesDeclaredBy(c)) list.push_back(&p);
    }
    return chains_.emplace(cls, std::move(list)).first->second;
}

void RequestRun::reportProperties(const PropertyFilter& filter) {
    ensureObjects();
    for (const LiveObject& live : live_) {
        const KnownObject& known = *live.known;
        if (!filter.objectIdentifiers.passes(known.objectID) || !passesTypes(filter.types, known.cls) ||
            !filter.exactTypes.passes(known.cls->name) || !(known.visibility & filter.visibility))
            continue;
        for (const PropertyDefinition* p : propertiesOf(known.cls)) {
            if (!filter.propertyNames.passes(p->name->utf8()) || !filter.passesOptions(p->options)) continue;
            values_->setObject(recordOf(*p, live.object), NSString::stringWithFormat("%s.%@", known.objectID, p->name));
        }
    }
}

Ref<NSDictionary> RequestRun::groups() {
    std::unordered_map<NSString*, Ref<NSMutableArray>> lists;
    for (NSString* group : kGroups) lists[group] = NSMutableArray::array();
    for (const LiveObject& live : live_) {
        const KnownObject& known = *live.known;
        auto it = lists.find(known.group);
        if (it == lists.end()) continue;
        Ref<NSMutableDictionary> entry = NSMutableDictionary::dictionary();
        entry->setObject(NSStr(known.objectID), "objectID"_ns);
        entry->setObject(NSStr(known.cls->name), "className"_ns);
        entry->setObject(NSNumber::numberWithUnsignedInteger(known.visibility), "visibility"_ns);
        entry->setObject(NSNumber::numberWithInteger(4), "fetchStatus"_ns);
        entry->setObject(NSArray::array(), "properties"_ns);
        if (!known.parentID.empty()) entry->setObject(NSStr(known.parentID), "parentObjectID"_ns);
        if (!known.layerID.empty()) entry->setObject(NSStr(known.layerID), "layerObjectID"_ns);
        it->second->addObject(entry);
    }
    Ref<NSMutableDictionary> result = NSMutableDictionary::dictionary();
    for (NSString* group : kGroups)
        result->setObject(NSDictionary::dictionaryWithPairs({{"debugHierarchyObjects"_ns, lists[group]}}), group);
    return result;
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
        bool underRoot = false;
        for (Class c = live.known->cls; c; c = c->superclass) underRoot = underRoot || c == NSObject::class_();
        if (underRoot) place(live.known->cls);
    }
    ObjectProvider* provider = registeredObjectProvider();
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

Ref<NSDictionary> RequestRun::answer() {
    ensureObjects();
    NSProcessInfo* process = NSProcessInfo::processInfo();
    Ref<NSDictionary> metadata = NSDictionary::dictionaryWithPairs({
        {"processName"_ns, process->processName()},
        {"processIdentifier"_ns, NSNumber::numberWithInt(process->processIdentifier())},
        {"requestName"_ns, request_->name()},
        {"requestIdentifier"_ns, request_->identifier()},
        {"objectCount"_ns, NSNumber::numberWithUnsignedInteger(live_.size())},
    });
    return NSDictionary::dictionaryWithPairs({
        {"metadata"_ns, metadata},
        {"classInformation"_ns, NSArray::of(classInformation())},
        {"topLevelGroups"_ns, groups()},
        {"topLevelPropertyDescriptions"_ns, values_},
        {"request"_ns, request_->document()},
        {"version"_ns, NSNumber::numberWithInteger(2)},
    });
}

}  // namespace dbg
