// WKWebView: a view that loads, lays out and draws web pages (WKHTMLDocument.h: litehtml, cairo,
// Pango), inside a scroll view whose content size is the laid-out page.
//
// Views. The web view holds its scroll view (`scrollView`, a WKScrollView filling the web view, its
// insets adjusted automatically) and, inside it, the content view (WKContentView), which covers the
// visible part of the scroll view and draws that part of the page; it moves and redraws as the page
// scrolls, so a page of any length costs one screen of pixels. Fixed boxes (position: fixed) are
// drawn at the top of the unobscured area (inside the adjusted insets) wherever the page is scrolled.
// The page is laid out again when the web view's width or height changes.
//
// Loading is asynchronous: each load answers a new WKNavigation at once and the page comes later on
// the main queue (the navigation delegate hears webView:didFinishNavigation:, or
// webView:didFailProvisionalNavigation:withError: when the main resource could not be had). A new
// load cancels the one in progress. Sub-resources (style sheets, images) come from the loaded web
// archive, from files, or over the network; the page is made again once they have arrived, and
// then the navigation finishes.
//   - loadRequest: http and https through a URL session of the web view (delegate queue: the main
//     queue); a file URL reads that file alone.
//   - loadFileURL:allowingReadAccessToURL: reads the file and lets the page read files inside the
//     read-access folder (or that one file) only: a file outside it, a link out through "..", or a
//     symbolic link that leads out, is refused (the main file: NSURLErrorNoPermissionsToReadFile).
//     Raises NSInvalidArgumentException when either address is not a file URL.
//   - loadHTMLString:baseURL: and loadData:MIMEType:characterEncodingName:baseURL: take the page
//     as given; a file base URL lets it read files in the base's folder. Data with the MIME type
//     "application/x-webarchive" is a web archive (a binary or XML property list with
//     "WebMainResource" and "WebSubresources"): its main resource is shown, its sub-resources serve
//     the page, and other addresses go to the network (or to the base's folder).
// Pages of any other MIME type than HTML (or plain text, shown as preformatted text) fail to load.
// There is no script engine: scripts are not run; a page's static content shows.
//
// Web archives. createWebArchiveDataWithCompletionHandler: answers, on the main queue, a binary
// property list in the web archive form: "WebMainResource" (the page as loaded: "WebResourceURL",
// "WebResourceMIMEType", "WebResourceTextEncodingName", "WebResourceFrameName", "WebResourceData") and
// "WebSubresources" (each sub-resource the page used, with its URL, MIME type and data). While a
// load is in progress the answer waits for it to end. A web view with no page (nothing loaded, or a
// load that failed) answers an error (WKErrorDomain, WKErrorUnknown).
#pragma once

#include <functional>
#include <memory>

#include "UIKit/UIScrollView.h"
#include "WebKit/WKWebViewConfiguration.h"

#include "Foundation/NSURL.h"
#include "Foundation/NSURLRequest.h"
class WKWebView;

OBJC_EXPORT extern NSString* const WKErrorDomain;  // "WKErrorDomain"
enum WKErrorCode : long { WKErrorUnknown = 1 };

// One load of a web view.
class OBJC_EXPORT WKNavigation : public NSObject {
    OBJC_CLASS(WKNavigation, NSObject)
};

// The navigation delegate's messages (all optional).
struct WKNavigationDelegate {
    struct sel {
        static inline const objc::Sel<void(WKWebView*, WKNavigation*)> webView_didFinishNavigation{
            "webView:didFinishNavigation:"};
        static inline const objc::Sel<void(WKWebView*, WKNavigation*, NSError*)> webView_didFailProvisionalNavigation_withError{
            "webView:didFailProvisionalNavigation:withError:"};
    };
};

