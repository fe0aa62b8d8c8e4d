// KZTClassImplementationDumper: the class-implementation document of a snapshot
// ("implementation.json"): for every subclass of UIView, UIViewController and UICollectionViewLayout
// in the captured class tree, which of a fixed set of layout, drawing, responder and collection-layout
// methods the class implements itself (compared with the class of its parent node). Classes of the
// toolkit's own image ("UIKitCore") are listed without methods.
//
//   {"metadata": {}, "classInformation": [NSObject -> UICollectionViewLayout -> UICollectionViewFlowLayout
//    -> (layout classes); NSObject -> UIResponder -> UIView, UIViewController -> (their classes)],
//    "topLevelGroups": {}, "topLevelPropertyDescriptions": {}, "request": {}, "version": 2}
#pragma once

#include "Foundation/NSDictionary.h"
#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"

class OBJC_EXPORT KZTClassImplementationDumper : public NSObject {
    OBJC_CLASS(KZTClassImplementationDumper, NSObject)
public:
    struct sel : NSObject::sel {
        // Writes the document for the merged view-debugging answer. NO, and nothing written, when the
        // answer has no class information; NO when the document could not be made or written.
        static inline const objc::Sel<bool(NSDictionary*, NSURL*, Ref<NSError>*)> dump_url_error{"dump:url:error:"};
        // Class method: the object's class names up to the root class, joined by ","; "" for nil.
        static inline const objc::Sel<Ref<NSString>(id)> classHierarchyFor{"classHierarchyFor:"};
    };

    bool dump(const Ref<NSDictionary>& response, const Ref<NSURL>& url, Ref<NSError>* error) {
        return objc::send(this, sel::dump_url_error, response, url, error);
    }
    static Ref<NSString> classHierarchyFor(id object) { return objc::send(class_(), sel::classHierarchyFor, object); }
};
