#include "Web/WebViewController.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSData.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSURLRequest.h"

namespace {

using W = WebViewController;

// Loads the page `name` names into `web`; false when there is nothing to load.
bool loadPage(WKWebView* web, NSString* name) {
    // A full address: the remote page.
    Ref<NSURL> address = name ? NSURL::URLWithString(Ref<NSString>(name)) : nil;
    if (address && address->scheme()) {
        Ref<NSURLRequest> request = NSURLRequest::requestWithURL(address);
        web->loadRequest(request);
        return true;
    }
    NSBundle* bundle = NSBundle::mainBundle();
    if (!bundle || !name) return false;
    // An HTML page of the bundle, reading what lies in its own folder.
    Ref<NSString> htmlExtension = "html"_ns, archiveExtension = "webarchive"_ns;
    if (Ref<NSURL> html = bundle->URLForResource(name, htmlExtension.get())) {
        web->loadFileURL(html, html->URLByDeletingLastPathComponent());
        return true;
    }
    // A web archive of the bundle, its own address the base of what it names.
    if (Ref<NSURL> archive = bundle->URLForResource(name, archiveExtension.get())) {
        // The whole file in memory (the platform reads files whole; there is no mapping to ask for).
        Ref<NSData> data = NSData::dataWithContentsOfURL(archive);
        if (!data) return false;  // an unreadable archive leaves the view empty, as a missing one does
        web->loadData(data, NSStr(W::WebArchiveMIMEType), NSStr(W::WebArchiveEncoding), archive);
        return true;
    }
    return false;
}

}  // namespace

struct WebViewController::Impl {
    static WKWebView* webView(W* self) {
        if (!self->webView_) self->webView_ = WKWebView::new_();
        return self->webView_.get();  // borrowed: the screen keeps its web view for its whole life
    }
    static Ref<NSString> url(W*) { return NSStr(RemoteAddress); }
    static void loadView(W* self) {
        WKWebView* web = self->webView();
        self->setView(web);
        Ref<NSString> name = self->url();
        loadPage(web, name.get());
    }
};

OBJC_IMPLEMENTATION(WebViewController) {
    using Impl = WebViewController::Impl;
    objc::methods(cls, {
        OBJC_METHOD(webView),
        OBJC_METHOD(url),
        objc::method<&Impl::loadView>(UIViewController::sel::loadView),
    });
}
