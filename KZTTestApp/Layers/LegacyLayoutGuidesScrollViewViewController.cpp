/*
 * Supplies the storage and accessors behind the `scrollView` property, so that the scene can
 * connect its scroll view to the controller by name.
 */
#include "Layers/LegacyLayoutGuidesScrollViewViewController.h"

#include "Foundation/NSKeyedArchiver.h"
#include "Layers/LayersSupport.h"

// The initialisers come from ScrollOutlet, which sends setScrollView with null before calling the
// base; a later set replaces that null with a strong reference.
struct LegacyLayoutGuidesScrollViewViewController::Impl : kzt::ScrollOutlet<LegacyLayoutGuidesScrollViewViewController> {
    static UIScrollView* scrollView(LegacyLayoutGuidesScrollViewViewController* self) { return self->scrollView_.get(); }
    static void setScrollView(LegacyLayoutGuidesScrollViewViewController* self, UIScrollView* v) { self->scrollView_ = v; }
};

OBJC_IMPLEMENTATION(LegacyLayoutGuidesScrollViewViewController) {
    objc::methods(cls, {
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        objc::method<&Impl::initWithNibName_bundle>(UIViewController::sel::initWithNibName_bundle),
        OBJC_METHOD(scrollView),
        OBJC_METHOD(setScrollView),
    });
}
