/*
 * Answers a scroll view's content size through a class method; findScrollableView uses it to judge
 * its topmost candidate.
 */
#include "HelperOverlay/KZTContentSizeProvider.h"

struct KZTContentSizeProvider::Impl {
    static CGSize contentSizeOfScrollableView(Class, UIScrollView* view) { return view ? view->contentSize() : CGSize{}; }
};

OBJC_IMPLEMENTATION(KZTContentSizeProvider) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(contentSizeOfScrollableView),
    });
}
