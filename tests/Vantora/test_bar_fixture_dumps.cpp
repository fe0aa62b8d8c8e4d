// The bar encoders in the supplementary document of fixture screens (read back with python3): a
// navigation controller two screens deep with right items and a search controller, a tab controller of
// three tabs with a custom appearance, and a toolbar. Entries carry the encoders' keys, default values
// are left out, and the "%p" identifiers join bars to their items and appearances.
#include <gtest/gtest.h>

#include <map>

#include "BarEncoderSupport.h"
#include "Documents/KZTSupplementaryDumper.h"
#include "Documents/ZvViewHierarchyDumper.h"
#include "DumpTestSupport.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIBarAppearance.h"
#include "UIKit/UIBarItemAppearance.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UISearchBar.h"
#include "UIKit/UISearchController.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UITabBarItem.h"
#include "UIKit/UIToolbar.h"

namespace {

using dump_test::ScratchFolder;
using Item = UIViewController_UITabBarControllerItem;

// A key window of a connected scene showing `root`.
struct DumpsScreen {
    // Declared before the window because the constructor body needs a connected scene to create
    // it. Members are destroyed in reverse order, so the window reference also goes before the
    // scene reference.
    Ref<UIWindowScene> scene = UIWindowScene::makeConnectedScene();
    Ref<UIWindow> window;
    // Brings the whole screen up in one step: the size is set before the root controller is
    // installed, and the window is shown before layout is forced. The names and the dump are taken
    // after this returns.
    explicit DumpsScreen(const Ref<UIViewController>& root) {
        window = objc::ref_cast<UIWindow>(
            objc::init(UIWindow::alloc(), UIWindow::sel::initWithWindowScene, static_cast<NSObject*>(scene.get())));
        window->setFrame(CGRectMake(0, 0, 390, 844));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // Runs pending layout at once, since the tests dump straight afterwards without giving a
        // run loop the chance to do it.
        window->layoutIfNeeded();
    }
    // Undoes the constructor when the test's scope ends, which includes the early return of a
    // failed ASSERT. The window is hidden and emptied first, while its scene is still connected.
    ~DumpsScreen() {
        window->setHidden(true);
        window->setRootViewController(nil);
        UIApplication::sharedApplication()->disconnectScene(scene);  // the application lets it go
    }
};

// Dumps the document and runs `script` on it with NAMES, a map from "%p" identifiers to readable names,
// and `show`, which prints a value with the identifiers it holds replaced by their names.
std::string dumpAndRead(const std::map<std::string, id>& names, const std::string& script) {
    // The result is dropped: the call is made for its effect, ahead of the supplementary dumper's
    // work.
    ZvViewHierarchyDumper::sharedDumper();
    // Lives until the return, so the folder object is still there while the script reads the file.
    // Callers receive just the printed text.
    ScratchFolder folder;
    Ref<NSError> error;
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and this function
    // returns a string. After a failed dump the script therefore still runs, and the caller's
    // comparison goes ahead on whatever comes back.
    EXPECT_TRUE(KZTSupplementaryDumper::sharedDumper()->dumpSupplementaryPropertiesToURL(
        folder.url()->URLByAppendingPathComponent("supplementary.json"), &error));
    // Builds a Python dict literal such as NAMES = {'0x10': 'bar', '0x20': 'reply', }, where the
    // trailing comma is legal. Nothing is escaped, so a name must not hold a quote or a backslash.
    // Two names for one object would repeat a key, and Python keeps the later one, so every name
    // needs an object of its own.
    std::string table = "NAMES = {";
    for (const auto& [name, object] : names) table += "'" + objc::pointerText(object) + "': '" + name + "', ";
    table += "}\n";
    // Entries are looked up as identifier, dot, property. value() has three outcomes: 'no entry'
    // when the key is absent, 'left out' when the entry exists without a propertyValue, and
    // otherwise the value itself. named() goes into lists but passes other values through, so an
    // identifier that is not in NAMES prints raw and breaks the expected text.
    std::string prelude = table + R"PY(
import json
d = json.load(open(FILE + '/supplementary.json'))
values = d['topLevelPropertyDescriptions']
ID = {v: k for k, v in NAMES.items()}
def named(v):
    if isinstance(v, str): return NAMES.get(v, v)
    if isinstance(v, list): return [named(x) for x in v]
    return v
def value(obj, prop):
    e = values.get(ID[obj] + '.' + prop)
    if e is None: return 'no entry'
    return named(e['propertyValue']) if 'propertyValue' in e else 'left out'
def show(obj, *props):
    for p in props: print(obj, p, value(obj, p))
)PY";
    // The prelude goes first because the script calls the helpers and tables it defines.
    return dump_test::pythonOnFile(folder.path, prelude + script);
}

