// The sample data: element records and their strict decoding, the periodic table by period, the
// product model and list, and the search screens' filtering.
#include "support/CatalogueScreens.h"

#include <filesystem>
#include <algorithm>
#include <fstream>

#include "Data/PeriodicTable.h"
#include "Foundation/NSNumberFormatter.h"
#include "Search/MainTableViewController.h"
#include "Search/SearchBarAsTableViewHeaderViewController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UISearchTextField.h"
#include "UIKit/UITableViewCell.h"
#include "support/TestNames.h"

using namespace test_support;
using foundation::DecodingError;

namespace {

// An element object in resource (snake case) form: the fifteen required keys, with some replaced,
// removed (a value of nullptr) or added.
std::string elementJSON(std::vector<std::pair<std::string, const char*>> changes = {}) {
    // Each value is raw JSON text, so a string value carries its own quotes. The list keeps its
    // order, which becomes the order of the keys in the output.
    std::vector<std::pair<std::string, std::string>> members = {
        {"name", "\"Hydrogen\""}, {"atomic_mass", "1.008"}, {"category", "\"diatomic nonmetal\""}, {"number", "1"},
        {"period", "1"}, {"phase", "\"Gas\""}, {"source", "\"https://en.wikipedia.org/wiki/Hydrogen\""},
        {"summary", "\"Light.\""}, {"symbol", "\"H\""}, {"xpos", "1"}, {"ypos", "1"}, {"shells", "[1]"},
        {"electron_configuration", "\"1s1\""}, {"electron_configuration_semantic", "\"1s1\""},
        {"ionization_energies", "[1312.0]"}};
    for (auto& [key, value] : changes) {
        // The key is looked up first because all three outcomes depend on it: a null value erases
        // the member, a known key has its value replaced in place, and an unknown key is appended
        // behind the fifteen.
        auto at = std::find_if(members.begin(), members.end(), [&](auto& m) { return m.first == key; });
        if (!value) {
            // Removing a key that is not in the list does nothing; erasing at end() would be
            // undefined behaviour.
            if (at != members.end()) members.erase(at);
        } else if (at != members.end()) {
            at->second = value;
        } else {
            members.emplace_back(key, value);
        }
    }
    std::string out = "{";
    // Only the opening brace is in the string before the first member, so a size above 1 means a
    // comma is due. The inner parentheses make the right side a std::string, without which two
    // character pointers would be added.
    for (auto& [key, value] : members) out += (out.size() > 1 ? "," : "") + ("\"" + key + "\":" + value);
    return out + "}";
}

// The conversion turns atomic_mass into atomicMass before keys are matched. A DecodingError passes
// through to the caller, which the failure table below relies on.
Element decodeElement(const std::string& json) {
    foundation::JSONDecoder decoder;
    decoder.keyDecodingStrategy = foundation::KeyDecodingStrategy::convertFromSnakeCase;
    return decoder.decode<Element>(json);
}

// The path is the text that pathText gives for the coding path, so it uses names after key
// conversion (spectralImg for spectral_img) and puts an array index in brackets, as in shells[1].
struct ElementFailure {
    const char* what;
    std::string json;
    DecodingError::Kind kind;
    const char* path;
};

// A missing key, a null and a value of the wrong JSON type are three different kinds, and a number
// of the right type that does not fit the field is dataCorrupted. In the last row number stands
// early in the JSON text and appearance is appended at its end, yet appearance is the one
// reported: fields are decoded in the record's order, not the text's.
const ElementFailure kElementFailures[] = {
    {"missing required key", elementJSON({{"number", nullptr}}), DecodingError::Kind::keyNotFound, "number"},
    {"null required value", elementJSON({{"summary", "null"}}), DecodingError::Kind::valueNotFound, "summary"},
    {"number for text", elementJSON({{"symbol", "1"}}), DecodingError::Kind::typeMismatch, "symbol"},
    {"text for a number", elementJSON({{"melt", "\"hot\""}}), DecodingError::Kind::typeMismatch, "melt"},
    {"fraction for a count", elementJSON({{"xpos", "1.5"}}), DecodingError::Kind::dataCorrupted, "xpos"},
    {"negative count in shells", elementJSON({{"shells", "[2,-1]"}}), DecodingError::Kind::dataCorrupted, "shells[1]"},
    {"empty source URL", elementJSON({{"source", "\"\""}}), DecodingError::Kind::dataCorrupted, "source"},
    {"empty spectral image URL", elementJSON({{"spectral_img", "\"\""}}), DecodingError::Kind::dataCorrupted, "spectralImg"},
    {"first failing field in declaration order", elementJSON({{"appearance", "5"}, {"number", "-1"}}),
     DecodingError::Kind::typeMismatch, "appearance"},
};

class ElementDecoding : public ::testing::TestWithParam<ElementFailure> {};

TEST_P(ElementDecoding, FailsWithKindAndKeyPath) {
    try {
        decodeElement(GetParam().json);
        // Reached only when decoding returned normally. Without it, a record that was wrongly
        // accepted would pass the test, since both checks sit in the catch block.
        FAIL() << "decoding should fail: " << GetParam().json;
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind, GetParam().kind) << e.what();
        EXPECT_EQ(DecodingError::pathText(e.codingPath), GetParam().path) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ElementDecoding, ::testing::ValuesIn(kElementFailures), test_support::NameFromWhat());

// A scratch bundle folder holding a periodic-table resource, removed at the end.
struct ScratchBundle {
    std::filesystem::path dir;
    // An absent value leaves the folder without the resource, while an empty string writes an
    // empty file. The loading test expects silence for the first and a printed line for the
    // second.
    explicit ScratchBundle(const std::optional<std::string>& resource) {
        // The process id keeps test processes that run side by side out of each other's folder.
        // Within one process the name is always the same, so only one ScratchBundle may be alive
        // at a time.
        dir = std::filesystem::temp_directory_path() / ("catalogue-data-" + std::to_string(::getpid()));
        // Clears whatever an earlier process with the same id may have left, so that a case
        // without a resource really finds none.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a table reads the file.
        if (resource) std::ofstream(dir / "PeriodicTableJSON.json") << *resource;
    }
    ~ScratchBundle() { std::filesystem::remove_all(dir); }
    NSBundle* bundle() const { return NSBundle::bundleWithPath(NSStr(dir.string())); }
};

std::string elementOfPeriod(const char* name, int period) {
    // elementJSON takes plain character pointers, so both strings are named here to stay alive
    // through the call. The name gets JSON quotes and the period none, which makes it a number.
    std::string quoted = std::string("\"") + name + "\"", number = std::to_string(period);
    return elementJSON({{"name", quoted.c_str()}, {"period", number.c_str()}});
}

}  // namespace

