#include "Tables/TablesSupport.h"

#include "UIKit/NSLayoutConstraint.h"

namespace tables {

Ref<UITableViewCell> dequeueCell(UITableView* table, const Ref<NSString>& identifier, NSIndexPath* path) {
    return objc::send(table, UITableView::sel::dequeueReusableCellWithIdentifier_forIndexPath, identifier.get(), path);
}

Ref<UITableViewHeaderFooterView> dequeueHeaderFooter(UITableView* table, const Ref<NSString>& identifier) {
    return objc::send(table, UITableView::sel::dequeueReusableHeaderFooterViewWithIdentifier, identifier.get());
}

void registerCell(UITableView* table, Class cls, const Ref<NSString>& identifier) {
    objc::send(table, UITableView::sel::registerClass_forCellReuseIdentifier, cls, identifier.get());
}

void registerHeaderFooter(UITableView* table, Class cls, const Ref<NSString>& identifier) {
    objc::send(table, UITableView::sel::registerClass_forHeaderFooterViewReuseIdentifier, cls, identifier.get());
}

void activate(const Ref<NSArray>& constraints) { NSLayoutConstraint::activateConstraints(constraints.get()); }

}  // namespace tables
