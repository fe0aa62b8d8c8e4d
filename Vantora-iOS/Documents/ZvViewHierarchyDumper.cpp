#include "Documents/ZvViewHierarchyDumper.h"

#include <dlfcn.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "Foundation/NSBundle.h"
#include "Foundation/NSData.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSPropertyListSerialization.h"
#include "Foundation/NSUUID.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"

NSString* const ZvViewHierarchyDumperDomain = "ZvViewHierarchyDumperDomain"_ns;

namespace {

// The service's messages, as it answers them (reached by name).
struct Service {
    static inline const objc::Sel<NSObject*()> sharedHub{"sharedHub"};
    static inline const objc::Sel<Ref<NSObject>(NSString*, Ref<NSError>*)> requestWithBase64Data_error{
        "requestWithBase64Data:error:"};
    static inline const objc::Sel<Ref<NSData>(NSObject*, Ref<NSError>*)> performRequest_error{"performRequest:error:"};
    static inline const objc::Sel<void(bool)> setKeepsRecordsBetweenRequests{"setKeepsRecordsBetweenRequests:"};
};
using DBGEncodeFunction = objc_object* (*)(objc_object* value, NSString* format, Ref<NSError>* error);
using DBGNumericWriter = int (*)(objc_object* value, NSString* format, JSONWriter* json);

constexpr std::string_view kUnknownError =
    "Unknown error encountered; try restarting your simulator (this framework is as buggy or bug-free as Xcode's "
    "visual inspector 🤷♂️)";

// Rule of every failed step: the fixed error unless the failing call already gave one.
bool fail(Ref<NSError>* error) {
    if (error && !*error) *error = NSError::errorWithDescription(ZvViewHierarchyDumperDomain, 0, kUnknownError);
    return false;
}

bool iOS17OrLater() { return NSProcessInfo::processInfo()->isOperatingSystemAtLeastVersion({17, 0, 0}); }

// The folder two levels above the bundle that holds the root class.
Ref<NSURL> runtimeRootURL() {
    NSBundle* bundle = NSBundle::bundleForClass(NSObject::class_());
    if (!bundle) return nil;
    Ref<NSString> root = bundle->bundlePath()->stringByAppendingPathComponent("../..")->stringByStandardizingPath();
    return NSURL::fileURLWithPath(root, true);
}

Class serviceClass(const char* name) { return objc::objc_getClass(name); }

// Request documents ----------------------------------------------------------------------------------

id null() { return NSNull::null(); }

Ref<NSArray> strings(std::initializer_list<const char*> names) {
    NSArray::Items items;
    for (const char* n : names) items.push_back(NSStr(n));
    return NSArray::arrayWithVector(std::move(items));
}

Ref<NSDictionary> resetAction() { return NSDictionary::dictionaryWithPairs({{"actionClass"_ns, "DebugHierarchyResetAction"_ns}}); }

// A property action: every key at its default unless given.
struct PropertyActionKeys {
    const char* actionClass = "DebugHierarchyPropertyAction";
    Ref<objc_object> objectIdentifiers;  // nil: null
    const char* type = nullptr;          // nullptr: null
    Ref<NSArray> propertyNames;          // nil: null
    long propertyNamesAreExclusive = 0;
    long options = 0;
    long optionsComparisonStyle = 0;
};

Ref<NSDictionary> propertyAction(const PropertyActionKeys& s) {
    auto orNull = [](const Ref<objc_object>& v) -> Ref<objc_object> { return v ? v : Ref<objc_object>(null()); };
    return NSDictionary::dictionaryWithPairs({
        {"actionClass"_ns, NSStr(s.actionClass)},
        {"objectIdentifiers"_ns, orNull(s.objectIdentifiers)},
        {"objectIdentifiersAreExclusive"_ns, NSNumber::numberWithInteger(0)},
        {"types"_ns, orNull(s.type ? Ref<objc_object>(strings({s.type})) : nil)},
        {"typesAreExclusive"_ns, NSNumber::numberWithInteger(0)},
        {"exactTypes"_ns, null()},
        {"exactTypesAreExclusive"_ns, NSNumber::numberWithInteger(0)},
        {"propertyNames"_ns, orNull(Ref<objc_object>(s.propertyNames))},
        {"propertyNamesAreExclusive"_ns, NSNumber::numberWithInteger(s.propertyNamesAreExclusive)},
        {"options"_ns, NSNumber::numberWithInteger(s.options)},
        {"optionsComparisonStyle"_ns, NSNumber::numberWithInteger(s.optionsComparisonStyle)},
        {"visibility"_ns, NSNumber::numberWithInteger(15)},
    });
}

Ref<NSDictionary> namesAction(const Ref<NSArray>& names) {
    PropertyActionKeys s;
    s.propertyNames = names;
    return propertyAction(s);
}

Ref<NSDictionary> typed(const char* type, std::initializer_list<const char*> names) {
    PropertyActionKeys s;
    s.type = type;
    s.propertyNames = strings(names);
    return propertyAction(s);
}

Ref<NSDictionary> legacy(const char* type) {
    PropertyActionKeys s;
    s.actionClass = "DebugHierarchyPropertyActionLegacyV1";
    s.type = type;
    s.options = 1;
    s.optionsComparisonStyle = 3;
    return propertyAction(s);
}

// Every property but the named ones, in the current and in the older action.
Ref<NSDictionary> allPropertiesBut(const Ref<NSArray>& names, const char* actionClass) {
    PropertyActionKeys s;
    s.actionClass = actionClass;
    s.propertyNames = names;
    s.propertyNamesAreExclusive = 1;
    return propertyAction(s);
}

Ref<NSDictionary> encodedLayersAction(const Ref<NSArray>& layers) {
    PropertyActionKeys s;
    s.objectIdentifiers = layers;
    s.propertyNames = strings({"encodedPresentationLayer"});
    return propertyAction(s);
}

Ref<NSArray> initialActions() {
    return NSArray::arrayWithObjects({
        resetAction(),
        namesAction(strings({"dbgFormattedDisplayName"})),
        typed("CALayer", {"anchorPoint", "anchorPointZ", "bounds", "contentsScale", "doubleSided", "frame",
                          "geometryFlipped", "masksToBounds", "name", "opacity", "opaque", "position",
                          "sublayerTransform", "transform", "zPosition", "dbg_ListID", "optimizationOpportunities"}),
        typed("NSLayoutConstraint", {"constant", "firstAttribute", "firstItem", "identifier", "multiplier", "priority",
                                     "relation", "secondAttribute", "secondItem"}),
        typed("SKNode", {"anchorPoint", "frame", "hidden", "position", "untransformedSize", "visualRepresentationOffset",
                         "xScale", "yScale", "zPosition", "zRotation"}),
        typed("SKScene", {"scaleMode", "size"}),
        legacy("SKView"),
        legacy("SKScene"),
        legacy("SKNode"),
        typed("UIScreen", {"displayCornerRadius", "nativeBounds", "nativeDisplayBounds", "nativeScale", "scale",
                           "dbgScreenShape", "dbgScreenShapeIsRectangular"}),
        typed("UIApplication", {"keyWindow", "statusBarOrientation"}),
        typed("UIScene", {"title", "activationState"}),
        typed("UIWindow", {"title", "internal", "visible"}),
        typed("UIViewController", {"title"}),
        typed("UIView", {"alpha", "ambiguityStatusMask", "bounds", "dbgViewForFirstBaselineLayout",
                         "dbgViewForLastBaselineLayout", "firstBaselineOffsetFromTop", "frame", "hasAmbiguousLayout",
                         "hidden", "horizontalAffectingConstraints", "lastBaselineOffsetFromBottom", "layoutMargins",
                         "verticalAffectingConstraints", "dbgSubviewHierarchy"}),
        typed("UILayoutGuide", {"layoutFrame", "identifier"}),
        typed("UIImageView", {"dbg_holdsSymbolImage"}),
        typed("UIStackView", {"axis"}),
    });
}

Ref<NSArray> lazyActions() {
    Ref<NSArray> names = strings({"encodedPresentationLayer", "encodedPresentationScene", "dbgFormattedDisplayName",
                                  "snapshotImage", "snapshotImageRenderedUsingDrawHierarchyInRect",
                                  "visualRepresentation", "dbgSubviewHierarchy"});
    return NSArray::arrayWithObjects({
        allPropertiesBut(names, "DebugHierarchyPropertyAction"),
        allPropertiesBut(names, "DebugHierarchyPropertyActionLegacyV1"),
    });
}

// A request document; `compression` < 0 leaves the compression key out.
Ref<NSDictionary> requestDocument(const char* name, long discovery, const Ref<NSArray>& actions, int compression) {
    Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
    d->setObject(NSStr(name), "DBGHierarchyRequestName"_ns);
    d->setObject(NSNumber::numberWithInteger(3), "DBGHierarchyRequestInitiatorVersionKey"_ns);
    d->setObject(NSNumber::numberWithInteger(0), "DBGHierarchyRequestPriority"_ns);
    d->setObject(NSNumber::numberWithInteger(discovery), "DBGHierarchyObjectDiscovery"_ns);
    d->setObject(actions, "DBGHierarchyRequestActions"_ns);
    d->setObject(NSUUID::UUID()->UUIDString(), "DBGHierarchyRequestIdentifier"_ns);
    if (compression >= 0) d->setObject(NSBool(compression != 0), "DBGHierarchyRequestTransportCompression"_ns);
    return d;
}

// Serialises a request and makes the service's request object of it; nil on failure.
Ref<NSObject> makeRequest(const Ref<NSDictionary>& document, const std::function<void()>& beforeRequestObject,
                          Ref<NSError>* error) {
    Ref<NSData> json = NSJSONSerialization::dataWithJSONObject(document, 0, error);
    if (!json) return nil;
    if (beforeRequestObject) beforeRequestObject();
    Ref<NSString> base64 = json->base64EncodedString();
    Class requestClass = serviceClass("DebugHierarchyRequest");
    if (!requestClass || !objc::class_getClassMethod(requestClass, Service::requestWithBase64Data_error)) return nil;
    return objc::send(static_cast<id>(requestClass), Service::requestWithBase64Data_error, base64.get(), error);
}

Ref<NSData> perform(NSObject* hub, NSObject* request, Ref<NSError>* error) {
    if (!hub || !request) return nil;
    return objc::send(hub, Service::performRequest_error, request, error);
}

NSObject* sharedHub() {
    Class hubClass = serviceClass("DebugHierarchyTargetHub");
    if (!hubClass || !objc::class_getClassMethod(hubClass, Service::sharedHub)) return nil;
    return objc::send(static_cast<id>(hubClass), Service::sharedHub);
}

// One dump on its way. Its steps, in the order dumpViewHierarchyToURL:error: runs them, each answer
// false with the error set (or left for the fixed one) when the dump fails there:
//   makeDocumentFolder   the document's folder and its RequestResponses folder, made afresh
//   askInitialRequest    "Initial request", written and read on a global queue while the rest runs
//   askEncodedLayers     "Fetch encoded layers" of the first answer's layers (with fetchEncodedLayers)
//   askLazyProperties    "Fetch remaining lazy properties"; then the first answer settled and every
//                        answer's file written
//   askCleanup           "Cleanup", whose answer is not kept (a refusal of it does not fail the dump)
//   writeMetadata        the document's metadata property list
// The phases run one after another with nothing in between that could change the hierarchy: a value
// the later phases ask for again is answered from the record the earlier phase made. The kept
// records go when the dump ends, however it ends.
class HierarchyDump {
public:
    // `firstAnswer` is the dumper's phase1Response, set once the first answer is settled.
    HierarchyDump(Ref<NSDictionary>& firstAnswer, Ref<NSError>* error) : firstAnswer_(firstAnswer), error_(error) {}
    HierarchyDump(const HierarchyDump&) = delete;
    HierarchyDump& operator=(const HierarchyDump&) = delete;
    ~HierarchyDump() {
        background_->wait();
        if (keptHub_) objc::send(keptHub_, Service::setKeepsRecordsBetweenRequests, false);
    }