TEST(ElementRecord, ReadsOptionalsKeysAndRoundTrips) {
    Element minimal = decodeElement(elementJSON());
    EXPECT_FALSE(minimal.appearance || minimal.boil || minimal.color || minimal.density || minimal.discoveredBy || minimal.melt ||
                 minimal.molarHeat || minimal.namedBy || minimal.spectralImg || minimal.electronAffinity ||
                 minimal.electronegativityPauling || minimal.cpkHex);
    // An explicit null for an optional field reads like an absent key, whereas the failure table
    // shows that null for a required field throws.
    Element e = decodeElement(elementJSON({{"appearance", "null"}, {"boil", "300"}, {"cpk_hex", "\"ffffff\""}}));
    EXPECT_FALSE(e.appearance);
    EXPECT_EQ(e.boil, 300.0);
    EXPECT_FALSE(e.cpkHex);  // cpk_hex converts to cpkHex, which is no key
    // A key already in camel case has no underscore to convert and is matched as it stands.
    EXPECT_EQ(decodeElement(elementJSON({{"atomic_mass", nullptr}, {"atomicMass", "2.5"}})).atomicMass, 2.5);
    // The hyphen is not touched by the snake case conversion, so cpk-hex arrives unchanged and
    // matches its key. Empty arrays are valid values for the two required lists.
    Element hex = decodeElement(elementJSON({{"cpk-hex", "\"ffffff\""}, {"shells", "[]"}, {"ionization_energies", "[]"}}));
    EXPECT_EQ(hex.cpkHex, "ffffff");
    EXPECT_TRUE(hex.shells.empty() && hex.ionizationEnergies.empty());
    // Lookup goes by the exact key text, including case: the member's own name cpkHex is refused,
    // and so is Name with a capital.
    EXPECT_EQ(Element::codingKey("cpk-hex"), Element::CodingKeys::cpkHex);
    EXPECT_FALSE(Element::codingKey("cpkHex"));
    EXPECT_FALSE(Element::codingKey("Name"));
    // Written and read back under the loader's conversion: the same values.
    foundation::JSONEncoder encoder;
    // This record is the one written because it has one optional set and the others absent, so the
    // text can be checked for both cases.
    std::string written = encoder.encode(hex);
    EXPECT_EQ(written.find("\"appearance\""), std::string::npos);  // absent optionals are left out
    EXPECT_NE(written.find("\"cpk-hex\":\"ffffff\""), std::string::npos);
    Element back = decodeElement(written);
    EXPECT_EQ(back.name, hex.name);
    EXPECT_EQ(back.atomicMass, hex.atomicMass);
    EXPECT_EQ(back.source->absoluteString()->utf8(), hex.source->absoluteString()->utf8());
    EXPECT_EQ(back.cpkHex, hex.cpkHex);
}

