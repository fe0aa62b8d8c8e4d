/*
 * Fills a table with articles from a JSON feed. When the view has loaded, it sets up the table and
 * its bars and sends fetchArticles, which loads and decodes the feed away from the main thread and
 * then passes the list to the main queue. There the list replaces articles_ and the table reloads,
 * asking for the row count and the cells, both of which are answered from articles_. The cell
 * class has to be registered before that reload, because rows are dequeued by its identifier.
 */
#include "Tables/NewsViewController.h"

#include <cmath>
#include <cstdlib>

#include "Foundation/NSData.h"
#include "Foundation/dispatch.h"
#include "Tables/NewsTableViewCell.h"
#include "Tables/TablesSupport.h"
#include "Tables/UIImageView+Download.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIColor.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIScreen.h"

namespace {
using NV = NewsViewController;
using T = UITableView::sel;
const char* const kFeedBaseVariable = "KZT_NEWS_FEED_BASE_URL";
const char* const kDefaultFeedBase = "https://news.kzttestapp.example";
const char* const kCellIdentifier = "Cell";

// Falls back to 1 without a main screen, so the feed address still gets a number and the border
// width still has a divisor.
CGFloat mainScreenScale() { return UIScreen::mainScreen() ? UIScreen::mainScreen()->scale() : 1; }
}  // namespace

// The keys are asked for in camel case because decodeFeed sets a strategy that converts the feed's
// snake case first: "published_date" is found here as "publishedDate".
NewsArticle::NewsArticle(const foundation::Decoder& decoder) {
    foundation::KeyedDecodingContainer c = decoder.container();
    id = c.decodeInt64("id");
    title = c.decodeString("title");
    strap = c.decodeString("strap");
    url = c.decodeURL("url");
    mainImage = c.decodeURL("mainImage");
    publishedDate = c.decodeDate("publishedDate");
}

std::vector<NewsArticle> NewsArticle::decodeFeed(NSData* data) {
    foundation::JSONDecoder decoder;
    decoder.keyDecodingStrategy = foundation::KeyDecodingStrategy::convertFromSnakeCase;
    decoder.dateDecodingStrategy = foundation::DateDecodingStrategy::iso8601;
    // Null data is read as an empty text, so it takes the same path through the decoder as an
    // empty body.
    std::string_view text = data ? data->view() : std::string_view();
    foundation::UnkeyedDecodingContainer list = decoder.topLevel(text).unkeyedContainer();
    // An article that fails to decode throws out of the loop and the articles gathered so far go
    // with it, so the caller never gets a partial list.
    std::vector<NewsArticle> out;
    while (!list.isAtEnd()) out.emplace_back(list.nextDecoder());
    return out;
}

Ref<NSURL> NewsArticle::feedURL(CGFloat scale) {
    const char* base = std::getenv(kFeedBaseVariable);
    // A variable that is set but empty counts as unset. The path added below starts with a slash,
    // so trailing ones are dropped here: a base ending in "//" loses both.
    std::string address = base && *base ? base : kDefaultFeedBase;
    while (!address.empty() && address.back() == '/') address.pop_back();
    // The scale is cut down, not rounded: 2.0 and 2.6 both give "84-@2x", and 3.0 gives "84-@3x".
    address += "/articles/json/summary/84-@" + std::to_string(static_cast<long>(std::trunc(scale))) + "x";
    return NSURL::URLWithString(address);
}

