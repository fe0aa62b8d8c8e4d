/*
 * Assembles a tab bar of five navigation controllers, each showing a different large-title setup.
 * Five coordinators share one init, written as a template and driven by a Tab record that names
 * the root screen, the display mode and two optional extras. The tab bar controller creates the
 * coordinators before its superclass initialiser runs and, once its view is loaded, takes their
 * navigation controllers as tabs. A swipe on the tab bar ends the examples: the category on
 * UITabBarController supplies both the recogniser and the exit action that puts the storyboard's
 * split view back as the window's root.
 */
#include "Bars/LargeTitleExamplesTabBarController.h"

#include <limits>

#include "Bars/LargeTitleAndSearchController.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSLog.h"
#include "Tables/PlainTableViewController.h"
#include "Tables/TableViewController.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIStoryboard.h"
#include "UIKit/UITabBarItem.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIWindow.h"

namespace {

using V = UIViewController;
using L = LargeTitleExamplesTabBarController;

// A new table screen of the table family, made with init.
Ref<V> tableScreen(Class cls) {
    Ref<objc_object> fresh = objc::allocInstance(cls);
    return ref_cast<V>(objc::send(fresh.get(), NSObject::sel::init));
}

// The storyboard's search screen; nil (with a log line) when the app lacks the storyboard or scene.
Ref<V> searchScreen() {
    Ref<UIStoryboard> storyboard = UIStoryboard::storyboardWithName("LargeTitle"_ns, NSBundle::mainBundle());
    if (!storyboard) {
        NSLog("KZTTestApp: the storyboard \"LargeTitle\" is missing; the Search tab stays empty");
        return nullptr;
    }
    try {
        // UIKit raises an exception for an unknown identifier instead of returning nil, hence the
        // catch below.
        Ref<NSObject> made = storyboard->instantiateViewControllerWithIdentifier("LargeTitleAndSearchController"_ns);
        if (auto* screen = objc::dyn<LargeTitleAndSearchController>(made.get())) return Ref<V>(screen);
        NSLog("KZTTestApp: the scene \"LargeTitleAndSearchController\" is not a LargeTitleAndSearchController");
    } catch (const objc::Exception& e) {
        NSLog("KZTTestApp: the scene \"LargeTitleAndSearchController\" could not be made: %@", NSException::from(e)->reason());
    }
    return nullptr;
}

// Table screens declare their table as a plain or a counted reference: read it by key, which takes either.
const objc::Sel<UITableView*()> kTableView{"tableView"};

}  // namespace

// The steps every coordinator's init takes, in order.
struct LargeTitleCoordinatorSteps {
    struct Tab {
        long tag;
        const char* title;
        Class (*rootClass)();  // nil: the storyboard's search screen
        long displayMode;       // -1: left to the root
        bool automaticStyle;
        bool abused;
    };

