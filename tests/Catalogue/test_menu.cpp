// The catalogue menu: its contents, the screens its items make, and the selection rules in compact
// and regular width.
#include "CatalogueTestSupport.h"

#include "Host/ScreenFinder.h"
#include "Search/MainTableViewController.h"
#include "Shell/NotBuiltViewController.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITabBarController.h"

using namespace catalogue_test;
using TV = UITableView::sel;

namespace {

const char* kSectionTitles[] = {
    "Table Views", "Collection View Flow Layout", "Custom Collection View Layout", "Toolbars", "Navigation Bar",
    "Navigation Bar Large Title", "Tab Bar", "Alert", "Search", "Custom UI", "Scroll", "PickerViews", "View Controllers",
    "Image View", "Stack View", "Text View and Text Fields", "Layer", "Core Graphics", "Menus", "Activity Indicators", "Web",
    "Maps", "Layout Views", "Views with unexpected subviews", "UIView", "Embedded Engine"};
const size_t kItemsPerSection[] = {21, 11, 3, 3, 7, 1, 3, 1, 2, 5, 4, 2, 4, 1, 2, 2, 6, 1, 1, 1, 7, 1, 2, 2, 1, 2};

// A class that stands in for a screen of a family that is not built yet (made at run time, only
// when the app has no class of that name).
void standIn(const char* name, Class superclass) {
    if (objc::objc_getClass(name)) return;
    Class cls = objc::objc_allocateClassPair(superclass, name);
    objc::objc_registerClassPair(cls);
}

void select(ShownCatalogue& shown, const std::string& title) { shown.open(title); }

bool rowSelected(ShownCatalogue& shown) {
    Ref<NSArray> selected = shown.menu()->tableView()->indexPathsForSelectedRows();
    return selected && selected->count() > 0;
}

}  // namespace

TEST_F(CatalogueTest, MenuListsTwentySixSectionsOfNinetySixItems) {
    catalogue::Menu menu = catalogue::Menu::catalogue();
    ASSERT_EQ(menu.sections.size(), 26u);
    for (size_t s = 0; s < 26; ++s) {
        EXPECT_EQ(menu.sections[s].title, kSectionTitles[s]);
        EXPECT_EQ(menu.sections[s].items.size(), kItemsPerSection[s]) << kSectionTitles[s];
    }
    EXPECT_EQ(menu.itemCount(), 96u);
    EXPECT_EQ(menu.sections[19].items[0].title, "Activity Indicators");  // the section's own title
    // How the screens are made: 13 scenes (6 of "Main"), 79 plain, 3 grouped tables, 1 page controller.
    std::map<catalogue::InitKind, int> kinds;
    for (const auto& s : menu.sections)
        for (const auto& i : s.items) ++kinds[i.initType.kind];
    EXPECT_EQ(kinds[catalogue::InitKind::storyboard], 13);
    EXPECT_EQ(kinds[catalogue::InitKind::plain], 79);
    EXPECT_EQ(kinds[catalogue::InitKind::table], 3);
    EXPECT_EQ(kinds[catalogue::InitKind::page], 1);
    const catalogue::Item& bridged = menu.sections[9].items[2];
    EXPECT_EQ(bridged.initType.identifier, "VectorAnimationBridgedViewController");
    EXPECT_EQ(menu.sections[16].items[0].initType.identifier, "SimpleShadowPath");
}

TEST_F(CatalogueTest, EveryItemOpensItsScreenOrTheNotBuiltScreen) {
    catalogue::Menu menu = catalogue::Menu::catalogue();
    int built = 0;
    for (const auto& section : menu.sections)
        for (const auto& item : section.items) {
            Ref<UIViewController> screen = item.instantiateViewController();
            ASSERT_TRUE(screen) << item.title;
            if (item.isBuilt()) {
                ++built;
                EXPECT_EQ(std::string(objc::class_getName(objc::object_getClass(screen.get()))), item.initType.className);
                EXPECT_EQ(screen->navigationItem()->title()->utf8(), item.title);
            } else {
                auto notBuilt = as<NotBuiltViewController>(screen);
                ASSERT_TRUE(notBuilt) << item.title;
                EXPECT_EQ(notBuilt->itemTitle()->utf8(), item.title);
                EXPECT_EQ(screen->navigationItem()->title()->utf8(), item.title + " (not built yet)");
            }
        }
    EXPECT_GE(built, 2);  // the two search screens at least
}

