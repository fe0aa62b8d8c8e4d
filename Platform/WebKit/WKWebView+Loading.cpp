// WKWebView: loads (the main resource, then the sub-resources the document asks for), read access to
// files, and web archives.
#include <climits>
#include <cstdlib>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPropertyListSerialization.h"
#include "Foundation/NSURLRequest.h"
#include "Foundation/dispatch.h"
#include "WebKit/WKWebView_internal.h"

namespace {

using W = WKWebView;
using webkit::Resource;

// Bounds of one load: the times the document is made again for sub-resources that arrived, and the
// sub-resources fetched over the network.
constexpr int kMaxRounds = 4;
// Compared in provide() with the fetches still under way, since ended ones leave the map. An
// address met at the limit is put among the failed ones and is not fetched later in the same load.
constexpr size_t kMaxFetches = 256;

NSString* const kWebArchiveMIMEType = "application/x-webarchive"_ns;

std::string loweredText(std::string s) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 0x7F would be where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A nil address or one without a scheme answers false, so callers may pass nil. The scheme is
// lowered first because schemes ignore case.
bool isHTTP(NSURL* url) {
    Ref<NSString> scheme = url ? url->scheme() : nil;
    if (!scheme) return false;
    std::string s = loweredText(scheme->utf8());
    return s == "http" || s == "https";
}

// Returns an empty string when the path cannot be resolved, for instance because the file does not
// exist; callers treat that as no access.
std::string realPath(const std::string& path) {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Whether a file may be read by the page: its real path (links followed, ".." resolved) is the
// granted file, or lies inside the granted folder.
bool mayRead(const W::Page& page, NSURL* url) {
    // An empty readAccessPath means that nothing was granted, so file addresses are refused.
    if (page.readAccessPath.empty() || !url || !url->isFileURL()) return false;
    std::string path = realPath(url->path()->utf8());
    if (path.empty()) return false;
    if (page.readAccessIsFile) return path == page.readAccessPath;
    const std::string& folder = page.readAccessPath;
    // The character after the prefix must be a slash, or a sibling with a longer name would pass:
    // with /a/b granted, /a/b/c is accepted but /a/bc is not, as its character at index 4 is 'c'.
    // A granted root already ends in a slash, hence the test of folder.back().
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder.back() == '/' || path[folder.size()] == '/'));
}

// Replaces the page's grant, clearing it first so that each early return leaves no access. The
// path is stored resolved because mayRead() compares it with resolved paths. With folderOfFile, a
// file stands for the folder holding it: /site/index.html grants /site.
void grantReadAccess(W::Page& page, NSURL* url, bool folderOfFile) {
    page.readAccessPath.clear();
    page.readAccessIsFile = false;
    if (!url || !url->isFileURL()) return;
    std::string path = realPath(url->path()->utf8());
    if (path.empty()) return;
    bool isDirectory = false;
    NSFileManager::defaultManager()->fileExistsAtPath(NSString::stringWithUTF8String(path), &isDirectory);
    if (!isDirectory && folderOfFile) {
        size_t slash = path.rfind('/');
        // For a file directly under the root the slash is at 0, and substr(0, 0) would give an
        // empty path, which means no grant; the root itself is stored instead.
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
        isDirectory = true;
    }
    page.readAccessPath = path;
    page.readAccessIsFile = !isDirectory;
}

// The page's text as UTF-8: Latin-1 names are converted, everything else is taken as UTF-8.
std::string pageText(NSData* data, NSString* encoding) {
    std::string bytes = data ? std::string(data->view()) : std::string();
    std::string e = encoding ? loweredText(encoding->utf8()) : std::string();
    if (e != "iso-8859-1" && e != "latin1" && e != "windows-1252" && e != "us-ascii") return bytes;
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Latin-1 values equal their code points, so each byte from 0x80 up becomes two UTF-8
            // bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Turns plain text into a page that shows it literally. It goes over the source characters once,
// so the ampersands it writes itself are not escaped again, and the pre element keeps the line
// breaks.
std::string escapedText(const std::string& text) {
    std::string out = "<pre>";
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out + "</pre>";
}

// A missing or empty type counts as HTML, so data loaded without a MIME type is still shown.
bool isHTMLType(NSString* mime) {
    std::string m = mime ? loweredText(mime->utf8()) : std::string();
    return m.empty() || m == "text/html" || m == "application/xhtml+xml";
}

Ref<NSError> pageError(std::string_view description) {
    return NSError::errorWithDescription(WKErrorDomain, WKErrorUnknown, description);
}

Ref<NSData> readFile(NSURL* url, Ref<NSError>* error) { return NSData::dataWithContentsOfURL(Ref<NSURL>(url), error); }

}  // namespace

