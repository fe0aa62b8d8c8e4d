// Menu: "Web" / "Web View"
// The web view screens: each shows one page in a web view that is the screen's whole view.
//
// WebViewController holds the web view (made on first read with the plain initialiser: no frame, the
// default configuration, no delegate) and the loading rule, run once when the view loads:
//   1. `url` with a scheme: a request with the platform's defaults (the protocol's cache policy,
//      60 seconds), loaded through loadRequest:;
//   2. else the bundle's "<url>.html": loaded as a file, with read access to the folder that holds it
//      (so the page reads what lies beside it and nothing else);
//   3. else the bundle's "<url>.webarchive": its bytes loaded as "application/x-webarchive" in UTF-8,
//      with the archive's own address as the base;
//   4. else nothing: the web view stays empty, and nothing is reported.
// `url` is a message, so a subclass's answer is the one the rule reads. WebViewController's own is a
// remote demonstration page (WebViewController::RemoteAddress); the five subclasses name bundled pages.
// No screen sets a title (the menu's stays) or listens to the web view.
#pragma once

#include "UIKit/UIViewController.h"
#include "WebKit/WKWebView.h"

class WebViewController : public UIViewController {
    OBJC_CLASS(WebViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<WKWebView*()> webView{"webView"};
        static inline const objc::Sel<Ref<NSString>()> url{"url"};
    };
    // The demonstration page the base screen shows: a secure address of a host alone.
    static constexpr const char* RemoteAddress = "https://example.com";
    // The bundled pages' MIME type and text encoding when they come as a web archive.
    static constexpr const char* WebArchiveMIMEType = "application/x-webarchive";
    static constexpr const char* WebArchiveEncoding = "UTF-8";

    WKWebView* webView() { return objc::send(this, sel::webView); }
    Ref<NSString> url() { return objc::send(this, sel::url); }

private:
    Ref<WKWebView> webView_;
};

// A screen of a bundled page: a subclass that answers only its page's name.
#define KZT_WEB_PAGE_SCREEN(Class, page)                                                     \
    struct Class::Impl {                                                                     \
        static Ref<NSString> url(Class*) { return NSStr(page); }                             \
    };                                                                                       \
    OBJC_IMPLEMENTATION(Class) {                                                             \
        objc::methods(cls, {objc::method<&Class::Impl::url>(WebViewController::sel::url)}); \
    }
