// KZTContentInsetProvider: the scroll view's content inset (zero insets for none), for the helper overlay.
#pragma once

#include "UIKit/UIScrollView.h"

class OBJC_EXPORT KZTContentInsetProvider : public NSObject {
    OBJC_CLASS(KZTContentInsetProvider, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<UIEdgeInsets(UIScrollView*)> contentInsetOfScrollableView{"contentInsetOfScrollableView:"};  // class method
    };
    static UIEdgeInsets contentInsetOfScrollableView(UIScrollView* view) { return objc::send(class_(), sel::contentInsetOfScrollableView, view); }
};