    bool makeDocumentFolder(NSURL* url) {
        if (!url) return false;
        NSProcessInfo* process = NSProcessInfo::processInfo();
        Ref<NSString> defaultName = NSString::stringWithFormat("%@[%@].viewhierarchy", process->processName(),
                                                               NSNumber::numberWithInt(process->processIdentifier()));
        document_ = url->lastPathComponent()->hasSuffix(".viewhierarchy") ? Ref<NSURL>(url)
                                                                            : url->URLByAppendingPathComponent(defaultName);
        NSFileManager* files = NSFileManager::defaultManager();
        if (files->fileExistsAtPath(document_->path()) && !files->removeItemAtURL(document_, error_)) return false;
        if (!files->createDirectoryAtURL(document_, true, nil, error_)) return false;
        responses_ = document_->URLByAppendingPathComponent("RequestResponses");
        return files->createDirectoryAtURL(responses_, true, nil, error_);
    }

    // The first answer is kept for its objects and class tree; its property records (most of its
    // text) are only ever read from the written answer, so they are not made into objects here.
    bool askInitialRequest() {
        Ref<NSData> first = runPhase(requestDocument("Initial request", 1, initialActions(), -1), "Response_0");
        if (!first) return false;
        background_->run([background = background_, first] {
            static constexpr std::string_view kRecords[] = {"topLevelPropertyDescriptions"};
            Ref<NSError> failure;
            Ref<objc_object> parsed = NSJSONSerialization::JSONObjectWithDataLeavingOut(first, kRecords, 0, &failure);
            std::lock_guard<std::mutex> hold(background->lock);
            background->firstParsed = parsed;
            background->readError = failure;
        });
        return true;
    }

