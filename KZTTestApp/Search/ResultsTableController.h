// The search results list of the search screen: one row per matching product (its title; its price
// in the user's currency, " | " and its year), a results label that the search screen writes, and
// nothing else. The search screen hands over the matches and reloads the table; it is also this
// table's delegate. Made from the scene "ResultsTableController" of the storyboard "SearchController".
#pragma once

#include <vector>

#include "Search/Product.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableViewController.h"

class ResultsTableController : public UITableViewController {
    OBJC_CLASS(ResultsTableController, UITableViewController)
public:
    struct sel : UITableViewController::sel {
        static inline const objc::Sel<UILabel*()> resultsLabel{"resultsLabel"};
        static inline const objc::Sel<void(UILabel*)> setResultsLabel{"setResultsLabel:"};
    };
    UILabel* resultsLabel() { return objc::send(this, sel::resultsLabel); }
    const std::vector<Ref<Product>>& filteredProducts() const { return filteredProducts_; }
    void setFilteredProducts(std::vector<Ref<Product>> products) { filteredProducts_ = std::move(products); }

private:
    std::vector<Ref<Product>> filteredProducts_;
    Weak<UILabel> resultsLabel_;
};

// The search screens' cell identifier and the nib they register under it.
namespace kzt {
inline constexpr const char* kProductCellIdentifier = "cellID";
void registerProductCellNib(UITableView* table);
}  // namespace kzt
