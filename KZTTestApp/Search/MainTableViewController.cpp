/*
 * Lists a fixed set of sample products in three category sections and filters them through a
 * search controller. viewDidLoad connects the search parts and then fills products_, from which
 * the table methods compute counts and rows by position, so the list must stay grouped by
 * category. On each search update the text and the selected scope become one predicate, and the
 * matching products go to a separate results controller; products_ itself is not changed. The
 * scope buttons also decide the number of sections, so their titles, the product types and the
 * section order have to agree.
 */
#include "Search/MainTableViewController.h"

#include "Foundation/NSAttributedString.h"
#include "Foundation/NSNumberFormatter.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIStoryboard.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UISearchTextField.h"
#include "UIKit/UITableViewCell.h"

namespace {

using MT = MainTableViewController;
using L = MainTableViewController::Localization;
using Type = Product::ProductType;
using TV = UITableView::sel;
using SC = UISearchController::sel;

// rawValue() indexes this array with the numeric value of a Localization, so the entries must
// follow the order of that enum. The strings are lookup keys for the localised titles, not the
// displayed text itself.
constexpr const char* kTitleKeys[] = {"GingerTitle", "Gladiolus", "Orchid", "Geranium", "Daisy", "Poinsettia Red",
                                      "Poinsettia Pink", "Red Rose", "White Rose", "Tulip", "Carnation Red",
                                      "Carnation White", "Sunflower", "Gardenia", "Daffodil"};

// The title is kept as a key, so the samples can be compile-time constants; setupDataSource looks
// up the text when it creates the products.
struct Sample {
    L title;
    long year;
    double price;
    Type type;
};

// The list, grouped by category: birthdays, weddings, funerals.
constexpr Sample kSamples[] = {
    {L::ginger, 2007, 49.98, Type::birthdays},        {L::gladiolus, 2001, 51.99, Type::birthdays},
    {L::orchid, 2007, 16.99, Type::birthdays},        {L::geranium, 2006, 16.99, Type::birthdays},
    {L::daisy, 2006, 16.99, Type::birthdays},         {L::tulip, 1997, 39.99, Type::weddings},
    {L::carnationRed, 2006, 23.99, Type::weddings},   {L::carnationWhite, 2007, 23.99, Type::weddings},
    {L::sunFlower, 2008, 25.00, Type::weddings},      {L::gardenia, 2006, 25.00, Type::weddings},
    {L::daffodil, 2008, 24.99, Type::weddings},       {L::poinsettiaRed, 2010, 31.99, Type::funerals},
    {L::poinsettiaPink, 2011, 31.99, Type::funerals}, {L::redRose, 2010, 24.99, Type::funerals},
    {L::whiteRose, 2012, 24.99, Type::funerals},
};

// The position here is the table section. product() instead derives the section as the type's
// value minus one, and the scope filter compares the button index with the type directly. The
// three agree only while the types are numbered 1, 2 and 3 in this order.
constexpr Type kSectionTypes[] = {Type::birthdays, Type::weddings, Type::funerals};

const objc::Sel<void(UISearchBar*)> kSearchButtonClicked{"searchBarSearchButtonClicked:"};
const objc::Sel<void(UISearchBar*, long)> kScopeDidChange{"searchBar:selectedScopeButtonIndexDidChange:"};

}  // namespace

const char* MainTableViewController::rawValue(Localization key) { return kTitleKeys[static_cast<int>(key)]; }

// The looked-up text is passed as an argument to "%s" and not as the format, so a percent sign in
// a translation is shown as it is.
Ref<NSString> MainTableViewController::localized(Localization key) {
    Ref<NSString> format = kzt::localizedString(rawValue(key));
    return NSString::stringWithFormat("%s", format->utf8());
}

// Counts by scanning the whole list on each call. The result is both a section's row count and, in
// product(), the offset of the sections after it.
long MainTableViewController::quantity(Product::ProductType type) const {
    long n = 0;
    for (const Ref<Product>& p : products_)
        if (p->type() == static_cast<long>(type)) ++n;
    return n;
}

// Adds the sizes of the earlier sections to the row. The samples hold 5 birthdays, 6 weddings and
// 4 funerals, so section 1 row 2 is position 7 (Carnation White) and section 2 row 0 is position
// 11 (Poinsettia Red). Only the whole list's range is checked, so the row must lie within its
// section. An unknown section gives nullptr.
Product* MainTableViewController::product(NSIndexPath* indexPath) const {
    long birthdays = quantity(Type::birthdays);
    long section = indexPath->section(), row = indexPath->row();
    long position = row;
    if (section == static_cast<long>(Type::weddings) - 1) position = row + birthdays;
    else if (section == static_cast<long>(Type::funerals) - 1) position = row + birthdays + quantity(Type::weddings);
    else if (section != static_cast<long>(Type::birthdays) - 1) return nullptr;
    if (position < 0 || static_cast<size_t>(position) >= products_.size()) return nullptr;
    return products_[static_cast<size_t>(position)].get();
}

