/*
 * Turns the base64 text of a request into a checked DebugHierarchyRequest that the run then reads.
 * The text is decoded, parsed as JSON and checked key by key; each action object is then handed to
 * DebugHierarchyAction, which makes the action. Any failure ends the reading with nil and an
 * error, so no caller sees a half-filled request. The fields are filled after the last check, and
 * the getters just hand them out.
 */
#include "DebugHierarchy/DebugHierarchyRequest.h"

#include "DebugHierarchy/DebugHierarchyAction.h"
#include "Foundation/NSData.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSValue.h"

namespace {

// Answers nil whatever the error, so that a check can fill the error and leave in one return
// statement. A caller may pass no error pointer.
Ref<DebugHierarchyRequest> refuse(Ref<NSError>* error, long code, const Ref<NSString>& text) {
    if (error) *error = dbg::error(code, text->utf8());
    return nil;
}

// An integer member: absent gives the default; another type fails.
bool integerMember(NSDictionary* d, const char* key, long fallback, long& out) {
    id value = d->valueForKeyString(key);
    if (!value) {
        out = fallback;
        return true;
    }
    // A number held as floating point fails too, so 1.5 is refused rather than cut to 1.
    auto* n = objc::dyn<NSNumber>(value);
    if (!n || n->isFloatingPoint()) return false;
    out = n->integerValue();
    return true;
}

}  // namespace

struct DebugHierarchyRequest::Impl {
    static Ref<DebugHierarchyRequest> requestWithBase64Data_error(Class, NSString* text, Ref<NSError>* error) {
        // Cleared first, so an error left in the caller's variable by an earlier call cannot be
        // taken for this one's.
        if (error) *error = nil;
        Ref<NSData> data = text ? NSData::dataWithBase64EncodedString(text->utf8()) : nil;
        if (!data) return refuse(error, DebugHierarchyErrorBadRequest, NSStr("The request is not base64 text"));
        Ref<NSError> jsonError;
        // The parser's own error is dropped: the caller gets an error of the service's domain
        // instead, the same one as for valid JSON whose top is not an object, such as an array.
        Ref<objc_object> json = NSJSONSerialization::JSONObjectWithData(data, 0, &jsonError);
        auto* document = objc::dyn<NSDictionary>(json.get());
        if (!document) return refuse(error, DebugHierarchyErrorBadRequest, NSStr("The request is not a JSON object"));

        Ref<DebugHierarchyRequest> request = DebugHierarchyRequest::new_();
        auto* name = objc::dyn<NSString>(document->valueForKeyString("DBGHierarchyRequestName"));
        auto* identifier = objc::dyn<NSString>(document->valueForKeyString("DBGHierarchyRequestIdentifier"));
        if (!name || !identifier)
            return refuse(error, DebugHierarchyErrorBadRequest,
                          NSStr("The request has no name or no identifier (strings)"));
        long discovery = 0, version = 0, priority = 0;
        // An absent key means no discovery. The range check matters because the run compares the
        // number with the enum's values: 3 is refused here.
        if (!integerMember(document, "DBGHierarchyObjectDiscovery", DBGObjectDiscoveryNone, discovery) ||
            discovery < DBGObjectDiscoveryNone || discovery > DBGObjectDiscoveryKnown)
            return refuse(error, DebugHierarchyErrorBadRequest, NSStr("DBGHierarchyObjectDiscovery is not 0, 1 or 2"));
        // Both numbers are read for their type alone; they live on in the kept document, not in
        // fields of the request.
        if (!integerMember(document, "DBGHierarchyRequestInitiatorVersionKey", 0, version) ||
            !integerMember(document, "DBGHierarchyRequestPriority", 0, priority))
            return refuse(error, DebugHierarchyErrorBadRequest, NSStr("The request's version or priority is not an integer"));
        // Absent is fine, but a present value must be a JSON boolean; a plain number is refused.
        id compression = document->valueForKeyString("DBGHierarchyRequestTransportCompression");
        if (compression && !(objc::dyn<NSNumber>(compression) && objc::dyn<NSNumber>(compression)->isBoolean()))
            return refuse(error, DebugHierarchyErrorBadRequest,
                          NSStr("DBGHierarchyRequestTransportCompression is not a boolean"));
        // The key is required, yet an empty array passes and gives a request without actions.
        auto* actionObjects = objc::dyn<NSArray>(document->valueForKeyString("DBGHierarchyRequestActions"));
        if (!actionObjects)
            return refuse(error, DebugHierarchyErrorBadRequest, NSStr("DBGHierarchyRequestActions is not an array"));

        NSArray::Items actions;
        for (id object : actionObjects->items()) {
            auto* actionDocument = objc::dyn<NSDictionary>(object);
            if (!actionDocument) return refuse(error, DebugHierarchyErrorBadRequest, NSStr("An action is not an object"));
            // The action fills the error itself, so its code (an unknown action class, say)
            // reaches the caller unchanged. One bad action refuses the whole request.
            Ref<DebugHierarchyAction> action = DebugHierarchyAction::actionWithDictionary(actionDocument, error);
            if (!action) return nil;
            actions.push_back(action);
        }
        request->name_ = Ref<NSString>(name);
        request->identifier_ = Ref<NSString>(identifier);
        request->discovery_ = discovery;
        request->actions_ = NSArray::arrayWithVector(std::move(actions));
        // Kept whole because the answer repeats the document under its "request" key.
        request->document_ = Ref<NSDictionary>(document);
        return request;
    }

    static Ref<NSString> name(DebugHierarchyRequest* self) { return self->name_; }
    static Ref<NSString> identifier(DebugHierarchyRequest* self) { return self->identifier_; }
    static long objectDiscovery(DebugHierarchyRequest* self) { return self->discovery_; }
    static Ref<NSArray> actions(DebugHierarchyRequest* self) { return self->actions_; }
    static Ref<NSDictionary> document(DebugHierarchyRequest* self) { return self->document_; }
};

OBJC_IMPLEMENTATION(DebugHierarchyRequest) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(requestWithBase64Data_error),
        OBJC_METHOD(name),
        OBJC_METHOD(identifier),
        OBJC_METHOD(objectDiscovery),
        OBJC_METHOD(actions),
        OBJC_METHOD(document),
    });
}
