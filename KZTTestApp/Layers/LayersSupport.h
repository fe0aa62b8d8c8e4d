// What the layer and layout screens share: shadow paths, a centred square, the "velmora" picture,
// coloured views, and the initialisers of the scroll-view scenes that hold their scroll view.
#pragma once

#include "Common/ScreenSupport.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIViewController.h"

namespace kzt {

// Gives the view's layer the path as its shadow path.
void setShadowPath(UIView* view, const Ref<UIBezierPath>& path);
// A view of the colour, 100 x 100 and centred in the root (added to it).
Ref<UIView> centredSquare(UIView* root, const Ref<UIColor>& color);
// An image view of the bundle's "velmora" at the image's size.
Ref<UIImageView> velmoraImageView();
// A view of the colour, with a zero frame.
Ref<UIView> colouredView(const Ref<UIColor>& color);

// The initialisers of a scene controller that holds its scroll view in `scrollView` (strong): both
// set it to nil before the base's. An Impl derives from it.
template <class VC>
struct ScrollOutlet {
    static Ref<UIViewController> initWithCoder(VC* self, NSCoder* coder) {
        objc::send(self, VC::sel::setScrollView, static_cast<UIScrollView*>(nullptr));
        return objc::sendSuper(self, VC::class_(), UIViewController::sel::initWithCoder, coder);
    }
    static Ref<UIViewController> initWithNibName_bundle(VC* self, NSString* nib, NSBundle* bundle) {
        objc::send(self, VC::sel::setScrollView, static_cast<UIScrollView*>(nullptr));
        return objc::sendSuper(self, VC::class_(), UIViewController::sel::initWithNibName_bundle, nib, bundle);
    }
};

}  // namespace kzt
