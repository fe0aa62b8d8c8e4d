// CALayer: the layer tree, its geometry and look, minimal animations, and rendering into a context.
//
// Every property is a pair of runtime methods (getter and "set...:" setter), so that key-value
// coding reads them and the capture library can replace them; the layer's own code assigns its
// contents through a send of setContents:, never by writing the field.
//
// Coordinates. Layers use a top-left origin with y growing downwards, as the UI toolkit does:
// a layer's bounds origin is its top-left corner. renderInContext: expects a context in that same
// convention: a caller drawing into a bitmap context flips it once first
// (CGContextTranslateCTM(c, 0, height); CGContextScaleCTM(c, 1, -1)), then scales for the screen.
//
// Geometry. A layer maps its own coordinates to its superlayer's with
//     translate(-bounds.origin - anchorPoint * bounds.size) * transform * translate(position),
// preceded, for the superlayer, by its sublayerTransform about its anchor point. frame is the
// bounding box of the bounds under that mapping. Setting frame sets bounds.size and position
// (origin + anchorPoint * size) as if transform were the identity. Rendering uses the plane part of
// the 3-D transforms (m11, m12, m21, m22, m41, m42): z, anchorPointZ, zPosition translation and
// perspective (m34) are ignored; zPosition only orders siblings.
//
// Shadows. shadowOffset is applied in the layer's coordinate space, so a positive height moves the
// shadow down the screen (the platform's default (0, -3) puts it 3 points above). shadowRadius is
// the blur radius (a Gaussian of deviation radius / 2). Without shadowPath the shadow follows the
// alpha of the whole rendered layer (background, contents, drawing, border and sublayers).
//
// Contents gravity. The names follow the platform's layer space, whose y axis points up; in a
// top-left layer that is not geometryFlipped, "top" therefore places the contents at the bottom
// edge and "bottom" at the top edge (the platform's well-known flip of these names on the phone).
// A geometryFlipped layer reads them as seen. contentsRect selects a part of the image (unit
// coordinates, origin top-left); contentsCenter stretches only its middle part (nine-part
// scaling), keeping the edges at the image's size divided by contentsScale.
//
// Animations. The minimal model of the platform's: added animations are copied, a beginTime of 0
// means "now" (CACurrentMediaTime), the presentation layer interpolates the model values on the
// process clock, and finished animations are removed (when removedOnCompletion) by a block that
// runs on the main queue at their end, so they go when the main run loop next pumps. Setting a
// property asks actionForKey: (actions dictionary, then the delegate's actionForLayer:forKey:); a
// CAAnimation answer is added for the key. There are no default implicit animations.
#pragma once

#include "CoreGraphics/CGContext.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSString.h"
#include "QuartzCore/CATransform3D.h"

class CAAnimation;

using CACornerMask = unsigned long;
constexpr CACornerMask kCALayerMinXMinYCorner = 1;  // top-left in a top-left layer
constexpr CACornerMask kCALayerMaxXMinYCorner = 2;
constexpr CACornerMask kCALayerMinXMaxYCorner = 4;
constexpr CACornerMask kCALayerMaxXMaxYCorner = 8;
// The four corners: the default of maskedCorners.
constexpr CACornerMask kCALayerAllCorners =
    kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner | kCALayerMinXMaxYCorner | kCALayerMaxXMaxYCorner;

// Gravity and filter names (the strings the platform uses).
OBJC_EXPORT extern NSString* const kCAGravityCenter;
OBJC_EXPORT extern NSString* const kCAGravityTop;
OBJC_EXPORT extern NSString* const kCAGravityBottom;
OBJC_EXPORT extern NSString* const kCAGravityLeft;
OBJC_EXPORT extern NSString* const kCAGravityRight;
OBJC_EXPORT extern NSString* const kCAGravityTopLeft;
OBJC_EXPORT extern NSString* const kCAGravityTopRight;
OBJC_EXPORT extern NSString* const kCAGravityBottomLeft;
OBJC_EXPORT extern NSString* const kCAGravityBottomRight;
OBJC_EXPORT extern NSString* const kCAGravityResize;
OBJC_EXPORT extern NSString* const kCAGravityResizeAspect;
OBJC_EXPORT extern NSString* const kCAGravityResizeAspectFill;
OBJC_EXPORT extern NSString* const kCAFilterNearest;
OBJC_EXPORT extern NSString* const kCAFilterLinear;
OBJC_EXPORT extern NSString* const kCAFilterTrilinear;

