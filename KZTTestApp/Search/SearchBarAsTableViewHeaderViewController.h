// Menu: "Search" / "Search Bar as Header"
// The catalogue's "Search Bar as Header" screen: a stand-alone search bar (placeholder "Search",
// 50 points tall, the tokens "Token 1" and "Token 2") as the header of a table of fifteen rows "1" to
// "15". Nothing reads the bar; a tapped row is deselected at once.
#pragma once

#include "UIKit/UISearchBar.h"
#include "UIKit/UITableViewController.h"

class SearchBarAsTableViewHeaderViewController : public UITableViewController {
    OBJC_CLASS(SearchBarAsTableViewHeaderViewController, UITableViewController)
public:
    UISearchBar* searchBar() const { return searchBar_.get(); }

private:
    Ref<UISearchBar> searchBar_;
};