// Holds the method bodies as static functions with the receiver as first argument. Being nested in
// the class, it may reach the private articles_.
struct NewsViewController::Impl {
    static void viewDidLoad(NV* self) {
        objc::sendSuper(self, NV::class_(), UIViewController::sel::viewDidLoad);
        self->setTitle("Latest News"_ns);
        Ref<UIBarButtonItem> offer = objc::init(UIBarButtonItem::alloc(), UIBarButtonItem::sel::initWithTitle_style_target_action,
                                                static_cast<NSString*>("Books: 3 for 2"_ns), long(UIBarButtonItemStylePlain),
                                                static_cast<id>(nullptr), static_cast<SEL>(nullptr));
        objc::send(self->navigationItem(), UINavigationItem::sel::setRightBarButtonItem, offer.get());
        Ref<UITableView> table = self->tableView();
        kzt::registerCell(table.get(), NewsTableViewCell::class_(), NSStr(kCellIdentifier));
        // Rows take the height the cell's constraints give.
        objc::send(table.get(), T::setRowHeight, UITableViewAutomaticDimension);
        // An empty footer stops a plain table from drawing separators for blank rows below the
        // last article.
        Ref<UIView> footer = kzt::makeView<UIView>();
        objc::send(table.get(), T::setTableFooterView, footer.get());
        Ref<UIBarButtonItem> space = objc::init(UIBarButtonItem::alloc(), UIBarButtonItem::sel::initWithBarButtonSystemItem_target_action,
                                                long(UIBarButtonSystemItemFlexibleSpace), static_cast<id>(nullptr), static_cast<SEL>(nullptr));
        objc::send(self, UIViewController::sel::setToolbarItems, NSArray::of(space));
        if (UINavigationController* navigation = self->navigationController()) navigation->setToolbarHidden(false, false);
        // Sent last, when the table is ready. The call returns at once, and the table has no rows
        // until the main queue delivers a list.
        objc::send(self, sel::fetchArticles);
    }
    static void viewWillDisappear(NV* self, bool animated) {
        objc::sendSuper(self, NV::class_(), UIViewController::sel::viewWillDisappear, animated);
        if (UINavigationController* navigation = self->navigationController()) navigation->setToolbarHidden(true, false);
    }
    // The load and the decoding run on a global queue; the list reaches `articles` on the main queue,
    // just before the reload, so the table never reads it while it is written.
    static void fetchArticles(NV* self) {
        Ref<NV> screen(self);
        // Read here, before leaving the main thread, because UIScreen belongs to UIKit; the
        // background block gets only the number.
        CGFloat scale = mainScreenScale();
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [screen, scale]() mutable {
            Ref<NSURL> url = NewsArticle::feedURL(scale);
            std::vector<NewsArticle> articles;
            bool loaded = false;
            if (Ref<NSData> data = NSData::dataWithContentsOfURL(url)) {
                try {
                    articles = NewsArticle::decodeFeed(data.get());
                    // Reached only if decoding did not throw. An empty JSON array therefore counts
                    // as loaded and clears the table, while a failed load or decode leaves
                    // articles_ as it was.
                    loaded = true;
                } catch (const foundation::DecodingError&) {
                }
            }
            // Copies of the block below share this one vector through the pointer, so the articles
            // themselves are not copied with it.
            auto list = std::make_shared<std::vector<NewsArticle>>(std::move(articles));
            // The reference to the screen is moved on, not copied, so the background block does
            // not keep one that it might release last on its own thread.
            dispatch_async(dispatch_get_main_queue(), [screen = std::move(screen), list, loaded]() mutable {
                if (loaded) {
                    screen->articles_ = std::move(*list);
                    screen->tableView()->reloadData();
                }
                // Gives up the block's reference on the main thread, where a view controller has
                // to be destroyed if this was the last one.
                screen = nullptr;
            });
        });
    }
    static long tableView_numberOfRowsInSection(NV* self, UITableView*, long) { return long(self->articles_.size()); }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(NV* self, UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> cell = kzt::dequeueCell(table, NSStr(kCellIdentifier), path);
        const NewsArticle& article = self->articles_[size_t(path->row())];
        auto* news = objc::dyn<NewsTableViewCell>(cell.get());
        // A cell of another class is returned as it came, since the fields below belong to
        // NewsTableViewCell.
        if (!news) return cell;
        // Set on each configuration, so a reused cell does not keep an earlier alpha.
        news->readNotification()->setAlpha(1);
        news->textLabel()->setText(NSStr(article.title));
        news->detailTextLabel()->setText(NSStr(article.strap));
        UIImageView* picture = news->imageView();
        UIImageView_Download::downloadFrom(picture, article.mainImage.get());
        CALayer* layer = picture->layer();
        // One device pixel whatever the screen: at scale 2 the border is 0.5 points wide, at scale
        // 3 a third of a point.
        layer->setBorderWidth(1 / mainScreenScale());
        Ref<CGColor> gray = UIColor::lightGrayColor()->CGColor();
        layer->setBorderColor(gray.get());
        return cell;
    }
};

OBJC_IMPLEMENTATION(NewsViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::viewWillDisappear>(UIViewController::sel::viewWillDisappear),
        OBJC_METHOD(fetchArticles),
        objc::method<&Impl::tableView_numberOfRowsInSection>(T::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(T::tableView_cellForRowAtIndexPath),
    });
}