namespace webkit {

// Picks the type from what follows the last dot of the lowered path. Without a known extension the
// answer is application/octet-stream, which showMainResource() refuses as a page; a sub-resource
// is still handed to the document, as provide() does not look at its type.
Ref<NSString> mimeTypeForPath(NSURL* url) {
    Ref<NSString> path = url ? url->path() : nil;
    std::string p = path ? loweredText(path->utf8()) : std::string();
    size_t dot = p.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : p.substr(dot + 1);
    static const std::map<std::string, const char*> types = {
        {"html", "text/html"}, {"htm", "text/html"}, {"xhtml", "application/xhtml+xml"}, {"txt", "text/plain"},
        {"css", "text/css"},   {"js", "text/javascript"}, {"png", "image/png"},   {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"}, {"gif", "image/gif"},    {"svg", "image/svg+xml"}, {"json", "application/json"},
        {"webarchive", "application/x-webarchive"},
    };
    auto it = types.find(ext);
    return NSString::stringWithUTF8String(it == types.end() ? "application/octet-stream" : it->second);
}

namespace {
Ref<NSDictionary> resourceDictionary(const Resource& r, bool main) {
    Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
    d->setObject(r.url ? r.url->absoluteString() : Ref<NSString>("about:blank"_ns), "WebResourceURL"_ns);
    d->setObject(r.mimeType ? r.mimeType : Ref<NSString>("application/octet-stream"_ns), "WebResourceMIMEType"_ns);
    if (r.textEncodingName) d->setObject(r.textEncodingName, "WebResourceTextEncodingName"_ns);
    if (main) d->setObject(""_ns, "WebResourceFrameName"_ns);
    d->setObject(r.data ? r.data : NSData::data(), "WebResourceData"_ns);
    return d;
}

// Address and data are required; type and encoding may stay nil. On false, `r` may already be
// partly filled, so the caller must drop it.
bool readResource(NSDictionary* d, Resource& r) {
    if (!d) return false;
    auto* url = d->get<NSString>("WebResourceURL"_ns);
    auto* data = d->get<NSData>("WebResourceData"_ns);
    if (!url || !data) return false;
    r.url = NSURL::URLWithString(Ref<NSString>(url));
    r.data = data;
    r.mimeType = d->get<NSString>("WebResourceMIMEType"_ns);
    r.textEncodingName = d->get<NSString>("WebResourceTextEncodingName"_ns);
    return r.url != nil;
}
}  // namespace

Ref<NSData> archiveData(const Resource& main, const std::vector<Resource>& subresources) {
    NSArray::Items subs;
    for (const Resource& r : subresources) subs.push_back(resourceDictionary(r, false));
    Ref<NSMutableDictionary> archive = NSMutableDictionary::dictionary();
    archive->setObject(resourceDictionary(main, true), "WebMainResource"_ns);
    // The key is left out when there are no sub-resources; readArchive() accepts an archive
    // without it.
    if (!subs.empty()) archive->setObject(NSArray::arrayWithVector(std::move(subs)), "WebSubresources"_ns);
    return NSPropertyListSerialization::dataWithPropertyList(archive, NSPropertyListBinaryFormat_v1_0, 0);
}

// Fails if the data is not a property list holding a dictionary, or if its main resource is
// unusable. `subresources` is emptied only once the main resource has been read.
bool readArchive(NSData* data, Resource& main, std::vector<Resource>& subresources) {
    if (!data) return false;
    Ref<objc_object> plist = NSPropertyListSerialization::propertyListWithData(Ref<NSData>(data), NSPropertyListImmutable);
    auto* archive = objc::dyn<NSDictionary>(plist.get());
    if (!archive || !readResource(archive->get<NSDictionary>("WebMainResource"_ns), main)) return false;
    subresources.clear();
    if (auto* subs = archive->get<NSArray>("WebSubresources"_ns))
        for (id item : subs->items()) {
            Resource r;
            // An entry of the wrong kind or without address or data is skipped, so one bad
            // sub-resource does not cost the whole archive.
            if (readResource(objc::dyn<NSDictionary>(item), r)) subresources.push_back(std::move(r));
        }
    return true;
}

}  // namespace webkit

namespace {

// The end of a load: the navigation delegate hears of it, and waiting archive requests are answered.
void answerArchiveRequests(W* self);

// Ends the load at most once: later calls return at the loading test. The flag drops before the
// delegate is told, so the delegate sees the view idle and may start another load. If it does,
// answerArchiveRequests() finds the view loading again and leaves the requests waiting for that
// load.
void finishLoad(W* self, NSError* error) {
    W::Page& page = W::Impl::page(self);
    if (!page.loading) return;
    page.loading = false;
    // Held by a local reference because a load started from the delegate replaces page.navigation.
    Ref<WKNavigation> navigation = page.navigation;
    W::Impl::tellDelegate(self, navigation.get(), error);
    answerArchiveRequests(self);
}

void makeDocument(W* self);

// A sub-resource fetched over the network arrived (or failed): once none is on its way, the document
// is made again with them.
void fetchEnded(W* self, unsigned long generation, const std::string& key, NSData* data, NSURLResponse* response,
                NSError* error) {
    W::Page& page = W::Impl::page(self);
    // The callback belongs to an earlier load, so it must not touch the resources or fetches of
    // the current one.
    if (generation != page.generation) return;
    page.fetches.erase(key);
    auto* http = objc::dyn<NSHTTPURLResponse>(response);
    // Only HTTP responses carry a status. A 404 usually comes with a body, but that is an error
    // page and not the style sheet or image asked for, so it counts as a failure.
    if (data && !error && (!http || http->statusCode() < 400)) {
        Resource r;
        r.url = NSURL::URLWithString(key);
        r.data = data;
        r.mimeType = response && response->MIMEType() ? Ref<NSString>(response->MIMEType()) : webkit::mimeTypeForPath(r.url.get());
        r.textEncodingName = response ? response->textEncodingName() : nullptr;
        page.resources[key] = std::move(r);
    } else {
        page.failed.insert(key);
    }
    // Waiting for the last fetch gives one new document for the batch instead of one per arrival.
    // That document may ask for more, such as images named by a style sheet that has just arrived,
    // which starts another batch.
    if (page.fetches.empty()) makeDocument(self);
}

// Made on first use and again after endSession(). Its handlers run on the main queue, where the
// deferred steps of a load run too, so the page state is changed there without a lock.
NSURLSession* session(W* self) {
    W::Page& page = W::Impl::page(self);
    if (!page.session)
        page.session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(), nullptr,
                                                              NSOperationQueue::mainQueue());
    return page.session.get();
}

// The bytes of a sub-resource for the document: the page's own, a file it may read, or a fetch started.
Ref<NSData> provide(W* self, NSURL* url) {
    W::Page& page = W::Impl::page(self);
    std::string key = url->absoluteString()->utf8();
    // Stored bytes are looked up before the failed set. An address asked for twice while its fetch
    // runs falls through to the last lines and is marked failed; once its bytes arrive, this order
    // lets them win. Archived sub-resources are found here too, without a fetch.
    if (auto it = page.resources.find(key); it != page.resources.end()) return it->second.data;
    if (page.failed.count(key)) return nil;
    if (url->isFileURL()) {
        Ref<NSData> data = mayRead(page, url) ? readFile(url, nullptr) : nil;
        if (!data) {
            if (!mayRead(page, url)) NSLog("WebKit: the page may not read %@", url->absoluteString());
            page.failed.insert(key);
            return nil;
        }
        // Kept so that later rounds do not read the file again, and so that an archive of the page
        // can include it.
        page.resources[key] = Resource{Ref<NSURL>(url), data, webkit::mimeTypeForPath(url), nullptr};
        return data;
    }
    if (isHTTP(url) && !page.fetches.count(key) && page.fetches.size() < kMaxFetches) {
        // Held weakly so that a running fetch does not keep the view alive; the generation tells
        // the handler whether its load is still the current one.
        Weak<W> weak(self);
        unsigned long generation = page.generation;
        Ref<NSURLSessionDataTask> task = session(self)->dataTaskWithURL(
            Ref<NSURL>(url), [weak, generation, key](NSData* data, NSURLResponse* response, NSError* error) {
                if (Ref<W> web = weak.lock()) fetchEnded(web.get(), generation, key, data, response, error);
            });
        // Recorded before it starts, since makeDocument() and fetchEnded() judge by this map
        // whether anything is still on its way.
        page.fetches[key] = task;
        task->resume();
        return nil;
    }
    // Reached for other schemes, for an address already being fetched, and at the fetch limit.
    page.failed.insert(key);
    return nil;
}

// Makes the document from the main resource with the sub-resources the page has, lays it out and shows
// it; the load ends once no sub-resource is on its way (or after the last round).
void makeDocument(W* self) {
    W::Page& page = W::Impl::page(self);
    ++page.rounds;
    std::string text = pageText(page.main.data, page.main.textEncodingName);
    // Plain text is escaped here in each round, so page.main keeps the original bytes for the
    // archive.
    if (page.main.mimeType && loweredText(page.main.mimeType->utf8()) == "text/plain") text = escapedText(text);
    Weak<W> weak(self);
    // The provider calls provide() during this load's rounds, which fills page.resources and
    // page.fetches as the document asks. It tests for a nil address because provide() dereferences
    // it.
    page.document = std::make_unique<webkit::HTMLDocument>(text, page.main.url, [weak](NSURL* url) -> Ref<NSData> {
        Ref<W> web = weak.lock();
        return web && url ? provide(web.get(), url) : nil;
    });
    page.laidOutWidth = page.laidOutHeight = -1;
    W::Impl::layoutPage(self, true);
    // Tested only after the document is built and laid out, as either step may ask for resources.
    // With fetches pending and rounds left, the load stays open and fetchEnded() calls back here;
    // in the fourth round the remaining fetches are cancelled and the load ends with what has
    // arrived.
    if (page.fetches.empty() || page.rounds >= kMaxRounds) {
        W::Impl::cancelFetches(self);
        finishLoad(self, nullptr);
    }
}

// The main resource arrived: it replaces the page.
void showMainResource(W* self, unsigned long generation, Resource main, std::vector<Resource> subresources) {
    W::Page& page = W::Impl::page(self);
    // Drops a result whose load was replaced or has already ended.
    if (generation != page.generation || !page.loading) return;
    // An archive is swapped for the page inside it, with its sub-resources added to the given
    // ones. The type test below then sees the inner type, so an archive whose main resource is
    // another archive is refused.
    if (main.mimeType && loweredText(main.mimeType->utf8()) == "application/x-webarchive") {
        Resource archived;
        std::vector<Resource> archivedSubs;
        if (!webkit::readArchive(main.data, archived, archivedSubs)) {
            Ref<NSError> error = pageError("The web archive could not be read");
            finishLoad(self, error);
            return;
        }
        main = std::move(archived);
        for (auto& r : archivedSubs) subresources.push_back(std::move(r));
    }
    std::string mime = main.mimeType ? loweredText(main.mimeType->utf8()) : std::string();
    if (!isHTMLType(main.mimeType) && mime != "text/plain") {
        Ref<NSError> error = pageError("The web view does not show pages of this type: " + mime);
        finishLoad(self, error);
        return;
    }
    // Nothing of the former page is replaced before this point, so a failed load leaves it in
    // place. Clearing the failed set lets the new page ask again for addresses that failed before.
    page.main = std::move(main);
    page.resources.clear();
    page.failed.clear();
    for (auto& r : subresources)
        if (r.url) page.resources[r.url->absoluteString()->utf8()] = std::move(r);
    page.rounds = 0;
    makeDocument(self);
}

// A new load: the one in progress is cancelled; the new one starts on the main queue.
Ref<WKNavigation> beginLoad(W* self) {
    W::Page& page = W::Impl::page(self);
    W::Impl::cancelFetches(self);
    // Handlers and queued blocks carry the generation they started with, so this step makes those
    // of the former load return without effect.
    ++page.generation;
    page.navigation = WKNavigation::new_();
    page.loading = true;
    return page.navigation;
}

// Reports a failure in a later turn of the main queue, so the caller has the navigation object in
// hand before the delegate hears of it.
void failLater(W* self, unsigned long generation, Ref<NSError> error) {
    Weak<W> weak(self);
    dispatch_async(dispatch_get_main_queue(), [weak, generation, error] {
        Ref<W> web = weak.lock();
        if (web && W::Impl::page(web.get()).generation == generation) finishLoad(web.get(), error);
    });
}

// Takes the generation from the page itself, so it must be called after beginLoad(); otherwise its
// block would be dropped as stale.
void showLater(W* self, Resource main) {
    Weak<W> weak(self);
    unsigned long generation = W::Impl::page(self).generation;
    dispatch_async(dispatch_get_main_queue(), [weak, generation, main] {
        if (Ref<W> web = weak.lock()) showMainResource(web.get(), generation, main, {});
    });
}

// A file as the main resource, read when the load starts.
void loadFile(W* self, NSURL* url) {
    W::Page& page = W::Impl::page(self);
    unsigned long generation = page.generation;
    if (!mayRead(page, url)) {
        // mayRead() also refuses a file that does not exist, as its path cannot be resolved. This
        // second look tells the two cases apart for the error code.
        bool exists = NSFileManager::defaultManager()->fileExistsAtPath(url->path());
        failLater(self, generation,
                  objc::urlerror::make(exists ? NSURLErrorNoPermissionsToReadFile : NSURLErrorFileDoesNotExist, Ref<NSURL>(url)));
        return;
    }
    Ref<NSData> data = readFile(url, nullptr);
    if (!data) {
        failLater(self, generation, objc::urlerror::make(NSURLErrorFileDoesNotExist, Ref<NSURL>(url)));
        return;
    }
    showLater(self, Resource{Ref<NSURL>(url), data, webkit::mimeTypeForPath(url), nullptr});
}

// Called when a request comes in and when a load ends; while a load runs the requests stay queued.
// A request made during a load that is then replaced is answered when the newer load ends.
void answerArchiveRequests(W* self) {
    W::Page& page = W::Impl::page(self);
    if (page.loading || page.archiveRequests.empty()) return;
    std::vector<W::ArchiveCompletion> requests;
    // The queue is emptied before answering, so each request is answered once and one made from a
    // completion joins a fresh queue.
    requests.swap(page.archiveRequests);
    Ref<NSData> data;
    Ref<NSError> error;
    if (!page.document || !page.main.data) {
        error = pageError("The web view has no page to archive");
    } else {
        std::vector<Resource> used;
        // Takes only what the current document asked for and the page holds, in the order first
        // asked; failed addresses are left out.
        for (const std::string& key : page.document->requestedResources())
            if (auto it = page.resources.find(key); it != page.resources.end()) used.push_back(it->second);
        data = webkit::archiveData(page.main, used);
        if (!data) error = pageError("The web archive could not be written");
    }
    for (auto& completion : requests)
        dispatch_async(dispatch_get_main_queue(), [completion, data, error] {
            if (completion) completion(data.get(), error.get());
        });
}

}  // namespace

