/*
 * Answers a scroll view's content inset through a class method, so callers need no null check of
 * their own.
 */
#include "HelperOverlay/KZTContentInsetProvider.h"

struct KZTContentInsetProvider::Impl {
    static UIEdgeInsets contentInsetOfScrollableView(Class, UIScrollView* view) { return view ? view->contentInset() : UIEdgeInsets{}; }
};

OBJC_IMPLEMENTATION(KZTContentInsetProvider) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(contentInsetOfScrollableView),
    });
}