    // Runs as each coordinator's init with that coordinator's own Tab. The navigation controller
    // and its tab item are made in any case; the root is optional.
    template <class C>
    static Ref<NSObject> init(C* self, const Tab& tab) {
        self->navigationController_ = UINavigationController::new_();
        UINavigationController* nav = self->navigationController_.get();
        nav->navigationBar()->setPrefersLargeTitles(true);
        if (tab.automaticStyle) {
            Ref<UIFont> font = UIFont::monospacedSystemFontOfSize(30, UIFontWeightThin);
            Ref<NSDictionary> attributes = NSDictionary::dictionaryWithPairs({
                {NSForegroundColorAttributeName, UIColor::purpleColor()},
                {NSBackgroundColorAttributeName, UIColor::systemGray5Color()},
                {NSFontAttributeName, font},
            });
            objc::send(nav->navigationBar(), UINavigationBar::sel::setLargeTitleTextAttributes, attributes.get());
        }
        Ref<NSString> title = NSStr(tab.title);
        Ref<V> root = tab.rootClass ? tableScreen(tab.rootClass()) : searchScreen();
        // Without a root the controller keeps an empty stack but still gets its tab item, so the
        // tab's place and tag don't shift.
        if (root) {
            // UIKit's display modes start at 0, so the test lets through all but the -1 marker.
            if (tab.displayMode >= 0) root->navigationItem()->setLargeTitleDisplayMode(tab.displayMode);
            root->navigationItem()->setTitle(title);
            if (tab.abused) abuseHeader(root);
            Ref<NSArray> stack = NSArray::arrayWithObjects({root});
            nav->setViewControllers(stack.get());
        }
        Ref<UITabBarItem> item = UITabBarItem::itemWithTitle(title, static_cast<UIImage*>(nullptr), tab.tag);
        // Set on the navigation controller, because that is the tab bar controller's direct child
        // and so the one whose item is shown.
        objc::send(static_cast<V*>(nav), UIViewController_UITabBarControllerItem::sel::setTabBarItem, item.get());
        return objc::sendSuper(self, C::class_(), NSObject::sel::init);
    }
    // A header view of the smallest positive height on the root's table.
    static void abuseHeader(V* root) {
        // The table may exist only once the view is loaded, so loading comes before the lookup.
        root->loadViewIfNeeded();
        // Reading an undefined key raises an exception, so a root without a tableView accessor is
        // left alone.
        if (!root->respondsToSelector(kTableView.sel())) return;
        Ref<NSObject> value = root->valueForKey("tableView"_ns);
        auto* table = objc::dyn<UITableView>(value.get());
        if (!table) return;
        // For a double, min() is the smallest normal positive value, about 2.2e-308, not the most
        // negative one; the height is therefore above zero yet invisible.
        Ref<UIView> header = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 0, std::numeric_limits<double>::min()));
        objc::send(table, UITableView::sel::setTableHeaderView, header.get());
    }
    template <class C>
    static UINavigationController* navigationController(C* self) {
        return self->navigationController_.get();  // kept by the coordinator
    }
    template <class C>
    static void setNavigationController(C* self, UINavigationController* nav) {
        self->navigationController_ = nav;
    }
    // The Tab is a template argument, so each coordinator gets a distinct plain function that can
    // be registered as a method.
    template <class C, const Tab& T>
    static Ref<NSObject> initTab(C* self) {
        return init(self, T);
    }
    // Registers under C's own selectors, so a coordinator class has to declare
    // navigationController and its setter in its sel.
    template <class C, const Tab& T>
    static void registerCoordinator(Class cls) {
        objc::methods(cls, {
            objc::method<&initTab<C, T>>(NSObject::sel::init),
            objc::method<&navigationController<C>>(C::sel::navigationController),
            objc::method<&setNavigationController<C>>(C::sel::setNavigationController),
        });
    }

    static constexpr long kLeftToRoot = -1;
    // Tags run from 1 to 5 in the order in which viewDidLoad lists the tabs; keep the two in step.
    static inline const Tab always{1, "Always", &TableViewController::class_, UINavigationItemLargeTitleDisplayModeAlways, false, false};
    static inline const Tab automatic{2, "Automatic", &PlainTableViewController::class_, UINavigationItemLargeTitleDisplayModeAutomatic,
                                      true, false};
    static inline const Tab abused{3, "Abused", &PlainTableViewController::class_, UINavigationItemLargeTitleDisplayModeAlways, false, true};
    // The null rootClass selects the storyboard's search screen, and kLeftToRoot leaves that
    // screen's display mode untouched.
    static inline const Tab search{4, "Search", nullptr, kLeftToRoot, false, false};
    static inline const Tab never{5, "Never", &TableViewController::class_, UINavigationItemLargeTitleDisplayModeNever, false, false};
};

using Steps = LargeTitleCoordinatorSteps;
OBJC_IMPLEMENTATION(LargeTitleAlwaysCoordinator) { Steps::registerCoordinator<LargeTitleAlwaysCoordinator, Steps::always>(cls); }
OBJC_IMPLEMENTATION(LargeTitleAutomaticCoordinator) {
    Steps::registerCoordinator<LargeTitleAutomaticCoordinator, Steps::automatic>(cls);
}
OBJC_IMPLEMENTATION(LargeTitleAlwaysAbusedCoordinator) {
    Steps::registerCoordinator<LargeTitleAlwaysAbusedCoordinator, Steps::abused>(cls);
}
OBJC_IMPLEMENTATION(LargeTitleAlwaysAndSearchControllerCoordinator) {
    Steps::registerCoordinator<LargeTitleAlwaysAndSearchControllerCoordinator, Steps::search>(cls);
}
OBJC_IMPLEMENTATION(LargeTitleNeverCoordinator) { Steps::registerCoordinator<LargeTitleNeverCoordinator, Steps::never>(cls); }

