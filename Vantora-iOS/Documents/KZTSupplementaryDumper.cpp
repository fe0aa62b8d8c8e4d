// KZTSupplementaryDumper: the dump, the serialisation of properties and the class tree.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "Documents/KZTSupplementaryDumper_internal.h"
#include "Documents/ZvViewHierarchyDumper.h"
#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Foundation/JSONWriter.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSValue.h"
#include "Support/KZTNotifications.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"

NSString* const KZTVectorAnimationViewClassName = "VectorAnimationView"_ns;
NSString* const KZTVectorAnimationClassicViewClassName = "VectorAnimationClassicView"_ns;

namespace {


// The value fallback that the view-debugging service adds to boxes, colours and images.
const objc::Sel<Ref<NSObject>(Ref<NSDictionary>*, Ref<NSError>*)> kFallback{
    "fallback_debugHierarchyValueWithOutOptions:outError:"};

// The seven instance lists, in the order of the kind tests, with their group names.
enum Kind { CollectionViewLayout, BarItem, NavigationItem, BarAppearance, BarButtonItemAppearance, TabBarItemAppearance,
            SpecialCaseAppearance, KindCount };
constexpr const char* kKindClassNames[] = {"UICollectionViewLayout", "UIBarItem", "UINavigationItem", "UIBarAppearance",
                                           "UIBarButtonItemAppearance", "UITabBarItemAppearance", nullptr};
NSString* groupName(Kind k) {
    static NSString* const names[] = {
        "com.apple.UIKit.UICollectionViewLayout"_ns, "com.apple.UIKit.UIBarItem"_ns,
        "com.apple.UIKit.UINavigationItem"_ns,       "com.apple.UIKit.UIBarAppearance"_ns,
        "com.apple.UIKit.UIBarButtonItemAppearance"_ns, "com.apple.UIKit.UITabBarItemAppearance"_ns,
        "com.apple.UIKit.UIAppearance"_ns};
    return names[k];
}

// The class of the bar-item appearance proxy: the class of what UIBarItem's `appearance` answers,
// nil while the toolkit has no such proxy.
Class appearanceProxyClass() {
    static const objc::Sel<Ref<NSObject>()> appearance{"appearance"};
    IMP imp = objc::lookUpImp(objc::object_getClass(UIBarItem::class_()), appearance.sel());
    if (!imp || !objc::sameSignature(imp->sig, objc::signatureName<Ref<NSObject>>())) return nil;
    Ref<NSObject> proxy = objc::send(UIBarItem::class_(), appearance);
    return proxy ? objc::object_getClass(proxy) : nil;
}

bool answers(Class cls, const objc::SelBase& selector) { return cls && objc::class_getClassMethod(cls, selector.sel()); }

bool instanceAnswers(id object, const objc::SelBase& selector) {
    return objc::class_respondsToSelector(objc::object_getClass(object), selector.sel());
}

// A class's description list, when it answers the protocol.
Ref<NSArray> listOf(Class cls) { return answers(cls, KZTObjectProtocol::sel::kzt_propertyDescriptions) ? objc::send(cls, KZTObjectProtocol::sel::kzt_propertyDescriptions) : nil; }

// The list of the class named, else (while its encoder is not there) the list of `base`, else empty.
Ref<NSArray> ownList(const char* name, Class base = nullptr) {
    if (Ref<NSArray> list = listOf(objc::objc_getClass(name))) return list;
    if (Ref<NSArray> list = listOf(base)) return list;
    return NSArray::array();
}

Ref<NSDictionary> node(const Ref<NSString>& className, const Ref<NSArray>& instanceProperties,
                       std::initializer_list<Ref<NSDictionary>> subclasses = {}) {
    NSArray::Items children(subclasses.begin(), subclasses.end());
    return NSDictionary::dictionaryWithPairs({{"className"_ns, className},
                                              {"instanceProperties"_ns, instanceProperties},
                                              {"subclasses"_ns, NSArray::arrayWithVector(std::move(children))}});
}

Ref<NSDictionary> node(const char* className, const Ref<NSArray>& instanceProperties,
                       std::initializer_list<Ref<NSDictionary>> subclasses = {}) {
    return node(NSStr(className), instanceProperties, subclasses);
}

bool isKind(id object, Class cls) { return cls && objc::isKindOf(object, cls); }

}  // namespace

