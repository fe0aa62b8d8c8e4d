// KZTSupplementaryDumper: the supplementary document of a snapshot ("supplementary.json"): the
// library's own property values of every registered object, the class tree of the classes the
// library describes, and object entries for the objects that are not views (layouts, bar items,
// navigation items, bar appearances, appearance proxies). The document has the schema of the
// view-debugging service's answers, so that its class tree merges into the service's first answer.
//
//   {"metadata": {}, "classInformation": [tree rooted at NSObject], "topLevelGroups": {seven groups},
//    "topLevelPropertyDescriptions": {"%p.<propertyName>": serialised property}, "request": {},
//    "version": 2}
//
// A dump posts KZTDumpTriggeredNotification with the dumper as object; every registered object
// answers at once with serialize:, and the dumper then builds and writes the document.
//
// Asynchronous resources: a value whose data comes later (a web view's archive) is promised under a
// file name while the dump runs and written beside the document when it resolves. The packaging waits
// for them with getAsyncResourcesWithCompletion:, for at most resourcesTimeout seconds: a resource
// that has not resolved by then is left out (and logged), and the wait completes. A resource left
// out (failed, not written, or late) is then no longer named by the document: the property whose
// value named it keeps its entry without "propertyValue", so no reader looks for a missing file.
#pragma once

#include <functional>
#include <memory>

#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Values/UIImage+KZT.h"
#include "Foundation/NSData.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Foundation/dispatch.h"

class JSONWriter;
class NSFileManager;

// The run-time class names of the vector-animation player's newer and older view classes, which the
// class tree always lists.
extern OBJC_EXPORT NSString* const KZTVectorAnimationViewClassName;         // "VectorAnimationView"
extern OBJC_EXPORT NSString* const KZTVectorAnimationClassicViewClassName;  // "VectorAnimationClassicView"

class OBJC_EXPORT KZTSupplementaryDumper : public NSObject {
    OBJC_CLASS(KZTSupplementaryDumper, NSObject)
public:
    using ResourcesCompletion = std::function<void(NSArray* fileURLs)>;

    struct sel : NSObject::sel {
        static inline const objc::Sel<KZTSupplementaryDumper*()> sharedDumper{"sharedDumper"};  // class method
        static inline const objc::Sel<Ref<KZTSupplementaryDumper>()> _init{"_init"};
        // Writes the document (the URL itself when it ends in ".json", else
        // "<process>[<pid>]-supplementary.json" in that folder). NO when it could not be written.
        static inline const objc::Sel<bool(NSURL*, Ref<NSError>*)> dumpSupplementaryPropertiesToURL_error{
            "dumpSupplementaryPropertiesToURL:error:"};
        // The answer of one registered object to the dump notification.
        static constexpr const auto& serialize = NSObject_KZT::sel::serialize;
        // Class methods: one property of one object in the stored form (nil when it has no format);
        // the object entry of an object.
        static constexpr const auto& serializeProperty_object_error =
            KZTSupplementaryDumperSerializing::serializeProperty_object_error;
        static inline const objc::Sel<Ref<NSDictionary>(id)> descriptionForObject{"descriptionForObject:"};
        // The class node with the classes of the collected instances that it lacks added below it.
        static inline const objc::Sel<Ref<NSDictionary>(NSDictionary*)> updatedSubclassesInfo{"updatedSubclassesInfo:"};

        // The merge and the asynchronous resources.
        static inline const objc::Sel<Ref<NSDictionary>(NSDictionary*)> mergeSupplementaryWith{"mergeSupplementaryWith:"};
        static inline const objc::Sel<void(NSString*)> addPromiseForResourceWithID{"addPromiseForResourceWithID:"};
        static inline const objc::Sel<void(NSString*, NSData*, NSError*)> resolveForResourceID_data_error{
            "resolveForResourceID:data:error:"};
        static inline const objc::Sel<Ref<NSArray>()> fileResources{"fileResources"};
        static inline const objc::Sel<void(ResourcesCompletion)> getAsyncResourcesWithCompletion{
            "getAsyncResourcesWithCompletion:"};

        // State: the records of the running dump (nil outside one); the last document made, without
        // its property records (the written file holds them), kept for the merge.
        static inline const objc::Sel<Ref<NSDictionary>()> properties{"properties"};
        static inline const objc::Sel<Ref<NSArray>()> resources{"resources"};
        static inline const objc::Sel<Ref<NSURL>()> baseFileURL{"baseFileURL"};
        static inline const objc::Sel<Ref<NSDictionary>()> supplementary{"supplementary"};
        static inline const objc::Sel<double()> resourcesTimeout{"resourcesTimeout"};
        static inline const objc::Sel<void(double)> setResourcesTimeout{"setResourcesTimeout:"};
    };

