// The collection view's protocols as run-time objects: a class takes a collection view's data-source
// or delegate role by adopting them (objc::class_addProtocol), and code asks with
// conformsToProtocol:, which sees a superclass's adoption too. "UICollectionViewDelegateFlowLayout"
// inherits "UICollectionViewDelegate", which inherits "UIScrollViewDelegate"; all inherit "NSObject".
// UICollectionViewController adopts the data source and the delegate.
#pragma once

#include "objc/runtime.h"

OBJC_EXPORT objc::Protocol* UICollectionViewDataSourceProtocol();
OBJC_EXPORT objc::Protocol* UICollectionViewDelegateProtocol();
OBJC_EXPORT objc::Protocol* UICollectionViewDelegateFlowLayoutProtocol();