// Creation ----------------------------------------------------------------------------------------

KZTSupplementaryDumper* KZTSupplementaryDumper::Impl::sharedDumper(Class) {
    static dispatch_once_t once;
    static KZTSupplementaryDumper* shared = nullptr;
    dispatch_once(&once, [] {
        Ref<KZTSupplementaryDumper> made = objc::init(KZTSupplementaryDumper::alloc(), sel::_init);
        shared = made.release();  // lives as long as the process
    });
    return shared;
}

Ref<KZTSupplementaryDumper> KZTSupplementaryDumper::Impl::_init(KZTSupplementaryDumper* self) {
    Ref<NSObject> base = objc::sendSuper(self, KZTSupplementaryDumper::class_(), NSObject::sel::init);
    if (!base) return nil;
    self->fileManager_ = NSFileManager::defaultManager();
    return Ref<KZTSupplementaryDumper>(self);
}

// Unavailable: the one dumper is made by sharedDumper.
Ref<NSObject> KZTSupplementaryDumper::Impl::init(KZTSupplementaryDumper* self) {
    objc::unrecognizedSelector(self, sel::init);
}

// The dump ------------------------------------------------------------------------------------------

// The records of one dump: each record's JSON text in one buffer, in the order made, under its
// "%p.<propertyName>" key.
struct KZTSupplementaryDumper::Records {
    struct Entry {
        std::string key;
        size_t offset = 0, length = 0;  // the record's text in `text`
        bool written = true;            // false: its value cannot be written as JSON
    };
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> index;  // key -> entry
    std::string text;
    std::string failure;  // why the first record that could not be written could not
    std::string key;  // the record being made
    // Each class's description list, asked for once per dump, and what their records share.
    std::unordered_map<Class, Ref<NSArray>> lists;
    std::shared_ptr<KZTRecordForms> forms = KZTMakeRecordForms();
};

namespace {
// The size of the last dump's records, which the next one reserves.
size_t gLastRecordsText = 0;
size_t gLastRecordsCount = 0;
// The dump's own method, taken when the class is made (a replacement made later is told from it).
objc::IMP gOwnDump = nullptr;
}  // namespace

// The document of one dump once its values are read: the text before the records and the records
// themselves (each under its key, a later one of the same key in the earlier one's place). Made into
// one text on any thread: nothing in it refers to the objects it was read from.
struct KZTSupplementaryDumper::Impl::MadeDocument {
    std::string head;
    std::shared_ptr<KZTSupplementaryDumper::Records> records;
};

bool KZTSupplementaryDumper::Impl::dumpSupplementaryPropertiesToURL_error(KZTSupplementaryDumper* self, NSURL* url,
                                                                         Ref<NSError>* error) {
    MadeDocument made;
    Ref<NSURL> document;
    if (!makeDocument(self, url, error, made, document)) return NO;
    return NSData::dataWithString(documentText(made))->writeToURL(document, NSDataWritingAtomic, error);
}

std::function<void()> KZTDumpSupplementaryPropertiesWritingLater(KZTSupplementaryDumper* dumper, NSURL* url,
                                                                  std::function<void(NSURL*, NSData*)> write) {
    SEL own = KZTSupplementaryDumper::sel::dumpSupplementaryPropertiesToURL_error.sel();
    if (!dumper) return nullptr;
    if (!gOwnDump || objc::lookUpImp(objc::object_getClass(dumper), own) != gOwnDump) {
        // A replaced dump writes its document itself, now.
        dumper->dumpSupplementaryPropertiesToURL(Ref<NSURL>(url), nullptr);
        return nullptr;
    }
    using Impl = KZTSupplementaryDumper::Impl;
    auto made = std::make_shared<Impl::MadeDocument>();
    Ref<NSURL> document;
    if (!Impl::makeDocument(dumper, url, nullptr, *made, document)) return nullptr;
    if (Impl::promisedResources(dumper)) {
        // The document names resources still to come: it is on disk now, for the values of those that
        // never come to be taken out of it.
        NSData::dataWithString(Impl::documentText(*made))->writeToURL(document, NSDataWritingAtomic, nullptr);
        return nullptr;
    }
    return [made, document, write = std::move(write)] {
        std::string text = Impl::documentText(*made);
        made->records.reset();
        Ref<NSData> bytes = NSData::dataWithString(text);
        write(document.get(), bytes.get());
    };
}

