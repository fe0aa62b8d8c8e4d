// Menu: "Table Views" / "Custom Table View Cells"
// The news feed ("Custom Table View Cells"): a UITableViewController (plain) that loads a JSON list of
// articles in the background and shows one NewsTableViewCell per article (title, summary, picture).
//
// The feed is GET <base>/articles/json/summary/84-@<scale>x, where <scale> is the main screen's scale
// as a whole number and <base> the article feed host: the environment variable KZT_NEWS_FEED_BASE_URL
// when set (tests serve the feed from a local server), else https://news.kzttestapp.example. The body
// is read and decoded on a global queue and handed to the table on the main queue, which then reloads.
// Keys are converted from snake case; every object needs "id" (integer), "title", "strap" (strings),
// "url", "mainImage" (absolute URLs) and "publishedDate" (ISO 8601), else the whole feed is dropped,
// as is a feed that cannot be loaded: the table then stays empty, silently. Pictures are downloaded by
// the cells (UIImageView+Download.h). The navigation controller's toolbar (one flexible space) shows
// while the screen does.
#pragma once

#include <vector>

#include "Foundation/JSONCoding.h"
#include "UIKit/UITableViewController.h"

struct NewsArticle {
    int64_t id = 0;
    std::string title;
    std::string strap;
    Ref<NSURL> url;
    Ref<NSURL> mainImage;
    Ref<NSDate> publishedDate;

    explicit NewsArticle(const foundation::Decoder& decoder);  // throws foundation::DecodingError
    // A feed body: a JSON array of articles (throws foundation::DecodingError).
    static std::vector<NewsArticle> decodeFeed(NSData* data);
    // The feed's address for a screen scale.
    static Ref<NSURL> feedURL(CGFloat scale);
};

class NewsViewController : public UITableViewController {
    OBJC_CLASS(NewsViewController, UITableViewController)
public:
    struct sel : UITableViewController::sel {
        static inline const objc::Sel<void()> fetchArticles{"fetchArticles"};
    };
    const std::vector<NewsArticle>& articles() const { return articles_; }

private:
    std::vector<NewsArticle> articles_;  // the main thread's
};