void WKWebView::Impl::cancelFetches(W* self) {
    Page& page = W::Impl::page(self);
    // The tasks are moved to a local map so that the page's own is empty before cancelling starts;
    // the clear() is there because a moved-from map has no guaranteed content.
    auto fetches = std::move(page.fetches);
    page.fetches.clear();
    for (auto& [key, task] : fetches) task->cancel();
}

void WKWebView::Impl::endSession(W* self) {
    Page& page = W::Impl::page(self);
    cancelFetches(self);
    // An invalidated session cannot make new tasks, so the reference is dropped as well and
    // session() makes another one if needed.
    if (page.session) page.session->invalidateAndCancel();
    page.session = nil;
}

Ref<WKNavigation> WKWebView::Impl::loadRequest(W* self, NSURLRequest* request) {
    Ref<WKNavigation> navigation = beginLoad(self);
    Page& page = W::Impl::page(self);
    Ref<NSURL> url = request ? request->URL() : nil;
    if (url && url->isFileURL()) {
        // Grants the file alone, so images beside it are refused;
        // loadFileURL_allowingReadAccessToURL() is the way to grant a folder.
        grantReadAccess(page, url, false);
        loadFile(self, url);
        return navigation;
    }
    // A page that is not a file gets no file access, and a grant left from an earlier load ends
    // here.
    page.readAccessPath.clear();
    // Also catches a nil request or address, since isHTTP() answers false for nil.
    if (!isHTTP(url)) {
        failLater(self, page.generation, objc::urlerror::make(NSURLErrorUnsupportedURL, url));
        return navigation;
    }
    Weak<W> weak(self);
    unsigned long generation = page.generation;
    Ref<NSURL> requested = url;
    Ref<NSURLSessionDataTask> task = session(self)->dataTaskWithRequest(
        Ref<NSURLRequest>(request), [weak, generation, requested](NSData* data, NSURLResponse* response, NSError* error) {
            Ref<W> web = weak.lock();
            if (!web || W::Impl::page(web.get()).generation != generation) return;
            // Must come before showMainResource(): makeDocument() takes an empty map as the sign
            // that nothing is on its way, and a leftover entry would keep the load open.
            W::Impl::page(web.get()).fetches.erase("");
            if (error || !data) {
                Ref<NSError> failure = error ? Ref<NSError>(error) : pageError("The page could not be loaded");
                finishLoad(web.get(), failure.get());
                return;
            }
            // The response's address is preferred because after a redirect it is the final one,
            // and relative addresses must resolve against that. No status is tested here, so the
            // body of an HTTP error page is shown.
            Resource main{response && response->URL() ? Ref<NSURL>(response->URL()) : requested, data,
                          response ? response->MIMEType() : nullptr, response ? response->textEncodingName() : nullptr};
            if (!main.mimeType) main.mimeType = webkit::mimeTypeForPath(main.url.get());
            showMainResource(web.get(), generation, main, {});
        });
    page.fetches[""] = task;  // the main resource: cancelled like the sub-resources
    task->resume();
    return navigation;
}