bool KZTSupplementaryDumper::Impl::makeDocument(KZTSupplementaryDumper* self, NSURL* url, Ref<NSError>* error,
                                               MadeDocument& made, Ref<NSURL>& madeDocument) {
    if (!url) return NO;
    NSProcessInfo* process = NSProcessInfo::processInfo();
    Ref<NSString> defaultName = NSString::stringWithFormat("%@[%@]-supplementary.json", process->processName(),
                                                           NSNumber::numberWithInt(process->processIdentifier()));
    Ref<NSURL> document =
        url->lastPathComponent()->hasSuffix(".json") ? Ref<NSURL>(url) : url->URLByAppendingPathComponent(defaultName);
    if (self->fileManager_->fileExistsAtPath(document->path())) self->fileManager_->removeItemAtURL(document, error);

    self->records_ = std::make_shared<Records>();
    // The records' text and list at the size of the last dump's, so that they do not grow (and copy
    // themselves) record by record.
    self->records_->text.reserve(gLastRecordsText);
    self->records_->entries.reserve(gLastRecordsCount);
    self->records_->index.reserve(gLastRecordsCount);
    self->collectionViewLayoutInstances_ = NSMutableArray::array();
    self->barItemInstances_ = NSMutableArray::array();
    self->navigationItemInstances_ = NSMutableArray::array();
    self->barAppearanceInstances_ = NSMutableArray::array();
    self->barButtonItemAppearanceInstances_ = NSMutableArray::array();
    self->tabBarItemAppearanceInstances_ = NSMutableArray::array();
    self->specialCaseAppearanceInstances_ = NSMutableArray::array();
    Ref<NSURL> folder = document->URLByDeletingLastPathComponent();
    resetResources(self, folder);
    self->documentURL_ = document;
    for (int k = 0; k < KindCount; ++k)
        self->kinds_[k] = kKindClassNames[k] ? objc::objc_getClass(kKindClassNames[k]) : appearanceProxyClass();

    NSNotificationCenter::defaultCenter()->postNotificationName(KZTDumpTriggeredNotification, self);

    Ref<NSMutableDictionary> groups = NSMutableDictionary::dictionary();
    Ref<NSMutableArray>* lists[] = {&self->collectionViewLayoutInstances_, &self->barItemInstances_,
                                    &self->navigationItemInstances_, &self->barAppearanceInstances_,
                                    &self->barButtonItemAppearanceInstances_, &self->tabBarItemAppearanceInstances_,
                                    &self->specialCaseAppearanceInstances_};
    for (int k = 0; k < KindCount; ++k)
        groups->setObject(NSDictionary::dictionaryWithPairs({{"debugHierarchyObjects"_ns, *lists[k]}}),
                          groupName(static_cast<Kind>(k)));
    Ref<NSArray> classInformation = NSArray::of(classTree(self));
    // Kept for the merge into the service's answer: the document without its property records.
    self->supplementary_ = NSDictionary::dictionaryWithPairs({
        {"metadata"_ns, NSDictionary::dictionary()},
        {"classInformation"_ns, classInformation},
        {"topLevelGroups"_ns, groups},
        {"request"_ns, NSDictionary::dictionary()},
        {"version"_ns, NSNumber::numberWithInteger(2)},
    });
    std::shared_ptr<Records> records = std::move(self->records_);  // the dump's records end with it
    gLastRecordsText = records->text.size();
    gLastRecordsCount = records->entries.size();
    std::string& text = made.head;
    JSONWriter json(text);
    json.beginObject();
    json.key("metadata");
    json.raw("{}");
    json.key("classInformation");
    bool ok = json.value(classInformation);
    json.key("topLevelGroups");
    ok = json.value(groups) && ok;
    for (const KZTSupplementaryDumper::Records::Entry& entry : records->entries) ok = entry.written && ok;
    // A document that cannot be made or written is reported as a failure, not as success.
    if (!ok) {
        if (error) {
            std::string why = !json.failure().empty() ? json.failure() : records->failure;
            *error = NSError::errorWithDomain(
                NSCocoaErrorDomain, NSPropertyListWriteInvalidError,
                NSDictionary::dictionaryWithPairs(
                    {{NSLocalizedDescriptionKey, NSStr("The data couldn’t be written because it isn’t in the correct format.")},
                     {NSDebugDescriptionErrorKey, NSStr(why)}}));
        }
        return false;
    }
    made.records = std::move(records);
    madeDocument = document;
    return true;
}

