// DebugHierarchyTargetHub: the service's entry. One hub per process (`sharedHub`); it performs a
// request and answers the JSON document of README.md as bytes. Between requests it remembers the
// objects that its last discovery found (weakly, by their "objectID"), so that a later request can
// name them or ask for more of their properties. All work runs on the calling thread.
#pragma once

#include <memory>

#include "DebugHierarchy/DebugHierarchyRequest.h"
#include "Foundation/NSData.h"

namespace dbg {
struct HubTable;
}

class OBJC_EXPORT DebugHierarchyTargetHub : public NSObject {
    OBJC_CLASS(DebugHierarchyTargetHub, NSObject)
public:
    ~DebugHierarchyTargetHub() override;

    struct sel : NSObject::sel {
        static inline const objc::Sel<DebugHierarchyTargetHub*()> sharedHub{"sharedHub"};  // class method
        // The answer's JSON bytes; nil and an error when the request is missing or the answer cannot
        // be written.
        static inline const objc::Sel<Ref<NSData>(DebugHierarchyRequest*, Ref<NSError>*)> performRequest_error{
            "performRequest:error:"};
        // While on, a property record made for an object by one request answers later requests for
        // the same object and property without reading the value again: for a client that asks
        // several requests in a row of a hierarchy that does not change between them. Off (the
        // default) drops what was kept; a reset or a new discovery drops it too.
        static inline const objc::Sel<void(bool)> setKeepsRecordsBetweenRequests{"setKeepsRecordsBetweenRequests:"};
    };

    static DebugHierarchyTargetHub* sharedHub() { return objc::send(class_(), sel::sharedHub); }
    Ref<NSData> performRequest(DebugHierarchyRequest* request, Ref<NSError>* error) {
        return objc::send(this, sel::performRequest_error, request, error);
    }
    void setKeepsRecordsBetweenRequests(bool keeps) { objc::send(this, sel::setKeepsRecordsBetweenRequests, keeps); }

private:
    std::unique_ptr<dbg::HubTable> table_;
};
