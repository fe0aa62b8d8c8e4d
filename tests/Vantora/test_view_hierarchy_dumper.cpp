// ZvViewHierarchyDumper with the platform's view-debugging service loaded from the runtime root: the
// document's name and members, the requests the service receives (the 18-action table), the failure
// rule, the service's location per OS version, and a missing support library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <set>

#include "Documents/ZvViewHierarchyDumper.h"
#include "DumpTestSupport.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSValue.h"
#include "support/ScopedReplacement.h"
#include "support/TestNames.h"

namespace {

using dump_test::FixtureWindow;
using dump_test::ScratchFolder;

// The service's messages, as a client reaches them.
const objc::Sel<Ref<NSData>(NSObject*, Ref<NSError>*)> kPerformRequest{"performRequest:error:"};
// Sent to the request object the hub is handed, so that the tests can compare plain dictionary
// members.
const objc::Sel<Ref<NSDictionary>()> kDocument{"document"};

// A failed load is recorded with the load error's text, but the pointer is still returned: EXPECT
// is used because ASSERT needs a function returning void.
ZvViewHierarchyDumper* dumper() {
    ZvViewHierarchyDumper* d = ZvViewHierarchyDumper::sharedDumper();
    EXPECT_TRUE(d->isFrameworkLoaded()) << (d->loadError() ? d->loadError()->localizedDescription()->utf8() : "");
    return d;
}

// Records every request document the hub receives; `answerFor` may replace the answer to a phase.
struct RequestRecorder {
    // In order of arrival, which the request table test relies on. The references held here also
    // keep alive the dictionaries that named() hands out as plain pointers.
    std::vector<Ref<NSDictionary>> documents;
    // Keyed by request name and looked up when a request arrives, so a test may add an entry
    // between two dumps. A function that returns an empty Ref plays a request that failed.
    std::map<std::string, std::function<Ref<NSData>()>> answerFor;
    // Declared last on purpose: members are built in order and destroyed in reverse, so both
    // containers used by the lambda exist before it is installed and outlive it.
    test_support::Replacement<Ref<NSData>(NSObject*, Ref<NSError>*)> replacement;

    // The lambda keeps `this`, so a recorder has to stay where it was built; the tests hold it as
    // a local variable.
    RequestRecorder()
        : replacement(objc::objc_getClass("DebugHierarchyTargetHub"), kPerformRequest,
                      [this](id self, NSObject* request, Ref<NSError>* error) -> Ref<NSData> {
                          Ref<NSDictionary> document = objc::send(request, kDocument);
                          // Recorded before an answer is chosen, so a request with a replaced
                          // answer counts in `documents` as well.
                          documents.push_back(document);
                          std::string name = document->get<NSString>("DBGHierarchyRequestName"_ns)->utf8();
                          // A replaced answer leaves `error` untouched. The dumper then sees a
                          // failure without a reason when the answer is empty.
                          if (auto it = answerFor.find(name); it != answerFor.end()) return it->second();
                          return replacement.prev()(self, kPerformRequest, request, error);
                      }) {}
    // Returns the first match in order of arrival, borrowed from `documents`, or nullptr when no
    // such request came. The null result is how a test shows that a phase was not reached.
    NSDictionary* named(const std::string& name) const {
        for (const auto& d : documents)
            if (d->get<NSString>("DBGHierarchyRequestName"_ns)->utf8() == name) return d;
        return nullptr;
    }
};

// The dumper is one shared object for the whole process, while the window and the scratch folder
// are new for each test. The window gives the service a live label layer to report.
class ViewHierarchyDumperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Called just for its load check, so a service that did not load shows up before the test
        // body runs.
        dumper();
        dumper()->setFetchEncodedLayers(false);
    }
    // The flag lives on the shared dumper and would otherwise carry over into whatever test runs
    // next.
    void TearDown() override { dumper()->setFetchEncodedLayers(false); }
    FixtureWindow fixture;
    ScratchFolder folder;
};