std::string KZTSupplementaryDumper::Impl::documentText(const MadeDocument& made) {
    const KZTSupplementaryDumper::Records& records = *made.records;
    std::string text;
    // Made once, at its size (keys quoted, with their colons and commas).
    size_t size = made.head.size() + records.text.size() + 64;
    for (const KZTSupplementaryDumper::Records::Entry& entry : records.entries) size += entry.key.size() + 4;
    text.reserve(size);
    text += made.head;
    // The members after the head's, in the document's object (the head leaves it open).
    JSONWriter json(text);
    text += ',';
    json.key("topLevelPropertyDescriptions");
    json.beginObject();
    for (const KZTSupplementaryDumper::Records::Entry& entry : records.entries) {
        json.key(entry.key);
        json.raw(std::string_view(records.text).substr(entry.offset, entry.length));
    }
    json.endObject();
    text += ',';
    json.key("request");
    json.raw("{}");
    text += ',';
    json.key("version");
    json.integer(2);
    text += '}';
    return text;
}

// The records of the running dump read back as a dictionary (nil outside a dump).
Ref<NSDictionary> KZTSupplementaryDumper::Impl::properties(KZTSupplementaryDumper* self) {
    if (!self->records_) return nil;
    std::string text;
    JSONWriter json(text);
    json.beginObject();
    for (const Records::Entry& entry : self->records_->entries) {
        json.key(entry.key);
        json.raw(std::string_view(self->records_->text).substr(entry.offset, entry.length));
    }
    json.endObject();
    Ref<objc_object> read = NSJSONSerialization::JSONObjectWithData(NSData::dataWithString(text), 0);
    return Ref<NSDictionary>(objc::dyn<NSDictionary>(read.get()));
}

void KZTSupplementaryDumper::Impl::serialize(KZTSupplementaryDumper* self, id object) {
    if (!object || !self->records_ || kzt_shouldSkipSerialization(object)) return;
    Class cls = objc::object_getClass(object);
    Records& records = *self->records_;
    auto listed = records.lists.find(cls);
    if (listed == records.lists.end()) listed = records.lists.emplace(cls, listOf(cls)).first;
    Ref<NSArray> descriptions = listed->second;
    // The class's own descriptions are kept for the dump; an object's computed ones are not.
    size_t kept = descriptions ? descriptions->count() : 0;
    if (instanceAnswers(object, KZTObjectProtocol::sel::kzt_instanceMethodsResultsDescriptions)) {
        Ref<NSArray> computed = objc::send(object, KZTObjectProtocol::sel::kzt_instanceMethodsResultsDescriptions);
        if (computed) descriptions = descriptions ? descriptions->arrayByAddingObjectsFromArray(computed) : computed;
    }
    if (descriptions) {
        size_t at = 0;
        for (auto* description : descriptions->of<NSDictionary>()) {
            KZTRecordForms* forms = at++ < kept ? records.forms.get() : nullptr;
            if (!description) continue;
            // Written in place at the end of the text (taken back when there is no record).
            size_t start = records.text.size();
            JSONWriter json(records.text);
            KZTRecordWriting made = KZTWriteSerializedPropertyRecord(json, description, object, forms);
            if (made == KZTRecordWriting::None) {
                records.text.resize(start);
                continue;
            }
            if (made == KZTRecordWriting::Unwritable && records.failure.empty()) records.failure = json.failure();
            auto* name = description->get<NSString>(KZTPropertyNameKey);
            records.key.assign(objc::pointerText(object)).append(".").append(name ? name->utf8() : std::string("(null)"));
            Records::Entry entry{records.key, start, records.text.size() - start, made == KZTRecordWriting::Written};
            // A record under a key already made takes its place, as a dictionary's entry does.
            auto [at, added] = records.index.emplace(records.key, records.entries.size());
            if (added) records.entries.push_back(std::move(entry));
            else records.entries[at->second] = std::move(entry);
        }
    }
    Ref<NSMutableArray>* lists[] = {&self->collectionViewLayoutInstances_, &self->barItemInstances_,
                                    &self->navigationItemInstances_, &self->barAppearanceInstances_,
                                    &self->barButtonItemAppearanceInstances_, &self->tabBarItemAppearanceInstances_,
                                    &self->specialCaseAppearanceInstances_};
    Ref<NSDictionary> entry;
    for (int k = 0; k < KindCount; ++k) {
        if (!isKind(object, self->kinds_[k])) continue;
        if (!entry) entry = KZTSupplementaryDumper::descriptionForObject(object);
        (*lists[k])->addObject(entry);
    }
}

