// Shared between the layer framework's own files: the layer's bodies (CALayer::Impl) and the door
// through which those files reach a layer's state. Nothing outside QuartzCore includes it.
#pragma once

#include <vector>

#include "QuartzCore/CAAnimation.h"
#include "QuartzCore/CALayer.h"

class CAShapeLayer;
class CAGradientLayer;
class CATextLayer;

struct CALayer::AnimationEntry {
    Ref<NSString> key;  // nil for an animation added without a key
    Ref<CAAnimation> animation;
    double begin = 0;
};

struct CALayer::Tree {
    CALayer* superlayer = nullptr;  // not retained; cleared when the superlayer goes
    std::vector<Ref<CALayer>> sublayers;
    Weak<NSObject> delegate;
    bool needsDisplay = false, needsLayout = false;
    // A layer below needs layout: layoutIfNeeded walks only into such subtrees. Set from the layer
    // that needs layout up to the first ancestor that has it already (an ancestor of a layer that has
    // it has it too).
    bool sublayerNeedsLayout = false;
    // While the layer's layoutSublayers runs: sublayers it gains or loses then are in its hands, and
    // ask no new layout of it.
    bool layingOut = false;
    std::vector<AnimationEntry> animations;
    Weak<CALayer> model;  // of a presentation copy
    bool isPresentation = false;
};

namespace ca {

// Boxes a property value for actions and key-value coding (NSNumber, NSValue or the object).
Ref<NSObject> box(CGFloat v);
Ref<NSObject> box(float v);
Ref<NSObject> box(bool v);
Ref<NSObject> box(unsigned long v);
Ref<NSObject> box(CGRect v);
Ref<NSObject> box(CGPoint v);
Ref<NSObject> box(CGSize v);
Ref<NSObject> box(CATransform3D v);
Ref<NSObject> box(CGAffineTransform v);
Ref<NSObject> box(id v);

// Called by a setter after it stored a new value: runs the action for the key, if any.
void didChange(CALayer* layer, NSString* key, const Ref<NSObject>& oldValue);

// The value of a stored property as its getter answers it (objects borrowed from the layer).
template <class T, class Stored>
T readStored(const Stored& v) {
    if constexpr (std::is_pointer_v<T>) return static_cast<T>(v.get());
    else return v;
}

// Stores a property value: an object is retained as the member's class (every object is one).
template <class T, class V>
void storeValue(Ref<T>& field, V* v) {
    field = static_cast<T*>(v);
}
template <class F, class V>
void storeValue(F& field, V v) {
    field = v;
}

// Drawing of the subclasses' own content, in the layer's coordinates (top-left).
void drawShapeContent(CAShapeLayer* layer, CGContextRef ctx);
void drawGradientContent(CAGradientLayer* layer, CGContextRef ctx);
void drawTextContent(CATextLayer* layer, CGContextRef ctx);

// Renders a layer and its sublayers; with applyGeometry, in its superlayer's coordinates.
void renderLayer(CALayer* layer, CGContextRef ctx, bool applyGeometry);

// Sends cairo path operations for a path (points in user space).
void appendPathToCairo(struct _cairo* cr, CGPath* path);

// The value of a key path of a layer for animation (nil when unknown) and setting it.
Ref<NSObject> layerValueForKeyPath(CALayer* layer, NSString* keyPath);
void setLayerValueForKeyPath(CALayer* layer, NSString* keyPath, id value);

}  // namespace ca

