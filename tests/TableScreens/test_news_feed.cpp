// The news feed against a local server: the feed's rows, the pictures downloaded into them, feeds
// that do not decode, answers that leave the placeholder, a download that a reused cell cancels, and
// no server at all. Every wait is bounded in real time (the feed and the pictures load on other
// threads).
#include "TableScreensSupport.h"

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "Foundation/NSData.h"
#include "Foundation/NSRunLoop.h"
#include "Tables/NewsTableViewCell.h"
#include "Tables/NewsViewController.h"
#include "Tables/UIImageView+Download.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"
#include "support/ClosedPort.h"
#include "support/HttpServerThread.h"
#include "support/TestNames.h"

using namespace test_support;

namespace {

const char* const kFeedPath = "/articles/json/summary/84-@3x";  // the iPhone 14 Pro's scale

std::string article(int id, const std::string& image, const char* imageKey = "main_image", const char* dateKey = "published_date",
                    const std::string& date = "2021-05-07T10:00:00Z") {
    return "{\"id\": " + std::to_string(id) + ", \"title\": \"Title " + std::to_string(id) + "\", \"strap\": \"Strap " +
           std::to_string(id) + "\", \"url\": \"https://example.org/a/" + std::to_string(id) + "\", \"" + imageKey + "\": \"" +
           image + "\", \"" + dateKey + "\": \"" + date + "\"}";
}

// A local server: the feed at kFeedPath and pictures under /img/.
class NewsServer {
public:
    std::string feed = "[]";
    explicit NewsServer() {
        Ref<NSData> png = NSData::dataWithContentsOfFile(NSStr(std::string(KZT_APP_BUNDLE) + "/velmora.png"));
        picture_.assign(reinterpret_cast<const char*>(png->bytes()), png->length());
        server_.Get(kFeedPath, [this](const httplib::Request&, httplib::Response& r) { r.set_content(feed, "application/json"); });
        server_.Get("/img/ok.png", [this](const httplib::Request&, httplib::Response& r) { r.set_content(picture_, "image/png"); });
        server_.Get("/img/text", [](const httplib::Request&, httplib::Response& r) { r.set_content("not a picture", "text/plain"); });
        server_.Get("/img/created", [this](const httplib::Request&, httplib::Response& r) {
            r.status = 201;
            r.set_content(picture_, "image/png");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_.start();
        base_ = "http://127.0.0.1:" + std::to_string(port_);
        setenv("KZT_NEWS_FEED_BASE_URL", base_.c_str(), 1);
    }
    ~NewsServer() {
        unsetenv("KZT_NEWS_FEED_BASE_URL");
        thread_.stop();
    }
    std::string url(const char* path) const { return base_ + path; }

private:
    httplib::Server server_;
    test_support::HttpServerThread thread_{server_};
    std::string picture_, base_;
    int port_ = 0;
};

// Runs the main queue until the predicate holds, for at most `seconds` of real time.
bool waitFor(ShownTableScreen& s, const std::function<bool()>& predicate, double seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        objc::runloop::drain();
        s.harness.layout();
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

NewsTableViewCell* newsCell(ShownTableScreen& s, long row) { return objc::dyn<NewsTableViewCell>(s.cell(row)); }
bool showsPicture(NewsTableViewCell* cell) {
    Ref<UIImage> image = objc::send(cell->imageView(), UIImageView::sel::image);
    return image && !image->isSymbolImage();
}
bool showsPlaceholder(NewsTableViewCell* cell) {
    Ref<UIImage> image = objc::send(cell->imageView(), UIImageView::sel::image);
    return image && image->symbolName() == "newspaper";
}

class NewsFeed : public CatalogueTest {};

TEST_F(NewsFeed, RowsFollowTheFeedAndPicturesArrive) {
    NewsServer server;
    server.feed = "[" + article(1, server.url("/img/ok.png")) + ", " + article(2, server.url("/img/ok.png"), "mainImage", "publishedDate") +
                  ", " + article(3, server.url("/img/missing")) + "]";
    ShownTableScreen s("Custom Table View Cells");
    EXPECT_EQ(s.screen->navigationItem()->title()->utf8(), "Latest News");
    EXPECT_FALSE(bool(objc::send(s.navigation.get(), UINavigationController::sel::isToolbarHidden)));
    ASSERT_TRUE(waitFor(s, [&] { return s.table()->numberOfRowsInSection(0) == 3; }));
    // Asking for a row after the feed reloads the table makes its cell; a layout pass lays it out.
    s.harness.layout();
    for (long row = 0; row < 3; ++row) {
        NewsTableViewCell* cell = newsCell(s, row);
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->textLabel()->text()->utf8(), "Title " + std::to_string(row + 1));
        EXPECT_EQ(cell->detailTextLabel()->text()->utf8(), "Strap " + std::to_string(row + 1));
        EXPECT_EQ(cell->readNotification()->alpha(), 1);
        EXPECT_EQ(cell->accessoryType(), long(UITableViewCellAccessoryDisclosureIndicator));
        EXPECT_NEAR(cell->imageView()->layer()->borderWidth(), 1.0 / 3, 1e-9);
        EXPECT_TRUE(CGSizeEqualToSize(cell->imageView()->frame().size, CGSizeMake(84, 56)));
        EXPECT_GE(s.table()->rectForRowAtIndexPath(IP(row)).size.height, 66);
    }
    EXPECT_TRUE(waitFor(s, [&] { return showsPicture(newsCell(s, 0)) && showsPicture(newsCell(s, 1)); }));
    EXPECT_TRUE(showsPlaceholder(newsCell(s, 2)));  // 404
    // Leaving the screen hides the toolbar again.
    objc::send(s.screen.get(), UIViewController::sel::viewWillDisappear, false);
    EXPECT_TRUE(bool(objc::send(s.navigation.get(), UINavigationController::sel::isToolbarHidden)));
}

// A body that is not the feed leaves the table empty, and so does no server.
struct BadFeed {
    const char* what;
    std::string feed;
};
class NewsFeedDropped : public CatalogueTest, public ::testing::WithParamInterface<BadFeed> {};

TEST_P(NewsFeedDropped, LeavesTheTableEmpty) {
    NewsServer server;
    server.feed = GetParam().feed;
    ShownTableScreen s("Custom Table View Cells");
    // The fetch has ended once its load is done; give it the same bounded time a good feed gets.
    waitFor(s, [&] { return s.table()->numberOfRowsInSection(0) > 0; }, 1.5);
    EXPECT_EQ(s.table()->numberOfRowsInSection(0), 0);
}

const BadFeed kBadFeeds[] = {
    {"missing strap", "[{\"id\": 1, \"title\": \"T\", \"url\": \"https://e.org\", \"mainImage\": \"https://e.org/i\", "
                      "\"publishedDate\": \"2021-05-07T10:00:00Z\"}]"},
    {"date not ISO 8601", "[" + article(1, "https://e.org/i", "mainImage", "publishedDate", "07/05/2021") + "]"},
    {"string id", "[{\"id\": \"1\", \"title\": \"T\", \"strap\": \"S\", \"url\": \"https://e.org\", \"mainImage\": \"https://e.org/i\", "
                  "\"publishedDate\": \"2021-05-07T10:00:00Z\"}]"},
    {"not JSON", "<html>"},
};
INSTANTIATE_TEST_SUITE_P(Table, NewsFeedDropped, ::testing::ValuesIn(kBadFeeds), test_support::NameFromWhat());

TEST_F(NewsFeed, NoServerLeavesNoRows) {
    test_support::ClosedPort closed;  // refused at once, so the fetch ends with the test
    std::string base = closed.url("");
    setenv("KZT_NEWS_FEED_BASE_URL", base.c_str(), 1);
    ShownTableScreen s("Custom Table View Cells");
    waitFor(s, [&] { return s.table()->numberOfRowsInSection(0) > 0; }, 1.5);
    EXPECT_EQ(s.table()->numberOfRowsInSection(0), 0);
    unsetenv("KZT_NEWS_FEED_BASE_URL");
}

// Answers other than a 200 picture leave the placeholder; with no server every row shows it.
struct PictureCase {
    const char* what;
    const char* path;  // nullptr: a port nothing listens on
};
const PictureCase kPictures[] = {{"not found", "/img/missing"}, {"created, not OK", "/img/created"}, {"not an image", "/img/text"}};
class NewsPicture : public CatalogueTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(NewsPicture, KeepsThePlaceholder) {
    NewsServer server;
    server.feed = "[" + article(1, server.url(GetParam().path)) + ", " + article(2, server.url("/img/ok.png")) + "]";
    ShownTableScreen s("Custom Table View Cells");
    ASSERT_TRUE(waitFor(s, [&] { return s.table()->numberOfRowsInSection(0) == 2; }));
    // Row 1's picture arrives; row 0's answer has come by then or soon after, and changes nothing.
    ASSERT_TRUE(waitFor(s, [&] { return showsPicture(newsCell(s, 1)); }));
    waitFor(s, [&] { return showsPicture(newsCell(s, 0)); }, 0.5);
    EXPECT_TRUE(showsPlaceholder(newsCell(s, 0)));
}

INSTANTIATE_TEST_SUITE_P(Table, NewsPicture, ::testing::ValuesIn(kPictures), test_support::NameFromWhat());

// A download whose cell is reused before its answer shows is cancelled, and never shows.
TEST_F(NewsFeed, ReuseCancelsThePictureOfTheOldRow) {
    NewsServer server;
    Ref<UIImageView> view = objc::ref_cast<UIImageView>(objc::init(UIImageView::alloc(), UIView::sel::initWithFrame, CGRectZero));
    ShownTableScreen s(Ref<UIViewController>(TableViewController::new_()));
    Ref<NSURL> url = NSURL::URLWithString(server.url("/img/ok.png"));
    UIImageView_Download::downloadFrom(view.get(), url.get());
    Ref<NSURLSessionDataTask> first = UIImageView_Download::task(view.get());
    ASSERT_TRUE(first);
    first->cancel();  // as prepareForReuse does
    Ref<NSURL> second = NSURL::URLWithString(server.url("/img/missing"));
    UIImageView_Download::downloadFrom(view.get(), second.get());
    Ref<NSURLSessionDataTask> task = UIImageView_Download::task(view.get());
    EXPECT_NE(task, first);
    ASSERT_TRUE(waitFor(s, [&] { return task->state() == NSURLSessionTaskStateCompleted; }));
    waitFor(s, [] { return false; }, 1);  // the cross-dissolve, had there been one
    Ref<UIImage> image = objc::send(view.get(), UIImageView::sel::image);
    EXPECT_EQ(image->symbolName(), "newspaper");
}

TEST(NewsArticles, FeedAddressFollowsTheScale) {
    unsetenv("KZT_NEWS_FEED_BASE_URL");
    EXPECT_EQ(NewsArticle::feedURL(2)->absoluteString()->utf8(), "https://news.kzttestapp.example/articles/json/summary/84-@2x");
    setenv("KZT_NEWS_FEED_BASE_URL", "http://127.0.0.1:9/", 1);
    EXPECT_EQ(NewsArticle::feedURL(3.7)->absoluteString()->utf8(), "http://127.0.0.1:9/articles/json/summary/84-@3x");
    unsetenv("KZT_NEWS_FEED_BASE_URL");
}

}  // namespace
