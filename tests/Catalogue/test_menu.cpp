// The catalogue menu: the table it shows, every item opening its own screen the way its row says, the
// rules of regular width, the file each screen lives in, and the floors of the app's families.
#include "support/CatalogueScreens.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Host/ScreenFinder.h"
#include "Search/MainTableViewController.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIWindow.h"
#include "support/IncludeLayout.h"
#include "support/ScopedReplacement.h"
#include "support/ScratchDir.h"
#include "support/TestNames.h"

using namespace test_support;
using TV = UITableView::sel;
namespace fs = std::filesystem;

namespace {

const fs::path kApp = fs::path(TEST_SOURCE_DIR) / ".." / "KZTTestApp";

bool rowSelected(ShownCatalogue& shown) {
    Ref<NSArray> selected = shown.menu()->tableView()->indexPathsForSelectedRows();
    return selected && selected->count() > 0;
}

// One case a menu item: its section, its place and its row.
struct ItemCase {
    std::string what;  // the item's title
    std::string section;
    const kzt::Item* item;
};

void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.section << " / " << c.what; }

std::vector<ItemCase> everyItem() {
    static const kzt::Menu* const menu = new kzt::Menu(kzt::Menu::catalogue());
    std::vector<ItemCase> cases;
    for (const auto& section : menu->sections)
        for (const auto& item : section.items) cases.push_back({item.title, section.title, &item});
    return cases;
}

// The distinct objects of one class that pass UIViewController's initialisers while it lives (every
// initialiser of a controller ends in initWithNibName:bundle: or initWithCoder:).
struct MadeScreens {
    Class cls;
    std::set<id> made;
    Replacement<Ref<UIViewController>(NSString*, NSBundle*)> byNib;
    Replacement<Ref<UIViewController>(NSCoder*)> byCoder;
    explicit MadeScreens(Class c)
        : cls(c),
          byNib(UIViewController::class_(), UIViewController::sel::initWithNibName_bundle,
                [this](UIViewController* self, NSString* nib, NSBundle* bundle) {
                    if (objc::object_getClass(self) == cls) made.insert(self);
                    return byNib.prev()(self, UIViewController::sel::initWithNibName_bundle, nib, bundle);
                }),
          byCoder(UIViewController::class_(), UIViewController::sel::initWithCoder, [this](UIViewController* self, NSCoder* coder) {
              if (objc::object_getClass(self) == cls) made.insert(self);
              return byCoder.prev()(self, UIViewController::sel::initWithCoder, coder);
          }) {}
};

// The first line of a file.
std::string firstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The folders of the app: the ground floor, the shell and the families.
std::vector<fs::path> appFolders() {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(kApp))
        if (entry.is_directory()) folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    return folders;
}

}  // namespace

// The table ----------------------------------------------------------------------------------------

TEST_F(CatalogueTest, MenuScreenComesFromTheStoryboardAndShowsTheMenusSectionsAndItems) {
    ShownCatalogue shown("iPhone 14 Pro");
    Ref<MainMenuViewController> menu = shown.menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->navigationItem()->title()->utf8(), "KZT Test App");
    Ref<UINavigationItem> item = menu->navigationItem();
    Ref<UIBarButtonItem> demo = objc::send(item.get(), UINavigationItem::sel::rightBarButtonItem);
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->title()->utf8(), "Demo");
    Ref<UITableView> table = menu->tableView();
    const kzt::Menu& model = menu->menu();
    ASSERT_EQ(table->numberOfSections(), long(model.sections.size()));
    for (long s = 0; s < long(model.sections.size()); ++s) {
        const kzt::Section& section = model.sections[size_t(s)];
        Ref<NSString> header = objc::send(menu.get(), TV::tableView_titleForHeaderInSection, table.get(), s);
        EXPECT_EQ(header->utf8(), section.title);
        ASSERT_EQ(table->numberOfRowsInSection(s), long(section.items.size())) << section.title;
        for (long r = 0; r < long(section.items.size()); ++r) {
            Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(r, s);
            Ref<UITableViewCell> cell = objc::send(menu.get(), TV::tableView_cellForRowAtIndexPath, table.get(), path.get());
            EXPECT_EQ(cell->textLabel()->text()->utf8(), section.items[size_t(r)].title);
        }
    }
    // The split view keeps the menu on top when it collapses.
    Ref<NSObject> delegate = objc::send(shown.split.get(), UISplitViewController::sel::delegate);
    ASSERT_TRUE(delegate);
    EXPECT_EQ(long(objc::send(delegate.get(), UISplitViewController::sel::splitViewController_topColumnForCollapsingToProposedTopColumn,
                              shown.split.get(), long(UISplitViewControllerColumnSecondary))),
              long(UISplitViewControllerColumnPrimary));
}