namespace {

// A property's stored form before it is a record: its format (none: no record), its encoded value
// (none: the record has no value) and its name.
struct SerializedParts {
    Ref<NSString> format;
    Ref<NSObject> encoded;
    NSString* name = nullptr;
};

// What a description says of its records.
struct DescribedParts {
    NSString* name = nullptr;
    NSObject* value = nullptr;  // a value the description holds itself
    NSString* format = nullptr;
};

DescribedParts describedParts(NSDictionary* description) {
    return {description->get<NSString>(KZTPropertyNameKey), static_cast<NSObject*>(description->objectForKey(KZTPropertyValueKey)),
            description->get<NSString>(KZTPropertyFormatKey)};
}

// The value a record holds: the description's own, or the object's answer for the property.
Ref<NSObject> describedValue(const DescribedParts& described, id object) {
    Ref<NSObject> value(described.value);
    if (!value && object && answers(objc::object_getClass(object), KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject))
        value = KZTValueForProperty(object, described.name);
    return value;
}

bool serializedParts(const DescribedParts& described, Ref<NSObject> value, Ref<NSError>* error, SerializedParts& parts) {
    parts.name = described.name;
    // Boxes, colours and images take the service's own forms (without the service they stay as
    // they are, and the encoder below is not found either).
    if (value && objc::dyn<NSValue>(value.get()) && value->respondsToSelector(kFallback))
        value = objc::send(value, kFallback, nullptr, error);
    Ref<NSString> format(described.format);
    if (value && (objc::dyn<UIColor>(value.get()) || objc::dyn<UIImage>(value.get())) && value->respondsToSelector(kFallback)) {
        Ref<NSDictionary> options;
        value = objc::send(value, kFallback, &options, error);
        format = options ? Ref<NSString>(options->get<NSString>("propertyFormat"_ns)) : nil;
    }
    Ref<NSObject> encoded = value ? KZTEncodeValueAsJSONCompatibleValue(value, format, error) : nil;
    if (value && !encoded && format && format->isEqualToString("objectInfo")) {
        encoded = NSDictionary::dictionaryWithPairs({{"className"_ns, NSStr(objc::object_getClass(value)->name)},
                                                     {"memoryAddress"_ns, NSStr(objc::pointerText(value))}});
    }
    if (!format) return false;
    parts.format = std::move(format);
    parts.encoded = std::move(encoded);
    return true;
}

bool serializedParts(const DescribedParts& described, id object, Ref<NSError>* error, SerializedParts& parts) {
    return serializedParts(described, describedValue(described, object), error, parts);
}

bool serializedParts(NSDictionary* description, id object, Ref<NSError>* error, SerializedParts& parts) {
    if (!description) return false;
    return serializedParts(describedParts(description), object, error, parts);
}

// The library's own serialiser, as registered; a record is written straight into a text only while
// the class still answers with it.
IMP gOwnSerializer = nullptr;

// The members of a record around its value, in the dictionary's order: fetch status and format
// before it, the name after it.
void writeRecordMembers(JSONWriter& json, const SerializedParts& parts, bool& written) {
    json.beginObject();
    json.key("fetchStatus");
    json.integer(4);
    json.key("propertyFormat");
    json.string(parts.format->utf8());
    if (parts.encoded) {
        json.key("propertyValue");
        written = json.value(parts.encoded);
    }
    if (parts.name) {
        json.key("propertyName");
        json.string(parts.name->utf8());
    }
    json.endObject();
}

}  // namespace