    bool askEncodedLayers() {
        if (!settleFirstAnswer()) return false;
        Ref<NSArray> layers = ZvExtractPhase1ResponseObjects(firstAnswer_);
        if (!layers) return false;
        Ref<NSArray> actions = NSArray::of(encodedLayersAction(layers));
        return runPhase(requestDocument("Fetch encoded layers", 2, actions, 1), "Response_1") != nil;
    }

    // The first answer's failures (written, read) come before this phase's, as they would with the
    // work done in order.
    bool askLazyProperties() {
        Ref<NSData> lazy = runPhase(requestDocument("Fetch remaining lazy properties", 2, lazyActions(), 1), "Response_2");
        if (!settleFirstAnswer()) return false;
        if (!lazy) return false;
        background_->wait();
        if (background_->writeFailed[1]) {
            if (error_) *error_ = background_->writeError[1];
            return false;
        }
        return true;
    }

    bool askCleanup() {
        Ref<NSObject> cleanup = makeRequest(requestDocument("Cleanup", 0, NSArray::of(resetAction()), 0), takeHub(), error_);
        if (!cleanup) return false;
        perform(hub_, cleanup, error_);
        return true;
    }

    // YES when the metadata was written; a list that cannot be made fails without the fixed error.
    bool writeMetadata() {
        NSProcessInfo* process = NSProcessInfo::processInfo();
        id displayName = NSBundle::mainBundle()->objectForInfoDictionaryKey(kCFBundleNameKey);
        Ref<NSObject> name = objc::dyn<NSString>(displayName) ? Ref<NSObject>(static_cast<NSObject*>(displayName))
                                                             : Ref<NSObject>(process->processName());
        Ref<NSDictionary> metadata = NSDictionary::dictionaryWithPairs({
            {"DocumentVersion"_ns, "1"_ns},
            {"RunnableDisplayName"_ns, name},
            {"RunnablePID"_ns, NSNumber::numberWithInteger(process->processIdentifier())},
        });
        Ref<NSData> plist = NSPropertyListSerialization::dataWithPropertyList(metadata, NSPropertyListXMLFormat_v1_0, 0, error_);
        if (!plist) return NO;
        if (!plist->writeToURL(document_->URLByAppendingPathComponent("metadata"), NSDataWritingAtomic, error_)) return fail(error_);
        return YES;
    }

private:
    // The answers are written, and the first one read, on a global queue while the next phases run.
    // The dump waits for that work on every way out (a file written after the dump returned could
    // outlive the clean-up of a failed package).
    struct Background {
        dispatch_group_t group = dispatch_group_create();
        std::mutex lock;
        Ref<NSError> writeError[2];  // the first answer's file, the later ones'
        bool writeFailed[2] = {false, false};
        Ref<objc_object> firstParsed;
        Ref<NSError> readError;
        ~Background() { wait(); }
        void wait() { dispatch_group_wait(group, DISPATCH_TIME_FOREVER); }
        void run(std::function<void()> work) {
            dispatch_group_async(group, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), std::move(work));
        }
    };