TEST_F(CatalogueTest, PeriodicTableOfTheAppHasEveryElementByPeriod) {
    PeriodicTable table;
    ASSERT_EQ(table.elements.size(), 118u);
    EXPECT_EQ(table.numberOfPeriods(), 7);
    // These add up to 118, the size checked above, so matching all seven also proves that no
    // element falls outside periods 1 to 7.
    const long counts[] = {2, 8, 8, 18, 18, 32, 32};
    // Sections count from 0 and periods from 1, so section s holds period s + 1.
    for (long s = 0; s < 7; ++s) EXPECT_EQ(table.numberOfElementsInPeriod(s), counts[s]) << "period " << s + 1;
    EXPECT_EQ(PeriodicTable::titleOfPeriod(6), "Period 7");
    EXPECT_EQ(table.subtitleOfPeriod(0), "2 elements");
    EXPECT_EQ(table.subtitleOfPeriod(3), "18 elements");
    // The index path takes the item before the section, while the two-number elementAt takes the
    // section first. This path therefore means the first element of period 2.
    Ref<NSIndexPath> first = NSIndexPath::indexPathForItem(0, 1);
    EXPECT_EQ(table.elementAt(first.get())->symbol, "Li");
    EXPECT_FALSE(table.elementAt(0, 2));  // past its period's count
    EXPECT_FALSE(table.elementAt(-1, 0));
    for (const Element& e : table.elements) {
        uint64_t electrons = 0;
        // The shells of a neutral atom hold as many electrons as its atomic number, which checks
        // both fields of the data against each other.
        for (uint64_t n : e.shells) electrons += n;
        EXPECT_EQ(electrons, e.number) << e.name;
    }
}

TEST(PeriodicTableLoading, MissingOrBrokenResourcesGiveAnEmptyTable) {
    struct Case {
        std::optional<std::string> resource;
        bool prints;
    };
    // The last resource holds one good element followed by one without a symbol. The table must
    // still come out empty, because one bad record rejects the whole list. A missing file and a
    // valid empty list print nothing.
    const Case cases[] = {
        {std::nullopt, false},
        {R"({"elements":[]})", false},
        {"[1,2]", true},
        {"", true},
        {R"({"elements":[)" + elementJSON() + "," + elementJSON({{"symbol", nullptr}}) + "]}", true},
    };
    for (const Case& c : cases) {
        ScratchBundle scratch(c.resource);
        // Loading happens in the constructor, so capture has to start before it. It ends before
        // the checks, so that their failure messages are not swallowed.
        testing::internal::CaptureStdout();
        PeriodicTable table(scratch.bundle());
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(table.elements.empty());
        EXPECT_EQ(table.numberOfPeriods(), 0);
        EXPECT_EQ(table.numberOfElementsInPeriod(0), 0);
        EXPECT_FALSE(table.elementAt(0, 0));
        EXPECT_EQ(table.subtitleOfPeriod(0), "0 element");
        EXPECT_EQ(printed.empty(), !c.prints) << printed;
        if (c.prints) {
            // A failed load reports itself in exactly one line, ended by a newline.
            EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        }
    }
}