Ref<WKNavigation> WKWebView::Impl::loadFileURL_allowingReadAccessToURL(W* self, NSURL* url, NSURL* readAccessURL) {
    // Both arguments are checked before beginLoad(), so a bad call leaves the current page and
    // load as they were.
    if (!url || !url->isFileURL()) objc::raise("NSInvalidArgumentException", "loadFileURL: the URL is not a file URL");
    if (!readAccessURL || !readAccessURL->isFileURL())
        objc::raise("NSInvalidArgumentException", "loadFileURL: the read access URL is not a file URL");
    Ref<WKNavigation> navigation = beginLoad(self);
    // The page file itself must lie within this grant, or loadFile() reports that it may not be
    // read.
    grantReadAccess(W::Impl::page(self), readAccessURL, false);
    loadFile(self, url);
    return navigation;
}

Ref<WKNavigation> WKWebView::Impl::loadHTMLString_baseURL(W* self, NSString* html, NSURL* baseURL) {
    Ref<NSData> data = NSData::dataWithString(html ? std::string_view(html->utf8()) : std::string_view());
    // Sent as a message and not called directly, so that a subclass's own loadData method is used.
    // A nil string loads an empty page.
    return objc::send(self, W::sel::loadData_MIMEType_characterEncodingName_baseURL, data.get(), "text/html"_ns, "UTF-8"_ns,
                      baseURL);
}