TEST_F(CatalogueTest, MenuScreenComesFromTheStoryboard) {
    ShownCatalogue shown("iPhone 14 Pro");
    Ref<MainMenuViewController> menu = shown.menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->navigationItem()->title()->utf8(), "KZT Test App");
    Ref<UINavigationItem> item = menu->navigationItem();
    Ref<UIBarButtonItem> demo = objc::send(item.get(), UINavigationItem::sel::rightBarButtonItem);
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->title()->utf8(), "Demo");
    Ref<UITableView> table = menu->tableView();
    ASSERT_EQ(table->numberOfSections(), 26);
    long rows = 0;
    for (long s = 0; s < 26; ++s) rows += table->numberOfRowsInSection(s);
    EXPECT_EQ(rows, 96);
    Ref<NSString> header = objc::send(menu.get(), TV::tableView_titleForHeaderInSection, table.get(), 25L);
    EXPECT_EQ(header->utf8(), "Embedded Engine");
    Ref<NSIndexPath> first = NSIndexPath::indexPathForRow(0, 0);
    Ref<UITableViewCell> cell = objc::send(menu.get(), TV::tableView_cellForRowAtIndexPath, table.get(), first.get());
    EXPECT_EQ(cell->textLabel()->text()->utf8(), "Plain Table");
    // The split view keeps the menu on top when it collapses.
    Ref<NSObject> delegate = objc::send(shown.split.get(), UISplitViewController::sel::delegate);
    ASSERT_TRUE(delegate);
    EXPECT_EQ(long(objc::send(delegate.get(), UISplitViewController::sel::splitViewController_topColumnForCollapsingToProposedTopColumn,
                              shown.split.get(), long(UISplitViewControllerColumnSecondary))),
              long(UISplitViewControllerColumnPrimary));
}

TEST_F(CatalogueTest, CompactWidthPushesAndDeselects) {
    ShownCatalogue shown("iPhone 14 Pro");
    select(shown, "Search Controller");
    EXPECT_TRUE(as<MainTableViewController>(shown.topOfMenuNavigation()));
    EXPECT_EQ(shown.topOfMenuNavigation()->navigationItem()->title()->utf8(), "Search Controller");
    EXPECT_FALSE(rowSelected(shown));
    shown.menuNavigation()->popToRootViewControllerAnimated(false);
    select(shown, "Plain Table");
    if (!objc::objc_getClass("PlainTableViewController")) {
        EXPECT_TRUE(as<NotBuiltViewController>(shown.topOfMenuNavigation()));
    }
}

TEST_F(CatalogueTest, CompactWidthSpecialTitles) {
    standIn("LargeTitleExamplesTabBarController", UITabBarController::class_());
    standIn("CustomNavigationController", UINavigationController::class_());
    standIn("CustomNavigationViewController", UIViewController::class_());
    {
        ShownCatalogue shown("iPhone 14 Pro");
        select(shown, "Navigation Controller with subview");
        auto presented = as<UINavigationController>(Ref<UIViewController>(shown.menu()->presentedViewController()));
        ASSERT_TRUE(presented);
        EXPECT_STREQ(objc::class_getName(objc::object_getClass(presented.get())), "CustomNavigationController");
        Ref<NSArray> stack = presented->viewControllers();
        ASSERT_EQ(stack->count(), 1u);
        EXPECT_STREQ(objc::class_getName(objc::object_getClass(stack->items()[0].get())), "CustomNavigationViewController");
    }
    {
        ShownCatalogue shown("iPhone 14 Pro");
        select(shown, "Large Title Examples");
        Ref<NSObject> root = shown.harness.window()->rootViewController();
        EXPECT_STREQ(objc::class_getName(objc::object_getClass(root.get())), "LargeTitleExamplesTabBarController");
    }
}

TEST_F(CatalogueTest, RegularWidthShowsTheDetailAndKeepsTheRowSelected) {
    standIn("LargeTitleExamplesTabBarController", UITabBarController::class_());
    standIn("CustomNavigationController", UINavigationController::class_());
    standIn("CustomNavigationViewController", UIViewController::class_());
    ShownCatalogue shown("iPad Pro (11-inch) (4th generation)");
    select(shown, "Search Controller");
    auto detail = objc::dyn<UINavigationController>(shown.split->viewControllerForColumn(UISplitViewControllerColumnSecondary));
    ASSERT_TRUE(detail);
    Ref<NSArray> stack = detail->viewControllers();
    EXPECT_TRUE(objc::dyn<MainTableViewController>(stack->items()[0].get()));
    EXPECT_TRUE(rowSelected(shown));
    // The large-title examples go to the detail column too; the window keeps the split view.
    select(shown, "Large Title Examples");
    Ref<NSObject> root = shown.harness.window()->rootViewController();
    EXPECT_EQ(root.get(), static_cast<NSObject*>(shown.split.get()));
    // A navigation controller cannot be wrapped in another: it is presented in every width.
    select(shown, "Navigation Controller with subview");
    EXPECT_TRUE(objc::dyn<UINavigationController>(shown.menu()->presentedViewController()));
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
