// The Safari screen.
#include "Web/SafariViewController.h"

#include "UIKit/UIColor.h"
#include "UIKit/UINavigationController.h"

using S = SafariViewController;

struct SafariViewController::Impl {
    static Ref<NSURL> exampleURL(Class) {
        static const Ref<NSURL> url = [] {
            Ref<NSURL> parsed = NSURL::URLWithString(std::string_view(ExampleAddress));
            // A string can parse as a relative URL without a scheme, as "index.html" does, so a
            // non-null result alone does not prove an absolute address.
            if (!parsed || !parsed->scheme())
                objc::raise("NSInternalInconsistencyException", "The Safari screen's example address is not valid");
            return parsed;
        }();
        return url;
    }

    static void viewDidLoad(S* self) {
        objc::sendSuper(self, S::class_(), UIViewController::sel::viewDidLoad);
        // Bar collapsing belongs to the configuration, which is handed over when the controller is
        // made, so it is set first; the tints and the button style are the controller's own
        // properties, set before it is presented.
        Ref<SFSafariViewControllerConfiguration> configuration = SFSafariViewControllerConfiguration::new_();
        configuration->setBarCollapsingEnabled(false);
        Ref<NSURL> url = S::exampleURL();
        Ref<SFSafariViewController> safari = SFSafariViewController::controller(url, configuration);
        safari->setPreferredBarTintColor(UIColor::systemRedColor());
        safari->setPreferredControlTintColor(UIColor::systemYellowColor());
        safari->setDismissButtonStyle(SFSafariViewControllerDismissButtonStyleClose);
        safari->setDelegate(self);
        self->presentViewController(safari.get(), false);
    }

    // The platform has dismissed the Safari view already.
    static void safariViewControllerDidFinish(S* self, SFSafariViewController*) {
        // Pops whatever is on top of the stack, which is this screen as long as nothing was pushed
        // over it.
        if (UINavigationController* navigation = self->navigationController()) navigation->popViewControllerAnimated(false);
    }
};

OBJC_IMPLEMENTATION(SafariViewController) {
    using Impl = SafariViewController::Impl;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(exampleURL),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::safariViewControllerDidFinish>(SFSafariViewControllerDelegate::sel::safariViewControllerDidFinish),
    });
    // Declares the conformance at run time; the method registered above answers the delegate's
    // finish message.
    objc::class_addProtocol(cls, SFSafariViewControllerDelegateProtocol());
}
