// KZTContentOffsetProvider: the scroll view's content offset (zero for none), for the helper overlay.
#pragma once

#include "UIKit/UIScrollView.h"

class OBJC_EXPORT KZTContentOffsetProvider : public NSObject {
    OBJC_CLASS(KZTContentOffsetProvider, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<CGPoint(UIScrollView*)> contentOffsetOfScrollableView{"contentOffsetOfScrollableView:"};  // class method
    };
    static CGPoint contentOffsetOfScrollableView(UIScrollView* view) { return objc::send(class_(), sel::contentOffsetOfScrollableView, view); }
};
