// A tab bar controller whose tabs are navigation controllers, as the view-hierarchy document of a
// capture holds it (read back from the service's first answer with python's json): the selected tab's
// navigation controller with its root under it, and for every other tab the placeholder that carries
// its bar item, each under the tab bar controller; a controller added as a direct child stays under it
// too. With 0 tabs, or 20, the document is whole and the controller's list comes back after.
#include <gtest/gtest.h>

#include "Documents/ZvViewHierarchyDumper.h"
#include "DumpTestSupport.h"
#include "Foundation/NSNotification.h"
#include "Support/KZTNotifications.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITabBarController.h"
#include "support/TestNames.h"

namespace {

using dump_test::FixtureWindow;
using dump_test::ScratchFolder;

// The roots of the tabs, of a class of their own so that the document tells them from placeholders.
Class rootClass() {
    Class cls = objc::objc_getClass("KZTTabRootController");
    if (!cls) {
        cls = objc::objc_allocateClassPair(UIViewController::class_(), "KZTTabRootController");
        objc::objc_registerClassPair(cls);
    }
    return cls;
}

struct TabCase {
    const char* what;
    int tabs;
    int selected;
    bool directChild;
    std::string tree;  // the controllers under the tab bar controller, one a line, nested by two spaces;
                       // the children in the order of their class names
};

std::string placeholders(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "UIViewController\n";
    return out;
}

const std::string kSelectedTab = "UINavigationController\n  KZTTabRootController\n";

const TabCase kTabCases[] = {
    {"three tabs, the second selected", 3, 1, false, kSelectedTab + placeholders(2)},
    {"three tabs and a direct child", 3, 0, true, kSelectedTab + placeholders(3)},
    {"no tab", 0, 0, false, ""},
    {"twenty tabs, the last selected", 20, 19, false, kSelectedTab + placeholders(19)},
};

class TabBarControllerDocuments : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabBarControllerDocuments, HoldEveryTabUnderTheController) {
    const TabCase& c = GetParam();
    FixtureWindow fixture;
    Ref<UITabBarController> tabs = UITabBarController::new_();
    Ref<NSMutableArray> list = NSMutableArray::array();
    for (int i = 0; i < c.tabs; ++i) {
        Ref<UIViewController> root = objc::ref_cast<UIViewController>(objc::init(objc::allocInstance(rootClass()), NSObject::sel::init));
        list->addObject(UINavigationController::alloc()->initWithRootViewController(root.get()));
    }
    tabs->setViewControllers(list.get());
    if (c.tabs > 0) tabs->setSelectedIndex(static_cast<unsigned long>(c.selected));
    if (c.directChild) {
        Ref<UIViewController> child = UIViewController::new_();
        tabs->addChildViewController(child.get());
        tabs->view()->addSubview(child->view());
        child->didMoveToParentViewController(tabs.get());
    }
    fixture.window->setRootViewController(tabs);
    fixture.window->layoutIfNeeded();

    ScratchFolder folder;
    Ref<NSURL> target = folder.url()->URLByAppendingPathComponent("Tabs.viewhierarchy");
    NSNotificationCenter::defaultCenter()->postNotificationName(KZTPreCaptureNotification, nullptr);
    bool written = ZvViewHierarchyDumper::sharedDumper()->dumpViewHierarchyToURL(target, nullptr);
    NSNotificationCenter::defaultCenter()->postNotificationName(KZTPostCaptureNotification, nullptr);
    ASSERT_TRUE(written);
    Ref<NSArray> back = tabs->viewControllers();
    EXPECT_EQ(back ? back->count() : 0, static_cast<unsigned long>(c.tabs)) << "the tabs are back after the capture";

    std::string tree = dump_test::pythonOnFile(folder / "Tabs.viewhierarchy/RequestResponses/Response_0", R"PY(
import json
a = json.load(open(FILE))
controllers = a['topLevelGroups']['com.apple.UIKit.UIViewController']['debugHierarchyObjects']
top = [o for o in controllers if o['className'] == 'UITabBarController']
print(len(top))
def under(parent, depth):
    return ''.join('  ' * depth + o['className'] + '\n' + under(o['objectID'], depth + 1)
                   for o in controllers if o.get('parentObjectID') == parent)
children = [o for o in controllers if o.get('parentObjectID') == top[0]['objectID']]
print(''.join(sorted(o['className'] + '\n' + under(o['objectID'], 1) for o in children)), end='')
)PY");
    EXPECT_EQ(tree, "1\n" + c.tree);
}

INSTANTIATE_TEST_SUITE_P(Table, TabBarControllerDocuments, ::testing::ValuesIn(kTabCases), test_support::NameFromWhat());

}  // namespace