// The stored properties of every layer, in the order of the method table: X(type, getter, Setter,
// member of Props); the member's name is the key of the property's action.
#define CA_LAYER_STORED_PROPERTIES(X)                                                  \
    X(CGFloat, anchorPointZ, AnchorPointZ, anchorPointZ)                               \
    X(CGFloat, zPosition, ZPosition, zPosition)                                        \
    X(CGPoint, position, Position, position)                                           \
    X(CGPoint, anchorPoint, AnchorPoint, anchorPoint)                                  \
    X(CATransform3D, transform, Transform, transform)                                  \
    X(CATransform3D, sublayerTransform, SublayerTransform, sublayerTransform)          \
    X(CALayer*, mask, Mask, mask)                                                      \
    X(bool, masksToBounds, MasksToBounds, masksToBounds)                               \
    X(id, contents, Contents, contents)                                                \
    X(NSString*, contentsGravity, ContentsGravity, contentsGravity)                    \
    X(CGRect, contentsRect, ContentsRect, contentsRect)                                \
    X(CGRect, contentsCenter, ContentsCenter, contentsCenter)                          \
    X(CGFloat, contentsScale, ContentsScale, contentsScale)                            \
    X(CGFloat, rasterizationScale, RasterizationScale, rasterizationScale)             \
    X(CGColor*, backgroundColor, BackgroundColor, backgroundColor)                     \
    X(CGFloat, borderWidth, BorderWidth, borderWidth)                                  \
    X(CGColor*, borderColor, BorderColor, borderColor)                                 \
    X(CGFloat, cornerRadius, CornerRadius, cornerRadius)                               \
    X(CACornerMask, maskedCorners, MaskedCorners, maskedCorners)                       \
    X(CGColor*, shadowColor, ShadowColor, shadowColor)                                 \
    X(float, shadowOpacity, ShadowOpacity, shadowOpacity)                              \
    X(CGSize, shadowOffset, ShadowOffset, shadowOffset)                                \
    X(CGFloat, shadowRadius, ShadowRadius, shadowRadius)                               \
    X(CGPath*, shadowPath, ShadowPath, shadowPath)                                     \
    X(float, opacity, Opacity, opacity)                                                \
    X(bool, isHidden, Hidden, hidden)                                                  \
    X(bool, isOpaque, Opaque, opaque)                                                  \
    X(bool, isDoubleSided, DoubleSided, doubleSided)                                   \
    X(bool, isGeometryFlipped, GeometryFlipped, geometryFlipped)                       \
    X(NSString*, name, Name, name)                                                     \
    X(bool, needsDisplayOnBoundsChange, NeedsDisplayOnBoundsChange, needsDisplayOnBoundsChange) \
    X(bool, shouldRasterize, ShouldRasterize, shouldRasterize)                         \
    X(NSString*, minificationFilter, MinificationFilter, minificationFilter)           \
    X(NSString*, magnificationFilter, MagnificationFilter, magnificationFilter)        \
    X(float, minificationFilterBias, MinificationFilterBias, minificationFilterBias)   \
    X(bool, allowsEdgeAntialiasing, AllowsEdgeAntialiasing, allowsEdgeAntialiasing)    \
    X(bool, allowsGroupOpacity, AllowsGroupOpacity, allowsGroupOpacity)                \
    X(NSDictionary*, actions, Actions, actions)

// The getter and setter bodies of a stored property whose value is `stateExpr.member` (self being
// the receiver): X-macro rows of the lists above and of the subclasses' lists.
#define CA_STORED_PROPERTY_BODIES(Cls, stateExpr, T, get, Set, member)                                 \
    static T get(Cls* self) { return ca::readStored<T>(stateExpr.member); }                              \
    static void set##Set(Cls* self, T v) { CALayer::Impl::setStored<T>(self, stateExpr.member, v, #member); }
// The method-table rows of the same property.
#define CA_STORED_PROPERTY_ROWS(T, get, Set, member) OBJC_METHOD(get), OBJC_METHOD(set##Set),

struct CALayer::Impl {
    // The door: the layer framework's files reach a layer's state through these.
    static Props& props(CALayer* layer) { return layer->p_; }
    static Tree* tree(CALayer* layer) { return layer->tree_; }  // nil until the layer first needed one
    static Tree& ensureTree(CALayer* layer);
    // Marks the layer as needing layout, and the layers above it as having such a layer below.
    static void markNeedsLayout(CALayer* layer);
    static void markSublayerNeedsLayout(CALayer* layer);
    // The layer-to-superlayer mapping (plane part), see CALayer.h.
    static CGAffineTransform transformToSuperlayer(CALayer* layer);
    // Copies what initWithLayer: copies (properties, not the tree or animations).
    static void copyProperties(CALayer* to, CALayer* from);
    // Whether a setter runs actions: outside disabled transactions, for model layers with actions or
    // a delegate.
    static bool wantsActions(CALayer* layer);
    // Stores a property value; with actions, runs the key's action with the old value.
    template <class T, class Stored>
    static void setStored(CALayer* layer, Stored& field, T value, const char* key) {
        if (!wantsActions(layer)) {
            ca::storeValue(field, value);
            return;
        }
        Ref<NSObject> old = ca::box(ca::readStored<T>(field));
        ca::storeValue(field, value);
        Ref<NSString> keyText = NSStr(key);  // freed after the change (a literal would live for ever)
        ca::didChange(layer, keyText, old);
    }
    // Applies the layer's in-flight animations at `now` to `target` (the presentation copy).
    static void applyAnimations(CALayer* model, CALayer* target, double now);

    // The table, by topic (CALayer.cpp; the animation messages in CAAnimation.cpp).
    static void registerStoredProperties(Class cls);
    static void registerGeometryAndDelegate(Class cls);
    static void registerCreation(Class cls);
    static void registerTree(Class cls);
    static void registerDisplayAndLayout(Class cls);
    static void registerHitTesting(Class cls);
    static void registerPresentationAndActions(Class cls);
    static void registerKeyValueCodingAndDescription(Class cls);
    static void registerAnimations(Class cls);

