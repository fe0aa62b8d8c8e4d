// What the table screens share beyond their base: dequeuing and registering by identifier, and
// adopting the table's protocols.
#pragma once

#include "Foundation/NSKeyedArchiver.h"
#include "Common/ScreenSupport.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewProtocols.h"

namespace kzt {

// The table's cell for the identifier at the index path (registered classes always answer).
Ref<UITableViewCell> dequeueCell(UITableView* table, const Ref<NSString>& identifier, NSIndexPath* path);
Ref<UITableViewHeaderFooterView> dequeueHeaderFooter(UITableView* table, const Ref<NSString>& identifier);

// Registrations with references made on the spot.
void registerCell(UITableView* table, Class cls, const Ref<NSString>& identifier);
void registerHeaderFooter(UITableView* table, Class cls, const Ref<NSString>& identifier);

// Adds the class to the protocols of a table's data source or delegate.
inline void adoptDataSource(Class cls) { objc::class_addProtocol(cls, UITableViewDataSourceProtocol()); }
inline void adoptDelegate(Class cls) { objc::class_addProtocol(cls, UITableViewDelegateProtocol()); }

}  // namespace kzt