    // One hub for every phase, taken after the first request is serialised.
    std::function<void()> takeHub() {
        return [this] {
            if (!hub_) hub_ = sharedHub();
        };
    }

    // One request asked and its answer written in the background; nil (the error set) on failure.
    Ref<NSData> runPhase(const Ref<NSDictionary>& document, const char* responseName) {
        Ref<NSObject> request = makeRequest(document, takeHub(), error_);
        if (!request) return nil;
        if (hub_ && !keptHub_ && hub_->respondsToSelector(Service::setKeepsRecordsBetweenRequests.sel())) {
            keptHub_ = hub_;
            objc::send(hub_, Service::setKeepsRecordsBetweenRequests, true);
        }
        Ref<NSData> answer = perform(hub_, request, error_);
        if (!answer) return nil;
        writeAnswer(answer, responseName, answers_++ == 0 ? 0 : 1);
        return answer;
    }

    void writeAnswer(const Ref<NSData>& answer, const char* responseName, int which) {
        Ref<NSURL> file = responses_->URLByAppendingPathComponent(responseName);
        background_->run([background = background_, answer, file, which] {
            Ref<NSError> failure;
            if (answer->writeToURL(file, NSDataWritingAtomic, &failure)) return;
            std::lock_guard<std::mutex> hold(background->lock);
            if (!background->writeFailed[which]) background->writeError[which] = failure;
            background->writeFailed[which] = true;
        });
    }

