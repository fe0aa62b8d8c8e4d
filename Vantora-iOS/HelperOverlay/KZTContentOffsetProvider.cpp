/*
 * Answers a scroll view's current content offset through a class method that also accepts a null
 * view.
 */
#include "HelperOverlay/KZTContentOffsetProvider.h"

struct KZTContentOffsetProvider::Impl {
    static CGPoint contentOffsetOfScrollableView(Class, UIScrollView* view) { return view ? view->contentOffset() : CGPoint{}; }
};

OBJC_IMPLEMENTATION(KZTContentOffsetProvider) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(contentOffsetOfScrollableView),
    });
}