class OBJC_EXPORT WKWebView : public UIView {
    OBJC_CLASS(WKWebView, UIView)
public:
    using ArchiveCompletion = std::function<void(NSData*, NSError*)>;

    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<WKWebView>(CGRect, WKWebViewConfiguration*)> initWithFrame_configuration{
            "initWithFrame:configuration:"};
        static inline const objc::Sel<Ref<WKWebViewConfiguration>()> configuration{"configuration"};
        static inline const objc::Sel<UIScrollView*()> scrollView{"scrollView"};
        static inline const objc::Sel<Ref<WKNavigation>(NSURLRequest*)> loadRequest{"loadRequest:"};
        static inline const objc::Sel<Ref<WKNavigation>(NSURL*, NSURL*)> loadFileURL_allowingReadAccessToURL{
            "loadFileURL:allowingReadAccessToURL:"};
        static inline const objc::Sel<Ref<WKNavigation>(NSString*, NSURL*)> loadHTMLString_baseURL{
            "loadHTMLString:baseURL:"};
        static inline const objc::Sel<Ref<WKNavigation>(NSData*, NSString*, NSString*, NSURL*)>
            loadData_MIMEType_characterEncodingName_baseURL{"loadData:MIMEType:characterEncodingName:baseURL:"};
        static inline const objc::Sel<Ref<WKNavigation>()> reload{"reload"};
        static inline const objc::Sel<void()> stopLoading{"stopLoading"};
        static inline const objc::Sel<bool()> isLoading{"isLoading"};
        static inline const objc::Sel<Ref<NSURL>()> URL{"URL"};
        static inline const objc::Sel<Ref<NSString>()> title{"title"};
        static inline const objc::Sel<Ref<NSObject>()> navigationDelegate{"navigationDelegate"};
        static inline const objc::Sel<void(id)> setNavigationDelegate{"setNavigationDelegate:"};
        static inline const objc::Sel<void(ArchiveCompletion)> createWebArchiveDataWithCompletionHandler{
            "createWebArchiveDataWithCompletionHandler:"};
    };

    static Ref<WKWebView> webView(CGRect frame, const Ref<WKWebViewConfiguration>& configuration) {
        return objc::send(alloc(), sel::initWithFrame_configuration, frame, configuration);
    }
    Ref<WKWebViewConfiguration> configuration() { return objc::send(this, sel::configuration); }
    UIScrollView* scrollView() { return objc::send(this, sel::scrollView); }
    Ref<WKNavigation> loadRequest(const Ref<NSURLRequest>& request) { return objc::send(this, sel::loadRequest, request); }
    Ref<WKNavigation> loadFileURL(const Ref<NSURL>& url, const Ref<NSURL>& readAccessURL) {
        return objc::send(this, sel::loadFileURL_allowingReadAccessToURL, url, readAccessURL);
    }
    Ref<WKNavigation> loadHTMLString(const Ref<NSString>& html, const Ref<NSURL>& baseURL) {
        return objc::send(this, sel::loadHTMLString_baseURL, html, baseURL);
    }
    Ref<WKNavigation> loadData(const Ref<NSData>& data, const Ref<NSString>& mimeType, const Ref<NSString>& encoding,
                               const Ref<NSURL>& baseURL) {
        return objc::send(this, sel::loadData_MIMEType_characterEncodingName_baseURL, data, mimeType, encoding, baseURL);
    }
    bool isLoading() { return objc::send(this, sel::isLoading); }
    Ref<NSURL> URL() { return objc::send(this, sel::URL); }
    Ref<NSString> title() { return objc::send(this, sel::title); }
    void setNavigationDelegate(id delegate) { objc::send(this, sel::setNavigationDelegate, delegate); }
    void createWebArchiveData(ArchiveCompletion completion) {
        objc::send(this, sel::createWebArchiveDataWithCompletionHandler, std::move(completion));
    }

    WKWebView();
    ~WKWebView() override;

    struct Page;  // the loaded page and the load in progress (WKWebView.cpp)

private:
    Ref<WKWebViewConfiguration> configuration_;
    Ref<UIScrollView> scrollView_;
    Ref<UIView> contentView_;
    Weak<NSObject> navigationDelegate_;
    std::unique_ptr<Page> page_;
};
