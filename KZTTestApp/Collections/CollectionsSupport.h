// What the collection screens share beyond their base: assertions, dequeuing by identifier, and the
// grid base's layout with pinned headers.
//
// Assertions follow the build: a debug build (NDEBUG not defined) stops at a failed assertion; any
// other build, the catalogue as shipped included, writes "Assertion failed: <message>" to standard
// error and goes on.
#pragma once

#include "Common/ScreenSupport.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewProtocols.h"

namespace kzt {

void assertionFailure(const char* message);

// A cell or a supplementary view dequeued for the index path (registered classes always answer).
Ref<UICollectionViewCell> dequeueCell(UICollectionView* view, const Ref<NSString>& identifier, NSIndexPath* path);
Ref<UICollectionReusableView> dequeueSupplementary(UICollectionView* view, NSString* kind, const Ref<NSString>& identifier,
                                                   NSIndexPath* path);

// The layout the grid base's createLayout makes for `self` above `cls` (the class whose createLayout
// asks), with section headers pinned to the visible bounds.
Ref<UICollectionViewFlowLayout> pinnedHeadersLayout(id self, Class cls);

}  // namespace kzt
