/*
 * Turns the menu model into a grouped table and routes a tapped row to its screen. The section,
 * row, title and cell callbacks all read one cached menu, so their indexes agree. Selection
 * settles the cases that show a screen as made first, then makes a titled screen once and hands it
 * to the detail column, a presentation or the navigation stack. The split view's width is looked
 * up at each tap, since rotation or resizing can change it.
 */
#include "Shell/MainMenuViewController.h"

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
using kzt::Shown;

// Whether the menu stands in a split view of regular width (its screens go to the detail column).
UISplitViewController* regularSplitView(MM* self) {
    // A missing split view and a compact one both give null, so callers need a single test for the
    // compact path.
    UISplitViewController* split = objc::send(static_cast<UIViewController*>(self), UIViewController_UISplitViewController::sel::splitViewController);
    // The traits are the split view's own, because a controller in the primary column can report
    // compact width while the split view is regular.
    Ref<UITraitCollection> traits = split ? objc::send(split, UIViewController::sel::traitCollection) : nullptr;
    return traits && traits->horizontalSizeClass() == UIUserInterfaceSizeClassRegular ? split : nullptr;
}

}  // namespace

const kzt::Menu& MainMenuViewController::menu() {
    // Building the menu once also keeps references into it valid: the selection code holds an item
    // by reference while it makes and shows the screen.
    if (!menu_) menu_ = std::make_shared<kzt::Menu>(kzt::Menu::catalogue());
    return *menu_;
}

struct MainMenuViewController::Impl {
    static void viewDidLoad(MM* self) {
        objc::sendSuper(self, MM::class_(), UIViewController::sel::viewDidLoad);
        Ref<UINavigationItem> item = self->navigationItem();
        item->setTitle("KZT Test App"_ns);
        // The button sends presentModal to this controller, so that selector must stay in the
        // method table at the end. The bar button item does not retain its target.
        Ref<UIBarButtonItem> demo = objc::ref_cast<UIBarButtonItem>(objc::init(UIBarButtonItem::alloc(), UIBarButtonItem::sel::initWithTitle_style_target_action,
                                                                         "Demo"_ns, long(UIBarButtonItemStylePlain), static_cast<id>(self),
                                                                         sel::presentModal.sel()));
        item->setRightBarButtonItem(demo.get());
    }
    static long numberOfSectionsInTableView(MM* self, UITableView*) { return static_cast<long>(self->menu().sections.size()); }
    static long tableView_numberOfRowsInSection(MM* self, UITableView*, long section) {
        const auto& sections = self->menu().sections;
        // A section outside the menu has 0 rows here and a null title below, whereas looking up an
        // item with such an index throws.
        return section >= 0 && static_cast<size_t>(section) < sections.size() ? static_cast<long>(sections[section].items.size()) : 0;
    }
    static Ref<NSString> tableView_titleForHeaderInSection(MM* self, UITableView*, long section) {
        const auto& sections = self->menu().sections;
        return section >= 0 && static_cast<size_t>(section) < sections.size() ? NSStr(sections[section].title) : nullptr;
    }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(MM* self, UITableView* table, NSIndexPath* path) {
        // This class registers nothing under "Cell", so the table must already have it, as a
        // storyboard's prototype cell provides.
        Ref<UITableViewCell> cell = objc::send(table, TV::dequeueReusableCellWithIdentifier_forIndexPath, "Cell"_ns, path);
        if (UILabel* label = cell->textLabel()) label->setText(NSStr(self->menu().item(path).title));
        return cell;
    }
    static void tableView_didSelectRowAtIndexPath(MM* self, UITableView* table, NSIndexPath* path) {
        const kzt::Item& item = self->menu().item(path);
        if (item.shown == Shown::presentedNavigation) {
            // In every width: a navigation controller cannot be the root of another.
            if (!regularSplitView(self)) objc::send(table, TV::deselectRowAtIndexPath_animated, path, true);
            Ref<UIViewController> screen = item.make();
            self->presentViewController(screen.get(), true);
            return;
        }
        // From here a non-null split means the detail column is used. A windowRoot item in regular
        // width therefore skips the next branch and goes to the detail column like a pushed one.
        UISplitViewController* split = regularSplitView(self);
        if (!split && item.shown == Shown::windowRoot) {
            // The window drops the split view that holds the menu; nothing happens outside a window.
            objc::send(table, TV::deselectRowAtIndexPath_animated, path, true);
            // The window is checked before the screen is made, so no screen is built that could
            // not be shown.
            UIWindow* window = self->view()->window();
            if (!window) return;
            Ref<UIViewController> root = item.make();
            // Replacing the root can release the split view and this menu with it, so the method
            // returns without touching self or the item again.
            objc::send(window, UIWindow::sel::setRootViewController, static_cast<id>(root.get()));
            return;
        }
        // The one place where the remaining cases make their screen, so each tap creates exactly
        // one.
        Ref<UIViewController> screen = item.titledScreen();
        if (split) {
            // Each selection gets a fresh navigation controller with the screen as its root, so
            // nothing from the previous selection remains on its stack.
            Ref<UINavigationController> detail = UINavigationController::alloc()->initWithRootViewController(screen.get());
            objc::send(split, UISplitViewController::sel::showDetailViewController_sender, static_cast<UIViewController*>(detail.get()),
                       static_cast<id>(detail.get()));
            return;
        }
        // Only the compact cases reach this point; the row is cleared so that it is not still
        // highlighted when the user comes back.
        objc::send(table, TV::deselectRowAtIndexPath_animated, path, true);
        if (item.shown == Shown::presented) {
            self->presentViewController(screen.get(), true);
        } else if (UINavigationController* navigation = self->navigationController()) {
            // Without a navigation controller nothing is shown, and the new screen is released
            // when the method ends.
            navigation->pushViewController(screen.get(), true);
        }
    }
    static void presentModal(MM* self) {
        UIStoryboard* main = UIStoryboard_Catalogue::main();
        if (!main) return;
        Ref<NSObject> made = main->instantiateViewControllerWithIdentifier("Demo"_ns);
        // A scene that is not a view controller gives null here, and the tap then does nothing.
        Ref<UIViewController> demo = objc::dyn<UIViewController>(made.get());
        if (!demo) return;
        // The style has to be set before presenting, because UIKit reads it when the presentation
        // starts.
        demo->setModalPresentationStyle(UIModalPresentationFullScreen);
        self->presentViewController(demo.get(), true);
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
    });
}