// Every item ---------------------------------------------------------------------------------------

class MenuItem : public CatalogueTest, public ::testing::WithParamInterface<ItemCase> {};

// In compact width the row's screen is made once, of the row's own class, and shown as the row says.
TEST_P(MenuItem, OpensOneScreenOfItsOwnClassAsItsRowSays) {
    const kzt::Item& item = *GetParam().item;
    ShownCatalogue shown("iPhone 14 Pro");
    MadeScreens made(item.screenClass());
    shown.open(item.title);
    Ref<NSObject> screen;
    switch (item.shown) {
        case kzt::Shown::pushed: screen = shown.topOfMenuNavigation(); break;
        case kzt::Shown::presented:
        case kzt::Shown::presentedNavigation: screen = Ref<NSObject>(shown.menu()->presentedViewController()); break;
        case kzt::Shown::windowRoot: screen = shown.harness.window()->rootViewController(); break;
    }
    ASSERT_TRUE(screen);
    EXPECT_EQ(objc::object_getClass(screen.get()), item.screenClass()) << objc::class_getName(objc::object_getClass(screen.get()));
    EXPECT_EQ(item.className(), objc::class_getName(item.screenClass()));
    EXPECT_EQ(made.made, std::set<id>{static_cast<id>(screen.get())}) << "one screen, and the one shown";
    EXPECT_FALSE(rowSelected(shown));
    Ref<NSObject> root = shown.harness.window()->rootViewController();
    if (item.shown != kzt::Shown::windowRoot) {
        EXPECT_EQ(root.get(), static_cast<NSObject*>(shown.split.get())) << "the window keeps the split view";
    }
    if (item.shown != kzt::Shown::pushed) {
        EXPECT_EQ(shown.menuNavigation()->viewControllers()->count(), 1u) << "nothing pushed";
    }
}

// What the menu pushes, presents or shows as the detail carries the item's title before it loads.
TEST_P(MenuItem, TitledScreenCarriesTheItemsTitle) {
    const kzt::Item& item = *GetParam().item;
    Ref<UIViewController> screen = item.titledScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(objc::object_getClass(screen.get()), item.screenClass());
    EXPECT_EQ(screen->navigationItem()->title()->utf8(), item.title);
}

// Each screen lives in a header and a source named after its class, in one folder of the app, and the
// header opens with the menu's section and title for it.
TEST_P(MenuItem, LivesInAFileOfItsClassThatOpensWithItsSectionAndTitle) {
    const ItemCase& c = GetParam();
    const std::string cls = c.item->className();
    std::vector<fs::path> headers;
    for (const fs::path& folder : appFolders())
        if (fs::exists(folder / (cls + ".h"))) headers.push_back(folder / (cls + ".h"));
    ASSERT_EQ(headers.size(), 1u) << cls;
    const fs::path& header = headers[0];
    EXPECT_EQ(firstLine(header), "// Menu: \"" + c.section + "\" / \"" + c.item->title + "\"") << header;
    EXPECT_NE(contents(header).find("OBJC_CLASS(" + cls + ","), std::string::npos) << header;
    fs::path source = fs::path(header).replace_extension(".cpp");
    ASSERT_TRUE(fs::exists(source)) << source;
    std::string body = contents(source);
    EXPECT_TRUE(body.find("OBJC_IMPLEMENTATION(" + cls + ")") != std::string::npos ||
                body.find("KZT_WEB_PAGE_SCREEN(" + cls + ",") != std::string::npos)
        << source;
}

INSTANTIATE_TEST_SUITE_P(Table, MenuItem, ::testing::ValuesIn(everyItem()), NameFromWhat());