// Target and action stay null; the tests look at how the item was created, its title and its
// style.
Ref<UIBarButtonItem> titled(const char* title, long style = UIBarButtonItemStylePlain) {
    Ref<NSString> text = NSStr(title);
    return UIBarButtonItem::itemWithTitle(text, style, nullptr, nullptr);
}

// Sets up two stacked screens, then checks that the bar lists both navigation items from the
// bottom up, while its right items are those of the top one.
TEST(BarFixtureDumps, NavigationControllerTwoScreensDeep) {
    Ref<UIViewController> root = UIViewController::new_();
    root->setTitle("Inbox"_ns);
    Ref<UIViewController> detail = UIViewController::new_();
    detail->setTitle("Message"_ns);
    // One item comes from a system item and the other from a title, so the dump has to report a
    // different initialiser selector for each, and a system item for the first alone.
    Ref<UIBarButtonItem> add = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemAdd, nullptr, nullptr);
    Ref<UIBarButtonItem> reply = titled("Reply", UIBarButtonItemStyleDone);
    detail->navigationItem()->setRightBarButtonItems(NSArray::of(add, reply));
    // The null results controller is cast so that the init call receives a typed pointer and not a
    // bare nullptr.
    Ref<UISearchController> search = objc::init(UISearchController::alloc(), UISearchController::sel::initWithSearchResultsController,
                                                static_cast<UIViewController*>(nullptr));
    detail->navigationItem()->setSearchController(search);
    Ref<UINavigationController> nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController,
                                                 root.get());
    // Pushed without animation, so the stack is already two deep when the bar is configured and
    // the screen is shown.
    objc::send(nav.get(), UINavigationController::sel::pushViewController_animated, detail.get(), false);
    Ref<UINavigationBarAppearance> custom = UINavigationBarAppearance::new_();
    custom->setBackgroundColor(UIColor::systemTealColor());
    // Set on the bar but never altered. The scroll edge entry is expected to read 'left out', so
    // assigning an appearance equal to the default must not count as a custom value.
    Ref<UINavigationBarAppearance> unchanged = UINavigationBarAppearance::new_();
    UINavigationBar* bar = nav->navigationBar();
    bar->setStandardAppearance(custom);
    bar->setScrollEdgeAppearance(unchanged);
    // Declared after the controllers, so it is destroyed before them and the window is taken down
    // while they are still referenced.
    DumpsScreen screen(nav);
    Ref<UINavigationItem> rootItem = root->navigationItem(), detailItem = detail->navigationItem();
    Ref<UINavigationBarAppearance> held = bar->standardAppearance();  // the bar holds a copy of what it is given
    // Both objects get a name below. Were they the same, 'custom' and 'given' would share one key,
    // 'given' would win as the later name in map order, and looking up 'custom' would raise a
    // KeyError in the script.
    ASSERT_NE(held.get(), custom.get());

    // The search controller and the background colour are checked for presence alone, by ruling
    // out both 'left out' and 'no entry', so the test does not depend on how those values are
    // written.
    std::string out = dumpAndRead(
        {{"bar", bar}, {"rootItem", rootItem.get()}, {"detailItem", detailItem.get()}, {"add", add.get()},
         {"reply", reply.get()}, {"custom", held.get()}, {"given", custom.get()}, {"unchanged", unchanged.get()}},
        R"PY(
show('bar', 'kztNavigationItemsIDs', 'kztTopNavigationItemID', 'kztRightBarButtonItemsIDs', 'kztLeftBarButtonItemsIDs',
     'kztStandardAppearanceItemID', 'kztScrollEdgeAppearanceItemID', 'kztCompactAppearanceItemID')
show('detailItem', 'kztTitle', 'kztHidesSearchBarWhenScrolling', 'kztStandardAppearanceItemID', 'kztPrompt')
print('search controller', value('detailItem', 'kztSearchController') not in ('left out', 'no entry'))
print('root item has no search controller', value('rootItem', 'kztSearchController'))
show('add', 'kztConvenienceInitSelectorString', 'kztSystemItem', 'kztStyle')
show('reply', 'kztConvenienceInitSelectorString', 'kztStyle', 'kztBarItemTitle', 'kztSystemItem')
show('custom', 'kztBarAppearanceConfigureWithType', 'kztShadowImage', 'kztButtonAppearanceId')
print('custom background', value('custom', 'kztBackgroundColor') not in ('left out', 'no entry'))
print('the appearance given is dumped as well', value('given', 'kztBarAppearanceConfigureWithType'))
)PY");
    // A 'left out' line also proves that the dumper wrote an entry for the property, as a missing
    // one would print 'no entry'. Zero is not dropped merely for being zero: the plain style of
    // 'add' is printed as 0. The system item number is taken from the enum constant.
    EXPECT_EQ(out,
              "bar kztNavigationItemsIDs ['rootItem', 'detailItem']\n"
              "bar kztTopNavigationItemID detailItem\n"
              "bar kztRightBarButtonItemsIDs ['add', 'reply']\n"
              "bar kztLeftBarButtonItemsIDs left out\n"
              "bar kztStandardAppearanceItemID custom\n"
              "bar kztScrollEdgeAppearanceItemID left out\n"
              "bar kztCompactAppearanceItemID left out\n"
              "detailItem kztTitle Message\n"
              "detailItem kztHidesSearchBarWhenScrolling True\n"
              "detailItem kztStandardAppearanceItemID left out\n"
              "detailItem kztPrompt left out\n"
              "search controller True\n"
              "root item has no search controller left out\n"
              "add kztConvenienceInitSelectorString initWithBarButtonSystemItem:target:action:\n"
              "add kztSystemItem " + std::to_string(UIBarButtonSystemItemAdd) + "\n"
              "add kztStyle 0\n"
              "reply kztConvenienceInitSelectorString initWithTitle:style:target:action:\n"
              "reply kztStyle 2\n"
              "reply kztBarItemTitle Reply\n"
              "reply kztSystemItem left out\n"
              "custom kztBarAppearanceConfigureWithType 0\n"
              "custom kztShadowImage left out\n"
              "custom kztButtonAppearanceId left out\n"
              "custom background True\n"
              "the appearance given is dumped as well 0\n");
}

