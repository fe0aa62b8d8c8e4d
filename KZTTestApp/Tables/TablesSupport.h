// What the table screens share beyond their base: stopping the program as the screens' unsupported
// initialisers do, dequeuing by identifier, and making views of the app's classes.
#pragma once

#include "Foundation/NSKeyedArchiver.h"
#include "Common/ScreenSupport.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewProtocols.h"

namespace tables {

using kzt::fatalError;

// The table's cell for the identifier at the index path (registered classes always answer).
Ref<UITableViewCell> dequeueCell(UITableView* table, const Ref<NSString>& identifier, NSIndexPath* path);
Ref<UITableViewHeaderFooterView> dequeueHeaderFooter(UITableView* table, const Ref<NSString>& identifier);

// A view of the class made with init (initWithFrame: with a zero rectangle).
template <class V>
Ref<V> makeView() {
    return objc::ref_cast<V>(objc::init(V::alloc(), UIView::sel::initWithFrame, CGRectZero));
}

// Registrations and activation with references made on the spot.
void registerCell(UITableView* table, Class cls, const Ref<NSString>& identifier);
void registerHeaderFooter(UITableView* table, Class cls, const Ref<NSString>& identifier);
void activate(const Ref<NSArray>& constraints);

// Adds the class to the protocols of a table's data source or delegate.
inline void adoptDataSource(Class cls) { objc::class_addProtocol(cls, UITableViewDataSourceProtocol()); }
inline void adoptDelegate(Class cls) { objc::class_addProtocol(cls, UITableViewDelegateProtocol()); }

}  // namespace tables
