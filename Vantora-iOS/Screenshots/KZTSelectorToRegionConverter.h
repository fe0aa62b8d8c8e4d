// KZTSelectorToRegionConverter: the regions of a request's selectors in a window. A region is the
// array [x, y, width, height] (points, window coordinates) of the part of the element inside the
// window's bounds; null (NSNull) stands for a selector without a region:
//   "accessibility-identifier"  the first view (the window, then its subviews depth first) whose
//                               identifier is the text; null when there is none
//   "region"                    the rectangle text (CGRectFromString) cut to the window's bounds
//   any other selector          null, with "Unknown selector type" in the system log
// An element wholly outside the window also gives null: its cut has no position.
#pragma once

#include "Foundation/NSArray.h"
#include "Requests/KZTCommonSelector.h"
#include "UIKit/UIWindow.h"

class OBJC_EXPORT KZTSelectorToRegionConverter : public NSObject {
    OBJC_CLASS(KZTSelectorToRegionConverter, NSObject)
public:
    struct sel : NSObject::sel {
        // Class methods. One element per selector, in order; an empty array for nil.
        static inline const objc::Sel<Ref<NSArray>(NSArray*, UIWindow*)> regionsFromSelectors_window{
            "regionsFromSelectors:window:"};
        // The region, or NSNull.
        static inline const objc::Sel<Ref<NSObject>(id, UIWindow*)> regionFromSelector_window{"regionFromSelector:window:"};
    };

    static Ref<NSArray> regionsFromSelectors(NSArray* selectors, UIWindow* window) {
        return objc::send(class_(), sel::regionsFromSelectors_window, selectors, window);
    }
    static Ref<NSObject> regionFromSelector(id selector, UIWindow* window) {
        return objc::send(class_(), sel::regionFromSelector_window, selector, window);
    }
};