TEST(PeriodicTableLoading, PeriodsAfterAGapKeepTheirSections) {
    // The elements come out of period order on purpose. Section 0 gets A1, section 1 gets B2 and
    // C2, section 2 nothing and section 3 D4. Z0 has period 0, so it counts among the five
    // elements but belongs to no section.
    ScratchBundle scratch(R"({"elements":[)" + elementOfPeriod("B2", 2) + "," + elementOfPeriod("A1", 1) + "," +
                          elementOfPeriod("C2", 2) + "," + elementOfPeriod("D4", 4) + "," + elementOfPeriod("Z0", 0) + "]}");
    PeriodicTable table(scratch.bundle());
    ASSERT_EQ(table.elements.size(), 5u);
    // The count follows the highest period and not the number of distinct ones; otherwise D4 would
    // slide into section 2 under the wrong title.
    EXPECT_EQ(table.numberOfPeriods(), 4);  // periods 1 to 4; period 3 empty
    EXPECT_EQ(table.numberOfElementsInPeriod(2), 0);
    EXPECT_EQ(table.subtitleOfPeriod(2), "0 element");
    EXPECT_EQ(table.elementAt(3, 0)->name, "D4");
    EXPECT_EQ(table.elementAt(1, 0)->name, "B2");  // resource order within a period
    EXPECT_EQ(table.elementAt(1, 1)->name, "C2");
    EXPECT_EQ(table.subtitleOfPeriod(0), "1 element");
}

TEST_F(CatalogueTest, ProductModelKeysCodingAndCurrency) {
    // Conversion to the enum accepts 0 to 3 and gives nothing for the numbers on either side.
    EXPECT_FALSE(Product::productType(4));
    EXPECT_FALSE(Product::productType(-1));
    EXPECT_EQ(Product::productType(0), Product::ProductType::all);
    Ref<Product> p = Product::product("Tulip"_ns, 2011, 3.5, Product::ProductType::funerals);
    EXPECT_EQ(p->type(), 3);
    // The stored type is a plain integer: key-value coding sets 7 although no ProductType has that
    // value, and decoding below accepts 9 in the same way.
    p->setValueForKey(NSInt(7), "type"_ns);
    EXPECT_EQ(p->type(), 7);
    EXPECT_EQ(as<NSString>(p->valueForKey("title"_ns))->utf8(), "Tulip");
    EXPECT_EQ(as<NSNumber>(p->valueForKey("yearIntroduced"_ns))->integerValue(), 2011);
    EXPECT_EQ(as<NSNumber>(p->valueForKey("introPrice"_ns))->doubleValue(), 3.5);
    foundation::Encoder e;
    p->encode(e);
    // The comparison is on the whole text, so the order of the keys counts as well as their names.
    EXPECT_EQ(e.jsonText(), R"({"title":"Tulip","yearIntroduced":2011,"introPrice":3.5,"type":7})");
    foundation::JSONDecoder decoder;
    Ref<Product> back = Product::decode(decoder.topLevel(R"({"title":"Iris","yearIntroduced":2011,"introPrice":3.5,"type":9})"));
    EXPECT_EQ(back->type(), 9);
    // Any integer will do as a type, but the key itself is required.
    EXPECT_THROW(Product::decode(decoder.topLevel(R"({"title":"Iris","yearIntroduced":2011,"introPrice":3.5})")), DecodingError);

    // The same price is formatted under two locales. The German text has a comma and a no-break
    // space (U+00A0) before the euro sign, so an ordinary space would not match.
    for (auto [locale, text] : {std::pair{"en_US", "$3.50"}, std::pair{"de_DE", "3,50\u00a0\u20ac"}}) {
        Ref<NSLocale> l = NSLocale::localeWithLocaleIdentifier(NSStr(locale));
        NSLocale::setCurrentLocale(l.get());
        EXPECT_EQ(p->formattedIntroPrice()->utf8(), text);
    }
    // The current locale is shared state and the loop leaves it at de_DE, so it is cleared before
    // anything else formats a value.
    NSLocale::setCurrentLocale(nullptr);
    EXPECT_EQ(Product::productTypeName(Product::ProductType::weddings)->utf8(), "Weddings");
    // This comes last because the lookup just above needs the strings of the app's own bundle.
    NSBundle::setMainBundlePath(NSStr(std::filesystem::temp_directory_path().string()));
    EXPECT_EQ(Product::productTypeName(Product::ProductType::weddings)->utf8(), "WeddingsTitle");  // no table: the key
}