// Gives each tab an item made in a different way and changes a single state of one layout, so the
// dump must separate what was customised from what was left alone.
TEST(BarFixtureDumps, TabControllerOfThreeTabsWithACustomAppearance) {
    Ref<UIImage> icon = bar_test::solidImage(8, 40, 40, 40);
    std::vector<Ref<UIViewController>> tabs;
    // The long literal 0l marks the third argument as a tag and not as a null selected image,
    // which is what the last item passes there instead.
    std::vector<Ref<UITabBarItem>> items = {
        UITabBarItem::itemWithTitle("Feed"_ns, icon.get(), 0l),
        UITabBarItem::itemWithSystemItem(UITabBarSystemItemFavorites, 1),
        UITabBarItem::itemWithTitle("Me"_ns, icon.get(), icon.get()),
    };
    // Set on one item alone, so the dump shows both cases: 4 for 'favourites' and 'left out' for
    // 'feed'.
    items[1]->setBadgeValue("4"_ns);
    // Pairs items[i] with tabs[i]. The items are attached before the controllers are handed to the
    // tab controller, so the bar is built from these.
    for (auto& item : items) {
        tabs.push_back(UIViewController::new_());
        objc::send(tabs.back().get(), Item::sel::setTabBarItem, item.get());
    }
    Ref<UITabBarController> controller = UITabBarController::new_();
    controller->setViewControllers(NSArray::of(tabs[0], tabs[1], tabs[2]));
    Ref<UITabBarAppearance> appearance = UITabBarAppearance::new_();
    appearance->configureWithOpaqueBackground();
    // Points into the appearance, which the test holds to its end, so the pointer is still valid
    // when it is named 'givenStacked' below.
    UITabBarItemAppearance* stacked = appearance->stackedLayoutAppearance();
    stacked->selected()->setIconColor(UIColor::systemPinkColor());
    // Assigned once fully configured: the bar keeps a copy, so later changes to this object would
    // not reach it.
    controller->tabBar()->setStandardAppearance(appearance);
    DumpsScreen screen(controller);
    Ref<UITabBarAppearance> held = controller->tabBar()->standardAppearance();  // a copy, with copies of its layouts

    // The layouts of the copy and of the original have separate names. If the copy shared its
    // layout with the original, both would resolve to 'stacked' and the line for 'given' would no
    // longer read 'givenStacked'.
    std::string out = dumpAndRead(
        {{"tabBar", controller->tabBar()}, {"feed", items[0].get()}, {"favourites", items[1].get()}, {"me", items[2].get()},
         {"appearance", held.get()}, {"stacked", held->stackedLayoutAppearance()}, {"given", appearance.get()}, {"givenStacked", stacked},
         {"controller", controller.get()}, {"tab0", tabs[0].get()}, {"tab1", tabs[1].get()}, {"tab2", tabs[2].get()}},
        R"PY(
show('tabBar', 'kztTabBarItemsIDs', 'kztStandardAppearanceItemID', 'kztScrollEdgeAppearanceItemID', 'kztUnselectedItemTintColor')
show('controller', 'kztArrangedViewControllersIds')
show('appearance', 'kztStackedLayoutAppearanceId', 'kztInlineLayoutAppearanceId', 'kztCompactInlineLayoutAppearanceId',
     'kztBarAppearanceConfigureWithType', 'kztStackedItemWidth')
show('stacked', 'kztTabBarItemAppearanceStyle', 'kztNormalStateIconColor', 'kztSelectedStateTitleTextAttributesEncodedString')
print('stacked selected icon colour', value('stacked', 'kztSelectedStateIconColor') not in ('left out', 'no entry'))
show('given', 'kztStackedLayoutAppearanceId')
show('feed', 'kztTabBarItemConvenienceInitSelectorString', 'kztBarItemTitle', 'kztTabBarItemBadgeValue')
show('favourites', 'kztTabBarItemConvenienceInitSelectorString', 'kztTabBarItemSystemItem', 'kztTabBarItemBadgeValue')
show('me', 'kztTabBarItemConvenienceInitSelectorString', 'kztTabBarItemImageRenderingMode')
)PY");
    // The opaque background reads as type 2, where the unconfigured appearance of the navigation
    // test reads 0. Of the three layouts, just the stacked one is written, because the inline ones
    // were not touched.
    EXPECT_EQ(out,
              "tabBar kztTabBarItemsIDs ['feed', 'favourites', 'me']\n"
              "tabBar kztStandardAppearanceItemID appearance\n"
              "tabBar kztScrollEdgeAppearanceItemID left out\n"
              "tabBar kztUnselectedItemTintColor left out\n"
              "controller kztArrangedViewControllersIds ['tab0', 'tab1', 'tab2']\n"
              "appearance kztStackedLayoutAppearanceId stacked\n"
              "appearance kztInlineLayoutAppearanceId left out\n"
              "appearance kztCompactInlineLayoutAppearanceId left out\n"
              "appearance kztBarAppearanceConfigureWithType 2\n"
              "appearance kztStackedItemWidth left out\n"
              "stacked kztTabBarItemAppearanceStyle 0\n"
              "stacked kztNormalStateIconColor left out\n"
              "stacked kztSelectedStateTitleTextAttributesEncodedString left out\n"
              "stacked selected icon colour True\n"
              "given kztStackedLayoutAppearanceId givenStacked\n"
              "feed kztTabBarItemConvenienceInitSelectorString initWithTitle:image:tag:\n"
              "feed kztBarItemTitle Feed\n"
              "feed kztTabBarItemBadgeValue left out\n"
              "favourites kztTabBarItemConvenienceInitSelectorString initWithTabBarSystemItem:tag:\n"
              "favourites kztTabBarItemSystemItem " + std::to_string(UITabBarSystemItemFavorites) + "\n"
              "favourites kztTabBarItemBadgeValue 4\n"
              "me kztTabBarItemConvenienceInitSelectorString initWithTitle:image:selectedImage:\n"
              "me kztTabBarItemImageRenderingMode 0\n");
}

