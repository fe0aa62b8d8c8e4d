// The visual properties: snapshot images of views and layers, a layer's contents image and the
// encoding of a layer's presentation state.
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGRecordingContext.h"
#include "Foundation/NSValue.h"
#include "QuartzCore/CALayer.h"
#include "QuartzCore/CATransform3D.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIView.h"
#include "ViewDebuggerSupport_internal.h"

namespace dbg::uikit {

namespace {

// Without a main screen the scale falls back to 1, so snapshots are still made, at one pixel per
// point.
CGFloat screenScale() {
    UIScreen* screen = UIScreen::mainScreen();
    return screen ? screen->scale() : 1;
}

// An infinite width passes the > 0 test, so isfinite has to reject it; NaN already fails the
// comparison. Both snapshot paths ask this before they create any bitmap.
bool drawable(CGSize size) { return size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height); }

Ref<NSArray> numbers(std::initializer_list<double> values) {
    NSArray::Items items;
    for (double v : values) items.push_back(NSNumber::numberWithDouble(v));
    return NSArray::arrayWithVector(std::move(items));
}

// Four components pass through unchanged. Two are read as grey and alpha and widened, so {0.5, 1}
// becomes {0.5, 0.5, 0.5, 1}. A null colour or any other count gives NSNull, so the dictionary
// entry still has a value.
Ref<NSObject> colorComponents(CGColorRef color) {
    if (!color) return Ref<NSObject>(NSNull::null());
    size_t count = CGColorGetNumberOfComponents(color);
    const CGFloat* c = CGColorGetComponents(color);
    if (count == 4) return numbers({c[0], c[1], c[2], c[3]});
    if (count == 2) return numbers({c[0], c[0], c[0], c[1]});
    return Ref<NSObject>(NSNull::null());
}

// Row by row, which puts the translation (m41, m42, m43) at indexes 12 to 14.
Ref<NSArray> transformNumbers(const CATransform3D& t) {
    return numbers({t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24,
                    t.m31, t.m32, t.m33, t.m34, t.m41, t.m42, t.m43, t.m44});
}

}  // namespace

// The same scale goes to the renderer and to the UIImage, so that the image's size in points
// matches the layer's bounds.
Ref<UIImage> snapshotOfLayer(CALayer* layer) {
    CGSize size = layer->bounds().size;
    if (!drawable(size)) return nil;
    CGFloat scale = screenScale();
    Ref<CGImage> image = CALayerRenderToImage(layer, size, scale);
    return image ? UIImage::imageWithCGImage(image, scale) : nil;
}

Ref<UIImage> snapshotOfView(UIView* view) { return snapshotOfLayer(view->layer()); }

Ref<UIImage> snapshotOfViewDrawingHierarchy(UIView* view) {
    CGSize size = view->bounds().size;
    if (!drawable(size)) return nil;
    // The false asks for a context with alpha, so areas the view leaves undrawn stay transparent.
    // From here on each path must reach UIGraphicsEndImageContext, or the context would stay on
    // the stack as the current one.
    UIGraphicsBeginImageContextWithOptions(size, false, screenScale());
    bool drawn = view->drawViewHierarchyInRect(CGRectMake(0, 0, size.width, size.height), false);
    // The image has to be taken before the context ends, because it is read from the current
    // context.
    Ref<UIImage> image = drawn ? UIGraphicsGetImageFromCurrentImageContext() : nil;
    UIGraphicsEndImageContext();
    return image;
}

Ref<UIImage> contentsImageOfLayer(CALayer* layer) {
    Ref<CGImage> image = CGImageCreateFromWindow(objc::dyn<CGImage>(layer->contents()));
    // The scale is the layer's own contentsScale, not the screen's, since the contents may have
    // been made for another density.
    return image ? UIImage::imageWithCGImage(image, layer->contentsScale()) : nil;
}

// The layer's state as drawn now: its presentation layer while it animates, else the layer itself.
Ref<NSDictionary> encodedPresentationOfLayer(CALayer* layer) {
    // The Ref keeps the presentation layer alive while the raw pointer l reads from it.
    Ref<CALayer> presentation = layer->presentationLayer();
    CALayer* l = presentation ? presentation.get() : layer;
    CGRect b = l->bounds();
    CGPoint p = l->position(), a = l->anchorPoint();
    CGSize shadowOffset = l->shadowOffset();
    // Taken from the model layer, not from l: a presentation layer answers with presentation
    // copies, whose addresses would not match the live sublayers.
    Ref<NSArray> sublayers = layer->sublayers();
    NSArray::Items sublayerIDs;
    // A null sublayers array yields an empty list, not a missing key.
    if (sublayers)
        for (auto* sub : sublayers->of<CALayer>()) sublayerIDs.push_back(NSStr(objc::pointerText(sub)));
    return NSDictionary::dictionaryWithPairs({
        {"className"_ns, NSStr(objc::object_getClass(layer)->name)},
        {"bounds"_ns, numbers({b.origin.x, b.origin.y, b.size.width, b.size.height})},
        {"position"_ns, numbers({p.x, p.y})},
        {"anchorPoint"_ns, numbers({a.x, a.y})},
        {"zPosition"_ns, NSNumber::numberWithDouble(l->zPosition())},
        {"opacity"_ns, NSNumber::numberWithDouble(l->opacity())},
        {"hidden"_ns, NSBool(l->isHidden())},
        {"transform"_ns, transformNumbers(l->transform())},
        {"backgroundColor"_ns, colorComponents(l->backgroundColor())},
        {"borderWidth"_ns, NSNumber::numberWithDouble(l->borderWidth())},
        {"borderColor"_ns, colorComponents(l->borderColor())},
        {"cornerRadius"_ns, NSNumber::numberWithDouble(l->cornerRadius())},
        {"masksToBounds"_ns, NSBool(l->masksToBounds())},
        {"shadowOpacity"_ns, NSNumber::numberWithDouble(l->shadowOpacity())},
        {"shadowRadius"_ns, NSNumber::numberWithDouble(l->shadowRadius())},
        {"shadowOffset"_ns, numbers({shadowOffset.width, shadowOffset.height})},
        {"shadowColor"_ns, colorComponents(l->shadowColor())},
        {"hasContents"_ns, NSBool(l->contents() != nil)},
        {"sublayers"_ns, NSArray::arrayWithVector(std::move(sublayerIDs))},
    });
}

}  // namespace dbg::uikit
