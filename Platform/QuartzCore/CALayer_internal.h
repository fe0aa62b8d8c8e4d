// Shared between the layer framework's own files.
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
bool wantsActions(CALayer* layer);

// Registers the getter and setter of a property stored in (self->*Part).*Member; the setter runs
// the key's action.
template <class T, class Cls, auto Part, auto Member>
void registerProperty(Class cls, const objc::Sel<T()>& getter, const objc::Sel<void(T)>& setter, NSString* key) {
    auto read = [](Cls* self) -> T {
        if constexpr (std::is_pointer_v<T>) return static_cast<T>(((self->*Part).*Member).get());
        else return (self->*Part).*Member;
    };
    objc::addMethod(cls, getter, [read](Cls* self) -> T { return read(self); });
    objc::addMethod(cls, setter, [read, key](Cls* self, T v) {
        if (!wantsActions(self)) {
            (self->*Part).*Member = v;
            return;
        }
        Ref<NSObject> old = box(read(self));
        (self->*Part).*Member = v;
        didChange(self, key, old);
    });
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

// Applies the layer's in-flight animations at `now` to `target` (the presentation copy).
void applyAnimations(CALayer* model, CALayer* target, double now);

}  // namespace ca
