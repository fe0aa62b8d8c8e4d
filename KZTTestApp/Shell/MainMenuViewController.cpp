#include "Shell/MainMenuViewController.h"

#include "Shell/NotBuiltViewController.h"
#include "Shell/UIStoryboard+Catalogue.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UISplitViewController.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIWindow.h"

namespace {

using MM = MainMenuViewController;
using TV = UITableView::sel;

constexpr const char* kLargeTitleExamples = "Large Title Examples";
constexpr const char* kSimpleShadowPath = "Simple shadow path";
constexpr const char* kNavigationControllerWithSubview = "Navigation Controller with subview";

// "Navigation Controller with subview": a CustomNavigationController around a
// CustomNavigationViewController, both found by name; nil while the bar screens are not built.
Ref<UIViewController> customNavigationScreen() {
    Class navigation = UIClassFromStoryboardName("CustomNavigationController");
    Class root = UIClassFromStoryboardName("CustomNavigationViewController");
    if (!navigation || !root) return nullptr;
    Ref<objc_object> rootObject = objc::allocInstance(root);
    Ref<UIViewController> rootScreen = objc::ref_cast<UIViewController>(objc::send(
        rootObject.get(), UIViewController::sel::initWithNibName_bundle, static_cast<NSString*>(nullptr), static_cast<NSBundle*>(nullptr)));
    Ref<objc_object> navigationObject = objc::allocInstance(navigation);
    return objc::ref_cast<UIViewController>(
        objc::send(navigationObject.get(), UINavigationController::sel::initWithRootViewController, rootScreen.get()));
}

}  // namespace

const catalogue::Menu& MainMenuViewController::menu() {
    if (!menu_) menu_ = std::make_shared<catalogue::Menu>(catalogue::Menu::catalogue());
    return *menu_;
}

struct MainMenuViewController::Impl {
    static void viewDidLoad(MM* self) {
        objc::sendSuper(self, MM::class_(), UIViewController::sel::viewDidLoad);
        Ref<UINavigationItem> item = self->navigationItem();
        item->setTitle("KZT Test App"_ns);
        Ref<UIBarButtonItem> demo = objc::ref_cast<UIBarButtonItem>(objc::init(UIBarButtonItem::alloc(), UIBarButtonItem::sel::initWithTitle_style_target_action,
                                                                         "Demo"_ns, long(UIBarButtonItemStylePlain), static_cast<id>(self),
                                                                         sel::presentModal.sel()));
        item->setRightBarButtonItem(demo.get());
    }
    static long numberOfSectionsInTableView(MM* self, UITableView*) { return static_cast<long>(self->menu().sections.size()); }
    static long tableView_numberOfRowsInSection(MM* self, UITableView*, long section) {
        const auto& sections = self->menu().sections;
        return section >= 0 && static_cast<size_t>(section) < sections.size() ? static_cast<long>(sections[section].items.size()) : 0;
    }
    static Ref<NSString> tableView_titleForHeaderInSection(MM* self, UITableView*, long section) {
        const auto& sections = self->menu().sections;
        return section >= 0 && static_cast<size_t>(section) < sections.size() ? NSStr(sections[section].title) : nullptr;
    }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(MM* self, UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> cell = objc::send(table, TV::dequeueReusableCellWithIdentifier_forIndexPath, "Cell"_ns, path);
        if (UILabel* label = cell->textLabel()) label->setText(NSStr(self->menu().item(path).title));
        return cell;
    }
    static void tableView_didSelectRowAtIndexPath(MM* self, UITableView* table, NSIndexPath* path) {
        const catalogue::Item& item = self->menu().item(path);
        Ref<UIViewController> screen = item.instantiateViewController();
        bool built = !objc::dyn<NotBuiltViewController>(screen.get());
        UISplitViewController* split = objc::send(static_cast<UIViewController*>(self),
                                                  UIViewController_UISplitViewController::sel::splitViewController);
        Ref<UITraitCollection> traits = split ? objc::send(split, UIViewController::sel::traitCollection) : nullptr;
        bool regular = traits && traits->horizontalSizeClass() == UIUserInterfaceSizeClassRegular;
        if (built && item.title == kNavigationControllerWithSubview) {
            // In every width: the screen is a navigation controller of its own.
            if (!regular) objc::send(table, TV::deselectRowAtIndexPath_animated, path, true);
            if (Ref<UIViewController> custom = customNavigationScreen()) self->presentViewController(custom.get(), true);
            return;
        }
        if (regular) {
            Ref<UINavigationController> detail = UINavigationController::alloc()->initWithRootViewController(screen.get());
            objc::send(split, UISplitViewController::sel::showDetailViewController_sender, static_cast<UIViewController*>(detail.get()),
                       static_cast<id>(detail.get()));
            return;
        }
        objc::send(table, TV::deselectRowAtIndexPath_animated, path, true);
        if (built && item.title == kLargeTitleExamples) {
            objc::send(self, sel::largeTitleExamples);
        } else if (built && item.title == kSimpleShadowPath) {
            self->presentViewController(screen.get(), true);
        } else if (UINavigationController* navigation = self->navigationController()) {
            navigation->pushViewController(screen.get(), true);
        }
    }
    static void presentModal(MM* self) {
        UIStoryboard* main = UIStoryboard_Catalogue::main();
        if (!main) return;
        Ref<NSObject> made = main->instantiateViewControllerWithIdentifier("Demo"_ns);
        Ref<UIViewController> demo = objc::dyn<UIViewController>(made.get());
        if (!demo) return;
        demo->setModalPresentationStyle(UIModalPresentationFullScreen);
        self->presentViewController(demo.get(), true);
    }
    static void largeTitleExamples(MM* self) {
        UIWindow* window = self->view()->window();
        Class cls = UIClassFromStoryboardName("LargeTitleExamplesTabBarController");
        if (!window || !cls) return;
        Ref<objc_object> fresh = objc::allocInstance(cls);
        Ref<NSObject> tabBar = objc::send(fresh.get(), NSObject::sel::init);
        objc::send(window, UIWindow::sel::setRootViewController, static_cast<id>(tabBar.get()));
    }
};

OBJC_IMPLEMENTATION(MainMenuViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::numberOfSectionsInTableView>(TV::numberOfSectionsInTableView),
        objc::method<&Impl::tableView_numberOfRowsInSection>(TV::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_titleForHeaderInSection>(TV::tableView_titleForHeaderInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(TV::tableView_cellForRowAtIndexPath),
        objc::method<&Impl::tableView_didSelectRowAtIndexPath>(TV::tableView_didSelectRowAtIndexPath),
        OBJC_METHOD(presentModal),
        OBJC_METHOD(largeTitleExamples),
    });
}
