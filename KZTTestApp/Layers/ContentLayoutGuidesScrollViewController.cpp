/*
 * Holds the scroll view outlet of a view controller and exposes it through a registered getter and
 * setter. Impl defines only these two accessors and takes both initialisers from
 * kzt::ScrollOutlet, so a change to that base also changes how this controller is constructed.
 */
#include "Layers/ContentLayoutGuidesScrollViewController.h"

#include "Foundation/NSKeyedArchiver.h"
#include "Layers/LayersSupport.h"

struct ContentLayoutGuidesScrollViewController::Impl : kzt::ScrollOutlet<ContentLayoutGuidesScrollViewController> {
    static UIScrollView* scrollView(ContentLayoutGuidesScrollViewController* self) { return self->scrollView_.get(); }
    static void setScrollView(ContentLayoutGuidesScrollViewController* self, UIScrollView* v) { self->scrollView_ = v; }
};

OBJC_IMPLEMENTATION(ContentLayoutGuidesScrollViewController) {
    objc::methods(cls, {
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        objc::method<&Impl::initWithNibName_bundle>(UIViewController::sel::initWithNibName_bundle),
        OBJC_METHOD(scrollView),
        OBJC_METHOD(setScrollView),
    });
}