// A header that opens with a menu line is a screen of the menu, in the section and title it names.
TEST(CatalogueFiles, EveryMenuLineNamesAnItemOfTheMenu) {
    std::set<std::string> lines;
    for (const ItemCase& c : everyItem()) lines.insert("// Menu: \"" + c.section + "\" / \"" + c.item->title + "\"");
    size_t headers = 0;
    for (const fs::path& folder : appFolders())
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".h") continue;
            std::string first = firstLine(entry.path());
            if (first.rfind("// Menu:", 0) != 0) continue;
            ++headers;
            EXPECT_TRUE(lines.count(first)) << entry.path() << ": " << first;
        }
    EXPECT_EQ(headers, lines.size()) << "one header a menu item";
}

// Whatever the families declare, the ground floor (Common) includes nothing of the app but itself, and
// no family includes the shell, which stands on top of them all.
TEST(CatalogueFiles, TheFamiliesNeverReachTheShellAndTheGroundFloorNoFamily) {
    std::vector<fs::path> folders = appFolders();
    std::set<std::string> names;
    for (const fs::path& folder : folders) names.insert(folder.filename().string());
    ASSERT_TRUE(names.count("Common") && names.count("Shell"));
    for (const fs::path& folder : folders) {
        const std::string floor = folder.filename().string();
        if (floor == "Shell") continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            std::string ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp") continue;
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                if (line.rfind("#include \"", 0) != 0) continue;
                std::string target = line.substr(10, line.find('/', 10) == std::string::npos ? 0 : line.find('/', 10) - 10);
                if (!names.count(target)) continue;  // the platform's and the packages' headers
                EXPECT_NE(target, "Shell") << entry.path() << ":" << n << " " << line;
                if (floor == "Common") {
                    EXPECT_EQ(target, "Common") << entry.path() << ":" << n << " " << line;
                }
            }
        }
    }
}

// The families as the build declares them (kzt_app_family, build/KZTTestApp_families.txt): every
// include of the app's headers, in headers too, is written from the app's root and reaches only the
// families its own family uses; nothing stands at the root but the build file and the Info.plist
// template; and no unit (a class's header with its sources) includes itself through others. The build
// refuses such includes in sources; a header included only from another family is compiled with that
// family's sight, so this reads them all.
namespace {
const test_support::HouseRules kAppRules{"the app", "family", {"CMakeLists.txt", "Info.plist.in"}, {}, true};
}  // namespace

TEST(CatalogueFiles, TheFamiliesKeepTheirFloors) {
    test_support::Parts families = test_support::readParts(KZT_APP_FAMILIES_FILE);
    ASSERT_GT(families.size(), 3u) << KZT_APP_FAMILIES_FILE;
    ASSERT_TRUE(families.count("Common") && families.count("Shell"));
    EXPECT_EQ(families.at("Common"), std::set<std::string>{"Common"}) << "the ground floor uses no family";
    EXPECT_EQ(test_support::layoutFaults(kApp, families, kAppRules), std::vector<std::string>{});
}

namespace {

// What the app's house holds that the library's does not: a family's folders of resources and tools
// are its own, and its includes are held to its floor whatever folder the file stands in.
struct AppLayoutCase {
    const char* what;
    std::map<std::string, std::string> files;  // path from the root -> text
    std::vector<std::string> faults;
};

const test_support::Parts kFixtureFamilies = {{"Common", {"Common"}}, {"Tables", {"Tables", "Common"}}, {"Bars", {"Bars", "Tables", "Common"}}};

const AppLayoutCase kAppLayoutCases[] = {
    {"families with resources and tools",
     {{"CMakeLists.txt", ""},
      {"Info.plist.in", ""},
      {"Common/ScreenSupport.h", "#include \"UIKit/UIView.h\"\n"},
      {"Common/tools/png.py", ""},
      {"Tables/TableViewController.h", "#include \"Common/ScreenSupport.h\"\n"},
      {"Tables/Resources/picture.png", ""},
      {"Bars/TabBarController.h", "#include \"Tables/TableViewController.h\"\n"},
      {"Bars/TabBarController.cpp", "#include \"Bars/TabBarController.h\"\n#include \"Common/ScreenSupport.h\"\n"}},
     {}},
    {"a header of a lower floor that includes a higher one",
     {{"Tables/TableViewController.h", "#include \"Bars/TabBarController.h\"\n"}, {"Bars/TabBarController.h", ""}},
     {"Tables/TableViewController.h:1 Bars/TabBarController.h: Bars is not below Tables"}},
    {"the ground floor including a family",
     {{"Common/ScreenSupport.cpp", "#include \"Tables/TableViewController.h\"\n"}, {"Tables/TableViewController.h", ""}},
     {"Common/ScreenSupport.cpp:1 Tables/TableViewController.h: Tables is not below Common"}},
    {"a folder that is no family and a file at the root",
     {{"Loose/Screen.h", ""}, {"Screen.cpp", ""}},
     {"Loose/Screen.h stands in no family", "Screen.cpp stands at the app's root"}},
};

class AppLayoutRules : public ::testing::TestWithParam<AppLayoutCase> {};

}  // namespace