    // The first answer written and read, kept as the dumper's first answer; false (the error set)
    // when either failed.
    bool settleFirstAnswer() {
        if (firstSettled_) return true;
        background_->wait();
        std::lock_guard<std::mutex> hold(background_->lock);
        if (background_->writeFailed[0]) {
            if (error_) *error_ = background_->writeError[0];
            return false;
        }
        auto* answer = objc::dyn<NSDictionary>(background_->firstParsed.get());
        if (!answer) {
            if (error_) *error_ = background_->readError;
            return false;
        }
        firstAnswer_ = answer;
        firstSettled_ = true;
        return true;
    }

    Ref<NSDictionary>& firstAnswer_;
    Ref<NSError>* error_;
    Ref<NSURL> document_;
    Ref<NSURL> responses_;
    Ref<NSObject> hub_;
    Ref<NSObject> keptHub_;  // the hub told to keep its records between the phases
    std::shared_ptr<Background> background_ = std::make_shared<Background>();
    int answers_ = 0;
    bool firstSettled_ = false;
};

}  // namespace

struct ZvViewHierarchyDumper::Impl {
    static ZvViewHierarchyDumper* sharedDumper(Class) {
        static dispatch_once_t once;
        static ZvViewHierarchyDumper* shared = nullptr;
        dispatch_once(&once, [] {
            Ref<ZvViewHierarchyDumper> made = objc::init(ZvViewHierarchyDumper::alloc(), sel::_init);
            shared = made.release();  // lives as long as the process
        });
        return shared;
    }

