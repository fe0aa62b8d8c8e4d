// DebugHierarchyRequest: one request to the service, read from the base64 text of its JSON document.
//
// Document keys (README.md has the whole table): "DBGHierarchyRequestName" and
// "DBGHierarchyRequestIdentifier" (strings, required), "DBGHierarchyObjectDiscovery" (0 none, 1 find
// the live objects anew, 2 use the objects found by an earlier request), "DBGHierarchyRequestActions"
// (array of action objects, required), and the optional "DBGHierarchyRequestInitiatorVersionKey",
// "DBGHierarchyRequestPriority" (integers) and "DBGHierarchyRequestTransportCompression" (boolean;
// the in-process transport copies nothing, so answers are never compressed).
#pragma once

#include "DebugHierarchy/DebugHierarchyFoundation.h"

enum DBGObjectDiscovery : long {
    DBGObjectDiscoveryNone = 0,
    DBGObjectDiscoveryFull = 1,
    DBGObjectDiscoveryKnown = 2,
};

class OBJC_EXPORT DebugHierarchyRequest : public NSObject {
    OBJC_CLASS(DebugHierarchyRequest, NSObject)
public:
    struct sel : NSObject::sel {
        // Class method: the request of the base64 text (no line breaks) of the JSON document; nil and
        // an error of DebugHierarchyErrorDomain when the text, the JSON or a key is malformed.
        static inline const objc::Sel<Ref<DebugHierarchyRequest>(NSString*, Ref<NSError>*)> requestWithBase64Data_error{
            "requestWithBase64Data:error:"};
        static inline const objc::Sel<Ref<NSString>()> name{"name"};
        static inline const objc::Sel<Ref<NSString>()> identifier{"identifier"};
        static inline const objc::Sel<long()> objectDiscovery{"objectDiscovery"};
        static inline const objc::Sel<Ref<NSArray>()> actions{"actions"};        // DebugHierarchyAction objects
        static inline const objc::Sel<Ref<NSDictionary>()> document{"document"};  // the JSON object as read
    };

    static Ref<DebugHierarchyRequest> requestWithBase64Data(NSString* text, Ref<NSError>* error) {
        return objc::send(class_(), sel::requestWithBase64Data_error, text, error);
    }
    Ref<NSString> name() { return objc::send(this, sel::name); }
    Ref<NSString> identifier() { return objc::send(this, sel::identifier); }
    long objectDiscovery() { return objc::send(this, sel::objectDiscovery); }
    Ref<NSArray> actions() { return objc::send(this, sel::actions); }
    Ref<NSDictionary> document() { return objc::send(this, sel::document); }

private:
    Ref<NSString> name_;
    Ref<NSString> identifier_;
    long discovery_ = DBGObjectDiscoveryNone;
    Ref<NSArray> actions_;
    Ref<NSDictionary> document_;
};
