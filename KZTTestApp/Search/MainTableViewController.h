// Menu: "Search" / "Search Controller"
// The catalogue's "Search Controller" screen: the 15 sample products in a table grouped by category
// (birthdays, weddings, funerals), with a search controller in the navigation item whose bar has the
// scopes "All", "Birthdays", "Weddings", "Funerals" and the tokens "Tulip" and "Daisy". Typing filters
// the products into the results list (ResultsTableController): every term of the text (split at
// spaces) must match the title (case and diacritics ignored) or, when it reads as a number, the year
// or the price; a scope other than "All" keeps its category only. Empty terms are left out, so an
// empty text lists the scope's products. The main table never changes.
#pragma once

#include <vector>

#include "Foundation/NSPredicate.h"
#include "Search/Product.h"
#include "Search/ResultsTableController.h"
#include "UIKit/UISearchController.h"

class MainTableViewController : public UITableViewController {
    OBJC_CLASS(MainTableViewController, UITableViewController)
public:
    // The title keys of the products, in declaration order.
    enum class Localization {
        ginger, gladiolus, orchid, geranium, daisy, poinsettiaRed, poinsettiaPink, redRose, whiteRose, tulip,
        carnationRed, carnationWhite, sunFlower, gardenia, daffodil
    };
    static const char* rawValue(Localization key);
    // The key's text in the strings table, used as a format with the arguments.
    static Ref<NSString> localized(Localization key);

    struct sel : UITableViewController::sel {
        static inline const objc::Sel<void()> setupDataSource{"setupDataSource"};
        static inline const objc::Sel<Ref<UISearchController>()> searchController{"searchController"};
    };
    UISearchController* searchController() const { return searchController_.get(); }
    ResultsTableController* resultsTableController() const { return resultsTableController_.get(); }
    const std::vector<Ref<Product>>& products() const { return products_; }

    long quantity(Product::ProductType type) const;
    Product* product(NSIndexPath* indexPath) const;  // kept by the list
    // The predicate of one term under the search bar's current scope.
    Ref<NSPredicate> findMatches(const std::string& searchString);
    // The whole filter: the kept products for a search text and scope.
    Ref<NSPredicate> predicateForSearchText(NSString* text);

private:
    std::vector<Ref<Product>> products_;
    Ref<UISearchController> searchController_;
    Ref<ResultsTableController> resultsTableController_;
};
