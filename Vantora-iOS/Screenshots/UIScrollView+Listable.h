// The list protocols of the scroll engine: "Listable" (which index paths are on screen, bringing one
// to the top, the first visible cell) and "Pinnable" (the tallest section header a list can pin to
// its top edge), both refining "Scrollable". Table and collection views adopt them; a caller that
// only holds a view tests the conformance and sends these messages.
#pragma once

#include "Foundation/NSArray.h"
#include "UIKit/UIView.h"

struct UIScrollView_Listable {
    struct sel {
        // Listable (index paths are NSIndexPath objects).
        static inline const objc::Sel<Ref<NSArray>()> visibleIndexPaths{"visibleIndexPaths"};
        static inline const objc::Sel<Ref<UIView>()> firstVisibleCell{"firstVisibleCell"};
        static inline const objc::Sel<void(id)> scrollListToIndexPath{"scrollListToIndexPath:"};
        // Pinnable.
        static inline const objc::Sel<double()> maxPinnedHeaderHeight{"maxPinnedHeaderHeight"};
    };
    static objc::Protocol* scrollableProtocol() { return objc::objc_registerProtocol("Scrollable"); }
    static objc::Protocol* listableProtocol() {
        return objc::objc_registerProtocol("Listable", {}, {}, {scrollableProtocol()});
    }
    static objc::Protocol* pinnableProtocol() {
        return objc::objc_registerProtocol("Pinnable", {}, {}, {scrollableProtocol()});
    }
};

inline bool KZTIsListable(id view) {
    return view && objc::class_conformsToProtocol(objc::object_getClass(view), UIScrollView_Listable::listableProtocol());
}
inline bool KZTIsPinnable(id view) {
    return view && objc::class_conformsToProtocol(objc::object_getClass(view), UIScrollView_Listable::pinnableProtocol());
}
