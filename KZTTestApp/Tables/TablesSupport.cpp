/*
 * Sends a table its registering and dequeuing messages, handing over each identifier as a plain
 * pointer. A class has to be registered under an identifier before a view is dequeued with it.
 */
#include "Tables/TablesSupport.h"

namespace kzt {

Ref<UITableViewCell> dequeueCell(UITableView* table, const Ref<NSString>& identifier, NSIndexPath* path) {
    return objc::send(table, UITableView::sel::dequeueReusableCellWithIdentifier_forIndexPath, identifier.get(), path);
}

// Takes no index path, unlike the cell version, and answers nil when nothing is registered under
// the identifier.
Ref<UITableViewHeaderFooterView> dequeueHeaderFooter(UITableView* table, const Ref<NSString>& identifier) {
    return objc::send(table, UITableView::sel::dequeueReusableHeaderFooterViewWithIdentifier, identifier.get());
}

void registerCell(UITableView* table, Class cls, const Ref<NSString>& identifier) {
    objc::send(table, UITableView::sel::registerClass_forCellReuseIdentifier, cls, identifier.get());
}

void registerHeaderFooter(UITableView* table, Class cls, const Ref<NSString>& identifier) {
    objc::send(table, UITableView::sel::registerClass_forHeaderFooterViewReuseIdentifier, cls, identifier.get());
}

}  // namespace kzt
