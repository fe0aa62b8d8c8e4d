// Web archives and remote pages: an archive read back with the property-list reader holds the page
// and the sub-resources it used; a page loaded from its archive shows with the files gone; a page
// from a local server brings its style sheet and image through the network; a request made while a
// page loads waits for it.
#include <httplib.h>

#include <mutex>
#include <set>

#include "Foundation/NSURLRequest.h"
#include "WebKitTestSupport.h"
#include "support/HttpServerThread.h"

using namespace webkit_test;

namespace {

// Loads pages into a web view, asks for their archive and compares the archive's main address and
// sub-resources with what the page used. The file-based test then loads the archive into a second
// view after its source folder is deleted, so the pixels there must come from the archive. The
// remote tests load from a local server whose handlers run on other threads and share a path list
// and a hold flag with the test. Both kinds use the same markup and style, so they expect the same
// orange banner.
const char* const kStyledPage = R"(<html><head><title>Styled</title><link rel="stylesheet" href="style/site.css"></head>
<body><div class="banner"></div><img src="pic.png" style="display:block"></body></html>)";
// With no body margin the banner covers page y 0 to 80 and the 20px image follows from 80 to 100,
// which is why the tests sample at 40 and at 90.
const char* const kStyle = ".banner { height: 80px; background: #ff8000; } body { margin: 0; }";

// A null dictionary or a missing key gives an empty string, so a wrong archive shows up as a
// failed comparison and not as a null dereference.
std::string stringAt(NSDictionary* d, const char* key) {
    auto* s = d ? d->get<NSString>(NSString::stringWithUTF8String(key)) : nullptr;
    return s ? s->utf8() : "";
}

TEST(WebArchive, HoldsThePageAndTheSubresourcesItUsed) {
    Scratch scratch;
    scratch.write("site/page.html", kStyledPage);
    scratch.write("site/style/site.css", kStyle);
    scratch.write("site/pic.png", solidPNG(20, 20, 0, 0, 255));
    // No markup refers to this file, so the exact comparison of sub-resources below fails if the
    // archive takes in whatever lies in the folder.
    scratch.write("site/unused.png", solidPNG(20, 20, 0, 0, 0));
    WebScreen s;
    s.web->loadFileURL(scratch.url("site/page.html"), scratch.url("site"));
    ASSERT_TRUE(s.waitForLoad());
    EXPECT_EQ(s.web->title()->utf8(), "Styled");
    EXPECT_TRUE(near(s.pixel(100, s.top() + 40), 255, 128, 0)) << describe(s.pixel(100, s.top() + 40));

    ArchiveAnswer a = archiveOf(s.web.get());
    ASSERT_TRUE(a.answered);
    ASSERT_TRUE(a.data) << (a.error ? a.error->localizedDescription()->utf8() : "");
    // A binary property list starts with these eight bytes; an XML one would still be a property
    // list but would fail here.
    EXPECT_EQ(std::string(a.data->view().substr(0, 8)), "bplist00");
    Ref<NSDictionary> archive = readPlist(a.data);
    ASSERT_TRUE(archive);
    auto* main = archive->get<NSDictionary>("WebMainResource"_ns);
    ASSERT_TRUE(main);
    EXPECT_EQ(stringAt(main, "WebResourceURL"), scratch.url("site/page.html")->absoluteString()->utf8());
    EXPECT_EQ(stringAt(main, "WebResourceMIMEType"), "text/html");
    auto* html = main->get<NSData>("WebResourceData"_ns);
    ASSERT_TRUE(html);
    EXPECT_EQ(std::string(html->view()), kStyledPage);
    std::vector<std::string> subs = subresourceURLs(archive);
    // The set makes the comparison independent of the order in which the sub-resources are listed.
    std::set<std::string> got(subs.begin(), subs.end());
    EXPECT_EQ(got, (std::set<std::string>{scratch.url("site/style/site.css")->absoluteString()->utf8(),
                                          scratch.url("site/pic.png")->absoluteString()->utf8()}));

    // The archive alone shows the page again: its files are gone.
    NSFileManager::defaultManager()->removeItemAtPath(NSString::stringWithUTF8String(scratch / "site"));
    WebScreen again;
    // The base address names a file that was never written. The view must still report page.html
    // below, so the address has to come from the archive and not from this argument.
    again.web->loadData(a.data, "application/x-webarchive"_ns, "UTF-8"_ns, scratch.url("gone.webarchive"));
    ASSERT_TRUE(again.waitForLoad());
    EXPECT_EQ(again.delegate->heard, std::vector<std::string>{"finish"});
    EXPECT_EQ(again.web->URL()->absoluteString()->utf8(), scratch.url("site/page.html")->absoluteString()->utf8());
    EXPECT_TRUE(near(again.pixel(100, again.top() + 40), 255, 128, 0));
    // Page y 90 is 10 points below the banner's end at 80, the middle of the 20-point image.
    EXPECT_TRUE(near(again.pixel(10, again.top() + 90), 0, 0, 255)) << describe(again.pixel(10, again.top() + 90));
}

