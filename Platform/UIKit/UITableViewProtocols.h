// The table's protocols as run-time objects: a class takes a table's data-source or delegate role by
// adopting them (objc::class_addProtocol), and code asks with conformsToProtocol:, which sees a
// superclass's adoption too. "UITableViewDelegate" inherits "UIScrollViewDelegate", and both inherit
// "NSObject". UITableViewController adopts the data source and the delegate.
#pragma once

#include "objc/runtime.h"

OBJC_EXPORT objc::Protocol* UIScrollViewDelegateProtocol();
OBJC_EXPORT objc::Protocol* UITableViewDataSourceProtocol();
OBJC_EXPORT objc::Protocol* UITableViewDelegateProtocol();