// Uses two toolbars that complement each other: one has items and no custom appearance, the other
// a custom appearance and no items, so both properties are seen set and left out.
TEST(BarFixtureDumps, Toolbar) {
    Ref<UIViewController> controller = UIViewController::new_();
    Ref<UIToolbar> toolbar = objc::ref_cast<UIToolbar>(UIToolbar::alloc()->initWithFrame(CGRectMake(0, 760, 390, 49)));
    Ref<UIBarButtonItem> left = titled("Left");
    Ref<UIBarButtonItem> space = UIBarButtonItem::flexibleSpaceItem();
    Ref<UIBarButtonItem> right = titled("Right", UIBarButtonItemStyleDone);
    toolbar->setItems(NSArray::of(left, space, right));
    // Spans 700 to 749, clear of the first toolbar at 760 to 809, and both fit in the 844 point
    // high window.
    Ref<UIToolbar> empty = objc::ref_cast<UIToolbar>(UIToolbar::alloc()->initWithFrame(CGRectMake(0, 700, 390, 49)));
    Ref<UIToolbarAppearance> tinted = UIToolbarAppearance::new_();
    tinted->setBackgroundColor(UIColor::systemYellowColor());
    empty->setStandardAppearance(tinted);
    controller->view()->addSubview(toolbar);
    controller->view()->addSubview(empty);
    DumpsScreen screen(controller);
    // Read back from the toolbar, so that 'tinted' names the object the toolbar actually holds,
    // whose identifier the dump refers to.
    Ref<UIToolbarAppearance> held = empty->standardAppearance();

    std::string out = dumpAndRead({{"toolbar", toolbar.get()}, {"empty", empty.get()}, {"left", left.get()}, {"space", space.get()},
                                   {"right", right.get()}, {"tinted", held.get()}},
                                  R"PY(
show('toolbar', 'kztItemsIDs', 'kztStandardAppearanceItemID', 'kztCompactAppearanceItemID', 'kztBarPosition')
show('empty', 'kztItemsIDs', 'kztStandardAppearanceItemID')
show('space', 'kztSystemItem', 'kztWidth')
show('right', 'kztStyle')
print('tinted background', value('tinted', 'kztBackgroundColor') not in ('left out', 'no entry'))
)PY");
    // The flexible space keeps its place between the two titled items and is recognised by its
    // system item number. Its width and the bar position are written even though they are 0.
    EXPECT_EQ(out,
              "toolbar kztItemsIDs ['left', 'space', 'right']\n"
              "toolbar kztStandardAppearanceItemID left out\n"
              "toolbar kztCompactAppearanceItemID left out\n"
              "toolbar kztBarPosition 0\n"
              "empty kztItemsIDs left out\n"
              "empty kztStandardAppearanceItemID tinted\n"
              "space kztSystemItem " + std::to_string(UIBarButtonSystemItemFlexibleSpace) + "\n"
              "space kztWidth 0\n"
              "right kztStyle 2\n"
              "tinted background True\n");
}

}  // namespace
