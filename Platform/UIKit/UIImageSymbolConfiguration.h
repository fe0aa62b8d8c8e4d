// UIImageSymbolConfiguration: how a symbol image is drawn. configurationWithPointSize: asks for the
// symbol at a point size (the default size is 17 points; a symbol is 20/17 of its point size on
// each side). UIImage's systemImageNamed:withConfiguration: draws the symbol with it, and the image
// answers it as its symbolConfiguration (kept through imageWithRenderingMode:). Configurations are
// values: equal when their point sizes are.
#pragma once

#include "CoreGraphics/CGGeometry.h"
#include "objc/NSObject.h"

class OBJC_EXPORT UIImageSymbolConfiguration : public NSObject {
    OBJC_CLASS(UIImageSymbolConfiguration, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UIImageSymbolConfiguration>(CGFloat)> configurationWithPointSize{
            "configurationWithPointSize:"};  // class method
        static inline const objc::Sel<CGFloat()> pointSize{"pointSize"};
    };
    static Ref<UIImageSymbolConfiguration> configurationWithPointSize(CGFloat pointSize) {
        return objc::send(class_(), sel::configurationWithPointSize, pointSize);
    }
    CGFloat pointSize() { return objc::send(this, sel::pointSize); }

private:
    CGFloat pointSize_ = 0;
};
