// KZTScrollableViewProvider: the scroll view that the helper overlay reports on. Among the scroll
// views of the windows of the scenes active in the foreground (UIApplication(KZT) order): none gives
// nil, one gives it; with several (views with the same frame text count once, the later one), the
// topmost frame's view, unless a taller frame's view starts on screen and the topmost view's content,
// placed at its frame's origin, fits on the main screen, in which case the tallest frame's view. Each
// choice logs its lines into the shared KZTHelperLogsStorage.
#pragma once

#include "UIKit/UIScrollView.h"

class OBJC_EXPORT KZTScrollableViewProvider : public NSObject {
    OBJC_CLASS(KZTScrollableViewProvider, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UIScrollView>()> findScrollableView{"findScrollableView"};  // class method
    };
    static Ref<UIScrollView> findScrollableView() { return objc::send(class_(), sel::findScrollableView); }
};
