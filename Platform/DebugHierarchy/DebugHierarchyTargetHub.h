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
    };

    static DebugHierarchyTargetHub* sharedHub() { return objc::send(class_(), sel::sharedHub); }
    Ref<NSData> performRequest(DebugHierarchyRequest* request, Ref<NSError>* error) {
        return objc::send(this, sel::performRequest_error, request, error);
    }

private:
    std::unique_ptr<dbg::HubTable> table_;
};
