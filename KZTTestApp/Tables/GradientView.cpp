/*
 * Makes a view that draws its gradient with its own backing layer and can pin itself to a
 * container. The class-level layerClass override decides the layer's type, and the gradientLayer
 * accessor relies on it.
 */
#include "Tables/GradientView.h"

#include "Tables/TablesSupport.h"

struct GradientView::Impl {
    // UIKit asks the class for this when it creates the view's layer; without it the checked cast
    // below would meet a plain CALayer.
    static Class layerClass(id) { return CAGradientLayer::class_(); }
    static CAGradientLayer* gradientLayer(GradientView* self) { return objc::checked_cast<CAGradientLayer>(self->layer()); }
    static Ref<GradientView> initWithContainer(GradientView* self, UIView* container) {
        // init may return another object or null, so only its result is used from here; on null
        // the container is left untouched.
        Ref<NSObject> made = objc::send(self, NSObject::sel::init);
        Ref<GradientView> me = objc::ref_cast<GradientView>(made);
        if (!me) return nullptr;
        me->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(me);
        kzt::activate(NSArray::of(me->leadingAnchor()->constraintEqualToAnchor(container->leadingAnchor()),
                                  me->trailingAnchor()->constraintEqualToAnchor(container->trailingAnchor()),
                                  me->topAnchor()->constraintEqualToAnchor(container->topAnchor()),
                                  me->bottomAnchor()->constraintEqualToAnchor(container->bottomAnchor())));
        return me;
    }
};

OBJC_IMPLEMENTATION(GradientView) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(layerClass),
        OBJC_METHOD(gradientLayer),
        OBJC_METHOD(initWithContainer),
    });
}