class KZTRecordForms {
public:
    struct Form {
        Ref<NSDictionary> description;  // kept, so that its address names no other while the forms last
        DescribedParts parts;
        std::string leading;   // fetch status and format, in the description's format
        std::string trailing;  // the name member, when there is a name
    };
    const Form& of(NSDictionary* description) {
        auto found = forms_.find(description);
        if (found != forms_.end()) return found->second;
        Form form{Ref<NSDictionary>(description), describedParts(description), {}, {}};
        if (form.parts.format) form.leading = "\"fetchStatus\":4,\"propertyFormat\":" + JSONWriter::quoted(form.parts.format->utf8());
        if (form.parts.name) form.trailing = "\"propertyName\":" + JSONWriter::quoted(form.parts.name->utf8());
        return forms_.emplace(description, std::move(form)).first->second;
    }

private:
    std::unordered_map<NSDictionary*, Form> forms_;
};

std::shared_ptr<KZTRecordForms> KZTMakeRecordForms() { return std::make_shared<KZTRecordForms>(); }

Ref<NSDictionary> KZTSupplementaryDumper::Impl::serializeProperty_object_error(Class, NSDictionary* description, id object,
                                                                            Ref<NSError>* error) {
    SerializedParts parts;
    if (!serializedParts(description, object, error, parts)) return nil;
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionary();
    record->setObject(NSNumber::numberWithInteger(4), "fetchStatus"_ns);
    record->setObject(parts.format, "propertyFormat"_ns);
    if (parts.encoded) record->setObject(parts.encoded, "propertyValue"_ns);
    if (parts.name) record->setObject(parts.name, "propertyName"_ns);
    return record;
}

KZTRecordWriting KZTWriteSerializedPropertyRecord(JSONWriter& json, NSDictionary* description, id object,
                                                  KZTRecordForms* forms) {
    Class dumper = KZTSupplementaryDumper::class_();
    SEL selector = KZTSupplementaryDumper::sel::serializeProperty_object_error.sel();
    Ref<NSError> ignored;
    if (!gOwnSerializer || objc::lookUpImp(objc::object_getClass(dumper), selector) != gOwnSerializer) {
        Ref<NSDictionary> record = objc::send(static_cast<id>(dumper), KZTSupplementaryDumper::sel::serializeProperty_object_error, description, object, &ignored);
        if (!record) return KZTRecordWriting::None;
        return json.value(record) ? KZTRecordWriting::Written : KZTRecordWriting::Unwritable;
    }
    // The members of the dictionary above, in its order.
    SerializedParts parts;
    bool written = true;
    if (!forms || !description) {
        if (!serializedParts(description, object, &ignored, parts)) return KZTRecordWriting::None;
        writeRecordMembers(json, parts, written);
        return written ? KZTRecordWriting::Written : KZTRecordWriting::Unwritable;
    }
    const KZTRecordForms::Form& form = forms->of(description);
    Ref<NSObject> value = describedValue(form.parts, object);
    // A number or a structure box under a numeric format is written by the service straight into
    // the text, without the array and numbers its encoder would make. A box keeps the description's
    // format, so its record has the form's members whoever writes its value.
    bool boxed = form.parts.format && value && objc::dyn<NSValue>(value.get());
    if (!boxed) {
        if (!serializedParts(form.parts, value, &ignored, parts)) return KZTRecordWriting::None;
        if (parts.format.get() != form.parts.format) {  // a colour's or an image's own format
            writeRecordMembers(json, parts, written);
            return written ? KZTRecordWriting::Written : KZTRecordWriting::Unwritable;
        }
    }
    json.beginObject();
    json.rawMembers(form.leading);
    if (!boxed || KZTWriteNumericPropertyValue(value, form.parts.format, json) < 0) {
        if (boxed) serializedParts(form.parts, value, &ignored, parts);  // always made: a format is given
        if (parts.encoded) {
            json.rawKey("\"propertyValue", "\":");
            written = json.value(parts.encoded);
        }
    }
    if (form.parts.name) json.rawMembers(form.trailing);
    json.endObject();
    return written ? KZTRecordWriting::Written : KZTRecordWriting::Unwritable;
}

Ref<NSDictionary> KZTSupplementaryDumper::Impl::descriptionForObject(Class, id object) {
    return NSDictionary::dictionaryWithPairs({
        {"visibility"_ns, NSNumber::numberWithInteger(1)},
        {"className"_ns, NSStr(objc::object_getClass(object)->name)},
        {"objectID"_ns, NSStr(objc::pointerText(object))},
        {"fetchStatus"_ns, NSNumber::numberWithInteger(4)},
        {"properties"_ns, NSArray::array()},
    });
}

