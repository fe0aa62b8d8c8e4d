// KZTContentSizeProvider: the scroll view's content size (zero for none), for the helper overlay.
#pragma once

#include "UIKit/UIScrollView.h"

class OBJC_EXPORT KZTContentSizeProvider : public NSObject {
    OBJC_CLASS(KZTContentSizeProvider, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<CGSize(UIScrollView*)> contentSizeOfScrollableView{"contentSizeOfScrollableView:"};  // class method
    };
    static CGSize contentSizeOfScrollableView(UIScrollView* view) { return objc::send(class_(), sel::contentSizeOfScrollableView, view); }
};