struct LargeTitleExamplesTabBarController::Impl {
    // Both designated initialisers make the coordinators first.
    static void makeCoordinators(L* self) {
        self->always_ = LargeTitleAlwaysCoordinator::new_();
        self->automatic_ = LargeTitleAutomaticCoordinator::new_();
        self->abused_ = LargeTitleAlwaysAbusedCoordinator::new_();
        self->search_ = LargeTitleAlwaysAndSearchControllerCoordinator::new_();
        self->never_ = LargeTitleNeverCoordinator::new_();
    }
    static Ref<V> initWithNibName_bundle(L* self, NSString* nib, NSBundle* bundle) {
        // UITabBarController may load its view during the superclass initialiser, and viewDidLoad
        // then reads the coordinators, so they have to exist by now.
        makeCoordinators(self);
        return objc::sendSuper(self, L::class_(), V::sel::initWithNibName_bundle, nib, bundle);
    }
    static Ref<V> initWithCoder(L* self, NSCoder* coder) {
        makeCoordinators(self);
        return objc::sendSuper(self, L::class_(), V::sel::initWithCoder, coder);
    }
    static void viewDidLoad(L* self) {
        objc::sendSuper(self, L::class_(), V::sel::viewDidLoad);
        // The order here is the order of the tabs on the bar. The search tab has its navigation
        // controller even if the search screen could not be made.
        Ref<NSArray> tabs = NSArray::arrayWithObjects({
            Ref<UINavigationController>(self->always_->navigationController()),
            Ref<UINavigationController>(self->automatic_->navigationController()),
            Ref<UINavigationController>(self->abused_->navigationController()),
            Ref<UINavigationController>(self->search_->navigationController()),
            Ref<UINavigationController>(self->never_->navigationController()),
        });
        self->setViewControllers(tabs);
        // The recogniser targets this controller with the exit action and is attached to the tab
        // bar alone, so swipes over the content don't trigger it.
        Ref<UISwipeGestureRecognizer> swipe = objc::send(self, UITabBarController_LargeTitleExit::sel::swipeToExit);
        objc::send(self->tabBar(), UIView::sel::addGestureRecognizer, static_cast<id>(swipe.get()));
    }
};

OBJC_IMPLEMENTATION(LargeTitleExamplesTabBarController) {
    objc::methods(cls, {
        objc::method<&Impl::initWithNibName_bundle>(V::sel::initWithNibName_bundle),
        objc::method<&Impl::initWithCoder>(V::sel::initWithCoder),
        objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad),
    });
}

struct UITabBarController_LargeTitleExit::Impl {
    // Each call makes a new recogniser. No direction is set, so UIKit's default applies, a swipe
    // to the right.
    static Ref<UISwipeGestureRecognizer> swipeToExit(UITabBarController* self) {
        Ref<UISwipeGestureRecognizer> swipe = ref_cast<UISwipeGestureRecognizer>(
            objc::init(UISwipeGestureRecognizer::alloc(), UIGestureRecognizer::sel::initWithTarget_action, static_cast<id>(self),
                       sel::exit.sel()));
        return swipe;
    }
    // The catalogue's split view becomes the window's root again (nothing when not in a window).
    static void exit(UITabBarController* self) {
        Ref<UIStoryboard> main = UIStoryboard::storyboardWithName("Main"_ns, NSBundle::mainBundle());
        if (!main) {
            NSLog("KZTTestApp: the storyboard \"Main\" is missing; the large-title examples stay");
            return;
        }
        // Declared outside the try block because it is used after it; a failed lookup returns
        // early and leaves the window as it was.
        Ref<NSObject> split;
        try {
            split = main->instantiateViewControllerWithIdentifier("Split"_ns);
        } catch (const objc::Exception& e) {
            NSLog("KZTTestApp: the scene \"Split\" could not be made: %@", NSException::from(e)->reason());
            return;
        }
        UIView* view = self->view();
        if (UIWindow* window = view->window()) objc::send(window, UIWindow::sel::setRootViewController, static_cast<id>(split.get()));
    }
};

// Registered on UITabBarController itself, so every tab bar controller in the app answers these
// two selectors, not just the one with the large-title examples.
OBJC_CATEGORY(UITabBarController, LargeTitleExit) {
    using Impl = UITabBarController_LargeTitleExit::Impl;
    using sel = UITabBarController_LargeTitleExit::sel;
    objc::methods(cls, {
        OBJC_METHOD(swipeToExit),
        OBJC_METHOD(exit),
    });
}