    static Ref<ZvViewHierarchyDumper> _init(ZvViewHierarchyDumper* self) {
        Ref<NSObject> base = objc::sendSuper(self, ZvViewHierarchyDumper::class_(), NSObject::sel::init);
        if (!base) return nil;
        objc::send(self, sel::_loadDebugHierarchyFoundationFramework);
        return Ref<ZvViewHierarchyDumper>(self);
    }

    // Unavailable: the one dumper is made by sharedDumper.
    static Ref<NSObject> init(ZvViewHierarchyDumper* self) { objc::unrecognizedSelector(self, sel::init); }

    static void _loadDebugHierarchyFoundationFramework(ZvViewHierarchyDumper* self) {
        static dispatch_once_t once;
        dispatch_once(&once, [self] {
            Ref<NSURL> root = runtimeRootURL();
            Class cls = ZvViewHierarchyDumper::class_();
            Ref<NSURL> frameworkURL = objc::send(static_cast<id>(cls), sel::_debugHierarchyFoundationFrameworkURL_iOS, root.get());
            Ref<NSURL> supportURL = objc::send(static_cast<id>(cls), sel::_libViewDebuggerSupportURL_iOS, root.get());
            NSBundle* bundle = frameworkURL ? NSBundle::bundleWithURL(frameworkURL) : nullptr;
            Ref<NSError> error;
            self->isFrameworkLoaded_ = bundle && bundle->loadAndReturnError(&error);
            self->loadError_ = self->isFrameworkLoaded_ ? nil : error;
            Ref<NSString> supportPath = supportURL ? supportURL->path() : nil;
            if (!supportPath || !dlopen(supportPath->UTF8String(), RTLD_NOW)) {
                const char* why = dlerror();
                self->isFrameworkLoaded_ = NO;
                self->loadError_ = NSError::errorWithDomain(
                    ZvViewHierarchyDumperDomain, 0,
                    NSDictionary::dictionaryWithPairs(
                        {{NSLocalizedDescriptionKey,
                          NSString::stringWithFormat("Unable to load %@: %s", "libViewDebuggerSupport.dylib"_ns,
                                                     why ? why : "no path")}}));
            }
        });
    }

    static Ref<NSURL> _debugHierarchyFoundationFrameworkURL_iOS(Class, NSURL* root) {
        if (!root) return nil;
        return root->URLByAppendingPathComponent(iOS17OrLater()
                                                     ? "System/Library/PrivateFrameworks/DebugHierarchyFoundation.framework"
                                                     : "Developer/Library/PrivateFrameworks/DebugHierarchyFoundation.framework");
    }

    static Ref<NSURL> _libViewDebuggerSupportURL_iOS(Class, NSURL* root) {
        if (!root) return nil;
        return root->URLByAppendingPathComponent(
            iOS17OrLater() ? "usr/lib/libViewDebuggerSupport.dylib"
                           : "Developer/Library/PrivateFrameworks/DTDDISupport.framework/libViewDebuggerSupport.dylib");
    }

    static Ref<NSDictionary> phase1Response(ZvViewHierarchyDumper* self) { return self->phase1Response_; }
    static void setPhase1Response(ZvViewHierarchyDumper* self, NSDictionary* r) { self->phase1Response_ = r; }
    static bool fetchEncodedLayers(ZvViewHierarchyDumper* self) { return self->fetchEncodedLayers_; }
    static void setFetchEncodedLayers(ZvViewHierarchyDumper* self, bool on) { self->fetchEncodedLayers_ = on; }
    static bool isFrameworkLoaded(ZvViewHierarchyDumper* self) { return self->isFrameworkLoaded_; }
    static Ref<NSError> loadError(ZvViewHierarchyDumper* self) { return self->loadError_; }

    static bool dumpViewHierarchyToURL_error(ZvViewHierarchyDumper* self, NSURL* url, Ref<NSError>* error);
};