namespace {

// Scope 0 searches all products and scopes 1 to 3 one product type each. The titles are compared
// as a list, so their order matters too.
struct SearchCase {
    const char* what;
    const char* text;
    long scope;
    std::vector<std::string> titles;
    const char* label;
};

// The text is split at spaces, and each term has to match the product's title, year or price. For
// 2007 the scopes give 2, 1 and 0 products, which add up to the 3 of scope 0. No product has two
// years, so 2010 2011 finds nothing.
const SearchCase kSearches[] = {
    {"a year", "2007", 0, {"Ginger", "Orchid", "Carnation White"}, "Items found: 3"},
    {"a year in one scope", "2007", 2, {"Carnation White"}, "Items found: 1"},
    {"a year in another scope", "2007", 1, {"Ginger", "Orchid"}, "Items found: 2"},
    {"a scope without matches", "2007", 3, {}, "No items found"},
    {"surrounding spaces are trimmed", " 2006 ", 0, {"Geranium", "Daisy", "Carnation Red", "Gardenia"}, "Items found: 4"},
    {"a price", "25", 0, {"Sunflower", "Gardenia"}, "Items found: 2"},
    {"every term must match", "red 2010", 0, {"Poinsettia Red", "Red Rose"}, "Items found: 2"},
    {"case is ignored", "ROSE", 0, {"Red Rose", "White Rose"}, "Items found: 2"},
    {"two years match nothing", "2010 2011", 0, {}, "No items found"},
    {"a doubled space is no term", "red  2010", 0, {"Poinsettia Red", "Red Rose"}, "Items found: 2"},
    {"no text lists the scope", "", 3, {"Poinsettia Red", "Poinsettia Pink", "Red Rose", "White Rose"}, "Items found: 4"},
    {"diacritics are ignored", "DAFFÖDIL", 0, {"Daffodil"}, "Items found: 1"},
};

// CatalogueTest already brings GoogleTest's Test base, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class SearchFiltering : public CatalogueTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchFiltering, KeepsTheMatchingProducts) {
    const SearchCase& c = GetParam();
    Ref<MainTableViewController> screen = MainTableViewController::new_();
    // The view is loaded by hand because this screen is never put in a window, and the search
    // controller is read right after.
    screen->loadViewIfNeeded();
    UISearchController* search = screen->searchController();
    ASSERT_TRUE(search);
    Ref<UISearchBar> bar = search->searchBar();
    bar->setText(NSStr(c.text));
    objc::send(bar.get(), UISearchBar::sel::setSelectedScopeButtonIndex, c.scope);
    // Calls the search callback directly in place of typing. The text and scope must be set before
    // this, as the filter reads them from the bar.
    objc::send(screen.get(), UISearchController::sel::updateSearchResultsForSearchController, search);
    ResultsTableController* results = screen->resultsTableController();
    ASSERT_TRUE(results);
    std::vector<std::string> titles;
    for (const Ref<Product>& p : results->filteredProducts()) titles.push_back(p->title()->utf8());
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(results->resultsLabel()->text()->utf8(), c.label);
    // The results table must be showing the new list, not just holding it.
    EXPECT_EQ(results->tableView()->numberOfRowsInSection(0), long(c.titles.size()));
}

INSTANTIATE_TEST_SUITE_P(Table, SearchFiltering, ::testing::ValuesIn(kSearches), test_support::NameFromWhat());

}  // namespace

