// Requests to the view-debugging service: what reads as a request, and every malformed request is
// refused with an error of the service's domain instead of being half-read.
#include <gtest/gtest.h>

#include "DebugHierarchy/DebugHierarchyAction.h"
#include "ServiceTestSupport.h"
#include "support/TestNames.h"

namespace {

using namespace service_test;

// Builds one document with three actions and checks that each comes back at its own index: a reset
// action, a property action with its filter filled in, and a legacy action that gives nothing but
// its class name.
TEST(DebugHierarchyRequest, ReadsTheDocumentAndMakesActionsOfTheNamedClasses) {
    // The first argument is the object discovery, so the 2 given here is the 2 read back from
    // objectDiscovery() below.
    Ref<NSDictionary> document = requestDocument(
        2, NSArray::of(resetAction(),
                       propertyAction({{"objectIdentifiers"_ns, strings({"0x1", "0x2"})},
                                       {"objectIdentifiersAreExclusive"_ns, NSNumber::numberWithInteger(1)},
                                       {"types"_ns, strings({"UIView"})},
                                       {"propertyNames"_ns, strings({"frame"})},
                                       {"options"_ns, NSNumber::numberWithInteger(1)},
                                       {"optionsComparisonStyle"_ns, NSNumber::numberWithInteger(3)},
                                       {"visibility"_ns, NSNumber::numberWithInteger(5)}}),
                       NSDictionary::dictionaryWithPairs({{"actionClass"_ns, "DebugHierarchyPropertyActionLegacyV1"_ns}})));
    Ref<NSError> error;
    Ref<DebugHierarchyRequest> r = request(document, &error);
    // The streamed message is evaluated when the assertion fails, so a null request has to come
    // with an error set, or this line would dereference null.
    ASSERT_TRUE(r) << error->localizedDescription()->utf8();
    EXPECT_EQ(r->name()->utf8(), "Test request");
    EXPECT_EQ(r->identifier()->utf8(), "id-1");
    EXPECT_EQ(r->objectDiscovery(), 2);
    Ref<NSArray> actions = r->actions();
    ASSERT_EQ(actions->count(), 3u);
    // object_getClass is compared for the exact class, so an action made as a subclass or a base
    // class would fail here even if it behaved the same.
    EXPECT_EQ(objc::object_getClass(actions->objectAtIndex(0)), DebugHierarchyResetAction::class_());
    EXPECT_EQ(objc::object_getClass(actions->objectAtIndex(2)), DebugHierarchyPropertyActionLegacyV1::class_());
    auto* property = actions->at<DebugHierarchyPropertyAction>(1);
    ASSERT_TRUE(property);
    const dbg::PropertyFilter& f = *property->filter();
    EXPECT_FALSE(f.objectIdentifiers.passes("0x1"));  // exclusive: every object but these
    EXPECT_TRUE(f.objectIdentifiers.passes("0x3"));
    EXPECT_TRUE(f.types.passes("UIView"));
    EXPECT_FALSE(f.types.passes("CALayer"));
    EXPECT_TRUE(f.exactTypes.passes("anything"));  // no list: everything passes
    EXPECT_TRUE(f.propertyNames.passes("frame"));
    EXPECT_EQ(f.visibility, 5u);
    EXPECT_TRUE(f.passesOptions(3));   // has every bit of 1
    // The filter's options are 1 with comparison style 3: 3 & 1 is 1, which passes, while 2 & 1 is
    // 0, which does not.
    EXPECT_FALSE(f.passesOptions(2));
    auto* legacy = actions->at<DebugHierarchyPropertyAction>(2);
    EXPECT_EQ(legacy->filter()->visibility, 15u);  // absent keys take their defaults
}

// One row of the table of refusals. The test picks its source by `document`: a row with a builder
// is sent as that document in base64, and a row with a null builder sends `base64` as it stands.
struct BadRequest {
    const char* what;
    std::string base64;  // used when not empty
    // A function instead of a finished dictionary, so the Foundation objects are made while the
    // test runs and not during static initialization of the table.
    Ref<NSDictionary> (*document)();
    long code;
};

// Keeps the discovery at 1, so that rows built with it differ in their actions alone.
Ref<NSDictionary> withActions(const Ref<NSArray>& actions) { return requestDocument(1, actions); }

// The first three rows stop at successive steps of reading: the base64, the JSON, then the type of
// the top-level value. The later rows are well-formed JSON objects with one wrong part. A class
// name that gives no action expects DebugHierarchyErrorUnknownAction; the other rows expect
// DebugHierarchyErrorBadRequest.
const BadRequest kBadRequests[] = {
    {"text that is not base64", "not base64!", nullptr, DebugHierarchyErrorBadRequest},
    {"base64 of text that is not JSON", "bm90IGpzb24=", nullptr, DebugHierarchyErrorBadRequest},
    {"a JSON array instead of an object", "WzEsMl0=", nullptr, DebugHierarchyErrorBadRequest},
    {"no name", "", [] {
         return NSDictionary::dictionaryWithPairs({{"DBGHierarchyRequestIdentifier"_ns, "x"_ns},
                                                   {"DBGHierarchyRequestActions"_ns, NSArray::array()}});
     }, DebugHierarchyErrorBadRequest},
    {"a discovery of 3", "", [] { return requestDocument(3, NSArray::array()); }, DebugHierarchyErrorBadRequest},
    {"a discovery given as text", "", [] {
         // Written out by hand because the discovery must be the string "1", where requestDocument
         // is given an integer.
         return NSDictionary::dictionaryWithPairs({{"DBGHierarchyRequestName"_ns, "n"_ns},
                                                   {"DBGHierarchyRequestIdentifier"_ns, "x"_ns},
                                                   {"DBGHierarchyObjectDiscovery"_ns, "1"_ns},
                                                   {"DBGHierarchyRequestActions"_ns, NSArray::array()}});
     }, DebugHierarchyErrorBadRequest},
    {"actions that are not an array", "", [] {
         return NSDictionary::dictionaryWithPairs({{"DBGHierarchyRequestName"_ns, "n"_ns},
                                                   {"DBGHierarchyRequestIdentifier"_ns, "x"_ns},
                                                   {"DBGHierarchyRequestActions"_ns, "all"_ns}});
     }, DebugHierarchyErrorBadRequest},
    {"an action that is not an object", "", [] { return withActions(NSArray::of("reset"_ns)); }, DebugHierarchyErrorBadRequest},
    {"an action class the service does not have", "", [] {
         return withActions(NSArray::of(NSDictionary::dictionaryWithPairs({{"actionClass"_ns, "DebugHierarchyDropAction"_ns}})));
     }, DebugHierarchyErrorUnknownAction},
    {"an action class that is not an action", "", [] {
         // NSObject is a real class, so finding a class of the given name is not enough: it must
         // also be an action class.
         return withActions(NSArray::of(NSDictionary::dictionaryWithPairs({{"actionClass"_ns, "NSObject"_ns}})));
     }, DebugHierarchyErrorUnknownAction},
    {"object identifiers that are not strings", "", [] {
         // The list itself is an array and its element is wrong; the next row is the reverse, a
         // proper string without the array around it.
         return withActions(NSArray::of(propertyAction({{"objectIdentifiers"_ns, NSArray::of(NSNumber::numberWithInteger(1))}})));
     }, DebugHierarchyErrorBadRequest},
    {"types given as one string", "", [] {
         return withActions(NSArray::of(propertyAction({{"types"_ns, "UIView"_ns}})));
     }, DebugHierarchyErrorBadRequest},
    {"a negative visibility", "", [] {
         // Converted to an unsigned mask, -1 would have all its bits set, so the sign has to be
         // checked before any conversion.
         return withActions(NSArray::of(propertyAction({{"visibility"_ns, NSNumber::numberWithInteger(-1)}})));
     }, DebugHierarchyErrorBadRequest},
    {"an unknown options comparison", "", [] {
         return withActions(NSArray::of(propertyAction({{"optionsComparisonStyle"_ns, NSNumber::numberWithInteger(7)}})));
     }, DebugHierarchyErrorBadRequest},
};

class MalformedRequest : public ::testing::TestWithParam<BadRequest> {};

// Takes each row through requestWithBase64Data, the same way in for raw text and built documents,
// and expects no request together with an error.
TEST_P(MalformedRequest, IsRefusedWithAnError) {
    const BadRequest& c = GetParam();
    Ref<NSError> error;
    Ref<NSString> text = c.document ? base64Of(c.document()) : NSStr(c.base64);
    Ref<DebugHierarchyRequest> r = DebugHierarchyRequest::requestWithBase64Data(text, &error);
    EXPECT_FALSE(r);
    // Fatal, unlike the check above it, because the next lines dereference the error.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain()->utf8(), "DebugHierarchyErrorDomain");
    EXPECT_EQ(error->code(), c.code);
}

INSTANTIATE_TEST_SUITE_P(Table, MalformedRequest, ::testing::ValuesIn(kBadRequests), test_support::NameFromWhat());

// A null request is reported through the same error code as a malformed one, without any text to
// parse.
TEST(DebugHierarchyTargetHub, RefusesAMissingRequest) {
    Ref<NSError> error;
    EXPECT_FALSE(DebugHierarchyTargetHub::sharedHub()->performRequest(nullptr, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), DebugHierarchyErrorBadRequest);
}

}  // namespace