Ref<WKNavigation> WKWebView::Impl::loadData_MIMEType_characterEncodingName_baseURL(W* self, NSData* data, NSString* mimeType,
                                                                                  NSString* encoding, NSURL* baseURL) {
    Ref<WKNavigation> navigation = beginLoad(self);
    // A file base address grants the folder around it, so the markup can use the files beside it;
    // a nil or network base grants none.
    grantReadAccess(W::Impl::page(self), baseURL, true);
    Ref<NSURL> url = baseURL ? Ref<NSURL>(baseURL) : NSURL::URLWithString("about:blank"_ns);
    showLater(self, Resource{url, data ? Ref<NSData>(data) : NSData::data(), mimeType, encoding});
    return navigation;
}

bool WKWebView::Impl::isLoading(W* self) { return W::Impl::page(self).loading; }

// Changes only when a main resource is accepted, so during a load this is still the former page's
// address, and for an archive it is the address stored inside.
Ref<NSURL> WKWebView::Impl::URL(W* self) { return W::Impl::page(self).main.url; }

Ref<NSString> WKWebView::Impl::title(W* self) {
    Page& page = W::Impl::page(self);
    return NSString::stringWithUTF8String(page.document ? page.document->title() : std::string());
}

void WKWebView::Impl::createWebArchiveDataWithCompletionHandler(W* self, ArchiveCompletion completion) {
    W::Impl::page(self).archiveRequests.push_back(std::move(completion));
    answerArchiveRequests(self);
}

// Binds the functions above to their selectors. A new loading method must be listed here to be
// reached by message, as loadHTMLString_baseURL() reaches the loadData method.
void WKWebView::Impl::registerLoading(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(loadRequest),
        OBJC_METHOD(loadFileURL_allowingReadAccessToURL),
        OBJC_METHOD(loadHTMLString_baseURL),
        OBJC_METHOD(loadData_MIMEType_characterEncodingName_baseURL),
        OBJC_METHOD(isLoading),
        OBJC_METHOD(URL),
        OBJC_METHOD(title),
        OBJC_METHOD(createWebArchiveDataWithCompletionHandler),
    });
}