TEST_P(AppLayoutRules, AreFoundWhereTheyAreBroken) {
    const AppLayoutCase& c = GetParam();
    test_support::ScratchDir dir("app-layout");
    const fs::path root = dir.path;
    for (const auto& [path, text] : c.files) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }
    std::vector<std::string> found = test_support::layoutFaults(root, kFixtureFamilies, kAppRules);
    std::vector<std::string> expected = c.faults;
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AppLayoutRules, ::testing::ValuesIn(kAppLayoutCases), NameFromWhat());

// Regular width and the Demo button ----------------------------------------------------------------

TEST_F(CatalogueTest, RegularWidthShowsTheDetailAndKeepsTheRowSelected) {
    ShownCatalogue shown("iPad Pro (11-inch) (4th generation)");
    shown.open("Search Controller");
    auto detail = objc::dyn<UINavigationController>(shown.split->viewControllerForColumn(UISplitViewControllerColumnSecondary));
    ASSERT_TRUE(detail);
    Ref<NSArray> stack = detail->viewControllers();
    ASSERT_EQ(stack->count(), 1u);
    EXPECT_TRUE(objc::dyn<MainTableViewController>(stack->items()[0].get()));
    EXPECT_EQ(objc::dyn<UIViewController>(stack->items()[0].get())->navigationItem()->title()->utf8(), "Search Controller");
    EXPECT_TRUE(rowSelected(shown));
    // A screen the compact width makes the window's root goes to the detail column too; the window
    // keeps the split view.
    shown.open("Large Title Examples");
    Ref<NSObject> root = shown.harness.window()->rootViewController();
    EXPECT_EQ(root.get(), static_cast<NSObject*>(shown.split.get()));
    detail = objc::dyn<UINavigationController>(shown.split->viewControllerForColumn(UISplitViewControllerColumnSecondary));
    ASSERT_TRUE(detail);
    stack = detail->viewControllers();
    EXPECT_STREQ(objc::class_getName(objc::object_getClass(stack->items()[0].get())), "LargeTitleExamplesTabBarController");
    // A navigation controller cannot be wrapped in another: it is presented in every width.
    shown.open("Navigation Controller with subview");
    EXPECT_TRUE(rowSelected(shown));
    auto presented = objc::dyn<UINavigationController>(shown.menu()->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_STREQ(objc::class_getName(objc::object_getClass(presented)), "CustomNavigationController");
    Ref<NSArray> presentedStack = presented->viewControllers();
    ASSERT_EQ(presentedStack->count(), 1u);
    EXPECT_STREQ(objc::class_getName(objc::object_getClass(presentedStack->items()[0].get())), "CustomNavigationViewController");
}

TEST_F(CatalogueTest, RowsBelowTheFoldAreScrolledIntoViewAndTapped) {
    ShownCatalogue shown("iPhone SE (3rd generation)");
    host::TapResult r = host::tapElementScrolling(host::ElementQuery::withLabel("Engine in Tab Bar View Controller"));
    ASSERT_TRUE(r.error.empty()) << r.error;
    shown.harness.layout();
    Ref<UIViewController> top = shown.topOfMenuNavigation();
    EXPECT_EQ(top->navigationItem()->title()->utf8().rfind("Engine in Tab Bar View Controller", 0), 0u);
    EXPECT_FALSE(host::findElementScrolling(host::ElementQuery::withLabel("No such row"), {20, 5}));
}
