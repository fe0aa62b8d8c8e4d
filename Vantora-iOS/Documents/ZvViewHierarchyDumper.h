// ZvViewHierarchyDumper: writes the view-hierarchy document of a snapshot, a folder
// "<process>[<pid>].viewhierarchy" holding the platform view-debugging service's raw answers to a
// fixed sequence of requests and a small metadata property list:
//
//   metadata                       XML property list: "DocumentVersion" "1", "RunnableDisplayName",
//                                  "RunnablePID" (integer)
//   RequestResponses/Response_0    answer to "Initial request" (parsed and kept as phase1Response,
//                                  without its "topLevelPropertyDescriptions")
//   RequestResponses/Response_1    answer to "Fetch encoded layers", only with fetchEncodedLayers
//   RequestResponses/Response_2    answer to "Fetch remaining lazy properties"
//
// The service is found in the runtime root (two folders above the bundle holding NSObject): the
// framework bundle DebugHierarchyFoundation.framework and the support library
// libViewDebuggerSupport.dylib, under the paths of the running OS version. They are loaded once per
// process, by the first dumper made; a failed load is final and every dump answers its error.
//
// The requests are JSON documents handed to the service as base64 text; the classes and the
// function of the service are reached by name only (the library does not link the service).
#pragma once

#include "Foundation/NSDictionary.h"
#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"

class JSONWriter;

extern OBJC_EXPORT NSString* const ZvViewHierarchyDumperDomain;  // "ZvViewHierarchyDumperDomain", code 0

class OBJC_EXPORT ZvViewHierarchyDumper : public NSObject {
    OBJC_CLASS(ZvViewHierarchyDumper, NSObject)
public:
    struct sel : NSObject::sel {
        // Class method: the one dumper, made on first use with _init.
        static inline const objc::Sel<ZvViewHierarchyDumper*()> sharedDumper{"sharedDumper"};
        // The superclass's initialiser, then the service's load. (init is unavailable: it raises.)
        static inline const objc::Sel<Ref<ZvViewHierarchyDumper>()> _init{"_init"};
        // Writes the document for the URL (the document itself when it ends in ".viewhierarchy", else
        // a folder that receives "<process>[<pid>].viewhierarchy"); YES when the metadata was written.
        static inline const objc::Sel<bool(NSURL*, Ref<NSError>*)> dumpViewHierarchyToURL_error{
            "dumpViewHierarchyToURL:error:"};
        // The parsed answer to the first request of the last dump that got that far (cleared when a
        // dump starts and by the packaging after its merge).
        static inline const objc::Sel<Ref<NSDictionary>()> phase1Response{"phase1Response"};
        static inline const objc::Sel<void(NSDictionary*)> setPhase1Response{"setPhase1Response:"};
        // Turns on the request "Fetch encoded layers".
        static inline const objc::Sel<bool()> fetchEncodedLayers{"fetchEncodedLayers"};
        static inline const objc::Sel<void(bool)> setFetchEncodedLayers{"setFetchEncodedLayers:"};
        // The outcome of the service's load.
        static inline const objc::Sel<bool()> isFrameworkLoaded{"isFrameworkLoaded"};
        static inline const objc::Sel<Ref<NSError>()> loadError{"loadError"};
        // Loads the service once per process.
        static inline const objc::Sel<void()> _loadDebugHierarchyFoundationFramework{
            "_loadDebugHierarchyFoundationFramework"};
        // Class methods: the framework's and the support library's URLs below a runtime root.
        static inline const objc::Sel<Ref<NSURL>(NSURL*)> _debugHierarchyFoundationFrameworkURL_iOS{
            "_debugHierarchyFoundationFrameworkURL_iOS:"};
        static inline const objc::Sel<Ref<NSURL>(NSURL*)> _libViewDebuggerSupportURL_iOS{
            "_libViewDebuggerSupportURL_iOS:"};
    };

    static ZvViewHierarchyDumper* sharedDumper() { return objc::send(class_(), sel::sharedDumper); }
    bool dumpViewHierarchyToURL(const Ref<NSURL>& url, Ref<NSError>* error) {
        return objc::send(this, sel::dumpViewHierarchyToURL_error, url, error);
    }
    Ref<NSDictionary> phase1Response() { return objc::send(this, sel::phase1Response); }
    void setPhase1Response(const Ref<NSDictionary>& response) { objc::send(this, sel::setPhase1Response, response); }
    bool fetchEncodedLayers() { return objc::send(this, sel::fetchEncodedLayers); }
    void setFetchEncodedLayers(bool on) { objc::send(this, sel::setFetchEncodedLayers, on); }
    bool isFrameworkLoaded() { return objc::send(this, sel::isFrameworkLoaded); }
    Ref<NSError> loadError() { return objc::send(this, sel::loadError); }

private:
    bool isFrameworkLoaded_ = false;
    Ref<NSError> loadError_;
    bool fetchEncodedLayers_ = false;
    Ref<NSDictionary> phase1Response_;
};

// The "objectID" of every object of the first answer's layer group
// (["topLevelGroups"]["com.apple.QuartzCore.CALayer"]["debugHierarchyObjects"]), in order; an entry
// without one gives NSNull. nil when a step of the path is missing.
OBJC_EXPORT Ref<NSArray> ZvExtractPhase1ResponseObjects(const Ref<NSDictionary>& response);

// The service framework's URL: the runtime root plus the framework's path for the running OS.
OBJC_EXPORT Ref<NSURL> KZTDebugHierarchyFoundationBundleURL();

// The service's JSON value encoder (DBGEncodeValueAsJSONCompatibleValue, found by name in the
// framework bundle and kept once found): the JSON-compatible form of a value for its property format.
// nil for a nil value or when the encoder cannot be found (without a call).
OBJC_EXPORT Ref<NSObject> KZTEncodeValueAsJSONCompatibleValue(id value, NSString* format, Ref<NSError>* error);
// The service's writer of numbers and structure boxes under numeric formats: the member
// "propertyValue" and the value, as the record of the encoder's object of it is written, into the
// open object of `json`. 1 written, 0 no value (nothing written), -1 not handled or no service
// (nothing written: the encoder's road).
OBJC_EXPORT int KZTWriteNumericPropertyValue(id value, NSString* format, JSONWriter& json);