    static KZTSupplementaryDumper* sharedDumper() { return objc::send(class_(), sel::sharedDumper); }
    bool dumpSupplementaryPropertiesToURL(const Ref<NSURL>& url, Ref<NSError>* error) {
        return objc::send(this, sel::dumpSupplementaryPropertiesToURL_error, url, error);
    }
    static Ref<NSDictionary> serializeProperty(const Ref<NSDictionary>& description, id object, Ref<NSError>* error) {
        return objc::send(class_(), sel::serializeProperty_object_error, description, object, error);
    }
    static Ref<NSDictionary> descriptionForObject(id object) { return objc::send(class_(), sel::descriptionForObject, object); }
    Ref<NSDictionary> mergeSupplementaryWith(const Ref<NSDictionary>& answer) { return objc::send(this, sel::mergeSupplementaryWith, answer); }
    void addPromiseForResourceWithID(const Ref<NSString>& identifier) { objc::send(this, sel::addPromiseForResourceWithID, identifier); }
    void resolveForResourceID(const Ref<NSString>& identifier, const Ref<NSData>& data, const Ref<NSError>& error) {
        objc::send(this, sel::resolveForResourceID_data_error, identifier, data, error);
    }
    Ref<NSArray> fileResources() { return objc::send(this, sel::fileResources); }
    void getAsyncResourcesWithCompletion(ResourcesCompletion completion) {
        objc::send(this, sel::getAsyncResourcesWithCompletion, std::move(completion));
    }
    Ref<NSDictionary> supplementary() { return objc::send(this, sel::supplementary); }
    double resourcesTimeout() { return objc::send(this, sel::resourcesTimeout); }
    void setResourcesTimeout(double seconds) { objc::send(this, sel::setResourcesTimeout, seconds); }

private:
    NSFileManager* fileManager_ = nullptr;
    // The property records of the dump that runs, as JSON text (none outside a dump).
    struct Records;
    std::shared_ptr<Records> records_;
    Ref<NSMutableArray> collectionViewLayoutInstances_;
    Ref<NSMutableArray> barItemInstances_;
    Ref<NSMutableArray> navigationItemInstances_;
    Ref<NSMutableArray> barAppearanceInstances_;
    Ref<NSMutableArray> barButtonItemAppearanceInstances_;
    Ref<NSMutableArray> tabBarItemAppearanceInstances_;
    Ref<NSMutableArray> specialCaseAppearanceInstances_;
    dispatch_group_t resourcesDispatchGroup_;
    Ref<NSMutableArray> resources_;
    Ref<NSMutableArray> pendingResources_;  // promised and not resolved yet
    Ref<NSMutableArray> promisedResources_;  // every promise of the dump
    Ref<NSURL> baseFileURL_;
    Ref<NSURL> documentURL_;  // the document the dump wrote
    Ref<NSDictionary> supplementary_;
    double resourcesTimeout_ = 10;
    Class kinds_[7] = {};  // the classes of the seven instance lists, looked up at each dump
};

// The instance-class step for one class name: the node with the class (and the classes between
// it and the node's class) placed below it; nil when the class does not belong below the node.
OBJC_EXPORT Ref<NSDictionary> updatedSubclassInfo(NSDictionary* node, NSString* className);
// The merge of a class node of the service's answer with one of the supplementary document.
OBJC_EXPORT Ref<NSDictionary> mergeSubclassInfo(NSDictionary* answerNode, NSDictionary* supplementaryNode);

// The record of one property of one object (what serializeProperty:object:error: answers) written
// as the next value of `json`, without the dictionary on the way while the dumper's serialiser is the
// library's own. None: the property has no record (nothing written); Unwritable: its value cannot be
// written as JSON (the text is then not JSON).
enum class KZTRecordWriting { None, Written, Unwritable };

// The dump of dumpSupplementaryPropertiesToURL:error: with its document's text made and handed to
// `write` (the document's URL and bytes) later, by the work answered, on any thread: the values are
// read now, on the caller's thread. No work when the document is written now instead (the dump is
// replaced, or it promised resources whose failures are taken out of the written document) or none
// can be made (a value that cannot be written as JSON).
OBJC_EXPORT std::function<void()> KZTDumpSupplementaryPropertiesWritingLater(KZTSupplementaryDumper* dumper, NSURL* url,
                                                                         std::function<void(NSURL*, NSData*)> write);
// What the records of one description share (its name, format and value read from it, the texts
// around the value), made once for as long as the forms are kept. For a walk or a dump whose
// descriptions are kept and unchanged while it lasts: the forms keep each description they saw.
class KZTRecordForms;
OBJC_EXPORT std::shared_ptr<KZTRecordForms> KZTMakeRecordForms();
// With `forms`, the description's parts are read from them (made there the first time); the text is
// the same as without.
OBJC_EXPORT KZTRecordWriting KZTWriteSerializedPropertyRecord(JSONWriter& json, NSDictionary* description, id object,
                                                              KZTRecordForms* forms = nullptr);
