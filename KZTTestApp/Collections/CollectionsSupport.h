// What the collection screens share beyond their base: stopping the program as the screens'
// unsupported initialisers do, assertions, class names, and making views and constraints.
//
// Assertions follow the build: a debug build (NDEBUG not defined) stops at a failed assertion; any
// other build, the catalogue as shipped included, writes "Assertion failed: <message>" to standard
// error and goes on.
#pragma once

#include <initializer_list>

#include "Common/ScreenSupport.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UICollectionView.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UICollectionViewProtocols.h"

namespace collections {

using kzt::fatalError;
void assertionFailure(const char* message);

// The class's bare run-time name (no module prefix).
Ref<NSString> bareClassName(Class cls);

// A view of the class made with initWithFrame:.
template <class V>
Ref<V> makeView(CGRect frame = CGRectZero) {
    return objc::ref_cast<V>(objc::init(V::alloc(), UIView::sel::initWithFrame, frame));
}

// Constraints activated together.
using kzt::activate;

// A cell or a supplementary view dequeued for the index path (registered classes always answer).
Ref<UICollectionViewCell> dequeueCell(UICollectionView* view, const Ref<NSString>& identifier, NSIndexPath* path);
Ref<UICollectionReusableView> dequeueSupplementary(UICollectionView* view, NSString* kind, const Ref<NSString>& identifier,
                                                   NSIndexPath* path);

}  // namespace collections