// Builds the test for a single search word: the title contains it or, if it parses as a number,
// the year or the price equals it. "rose" therefore tests only titles, while "2007" tests the
// title, the year and the price. A selected category is then required on top.
Ref<NSPredicate> MainTableViewController::findMatches(const std::string& term) {
    using Key = Product::ExpressionKeys;
    unsigned long options = NSCaseInsensitivePredicateOption | NSDiacriticInsensitivePredicateOption;
    NSArray::Items alternatives;
    Ref<NSString> text = NSStr(term);
    alternatives.push_back(NSComparisonPredicate::predicate(NSExpression::expressionForKeyPath(NSStr(Product::stringValue(Key::title))),
                                                            NSExpression::expressionForConstantValue(text), NSDirectPredicateModifier,
                                                            NSContainsPredicateOperatorType, options));
    Ref<NSNumberFormatter> formatter = NSNumberFormatter::new_();
    formatter->setNumberStyle(NSNumberFormatterNoStyle);
    formatter->setFormatterBehavior(NSNumberFormatterBehaviorDefault);
    // numberFromString gives nil for a word that is not a number, and the numeric tests are then
    // left out.
    if (Ref<NSNumber> number = formatter->numberFromString(text.get())) {
        for (Key key : {Key::yearIntroduced, Key::introPrice})
            alternatives.push_back(NSComparisonPredicate::predicate(NSExpression::expressionForKeyPath(NSStr(Product::stringValue(key))),
                                                                    NSExpression::expressionForConstantValue(number), NSDirectPredicateModifier,
                                                                    NSEqualToPredicateOperatorType, options));
    }
    Ref<NSPredicate> any = NSCompoundPredicate::orPredicate(NSArray::arrayWithVector(std::move(alternatives)));
    // Without a search controller the scope counts as 0, the "All" button, which adds no type
    // condition.
    long scope = searchController_ ? searchController_->searchBar()->selectedScopeButtonIndex() : 0;
    if (scope <= 0) return any;
    Ref<NSPredicate> ofType = NSPredicate::predicateWithFormat("(SELF.type == %ld)", scope);
    return NSCompoundPredicate::andPredicate(NSArray::of(any, ofType));
}

// Every word must match, though each may match a different property: "red 2010" keeps products
// with "red" in the title whose year is 2010.
Ref<NSPredicate> MainTableViewController::predicateForSearchText(NSString* text) {
    Ref<NSString> trimmed = text ? text->stringByTrimmingCharactersInSet(NSCharacterSet::whitespaceCharacterSet()) : Ref<NSString>(""_ns);
    NSArray::Items terms;
    Ref<NSArray> pieces = trimmed->componentsSeparatedByString(" ");
    // Two spaces in a row produce an empty piece between them; skipping it keeps an empty word
    // from becoming a condition.
    for (NSString* piece : pieces->of<NSString>())
        if (piece->length() > 0) terms.push_back(findMatches(piece->utf8()));
    // An empty "and" predicate is true for everything and would ignore the scope, which otherwise
    // enters through findMatches. The scope is therefore applied here separately.
    if (terms.empty()) {
        // No term: every product of the scope.
        long scope = searchController_ ? searchController_->searchBar()->selectedScopeButtonIndex() : 0;
        return scope > 0 ? NSPredicate::predicateWithFormat("(SELF.type == %ld)", scope) : NSPredicate::predicateWithValue(true);
    }
    return NSCompoundPredicate::andPredicate(NSArray::arrayWithVector(std::move(terms)));
}

struct MainTableViewController::Impl {
    static Ref<UISearchController> searchController(MT* self) { return self->searchController_; }

    // Builds a new list and moves it in, so running this again replaces the products and does not
    // duplicate them.
    static void setupDataSource(MT* self) {
        std::vector<Ref<Product>> list;
        for (const Sample& s : kSamples) list.push_back(Product::product(localized(s.title), s.year, s.price, s.type));
        self->products_ = std::move(list);
    }

