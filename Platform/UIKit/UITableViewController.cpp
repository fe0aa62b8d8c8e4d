// UITableViewController: the table as the view, the controller as its data source and delegate.
#include "UIKit/UITableViewController.h"

#include "UIKit/UIScreen.h"
#include "UIKit/UITableViewProtocols.h"
#include "UIKit/UIKit_internal.h"

namespace {
using TVC = UITableViewController;
}  // namespace

// Each static function here is the body of one Objective-C method, with the receiver passed as
// self; the table at the end of the file binds them to selectors. Calls between them go through
// objc::send, so a subclass that overrides tableView or setView: is honoured.
struct UITableViewController::Impl {
    static Ref<UITableViewController> initWithStyle(TVC* self, long style) {
        Ref<UIViewController> me = objc::send(self, UIViewController::sel::initWithNibName_bundle, static_cast<NSString*>(nullptr),
                                              static_cast<NSBundle*>(nullptr));
        if (!me) return nullptr;
        // loadView reads style_ when it makes the table, so the style has to be stored before the
        // view is first loaded. A view loaded during the init call above would get the default
        // plain style.
        self->style_ = style;
        return objc::ref_cast<UITableViewController>(me);
    }
    static void loadView(TVC* self) {
        // Without a main screen the fallback size stands in, so the table still starts with a
        // usable frame.
        CGRect r = UIScreen::mainScreen() ? UIScreen::mainScreen()->bounds() : CGRect{CGPointZero, uikit::kFallbackScreenSize};
        Ref<UITableView> table = UITableView::make(r, self->style_);
        table->setAutoresizingMask(2 | 16);  // flexible width and height
        table->setDataSource(self);
        table->setDelegate(self);
        objc::send(self, UIViewController::sel::setView, static_cast<UIView*>(table.get()));
    }
    static Ref<UITableView> tableView(TVC* self) {
        Ref<UIView> view = objc::send(self, UIViewController::sel::view);
        // The cast yields null when the view is not a table, so callers test the result before
        // using it.
        return objc::dyn<UITableView>(view.get());
    }
    static void setTableView(TVC* self, UITableView* table) { objc::send(self, UIViewController::sel::setView, static_cast<UIView*>(table)); }
    static bool clearsSelectionOnViewWillAppear(TVC* self) { return self->clearsSelection_; }
    static void setClearsSelectionOnViewWillAppear(TVC* self, bool b) { self->clearsSelection_ = b; }
    static void viewWillAppear(TVC* self, bool animated) {
        // The super send names TVC's class rather than the receiver's own, since starting from a
        // subclass's class would lead back to this method and recurse.
        objc::sendSuper(self, TVC::class_(), UIViewController::sel::viewWillAppear, animated);
        if (!self->clearsSelection_) return;
        Ref<UITableView> table = objc::send(self, UITableViewController::sel::tableView);
        if (!table) return;
        // The Ref holds the array through the loop while each deselection changes the table's
        // selection; a null array means there is nothing to clear.
        if (Ref<NSArray> selected = table->indexPathsForSelectedRows())
            for (NSIndexPath* p : selected->of<NSIndexPath>())
                objc::send(table.get(), UITableView::sel::deselectRowAtIndexPath_animated, p, animated);
    }
    static void setEditing_animated(TVC* self, bool editing, bool animated) {
        objc::sendSuper(self, TVC::class_(), UIViewController::sel::setEditing_animated, editing, animated);
        // The controller's own editing state is updated first by super, then the table follows
        // with the same animation flag.
        if (Ref<UITableView> table = objc::send(self, UITableViewController::sel::tableView)) table->setEditing(editing, animated);
    }
    static Ref<NSObject> _staticDataSource(TVC*) { return nullptr; }
    // The data source's required answers: no rows until a subclass says otherwise.
    static long tableView_numberOfRowsInSection(TVC*, UITableView*, long) { return 0; }
};

OBJC_IMPLEMENTATION(UITableViewController) {
    // OBJC_METHOD entries use selectors declared by this class; the entries that name a selector
    // override the parent's method or answer the table's data source message.
    objc::methods(cls, {
        OBJC_METHOD(initWithStyle),
        objc::method<&Impl::loadView>(UIViewController::sel::loadView),
        OBJC_METHOD(tableView),
        OBJC_METHOD(setTableView),
        OBJC_METHOD(clearsSelectionOnViewWillAppear),
        OBJC_METHOD(setClearsSelectionOnViewWillAppear),
        objc::method<&Impl::viewWillAppear>(UIViewController::sel::viewWillAppear),
        objc::method<&Impl::setEditing_animated>(UIViewController::sel::setEditing_animated),
        OBJC_METHOD(_staticDataSource),
        objc::method<&Impl::tableView_numberOfRowsInSection>(UITableView::sel::tableView_numberOfRowsInSection),
    });
    objc::class_addProtocol(cls, UITableViewDataSourceProtocol());
    objc::class_addProtocol(cls, UITableViewDelegateProtocol());
}