TEST_F(CatalogueTest, SearchScreenShowsTheProductsScopesAndTokens) {
    ShownCatalogue shown("iPhone 14 Pro");
    Ref<MainTableViewController> screen = MainTableViewController::new_();
    shown.menuNavigation()->pushViewController(screen.get(), false);
    shown.harness.layout();
    Ref<UITableView> table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(table->numberOfRowsInSection(1), 6);
    EXPECT_EQ(table->numberOfRowsInSection(2), 4);
    // The three sections together, 5 + 6 + 4, hold every product once.
    EXPECT_EQ(screen->products().size(), 15u);
    // Row 3 of section 2. The fourth title matches the last one that scope 3 lists in the search
    // table, so section n holds the products of scope n + 1.
    Ref<NSIndexPath> fourth = NSIndexPath::indexPathForRow(3, 2);
    EXPECT_EQ(screen->product(fourth.get())->title()->utf8(), "White Rose");
    Ref<NSString> header = objc::send(screen.get(), UITableView::sel::tableView_titleForHeaderInSection, table.get(), 1L);
    EXPECT_EQ(header->utf8(), "Weddings");
    Ref<NSIndexPath> first = NSIndexPath::indexPathForRow(0, 0);
    Ref<UITableViewCell> cell = objc::send(screen.get(), UITableView::sel::tableView_cellForRowAtIndexPath, table.get(), first.get());
    EXPECT_EQ(cell->textLabel()->text()->utf8(), "Ginger");
    Ref<NSString> detail = cell->detailTextLabel()->text();
    // Only the separator and the year are checked; the text ahead of them is left open.
    EXPECT_NE(detail->utf8().find(" | 2007"), std::string::npos) << detail->utf8();
    Ref<UISearchBar> bar = screen->searchController()->searchBar();
    Ref<NSArray> scopes = objc::send(bar.get(), UISearchBar::sel::scopeButtonTitles);
    // One more than the table's sections, because the first scope covers all of them.
    ASSERT_EQ(scopes->count(), 4u);
    EXPECT_EQ(as<NSString>(scopes->items()[3])->utf8(), "Funerals");
    // The cast gives null for a field of another class, so the check below stops the test before
    // tokens are asked for.
    auto* field = objc::dyn<UISearchTextField>(bar->searchTextField());
    ASSERT_TRUE(field);
    Ref<NSArray> tokens = objc::send(field, UISearchTextField::sel::tokens);
    ASSERT_EQ(tokens->count(), 2u);
    Ref<NSString> firstToken = objc::send(tokens->items()[0].get(), UISearchToken::sel::_text);
    EXPECT_EQ(firstToken->utf8(), "Tulip");
    Ref<UINavigationItem> item = screen->navigationItem();
    EXPECT_FALSE(objc::send(item.get(), UINavigationItem::sel::hidesSearchBarWhenScrolling));
}

TEST_F(CatalogueTest, SearchBarAsHeaderShowsFifteenRowsAndTwoTokens) {
    ShownCatalogue shown("iPhone 14 Pro");
    Ref<SearchBarAsTableViewHeaderViewController> screen = SearchBarAsTableViewHeaderViewController::new_();
    shown.menuNavigation()->pushViewController(screen.get(), false);
    shown.harness.layout();
    Ref<UITableView> table = screen->tableView();
    EXPECT_EQ(table->numberOfRowsInSection(0), 15);
    Ref<NSIndexPath> last = NSIndexPath::indexPathForRow(14, 0);
    // The cell is requested from the screen itself, so the last row need not be scrolled into
    // view. Its text is the row index plus one, 15 for row 14.
    Ref<UITableViewCell> cell = objc::send(screen.get(), UITableView::sel::tableView_cellForRowAtIndexPath, table.get(), last.get());
    EXPECT_EQ(cell->textLabel()->text()->utf8(), "15");
    UISearchBar* bar = screen->searchBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->frame().size.height, 50);
    Ref<NSString> placeholder = objc::send(bar, UISearchBar::sel::placeholder);
    EXPECT_EQ(placeholder->utf8(), "Search");
    Ref<NSArray> tokens = objc::send(bar->searchTextField(), UISearchTextField::sel::tokens);
    ASSERT_EQ(tokens->count(), 2u);
    Ref<NSString> firstToken = objc::send(tokens->items()[0].get(), UISearchToken::sel::_text);
    EXPECT_EQ(firstToken->utf8(), "Token 1");
}