    static void viewDidLoad(MT* self) {
        objc::sendSuper(self, MT::class_(), UIViewController::sel::viewDidLoad);
        Ref<UITableView> table = self->tableView();
        // Dequeuing a cell for an index path raises an exception if its identifier is not
        // registered, so this has to come before the table asks for rows.
        kzt::registerProductCellNib(table.get());

        Ref<UIStoryboard> storyboard = UIStoryboard::storyboardWithName("SearchController"_ns, NSBundle::mainBundle());
        Ref<NSObject> results = storyboard ? storyboard->instantiateViewControllerWithIdentifier("ResultsTableController"_ns) : nullptr;
        // Stays nil if the storyboard gives nothing or a controller of another class. Search
        // updates then find no results controller and return without showing anything.
        self->resultsTableController_ = objc::dyn<ResultsTableController>(results.get());
        Ref<UITableView> resultsTable = self->resultsTableController_ ? self->resultsTableController_->tableView() : nullptr;
        // Taps in the results table also arrive at didSelectRow in this class, which deselects in
        // whichever table it is passed.
        if (resultsTable) resultsTable->setDelegate(self);

        // The results controller is handed over at creation, so it has to be fetched first.
        self->searchController_ = UISearchController::controllerWithResults(self->resultsTableController_.get());
        objc::send(self->searchController_.get(), SC::setDelegate, static_cast<id>(self));
        objc::send(self->searchController_.get(), SC::setSearchResultsUpdater, static_cast<id>(self));

        Ref<UISearchBar> bar = self->searchController_->searchBar();
        objc::send(bar.get(), UISearchBar::sel::setAutocapitalizationType, 0L);
        bar->setDelegate(self);
        // The button index is compared with the product type, so "All" must stay first and the
        // categories must keep the type order. Adding or removing a title also changes the number
        // of sections.
        bar->setScopeButtonTitles(NSArray::of("All"_ns, "Birthdays"_ns, "Weddings"_ns, "Funerals"_ns));
        // Both tokens go in at position 0, so Tulip ends up before Daisy. Tokens are not part of
        // the field's text, and the predicate is built from text alone, so they do not filter the
        // list.
        auto* field = objc::dyn<UISearchTextField>(bar->searchTextField());
        if (field) {
            Ref<UISearchToken> daisy = UISearchToken::token(UIImage::systemImageNamed("staroflife"_ns), "Daisy"_ns);
            objc::send(field, UISearchTextField::sel::insertToken_atIndex, daisy.get(), 0L);
            Ref<UISearchToken> tulip = UISearchToken::token(UIImage::systemImageNamed("staroflife.fill"_ns), "Tulip"_ns);
            objc::send(field, UISearchTextField::sel::insertToken_atIndex, tulip.get(), 0L);
        }
        Ref<UINavigationItem> item = self->navigationItem();
        item->setSearchController(self->searchController_);
        item->setHidesSearchBarWhenScrolling(false);
        // Makes the results appear within this controller's area, so the search interface does not
        // stay on screen over a controller pushed later.
        objc::send(self, UIViewController::sel::setDefinesPresentationContext, true);
        // Sent as a message, so an override of setupDataSource in a subclass is used.
        objc::send(self, sel::setupDataSource);
    }

