/*
 * Turns objects into JSON data and back through runtime messages, and lists the stored properties
 * declared for a class. Both directions check protocol conformance, then go through a tree:
 * encoding asks the object for one and serialises it, decoding parses the data and hands the tree
 * to the class. Property lists sit in one mutex-guarded table, which declareStoredProperties must
 * fill before children can find anything.
 */
#include "Foundation/JSONObjectCoding.h"

#include <map>
#include <mutex>

#include "Foundation/NSError.h"
#include "Foundation/NSJSONSerialization.h"

objc::Protocol* EncodableProtocol() {
    static objc::Protocol* p = objc::objc_registerProtocol("Encodable", {JSONObjectEncoder::sel::encodeToJSONObject.sel()});
    return p;
}
objc::Protocol* DecodableProtocol() {
    static objc::Protocol* p = objc::objc_registerProtocol("Decodable");
    return p;
}

bool NSObjectIsCodable(id object) {
    if (!object) return false;
    Class cls = objc::object_getClass(object);
    return objc::class_conformsToProtocol(cls, EncodableProtocol()) && objc::class_conformsToProtocol(cls, DecodableProtocol());
}

struct JSONObjectEncoder::Impl {
    static Ref<NSData> encode(JSONObjectEncoder* self, id value) {
        if (!value || !objc::class_conformsToProtocol(objc::object_getClass(value), EncodableProtocol())) return nullptr;
        // The try covers both steps, so an objc::Exception from the object's own method or from
        // the serialiser becomes nil; other C++ exceptions pass through.
        try {
            Ref<NSObject> tree = objc::send(value, sel::encodeToJSONObject);
            if (!tree) return nullptr;
            return NSJSONSerialization::dataWithJSONObject(tree, NSJSONWritingFragmentsAllowed, nullptr);
        } catch (const objc::Exception&) {
            return nullptr;
        }
    }
};

OBJC_IMPLEMENTATION(JSONObjectEncoder) {
    objc::methods(cls, {OBJC_METHOD(encode)});
}

struct JSONObjectDecoder::Impl {
    static Ref<NSObject> decode_from(JSONObjectDecoder* self, Class type, NSData* data) {
        if (!type || !data || !objc::class_conformsToProtocol(type, DecodableProtocol())) return nullptr;
        Ref<objc_object> tree = NSJSONSerialization::JSONObjectWithData(Ref<NSData>(data), NSJSONReadingFragmentsAllowed, nullptr);
        if (!tree) return nullptr;
        try {
            // The class itself receives the message, as there is no instance yet.
            return objc::send(static_cast<id>(type), JSONObjectEncoder::sel::decodeFromJSONObject, tree.get());
        } catch (const objc::Exception&) {
            return nullptr;
        }
    }
};

OBJC_IMPLEMENTATION(JSONObjectDecoder) {
    objc::methods(cls, {OBJC_METHOD(decode_from)});
}

namespace objc::mirror {

namespace {
struct Registry {
    std::mutex m;
    std::map<Class, std::vector<std::pair<std::string, Reader>>> classes;
};
Registry& registry() {
    // Never deleted, so the table and its mutex stay usable during static destruction at exit.
    static Registry* r = new Registry();
    return *r;
}
}  // namespace

void declareStoredProperties(Class cls, std::vector<std::pair<std::string, Reader>> properties) {
    std::lock_guard lock(registry().m);
    // Declaring a class again replaces its whole list.
    registry().classes[cls] = std::move(properties);
}

std::vector<std::pair<std::string, Ref<NSObject>>> children(id object) {
    // The readers are copied under the lock and run after its release: one that calls children for
    // a nested object would otherwise lock the non-recursive mutex twice.
    std::vector<std::pair<std::string, Reader>> readers;
    {
        std::lock_guard lock(registry().m);
        auto it = registry().classes.find(objc::object_getClass(object));
        if (it == registry().classes.end()) return {};
        readers = it->second;
    }
    std::vector<std::pair<std::string, Ref<NSObject>>> out;
    for (auto& [label, read] : readers) out.emplace_back(label, read(object));
    return out;
}

}  // namespace objc::mirror