// The name a dump gets when the target URL is a plain folder: a process called "app" with
// identifier 42 gives "app[42].viewhierarchy".
std::string documentName() {
    NSProcessInfo* p = NSProcessInfo::processInfo();
    return p->processName()->utf8() + "[" + std::to_string(p->processIdentifier()) + "].viewhierarchy";
}

TEST_F(ViewHierarchyDumperTest, WritesMetadataAndTheAnswersForAFolder) {
    Ref<NSError> error;
    ASSERT_TRUE(dumper()->dumpViewHierarchyToURL(folder.url(), &error)) << error->localizedDescription()->utf8();
    std::string doc = documentName();
    EXPECT_TRUE(folder.exists(doc + "/RequestResponses/Response_0"));
    // The numbers are tied to phases and are not a running count: with encoded layers off, 1 is
    // left out and the later answer is still written as 2.
    EXPECT_FALSE(folder.exists(doc + "/RequestResponses/Response_1"));
    EXPECT_TRUE(folder.exists(doc + "/RequestResponses/Response_2"));
    // The metadata, read by an independent reader: exactly three keys, the version as text.
    std::string out = dump_test::pythonOnFile(folder / (doc + "/metadata"), R"PY(
import plistlib
m = plistlib.load(open(FILE, 'rb'))
print(sorted(m.keys()), repr(m['DocumentVersion']), type(m['RunnablePID']).__name__, m['RunnablePID'], m['RunnableDisplayName'])
)PY");
    // The quotes around 1 come from Python's repr and prove a string, whereas the identifier must
    // be an int. It equals getpid() because the process dumps itself; the final newline is
    // Python's print.
    EXPECT_EQ(out, "['DocumentVersion', 'RunnableDisplayName', 'RunnablePID'] '1' int " + std::to_string(getpid()) +
                       " Vantora_tests\n");
    // The answers, read by an independent reader: the schema keys, the layer group with "%p" identities.
    std::string schema = dump_test::pythonOnFile(folder / (doc + "/RequestResponses/Response_0"), R"PY(
import json, re
a = json.load(open(FILE))
print(sorted(a.keys()), a['version'], a['classInformation'][0]['className'])
layers = a['topLevelGroups']['com.apple.QuartzCore.CALayer']['debugHierarchyObjects']
print(len(layers) > 0, all(re.fullmatch('0x[0-9a-f]+', o['objectID']) for o in layers))
print(all(k.split('.', 1)[0].startswith('0x') for k in a['topLevelPropertyDescriptions']))
)PY");
    EXPECT_EQ(schema,
              "['classInformation', 'metadata', 'request', 'topLevelGroups', 'topLevelPropertyDescriptions', 'version'] 2 NSObject\n"
              "True True\nTrue\n");
    // The first answer is kept, parsed, and names the fixture's objects; its property records are
    // only in the written answer.
    Ref<NSDictionary> first = dumper()->phase1Response();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->get<NSArray>("classInformation"_ns));
    EXPECT_FALSE(first->objectForKey("topLevelPropertyDescriptions"_ns));
    Ref<NSArray> layers = ZvExtractPhase1ResponseObjects(first);
    ASSERT_TRUE(layers);
    // Identities in the answer are pointer texts such as "0x1", so the live layer is looked up by
    // the same text form of its address. The fixture keeps the layer alive, which keeps that
    // address meaningful.
    Ref<NSString> labelLayer = NSStr(objc::pointerText(fixture.label->layer()));
    EXPECT_TRUE(layers->containsObject(labelLayer));
}

TEST_F(ViewHierarchyDumperTest, EncodedLayersAddTheThirdAnswer) {
    dumper()->setFetchEncodedLayers(true);
    ScratchFolder other;
    // The name here differs from documentName(), so finding the answers under it shows that the
    // default name was not appended.
    Ref<NSURL> target = other.url()->URLByAppendingPathComponent("Named.viewhierarchy");
    ASSERT_TRUE(dumper()->dumpViewHierarchyToURL(target, nullptr));
    // A URL ending in ".viewhierarchy" is the document itself.
    ASSERT_TRUE(other.exists("Named.viewhierarchy/RequestResponses/Response_1"));
    std::string out = dump_test::pythonOnFile(other / "Named.viewhierarchy/RequestResponses/Response_1", R"PY(
import json
a = json.load(open(FILE))
vals = a['topLevelPropertyDescriptions']
names = sorted(set(v['propertyName'] for v in vals.values()))
print(names, all(isinstance(v['propertyValue'], dict) for v in vals.values()))
)PY");
    // The name list guards against an empty answer: with no records, all() would still be True,
    // but the list would print as [].
    EXPECT_EQ(out, "['encodedPresentationLayer'] True\n");
}