TEST(WebArchive, DataThatIsNoArchiveFailsTheLoad) {
    WebScreen s;
    s.web->loadData(NSData::dataWithString("not a property list"), "application/x-webarchive"_ns, "UTF-8"_ns, nil);
    // The wait also succeeds when a load ends in failure; what the delegate heard tells the two
    // outcomes apart.
    ASSERT_TRUE(s.waitForLoad());
    EXPECT_EQ(s.delegate->heard, std::vector<std::string>{"fail 1"});
}

// A local server of one page, its style sheet and its image; it records the paths asked for. The
// page itself can be held back until the test lets it go (bounded on both sides).
struct PageServer {
    httplib::Server server;
    // Declared after the server it refers to, so it is built later and destroyed earlier.
    test_support::HttpServerThread thread{server};
    int port = 0;
    std::mutex lock;
    std::vector<std::string> paths;
    // Atomic because the test thread changes it while a handler thread is polling it.
    std::atomic<bool> holdPage{false};

    PageServer() {
        // Each handler keeps its own copy of this lambda, but a copy holds just the pointer to
        // this object, so they all add to one list under one lock.
        auto record = [this](const httplib::Request& req) {
            std::lock_guard<std::mutex> g(lock);
            paths.push_back(req.path);
        };
        server.Get("/", [this, record](const httplib::Request& req, httplib::Response& res) {
            record(req);
            // At most 500 turns of 10 ms, about 5 seconds: after that the page is sent even if the
            // flag is still set, so a test that stops early cannot block the handler for good. The
            // path is recorded before the hold.
            for (int i = 0; i < 500 && holdPage; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content(kStyledPage, "text/html");
        });
        server.Get("/style/site.css", [record](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content(kStyle, "text/css");
        });
        server.Get("/pic.png", [record](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content(solidPNG(20, 20, 0, 0, 255), "image/png");
        });
        server.set_keep_alive_max_count(1);  // no connection outlives its answer, so the server stops at once
        // The system picks a free port, which url() needs. Binding comes after the routes are set
        // and before the thread starts; a failed bind gives a negative port, which the tests check
        // for first.
        port = server.bind_to_any_port("127.0.0.1");
        thread.start();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
    // Copies under the lock, since handlers may still be adding paths; repeated requests for one
    // path collapse into one entry.
    std::set<std::string> seen() {
        std::lock_guard<std::mutex> g(lock);
        return {paths.begin(), paths.end()};
    }
};

TEST(WebArchive, RemotePagesBringTheirSubresourcesOverTheNetwork) {
    PageServer server;
    ASSERT_GT(server.port, 0);
    WebScreen s(false);
    s.web->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(server.url())));
    ASSERT_TRUE(s.waitForLoad(20));
    EXPECT_EQ(s.delegate->heard, std::vector<std::string>{"finish"});
    // An exact match: a request for any other path fails this as well as a missing one.
    EXPECT_EQ(server.seen(), (std::set<std::string>{"/", "/style/site.css", "/pic.png"}));
    EXPECT_TRUE(near(s.pixel(100, s.top() + 40), 255, 128, 0)) << describe(s.pixel(100, s.top() + 40));

    ArchiveAnswer a = archiveOf(s.web.get());
    Ref<NSDictionary> archive = readPlist(a.data);
    ASSERT_TRUE(archive);
    EXPECT_EQ(stringAt(archive->get<NSDictionary>("WebMainResource"_ns), "WebResourceURL"), server.url());
    // This counts list entries, not distinct addresses, so a style sheet or image stored twice
    // would fail.
    EXPECT_EQ(subresourceURLs(archive).size(), 2u);
}

TEST(WebArchive, ARequestDuringALoadWaitsForIt) {
    PageServer server;
    // Set before the load begins; otherwise the page could arrive before the archive is asked for
    // and nothing would be left to wait for.
    server.holdPage = true;
    WebScreen s(false);
    s.web->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(server.url())));
    // Shared with the callback, so the answer outlives this function if an assertion ends the test
    // before the callback runs.
    auto answer = std::make_shared<ArchiveAnswer>();
    s.web->createWebArchiveData([answer](NSData* data, NSError* error) {
        answer->answered = true;
        answer->data = data;
        answer->error = error;
    });
    // This must stay well below the handler's 5-second limit, or the page would be released by
    // itself and the check that no answer has come would mean nothing.
    s.harness.runFor(0.2);
    EXPECT_FALSE(answer->answered);
    server.holdPage = false;
    ASSERT_TRUE(s.harness.runUntil([&] { return answer->answered; }, 20));
    EXPECT_TRUE(answer->data);
    EXPECT_FALSE(answer->error);
}

}  // namespace
