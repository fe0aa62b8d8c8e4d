// NSShadow: the shadow attribute of text (offset, blur radius, colour).
//
// encodeWithCoder: writes "NSShadowHoriz", "NSShadowVert", "NSShadowBlurRadius" (doubles) and
// "NSShadowColor" (the colour object, when set).
#pragma once

#include "CoreGraphics/CGGeometry.h"
#include "objc/NSObject.h"

#include "UIKit/UIColor.h"

class OBJC_EXPORT NSShadow : public NSObject {
    OBJC_CLASS(NSShadow, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<CGSize()> shadowOffset{"shadowOffset"};
        static inline const objc::Sel<void(CGSize)> setShadowOffset{"setShadowOffset:"};
        static inline const objc::Sel<CGFloat()> shadowBlurRadius{"shadowBlurRadius"};
        static inline const objc::Sel<void(CGFloat)> setShadowBlurRadius{"setShadowBlurRadius:"};
        static inline const objc::Sel<Ref<UIColor>()> shadowColor{"shadowColor"};
        static inline const objc::Sel<void(UIColor*)> setShadowColor{"setShadowColor:"};
    };
    static Ref<NSShadow> shadow() { return objc::ref_cast<NSShadow>(alloc()->init()); }

    CGSize shadowOffset() { return objc::send(this, sel::shadowOffset); }
    void setShadowOffset(CGSize s) { objc::send(this, sel::setShadowOffset, s); }
    CGFloat shadowBlurRadius() { return objc::send(this, sel::shadowBlurRadius); }
    void setShadowBlurRadius(CGFloat r) { objc::send(this, sel::setShadowBlurRadius, r); }
    Ref<UIColor> shadowColor();  // a black colour with alpha 1/3 when not set
    void setShadowColor(UIColor* c);

private:
    CGSize offset_;
    CGFloat blur_ = 0;
    Ref<UIColor> color_;
};
