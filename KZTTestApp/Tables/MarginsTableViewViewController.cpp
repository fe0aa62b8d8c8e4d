/*
 * Insets the inherited table from its root view and gives the separators a staircase look.
 * viewDidLoad sends addMargins after the superclass has set up the table; the separators are
 * adjusted later, each time a cell is about to appear.
 */
#include "Tables/MarginsTableViewViewController.h"

#include "Tables/TablesSupport.h"
#include "UIKit/NSLayoutConstraint.h"

namespace {
using MG = MarginsTableViewViewController;
using T = UITableView::sel;
constexpr CGFloat kMargin = 20, kSeparatorStep = 4;
}  // namespace

struct MarginsTableViewViewController::Impl {
    static void viewDidLoad(MG* self) {
        objc::sendSuper(self, MG::class_(), UIViewController::sel::viewDidLoad);
        // Sent as a message, so a subclass can replace the step.
        objc::send(self, sel::addMargins);
    }
    static void addMargins(MG* self) {
        UIView* root = self->view();
        // The order is top, left, bottom, right. The bottom margin is 0, so the gap there comes
        // from the constraint constant below.
        root->setLayoutMargins(UIEdgeInsetsMake(kMargin, kMargin, 0, 0));
        Ref<UITableView> table = self->tableView();
        table->setTranslatesAutoresizingMaskIntoConstraints(false);
        UILayoutGuide* guide = root->layoutMarginsGuide();
        // The table must already be under the root view, or activation fails for lack of a common
        // ancestor. Calling this method again would add a second set of constraints.
        kzt::activate(NSArray::of(table->leadingAnchor()->constraintEqualToAnchor(guide->leadingAnchor()),
                                  table->trailingAnchor()->constraintEqualToAnchor(guide->trailingAnchor()),
                                  table->topAnchor()->constraintEqualToAnchor(guide->topAnchor()),
                                  table->bottomAnchor()->constraintEqualToAnchor(guide->bottomAnchor(), -kMargin)));
    }
    static void tableView_willDisplayCell_forRowAtIndexPath(MG*, UITableView*, UITableViewCell* cell, NSIndexPath* path) {
        UIEdgeInsets inset = objc::send(cell, UITableViewCell::sel::separatorInset);
        // Row 0 gives 0 and row 5 gives 20. Setting it just before display replaces the inset a
        // reused cell had from another row.
        inset.left = kSeparatorStep * CGFloat(path->row());
        objc::send(cell, UITableViewCell::sel::setSeparatorInset, inset);
    }
};

OBJC_IMPLEMENTATION(MarginsTableViewViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        OBJC_METHOD(addMargins),
        objc::method<&Impl::tableView_willDisplayCell_forRowAtIndexPath>(T::tableView_willDisplayCell_forRowAtIndexPath),
    });
}