    // Stored properties.
#define CA_LAYER_STORED_BODY(T, get, Set, member) CA_STORED_PROPERTY_BODIES(CALayer, self->p_, T, get, Set, member)
    CA_LAYER_STORED_PROPERTIES(CA_LAYER_STORED_BODY)
#undef CA_LAYER_STORED_BODY

    // Geometry.
    static CGRect bounds(CALayer* self);
    static void setBounds(CALayer* self, CGRect b);
    static CGRect frame(CALayer* self);
    static void setFrame(CALayer* self, CGRect f);
    static CGAffineTransform affineTransform(CALayer* self);
    static void setAffineTransform(CALayer* self, CGAffineTransform m);

    // Creation.
    static Ref<CALayer> layer(id self);
    static Ref<NSObject> init(CALayer* self);
    static Ref<CALayer> initWithLayer(CALayer* self, id other);
    static Ref<NSObject> defaultValueForKey(id self, NSString* key);

    // The tree.
    static Ref<NSObject> delegate(CALayer* self);
    static void setDelegate(CALayer* self, id d);
    static CALayer* superlayer(CALayer* self);
    static Ref<NSArray> sublayers(CALayer* self);
    static void setSublayers(CALayer* self, NSArray* layers);
    static void addSublayer(CALayer* self, CALayer* layer);
    static void insertSublayer_atIndex(CALayer* self, CALayer* layer, unsigned index);
    static void insertSublayer_above(CALayer* self, CALayer* layer, CALayer* sibling);
    static void insertSublayer_below(CALayer* self, CALayer* layer, CALayer* sibling);
    static void replaceSublayer_with(CALayer* self, CALayer* old, CALayer* with);
    static void removeFromSuperlayer(CALayer* self);
    static void insertAt(CALayer* self, CALayer* layer, size_t index);
    static long indexOf(CALayer* self, CALayer* layer);

    // Display and layout.
    static void setNeedsDisplay(CALayer* self);
    static bool needsDisplay(CALayer* self);
    static void displayIfNeeded(CALayer* self);
    static void display(CALayer* self);
    static void drawInContext(CALayer* self, CGContext* ctx);
    static void renderInContext(CALayer* self, CGContext* ctx);
    static void setNeedsLayout(CALayer* self);
    static bool needsLayout(CALayer* self);
    static void layoutSublayers(CALayer* self);
    static void layoutIfNeeded(CALayer* self);
    static CGFloat _backdropBlurRadius(CALayer* self);
    static void _setBackdropBlurRadius(CALayer* self, CGFloat radius);

    // Coordinates and hit-testing.
    static CGPoint convertPoint_fromLayer(CALayer* self, CGPoint pt, CALayer* from);
    static CGPoint convertPoint_toLayer(CALayer* self, CGPoint pt, CALayer* to);
    static CGRect convertRect_fromLayer(CALayer* self, CGRect r, CALayer* from);
    static CGRect convertRect_toLayer(CALayer* self, CGRect r, CALayer* to);
    static bool containsPoint(CALayer* self, CGPoint pt);
    static CALayer* hitTest(CALayer* self, CGPoint pt);
    static CGAffineTransform toRootSpace(CALayer* layer);
    // From a layer's coordinates to its superlayer's (its own geometry, then the superlayer's sublayer
    // transform and flip); false, and nothing written, when `to` is not the layer's superlayer.
    static bool stepToSuperlayer(CALayer* layer, CALayer* to, CGAffineTransform* out);

    // Model and presentation, actions.
    static Ref<CALayer> modelLayer(CALayer* self);
    static Ref<CALayer> presentationLayer(CALayer* self);
    static Ref<NSObject> actionForKey(CALayer* self, NSString* key);

    // Key-value coding of keys without a property, and descriptions.
    static Ref<NSObject> valueForUndefinedKey(CALayer* self, NSString* key);
    static void setValue_forUndefinedKey(CALayer* self, id value, NSString* key);
    static Ref<NSString> debugDescription(CALayer* self);

    // Animations (CAAnimation.cpp).
    static void addAnimation_forKey(CALayer* self, CAAnimation* anim, NSString* key);
    static Ref<CAAnimation> animationForKey(CALayer* self, NSString* key);
    static Ref<NSArray> animationKeys(CALayer* self);
    static void removeAnimationForKey(CALayer* self, NSString* key);
    static void removeAllAnimations(CALayer* self);
    // Removes a finished animation (when it says so) and tells its delegate; run at its end.
    static void finishIfDone(const Weak<CALayer>& weakLayer, CAAnimation* anim, double end);
};