// The class tree -----------------------------------------------------------------------------------

Ref<NSDictionary> KZTSupplementaryDumper::Impl::classTree(KZTSupplementaryDumper* self) {
    auto step = [self](Ref<NSDictionary> n) -> Ref<NSDictionary> { return objc::send(self, KZTSupplementaryDumper::sel::updatedSubclassesInfo, n.get()); };
    Class view = UIView::class_(), controller = UIViewController::class_();
    Ref<NSArray> empty = NSArray::array();
    // The appearance proxies are described by the bar encoders' proxy hook.
    Ref<NSArray> proxyList = ownList("UIBarItemProxyAppearanceHook");
    Ref<NSDictionary> proxyNode = node("_UIBarItemAppearance", proxyList);
    if (Class proxy = appearanceProxyClass()) proxyNode = node(NSStr(proxy->name), proxyList);
    return node("NSObject", empty, {
        step(node("UICollectionViewLayout", empty, {node("UICollectionViewFlowLayout", ownList("UICollectionViewFlowLayout"))})),
        step(node("UIBarItem", empty, {node("UIBarButtonItem", ownList("UIBarButtonItem")),
                                       node("UITabBarItem", ownList("UITabBarItem"))})),
        step(node("UINavigationItem", ownList("UINavigationItem"))),
        node("UIBarAppearance", ownList("UIBarAppearance"), {node("UINavigationBarAppearance", ownList("UINavigationBarAppearance"))}),
        step(node("UIBarButtonItemAppearance", ownList("UIBarButtonItemAppearance"))),
        step(node("UITabBarItemAppearance", ownList("UITabBarItemAppearance"))),
        step(proxyNode),
        node("UIResponder", empty, {
            node("UIViewController", ownList("UIViewController", controller)),
            node("UIView", ownList("UIView", view), {
                node("UILabel", ownList("UILabel", view)),
                node("UICollectionReusableView", ownList("UICollectionReusableView", view),
                     {node("UICollectionViewCell", ownList("UICollectionViewCell", view))}),
                node("UITableViewCell", ownList("UITableViewCell", view)),
                node("UITableViewHeaderFooterView", ownList("UITableViewHeaderFooterView", view)),
                node("UINavigationBar", ownList("UINavigationBar", view)),
                node("UITabBar", ownList("UITabBar", view)),
                node("UIToolbar", ownList("UIToolbar", view)),
                node("UISearchBar", ownList("UISearchBar", view)),
                node("UIControl", empty, {
                    node("UIStepper", ownList("UIStepper", view)),
                    node("UIButton", ownList("UIButton", view)),
                    node("UISegmentedControl", ownList("UISegmentedControl", view)),
                    node("UISlider", ownList("UISlider", view)),
                    node("UITextField", ownList("UITextField", view), {node("UISearchTextField", ownList("UISearchTextField", view))}),
                    node("UIPageControl", ownList("UIPageControl", view)),
                }),
                node("UIScrollView", ownList("UIScrollView", view), {node("UITextView", ownList("UITextView", view)),
                                                                     node("UITableView", ownList("UITableView", view))}),
                node("WKWebView", ownList("WKWebView", view)),
                node("UIImageView", ownList("UIImageView", view)),
                node(KZTVectorAnimationViewClassName, ownList("KZTVectorAnimationView", view)),
                node(KZTVectorAnimationClassicViewClassName, ownList("KZTVectorAnimationClassicView", view)),
                node("MKMapView", ownList("MKMapView", view)),
                node("MKAnnotationView", ownList("MKAnnotationView", view),
                     {node("MKPinAnnotationView", ownList("MKPinAnnotationView", view)),
                      node("MKMarkerAnnotationView", ownList("MKMarkerAnnotationView", view))}),
            }),
        }),
        node("UIMenuElement", ownList("UIMenuElement"), {node("UIMenu", ownList("UIMenu")), node("UIAction", ownList("UIAction")),
                                                         node("UICommand", ownList("UICommand"))}),
    });
}

