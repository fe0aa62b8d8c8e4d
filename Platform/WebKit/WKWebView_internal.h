// What the web view's files share: its private view classes, the page and its load, and the
// bodies of WKWebView (WKWebView.cpp: views, layout, drawing; WKWebView+Loading.cpp: loads and
// archives).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Foundation/NSURLSession.h"
#include "WebKit/WKHTMLDocument.h"
#include "WebKit/WKWebView.h"

// The web view's scroll view.
class OBJC_EXPORT WKScrollView : public UIScrollView {
    OBJC_CLASS(WKScrollView, UIScrollView)
    friend struct WKWebView::Impl;

private:
    Weak<WKWebView> webView_;
};

// The view that draws the visible part of the page, inside the scroll view.
class OBJC_EXPORT WKContentView : public UIView {
    OBJC_CLASS(WKContentView, UIView)
    friend struct WKWebView::Impl;

private:
    Weak<WKWebView> webView_;
};

namespace webkit {

// One resource of a page: its address, bytes and type.
struct Resource {
    Ref<NSURL> url;
    Ref<NSData> data;
    Ref<NSString> mimeType;
    Ref<NSString> textEncodingName;
};

// The MIME type the extension of an address's path stands for ("application/octet-stream" when unknown).
Ref<NSString> mimeTypeForPath(NSURL* url);

// Web archives: the property list's form, and its reading (false for anything else).
Ref<NSData> archiveData(const Resource& main, const std::vector<Resource>& subresources);
bool readArchive(NSData* data, Resource& main, std::vector<Resource>& subresources);

}  // namespace webkit

struct WKWebView::Page {
    // The page shown: its main resource, its document and the sub-resources it was given.
    webkit::Resource main;
    std::unique_ptr<webkit::HTMLDocument> document;
    std::map<std::string, webkit::Resource> resources;  // by absolute address
    CGFloat laidOutWidth = -1, laidOutHeight = -1;

    // The load in progress (or the last one).
    Ref<WKNavigation> navigation;
    bool loading = false;
    unsigned long generation = 0;
    int rounds = 0;  // times the document was made for this load
    std::set<std::string> failed;  // sub-resources that could not be had
    std::map<std::string, Ref<NSURLSessionDataTask>> fetches;  // sub-resources on their way
    Ref<NSURLSession> session;
    // Files the page may read: a folder, or one file; none when empty.
    std::string readAccessPath;
    bool readAccessIsFile = false;
    // Archive requests waiting for the load to end.
    std::vector<WKWebView::ArchiveCompletion> archiveRequests;
};

struct WKWebView::Impl {
    static Page& page(WKWebView* self) { return *self->page_; }

    // WKWebView.cpp
    static void setUp(WKWebView* self, WKWebViewConfiguration* configuration);
    static Ref<WKWebView> initWithFrame_configuration(WKWebView* self, CGRect frame, WKWebViewConfiguration* configuration);
    static Ref<UIView> initWithFrame(WKWebView* self, CGRect frame);
    static Ref<UIView> initWithCoder(WKWebView* self, NSCoder* coder);
    static Ref<WKWebViewConfiguration> configuration(WKWebView* self);
    static UIScrollView* scrollView(WKWebView* self);
    static Ref<NSObject> navigationDelegate(WKWebView* self);
    static void setNavigationDelegate(WKWebView* self, id delegate);
    static void layoutSubviews(WKWebView* self);
    static CGRect unobscuredViewport(WKWebView* self);
    static void layoutPage(WKWebView* self, bool force);
    static void scrollViewDidMove(WKWebView* self);
    static void drawVisiblePage(WKWebView* self, UIView* content);
    static void tellDelegate(WKWebView* self, WKNavigation* navigation, NSError* error);

    // WKWebView+Loading.cpp
    static void registerLoading(Class cls);
    static Ref<WKNavigation> loadRequest(WKWebView* self, NSURLRequest* request);
    static Ref<WKNavigation> loadFileURL_allowingReadAccessToURL(WKWebView* self, NSURL* url, NSURL* readAccessURL);
    static Ref<WKNavigation> loadHTMLString_baseURL(WKWebView* self, NSString* html, NSURL* baseURL);
    static Ref<WKNavigation> loadData_MIMEType_characterEncodingName_baseURL(WKWebView* self, NSData* data,
                                                                             NSString* mimeType, NSString* encoding,
                                                                             NSURL* baseURL);
    static bool isLoading(WKWebView* self);
    static Ref<NSURL> URL(WKWebView* self);
    static Ref<NSString> title(WKWebView* self);
    static void createWebArchiveDataWithCompletionHandler(WKWebView* self, ArchiveCompletion completion);
    static void cancelFetches(WKWebView* self);
    static void endSession(WKWebView* self);  // when the web view goes: its connections close
};