// A property's getter and setter selectors: getter "name", setter "setName:".
#define CA_PROPERTY_SELS(T, get, Set)                            \
    static inline const objc::Sel<T()> get{#get};                \
    static inline const objc::Sel<void(T)> set##Set{"set" #Set ":"};
// Its C++ faces, each one send through the runtime.
#define CA_PROPERTY_FACES(T, get, Set)                           \
    T get() { return objc::send(this, sel::get); }               \
    void set##Set(T v) { objc::send(this, sel::set##Set, v); }

#define CA_LAYER_PROPERTIES(X)                                   \
    X(CGRect, bounds, Bounds)                                    \
    X(CGPoint, position, Position)                               \
    X(CGPoint, anchorPoint, AnchorPoint)                         \
    X(CGFloat, anchorPointZ, AnchorPointZ)                       \
    X(CGFloat, zPosition, ZPosition)                             \
    X(CGRect, frame, Frame)                                      \
    X(CATransform3D, transform, Transform)                       \
    X(CATransform3D, sublayerTransform, SublayerTransform)       \
    X(CGAffineTransform, affineTransform, AffineTransform)       \
    X(CALayer*, mask, Mask)                                      \
    X(bool, masksToBounds, MasksToBounds)                        \
    X(id, contents, Contents)                                    \
    X(NSString*, contentsGravity, ContentsGravity)               \
    X(CGRect, contentsRect, ContentsRect)                        \
    X(CGRect, contentsCenter, ContentsCenter)                    \
    X(CGFloat, contentsScale, ContentsScale)                     \
    X(CGFloat, rasterizationScale, RasterizationScale)           \
    X(CGColor*, backgroundColor, BackgroundColor)                \
    X(CGFloat, borderWidth, BorderWidth)                         \
    X(CGColor*, borderColor, BorderColor)                        \
    X(CGFloat, cornerRadius, CornerRadius)                       \
    X(CACornerMask, maskedCorners, MaskedCorners)                \
    X(CGColor*, shadowColor, ShadowColor)                        \
    X(float, shadowOpacity, ShadowOpacity)                       \
    X(CGSize, shadowOffset, ShadowOffset)                        \
    X(CGFloat, shadowRadius, ShadowRadius)                       \
    X(CGPath*, shadowPath, ShadowPath)                           \
    X(float, opacity, Opacity)                                   \
    X(bool, isHidden, Hidden)                                    \
    X(bool, isOpaque, Opaque)                                    \
    X(bool, isDoubleSided, DoubleSided)                          \
    X(bool, isGeometryFlipped, GeometryFlipped)                  \
    X(NSString*, name, Name)                                     \
    X(bool, needsDisplayOnBoundsChange, NeedsDisplayOnBoundsChange) \
    X(bool, shouldRasterize, ShouldRasterize)                    \
    X(NSString*, minificationFilter, MinificationFilter)         \
    X(NSString*, magnificationFilter, MagnificationFilter)       \
    X(float, minificationFilterBias, MinificationFilterBias)     \
    X(bool, allowsEdgeAntialiasing, AllowsEdgeAntialiasing)      \
    X(bool, allowsGroupOpacity, AllowsGroupOpacity)              \
    X(NSDictionary*, actions, Actions)

class OBJC_EXPORT CALayer : public NSObject {
    OBJC_CLASS(CALayer, NSObject)
public:
    struct sel : NSObject::sel {
        CA_LAYER_PROPERTIES(CA_PROPERTY_SELS)
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        // Class methods.
        static inline const objc::Sel<Ref<CALayer>()> layer{"layer"};
        static inline const objc::Sel<Ref<NSObject>(NSString*)> defaultValueForKey{"defaultValueForKey:"};
        // Initialisers.
        static inline const objc::Sel<Ref<CALayer>(id)> initWithLayer{"initWithLayer:"};
        // The tree.
        static inline const objc::Sel<CALayer*()> superlayer{"superlayer"};
        static inline const objc::Sel<Ref<NSArray>()> sublayers{"sublayers"};
        static inline const objc::Sel<void(NSArray*)> setSublayers{"setSublayers:"};
        static inline const objc::Sel<void(CALayer*)> addSublayer{"addSublayer:"};
        static inline const objc::Sel<void(CALayer*, unsigned)> insertSublayer_atIndex{"insertSublayer:atIndex:"};
        static inline const objc::Sel<void(CALayer*, CALayer*)> insertSublayer_above{"insertSublayer:above:"};
        static inline const objc::Sel<void(CALayer*, CALayer*)> insertSublayer_below{"insertSublayer:below:"};
        static inline const objc::Sel<void(CALayer*, CALayer*)> replaceSublayer_with{"replaceSublayer:with:"};
        static inline const objc::Sel<void()> removeFromSuperlayer{"removeFromSuperlayer"};
        // Display and layout.
        static inline const objc::Sel<void()> display{"display"};
        static inline const objc::Sel<void()> displayIfNeeded{"displayIfNeeded"};
        static inline const objc::Sel<void()> setNeedsDisplay{"setNeedsDisplay"};
        static inline const objc::Sel<bool()> needsDisplay{"needsDisplay"};
        static inline const objc::Sel<void(CGContext*)> drawInContext{"drawInContext:"};
        static inline const objc::Sel<void(CGContext*)> renderInContext{"renderInContext:"};
        static inline const objc::Sel<void()> layoutSublayers{"layoutSublayers"};
        static inline const objc::Sel<void()> setNeedsLayout{"setNeedsLayout"};
        static inline const objc::Sel<void()> layoutIfNeeded{"layoutIfNeeded"};
        static inline const objc::Sel<bool()> needsLayout{"needsLayout"};
        // Private: the blur of what lies under the layer (a material), drawn when the layer is
        // rendered: what was drawn under its bounds before it, blurred with this radius in points
        // (a Gaussian of deviation radius / 2; 0, the default: none).
        static inline const objc::Sel<CGFloat()> _backdropBlurRadius{"_backdropBlurRadius"};
        static inline const objc::Sel<void(CGFloat)> _setBackdropBlurRadius{"_setBackdropBlurRadius:"};
        // Coordinates and hit-testing.
        static inline const objc::Sel<CGPoint(CGPoint, CALayer*)> convertPoint_fromLayer{"convertPoint:fromLayer:"};
        static inline const objc::Sel<CGPoint(CGPoint, CALayer*)> convertPoint_toLayer{"convertPoint:toLayer:"};
        static inline const objc::Sel<CGRect(CGRect, CALayer*)> convertRect_fromLayer{"convertRect:fromLayer:"};
        static inline const objc::Sel<CGRect(CGRect, CALayer*)> convertRect_toLayer{"convertRect:toLayer:"};
        static inline const objc::Sel<CALayer*(CGPoint)> hitTest{"hitTest:"};
        static inline const objc::Sel<bool(CGPoint)> containsPoint{"containsPoint:"};
        // Animations and actions.
        static inline const objc::Sel<void(CAAnimation*, NSString*)> addAnimation_forKey{"addAnimation:forKey:"};
        static inline const objc::Sel<Ref<CAAnimation>(NSString*)> animationForKey{"animationForKey:"};
        static inline const objc::Sel<Ref<NSArray>()> animationKeys{"animationKeys"};
        static inline const objc::Sel<void(NSString*)> removeAnimationForKey{"removeAnimationForKey:"};
        static inline const objc::Sel<void()> removeAllAnimations{"removeAllAnimations"};
        static inline const objc::Sel<Ref<CALayer>()> modelLayer{"modelLayer"};
        static inline const objc::Sel<Ref<CALayer>()> presentationLayer{"presentationLayer"};
        static inline const objc::Sel<Ref<NSObject>(NSString*)> actionForKey{"actionForKey:"};
        // The delegate's messages (sent only when it responds).
        static inline const objc::Sel<void(CALayer*, CGContext*)> drawLayer_inContext{"drawLayer:inContext:"};
        static inline const objc::Sel<void(CALayer*)> displayLayer{"displayLayer:"};
        static inline const objc::Sel<void(CALayer*)> layoutSublayersOfLayer{"layoutSublayersOfLayer:"};
        static inline const objc::Sel<Ref<NSObject>(CALayer*, NSString*)> actionForLayer_forKey{"actionForLayer:forKey:"};
        // An action object's message.
        static inline const objc::Sel<void(NSString*, id, NSDictionary*)> runActionForKey{"runActionForKey:object:arguments:"};
    };

    // C++ faces; each is one send through the runtime.
    CA_LAYER_PROPERTIES(CA_PROPERTY_FACES)
    static Ref<CALayer> layer();  // [CALayer layer]
    Ref<CALayer> init() { return objc::ref_cast<CALayer>(objc::send(this, NSObject::sel::init)); }
    Ref<CALayer> initWithLayer(CALayer* other) { return objc::send(this, sel::initWithLayer, other); }
    Ref<NSObject> delegate() { return objc::send(this, sel::delegate); }
    void setDelegate(id d) { objc::send(this, sel::setDelegate, d); }
    CALayer* superlayer() { return objc::send(this, sel::superlayer); }
    Ref<NSArray> sublayers() { return objc::send(this, sel::sublayers); }
    void setSublayers(NSArray* layers) { objc::send(this, sel::setSublayers, layers); }
    void addSublayer(CALayer* l) { objc::send(this, sel::addSublayer, l); }
    void insertSublayerAtIndex(CALayer* l, unsigned i) { objc::send(this, sel::insertSublayer_atIndex, l, i); }
    void insertSublayerAbove(CALayer* l, CALayer* sibling) { objc::send(this, sel::insertSublayer_above, l, sibling); }
    void insertSublayerBelow(CALayer* l, CALayer* sibling) { objc::send(this, sel::insertSublayer_below, l, sibling); }
    void replaceSublayer(CALayer* old, CALayer* with) { objc::send(this, sel::replaceSublayer_with, old, with); }
    void removeFromSuperlayer() { objc::send(this, sel::removeFromSuperlayer); }
    void display() { objc::send(this, sel::display); }
    void displayIfNeeded() { objc::send(this, sel::displayIfNeeded); }
    void setNeedsDisplay() { objc::send(this, sel::setNeedsDisplay); }
    bool needsDisplay() { return objc::send(this, sel::needsDisplay); }
    void drawInContext(CGContext* c) { objc::send(this, sel::drawInContext, c); }
    void renderInContext(CGContext* c) { objc::send(this, sel::renderInContext, c); }
    void layoutSublayers() { objc::send(this, sel::layoutSublayers); }
    void setNeedsLayout() { objc::send(this, sel::setNeedsLayout); }
    void layoutIfNeeded() { objc::send(this, sel::layoutIfNeeded); }
    bool needsLayout() { return objc::send(this, sel::needsLayout); }
    CGPoint convertPointFromLayer(CGPoint p, CALayer* l) { return objc::send(this, sel::convertPoint_fromLayer, p, l); }
    CGPoint convertPointToLayer(CGPoint p, CALayer* l) { return objc::send(this, sel::convertPoint_toLayer, p, l); }
    CGRect convertRectFromLayer(CGRect r, CALayer* l) { return objc::send(this, sel::convertRect_fromLayer, r, l); }
    CGRect convertRectToLayer(CGRect r, CALayer* l) { return objc::send(this, sel::convertRect_toLayer, r, l); }
    CALayer* hitTest(CGPoint p) { return objc::send(this, sel::hitTest, p); }
    bool containsPoint(CGPoint p) { return objc::send(this, sel::containsPoint, p); }
    void addAnimation(CAAnimation* a, NSString* key) { objc::send(this, sel::addAnimation_forKey, a, key); }
    Ref<CAAnimation> animationForKey(NSString* key) { return objc::send(this, sel::animationForKey, key); }
    Ref<NSArray> animationKeys() { return objc::send(this, sel::animationKeys); }
    void removeAnimationForKey(NSString* key) { objc::send(this, sel::removeAnimationForKey, key); }
    void removeAllAnimations() { objc::send(this, sel::removeAllAnimations); }
    Ref<CALayer> modelLayer() { return objc::send(this, sel::modelLayer); }
    Ref<CALayer> presentationLayer() { return objc::send(this, sel::presentationLayer); }
    Ref<NSObject> actionForKey(NSString* key) { return objc::send(this, sel::actionForKey, key); }
    static Ref<NSObject> defaultValueForKey(NSString* key);

    CALayer();
    ~CALayer() override;

    // Whether the layer's transform is the identity, without dispatch (layout asks it of every view).
    bool hasIdentityTransformValue() const { return CATransform3DIsIdentity(p_.transform); }

private:
    // Stored values, set through the messages above. The layer framework's own files reach them
    // through CALayer::Impl (CALayer_internal.h).
    struct Props {
        CGRect bounds{};
        CGPoint position{};
        CGPoint anchorPoint{0.5, 0.5};
        CGFloat anchorPointZ = 0, zPosition = 0;
        CATransform3D transform{}, sublayerTransform{};
        Ref<CALayer> mask;
        bool masksToBounds = false;
        Ref<objc_object> contents;
        Ref<NSString> contentsGravity, minificationFilter, magnificationFilter, name;
        CGRect contentsRect{{0, 0}, {1, 1}}, contentsCenter{{0, 0}, {1, 1}};
        CGFloat contentsScale = 1, rasterizationScale = 1;
        Ref<CGColor> backgroundColor, borderColor, shadowColor;
        CGFloat borderWidth = 0, cornerRadius = 0;
        CACornerMask maskedCorners = kCALayerAllCorners;
        float shadowOpacity = 0;
        CGSize shadowOffset{0, -3};
        CGFloat shadowRadius = 3;
        Ref<CGPath> shadowPath;
        float opacity = 1, minificationFilterBias = 0;
        CGFloat backdropBlurRadius = 0;
        bool hidden = false, opaque = false, doubleSided = true, geometryFlipped = false;
        bool needsDisplayOnBoundsChange = false, shouldRasterize = false, allowsEdgeAntialiasing = false;
        bool allowsGroupOpacity = true;
        Ref<NSDictionary> actions;
        Ref<NSMutableDictionary> values;  // keys without a property (the platform's layer KVC store)
    };
    struct Tree;
    struct AnimationEntry;
    Props p_;
    Tree* tree_ = nullptr;  // superlayer, sublayers, delegate, flags, animations (created on first use)
};

// The process clock in seconds (CACurrentMediaTime): the Foundation clock, so virtual time drives
// animations.
OBJC_EXPORT double CACurrentMediaTime();

// Renders a layer tree into a new bitmap of size * scale pixels (premultiplied ARGB, host order),
// transparent where nothing is drawn. The context is flipped to the top-left convention and scaled
// by `scale`, then the layer's renderInContext: runs: as on the platform, the receiver draws in its
// own coordinate space (its bounds origin at the bitmap's top-left corner, its position and
// transform ignored; its opacity, shadow and mask applied).
OBJC_EXPORT Ref<CGImage> CALayerRenderToImage(CALayer* layer, CGSize size, CGFloat scale);

// The animation classes complete the types that the layer's inline members use.
#include "QuartzCore/CAAnimation.h"