bool ZvViewHierarchyDumper::Impl::dumpViewHierarchyToURL_error(ZvViewHierarchyDumper* self, NSURL* url,
                                                               Ref<NSError>* error) {
    if (!self->isFrameworkLoaded_) {
        if (error) *error = self->loadError_;
        return NO;
    }
    // A dump that stops early must not leave the previous dump's answer for the merge.
    self->phase1Response_ = nil;
    HierarchyDump dump(self->phase1Response_, error);
    if (!dump.makeDocumentFolder(url)) return fail(error);
    if (!dump.askInitialRequest()) return fail(error);
    if (self->fetchEncodedLayers_ && !dump.askEncodedLayers()) return fail(error);
    if (!dump.askLazyProperties()) return fail(error);
    if (!dump.askCleanup()) return fail(error);
    return dump.writeMetadata();
}

OBJC_IMPLEMENTATION(ZvViewHierarchyDumper) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(sharedDumper),
        OBJC_CLASS_METHOD(_debugHierarchyFoundationFrameworkURL_iOS),
        OBJC_CLASS_METHOD(_libViewDebuggerSupportURL_iOS),
        OBJC_METHOD(_init),
        OBJC_METHOD(init),
        OBJC_METHOD(_loadDebugHierarchyFoundationFramework),
        OBJC_METHOD(dumpViewHierarchyToURL_error),
        OBJC_METHOD(phase1Response),
        OBJC_METHOD(setPhase1Response),
        OBJC_METHOD(fetchEncodedLayers),
        OBJC_METHOD(setFetchEncodedLayers),
        OBJC_METHOD(isFrameworkLoaded),
        OBJC_METHOD(loadError),
    });
}

Ref<NSArray> ZvExtractPhase1ResponseObjects(const Ref<NSDictionary>& response) {
    auto* groups = response ? response->get<NSDictionary>("topLevelGroups"_ns) : nullptr;
    auto* layers = groups ? groups->get<NSDictionary>("com.apple.QuartzCore.CALayer"_ns) : nullptr;
    auto* objects = layers ? layers->get<NSArray>("debugHierarchyObjects"_ns) : nullptr;
    if (!objects) return nil;
    NSArray::Items ids;
    for (id object : objects->items()) {
        auto* entry = objc::dyn<NSDictionary>(object);
        id objectID = entry ? entry->objectForKey("objectID"_ns) : nullptr;
        ids.push_back(objectID ? Ref<objc_object>(objectID) : Ref<objc_object>(NSNull::null()));
    }
    return NSArray::arrayWithVector(std::move(ids));
}

Ref<NSURL> KZTDebugHierarchyFoundationBundleURL() {
    Ref<NSURL> root = runtimeRootURL();
    return objc::send(static_cast<id>(ZvViewHierarchyDumper::class_()),
                      ZvViewHierarchyDumper::sel::_debugHierarchyFoundationFrameworkURL_iOS, root.get());
}

namespace {
// The service's exported function of that name, looked up in its bundle until it is found.
template <typename Function>
Function serviceFunction(std::atomic<Function>& found, const char* name) {
    Function function = found.load(std::memory_order_acquire);
    if (function) return function;
    Ref<NSURL> url = KZTDebugHierarchyFoundationBundleURL();
    NSBundle* bundle = url ? NSBundle::bundleWithURL(url) : nullptr;
    function = reinterpret_cast<Function>(CFBundleGetFunctionPointerForName(bundle, name));
    if (function) found.store(function, std::memory_order_release);
    return function;
}
}  // namespace

Ref<NSObject> KZTEncodeValueAsJSONCompatibleValue(id value, NSString* format, Ref<NSError>* error) {
    static std::atomic<DBGEncodeFunction> found{nullptr};
    if (!value) return nil;
    DBGEncodeFunction encode = serviceFunction(found, "DBGEncodeValueAsJSONCompatibleValue");
    if (!encode) return nil;
    return Ref<NSObject>::adopt(static_cast<NSObject*>(encode(value, format, error)));
}

int KZTWriteNumericPropertyValue(id value, NSString* format, JSONWriter& json) {
    static std::atomic<DBGNumericWriter> found{nullptr};
    if (!value) return -1;
    DBGNumericWriter write = serviceFunction(found, "DBGWriteNumericPropertyValue");
    if (!write) return -1;
    return write(value, format, &json);
}
