// UIImageSymbolConfiguration: a symbol's point size, as a value.
#include "UIKit/UIImageSymbolConfiguration.h"

#include <cmath>
#include <functional>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSString.h"

// Keeps a symbol's size as an immutable value behind message-based methods. The factory normalises
// the number once, so comparison, hashing and description can read the field as it stands. No
// method here changes the size afterwards, so the hash stays stable while an instance is a key in
// a collection.
struct UIImageSymbolConfiguration::Impl {
    // A point size that is not a positive finite number asks for the default size (0).
    static Ref<UIImageSymbolConfiguration> configurationWithPointSize(Class self, CGFloat pointSize) {
        Ref<UIImageSymbolConfiguration> c =
            ref_cast<UIImageSymbolConfiguration>(objc::send(objc::allocInstance(self), NSObject::sel::init));
        // NaN fails the finite test and becomes 0 like the other bad values, so a configuration
        // made with it still equals itself.
        if (c) c->pointSize_ = std::isfinite(pointSize) && pointSize > 0 ? pointSize : 0;
        return c;
    }
    static CGFloat pointSize(UIImageSymbolConfiguration* self) { return self->pointSize_; }
    static bool isEqual(UIImageSymbolConfiguration* self, id other) {
        auto* o = objc::dyn<UIImageSymbolConfiguration>(static_cast<NSObject*>(other));
        return o && o->pointSize_ == self->pointSize_;
    }
    // Agrees with isEqual: equal sizes give equal hashes.
    static unsigned long hash(UIImageSymbolConfiguration* self) { return std::hash<double>()(self->pointSize_); }
    static Ref<NSString> description(UIImageSymbolConfiguration* self) {
        return NSStr("<UIImageSymbolConfiguration:" + objc::pointerText(self) + " pointSize=" + CGFloatText(self->pointSize_) + ">");
    }
};

OBJC_IMPLEMENTATION(UIImageSymbolConfiguration) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(configurationWithPointSize),
        OBJC_METHOD(pointSize),
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(description),
    });
}