// The old document is made under the exact default name, with a file no dump writes. Its
// disappearance shows that the folder is replaced as a whole and not written over file by file.
TEST_F(ViewHierarchyDumperTest, AnOlderDocumentOfTheSameNameIsReplaced) {
    std::string stale = folder / (documentName() + "/stale.txt");
    // The folder must exist before the stale file can be created in it; `true` asks for missing
    // parent folders too.
    NSFileManager::defaultManager()->createDirectoryAtPath(NSStr(folder / documentName()), true, nil);
    NSFileManager::defaultManager()->createFileAtPath(NSStr(stale), nil);
    ASSERT_TRUE(dumper()->dumpViewHierarchyToURL(folder.url(), nullptr));
    EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(NSStr(stale)));
}

// The initial request's actions, as the service must receive them: class, type, property names.
struct ExpectedAction {
    const char* actionClass;
    const char* type;   // nullptr: null
    const char* names;  // comma-separated; nullptr: null
};

// Order matters twice: actions are compared by index and property names as JSON text. The long
// name lists are adjacent literals joined by the compiler, so a piece that continues must end in
// its own comma. The first entry is checked for its class alone.
const ExpectedAction kInitialActions[] = {
    {"DebugHierarchyResetAction", nullptr, nullptr},
    {"DebugHierarchyPropertyAction", nullptr, "dbgFormattedDisplayName"},
    {"DebugHierarchyPropertyAction", "CALayer",
     "anchorPoint,anchorPointZ,bounds,contentsScale,doubleSided,frame,geometryFlipped,masksToBounds,name,opacity,opaque,"
     "position,sublayerTransform,transform,zPosition,dbg_ListID,optimizationOpportunities"},
    {"DebugHierarchyPropertyAction", "NSLayoutConstraint",
     "constant,firstAttribute,firstItem,identifier,multiplier,priority,relation,secondAttribute,secondItem"},
    {"DebugHierarchyPropertyAction", "SKNode",
     "anchorPoint,frame,hidden,position,untransformedSize,visualRepresentationOffset,xScale,yScale,zPosition,zRotation"},
    {"DebugHierarchyPropertyAction", "SKScene", "scaleMode,size"},
    {"DebugHierarchyPropertyActionLegacyV1", "SKView", nullptr},
    {"DebugHierarchyPropertyActionLegacyV1", "SKScene", nullptr},
    {"DebugHierarchyPropertyActionLegacyV1", "SKNode", nullptr},
    {"DebugHierarchyPropertyAction", "UIScreen",
     "displayCornerRadius,nativeBounds,nativeDisplayBounds,nativeScale,scale,dbgScreenShape,dbgScreenShapeIsRectangular"},
    {"DebugHierarchyPropertyAction", "UIApplication", "keyWindow,statusBarOrientation"},
    {"DebugHierarchyPropertyAction", "UIScene", "title,activationState"},
    {"DebugHierarchyPropertyAction", "UIWindow", "title,internal,visible"},
    {"DebugHierarchyPropertyAction", "UIViewController", "title"},
    {"DebugHierarchyPropertyAction", "UIView",
     "alpha,ambiguityStatusMask,bounds,dbgViewForFirstBaselineLayout,dbgViewForLastBaselineLayout,"
     "firstBaselineOffsetFromTop,frame,hasAmbiguousLayout,hidden,horizontalAffectingConstraints,"
     "lastBaselineOffsetFromBottom,layoutMargins,verticalAffectingConstraints,dbgSubviewHierarchy"},
    {"DebugHierarchyPropertyAction", "UILayoutGuide", "layoutFrame,identifier"},
    {"DebugHierarchyPropertyAction", "UIImageView", "dbg_holdsSymbolImage"},
    {"DebugHierarchyPropertyAction", "UIStackView", "axis"},
};