    // Every scope button except "All" stands for a section: 4 titles give 3 sections. Before the
    // search controller exists the answer is 0.
    static long numberOfSectionsInTableView(MT* self, UITableView*) {
        Ref<UISearchBar> bar = self->searchController_ ? self->searchController_->searchBar() : nullptr;
        Ref<NSArray> titles = bar ? objc::send(bar.get(), UISearchBar::sel::scopeButtonTitles) : nullptr;
        return titles && titles->count() > 0 ? static_cast<long>(titles->count()) - 1 : 0;
    }
    static Ref<NSString> tableView_titleForHeaderInSection(MT*, UITableView*, long section) {
        if (section < 0 || section > 2) return ""_ns;
        return Product::productTypeName(kSectionTypes[section]);
    }
    static long tableView_numberOfRowsInSection(MT* self, UITableView*, long section) {
        return section >= 0 && section <= 2 ? self->quantity(kSectionTypes[section]) : 0;
    }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(MT* self, UITableView* table, NSIndexPath* path) {
        Ref<NSString> identifier = NSStr(kzt::kProductCellIdentifier);
        Ref<UITableViewCell> cell = objc::send(table, TV::dequeueReusableCellWithIdentifier_forIndexPath, identifier.get(), path);
        Product* product = self->product(path);
        // With no product for the path, the cell is returned as dequeued, because the table must
        // be given a cell.
        if (!product) return cell;
        if (UILabel* text = cell->textLabel()) text->setText(product->title());
        Ref<NSMutableAttributedString> detail = NSMutableAttributedString::attributedString(""_ns);
        // Appends one coloured piece to detail, so the order of the calls is the order on screen:
        // blue price, gray bar, pink year.
        auto run = [&](const Ref<NSString>& s, const Ref<UIColor>& color) {
            Ref<NSDictionary> attributes = NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, color}});
            detail->appendAttributedString(NSAttributedString::attributedString(s, attributes));
        };
        Ref<NSString> price = product->formattedIntroPrice();
        // A missing price becomes an empty piece, and the line then starts with the bar.
        run(price ? price : Ref<NSString>(""_ns), UIColor::systemBlueColor());
        run(" | "_ns, UIColor::systemGrayColor());
        Ref<NSString> year = NSString::stringWithFormat("%ld", product->yearIntroduced());
        run(year, UIColor::systemPinkColor());
        if (UILabel* d = cell->detailTextLabel()) d->setAttributedText(detail);
        return cell;
    }
    static void tableView_didSelectRowAtIndexPath(MT*, UITableView* table, NSIndexPath* path) {
        objc::send(table, TV::deselectRowAtIndexPath_animated, path, false);
    }
    // Only puts the keyboard away, since the results already follow the text as it changes.
    static void searchBarSearchButtonClicked(MT*, UISearchBar* bar) { bar->resignFirstResponder(); }
    // The new index is not needed, because the predicate code reads the selected scope from the
    // search bar. Running the normal update again is enough to apply it.
    static void searchBar_selectedScopeButtonIndexDidChange(MT* self, UISearchBar*, long) {
        objc::send(self, SC::updateSearchResultsForSearchController, self->searchController_.get());
    }
    // Filters from the full list each time, so deleting a letter brings products back. Matches
    // keep their order in products_ and so stay grouped by category.
    static void updateSearchResultsForSearchController(MT* self, UISearchController* controller) {
        Ref<NSString> text = controller ? controller->searchBar()->text() : nullptr;
        Ref<NSPredicate> predicate = self->predicateForSearchText(text.get());
        std::vector<Ref<Product>> kept;
        for (const Ref<Product>& p : self->products_)
            if (predicate->evaluateWithObject(p.get())) kept.push_back(p);
        UIViewController* shown = controller ? objc::send(controller, SC::searchResultsController) : nullptr;
        auto* results = objc::dyn<ResultsTableController>(shown);
        if (!results) return;
        // The products must be in place before reloadData, which reads them again. kept is moved
        // from here, so the count below comes from the results controller.
        results->setFilteredProducts(std::move(kept));
        if (Ref<UITableView> table = results->tableView()) table->reloadData();
        if (UILabel* label = results->resultsLabel()) {
            long count = static_cast<long>(results->filteredProducts().size());
            // The translated text is itself the format, so each translation must keep exactly one
            // %ld: with 4 matches the English text reads "Items found: 4". Zero matches use a
            // separate message.
            label->setText(count == 0 ? kzt::localizedString("NoItemsFoundTitle")
                                      : NSString::stringWithFormat(kzt::localizedString("Items found: %ld")->utf8(), count));
        }
    }
    // Shared empty body for the search controller's delegate callbacks. Since it presents nothing
    // for presentSearchController:, UIKit carries out its default presentation.
    static void nothing(MT*, UISearchController*) {}
};

OBJC_IMPLEMENTATION(MainTableViewController) {
    objc::methods(cls, {
        OBJC_METHOD(searchController),
        OBJC_METHOD(setupDataSource),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::numberOfSectionsInTableView>(TV::numberOfSectionsInTableView),
        objc::method<&Impl::tableView_titleForHeaderInSection>(TV::tableView_titleForHeaderInSection),
        objc::method<&Impl::tableView_numberOfRowsInSection>(TV::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(TV::tableView_cellForRowAtIndexPath),
        objc::method<&Impl::tableView_didSelectRowAtIndexPath>(TV::tableView_didSelectRowAtIndexPath),
        objc::method<&Impl::searchBarSearchButtonClicked>(kSearchButtonClicked),
        objc::method<&Impl::searchBar_selectedScopeButtonIndexDidChange>(kScopeDidChange),
        objc::method<&Impl::updateSearchResultsForSearchController>(SC::updateSearchResultsForSearchController),
        objc::method<&Impl::nothing>(SC::presentSearchController),
        objc::method<&Impl::nothing>(SC::willPresentSearchController),
        objc::method<&Impl::nothing>(SC::didPresentSearchController),
        objc::method<&Impl::nothing>(SC::willDismissSearchController),
        objc::method<&Impl::nothing>(SC::didDismissSearchController),
    });
}