// The instance-class step: the classes of the collected instances that the node lacks.
Ref<NSDictionary> KZTSupplementaryDumper::Impl::updatedSubclassesInfo(KZTSupplementaryDumper* self, NSDictionary* n) {
    auto* className = n ? n->get<NSString>("className"_ns) : nullptr;
    if (!className) return n;
    NSMutableArray* list = nullptr;
    Class proxy = self->kinds_[SpecialCaseAppearance];
    if (className->isEqualToString("UIBarItem")) list = self->barItemInstances_;
    else if (className->isEqualToString("UINavigationItem")) list = self->navigationItemInstances_;
    else if (className->isEqualToString("UICollectionViewLayout")) list = self->collectionViewLayoutInstances_;
    else if (className->isEqualToString("UIBarAppearance")) list = self->barAppearanceInstances_;
    else if (className->isEqualToString("UIBarButtonItemAppearance")) list = self->barButtonItemAppearanceInstances_;
    else if (className->isEqualToString("UITabBarItemAppearance")) list = self->tabBarItemAppearanceInstances_;
    else if (proxy && className->isEqualToString(proxy->name)) list = self->specialCaseAppearanceInstances_;
    if (!list || list->count() == 0) return n;
    Ref<NSDictionary> result(n);
    std::vector<std::string> names;
    for (auto* entry : list->of<NSDictionary>()) {
        auto* name = entry ? entry->get<NSString>("className"_ns) : nullptr;
        if (name && std::find(names.begin(), names.end(), name->utf8()) == names.end()) names.push_back(name->utf8());
    }
    // A class that cannot be placed below the node is left out.
    for (const std::string& name : names) {
        Ref<NSString> className = NSStr(name);
        if (Ref<NSDictionary> placed = updatedSubclassInfo(result, className)) result = placed;
    }
    return result;
}

Ref<NSDictionary> updatedSubclassInfo(NSDictionary* n, NSString* name) {
    auto* nodeName = n ? n->get<NSString>("className"_ns) : nullptr;
    if (!nodeName || !name) return nil;
    if (nodeName->isEqualToString(name)) return Ref<NSDictionary>(n);
    Class nodeClass = objc::objc_getClass(nodeName->utf8());
    Class named = objc::objc_getClass(name->utf8());
    if (!nodeClass || !named || named == nodeClass || !objc::class_isSubclassOf(named, nodeClass)) return nil;
    auto* children = n->get<NSArray>("subclasses"_ns);
    Ref<NSMutableArray> subclasses = children ? NSMutableArray::arrayWithArray(children) : NSMutableArray::array();
    bool placed = false;
    for (unsigned long i = 0; i < subclasses->count() && !placed; ++i) {
        Ref<NSDictionary> taken = updatedSubclassInfo(subclasses->at<NSDictionary>(i), name);
        if (taken) {
            subclasses->replaceObjectAtIndex(i, taken);
            placed = true;
        }
    }
    if (!placed) {
        Ref<NSDictionary> chain;
        for (Class c = named; c && c != nodeClass; c = c->superclass) {
            if (c->name.empty()) return Ref<NSDictionary>(n);
            chain = NSDictionary::dictionaryWithPairs({{"className"_ns, NSStr(c->name)},
                                                       {"instanceProperties"_ns, NSArray::array()},
                                                       {"subclasses"_ns, chain ? NSArray::of(chain) : NSArray::array()}});
        }
        subclasses->addObject(chain);
    }
    Ref<NSMutableDictionary> copy = NSMutableDictionary::dictionaryWithDictionary(Ref<NSDictionary>(n));
    copy->setObject(subclasses, "subclasses"_ns);
    return copy;
}

OBJC_IMPLEMENTATION(KZTSupplementaryDumper) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(sharedDumper),
        OBJC_CLASS_METHOD(serializeProperty_object_error),
        OBJC_CLASS_METHOD(descriptionForObject),
        OBJC_METHOD(_init),
        OBJC_METHOD(init),
        OBJC_METHOD(dumpSupplementaryPropertiesToURL_error),
        OBJC_METHOD(serialize),
        OBJC_METHOD(updatedSubclassesInfo),
        OBJC_METHOD(properties),
        OBJC_METHOD(supplementary),
    });
    Impl::registerResources(cls);
    gOwnSerializer = objc::lookUpImp(objc::object_getClass(cls), KZTSupplementaryDumper::sel::serializeProperty_object_error.sel());
    gOwnDump = objc::lookUpImp(cls, KZTSupplementaryDumper::sel::dumpSupplementaryPropertiesToURL_error.sel());
}