// The JSON text of a value, "null" for JSON null; "" when absent.
std::string jsonOf(NSDictionary* d, const char* key) {
    id v = d->valueForKeyString(key);
    // Many of the compared members are bare numbers, strings or null, which are not valid
    // top-level JSON objects, hence the fragments option.
    return v ? NSJSONSerialization::stringWithJSONObject(v, NSJSONWritingFragmentsAllowed) : "";
}

// Builds the text jsonOf gives for an array of strings: "title,size" becomes ["title","size"], as
// each comma turns into quote, comma, quote. Nothing is escaped, so names must not contain quotes
// or backslashes. A null pointer gives null, not an empty list.
std::string jsonList(const char* commaSeparated) {
    if (!commaSeparated) return "null";
    std::string out = "[\"", s = commaSeparated;
    for (char c : s) out += c == ',' ? std::string("\",\"") : std::string(1, c);
    return out + "\"]";
}

// Checks the members that have the same meaning in the initial, encoded layers and lazy requests.
// `names` is finished JSON text, so a caller can pass "null" or a list. Members that differ
// between requests are left to the caller.
void expectPropertyAction(NSDictionary* a, const char* type, const std::string& names, const std::string& what) {
    // The seven members below plus actionClass, objectIdentifiers, propertyNamesAreExclusive,
    // options and optionsComparisonStyle make twelve. The exact count catches an extra member that
    // no comparison would notice.
    EXPECT_EQ(a->count(), 12u) << what;
    // The text is 0 and not false: these flags travel as numbers, unlike the request's transport
    // compression, which is a JSON boolean. Comparing text keeps the two apart.
    EXPECT_EQ(jsonOf(a, "objectIdentifiersAreExclusive"), "0") << what;
    EXPECT_EQ(jsonOf(a, "types"), type ? jsonList(type) : "null") << what;
    EXPECT_EQ(jsonOf(a, "typesAreExclusive"), "0") << what;
    EXPECT_EQ(jsonOf(a, "exactTypes"), "null") << what;
    EXPECT_EQ(jsonOf(a, "exactTypesAreExclusive"), "0") << what;
    EXPECT_EQ(jsonOf(a, "propertyNames"), names) << what;
    EXPECT_EQ(jsonOf(a, "visibility"), "15") << what;
}

// The recorder replaces no answer here, so the real service replies and the encoded layers request
// is built from genuine layer identifiers.
TEST_F(ViewHierarchyDumperTest, TheServiceReceivesTheFourRequestsOfTheTable) {
    dumper()->setFetchEncodedLayers(true);
    RequestRecorder recorder;
    ASSERT_TRUE(dumper()->dumpViewHierarchyToURL(folder.url(), nullptr));
    // An ASSERT, since the loop below indexes four documents.
    ASSERT_EQ(recorder.documents.size(), 4u);
    const char* order[] = {"Initial request", "Fetch encoded layers", "Fetch remaining lazy properties", "Cleanup"};
    const char* discovery[] = {"1", "2", "2", "0"};
    // The empty first entry means that the member is absent from the initial request, which jsonOf
    // reports as ""; a null member would read "null".
    const char* compression[] = {"", "true", "true", "false"};
    std::set<std::string> identifiers;
    for (size_t i = 0; i < 4; ++i) {
        NSDictionary* d = recorder.documents[i];
        EXPECT_EQ(d->get<NSString>("DBGHierarchyRequestName"_ns)->utf8(), order[i]);
        EXPECT_EQ(jsonOf(d, "DBGHierarchyRequestInitiatorVersionKey"), "3");
        EXPECT_EQ(jsonOf(d, "DBGHierarchyRequestPriority"), "0");
        EXPECT_EQ(jsonOf(d, "DBGHierarchyObjectDiscovery"), discovery[i]) << order[i];
        EXPECT_EQ(jsonOf(d, "DBGHierarchyRequestTransportCompression"), compression[i]) << order[i];
        // A set drops duplicates, so two requests sharing an identifier would leave fewer than
        // four entries.
        identifiers.insert(d->get<NSString>("DBGHierarchyRequestIdentifier"_ns)->utf8());
    }
    EXPECT_EQ(identifiers.size(), 4u) << "every request has its own identifier";

    auto* initial = recorder.named("Initial request")->get<NSArray>("DBGHierarchyRequestActions"_ns);
    ASSERT_EQ(initial->count(), std::size(kInitialActions));
    for (size_t i = 0; i < std::size(kInitialActions); ++i) {
        const ExpectedAction& e = kInitialActions[i];
        NSDictionary* a = initial->at<NSDictionary>(i);
        std::string what = "action " + std::to_string(i + 1);
        EXPECT_EQ(a->get<NSString>("actionClass"_ns)->utf8(), e.actionClass) << what;
        // The reset action carries nothing but its class, so the twelve-member check does not
        // apply to it.
        if (i == 0) {
            EXPECT_EQ(a->count(), 1u) << what;
            continue;
        }
        // Legacy actions name a type but no properties, so their list must be null. They are told
        // apart from the others by options 1 with comparison style 3, where ordinary actions have
        // 0 and 0.
        bool legacy = std::string(e.actionClass).ends_with("LegacyV1");
        expectPropertyAction(a, e.type, jsonList(e.names), what);
        EXPECT_EQ(jsonOf(a, "objectIdentifiers"), "null") << what;
        EXPECT_EQ(jsonOf(a, "propertyNamesAreExclusive"), "0") << what;
        EXPECT_EQ(jsonOf(a, "options"), legacy ? "1" : "0") << what;
        EXPECT_EQ(jsonOf(a, "optionsComparisonStyle"), legacy ? "3" : "0") << what;
    }

    // Encoded layers: the layer identifiers of the first answer.
    auto* layers = recorder.named("Fetch encoded layers")->get<NSArray>("DBGHierarchyRequestActions"_ns);
    ASSERT_EQ(layers->count(), 1u);
    expectPropertyAction(layers->at<NSDictionary>(0), nullptr, "[\"encodedPresentationLayer\"]", "encoded layers");
    // The first answer is still held after the dump, so the expected identifiers come from the
    // same extraction function. Comparing JSON text also requires the same order.
    Ref<NSArray> expectedLayers = ZvExtractPhase1ResponseObjects(dumper()->phase1Response());
    EXPECT_TRUE(NSJSONSerialization::stringWithJSONObject(layers->at<NSDictionary>(0)->valueForKeyString("objectIdentifiers"), 0) ==
                NSJSONSerialization::stringWithJSONObject(expectedLayers, 0));

    // The lazy properties: every property but the costly ones, in both action classes.
    auto* lazy = recorder.named("Fetch remaining lazy properties")->get<NSArray>("DBGHierarchyRequestActions"_ns);
    ASSERT_EQ(lazy->count(), 2u);
    const char* lazyNames = "encodedPresentationLayer,encodedPresentationScene,dbgFormattedDisplayName,snapshotImage,"
                            "snapshotImageRenderedUsingDrawHierarchyInRect,visualRepresentation,dbgSubviewHierarchy";
    // Both actions carry the same exclusion list; only the class differs, the ordinary one first
    // and the legacy one second.
    for (size_t i = 0; i < 2; ++i) {
        NSDictionary* a = lazy->at<NSDictionary>(i);
        EXPECT_EQ(a->get<NSString>("actionClass"_ns)->utf8(),
                  i == 0 ? "DebugHierarchyPropertyAction" : "DebugHierarchyPropertyActionLegacyV1");
        expectPropertyAction(a, nullptr, jsonList(lazyNames), "lazy");
        // The 1 reverses the meaning of the list: it names the properties to leave out. The
        // initial request has 0 here and lists the properties it wants.
        EXPECT_EQ(jsonOf(a, "propertyNamesAreExclusive"), "1");
    }
    auto* cleanup = recorder.named("Cleanup")->get<NSArray>("DBGHierarchyRequestActions"_ns);
    ASSERT_EQ(cleanup->count(), 1u);
    // jsonOf keeps the JSON quotes around a string, hence the escaped quotes in the expected text.
    EXPECT_EQ(jsonOf(cleanup->at<NSDictionary>(0), "actionClass"), "\"DebugHierarchyResetAction\"");
}

// The answer is valid JSON but has no layer group, so the extraction yields null and the encoded
// layers request has no identifiers to carry. The dump fails at that point with the dumper's own
// error.
TEST_F(ViewHierarchyDumperTest, AFirstAnswerWithoutLayersStopsTheEncodedLayersPhase) {
    dumper()->setFetchEncodedLayers(true);
    RequestRecorder recorder;
    recorder.answerFor["Initial request"] = [] { return NSStr("{\"topLevelGroups\":{}}")->dataUsingEncoding(NSUTF8StringEncoding); };
    Ref<NSError> error;
    EXPECT_FALSE(dumper()->dumpViewHierarchyToURL(folder.url(), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain()->utf8(), "ZvViewHierarchyDumperDomain");
    EXPECT_EQ(error->code(), 0);
    EXPECT_TRUE(error->localizedDescription()->hasPrefix("Unknown error encountered; try restarting your simulator"));
    // The raw answer is on disk although the dump failed later, whereas the metadata is not
    // written on this path.
    EXPECT_TRUE(folder.exists(documentName() + "/RequestResponses/Response_0"));
    EXPECT_FALSE(folder.exists(documentName() + "/metadata"));
    // The answer parsed as a dictionary, so it is kept even though the dump failed.
    ASSERT_TRUE(dumper()->phase1Response());
    // Only the initial request was sent: the failure also skips the lazy properties and the
    // cleanup.
    EXPECT_EQ(recorder.documents.size(), 1u);
}

TEST_F(ViewHierarchyDumperTest, AServiceErrorStaysInPlaceOfTheFixedOne) {
    RequestRecorder recorder;
    recorder.answerFor["Fetch remaining lazy properties"] = [] { return Ref<NSData>(); };
    Ref<NSError> error;
    EXPECT_FALSE(dumper()->dumpViewHierarchyToURL(folder.url(), &error));
    ASSERT_TRUE(error);  // the replaced hub gave no error: the fixed one
    EXPECT_EQ(error->code(), 0);
    // A stale answer of an earlier dump is not left for the merge when a dump stops early.
    ASSERT_TRUE(dumper()->phase1Response());
    // Added to the recorder already in place, so the second dump into the same folder fails at its
    // first request. The assertion above makes sure there was an earlier answer to be dropped.
    recorder.answerFor["Initial request"] = [] { return Ref<NSData>(); };
    EXPECT_FALSE(dumper()->dumpViewHierarchyToURL(folder.url(), nullptr));
    EXPECT_FALSE(dumper()->phase1Response());
}

// The first answer is read while the later phases run: one that is not JSON still fails the dump with
// the reader's error, written as it came, and leaves no first answer for the merge.
TEST_F(ViewHierarchyDumperTest, AFirstAnswerThatIsNotJSONFailsTheDumpWithTheReadersError) {
    RequestRecorder recorder;
    // Cut off inside an array, so the bytes arrive and can be written, but the JSON reader rejects
    // them.
    recorder.answerFor["Initial request"] = [] { return NSStr("{\"classInformation\": [")->dataUsingEncoding(NSUTF8StringEncoding); };
    Ref<NSError> error;
    EXPECT_FALSE(dumper()->dumpViewHierarchyToURL(folder.url(), &error));
    ASSERT_TRUE(error);
    // A domain other than the dumper's own shows that the reader's error was passed on and not
    // covered by the fixed one.
    EXPECT_NE(error->domain()->utf8(), "ZvViewHierarchyDumperDomain");
    EXPECT_FALSE(dumper()->phase1Response());
    EXPECT_TRUE(folder.exists(documentName() + "/RequestResponses/Response_0"));
    EXPECT_FALSE(folder.exists(documentName() + "/metadata"));
    // The failure is noticed before the cleanup request goes out. Nothing is asserted about the
    // phases in between, because the reading overlaps them.
    EXPECT_FALSE(recorder.named("Cleanup"));
}

// The cleanup comes after the answers are fetched, so its failure costs the document nothing: the
// dump reports success and the metadata is there.
TEST_F(ViewHierarchyDumperTest, ARefusedCleanupStillEndsInSuccess) {
    RequestRecorder recorder;
    recorder.answerFor["Cleanup"] = [] { return Ref<NSData>(); };
    EXPECT_TRUE(dumper()->dumpViewHierarchyToURL(folder.url(), nullptr));
    EXPECT_TRUE(folder.exists(documentName() + "/metadata"));
}

TEST(ZvExtractPhase1ResponseObjects, FollowsTheLayerGroupPath) {
    auto parse = [](const char* text) {
        Ref<objc_object> o = NSJSONSerialization::JSONObjectWithData(NSStr(text)->dataUsingEncoding(NSUTF8StringEncoding), 0);
        return Ref<NSDictionary>(objc::dyn<NSDictionary>(o.get()));
    };
    // Gives the result as text, with "nil" for a null array, so that a missing group and an empty
    // group ("[]") stay distinguishable.
    auto ids = [&](const char* text) -> std::string {
        Ref<NSDictionary> response = parse(text);
        Ref<NSArray> r = ZvExtractPhase1ResponseObjects(response);
        return r ? NSJSONSerialization::stringWithJSONObject(r, 0) : "nil";
    };
    // An object without an objectID yields a null entry and is not skipped, so three objects give
    // three entries and positions are preserved.
    EXPECT_EQ(ids(R"({"topLevelGroups":{"com.apple.QuartzCore.CALayer":{"debugHierarchyObjects":[{"objectID":"0x1"},{},{"objectID":"0x2"}]}}})"),
              R"(["0x1",null,"0x2"])");
    EXPECT_EQ(ids(R"({"topLevelGroups":{"com.apple.QuartzCore.CALayer":{"debugHierarchyObjects":[]}}})"), "[]");
    // The group exists but has no object list, which counts as missing; an empty list, as in the
    // case before, is a valid result.
    EXPECT_EQ(ids(R"({"topLevelGroups":{"com.apple.QuartzCore.CALayer":{}}})"), "nil");
    EXPECT_EQ(ids(R"({"topLevelGroups":{}})"), "nil");
    EXPECT_EQ(ids(R"({})"), "nil");
}

// Both paths are relative to the runtime root and have no leading slash, because the test puts
// "/runtime/" in front of them.
struct LocationCase {
    const char* what;
    long major;
    const char* framework;
    const char* support;
};

// The change lies between 16 and 17: below it both items sit under Developer, from it on under
// System and usr/lib. The row for 18 shows that the newer layout is kept.
const LocationCase kLocations[] = {
    {"iOS 17", 17, "System/Library/PrivateFrameworks/DebugHierarchyFoundation.framework",
     "usr/lib/libViewDebuggerSupport.dylib"},
    {"iOS 18", 18, "System/Library/PrivateFrameworks/DebugHierarchyFoundation.framework",
     "usr/lib/libViewDebuggerSupport.dylib"},
    {"iOS 16", 16, "Developer/Library/PrivateFrameworks/DebugHierarchyFoundation.framework",
     "Developer/Library/PrivateFrameworks/DTDDISupport.framework/libViewDebuggerSupport.dylib"},
};

class ServiceLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(ServiceLocation, DependsOnTheOSVersion) {
    const LocationCase& c = GetParam();
    // The version is set for the whole process, so it is reset as soon as both URLs are computed;
    // otherwise later tests would look for the service under the wrong layout.
    NSProcessInfo::processInfo()->setOperatingSystemVersion({c.major, 0, 0});
    // Only path text is compared, so this root is a made-up one. For major version 16 the
    // framework must come out under "/runtime/Developer/Library/PrivateFrameworks".
    Ref<NSURL> root = NSURL::fileURLWithPath("/runtime", true);
    Class cls = ZvViewHierarchyDumper::class_();
    Ref<NSURL> framework = objc::send(cls, ZvViewHierarchyDumper::sel::_debugHierarchyFoundationFrameworkURL_iOS, root.get());
    Ref<NSURL> support = objc::send(cls, ZvViewHierarchyDumper::sel::_libViewDebuggerSupportURL_iOS, root.get());
    NSProcessInfo::processInfo()->resetOperatingSystemVersion();
    EXPECT_EQ(framework->path()->utf8(), std::string("/runtime/") + c.framework);
    EXPECT_EQ(support->path()->utf8(), std::string("/runtime/") + c.support);
}

INSTANTIATE_TEST_SUITE_P(Table, ServiceLocation, ::testing::ValuesIn(kLocations), test_support::NameFromWhat());

// Here the real bundle lookup supplies the root, where the table test passes one in. The expected
// path has the layout that the table gives for 17 and 18.
TEST(ServiceLocation, TheRootIsTwoFoldersAboveTheRootClassBundle) {
    EXPECT_EQ(KZTDebugHierarchyFoundationBundleURL()->path()->utf8(),
              std::string(RUNTIME_ROOT_DIR) + "/System/Library/PrivateFrameworks/DebugHierarchyFoundation.framework");
}

// In a fresh process (the service loads once per process): a runtime root that holds the framework
// but not the support library.
void dumpWithoutSupportLibrary() {
    // mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/vantora-root-XXXXXX";
    std::string root = mkdtemp(templ);
    NSFileManager* files = NSFileManager::defaultManager();
    files->createDirectoryAtPath(NSStr(root + "/usr/lib"), true, nil);
    files->createDirectoryAtPath(NSStr(root + "/System/Library/PrivateFrameworks"), true, nil);
    // The framework is linked from the real root, so it can be found and the support library is
    // the one thing missing.
    files->createSymbolicLinkAtPath(NSStr(root + "/System/Library/PrivateFrameworks/DebugHierarchyFoundation.framework"),
                                    NSStr(RUNTIME_ROOT_DIR "/System/Library/PrivateFrameworks/DebugHierarchyFoundation.framework"));
    std::string lib = root + "/usr/lib";
    // The root is taken two folders above the class's bundle, so a bundle at root/usr/lib leads
    // back to the temporary root. This must be in place before the first sharedDumper() call,
    // which may load the service.
    NSBundle::setBundleForClassOverride([lib](Class) { return NSBundle::bundleWithPath(NSStr(lib)); });
    Ref<NSError> error;
    bool dumped = ZvViewHierarchyDumper::sharedDumper()->dumpViewHierarchyToURL(NSURL::fileURLWithPath(root, true), &error);
    // Removed by hand before leaving, because _exit runs no destructors.
    files->removeItemAtPath(NSStr(root));
    // The death test matches its pattern against standard error, so the error's domain and text
    // are printed there.
    fprintf(stderr, "%s %s\n", error ? error->domain()->utf8().c_str() : "no-error",
            error ? error->localizedDescription()->utf8().c_str() : "");
    // The code is inverted: 0 means that the dump failed as expected, 1 that it went through.
    // _exit also skips exit handlers and static destructors in the child.
    _exit(dumped ? 1 : 0);
}

TEST(ViewHierarchyDumperLoad, AMissingSupportLibraryFailsEveryDumpWithItsError) {
    // This style runs the test binary anew for the child. A plain fork would inherit a service
    // that earlier tests had already loaded, and the missing library would go unnoticed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both conditions must hold: exit code 0 and the printed error. The closing ".+" asks for some
    // detail after the library's name, without fixing the loader's wording.
    EXPECT_EXIT(dumpWithoutSupportLibrary(), ::testing::ExitedWithCode(0),
                "ZvViewHierarchyDumperDomain Unable to load libViewDebuggerSupport\\.dylib: .+");
}

// Creating a second dumper throws, which leaves sharedDumper() as the way to get one.
TEST(ViewHierarchyDumperLoad, InitIsUnavailable) {
    EXPECT_THROW(ZvViewHierarchyDumper::new_(), objc::Exception);
}

}  // namespace
